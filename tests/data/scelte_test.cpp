/*
 * Saves, lists, links and deletes menu choices through the repository, with a new temporary
 * database for each test. Writes return futures, so a test awaits each one before it reads.
 * Results are checked twice over: in the raw tables, and in the lists the repository hands to its
 * callers, which leave some choices out. Raw SQL is used only for states that saving a choice does
 * not produce. The last test follows the same changes through the live list, which arrives by
 * callback.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data/listino_repo.h"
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

// Ids of products that a new test database already holds. No test here inserts them, and linking
// an id without a product makes the save throw.
constexpr qint64 kBigoli = 5;
constexpr qint64 kRisotto = 6;
constexpr qint64 kTagliata = 15;

// The repository is built on *t.db, so t has to be declared first; destruction runs in reverse and
// drops the repository before its database.
struct ScelteTest : ::testing::Test {
    TempDb t;
    ListinoRepo listino{*t.db};

    void TearDown() override { settle(*t.db); }

    void sql(const QString& testo, const QVariantList& params = {}) {
        test::eseguiSql(*t.db, testo, params);
    }

    // Without an id this creates a choice; with one it rewrites that choice. The product set is
    // the complete list of links, so leaving it at its default on a rewrite unlinks every product.
    qint64 salva(const QString& nome, const QList<VoceOpzione>& voci,
                 const QSet<qint64>& prodotti = {}, std::optional<qint64> id = std::nullopt,
                 bool attivo = true) {
        return await(listino.salvaScelta(attivo, nome, id, voci, prodotti));
    }

    // Sorted by id and not by position, so that two snapshots line up row by row and a plain
    // comparison covers the options of all choices.
    QList<OpzioneScelta> opzioni() {
        return await(t.db->run([this](Conn& c) {
            const ScelteOpzioni& o = t.db->scelteOpzioni();
            return o.select().orderBy({o.id.asc()}).get(c);
        }));
    }
    QList<Scelta> tutte() {
        return await(t.db->run([this](Conn& c) {
            const Scelte& s = t.db->scelte();
            return s.select().orderBy({s.id.asc()}).get(c);
        }));
    }
    // "text price ordine" of a choice's options, as the list reads them.
    QStringList voci(qint64 sceltaId) {
        QStringList out;
        // Options are appended in the order the repository returns them, so the ElementsAre checks
        // test the sorting too. A choice that does not exist gives the same empty list as one
        // without options.
        for (const SceltaCompleta& s :
             await(t.db->run([this](Conn& c) { return listino.scelte(c); })))
            if (s.scelta.id == sceltaId)
                for (const OpzioneScelta& o : s.opzioni)
                    out << QStringLiteral("%1 %2 %3")
                               .arg(o.descrizione)
                               .arg(o.prezzoCent)
                               .arg(o.ordine);
        return out;
    }
    QList<qint64> delProdotto(qint64 prodottoId) {
        QList<qint64> ids;
        for (const SceltaCompleta& s : await(listino.scelteDelProdotto(prodottoId)))
            ids << s.scelta.id;
        return ids;
    }
    qint64 opzioneId(qint64 sceltaId, const QString& testo) {
        for (const OpzioneScelta& o : opzioni())
            if (o.sceltaId == sceltaId && o.descrizione == testo) return o.id;
        // The ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded and the test goes on with id 0.
        ADD_FAILURE() << "no option " << testo.toStdString();
        return 0;
    }
};

TEST_F(ScelteTest, RefusalsComeInTheirOrderAndWriteNothing) {
    const qint64 cottura = salva("Cottura", {{.descrizione = "Media"}}, {kTagliata});
    const QList<OpzioneScelta> primaOpzioni = opzioni();
    const QList<Scelta> primaScelte = tutte();
    struct Caso {
        QString nome;
        QList<VoceOpzione> voci;
        QString messaggio;
    };
    // Names are compared trimmed and without regard to case: "Media" clashes with "  media ", and
    // "Ben cotta" with "BEN COTTA" although only one of them has an id. Two blank entries count as
    // no option at all, not as duplicates.
    const QList<Caso> casi = {
        // A blank name comes before everything else.
        {"   ", {}, "Scrivi il nome della variante (es. Cottura)."},
        {"Cottura", {}, "Aggiungi almeno un'opzione."},
        {"Cottura", {{.descrizione = "  "}, {.descrizione = ""}}, "Aggiungi almeno un'opzione."},
        {"Cottura",
         {{.descrizione = "Al sangue", .prezzoCent = -50}},
         "Il supplemento non può essere negativo."},
        // Negative supplements before duplicates.
        {"Cottura",
         {{.descrizione = "Media"}, {.descrizione = "media", .prezzoCent = -1}},
         "Il supplemento non può essere negativo."},
        {"Cottura",
         {{.descrizione = "Media"}, {.descrizione = "  media "}, {.descrizione = " "}},
         "Ci sono due opzioni con lo stesso nome."},
        {"Cottura",
         {{.descrizione = "Ben cotta"}, {.descrizione = "BEN COTTA", .id = 1}},
         "Ci sono due opzioni con lo stesso nome."},
    };
    for (const Caso& caso : casi) {
        // Each case runs as a new choice and as an edit of the existing one. The edit passes a
        // false flag and no products, while the stored choice is active and linked to kTagliata,
        // so even a partial write would show in the three checks after the loop.
        for (std::optional<qint64> id : {std::optional<qint64>(), std::optional(cottura)})
            EXPECT_EQ(messaggioRifiuto(listino.salvaScelta(false, caso.nome, id, caso.voci, {})),
                      caso.messaggio)
                << caso.nome.toStdString() << " " << caso.voci.size();
    }
    EXPECT_EQ(opzioni(), primaOpzioni);
    EXPECT_EQ(tutte(), primaScelte);
    EXPECT_THAT(delProdotto(kTagliata), ElementsAre(cottura));

    // What passes: names that only look alike, a free option, a blank entry
    // with a negative supplement (dropped, not refused).
    const qint64 taglio = salva("Taglio", {{.descrizione = "Media"},
                                           {.descrizione = "Medio", .prezzoCent = 0},
                                           {.descrizione = "  ", .prezzoCent = -50}});
    EXPECT_THAT(voci(taglio), ElementsAre("Media 0 0", "Medio 0 1"));
}

TEST_F(ScelteTest, OptionsAreNumberedByPositionAndBlankEntriesDropped) {
    const qint64 cottura = salva("  Cottura ", {{.descrizione = " Al sangue "},
                                                {.descrizione = "   "},
                                                {.descrizione = "Ben cotta", .prezzoCent = 150}});
    // Positions start at 0 and count only the entries that are kept: "Ben cotta" is third in the
    // input but gets 1, because the blank one before it is dropped first.
    EXPECT_THAT(voci(cottura), ElementsAre("Al sangue 0 0", "Ben cotta 150 1"));
    const qint64 formato = salva("Formato", {{.descrizione = "Piccolo"}});
    // Choices are numbered from 1, unlike their options, and the last field is the active flag.
    // The extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(tutte(), (QList<Scelta>{{cottura, "Cottura", 1, 1}, {formato, "Formato", 2, 1}}));

    // A, B, C; then again without B: A and C keep their ids, C moves up.
    const qint64 tre =
        salva("Tre", {{.descrizione = "A"}, {.descrizione = "B"}, {.descrizione = "C"}});
    EXPECT_THAT(voci(tre), ElementsAre("A 0 0", "B 0 1", "C 0 2"));
    const qint64 a = opzioneId(tre, "A");
    const qint64 c = opzioneId(tre, "C");
    // C goes from position 2 to 0 and its price from 0 to 20; A is renamed and goes from 0 to 1; B
    // is not in the list and is deleted.
    salva("Tre", {{.descrizione = "C", .id = c, .prezzoCent = 20}, {.descrizione = "a", .id = a}},
          {}, tre, false);
    EXPECT_THAT(voci(tre), ElementsAre("C 20 0", "a 0 1"));
    // Keeping the id matters because order rows refer to options by it; deleting and inserting
    // again would cut those references.
    EXPECT_EQ(opzioneId(tre, "C"), c);
    EXPECT_EQ(opzioneId(tre, "a"), a);
    // The choice keeps its place; name and flag change.
    EXPECT_EQ(tutte().last(), (Scelta{tre, "Tre", 3, 0}));

    // An entry cleared before saving deletes its option, even with its id;
    // a list without any id replaces every option.
    salva("Tre", {{.descrizione = "  ", .id = c}, {.descrizione = "a", .id = a}}, {}, tre);
    EXPECT_THAT(voci(tre), ElementsAre("a 0 0"));
    salva("Tre", {{.descrizione = "X"}, {.descrizione = "Y"}}, {}, tre);
    EXPECT_THAT(voci(tre), ElementsAre("X 0 0", "Y 0 1"));
}

TEST_F(ScelteTest, AnIdOfAnotherChoicesOptionChangesNothing) {
    const qint64 cottura = salva("Cottura", {{.descrizione = "Al sangue"}});
    const qint64 pane = salva("Pane", {{.descrizione = "Bianco"}});
    const qint64 sangue = opzioneId(cottura, "Al sangue");
    const qint64 bianco = opzioneId(pane, "Bianco");
    const QList<OpzioneScelta> prima = opzioni();

    // "Intrusa" carries the id of an option of Cottura. Updating by option id alone would rename
    // that row, and treating the entry as new would add one to Pane; the snapshot of the whole
    // table rules out both.
    salva("Pane",
          {{.descrizione = "Bianco", .id = bianco}, {.descrizione = "Intrusa", .id = sangue}}, {},
          pane);
    EXPECT_EQ(opzioni(), prima);
    EXPECT_THAT(voci(cottura), ElementsAre("Al sangue 0 0"));
    EXPECT_THAT(voci(pane), ElementsAre("Bianco 0 0"));

    // An id that names no option is neither updated nor inserted.
    salva("Pane",
          {{.descrizione = "Integrale", .id = 9999}, {.descrizione = "Bianco", .id = bianco}}, {},
          pane);
    // The entry with the unknown id still uses up position 0, so "Bianco" is stored at 1. Blank
    // entries differ: they are removed before the numbering, so they leave no gap.
    EXPECT_THAT(voci(pane), ElementsAre("Bianco 0 1"));
}

TEST_F(ScelteTest, RemovedOptionsLeaveOrderRowsTheirTextAndPrice) {
    const qint64 cottura = salva(
        "Cottura", {{.descrizione = "Al sangue"}, {.descrizione = "Ben cotta", .prezzoCent = 100}});
    const qint64 sangue = opzioneId(cottura, "Al sangue");
    const qint64 cotta = opzioneId(cottura, "Ben cotta");
    // Opens an order of its own for each row. Both rows get the same text and the price 100
    // whatever option is passed; only the reference differs.
    const auto riga = [&](qint64 opzione) {
        return await(t.db->run([=, this](Conn& c) {
            const qint64 comanda = t.db->comande().insert(c, ComandeCompanion::insert(nuovoUuid()));
            return t.db->comandaRighe().insert(
                c, ComandaRigheCompanion::insert(comanda, "Ben cotta", 100, 1000, 1,
                                                 {.opzioneId = opzione}));
        }));
    };
    const auto letta = [&](qint64 id) {
        return await(t.db->run([=, this](Conn& c) {
            const ComandaRighe& r = t.db->comandaRighe();
            return r.select().where(r.id.equals(id)).getSingle(c);
        }));
    };
    const qint64 rigaCotta = riga(cotta);
    const qint64 rigaSangue = riga(sangue);

    // "Ben cotta" is left out of the list and so deleted. Its order row loses the reference but
    // keeps its own copy of text and price, while the row of the updated option is untouched.
    salva("Cottura", {{.descrizione = "Al sangue", .id = sangue}}, {}, cottura);
    EXPECT_EQ(letta(rigaCotta).opzioneId, std::nullopt);
    EXPECT_EQ(letta(rigaCotta).descrizione, "Ben cotta");
    EXPECT_EQ(letta(rigaCotta).prezzoCent, 100);
    EXPECT_EQ(letta(rigaSangue).opzioneId, sangue);

    // The result is the number of choices deleted. The options go with their choice, and a second
    // delete gives 0 instead of throwing.
    EXPECT_EQ(await(listino.eliminaScelta(cottura)), 1);
    EXPECT_EQ(letta(rigaSangue).opzioneId, std::nullopt);
    EXPECT_TRUE(opzioni().isEmpty());
    EXPECT_EQ(await(listino.eliminaScelta(cottura)), 0);
}

TEST_F(ScelteTest, ProductLinksDecideWhatTheOrderScreenAsks) {
    const qint64 cottura = salva("Cottura", {{.descrizione = "Media"}}, {kTagliata, kBigoli});
    const qint64 spenta = salva("Spenta", {{.descrizione = "X"}}, {kTagliata}, std::nullopt, false);
    const qint64 pane = salva("Pane", {{.descrizione = "Bianco"}}, {kTagliata});
    // A choice without options (never saved so by the card) is not asked.
    sql("INSERT INTO scelte (descrizione, ordine) VALUES ('Vuota', 0)");
    sql("INSERT INTO prodotti_scelte (prodotto_id, scelta_id) SELECT ?, id FROM scelte "
        "WHERE descrizione = 'Vuota'",
        {kTagliata});
    // Equal order numbers: the older choice first.
    sql("UPDATE scelte SET ordine = 1 WHERE id = ?", {pane});

    // Four choices are linked to kTagliata, but "Vuota" has no options and "Spenta" is switched
    // off. Cottura and Pane now share order number 1, so the lower id comes first.
    EXPECT_THAT(delProdotto(kTagliata), ElementsAre(cottura, pane));
    EXPECT_THAT(delProdotto(kBigoli), ElementsAre(cottura));
    EXPECT_TRUE(delProdotto(kRisotto).isEmpty());
    const auto tutteLe = await(t.db->run([this](Conn& c) { return listino.scelte(c); }));
    // The full list filters nothing: with the order numbers 0, 1, 1 and 2 it reads Vuota, Cottura,
    // Pane, Spenta. The size is asserted because the at() calls below need four entries.
    ASSERT_EQ(tutteLe.size(), 4);
    EXPECT_EQ(tutteLe.at(0).scelta.descrizione, "Vuota");
    EXPECT_EQ(tutteLe.at(1).prodotti, (QSet<qint64>{kTagliata, kBigoli}));
    EXPECT_EQ(tutteLe.at(2).scelta.id, pane);
    EXPECT_EQ(tutteLe.at(3).scelta.id, spenta);

    // The set given replaces the links; an empty one unlinks every product.
    salva("Cottura", {{.descrizione = "Media"}}, {kRisotto}, cottura);
    EXPECT_THAT(delProdotto(kBigoli), ElementsAre());
    EXPECT_THAT(delProdotto(kRisotto), ElementsAre(cottura));
    salva("Cottura", {{.descrizione = "Media"}}, {}, cottura);
    EXPECT_TRUE(delProdotto(kRisotto).isEmpty());
    // This call returns the stored links, so it includes the switched-off and the empty choice
    // that the order screen skips. Only Cottura is missing, after its links were replaced twice.
    EXPECT_EQ(await(listino.allergeniEScelte(kTagliata)).second,
              (QSet<qint64>{spenta, pane, tutteLe.at(0).scelta.id}));
}

TEST_F(ScelteTest, AProductThatDoesNotExistUndoesTheWholeSave) {
    const qint64 cottura = salva("Cottura", {{.descrizione = "Media"}}, {kTagliata});
    const QList<OpzioneScelta> prima = opzioni();
    // An unknown product surfaces as a database error, not as a refusal with a message. The valid
    // kBigoli beside it does not save any part of the choice.
    EXPECT_THROW(await(listino.salvaScelta(true, "Nuova", std::nullopt, {{.descrizione = "A"}},
                                           {kBigoli, 99999})),
                 DbError);
    // The edit changes flag, name, options and links together, so whichever part survived the
    // failure would show in one of the checks below.
    EXPECT_THROW(
        await(listino.salvaScelta(false, "Cambiata", cottura, {{.descrizione = "Nuova"}}, {99999})),
        DbError);
    EXPECT_EQ(tutte(), (QList<Scelta>{{cottura, "Cottura", 1, 1}}));
    EXPECT_EQ(opzioni(), prima);
    EXPECT_THAT(delProdotto(kTagliata), ElementsAre(cottura));
}

TEST_F(ScelteTest, TheChoicesStreamFollowsSavesLinksAndDeletes) {
    QObject owner;
    QList<QList<SceltaCompleta>> liste;
    listino.scelte(&owner, [&](const QList<SceltaCompleta>& l) { liste << l; });
    // The first list arrives without any write and shows the current content. It comes by callback
    // with no future to await, so the event loop is run until it is there.
    ASSERT_TRUE(pumpUntil([&] { return liste.size() == 1; }));
    EXPECT_TRUE(liste.last().isEmpty());

    const qint64 cottura = salva("Cottura", {{.descrizione = "Media"}});
    // From here on the waits look at what the latest list contains, not at how many lists came, so
    // the test does not depend on how many a single write produces.
    ASSERT_TRUE(pumpUntil([&] { return liste.last().size() == 1; }));

    // A product save that links the choice.
    ProdottoDaSalvare dati{
        .categoriaId = 3, .descrizione = "Costata", .ivaId = 1, .scelte = QSet<qint64>{cottura}};
    const qint64 costata = await(listino.salvaProdotto(dati));
    // The link was written by saving the product, not the choice, so the stream has to react to
    // that path too.
    ASSERT_TRUE(pumpUntil([&] { return liste.last().first().prodotti.contains(costata); }));

    salva("Cottura", {{.descrizione = "Media"}, {.descrizione = "Cruda"}}, {costata}, cottura);
    ASSERT_TRUE(pumpUntil([&] { return liste.last().first().opzioni.size() == 2; }));

    // Deleting the product takes its links with it.
    await(listino.eliminaProdotto(costata));
    // Only the link goes: the choice itself must still be in the list, or first() would have
    // nothing to return.
    ASSERT_TRUE(pumpUntil([&] { return liste.last().first().prodotti.isEmpty(); }));

    await(listino.eliminaScelta(cottura));
    ASSERT_TRUE(pumpUntil([&] { return liste.last().isEmpty(); }));
}

}  // namespace
}  // namespace tavolex
