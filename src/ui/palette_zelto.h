#pragma once

#include <QRgb>

namespace tavolex::ui {

// Seven opaque colours, in the order and with the roles of the fields of C.
struct PaletteZelto {
    QRgb petrolio;      // accent: filled buttons, selections, occupied tables
    QRgb notte;         // dark surfaces: rail, bottom bar, dark boxes
    QRgb grigioMenu;    // light text and icons on dark surfaces
    QRgb petrolioVelo;  // very light accent tint
    QRgb fondo;         // page background
    QRgb fondoScuro;    // slightly darker background
    QRgb linea;         // borders and dividers

    // The whole palette derived from one colour: tints of its hue, and an
    // accent dark enough for white text on it.
    static PaletteZelto daColore(QRgb colore);

    friend bool operator==(const PaletteZelto&, const PaletteZelto&) = default;
};

inline constexpr PaletteZelto paletteBlu{0xFF21498F, 0xFF16305F, 0xFFC9D6EE, 0xFFF3F7FD,
                                         0xFFEEF2F8, 0xFFF5F7FB, 0xFFE1E7F0};
inline constexpr PaletteZelto paletteRadoruderu{0xFFD4451F, 0xFF4A0E10, 0xFFF0D4CC, 0xFFFEF5F2,
                                                0xFFFBF6F1, 0xFFF8EEE6, 0xFFEFE0D4};

// Hue in degrees, saturation and lightness in 0..1.
struct Hsl {
    double h;
    double s;
    double l;
};

// The standard conversions, done by hand so that every channel is quantised
// as round(c × 255) with halves up, whatever QColor does internally.
Hsl hslDa(QRgb colore);
QRgb rgbDa(Hsl hsl);

}  // namespace tavolex::ui
