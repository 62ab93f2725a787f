#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <memory>

#include "data/conto_repo.h"
#include "data/zelto_repo.h"
#include "support/pump.h"
#include "support/test_db.h"
#include "util/clock.h"

namespace tavolex::test {

// A database with the first data, the two repositories and a clock that only
// moves when told to. Members are destroyed in reverse order: watch owners
// first, the database last.
struct ContoFixture : ::testing::Test {
    TempDb t;
    TavolexDb& db = *t.db;
    std::shared_ptr<FixedClock> clock =
        std::make_shared<FixedClock>(QDateTime(QDate(2026, 6, 1), QTime(14, 3, 7), Qt::LocalTime));
    ZeltoRepo zelto{db, clock};
    ContoRepo conto{db, zelto, clock};
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();

    // Runs a body on the worker and waits for it.
    template <class F>
    auto sql(F&& body) {
        return await(db.run(std::forward<F>(body)));
    }

    // An order written straight into the table, opened on 1 June 2026 at 13:00.
    qint64 ordine(std::optional<qint64> tavolo, qint64 coperti = 0, qint64 costo = 0,
                  const QString& stato = QStringLiteral("APERTA")) {
        return sql([&](Conn& c) {
            return db.comande().insert(
                c, ComandeCompanion::insert(QStringLiteral("o-%1").arg(++_ordini),
                                            {.tavoloId = tavolo,
                                             .coperti = coperti,
                                             .costoCopertoCent = costo,
                                             .stato = stato,
                                             .apertaIl = "2026-06-01T13:00:00"}));
        });
    }

    ModalitaPagamento modalita(qint64 id) {
        return sql([&](Conn& c) {
            const ModalitaPagamentoTable& m = db.modalitaPagamento();
            return m.select().where(m.id.equals(id)).getSingle(c);
        });
    }

    // Stores a part as a document of the order, the way a printed (or failed,
    // or voided) receipt would be; answers the document's id.
    qint64 documento(qint64 comandaId, const Parte& parte, const QString& stato = "STAMPATO",
                     qint64 sconto = 0) {
        const qint64 numero = ++_numero;
        return sql([&](Conn& c) {
            return c.transaction([&] {
                const qint64 id = db.documenti().insert(
                    c, DocumentiCompanion::insert(QStringLiteral("doc-%1").arg(numero), numero,
                                                  2026, "2026-06-01T14:03:07", "2026-06-01",
                                                  parte.totaleCent() - sconto,
                                                  {.comandaId = comandaId,
                                                   .coperti = parte.coperti,
                                                   .totaleCopertoCent = parte.copertoCent,
                                                   .scontoCent = sconto,
                                                   .quota = parte.quota,
                                                   .statoFiscale = stato}));
                for (const RigaParte& r : parte.righe) {
                    db.documentoRighe().insert(
                        c, DocumentoRigheCompanion::insert(
                               id, r.riga.descrizione, r.qta, r.riga.prezzoCent, r.importoCent,
                               r.riga.aliquotaBp, r.riga.repartoRt, {.comandaRigaId = r.riga.id}));
                }
                return id;
            });
        });
    }

private:
    qint64 _numero = 0;
    qint64 _ordini = 0;
};

}  // namespace tavolex::test
