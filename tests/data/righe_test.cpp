/*
 * Checks how the rows of an order are added, merged, repriced, gifted, changed and moved, and when
 * such a change is refused. A typical test adds a row through the repository, brings it into some
 * state (sent, paid, noted, gifted), makes one more call and reads the stored rows back. Options
 * and variations are child rows of the product row, so many checks look at the parent and its
 * children together. Refusals are compared by their full message, usually followed by a check that
 * the stored data did not change. The last test watches an order and a table while the same writes
 * run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "data/zelto_repo.h"
#include "righe_fixture.h"

namespace tavolex {
namespace {

using test::await;
using test::messaggioRifiuto;
using test::pumpUntil;
using test::settle;
using ::testing::ElementsAre;

// First data: 1 "Antipasto della casa" 1200 (VAT code 1), 25 "Birra media"
// 550 (VAT code 2), 1001 "Valpolicella Ripasso Superiore" 3200 with a glass
// price of 600, 1000 "Amarone" without a glass price.
constexpr qint64 kAntipasto = 1;
constexpr qint64 kBirra = 25;
constexpr qint64 kAmarone = 1000;
constexpr qint64 kRipasso = 1001;

// Opens an order for 2 covers on table 3 and prepares two choices: "Cottura" with two free
// options, and "Salsa" with "Salsa 1" at 150 and "Salsa 2" at 0. Tests pick options by index, so
// `salsa[0]` is the one that costs something.
struct Righe : test::RigheFixture {
    qint64 ordine = 0;
    QList<OpzioneScelta> cottura;
    QList<OpzioneScelta> salsa;

    void SetUp() override {
        ordine = await(repo.apriComanda(2, 3));
        cottura = opzioni("Cottura", {0, 0});
        salsa = opzioni("Salsa", {150, 0});
    }

    // Adds to whatever order `ordine` holds at that moment and returns the id of the row that took
    // the product, which is an older row when the two merge.
    qint64 aggiungi(qint64 prodottoId, qint64 giro = 1, const QList<OpzioneScelta>& scelte = {},
                    bool calice = false, std::optional<qint64> prezzoCalice = std::nullopt) {
        return await(repo.aggiungiProdotto({.comandaId = ordine,
                                            .prodotto = prodotto(prodottoId),
                                            .calice = calice,
                                            .giro = giro,
                                            .opzioni = scelte,
                                            .prezzoCalice = prezzoCalice}));
    }
};

// ---- The merge rule ----

struct CasoFusione {
    // Shown by the trace below, so a failure tells which case it belongs to.
    const char* nome;
    // What happens to the first row (id given) before the second tap.
    std::function<void(Righe&, qint64)> prima;
    // The second tap.
    std::function<qint64(Righe&)> tocco;
    // True when the second tap must land on the first row, false when it must create a new one.
    bool fonde;
};

// A second tap raises the quantity of an existing row only if product, course and set of options
// match and the row carries nothing of its own: not sent, no gift, no changed price, no note, no
// variation. The pairs that undo a change show that the present state counts, not the fact that
// the row was once touched.
TEST_F(Righe, MergeRuleTakesOnlyAnIdenticalUntouchedRow) {
    // The reference tap. It is used for the first row in each case, and again as the second tap
    // where only the state of the first row differs.
    const auto stesso = [](Righe& f) {
        return f.aggiungi(kAntipasto, 1, {f.cottura[0], f.salsa[1]});
    };
    const auto niente = [](Righe&, qint64) {};
    const QList<CasoFusione> casi = {
        {"same product, course and options", niente, stesso, true},
        {"options in another order", niente,
         [](Righe& f) {
             // Same two options, reversed: they are compared as a set, so the order of choosing
             // does not matter.
             return f.aggiungi(kAntipasto, 1, {f.salsa[1], f.cottura[0]});
         },
         true},
        {"other options", niente,
         [](Righe& f) {
             return f.aggiungi(kAntipasto, 1, {f.cottura[1], f.salsa[1]});
         },
         false},
        {"fewer options", niente,
         [](Righe& f) { return f.aggiungi(kAntipasto, 1, {f.cottura[0]}); }, false},
        {"other course", niente,
         [](Righe& f) {
             return f.aggiungi(kAntipasto, 2, {f.cottura[0], f.salsa[1]});
         },
         false},
        {"sent",
         [](Righe& f, qint64 id) {
             // Sending works on loaded rows, so the order is read again after the first tap has
             // been stored.
             await(f.repo.segnaInviate(await(f.repo.caricaComanda(f.riga(id).comandaId)).righe));
         },
         stesso, false},
        {"gifted", [](Righe& f, qint64 id) { await(f.repo.omaggio(id, 1)); }, stesso, false},
        {"repriced", [](Righe& f, qint64 id) { await(f.repo.cambiaPrezzo(id, 1000)); }, stesso,
         false},
        {"repriced and back to the list price",
         [](Righe& f, qint64 id) {
             await(f.repo.cambiaPrezzo(id, 1000));
             // 1200 is the list price. Going back to it clears the remembered original price, so
             // the row is plain again and can merge.
             await(f.repo.cambiaPrezzo(id, 1200));
         },
         stesso, true},
        {"noted", [](Righe& f, qint64 id) { await(f.repo.impostaNota(id, "senza sale")); }, stesso,
         false},
        {"note cleared with spaces",
         [](Righe& f, qint64 id) {
             await(f.repo.impostaNota(id, "senza sale"));
             // The note is trimmed before it is stored, so spaces alone leave the row without a
             // note.
             await(f.repo.impostaNota(id, "   "));
         },
         stesso, true},
        {"with a variation",
         [](Righe& f, qint64 id) {
             await(f.repo.alternaVariazione(id, Variazione{.descrizione = "ben cotto"}));
         },
         stesso, false},
        {"variation added and removed",
         [](Righe& f, qint64 id) {
             await(f.repo.alternaVariazione(id, Variazione{.descrizione = "ben cotto"}));
             // The second call with the same text removes the child that the first one added.
             await(f.repo.alternaVariazione(id, Variazione{.descrizione = "ben cotto"}));
         },
         stesso, true},
    };
    for (const CasoFusione& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // A new order for each case, stored in the member that the helper reads. Otherwise rows
        // left by an earlier case could take the tap and hide a wrong result.
        ordine = await(repo.apriComanda(0));
        const qint64 primo = stesso(*this);
        caso.prima(*this, primo);
        const qint64 secondo = caso.tocco(*this);
        if (caso.fonde) {
            EXPECT_EQ(secondo, primo);
            // 1 from the first tap plus 1 from the second. The children must follow, or the
            // kitchen and the total would see two dishes with one set of options.
            EXPECT_DOUBLE_EQ(riga(primo).quantita, 2);
            for (const RigaComanda& f : figli(primo)) EXPECT_DOUBLE_EQ(f.quantita, 2);
        } else {
            EXPECT_NE(secondo, primo);
            // The new row starts at 1 and takes nothing over from the first.
            EXPECT_DOUBLE_EQ(riga(secondo).quantita, 1);
        }
    }
}

// The glass flag is part of the merge rule: two glasses share one row of quantity 2, while the
// bottle of the same product stays apart at 3200. The glass row also gets a suffix in its
// description, so the two can be told apart.
TEST_F(Righe, GlassAndBottleAreSeparateRowsDescribedAndPricedApart) {
    const qint64 bottiglia = aggiungi(kRipasso);
    const qint64 calice = aggiungi(kRipasso, 1, {}, true, 600);
    const qint64 calice2 = aggiungi(kRipasso, 1, {}, true, 600);
    // No glass price is passed here, so the row falls back to the price of the product.
    const qint64 senzaPrezzo = aggiungi(kAmarone, 1, {}, true);

    EXPECT_NE(bottiglia, calice);
    EXPECT_EQ(calice2, calice);
    EXPECT_EQ(riga(bottiglia).descrizione, "Valpolicella Ripasso Superiore");
    EXPECT_EQ(riga(bottiglia).prezzoCent, 3200);
    EXPECT_EQ(riga(bottiglia).calice, 0);
    const RigaComanda c = riga(calice);
    EXPECT_EQ(c.descrizione, QStringLiteral("Valpolicella Ripasso Superiore · calice"));
    EXPECT_EQ(c.prezzoCent, 600);
    EXPECT_EQ(c.calice, 1);
    EXPECT_DOUBLE_EQ(c.quantita, 2);
    // A glass without a glass price takes the bottle price.
    EXPECT_EQ(riga(senzaPrezzo).prezzoCent, 6500);
}

TEST_F(Righe, NewRowTakesShortDescriptionVatAndOptionChildren) {
    // Changed before the product is read by the helper, because the row is described from the
    // product passed in. The short description wins over the name.
    sql("UPDATE prodotti SET descrizione_breve = 'Birra' WHERE id = ?", {kBirra});
    const qint64 id = aggiungi(kBirra, 2, {salsa[0], cottura[1]});
    const RigaComanda r = riga(id);
    EXPECT_EQ(r.descrizione, "Birra");
    EXPECT_EQ(r.prodottoId, kBirra);
    // VAT code 2 is resolved when the row is written: the row stores the rate 2200 and department
    // 2 themselves, not a reference to the code.
    EXPECT_EQ(r.aliquotaBp, 2200);
    EXPECT_EQ(r.repartoRt, 2);
    EXPECT_EQ(r.giro, 2);
    EXPECT_EQ(r.comandaId, ordine);

    // Children in the order given, each with its option's text and extra price.
    const QList<RigaComanda> f = figli(id);
    // Stops the test here if the count is wrong, since the next lines index into the list.
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0].opzioneId, salsa[0].id);
    EXPECT_EQ(f[0].descrizione, "Salsa 1");
    EXPECT_EQ(f[0].prezzoCent, 150);
    EXPECT_EQ(f[1].opzioneId, cottura[1].id);
    for (const RigaComanda& x : f) {
        // A child takes order, course, rate and department from its parent; only its text, price
        // and option id come from the option.
        EXPECT_EQ(x.comandaId, ordine);
        EXPECT_EQ(x.giro, 2);
        EXPECT_EQ(x.aliquotaBp, 2200);
        EXPECT_EQ(x.repartoRt, 2);
        // A child is known by its option id. Without a product id it cannot be mistaken for a
        // product row.
        EXPECT_FALSE(x.prodottoId);
    }
    EXPECT_THAT(await(repo.opzioniDi(id)), ElementsAre(salsa[0].id, cottura[1].id));
}

TEST_F(Righe, ProductWithMissingVatCodeFailsAndWritesNothing) {
    Prodotto p = prodotto(kAntipasto);
    // Changed only in memory: the stored product keeps its code, so the failure comes from looking
    // up the code of the product passed in. The lookup fails before a row is left behind.
    p.ivaId = 99;
    EXPECT_THROW(await(repo.aggiungiProdotto({.comandaId = ordine, .prodotto = p, .giro = 1})),
                 DbError);
    EXPECT_TRUE(righeDi(ordine).isEmpty());
}

// A free item has no product to take a VAT code from, so it uses the code set for the cover
// charge. Its text is trimmed, a price of 0 is accepted, and two equal items stay two rows.
TEST_F(Righe, FreeItemsTakeTheCoverVatCodeAndRefuseANegativePrice) {
    sql("UPDATE azienda SET coperto_iva_id = 3");
    const qint64 a = await(repo.aggiungiVoceLibera(ordine, "  Torta  ", 0, 2));
    const qint64 b = await(repo.aggiungiVoceLibera(ordine, "Torta", 0, 2));
    EXPECT_NE(a, b);  // never merged
    const RigaComanda r = riga(a);
    EXPECT_EQ(r.descrizione, "Torta");
    EXPECT_EQ(r.prezzoCent, 0);
    // Code 3 of the first data gives rate 400 and department 3.
    EXPECT_EQ(r.aliquotaBp, 400);
    EXPECT_EQ(r.repartoRt, 3);
    EXPECT_EQ(r.giro, 2);
    EXPECT_FALSE(r.prodottoId);
    EXPECT_DOUBLE_EQ(r.quantita, 1);

    // Without a cover VAT code (or without a company row) code 1 applies.
    sql("UPDATE azienda SET coperto_iva_id = NULL");
    EXPECT_EQ(riga(await(repo.aggiungiVoceLibera(ordine, "x", 100, 1))).aliquotaBp, 1000);
    sql("DELETE FROM azienda");
    // With the company row gone, the lookup must still fall back to code 1 and not fail.
    EXPECT_EQ(riga(await(repo.aggiungiVoceLibera(ordine, "y", 100, 1))).repartoRt, 1);

    EXPECT_EQ(messaggioRifiuto(repo.aggiungiVoceLibera(ordine, "Sconto", -500, 1)),
              "Il prezzo non può essere negativo.");
    // The two cakes, "x" and "y". The refused discount adds no fifth row.
    EXPECT_EQ(righeDi(ordine).size(), 4);
}

// Every amount of an order the printer would carry: at the limit stored,
// above it refused, nothing written.
TEST_F(Righe, AmountsAboveWhatThePrinterCarriesAreRefused) {
    // The limit is 999,999,999 cents, which is 9.999.999,99 in euros; one cent more is refused.
    const QString troppo = QStringLiteral("Importo troppo alto: al massimo 9.999.999,99 \u20AC.");
    const qint64 prezzato = await(repo.aggiungiVoceLibera(ordine, "Vino", 100, 1));
    // Each entry pairs a way to write an amount with a way to read it back, so the loop below can
    // put the same two values through different calls.
    const struct {
        const char* voce;
        std::function<QFuture<void>(qint64)> scrivi;
        std::function<qint64()> letto;
    } casi[] = {
        {"voce libera",
         [&](qint64 cent) {
             // Drops the row id, because the table wants a future without a value.
             return repo.aggiungiVoceLibera(ordine, "Libera", cent, 1).then([](qint64) {});
         },
         [&] { return righeDi(ordine).constLast().prezzoCent; }},
        {"prezzo riga", [&](qint64 cent) { return repo.cambiaPrezzo(prezzato, cent); },
         [&] { return riga(prezzato).prezzoCent; }},
        {"coperto", [&](qint64 cent) { return repo.setCostoCoperto(ordine, cent); },
         [&] { return await(repo.caricaComanda(ordine)).comanda.costoCopertoCent; }},
        {"coperto di servizio",
         [&](qint64 cent) { return repo.salvaCopertoServizio({3}, cent, false); },
         [&] {
             // Day 3 of the call is found at index 2, so days count from 1. A price that is not
             // set reads as 0 and fails the comparison with the limit.
             return await(t.db->run([&](Conn& c) { return repo.copertoSettimana(c); }))
                 .at(2)
                 .cenaCent.value_or(0);
         }},
        {"coperto fuori orario", [&](qint64 cent) { return repo.salvaCopertoFuoriOrario(cent); },
         [&] {
             // Read from the column directly, so the check does not depend on another repository
             // call.
             return await(t.db->run([](Conn& c) {
                 return c.select(QStringLiteral("SELECT coperto_cent FROM azienda"))
                     .first()
                     .value(QStringLiteral("coperto_cent"))
                     .toLongLong();
             }));
         }},
    };
    for (const auto& caso : casi) {
        await(caso.scrivi(999'999'999));
        EXPECT_EQ(caso.letto(), 999'999'999) << caso.voce;
        // Counted after the accepted write, since a free item at the limit adds a row of its own.
        // From here on the count must not move.
        const auto righe = righeDi(ordine).size();
        EXPECT_EQ(messaggioRifiuto(caso.scrivi(1'000'000'000)), troppo) << caso.voce;
        // The value at the limit is still there, so the refusal came before the amount was stored.
        EXPECT_EQ(caso.letto(), 999'999'999) << caso.voce;
        EXPECT_EQ(righeDi(ordine).size(), righe) << caso.voce;
    }
}

// ---- Quantities ----

TEST_F(Righe, QuantityChangesFollowChildrenAndStopAtWhatWasPaid) {
    const QString pagata =
        "Questa voce è già stata pagata con un conto separato: non si può togliere.";

    // The second argument of the quantity call is a change, not a new value: 1 + 2 = 3, then 3 - 2
    // = 1, then 1 - 1 = 0. The row is sent first to show that sending does not block any of these
    // steps.
    const qint64 uno = aggiungi(kAntipasto, 1, {salsa[0]});
    await(repo.segnaInviate(await(repo.caricaComanda(ordine)).righe));
    await(repo.cambiaQuantita(uno, 2));
    EXPECT_DOUBLE_EQ(riga(uno).quantita, 3);
    EXPECT_DOUBLE_EQ(figli(uno).at(0).quantita, 3);
    await(repo.cambiaQuantita(uno, -2));
    // Down to 0 deletes the row with its children, sent or not.
    await(repo.cambiaQuantita(uno, -1));
    EXPECT_TRUE(righeDi(ordine).isEmpty());

    // 3 of which 2 paid: one may go, the second may not.
    const qint64 tre = aggiungi(kBirra);
    await(repo.cambiaQuantita(tre, 2));
    paga(tre, 2);
    paga(tre, 1, "ERRORE");  // not printed: does not count
    // The two receipts hold 2 and 1, but only the printed one counts, so 2 and not 3.
    EXPECT_DOUBLE_EQ(await(repo.quantitaPagata(tre)), 2);
    await(repo.cambiaQuantita(tre, -1));
    EXPECT_DOUBLE_EQ(riga(tre).quantita, 2);
    // The row stands at 2 with 2 paid. Going to 1 would leave less on the order than the customer
    // has already paid for.
    EXPECT_EQ(messaggioRifiuto(repo.cambiaQuantita(tre, -1)), pagata);
    EXPECT_DOUBLE_EQ(riga(tre).quantita, 2);
    // Adding to a paid row is always allowed.
    await(repo.cambiaQuantita(tre, 1));
    EXPECT_DOUBLE_EQ(riga(tre).quantita, 3);
}

// Changing a row that does not exist is an error, while asking what was paid of it is not: there
// is nothing to add up, so the answer is 0.
TEST_F(Righe, QuantityOfAMissingRowFailsWithTheDatabaseError) {
    EXPECT_THROW(await(repo.cambiaQuantita(999, 1)), DbError);
    EXPECT_DOUBLE_EQ(await(repo.quantitaPagata(999)), 0);
}

// ---- Prices ----

TEST_F(Righe, PriceChangeKeepsTheListPriceAndSparesChildren) {
    const qint64 id = aggiungi(kAntipasto, 1, {salsa[0]});
    // The first change stores 1200 as the original price. The move to 0 leaves that value alone,
    // and the return to 1200 removes it, so an original price is present only while the row
    // differs from it.
    await(repo.cambiaPrezzo(id, 1000));
    EXPECT_EQ(riga(id).prezzoCent, 1000);
    EXPECT_EQ(riga(id).prezzoOriginaleCent, 1200);
    await(repo.cambiaPrezzo(id, 0));
    EXPECT_EQ(riga(id).prezzoOriginaleCent, 1200);  // still the list price, not the last one
    await(repo.cambiaPrezzo(id, 1200));
    EXPECT_EQ(riga(id).prezzoCent, 1200);
    EXPECT_FALSE(riga(id).prezzoOriginaleCent);
    // The extra price of an option belongs to the child and is not part of the price change.
    EXPECT_EQ(figli(id).at(0).prezzoCent, 150);

    EXPECT_EQ(messaggioRifiuto(repo.cambiaPrezzo(id, -1)), "Il prezzo non può essere negativo.");
    // Half a unit is enough: once part of a row is on a receipt, a new price would no longer agree
    // with what was printed.
    paga(id, 0.5);
    EXPECT_EQ(messaggioRifiuto(repo.cambiaPrezzo(id, 900)),
              "Questa voce è già stata pagata in parte con un conto separato: non si può "
              "cambiare il prezzo.");
    // The price is checked before the row is read.
    EXPECT_EQ(messaggioRifiuto(repo.cambiaPrezzo(id, -1)), "Il prezzo non può essere negativo.");
    EXPECT_EQ(riga(id).prezzoCent, 1200);
}

// ---- Gifts ----

TEST_F(Righe, PartialGiftSplitsTheRowWithCopiedChildren) {
    // The row gets a course, options, a quantity, a note, a changed price, a sent mark and a call
    // before it is split, so that a field lost in the copy shows up below.
    const qint64 id = aggiungi(kAntipasto, 2, {salsa[0], cottura[1]});
    await(repo.cambiaQuantita(id, 2));
    await(repo.impostaNota(id, "al tavolo"));
    await(repo.cambiaPrezzo(id, 1100));
    await(repo.segnaInviate(await(repo.caricaComanda(ordine)).righe));
    await(repo.segnaMarcia(ordine, 2));
    // Taken after the last preparing write and before the gift, as the base for the expected copy.
    const RigaComanda prima = riga(id);
    const QList<RigaComanda> figliPrima = figli(id);

    const qint64 copia = await(repo.omaggio(id, 1));
    ASSERT_NE(copia, id);

    const RigaComanda resto = riga(id);
    // 3 less the 1 given away. The children of the original go down with it.
    EXPECT_DOUBLE_EQ(resto.quantita, 2);
    EXPECT_EQ(resto.omaggio, 0);
    for (const RigaComanda& f : figli(id)) EXPECT_DOUBLE_EQ(f.quantita, 2);

    // The copy is the row itself but for its id, quantity and gift flag.
    RigaComanda atteso = prima;
    // Whole rows are compared, so the copy must also keep the note, the original price, the sent
    // mark and the call. If it lost the sent mark, the gifted dish would look as if it still had
    // to go to the kitchen.
    atteso.id = copia;
    atteso.quantita = 1;
    atteso.omaggio = 1;
    EXPECT_EQ(riga(copia), atteso);
    const QList<RigaComanda> figliCopia = figli(copia);
    ASSERT_EQ(figliCopia.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // Each copied child keeps the fields of its original but points to the new parent and
        // takes the gifted quantity. Its own gift flag stays as it was.
        RigaComanda f = figliPrima[i];
        f.id = figliCopia[i].id;
        f.rigaPadreId = copia;
        f.quantita = 1;
        EXPECT_EQ(figliCopia[i], f);
    }

    // The view counts the gifted copy 0, children included.
    const ComandaVista v = await(repo.caricaComanda(ordine));
    // 2 units at 1100 plus the 150 sauce make 2500; the third, worth 1250, is the gift.
    EXPECT_EQ(v.righeCent(), 2 * (1100 + 150));
}

// Giving away the full quantity needs no split: the same row is flagged and its id returned. The
// children are not flagged, so code that reads a child must look at the parent to know that it is
// a gift.
TEST_F(Righe, WholeGiftFlagsTheTopRowOnlyAndRepeatsQuietly) {
    const qint64 id = aggiungi(kAntipasto, 1, {salsa[0]});
    await(repo.cambiaQuantita(id, 2));
    EXPECT_EQ(await(repo.omaggio(id, 3)), id);
    EXPECT_EQ(riga(id).omaggio, 1);
    EXPECT_EQ(figli(id).at(0).omaggio, 0);
    EXPECT_EQ(await(repo.omaggio(id, 99)), id);  // already a gift: nothing checked, nothing changed
    // The parent and its sauce: neither call made a copy.
    EXPECT_EQ(righeDi(ordine).size(), 2);

    await(repo.togliOmaggio(id));
    EXPECT_EQ(riga(id).omaggio, 0);
}

// Two limits apply. The quantity must be above 0 and at most that of the row, here 3, and it may
// not exceed what is still unpaid.
TEST_F(Righe, GiftQuantityRefusals) {
    const qint64 id = aggiungi(kAntipasto);
    await(repo.cambiaQuantita(id, 2));
    EXPECT_EQ(messaggioRifiuto(repo.omaggio(id, 4)), "Quantità non valida.");
    EXPECT_EQ(messaggioRifiuto(repo.omaggio(id, 0)), "Quantità non valida.");
    EXPECT_EQ(messaggioRifiuto(repo.omaggio(id, -1)), "Quantità non valida.");

    // With 2 of 3 paid, giving 2 passes the first limit but not the second, and the message names
    // the 1 that is left.
    paga(id, 2);
    EXPECT_EQ(messaggioRifiuto(repo.omaggio(id, 2)),
              "Di questa voce ne restano da pagare 1: si possono regalare solo quelli.");
    EXPECT_EQ(righeDi(ordine).size(), 1);

    // What is left to pay may be gifted: the paid part stays on the original.
    const qint64 copia = await(repo.omaggio(id, 1));
    EXPECT_NE(copia, id);
    EXPECT_DOUBLE_EQ(riga(id).quantita, 2);
    EXPECT_DOUBLE_EQ(await(repo.quantitaPagata(id)), 2);
    // Receipt lines point to the row they paid, which is the original, so the copy starts with
    // nothing paid.
    EXPECT_DOUBLE_EQ(await(repo.quantitaPagata(copia)), 0);
}

// Once the gift is on a printed receipt, turning it back into a charged row would contradict that
// receipt.
TEST_F(Righe, GiftOnAPaidRowCannotBeTakenBack) {
    const qint64 id = aggiungi(kAntipasto);
    await(repo.omaggio(id, 1));
    paga(id, 1);
    EXPECT_EQ(messaggioRifiuto(repo.togliOmaggio(id)),
              "Questo omaggio è già in un documento emesso: non si può togliere.");
    EXPECT_EQ(riga(id).omaggio, 1);
}

// ---- Options, variations, notes and courses ----

TEST_F(Righe, OptionsChangeOnlyWhileUnsentAndUnpaidAndSpareVariations) {
    // The list given to the change is the full new set: both old options go and one comes. The
    // variation stays because it has no option id. It also has the lower id, which is why it is
    // read first below.
    const qint64 id = aggiungi(kAntipasto, 1, {cottura[0], salsa[0]});
    await(repo.alternaVariazione(id, Variazione{.descrizione = "ben cotto", .prezzoCent = 0}));
    await(repo.cambiaOpzioni(id, {salsa[1]}));
    EXPECT_THAT(await(repo.opzioniDi(id)), ElementsAre(salsa[1].id));
    const QList<RigaComanda> f = figli(id);
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0].descrizione, "ben cotto");
    EXPECT_EQ(f[1].descrizione, "Salsa 2");

    // The row is not sent yet, so this shows the refusal for payment alone.
    paga(id, 1);
    EXPECT_EQ(messaggioRifiuto(repo.cambiaOpzioni(id, {salsa[0]})),
              "Questa voce è già stata pagata con un conto separato: non si può cambiare.");

    // Sent wins over paid, and refuses even when nothing is paid.
    const qint64 altra = aggiungi(kBirra, 1, {cottura[0]});
    // Sends the rows of the whole order, so the paid row is now sent as well and must answer with
    // the kitchen message.
    await(repo.segnaInviate(await(repo.caricaComanda(ordine)).righe));
    const QString inCucina =
        "La voce è già in cucina: toglila e rifalla, così la cucina riceve quella giusta.";
    EXPECT_EQ(messaggioRifiuto(repo.cambiaOpzioni(altra, {cottura[1]})), inCucina);
    EXPECT_EQ(messaggioRifiuto(repo.cambiaOpzioni(id, {salsa[0]})), inCucina);
    EXPECT_THAT(await(repo.opzioniDi(altra)), ElementsAre(cottura[0].id));
}

// The row was added with quantity 1 in course 1 and then changed to 2 and course 3. Options chosen
// later must take the present values, not the first ones.
TEST_F(Righe, NewOptionsOfAnUnsentRowFollowItsQuantityAndCourse) {
    const qint64 id = aggiungi(kAntipasto);
    await(repo.cambiaQuantita(id, 1));
    await(repo.spostaUscita(id, 3));
    await(repo.cambiaOpzioni(id, {cottura[1]}));
    const RigaComanda f = figli(id).at(0);
    EXPECT_DOUBLE_EQ(f.quantita, 2);
    EXPECT_EQ(f.giro, 3);
    EXPECT_EQ(f.opzioneId, cottura[1].id);
}

// One call both adds and removes a variation. The new child takes the quantity of its parent, and
// it has neither an option id nor a product id, which sets it apart from the other rows.
TEST_F(Righe, VariationTogglesAndProtectsWhatWasPaid) {
    const qint64 id = aggiungi(kAntipasto);
    await(repo.cambiaQuantita(id, 1));
    const Variazione tartufo{.descrizione = "+ tartufo", .prezzoCent = 300};
    await(repo.alternaVariazione(id, tartufo));
    QList<RigaComanda> f = figli(id);
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].descrizione, "+ tartufo");
    EXPECT_EQ(f[0].prezzoCent, 300);
    EXPECT_DOUBLE_EQ(f[0].quantita, 2);
    EXPECT_FALSE(f[0].opzioneId);
    EXPECT_FALSE(f[0].prodottoId);
    await(repo.alternaVariazione(id, tartufo));
    EXPECT_TRUE(figli(id).isEmpty());

    await(repo.alternaVariazione(id, tartufo));
    // The receipt is for the child row itself, not for the dish. 1 of its 2 units is enough to
    // block the removal.
    paga(figli(id).at(0).id, 1);
    EXPECT_EQ(messaggioRifiuto(repo.alternaVariazione(id, tartufo)),
              "Questa variazione è già stata pagata con un conto separato: non si può togliere.");
    EXPECT_EQ(figli(id).size(), 1);
}

TEST_F(Righe, VariationMatchingOptionChildOrTwoChildren) {
    // The match is by text over every child: an option child of that text goes.
    const qint64 id = aggiungi(kAntipasto, 1, {salsa[0]});
    await(repo.alternaVariazione(id, Variazione{.descrizione = "Salsa 1"}));
    EXPECT_TRUE(figli(id).isEmpty());

    // Two children of one text: the layer's error, not a guess.
    await(repo.alternaVariazione(id, Variazione{.descrizione = "ben cotto"}));
    const RigaComanda f = figli(id).at(0);
    // Inserted directly, because a second toggle with the same text would remove the child and
    // never give two.
    await(t.db->run([this, f](Conn& c) {
        t.db->comandaRighe().insert(c, f.toCompanion().copyWith(f.quantita));
    }));
    EXPECT_THROW(await(repo.alternaVariazione(id, Variazione{.descrizione = "ben cotto"})),
                 DbError);
    // Both are still there: the call failed before it removed either of them.
    EXPECT_EQ(figli(id).size(), 2);
}

// Parent and child move together. The call belonged to the course the row left, so it is cleared,
// and the row waits for the call of its new course.
TEST_F(Righe, CourseMoveTakesChildrenAndClearsTheCall) {
    const qint64 id = aggiungi(kAntipasto, 1, {salsa[0]});
    await(repo.segnaInviate(await(repo.caricaComanda(ordine)).righe));
    await(repo.segnaMarcia(ordine, 1));
    await(repo.spostaUscita(id, 2));
    for (const RigaComanda& r : righeDi(ordine)) {
        EXPECT_EQ(r.giro, 2);
        EXPECT_FALSE(r.marciaIl);
        EXPECT_TRUE(r.stampataIl);  // a sent row stays sent
    }
}

// Only the ends are trimmed; the space between the words stays.
TEST_F(Righe, NoteIsTrimmed) {
    const qint64 id = aggiungi(kAntipasto);
    await(repo.impostaNota(id, "  poco sale "));
    EXPECT_EQ(riga(id).nota, "poco sale");
}

// ---- Watched views follow the writes ----

TEST_F(Righe, WatchedOrderAndTableFollowRowWrites) {
    QObject owner;
    // Both start empty, so the first wait can tell that each callback has delivered at least once
    // before the values are read.
    std::optional<ComandaVista> vista;
    std::optional<qint64> totaleTavolo;
    repo.comanda(&owner, ordine, [&](const ComandaVista& v) { vista = v; });
    repo.tavoli(&owner, 1, [&](const QList<TavoloStato>& l) {
        for (const TavoloStato& s : l)
            if (s.tavolo.id == 3) totaleTavolo = s.totaleCent;
    });
    ASSERT_TRUE(pumpUntil([&] { return vista && totaleTavolo; }));
    // 2 covers at 250 give 500, the table total before anything is ordered.
    const qint64 coperto = 2 * 250;
    EXPECT_EQ(*totaleTavolo, coperto);

    const qint64 id = aggiungi(kAntipasto, 1, {salsa[0]});
    // 1200 plus the 150 sauce. Waiting on the write is not enough: the watched value may arrive
    // later, so the loop runs until it shows the expected total.
    ASSERT_TRUE(pumpUntil([&] { return *totaleTavolo == coperto + 1350; }));
    // The view lists top rows only, with the sauce inside its parent; the stored order has 2 rows.
    EXPECT_EQ(vista->righe.size(), 1);

    await(repo.cambiaQuantita(id, 1));
    EXPECT_TRUE(pumpUntil([&] { return *totaleTavolo == coperto + 2700; }));
    await(repo.omaggio(id, 1));
    EXPECT_TRUE(pumpUntil([&] { return vista->righe.size() == 2; }));
    // One of the two units is now a gift in a row of its own, so a single 1350 is left to pay.
    EXPECT_EQ(vista->righeCent(), 1350);
    await(repo.cambiaPrezzo(id, 1000));
    // 1000 plus the sauce, which keeps its 150.
    EXPECT_TRUE(pumpUntil([&] { return vista->righeCent() == 1150; }));
    await(repo.spostaUscita(id, 2));
    EXPECT_TRUE(pumpUntil([&] { return vista->righe.at(0).riga.giro == 2; }));
    // The original is down to 1 unit since the gift, so this removes it and leaves the gifted copy
    // as the single row.
    await(repo.cambiaQuantita(id, -1));
    EXPECT_TRUE(pumpUntil([&] { return vista->righe.size() == 1; }));
    // Called here as well as at teardown, while the local variables that the callbacks write to
    // still exist.
    settle(*t.db);
}

}  // namespace
}  // namespace tavolex
