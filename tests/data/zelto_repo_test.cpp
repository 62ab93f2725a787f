/*
 * Checks ZeltoRepo, which keeps restaurant orders, tables, counter bills and catalogue lists,
 * against a temporary SQLite database. The fixture's helpers write rows straight into the tables,
 * so a test can start from a chosen state, and the repo's results are then compared with amounts
 * in cents worked out by hand. Repo calls and database jobs are asynchronous: await turns them
 * into plain steps, while pumpUntil waits for a watched stream to deliver. A fixed clock decides
 * timestamps and cover charge, and the ids of rooms, tables and products come from the database's
 * first data. The last test needs an opening that fails, so it does without the fixture.
 */
#include "data/zelto_repo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/pump.h"
#include "support/test_db.h"
#include "util/clock.h"
#include "util/ids.h"

namespace tavolex {
namespace {

using test::await;
using test::messaggioRifiuto;
using test::pumpUntil;
using test::settle;
using test::TempDb;
using ::testing::ElementsAre;

// Wednesday 14 May 2025, 20:00: dinner time with the first data's windows.
const QDateTime kMercoledi20(QDate(2025, 5, 14), QTime(20, 0));

// Members are built in this order and destroyed in reverse. The repo takes both the database and
// the clock, so it must stay after them. The shared clock lets a test move the time under a repo
// that is already built.
struct ZeltoRepoTest : ::testing::Test {
    TempDb t;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(kMercoledi20);
    ZeltoRepo repo{*t.db, clock};
    // Last document number given out. gtest builds a new fixture for each test, so numbering
    // starts again at 1.
    qint64 numeroDocumento = 0;

    // Lets the database settle while the repo and the clock still exist, since members are
    // destroyed only after TearDown.
    void TearDown() override { settle(*t.db); }

    // An order written directly, in any state.
    qint64 comanda(std::optional<qint64> tavolo, const QString& stato = "APERTA",
                   qint64 coperti = 0, qint64 costo = 0,
                   const QString& apertaIl = "2025-05-14T20:00:00") {
        // The lambda copies the arguments and await blocks until the insert is done, so the id can
        // be used at once. costo is the charge per cover: 2 covers at 250 make 500 cents.
        return await(t.db->run([=, this](Conn& c) {
            return t.db->comande().insert(
                c, ComandeCompanion::insert(nuovoUuid(), {.tavoloId = tavolo,
                                                          .coperti = coperti,
                                                          .costoCopertoCent = costo,
                                                          .stato = stato,
                                                          .apertaIl = apertaIl}));
        }));
    }

    // prezzo is the unit price in cents. With padre set, the row is an option of that row but has
    // a quantity of its own. stampata is the time the row was sent; null means not sent yet.
    qint64 riga(qint64 comandaId, qint64 prezzo, double quantita = 1,
                std::optional<qint64> padre = std::nullopt, qint64 omaggio = 0, qint64 giro = 1,
                std::optional<QString> stampata = std::nullopt) {
        return await(t.db->run([=, this](Conn& c) {
            return t.db->comandaRighe().insert(
                c, ComandaRigheCompanion::insert(comandaId, "voce", prezzo, 1000, 1,
                                                 {.rigaPadreId = padre,
                                                  .quantita = quantita,
                                                  .giro = giro,
                                                  .omaggio = omaggio,
                                                  .stampataIl = stampata}));
        }));
    }

    // What a document settles is totale plus sconto, and only in state STAMPATO: 1000 with a
    // discount of 200 covers 1200 of the bill.
    qint64 documento(qint64 comandaId, qint64 totale, qint64 sconto, const QString& stato,
                     const QString& tipo = "COMMERCIALE") {
        // Taken before the job is built, so the lambda carries its own copy and two documents of
        // one test get different numbers.
        const qint64 numero = ++numeroDocumento;
        return await(t.db->run([=, this](Conn& c) {
            return t.db->documenti().insert(
                c, DocumentiCompanion::insert(nuovoUuid(), numero, 2025, "2025-05-14T20:30:00",
                                              "2025-05-14", totale,
                                              {.tipo = tipo,
                                               .comandaId = comandaId,
                                               .scontoCent = sconto,
                                               .statoFiscale = stato}));
        }));
    }

    // Reads the bare order row without the repo, so that what a repo method wrote is not checked
    // through the repo's own reading code.
    Comanda leggi(qint64 id) {
        return await(t.db->run([this, id](Conn& c) {
            const Comande& co = t.db->comande();
            return co.select().where(co.id.equals(id)).getSingle(c);
        }));
    }

    // For changes the other helpers have no argument for, such as switching off a room. The params
    // fill the ? marks in order.
    void sql(const QString& text, const QVariantList& params = {}) {
        await(t.db->run([=](Conn& c) { c.execute(text, params); }));
    }

    // Searches the repo's list for the whole room, so the amount is the one the floor plan shows.
    // Null means the room does not list the table, as happens with an inactive one, so callers
    // assert before they dereference.
    std::optional<TavoloStato> stato(qint64 sala, qint64 tavolo) {
        const auto lista = await(t.db->run([&](Conn& c) { return repo.tavoli(c, sala); }));
        for (const TavoloStato& s : lista)
            if (s.tavolo.id == tavolo) return s;
        return std::nullopt;
    }

