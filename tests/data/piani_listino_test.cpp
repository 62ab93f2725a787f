/*
 * Drives the price list repository through its reads, saves, refused deletes and real deletes, and
 * checks the query plans recorded on the way. Only the statements listed in kPermessi may read a
 * growing table whole, and the run must meet each of them, so a stale allowance fails the test as
 * well. The steps depend on each other: ids returned by early saves feed the later ones, and the
 * deletes come last.
 */
#include <gtest/gtest.h>

#include "data/listino_repo.h"
#include "support/query_plans.h"
#include "support/test_db.h"
#include "util/ids.h"

namespace tavolex {
namespace {

using test::await;
using test::Permesso;
using test::PianiRegistrati;
using test::TempDb;

// Rare management steps on references that no index of the (fixed) schema
// holds: order rows by product and by option, document rows by category.
const QList<Permesso> kPermessi = {
    {"EXISTS(SELECT 1 FROM comanda_righe WHERE prodotto_id = ?)",
     "deleting a product: the check for order rows that used it"},
    {"DELETE FROM \"prodotti\"", "the same delete, checked by the order rows' foreign key"},
    {"DELETE FROM \"scelte_opzioni\"",
     "removing options from a choice clears them from the order rows that chose them"},
    {"DELETE FROM \"categorie\"",
     "deleting an empty category, checked by the document rows' foreign key"},
};

TEST(PianiListino, OnlyTheProductDeleteReadsTheHistoryWhole) {
    TempDb t;
    ListinoRepo listino{*t.db};
    // The opening and the fixture run before the observer.
    await(t.db->run([&](Conn& c) {
        const qint64 comanda = t.db->comande().insert(c, ComandeCompanion::insert(nuovoUuid()));
        // This row refers to product 5, which is what makes the later delete of that product end
        // in a refusal.
        t.db->comandaRighe().insert(
            c, ComandaRigheCompanion::insert(comanda, "Bigoli", 1400, 1000, 1, {.prodottoId = 5}));
    }));

    PianiRegistrati piani;
    await(t.db->run([&](Conn& c) {
        listino.categorie(c, QStringLiteral("FOOD"));
        listino.prodotti(c, 2, QString());
        listino.prodotti(c, 2, QStringLiteral("ris"));
        listino.tutteLeCategorie(c);
        listino.prodottiPerCategoria(c);
        listino.stampanti(c);
        listino.codiciIva(c);
        listino.info(c, 5);
        listino.allergeniEScelte(c, 5);

        const qint64 categoria =
            listino.salvaCategoria(c, {.descrizione = "Pizze", .tipo = "FOOD"});
        listino.salvaCategoria(c, {.descrizione = "Pizze", .tipo = "FOOD", .id = categoria});
        const qint64 scelta = listino.salvaScelta(c, true, QStringLiteral("Impasto"), std::nullopt,
                                                  {{.descrizione = "Classico"}}, {5});
        // salvaScelta returns only the id of the choice, so the option's id is read back from the
        // list. Passing it in the next saves marks Classico as an existing option rather than a
        // new one.
        const qint64 opzione = listino.scelte(c).first().opzioni.first().id;
        listino.salvaScelta(c, true, QStringLiteral("Impasto"), scelta,
                            {{.descrizione = "Classico", .id = opzione}, {.descrizione = "Kamut"}},
                            {5, 6});
        // Leaves out Kamut and product 6, both present in the save before. Dropping an option is
        // the step that reaches the allowance for deletes from scelte_opzioni.
        listino.salvaScelta(c, false, QStringLiteral("Impasto"), scelta,
                            {{.descrizione = "Classico", .id = opzione}}, {5});
        ProdottoDaSalvare dati{.allergeni = QSet<qint64>{1, 7},
                               .categoriaId = categoria,
                               .descrizione = "Margherita",
                               .ingredienti = "pomodoro",
                               .ivaId = 1,
                               .scelte = QSet<qint64>{scelta}};
        dati.vino = DatiVino{.produttore = "X"};
        const qint64 prodotto = listino.salvaProdotto(c, dati);
        dati.id = prodotto;
        // The same product is saved first with its wine data and then without, so both forms of
        // the save are recorded.
        dati.vino = std::nullopt;
        listino.salvaProdotto(c, dati);
        listino.impostaAttivo(c, prodotto, false);
        listino.impostaPreferito(c, prodotto, true);
        listino.scelteDelProdotto(c, 5);
        EXPECT_THROW(listino.eliminaProdotto(c, 5), Rifiuto);
        // Refused while Margherita is still in the category; once the product is deleted, the same
        // call two lines below must succeed.
        EXPECT_THROW(listino.eliminaCategoria(c, categoria), Rifiuto);
        listino.eliminaProdotto(c, prodotto);
        listino.eliminaCategoria(c, categoria);
        listino.eliminaScelta(c, scelta);
    }));
    QSet<QString> usati;
    const QStringList letture = piani.letture(kPermessi, &usati);
    EXPECT_TRUE(letture.isEmpty()) << letture.join('\n').toStdString();
    // usati is a set, so a fragment met several times counts once; equal sizes mean that all four
    // allowances were needed.
    EXPECT_EQ(usati.size(), kPermessi.size());
}

}  // namespace
}  // namespace tavolex
