/*
 * Checks the background start-up: settings carried over a restore go back first, the update state
 * is loaded, then the update check and the automatic backup are launched and a repeating timer is
 * armed for both. The first group drives AvvioSfondo over a fake that records calls and lets a
 * test hold, fail or throw an answer. The second runs the same sequence over the real services,
 * where a test calls apri() before avvia(). Answers arrive through the event loop, so the tests
 * pump events while they wait.
 */
#include <gtest/gtest.h>

#include <QPromise>
#include <QStringList>
#include <memory>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "data/analisi_repo.h"
#include "servizi/avvio_sfondo.h"
#include "servizi/globali.h"
#include "doubles/aggiornamenti_double.h"
#include "doubles/azioni_dispositivo_finte.h"
#include "doubles/backup_double.h"
#include "support/pump.h"
#include "support/test_db.h"

namespace tavolex {
namespace {

using namespace std::chrono_literals;
using test::await;
using test::erroreLogico;
using test::eseguiSql;
using test::pumpUntil;

TEST(VersioneProdottoTest, TheProgramReportsTheBuildsProductVersion) {
    EXPECT_EQ(versioneProdotto(), "1.0.13+17");
}

// The services as the start-up sees them: each call is recorded, and the
// test decides when (and whether) each answer comes.
class SfondoFinto : public ServiziSfondo {
public:
    QStringList chiamate;
    // Already finished by default, so tests not concerned with the restore pass the first step at
    // once. A test that holds the start-up puts in a started, unfinished promise before calling
    // avvia().
    std::shared_ptr<QPromise<void>> ripristino = pronta();
    std::function<QFuture<void>()> carica = [] { return QtFuture::makeReadyFuture(); };
    std::function<QFuture<bool>()> controllo = [] { return QtFuture::makeReadyFuture(true); };
    std::function<QFuture<void>()> backup = [] { return QtFuture::makeReadyFuture(); };

    static std::shared_ptr<QPromise<void>> pronta() {
        auto p = std::make_shared<QPromise<void>>();
        p->start();
        p->finish();
        return p;
    }