    QList<ContoBanco> banco() {
        return await(t.db->run([&](Conn& c) { return repo.contiBancoAperti(c); }));
    }
};

// ---- The order view and the live amounts ----

TEST_F(ZeltoRepoTest, OrderViewAmountsAgreeWithTheLiveAmountOfItsTable) {
    const qint64 id = comanda(3, "APERTA", 2, 250);
    const qint64 a = riga(id, 450, 2, std::nullopt, 0, 1, "2025-05-14T20:05:00");
    // The option counts with its own quantity, 2 x 100 = 200, and is not multiplied again by the 2
    // of its parent. Row A is then 900 + 200 = 1100.
    riga(id, 100, 2, a);                                    // option of A
    // A gift zeroes the row together with its options: the full amount stays readable as 800 + 150
    // = 950, but righeCent gets 0 from it.
    const qint64 b = riga(id, 800, 1, std::nullopt, 1, 2);  // gifted
    riga(id, 150, 1, b);                                    // priced option of the gifted row
    // Half of 333 is 166.5, which is rounded up to 167.
    riga(id, 333, 0.5, std::nullopt, 0, 3);
    documento(id, 1000, 200, "STAMPATO");
    documento(id, 500, 0, "ERRORE");
    documento(id, 300, 0, "DA_STAMPARE");

    const ComandaVista v = await(repo.caricaComanda(id));
    EXPECT_EQ(v.titolo(), "Tavolo 3");
    ASSERT_TRUE(v.tavolo);
    EXPECT_EQ(v.tavolo->id, 3);
    // The two options sit in figli and do not count as rows of the view.
    ASSERT_EQ(v.righe.size(), 3);
    EXPECT_EQ(v.righe[0].figli.size(), 1);
    EXPECT_EQ(v.righe[0].importoPienoCent(), 1100);
    EXPECT_EQ(v.righe[1].importoPienoCent(), 950);  // gift flags not looked at here
    EXPECT_EQ(v.righe[2].importoPienoCent(), 167);
    EXPECT_EQ(v.righeCent(), 1100 + 0 + 167);
    EXPECT_EQ(v.copertoCent(), 500);
    EXPECT_EQ(v.totaleCent(), 1767);
    EXPECT_EQ(v.pagatoCent, 1200);  // only the printed document, with its discount
    // 1767 less 1200, that is the printed 1000 plus its 200 discount.
    EXPECT_EQ(v.daPagareCent(), 567);
    // Row B and the half portion were not sent. The two options have no sending time either, yet
    // they are not counted.
    EXPECT_EQ(v.daInviare(), 2);

    // The gifted row's priced option counts 0 on the floor plan as in the view.
    const auto s = stato(1, 3);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->totaleCent, v.daPagareCent());
    EXPECT_EQ(s->comandaId, id);
}

TEST_F(ZeltoRepoTest, CounterOrderWithAGiftedRowAndAPricedOption) {
    const qint64 id = comanda(std::nullopt);
    // If the option did not follow its gifted parent, the bill would come to 150 instead of 0, in
    // the view or in the counter list.
    const qint64 top = riga(id, 800, 1, std::nullopt, 1);
    riga(id, 150, 1, top);

    const ComandaVista v = await(repo.caricaComanda(id));
    EXPECT_EQ(v.titolo(), "Banco");
    EXPECT_FALSE(v.tavolo);
    EXPECT_EQ(v.righeCent(), 0);
    const QList<ContoBanco> b = banco();
    // An order whose rows add up to 0 is still listed: having a row is what counts, not the
    // amount.
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].comandaId, id);
    EXPECT_EQ(b[0].totaleCent, 0);
}

TEST_F(ZeltoRepoTest, CoursesChildrenAndMissingOrders) {
    const qint64 id = comanda(std::nullopt);
    // Courses are given as 3, 1, 3, 2, so that sorted keys can be told apart from insertion order.
    // Within course 3 the rows keep the order in which they were added.
    const qint64 r1 = riga(id, 100, 1, std::nullopt, 0, 3);
    const qint64 r2 = riga(id, 100, 1, std::nullopt, 0, 1);
    const qint64 r3 = riga(id, 100, 1, std::nullopt, 0, 3);
    const qint64 r4 = riga(id, 100, 1, std::nullopt, 0, 2);
    // The option has course 1 by default while its parent is in course 3; it must still be found
    // under r1.
    const qint64 figlio = riga(id, 0, 1, r1);
    riga(id, 50, 1, figlio);  // a child of a child is never shown

    const ComandaVista v = await(repo.caricaComanda(id));
    const auto corsi = v.perUscita();
    EXPECT_THAT(corsi.keys(), ElementsAre(1, 2, 3));
    ASSERT_EQ(corsi.value(3).size(), 2);
    EXPECT_EQ(corsi.value(3)[0].riga.id, r1);
    EXPECT_EQ(corsi.value(3)[1].riga.id, r3);
    EXPECT_EQ(corsi.value(1)[0].riga.id, r2);
    EXPECT_EQ(corsi.value(2)[0].riga.id, r4);
    ASSERT_EQ(v.righe[0].figli.size(), 1);
    EXPECT_EQ(v.righe[0].figli[0].id, figlio);

    EXPECT_THROW(await(repo.caricaComanda(9999)), DbError);
    // An order naming a table that does not exist.
    sql("PRAGMA foreign_keys = OFF");
    // With enforcement on, SQLite would refuse an order for table 777. The setting belongs to the
    // connection and would outlast this insert, so it is switched back on right after.
    const qint64 orfano = comanda(777);
    sql("PRAGMA foreign_keys = ON");
    EXPECT_THROW(await(repo.caricaComanda(orfano)), DbError);
}

