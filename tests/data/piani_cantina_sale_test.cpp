/*
 * Runs the cellar and room repositories on a temporary database and checks, from the query plans
 * recorded meanwhile, that none of their statements reads a growing table whole. Fixture rows go
 * in first, then the recorder starts, then both repositories are driven inside one run. A
 * deliberate scan at the end shows that the empty result before it means no scan, not a blind
 * check.
 */
#include <gtest/gtest.h>

#include "data/cantina_repo.h"
#include "data/sale_tavoli_repo.h"
#include "support/query_plans.h"
#include "support/test_db.h"
#include "util/ids.h"

namespace tavolex {
namespace {

using test::await;
using test::PianiRegistrati;
using test::TempDb;

TEST(PianiCantinaSale, NoStatementReadsTheHistoryWhole) {
    TempDb t;
    CantinaRepo cantina{*t.db};
    SaleTavoliRepo sale{*t.db};
    // The opening and the fixture run before the observer.
    await(t.db->run([&](Conn& c) {
        const qint64 doc = t.db->documenti().insert(
            c, DocumentiCompanion::insert(nuovoUuid(), 1, 2025, "2025-05-14T20:30:00", "2025-05-14",
                                          0, {.statoFiscale = "STAMPATO", .rtNumeroDoc = 9}));
        c.execute(QStringLiteral("INSERT INTO movimenti_magazzino (uuid, prodotto_id, tipo, "
                                 "quantita, causale, documento_id) VALUES (?, 1000, 'S', 1, "
                                 "'VENDITA', ?)"),
                  {nuovoUuid(), doc});
        // Puts an order on table 4, whose delete is expected to be refused further down.
        t.db->comande().insert(c, ComandeCompanion::insert(nuovoUuid(), {.tavoloId = 4}));
    }));

    PianiRegistrati piani;
    await(t.db->run([&](Conn& c) {
        cantina.vini(c, QString());
        cantina.vini(c, QStringLiteral("riva"));
        cantina.movimenti(c, 1000);
        cantina.giacenza(c, 1000);
        cantina.movimento(c, 1000, QStringLiteral("nota"), 2, QStringLiteral("C"));
        cantina.caricoMultiplo(c, {{1001, 3}, {1002, 0}});
        cantina.portaGiacenza(c, 1003, 4);
        // The kept stocks: only the wines just written are summed again.
        cantina.vini(c, QString());

        const qint64 nuova = sale.salvaSala(c, QStringLiteral("Veranda"), std::nullopt);
        sale.salvaSala(c, QStringLiteral("Veranda grande"), nuova);
        const qint64 tavolo = sale.salvaTavolo(c, std::nullopt, nuova, QStringLiteral("V1"), 2, 0);
        sale.salvaTavolo(c, tavolo, nuova, QStringLiteral("V1"), 6, 1);
        sale.spostaTavolo(c, tavolo, QPointF(400, 400));
        sale.prossimoNome(c);
        // EXPECT_THROW catches the refusal inside the run, so the calls after it still execute.
        EXPECT_THROW(sale.eliminaTavolo(c, 4), Rifiuto);
        EXPECT_THROW(sale.eliminaSala(c, 1), Rifiuto);
        // The table was saved in the new room, so it goes first and leaves the room without it
        // when the room is deleted.
        sale.eliminaTavolo(c, tavolo);
        sale.eliminaSala(c, nuova);
    }));
    const QStringList letture = piani.letture();
    EXPECT_TRUE(letture.isEmpty()) << letture.join('\n').toStdString();

    // The check itself sees a scan under an alias.
    await(t.db->run([](Conn& c) {
        c.select(QStringLiteral("SELECT COUNT(*) FROM movimenti_magazzino AS m WHERE m.nota = ?"),
                 {QStringLiteral("x")});
    }));
    // The recorder was never stopped, so it has seen this scan too, and one entry in all means the
    // work above added none. ASSERT ends the test before first() could be called on an empty list.
    ASSERT_EQ(piani.letture().size(), 1);
    EXPECT_TRUE(piani.letture().first().contains(QStringLiteral("(SCAN m)")))
        << piani.letture().first().toStdString();
}

}  // namespace
}  // namespace tavolex
