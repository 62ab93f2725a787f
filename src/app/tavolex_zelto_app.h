#pragma once

#include <memory>
#include <optional>

#include "app/rotte_app.h"
#include "screens/accesso/blocco_app.h"
#include "screens/aggiornamenti/servizi_aggiornamento.h"
#include "screens/shell/shell.h"
#include "ui/strati.h"

namespace tavolex {

class Aggiornamenti;
class BackupCloud;
class Servizi;

class RotteApp;

namespace esiti {
class Esiti;
}  // namespace esiti

namespace ui {
class BloccoAggiornamento;
class Pendenti;
class PromptPermesso;
class Shell;
}  // namespace ui

// The root window, one for the process: the application's navigator with the
// main frame at the room section as its first page, the lock layer over it
// and the update gate over both, so they cover every page and dialog. The
// theme follows every palette change over all of it (installaTema).
// Thread-safety: UI thread only.
class TavolexZeltoApp : public ui::FinestraPrincipale {
    Q_OBJECT

public:
    // `pendenti` must outlive the window (it finishes what the pages leave
    // pending), and so must `backupCloud` (none: the day close copies to the
    // device only, and the settings page has no backup card). `pubblica`:
    // gives the navigator to its process-wide name (only the program's own
    // start-up does, once). `fine`: the program's way out after a staged restore.
    // `aggiornamenti` (loaded, outliving the window; none without the update
    // service) feeds the update gate, the settings card and the access banner.
    // `battito`: the lock layer's idle count beat.
    TavolexZeltoApp(Servizi& servizi, ui::Pendenti& pendenti, bool pubblica = false,
                    QWidget* parent = nullptr, BackupCloud* backupCloud = nullptr,
                    FineProgramma fine = {}, Aggiornamenti* aggiornamenti = nullptr,
                    ui::BloccoApp::Battito battito = ui::BloccoApp::battitoDiUnSecondo());
    ~TavolexZeltoApp() override;

    ui::Shell* shell() const { return _shell; }
    ui::Rotte& rotte() const;
    // The outcomes that outlive the pages: the issue of documents, the day
    // close, the end of a restore.
    esiti::Esiti& esiti() const { return *_esiti; }
    ui::BloccoApp* bloccoApp() const { return _bloccoApp; }
    ui::BloccoAggiornamento* bloccoAggiornamento() const { return _bloccoAggiornamento; }
    const ui::PromptPermesso& prompt() const { return *_prompt; }

private:
    bool _pubblica;
    std::unique_ptr<ui::PromptPermesso> _prompt;
    // Before the routes, which hand its parts to the screens.
    std::unique_ptr<esiti::Esiti> _esiti;
    // The update screens' services; none without the update service.
    std::optional<ui::ServiziAggiornamento> _aggiornamento;
    std::unique_ptr<RotteApp> _rotte;
    ui::Shell* _shell;
    ui::BloccoApp* _bloccoApp;
    ui::BloccoAggiornamento* _bloccoAggiornamento;
};

}  // namespace tavolex