// ---- Table state ----

TEST_F(ZeltoRepoTest, TablesOfARoom) {
    sql("UPDATE tavoli SET attivo = 0 WHERE id = 2");
    // Only APERTA and PRECONTO occupy a table. The closed and cancelled orders below have 2 covers
    // at 250, so counting them by mistake would show 500 on tables 4 and 6.
    const qint64 a = comanda(3, "APERTA", 2, 250);
    const qint64 p = comanda(5, "PRECONTO", 1, 200);
    comanda(4, "CHIUSA", 2, 250);
    comanda(6, "ANNULLATA", 2, 250);

    const auto lista = await(t.db->run([&](Conn& c) { return repo.tavoli(c, 1); }));
    QList<qint64> ids;
    for (const TavoloStato& s : lista) ids << s.tavolo.id;
    // Free tables are listed too; only the inactive table 2 is gone.
    EXPECT_THAT(ids, ElementsAre(1, 3, 4, 5, 6, 7, 8, 9, 10));
    for (const TavoloStato& s : lista) {
        EXPECT_EQ(s.salaNome, "Sala interna");
        if (s.tavolo.id == 3) {
            EXPECT_EQ(s.comandaId, a);
            EXPECT_EQ(s.stato, "APERTA");
            EXPECT_FALSE(s.preconto());
            EXPECT_EQ(s.totaleCent, 500);
            EXPECT_EQ(s.apertaIl, "2025-05-14T20:00:00");
        } else if (s.tavolo.id == 5) {
            EXPECT_EQ(s.comandaId, p);
            EXPECT_TRUE(s.preconto());
            EXPECT_EQ(s.totaleCent, 200);
        } else {
            EXPECT_FALSE(s.comandaId) << s.tavolo.id;
            EXPECT_FALSE(s.stato);
            EXPECT_FALSE(s.apertaIl);
            EXPECT_EQ(s.totaleCent, 0);
        }
    }
}

// Each open order is settled only by its own printed documents: not by those of
// an earlier order of the same table, nor by unprinted or voided ones; a merged
// order's documents count for the order it was merged into.
TEST_F(ZeltoRepoTest, LiveAmountsTakeEachOpenOrdersOwnPrintedDocuments) {
    // If documents were matched by table instead of by order, these 5000 cents would be taken off
    // the new order of table 3.
    const qint64 prima = comanda(3, "CHIUSA", 2, 250, "2025-05-14T12:00:00");
    documento(prima, 5000, 0, "STAMPATO");
    const qint64 tre = comanda(3, "APERTA", 0, 0);
    riga(tre, 1000);
    // Leaves 1000 - (300 + 100) = 600 to pay.
    documento(tre, 300, 100, "STAMPATO");
    documento(tre, 200, 0, "ERRORE");
    documento(tre, 150, 0, "DA_STAMPARE");
    documento(tre, 250, 0, "ANNULLATO");

    const qint64 quattro = comanda(4, "APERTA", 0, 0, "2025-05-14T19:00:00");
    riga(quattro, 2000);
    const qint64 cinque = comanda(5, "PRECONTO", 0, 0, "2025-05-14T19:30:00");
    riga(cinque, 500);
    documento(cinque, 400, 0, "STAMPATO");
    // The first order goes into the second. Table 4 then has rows for 2000 + 500, less the 400
    // already printed on table 5, so 2100 remain and table 5 is free.
    await(repo.unisciComande(cinque, quattro));

    const qint64 sei = comanda(6, "APERTA", 0, 0);
    riga(sei, 700);
    const qint64 bancoId = comanda(std::nullopt);
    riga(bancoId, 800);
    documento(bancoId, 300, 0, "STAMPATO");

    const struct {
        qint64 tavolo;
        std::optional<qint64> comandaId;
        qint64 cent;
    } attesi[] = {{3, tre, 600}, {4, quattro, 2100}, {5, std::nullopt, 0}, {6, sei, 700}};
    for (const auto& a : attesi) {
        const auto s = stato(1, a.tavolo);
        ASSERT_TRUE(s) << a.tavolo;
        EXPECT_EQ(s->comandaId, a.comandaId) << a.tavolo;
        EXPECT_EQ(s->totaleCent, a.cent) << a.tavolo;
    }
    const auto aperti = await(t.db->run([&](Conn& c) { return repo.tavoliAperti(c); }));
    QList<std::pair<qint64, qint64>> importi;
    for (const TavoloStato& s : aperti) importi << std::pair{s.tavolo.id, s.totaleCent};
    // Sorted by opening time: table 4 opened at 19:00, tables 3 and 6 both at 20:00.
    EXPECT_THAT(importi,
                ElementsAre(std::pair<qint64, qint64>{4, 2100}, std::pair<qint64, qint64>{3, 600},
                            std::pair<qint64, qint64>{6, 700}));
    const QList<ContoBanco> b = banco();
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].totaleCent, 500);
}

