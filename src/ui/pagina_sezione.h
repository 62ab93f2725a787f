#pragma once

// Pieces a section page (price list, cellar) shares between its tablet and
// phone forms: the phone's header band with its icon actions, the main area
// that waits for the first data, and the floating button in the corner.

#include <functional>

#include <QList>
#include <QString>

#include "ui/icone.h"

class QStackedLayout;
class QVBoxLayout;
class QWidget;

namespace tavolex::ui {

class Barra;
class BottoneIcona;

// Room left under a list for the floating button.
inline constexpr int kSpazioGalleggiante = 96;

struct AzioneTestata {
    Icona icona;
    QString nome;
    std::function<void()> fa;
};

struct TestataTelefono {
    Barra* barra = nullptr;
    // Under the title row: the caller adds its search and chips here.
    QVBoxLayout* colonna = nullptr;
    // One per action, in their order.
    QList<BottoneIcona*> pulsanti;
};

// The phone's header band: the title, then one dark icon button per action.
TestataTelefono testataTelefono(const QString& titolo, const QList<AzioneTestata>& azioni,
                                QWidget* parent);

// Keeps the floating button in the page's bottom-right corner, above the rest.
void posizionaGalleggiante(QWidget* pulsante, const QWidget* pagina);

// Takes the old form and its floating button away. Later, not now: the resize
// that asked for a new form may come from inside the old one.
void togliForma(QVBoxLayout* colonna, QWidget* corpo, QWidget* galleggiante);

// A stack whose first page is a centred progress indicator, shown until the
// caller switches to one of the pages it adds after it.
QStackedLayout* pilaConAttesa(QWidget* principale);

}  // namespace tavolex::ui
