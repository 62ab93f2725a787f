// A "Sì, è uscito" the printer's counters disprove: overruled when they are
// read at the answer, compared only within one closure, and leaving nothing
// of the print behind (the cellar's unloads included). Both makes where the
// path exists.

#include <gtest/gtest.h>

#include "doubles/custom_double.h"
#include "doubles/epson_double.h"
#include "doubles/loopback.h"
#include "fiscale/registro_rt.h"
#include "fiscale/stampa_fiscale_fixture.h"
#include "support/pump.h"

namespace tavolex::test {
namespace {

// A wine of the first data, with a card: a bottle sold unloads it.
constexpr qint64 kAmarone = 1000;

struct Smentita : StampaFiscaleFixture {
    CustomDouble custom;
    EpsonDouble epson;

    void usa(bool suEpson) {
        if (suEpson) {
            puntaA(epson.porta(), "EPSON");
            epson.impostaZ(41);
        } else {
            puntaA(custom.porta(), "CUSTOM");
            custom.simulaStato();
            custom.impostaZ(41);
        }
    }

    // The receipts standing on the printer, not voided.
    std::vector<DocumentoChiuso> validi(bool suEpson) {
        std::vector<DocumentoChiuso> v;
        for (const DocumentoChiuso& c : suEpson ? epson.chiusi() : custom.chiusi())
            if (!c.annullato && !c.fattura) v.push_back(c);
        return v;
    }

    bool attendiFine(bool suEpson) { return suEpson ? epson.attendiFine() : custom.attendiFine(); }

    // The receipt's closing: refused, or carried out with its reply lost.
    void chiusuraPersa(bool suEpson, bool eseguita) {
        if (suEpson)
            epson.iniettaSu("108701", {eseguita ? EpsonDouble::Guasto::chiudi
                                                : EpsonDouble::Guasto::chiudiInerte});
        else if (eseguita)
            custom.iniettaSu("3013", {CustomDouble::Guasto::chiudi});
        else
            custom.iniettaSu("3013", {CustomDouble::Guasto::err, "ERR05"});
    }

    void togliGuasti(bool suEpson) {
        if (suEpson)
            epson.togliGuasti();
        else
            custom.togliGuasti();
    }

    // A table's bill with a bottle of the cellar's wine, paid in cash.
    qint64 conBottiglia(qint64 tavolo) {
        const qint64 o = ordine(tavolo);
        sql([&](Conn& c) {
            return db.comandaRighe().insert(
                c, ComandaRigheCompanion::insert(o, QStringLiteral("Amarone"), 4500, 2200, 1,
                                                 {.prodottoId = kAmarone}));
        });
        return documento(
            {.comandaId = o, .pagamenti = {{modalita(1), 4500, 0}}, .tipo = kCommerciale});
    }

    double giacenza() {
        return sql([&](Conn& c) {
            return c
                .select(
                    QStringLiteral(
                        "SELECT COALESCE(SUM(CASE tipo WHEN 'C' THEN quantita ELSE -quantita END), "
                        "0) AS g FROM movimenti_magazzino WHERE prodotto_id = %1")
                        .arg(kAmarone))
                .first()
                .value(QStringLiteral("g"))
                .toDouble();
        });
    }

