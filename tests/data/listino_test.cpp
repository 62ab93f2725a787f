/*
 * Checks ListinoRepo, which stores the categories, products, wine cards, allergens and choices of
 * the price list, against a temporary database. Tests write through the repository and read the
 * tables back through the fixture's own helpers, so a mistake in a repository read cannot hide one
 * in a save. Raw SQL sets up states the repository would not produce. The cases follow a row's
 * life: order numbers, saves and their rollback, deletes that are refused while something refers
 * to the row, reads, and watches that deliver new lists after a write. Expected numbers build on
 * the first data described below and on a clock that stands still until a test moves it.
 */
#include "data/listino_repo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>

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

// The first data: FOOD categories 1 to 5 (ordine 1 to 5), BEVERAGE 6 and 7
// (ordine 6 and 7); products 1 to 26 numbered 0 to 25 over all categories,
// so "Primi" (products 5 to 12) ends at 11; wines 1000 to 1006 in "Vini".
constexpr qint64 kAntipasti = 1;
constexpr qint64 kPrimi = 2;
constexpr qint64 kSecondi = 3;
constexpr qint64 kDolci = 5;
constexpr qint64 kBevande = 6;
constexpr qint64 kVini = 7;
// Product ids and category ids are both plain qint64 and overlap: 5 is Bigoli here and Dolci
// above. The compiler will not notice if one is passed for the other.
constexpr qint64 kBigoli = 5;
constexpr qint64 kRisotto = 6;
constexpr qint64 kAmarone = 1000;

// The text form of the fixture clock's time, to the second. Both must be changed together.
const QString kAdesso = QStringLiteral("2025-06-03T12:30:15");

struct ListinoTest : ::testing::Test {
    // The repository below refers to this database, so it must be declared first and is destroyed
    // last.
    TempDb t;
    std::shared_ptr<FixedClock> orologio =
        std::make_shared<FixedClock>(QDateTime(QDate(2025, 6, 3), QTime(12, 30, 15)));
    ListinoRepo listino{*t.db, orologio};

    void TearDown() override { settle(*t.db); }

    void sql(const QString& testo, const QVariantList& params = {}) {
        test::eseguiSql(*t.db, testo, params);
    }

    // The row whose key column holds the value, if any.
    template <class Tabella>
    std::optional<typename Tabella::Row> riga(const Tabella& tabella, const Column<qint64>& chiave,
                                              qint64 valore) {
        // Capturing by reference works because await returns after the job has ended, so the
        // arguments outlive it.
        return await(t.db->run(
            [&](Conn& c) { return tabella.select().where(chiave.equals(valore)).getOptional(c); }));
    }
    // For tests that expect a row to be gone. prodotto() below is for rows that must exist:
    // value() throws on an empty optional and ends the test there.
    std::optional<Prodotto> forse(qint64 id) {
        return riga(t.db->prodotti(), t.db->prodotti().id, id);
    }
    Prodotto prodotto(qint64 id) { return forse(id).value(); }
    Categoria categoria(qint64 id) {
        return riga(t.db->categorie(), t.db->categorie().id, id).value();
    }
    // The card has the product's id as its key, so a product has one card or none.
    std::optional<Vino> vino(qint64 id) { return riga(t.db->vini(), t.db->vini().prodottoId, id); }
    // The argument is joined to the SQL text as it is, so it may carry a condition after the table
    // name, as in "scelte_opzioni WHERE prezzo_cent > 999999999". It must come from the test
    // itself.
    qint64 conta(const QString& tabella) {
        return await(t.db->run([=](Conn& c) {
            return c.select(QStringLiteral("SELECT COUNT(*) AS n FROM ") + tabella)
                .first()
                .value(QStringLiteral("n"))
                .toLongLong();
        }));
    }

    // What the product card would hand back for a stored product, unchanged.
    static ProdottoDaSalvare datiDi(const Prodotto& p) {
        // Ingredients, allergens, choices and wine data are left without a value. For the first
        // three a save then keeps what is stored, but for the wine it removes the card. A test
        // that saves a wine this way must set vino if the card is to stay.
        return {.attivo = p.attivo == 1,
                .categoriaId = p.categoriaId,
                .descrizione = p.descrizione,
                .descrizioneBreve = p.descrizioneBreve,
                .id = p.id,
                .ivaId = p.ivaId,
                .preferito = p.preferito == 1,
                .prezzoCent = p.prezzoCent};
    }

    // Uses VAT code 1 and a price of 900 cents, and leaves the order number to the repository,
    // which the order tests rely on.
    qint64 nuovoProdotto(qint64 categoriaId, const QString& descrizione) {
        return await(listino.salvaProdotto({.categoriaId = categoriaId,
                                            .descrizione = descrizione,
                                            .ivaId = 1,
                                            .prezzoCent = 900}));
    }
    qint64 nuovaCategoria(const QString& descrizione,
                          const QString& tipo = QStringLiteral("FOOD")) {
        return await(listino.salvaCategoria({.descrizione = descrizione, .tipo = tipo}));
    }
    qint64 nuovaScelta(const QString& nome) {
        return await(listino.salvaScelta(true, nome, std::nullopt,
                                         {{.descrizione = QStringLiteral("A")}}, {}));
    }

