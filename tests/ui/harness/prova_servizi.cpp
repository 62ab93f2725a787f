/*
 * Sets up and takes down the services, the pending work and the window around each screen test,
 * and drives the log-in and lock steps the tests share. The database starts as a copy of one seed
 * file, so a test's writes stay in its own folder. The window uses the services and `pendenti`, so
 * it is made after them and destroyed before them; swapping in the program's window keeps the same
 * services.
 */
#include "harness/prova_servizi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/tavolex_zelto_app.h"
#include "screens/accesso/blocco_app.h"
#include "support/pump.h"
#include "ui/navigatore.h"

namespace tavolex::test {

namespace {

// A database file with the first data, made once per process: creating one
// costs far more than copying it, and every screen test starts from it.
QString seme() {
    // Static and declared before `file`, so the folder stays until the process ends and every
    // later copy still finds the seed.
    static QTemporaryDir cartella;
    static const QString file = [] {
        const QString documenti = cartella.filePath(QStringLiteral("Documenti"));
        QDir().mkpath(documenti);
        {
            TavolexDb db(DbConnection{DbLocation::inFolder(documenti, QDir::tempPath())},
                         TavolexDb::defaultRules());
            // The job is empty but is handed a connection, so the database is open by the time it
            // ends. Closing is awaited too: the file is copied only once nothing holds it.
            await(db.run([](Conn&) {}));
            await(db.close());
        }
        return QDir(documenti).filePath(TavolexDb::fileName);
    }();
    return file;
}

}  // namespace

void ProvaServizi::SetUp() {
    ProvaSchermo::SetUp();
    QDir().mkpath(documenti());
    // QFile::copy never overwrites, so this counts on the test's folder being new. A failure here
    // ends SetUp early with no services or window, which is why TearDown checks for both.
    ASSERT_TRUE(QFile::copy(seme(), QDir(documenti()).filePath(TavolexDb::fileName)));
    ServiziConfig config;
    config.posizione = DbLocation::inFolder(documenti(), QDir::tempPath());
    config.clock = orologio;
    config.casuale = casuale;
    // After the defaults, so an override can replace any of them, and before the services are
    // built from the result.
    configura(config);
    _servizi = std::make_unique<Servizi>(config);
    pendenti = std::make_unique<ui::Pendenti>();
    finestra = std::make_unique<ui::FinestraPrincipale>();
    finestra->resize(1280, 720);
}

TavolexZeltoApp* ProvaServizi::finestraProgramma(QSize misura) {
    // The old window and its deferred deletions go before the new one is built. `finestra` owns
    // the program's window too; the pointer returned is good only until the next reset.
    finestra.reset();
    eliminaRimandati();
    auto* app = new TavolexZeltoApp(s(), *pendenti);
    finestra.reset(app);
    finestra->resize(misura);
    EXPECT_TRUE(mostra(finestra.get()));
    return app;
}

void ProvaServizi::accedi(const OperatoreSalvato& chi) {
    QFuture<bool> dentro = s().sessione().entraCome(chi.id, chi.pin.value_or(QString()));
    // Waited for with the event loop running, since result() on an unfinished future would block
    // this thread.
    ASSERT_TRUE(attendiFuturo(dentro));
    ASSERT_TRUE(dentro.result());
    eliminaRimandati();
}

void ProvaServizi::toccaCambiaOperatore() {
    clicca(trova(finestra.get(), QStringLiteral("operatore")));
    // On the rail the first tap is enough; only the phone layout opens a sheet, where the entry
    // takes a second tap.
    if (QWidget* foglio = trova(nav().inCima(), QStringLiteral("menuOperatore")))
        clicca(trovaTesto(foglio, QStringLiteral("Cambia operatore")));
}

void ProvaServizi::lasciaA(Cambio via, const OperatoreSalvato& chi) {
    auto* app = qobject_cast<TavolexZeltoApp*>(finestra.get());
    ASSERT_NE(app, nullptr);
    if (via == Cambio::cambiaOperatore) {
        toccaCambiaOperatore();
    } else {
        s().sessione().blocca();
    }
    // Both ways must end locked, or the log-in that follows would prove nothing about unlocking.
    ASSERT_TRUE(app->bloccoApp()->bloccata());
    accedi(chi);
    ASSERT_FALSE(app->bloccoApp()->bloccata());
}

void ProvaServizi::TearDown() {
    if (finestra) {
        finestra->navigatore()->popToFirst();
        eliminaRimandati();
    }
    finestra.reset();
    eliminaRimandati();
    pendenti.reset();
    if (_servizi) settle(_servizi->db());
    _servizi.reset();
    ProvaSchermo::TearDown();
}

ui::ChiediPermesso ProvaServizi::permesso() {
    // `concedi` is read at each request, so a test can change the answer midway. The function
    // holds the fixture and must not outlive it.
    return [this](Permesso p) {
        permessiChiesti.append(p);
        return QtFuture::makeReadyFuture(concedi);
    };
}

void ProvaServizi::pagina(QWidget* schermo) {
    finestra->navigatore()->push(schermo);
}

void ProvaServizi::attendiDatabase() {
    settle(_servizi->db());
}

std::shared_ptr<std::promise<void>> ProvaServizi::fermaDatabase() {
    // The job waits on a shared future, and set_value() on the returned promise frees it. It uses
    // wait() because get() would throw if the promise were dropped. Release it before
    // attendiDatabase or TearDown, which wait for the jobs ahead of them.
    auto via = std::make_shared<std::promise<void>>();
    // A promise dropped unkept (a test that stopped early) lets it go too.
    (void)_servizi->db().run([attesa = via->get_future().share()](Conn&) { attesa.wait(); });
    return via;
}

}  // namespace tavolex::test
