#pragma once

#include <QFuture>
#include <QList>
#include <future>
#include <memory>

#include "harness/rotte_finte.h"
#include "harness/schermo.h"
#include "servizi/servizi.h"
#include "support/scripted_random.h"
#include "ui/chiedi_permesso.h"
#include "ui/pendenti.h"
#include "ui/strati.h"

namespace tavolex {
class TavolexZeltoApp;
struct OperatoreSalvato;
}  // namespace tavolex

namespace tavolex::test {

// The fixture of the screen tests: the services of the program (in their
// start-up order) over the test's own Documents folder, already holding the
// first data; the application's owner of pending work; a 1280 × 720 main
// window; routes that record what was opened; and a permission prompt that
// records what was asked and grants it while `concedi` holds.
//
// Teardown goes in the program's order: every page and dialog is popped, the
// deferred deletions run, the window goes, pending work finishes, the worker
// drains, and only then the services are destroyed, so no watched query or
// queued job outlives what it reads.
class ProvaServizi : public ProvaSchermo {
protected:
    void SetUp() override;
    void TearDown() override;
    // Adjusts the services' configuration before SetUp builds them (a web
    // service pointed at its loopback double, say).
    virtual void configura(ServiziConfig& config) { (void)config; }

    Servizi& s() const { return *_servizi; }
    ui::Navigatore& nav() const { return *finestra->navigatore(); }
    ui::ChiediPermesso permesso();
    // The first page of the window, as the shell is in the program.
    void pagina(QWidget* schermo);
    // The program's own window (its frame, lock layer and prompt) in place of
    // the test's, at that size and shown.
    TavolexZeltoApp* finestraProgramma(QSize misura);
    // Logs that operator in with their PIN, as the access screen does.
    void accedi(const OperatoreSalvato& chi);
    // In the program's window: "Cambia operatore" on the rail, or in the
    // phone's operator sheet.
    void toccaCambiaOperatore();
    // In the program's window: the till left by "Cambia operatore" or by the
    // idle lock (what its count does at the limit), then unlocked by `chi`.
    enum class Cambio { cambiaOperatore, inattivita };
    void lasciaA(Cambio via, const OperatoreSalvato& chi);
    // Lets every database job posted so far run, then delivers their answers
    // (the live queries' new values). It settles no layout: assestaGeometria
    // does.
    void attendiDatabase();
    // Holds the database worker until the promise is kept (or dropped), so a
    // job queued meanwhile waits behind it: what a test means to do while a
    // job runs happens before the job can end, however busy the machine.
    std::shared_ptr<std::promise<void>> fermaDatabase();

    std::shared_ptr<ScriptedRandom> casuale = std::make_shared<ScriptedRandom>();
    std::unique_ptr<ui::Pendenti> pendenti;
    std::unique_ptr<ui::FinestraPrincipale> finestra;
    RotteFinte rotte;
    bool concedi = true;
    QList<Permesso> permessiChiesti;

private:
    std::unique_ptr<Servizi> _servizi;
};

}  // namespace tavolex::test