TEST_F(ZeltoRepoTest, OpenTablesNeedAnActiveTableAndRoom) {
    // Tables 7 and 1 open at the same minute and 7 is inserted first, so the expected 3, 1, 7
    // shows that insertion order does not settle a tie.
    comanda(7, "APERTA", 1, 100, "2025-05-14T21:00:00");
    comanda(3, "PRECONTO", 1, 100, "2025-05-14T19:00:00");
    comanda(1, "APERTA", 1, 100, "2025-05-14T21:00:00");
    // Tables 11 and 9 have the earliest time and would head the list if the attivo flag of the
    // room or of the table were ignored.
    comanda(11, "APERTA", 1, 100, "2025-05-14T18:00:00");  // room 2
    comanda(9, "APERTA", 1, 100, "2025-05-14T18:00:00");
    sql("UPDATE tavoli SET attivo = 0 WHERE id = 9");
    sql("UPDATE sale SET attivo = 0 WHERE id = 2");

    const auto aperti = await(t.db->run([&](Conn& c) { return repo.tavoliAperti(c); }));
    QList<qint64> ids;
    for (const TavoloStato& s : aperti) ids << s.tavolo.id;
    EXPECT_THAT(ids, ElementsAre(3, 1, 7));

    // The room of a table list need not be active.
    const auto dehors = await(t.db->run([&](Conn& c) { return repo.tavoli(c, 2); }));
    ASSERT_EQ(dehors.size(), 3);
    EXPECT_EQ(dehors[0].salaNome, "Dehors");
    EXPECT_TRUE(dehors[0].comandaId);
}

TEST_F(ZeltoRepoTest, OpenCounterBills) {
    // The oldest open order, but without rows, which keeps it off the list until one is added at
    // the end of the test.
    const qint64 vuota = comanda(std::nullopt, "APERTA", 0, 0, "2025-05-14T18:00:00");
    const qint64 tardi = comanda(std::nullopt, "PRECONTO", 0, 0, "2025-05-14T21:00:00");
    const qint64 presto = comanda(std::nullopt, "APERTA", 0, 0, "2025-05-14T19:00:00");
    const qint64 chiusa = comanda(std::nullopt, "CHIUSA", 0, 0, "2025-05-14T17:00:00");
    riga(tardi, 1000);
    riga(presto, 333, 0.5);
    riga(chiusa, 100);
    documento(tardi, 300, 100, "STAMPATO");
    comanda(3, "APERTA", 0, 0, "2025-05-14T17:00:00");  // a table order is not a counter bill

    QList<ContoBanco> b = banco();
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0].comandaId, presto);
    EXPECT_FALSE(b[0].preconto);
    EXPECT_EQ(b[0].totaleCent, 167);
    EXPECT_EQ(b[1].comandaId, tardi);
    EXPECT_TRUE(b[1].preconto);
    // 1000 less the printed 300 and its discount of 100.
    EXPECT_EQ(b[1].totaleCent, 600);
    EXPECT_EQ(b[1].apertaIl, "2025-05-14T21:00:00");

    riga(vuota, 200);
    b = banco();
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(b[0].comandaId, vuota);
}

// ---- Catalogue lists ----

TEST_F(ZeltoRepoTest, ProductsBySearchFavouritesAndCategory) {
    // Gives back only the ids, in the order the repo returned them, so that both content and
    // sorting are matched at once.
    auto ids = [&](std::optional<qint64> categoria, const QString& cerca) {
        QList<qint64> out;
        for (const ProdottoListino& p :
             await(t.db->run([&](Conn& c) { return repo.prodotti(c, categoria, cerca); })))
            out << p.prodotto.id;
        return out;
    };
    // A search ignores the category; ordered by ordine then description.
    EXPECT_THAT(ids(3, "  valpolicella  "), ElementsAre(1000, 1001));
    EXPECT_THAT(ids(std::nullopt, "AMARONE"), ElementsAre(1000, 6));
    // Blanks alone are no search; with no category either, the repo falls back to the favourites.
    EXPECT_THAT(ids(std::nullopt, " "), ElementsAre(1, 5, 6, 13, 19, 22, 23, 24));
    EXPECT_THAT(ids(5, ""), ElementsAre(19, 20, 21));

    sql("UPDATE prodotti SET attivo = 0 WHERE id = 20");
    // Position 0 moves product 21 ahead of 19, while 20, now inactive, drops out.
    sql("UPDATE prodotti SET ordine = 0 WHERE id = 21");
    EXPECT_THAT(ids(5, ""), ElementsAre(21, 19));

    const auto vini = await(t.db->run([&](Conn& c) { return repo.prodotti(c, 7, ""); }));
    ASSERT_EQ(vini.size(), 7);
    EXPECT_EQ(vini[0].caliceCent, std::nullopt);  // a wine card without glass price
    EXPECT_EQ(vini[1].caliceCent, 600);
    const auto caffe = await(t.db->run([&](Conn& c) { return repo.prodotti(c, {}, "caff"); }));
    ASSERT_EQ(caffe.size(), 1);
    EXPECT_EQ(caffe[0].caliceCent, std::nullopt);  // no wine card
}

