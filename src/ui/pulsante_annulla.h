#pragma once

#include <QVariant>

class QWidget;

namespace tavolex::ui {

class PulsanteAccento;

// A dialog's "Annulla": the text answer button that closes the overlay
// holding `contenuto` with `risposta` (nothing by default, as a dismissal).
PulsanteAccento* pulsanteAnnulla(QWidget* contenuto, QVariant risposta = {});

}  // namespace tavolex::ui
