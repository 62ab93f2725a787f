#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <future>
#include <memory>
#include <vector>

#include "servizi/servizi.h"
#include "doubles/vies_double.h"
#include "support/pump.h"
#include "support/test_db.h"

using namespace tavolex;
using tavolex::test::attendi;
using tavolex::test::await;
using tavolex::test::erroreLogico;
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

// Which of the global names hold their service right now.
QStringList nomiDati() {
    QStringList dati;
    auto guarda = [&dati](const auto& nome) {
        if (nome.impostata()) dati.append(QString::fromLatin1(nome.nome()));
    };
    guarda(repo);
    guarda(stampaCucina);
    guarda(conto);
    guarda(stampaFiscale);
    guarda(listino);
    guarda(cantina);
    guarda(analisi);
    guarda(saleTavoli);
    guarda(operatori);
    guarda(sessione);
    return dati;
}

}  // namespace

// The only test in this executable that gives the process-wide names: they
// are given once per process.
TEST(Servizi, GivesEachGlobalNameOnceInStartOrder) {
    QTemporaryDir dir;
    EXPECT_EQ(erroreLogico([] { servizi(); }), "servizi");
    EXPECT_EQ(erroreLogico([] { repo.get(); }), "repo");
    EXPECT_EQ(erroreLogico([] { sessione.get(); }), "sessione");
    EXPECT_EQ(erroreLogico([] { stampaFiscale.get(); }), "stampaFiscale");

    // At each creation, every service before it already has its name and none after it.
    QStringList visti;
    ServiziConfig config = inCartella(dir);
    config.pubblica = true;
    config.sonda = [&visti](const QString& passo) {
        if (passo.startsWith("crea ")) visti.append(passo + " | " + nomiDati().join(' '));
    };
    {
        Servizi s(config);
        // Nothing touches the file before the first query.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Documenti"))));
        EXPECT_EQ(
            visti,
            QStringList({"crea db | ", "crea repo | ", "crea stampaCucina | repo",
                         "crea conto | repo stampaCucina",
                         "crea stampaFiscale | repo stampaCucina conto",
                         "crea listino | repo stampaCucina conto stampaFiscale",
                         "crea cantina | repo stampaCucina conto stampaFiscale listino",
                         "crea analisi | repo stampaCucina conto stampaFiscale listino cantina",
                         "crea saleTavoli | repo stampaCucina conto stampaFiscale listino cantina "
                         "analisi",
                         "crea operatori | repo stampaCucina conto stampaFiscale listino cantina "
                         "analisi saleTavoli",
                         "crea sessione | repo stampaCucina conto stampaFiscale listino cantina "
                         "analisi saleTavoli operatori"}));

        EXPECT_EQ(&servizi(), &s);
        EXPECT_EQ(&repo.get(), &s.repo());
        EXPECT_EQ(&*stampaCucina, &s.stampaCucina());
        EXPECT_EQ(&*conto, &s.conto());
        EXPECT_EQ(&*stampaFiscale, &s.stampaFiscale());
        EXPECT_EQ(&*listino, &s.listino());
        EXPECT_EQ(&*cantina, &s.cantina());
        EXPECT_EQ(&*analisi, &s.analisi());
        EXPECT_EQ(&*saleTavoli, &s.saleTavoli());
        EXPECT_EQ(&*operatori, &s.operatori());
        EXPECT_EQ(&*sessione, &s.sessione());
        // One database shared by every repository.
        EXPECT_EQ(&repo->db(), &s.db());
        EXPECT_EQ(&conto->db(), &s.db());
        EXPECT_EQ(&conto->repo(), &s.repo());
        EXPECT_EQ(&stampaCucina->repo(), &s.repo());
        EXPECT_EQ(&operatori->db(), &s.db());

        // The VIES client exists from its first read on, the same one each time.
        const auto creazioniVies = [&visti] { return visti.filter("crea vies").size(); };
        EXPECT_EQ(creazioniVies(), 0);
        Vies& primo = vies();
        EXPECT_EQ(creazioniVies(), 1);
        EXPECT_EQ(&vies(), &primo);
        EXPECT_EQ(creazioniVies(), 1);
        EXPECT_EQ(primo.servizio(), Vies::servizioVies);

        // A second start-up fails on the first name before it makes anything.
        visti.clear();
        EXPECT_EQ(erroreLogico([&config] { Servizi altro(config); }), "repo");
        EXPECT_TRUE(visti.isEmpty());
        // A bundle of its own (a screen test's) leaves the names alone.
        { Servizi proprio(inCartella(dir)); }
        EXPECT_EQ(&repo.get(), &s.repo());
        EXPECT_EQ(&servizi(), &s);
    }
    // Once their owner is gone the names fail instead of dangling, and are not given again.
    EXPECT_EQ(erroreLogico([] { repo.get(); }), "repo");
    EXPECT_EQ(erroreLogico([] { sessione.get(); }), "sessione");
    EXPECT_EQ(erroreLogico([] { servizi(); }), "servizi");
    EXPECT_EQ(erroreLogico([&config] { Servizi ancora(config); }), "repo");
}

