#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "data/servizi.h"
#include "doubles/vies_double.h"
#include "support/test_db.h"

using namespace tavolex;
using tavolex::test::await;
using tavolex::test::ViesDouble;

namespace {

// Services over a temporary Documents folder; the VIES address is never reached here.
ServiziConfig inCartella(const QTemporaryDir& dir, std::shared_ptr<Clock> clock = {}) {
    ServiziConfig config;
    config.posizione =
        DbLocation::inFolder(dir.filePath(QStringLiteral("Documenti")), QDir::tempPath());
    if (clock) config.clock = std::move(clock);
    return config;
}

}  // namespace

TEST(Servizi, GlobalNamesPointIntoTheInstalledInstance) {
    QTemporaryDir dir;
    EXPECT_THROW(servizi(), std::logic_error);
    EXPECT_THROW(vies(), std::logic_error);
    {
        Servizi s(inCartella(dir));
        EXPECT_EQ(repo, nullptr);
        installaServizi(s);
        EXPECT_EQ(&servizi(), &s);
        EXPECT_EQ(repo, &s.repo());
        EXPECT_EQ(conto, &s.conto());
        EXPECT_EQ(&vies(), &s.vies());
        EXPECT_EQ(&vies(), &vies());
        EXPECT_EQ(vies().servizio(), Vies::servizioVies);
        // One database shared by every repository.
        EXPECT_EQ(&s.repo().db(), &s.db());
        EXPECT_EQ(&s.conto().db(), &s.db());
        EXPECT_EQ(&s.conto().repo(), &s.repo());

        // Another bundle (a screen test's) leaves the installed one in place.
        { Servizi altro(inCartella(dir)); }
        EXPECT_EQ(&servizi(), &s);
        EXPECT_EQ(repo, &s.repo());
    }
    EXPECT_THROW(servizi(), std::logic_error);
    EXPECT_EQ(repo, nullptr);
    EXPECT_EQ(conto, nullptr);
}

// Jobs queued and never awaited still hold their repository by address: the
// bundle must let them all run before it releases anything (ASan watches).
TEST(Servizi, DrainsTheWorkerBeforeReleasingTheRepositories) {
    QTemporaryDir dir;
    const QDateTime adesso(QDate(2026, 6, 1), QTime(20, 15), Qt::LocalTime);
    QStringList passi;
    ServiziConfig config = inCartella(dir, std::make_shared<FixedClock>(adesso));
    config.sonda = [&passi](const QString& passo) { passi.append(passo); };

    constexpr int quanti = 200;
    std::vector<QFuture<qint64>> aperte;
    std::vector<QFuture<std::optional<Azienda>>> aziende;
    {
        Servizi s(config);
        for (int i = 0; i < quanti; ++i) {
            aperte.push_back(s.repo().apriComanda(0));
            aziende.push_back(s.conto().azienda());
        }
    }
    EXPECT_EQ(passi,
              QStringList({"crea db", "crea repo", "crea conto", "crea vies", "distrugge vies",
                           "coda vuota", "distrugge conto", "distrugge repo", "distrugge db"}));

    for (int i = 0; i < quanti; ++i) {
        ASSERT_TRUE(aperte[i].isFinished()) << i;
        ASSERT_TRUE(aziende[i].isFinished()) << i;
        EXPECT_GT(aperte[i].result(), 0);
        EXPECT_TRUE(aziende[i].result().has_value());
    }

    // Every order reached the file, stamped by the injected clock.
    TavolexDb db(DbConnection{config.posizione});
    const auto righe = await(db.run([](Conn& c) {
        return c.select(
            "SELECT COUNT(*) AS n, MIN(aperta_il) AS da, MAX(aperta_il) AS a FROM comande");
    }));
    ASSERT_EQ(righe.size(), 1);
    EXPECT_EQ(righe.first().value("n").toLongLong(), quanti);
    EXPECT_EQ(righe.first().value("da").toString(), "2026-06-01T20:15:00");
    EXPECT_EQ(righe.first().value("a").toString(), "2026-06-01T20:15:00");
    await(db.close());
}

// Quitting during a lookup: the owner waits for it (its time limits bound the
// wait), so no pool thread runs network code once the services are gone.
TEST(Servizi, WaitsForTheLookupInFlight) {
    using namespace std::chrono_literals;
    ViesDouble doppio;
    // Far longer than tearing the bundle down takes: the lookup is still out when it starts.
    doppio.rispondi(ViesDouble::lenta(1500ms));
    QTemporaryDir dir;
    ServiziConfig config = inCartella(dir);
    config.servizioVies = doppio.indirizzo();
    config.tempiVies = ViesTempi{10s, 10s, 10s, 10s};

    QFuture<DatiVies> futuro;
    {
        Servizi s(config);
        futuro = s.vies().cerca(QStringLiteral("01234567897"));
        ASSERT_TRUE(doppio.attendiRichieste(1, 10s));
        EXPECT_FALSE(futuro.isFinished());
    }
    ASSERT_TRUE(futuro.isFinished());
    EXPECT_EQ(futuro.result(), (DatiVies{true, "ROSSI SRL", "VIA ROMA 1", "00100", "ROMA", "RM"}));
}
