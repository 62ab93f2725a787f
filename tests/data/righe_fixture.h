/*
 * Gives a test its own database, a repository on a fixed clock and short blocking calls to read
 * rows back. Each read runs a query and waits for its result, so a test sees what is stored and
 * not what a repository call returned. The paying helper writes a receipt straight into the
 * tables, and the raw SQL helper changes data without going through the repository.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <memory>

#include "data/zelto_repo.h"
#include "support/pump.h"
#include "support/test_db.h"
#include "util/clock.h"
#include "util/ids.h"

namespace tavolex::test {

// Wednesday 14 May 2025, 20:00: dinner, cover price 250 with the first data.
inline const QDateTime kSera(QDate(2025, 5, 14), QTime(20, 0));

// The first data, a fixed clock and helpers for orders, rows, choices and
// printed documents.
struct RigheFixture : ::testing::Test {
    // Order matters: members are built from top to bottom, and the repository below takes both the
    // database and the clock when it is built.
    TempDb t;
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(kSera);
    ZeltoRepo repo{*t.db, clock};
    qint64 numeroDocumento = 0;

    void TearDown() override { settle(*t.db); }

    Prodotto prodotto(qint64 id) {
        return await(t.db->run([this, id](Conn& c) {
            const Prodotti& p = t.db->prodotti();
            return p.select().where(p.id.equals(id)).getSingle(c);
        }));
    }

    // A choice with one option per price, in order.
    QList<OpzioneScelta> opzioni(const QString& scelta, const QList<qint64>& prezzi) {
        return await(t.db->run([this, scelta, prezzi](Conn& c) {
            const qint64 sceltaId = t.db->scelte().insert(c, ScelteCompanion::insert(scelta));
            const ScelteOpzioni& so = t.db->scelteOpzioni();
            // Texts are numbered from 1 while the list starts at 0: "Salsa" with prices 150 and 0
            // gives "Salsa 1" at index 0 and "Salsa 2" at index 1.
            qint64 n = 0;
            for (qint64 prezzo : prezzi)
                so.insert(c, ScelteOpzioniCompanion::insert(sceltaId,
                                                            scelta + QStringLiteral(" %1").arg(++n),
                                                            {.prezzoCent = prezzo, .ordine = n}));
            // Sorting by id keeps the order of insertion, so an option has the same index as its
            // price.
            return so.select().where(so.sceltaId.equals(sceltaId)).orderBy({so.id.asc()}).get(c);
        }));
    }

    RigaComanda riga(qint64 id) {
        return await(t.db->run([this, id](Conn& c) {
            const ComandaRighe& cr = t.db->comandaRighe();
            return cr.select().where(cr.id.equals(id)).getSingle(c);
        }));
    }

    QList<RigaComanda> figli(qint64 id) {
        return await(t.db->run([this, id](Conn& c) {
            const ComandaRighe& cr = t.db->comandaRighe();
            return cr.select().where(cr.rigaPadreId.equals(id)).orderBy({cr.id.asc()}).get(c);
        }));
    }

    // Children are rows of the order too: a product with one option counts as 2 here.
    QList<RigaComanda> righeDi(qint64 comandaId) {
        return await(t.db->run([this, comandaId](Conn& c) {
            const ComandaRighe& cr = t.db->comandaRighe();
            return cr.select().where(cr.comandaId.equals(comandaId)).orderBy({cr.id.asc()}).get(c);
        }));
    }

    Comanda comandaRow(qint64 id) {
        return await(t.db->run([this, id](Conn& c) {
            const Comande& co = t.db->comande();
            return co.select().where(co.id.equals(id)).getSingle(c);
        }));
    }

    // A printed (or other state) receipt of the order paying `quantita` of a row.
    qint64 paga(qint64 rigaId, double quantita, const QString& stato = QStringLiteral("STAMPATO"),
                qint64 totale = 0) {
        const RigaComanda r = riga(rigaId);
        // Raised before use, so the receipts of one test are numbered 1, 2, 3 and do not share a
        // number.
        const qint64 numero = ++numeroDocumento;
        return await(t.db->run([=, this](Conn& c) {
            // `totale` is stored as passed; it is not worked out from the quantity and the price
            // of the row.
            const qint64 doc = t.db->documenti().insert(
                c, DocumentiCompanion::insert(nuovoUuid(), numero, 2025, "2025-05-14T20:30:00",
                                              "2025-05-14", totale,
                                              {.comandaId = r.comandaId, .statoFiscale = stato}));
            t.db->documentoRighe().insert(
                c, DocumentoRigheCompanion::insert(doc, r.descrizione, quantita, r.prezzoCent, 0,
                                                   r.aliquotaBp, r.repartoRt,
                                                   {.comandaRigaId = rigaId}));
            return doc;
        }));
    }

    void sql(const QString& statement, const QVariantList& params = {}) {
        eseguiSql(*t.db, statement, params);
    }
};

}  // namespace tavolex::test
