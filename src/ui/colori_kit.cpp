#include "ui/colori_kit.h"

// Plain constants until the theme's palette answers them.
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
    return QColor::fromRgba(0xFF21498F);
}
QColor testo() {
    return QColor::fromRgba(0xFF1D232B);
}
QColor secondario() {
    return QColor::fromRgba(0xFF5B6470);
}

}  // namespace tavolex::ui::colori
