// The fiscal service against both makes' doubles: an invoice whose closing
// reached the printer is kept when its bill is made again, and recorded as it
// was once the printer's counters prove it printed.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "doubles/custom_double.h"
#include "doubles/epson_double.h"
#include "fiscale/stampa_fiscale_fixture.h"

namespace tavolex::test {
namespace {

using G = CustomDouble::Guasto;

const QString kBianchi = QStringLiteral(
    "{\"ragione_sociale\":\"Bianchi Spa\",\"partita_iva\":\"09876543210\",\"indirizzo\":\"Via "
    "Po 2\",\"cap\":\"10100\",\"citta\":\"Torino\",\"provincia\":\"TO\",\"nazione\":\"IT\"}");

struct Sostituita : StampaFiscaleFixture {
    CustomDouble rt;
    Sostituita() {
        puntaA(rt.porta(), "CUSTOM");
        rt.simulaStato();
        rt.impostaZ(41);
        rt.impostaDocumento(6);
        rt.impostaFattura(9);
    }

    std::vector<CustomDouble::Chiuso> validi() const {
        std::vector<CustomDouble::Chiuso> v;
        for (const auto& c : rt.chiusi())
            if (!c.annullato) v.push_back(c);
        return v;
    }

    bool esiste(qint64 id) {
        return sql([&](Conn& c) {
            const Documenti& d = db.documenti();
            return d.select().where(d.id.equals(id)).getOptional(c).has_value();
        });
    }

