#pragma once

#include <QColor>
#include <QRgb>

// The one table of colours the kit and the screens paint with. Screens name a
// role from here (or a colour of the palette holder C), never a literal, so a
// colour with a meaning is the same everywhere.
//
// The fixed roles are constants; the functions read the palette (or compose a
// role) at every call, so a palette change shows at the next paint: call them
// when painting, never keep the result.
namespace tavolex::ui::colori {

// Errors, refusals, destructive buttons and an item below its limit.
inline constexpr QRgb kErrore = 0xFFB3261E;
// Success lines.
inline constexpr QRgb kSuccesso = 0xFF1E6B47;
// The light grounds of a printed document's badge and of one not issued.
inline constexpr QRgb kSuccessoFondo = 0xFFE6F2EC;
inline constexpr QRgb kErroreFondo = 0xFFFDECEA;
// Body text and secondary texts (explanations, grey lines).
inline constexpr QRgb kTesto = 0xFF1D232B;
inline constexpr QRgb kTestoSecondario = 0xFF5B6470;
// White surfaces: cards, panels, bars, free tables.
inline constexpr QRgb kBianco = 0xFFFFFFFF;

// A bill whose pre-bill was printed: the row ground, the badge and the
// badge's darker edge.
inline constexpr QRgb kAmbraChiara = 0xFFFFF4DF;
inline constexpr QRgb kAmbra = 0xFFF2B84B;
inline constexpr QRgb kAmbraScura = 0xFFD99A22;
// A warning box: ground, border, text.
inline constexpr QRgb kAvvisoFondo = 0xFFFFF4DC;
inline constexpr QRgb kAvvisoBordo = 0xFFF2D49B;
inline constexpr QRgb kAvvisoTesto = 0xFF6B4A00;

// Borders: a neutral outline (outlined buttons, menus, the plan's dots), the
// light red of a delete button, a free table's edge.
inline constexpr QRgb kBordoNeutro = 0xFFD5CCBF;
inline constexpr QRgb kBordoElimina = 0xFFF2C4C0;
inline constexpr QRgb kBordoLibero = 0xFFBDB2A2;

// The warm highlight on dark surfaces (the selected menu item, the logo's dot).
inline constexpr QRgb kSelezioneNotte = 0xFFF4B08A;

// Warnings that do not block (the day close's checks): orange on white, and
// on dark surfaces orange and, for a match, green light enough to read there.
inline constexpr QRgb kAvvisoArancio = 0xFFD9650B;
inline constexpr QRgb kAvvisoNotte = 0xFFFFA95C;
inline constexpr QRgb kSuccessoNotte = 0xFF7CD69A;
// A product's favourite star: gold when it is one, pale when it is not.
inline constexpr QRgb kPreferito = 0xFFE0A21B;
inline constexpr QRgb kPreferitoSpento = 0xFFC9C0B3;
// What has not gone to the kitchen yet: the brown of its texts ("Da inviare",
// "NUOVO", a row's details, an applied variation) and its light orange ground.
inline constexpr QRgb kNuovo = 0xFF8A4B24;
inline constexpr QRgb kNuovoFondo = 0xFFFFF4EC;
// The edge of an occupied table offered for a merge (on the new-rows ground).
inline constexpr QRgb kBordoOccupato = 0xFFF4B08A;
// The orange pill counting a product already in the order.
inline constexpr QRgb kQuantita = 0xFFE8772E;
// The bill: what is still to pay (brown), a discount on a dark card (orange).
inline constexpr QRgb kDaPagare = 0xFF7A4E1F;
inline constexpr QRgb kScontoSuScuro = 0xFFFFB36B;

inline QColor errore() {
    return QColor::fromRgba(kErrore);
}
inline QColor successo() {
    return QColor::fromRgba(kSuccesso);
}
inline QColor testo() {
    return QColor::fromRgba(kTesto);
}
inline QColor testoSecondario() {
    return QColor::fromRgba(kTestoSecondario);
}
inline QColor bianco() {
    return QColor::fromRgba(kBianco);
}
// Dialog and sheet cards.
inline QColor carta() {
    return bianco();
}
// The veil over the page behind a dialog or a bottom sheet.
QColor velo();
// Background and text of the snack bar.
QColor avviso();
QColor testoAvviso();
// Filled buttons: the palette's accent.
QColor accento();
// The darkening laid over something pressed (`forza` 0–255 of black).
QColor premuto(int forza = 18);

}  // namespace tavolex::ui::colori
