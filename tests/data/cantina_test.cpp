/*
 * Tests the wine cellar repository against a temporary database: list and search, single
 * movements, deliveries, counts, movement texts and live watches. Stock is the sum of signed
 * movements, so a test writes some, directly or by changing a document's state, and then reads the
 * stock back, starting from the figures next to the constants below. A second fixture keeps two
 * repositories alive across writes and compares the stocks they remember with those of a new
 * repository and of the v_giacenze view, rollbacks included.
 */
#include "data/cantina_repo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "support/pump.h"
#include "support/test_db.h"
#include "util/ids.h"

namespace tavolex {
namespace {

using test::await;
using test::messaggioRifiuto;
using test::pumpUntil;
using test::settle;
using test::TempDb;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The first data's wines: ids 1000 to 1006, each with its initial stock.
constexpr qint64 kAmarone = 1000;    // 11 bottles
constexpr qint64 kRipasso = 1001;    // 3
constexpr qint64 kSoave = 1002;      // 18
constexpr qint64 kLugana = 1003;     // 9
constexpr qint64 kBardolino = 1006;  // 12

// googletest builds a new fixture for each test, so stocks and document numbers start over. t must
// stay declared before cantina, which is built from *t.db and is destroyed before it.
struct CantinaTest : ::testing::Test {
    TempDb t;
    CantinaRepo cantina{*t.db};
    qint64 numeroDocumento = 0;

    // Runs while the database and the repository still exist; the members are destroyed only after
    // TearDown returns.
    void TearDown() override { settle(*t.db); }

    double giacenza(qint64 id) { return await(cantina.giacenza(id)); }

    // Ordered by id, so the first entry is the initial stock and last() the latest write. For a
    // wine of the first data, a size of 1 means that nothing was added.
    QList<MovimentoMagazzino> movimentiDi(qint64 id) {
        return await(t.db->run([this, id](Conn& c) {
            const MovimentiMagazzino& m = t.db->movimentiMagazzino();
            return m.select().where(m.prodottoId.equals(id)).orderBy({m.id.asc()}).get(c);
        }));
    }

    // Keeps the order in which the repository answers; a test that does not care about order must
    // say so in its matcher.
    QStringList descrizioni(qint64 id) {
        QStringList out;
        for (const MovimentoVista& v :
             await(t.db->run([&](Conn& c) { return cantina.movimenti(c, id); })))
            out << v.descrizione;
        return out;
    }

    // A product with a wine card and no movement.
    qint64 nuovoVino(const QString& descrizione, std::optional<QString> produttore,
                     qint64 attivo = 1) {
        // The card takes its prodottoId from the product insert, so the product has to go in
        // first.
        return await(t.db->run([=, this](Conn& c) {
            const qint64 id = t.db->prodotti().insert(
                c, ProdottiCompanion::insert(nuovoUuid(), 7, descrizione, 2,
                                             {.prezzoCent = 3000, .attivo = attivo}));
            t.db->vini().insert(c, ViniCompanion{.prodottoId = id, .produttore = produttore});
            return id;
        }));
    }

    // A document in "DA_STAMPARE" with one row per (wine, quantity, glass).
    qint64 documento(const QString& tipo, const QList<std::tuple<qint64, double, qint64>>& righe,
                     std::optional<qint64> rtNumero = std::nullopt) {
        // Counted up here, so numbers follow the order of the calls and the first document of a
        // test is 1. The test of the movement texts relies on this.
        const qint64 numero = ++numeroDocumento;
        return await(t.db->run([=, this](Conn& c) {
            // An invoice must name its customer.
            std::optional<qint64> cliente;
            std::optional<QString> clienteJson;
            if (tipo == QStringLiteral("FATTURA")) {
                cliente = t.db->clienti().insert(
                    c, ClientiCompanion::insert(nuovoUuid(), "Cliente",
                                                {.partitaIva = "01234567890"}));
                clienteJson = QStringLiteral("{}");
            }
            // The document starts unprinted and its rows follow in the same run, so they are all
            // in place before a later stato() makes the stock move.
            const qint64 id = t.db->documenti().insert(
                c, DocumentiCompanion::insert(nuovoUuid(), numero, 2025, "2025-05-14T20:30:00",
                                              "2025-05-14", 0,
                                              {.tipo = tipo,
                                               .clienteId = cliente,
                                               .clienteJson = clienteJson,
                                               .statoFiscale = "DA_STAMPARE",
                                               .rtNumeroDoc = rtNumero}));
            for (const auto& [prodotto, quantita, calice] : righe)
                t.db->documentoRighe().insert(
                    c, DocumentoRigheCompanion::insert(id, "vino", quantita, 3000, 0, 2200, 2,
                                                       {.prodottoId = prodotto, .calice = calice}));
            return id;
        }));
    }