// Jobs queued and never awaited still hold their repository by address: the
// bundle must let them all run before it releases anything (ASan watches).
TEST(Servizi, DrainsTheWorkerBeforeReleasingTheRepositories) {
    QTemporaryDir dir;
    const QDateTime adesso(QDate(2026, 6, 1), QTime(20, 15), Qt::LocalTime);
    QStringList passi;
    ServiziConfig config = inCartella(dir, std::make_shared<FixedClock>(adesso));
    config.sonda = [&passi](const QString& passo) {
        if (!passo.startsWith("crea ")) passi.append(passo);
    };

    constexpr int quanti = 200;
    std::vector<QFuture<qint64>> aperte;
    std::vector<QFuture<std::optional<Azienda>>> aziende;
    std::vector<QFuture<bool>> ciSono;
    {
        Servizi s(config);
        for (int i = 0; i < quanti; ++i) {
            aperte.push_back(s.repo().apriComanda(0));
            aziende.push_back(s.conto().azienda());
            ciSono.push_back(s.operatori().ciSono());
        }
    }
    EXPECT_EQ(passi, QStringList({"ascolta sessione", "distrugge vies", "distrugge stampaFiscale",
                                  "distrugge stampaCucina", "coda vuota", "distrugge sessione",
                                  "distrugge operatori", "distrugge saleTavoli",
                                  "distrugge analisi", "distrugge cantina", "distrugge listino",
                                  "distrugge conto", "distrugge repo", "distrugge db"}));

    for (int i = 0; i < quanti; ++i) {
        ASSERT_TRUE(aperte[i].isFinished()) << i;
        ASSERT_TRUE(aziende[i].isFinished()) << i;
        ASSERT_TRUE(ciSono[i].isFinished()) << i;
        EXPECT_GT(aperte[i].result(), 0);
        EXPECT_TRUE(aziende[i].result().has_value());
        EXPECT_FALSE(ciSono[i].result());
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

// The session's listener puts the logged-in operator's name into new orders;
// an order takes the name of whoever was logged in when it was asked for,
// even when the worker runs it after a log-out.
TEST(Servizi, NewOrdersCarryTheOperatorLoggedInWhenQueued) {
    QTemporaryDir dir;
    Servizi s(inCartella(dir));
    const OperatoreSalvato mario = await(s.operatori().salva("Mario", true, {}));
    ASSERT_TRUE(mario.pin.has_value());
    attendi(s.sessione().carica());
    auto operatoreDi = [&s](qint64 comandaId) {
        const auto righe = await(s.db().run([comandaId](Conn& c) {
            return c.select("SELECT operatore FROM comande WHERE id = ?", {comandaId});
        }));
        return righe.value(0).value("operatore");
    };

    EXPECT_TRUE(operatoreDi(await(s.repo().apriComanda(2))).isNull());
    ASSERT_TRUE(attendi(s.sessione().entraCome(mario.id, *mario.pin)));
    EXPECT_EQ(s.repo().operatore(), "Mario");
    EXPECT_EQ(operatoreDi(await(s.repo().apriComanda(2))).toString(), "Mario");

    // Hold the worker so the order is still queued when Mario leaves.
    std::promise<void> via;
    auto fermo = s.db().run([attesa = via.get_future().share()](Conn&) { attesa.wait(); });
    QFuture<qint64> inCoda = s.repo().apriComanda(3);
    s.sessione().esci();
    EXPECT_EQ(s.repo().operatore(), std::nullopt);
    via.set_value();
    EXPECT_EQ(operatoreDi(await(inCoda)).toString(), "Mario");
    EXPECT_TRUE(operatoreDi(await(s.repo().apriComanda(1))).isNull());

    // A lock forgets the name as well.
    ASSERT_TRUE(attendi(s.sessione().entraCome(mario.id, *mario.pin)));
    s.sessione().blocca();
    EXPECT_TRUE(operatoreDi(await(s.repo().apriComanda(1))).isNull());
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
