#pragma once

#include <memory>

#include "app/rotte_app.h"
#include "screens/shell/shell.h"
#include "ui/strati.h"

namespace tavolex {

class Servizi;

class RotteApp;

namespace ui {
class BloccoAggiornamento;
class BloccoApp;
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
    // pending). `pubblica`: gives the navigator to its process-wide name (only
    // the program's own start-up does, once). `sfondo`: what the pages take
    // from the background services.
    TavolexZeltoApp(Servizi& servizi, ui::Pendenti& pendenti, bool pubblica = false,
                    QWidget* parent = nullptr, SfondoRotte sfondo = {});
    ~TavolexZeltoApp() override;

    ui::Shell* shell() const { return _shell; }
    ui::Rotte& rotte() const;
    ui::BloccoApp* bloccoApp() const { return _bloccoApp; }
    ui::BloccoAggiornamento* bloccoAggiornamento() const { return _bloccoAggiornamento; }

private:
    bool _pubblica;
    std::unique_ptr<ui::PromptPermesso> _prompt;
    std::unique_ptr<RotteApp> _rotte;
    ui::Shell* _shell;
    ui::BloccoApp* _bloccoApp;
    ui::BloccoAggiornamento* _bloccoAggiornamento;
};

}  // namespace tavolex