    // Writes the column directly, with no repository call. The schema's trigger then writes the
    // movements, so this is how the tests sell ("STAMPATO") and void ("ANNULLATO").
    void stato(qint64 documentoId, const QString& stato) {
        await(t.db->run([=, this](Conn& c) {
            const Documenti& d = t.db->documenti();
            d.updateWhere(c, DocumentiCompanion{.statoFiscale = stato}, d.id.equals(documentoId));
        }));
    }

    void sql(const QString& text, const QVariantList& params = {}) {
        test::eseguiSql(*t.db, text, params);
    }
};

// ---- Wine list and stock ----

TEST_F(CantinaTest, ListsEveryWineByDescriptionWithItsStock) {
    const qint64 senza = nuovoVino("Bianco della casa", std::nullopt, 0);
    const auto vini = await(t.db->run([&](Conn& c) { return cantina.vini(c, QString()); }));
    QStringList nomi;
    QList<double> giacenze;
    for (const VinoCantina& v : vini) {
        nomi << v.prodotto.descrizione;
        giacenze << v.giacenza;
        // Catches a join that pairs a product with another wine's card.
        EXPECT_EQ(v.vino.prodottoId, v.prodotto.id);
    }
    // An inactive wine with a null producer and no movement is listed at 0.
    EXPECT_THAT(nomi, ElementsAre("Amarone della Valpolicella Classico", "Bardolino Chiaretto",
                                  "Bianco della casa", "Custoza", "Lugana", "Soave Classico",
                                  "Valdobbiadene Prosecco Sup. Extra Dry",
                                  "Valpolicella Ripasso Superiore"));
    // In the order of the names above: 11 for Amarone, 12 for Bardolino, 0 for the wine just
    // added, 2 for Custoza, and so on to 3 for Ripasso.
    EXPECT_THAT(giacenze, ElementsAre(11, 12, 0, 2, 9, 18, 24, 3));
    EXPECT_EQ(giacenza(senza), 0);
}

TEST_F(CantinaTest, SearchMatchesDescriptionOrProducer) {
    // One wine matches "barolo" by its description although its producer is null, the other by its
    // producer only, so a single word tries both sides of the search.
    nuovoVino("Barolo", std::nullopt);
    nuovoVino("Nebbiolo d'Alba", QStringLiteral("Cantine del Barolo"));
    struct Caso {
        QString cerca;
        QStringList attesi;
    };
    // Outer blanks and letter case do not count. "riva" is in neither description, so those two
    // wines are found by their producer, while "valp" finds both Valpolicella wines and leaves
    // Valdobbiadene out.
    const QList<Caso> casi = {
        {"  barolo ", {"Barolo", "Nebbiolo d'Alba"}},
        {"riva", {"Bardolino Chiaretto", "Lugana"}},
        {"CORTE alta", {"Amarone della Valpolicella Classico", "Valpolicella Ripasso Superiore"}},
        {"valp", {"Amarone della Valpolicella Classico", "Valpolicella Ripasso Superiore"}},
        {"nessuno", {}},
    };
    for (const Caso& caso : casi) {
        QStringList nomi;
        for (const VinoCantina& v :
             await(t.db->run([&](Conn& c) { return cantina.vini(c, caso.cerca); })))
            nomi << v.prodotto.descrizione;
        EXPECT_EQ(nomi, caso.attesi) << caso.cerca.toStdString();
    }
}

TEST_F(CantinaTest, StockFollowsLoadsSalesVoidsAndCounts) {
    // 11 + 6 = 17, then 2 broken bottles leave 15.
    await(cantina.movimento(kAmarone, std::nullopt, 6, "C"));
    EXPECT_EQ(giacenza(kAmarone), 17);
    await(cantina.movimento(kAmarone, QStringLiteral("caduta"), 2, "S", "ROTTURA"));
    EXPECT_EQ(giacenza(kAmarone), 15);

    // Two bottles, a glass of the same wine and a bottle of another wine.
    const qint64 scontrino =
        documento("COMMERCIALE", {{kAmarone, 2, 0}, {kAmarone, 1, 1}, {kSoave, 1.5, 0}});
    EXPECT_EQ(giacenza(kAmarone), 15) << "a document unloads only once printed";
    // The failed print comes first and must not unload, or the stock would end at 11 instead of 15
    // - 2 = 13. The glass row takes no bottle, and Soave goes from 18 to 16.5.
    stato(scontrino, "ERRORE");
    stato(scontrino, "STAMPATO");
    EXPECT_EQ(giacenza(kAmarone), 13);
    EXPECT_EQ(giacenza(kSoave), 16.5);
    // The void gives back what the print took: 2 bottles of Amarone and 1.5 of Soave.
    stato(scontrino, "ANNULLATO");
    EXPECT_EQ(giacenza(kAmarone), 15);
    EXPECT_EQ(giacenza(kSoave), 18);

    // A count is an absolute target, not a difference: going from 15 to 10 takes an unload of 5.
    // The answer is true because a movement was written.
    EXPECT_TRUE(await(cantina.portaGiacenza(kAmarone, 10)));
    EXPECT_EQ(giacenza(kAmarone), 10);

    // Nothing holds an unload back when the stock is short.
    await(cantina.movimento(kAmarone, std::nullopt, 12, "S"));
    EXPECT_EQ(giacenza(kAmarone), -2);
    // The list has to show the same negative stock and not cut it off at 0.
    const auto vini = await(t.db->run([&](Conn& c) { return cantina.vini(c, "amarone"); }));
    ASSERT_EQ(vini.size(), 1);
    EXPECT_EQ(vini.first().giacenza, -2);
}

// ---- Single movements and deliveries ----

TEST_F(CantinaTest, MovementRefusesQuantitiesNotAboveZero) {
    // NaN compares false with every number, so a check written as q <= 0 would let it through. The
    // one movement left afterwards is the initial stock, so no refused quantity was written.
    for (double q : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(messaggioRifiuto(cantina.movimento(kAmarone, std::nullopt, q, "C")),
                  "La quantità deve essere maggiore di zero.")
            << q;
    EXPECT_EQ(movimentiDi(kAmarone).size(), 1);
}

TEST_F(CantinaTest, MovementStoresTrimmedNoteOrNoneAndTheDatabaseTime) {
    await(cantina.movimento(kLugana, QStringLiteral("  consegna  "), 2.5, "C"));
    await(cantina.movimento(kLugana, QStringLiteral("   "), 1, "S"));
    const auto m = movimentiDi(kLugana);
    // m[0] is the initial stock; m[1] and m[2] are the two writes above. A note made only of
    // blanks is stored as none.
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[1].nota, "consegna");
    EXPECT_EQ(m[1].causale, "MANUALE");
    EXPECT_EQ(m[1].quantita, 2.5);
    EXPECT_FALSE(m[1].documentoId);
    EXPECT_EQ(m[1].uuid.size(), 36);
    EXPECT_FALSE(m[2].nota);
    EXPECT_EQ(m[2].tipo, "S");
    // Only the shape is checked, since the time is the database's own. The pattern is anchored at
    // both ends, so fractions of a second or a zone suffix would fail.
    static const QRegularExpression forma(
        QRegularExpression::anchoredPattern("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d"));
    EXPECT_TRUE(forma.match(m[1].data).hasMatch()) << m[1].data.toStdString();
}

TEST_F(CantinaTest, DeliveryLoadsOnlyPositiveEntriesAndAnswersHowMany) {
    // Entries of 0 or less are skipped without an error and are not counted: four go in, two are
    // loaded, and the answer is 2.
    EXPECT_EQ(
        await(cantina.caricoMultiplo({{kAmarone, 6}, {kRipasso, 0}, {kSoave, 12}, {kLugana, -3}})),
        2);
    EXPECT_EQ(giacenza(kAmarone), 17);
    EXPECT_EQ(giacenza(kRipasso), 3);
    EXPECT_EQ(giacenza(kSoave), 30);
    EXPECT_EQ(giacenza(kLugana), 9);
    const MovimentoMagazzino carico = movimentiDi(kSoave).last();
    EXPECT_EQ(carico.tipo, "C");
    EXPECT_EQ(carico.causale, "MANUALE");
    EXPECT_EQ(carico.nota, "carico fornitore");
}

TEST_F(CantinaTest, DeliveryWithAFailingEntryWritesNothing) {
    // The second entry names no product: its load fails and takes the first with it.
    EXPECT_THROW(await(cantina.caricoMultiplo({{kAmarone, 6}, {999999, 2}})), DbError);
    // 11 and not 17: a delivery is written whole or not at all.
    EXPECT_EQ(giacenza(kAmarone), 11);
}

// ---- Counts ----

TEST_F(CantinaTest, CountWritesTheDifferenceAsAnInventoryMovement) {
    await(cantina.movimento(kBardolino, std::nullopt, 0.5, "C"));  // 12.5
    EXPECT_TRUE(await(cantina.portaGiacenza(kBardolino, 10)));
    // 12.5 counted as 10 gives an unload of 2.5, and with no note passed the text is built from
    // the count. The next count goes up from 10 to 13.25, so it is a load of 3.25 with the
    // caller's note. These fractions are exact in binary, so plain equality holds.
    MovimentoMagazzino m = movimentiDi(kBardolino).last();
    EXPECT_EQ(m.tipo, "S");
    EXPECT_EQ(m.quantita, 2.5);
    EXPECT_EQ(m.causale, "INVENTARIO");
    EXPECT_EQ(m.nota, "contate 10");

    EXPECT_TRUE(await(cantina.portaGiacenza(kBardolino, 13.25, QStringLiteral("import"))));
    m = movimentiDi(kBardolino).last();
    EXPECT_EQ(m.tipo, "C");
    EXPECT_EQ(m.quantita, 3.25);
    EXPECT_EQ(m.nota, "import");
    EXPECT_EQ(giacenza(kBardolino), 13.25);
}

TEST_F(CantinaTest, CountEqualToTheStockWritesNothing) {
    await(cantina.movimento(kRipasso, std::nullopt, 0.1, "C"));
    await(cantina.movimento(kRipasso, std::nullopt, 0.2, "C"));  // 3.3 within rounding
    const auto prima = movimentiDi(kRipasso);
    // 0.1 and 0.2 have no exact binary form, so the summed stock can miss 3.3 by the last bits.
    // The count has to allow for that; otherwise it would write a tiny inventory movement and
    // answer true.
    EXPECT_FALSE(await(cantina.portaGiacenza(kRipasso, 3.3)));
    EXPECT_EQ(movimentiDi(kRipasso), prima);
}

TEST_F(CantinaTest, NegativeCountIsRefused) {
    EXPECT_EQ(messaggioRifiuto(cantina.portaGiacenza(kAmarone, -1)),
              "Le bottiglie contate non possono essere negative.");
    // Still the initial movement alone: the refusal left nothing behind.
    EXPECT_EQ(movimentiDi(kAmarone).size(), 1);
}

TEST_F(CantinaTest, CountInsideACallersTransactionIsASavepoint) {
    // As the price-list import does: one outer transaction, a failed count
    // caught and skipped, the others kept.
    const bool saltato = await(t.db->run([this](Conn& c) {
        // The overload taking Conn& works on the caller's connection, inside its transaction, so
        // nothing is awaited in here. The error for 999999 must undo that count alone: Amarone
        // stays at 20, and Soave can still go from 18 to 1 afterwards.
        return c.transaction([&] {
            cantina.portaGiacenza(c, kAmarone, 20);
            bool fallito = false;
            try {
                cantina.portaGiacenza(c, 999999, 5);
            } catch (const DbError&) {
                fallito = true;
            }
            cantina.portaGiacenza(c, kSoave, 1);
            return fallito;
        });
    }));
    EXPECT_TRUE(saltato);
    EXPECT_EQ(giacenza(kAmarone), 20);
    EXPECT_EQ(giacenza(kSoave), 1);

    // The caller's rollback takes the count with it.
    EXPECT_THROW(await(t.db->run([this](Conn& c) {
                     // This count succeeds and brings the stock to 3; the exception thrown after
                     // it rolls everything back to 20 and still reaches the test through run and
                     // await.
                     c.transaction([&] {
                         cantina.portaGiacenza(c, kAmarone, 3);
                         throw Rifiuto(QStringLiteral("riga non valida"));
                     });
                 })),
                 Rifiuto);
    EXPECT_EQ(giacenza(kAmarone), 20);
}

// ---- Movement list ----

TEST_F(CantinaTest, MovementTextsNameTheDocumentAndNeverASalesNote) {
    // Receipts and invoices, with and without the printer's own number.
    const qint64 scontrinoRt = documento("COMMERCIALE", {{kLugana, 1, 0}}, 12);  // numero 1
    const qint64 scontrino = documento("COMMERCIALE", {{kLugana, 1, 0}});        // numero 2
    const qint64 fatturaRt = documento("FATTURA", {{kLugana, 2, 0}}, 45);        // numero 3
    const qint64 fattura = documento("FATTURA", {{kLugana, 1, 0}});              // numero 4
    const qint64 reso = documento("RESO", {{kLugana, 1, 0}});                    // numero 5
    // All five are printed, then only the first is voided, so that receipt appears twice in the
    // list: as a sale and as a reversal, both with number 12.
    for (qint64 id : {scontrinoRt, scontrino, fatturaRt, fattura, reso}) stato(id, "STAMPATO");
    stato(scontrinoRt, "ANNULLATO");
    // Forces a note into the row of a sale; the expected text for invoice 4 must still come out
    // without it.
    sql("UPDATE movimenti_magazzino SET nota = 'interna' WHERE documento_id = ?", {fattura});

    await(cantina.caricoMultiplo({{kLugana, 6}}));
    await(cantina.movimento(kLugana, std::nullopt, 1, "S"));
    await(cantina.movimento(kLugana, QStringLiteral("caduta"), 1, "S", "ROTTURA"));
    await(cantina.movimento(kLugana, std::nullopt, 1, "S", "ROTTURA"));
    await(cantina.portaGiacenza(kLugana, 4));

    // Compared without order, as only the texts matter here. The printer's number is shown where
    // there is one (12, 45), otherwise the document's own (2, 4, 5).
    EXPECT_THAT(descrizioni(kLugana),
                UnorderedElementsAre(
                    "Inventario · Giacenza iniziale", "Vendita · scontrino 12",
                    "Vendita · scontrino 2", "Vendita · fattura 45", "Vendita · fattura 4",
                    "Storno · scontrino 5", "Storno · scontrino 12", "Carico · carico fornitore",
                    "Scarico", "Rottura · caduta", "Rottura", "Inventario · contate 4"));
}

TEST_F(CantinaTest, MovementsListTheNewest100WithSignedQuantities) {
    // 150 movements over three days; within a time, the larger id is newer.
    QStringList valori;
    // Two rows share each minute, for instance i = 50 and 51 at 00:25, so time alone cannot order
    // them and the id has to decide. i also sets the quantity, i + 1, and the type: every third
    // row, starting from i = 0, is an unload.
    for (int i = 0; i < 150; ++i) {
        const QString data =
            QDateTime(QDate(2025, 1, 1), QTime(0, 0)).addSecs(60 * (i / 2)).toString(Qt::ISODate);
        valori << QStringLiteral("('%1', %2, '%3', '%4', %5)")
                      .arg(nuovoUuid())
                      .arg(kRipasso)
                      .arg(data)
                      .arg(i % 3 == 0 ? QStringLiteral("S") : QStringLiteral("C"))
                      .arg(i + 1);
    }
    // Removes the initial stock, so the wine has just the 150 rows inserted next.
    sql("DELETE FROM movimenti_magazzino WHERE prodotto_id = ?", {kRipasso});
    // The rows go in by rising i, so their ids rise with it.
    sql("INSERT INTO movimenti_magazzino (uuid, prodotto_id, data, tipo, quantita) VALUES " +
        valori.join(", "));

    const auto lista = await(t.db->run([&](Conn& c) { return cantina.movimenti(c, kRipasso); }));
    ASSERT_EQ(lista.size(), 100);
    // Newest first: quantities 150, 149, … 51, unloads negative.
    for (int k = 0; k < 100; ++k) {
        const double q = 150 - k;
        // Gets i back from the quantity, as q = i + 1. For k = 0, q is 150 and i is 149, a load;
        // for k = 2, q is 148 and i is 147, an unload expected as -148.
        const bool scarico = static_cast<int>(q - 1) % 3 == 0;
        EXPECT_EQ(lista[k].quantita(), scarico ? -q : q) << k;
    }
}

// ---- Watches ----

TEST_F(CantinaTest, WatchesFollowMovementsAndPrintedDocuments) {
    QObject owner;
    QList<QList<VinoCantina>> liste;
    QList<QList<MovimentoVista>> movimenti;
    // Each delivery appends a whole list, so last() is the latest state, and its first() is the
    // one wine that matches "lugana".
    cantina.vini(&owner, "lugana", [&](const QList<VinoCantina>& l) { liste << l; });
    cantina.movimenti(&owner, kLugana, [&](const QList<MovimentoVista>& l) { movimenti << l; });
    // Waits for the first answer of both watches before writing, so that what comes later is known
    // to be an update.
    ASSERT_TRUE(pumpUntil([&] { return liste.size() == 1 && movimenti.size() == 1; }));
    EXPECT_EQ(liste.last().first().giacenza, 9);

    await(cantina.movimento(kLugana, std::nullopt, 3, "C"));
    // await covers the write, while the watches report on their own, so the test pumps until each
    // new value arrives: 9 + 3 = 12 here.
    ASSERT_TRUE(pumpUntil([&] { return liste.last().first().giacenza == 12; }));
    ASSERT_TRUE(pumpUntil([&] { return movimenti.last().size() == 2; }));

    // A printed receipt writes its sale through the schema's trigger.
    const qint64 id = documento("COMMERCIALE", {{kLugana, 2, 0}}, 77);
    // 12 - 2 = 10 bottles. The sale is the third movement and, being the newest, comes first in
    // the list.
    stato(id, "STAMPATO");
    ASSERT_TRUE(pumpUntil([&] { return liste.last().first().giacenza == 10; }));
    ASSERT_TRUE(pumpUntil([&] {
        return movimenti.last().size() == 3 &&
               movimenti.last().first().descrizione == "Vendita · scontrino 77";
    }));
}

// ---- Kept stocks ----

// The list keeps each wine's stock between runs: after every kind of write it
// is the list a repository that kept nothing computes, and its stocks are
// the sums of the schema's own stock view.
struct CantinaMemoria : CantinaTest {
    // A second repository on the same connection that keeps its own stocks.
    CantinaRepo altra{*t.db};