    // A document (not printed) with one row of the product in the category.
    void rigaDocumento(std::optional<qint64> prodottoId, qint64 categoriaId) {
        // Copies the ids into the job. The rows are inserted through the tables, since the aim is
        // a reference to the product or the category and not a real sale.
        await(t.db->run([=, this](Conn& c) {
            const qint64 doc = t.db->documenti().insert(
                c, DocumentiCompanion::insert(nuovoUuid(), 1, 2025, "2025-06-03T12:00:00",
                                              "2025-06-03", 900));
            // The category is given on its own, not taken from the product, because a document row
            // keeps the category of the moment of sale even when the product moves later.
            t.db->documentoRighe().insert(
                c, DocumentoRigheCompanion::insert(
                       doc, "riga", 1, 900, 900, 1000, 1,
                       {.prodottoId = prodottoId, .categoriaId = categoriaId}));
        }));
    }
};

// ---- Display order ----

TEST_F(ListinoTest, NewRowsGoLastInTheirScopeAfterTheFirstData) {
    // Products are numbered within their category: "Primi" ends at 11, so the new ones get 12 and
    // 13, while "Dolci" goes on from its own last number.
    EXPECT_EQ(prodotto(nuovoProdotto(kPrimi, "Pappardelle")).ordine, 12);
    EXPECT_EQ(prodotto(nuovoProdotto(kPrimi, "Gnocchetti")).ordine, 13);
    EXPECT_EQ(prodotto(nuovoProdotto(kDolci, "Crostata")).ordine, 21);

    const qint64 pizze = nuovaCategoria("Pizze");
    // Categories are numbered within their kind. Food ends at 5, so "Pizze" gets 6 although the
    // drinks category "Bevande" has 6 as well; "Amari" follows the drinks and gets 8.
    EXPECT_EQ(categoria(pizze).ordine, 6);
    EXPECT_EQ(categoria(nuovaCategoria("Amari", "BEVERAGE")).ordine, 8);
    EXPECT_EQ(categoria(nuovaCategoria("Fritti")).ordine, 7);

    // An empty scope starts at 1; the last number freed is taken again.
    EXPECT_EQ(prodotto(nuovoProdotto(pizze, "Margherita")).ordine, 1);
    const qint64 marinara = nuovoProdotto(pizze, "Marinara");
    EXPECT_EQ(prodotto(marinara).ordine, 2);
    // Marinara held the highest number, 2. The next number is the highest present plus one, so
    // Diavola receives 2 again.
    await(listino.eliminaProdotto(marinara));
    EXPECT_EQ(prodotto(nuovoProdotto(pizze, "Diavola")).ordine, 2);
}

TEST_F(ListinoTest, ARowThatChangesScopeKeepsItsNumberAndIdentity) {
    // Gives the row a colour and a creation time that the product data cannot carry. The save must
    // leave both alone, which it would not if it replaced the whole row.
    sql("UPDATE prodotti SET colore_argb = 42, creato_il = '2024-01-01T08:00:00' WHERE id = ?",
        {kBigoli});
    const Prodotto prima = prodotto(kBigoli);
    ProdottoDaSalvare dati = datiDi(prima);
    dati.categoriaId = kSecondi;
    EXPECT_EQ(await(listino.salvaProdotto(dati)), kBigoli);
    const Prodotto dopo = prodotto(kBigoli);
    EXPECT_EQ(dopo.categoriaId, kSecondi);
    // Bigoli keep the number 4 they had in "Primi". A move does not place the row last in the new
    // category.
    EXPECT_EQ(dopo.ordine, 4);
    EXPECT_EQ(dopo.uuid, prima.uuid);
    EXPECT_EQ(dopo.creatoIl, "2024-01-01T08:00:00");
    EXPECT_EQ(dopo.coloreArgb, 42);
    EXPECT_EQ(dopo.aggiornatoIl, kAdesso);

    sql("UPDATE categorie SET colore_argb = 7 WHERE id = ?", {kDolci});
    EXPECT_EQ(await(listino.salvaCategoria({.descrizione = "  Dessert ",
                                            .giroDefault = 3,
                                            .stampanteId = std::nullopt,
                                            .tipo = "BEVERAGE",
                                            .id = kDolci,
                                            .attivo = false,
                                            .stampaComanda = false})),
              kDolci);
    const Categoria dolci = categoria(kDolci);
    // The whole row is compared. The order number stays 5 although the kind changed to drinks,
    // where a new category would get 8, and the colour 7 set by SQL is kept.
    EXPECT_EQ(dolci, (Categoria{kDolci, "Dessert", "BEVERAGE", std::nullopt, 3, 5, 7, 0, 0}));
}

// ---- Product saves ----

