#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "screens/aggiornamenti/servizi_aggiornamento.h"
#include "ui/chiedi_permesso.h"
#include "ui/rotte.h"

namespace tavolex {

class Servizi;

namespace ui {
class Navigatore;
class Pendenti;
}  // namespace ui

namespace esiti {
class Esiti;
}  // namespace esiti

// What the pages take from the background services, which start after the
// program's services; none where a test builds the routes without them.
struct SfondoRotte {
    // The update card's; none: the section shows its title only.
    std::optional<ui::ServiziAggiornamento> aggiornamento{};
};

// The application's routes: each page built with the services it needs and
// pushed on the application's navigator.
// Thread-safety: UI thread only.
class RotteApp final : public ui::Rotte {
public:
    RotteApp(Servizi& servizi, ui::Navigatore& navigatore, ui::ChiediPermesso permesso,
             ui::Pendenti& pendenti, esiti::Esiti& esiti, SfondoRotte sfondo = {});
    ~RotteApp() override;

    QFuture<void> apriComanda(qint64 comandaId) override;
    QFuture<void> sostituisciComanda(QWidget* vecchia, qint64 comandaId) override;
    QFuture<bool> apriConto(qint64 comandaId) override;
    QFuture<void> apriBanco(QWidget* contesto) override;
    QWidget* creaSezione(ui::Sezione sezione) override;
    QWidget* creaImpostazioni() override;

private:
    // Builds the order page, shows it with `mostra` and, once it has closed,
    // cancels its order if it was left empty.
    QFuture<void> _comanda(qint64 comandaId,
                           const std::function<QFuture<QVariant>(QWidget*)>& mostra);

    Servizi& _servizi;
    ui::Navigatore& _navigatore;
    ui::ChiediPermesso _permesso;
    ui::Pendenti& _pendenti;
    // The outcomes that outlive the pages: the application's, not the routes'.
    esiti::Esiti& _esiti;
    SfondoRotte _sfondo;
};

}  // namespace tavolex
