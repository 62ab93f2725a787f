#pragma once

#include <QtGui/qrgb.h>
#include <QFont>
#include <QLabel>
#include <QString>

// Small pieces the room screen and its cards share.
namespace tavolex::ui {

// The light red border of a delete button.
inline constexpr QRgb kBordoElimina = 0xFFF2C4C0;

// A label of `px` pixels in a fixed text colour.
QLabel* testoSala(const QString& testo, int px, QRgb colore, QFont::Weight peso = QFont::Normal,
                  QWidget* parent = nullptr);
// A heading label: `titolo` of `px`, in its colour.
QLabel* intestazione(const QString& testo, int px, QWidget* parent = nullptr);
// The red of errors, refusals and destructive actions.
QRgb rossoErrore();

}  // namespace tavolex::ui
