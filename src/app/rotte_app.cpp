#include "app/rotte_app.h"

#include <QPointer>

#include "esiti/esiti.h"
#include "esiti/ripristino_cloud.h"
#include "screens/analisi/analisi_screen.h"
#include "screens/banco/banco.h"
#include "screens/cantina/cantina_screen.h"
#include "screens/comanda/comanda_screen.h"
#include "screens/conto/conto_screen.h"
#include "screens/documenti/documenti_screen.h"
#include "screens/impostazioni/impostazioni_screen.h"
#include "screens/listino/importa_foglio.h"
#include "screens/listino/listino_screen.h"
#include "screens/sala/sala_screen.h"
#include "servizi/servizi.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "ui/pendenti.h"
#include "ui/scegli_file.h"

namespace tavolex {

RotteApp::RotteApp(Servizi& servizi, ui::Navigatore& navigatore, ui::ChiediPermesso permesso,
                   ui::Pendenti& pendenti, esiti::Esiti& esiti, SfondoRotte sfondo)
    : _servizi(servizi),
      _navigatore(navigatore),
      _permesso(std::move(permesso)),
      _pendenti(pendenti),
      _esiti(esiti),
      _sfondo(std::move(sfondo)) {}

RotteApp::~RotteApp() = default;

QFuture<void> RotteApp::apriComanda(qint64 comandaId) {
    return _comanda(comandaId, [this](QWidget* pagina) { return _navigatore.push(pagina); });
}

QFuture<void> RotteApp::sostituisciComanda(QWidget* vecchia, qint64 comandaId) {
    return _comanda(comandaId, [this, vecchia](QWidget* pagina) {
        return _navigatore.sostituisci(vecchia, pagina);
    });
}

QFuture<void> RotteApp::_comanda(qint64 comandaId,
                                 const std::function<QFuture<QVariant>(QWidget*)>& mostra) {
    auto p = ui::nuovaPromessa<void>();
    ZeltoRepo* repo = &_servizi.repo();
    ui::Pendenti* pendenti = &_pendenti;
    // However the page goes (its own back, the lock layer, a replacement),
    // the order is cancelled if it was left empty: held by the application,
    // not by any screen.
    ui::dopoSempre(
        pendenti,
        mostra(new ui::ComandaScreen(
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
        {_servizi.conto(), _servizi.vies(), _esiti.emissione(), _navigatore, _permesso, _pendenti});
    // Its back action answers nothing: the order was not settled.
    ui::dopoSempre(
        &_pendenti, _navigatore.push(pagina),
        [p](const QVariant& v) { ui::rispondi(p, v.isValid() && v.toBool()); }, ui::fallisce(p));
    return p->future();
}

QFuture<void> RotteApp::apriBanco(QWidget* contesto) {
    auto p = ui::nuovaPromessa<void>();
    QPointer<ui::Navigatore> navigatore(&_navigatore);
    // A failure of the flow (a read, a new order, the empty-order check) is
    // logged and shown here, held by the application: its callers' pages may
    // have gone by then, and nothing is dropped.
    ui::dopoSempre(
        &_pendenti,
        ui::apriBanco(contesto, {_servizi.repo(), _navigatore, _permesso, _pendenti}, *this),
        [p] { ui::finisci(p); },
        [p, navigatore](const Errore& e) {
            ui::registraErrore(QStringLiteral("Banco"), e);
            if (navigatore) {
                navigatore->avvisi()->errore(e.perUtente() ? e.testo() : ui::kErroreGenerico);
            }
            ui::finisci(p);
        });
    return p->future();
}

QWidget* RotteApp::creaSezione(ui::Sezione sezione) {
    if (sezione == ui::Sezione::sala) {
        return new ui::SalaScreen({_servizi.repo(), _servizi.saleTavoli(), _navigatore, _permesso,
                                   _pendenti, _servizi.sessione()},
                                  *this);
    }
    if (sezione == ui::Sezione::analisi)
        return new ui::AnalisiScreen({_servizi.analisi(), _esiti.chiusura(), _navigatore});
    if (sezione == ui::Sezione::documenti) {
        return new ui::DocumentiScreen({_servizi.conto(), _esiti.emissione(),
                                        _servizi.stampaCucina(), _navigatore, _permesso,
                                        _servizi.clock()});
    }
    // The import from a sheet, for the price list and the cellar. The flow's
    // future is held by the pending work; nobody awaits it.
    auto importa = [this](QWidget* pagina) {
        ui::importaDaFoglio(
            pagina,
            {std::make_shared<ImportListino>(_servizi.db(), _servizi.listino(), _servizi.clock()),
             _navigatore, _pendenti, [this] { return ui::scegliFile(_navigatore); }});
    };
    if (sezione == ui::Sezione::listino) {
        return new ui::ListinoScreen({_servizi.listino(), _navigatore, importa}, *this);
    }
    // The cellar, the one section left.
    return new ui::CantinaScreen(
        {_servizi.cantina(), _servizi.listino(), _navigatore, _pendenti, importa});
}

QWidget* RotteApp::creaImpostazioni() {
    ui::ServiziImpostazioni servizi{
        _servizi.conto(), _servizi.stampaFiscale(), _servizi.stampaCucina(), _servizi.clock(),
        _servizi.repo(),  _servizi.operatori(),     _servizi.sessione(),     _navigatore};
    if (esiti::RipristinoCloud* ripristino = _esiti.ripristino()) {
        servizi.backup.emplace(ui::ServiziBackup{*_esiti.backupCloud(), _servizi.sessione(),
                                                 *ripristino, _navigatore});
    }
    if (_sfondo.aggiornamento) servizi.aggiornamento.emplace(*_sfondo.aggiornamento);
    return new ui::ImpostazioniScreen(std::move(servizi));
}

}  // namespace tavolex
