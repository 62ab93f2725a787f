#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "screens/aggiornamenti/servizi_aggiornamento.h"
#include "ui/chiedi_permesso.h"
#include "ui/rotte.h"
#include "util/fine_programma.h"

namespace tavolex {

class BackupCloud;
class Servizi;

namespace ui {
class ChiusuraGiornaliera;
class Emissione;
class Navigatore;
class Pendenti;
class RipristinoCloud;
}  // namespace ui

// What the pages take from the background services, which start after the
// program's services; none where a test builds the routes without them.
struct SfondoRotte {
    BackupCloud* backupCloud = nullptr;
    // The program's way out, after a restore has been staged.
    FineProgramma fine{};
    // The update card's; none: the section shows its title only.
    std::optional<ui::ServiziAggiornamento> aggiornamento{};
};

// The application's routes: each page built with the services it needs and
// pushed on the application's navigator.
// Thread-safety: UI thread only.
class RotteApp final : public ui::Rotte {
public:
    RotteApp(Servizi& servizi, ui::Navigatore& navigatore, ui::ChiediPermesso permesso,
             ui::Pendenti& pendenti, ui::ChiusuraGiornaliera& chiusura, SfondoRotte sfondo = {});
    ~RotteApp() override;

    QFuture<void> apriComanda(qint64 comandaId) override;
    QFuture<void> sostituisciComanda(QWidget* vecchia, qint64 comandaId) override;
    QFuture<bool> apriConto(qint64 comandaId) override;
    QFuture<void> apriBanco(QWidget* contesto) override;
    QWidget* creaSezione(ui::Sezione sezione) override;
    QWidget* creaImpostazioni() override;

    // The issue of receipts and invoices, for as long as the application:
    // a document's outcome is seen through after its bill page has gone.
    ui::Emissione& emissione() const { return *_emissione; }

private:
    // Builds the order page, shows it with `mostra` and, once it has closed,
    // cancels its order if it was left empty.
    QFuture<void> _comanda(qint64 comandaId,
                           const std::function<QFuture<QVariant>(QWidget*)>& mostra);

    Servizi& _servizi;
    ui::Navigatore& _navigatore;
    ui::ChiediPermesso _permesso;
    ui::Pendenti& _pendenti;
    ui::ChiusuraGiornaliera& _chiusura;
    SfondoRotte _sfondo;
    // The end of a confirmed restore, for as long as the navigator lives.
    std::unique_ptr<ui::RipristinoCloud> _ripristino;
    std::unique_ptr<ui::Emissione> _emissione;
};

}  // namespace tavolex