    // The invoice (n. 10, Rossi Srl, 15.00 cash) closes and its reply is
    // lost (`fatta`), or the closing is never carried out; the cashier
    // closes the question and the bill stays to issue.
    qint64 fatturaPersa(bool fatta) {
        const qint64 id = fatturaTipo();
        rt.iniettaSu("71043R", {fatta ? G::chiudi : G::chiudiInerte});
        EXPECT_EQ(emetti(id).esito, EsitoRt::incerto);
        EXPECT_TRUE(rt.attendiFine());
        rt.togliGuasti();
        EXPECT_EQ(rt.fattura(), fatta ? 10 : 9);
        await(conto.segnaErrore(id, kStampaNonAvvenuta));
        return id;
    }
};

TEST_F(Sostituita, aStandingInvoiceOfTheBillMadeAgainIsRecordedAsItWasAndTheRestIsIssued) {
    // The bill made again with a line added, with another customer, or
    // both: the invoice on the printer is Rossi's of 15.00, whatever the
    // new document says.
    struct Caso {
        const char* nome;
        bool riga;
        bool cliente;
    };
    for (const Caso caso :
         {Caso{"line", true, false}, Caso{"customer", false, true}, Caso{"both", true, true}}) {
        SCOPED_TRACE(caso.nome);
        rt.impostaFattura(9);
        const qint64 id = fatturaPersa(true);
        const Documento prima = doc(id);
        const qint64 comanda = *prima.comandaId;
        if (caso.riga) riga(comanda, QStringLiteral("Caffè"), 150);
        const qint64 nuovo = documento({.comandaId = comanda,
                                        .clienteId = prima.clienteId,
                                        .clienteJson = caso.cliente ? kBianchi : prima.clienteJson,
                                        .pagamenti = {{modalita(1), caso.riga ? 1650 : 1500, 0}},
                                        .tipo = kFattura});
        // Kept, with what it sold, until the printer tells.
        ASSERT_TRUE(esiste(id));
        EXPECT_EQ(doc(id).rtErrore, kFatturaSostituita);

        const qsizetype inizio = rt.comandi().size();
        const std::size_t chiusiPrima = rt.chiusi().size();
        const RisultatoRt r = emetti(nuovo);
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_EQ(r.esito, EsitoRt::errore);
        EXPECT_TRUE(r.daRifare);
        EXPECT_EQ(r.messaggio,
                  "Sulla stampante fiscale è già uscita la fattura intestata a Rossi Srl, da un "
                  "tentativo precedente di questo conto: l'ho registrata come è stata stampata. "
                  "Questo documento non è stato emesso: rifai il conto per quello che resta da "
                  "pagare.");
        EXPECT_TRUE(rt.comandi().mid(inizio).filter(QRegularExpression("^(3101|7102)")).isEmpty());
        EXPECT_EQ(rt.chiusi().size(), chiusiPrima);

        // The database holds the printer's invoice: Rossi's, 15.00 cash.
        const DocumentoVista fattura = await(conto.caricaDocumento(id));
        EXPECT_EQ(fattura.documento.statoFiscale, kStampato);
        EXPECT_EQ(fattura.documento.clienteJson, prima.clienteJson);
        EXPECT_EQ(fattura.documento.totaleCent, validi().back().totaleCent);
        ASSERT_EQ(fattura.righe.size(), 1);
        EXPECT_EQ(fattura.righe[0].descrizione, "Menù pranzo");
        ASSERT_EQ(fattura.pagamenti.size(), 1);
        EXPECT_EQ(fattura.pagamenti[0].first.importoCent, 1500);
        EXPECT_FALSE(esiste(nuovo));

        // What is left is issued once; nothing is left when only the
        // customer changed.
        const Residuo resto = await(conto.residuo(comanda));
        EXPECT_EQ(resto.totaleCent(), caso.riga ? 150 : 0);
        if (caso.riga) {
            const qint64 ultimo = documento({.comandaId = comanda,
                                             .clienteId = prima.clienteId,
                                             .clienteJson = kBianchi,
                                             .pagamenti = {{modalita(1), 150, 0}},
                                             .tipo = kFattura});
            const RisultatoRt fine = emetti(ultimo);
            ASSERT_EQ(fine.esito, EsitoRt::ok) << fine.messaggio.toStdString();
            ASSERT_TRUE(rt.attendiFine());
            EXPECT_EQ(validi().back().totaleCent, 150);
            EXPECT_EQ(doc(ultimo).statoFiscale, kStampato);
        }
        EXPECT_EQ(
            sql([&](Conn& c) {
                return db.comande().select().where(db.comande().id.equals(comanda)).getSingle(c);
            }).stato,
            kChiusa);
        // One invoice per document, as the database holds them.
        EXPECT_EQ(validi().size(), chiusiPrima + (caso.riga ? 1 : 0));
    }
}

TEST_F(Sostituita, theSameShareMadeAgainIsPaidOnceByTheInvoiceThatStands) {
    // Share 1/2 of 30.00 invoiced to Rossi, cash; its closing carried out
    // and the reply lost. The same share made again paid by card still fits
    // what is left of the order, but that share is paid: the kept invoice is
    // recorded and the new one dropped; share 2/2 then prints the rest.
    const qint64 comanda = ordine(std::nullopt);
    riga(comanda, QStringLiteral("Menù pranzo"), 1500, 2);
    const qint64 cliente = sql([&](Conn& c) {
        return db.clienti().insert(
            c, ClientiCompanion::insert(QStringLiteral("cli-quota"), QStringLiteral("Rossi Srl"),
                                        {.partitaIva = QStringLiteral("01234567890")}));
    });
    const auto quota = [&](const QString& k, qint64 modo) {
        return documento({.comandaId = comanda,
                          .clienteId = cliente,
                          .clienteJson = QStringLiteral(
                              "{\"ragione_sociale\":\"Rossi Srl\",\"partita_iva\":\"01234567890\"}"),
                          .quota = k,
                          .pagamenti = {{modalita(modo), 1500, 0}},
                          .importoQuota = 1500,
                          .tipo = kFattura});
    };
    const qint64 id = quota(QStringLiteral("1/2"), 1);
    rt.iniettaSu("71043R", {G::chiudi});
    ASSERT_EQ(emetti(id).esito, EsitoRt::incerto);
    ASSERT_TRUE(rt.attendiFine());
    rt.togliGuasti();
    await(conto.segnaErrore(id, kStampaNonAvvenuta));
    ASSERT_EQ(validi().size(), 1u);

    const qint64 nuovo = quota(QStringLiteral("1/2"), 2);
    ASSERT_EQ(doc(id).rtErrore, kFatturaSostituita);
    const RisultatoRt r = emetti(nuovo);
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_EQ(r.esito, EsitoRt::errore) << r.messaggio.toStdString();
    EXPECT_TRUE(r.daRifare);
    EXPECT_EQ(validi().size(), 1u);
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_FALSE(esiste(nuovo));
    EXPECT_EQ(await(conto.residuo(comanda)).totaleCent(), 1500);

    const qint64 seconda = quota(QStringLiteral("2/2"), 2);
    ASSERT_EQ(emetti(seconda).esito, EsitoRt::ok);
    ASSERT_TRUE(rt.attendiFine());
    ASSERT_EQ(validi().size(), 2u);
    EXPECT_EQ(validi().back().totaleCent, 1500);
    EXPECT_EQ(await(conto.residuo(comanda)).totaleCent(), 0);
}

TEST_F(Sostituita, anotherTablesReceiptRecordingTheKeptInvoiceDropsTheBillMadeAgain) {
    // Rossi's invoice closed and its reply lost; the bill made again waits in
    // the archive. Another table's receipt then proves the invoice printed:
    // the bill made again, computed without it, must not print a second one.
    const qint64 id = fatturaPersa(true);
    const Documento prima = doc(id);
    const qint64 rifatto = documento({.comandaId = *prima.comandaId,
                                      .clienteId = prima.clienteId,
                                      .clienteJson = prima.clienteJson,
                                      .pagamenti = {{modalita(2), 1500, 0}},
                                      .tipo = kFattura});
    ASSERT_EQ(doc(id).rtErrore, kFatturaSostituita);

    const qint64 altro = scontrinoTipo(2);
    const RisultatoRt r = emetti(altro);
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_FALSE(esiste(rifatto));
    EXPECT_EQ(await(conto.residuo(*prima.comandaId)).totaleCent(), 0);

    // The archive's stale re-issue prints nothing.
    const qsizetype inizio = rt.comandi().size();
    EXPECT_EQ(emetti(rifatto).esito, EsitoRt::errore);
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_TRUE(rt.comandi().mid(inizio).isEmpty());
    EXPECT_EQ(validi().size(), 2u);
}

TEST_F(Sostituita, aKeptInvoiceNeverPrintedGivesWayToTheBillMadeAgain) {
    // Its closing never carried out: the invoice made again prints once,
    // with the line added, and the kept one is gone.
    const qint64 id = fatturaPersa(false);
    const Documento prima = doc(id);
    riga(*prima.comandaId, QStringLiteral("Caffè"), 150);
    const qint64 nuovo = documento({.comandaId = *prima.comandaId,
                                    .clienteId = prima.clienteId,
                                    .clienteJson = kBianchi,
                                    .pagamenti = {{modalita(1), 1650, 0}},
                                    .tipo = kFattura});
    const RisultatoRt r = emetti(nuovo);
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_FALSE(esiste(id));
    EXPECT_EQ(doc(nuovo).statoFiscale, kStampato);
    ASSERT_EQ(validi().size(), 1u);
    EXPECT_EQ(validi()[0].totaleCent, 1650);
}

TEST_F(Sostituita, theSameInvoiceMadeAgainIsTakenAsItStands) {
    const qint64 id = fatturaPersa(true);
    const Documento prima = doc(id);
    const qint64 nuovo = documento({.comandaId = *prima.comandaId,
                                    .clienteId = prima.clienteId,
                                    .clienteJson = prima.clienteJson,
                                    .pagamenti = {{modalita(1), 1500, 0}},
                                    .tipo = kFattura});
    const qsizetype inizio = rt.comandi().size();
    const RisultatoRt r = emetti(nuovo);
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_TRUE(rt.comandi().mid(inizio).filter(QRegularExpression("^7102")).isEmpty());
    EXPECT_FALSE(esiste(id));
    EXPECT_EQ(doc(nuovo).statoFiscale, kStampato);
    EXPECT_EQ(validi().size(), 1u);
}

TEST_F(Sostituita, aKeptInvoiceNoCounterProvesIsAskedAboutAndTheAnswerSettlesIt) {
    // Rossi's invoice closed, its reply lost; a close at the printer's own
    // keys restarts the counts; the bill made again with a line added. Only
    // the paper tells: the question is about the kept invoice, not about
    // the document issued now. "Sì" records it as it was; "No" lets it go
    // and the bill prints whole.
    for (const bool uscita : {true, false}) {
        SCOPED_TRACE(uscita ? "Sì" : "No");
        rt.impostaFattura(9);
        const qint64 id = fatturaPersa(true);
        ASSERT_TRUE(rt.chiusuraAMano());
        const Documento prima = doc(id);
        const qint64 comanda = *prima.comandaId;
        riga(comanda, QStringLiteral("Caffè"), 150);
        const qint64 nuovo = documento({.comandaId = comanda,
                                        .clienteId = prima.clienteId,
                                        .clienteJson = kBianchi,
                                        .pagamenti = {{modalita(1), 1650, 0}},
                                        .tipo = kFattura});
        const std::size_t chiusiPrima = rt.chiusi().size();
        const RisultatoRt r = emetti(nuovo);
        ASSERT_TRUE(rt.attendiFine());
        ASSERT_EQ(r.esito, EsitoRt::incerto) << r.messaggio.toStdString();
        EXPECT_EQ(r.dubbio, DubbioRt::fatturaSostituita);
        EXPECT_TRUE(r.messaggio.contains(QStringLiteral("intestata a Rossi Srl da 15,00 €")))
            << r.messaggio.toStdString();
        EXPECT_EQ(rt.chiusi().size(), chiusiPrima);

        await(StampaFiscale::registraIncompleto(conto, nuovo, r, uscita, {}));
        const RisultatoRt dopo = emetti(nuovo);
        ASSERT_TRUE(rt.attendiFine());
        if (uscita) {
            EXPECT_EQ(dopo.esito, EsitoRt::errore) << dopo.messaggio.toStdString();
            EXPECT_TRUE(dopo.daRifare);
            EXPECT_EQ(doc(id).statoFiscale, kStampato);
            EXPECT_EQ(doc(id).clienteJson, prima.clienteJson);
            EXPECT_FALSE(esiste(nuovo));
            EXPECT_EQ(rt.chiusi().size(), chiusiPrima);
            EXPECT_EQ(await(conto.residuo(comanda)).totaleCent(), 150);
        } else {
            ASSERT_EQ(dopo.esito, EsitoRt::ok) << dopo.messaggio.toStdString();
            EXPECT_FALSE(esiste(id));
            EXPECT_EQ(doc(nuovo).statoFiscale, kStampato);
            ASSERT_EQ(rt.chiusi().size(), chiusiPrima + 1);
            EXPECT_EQ(rt.chiusi().back().totaleCent, 1650);
        }
        await(conto.scartaNonStampati(comanda));
    }
}

struct SostituitaEpson : StampaFiscaleFixture {
    EpsonDouble rt;
    SostituitaEpson() {
        puntaA(rt.porta());
        rt.impostaZ(41);
        rt.impostaDocumento(6);
        rt.impostaFattura(9);
    }
    bool esiste(qint64 id) {
        return sql([&](Conn& c) {
            const Documenti& d = db.documenti();
            return d.select().where(d.id.equals(id)).getOptional(c).has_value();
        });
    }
    std::vector<EpsonDouble::Chiuso> validi() const {
        std::vector<EpsonDouble::Chiuso> v;
        for (const auto& c : rt.chiusi())
            if (!c.annullato) v.push_back(c);
        return v;
    }
};

TEST_F(SostituitaEpson, aKeptInvoiceIsRecordedAsItWasOrGivesWayByTheCounters) {
    // Rossi's invoice of 15.00: its closing carried out (or not) and the
    // link cut on it; the cashier closes the question, a line is added and
    // the bill made again for Bianchi. Printed, it is recorded as it was and
    // only the rest is issued; not printed, the bill prints once whole.
    using G = EpsonDouble::Guasto;
    for (const bool fatta : {true, false}) {
        SCOPED_TRACE(fatta ? "printed" : "not printed");
        const std::size_t prima = validi().size();
        const qint64 id = fatturaTipo();
        rt.iniettaSu("108701", {fatta ? G::chiudi : G::chiudiInerte});
        ASSERT_EQ(emetti(id).esito, EsitoRt::incerto);
        ASSERT_TRUE(rt.attendiFine());
        rt.togliGuasti();
        ASSERT_EQ(validi().size(), prima + (fatta ? 1 : 0));
        await(conto.segnaErrore(id, kStampaNonAvvenuta));
        const Documento vecchia = doc(id);
        const qint64 comanda = *vecchia.comandaId;
        riga(comanda, QStringLiteral("Caffè"), 150);
        const qint64 nuovo = documento({.comandaId = comanda,
                                        .clienteId = vecchia.clienteId,
                                        .clienteJson = kBianchi,
                                        .pagamenti = {{modalita(1), 1650, 0}},
                                        .tipo = kFattura});
        ASSERT_TRUE(esiste(id));
        EXPECT_EQ(doc(id).rtErrore, kFatturaSostituita);

        const RisultatoRt r = emetti(nuovo);
        ASSERT_TRUE(rt.attendiFine());
        if (!fatta) {
            ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
            EXPECT_FALSE(esiste(id));
            ASSERT_EQ(validi().size(), prima + 1);
            EXPECT_EQ(validi().back().totaleCent, 1650);
            continue;
        }
        EXPECT_EQ(r.esito, EsitoRt::errore);
        EXPECT_TRUE(r.daRifare);
        EXPECT_TRUE(r.messaggio.contains(QStringLiteral("intestata a Rossi Srl")))
            << r.messaggio.toStdString();
        EXPECT_EQ(validi().size(), prima + 1);
        const Documento stampata = doc(id);
        EXPECT_EQ(stampata.statoFiscale, kStampato);
        EXPECT_EQ(stampata.clienteJson, vecchia.clienteJson);
        EXPECT_EQ(stampata.rtNumeroDoc, validi().back().fattura);
        EXPECT_FALSE(esiste(nuovo));

        const qint64 resto = documento({.comandaId = comanda,
                                        .clienteId = vecchia.clienteId,
                                        .clienteJson = kBianchi,
                                        .pagamenti = {{modalita(1), 150, 0}},
                                        .tipo = kFattura});
        ASSERT_EQ(emetti(resto).esito, EsitoRt::ok);
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_EQ(validi().size(), prima + 2);
        EXPECT_EQ(validi().back().totaleCent, 150);
    }
}

}  // namespace
}  // namespace tavolex::test