    qint64 resta(qint64 documentoId) {
        return await(conto.residuo(*doc(documentoId).comandaId)).totaleCent();
    }
};

// The closing not carried out, or carried out with its reply lost, then
// "Sì": the reading the answer makes decides. Not carried out, the closure
// and the count are those read before the body (on the Epson the document
// still open): not printed, the order owes it again, the cashier is told,
// and it prints once. The first receipt of its closure counts 0 both times.
TEST_F(Smentita, theReadingAtTheAnswerDecidesWhetherTheYesStands) {
    struct Caso {
        const char* nome;
        bool epson;
        int contati;  // receipts of the closure before this one
        bool eseguita;
    };
    const Caso casi[] = {
        {"Custom, closing refused", false, 6, false},
        {"Custom, closing refused, first of its closure", false, 0, false},
        {"Custom, closing carried out, reply lost", false, 6, true},
        {"Epson, closing never carried out", true, 6, false},
        {"Epson, closing never carried out, first of its closure", true, 0, false},
        {"Epson, closing carried out, reply lost", true, 6, true},
    };
    qint64 tavolo = 0;
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        usa(caso.epson);
        if (caso.epson)
            epson.impostaDocumento(caso.contati);
        else
            custom.impostaDocumento(caso.contati);
        const std::size_t prima = validi(caso.epson).size();
        const qint64 id = scontrinoTipo(++tavolo);
        chiusuraPersa(caso.epson, caso.eseguita);
        EXPECT_EQ(emetti(id).esito, EsitoRt::incerto);
        ASSERT_TRUE(attendiFine(caso.epson));
        togliGuasti(caso.epson);

        const std::optional<QString> detto = await(stampa.uscito(id));
        if (caso.eseguita) {
            EXPECT_EQ(detto, std::nullopt);
            EXPECT_EQ(doc(id).statoFiscale, kStampato);
            EXPECT_EQ(resta(id), 0);
            EXPECT_EQ(validi(caso.epson).size(), prima + 1);
            continue;
        }
        ASSERT_TRUE(detto.has_value());
        EXPECT_TRUE(detto->startsWith(QStringLiteral("Lo scontrino non è uscito: ")))
            << detto->toStdString();
        const Documento smentito = doc(id);
        EXPECT_EQ(smentito.statoFiscale, kErrore);
        EXPECT_EQ(smentito.rtErrore, kStampaNonAvvenuta);
        EXPECT_FALSE(smentito.rtDataOra.has_value());
        EXPECT_TRUE(giornale(id).last().comando.startsWith(registro::kUscitoSmentito));
        EXPECT_NE(resta(id), 0);

        const RisultatoRt dopo = emetti(id);
        ASSERT_EQ(dopo.esito, EsitoRt::ok) << dopo.messaggio.toStdString();
        const auto v = validi(caso.epson);
        ASSERT_EQ(v.size(), prima + 1);
        EXPECT_EQ(v.back().totaleCent, doc(id).totaleCent);
        EXPECT_EQ(resta(id), 0);
    }
}

// A true "Sì" about the first receipt of closure 42; then a Z and a sale
// line left open at the printer's keys. The next sale's recovery closes that
// body and reads a count of 0 again, but in closure 43: it proves nothing
// about the receipt of 42, whose answer stands.
TEST_F(Smentita, aTrueYesStandsWhenTheSameCountIsReadInAnotherClosure) {
    usa(false);
    custom.impostaDocumento(0);
    const qint64 id = scontrinoTipo(1);
    chiusuraPersa(false, true);
    EXPECT_EQ(emetti(id).esito, EsitoRt::incerto);
    ASSERT_TRUE(custom.attendiFine());
    custom.togliGuasti();
    EXPECT_EQ(await(stampa.uscito(id)), std::nullopt);
    ASSERT_EQ(doc(id).statoFiscale, kStampato);

    ASSERT_TRUE(custom.chiusuraAMano());
    custom.rigaAMano(300);
    const qint64 altro = scontrinoTipo(2);
    const RisultatoRt r = emetti(altro);
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_EQ(resta(id), 0);
    for (const RtLog& riga : giornale(id))
        EXPECT_FALSE(riga.comando.startsWith(registro::kUscitoSmentito));
    EXPECT_FALSE(custom.annullato(42, 1));
}

// A bottle on a bill whose closing was refused; "Sì" recorded while the
// printer could not be read, so the print books the bottle out. The next
// table's receipt finds the body open and overrules the answer: the bottle
// goes back at once, the table's own "Emetti scontrino" discards the old document
// without failing, and the bottle leaves the cellar once, when it really prints.
TEST_F(Smentita, anOverruledPrintLeavesNoBottleBookedAndTheTableIsPayable) {
    usa(false);
    custom.impostaDocumento(6);
    const double iniziale = giacenza();
    const qint64 id = conBottiglia(1);
    const qint64 comanda = *doc(id).comandaId;
    chiusuraPersa(false, false);
    EXPECT_EQ(emetti(id).esito, EsitoRt::incerto);
    ASSERT_TRUE(custom.attendiFine());
    custom.togliGuasti();
    custom.iniettaSu("1104", {CustomDouble::Guasto::err, "ERR05"});
    EXPECT_EQ(await(stampa.uscito(id)), std::nullopt);
    custom.togliGuasti();
    ASSERT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_EQ(giacenza(), iniziale - 1);

    const qint64 altro = scontrinoTipo(2);
    ASSERT_EQ(emetti(altro).esito, EsitoRt::ok);
    ASSERT_EQ(doc(id).statoFiscale, kErrore);
    EXPECT_EQ(giacenza(), iniziale) << "the overrule books the bottle back";

    // The table's "Emetti scontrino": a new document of the same bill.
    const qint64 nuovo = documento(
        {.comandaId = comanda, .pagamenti = {{modalita(1), 4500, 0}}, .tipo = kCommerciale});
    EXPECT_FALSE(sql([&](Conn& c) {
        const Documenti& d = db.documenti();
        return d.select().where(d.id.equals(id)).getOptional(c).has_value();
    })) << "the overruled document gives way";
    const RisultatoRt r = emetti(nuovo);
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    EXPECT_EQ(giacenza(), iniziale - 1);
    EXPECT_EQ(await(conto.residuo(comanda)).totaleCent(), 0);
}

// An unload a print left under a document no longer printed (written before
// overrules booked bottles back) never blocks discarding it.
TEST_F(Smentita, discardingADocumentNeverFailsOnAnUnloadLeftUnderIt) {
    const qint64 id = conBottiglia(1);
    const qint64 comanda = *doc(id).comandaId;
    const double iniziale = giacenza();
    sql([&](Conn& c) {
        db.documenti().updateWhere(c, DocumentiCompanion{.statoFiscale = kStampato},
                                   db.documenti().id.equals(id));
        db.documenti().updateWhere(
            c, DocumentiCompanion{.statoFiscale = kErrore, .rtErrore = kStampaNonAvvenuta},
            db.documenti().id.equals(id));
        return 0;
    });
    ASSERT_EQ(giacenza(), iniziale - 1);
    EXPECT_NO_THROW(await(conto.scartaNonStampati(comanda)));
    EXPECT_FALSE(sql([&](Conn& c) {
        const Documenti& d = db.documenti();
        return d.select().where(d.id.equals(id)).getOptional(c).has_value();
    }));
    EXPECT_EQ(giacenza(), iniziale);
}

}  // namespace
}  // namespace tavolex::test
