#pragma once

#include <QString>

class QBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// The pieces of a small form inside a dialog: its content at a width that a
// phone's window still holds, a labelled field, the red line under it and
// the row of answer buttons.
namespace tavolex::ui {

class Navigatore;
class PulsanteAccento;

// A dialog's content `larghezza` wide, narrower in a small navigator, with a
// column of `spazio` between its parts and the title on top.
struct Modulo {
    QWidget* contenuto;
    QVBoxLayout* colonna;
};
Modulo modulo(Navigatore& navigatore, int larghezza, const QString& nome, const QString& titolo);

// A field 48 high holding `testo`. A decimal one asks the on-screen
// keyboard for figures.
QLineEdit* campoModulo(const QString& nome, const QString& testo = {}, bool decimale = false);
// The small grey name above a field.
QLabel* nomeCampo(const QString& testo);
// The red line under a field, hidden until it has something to say.
QLabel* rigaErroreCampo(const QString& nome);
// Puts `testo` on the red line and shows it.
void mostraErroreCampo(QLabel* riga, const QString& testo);

// The answer buttons at the foot of a form, on the right.
QBoxLayout* rigaPulsanti(QVBoxLayout* colonna);
// A bare text button that closes the dialog holding it with no answer.
PulsanteAccento* pulsanteAnnulla(QWidget* contenuto);

}  // namespace tavolex::ui
