#pragma once

#include <QString>

#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"

namespace tavolex::ui {

// Hides the snack bar shown and shows the text in a new one.
inline void avviso(Navigatore& navigatore, const QString& testo) {
    navigatore.avvisi()->nascondi();
    navigatore.avvisi()->mostra(testo);
}

}  // namespace tavolex::ui
