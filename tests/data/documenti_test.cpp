/*
 * Tests the life of a fiscal document: made from what an order still owes, numbered, printed,
 * possibly voided, and read back. The fixture writes order rows straight into the tables;
 * creaDocumento turns a part of the bill into a document waiting for the printer, segnaStampato
 * marks it printed and closes the order once nothing is left, and registraAnnullo writes an annul
 * document and may reopen the order. The steps share one database and one clock, and the order of
 * calls matters, because an unprinted document gives way to the next one made for its order while
 * a printed one stays. The tests at the end check helpers that need no database.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QUuid>

#include "data/conto_fixture.h"
#include "db/select.h"
#include "fiscale/stampa_fiscale.h"

using namespace tavolex;
using namespace tavolex::test;

namespace {

// First data: payment methods, tables, products, and wines with cellar cards.
constexpr qint64 kContanti = 1;
// These ids are not created here: they must match the rows a new database starts with, or the
// category and stock checks fail.
constexpr qint64 kCarta = 2;
constexpr qint64 kRisotto = 6;     // "Primi", category 2
constexpr qint64 kTiramisu = 19;   // "Dolci", category 5
constexpr qint64 kAmarone = 1000;  // bottle only
constexpr qint64 kSoave = 1002;    // sold by the glass too
constexpr qint64 kCategoriaVini = 7;

struct DocumentiFiscali : ContoFixture {
    // Set before a test makes a document, because each document records the operator of its
    // moment.
    DocumentiFiscali() { zelto.setOperatore(QStringLiteral("Anna")); }

    // Writes an order row directly, with no check by the repo. The price also becomes the
    // description, "voce 1600" for 1600, so a test can tell which row reached the document. Each
    // row carries 1000 and 1, which the document's row later shows as its VAT rate and department.
    qint64 riga(qint64 comanda, qint64 prezzo, double quantita = 1,
                std::optional<qint64> prodotto = std::nullopt,
                std::optional<qint64> padre = std::nullopt, qint64 calice = 0, qint64 omaggio = 0) {
        return sql([&](Conn& c) {
            return db.comandaRighe().insert(
                c, ComandaRigheCompanion::insert(comanda, QStringLiteral("voce %1").arg(prezzo),
                                                 prezzo, 1000, 1,
                                                 {.rigaPadreId = padre,
                                                  .prodottoId = prodotto,
                                                  .quantita = quantita,
                                                  .calice = calice,
                                                  .omaggio = omaggio}));
        });
    }

    // Exact cash with no change, so the amount tendered equals the amount applied.
    QList<PagamentoConto> contanti(qint64 cent) { return {{modalita(kContanti), cent, 0}}; }

    // All that is left, as a receipt paid in cash.
    qint64 saldo(qint64 comanda, const QString& tipo = "COMMERCIALE",
                 std::optional<qint64> cliente = std::nullopt,
                 std::optional<QString> json = std::nullopt) {
        // With no share, amount or selection, creaDocumento takes the whole remainder. No payments
        // are passed, so the document has no payment rows; tests that need some call creaDocumento
        // themselves.
        return await(conto.creaDocumento(
            {.comandaId = comanda, .clienteId = cliente, .clienteJson = json, .tipo = tipo}));
    }

    // A free amount of the bill.
    qint64 quota(qint64 comanda, qint64 importo) {
        return await(conto.creaDocumento(
            {.comandaId = comanda, .importoQuota = importo, .tipo = "COMMERCIALE"}));
    }

    // When the document covers all that was left, marking it printed also closes the order, so
    // callers get back a document whose order is CHIUSA.
    qint64 stampato(qint64 comanda) {
        const qint64 id = saldo(comanda);
        await(conto.segnaStampato(id));
        return id;
    }

    qint64 cliente() {
        return sql([&](Conn& c) {
            return db.clienti().insert(
                c, ClientiCompanion{
                       .uuid = "cl-1", .ragioneSociale = "Ditta Srl", .partitaIva = "01234567897"});
        });
    }

    // Reads the table directly and not through ContoRepo, so a check does not rest on the code it
    // is checking. An unknown id gives an empty optional.
    std::optional<Documento> doc(qint64 id) {
        return sql([&](Conn& c) {
            const Documenti& d = db.documenti();
            return d.select().where(d.id.equals(id)).getOptional(c);
        });
    }

    // Annul documents do not appear here, since they carry no order id and point only to the
    // receipt they void.
    QList<Documento> documentiDi(qint64 comanda) {
        return sql([&](Conn& c) {
            const Documenti& d = db.documenti();
            return d.select().where(d.comandaId.equals(comanda)).orderBy({d.id.asc()}).get(c);
        });
    }

    Comanda comanda(qint64 id) {
        return sql([&](Conn& c) {
            const Comande& t = db.comande();
            return t.select().where(t.id.equals(id)).getSingle(c);
        });
    }

    // Id order is the order of insertion, which lets the tests match rows by position.
    QList<RigaDocumento> righeDi(qint64 documento) {
        return sql([&](Conn& c) {
            const DocumentoRighe& r = db.documentoRighe();
            return r.select().where(r.documentoId.equals(documento)).orderBy({r.id.asc()}).get(c);
        });
    }

    QList<PagamentoDocumento> pagamentiDi(qint64 documento) {
        return sql([&](Conn& c) {
            const DocumentoPagamenti& p = db.documentoPagamenti();
            return p.select().where(p.documentoId.equals(documento)).orderBy({p.id.asc()}).get(c);
        });
    }

    // A sale and its reversal both carry the id of the receipt sold, so after a void this returns
    // two movements for one bottle row.
    QList<MovimentoMagazzino> movimenti(qint64 documento) {
        return sql([&](Conn& c) {
            const MovimentiMagazzino& m = db.movimentiMagazzino();
            return m.select().where(m.documentoId.equals(documento)).orderBy({m.id.asc()}).get(c);
        });
    }

    // Type C adds and any other type subtracts: 10 in and 2 out give 8. COALESCE turns the missing
    // sum of a product without movements into 0.
    double giacenza(qint64 prodotto) {
        return sql([&](Conn& c) {
            return c
                .select(
                    "SELECT COALESCE(SUM(CASE tipo WHEN 'C' THEN quantita ELSE -quantita END),"
                    " 0) AS q FROM movimenti_magazzino WHERE prodotto_id = ?",
                    {prodotto})
                .value(0)
                .value("q")
                .toDouble();
        });
    }

    // Sets local wall time. The hour matters as much as the date, because before 05:00 a document
    // belongs to the business day before.
    void adesso(int anno, int mese, int giorno, int ora, int minuto = 0) {
        clock->set(QDateTime(QDate(anno, mese, giorno), QTime(ora, minuto), Qt::LocalTime));
    }
};

}  // namespace

// ---- Creating ----

TEST_F(DocumentiFiscali, CreaDocumentoWritesThePartWithItsRowsAndPaymentsAsTheBillShowedIt) {
    // Three rows and two covers: 2 × 1600 + its option 2 × 150 + a glass at 650 + 2 × 250 = 4650.
    const qint64 o = ordine(3, 2, 250);
    const qint64 risotto = riga(o, 1600, 2, kRisotto);
    // The option carries a product and a glass flag of its own: neither reaches the document.
    const qint64 opzione = riga(o, 150, 2, kTiramisu, risotto, 1);
    const qint64 calice = riga(o, 650, 1, kSoave, std::nullopt, 1);
    // The second value pays the bill and the third is the change, so this stands for 5000 handed
    // over, the sum stored on the payment row below.
    const QList<PagamentoConto> pagamenti = {{modalita(kContanti), 4650, 350}};

    const qint64 id =
        await(conto.creaDocumento({.comandaId = o, .pagamenti = pagamenti, .tipo = "COMMERCIALE"}));

    const Documento d = *doc(id);
    // The dashed form of a uuid; the next check asks for a random one, version 4.
    EXPECT_EQ(d.uuid.size(), 36);
    EXPECT_EQ(QUuid(d.uuid).version(), QUuid::Random);
    EXPECT_EQ(d.tipo, "COMMERCIALE");
    EXPECT_EQ(d.comandaId, o);
    EXPECT_EQ(d.documentoRifId, std::nullopt);
    // The first receipt of a new database, so its series starts at 1.
    EXPECT_EQ(d.numero, 1);
    EXPECT_EQ(d.anno, 2026);
    EXPECT_EQ(d.emessoIl, "2026-06-01T14:03:07");
    EXPECT_EQ(d.dataContabile, "2026-06-01");
    EXPECT_EQ(d.coperti, 2);
    EXPECT_EQ(d.copertoCent, 250);
    // 2 covers at 250. This sum is part of the document's total of 4650 but has no row among the
    // document's rows.
    EXPECT_EQ(d.totaleCopertoCent, 500);
    // The first data's company row gives the cover charge VAT code 1: 10 %, department 1.
    EXPECT_EQ(d.copertoAliquotaBp, 1000);
    EXPECT_EQ(d.copertoRepartoRt, 1);
    EXPECT_EQ(d.totaleCent, 4650);
    EXPECT_EQ(d.scontoCent, 0);
    EXPECT_EQ(d.quota, std::nullopt);
    EXPECT_EQ(d.clienteId, std::nullopt);
    EXPECT_EQ(d.clienteJson, std::nullopt);
    EXPECT_EQ(d.statoFiscale, "DA_STAMPARE");
    EXPECT_EQ(d.rtDataOra, std::nullopt);
    EXPECT_EQ(d.operatore, "Anna");

    const QList<RigaDocumento> righe = righeDi(id);
    ASSERT_EQ(righe.size(), 3);
    const struct {
        qint64 rigaComanda;
        std::optional<qint64> prodotto;
        std::optional<qint64> categoria;
        double qta;
        qint64 prezzo;
        qint64 importo;
        qint64 calice;
    } attese[] = {
        {risotto, kRisotto, 2, 2, 1600, 3200, 0},
        // The option: no product, no glass flag, but its parent's category.
        {opzione, std::nullopt, 2, 2, 150, 300, 0},
        {calice, kSoave, kCategoriaVini, 1, 650, 650, 1},
    };
    // Matched by position: the document's rows follow the order in which the order's rows were
    // written.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(righe[i].documentoId, id);
        EXPECT_EQ(righe[i].comandaRigaId, attese[i].rigaComanda);
        EXPECT_EQ(righe[i].prodottoId, attese[i].prodotto);
        EXPECT_EQ(righe[i].categoriaId, attese[i].categoria);
        EXPECT_EQ(righe[i].descrizione, QStringLiteral("voce %1").arg(attese[i].prezzo));
        EXPECT_DOUBLE_EQ(righe[i].quantita, attese[i].qta);
        EXPECT_EQ(righe[i].prezzoCent, attese[i].prezzo);
        EXPECT_EQ(righe[i].importoCent, attese[i].importo);
        EXPECT_EQ(righe[i].aliquotaBp, 1000);
        EXPECT_EQ(righe[i].repartoRt, 1);
        EXPECT_EQ(righe[i].calice, attese[i].calice);
    }

    // Amount tendered = applied + change.
    const QList<PagamentoDocumento> p = pagamentiDi(id);
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0].modalitaId, kContanti);
    EXPECT_EQ(p[0].importoCent, 5000);
    EXPECT_EQ(p[0].restoCent, 350);
}

TEST_F(DocumentiFiscali, APartOfTheBillKeepsItsLabelDiscountAndCustomer) {
    const qint64 o = ordine(std::nullopt);
    // The bill is 3 × 1000 + 500 = 3500, a third of which is 1166.67, so the first share is 1167.
    const qint64 voce = riga(o, 1000, 3);
    riga(o, 500);  // a free item: no product, so no category

    // The first of three equal shares.
    const qint64 id = await(conto.creaDocumento({.comandaId = o,
                                                 .quota = QStringLiteral("1/3"),
                                                 .importoQuota = 1167,
                                                 .scontoCent = 100,
                                                 .tipo = "COMMERCIALE"}));
    // The discount comes off the share and not off the rows: 1167 - 100 = 1067, while the rows
    // still add up to 1167.
    Documento d = *doc(id);
    EXPECT_EQ(d.quota, "1/3");
    EXPECT_EQ(d.totaleCent, 1067);
    EXPECT_EQ(d.scontoCent, 100);
    EXPECT_EQ(d.coperti, 0);
    const QList<RigaDocumento> righe = righeDi(id);
    ASSERT_EQ(righe.size(), 2);
    EXPECT_EQ(righe[0].comandaRigaId, voce);
    // A share scales each quantity by its portion of the bill: 3 × 1167 / 3500 = 1.000286. It is a
    // fraction, hence the tolerance.
    EXPECT_NEAR(righe[0].quantita, 3.0 * 1167 / 3500, 1e-9);
    EXPECT_EQ(righe[0].categoriaId, std::nullopt);
    // Unrounded, the two rows would be 1000.29 and 166.71. Only their sum is checked: rounding
    // each to a whole cent must not gain or lose one.
    EXPECT_EQ(righe[0].importoCent + righe[1].importoCent, 1167);

    // A free amount without a label is "LIBERA"; an invoice keeps the customer and snapshot as
    // given.
    const qint64 cl = cliente();
    const QString json = QStringLiteral(R"({"ragione_sociale":"Ditta Srl"})");
    const qint64 fattura = await(conto.creaDocumento({.comandaId = o,
                                                      .clienteId = cl,
                                                      .clienteJson = json,
                                                      .importoQuota = 500,
                                                      .tipo = "FATTURA"}));
    d = *doc(fattura);
    EXPECT_EQ(d.tipo, "FATTURA");
    EXPECT_EQ(d.quota, "LIBERA");
    EXPECT_EQ(d.clienteId, cl);
    EXPECT_EQ(d.clienteJson, json);
    ASSERT_EQ(documentiDi(o).size(), 1) << "the unprinted receipt of the same order is discarded";

    // A selection: one of the three, no covers asked.
    const qint64 scelta = await(conto.creaDocumento({.comandaId = o,
                                                     .coperti = 0,
                                                     .selezione = Selezione{{voce, 1.0}},
                                                     .tipo = "COMMERCIALE"}));
    // A selection is made of whole items and carries no quota label, unlike an amount without one,
    // which becomes "LIBERA".
    EXPECT_EQ(doc(scelta)->quota, std::nullopt);
    EXPECT_EQ(doc(scelta)->totaleCent, 1000);
    EXPECT_EQ(righeDi(scelta).size(), 1);
}

// The VAT code is looked up when the document is made. A missing setting falls back to code 1, but
// a code that leads nowhere leaves both fields empty and does not fall back.
TEST_F(DocumentiFiscali, TheCoverChargeVatCodeIsTheCompanysElseCodeOneElseNone) {
    const struct {
        const char* nome;
        const char* preparazione;
        std::optional<qint64> aliquota;
        std::optional<qint64> reparto;
    } casi[] = {
        {"company's code", "UPDATE azienda SET coperto_iva_id = 2", 2200, 2},
        {"no code: code 1", "UPDATE azienda SET coperto_iva_id = NULL", 1000, 1},
        {"no company row: code 1", "DELETE FROM azienda", 1000, 1},
        {"a code that does not exist", "UPDATE azienda SET coperto_iva_id = 99", std::nullopt,
         std::nullopt},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // Each case needs a database of its own, since its preparation changes or deletes the one
        // company row. Only the clock is shared with the fixture.
        TempDb altro;
        ZeltoRepo z{*altro.db, clock};
        ContoRepo repo{*altro.db, z, clock};
        const qint64 o = await(altro.db->run([&](Conn& c) {
            c.execute("PRAGMA foreign_keys = OFF");
            c.execute(caso.preparazione);
            c.execute("PRAGMA foreign_keys = ON");
            // Covers alone make a bill: 2 × 300 = 600 with no order row at all, so creaDocumento
            // has something to charge.
            const qint64 id = altro.db->comande().insert(
                c, ComandeCompanion::insert("o", {.coperti = 2, .costoCopertoCent = 300}));
            return id;
        }));
        const qint64 id = await(repo.creaDocumento({.comandaId = o, .tipo = "COMMERCIALE"}));
        const Documento d = await(altro.db->run([&](Conn& c) {
            const Documenti& t = altro.db->documenti();
            return t.select().where(t.id.equals(id)).getSingle(c);
        }));
        EXPECT_EQ(d.totaleCopertoCent, 600);
        EXPECT_EQ(d.copertoAliquotaBp, caso.aliquota);
        EXPECT_EQ(d.copertoRepartoRt, caso.reparto);
    }
}

TEST_F(DocumentiFiscali, RefusalsAndFailuresLeaveTheEarlierUnprintedDocumentInPlace) {
    const qint64 vuota = ordine(std::nullopt);
    EXPECT_EQ(messaggioRifiuto(conto.creaDocumento({.comandaId = vuota, .tipo = "COMMERCIALE"})),
              "Non c'è niente da pagare in questa parte del conto.");

    const qint64 regalo = ordine(std::nullopt);
    // The last argument marks the row as a gift: it costs nothing, so an order of gifts alone is
    // refused like an empty one.
    riga(regalo, 800, 1, kTiramisu, std::nullopt, 0, 1);
    EXPECT_EQ(messaggioRifiuto(conto.creaDocumento({.comandaId = regalo, .tipo = "COMMERCIALE"})),
              "Non c'è niente da pagare in questa parte del conto.");

    const qint64 o = ordine(std::nullopt);
    riga(o, 1000);
    const qint64 primo = saldo(o);
    EXPECT_EQ(messaggioRifiuto(
                  conto.creaDocumento({.comandaId = o, .scontoCent = 1001, .tipo = "COMMERCIALE"})),
              "Lo sconto supera il totale del conto.");
    // An invoice without a customer fails the table's check: the whole transaction rolls back.
    EXPECT_THROW(saldo(o, "FATTURA"), DbError);
    const QList<Documento> rimasti = documentiDi(o);
    ASSERT_EQ(rimasti.size(), 1);
    // The same id and state as before the failed attempts: making a document discards the earlier
    // unprinted one, and that must be undone when the new one cannot be written.
    EXPECT_EQ(rimasti[0].id, primo);
    EXPECT_EQ(rimasti[0].statoFiscale, "DA_STAMPARE");

    // A discount equal to the part leaves a document of 0.
    const qint64 gratis =
        await(conto.creaDocumento({.comandaId = o, .scontoCent = 1000, .tipo = "COMMERCIALE"}));
    // The limit is inclusive: a discount of 1000 on 1000 passes and leaves 0, while 1001 was
    // refused above.
    EXPECT_EQ(doc(gratis)->totaleCent, 0);
}

// ---- Numbering ----

TEST_F(DocumentiFiscali, EachYearAndTypeHasItsOwnSeriesCountingEveryState) {
    // Late on the last day of the year, so that moving the clock a few hours later changes the
    // year but not the business day.
    adesso(2026, 12, 31, 22);
    QList<qint64> scontrini;
    // One order for each receipt, because a printed receipt for the full amount leaves its order
    // with nothing more to charge.
    for (int i = 0; i < 3; ++i) {
        const qint64 o = ordine(std::nullopt);
        riga(o, 1000);
        scontrini << stampato(o);
    }
    // An unprinted receipt and one in error still hold their numbers.
    const qint64 inErrore = ordine(std::nullopt);
    riga(inErrore, 700);
    await(conto.segnaErrore(saldo(inErrore), "carta finita"));
    const qint64 sospeso = ordine(std::nullopt);
    riga(sospeso, 700);
    // Numbers 1 to 3 are printed and 4 is in error, so this one takes 5.
    const qint64 daStampare = saldo(sospeso);

    const qint64 f = ordine(std::nullopt);
    riga(f, 2000);
    // The table accepts an invoice only with a customer, so both customer and snapshot are passed,
    // even if the snapshot is empty JSON.
    const qint64 fattura = saldo(f, "FATTURA", cliente(), "{}");
    EXPECT_EQ(doc(scontrini[0])->numero, 1);
    EXPECT_EQ(doc(scontrini[2])->numero, 3);
    EXPECT_EQ(doc(daStampare)->numero, 5);
    EXPECT_EQ(doc(fattura)->numero, 1) << "invoices are numbered apart from receipts";

    // 1 January at 02:00: the new year's series, the old year's business day.
    adesso(2027, 1, 1, 2);
    const qint64 n = ordine(std::nullopt);
    riga(n, 1500);
    const Documento nuovo = *doc(stampato(n));
    EXPECT_EQ(nuovo.anno, 2027);
    EXPECT_EQ(nuovo.numero, 1);
    EXPECT_EQ(nuovo.emessoIl, "2027-01-01T02:00:00");
    EXPECT_EQ(nuovo.dataContabile, "2026-12-31");

    // Annul documents have a series of their own too.
    const auto [annullo1, riaperto1] = await(conto.registraAnnullo(scontrini[0], false, 12));
    const auto [annullo2, riaperto2] = await(conto.registraAnnullo(nuovo.id, false));
    EXPECT_EQ(doc(annullo1)->numero, 1);
    // The annul takes its year from the moment of the void: the receipt is of 2026, its annul is
    // number 1 of 2027.
    EXPECT_EQ(doc(annullo1)->anno, 2027);
    EXPECT_EQ(doc(annullo2)->numero, 2);
    EXPECT_FALSE(riaperto1 || riaperto2);

    const qint64 dopo = ordine(std::nullopt);
    riga(dopo, 900);
    EXPECT_EQ(doc(saldo(dopo))->numero, 2) << "voids take no receipt number";
}

TEST_F(DocumentiFiscali, ANewDocumentOfTheOrderReplacesItsUnprintedOneAndReusesTheHighestNumber) {
    const qint64 o = ordine(std::nullopt);
    riga(o, 1000);
    const qint64 primo = await(
        conto.creaDocumento({.comandaId = o, .pagamenti = contanti(1000), .tipo = "COMMERCIALE"}));
    // A journal row of an exchange with the printer, tied to the first document. The test follows
    // where this row goes once that document is discarded.
    const qint64 log = await(conto.logRt("1001", "ERRORE", QStringLiteral("NAK"), primo));

    const QString uuidPrimo = doc(primo)->uuid;

    // The order still owes the full 1000, because an unprinted document pays nothing; so the new
    // document takes the whole bill again and discards the first.
    const qint64 secondo = saldo(o);
    const QList<Documento> rimasti = documentiDi(o);
    ASSERT_EQ(rimasti.size(), 1);
    EXPECT_NE(rimasti[0].uuid, uuidPrimo);
    EXPECT_EQ(rimasti[0].id, secondo);
    // A new number is the highest in the series plus one. The discarded document held the only
    // number, 1, so the next is 1 again.
    EXPECT_EQ(rimasti[0].numero, 1);
    // The old rows and payment went with their document (ids may be reused).
    const SqlRow conti = sql([&](Conn& c) {
        return c
            .select(
                "SELECT (SELECT COUNT(*) FROM documento_righe) AS righe, "
                "(SELECT COUNT(*) FROM documento_pagamenti) AS pagamenti")
            .value(0);
    });
    EXPECT_EQ(conti.value("righe").toLongLong(), 1);
    // The first document had a cash payment and the second was made without any, so a payment
    // still counted here would be a leftover.
    EXPECT_EQ(conti.value("pagamenti").toLongLong(), 0);
    const RtLog journal = sql([&](Conn& c) {
        const RtLogTable& t = db.rtLog();
        return t.select().where(t.id.equals(log)).getSingle(c);
    });
    // The printer's exchanges stay, and pass to the document that replaces
    // it: its first attempt settles what they left on the printer.
    EXPECT_EQ(journal.documentoId, secondo);
    EXPECT_EQ(journal.risposta, "NAK");

    // When the discarded document was not the highest, the number moves on.
    const qint64 altro = ordine(std::nullopt);
    riga(altro, 300);
    EXPECT_EQ(doc(saldo(altro))->numero, 2);
    // This order's document held 1 and the other order's holds 2. Discarding 1 leaves 2 as the
    // highest, so the new one is 3 and 1 stays unused.
    EXPECT_EQ(doc(saldo(o))->numero, 3);
}

TEST_F(DocumentiFiscali, AShareTakesTheJournalOfTheSameShareOnlyNeverAnothers) {
    const qint64 o = ordine(std::nullopt);
    riga(o, 1000);
    // Hides the fixture's quota on purpose of the label: here the caller names the share, and it
    // is the label that decides whether a journal is handed on.
    const auto quota = [&](const QString& etichetta) {
        return await(conto.creaDocumento({.comandaId = o,
                                          .quota = etichetta,
                                          .pagamenti = contanti(500),
                                          .importoQuota = 500,
                                          .tipo = "COMMERCIALE"}));
    };
    // The document a journal row belongs to, or nothing once the row belongs to the printer alone.
    const auto diChi = [&](qint64 riga) {
        return sql([&](Conn& c) {
            const RtLogTable& t = db.rtLog();
            return t.select().where(t.id.equals(riga)).getSingle(c).documentoId;
        });
    };
    const qint64 primo = quota("1/2");
    const qint64 log = await(conto.logRt("3013", "ERRORE", QString(), primo));
    // The same share made again replaces it and settles what it left.
    const qint64 ancora = quota("1/2");
    EXPECT_EQ(diChi(log), ancora);
    // The next share is a sale of its own: the failed share's exchanges
    // stay the printer's, never this share's.
    const qint64 secondo = quota("2/2");
    EXPECT_EQ(diChi(log), std::nullopt);
    // The link is checked from both ends: the row names no document, and the new share's own
    // journal is empty, so it starts with no exchange to settle.
    EXPECT_TRUE(await(conto.giornaleDocumento(secondo)).righe.isEmpty());
}

// Marking a document with segnaChiusuraInviata changes what happens when its order gets another
// one. Unmarked, it would be discarded; marked, it is replaced only by the same share, and any
// other document leaves it in place as a kept one that still counts against the bill.
TEST_F(DocumentiFiscali, ADocumentWhoseClosingMayHaveGoneOutIsKeptAndCountedAsStanding) {
    // Share 1/2 marked by the fiscal side (its closing journalled): made
    // again as the same share it passes its journal and its mark on, before
    // an attempt of its own; share 2/2 keeps it,
    // with its journal, rows and payment, and it counts as standing: a
    // document selling the whole bill beside it no longer fits.
    const qint64 o = ordine(std::nullopt);
    riga(o, 1000);
    // Without a label no amount is passed either, so the document asks for the rest of the bill;
    // the second argument then sets only the cash payment.
    const auto quota = [&](const std::optional<QString>& etichetta, qint64 cent) {
        return await(
            conto.creaDocumento({.comandaId = o,
                                 .quota = etichetta,
                                 .pagamenti = contanti(cent),
                                 .importoQuota = etichetta ? std::optional(cent) : std::nullopt,
                                 .tipo = "COMMERCIALE"}));
    };
    // segnaChiusuraInviata works on the caller's connection, so it runs inside the same database
    // job as whatever else the caller does there.
    const auto segna = [&](qint64 id) {
        sql([&](Conn& c) {
            conto.segnaChiusuraInviata(c, id);
            return 0;
        });
    };
    const auto diChi = [&](qint64 riga) {
        return sql([&](Conn& c) {
            const RtLogTable& t = db.rtLog();
            return t.select().where(t.id.equals(riga)).getSingle(c).documentoId;
        });
    };
    const qint64 primo = quota(QStringLiteral("1/2"), 500);
    const qint64 log = await(conto.logRt("3013", "TIMEOUT", QString(), primo));
    segna(primo);
    const qint64 ancora = quota(QStringLiteral("1/2"), 500);
    EXPECT_EQ(diChi(log), ancora);
    // Made again as the same share, the first document is replaced outright and not kept, so it
    // must not be reported among the kept ones.
    EXPECT_FALSE(await(conto.sostituite({primo})).contains(primo));
    // The mark passes with the journal: the closing it holds may still stand,
    // though this document's own attempt has not begun.
    EXPECT_TRUE(doc(ancora)->rtDataOra.has_value());

    const qint64 secondo = quota(QStringLiteral("2/2"), 500);
    const Documento tenuto = await(conto.caricaDocumento(ancora)).documento;
    // Being kept is recorded on the document itself, through this value in rtErrore, and
    // documentoTenuto recognises it from the record alone.
    EXPECT_EQ(tenuto.rtErrore, kScontrinoSostituito);
    EXPECT_TRUE(documentoTenuto(tenuto));
    EXPECT_EQ(diChi(log), ancora);
    EXPECT_EQ(await(conto.caricaDocumento(ancora)).pagamenti.size(), 1);
    EXPECT_TRUE(await(conto.sostituite({ancora, secondo})).contains(ancora));
    await(conto.segnaStampato(secondo, 8, 41));

    // What stands: share 2/2 printed and share 1/2 kept. The bill counts
    // both, as the issue does: nothing is left. A document made all the same
    // (its attempt settles the kept share first) no longer fits beside it.
    EXPECT_EQ(await(conto.sulConto(o)).size(), 2);
    // 1000 - 500 printed - 500 kept = 0. Leaving the kept share out would show 500 still owed, and
    // the guest could be charged twice for it.
    EXPECT_EQ(await(conto.residuo(o)).totaleCent(), 0);
    const qint64 resto = quota(std::nullopt, 500);
    // Both shares are named as standing against this document: the printed 2/2 and the kept 1/2.
    EXPECT_EQ(await(conto.giaPagatoDa(resto)).stanno.size(), 2);
    EXPECT_EQ(await(conto.caricaDocumento(ancora)).documento.rtErrore, kScontrinoSostituito);
    // The kept share given way, its part is owed again and fits.
    await(conto.lasciaSostituita(ancora, std::nullopt));
    // Only the printed 500 counts now, so 1000 - 500 = 500 is owed, and nothing stands in the way
    // of the document made above.
    EXPECT_EQ(await(conto.residuo(o)).totaleCent(), 500);
    EXPECT_TRUE(await(conto.giaPagatoDa(resto)).stanno.isEmpty());
}

TEST_F(DocumentiFiscali, ADocumentTheOrderNoLongerOwesIsRefusedWithWhatIsLeftAndWhere) {
    const qint64 o = ordine(1);
    riga(o, 1000);
    // Read from the table and not written out, so the messages below follow whatever name the
    // first data gives table 1.
    const QString tavolo = sql([&](Conn& c) {
        const Tavoli& t = db.tavoli();
        return t.select().where(t.id.equals(1)).getSingle(c).descrizione;
    });
    // The rest of the bill made, then free amounts printed beside it.
    const qint64 resto =
        documento(o, ContoRepo::calcolaParte(await(conto.residuo(o)), {}, {}, {}, {}), "ERRORE");
    // Works out the remainder anew at each call, so the second amount is measured against what the
    // first one left. The document in error does not reduce it.
    const auto stampa = [&](qint64 cent) {
        documento(o, ContoRepo::calcolaParte(await(conto.residuo(o)), {}, kLibera, cent, {}));
    };
    stampa(300);
    const ContoRepo::GiaPagato gia = await(conto.giaPagatoDa(resto));
    ASSERT_EQ(gia.stanno.size(), 1);
    // 1000 - 300 = 700 is left, less than the 1000 the failed document asks for, so it no longer
    // fits and the message says how much can still be charged.
    EXPECT_EQ(gia.restaCent, 700);
    EXPECT_EQ(gia.tavolo, tavolo);
    EXPECT_EQ(StampaFiscale::testoNonDovuto(gia),
              "Questo documento non è stato emesso: supera quello che resta da pagare del "
              "conto del tavolo " +
                  tavolo +
                  ", 7,00 €; il resto è già pagato dallo scontrino della quota libera da "
                  "3,00 €. Rifai il conto per quello che resta da pagare.");
    // Nothing left: nothing to make again.
    stampa(700);
    // 300 + 700 = 1000: with nothing left the text changes, names both receipts and drops the
    // advice to make the bill again.
    EXPECT_EQ(StampaFiscale::testoNonDovuto(await(conto.giaPagatoDa(resto))),
              "Questo documento non è stato emesso: il conto del tavolo " + tavolo +
                  " è già tutto pagato dallo scontrino della quota libera da 3,00 € e dallo "
                  "scontrino della quota libera da 7,00 €.");
}

TEST_F(DocumentiFiscali, TheLedgerReadsAKeptDocumentByItsOwnRowsHoweverOld) {
    const qint64 o = ordine(std::nullopt);
    riga(o, 1000);
    const qint64 tenuto = await(conto.creaDocumento(
        {.comandaId = o, .pagamenti = contanti(1000), .tipo = "COMMERCIALE"}));
    const qint64 chiusura = await(conto.logRt("3013", "TIMEOUT", QString(), tenuto));
    // More rows than the 512 asked for below, and tied to no document, so the closing row written
    // before them falls outside the window.
    for (int i = 0; i < 600; ++i) await(conto.logRt("1104", "OK", QStringLiteral("0042"), {}));
    // Looks for the closing row by its id: the size of the list alone would not tell whether that
    // row is in it.
    const auto letto = [&] {
        const QList<RtLog> righe = await(conto.giornaleRecente(512));
        return std::any_of(righe.begin(), righe.end(),
                           [&](const RtLog& r) { return r.id == chiusura; });
    };
    // Nothing of it may stand: the window alone.
    EXPECT_FALSE(letto());
    // Its closing may have gone out: read from its first row on, the rows
    // after it whole.
    sql([&](Conn& c) {
        conto.segnaChiusuraInviata(c, tenuto);
        return 0;
    });
    EXPECT_TRUE(letto());
    // The closing row and the 600 after it make 601, so 512 is not a hard limit: a document whose
    // closing may stand stretches the window back to its first row.
    EXPECT_EQ(await(conto.giornaleRecente(512)).size(), 601);
}

// Once printed, a document is final except for being voided. Whole records are compared before and
// after each late report, so a change to any field shows, not just to the state.
TEST_F(DocumentiFiscali, NoPrintedDocumentIsEverLostOrRenumbered) {
    const qint64 o = ordine(std::nullopt);
    riga(o, 3000);
    const qint64 acconto = quota(o, 1000);
    await(conto.segnaStampato(acconto, 41, 7));

    // A late error report on the printed part changes nothing.
    await(conto.segnaErrore(acconto, "timeout"));
    Documento d = *doc(acconto);
    EXPECT_EQ(d.statoFiscale, "STAMPATO");
    EXPECT_EQ(d.rtErrore, std::nullopt);

    // The remaining 2000. Unlike the printed part, this document can fail, fail again with a newer
    // message, and be replaced.
    const qint64 resto = saldo(o);
    await(conto.segnaErrore(resto, "carta finita"));
    EXPECT_EQ(doc(resto)->statoFiscale, "ERRORE");
    EXPECT_EQ(doc(resto)->rtErrore, "carta finita");
    await(conto.segnaErrore(resto, "ancora"));
    EXPECT_EQ(doc(resto)->rtErrore, "ancora");
    // An error report for an unknown document is ignored, while segnaStampato throws for one, as a
    // later test shows.
    EXPECT_NO_THROW(await(conto.segnaErrore(999999, "nessuno")));

    // A new document of the order drops the failed one only.
    const qint64 nuovo = saldo(o);
    const QList<Documento> rimasti = documentiDi(o);
    ASSERT_EQ(rimasti.size(), 2);
    EXPECT_EQ(rimasti[0], d);
    EXPECT_EQ(rimasti[1].id, nuovo);
    // The failed document held 2 and was discarded, so 2 is free again; the printed part keeps 1.
    EXPECT_EQ(rimasti[1].numero, 2);
    EXPECT_EQ(rimasti[1].totaleCent, 2000);

    // A second printed report keeps the first numbers; a voided receipt stays voided.
    await(conto.segnaStampato(acconto));
    EXPECT_EQ(*doc(acconto), d);
    // 1000 + 2000 = 3000 are now printed, so this call also closes the order.
    await(conto.segnaStampato(nuovo, 42, 7));
    const Comanda chiusa = comanda(o);
    ASSERT_EQ(chiusa.stato, "CHIUSA");
    // An hour later, so that a late report which rewrote the printing time or the closing time
    // would show up in the comparisons.
    clock->set(clock->now().addSecs(3600));
    await(conto.segnaStampato(acconto, 99, 99));
    EXPECT_EQ(*doc(acconto), d);
    EXPECT_EQ(comanda(o), chiusa);
    await(conto.registraAnnullo(nuovo, false));
    const Documento annullato = *doc(nuovo);
    await(conto.segnaStampato(nuovo, 43, 8));
    // A late printed report must not turn a voided receipt back into a printed one, which would
    // make its amount count as paid again.
    EXPECT_EQ(*doc(nuovo), annullato);
}

// ---- Printing and closing ----

TEST_F(DocumentiFiscali, SegnaStampatoRecordsThePrinterNumbersAndClosesTheOrderOnlyWhenSettled) {
    // Table 5 with two covers at 250. With the rows of 1200 and 1400 the bill is 3100, paid in two
    // parts: 1450 now and 1650 later.
    const qint64 o = ordine(5, 2, 250);
    const qint64 primo = riga(o, 1200, 1, 1);
    riga(o, 1400, 1, 5);
    // One cover and the first row: 250 + 1200 = 1450.
    const qint64 parte = await(conto.creaDocumento({.comandaId = o,
                                                    .coperti = 1,
                                                    .selezione = Selezione{{primo, 1.0}},
                                                    .tipo = "COMMERCIALE"}));
    // A failed attempt first, with the printer's serial number stored on it.
    await(conto.segnaErrore(parte, "RT non raggiungibile"));
    // Written by hand to stand for what a failed attempt leaves behind. A successful report that
    // brings no serial number must clear it along with the error text.
    sql([&](Conn& c) {
        c.execute("UPDATE documenti SET rt_matricola = '99MEX012345' WHERE id = ?", {parte});
    });

    clock->set(clock->now().addSecs(60));
    await(conto.segnaStampato(parte, 17, 42));
    const Documento d = *doc(parte);
    EXPECT_EQ(d.statoFiscale, "STAMPATO");
    EXPECT_EQ(d.rtNumeroDoc, 17);
    EXPECT_EQ(d.rtNumeroZ, 42);
    // The time of the printed report, 60 seconds after the fixture's 14:03:07, and not the time
    // the document was made.
    EXPECT_EQ(d.rtDataOra, "2026-06-01T14:04:07");
    EXPECT_EQ(d.rtErrore, std::nullopt);
    EXPECT_EQ(d.rtMatricola, std::nullopt);
    // 1650 is still owed, so the order stays open and has no closing time.
    EXPECT_EQ(comanda(o).stato, "APERTA");
    EXPECT_EQ(comanda(o).chiusaIl, std::nullopt);

    clock->set(clock->now().addSecs(600));
    const qint64 ultimo = saldo(o);
    EXPECT_EQ(doc(ultimo)->totaleCent, 1400 + 250);
    EXPECT_EQ(comanda(o).stato, "APERTA") << "an unprinted document pays nothing";
    await(conto.segnaStampato(ultimo));
    // The printer's numbers are optional: without them the document still counts as printed and
    // settles the order.
    EXPECT_EQ(doc(ultimo)->rtNumeroDoc, std::nullopt);
    EXPECT_EQ(comanda(o).stato, "CHIUSA");
    EXPECT_EQ(comanda(o).chiusaIl, "2026-06-01T14:14:07");
    EXPECT_TRUE(await(conto.residuo(o)).saldato());

    EXPECT_THROW(await(conto.segnaStampato(999999)), DbError);
}

// The way to close an order that needs no receipt, for instance one made of gifts alone. It must
// refuse as long as anything is owed, or the amount would be lost with the order.
TEST_F(DocumentiFiscali, ChiudiSaldatoClosesOnlyAnOrderWithNothingLeft) {
    const qint64 o = ordine(6);
    riga(o, 700);
    EXPECT_EQ(messaggioRifiuto(conto.chiudiSaldato(o)), "C'è ancora qualcosa da pagare.");
    EXPECT_EQ(comanda(o).stato, "APERTA");

    const qint64 regalo = ordine(7);
    // 2 × 700 as a gift: nothing is due, so the order closes without a document.
    riga(regalo, 700, 2, kTiramisu, std::nullopt, 0, 1);
    await(conto.chiudiSaldato(regalo));
    EXPECT_EQ(comanda(regalo).stato, "CHIUSA");
    EXPECT_EQ(comanda(regalo).chiusaIl, "2026-06-01T14:03:07");
    EXPECT_TRUE(documentiDi(regalo).isEmpty());
}

// ---- Wine stock through the database's triggers ----

TEST_F(DocumentiFiscali, PrintingBooksTheBottlesSoldAndVoidingBooksThemBack) {
    // Opening stock is read and not assumed, so the test follows the first data if its quantities
    // change.
    const double amaroneAllInizio = giacenza(kAmarone);
    const double soaveAllInizio = giacenza(kSoave);
    // Counts the notices for the stock table. Triggers write that table, not a statement that
    // names it, so it is worth proving that its watchers wake.
    int scritture = 0;
    db.watchTables(owner.get(), {QStringLiteral("movimenti_magazzino")}, [&] { ++scritture; });

    const qint64 o = ordine(std::nullopt);
    riga(o, 6500, 2, kAmarone);
    riga(o, 500, 3, kSoave, std::nullopt, 1);  // glasses do not leave the cellar
    riga(o, 700, 1, kTiramisu);
    const qint64 id = saldo(o);
    // Lets the notices of the earlier writes arrive first, so that the count taken below is a
    // steady starting point.
    settle(db);
    EXPECT_TRUE(movimenti(id).isEmpty()) << "an unprinted document books nothing";
    const int primaDellaStampa = scritture;

    await(conto.segnaStampato(id, 1, 1));
    QList<MovimentoMagazzino> m = movimenti(id);
    // One movement for three rows: the glasses book nothing, and neither does the dessert.
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(m[0].prodottoId, kAmarone);
    EXPECT_EQ(m[0].tipo, "S");
    EXPECT_EQ(m[0].causale, "VENDITA");
    EXPECT_DOUBLE_EQ(m[0].quantita, 2);
    // 32 characters, where a document's uuid has 36: this one is written inside the database.
    EXPECT_EQ(m[0].uuid.size(), 32);
    EXPECT_DOUBLE_EQ(giacenza(kAmarone), amaroneAllInizio - 2);
    EXPECT_DOUBLE_EQ(giacenza(kSoave), soaveAllInizio);
    EXPECT_TRUE(pumpUntil([&] { return scritture > primaDellaStampa; }))
        << "the cellar's watchers wake on printing";
    const int primaDellAnnullo = scritture;

    const auto [annullo, riaperto] = await(conto.registraAnnullo(id, false));
    m = movimenti(id);
    // Voiding adds a second movement and keeps the first, so the history shows 2 out and 2 back
    // in, and the stock ends where it began.
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[1].prodottoId, kAmarone);
    EXPECT_EQ(m[1].tipo, "C");
    EXPECT_EQ(m[1].causale, "STORNO");
    EXPECT_DOUBLE_EQ(m[1].quantita, 2);
    EXPECT_TRUE(movimenti(annullo).isEmpty()) << "the annul document itself books nothing";
    EXPECT_DOUBLE_EQ(giacenza(kAmarone), amaroneAllInizio);
    EXPECT_TRUE(pumpUntil([&] { return scritture > primaDellAnnullo; }))
        << "the cellar's watchers wake on voiding";
    EXPECT_FALSE(riaperto);
}

// ---- Voids ----

TEST_F(DocumentiFiscali, AVoidWritesAnAnnulDocumentAndReopensTheTablesOrderWhenAsked) {
    // Table 4: 1800 for the row plus 2 × 250 for the covers makes 2300.
    const qint64 o = ordine(4, 2, 250);
    riga(o, 1800, 1, 13);
    const qint64 scontrino = stampato(o);
    ASSERT_EQ(comanda(o).stato, "CHIUSA");

    // 01:30 on 2 June comes before 05:00, so the annul belongs to the business day of 1 June
    // although its date of issue is the 2nd.
    adesso(2026, 6, 2, 1, 30);
    // A different operator from the one who made the receipt: the annul must name who voided it.
    zelto.setOperatore(QStringLiteral("Bruno"));
    const auto [annullo, riaperto] = await(conto.registraAnnullo(scontrino, true, 88));
    EXPECT_TRUE(riaperto);
    EXPECT_EQ(comanda(o).stato, "APERTA");
    EXPECT_EQ(comanda(o).chiusaIl, std::nullopt);
    EXPECT_EQ(doc(scontrino)->statoFiscale, "ANNULLATO");
    EXPECT_EQ(await(conto.residuo(o)).totaleCent(), 2300) << "what it carried is due again";

    const Documento a = *doc(annullo);
    EXPECT_EQ(a.uuid.size(), 36);
    EXPECT_EQ(a.tipo, "ANNULLO");
    // The annul has no order of its own; its way back to the table goes through documentoRifId.
    EXPECT_EQ(a.comandaId, std::nullopt);
    EXPECT_EQ(a.documentoRifId, scontrino);
    EXPECT_EQ(a.numero, 1);
    EXPECT_EQ(a.anno, 2026);
    EXPECT_EQ(a.emessoIl, "2026-06-02T01:30:00");
    EXPECT_EQ(a.dataContabile, "2026-06-01");
    // The number of covers is copied but their charge is not: the 500 is already inside the total
    // of 2300.
    EXPECT_EQ(a.coperti, 2);
    EXPECT_EQ(a.copertoCent, 0);
    EXPECT_EQ(a.totaleCopertoCent, 0);
    EXPECT_EQ(a.copertoAliquotaBp, std::nullopt);
    EXPECT_EQ(a.totaleCent, 2300);
    EXPECT_EQ(a.scontoCent, 0);
    EXPECT_EQ(a.quota, std::nullopt);
    // Written as printed from the start, with the time of the void as its printing time, so the
    // annul never waits for the printer.
    EXPECT_EQ(a.statoFiscale, "STAMPATO");
    // The last argument of registraAnnullo. The annul's own document number was not given and
    // stays empty.
    EXPECT_EQ(a.rtNumeroZ, 88);
    EXPECT_EQ(a.rtNumeroDoc, std::nullopt);
    EXPECT_EQ(a.rtDataOra, "2026-06-02T01:30:00");
    EXPECT_EQ(a.operatore, "Bruno");
}

// Two decisions are tested apart: whether a document may be voided, and whether its order may open
// again. The second never blocks the first, so a receipt can be voided while its order stays
// closed.
TEST_F(DocumentiFiscali, OnlyAPrintedReceiptCanBeVoidedAndAnOrderIsReopenedOnlyWhenItMayBe) {
    // An invoice, and a receipt in error: refused, nothing written.
    const qint64 f = ordine(1);
    riga(f, 1000);
    const qint64 fattura = saldo(f, "FATTURA", cliente(), "{}");
    await(conto.segnaStampato(fattura));
    const qint64 e = ordine(2);
    riga(e, 1000);
    const qint64 inErrore = saldo(e);
    await(conto.segnaErrore(inErrore, "carta finita"));
    // Each fails one half of the rule: the invoice is printed but is no receipt, the receipt was
    // never printed.
    for (qint64 id : {fattura, inErrore}) {
        EXPECT_EQ(messaggioRifiuto(conto.registraAnnullo(id, true)),
                  "Si annullano solo gli scontrini emessi.");
    }
    EXPECT_EQ(doc(fattura)->statoFiscale, "STAMPATO");
    EXPECT_EQ(doc(inErrore)->statoFiscale, "ERRORE");
    // An unknown id is a database error and not a refusal with a message for the user.
    EXPECT_THROW(await(conto.registraAnnullo(999999, true)), DbError);

    // The table already has a new order: voided, not reopened.
    const qint64 vecchia = ordine(8);
    riga(vecchia, 900);
    const qint64 ricevuta = stampato(vecchia);
    // Possible because printing the receipt closed the earlier order. Reopening that one now would
    // leave two open orders on table 8.
    const qint64 nuova = ordine(8);
    // Asked before the void, contoRiapribile tells in advance whether registraAnnullo can reopen
    // the order.
    EXPECT_FALSE(await(conto.contoRiapribile(*doc(ricevuta))));
    EXPECT_FALSE(await(conto.registraAnnullo(ricevuta, true)).second);
    EXPECT_EQ(doc(ricevuta)->statoFiscale, "ANNULLATO");
    EXPECT_EQ(comanda(vecchia).stato, "CHIUSA");
    EXPECT_EQ(comanda(nuova).stato, "APERTA");

    // A counter receipt is never reopened; without the flag nothing is.
    const qint64 banco = ordine(std::nullopt);
    riga(banco, 400);
    const qint64 alBanco = stampato(banco);
    EXPECT_FALSE(await(conto.contoRiapribile(*doc(alBanco))));
    EXPECT_FALSE(await(conto.registraAnnullo(alBanco, true)).second);
    EXPECT_EQ(comanda(banco).stato, "CHIUSA");
    const qint64 tavolo = ordine(9);
    riga(tavolo, 400);
    const qint64 delTavolo = stampato(tavolo);
    EXPECT_TRUE(await(conto.contoRiapribile(*doc(delTavolo))));
    // The order could be reopened, as the check above shows, but the flag is false, so it stays
    // closed.
    EXPECT_FALSE(await(conto.registraAnnullo(delTavolo, false)).second);
    EXPECT_EQ(comanda(tavolo).stato, "CHIUSA");
}

TEST_F(DocumentiFiscali, ContoRiapribileLooksAtTheTableOfTheDocumentsOrder) {
    // A part of a bill still open on its table: its own order is the open one.
    const qint64 aperta = ordine(10);
    riga(aperta, 3000);
    // 1000 of 3000, so printing it leaves the order open on table 10.
    const qint64 acconto = quota(aperta, 1000);
    await(conto.segnaStampato(acconto));
    EXPECT_TRUE(await(conto.contoRiapribile(*doc(acconto))));

    // The copies are changed in memory and never saved: contoRiapribile goes by the record it is
    // handed and looks up only the order named in it. No order, or one that no longer exists,
    // gives false and no error.
    Documento senzaOrdine = *doc(acconto);
    senzaOrdine.comandaId = std::nullopt;
    EXPECT_FALSE(await(conto.contoRiapribile(senzaOrdine)));
    Documento ordineSparito = *doc(acconto);
    ordineSparito.comandaId = 999999;
    EXPECT_FALSE(await(conto.contoRiapribile(ordineSparito)));
}

// ---- Reading ----

TEST_F(DocumentiFiscali, CaricaDocumentoLoadsRowsPaymentsInIdOrderOrderAndVoids) {
    const qint64 o = ordine(4, 1, 250);
    const qint64 a = riga(o, 1200, 1, 1);
    const qint64 b = riga(o, 700, 2, kTiramisu);
    // The bill is 1200 + 2 × 700 + 250 = 2850, paid as 1000 by card and 1850 in cash. Card comes
    // first although its method id, 2, is the higher, which shows that payments follow their own
    // row ids.
    const QList<PagamentoConto> pagamenti = {{modalita(kCarta), 1000, 0},
                                             {modalita(kContanti), 1850, 150}};
    const qint64 id =
        await(conto.creaDocumento({.comandaId = o, .pagamenti = pagamenti, .tipo = "COMMERCIALE"}));
    await(conto.segnaStampato(id, 5, 6));

    DocumentoVista v = await(conto.caricaDocumento(id));
    EXPECT_EQ(v.documento, *doc(id));
    ASSERT_EQ(v.righe.size(), 2);
    EXPECT_EQ(v.righe[0].comandaRigaId, a);
    EXPECT_EQ(v.righe[1].comandaRigaId, b);
    ASSERT_EQ(v.pagamenti.size(), 2);
    EXPECT_EQ(v.pagamenti[0].second.descrizione, "Carta");
    EXPECT_EQ(v.pagamenti[0].first.importoCent, 1000);
    EXPECT_EQ(v.pagamenti[1].second.descrizione, "Contanti");
    // 1850 applied + 150 change = 2000 handed over.
    EXPECT_EQ(v.pagamenti[1].first.importoCent, 2000);
    EXPECT_EQ(v.pagamenti[1].first.restoCent, 150);
    EXPECT_LT(v.pagamenti[0].first.id, v.pagamenti[1].first.id);
    EXPECT_EQ(v.tavoloNome, "4");
    ASSERT_TRUE(v.comanda);
    EXPECT_EQ(v.comanda->comanda.id, o);
    EXPECT_EQ(v.rif, std::nullopt);
    EXPECT_EQ(v.annullo, std::nullopt);

    // Nothing on the receipt's row names its annul; it is found through the annul's reference
    // back, so the view has to be loaded again to show it.
    const qint64 annullo = await(conto.registraAnnullo(id, false)).first;
    v = await(conto.caricaDocumento(id));
    ASSERT_TRUE(v.annullo);
    EXPECT_EQ(v.annullo->id, annullo);

    // The annul document shows the voided receipt and its order.
    const DocumentoVista va = await(conto.caricaDocumento(annullo));
    ASSERT_TRUE(va.rif);
    EXPECT_EQ(va.rif->id, id);
    EXPECT_TRUE(va.righe.isEmpty());
    EXPECT_TRUE(va.pagamenti.isEmpty());
    // The annul carries no order id, so order and table are reached through the receipt it voids.
    ASSERT_TRUE(va.comanda);
    EXPECT_EQ(va.comanda->comanda.id, o);
    EXPECT_EQ(va.tavoloNome, "4");
    EXPECT_EQ(va.annullo, std::nullopt);

    const qint64 banco = ordine(std::nullopt);
    riga(banco, 300);
    const DocumentoVista vb = await(conto.caricaDocumento(saldo(banco)));
    EXPECT_EQ(vb.tavoloNome, std::nullopt);
    ASSERT_TRUE(vb.comanda);
    EXPECT_EQ(vb.comanda->titolo(), "Banco");

    // A missing document is an error here and not an empty view.
    EXPECT_THROW(await(conto.caricaDocumento(999999)), DbError);
}

TEST_F(DocumentiFiscali, DocumentiDelListsABusinessDayNewestFirstAndFollowsChanges) {
    const qint64 tavolo2 = ordine(2);
    riga(tavolo2, 2000);
    // Two methods on one receipt, 500 + 1500 = 2000, to check how the list joins their names.
    const QList<PagamentoConto> due = {{modalita(kContanti), 500, 0}, {modalita(kCarta), 1500, 0}};
    const qint64 primo =
        await(conto.creaDocumento({.comandaId = tavolo2, .pagamenti = due, .tipo = "COMMERCIALE"}));
    await(conto.segnaStampato(primo));
    const qint64 banco = ordine(std::nullopt);
    riga(banco, 300);
    const qint64 alBanco = saldo(banco);  // same time: the higher id comes first
    adesso(2026, 6, 2, 3);                // still the business day of 1 June
    const qint64 annullo = await(conto.registraAnnullo(primo, false)).first;
    // At 05:00 the next business day begins, so the receipt made now must stay out of the list for
    // 1 June, which holds three documents.
    adesso(2026, 6, 2, 5);
    const qint64 altroGiorno = ordine(std::nullopt);
    riga(altroGiorno, 100);
    saldo(altroGiorno);

    QList<QList<DocumentoElenco>> emessi;
    QStringList errori;
    conto.documentiDel(
        owner.get(), "2026-06-01", [&](const QList<DocumentoElenco>& l) { emessi << l; },
        [&](const Errore& e) { errori << e.testo(); });
    // The first list comes without any write; each change below must then bring one more.
    ASSERT_TRUE(pumpUntil([&] { return emessi.size() == 1; }));
    QList<DocumentoElenco> l = emessi.last();
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0].documento.id, annullo);
    EXPECT_EQ(l[0].tavoloNome, "2") << "an annul document shows the voided receipt's table";
    EXPECT_EQ(l[0].pagamentiNomi, "");
    EXPECT_EQ(l[1].documento.id, alBanco);
    EXPECT_EQ(l[1].tavoloNome, std::nullopt);
    EXPECT_EQ(l[1].pagamentiNomi, "");
    // The oldest comes last, and its voided state is already in the record, so the list is
    // compared with the row as it is now.
    EXPECT_EQ(l[2].documento, *doc(primo));
    EXPECT_EQ(l[2].tavoloNome, "2");
    // Names follow the order of the payment rows, with a middle dot between them.
    EXPECT_EQ(l[2].pagamentiNomi, "Contanti · Carta");

    // Renaming a payment method or a table re-emits.
    sql([&](Conn& c) {
        const ModalitaPagamentoTable& m = db.modalitaPagamento();
        m.updateWhere(c, ModalitaPagamentoCompanion{.descrizione = "Bancomat"},
                      m.id.equals(kCarta));
    });
    ASSERT_TRUE(pumpUntil([&] { return emessi.size() == 2; }));
    EXPECT_EQ(emessi.last()[2].pagamentiNomi, "Contanti · Bancomat");
    sql([&](Conn& c) {
        const Tavoli& t = db.tavoli();
        t.updateWhere(c, TavoliCompanion{.descrizione = "Finestra"}, t.id.equals(2));
    });
    ASSERT_TRUE(pumpUntil([&] { return emessi.size() == 3; }));
    EXPECT_EQ(emessi.last()[0].tavoloNome, "Finestra");
    // So does moving the order to another table.
    sql([&](Conn& c) {
        const Comande& t = db.comande();
        t.updateWhere(c, ComandeCompanion{.tavoloId = 3}, t.id.equals(tavolo2));
    });
    ASSERT_TRUE(pumpUntil([&] { return emessi.size() == 4; }));
    // The receipt and its annul both change, although only the order was moved: neither stores the
    // table, they look it up through the order.
    EXPECT_EQ(emessi.last()[0].tavoloNome, "3");
    EXPECT_EQ(emessi.last()[2].tavoloNome, "3");
    EXPECT_TRUE(errori.isEmpty());
    // The overload on a connection answers once, and a day without documents gives an empty list.
    EXPECT_TRUE(
        await(db.run([&](Conn& c) { return conto.documentiDel(c, "2026-05-31"); })).isEmpty());
}

// ---- Pure helpers ----

TEST(GiornataContabile, HoursBefore5BelongToThePreviousCalendarDate) {
    // A named zone keeps the clock changes in the cases the same on whatever machine runs the
    // test.
    const QTimeZone roma("Europe/Rome");
    const struct {
        QDate data;
        QTime ora;
        const char* giorno;
    } casi[] = {
        {{2025, 3, 1}, {4, 59, 59}, "2025-02-28"},
        {{2025, 3, 1}, {5, 0}, "2025-03-01"},
        {{2024, 3, 1}, {0, 0}, "2024-02-29"},
        {{2026, 1, 1}, {2, 0}, "2025-12-31"},
        {{2026, 6, 1}, {23, 59, 59}, "2026-06-01"},
        // The night clocks go forward (23 hours) and the night after it.
        {{2025, 3, 30}, {3, 30}, "2025-03-29"},
        {{2025, 3, 31}, {0, 30}, "2025-03-30"},
        {{2025, 3, 31}, {4, 59}, "2025-03-30"},
        // The night clocks go back (25 hours) and the night after it.
        {{2025, 10, 26}, {2, 30}, "2025-10-25"},
        {{2025, 10, 27}, {0, 30}, "2025-10-26"},
        {{999, 5, 3}, {12, 0}, "999-05-03"},
    };
    // The date goes back one calendar day before 05:00, also across a month, a leap day or a year:
    // 2024-03-01 at 00:00 gives 2024-02-29. The last case shows that a year below 1000 is not
    // padded with zeros.
    for (const auto& c : casi) {
        EXPECT_EQ(ContoRepo::giornataContabile(QDateTime(c.data, c.ora, roma)), c.giorno)
            << c.giorno;
    }
    // An invalid time gives an empty string and no date.
    EXPECT_EQ(ContoRepo::giornataContabile(QDateTime()), "");
}

// An unknown type reads as a receipt. A label such as 2/3 is shown as it is, "LIBERA" has wording
// of its own, and no label means the balance of the bill.
TEST(NomeDocumento, LabelsAndQuotaNames) {
    const struct {
        const char* tipo;
        std::optional<QString> quota;
        const char* nome;
        const char* nomeQuota;
    } casi[] = {
        {"COMMERCIALE", std::nullopt, "Scontrino", "Saldo conto"},
        {"COMMERCIALE", "2/3", "Scontrino · quota 2/3", "Quota 2/3 conto"},
        {"FATTURA", "LIBERA", "Fattura · quota libera", "Quota conto"},
        {"FATTURA", std::nullopt, "Fattura", "Saldo conto"},
        {"ANNULLO", std::nullopt, "Annullo", "Saldo conto"},
        {"RESO", "1/2", "Reso · quota 1/2", "Quota 1/2 conto"},
        {"ALTRO", std::nullopt, "Scontrino", "Saldo conto"},
    };
    for (const auto& c : casi) {
        DocumentoVista v;
        v.documento.tipo = c.tipo;
        v.documento.quota = c.quota;
        EXPECT_EQ(nomeDocumento(v.documento), QString::fromUtf8(c.nome));
        EXPECT_EQ(v.nomeQuota(), c.nomeQuota);
    }
}

// A quota label is enough by itself. Without one, a single row with an amount and a quantity that
// is not a positive whole number decides; rows with amount 0 are passed over, so 1.5 of a gift
// does not count.
TEST(DocumentoVista, AQuotaWhenAPricedRowIsNotAPositiveWholeQuantity) {
    auto riga = [](double quantita, qint64 importo) {
        RigaDocumento r;
        r.quantita = quantita;
        r.importoCent = importo;
        return r;
    };
    // The tolerance is needed because quantities are doubles: 3 - 1e-12 has to count as 3, while
    // 0.5 must not be rounded away.
    const struct {
        const char* nome;
        std::optional<QString> quota;
        QList<RigaDocumento> righe;
        bool aQuota;
    } casi[] = {
        {"whole quantities", std::nullopt, {riga(2, 900), riga(1, 800)}, false},
        {"a half", std::nullopt, {riga(2, 900), riga(0.5, 400)}, true},
        {"a gifted fraction costs 0", std::nullopt, {riga(2, 900), riga(1.5, 0)}, false},
        {"a priced row of quantity 0", std::nullopt, {riga(0, 120)}, true},
        {"a negative quantity", std::nullopt, {riga(-1, 120)}, true},
        {"within the tolerance", std::nullopt, {riga(3 - 1e-12, 999)}, false},
        {"a quota label", "LIBERA", {riga(1, 500)}, true},
        {"no rows", std::nullopt, {}, false},
    };
    for (const auto& c : casi) {
        DocumentoVista v;
        v.documento.quota = c.quota;
        v.righe = c.righe;
        EXPECT_EQ(v.aQuota(), c.aQuota) << c.nome;
    }
}

// The text is compared byte by byte, because the document stores it as it is: key order, missing
// spaces and escapes are all part of the result.
TEST(ClienteJson, TheSnapshotIsCompactWithTheKeysInOrder) {
    Cliente c;
    c.id = 7;
    // The id, uuid, email and active flag are filled in although the snapshot leaves them out, so
    // that one slipping in would show.
    c.uuid = "non-nel-json";
    c.ragioneSociale = QString::fromUtf8("Trattoria \"Da Nino\" \\ Ca' Foscari");
    c.partitaIva = "01234567897";
    // A missing value keeps its key and is written as null, so the snapshot has the same ten keys
    // for any customer.
    c.codiceFiscale = std::nullopt;
    c.indirizzo = QString::fromUtf8("Via Città, 1\nscala B\t") + QChar(0x01);
    c.cap = "30100";
    c.citta = QString::fromUtf8("Venezia – Mestre €");
    c.provincia = "VE";
    c.nazione = "IT";
    c.codiceSdi = "M5UXCR1";
    c.pec = std::nullopt;
    c.email = "non@nel.json";
    c.attivo = 1;

    const QString json = ContoRepo::clienteJson(c);
    EXPECT_EQ(json.toUtf8(),
              QByteArray(R"({"ragione_sociale":"Trattoria \"Da Nino\" \\ Ca' Foscari",)"
                         R"("partita_iva":"01234567897","codice_fiscale":null,)"
                         R"("indirizzo":"Via Città, 1\nscala B\t\u0001","cap":"30100",)"
                         R"("citta":"Venezia – Mestre €","provincia":"VE","nazione":"IT",)"
                         R"("codice_sdi":"M5UXCR1","pec":null})"));

    // Reading the text back proves that it is valid JSON and that the escapes restore the original
    // strings. Key order is checked only above, since QJsonObject sorts its keys.
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    EXPECT_EQ(o.keys().size(), 10);
    EXPECT_EQ(o.value("ragione_sociale").toString(), c.ragioneSociale);
    EXPECT_EQ(o.value("indirizzo").toString(), *c.indirizzo);
    EXPECT_EQ(o.value("citta").toString(), *c.citta);
    EXPECT_TRUE(o.value("pec").isNull());
}
