#pragma once

#include <QString>

#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"

namespace tavolex::ui {

// Hides the snack bar shown and shows the text in a new one, over the
// panel that holds `origine` when given.
inline void avviso(Navigatore& navigatore, const QString& testo, QWidget* origine = nullptr) {
    navigatore.avvisi()->nascondi();
    navigatore.avvisi()->mostra(testo, BarraAvvisi::Tipo::normale, origine);
}

}  // namespace tavolex::ui