TEST_F(ZeltoRepoTest, ActiveRoomsCategoriesVariationsAndLastClose) {
    sql("UPDATE sale SET ordine = 0 WHERE id = 2");
    // With ordine -1 this room would come first if inactive rooms were not left out.
    sql("INSERT INTO sale (descrizione, ordine, attivo) VALUES ('Vecchia', -1, 0)");
    sql("UPDATE categorie SET attivo = 0 WHERE id = 4");
    sql("UPDATE variazioni SET attivo = 0 WHERE descrizione = 'ben cotto'");

    await(t.db->run([&](Conn& c) {
        QList<qint64> sale;
        for (const Sala& s : repo.sale(c)) sale << s.id;
        EXPECT_THAT(sale, ElementsAre(2, 1));
        QList<qint64> categorie;
        for (const Categoria& k : repo.categorie(c)) categorie << k.id;
        EXPECT_THAT(categorie, ElementsAre(1, 2, 3, 5, 6, 7));
        QStringList variazioni;
        for (const Variazione& v : repo.variazioni(c)) variazioni << v.descrizione;
        EXPECT_THAT(variazioni, ElementsAre("senza formaggio", "porzione piccola", "+ tartufo",
                                            "senza glutine"));
    }));

    EXPECT_EQ(await(repo.ultimaChiusura()), std::nullopt);
    // Inserted with the latest closing in the middle, so neither the first nor the last row added
    // can pass for the answer.
    for (const QString quando :
         {"2025-05-12T23:50:00", "2025-05-14T00:10:00", "2025-05-13T23:59:00"})
        sql("INSERT INTO chiusure (uuid, data_contabile, eseguita_il, esito, totale_app_cent, "
            "num_documenti, coperti, riepilogo_json) VALUES (?, ?, ?, 'OK', 0, 0, 0, '{}')",
            {nuovoUuid(), quando.left(10), quando});
    EXPECT_EQ(await(repo.ultimaChiusura()), "2025-05-14T00:10:00");
}

// ---- Order lifecycle ----

TEST_F(ZeltoRepoTest, OpeningATableOrder) {
    // giorno 3 is Wednesday, the weekday of the fixed clock, and 20:00 is dinner time. Finding 275
    // in the order shows that the dinner price of that day was taken.
    sql("UPDATE coperto_settimana SET cena_cent = 275 WHERE giorno = 3");
    repo.setOperatore(QStringLiteral("Anna"));
    // Covers come first, then the table. The future is not awaited yet, so the operator changes
    // while the opening may still be pending.
    QFuture<qint64> futuro = repo.apriComanda(3, 4);
    // The name is taken when the call is made.
    repo.setOperatore(QStringLiteral("Bruno"));
    const qint64 id = await(futuro);

    const Comanda c = leggi(id);
    EXPECT_EQ(c.tavoloId, 4);
    EXPECT_EQ(c.coperti, 3);
    EXPECT_EQ(c.costoCopertoCent, 275);
    EXPECT_EQ(c.stato, "APERTA");
    EXPECT_EQ(c.apertaIl, "2025-05-14T20:00:00");
    EXPECT_EQ(c.operatore, "Anna");
    EXPECT_FALSE(c.chiusaIl);
    EXPECT_FALSE(c.nota);
    // A version 4 uuid: the third group starts with 4, the fourth with 8, 9, a or b.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                   "[0-9a-f]{12}$")
                    .match(c.uuid)
                    .hasMatch())
        << c.uuid.toStdString();

    // The table's open order comes back unchanged, even in pre-bill.
    await(repo.segnaPreconto(id));
    // Asking again at another hour and with 6 covers must neither open a second order nor change
    // the 3 covers of the first.
    clock->set(QDateTime(QDate(2025, 5, 14), QTime(12, 0)));
    EXPECT_EQ(await(repo.apriComanda(6, 4)), id);
    const Comanda dopo = leggi(id);
    EXPECT_EQ(dopo.coperti, 3);
    EXPECT_EQ(dopo.stato, "PRECONTO");
    EXPECT_EQ(await(repo.comandaApertaDi(4)), id);
    EXPECT_EQ(await(repo.comandaApertaDi(5)), std::nullopt);

    // Nobody logged in: no name.
    repo.setOperatore(std::nullopt);
    EXPECT_FALSE(leggi(await(repo.apriComanda(2, 5))).operatore);
}

// The open order of a table comes from the partial unique index on open
// orders, not from a scan of every order ever taken.
TEST_F(ZeltoRepoTest, OpenOrderOfATableUsesThePartialIndex) {
    const qint64 chiusa = comanda(4, "CHIUSA");
    const qint64 aperta = comanda(4, "PRECONTO");
    // The observer may be called from another thread than the test's, so plans is guarded.
    std::mutex mutex;
    std::vector<std::string> plans;
    Conn::setPlanObserver([&](const QString& sql, const QStringList& plan) {
        std::lock_guard lock(mutex);
        if (sql.contains(QLatin1String("FROM \"comande\"")))
            plans.push_back(plan.join(QLatin1String("; ")).toStdString());
    });
    // Clears the observer on leaving the test, even through an exception. Declared after mutex and
    // plans, it is destroyed before them, so the callback is gone before what it refers to.
    struct Unobserve {
        ~Unobserve() { Conn::setPlanObserver({}); }
    } unobserve;
    EXPECT_EQ(await(repo.comandaApertaDi(4)), aperta);
    EXPECT_NE(aperta, chiusa);
    std::lock_guard lock(mutex);
    // Matching a list of one plan also shows that the lookup makes a single query on comande.
    EXPECT_THAT(plans, ElementsAre(::testing::HasSubstr("USING INDEX ux_comande_tavolo_aperta")));
}

