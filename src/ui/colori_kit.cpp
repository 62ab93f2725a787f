/*
 * Composes the kit's function colours afresh at each call: black at some alpha, fixed opaque
 * tones, and the palette's petrolio.
 */
#include "ui/colori_kit.h"

#include "ui/theme.h"

namespace tavolex::ui::colori {

QColor velo() {
    return QColor(0, 0, 0, 138);
}
QColor avviso() {
    return QColor::fromRgba(0xFF313033);
}
QColor testoAvviso() {
    return QColor::fromRgba(0xFFF4EFF4);
}
QColor accento() {
    return QColor::fromRgba(C.petrolio);
}
QColor premuto(int forza) {
    return QColor(0, 0, 0, forza);
}

}  // namespace tavolex::ui::colori