    QFuture<void> completaRipristino() override {
        chiamate << "completaRipristino";
        return ripristino->future();
    }
    QFuture<void> caricaAggiornamenti(const QString& versione, qint64 build) override {
        // Both arguments go into the record, so the tests can see how the version text was split:
        // "1.0.13+17" arrives as "carica 1.0.13 17".
        chiamate << QString("carica %1 %2").arg(versione).arg(build);
        return carica();
    }
    QFuture<bool> controlla() override {
        chiamate << "controlla";
        return controllo();
    }
    QFuture<void> automatico() override {
        chiamate << "automatico";
        return backup();
    }
};

// Pumps events until the future ends and tells whether it did. A failed future counts as finished
// too, and its exception is not rethrown here; a caller that cares must call waitForFinished()
// afterwards.
template <class T>
bool finito(const QFuture<T>& f) {
    return pumpUntil([&] { return f.isFinished(); });
}

TEST(AvvioSfondoTest, StepsInOrderThenBothJobsAtOnceWithoutWaitingForThem) {
    SfondoFinto servizi;
    servizi.ripristino = std::make_shared<QPromise<void>>();
    servizi.ripristino->start();
    // A check that never answers must not hold the start-up.
    QPromise<bool> controlloInCorso;
    controlloInCorso.start();
    servizi.controllo = [&] { return controlloInCorso.future(); };

    AvvioSfondo avvio(servizi, "1.0.13+17");
    QFuture<void> fatto = avvio.avvia();
    QCoreApplication::processEvents();
    // The carried settings go back before anything else.
    EXPECT_EQ(servizi.chiamate, QStringList{"completaRipristino"});
    EXPECT_FALSE(fatto.isFinished());

    servizi.ripristino->finish();
    ASSERT_TRUE(finito(fatto));
    // fatto is finished although the update check is still open, and automatico was called after
    // it: the check holds up neither the backup nor the start-up.
    EXPECT_EQ(servizi.chiamate,
              (QStringList{"completaRipristino", "carica 1.0.13 17", "controlla", "automatico"}));
    EXPECT_TRUE(avvio.timerControllo().isActive());
    EXPECT_TRUE(avvio.timerBackup().isActive());
    EXPECT_FALSE(avvio.timerControllo().isSingleShot());
    // Six hours between checks and one hour between backup attempts. The backup timer may tick
    // more often than uploads are due, because the service itself decides whether to send.
    EXPECT_EQ(avvio.timerControllo().intervalAsDuration(), 21600s);
    EXPECT_EQ(avvio.timerBackup().intervalAsDuration(), 3600s);
    controlloInCorso.finish();
}

TEST(AvvioSfondoTest, AFailedLoadingFailsTheStartAndStartsNoJob) {
    SfondoFinto servizi;
    // Throws straight from the call instead of answering a failed future; avvia() must still turn
    // it into a failure of its own future. The return type is spelled out because a lambda that
    // just throws would deduce void.
    servizi.carica = []() -> QFuture<void> { throw std::runtime_error("database is locked"); };
    AvvioSfondo avvio(servizi, "1.0.13+17");
    QFuture<void> fatto = avvio.avvia();
    ASSERT_TRUE(finito(fatto));
    EXPECT_THROW(fatto.waitForFinished(), std::runtime_error);
    EXPECT_FALSE(servizi.chiamate.contains("controlla"));
    EXPECT_FALSE(avvio.timerControllo().isActive());
    EXPECT_FALSE(avvio.timerBackup().isActive());
}

TEST(AvvioSfondoTest, JobsThatThrowOrFailRunAgainAtTheirNextPeriod) {
    SfondoFinto servizi;
    int controlli = 0;
    int backup = 0;
    // One throws before it answers a future, the other answers a failed one.
    servizi.controllo = [&]() -> QFuture<bool> {
        ++controlli;
        throw std::runtime_error("feed");
    };
    servizi.backup = [&] {
        ++backup;
        QPromise<void> p;
        p.start();
        p.setException(std::make_exception_ptr(std::runtime_error("VACUUM INTO: disk full")));
        p.finish();
        return p.future();
    };
    // Short periods let the timers fire within the test. The part after the plus is not a number
    // here, and the build is then passed on as 0.
    AvvioSfondo avvio(servizi, "1.0.13+abc", {.controllo = 20ms, .backup = 10ms});
    ASSERT_TRUE(finito(avvio.avvia()));
    EXPECT_TRUE(servizi.chiamate.contains("carica 1.0.13 0"));
    // The start accounts for one run of each job, so three need at least two timer ticks. The
    // third shows that a failure during a timed run does not stop the timer either.
    EXPECT_TRUE(pumpUntil([&] { return controlli >= 3 && backup >= 3; }));
}

// The background steps over the real services: a database in a temporary
// Documents folder, the backup service and the update feed on loopback doubles.
class SfondoRealeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(documenti()));
        ASSERT_TRUE(QDir().mkpath(temp()));
    }
    // Takes things apart in the reverse order of apri() and avvia(), since each object is built on
    // the ones made before it. A test that stopped before apri() has no database to close.
    void TearDown() override {
        // The services wait for their requests before the database closes.
        avvio.reset();
        servizi.reset();
        analisi.reset();
        if (db) db->close().waitForFinished();
    }

    QString documenti() const { return cartella.filePath("Documenti"); }
    QString temp() const { return cartella.filePath("tmp"); }
    QString file(const QString& nome) const { return QDir(documenti()).filePath(nome); }

    void apri() {
        db = std::make_unique<TavolexDb>(DbConnection{DbLocation::inFolder(documenti(), temp())});
        analisi = std::make_unique<AnalisiRepo>(*db, clock);
    }

    // Needs apri() first, and the answers of the doubles must be set before it, because the first
    // check and backup are launched during the start. It returns when the start-up has finished,
    // not when those two jobs have.
    void avvia() {
        ConfigSfondo config;
        config.posizione = DbLocation::inFolder(documenti(), temp());
        config.clock = clock;
        config.tempiBackup = {2000ms, 2000ms, 2000ms};
        config.aggiornamenti.server = feed.server();
        config.aggiornamenti.cartellaTemp = temp();
        config.aggiornamenti.clock = clock;
        config.aggiornamenti.tempi.connessioneControllo = 2000ms;
        config.aggiornamenti.tempi.aperturaControllo = 2000ms;
        config.aggiornamenti.tempi.rispostaControllo = 2000ms;
        config.azioni = [](BackupCloud&) {
            return std::make_shared<test::AzioniDispositivoFinte>();
        };
        config.pubblica = pubblica;
        servizi = std::make_unique<ServiziSfondoReali>(*db, *analisi, config);
        avvio = std::make_unique<AvvioSfondo>(*servizi, "1.0.13+17");
        QFuture<void> fatto = avvio->avvia();
        ASSERT_TRUE(finito(fatto));
        // finito() says nothing about success; this rethrows a start-up failure into the test.
        fatto.waitForFinished();
    }

    std::optional<QString> impostazione(const QString& chiave) const {
        return test::impostazioneSql(*db, chiave);
    }

    // Copied into the configuration by avvia(), so a test must set it earlier. With false the
    // services leave the global names alone.
    bool pubblica = false;
    QTemporaryDir cartella;
    std::shared_ptr<FixedClock> clock =
        std::make_shared<FixedClock>(QDateTime(QDate(2026, 3, 14), QTime(20, 30)));
    test::AggiornamentiDouble feed;
    test::BackupDouble backup{"LIC-7"};
    std::unique_ptr<TavolexDb> db;
    std::unique_ptr<AnalisiRepo> analisi;
    std::unique_ptr<ServiziSfondoReali> servizi;
    std::unique_ptr<AvvioSfondo> avvio;
};

