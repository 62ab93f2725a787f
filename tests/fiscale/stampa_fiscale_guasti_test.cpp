// The fault sweep: every exchange of a receipt, an invoice and a void is run
// again with the link cut after each byte in turn, with silence and with an
// "ERR" reply at each command; after every run the outcome must agree with
// what the printer double really did, so the user is never told "not issued"
// for a document that is on paper (and never issues it twice).
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "doubles/epson_double.h"
#include "doubles/taglio_proxy.h"
#include "fiscale/stampa_fiscale_fixture.h"

namespace tavolex::test {
namespace {

using G = EpsonDouble::Guasto;

// A silent command costs 300 ms here.
TempiStampaFiscale tempiSweep() {
    TempiStampaFiscale t;
    t.epson = {300ms, 300ms, 300ms};
    return t;
}

bool nonEmesso(EsitoRt e) {
    return e == EsitoRt::errore || e == EsitoRt::nonRaggiungibile;
}

struct SweepEpson : StampaFiscaleFixture {
    EpsonDouble rt;
    TaglioProxy proxy{rt.porta()};
    StampaFiscale veloce{conto, tempiSweep()};
    int giri = 0;
    std::optional<ModalitaPagamento> _contanti;

    SweepEpson() {
        puntaA(proxy.porta());
        rt.impostaZ(41);
        // Thousands of small documents: no need to wait for the disk in a test.
        eseguiSql(db, "PRAGMA synchronous = OFF");
        eseguiSql(db, "PRAGMA journal_mode = MEMORY");
    }

    // A counter receipt of two lines paid in cash, written in one job.
    qint64 scontrino() {
        const ModalitaPagamento contanti = _contanti ? *_contanti : *(_contanti = modalita(1));
        return sql([&](Conn& c) {
            const qint64 o = db.comande().insert(
                c, ComandeCompanion::insert(QStringLiteral("s-%1").arg(giri),
                                            {.stato = kAperta, .apertaIl = "2026-06-01T13:00:00"}));
            db.comandaRighe().insert(c, ComandaRigheCompanion::insert(o, "Pizza", 800, 1000, 1));
            db.comandaRighe().insert(c, ComandaRigheCompanion::insert(o, "Birra", 500, 2200, 2));
            return conto.creaDocumento(
                c, {.comandaId = o, .pagamenti = {{contanti, 1300, 0}}, .tipo = kCommerciale},
                QStringLiteral("Anna"));
        });
    }

    // The journal of the document must be the commands the printer received,
    // in order, each with its reply's outcome; only the last may be missing
    // (its reply never came).
    void giornaleCoerente(qint64 id, const QStringList& ricevuti) {
        const QList<RtLog> log = giornale(id);
        ASSERT_LE(log.size(), ricevuti.size());
        EXPECT_GE(log.size(), ricevuti.size() - 1);
        for (qsizetype i = 0; i < log.size(); ++i) {
            EXPECT_EQ(log[i].comando, ricevuti[i]);
            EXPECT_EQ(log[i].esito, StampaFiscale::esitoDocumento(log[i].risposta.value_or("")));
        }
    }

    // One issue of a new document under a fault; checks every invariant.
    void emissione(bool fattura, const std::function<void(qsizetype)>& guasto) {
        ++giri;
        const qint64 id = fattura ? fatturaTipo() : scontrino();
        const int prima = rt.documento();
        const int fatturePrima = rt.fattura();
        const qsizetype inizio = rt.comandi().size();
        guasto(inizio);
        const RisultatoRt r = await(veloce.emetti(id));
        const int chiusi = rt.documento() - prima;
        SCOPED_TRACE(testo(r.esito).toStdString() + " " + r.messaggio.toStdString());

        ASSERT_LE(chiusi, 1);
        if (chiusi == 1) {
            EXPECT_FALSE(nonEmesso(r.esito));
        }
        const Documento d = doc(id);
        if (r.esito == EsitoRt::ok) {
            EXPECT_EQ(chiusi, 1);
            EXPECT_EQ(d.statoFiscale, kStampato);
            EXPECT_EQ(d.rtNumeroDoc, r.numeroDoc);
            EXPECT_EQ(d.rtNumeroZ, r.numeroZ);
            EXPECT_EQ(r.numeroZ, rt.z() + 1);
            // Receipts by the printer's count; invoices by its counter before the issue.
            EXPECT_EQ(r.numeroDoc, fattura ? fatturePrima : rt.documento());
        } else {
            EXPECT_EQ(d.statoFiscale, kErrore);
            EXPECT_TRUE(d.rtErrore.has_value());
        }
        giornaleCoerente(id, rt.comandi().mid(inizio));

        if (nonEmesso(r.esito)) {
            // Issuing it again leaves exactly one document on paper.
            proxy.arma(std::nullopt);
            const RisultatoRt ancora = await(veloce.emetti(id));
            EXPECT_EQ(ancora.esito, EsitoRt::ok) << ancora.messaggio.toStdString();
            EXPECT_EQ(rt.documento() - prima, 1);
        }
    }