TEST_F(ZeltoRepoTest, CounterOrdersAreAlwaysNewAndFreeOfCoverCharge) {
    // Without a table argument the order is for the counter, and the second call must not return
    // the first order as it would at a table. The clock still says dinner, so the cover cost of 0
    // does not come from the hour.
    const qint64 a = await(repo.apriComanda(0));
    const qint64 b = await(repo.apriComanda(0));
    EXPECT_NE(a, b);
    for (qint64 id : {a, b}) {
        const Comanda c = leggi(id);
        EXPECT_FALSE(c.tavoloId);
        EXPECT_EQ(c.costoCopertoCent, 0);
        EXPECT_EQ(c.stato, "APERTA");
    }
    EXPECT_NE(leggi(a).uuid, leggi(b).uuid);
}

TEST_F(ZeltoRepoTest, CancellingAnEmptyOrder) {
    // documento is the state of the order's only receipt, if it has one. A receipt in error does
    // not stop annullaSeVuota, although eliminaConto refuses an order with the same receipt.
    struct Caso {
        const char* nome;
        QString stato;
        bool conRiga;
        std::optional<QString> documento;
        QString atteso;
    };
    const QList<Caso> casi = {
        {"open, empty", "APERTA", false, std::nullopt, "ANNULLATA"},
        {"pre-bill, empty", "PRECONTO", false, std::nullopt, "ANNULLATA"},
        {"open with a row", "APERTA", true, std::nullopt, "APERTA"},
        {"closed, empty", "CHIUSA", false, std::nullopt, "CHIUSA"},
        {"cancelled stays as it was", "ANNULLATA", false, std::nullopt, "ANNULLATA"},
        {"printed receipt, no rows", "APERTA", false, QString("STAMPATO"), "APERTA"},
        {"receipt in error, no rows", "PRECONTO", false, QString("ERRORE"), "ANNULLATA"},
    };
    for (const Caso& caso : casi) {
        const qint64 id = comanda(std::nullopt, caso.stato);
        if (caso.conRiga) riga(id, 100);
        if (caso.documento) documento(id, 100, 0, *caso.documento);
        await(repo.annullaSeVuota(id));
        const Comanda c = leggi(id);
        EXPECT_EQ(c.stato, caso.atteso) << caso.nome;
        // A closing time is expected only where this call did the cancelling. The order inserted
        // as ANNULLATA has none and must not gain one.
        const bool annullataOra = caso.stato != "ANNULLATA" && caso.atteso == "ANNULLATA";
        EXPECT_EQ(c.chiusaIl,
                  annullataOra ? std::optional<QString>("2025-05-14T20:00:00") : std::nullopt)
            << caso.nome;
    }
    await(repo.annullaSeVuota(9999));  // nothing to do
}

TEST_F(ZeltoRepoTest, DeletingABill) {
    const QString giaChiuso = "Questo conto è già chiuso.";
    const QString conDocumento =
        "Su questo conto c'è già un documento: non si può eliminare. Annulla prima il documento "
        "dai Documenti.";
    // Gives the text of the refusal, or an empty string when the deletion goes through.
    auto rifiuto = [&](qint64 id) { return messaggioRifiuto(repo.eliminaConto(id)); };

    const qint64 annullato = comanda(3);
    riga(annullato, 500);
    sql("UPDATE comande SET nota = 'vecchia' WHERE id = ?", {annullato});
    documento(annullato, 500, 0, "ANNULLATO");
    // A printed document of type RESO does not hold the order back, while an ordinary one in the
    // same state does.
    documento(annullato, 100, 0, "STAMPATO", "RESO");
    EXPECT_EQ(rifiuto(annullato), QString());
    const Comanda c = leggi(annullato);
    EXPECT_EQ(c.stato, "ANNULLATA");
    // The old note is replaced, not added to.
    EXPECT_EQ(c.nota, "Conto eliminato");
    EXPECT_EQ(c.chiusaIl, "2025-05-14T20:00:00");
    EXPECT_EQ(await(repo.caricaComanda(annullato)).righe.size(), 1);  // rows stay

    // Each state blocks the deletion on its own, and a refusal must leave the order's state and
    // note as they were.
    for (const char* statoDoc : {"ERRORE", "DA_STAMPARE", "STAMPATO"}) {
        const qint64 id = comanda(std::nullopt, "PRECONTO");
        documento(id, 500, 0, statoDoc);
        EXPECT_EQ(rifiuto(id), conDocumento) << statoDoc;
        EXPECT_EQ(leggi(id).stato, "PRECONTO");
        EXPECT_FALSE(leggi(id).nota);
    }
    for (const char* statoOrdine : {"CHIUSA", "ANNULLATA"})
        EXPECT_EQ(rifiuto(comanda(std::nullopt, statoOrdine)), giaChiuso) << statoOrdine;
    // An unknown id is a database error, not a refusal with a message.
    EXPECT_THROW(await(repo.eliminaConto(9999)), DbError);
}

