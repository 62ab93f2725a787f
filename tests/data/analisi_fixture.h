/*
 * Gives the analysis tests a temporary database, repositories sharing one settable clock, and
 * helpers that write fiscal documents straight into the tables. A test describes a document as a
 * Doc, documento() stores it in one transaction and returns its id, and giornata() uses that to
 * build a fixed set of documents around 1 June 2026. The expected figures in the tests are worked
 * out by hand from those amounts, so changing one here changes the sums there.
 */
#pragma once

#include <gtest/gtest.h>

#include <QDateTime>
#include <memory>

#include "data/analisi_repo.h"
#include "data/conto_repo.h"
#include "data/zelto_repo.h"
#include "support/pump.h"
#include "support/test_db.h"
#include "util/clock.h"
#include "util/euro.h"

namespace tavolex::test {

// First data: payment methods and products (the Lugana has a wine card).
constexpr qint64 kContanti = 1;
constexpr qint64 kCarta = 2;
constexpr qint64 kBigoli = 5;
constexpr qint64 kRisotto = 6;
constexpr qint64 kTagliata = 15;
constexpr qint64 kTiramisu = 19;
constexpr qint64 kAcqua = 22;
constexpr qint64 kCaffe = 24;
constexpr qint64 kSpritz = 26;
constexpr qint64 kLugana = 1003;

// Local time, because business days and hours are read from the wall clock; the result depends on
// the time zone the tests run in.
inline QDateTime ora(int anno, int mese, int giorno, int h, int m = 0) {
    return QDateTime(QDate(anno, mese, giorno), QTime(h, m), Qt::LocalTime);
}

// A database with the first data, the three repositories and a clock that
// only moves when told to.
struct AnalisiFixture : ::testing::Test {
    // Members are initialised in the order they are declared: db refers into t, the repositories
    // take db and clock, and conto also takes zelto. Moving one above something it uses would hand
    // over an object not yet built.
    TempDb t;
    TavolexDb& db = *t.db;
    // 02:00 on 2 June still belongs to business day 1 June, which runs until 05:00.
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(ora(2026, 6, 2, 2));
    ZeltoRepo zelto{db, clock};
    ContoRepo conto{db, zelto, clock};
    AnalisiRepo analisi{db, clock};
    // Owner passed to live analyses. Declared after the repositories, so it is destroyed before
    // them.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();

    // Waits for the body to finish, so it may capture locals by reference. An exception thrown in
    // the body reaches the caller.
    template <class F>
    auto sql(F&& body) {
        return await(db.run(std::forward<F>(body)));
    }

    // Tests fill this by position, so the order of the fields matters: {kLugana, "Lugana", 2, 550,
    // 1100, 2200, 1} is two glasses at 5,50, 11,00 in all, at 22%. The amount is stored as given
    // and not worked out from quantity and price, which lets a gift have a quantity and amount 0.
    struct Riga {
        std::optional<qint64> prodotto{};
        QString descrizione{};
        double quantita = 1;
        qint64 prezzoCent = 0;
        qint64 importoCent = 0;
        qint64 aliquotaBp = 1000;
        // Not 0 for wine sold by the glass: the analysis then counts the quantity as glasses
        // instead of bottles.
        qint64 calice = 0;
    };
    struct Pagamento {
        qint64 modalita = kContanti;
        // Tendered, change included.
        qint64 importoCent = 0;
        // Taken off the tendered amount in the takings by method: 7000 tendered with 500 change
        // counts as 6500.
        qint64 restoCent = 0;
    };
    struct Doc {
        // FATTURA also creates a customer. A RESO is written with positive amounts, and the
        // analysis subtracts them.
        QString tipo = QStringLiteral("COMMERCIALE");
        QDateTime emesso{};
        qint64 coperti = 0;
        // 2,50 € a cover, at this rate.
        std::optional<qint64> copertoAliquotaBp = 1000;
        qint64 scontoCent = 0;
        // Only printed documents enter the figures; one left at DA_STAMPARE does not.
        QString stato = QStringLiteral("STAMPATO");
        QList<Riga> righe{};
        QList<Pagamento> pagamenti{};
        std::optional<qint64> chiusuraId{};
    };

    // The fiscal department of a rate, as the first data sets them.
    static qint64 reparto(qint64 aliquotaBp) {
        // 22% goes to department 2, 4% to 3, and every other rate, 10% included, to 1.
        return aliquotaBp == 2200 ? 2 : aliquotaBp == 400 ? 3 : 1;
    }

