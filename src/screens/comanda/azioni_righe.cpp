// The order page's actions that add products and edit rows.
#include "screens/comanda/comanda_screen.h"

namespace tavolex::ui {

void ComandaScreen::_aggiungi(const ProdottoListino& prodotto) {
    Q_UNUSED(prodotto);
}

void ComandaScreen::_voceLibera() {}

void ComandaScreen::_nota(const RigaComanda& riga) {
    Q_UNUSED(riga);
}

void ComandaScreen::_omaggio(const RigaVista& riga) {
    Q_UNUSED(riga);
}

void ComandaScreen::_prezzo(const RigaVista& riga) {
    Q_UNUSED(riga);
}

void ComandaScreen::_varianti(const RigaVista& riga) {
    Q_UNUSED(riga);
}

void ComandaScreen::_togliUno(const RigaVista& riga) {
    Q_UNUSED(riga);
}

void ComandaScreen::_aggiungiUno(const RigaVista& riga) {
    Q_UNUSED(riga);
}

void ComandaScreen::_uscita(const RigaVista& riga, qint64 giro) {
    Q_UNUSED(riga);
    Q_UNUSED(giro);
}

void ComandaScreen::_coperti(const ComandaVista& comanda) {
    Q_UNUSED(comanda);
}

void ComandaScreen::_prezzoCoperto(const ComandaVista& comanda) {
    Q_UNUSED(comanda);
}

}  // namespace tavolex::ui
