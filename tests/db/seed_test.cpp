/*
 * Checks the data a newly created database holds against literal expected rows. One temporary
 * database is opened for the whole FirstData suite and shared through a static pointer; its tests
 * go through read(), which runs a callable with the connection and waits for the answer, so they
 * must leave the data as it was. Tables are compared as "a|b|c" lines, and kCounts gives the
 * expected row count of each table. The last test writes, so it opens a database of its own, then
 * reopens the same folder to show that the first data is not added twice.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QSet>

#include "sql_rows.h"
#include "support/test_db.h"

using namespace tavolex;
using tavolex::test::await;
using tavolex::test::TempDb;

namespace {

// The chosen columns of every row of a table, in the given order.
QStringList rows(Conn& c, const QString& table, const QStringList& columns,
                 const QString& orderBy) {
    // The column list serves twice, as the SELECT list and as the keys by which values are read
    // back, so its entries must be names that the result rows carry.
    return tavolex::test::rows(c,
                               QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                   .arg(columns.join(QLatin1String(", ")), table, orderBy),
                               columns);
}

// The table text goes into the SQL as it is, so a caller may append a condition: "prodotti WHERE
// preferito = 1" counts only those rows. An aggregate without GROUP BY answers one row even for an
// empty table, so first() has a row to read.
qint64 count(Conn& c, const QString& table) {
    return c.select(QStringLiteral("SELECT count(*) AS n FROM %1").arg(table))
        .first()
        .value("n")
        .toLongLong();
}

// The opening creates the file with its first data; every test reads it.
class FirstData : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. Waiting for an empty job means a connection
    // was handed out, and so the file opened, before a test looks at it.
    static void SetUpTestSuite() {
        _t = new TempDb;
        await(_t->db->run([](Conn&) {}));
    }
    static void TearDownTestSuite() {
        delete _t;
        _t = nullptr;
    }
    // Hands back whatever the callable returns, after waiting for it. A fatal ASSERT inside the
    // callable leaves the callable, not the test, and compiles only where the callable returns
    // void.
    template <class F>
    static auto read(F&& f) {
        return await(_t->db->run(std::forward<F>(f)));
    }
    // Static because GoogleTest builds a new fixture object for each test, while the database has
    // to outlive them all.
    static TempDb* _t;
};

TempDb* FirstData::_t = nullptr;

// The 33 items are 26 dishes and drinks plus 7 wines, and each wine has one row in vini and one
// opening stock movement. A change to the first data must be carried over here, and both count
// tests follow.
const QList<QPair<QString, qint64>> kCounts = {
    {"codici_iva", 3},
    {"azienda", 1},
    {"impostazioni", 2},
    {"modalita_pagamento", 4},
    {"operatori", 0},
    {"stampanti", 2},
    {"sale", 2},
    {"tavoli", 13},
    {"coperto_settimana", 7},
    {"clienti", 0},
    {"categorie", 7},
    {"prodotti", 33},
    {"prodotti_allergeni", 0},
    {"scelte", 0},
    {"scelte_opzioni", 0},
    {"prodotti_scelte", 0},
    {"vini", 7},
    {"comande", 0},
    {"chiusure", 0},
    {"documenti", 0},
    {"movimenti_magazzino", 7},
    {"variazioni", 5},
    {"comanda_righe", 0},
    {"documento_righe", 0},
    {"documento_pagamenti", 0},
    {"rt_log", 0},
};

}  // namespace

// The counts, the number of tables and the version go into one list, so that a single failure
// message shows all the differences together.
TEST_F(FirstData, EveryTableHoldsItsCountAndTheVersionIsNine) {
    const auto found = read([](Conn& c) {
        QList<QPair<QString, qint64>> out;
        for (const auto& [table, expected] : kCounts) out << qMakePair(table, count(c, table));
        // This catches a table that exists in the file but is missing from kCounts. SQLite's own
        // tables, such as sqlite_sequence, would count here too.
        const auto tables =
            c.select("SELECT count(*) AS n FROM sqlite_master WHERE type = 'table'");
        out << qMakePair(QStringLiteral("(tables)"), tables.first().value("n").toLongLong());
        out << qMakePair(QStringLiteral("(version)"), qint64(c.userVersion()));
        return out;
    });
    // This is a copy, so appending the two extra entries leaves kCounts unchanged for the other
    // test that uses it.
    auto expected = kCounts;
    expected << qMakePair(QStringLiteral("(tables)"), qint64(26))
             << qMakePair(QStringLiteral("(version)"), qint64(9));
    EXPECT_EQ(found, expected);
}

TEST_F(FirstData, ConfigurationRows) {
    read([](Conn& c) {
        // The rate is kept in hundredths of a percent as an integer: 1000 stands for 10%, 2200 for
        // 22%, 400 for 4%.
        EXPECT_EQ(
            rows(c, "codici_iva",
                 {"id", "aliquota_bp", "descrizione", "natura", "reparto_rt", "attivo"}, "id"),
            QStringList(
                {"1|1000|IVA 10%|NULL|1|1", "2|2200|IVA 22%|NULL|2|1", "3|400|IVA 4%|NULL|3|1"}));

        EXPECT_EQ(
            rows(c, "azienda",
                 {"id", "ragione_sociale", "partita_iva", "codice_fiscale", "indirizzo", "cap",
                  "citta", "provincia", "intestazione_extra", "rt_modello", "rt_ip", "rt_porta",
                  "rt_matricola", "coperto_cent", "coperto_iva_id", "licenza", "backup_url"},
                 "id"),
            QStringList({"1|Il mio locale|NULL|NULL|NULL|NULL|NULL|NULL|NULL|CUSTOM|"
                         "192.168.1.200|9100|NULL|250|1|NULL|NULL"}));
        // The time of writing differs from run to run, so it is left out of the row comparison
        // above and only its form is checked.
        const QString stamp =
            c.select("SELECT aggiornato_il FROM azienda").first().value("aggiornato_il").toString();
        // The pattern is anchored at both ends: 2031-01-01T12:00:00 passes, while fractions of a
        // second or a zone suffix would fail.
        EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$")
                        .match(stamp)
                        .hasMatch())
            << stamp.toStdString();

        EXPECT_EQ(rows(c, "modalita_pagamento",
                       {"id", "descrizione", "tipo_rt", "predefinita", "ordine", "attivo"}, "id"),
                  QStringList({"1|Contanti|CONTANTI|1|1|1", "2|Carta|ELETTRONICO|0|2|1",
                               "3|Buoni pasto|TICKET|0|3|1", "4|Non riscosso|NON_RISCOSSO|0|4|1"}));

        // Read only: no test ever connects to these addresses.
        EXPECT_EQ(
            rows(c, "stampanti", {"id", "descrizione", "ip", "porta", "caratteri", "attivo"}, "id"),
            QStringList({"1|Cucina|192.168.1.179|9100|42|1", "2|Bar|192.168.1.179|9100|42|1"}));

        // The rows are sorted by key, so coperto_cena comes before coperto_pranzo. The evening
        // range ends at 02:00 and so runs past midnight.
        EXPECT_EQ(rows(c, "impostazioni", {"chiave", "valore"}, "chiave"),
                  QStringList({"coperto_cena|18:00-02:00", "coperto_pranzo|11:00-16:00"}));
        EXPECT_EQ(rows(c, "coperto_settimana", {"giorno", "pranzo_cent", "cena_cent"}, "giorno"),
                  QStringList({"1|200|250", "2|200|250", "3|200|250", "4|200|250", "5|200|250",
                               "6|200|250", "7|200|250"}));
    });
}

TEST_F(FirstData, RoomsAndTables) {
    read([](Conn& c) {
        EXPECT_EQ(rows(c, "sale", {"id", "descrizione", "ordine", "colore_argb", "attivo"}, "id"),
                  QStringList({"1|Sala interna|1|NULL|1", "2|Dehors|2|NULL|1"}));
        // Positions print as "32.0" because they are stored as REAL; an integer column prints
        // without the point. Text "10" and integer 10 print alike, so this comparison cannot tell
        // the type of descrizione and typeof has to be asked afterwards.
        EXPECT_EQ(
            rows(c, "tavoli",
                 {"id", "sala_id", "descrizione", "coperti", "pos_x", "pos_y", "forma", "attivo"},
                 "id"),
            QStringList(
                {"1|1|1|2|32.0|36.0|0|1", "2|1|2|2|180.0|36.0|0|1", "3|1|3|4|328.0|36.0|1|1",
                 "4|1|4|4|552.0|36.0|1|1", "5|1|5|6|32.0|212.0|1|1", "6|1|6|4|352.0|206.0|3|1",
                 "7|1|7|4|552.0|206.0|3|1", "8|1|8|2|32.0|404.0|0|1", "9|1|9|2|180.0|404.0|0|1",
                 "10|1|10|4|328.0|404.0|1|1", "11|2|11|4|32.0|36.0|1|1", "12|2|12|4|256.0|36.0|1|1",
                 "13|2|13|2|480.0|36.0|0|1"}));
        // The name is text, not the number.
        EXPECT_EQ(c.select("SELECT typeof(descrizione) AS t FROM tavoli WHERE id = 10")
                      .first()
                      .value("t")
                      .toString(),
                  "text");
    });
}

TEST_F(FirstData, CatalogueRows) {
    read([](Conn& c) {
        // The FOOD categories point to printer 1 and the BEVERAGE ones to printer 2.
        EXPECT_EQ(rows(c, "categorie",
                       {"id", "descrizione", "tipo", "stampante_id", "giro_default", "ordine",
                        "colore_argb", "attivo", "stampa_comanda"},
                       "id"),
                  QStringList({"1|Antipasti|FOOD|1|1|1|NULL|1|1", "2|Primi|FOOD|1|2|2|NULL|1|1",
                               "3|Secondi|FOOD|1|3|3|NULL|1|1", "4|Contorni|FOOD|1|3|4|NULL|1|1",
                               "5|Dolci|FOOD|1|4|5|NULL|1|1", "6|Bevande|BEVERAGE|2|1|6|NULL|1|1",
                               "7|Vini|BEVERAGE|2|1|7|NULL|1|1"}));

        const QStringList cols = {"id",          "categoria_id", "descrizione",      "prezzo_cent",
                                  "iva_id",      "preferito",    "ordine",           "attivo",
                                  "colore_argb", "ingredienti",  "descrizione_breve"};
        // Sorted by id, the first 26 entries have index = id - 1, and the wines follow from index
        // 26 with id 1000.
        const QStringList prodotti = rows(c, "prodotti", cols, "id");
        // The fixed indexes below need all 33 rows; with fewer, at() would go out of range, so a
        // wrong size ends the callable here.
        ASSERT_EQ(prodotti.size(), 33);
        EXPECT_EQ(prodotti.first(), "1|1|Antipasto della casa|1200|1|1|0|1|NULL|NULL|NULL");
        // This name and the next ones carry accents and apostrophes, which must come back from the
        // file unchanged.
        EXPECT_EQ(prodotti.at(4), "5|2|Bigoli al ragù d'anatra|1400|1|1|4|1|NULL|NULL|NULL");
        EXPECT_EQ(prodotti.at(5), "6|2|Risotto all'Amarone|1600|1|1|5|1|NULL|NULL|NULL");
        EXPECT_EQ(prodotti.at(18), "19|5|Tiramisù|700|1|1|18|1|NULL|NULL|NULL");
        EXPECT_EQ(prodotti.at(25), "26|6|Spritz|500|2|0|25|1|NULL|NULL|NULL");
        // The wines have their own key range from 1000, and their ordine starts again at 0 instead
        // of continuing from 25.
        EXPECT_EQ(prodotti.at(26),
                  "1000|7|Amarone della Valpolicella Classico|6500|2|0|0|1|NULL|NULL|NULL");
        EXPECT_EQ(prodotti.last(), "1006|7|Bardolino Chiaretto|2200|2|0|6|1|NULL|NULL|NULL");

        // VAT code 2 exactly for the beer, the spritz and the wines.
        QStringList iva22;
        // The wines are left out here and covered by the count after it: the two checks together
        // prove that no other item has code 2 and no wine lacks it.
        for (const SqlRow& r : c.select("SELECT descrizione FROM prodotti WHERE iva_id = 2 "
                                        "AND categoria_id <> 7 ORDER BY id"))
            iva22 << r.value("descrizione").toString();
        EXPECT_EQ(iva22, QStringList({"Birra media", "Spritz"}));
        EXPECT_EQ(count(c, "prodotti WHERE categoria_id = 7 AND iva_id <> 2"), 0);
        EXPECT_EQ(count(c, "prodotti WHERE preferito = 1"), 8);

        EXPECT_EQ(
            rows(c, "variazioni",
                 {"id", "descrizione", "prezzo_cent", "categoria_id", "ordine", "attivo"}, "id"),
            QStringList({"1|senza formaggio|0|NULL|1|1", "2|porzione piccola|0|NULL|2|1",
                         "3|+ tartufo|300|NULL|3|1", "4|senza glutine|0|NULL|4|1",
                         "5|ben cotto|0|NULL|5|1"}));
    });
}

TEST_F(FirstData, WinesWithTheirCardsAndOpeningStock) {
    read([](Conn& c) {
        EXPECT_EQ(rows(c, "vini",
                       {"prodotto_id", "produttore", "annata", "formato", "tipologia", "regione",
                        "zona", "uvaggio", "gradazione", "solfiti", "prezzo_calice_cent",
                        "costo_acquisto_cent", "scorta_minima", "ubicazione"},
                       "prodotto_id"),
                  QStringList({
                      "1000|Corte Alta|2018|NULL|Rosso|NULL|NULL|NULL|NULL|1|NULL|3000|4.0|NULL",
                      "1001|Corte Alta|2021|NULL|Rosso|NULL|NULL|NULL|NULL|1|600|1300|6.0|NULL",
                      "1002|Monte Bello|2023|NULL|Bianco|NULL|NULL|NULL|NULL|1|500|800|6.0|NULL",
                      "1003|Riva Blu|2023|NULL|Bianco|NULL|NULL|NULL|NULL|1|550|1000|6.0|NULL",
                      "1004|Colli Morenici|2023|NULL|Bianco|NULL|NULL|NULL|NULL|1|450|650|6.0|NULL",
                      "1005|Col di Vigna|NULL|NULL|Bollicine|NULL|NULL|NULL|NULL|1|500|900|12.0|"
                      "NULL",
                      "1006|Riva Blu|2024|NULL|Rosato|NULL|NULL|NULL|NULL|1|450|700|6.0|NULL",
                  }));
        // One movement for each wine, in the order of the wines' keys, brings in the stock the
        // warehouse starts with.
        EXPECT_EQ(rows(c, "movimenti_magazzino",
                       {"id", "prodotto_id", "tipo", "quantita", "causale", "documento_id", "nota"},
                       "id"),
                  QStringList({"1|1000|C|11.0|INVENTARIO|NULL|Giacenza iniziale",
                               "2|1001|C|3.0|INVENTARIO|NULL|Giacenza iniziale",
                               "3|1002|C|18.0|INVENTARIO|NULL|Giacenza iniziale",
                               "4|1003|C|9.0|INVENTARIO|NULL|Giacenza iniziale",
                               "5|1004|C|2.0|INVENTARIO|NULL|Giacenza iniziale",
                               "6|1005|C|24.0|INVENTARIO|NULL|Giacenza iniziale",
                               "7|1006|C|12.0|INVENTARIO|NULL|Giacenza iniziale"}));
        // The comparison is strict and picks two wines: 1001 has 3 against a minimum of 6, and
        // 1004 has 2 against 6. Wine 1003, with 9 against 6, stays out.
        QStringList sottoScorta;
        for (const SqlRow& r : c.select("SELECT descrizione FROM v_giacenze "
                                        "WHERE giacenza < scorta_minima ORDER BY prodotto_id"))
            sottoScorta << r.value("descrizione").toString();
        EXPECT_EQ(sottoScorta, QStringList({"Valpolicella Ripasso Superiore", "Custoza"}));
    });
}

TEST_F(FirstData, UuidsAreDistinctThirtyTwoLowerCaseHexDigits) {
    // The 33 items and 7 movements make 40 values. UNION ALL keeps duplicates, so the row count
    // stays 40 and a collision shows up in the size of the set at the end.
    const QStringList uuids = read([](Conn& c) {
        QStringList out;
        for (const SqlRow& r : c.select("SELECT uuid FROM prodotti UNION ALL "
                                        "SELECT uuid FROM movimenti_magazzino"))
            out << r.value("uuid").toString();
        return out;
    });
    ASSERT_EQ(uuids.size(), 40);
    const QRegularExpression form("^[0-9a-f]{32}$");
    for (const QString& u : uuids) EXPECT_TRUE(form.match(u).hasMatch()) << u.toStdString();
    EXPECT_EQ(QSet<QString>(uuids.begin(), uuids.end()).size(), 40);
}

// SQLite gives a new row the highest key plus one, and the last wine holds 1006, so ordinary items
// continue after the wines and not after 26.
TEST(FirstDataOnce, TheNextItemGetsKey1007AndAReopeningWritesNothing) {
    TempDb t;
    const qint64 nuovo = await(t.db->run([](Conn& c) {
        c.execute(
            "INSERT INTO prodotti (uuid, categoria_id, descrizione, iva_id) "
            "VALUES ('x', 1, 'Nuovo', 1)");
        return c.lastInsertRowId();
    }));
    EXPECT_EQ(nuovo, 1007);

    // The first object must be gone before the second opens the same folder. Assignment alone
    // would build the new one while the old one still held the file.
    t.db.reset();
    t.db = std::make_unique<TavolexDb>(
        DbConnection{DbLocation::inFolder(t.documents(), QDir::tempPath())});
    const auto counts = await(t.db->run([](Conn& c) {
        QList<QPair<QString, qint64>> out;
        for (const auto& [table, expected] : kCounts) out << qMakePair(table, count(c, table));
        return out;
    }));
    // Only prodotti may differ, 33 plus the inserted item. Had the first data been written again,
    // other counts would have grown as well.
    auto expected = kCounts;
    for (auto& [table, n] : expected)
        if (table == "prodotti") n = 34;
    EXPECT_EQ(counts, expected);
}