    // Stores a document as the bill and the printer would have left it; its
    // total is the cover charge and the rows less the discount.
    qint64 documento(const Doc& doc) {
        // Also goes into the keys of the document and its customer, so that no two calls in a test
        // clash.
        const qint64 numero = ++_numero;
        return sql([&](Conn& c) {
            return c.transaction([&] {
                // For the lunch receipt: 2 covers at 250 make 500, plus rows of 3200, 2800 and 0,
                // gives 6500. The cover is charged even when its rate is missing.
                qint64 totale = doc.coperti * 250 - doc.scontoCent;
                // No department when the cover's VAT code was missing.
                std::optional<qint64> copertoReparto;
                if (doc.copertoAliquotaBp) copertoReparto = reparto(*doc.copertoAliquotaBp);
                for (const Riga& r : doc.righe) totale += r.importoCent;
                std::optional<qint64> cliente;
                std::optional<QString> clienteJson;
                // The customer is inserted first because the document row needs its id.
                if (doc.tipo == QStringLiteral("FATTURA")) {
                    cliente = db.clienti().insert(
                        c, ClientiCompanion::insert(QStringLiteral("cliente-%1").arg(numero),
                                                    QStringLiteral("Trattoria Srl"),
                                                    {.partitaIva = "01234567890"}));
                    clienteJson = QStringLiteral("{}");
                }
                // The business day is derived from the time of issue, so a document of 00:40 on 2
                // June is filed under 1 June. The id returned here links the rows and payments
                // below.
                const qint64 id = db.documenti().insert(
                    c, DocumentiCompanion::insert(QStringLiteral("doc-%1").arg(numero), numero,
                                                  doc.emesso.date().year(), adessoIso(doc.emesso),
                                                  ContoRepo::giornataContabile(doc.emesso), totale,
                                                  {.tipo = doc.tipo,
                                                   .coperti = doc.coperti,
                                                   .copertoCent = 250,
                                                   .totaleCopertoCent = doc.coperti * 250,
                                                   .copertoAliquotaBp = doc.copertoAliquotaBp,
                                                   .copertoRepartoRt = copertoReparto,
                                                   .scontoCent = doc.scontoCent,
                                                   .clienteId = cliente,
                                                   .clienteJson = clienteJson,
                                                   .statoFiscale = doc.stato,
                                                   .chiusuraId = doc.chiusuraId}));
                for (const Riga& r : doc.righe)
                    db.documentoRighe().insert(
                        c, DocumentoRigheCompanion::insert(
                               id, r.descrizione, r.quantita, r.prezzoCent, r.importoCent,
                               r.aliquotaBp, reparto(r.aliquotaBp),
                               {.prodottoId = r.prodotto, .calice = r.calice}));
                // Payments are not checked against the total. The caller must make tendered less
                // change add up to it, or takings and payment methods will disagree.
                for (const Pagamento& p : doc.pagamenti)
                    db.documentoPagamenti().insert(
                        c, DocumentoPagamentiCompanion{.documentoId = id,
                                                       .modalitaId = p.modalita,
                                                       .importoCent = p.importoCent,
                                                       .restoCent = p.restoCent});
                return id;
            });
        });
    }

    // The documents of business day 2026-06-01 and around it.
    struct Giornata {
        qint64 chiusuraPrecedente = 0;
        // Already in that close (30 May).
        qint64 chiuso = 0;
        // Printed on 31 May, never closed.
        qint64 ieri = 0;
        qint64 pranzo = 0;
        qint64 fattura = 0;
        // 00:40 of 2 June: still business day 1 June.
        qint64 notte = 0;
        qint64 reso = 0;
        qint64 cena = 0;
        qint64 annullato = 0;
        qint64 annullo = 0;
        qint64 daStampare = 0;
    };

