/*
 * Checks the import of a price list from bytes to stored rows. The first tests call the static
 * rules that turn one cell's text into a key, an amount, allergen numbers, a course or a printer.
 * The next ones give ImportListino::leggi CSV and workbook bytes and compare the rows of cells, or
 * the refusal. The ImportTest cases need a database: anteprima turns rows into accepted records,
 * messages and counts without storing them, and importa then writes that preview as one unit.
 * Their expected ids, counts and names rest on the data a new TempDb already holds, so a change of
 * that data changes them too.
 */
#include "data/import_listino.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "data/cantina_repo.h"
#include "db/errors.h"
#include "percorsi_prova.h"
#include "support/pump.h"
#include "support/query_plans.h"
#include "support/test_db.h"

namespace tavolex {
namespace {

using test::await;
using test::settle;
using test::TempDb;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Righe = QList<QStringList>;

// A file that does not open is recorded as a failure and the function goes on, because the ASSERT
// macros need a void function. The caller then gets empty bytes, so a wrong path shows up here
// first and again in the caller's own checks.
QByteArray fixture(const QString& nome) {
    QFile file(QDir(QStringLiteral(TAVOLEX_TEST_DATA)).filePath(nome));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << nome.toStdString();
    return file.readAll();
}

// Gives back the text of the refusal, or an empty string when the file was read. An expected
// message therefore fails against a file that was accepted by mistake. Exceptions other than
// Rifiuto pass through and fail the test.
QString rifiutoDi(const QByteArray& bytes, const QString& nome) {
    try {
        ImportListino::leggi(bytes, nome);
    } catch (const Rifiuto& r) {
        return r.messaggio();
    }
    return {};
}

// ---- Pure rules ----

TEST(ImportRegole, KeyFoldingMapsOnlyTheListedAccents) {
    // Letters outside the listed accents are dropped, not replaced: "Müller ñ ç ä" loses ü, ñ, ç,
    // ä and its spaces and leaves "mller". Digits stay and points go, so "1.0" becomes "10" and
    // does not equal the key of "1".
    const QList<std::pair<QString, QString>> casi = {
        {"Nome tasto", "nometasto"},
        {"Quantità", "quantita"},
        {"Prezzo (€)", "prezzo"},
        {"ÀÁÂ èéê ìí òó ùú", "aaaeeeiioouu"},
        {"Müller ñ ç ä", "mller"},
        {"Sì", "si"},
        {"1.0", "10"},
        {"  ", ""},
        {"Frutta a guscio", "fruttaaguscio"},
    };
    // Both sides are QStrings, which the failure output may not show readably, so the source text
    // is added to the message as UTF-8.
    for (const auto& [testo, chiave] : casi)
        EXPECT_EQ(ImportListino::_chiave(testo), chiave) << testo.toStdString();
}

TEST(ImportRegole, AmountsFollowTheStrictDecimalGrammar) {
    // A comma makes the points before it grouping marks: "1.234,50" is 123450 cents. Without a
    // comma the point is the decimal mark, so "1.234" is 1.234 euros and rounds to 123. Half a
    // cent rounds up, as "0,005" gives 1. Ordinary spaces and the euro sign are dropped, but a
    // no-break space is refused, as are exponents, hexadecimal and the words for infinity and NaN.
    // Twenty nines would not fit 64 bits once turned into cents.
    const QList<std::pair<QString, std::optional<qint64>>> casi = {
        {"1.234,50", 123450},
        {"12,5", 1250},
        {"12.50 €", 1250},
        {"1.234", 123},
        {"0", 0},
        {"€ 1 000,00", 100000},
        {"0,005", 1},
        {".5", 50},
        {"-5", std::nullopt},
        {"", std::nullopt},
        {"€", std::nullopt},
        {"NaN", std::nullopt},
        {"inf", std::nullopt},
        {"Infinity", std::nullopt},
        {"0x1p3", std::nullopt},
        {"1e3", std::nullopt},
        {"1\u00a0000", std::nullopt},
        {"1,2,3", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& [testo, cent] : casi)
        EXPECT_EQ(ImportListino::_cent(testo), cent) << testo.toStdString();
    // _numero takes text that is already stripped, so a leading space refuses it. It does accept a
    // minus sign; the refusal of "-5" above belongs to _cent.
    EXPECT_EQ(ImportListino::_numero(QStringLiteral(" 5")), std::nullopt);
    EXPECT_EQ(ImportListino::_numero(QStringLiteral("-2.5")), -2.5);
}

TEST(ImportRegole, AllergenPiecesByNumberAndName) {
    // numeri holds the recognised allergens without order or repeats, ignoti the pieces left over,
    // in the order and spelling of the cell, ready to be quoted in a message.
    struct Caso {
        QString testo;
        QSet<qint64> numeri;
        QStringList ignoti;
    };
    // A hyphen separates and does not span a range: "3-12" is 3 and 12, and nothing between them.
    // "7.0" and "007" both read as 7, while 0, 15 and 20 fall outside 1 to 14 and are returned as
    // unknown. Two names of the same allergen give one number. A space splits numbers, as in "1
    // 7.0", but an unknown name of two words stays one piece.
    const QList<Caso> casi = {
        {"1, 7", {1, 7}, {}},
        {"glutine / latte", {1, 7}, {}},
        {"noci", {8}, {}},
        {"Frutta a guscio+fruttaguscio", {8}, {}},
        {"3-12", {3, 12}, {}},
        {"1 7.0; 14", {1, 7, 14}, {}},
        {"15, pepe", {}, {"15", "pepe"}},
        {"0, 007", {7}, {"0"}},
        {"2-20", {2}, {"20"}},
        {"Uovo|Lattosio\nmollusco", {3, 7, 14}, {}},
        {"", {}, {}},
        {" , ;", {}, {}},
        {"Sedano salato", {}, {"Sedano salato"}},
    };
    for (const Caso& c : casi) {
        const auto [numeri, ignoti] = ImportListino::_allergeniDa(c.testo);
        EXPECT_EQ(numeri, c.numeri) << c.testo.toStdString();
        EXPECT_EQ(ignoti, c.ignoti) << c.testo.toStdString();
    }
}

TEST(ImportRegole, CourseAndPrinterRules) {
    // "Pasta e dolci" matches words of two courses and must give 2, so the test for first courses
    // has to come before the one for desserts. "Antipasti" must stay at 1 and not be taken for a
    // pasta dish.
    const QList<std::pair<QString, qint64>> giri = {
        {"Primi piatti", 2}, {"Risotti", 2},   {"Pizze", 2},         {"Secondi di carne", 3},
        {"Pesce", 3},        {"Contorni", 3},  {"Dolci", 4},         {"Caffetteria", 4},
        {"Frutta", 4},       {"Antipasti", 1}, {"Pasta e dolci", 2},
    };
    for (const auto& [nome, giro] : giri)
        EXPECT_EQ(ImportListino::_giro(nome), giro) << nome.toStdString();

    // The printers are listed with an unrelated one first, so the choice by name cannot pass by
    // taking the head of the list. Names match whatever their case, as "Banco BAR" shows.
    const Stampante bar{.id = 2, .descrizione = "Banco BAR"};
    const Stampante cucina{.id = 3, .descrizione = "Cucina 1"};
    const Stampante altra{.id = 1, .descrizione = "Pizzeria"};
    EXPECT_EQ(ImportListino::stampante({altra, bar, cucina}, "FOOD"), 3);
    EXPECT_EQ(ImportListino::stampante({altra, bar, cucina}, "BEVERAGE"), 2);
    // Without a bar printer, drinks go to the first of the list, here "Pizzeria", and not to the
    // kitchen. With no printers there is no value, which the caller must be ready to store.
    EXPECT_EQ(ImportListino::stampante({altra, cucina}, "BEVERAGE"), 1);
    EXPECT_EQ(ImportListino::stampante({}, "FOOD"), std::nullopt);
}

TEST(ImportRegole, CellTextsOfAWorkbook) {
    // The arguments are the cell's type, its raw value and its formula. Plain numbers keep the
    // text of the file, so "7.0" and "7" stay different, but an exponent is written out: "1E2"
    // becomes "100.0".
    EXPECT_EQ(ImportListino::_testoCella("", "12.5", std::nullopt), "12.5");
    EXPECT_EQ(ImportListino::_testoCella("n", "7.0", std::nullopt), "7.0");
    EXPECT_EQ(ImportListino::_testoCella("", "7", std::nullopt), "7");
    EXPECT_EQ(ImportListino::_testoCella("", "0.1", std::nullopt), "0.1");
    EXPECT_EQ(ImportListino::_testoCella("", "1E2", std::nullopt), "100.0");
    // Booleans become the Italian words a person would type, so a ticked cell and a written "SI"
    // reach the preview as the same text.
    EXPECT_EQ(ImportListino::_testoCella("b", "1", std::nullopt), "SI");
    EXPECT_EQ(ImportListino::_testoCella("b", "0", std::nullopt), "NO");
    EXPECT_EQ(ImportListino::_testoCella("str", " testo ", std::nullopt), "testo");
    // The formula wins over the value stored beside it: the cell reads "D3*2" and not 25. A
    // formula in a price column is thus not taken as a number.
    EXPECT_EQ(ImportListino::_testoCella("", "25", QStringLiteral("D3*2")), "D3*2");
}

// ---- Reading ----

TEST(ImportLettura, CsvQuotesSeparatorsAndLineNumbers) {
    // Four fields come from this line. Spaces around a field go, a doubled quote inside quotes
    // becomes one, and a separator inside quotes is text. Quotes in the middle of a field are
    // removed, so x"y"z gives xyz. The separator at the end opens a last, empty field.
    EXPECT_THAT(ImportListino::_campiCsv(QStringLiteral(" a ;\"b;\"\"c\"\"\" ; x\"y\"z ;"),
                                         QLatin1Char(';')),
                ElementsAre("a", "b;\"c\"", "xyz", ""));

    // The upper-case ending also checks that the choice of the CSV reader does not depend on the
    // case of the file name.
    const Righe puntoEVirgola =
        ImportListino::leggi(fixture("listino_puntoevirgola.csv"), "Listino.CSV");
    ASSERT_EQ(puntoEVirgola.size(), 6);  // the blank line is dropped
    EXPECT_THAT(puntoEVirgola.at(1),
                ElementsAre("", "Primi", "Spaghetti \"alla chitarra\"; al pomodoro", "12,50", "10%",
                            "1, 7"));

    // Here the comma is the separator, yet "Acqua, naturale" and "5,00" contain it and must come
    // back whole. The point in "2.50" is left as it is, since the reader does not interpret
    // amounts.
    const Righe virgola = ImportListino::leggi(fixture("listino_virgola_bom.csv"), "l.csv");
    ASSERT_EQ(virgola.size(), 3);
    EXPECT_THAT(virgola.at(0), ElementsAre("Categoria", "Descrizione", "Prezzo", "IVA"));
    EXPECT_THAT(virgola.at(1), ElementsAre("Bevande", "Acqua, naturale", "2.50", "10"));
    EXPECT_THAT(virgola.at(2), ElementsAre("Bevande", "Spritz", "5,00", "22%"));

    // As many of each: ";". A lone CR does not end a line.
    EXPECT_THAT(ImportListino::leggi("a,b;c\rd\n", "x.csv"),
                ElementsAre(QStringList{"a,b", "c\rd"}));
    // A byte order mark followed by blank lines, one holding a space and one ending in CR LF,
    // leaves no rows at all. The preview reports such a result as an empty sheet.
    EXPECT_THAT(ImportListino::leggi("\xef\xbb\xbf\n \n\r\n", "x.csv"), IsEmpty());
}

TEST(ImportLettura, CsvIsUtf8WhenItCanBeAndWindows1252Otherwise) {
    struct Caso {
        const char* nome;
        QByteArray bytes;
        QStringList celle;
    };
    // The first two cases hold the same text in two encodings and must give equal cells. In the
    // third, 0x81 and 0x8D have no character in Windows-1252 and are kept as the code points of
    // the same value. In the last, 0xC3 opens a two-byte UTF-8 sequence that the file ends without
    // completing, so the bytes are read as Windows-1252 and give "Ã".
    const QList<Caso> casi = {
        {"UTF-8", "Caff\xc3\xa8;\xe2\x82\xac 1,20\n", {"Caffè", "€ 1,20"}},
        {"Windows-1252", "Caff\xe8;\x80 1,20\n", {"Caffè", "€ 1,20"}},
        {"its quotes, dashes and undefined codes",
         "\x93Spritz\x94 \x96 Aperol;\x81\x8d\n",
         {"“Spritz” – Aperol", QStringLiteral("\x81\x8d")}},
        {"a sequence cut at the end is no UTF-8", "Tiramis\xc3", {"TiramisÃ"}},
    };
    for (const Caso& k : casi)
        EXPECT_THAT(ImportListino::leggi(k.bytes, "x.csv"), ElementsAre(k.celle)) << k.nome;
}

TEST(ImportLettura, WorkbookFirstSheetSparseRowsAndCellKinds) {
    const Righe righe = ImportListino::leggi(fixture("listino.xlsx"), "listino.xlsx");
    // Blank rows are kept as empty lists, where the CSV reader drops them. The index plus one
    // therefore stays the row number seen in the spreadsheet, which the preview's messages quote.
    ASSERT_EQ(righe.size(), 6);
    EXPECT_THAT(righe.at(0), ElementsAre("Tipologia", "Categoria", "Descrizione", "Prezzo (€)",
                                         "IVA", "Preferito", "Note"));
    EXPECT_THAT(righe.at(1), IsEmpty());
    EXPECT_THAT(righe.at(2),
                ElementsAre("Food", "Primi piatti", "Carbonara", "12.5", "10", "SI", "D3*2"));
    // This row ends one cell before the header does: rows are not padded to the same width, so
    // code that reads a column must check the length first.
    EXPECT_THAT(righe.at(3), ElementsAre("Food", "Dolci", "Tiramisù", "7", "0.1", "NO"));
    EXPECT_THAT(righe.at(4), IsEmpty());
    // Cells missing before a filled one are put in as empty text, so "3" still stands under the
    // fourth heading. Without them the price would slide into another column.
    EXPECT_THAT(righe.at(5), ElementsAre("", "Bevande", "", "3"));
}

TEST(ImportLettura, HostileFilesEndInAMessage) {
    // The refusals share a few texts, so a damaged archive, a broken link inside it and a row
    // number too far down look the same to the user. Data that would unpack too large has a
    // message of its own.
    const QString nonLeggibile = QStringLiteral("Il file non è un foglio di calcolo leggibile.");
    const QString bomba =
        QStringLiteral("Il file contiene dati compressi troppo grandi: non lo apro.");
    const QList<std::pair<QString, QString>> casi = {
        {"fuzz_import/non_zip.xlsx", nonLeggibile},
        {"fuzz_import/bomba.xlsx", bomba},
        {"fuzz_import/rapporto.xlsx", bomba},
        {"fuzz_import/entita.xlsx", nonLeggibile},
        {"fuzz_import/rotto.xlsx", nonLeggibile},
        {"fuzz_import/senza_legame.xlsx", nonLeggibile},
        {"fuzz_import/riga_lontana.xlsx", nonLeggibile},
        {"fuzz_import/molte_colonne.xlsx", QStringLiteral("Il foglio è troppo grande.")},
    };
    for (const auto& [nome, messaggio] : casi)
        EXPECT_EQ(rifiutoDi(fixture(nome), nome), messaggio) << nome.toStdString();
    // Zero bytes are refused as an unreadable workbook, while a CSV of blank lines is read as a
    // sheet without rows.
    EXPECT_EQ(rifiutoDi(QByteArray(), "vuoto.xlsx"), nonLeggibile);
    // The limit is 20 * 1024 * 1024 = 20971520 bytes, and this input is one byte longer. Being
    // plain letters, it could not be refused for any other reason as a CSV.
    EXPECT_EQ(rifiutoDi(QByteArray(20 * 1024 * 1024 + 1, 'a'), "grande.csv"),
              QStringLiteral("Il file è troppo grande: al massimo 20 MB."));
    // The same size under a workbook name must fail for its size, although these bytes are not an
    // archive either. The size is therefore checked before the content, and the separate type lets
    // a caller tell this case apart.
    EXPECT_THROW(ImportListino::leggi(QByteArray(20 * 1024 * 1024 + 1, 'a'), "grande.xlsx"),
                 FileTroppoGrande);
    // A workbook without sheets is well formed, so it gives no rows instead of a refusal.
    EXPECT_THAT(ImportListino::leggi(fixture("fuzz_import/senza_fogli.xlsx"), "x.xlsx"), IsEmpty());
}

// Every file of the saved corpus reads or ends in a message, under the
// sanitizers in CI.
TEST(ImportLettura, ReplaysTheSavedCorpus) {
    const QDir cartella(QDir(QStringLiteral(TAVOLEX_TEST_DATA)).filePath("fuzz_import"));
    const QStringList nomi = cartella.entryList(QDir::Files);
    // With a wrong folder the loop would run zero times and the test would pass without having
    // read anything.
    ASSERT_FALSE(nomi.isEmpty());
    for (const QString& nome : nomi) {
        QFile file(cartella.filePath(nome));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The ending of the name selects the reader, so the same bytes go once under their own
        // name and once to each of the two readers. Archives thus reach the CSV code, and text
        // reaches the workbook code.
        for (const QString& comeNome : {nome, QStringLiteral("x.csv"), QStringLiteral("x.xlsx")}) {
            try {
                // The rows are ignored, since what counts is how the call ends. A refusal is fine;
                // an exception of another type leaves the loop and fails the test.
                ImportListino::leggi(bytes, comeNome);
            } catch (const Rifiuto&) {
            }
        }
    }
}

// ---- Preview and import ----

struct ImportTest : ::testing::Test {
    // Declared first because the repositories below take references to its database. Members are
    // destroyed in reverse order, so the database goes last.
    TempDb t;
    // Shared with the repository and the importer, so both see the same date. It ends up in the
    // note of the stock movements, "import da foglio (2025-06-03)".
    std::shared_ptr<FixedClock> orologio =
        std::make_shared<FixedClock>(QDateTime(QDate(2025, 6, 3), QTime(23, 30)));
    ListinoRepo listino{*t.db, orologio};
    ImportListino import{*t.db, listino, orologio};
    CantinaRepo cantina{*t.db};

    // GoogleTest calls this before it destroys the fixture, so the database and the repositories
    // still exist while pending work settles.
    void TearDown() override { settle(*t.db); }

    AnteprimaImport anteprima(const Righe& righe) { return await(import.anteprima(righe)); }

    // Writes the five tables an import can touch as text, one line per row, so that a single
    // comparison shows whether anything changed. The ORDER BY clauses are needed because SQLite
    // promises no row order without them.
    QString statoListino() {
        return await(t.db->run([](Conn& c) {
            QStringList out;
            for (const char* sql :
                 {"SELECT * FROM categorie ORDER BY id", "SELECT * FROM prodotti ORDER BY id",
                  "SELECT * FROM vini ORDER BY prodotto_id",
                  "SELECT * FROM prodotti_allergeni ORDER BY 1, 2",
                  "SELECT * FROM movimenti_magazzino ORDER BY id"})
                for (const SqlRow& r : c.select(QString::fromLatin1(sql))) {
                    // The column name goes with its value, so a value that moved from one column
                    // to another also makes the texts differ.
                    QStringList campi;
                    for (auto it = r.begin(); it != r.end(); ++it)
                        campi << it.key() + QLatin1Char('=') + it.value().toString();
                    out << campi.join(QLatin1Char(','));
                }
            return out.join('\n');
        }));
    }

    // The repository's search also finds longer names that contain the text, so the exact
    // description is picked from its results. The result is empty when the category has no such
    // product.
    std::optional<ProdottoScheda> prodotto(qint64 categoria, const QString& descrizione) {
        for (const ProdottoScheda& p :
             await(t.db->run([&](Conn& c) { return listino.prodotti(c, categoria, descrizione); })))
            if (p.prodotto.descrizione == descrizione) return p;
        return std::nullopt;
    }
};

TEST_F(ImportTest, EmptySheetsAndMissingColumns) {
    // No rows at all is worth a message, while a header alone is a valid sheet with nothing to
    // import.
    EXPECT_THAT(anteprima({}).avvisi, ElementsAre("Il foglio è vuoto."));
    const AnteprimaImport soloIntestazione = anteprima({{"Categoria", "Descrizione", "Prezzo"}});
    EXPECT_THAT(soloIntestazione.avvisi, IsEmpty());
    EXPECT_THAT(soloIntestazione.righe, IsEmpty());

    // "Prezzo calice" must not pass for "prezzo": headings are matched whole. "Nome" is accepted
    // for the description, as it is not listed among the missing ones. The row below is not
    // examined once a column is missing.
    const AnteprimaImport mancanti = anteprima({{"Prezzo calice", "Nome"}, {"3", "Spritz"}});
    EXPECT_THAT(mancanti.righe, IsEmpty());
    EXPECT_THAT(
        mancanti.avvisi,
        ElementsAre("Mancano le colonne: categoria, prezzo. La prima riga deve avere i nomi "
                    "delle colonne (Tipologia, Categoria, Descrizione, Prezzo, IVA…)."));
}

TEST_F(ImportTest, WorkbookRowsKeepTheirNumbersInMessages) {
    const AnteprimaImport a =
        anteprima(ImportListino::leggi(fixture("listino.xlsx"), "listino.xlsx"));
    // The sixth row of the workbook has a category and a price but no description. The two empty
    // rows before it give no message, yet they count in the number.
    EXPECT_THAT(a.avvisi, ElementsAre("Riga 6: manca la descrizione."));
    ASSERT_EQ(a.righe.size(), 2);
    EXPECT_EQ(a.righe[0].prezzoCent, 1250);
    EXPECT_TRUE(a.righe[0].preferito);
    EXPECT_EQ(a.righe[1].descrizione, "Tiramisù");
    // The cell holds "0.1", the way a spreadsheet stores 10%. It is read as a fraction and becomes
    // 1000 basis points.
    EXPECT_EQ(a.righe[1].ivaBp, 1000);
    EXPECT_FALSE(a.righe[1].preferito);
    // Tiramisù is already stored under "Dolci", so it counts as an update. "Primi piatti" differs
    // from the stored "Primi" and becomes a new category with Carbonara in it.
    EXPECT_EQ(a.nuovi, 1);
    EXPECT_EQ(a.aggiornati, 1);
    EXPECT_THAT(a.nuoveCategorie, ElementsAre("Food · Primi piatti"));
}

TEST_F(ImportTest, RowMessagesOnePerRowInOrder) {
    // Row 1 is the header, so the blank row is row 2 and passes without a message. The heading
    // "Descrizione" appears twice and the first column wins: row 3 has its text in the second and
    // is still refused. Rows with several empty cells get one message, for the first rule they
    // break. In row 8 a VAT of "1" is a fraction and means 100%, while "5,5%" in row 9 is taken as
    // written.
    const Righe righe = {
        {"Tipologia", "Categoria", "Descrizione", "Descrizione", "Prezzo (€)", "IVA", "Allergeni",
         "Produttore", "Bottiglie"},
        {"", "", "", "", "", "", "", "", ""},
        {"Food", "Primi", "", "x", "10", "", "", "", ""},
        {"Food", "", "Bigoli", "", "10", "", "", "", ""},
        {"Food", "Primi", "Bigoli", "", "-5", "", "", "", ""},
        {"Drink", "Primi", "Bigoli", "", "5", "", "", "", ""},
        {"", "Primi", "Gnocchi", "", "5", "abc", "", "", ""},
        {"", "Primi", "Gnocchi", "", "5", "1", "", "", ""},
        {"", "Primi", "Gnocchi", "", "5", "5,5%", "", "", ""},
        {"", "Primi", "Gnocchi", "", "5", "NaN", "", "", ""},
        {"", "Primi", "Gnocchi", "", "5", "22", "15, pepe", "", ""},
        {"", "Vini", "Amarone", "", "65", "22", "", "X", "-1"},
        {"", "Primi", "Gnocchi", "", "5", "", "", "", ""},
    };
    const AnteprimaImport a = anteprima(righe);
    EXPECT_THAT(
        a.avvisi,
        ElementsAre("Riga 3: manca la descrizione.", "Riga 4 (Bigoli): manca la categoria.",
                    "Riga 5 (Bigoli): prezzo mancante o non valido.",
                    "Riga 6 (Bigoli): tipologia \"Drink\" non riconosciuta (Food o Beverage).",
                    "Riga 7 (Gnocchi): IVA \"abc\" non valida.",
                    "Riga 8 (Gnocchi): IVA 100.0% non presente tra i codici IVA.",
                    "Riga 9 (Gnocchi): IVA 5.5% non presente tra i codici IVA.",
                    "Riga 10 (Gnocchi): IVA \"NaN\" non valida.",
                    "Riga 11 (Gnocchi): allergeni non riconosciuti: 15, pepe (scrivi i numeri da 1 "
                    "a 14 o i nomi, es. \"1, 7\" o \"glutine, latte\").",
                    "Riga 12 (Amarone): le bottiglie contate non possono essere negative."));
    // The last row is the sole survivor. The refused Gnocchi rows before it do not make it a
    // repeated one, so no such message appears in the list above.
    ASSERT_EQ(a.righe.size(), 1);
    EXPECT_EQ(a.righe.at(0).descrizione, "Gnocchi");
    // An empty VAT cell takes 10%. An empty cell under a present allergen column gives an empty
    // set, which is a value: it differs from the missing value of a sheet without that column.
    EXPECT_EQ(a.righe.at(0).ivaBp, 1000);
    EXPECT_EQ(a.righe.at(0).allergeni, QSet<qint64>{});
}

// The import keeps its own reader, and the printers' limit.
TEST_F(ImportTest, PricesAboveWhatThePrinterCarriesRefuseTheirRow) {
    // The limit is 999999999 cents. Amarone sits on it in both columns, written once with Italian
    // and once with English marks; Barolo is one cent over. Soave's price still fits 64 bits, so
    // it is called too high and not unreadable.
    const Righe righe = {
        {"Categoria", "Descrizione", "Prezzo", "Prezzo calice"},
        {"Vini", "Amarone", "9.999.999,99", "9999999.99"},
        {"Vini", "Barolo", "10.000.000,00", ""},
        {"Vini", "Brunello", "50", "10000000"},
        {"Vini", "Soave", "99999999999", ""},
    };
    const AnteprimaImport a = anteprima(righe);
    EXPECT_THAT(a.avvisi,
                ElementsAre("Riga 3 (Barolo): prezzo troppo alto: al massimo 9.999.999,99 \u20AC.",
                            "Riga 4 (Brunello): prezzo calice troppo alto: al massimo "
                            "9.999.999,99 \u20AC.",
                            "Riga 5 (Soave): prezzo troppo alto: al massimo 9.999.999,99 \u20AC."));
    ASSERT_EQ(a.righe.size(), 1);
    EXPECT_EQ(a.righe.at(0).prezzoCent, 999'999'999);
    ASSERT_TRUE(a.righe.at(0).vino.has_value());
    EXPECT_EQ(a.righe.at(0).vino->prezzoCaliceCent, 999'999'999);
    // The accepted row is stored as well, to show that the preview and the repository agree on the
    // highest price. The sum of the two counts keeps the check free of whether this wine was
    // already there.
    const EsitoImport esito = await(import.importa(a));
    EXPECT_EQ(esito.creati + esito.aggiornati, 1);
}

// A wine's purchase cost is an amount the wine card takes only up to the
// same limit: above it the row is refused, not stored for the card to refuse.
TEST_F(ImportTest, AWinesCostAboveTheLimitRefusesItsRow) {
    const Righe righe = {
        {"Categoria", "Descrizione", "Prezzo", "Vino", "Costo acquisto"},
        {"Vini", "Amarone", "45", "si", "9.999.999,99"},
        {"Vini", "Barolo", "60", "si", "10.000.000,00"},
    };
    const AnteprimaImport a = anteprima(righe);
    EXPECT_THAT(a.avvisi, ElementsAre("Riga 3 (Barolo): costo d'acquisto troppo alto: al massimo "
                                      "9.999.999,99 \u20AC."));
    ASSERT_EQ(a.righe.size(), 1);
    // The wine data must exist before the cost is read, since dereferencing an empty optional is
    // undefined.
    ASSERT_TRUE(a.righe.at(0).vino.has_value());
    EXPECT_EQ(a.righe.at(0).vino->costoAcquistoCent, 999'999'999);
}

TEST_F(ImportTest, VatTextsAndKinds) {
    // "22" and "0,22" mean the same rate: 0.22 is read as a fraction and 22 as a percentage. The
    // space in "4 %" does no harm, and an empty cell falls back on 1000 basis points.
    const QList<std::pair<QString, qint64>> iva = {{"22", 2200},   {"22%", 2200}, {"0,22", 2200},
                                                   {"22,0", 2200}, {"", 1000},    {"4 %", 400}};
    for (const auto& [testo, bp] : iva) {
        const AnteprimaImport a =
            anteprima({{"Categoria", "Descrizione", "Prezzo", "IVA"}, {"Primi", "X", "1", testo}});
        ASSERT_EQ(a.righe.size(), 1) << testo.toStdString();
        EXPECT_EQ(a.righe.at(0).ivaBp, bp) << testo.toStdString();
    }
    // The category "Nuova" is not stored, so the kind can come from this cell alone. Single
    // letters and words in any case are accepted.
    const QList<std::pair<QString, QString>> tipi = {
        {"food", "FOOD"},    {"Cucina", "FOOD"},      {"F", "FOOD"},        {"Cibo", "FOOD"},
        {"Bar", "BEVERAGE"}, {"BEVANDE", "BEVERAGE"}, {"vino", "BEVERAGE"}, {"b", "BEVERAGE"}};
    for (const auto& [testo, tipo] : tipi) {
        const AnteprimaImport a =
            anteprima({{"Tipo", "Categoria", "Descrizione", "Prezzo"}, {testo, "Nuova", "X", "1"}});
        ASSERT_EQ(a.righe.size(), 1) << testo.toStdString();
        EXPECT_EQ(a.righe.at(0).tipo, tipo) << testo.toStdString();
    }
}

TEST_F(ImportTest, WineColumnsKindAndYesWords) {
    // Row A says "no" and is not a wine despite its producer. Row B says nothing, and its filled
    // columns make it one. In row D "abc" and "tre" cannot be read, yet the row is accepted
    // without a year or a count.
    const Righe righe = {
        {"Tipologia", "Categoria", "Descrizione", "Prezzo", "Vino", "Produttore", "Annata",
         "Prezzo calice", "Scorta", "Giacenza", "Preferito"},
        {"Beverage", "Vini", "A", "20", "no", "Corte", "", "", "", "", "Sì"},
        {"", "Vini", "B", "20", "", "Corte", "2019.0", "4,50", "3,5", "6", "1.0"},
        {"Food", "Vini", "C", "20", "", "Corte", "", "", "", "", "x"},
        {"", "Nuova cantina", "D", "20", "", "", "abc", "", "", "tre", ""},
        {"", "Nuova", "E", "20", "", "", "", "", "", "", ""},
    };
    const AnteprimaImport a = anteprima(righe);
    ASSERT_EQ(a.righe.size(), 5);
    EXPECT_EQ(a.righe[0].vino, std::nullopt);
    EXPECT_TRUE(a.righe[0].preferito);
    EXPECT_EQ(
        a.righe[1].vino,
        (DatiVino{
            .produttore = "Corte", .annata = 2019, .prezzoCaliceCent = 450, .scortaMinima = 3.5}));
    // The count of bottles is kept beside the wine data and not inside it, because it becomes a
    // stock movement and not a column of the card.
    EXPECT_EQ(a.righe[1].giacenza, 6.0);
    // The cell holds "1.0", which is not one of the accepted words for yes.
    EXPECT_FALSE(a.righe[1].preferito);
    // The stored "Vini" category is BEVERAGE, yet the kind cell decides: not a wine.
    EXPECT_EQ(a.righe[2].tipo, "FOOD");
    EXPECT_EQ(a.righe[2].categoria, "Vini");
    EXPECT_EQ(a.righe[2].vino, std::nullopt);
    // Filled wine columns make a new category BEVERAGE and the row a wine.
    EXPECT_EQ(a.righe[3].tipo, "BEVERAGE");
    // "abc" counts as a filled cell and makes the row a wine, but no year can be read from it, so
    // the wine data is empty and still present.
    EXPECT_EQ(a.righe[3].vino, DatiVino{});
    EXPECT_EQ(a.righe[3].giacenza, std::nullopt);
    EXPECT_EQ(a.righe[4].tipo, "FOOD");
    // These columns are missing from the sheet, so the fields stay without a value, which a
    // product save takes as "keep what is stored".
    EXPECT_EQ(a.righe[4].allergeni, std::nullopt);
    EXPECT_EQ(a.righe[4].ingredienti, std::nullopt);
}

TEST_F(ImportTest, RepeatedRowsAndCountsFromStoredData) {
    // Categories and descriptions are compared by folded key: "primi" finds "Primi", and "Pizzè"
    // with "margherita" repeats the "Pizze" and "Margherita" of row 3.
    const Righe righe = {
        {"Categoria", "Descrizione", "Prezzo"},
        {"primi", "RISOTTO ALL'AMARONE", "17"},
        {"Pizze", "Margherita", "7"},
        {"Pizze", "Diavola", "8"},
        {"Primi", "Nuovo primo", "9"},
        {"Pizzè", "margherita", "7,5"},
        {"Bibite", "Chinotto", "3"},
    };
    const AnteprimaImport a = anteprima(righe);
    EXPECT_THAT(a.avvisi, ElementsAre("Riga 6 (margherita): ripetuta nel foglio, vale l'ultima."));
    ASSERT_EQ(a.righe.size(), 5);
    EXPECT_EQ(a.righe[0].categoria, "Primi");  // the stored name
    // The repeated row takes the place of the first one, between the risotto and Diavola, but
    // brings its own spelling and price.
    EXPECT_EQ(a.righe[1].descrizione, "margherita");
    EXPECT_EQ(a.righe[1].prezzoCent, 750);
    EXPECT_EQ(a.aggiornati, 1);
    EXPECT_EQ(a.nuovi, 4);
    // "Pizze" and "Pizzè" share a key and are announced once, under the spelling of the later row.
    // Without a kind or wine columns, a new category is Food.
    EXPECT_THAT(a.nuoveCategorie, ElementsAre("Food · Pizzè", "Food · Bibite"));
}

TEST_F(ImportTest, ImportAppliesThenTheSameSheetOnlyUpdates) {
    // Prepares values that the sheet leaves blank or does not have, so that the checks after the
    // import can tell what is kept from what is changed.
    await(t.db->run([&](Conn& c) {
        c.execute(QStringLiteral(
            "UPDATE prodotti SET attivo = 0, descrizione_breve = 'Ama' WHERE id = 1000"));
    }));
    const Righe righe = {
        {"Tipologia", "Categoria", "Descrizione", "Prezzo", "IVA", "Nome tasto", "Preferito",
         "Allergeni", "Ingredienti", "Bottiglie"},
        {"Food", "Primi piatti", "Carbonara", "12,50", "10", "Carbo", "si", "1, uovo", "uova", ""},
        {"Food", "Primi piatti", "Amatriciana", "11", "", "", "", "", "", ""},
        {"", "Vini", "Amarone della Valpolicella Classico", "70", "22", "", "", "", "", ""},
        {"", "Vini", "Lugana", "28", "22", "", "", "", "", "9"},
        {"", "Vini", "Soave Classico", "24", "22", "", "", "", "", "20"},
        {"", "Bevande", "Caffè", "1,60", "", "", "no", "", "", ""},
    };
    const AnteprimaImport a = anteprima(righe);
    ASSERT_THAT(a.avvisi, IsEmpty());
    EXPECT_EQ(a.nuovi, 2);
    EXPECT_EQ(a.aggiornati, 4);

    // Two rows carry a count but one movement is written: a count equal to the stock needs none.
    EXPECT_EQ(await(import.importa(a)),
              (EsitoImport{.creati = 2, .aggiornati = 4, .categorie = 1, .giacenze = 1}));
    const QList<Categoria> categorie = await(listino.tutteLeCategorie());
    const auto primi = std::find_if(categorie.begin(), categorie.end(), [](const Categoria& c) {
        return c.descrizione == "Primi piatti";
    });
    ASSERT_NE(primi, categorie.end());
    // The new category gets its course from its name through _giro, where first courses are 2. Its
    // order number is 6 because the stored Food categories end at 5.
    EXPECT_EQ(primi->giroDefault, 2);
    EXPECT_EQ(primi->stampanteId, 1);
    EXPECT_EQ(primi->tipo, "FOOD");
    EXPECT_EQ(primi->ordine, 6);

    const std::optional<ProdottoScheda> carbonara = prodotto(primi->id, "Carbonara");
    ASSERT_TRUE(carbonara);
    EXPECT_EQ(carbonara->prodotto.descrizioneBreve, "Carbo");
    EXPECT_EQ(carbonara->prodotto.preferito, 1);
    EXPECT_EQ(carbonara->prodotto.ingredienti, "uova");
    // "1, uovo" mixes a number and a name and is stored as 1 and 3.
    EXPECT_EQ(await(listino.info(carbonara->prodotto.id)).allergeni, (QList<qint64>{1, 3}));

    // The wine card, the short name and the stored favourite flag are kept;
    // an inactive product becomes active.
    const std::optional<ProdottoScheda> amarone =
        prodotto(7, "Amarone della Valpolicella Classico");
    ASSERT_TRUE(amarone && amarone->vino);
    EXPECT_EQ(amarone->vino->produttore, "Corte Alta");
    EXPECT_EQ(amarone->prodotto.descrizioneBreve, "Ama");
    EXPECT_EQ(amarone->prodotto.attivo, 1);
    EXPECT_EQ(amarone->prodotto.prezzoCent, 7000);
    EXPECT_EQ(amarone->prodotto.ivaId, 2);
    // The sheet says "no" for this product, yet the stored flag stays at 1: an update does not
    // take a favourite away.
    EXPECT_EQ(prodotto(6, "Caffè")->prodotto.preferito, 1);
    EXPECT_EQ(await(cantina.giacenza(1002)), 20.0);
    const QList<MovimentoVista> movimenti =
        await(t.db->run([&](Conn& c) { return cantina.movimenti(c, 1002); }));
    EXPECT_TRUE(std::any_of(movimenti.begin(), movimenti.end(), [](const MovimentoVista& m) {
        return m.movimento.nota == "import da foglio (2025-06-03)";
    }));

    // The same rows are previewed again against the data just written, so the two new products and
    // their category are now found. A second import must then write no further stock movement.
    const AnteprimaImport ancora = anteprima(righe);
    EXPECT_EQ(ancora.nuovi, 0);
    EXPECT_EQ(ancora.aggiornati, 6);
    EXPECT_THAT(ancora.nuoveCategorie, IsEmpty());
    EXPECT_EQ(await(import.importa(ancora)),
              (EsitoImport{.creati = 0, .aggiornati = 6, .categorie = 0, .giacenze = 0}));
}

TEST_F(ImportTest, AFailingRowRollsTheWholeImportBack) {
    const AnteprimaImport a = anteprima({{"Categoria", "Descrizione", "Prezzo", "IVA"},
                                         {"Pizze", "Margherita", "7", "10"},
                                         {"Primi", "Gnocchi di malga", "14", "22"},
                                         {"Vini", "Lugana", "30", "22"}});
    ASSERT_EQ(a.righe.size(), 3);
    const QString prima = statoListino();

    // A negative count the preview did not see (a preview made elsewhere).
    AnteprimaImport negativa = a;
    // The changed row is the second. Margherita and her new category "Pizze" come before it, so an
    // unchanged dump shows that the rows ahead of the failure are undone too.
    negativa.righe[1].giacenza = -2;
    EXPECT_EQ(test::messaggioRifiuto(import.importa(negativa)),
              "Le bottiglie contate non possono essere negative.");
    EXPECT_EQ(statoListino(), prima);

    // A rate whose code was switched off between preview and import.
    await(t.db->run([](Conn& c) {
        c.execute(QStringLiteral("UPDATE codici_iva SET attivo = 0 WHERE id = 2"));
    }));
    // Taken again so that the comparison starts from the state right before the second attempt.
    const QString senzaCodice = statoListino();
    // The preview carries the rate and not the id of its code, so the import looks the code up
    // anew and finds none at 22%. Margherita, at 10%, is still valid, hence the message names the
    // second row.
    EXPECT_EQ(test::messaggioRifiuto(import.importa(a)),
              "IVA 22.0% non presente tra i codici IVA (Gnocchi di malga).");
    EXPECT_EQ(statoListino(), senzaCodice);
}

TEST_F(ImportTest, StatementsNeverReadTheHistoryWhole) {
    // Made before the recording starts. A stored wine and a new one in a new category both carry a
    // count, so the import goes through updates, inserts and stock in one run.
    const AnteprimaImport a = anteprima({{"Categoria", "Descrizione", "Prezzo", "Giacenza"},
                                         {"Vini", "Lugana", "30", "4"},
                                         {"Nuovi vini", "Pinot", "30", "2"}});
    test::PianiRegistrati piani;
    anteprima({{"Categoria", "Descrizione", "Prezzo"}, {"Primi", "X", "1"}});
    await(import.importa(a));
    // Stops the recording before the list is examined, so that it covers just the short preview
    // and the import above.
    piani.ferma();
    EXPECT_THAT(piani.letture(), IsEmpty());
}

}  // namespace
}  // namespace tavolex