    // Both repositories read once here, so they already hold stocks when a test starts writing;
    // otherwise their first comparison would be a fresh read too. The tests write nothing through
    // altra, so it can learn of changes only from the database.
    CantinaMemoria() {
        lista(cantina);
        lista(altra);
    }

    QList<VinoCantina> lista(CantinaRepo& repo, const QString& cerca = {}) {
        return await(t.db->run([&](Conn& c) { return repo.vini(c, cerca); }));
    }

    // Sums computed in SQL, a reference that does not depend on what a repository remembers.
    QHash<qint64, double> vista() {
        return await(t.db->run([](Conn& c) {
            QHash<qint64, double> out;
            for (const SqlRow& r :
                 c.select(QStringLiteral("SELECT prodotto_id, giacenza FROM v_giacenze")))
                out.insert(r.value("prodotto_id").toLongLong(), r.value("giacenza").toDouble());
            return out;
        }));
    }

    static double di(const QList<VinoCantina>& vini, qint64 id) {
        for (const VinoCantina& v : vini)
            if (v.prodotto.id == id) return v.giacenza;
        // ADD_FAILURE does not stop the test. NaN equals nothing, so the caller's comparison fails
        // as well instead of passing on an invented stock.
        ADD_FAILURE() << "no wine " << id;
        return std::numeric_limits<double>::quiet_NaN();
    }