    // Net takings of 1 June come to 15500: 6500 + 7500 + 2250 - 1850 + 1100. Document numbers
    // follow the order of the calls, not the time of issue.
    Giornata giornata() {
        Giornata g;
        // Written directly to the table, and before the document that carries its id.
        g.chiusuraPrecedente = sql([&](Conn& c) {
            return db.chiusure().insert(
                c, ChiusureCompanion::insert(QStringLiteral("chiusura-30"),
                                             QStringLiteral("2026-05-30"), "2026-05-30T23:50:00",
                                             QStringLiteral("OK"), 1000, 1, 0, QStringLiteral("{}"),
                                             {.rtNumeroZ = 211}));
        });
        g.chiuso = documento({.emesso = ora(2026, 5, 30, 21),
                              .righe = {{kTiramisu, "Tiramisù", 1, 1000, 1000}},
                              .pagamenti = {{kContanti, 1000}},
                              .chiusuraId = g.chiusuraPrecedente});
        // In the week and the year of 1 June but not in its month, which tells those periods
        // apart: 2 covers (500) plus 2200 make 2700.
        g.ieri = documento({.emesso = ora(2026, 5, 31, 20),
                            .coperti = 2,
                            .righe = {{kTagliata, "Tagliata di manzo", 1, 2200, 2200}},
                            .pagamenti = {{kContanti, 2700}}});
        g.pranzo = documento({.emesso = ora(2026, 6, 1, 12, 30),
                              .coperti = 2,
                              .righe = {{kRisotto, "Risotto all'Amarone", 2, 1600, 3200},
                                        {kLugana, "Lugana", 1, 2800, 2800, 2200},
                                        // A gift: quantity without amount.
                                        {kAcqua, "Acqua naturale 0,75", 1, 300, 0}},
                              .pagamenti = {{kContanti, 7000, 500}}});
        // Split payment: 5000 by card and 3000 in cash less 500 change cover the 7500 total, which
        // is 1000 for covers plus 6900 in rows less the 400 discount.
        g.fattura = documento({.tipo = QStringLiteral("FATTURA"),
                               .emesso = ora(2026, 6, 1, 13, 10),
                               .coperti = 4,
                               .scontoCent = 400,
                               .righe = {{kTagliata, "Tagliata di manzo", 2, 2200, 4400},
                                         {kLugana, "Lugana", 2, 550, 1100, 2200, 1},
                                         {kTiramisu, "Tiramisù", 2, 700, 1400}},
                               .pagamenti = {{kCarta, 5000}, {kContanti, 3000, 500}}});
        g.notte = documento({.emesso = ora(2026, 6, 2, 0, 40),
                             .coperti = 3,
                             // The cover's VAT code was missing.
                             .copertoAliquotaBp = std::nullopt,
                             .righe = {{kSpritz, "Spritz", 3, 500, 1500, 2200}},
                             .pagamenti = {{kContanti, 2500, 250}}});
        // 15:59 is the last minute counted as lunch, so the returned cover comes off lunch; the
        // receipt at 16:00 below is the first of dinner.
        g.reso = documento({.tipo = QStringLiteral("RESO"),
                            .emesso = ora(2026, 6, 1, 15, 59),
                            .coperti = 1,
                            .righe = {{kRisotto, "Risotto all'Amarone", 1, 1600, 1600}},
                            .pagamenti = {{kContanti, 1850}}});
        g.cena = documento(
            {.emesso = ora(2026, 6, 1, 16),
             .coperti = 1,
             .righe = {{kCaffe, "Caffè", 2, 150, 300}, {kLugana, "Lugana", 1, 550, 550, 2200, 1}},
             .pagamenti = {{kCarta, 1100}}});
        // Stored as an ordinary printed receipt, then voided below through the repository, so that
        // both documents drop out of the figures.
        g.annullato = documento({.emesso = ora(2026, 6, 1, 20, 15),
                                 .coperti = 2,
                                 .righe = {{kBigoli, "Bigoli al ragù d'anatra", 2, 1400, 2800}},
                                 .pagamenti = {{kCarta, 3300}}});
        g.daStampare = documento({.emesso = ora(2026, 6, 1, 21, 30),
                                  .stato = QStringLiteral("DA_STAMPARE"),
                                  .righe = {{kTiramisu, "Tiramisù", 1, 700, 700}},
                                  .pagamenti = {{kContanti, 700}}});
        // The void is recorded at the clock's time, so the clock moves to 21:00, after the 20:15
        // receipt, and then back. Without the last step the tests would not start at 02:00 on 2
        // June.
        const QDateTime adesso = clock->now();
        clock->set(ora(2026, 6, 1, 21));
        g.annullo = await(conto.registraAnnullo(g.annullato, false)).first;
        clock->set(adesso);
        return g;
    }

private:
    // Starts from 0 in each test, as GoogleTest builds a new fixture object every time.
    qint64 _numero = 0;
};

}  // namespace tavolex::test