TEST_F(ZeltoRepoTest, SentRowsPreBillAndCovers) {
    const qint64 id = comanda(3, "APERTA", 2, 250);
    const qint64 top = riga(id, 500);
    EXPECT_FALSE(await(repo.haVociInviate(id)));
    riga(id, 100, 1, top, 0, 1, "2025-05-14T20:10:00");  // only a child was sent
    EXPECT_TRUE(await(repo.haVociInviate(id)));

    // Negative covers, and below a negative cover cost, are stored as 0 instead of being refused.
    await(repo.setCoperti(id, -3));
    EXPECT_EQ(leggi(id).coperti, 0);
    await(repo.setCoperti(id, 5));
    await(repo.setCostoCoperto(id, -1));
    EXPECT_EQ(leggi(id).costoCopertoCent, 0);
    await(repo.setCostoCoperto(id, 300));
    const Comanda c = leggi(id);
    EXPECT_EQ(c.coperti, 5);
    EXPECT_EQ(c.costoCopertoCent, 300);

    const qint64 chiusa = comanda(std::nullopt, "CHIUSA");
    await(repo.segnaPreconto(chiusa));
    EXPECT_EQ(leggi(chiusa).stato, "PRECONTO");
}

// ---- Watched streams ----

TEST_F(ZeltoRepoTest, TheOrderStreamFollowsEveryWriteInOrder) {
    const qint64 id = comanda(3, "APERTA", 2, 250);
    QObject owner;
    QList<ComandaVista> viste;
    QStringList errori;
    // The first view arrives without any write: 2 covers at 250, so 500.
    repo.comanda(
        &owner, id, [&](const ComandaVista& v) { viste << v; },
        [&](const Errore& e) { errori << e.testo(); });
    ASSERT_TRUE(pumpUntil([&] { return viste.size() == 1; }));
    EXPECT_EQ(viste.last().totaleCent(), 500);

    // The row raises the amount to 1500 and the printed 700 brings it down to 800, the last value
    // expected below.
    riga(id, 1000);
    await(repo.segnaPreconto(id));
    documento(id, 700, 0, "STAMPATO");
    await(repo.setCoperti(comanda(std::nullopt), 1));  // another order re-emits too
    settle(*t.db);
    // The writes to the other order emit this view again unchanged, so the number of emissions is
    // left open and only a lower bound is asked.
    ASSERT_TRUE(pumpUntil([&] { return viste.last().pagatoCent == 700 && viste.size() >= 4; }));
    // Each emission reflects the state after its write, in order.
    QList<qint64> totali;
    for (const ComandaVista& v : viste) totali << v.daPagareCent();
    EXPECT_EQ(totali.first(), 500);
    EXPECT_EQ(totali.last(), 800);
    // Rows and payments only grow in this test and the pre-bill is not undone, so a stale view
    // arriving late would show as a step back. Neighbours may be equal.
    for (int i = 1; i < viste.size(); ++i) {
        EXPECT_LE(viste[i - 1].righe.size(), viste[i].righe.size());
        EXPECT_LE(viste[i - 1].pagatoCent, viste[i].pagatoCent);
        if (viste[i - 1].comanda.stato == "PRECONTO") {
            EXPECT_EQ(viste[i].comanda.stato, "PRECONTO");
        }
    }
    EXPECT_EQ(viste.last().comanda.stato, "PRECONTO");
    EXPECT_TRUE(errori.isEmpty());

    // The title comes from the table: renaming it re-emits.
    await(t.db->run([&](Conn& c) {
        // The companion sets descrizione alone, so the table's other columns keep their values.
        // This typed update wakes the stream without an explicit reportWrite.
        const Tavoli& ta = t.db->tavoli();
        ta.updateWhere(c, TavoliCompanion{.descrizione = QStringLiteral("3 bis")}, ta.id.equals(3));
    }));
    ASSERT_TRUE(pumpUntil([&] { return viste.last().titolo() == "Tavolo 3 bis"; }));

    // A missing order is an error on the stream.
    QObject altro;
    repo.comanda(
        &altro, 9999, [&](const ComandaVista& v) { viste << v; },
        [&](const Errore& e) { errori << e.testo(); });
    // errori was empty until now, so the one entry belongs to this stream.
    ASSERT_TRUE(pumpUntil([&] { return errori.size() == 1; }));
}

