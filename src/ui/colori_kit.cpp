#include "ui/colori_kit.h"

#include "ui/theme.h"

// The palette-dependent ones read C at every call, so a palette change shows
// at the next paint.
namespace tavolex::ui::colori {

QColor errore() {
    return QColor::fromRgba(0xFFB3261E);
}
QColor velo() {
    return QColor(0, 0, 0, 138);
}
QColor avviso() {
    return QColor::fromRgba(0xFF313033);
}
QColor testoAvviso() {
    return QColor::fromRgba(0xFFF4EFF4);
}
QColor carta() {
    return QColor::fromRgba(0xFFFFFFFF);
}
QColor accento() {
    return QColor::fromRgba(C.petrolio);
}
QColor testo() {
    return QColor::fromRgba(coloreTesto);
}

}  // namespace tavolex::ui::colori