TEST_F(SfondoRealeTest, OneFeedRequestAtStartTheBuildSeenWrittenAndNoBackupWithoutConfiguration) {
    feed.rispondiFeed(
        QJsonObject{{"versione", "1.0.14"}, {"build", 18}, {"url", feed.urlInstallatore()}});
    apri();
    avvia();
    EXPECT_FALSE(tavolex::backupCloud.impostata());
    EXPECT_FALSE(tavolex::aggiornamenti.impostata());
    // The build recorded as seen is the running one, 17 from "1.0.13+17", not the 18 the feed
    // offers.
    EXPECT_EQ(impostazione("aggiornamento_build_vista"), "17");

    ASSERT_TRUE(pumpUntil([&] { return servizi->aggiornamenti()->online().has_value(); }));
    EXPECT_EQ(servizi->aggiornamenti()->online()->build, 18);
    // The next check is six hours away: nothing more reaches the feed.
    pumpUntil([] { return false; }, 300);
    ASSERT_EQ(feed.richieste().size(), 1u);
    EXPECT_EQ(feed.richieste()[0], test::AggiornamentiDouble::percorsoFeed);

    // The attempt at start found no configuration: no request, nothing recorded.
    await(db->run([](Conn&) {}));
    EXPECT_TRUE(backup.richieste().empty());
    EXPECT_EQ(impostazione("backup_cloud_tentativo"), std::nullopt);
    EXPECT_EQ(impostazione("backup_cloud_errore"), std::nullopt);
}

// The only test of this executable that gives the two names, as the start-up does.
TEST_F(SfondoRealeTest, TheStartUpsServicesHaveTheirGlobalNamesWhileTheyLive) {
    apri();
    pubblica = true;
    avvia();
    EXPECT_EQ(&tavolex::backupCloud.get(), servizi->backupCloud());
    EXPECT_EQ(&tavolex::aggiornamenti.get(), servizi->aggiornamenti());

    avvio.reset();
    servizi.reset();
    // Once the services are destroyed the names must not keep pointing at them; using one is a
    // logic error that names the missing service.
    EXPECT_EQ(erroreLogico([] { tavolex::backupCloud.get(); }), "backupCloud");
    EXPECT_EQ(erroreLogico([] { tavolex::aggiornamenti.get(); }), "aggiornamenti");
}

TEST_F(SfondoRealeTest, AStagedRestoreIsTheDatabaseOpenedAndItsCarriedSettingsServeTheFirstBackup) {
    // Writes a marker, to tell the two databases apart later, and the backup address of another
    // installation, which the carried settings must replace. Closes the database at the end
    // because its file is then copied or renamed as a plain file.
    auto marca = [](TavolexDb& d, const QString& valore) {
        eseguiSql(d, "INSERT INTO impostazioni (chiave, valore) VALUES ('marcatore', ?)", {valore});
        eseguiSql(d,
                  "INSERT INTO impostazioni (chiave, valore) VALUES "
                  "('backup_cloud_url', 'https://altra-installazione.example')");
        d.close().waitForFinished();
    };
    // The copy downloaded by the previous run, staged beside the live database.
    QTemporaryDir altrove;
    {
        TavolexDb copia(DbConnection{DbLocation::inFolder(altrove.path(), temp())});
        marca(copia, "copia del backup");
    }
    ASSERT_TRUE(QFile::copy(QDir(altrove.path()).filePath(TavolexDb::fileName),
                            file(BackupCloud::fileRipristino)));
    {
        TavolexDb viva(DbConnection{DbLocation::inFolder(documenti(), temp())});
        marca(viva, "prima del ripristino");
    }
    QFile json(file(BackupCloud::fileRipristinoJson));
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    // Carries this installation's address and credential over the swap. The nulls say that no
    // success, error or attempt was recorded, so the first automatic backup is due at once.
    json.write(QJsonDocument(QJsonObject{{"url", backup.indirizzo()},
                                         {"licenza", "LIC-7"},
                                         {"backup_cloud_ultimo", QJsonValue::Null},
                                         {"backup_cloud_errore", QJsonValue::Null},
                                         {"backup_cloud_tentativo", QJsonValue::Null}})
                   .toJson());
    json.close();

    // Before the database object exists.
    ASSERT_TRUE(BackupCloud::applicaRipristino(documenti(), *clock));
    EXPECT_FALSE(QFile::exists(file(BackupCloud::fileRipristino)));
    EXPECT_TRUE(QFile::exists(file("tavolex_zelto_prima_del_ripristino_20260314203000.sqlite")));
    EXPECT_TRUE(QFile::exists(file(BackupCloud::fileImpostazioniPortate)));

    apri();
    EXPECT_EQ(impostazione("marcatore"), "copia del backup");
    avvia();
    // This installation's address and credential are back, so the first
    // attempt uploads to its own service.
    EXPECT_FALSE(QFile::exists(file(BackupCloud::fileImpostazioniPortate)));
    // The address from the JSON has won over the one marca() wrote into the copy, so a restore
    // does not send later backups to another installation's service.
    EXPECT_EQ(impostazione("backup_cloud_url"), backup.indirizzo());
    ASSERT_TRUE(pumpUntil([&] { return !backup.richieste().empty(); }));
    const auto richiesta = backup.richieste()[0];
    EXPECT_EQ(richiesta.metodo, "POST");
    EXPECT_EQ(richiesta.intestazioni.value(test::BackupDouble::intestazioneLicenza), "LIC-7");
}

}  // namespace
}  // namespace tavolex