    // Every byte position of the exchange, then silence and "ERR" at each command.
    void spazza(bool fattura) {
        proxy.arma(std::nullopt);
        const qsizetype inizio = rt.comandi().size();
        emissione(fattura, [](qsizetype) {});
        const qint64 byte = proxy.passati();
        const qsizetype comandi = rt.comandi().size() - inizio;
        ASSERT_GT(byte, 0);
        for (qint64 p = 0; p < byte; ++p) emissione(fattura, [&](qsizetype) { proxy.arma(p); });
        for (const G g : {G::silenzio, G::err})
            for (qsizetype n = 1; n <= comandi; ++n)
                emissione(fattura, [&](qsizetype da) {
                    proxy.arma(std::nullopt);
                    rt.inietta(int(da + n), {g});
                });
    }
};

TEST_F(SweepEpson, receiptAndInvoice) {
    spazza(false);
    spazza(true);
    std::cout << "fault sweep, Epson receipt and invoice: " << giri << " runs\n";
}

struct SweepAnnulloEpson : SweepEpson {
    const QDateTime data{QDate(2026, 6, 1), QTime(14, 3), Qt::LocalTime};

    // One void of a new printed receipt under a fault; checks every invariant.
    void annullo(const std::function<void(qsizetype)>& guasto) {
        ++giri;
        const qint64 id = scontrino();
        const int numero = giri;
        await(conto.segnaStampato(id, numero, 42));
        const qsizetype inizio = rt.comandi().size();
        guasto(inizio);
        const RisultatoRt r = await(veloce.annulla(id, 42, data, numero, false));
        SCOPED_TRACE(testo(r.esito).toStdString() + " " + r.messaggio.toStdString());
        const bool fatto = rt.annullato(42, numero);
        if (fatto) {
            EXPECT_FALSE(nonEmesso(r.esito));
        }
        if (r.esito == EsitoRt::ok) {
            EXPECT_TRUE(fatto);
            EXPECT_EQ(doc(id).statoFiscale, kAnnullato);
            // The counters read after the void may be refused: then no number.
            if (r.numeroZ) {
                EXPECT_EQ(*r.numeroZ, rt.z() + 1);
            }
        } else {
            EXPECT_EQ(doc(id).statoFiscale, kStampato);
        }
        giornaleCoerente(id, rt.comandi().mid(inizio));
        if (nonEmesso(r.esito)) {
            proxy.arma(std::nullopt);
            const RisultatoRt ancora = await(veloce.annulla(id, 42, data, numero, false));
            EXPECT_EQ(ancora.esito, EsitoRt::ok) << ancora.messaggio.toStdString();
            EXPECT_EQ(doc(id).statoFiscale, kAnnullato);
        }
    }
};

TEST_F(SweepAnnulloEpson, receiptVoid) {
    proxy.arma(std::nullopt);
    const qsizetype inizio = rt.comandi().size();
    annullo([](qsizetype) {});
    const qint64 byte = proxy.passati();
    const qsizetype comandi = rt.comandi().size() - inizio;
    for (qint64 p = 0; p < byte; ++p) annullo([&](qsizetype) { proxy.arma(p); });
    for (const G g : {G::silenzio, G::err})
        for (qsizetype n = 1; n <= comandi; ++n)
            annullo([&](qsizetype da) {
                proxy.arma(std::nullopt);
                rt.inietta(int(da + n), {g});
            });
    std::cout << "fault sweep, Epson void: " << giri << " runs\n";
}

}  // namespace
}  // namespace tavolex::test