TEST_F(ListinoTest, NewProductStoresTrimmedTextsTheClockAndANewUuid) {
    // Texts carry spaces at the ends to show that they are trimmed before they are stored. The
    // short name is made of spaces alone and must end up as null, not as an empty text.
    const qint64 id = await(listino.salvaProdotto({.attivo = false,
                                                   .categoriaId = kPrimi,
                                                   .descrizione = "  Pappardelle al cinghiale ",
                                                   .descrizioneBreve = "   ",
                                                   .ingredienti = "  farina, uova, cinghiale ",
                                                   .ivaId = 2,
                                                   .preferito = true,
                                                   .prezzoCent = 1450}));
    const Prodotto p = prodotto(id);
    EXPECT_EQ(p.descrizione, "Pappardelle al cinghiale");
    EXPECT_EQ(p.descrizioneBreve, std::nullopt);
    EXPECT_EQ(p.ingredienti, "farina, uova, cinghiale");
    EXPECT_EQ(p.attivo, 0);
    EXPECT_EQ(p.preferito, 1);
    EXPECT_EQ(p.prezzoCent, 1450);
    EXPECT_EQ(p.ivaId, 2);
    EXPECT_EQ(p.coloreArgb, std::nullopt);
    EXPECT_EQ(p.aggiornatoIl, kAdesso);
    // The form of a random UUID: the third group starts with the version, 4, and the fourth with
    // 8, 9, a or b. Lower case and no braces are part of the check.
    static const QRegularExpression v4(QRegularExpression::anchoredPattern(
        "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    EXPECT_TRUE(v4.match(p.uuid).hasMatch()) << p.uuid.toStdString();
    // creato_il is the database's own time, not the injected clock.
    static const QRegularExpression forma(
        QRegularExpression::anchoredPattern("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d"));
    EXPECT_TRUE(forma.match(p.creatoIl).hasMatch()) << p.creatoIl.toStdString();
    // Without wine data no card is made, so a plain dish has no row in that table.
    EXPECT_EQ(vino(id), std::nullopt);
}

TEST_F(ListinoTest, IngredientsAbsentStayBlankClearShortNameBlankIsNone) {
    // datiDi copies the stored row once, and the same data is then changed and saved three times,
    // so each save differs from the one before just in the fields under test.
    ProdottoDaSalvare dati = datiDi(prodotto(kRisotto));
    dati.ingredienti = QStringLiteral(" riso, Amarone ");
    dati.descrizioneBreve = QStringLiteral(" Risotto ");
    await(listino.salvaProdotto(dati));
    EXPECT_EQ(prodotto(kRisotto).ingredienti, "riso, Amarone");
    EXPECT_EQ(prodotto(kRisotto).descrizioneBreve, "Risotto");

    // Absent ingredients are kept; an absent short name is none.
    dati.ingredienti = std::nullopt;
    dati.descrizioneBreve = std::nullopt;
    await(listino.salvaProdotto(dati));
    EXPECT_EQ(prodotto(kRisotto).ingredienti, "riso, Amarone");
    EXPECT_EQ(prodotto(kRisotto).descrizioneBreve, std::nullopt);

    // Blank text is a value and clears the column, whereas a missing value, as in the save before,
    // keeps it. A form that lets the user empty the field must therefore send the blank text.
    dati.ingredienti = QStringLiteral("   ");
    await(listino.salvaProdotto(dati));
    EXPECT_EQ(prodotto(kRisotto).ingredienti, std::nullopt);
}

TEST_F(ListinoTest, AllergensAndChoicesAbsentStayEmptyRemovesThemAll) {
    const qint64 cottura = nuovaScelta("Cottura");
    const qint64 formato = nuovaScelta("Formato");
    ProdottoDaSalvare dati = datiDi(prodotto(kRisotto));
    dati.allergeni = QSet<qint64>{7, 1, 9};
    dati.scelte = QSet<qint64>{cottura, formato};
    await(listino.salvaProdotto(dati));
    // The pair holds the allergens first and the choices second, as sets without an order. info()
    // gives the allergens as a sorted list, as the check below shows for 7, 1, 9.
    auto legami = await(listino.allergeniEScelte(kRisotto));
    EXPECT_EQ(legami.first, (QSet<qint64>{1, 7, 9}));
    EXPECT_EQ(legami.second, (QSet<qint64>{cottura, formato}));
    EXPECT_THAT(await(listino.info(kRisotto)).allergeni, ElementsAre(1, 7, 9));

    // Replaced, not added to.
    dati.allergeni = QSet<qint64>{3};
    dati.scelte = QSet<qint64>{formato};
    await(listino.salvaProdotto(dati));
    legami = await(listino.allergeniEScelte(kRisotto));
    EXPECT_EQ(legami.first, (QSet<qint64>{3}));
    EXPECT_EQ(legami.second, (QSet<qint64>{formato}));

    dati.allergeni = std::nullopt;
    dati.scelte = std::nullopt;
    await(listino.salvaProdotto(dati));
    // legami still holds what was read before this save, so the comparison shows that a missing
    // set leaves both kinds of links untouched.
    EXPECT_EQ(await(listino.allergeniEScelte(kRisotto)), legami);

    // An empty set differs from a missing one: it states that the product has no allergens and no
    // choices, and the stored links are removed.
    dati.allergeni = QSet<qint64>{};
    dati.scelte = QSet<qint64>{};
    await(listino.salvaProdotto(dati));
    legami = await(listino.allergeniEScelte(kRisotto));
    EXPECT_TRUE(legami.first.isEmpty());
    EXPECT_TRUE(legami.second.isEmpty());
}

TEST_F(ListinoTest, WineCardWritesItsSixColumnsAndKeepsTheCellarsOthers) {
    // Fills seven columns of the wine that DatiVino has no field for. An update that rewrote the
    // whole card would reset them.
    sql("UPDATE vini SET formato = '0,75 l', regione = 'Veneto', zona = 'Valpolicella', "
        "uvaggio = 'Corvina', gradazione = 15.5, solfiti = 0, ubicazione = 'B3' "
        "WHERE prodotto_id = ?",
        {kAmarone});
    ProdottoDaSalvare dati = datiDi(prodotto(kAmarone));
    dati.vino = DatiVino{.produttore = "   ",
                         .annata = std::nullopt,
                         .tipologia = " Rosso secco ",
                         .prezzoCaliceCent = 900,
                         .costoAcquistoCent = 3100,
                         .scortaMinima = 2.5};
    await(listino.salvaProdotto(dati));
    // Comparing whole rows covers both halves: the six columns sent by the card, with the blank
    // producer stored as null, and the seven set above.
    EXPECT_EQ(vino(kAmarone), (Vino{.prodottoId = kAmarone,
                                    .produttore = std::nullopt,
                                    .annata = std::nullopt,
                                    .formato = "0,75 l",
                                    .tipologia = "Rosso secco",
                                    .regione = "Veneto",
                                    .zona = "Valpolicella",
                                    .uvaggio = "Corvina",
                                    .gradazione = 15.5,
                                    .solfiti = 0,
                                    .prezzoCaliceCent = 900,
                                    .costoAcquistoCent = 3100,
                                    .scortaMinima = 2.5,
                                    .ubicazione = "B3"}));

    // A new card takes the column defaults for the rest.
    dati = {.categoriaId = kVini, .descrizione = "Recioto", .ivaId = 2, .prezzoCent = 4000};
    dati.vino = DatiVino{.produttore = " Corte Alta ", .annata = 2020, .scortaMinima = 1};
    const qint64 recioto = await(listino.salvaProdotto(dati));
    EXPECT_EQ(vino(recioto), (Vino{.prodottoId = recioto,
                                   .produttore = "Corte Alta",
                                   .annata = 2020,
                                   .solfiti = 1,
                                   .scortaMinima = 1}));

    // No wine data: the card goes, the product stays.
    dati = datiDi(prodotto(kAmarone));
    await(listino.salvaProdotto(dati));
    EXPECT_EQ(vino(kAmarone), std::nullopt);
    EXPECT_TRUE(forse(kAmarone));
}

// Whatever a screen let through, no price above the printers' nine digits
// of cents is stored: the product's, the glass's, a supplement's.
TEST_F(ListinoTest, PricesAboveWhatThePrinterCarriesAreRefused) {
    const QString troppo = QStringLiteral("Importo troppo alto: al massimo 9.999.999,99 \u20AC.");
    // The two values are the limit itself and one cent more, so a comparison that is off by one
    // fails in one round or the other.
    for (const qint64 cent : {qint64{999'999'999}, qint64{1'000'000'000}}) {
        const bool oltre = cent > 999'999'999;
        ProdottoDaSalvare prezzo = datiDi(prodotto(kAmarone));
        prezzo.prezzoCent = cent;
        ProdottoDaSalvare calice = datiDi(prodotto(kAmarone));
        // A normal price, so that the glass price is the sole amount at the limit and a refusal
        // can come from nothing else.
        calice.prezzoCent = 6500;
        calice.vino = DatiVino{.prezzoCaliceCent = cent};
        const QList<VoceOpzione> opzioni{
            {.descrizione = QStringLiteral("Grande"), .prezzoCent = cent}};
        if (oltre) {
            EXPECT_EQ(messaggioRifiuto(listino.salvaProdotto(prezzo)), troppo);
            EXPECT_EQ(messaggioRifiuto(listino.salvaProdotto(calice)), troppo);
            EXPECT_EQ(messaggioRifiuto(listino.salvaScelta(true, QStringLiteral("Misura"),
                                                           std::nullopt, opzioni, {})),
                      troppo);
        } else {
            // This save has no wine data and removes the card; the next one creates it again with
            // the glass price. The second round then finds the values of the first still stored.
            await(listino.salvaProdotto(prezzo));
            EXPECT_EQ(prodotto(kAmarone).prezzoCent, cent);
            await(listino.salvaProdotto(calice));
            EXPECT_EQ(vino(kAmarone)->prezzoCaliceCent, cent);
            await(listino.salvaScelta(true, QStringLiteral("Misura"), std::nullopt, opzioni, {}));
        }
    }
    // The refused round ran last and must have left the glass price of the accepted one.
    EXPECT_EQ(vino(kAmarone)->prezzoCaliceCent, 999'999'999);
    EXPECT_EQ(conta(QStringLiteral("scelte_opzioni WHERE prezzo_cent > 999999999")), 0);
}

TEST_F(ListinoTest, AFailingSaveWritesNothingOfTheProduct) {
    // State taken before the failing saves, against which each of them is compared.
    const qint64 prodotti = conta("prodotti");
    const Prodotto amarone = prodotto(kAmarone);
    const std::optional<Vino> carta = vino(kAmarone);
    // Without vino, a save that went through would also delete the wine card, and the new
    // description would be stored. Allergen 0 makes it fail, so both changes must be undone
    // together.
    ProdottoDaSalvare aggiorna = datiDi(amarone);
    aggiorna.descrizione = QStringLiteral("Amarone nuovo");
    aggiorna.allergeni = QSet<qint64>{12, 0};
    struct Caso {
        const char* nome;
        ProdottoDaSalvare dati;
    };
    // Each case breaks one reference or range in data that is otherwise complete. The first has
    // the valid allergen 1 beside 15, so a link may already be written when the other fails.
    const QList<Caso> casi = {
        {"allergen 15",
         {.allergeni = QSet<qint64>{1, 15}, .categoriaId = kPrimi, .descrizione = "A", .ivaId = 1}},
        {"no such category", {.categoriaId = 999, .descrizione = "B", .ivaId = 1}},
        {"no such VAT code", {.categoriaId = kPrimi, .descrizione = "C", .ivaId = 99}},
        {"no such choice",
         {.categoriaId = kPrimi, .descrizione = "D", .ivaId = 1, .scelte = QSet<qint64>{77}}},
        {"an update whose allergen is 0", aggiorna},
    };
    for (const Caso& caso : casi) {
        // The refusal comes from the database as DbError, not as a Rifiuto with an Italian text.
        // Code that shows messages to the user has to handle the two types apart.
        EXPECT_THROW(await(listino.salvaProdotto(caso.dati)), DbError) << caso.nome;
        EXPECT_EQ(conta("prodotti"), prodotti) << caso.nome;
        // The first data links no allergens, so zero means that no link of a failed save remained.
        EXPECT_EQ(conta("prodotti_allergeni"), 0) << caso.nome;
    }
    // The update took neither the description nor the card's removal.
    EXPECT_EQ(prodotto(kAmarone), amarone);
    EXPECT_EQ(vino(kAmarone), carta);
}

TEST_F(ListinoTest, SaveInsideACallersTransactionIsASavepoint) {
    const qint64 prodotti = conta("prodotti");
    // As the import does: a failed row is caught and skipped, the others kept.
    const auto [primo, terzo] = await(t.db->run([this](Conn& c) {
        // The three saves run on the caller's connection inside its transaction. A save must
        // therefore open a nested step of its own and not commit or cancel the outer one.
        return c.transaction([&] {
            const qint64 a = listino.salvaProdotto(c, {.allergeni = QSet<qint64>{4},
                                                       .categoriaId = kPrimi,
                                                       .descrizione = "Primo",
                                                       .ivaId = 1});
            try {
                // Allergen 15 fails after the product itself may have been inserted. The catch
                // lets the outer transaction go on, and the nested step has taken back what this
                // save wrote.
                listino.salvaProdotto(c, {.allergeni = QSet<qint64>{2, 15},
                                          .categoriaId = kPrimi,
                                          .descrizione = "Secondo",
                                          .ivaId = 1});
            } catch (const DbError&) {
            }
            const qint64 b = listino.salvaProdotto(
                c, {.categoriaId = kPrimi, .descrizione = "Terzo", .ivaId = 1});
            return std::pair{a, b};
        });
    }));
    EXPECT_EQ(conta("prodotti"), prodotti + 2);
    EXPECT_EQ(prodotto(primo).ordine, 12);
    // 13 and not 14: the failed row left no number behind, so the third follows the first
    // directly.
    EXPECT_EQ(prodotto(terzo).ordine, 13);
    // The link to allergen 4 of the first product. Allergen 2 of the failed one is gone with its
    // row.
    EXPECT_EQ(conta("prodotti_allergeni"), 1);

    // The caller's rollback takes a whole save with it.
    const qint64 scelta = nuovaScelta("Cottura");
    // The exception crosses the transaction, which undoes its writes and passes it on, so await
    // throws it in the test.
    EXPECT_THROW(await(t.db->run([&](Conn& c) {
                     c.transaction([&] {
                         // Has an allergen, a choice and a wine card, so that one save writes to
                         // four tables and the counts below can check each of them.
                         ProdottoDaSalvare dati{.allergeni = QSet<qint64>{5},
                                                .categoriaId = kVini,
                                                .descrizione = "Annullato",
                                                .ivaId = 2,
                                                .scelte = QSet<qint64>{scelta}};
                         dati.vino = DatiVino{.produttore = "X"};
                         listino.salvaProdotto(c, dati);
                         // Read through the same connection, since the job is already inside its
                         // transaction. It adds an update of a stored row to the insert above, as
                         // the two are undone alike.
                         ProdottoDaSalvare bigoli = datiDi(listino.info(c, kBigoli).prodotto);
                         bigoli.prezzoCent = 1;
                         listino.salvaProdotto(c, bigoli);
                         throw Rifiuto(QStringLiteral("import annullato"));
                     });
                 })),
                 Rifiuto);
    EXPECT_EQ(conta("prodotti"), prodotti + 2);
    // The seven wines of the first data, 1000 to 1006.
    EXPECT_EQ(conta("vini"), 7);
    EXPECT_EQ(conta("prodotti_allergeni"), 1);
    EXPECT_EQ(conta("prodotti_scelte"), 0);
    EXPECT_EQ(prodotto(kBigoli).prezzoCent, 1400);
}

TEST_F(ListinoTest, FlagsChangeOnlyTheirColumnAndTheTime) {
    const Prodotto prima = prodotto(kBigoli);
    // The result is the number of rows changed: 1 for a product that exists, and 0 for the unknown
    // id at the end, which is not an error.
    EXPECT_EQ(await(listino.impostaAttivo(kBigoli, false)), 1);
    // Built from the row before the call, so the comparison fails if any other column was touched.
    Prodotto atteso = prima;
    atteso.attivo = 0;
    atteso.aggiornatoIl = kAdesso;
    EXPECT_EQ(prodotto(kBigoli), atteso);

    // Moves the clock forward, because with the old time a second call that forgot to update the
    // timestamp would go unnoticed.
    orologio->set(QDateTime(QDate(2025, 6, 4), QTime(9, 0)));
    EXPECT_EQ(await(listino.impostaPreferito(kBigoli, false)), 1);
    atteso.preferito = 0;
    atteso.aggiornatoIl = QStringLiteral("2025-06-04T09:00:00");
    EXPECT_EQ(prodotto(kBigoli), atteso);

    EXPECT_EQ(await(listino.impostaAttivo(999, true)), 0);
    EXPECT_EQ(await(listino.impostaPreferito(999, true)), 0);
}

// ---- Deletes ----

TEST_F(ListinoTest, UnusedProductGoesWithItsCardAllergensLinksAndMovements) {
    const qint64 scelta = nuovaScelta("Servizio");
    // A product with a row in each of the dependent tables. None of them may stop the delete, as
    // none records a sale.
    ProdottoDaSalvare dati{.allergeni = QSet<qint64>{12},
                           .categoriaId = kVini,
                           .descrizione = "Recioto",
                           .ivaId = 2,
                           .scelte = QSet<qint64>{scelta}};
    dati.vino = DatiVino{.produttore = "Corte Alta"};
    const qint64 id = await(listino.salvaProdotto(dati));
    // A stock movement is added by SQL because it belongs to the cellar and not to the price list.
    // It goes with the product here, so stock alone does not count as use.
    sql("INSERT INTO movimenti_magazzino (uuid, prodotto_id, tipo, quantita) VALUES (?, ?, 'C', 6)",
        {nuovoUuid(), id});
    await(listino.eliminaProdotto(id));
    EXPECT_FALSE(forse(id));
    EXPECT_EQ(vino(id), std::nullopt);
    EXPECT_EQ(conta("prodotti_allergeni"), 0);
    EXPECT_EQ(conta("prodotti_scelte"), 0);
    // Seven movements belong to the first data and must survive: the delete is limited to the
    // product's own.
    EXPECT_EQ(conta("movimenti_magazzino"), 7);
}

TEST_F(ListinoTest, UsedProductIsRefusedAndKept) {
    const QString usato = QStringLiteral(
        "Il prodotto è già stato usato in comande o scontrini: disattivalo invece di eliminarlo.");
    // Only in a cancelled order's rows.
    await(t.db->run([this](Conn& c) {
        // The order is cancelled, yet its row still names the product, and that is enough to
        // refuse the delete.
        const qint64 comanda = t.db->comande().insert(
            c, ComandeCompanion::insert(nuovoUuid(), {.stato = "ANNULLATA"}));
        t.db->comandaRighe().insert(c, ComandaRigheCompanion::insert(comanda, "Bigoli", 1400, 1000,
                                                                     1, {.prodottoId = kBigoli}));
    }));
    // Only in a document's rows.
    rigaDocumento(kRisotto, kPrimi);
    // Each product is used in one table alone, Bigoli in an order and the risotto in a document.
    // If the check left out either table, one of the two would be deleted.
    for (qint64 id : {kBigoli, kRisotto}) {
        const Prodotto prima = prodotto(id);
        EXPECT_EQ(messaggioRifiuto(listino.eliminaProdotto(id)), usato) << id;
        EXPECT_EQ(prodotto(id), prima);
    }
}

TEST_F(ListinoTest, CategoryWithProductsIsRefusedWithTheirCount) {
    // Products 5 to 12 are in this category, hence 8. The message gives the number, so the user
    // knows how much there is to move.
    EXPECT_EQ(messaggioRifiuto(listino.eliminaCategoria(kPrimi)),
              "La categoria contiene 8 prodotti: spostali o eliminali prima.");
    // One inactive product still counts, and the word stays plural.
    const qint64 pizze = nuovaCategoria("Pizze");
    // The one product is switched off before the delete is tried, which shows that the count looks
    // at products of any state. With one product the message uses the singular forms.
    await(listino.impostaAttivo(nuovoProdotto(pizze, "Margherita"), false));
    EXPECT_EQ(messaggioRifiuto(listino.eliminaCategoria(pizze)),
              "La categoria contiene 1 prodotto: spostalo o eliminalo prima.");
    EXPECT_EQ(categoria(pizze).descrizione, "Pizze");
    EXPECT_EQ(categoria(kPrimi).descrizione, "Primi");

    const qint64 vuota = nuovaCategoria("Vuota");
    await(listino.eliminaCategoria(vuota));
    // Seven categories from the first data plus "Pizze", which was refused and stays. "Vuota" is
    // gone.
    EXPECT_EQ(conta("categorie"), 8);
}

TEST_F(ListinoTest, CategoryStillReferencedIsRefusedInItalian) {
    // A product sold while in the category, then moved: the document row
    // keeps the category.
    const qint64 stagione = nuovaCategoria("Stagione");
    const qint64 asparagi = nuovoProdotto(stagione, "Asparagi");
    rigaDocumento(asparagi, stagione);
    ProdottoDaSalvare dati = datiDi(prodotto(asparagi));
    // After the move the category has no products, so the refusal below cannot come from their
    // count but from the document row, which still names it.
    dati.categoriaId = kAntipasti;
    await(listino.salvaProdotto(dati));
    EXPECT_EQ(messaggioRifiuto(listino.eliminaCategoria(stagione)),
              "La categoria compare in scontrini o fatture: disattivala invece di eliminarla.");
    EXPECT_EQ(categoria(stagione).descrizione, "Stagione");

    const qint64 extra = nuovaCategoria("Extra");
    // The new category has neither products nor documents, so the variation is the one thing that
    // holds it. The message names that reason and not a general one.
    sql("UPDATE variazioni SET categoria_id = ? WHERE id = 3", {extra});
    EXPECT_EQ(messaggioRifiuto(listino.eliminaCategoria(extra)),
              "La categoria è usata da una variazione: disattivala invece di eliminarla.");
    EXPECT_EQ(categoria(extra).descrizione, "Extra");
}

// ---- Reads ----

TEST_F(ListinoTest, CategoriesOfAKindWithCountsAndPrinterNames) {
    // An inactive printer still names its categories; an inactive product
    // still counts; an inactive category is still listed.
    sql("UPDATE stampanti SET attivo = 0 WHERE id = 1");
    await(listino.impostaAttivo(kBigoli, false));
    // Without a printer and without products, to check that such a category still appears in the
    // list, with a count of 0.
    const qint64 asporto = await(listino.salvaCategoria(
        {.descrizione = "Asporto", .stampanteId = std::nullopt, .tipo = "FOOD", .attivo = false}));
    QStringList righe;
    // Name, order number, product count and printer are joined into one line per category, with
    // "-" for no printer, so one comparison covers the content and the order of the list.
    for (const CategoriaListino& k :
         await(t.db->run([this](Conn& c) { return listino.categorie(c, "FOOD"); })))
        righe << QStringLiteral("%1 %2 %3 %4")
                     .arg(k.categoria.descrizione)
                     .arg(k.categoria.ordine)
                     .arg(k.numeroProdotti)
                     .arg(k.stampanteNome.value_or(QStringLiteral("-")));
    EXPECT_THAT(righe, ElementsAre("Antipasti 1 4 Cucina", "Primi 2 8 Cucina", "Secondi 3 4 Cucina",
                                   "Contorni 4 2 Cucina", "Dolci 5 3 Cucina", "Asporto 6 0 -"));
    EXPECT_EQ(categoria(asporto).attivo, 0);

    // Equal numbers fall back on the description.
    const qint64 amari = nuovaCategoria("Amari", "BEVERAGE");
    // Gives "Amari" the number 6 that "Bevande" already has, so their order depends on the
    // description alone.
    sql("UPDATE categorie SET ordine = 6 WHERE id = ?", {amari});
    QStringList bevande;
    for (const CategoriaListino& k :
         await(t.db->run([this](Conn& c) { return listino.categorie(c, "BEVERAGE"); })))
        bevande << k.categoria.descrizione;
    EXPECT_THAT(bevande, ElementsAre("Amari", "Bevande", "Vini"));
}

TEST_F(ListinoTest, ProductSearchStaysInItsCategoryAndIgnoresAsciiCase) {
    // A category of its own keeps the products of the first data out of the results, so the
    // expected lists are complete.
    const qint64 cantina = nuovaCategoria("Cantina", "BEVERAGE");
    nuovoProdotto(cantina, "Vino rosso");
    nuovoProdotto(cantina, "VINSANTO");
    nuovoProdotto(cantina, "Acqua tonica");
    nuovoProdotto(cantina, "50% succo");
    // Placed in another category although it matches "vin" and "brulé". It must not appear in any
    // of the results below.
    nuovoProdotto(kBevande, "Vin brulé");
    struct Caso {
        QString cerca;
        QStringList attesi;
    };
    // The search text is trimmed and found anywhere in the name, and an empty text gives the whole
    // category in display order. "_" stands for any one character and "%" for any run of them, so
    // "v_n" finds "Vino rosso" and "VINSANTO".
    const QList<Caso> casi = {
        {"", {"Vino rosso", "VINSANTO", "Acqua tonica", "50% succo"}},
        {"  vin ", {"Vino rosso", "VINSANTO"}},
        {"ROSSO", {"Vino rosso"}},
        {"v_n", {"Vino rosso", "VINSANTO"}},
        {"%", {"Vino rosso", "VINSANTO", "Acqua tonica", "50% succo"}},
        {"brulé", {}},
    };
    for (const Caso& caso : casi) {
        QStringList nomi;
        for (const ProdottoScheda& s :
             await(t.db->run([&](Conn& c) { return listino.prodotti(c, cantina, caso.cerca); }))) {
            nomi << s.prodotto.descrizione;
            EXPECT_FALSE(s.vino);
        }
        EXPECT_EQ(nomi, caso.attesi) << caso.cerca.toStdString();
    }

    // The wines come with their cards.
    const auto vini = await(t.db->run([&](Conn& c) { return listino.prodotti(c, kVini, "amar"); }));
    ASSERT_EQ(vini.size(), 1);
    ASSERT_TRUE(vini.first().vino);
    EXPECT_EQ(vini.first().vino->produttore, "Corte Alta");
    EXPECT_EQ(vini.first().vino->annata, 2018);
}

TEST_F(ListinoTest, ActiveProductsByKindCategoryAndOrder) {
    // Switching the category off does not hide its products: category 5 is still expected below.
    // Switching a product off does.
    sql("UPDATE categorie SET attivo = 0 WHERE id = ?", {kDolci});
    await(listino.impostaAttivo(kBigoli, false));
    // Same number as the risotto: the description decides.
    sql("UPDATE prodotti SET ordine = 5 WHERE id = 7");
    const auto coppie = await(listino.prodottiPerCategoria());
    QList<qint64> categorie;
    QStringList primi;
    for (const auto& [p, k] : coppie) {
        EXPECT_EQ(p.categoriaId, k.id);
        // A category is noted when it differs from the one before. If its products were not next
        // to each other it would be listed twice, and the check would fail.
        if (categorie.isEmpty() || categorie.last() != k.id) categorie << k.id;
        if (k.id == kPrimi) primi << p.descrizione;
    }
    // 26 dishes and drinks plus 7 wines make 33, less the Bigoli that were switched off.
    EXPECT_EQ(coppie.size(), 32);
    EXPECT_THAT(categorie, ElementsAre(1, 2, 3, 4, 5, 6, 7));
    EXPECT_THAT(primi, ElementsAre("Gnocchi di malga", "Risotto all'Amarone", "Pasta e fasioi",
                                   "Tagliatelle ai funghi", "Lasagnetta al radicchio",
                                   "Tortelli di zucca", "Risi e bisi"));
}

TEST_F(ListinoTest, ReferenceListsForTheCards) {
    // One printer is added and another switched off, so the list must both grow and shrink
    // compared with the first data.
    sql("INSERT INTO stampanti (descrizione, ip, attivo) VALUES ('Pizzeria', '127.0.0.1', 1)");
    sql("UPDATE stampanti SET attivo = 0 WHERE id = 2");
    QStringList stampanti;
    for (const Stampante& s : await(listino.stampanti())) stampanti << s.descrizione;
    EXPECT_THAT(stampanti, ElementsAre("Cucina", "Pizzeria"));

    sql("UPDATE codici_iva SET attivo = 0 WHERE id = 2");
    QList<qint64> aliquote;
    for (const CodiceIva& i : await(listino.codiciIva())) aliquote << i.aliquotaBp;
    // Code 2 is the 22% rate. What remains comes in rising order of rate.
    EXPECT_THAT(aliquote, ElementsAre(400, 1000));

    const qint64 amari = nuovaCategoria("Amari", "BEVERAGE");
    QStringList tutte;
    for (const Categoria& k : await(listino.tutteLeCategorie())) tutte << k.descrizione;
    // Drinks come before food, and within a kind the order number decides: "Amari" received 8 and
    // follows "Vini", although its name would come first.
    EXPECT_THAT(tutte, ElementsAre("Bevande", "Vini", "Amari", "Antipasti", "Primi", "Secondi",
                                   "Contorni", "Dolci"));
    EXPECT_EQ(categoria(amari).stampaComanda, 1);
}

TEST_F(ListinoTest, DishCardInfoAndWhenItIsEmpty) {
    ProdottoDaSalvare dati = datiDi(prodotto(kBigoli));
    dati.allergeni = QSet<qint64>{7, 1};
    await(listino.salvaProdotto(dati));
    InfoPiatto info = await(listino.info(kBigoli));
    EXPECT_EQ(info.prodotto.descrizione, "Bigoli al ragù d'anatra");
    EXPECT_THAT(info.allergeni, ElementsAre(1, 7));
    EXPECT_FALSE(info.vuota());

    // Ingredients of blanks only, as an older save or the import may leave them.
    sql("UPDATE prodotti SET ingredienti = '   ' WHERE id = ?", {kRisotto});
    // Spaces count as no ingredients, so the card is not offered as if it had content.
    EXPECT_TRUE(await(listino.info(kRisotto)).vuota());
    sql("UPDATE prodotti SET ingredienti = 'riso' WHERE id = ?", {kRisotto});
    EXPECT_FALSE(await(listino.info(kRisotto)).vuota());
    // This product has a wine card, and the info is still empty: ingredients and allergens decide,
    // not the wine data.
    EXPECT_TRUE(await(listino.info(kAmarone)).vuota());

    // An unknown product is an error here, unlike in the calls that set a flag, which return 0.
    EXPECT_THROW(await(listino.info(999)), DbError);
}

// ---- Watches ----

TEST_F(ListinoTest, PriceListWatchesFollowEveryWrite) {
    // Passed to the three watches as their owner. Each callback adds the list it receives, so
    // last() is the newest state and the earlier ones are ignored.
    QObject owner;
    QList<QList<CategoriaListino>> categorie;
    QList<QList<ProdottoScheda>> primi;
    QList<QList<ProdottoScheda>> vini;
    listino.categorie(&owner, "FOOD", [&](const QList<CategoriaListino>& l) { categorie << l; });
    listino.prodotti(&owner, kPrimi, "", [&](const QList<ProdottoScheda>& l) { primi << l; });
    listino.prodotti(&owner, kVini, "amarone", [&](const QList<ProdottoScheda>& l) { vini << l; });
    // The first lists arrive later, through the event loop. The checks below call last(), which
    // needs at least one list in each of the three.
    ASSERT_TRUE(
        pumpUntil([&] { return !categorie.isEmpty() && !primi.isEmpty() && !vini.isEmpty(); }));
    // Index 1 is "Primi", the second Food category by order number. The categories added later go
    // after it, so the index stays valid.
    const auto numeroPrimi = [&] { return categorie.last().at(1).numeroProdotti; };
    EXPECT_EQ(numeroPrimi(), 8);

    const qint64 nuovo = nuovoProdotto(kPrimi, "Pappardelle");
    // The product list and the count beside the category come from two watches and may arrive in
    // either order, so the wait asks for both.
    ASSERT_TRUE(pumpUntil([&] { return primi.last().size() == 9 && numeroPrimi() == 9; }));

    await(listino.impostaAttivo(nuovo, false));
    ASSERT_TRUE(pumpUntil([&] { return primi.last().last().prodotto.attivo == 0; }));

    const qint64 pizze = nuovaCategoria("Pizze");
    ASSERT_TRUE(pumpUntil([&] { return categorie.last().size() == 6; }));

    // A change of the wine card alone.
    ProdottoDaSalvare amarone = datiDi(prodotto(kAmarone));
    // The save replaces the whole wine data, so the other fields of the card are cleared. The test
    // looks at the glass price alone.
    amarone.vino = DatiVino{.prezzoCaliceCent = 1200};
    await(listino.salvaProdotto(amarone));
    ASSERT_TRUE(pumpUntil([&] { return vini.last().first().vino->prezzoCaliceCent == 1200; }));

    // Written through the table and not through the repository. The category list shows the
    // printer's name, so its watch has to follow the printers table as well.
    await(t.db->run([this](Conn& c) {
        const Stampanti& s = t.db->stampanti();
        s.updateWhere(c, StampantiCompanion{.descrizione = "Cucina 2"}, s.id.equals(1));
    }));
    ASSERT_TRUE(pumpUntil([&] { return categorie.last().first().stampanteNome == "Cucina 2"; }));

    // The deletes undo the two inserts, and the lists must return to 8 products and 5 categories.
    // This shows that watches react to removed rows as well as to new and changed ones.
    await(listino.eliminaProdotto(nuovo));
    ASSERT_TRUE(pumpUntil([&] { return primi.last().size() == 8 && numeroPrimi() == 8; }));
    await(listino.eliminaCategoria(pizze));
    ASSERT_TRUE(pumpUntil([&] { return categorie.last().size() == 5; }));
}

}  // namespace
}  // namespace tavolex