    void identiche(const std::string& dopo) {
        SCOPED_TRACE(dopo);
        // Built anew on each call, so it has nothing kept and its list is the reference. The
        // search is compared too, since a filtered list must not show older stocks than the full
        // one.
        CantinaRepo fresca(*t.db);
        const QList<VinoCantina> attesa = lista(fresca);
        EXPECT_EQ(lista(cantina), attesa);
        EXPECT_EQ(lista(altra), attesa);
        EXPECT_EQ(lista(cantina, "valp"), lista(fresca, "valp"));
        const QHash<qint64, double> somme = vista();
        // The sizes have to agree first: value() answers 0 for a missing id, which would pass for
        // a wine without stock.
        ASSERT_EQ(somme.size(), attesa.size());
        for (const VinoCantina& v : attesa)
            EXPECT_EQ(v.giacenza, somme.value(v.prodotto.id)) << v.prodotto.descrizione.toStdString();
    }
};

TEST_F(CantinaMemoria, KeptStocksFollowEveryKindOfWrite) {
    // Set by one case and used by a later one, so the order of the cases matters: the void needs
    // the receipt, and the last case needs the new wine.
    qint64 vendita = 0;
    qint64 nuovo = 0;
    struct Caso {
        std::string nome;
        std::function<void()> scrivi;
    };
    const QList<Caso> casi = {
        {"a load", [&] { await(cantina.movimento(kAmarone, std::nullopt, 6, "C")); }},
        {"an unload",
         [&] { await(cantina.movimento(kSoave, QStringLiteral("caduta"), 2, "S", "ROTTURA")); }},
        {"a delivery", [&] { await(cantina.caricoMultiplo({{kLugana, 3}, {kRipasso, 1.5}})); }},
        {"a printed receipt",
         [&] {
             vendita = documento("COMMERCIALE", {{kAmarone, 2, 0}, {kAmarone, 1, 1}, {kSoave, 1.5, 0}});
             stato(vendita, "STAMPATO");
         }},
        {"its void", [&] { stato(vendita, "ANNULLATO"); }},
        {"a printed return",
         [&] {
             const qint64 reso = documento("RESO", {{kBardolino, 1, 0}});
             stato(reso, "STAMPATO");
         }},
        {"a deleted movement",
         [&] {
             // Takes away the latest Lugana movement, the 3 bottles of the delivery above.
             sql("DELETE FROM movimenti_magazzino WHERE id = (SELECT MAX(id) FROM "
                 "movimenti_magazzino WHERE prodotto_id = ?)",
                 {kLugana});
         }},
        {"a movement moved to another wine",
         [&] {
             // Moves Amarone's initial load to Bardolino and raises it from 11 to 12. The number
             // of rows and the largest id stay as they were, so neither is enough to notice this
             // write, which changes two stocks at once.
             sql("UPDATE movimenti_magazzino SET prodotto_id = ?, quantita = quantita + 1 "
                 "WHERE id = (SELECT MIN(id) FROM movimenti_magazzino WHERE prodotto_id = ?)",
                 {kBardolino, kAmarone});
         }},
        {"a count", [&] { EXPECT_TRUE(await(cantina.portaGiacenza(kRipasso, 7))); }},
        {"a new wine and its load",
         [&] {
             nuovo = nuovoVino("Barolo", std::nullopt);
             await(cantina.movimento(nuovo, std::nullopt, 4, "C"));
         }},
        {"the new wine's stock dropped",
         [&] { sql("DELETE FROM movimenti_magazzino WHERE prodotto_id = ?", {nuovo}); }},
    };
    for (const Caso& caso : casi) {
        // Compared after every case, so a failure is reported under the name of the write that
        // caused it.
        caso.scrivi();
        identiche(caso.nome);
    }
    // 11 + 6, the void gave the sale back, the first load (11) moved away.
    EXPECT_EQ(di(lista(cantina), kAmarone), 6);
    EXPECT_EQ(di(lista(cantina), nuovo), 0);
}

TEST_F(CantinaMemoria, AReadInsideATransactionThatRollsBackKeepsNothingOfIt) {
    // Read both from memory and afresh, inside the transaction, then rolled back.
    for (CantinaRepo* repo : {&cantina, static_cast<CantinaRepo*>(nullptr)}) {
        // The null entry stands for a repository made in this round, whose first read happens
        // inside the transaction; cantina has read before.
        SCOPED_TRACE(repo != nullptr ? "kept" : "first read");
        CantinaRepo fresca(*t.db);
        CantinaRepo& chi = repo != nullptr ? *repo : fresca;
        // 11 in the first round; the unload at the end of that round makes it 10 in the second.
        const double prima = di(lista(cantina), kAmarone);
        EXPECT_THROW(await(t.db->run([&](Conn& c) {
                         c.transaction([&] {
                             cantina.movimento(c, kAmarone, std::nullopt, 5, "C");
                             // A read inside the transaction must see its own write, 11 + 5 = 16
                             // in the first round. The second read asks again once the repository
                             // has already answered, and neither answer may outlive the rollback.
                             EXPECT_EQ(di(chi.vini(c, QString()), kAmarone), prima + 5);
                             EXPECT_EQ(di(chi.vini(c, QString()), kAmarone), prima + 5);
                             throw Rifiuto(QStringLiteral("annullata"));
                         });
                     })),
                     Rifiuto);
        // Back to 11 in the first round; a 16 kept from inside the transaction would show up here.
        EXPECT_EQ(di(lista(chi), kAmarone), prima);
        identiche("the rollback");
        // A later write of the same wine is seen though its stamp was used before.
        await(cantina.movimento(kAmarone, std::nullopt, 1, "S"));
        EXPECT_EQ(di(lista(chi), kAmarone), prima - 1);
        identiche("a write after the rollback");
    }

    // A read inside a transaction that commits is kept as any other.
    await(t.db->run([&](Conn& c) {
        c.transaction([&] {
            cantina.movimento(c, kSoave, std::nullopt, 2, "C");
            // 18 + 2 = 20. Read before the commit, this figure is still right after it, so it may
            // be kept.
            EXPECT_EQ(di(cantina.vini(c, QString()), kSoave), 20);
        });
    }));
    identiche("a committed transaction");
}

}  // namespace
}  // namespace tavolex