TEST_F(ZeltoRepoTest, TableAndCounterStreamsFollowOpeningAndRows) {
    QObject owner;
    QList<QList<TavoloStato>> sala;
    QList<QList<ContoBanco>> conti;
    QList<QList<TavoloStato>> aperti;
    // Each callback appends a whole list, so last() is the current state.
    repo.tavoli(&owner, 1, [&](const QList<TavoloStato>& l) { sala << l; });
    repo.contiBancoAperti(&owner, [&](const QList<ContoBanco>& l) { conti << l; });
    repo.tavoliAperti(&owner, [&](const QList<TavoloStato>& l) { aperti << l; });
    ASSERT_TRUE(
        pumpUntil([&] { return !sala.isEmpty() && !conti.isEmpty() && !aperti.isEmpty(); }));
    EXPECT_TRUE(aperti.last().isEmpty());
    EXPECT_TRUE(conti.last().isEmpty());

    const qint64 tavolo = await(repo.apriComanda(2, 3));
    settle(*t.db);
    ASSERT_TRUE(pumpUntil([&] { return aperti.last().size() == 1; }));
    // Reads the latest list at each call, so it can be polled inside pumpUntil. If table 3 is
    // missing, an empty state comes back and the checks simply fail.
    auto tre = [&] {
        for (const TavoloStato& s : sala.last())
            if (s.tavolo.id == 3) return s;
        return TavoloStato{};
    };
    EXPECT_EQ(tre().comandaId, tavolo);
    // Just the covers, 2 at 250.
    EXPECT_EQ(tre().totaleCent, 500);

    riga(tavolo, 1200);
    // A counter order is listed only once it has a row, hence the 300 added next. Table 3 now
    // stands at 500 + 1200 = 1700.
    const qint64 bancoId = await(repo.apriComanda(0));
    riga(bancoId, 300);
    settle(*t.db);
    ASSERT_TRUE(pumpUntil([&] { return conti.last().size() == 1 && tre().totaleCent == 1700; }));
    EXPECT_EQ(conti.last()[0].totaleCent, 300);

    // A room rename reaches the table list.
    sql("UPDATE sale SET descrizione = 'Sala grande' WHERE id = 1");
    // The raw statement is followed by an explicit report that tells the watchers of sale about
    // the change. It must come after the update, or a stream could read the old name again.
    await(t.db->run([](Conn& c) { c.reportWrite("sale", WriteKind::Update); }));
    ASSERT_TRUE(pumpUntil([&] { return tre().salaNome == "Sala grande"; }));
}

// A screen watching a stream of a database that cannot be opened hears why,
// once per watch, like every job after the opening.
TEST(ZeltoRepoWatch, AFailedOpeningReachesEveryWatchOnce) {
    struct Case {
        const char* what;
        bool junkFile;  // otherwise the Documents folder lies under a plain file
    };
    for (const Case& k : {Case{"not a database", true}, Case{"folder", false}}) {
        SCOPED_TRACE(k.what);
        QTemporaryDir dir;
        QString documents = dir.filePath("Documenti");
        // The junk file takes the database's own place inside the folder. In the other case the
        // file takes the name of the folder itself, so nothing can be created beneath it.
        QFile file(k.junkFile ? QDir(documents).filePath(TavolexDb::fileName) : documents);
        if (k.junkFile) {
            // Opening a QFile for writing does not create missing folders.
            ASSERT_TRUE(QDir().mkpath(documents));
        }
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // About 5 kB of text, far more than SQLite's 100-byte header, so the file can pass neither
        // for a database nor for an empty new one.
        file.write(QByteArray("questo non è un database ").repeated(200));
        file.close();
        if (!k.junkFile) documents = QDir(documents).filePath("sotto");

        // Building the object does not throw; the failure comes out in the jobs and watches that
        // follow.
        TavolexDb db(DbConnection{DbLocation::inFolder(documents, QDir::tempPath())});
        ZeltoRepo repo{db};
        QObject owner;
        QStringList errors;
        QStringList later;
        QThread* where = nullptr;
        int results = 0;
        int writes = 0;
        repo.sale(
            &owner, [&](const QList<Sala>&) { ++results; },
            [&](const Errore& e) {
                // The same kind of error a future gets: a database failure.
                EXPECT_TRUE(e.database());
                errors << e.testo();
                where = QThread::currentThread();
            });
        // This watch has no error callback, and its counter must stay at 0 because nothing was
        // written.
        db.watchTables(&owner, {"sale"}, [&] { ++writes; });
        QString expected;
        try {
            // An empty job is enough to wait for the opening, and its exception supplies the text
            // that both watches must repeat.
            await(db.run([](Conn&) {}));
            ADD_FAILURE() << "the opening should fail";
        } catch (const DbError& e) {
            expected = e.message();
        }
        ASSERT_TRUE(pumpUntil([&] { return !errors.isEmpty(); }));

        // This watch begins when the failure is already known, unlike the one on sale, and must
        // still hear the same message.
        repo.categorie(
            &owner, [&](const QList<Categoria>&) { ++results; },
            [&](const Errore& e) { later << e.testo(); });
        ASSERT_TRUE(pumpUntil([&] { return !later.isEmpty(); }));
        EXPECT_THROW(await(db.run([](Conn&) {})), DbError);
        // One more round of events lets a repeated delivery arrive before the lists are compared
        // with a single entry.
        QCoreApplication::processEvents();

        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(errors, QStringList{expected});
        EXPECT_EQ(later, QStringList{expected});
        // Recorded inside the callback: errors are delivered on the watching thread, here the
        // test's own.
        EXPECT_EQ(where, QThread::currentThread());
        EXPECT_EQ(results, 0);
        EXPECT_EQ(writes, 0);
    }
}

}  // namespace
}  // namespace tavolex
