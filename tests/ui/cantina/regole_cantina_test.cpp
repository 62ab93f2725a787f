/*
 * Checks the wine cellar rules as plain functions over values, with no window and no database. The
 * vino helper builds a record from the few fields these tests vary, and chiavi turns a returned
 * list into product ids, so a single comparison covers both which wines came back and their order.
 * The three rules with the most numeric edges run as tables, and the text streamed after the
 * expectation names the row that failed. No state is shared between the tests, so they can run
 * alone or in any order.
 */
#include "screens/cantina/regole_cantina.h"

#include <gtest/gtest.h>

using namespace tavolex;
using namespace tavolex::ui;

namespace {

// The id goes into both prodotto.id and vino.prodottoId, so the two halves of the record agree.
// The defaults describe a wine with no minimum stock, type, producer or vintage, which lets a test
// spell out just what it varies.
VinoCantina vino(qint64 id, const QString& nome, double giacenza, double minimo = 0,
                 std::optional<QString> tipologia = std::nullopt,
                 std::optional<QString> produttore = std::nullopt,
                 std::optional<qint64> annata = std::nullopt) {
    VinoCantina v;
    v.prodotto.id = id;
    v.prodotto.descrizione = nome;
    v.vino.prodottoId = id;
    v.vino.scortaMinima = minimo;
    v.vino.tipologia = std::move(tipologia);
    v.vino.produttore = std::move(produttore);
    v.vino.annata = annata;
    v.giacenza = giacenza;
    return v;
}

// Keeps the order of the list, so a rule that returned the right wines in the wrong order would
// fail too.
QList<qint64> chiavi(const QList<VinoCantina>& vini) {
    QList<qint64> out;
    for (const VinoCantina& v : vini) out << v.prodotto.id;
    return out;
}

TEST(RegoleCantina, BelowStockNeedsAMinimumAndAStockUnderIt) {
    // Stock equal to the minimum is not below it. The comparison also needs a tolerance: 6 - 1e-10
    // is less than 6 as a double and must not be flagged, while 5.99 must be.
    const struct {
        double giacenza;
        double minimo;
        bool sotto;
    } casi[] = {
        {5, 6, true},
        {6, 6, false},
        {-2, 0, false},   // no minimum never flags
        {-2, 1, true},    // a negative stock with a minimum does
        {0, 0.5, true},
        {6 - 1e-10, 6, false},  // a sum of reals a hair under the minimum
        {5.99, 6, true},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(cantina::sottoScorta(vino(1, "A", c.giacenza, c.minimo)), c.sotto)
            << c.giacenza << " / " << c.minimo;
    }
}

TEST(RegoleCantina, SubtitleJoinsWhatIsPresent) {
    // The text runs producer, vintage, type, whatever order the fields were given in.
    EXPECT_EQ(cantina::sotto(vino(1, "A", 0, 0, "Rosso", "Conterno", 2019)),
              QStringLiteral("Conterno · 2019 · Rosso"));
    // A vintage of 0, or -1 below, counts as absent, and a missing part leaves no separator
    // behind.
    EXPECT_EQ(cantina::sotto(vino(1, "A", 0, 0, std::nullopt, "Conterno", 0)),
              QStringLiteral("Conterno"));
    EXPECT_EQ(cantina::sotto(vino(1, "A", 0, 0, "Bianco", std::nullopt, -1)),
              QStringLiteral("Bianco"));
    EXPECT_EQ(cantina::sotto(vino(1, "A", 0)), QString());
}

TEST(RegoleCantina, ValueIsStrictAndSingleStepsAreClamped) {
    EXPECT_EQ(cantina::valore(QStringLiteral(" 2,5 ")), 2.5);
    EXPECT_EQ(cantina::valore(QStringLiteral("inf")), std::nullopt);
    EXPECT_EQ(cantina::valore(QStringLiteral("nan")), std::nullopt);
    EXPECT_EQ(cantina::valore(QStringLiteral("1e2")), std::nullopt);
    EXPECT_EQ(cantina::valore(QStringLiteral("abc")), std::nullopt);

    // The step is added first and the result then held within 0 and 99999: "120000" + 1 gives
    // 99999, "-4" + 1 is -3 and gives 0. Empty or unreadable text counts as 0, so "" + 1 is 1.
    // Fractions survive the step, as in 2,5 to 3,5.
    const struct {
        const char* testo;
        int passo;
        const char* atteso;
    } passi[] = {
        {"0", -1, "0"},         {"99999", 1, "99999"}, {"1", 1, "2"},
        {"", 1, "1"},           {"x", -1, "0"},        {"2,5", 1, "3,5"},
        {"120000", 1, "99999"}, {"-4", 1, "0"},        {"0,25", -1, "0"},
    };
    for (const auto& p : passi) {
        EXPECT_EQ(cantina::passo(QString::fromUtf8(p.testo), p.passo), QString::fromUtf8(p.atteso))
            << p.testo << " " << p.passo;
    }

    // The flag decides whether zero is acceptable; a negative or missing value is refused even
    // with it set.
    EXPECT_TRUE(cantina::accettabile(0.5, false));
    EXPECT_FALSE(cantina::accettabile(0.0, false));
    EXPECT_TRUE(cantina::accettabile(0.0, true));
    EXPECT_FALSE(cantina::accettabile(-1.0, true));
    EXPECT_FALSE(cantina::accettabile(std::nullopt, true));
}

TEST(RegoleCantina, InventoryStartsAtTheRoundedStock) {
    // Halves go up, so 10.5 starts at 11 and 0.5 at 1, and a negative stock starts at 0.
    const struct {
        double giacenza;
        double iniziale;
    } casi[] = {{10.4, 10}, {10.5, 11}, {12, 12}, {-3, 0}, {-0.4, 0}, {0.5, 1}, {0, 0}};
    for (const auto& c : casi)
        EXPECT_EQ(cantina::inizialeInventario(c.giacenza), c.iniziale) << c.giacenza;
}

TEST(RegoleCantina, TypesKeepCaseInCodeOrderAndFilterIgnoresIt) {
    // Wine 4 has an empty type and wine 5 none at all: neither adds an entry to the list of types.
    // Wines 1 and 6 share one entry.
    const QList<VinoCantina> vini{
        vino(1, "A", 1, 0, "Rosso"), vino(2, "B", 1, 0, "Bianco"), vino(3, "C", 1, 0, "rosso"),
        vino(4, "D", 1, 0, ""),      vino(5, "E", 1),              vino(6, "F", 1, 0, "Rosso"),
        vino(7, "G", 1, 0, "Éclat"),
    };
    // Comparison by character code puts "R" before "r" and "É" after both. A sort by language
    // rules would place "Éclat" between "Bianco" and "Rosso".
    EXPECT_EQ(cantina::tipologie(vini), (QStringList{QStringLiteral("Bianco"), QStringLiteral("Rosso"),
                                                     QStringLiteral("rosso"), QStringLiteral("Éclat")}));
    EXPECT_EQ(chiavi(cantina::filtrati(vini, QStringLiteral("Rosso"))), (QList<qint64>{1, 3, 6}));
    // A type that no wine has gives an empty list, whereas no type at all, next line, means no
    // filter and keeps the untyped wines as well.
    EXPECT_EQ(chiavi(cantina::filtrati(vini, QStringLiteral("Spumante"))), QList<qint64>{});
    EXPECT_EQ(chiavi(cantina::filtrati(vini, std::nullopt)).size(), 7);
}

TEST(RegoleCantina, BelowStockFilterAndCount) {
    // Wines 1 (5 of 6), 4 (0 of 2) and 5 (1 of 3) are below; wine 2 sits exactly at its minimum
    // and wine 3 has none. The count and the filter must agree on this.
    const QList<VinoCantina> vini{vino(1, "A", 5, 6), vino(2, "B", 6, 6), vino(3, "C", -2, 0),
                                  vino(4, "D", 0, 2), vino(5, "E", 1, 3)};
    EXPECT_EQ(cantina::quantiSottoScorta(vini), 3);
    EXPECT_EQ(chiavi(cantina::filtrati(vini, cantina::kSottoScorta)), (QList<qint64>{1, 4, 5}));
}

TEST(RegoleCantina, ShownWineIsTheSelectedOneOrTheFirst) {
    // An id not in the list, here 9, falls back to the first wine just as no selection does. With
    // an empty list there is nothing to fall back to, so callers must check the optional before
    // reading it.
    const QList<VinoCantina> vini{vino(1, "A", 1), vino(2, "B", 1), vino(3, "C", 1)};
    EXPECT_EQ(cantina::mostrato(vini, 3)->prodotto.id, 3);
    EXPECT_EQ(cantina::mostrato(vini, 9)->prodotto.id, 1);
    EXPECT_EQ(cantina::mostrato(vini, std::nullopt)->prodotto.id, 1);
    EXPECT_FALSE(cantina::mostrato({}, 3).has_value());
}

TEST(RegoleCantina, MultiLoadSearchAndTexts) {
    const QList<VinoCantina> vini{vino(1, "Barolo", 1, 0, std::nullopt, "Conterno"),
                                  vino(2, "Soave", 1, 0, std::nullopt, "Pieropan"),
                                  vino(3, "Barbera", 1)};
    // The search trims the text, ignores case and looks at the producer too: "PIERO" finds Soave
    // through Pieropan.
    EXPECT_EQ(chiavi(cantina::cercati(vini, QStringLiteral(" bar "))), (QList<qint64>{1, 3}));
    EXPECT_EQ(chiavi(cantina::cercati(vini, QStringLiteral("PIERO"))), QList<qint64>{2});
    EXPECT_EQ(chiavi(cantina::cercati(vini, QString())).size(), 3);

    // The 18 is 6 + 12, the second figure of each pair.
    EXPECT_EQ(cantina::testoCaricate({{4, 6}, {2, 12}}, 2),
              QStringLiteral("Caricate 18 bottiglie su 2 vini."));
    EXPECT_EQ(cantina::giornoMese(QStringLiteral("2026-03-07T10:00:00")), QStringLiteral("07/03"));
    // A text too short to hold a day comes back unchanged.
    EXPECT_EQ(cantina::giornoMese(QStringLiteral("2026-03")), QStringLiteral("2026-03"));
    EXPECT_EQ(cantina::conSegno(6), QStringLiteral("+6"));
    // Negative amounts carry the typographic minus U+2212, not the keyboard hyphen, and are
    // rounded to two decimals at most.
    EXPECT_EQ(cantina::conSegno(-0.4), QStringLiteral("\u22120,4"));
    EXPECT_EQ(cantina::conSegno(-2.456), QStringLiteral("\u22122,46"));
}

TEST(RegoleCantina, NewWineCategory) {
    const auto categoria = [](qint64 id, const char* nome, const char* tipo = "BEVERAGE") {
        Categoria c;
        c.id = id;
        c.descrizione = QString::fromUtf8(nome);
        c.tipo = QString::fromUtf8(tipo);
        return c;
    };
    // A beverage category named after wine wins over one that comes earlier; without such a name
    // the choice falls on the first beverage category by id.
    EXPECT_EQ(cantina::categoriaNuovoVino({categoria(1, "Bevande"), categoria(2, "Vini rossi")})->id,
              2);
    EXPECT_EQ(cantina::categoriaNuovoVino({categoria(1, "Bevande"), categoria(2, "Birre")})->id, 1);
    // Key order, whatever order the read gives; Food categories never count.
    EXPECT_EQ(cantina::categoriaNuovoVino({categoria(4, "Vini"), categoria(3, "VINO")})->id, 3);
    // The name matches but the type is FOOD, so the lookup goes on to the plain beverage category.
    EXPECT_EQ(cantina::categoriaNuovoVino({categoria(1, "Vino al tegame", "FOOD"),
                                           categoria(5, "Bibite")})
                  ->id,
              5);
    EXPECT_FALSE(cantina::categoriaNuovoVino({categoria(1, "Vini", "FOOD")}).has_value());
    EXPECT_FALSE(cantina::categoriaNuovoVino({}).has_value());
}

}  // namespace
