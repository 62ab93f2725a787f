#include "app/tavolex_zelto_app.h"

#include "servizi/servizi.h"
#include "screens/accesso/accesso_screen.h"
#include "screens/accesso/blocco_app.h"
#include "screens/accesso/permesso_prompt.h"
#include "screens/aggiornamenti/blocco_aggiornamento.h"
#include "screens/banco/banco.h"
#include "screens/sala/sala_screen.h"
#include "screens/shell/shell.h"
#include "ui/navigatore_radice.h"

namespace tavolex {

TavolexZeltoApp::TavolexZeltoApp(Servizi& servizi, bool pubblica, QWidget* parent)
    : ui::FinestraPrincipale(parent),
      _pubblica(pubblica),
      _prompt(std::make_unique<ui::PromptPermesso>(servizi.sessione(), servizi.operatori(),
                                                   *navigatore(), servizi.clock())),
      _shell(new ui::Shell(servizi.sessione(), *navigatore(), _azioniShell(servizi))),
      _bloccoApp(new ui::BloccoApp(servizi.sessione(), *navigatore(),
                                   ui::paginaAccesso({.repo = servizi.repo(),
                                                      .conto = servizi.conto(),
                                                      .operatori = servizi.operatori(),
                                                      .sessione = servizi.sessione(),
                                                      .clock = servizi.clock()}))),
      _bloccoAggiornamento(new ui::BloccoAggiornamento) {
    setObjectName(QStringLiteral("tavolexZeltoApp"));
    if (_pubblica) ui::navigatore.imposta(*navigatore());
    // The first page stays for the life of the navigator: nobody awaits it.
    navigatore()->push(_shell);
    strati()->imposta(ui::Strati::Livello::blocco, _bloccoApp);
    strati()->imposta(ui::Strati::Livello::aggiornamento, _bloccoAggiornamento);
}

ui::AzioniShell TavolexZeltoApp::_azioniShell(Servizi& servizi) {
    ui::AzioniShell azioni;
    azioni.permesso = [this](Permesso p) { return _prompt->permesso(p); };
    azioni.apriBanco = [this, &servizi](QWidget* contesto) {
        ui::apriBanco(contesto, servizi.repo(),
                      [this](Permesso p) { return _prompt->permesso(p); });
    };
    // Sections not built yet keep the frame's own placeholder page.
    azioni.creaSezione = [this, &servizi](ui::Sezione sezione) -> QWidget* {
        if (sezione == ui::Sezione::sala) {
            return new ui::SalaScreen(servizi.repo(), servizi.saleTavoli(), *navigatore(),
                                      [this](Permesso p) { return _prompt->permesso(p); });
        }
        return ui::paginaSegnaposto(ui::nomeSezione(sezione));
    };
    return azioni;
}

TavolexZeltoApp::~TavolexZeltoApp() {
    if (_pubblica) ui::navigatore.ritira();
}

}  // namespace tavolex
