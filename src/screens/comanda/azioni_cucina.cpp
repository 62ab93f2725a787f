// The order page's actions on the kitchen, the pre-bill, the table and the bill.
#include "screens/comanda/comanda_screen.h"

namespace tavolex::ui {

void ComandaScreen::_inviaCucina(const ComandaVista& comanda) {
    Q_UNUSED(comanda);
}

void ComandaScreen::_marcia(const ComandaVista& comanda, qint64 giro) {
    Q_UNUSED(comanda);
    Q_UNUSED(giro);
}

void ComandaScreen::_preconto(const ComandaVista& comanda) {
    Q_UNUSED(comanda);
}

void ComandaScreen::_sposta(const ComandaVista& comanda) {
    Q_UNUSED(comanda);
}

void ComandaScreen::_conto() {
    // Only a settled or closed order closes the page; the bill's own back
    // leaves it here.
    dopo(this, _rotte.apriConto(_comandaId), [this](bool chiusa) {
        if (chiusa) _chiudi();
    });
}

}  // namespace tavolex::ui
