#include "app/rotte_app.h"

#include "screens/analisi/analisi_screen.h"
#include "screens/banco/banco.h"
#include "screens/comanda/comanda_screen.h"
#include "screens/conto/conto_screen.h"
#include "screens/conto/emissione.h"
#include "screens/impostazioni/impostazioni_screen.h"
#include "screens/sala/sala_screen.h"
#include "screens/shell/shell.h"
#include "servizi/servizi.h"
#include "ui/asincrono.h"
#include "ui/navigatore.h"
#include "ui/pendenti.h"

namespace tavolex {

RotteApp::RotteApp(Servizi& servizi, ui::Navigatore& navigatore, ui::ChiediPermesso permesso,
                   ui::Pendenti& pendenti, ui::ChiusuraGiornaliera& chiusura)
    : _servizi(servizi),
      _navigatore(navigatore),
      _permesso(std::move(permesso)),
      _pendenti(pendenti),
      _chiusura(chiusura),
      _emissione(std::make_unique<ui::Emissione>(ui::ServiziEmissione{
          servizi.conto(),
          [stampa = &servizi.stampaFiscale()](qint64 id) { return stampa->emetti(id); },
          servizi.sessione(), navigatore, pendenti})) {}

RotteApp::~RotteApp() = default;

QFuture<void> RotteApp::apriComanda(qint64 comandaId) {
    auto p = ui::nuovaPromessa<void>();
    ZeltoRepo* repo = &_servizi.repo();
    ui::Pendenti* pendenti = &_pendenti;
    // However the page goes (its own back, the lock layer, a replacement),
    // the order is cancelled if it was left empty: held by the application,
    // not by any screen.
    ui::dopoSempre(
        pendenti,
        _navigatore.push(new ui::ComandaScreen(
            {_servizi.repo(), _servizi.listino(), _servizi.conto(), _servizi.stampaCucina(),
             _servizi.sessione(), _navigatore, _permesso, _pendenti},
            *this, comandaId)),
        [p, repo, pendenti, comandaId](const QVariant&) {
            ui::dopoSempre(
                pendenti, repo->annullaSeVuota(comandaId), [p] { ui::finisci(p); },
                ui::fallisce(p));
        },
        ui::fallisce(p));
    return p->future();
}

QFuture<bool> RotteApp::apriConto(qint64 comandaId) {
    auto p = ui::nuovaPromessa<bool>();
    auto* pagina = new ui::ContoScreen(
        comandaId,
        {_servizi.conto(), _servizi.vies(), *_emissione, _navigatore, _permesso, _pendenti});
    // Its back action answers nothing: the order was not settled.
    ui::dopoSempre(
        &_pendenti, _navigatore.push(pagina),
        [p](const QVariant& v) { ui::rispondi(p, v.isValid() && v.toBool()); }, ui::fallisce(p));
    return p->future();
}

QFuture<void> RotteApp::apriBanco(QWidget* contesto) {
    return ui::apriBanco(contesto, {_servizi.repo(), _permesso, _pendenti}, *this);
}

QWidget* RotteApp::creaSezione(ui::Sezione sezione) {
    if (sezione == ui::Sezione::sala) {
        return new ui::SalaScreen(
            {_servizi.repo(), _servizi.saleTavoli(), _navigatore, _permesso, _pendenti}, *this);
    }
    if (sezione == ui::Sezione::analisi)
        return new ui::AnalisiScreen({_servizi.analisi(), _chiusura, _navigatore});
    return ui::paginaSegnaposto(ui::nomeSezione(sezione));
}

QWidget* RotteApp::creaImpostazioni() {
    return new ui::ImpostazioniScreen(
        {_servizi.conto(), _servizi.stampaFiscale(), _servizi.stampaCucina(), _servizi.clock()});
}

}  // namespace tavolex
