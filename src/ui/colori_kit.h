#pragma once

#include <QColor>

// The few colours the kit paints with. Each is read when painting, never
// kept, so the theme can answer from its palette and a palette change shows
// at the next frame.
namespace tavolex::ui::colori {

// Errors, refusals and destructive buttons.
QColor errore();
// The veil over the page behind a dialog or a bottom sheet.
QColor velo();
// Background and text of the snack bar.
QColor avviso();
QColor testoAvviso();
// Dialog and sheet cards.
QColor carta();
// Filled buttons.
QColor accento();
// Body text.
QColor testo();

}  // namespace tavolex::ui::colori
