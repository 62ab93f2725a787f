/*
 * Builds the root window and joins the parts that live as long as it does. The constructor makes
 * the permission prompt and the outcomes first, then the update screens' services, which point at
 * both, and last the routes, the shell, the lock cover and the update gate, which draw on them.
 * Its body pushes the shell as the first page, ties a change of operator on the cover to the
 * shell, and puts the two covers on their layers.
 */
#include "app/tavolex_zelto_app.h"

#include "app/rotte_app.h"
#include "esiti/chiusura_giornaliera.h"
#include "esiti/esiti.h"
#include "screens/accesso/accesso_screen.h"
#include "screens/accesso/blocco_app.h"
#include "screens/accesso/permesso_prompt.h"
#include "screens/aggiornamenti/blocco_aggiornamento.h"
#include "screens/analisi/riquadro_chiusura.h"
#include "screens/shell/shell.h"
#include "servizi/servizi.h"
#include "ui/navigatore_radice.h"

namespace tavolex {

namespace {

// What the update screens work with; none without the update service.
std::optional<ui::ServiziAggiornamento> serviziAggiornamento(Servizi& servizi,
                                                             Aggiornamenti* aggiornamenti,
                                                             ui::PromptPermesso& prompt,
                                                             esiti::ChiusuraGiornaliera& chiusura) {
    // The absence is passed on unchanged: the routes, the access screen and the update gate all
    // receive the same empty optional.
    if (aggiornamenti == nullptr) return std::nullopt;
    // The closures below keep plain addresses of the analysis, the prompt and the day close and
    // own none of them. The result and its copies must not be used once the window has released
    // its prompt and outcomes.
    AnalisiRepo* analisi = &servizi.analisi();
    return ui::ServiziAggiornamento{
        .aggiornamenti = *aggiornamenti,
        .repo = servizi.repo(),
        .permesso = [p = &prompt](Permesso permesso,
                                  ui::Navigatore& dove) { return p->permesso(permesso, dove); },
        .chiusura = [analisi, c = &chiusura](ui::Navigatore& dove) -> QWidget* {
            return new ui::SoloChiusura({*analisi, *c}, dove);
        },
        .clock = servizi.clock()};
}

}  // namespace

// Members are initialised in the header's order, whatever the order written here. `_aggiornamento`
// dereferences `_prompt` and `_esiti`, and the routes take a copy of it, so moving a declaration
// in the header can make one of these read a member not yet built.
TavolexZeltoApp::TavolexZeltoApp(Servizi& servizi, ui::Pendenti& pendenti, bool pubblica,
                                 QWidget* parent, BackupCloud* backupCloud, FineProgramma fine,
                                 Aggiornamenti* aggiornamenti, ui::BloccoApp::Battito battito)
    : ui::FinestraPrincipale(parent),
      _pubblica(pubblica),
      _prompt(std::make_unique<ui::PromptPermesso>(servizi.sessione(), servizi.operatori(),
                                                   *navigatore(), servizi.clock())),
      _esiti(std::make_unique<esiti::Esiti>(servizi, *navigatore(), pendenti, backupCloud,
                                            std::move(fine))),
      _aggiornamento(serviziAggiornamento(servizi, aggiornamenti, *_prompt, _esiti->chiusura())),
      _rotte(std::make_unique<RotteApp>(
          servizi, *navigatore(), [this](Permesso p) { return _prompt->permesso(p); }, pendenti,
          *_esiti, SfondoRotte{_aggiornamento})),
      _shell(new ui::Shell(
          {servizi.sessione(), *navigatore(), [this](Permesso p) { return _prompt->permesso(p); },
           [this] { return _esiti->chiusura().inCorso(); }},
          *_rotte)),
      // A new access screen each time the cover appears, in the cover's navigator.
      _bloccoApp(new ui::BloccoApp(
          servizi.sessione(), *navigatore(),
          [&servizi, aggiornamento = _aggiornamento](ui::Navigatore& copertura) -> QWidget* {
              // The screen works in the cover's navigator, not the window's. `servizi` is held by
              // reference, so it must outlive the window; Avvio ensures it by declaring the
              // services before the root.
              return new ui::AccessoScreen({.repo = servizi.repo(),
                                            .conto = servizi.conto(),
                                            .operatori = servizi.operatori(),
                                            .sessione = servizi.sessione(),
                                            .navigatore = copertura,
                                            .clock = servizi.clock(),
                                            .aggiornamento = aggiornamento});
          },
          std::move(battito))),
      _bloccoAggiornamento(
          new ui::BloccoAggiornamento(_aggiornamento, servizi.sessione(), *navigatore())) {
    setObjectName(QStringLiteral("tavolexZeltoApp"));
    if (_pubblica) ui::navigatore.imposta(*navigatore());
    // The first page stays for the life of the navigator: nobody awaits it.
    navigatore()->push(_shell);
    // Rights follow the operator: another one unlocking may not inherit a
    // section the one before was let into.
    connect(_bloccoApp, &ui::BloccoApp::altroOperatore, _shell, &ui::Shell::nuovoOperatore);
    strati()->imposta(ui::Strati::Livello::blocco, _bloccoApp);
    strati()->imposta(ui::Strati::Livello::aggiornamento, _bloccoAggiornamento);
}

ui::Rotte& TavolexZeltoApp::rotte() const {
    return *_rotte;
}

TavolexZeltoApp::~TavolexZeltoApp() {
    // Withdrawn in the destructor's body, before the members and the base class begin to be
    // destroyed. The same flag guards both ends, so a window that never published its navigator
    // does not clear another's.
    if (_pubblica) ui::navigatore.ritira();
}

}  // namespace tavolex
