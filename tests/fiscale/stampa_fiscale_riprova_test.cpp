// Issuing a bill again after a failure, as the user's retry does it, on both
// makes: the printer ends with one valid fiscal receipt for the sale, equal to
// the bill, and its numbers are the ones stored. And the amounts no printer
// field can carry, refused before anything reaches the printer.
#include <gtest/gtest.h>

#include "doubles/custom_double.h"
#include "doubles/epson_double.h"
#include "fiscale/stampa_fiscale_fixture.h"

namespace tavolex::test {
namespace {

struct Custom {
    using Doppio = CustomDouble;
    using G = CustomDouble::Guasto;
    static QString modello() { return QStringLiteral("CUSTOM"); }
    static void prepara(CustomDouble& rt) { rt.simulaStato(); }
    static QString riga() { return QStringLiteral("3101"); }
    // Where the issue stops, the fault, and the outcome the user sees first.
    struct Caso {
        const char* nome;
        QString prefisso;
        int volta;
        CustomDouble::Iniezione guasto;
        // Whether the retry prints the lines again (the first receipt voided).
        bool ristampa;
    };
    static std::vector<Caso> casi() {
        return {
            {"the closing never carried out, its reply waited for",
             "3013",
             1,
             {G::silenzioInerte},
             false},
            {"the closing carried out, its reply lost", "3013", 1, {G::silenzio}, false},
            {"the link cut after the footer's first line", "3012", 1, {G::chiudi}, false},
            {"the link cut after the first payment", "3007", 1, {G::chiudi}, true},
            {"the link cut before the discount line", "3101", 4, {G::chiudiInerte}, true},
            {"a sale line refused", "3101", 2, {G::err, "ERR 12"}, true},
        };
    }
    // The closing never carried out, and a retry's first reading lost.
    static Caso chiusuraMaiFatta() { return casi().front(); }
    static void letturaPersa(CustomDouble& rt) { rt.iniettaSu("1012", {G::err, "err 05"}); }
    // The body that closing left open is the other sale's recovery's to
    // close: the bill's whole receipt, its print.
    static constexpr bool corpoChiusoDaAltri = true;
};

struct Epson {
    using Doppio = EpsonDouble;
    using G = EpsonDouble::Guasto;
    static QString modello() { return QStringLiteral("EPSON"); }
    static void prepara(EpsonDouble&) {}
    static QString riga() { return QStringLiteral("108001"); }
    struct Caso {
        const char* nome;
        QString prefisso;
        int volta;
        EpsonDouble::Iniezione guasto;
        bool ristampa;
    };
    static std::vector<Caso> casi() {
        return {
            {"the closing carried out, the link cut", "108701", 1, {G::chiudi}, false},
            {"the closing never carried out, the link cut", "108701", 1, {G::chiudiInerte}, true},
            {"the link cut before a sale line", "108001", 2, {G::chiudiInerte}, true},
            {"the last payment's reply lost", "108401", 2, {G::chiudi}, true},
        };
    }
    static Caso chiusuraMaiFatta() { return casi().at(1); }
    static void letturaPersa(EpsonDouble& rt) { rt.iniettaSu("107001", {G::vuota}); }
    // The other sale's list aborts the body left open.
    static constexpr bool corpoChiusoDaAltri = false;
};

template <class Marca>
struct Riprova : StampaFiscaleFixture {
    typename Marca::Doppio rt;

    Riprova() {
        puntaA(rt.porta(), Marca::modello());
        rt.impostaZ(41);
        rt.impostaDocumento(6);
        Marca::prepara(rt);
    }

    // A counter bill of one line at `prezzo` cents, paid `pagato` in cash.
    qint64 conto1(qint64 prezzo, qint64 pagato) {
        const ModalitaPagamento contanti = modalita(1);
        return sql([&](Conn& c) {
            const qint64 o = db.comande().insert(
                c, ComandeCompanion::insert(QStringLiteral("grande-%1").arg(prezzo),
                                            {.stato = kAperta, .apertaIl = "2026-06-01T13:00:00"}));
            db.comandaRighe().insert(c, ComandaRigheCompanion::insert(o, "Cena", prezzo, 1000, 1));
            return conto.creaDocumento(c,
                                       {.comandaId = o,
                                        .pagamenti = {{contanti, pagato, pagato - prezzo}},
                                        .tipo = kCommerciale},
                                       QStringLiteral("Anna"));
        });
    }
};

using Marche = ::testing::Types<Custom, Epson>;
TYPED_TEST_SUITE(Riprova, Marche);

TYPED_TEST(Riprova, aRetryLeavesOneReceiptEqualToTheBillWithItsNumberStored) {
    for (const auto& caso : TypeParam::casi()) {
        SCOPED_TRACE(caso.nome);
        const std::size_t prima = this->rt.chiusi().size();
        const qint64 id = this->scontrinoTipo(std::nullopt);
        this->rt.iniettaSu(caso.prefisso, caso.guasto, caso.volta);
        const RisultatoRt primo = this->emetti(id);
        ASSERT_NE(primo.esito, EsitoRt::ok) << primo.messaggio.toStdString();
        ASSERT_TRUE(this->rt.attendiFine());

        // "Riprova", or "Non è uscito: riprova": the same document again.
        const qsizetype inizio = this->rt.comandi().size();
        const RisultatoRt ancora = this->emetti(id);
        ASSERT_EQ(ancora.esito, EsitoRt::ok) << ancora.messaggio.toStdString();
        ASSERT_TRUE(this->rt.attendiFine());
        const bool righeDiNuovo =
            !this->rt.comandi().mid(inizio).filter(TypeParam::riga()).isEmpty();
        EXPECT_EQ(righeDiNuovo, caso.ristampa);

        std::vector<typename TypeParam::Doppio::Chiuso> validi;
        const auto chiusi = this->rt.chiusi();
        for (std::size_t i = prima; i < chiusi.size(); ++i)
            if (!chiusi[i].annullato) validi.push_back(chiusi[i]);
        ASSERT_EQ(validi.size(), 1u);
        const Documento d = this->doc(id);
        EXPECT_EQ(d.statoFiscale, kStampato);
        EXPECT_EQ(validi[0].totaleCent, d.totaleCent);
        EXPECT_EQ(validi[0].totaleCent, 1700);
        EXPECT_EQ(d.rtNumeroDoc, validi[0].numero);
        EXPECT_EQ(ancora.numeroDoc, validi[0].numero);
        EXPECT_EQ(d.rtNumeroZ, 42);
        this->rt.togliGuasti();
    }
}

// The bill's closing never carried out; another sale prints; a retry of the
// bill reads the printer once and fails: its reading, after the other sale,
// must not make the printer look unused since the bill's attempt. The next
// retry prints the bill, never taking the other sale's receipt. On the
// Custom the other sale's recovery closes the bill's body left open and
// proves it: the bill's own print, and nothing of the bill prints again.
TYPED_TEST(Riprova, aReadingAfterAnotherSaleDoesNotHideIt) {
    const auto caso = TypeParam::chiusuraMaiFatta();
    SCOPED_TRACE(caso.nome);
    const qint64 id = this->scontrinoTipo(1);
    this->rt.iniettaSu(caso.prefisso, caso.guasto, caso.volta);
    EXPECT_NE(this->emetti(id).esito, EsitoRt::ok);
    ASSERT_TRUE(this->rt.attendiFine());
    this->rt.togliGuasti();
    const qint64 altro = this->scontrinoTipo(5);
    const RisultatoRt suo = this->emetti(altro);
    ASSERT_EQ(suo.esito, EsitoRt::ok) << suo.messaggio.toStdString();
    ASSERT_TRUE(this->rt.attendiFine());
    EXPECT_EQ(this->doc(id).statoFiscale == kStampato, TypeParam::corpoChiusoDaAltri);
    TypeParam::letturaPersa(this->rt);
    EXPECT_NE(this->emetti(id).esito, EsitoRt::ok);
    ASSERT_TRUE(this->rt.attendiFine());
    this->rt.togliGuasti();

    if (!TypeParam::corpoChiusoDaAltri) {
        const RisultatoRt ancora = this->emetti(id);
        ASSERT_EQ(ancora.esito, EsitoRt::ok) << ancora.messaggio.toStdString();
        ASSERT_TRUE(this->rt.attendiFine());
    }
    std::vector<typename TypeParam::Doppio::Chiuso> validi;
    for (const auto& c : this->rt.chiusi())
        if (!c.annullato) validi.push_back(c);
    ASSERT_EQ(validi.size(), 2u);
    // The bill's receipt: printed after the other sale's, or closed before it.
    const std::size_t suoi = TypeParam::corpoChiusoDaAltri ? 0 : 1;
    EXPECT_EQ(this->doc(altro).rtNumeroDoc, validi[1 - suoi].numero);
    const Documento d = this->doc(id);
    EXPECT_EQ(d.statoFiscale, kStampato);
    EXPECT_EQ(d.rtNumeroDoc, validi[suoi].numero);
    EXPECT_NE(d.rtNumeroDoc, suo.numeroDoc);
    EXPECT_EQ(validi[suoi].totaleCent, d.totaleCent);
}

TYPED_TEST(Riprova, anAmountAboveNineDigitsOfCentsNeverReachesThePrinter) {
    struct Caso {
        const char* nome;
        qint64 prezzo;
        qint64 pagato;
        bool emesso;
    };
    const Caso casi[] = {
        {"a total of 9.999.999,99 €", 999'999'999, 999'999'999, true},
        {"a total of 10.000.000,00 €", 1'000'000'000, 1'000'000'000, false},
        {"a line that fits, paid with more than the field holds", 5'000, 1'000'000'000, false},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const qsizetype comandi = this->rt.comandi().size();
        const int connessioni = this->rt.connessioni();
        const qint64 id = this->conto1(caso.prezzo, caso.pagato);
        const RisultatoRt r = this->emetti(id);
        ASSERT_TRUE(this->rt.attendiFine());
        if (caso.emesso) {
            EXPECT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
            EXPECT_FALSE(
                this->rt.comandi().mid(comandi).filter(QStringLiteral("999999999")).isEmpty());
            continue;
        }
        EXPECT_EQ(r,
                  (RisultatoRt{EsitoRt::errore, "Importo troppo alto: al massimo 9.999.999,99 €.",
                               std::nullopt, std::nullopt}));
        EXPECT_EQ(this->rt.connessioni(), connessioni);
        EXPECT_EQ(this->rt.comandi().size(), comandi);
        const Documento d = this->doc(id);
        EXPECT_EQ(d.statoFiscale, kErrore);
        EXPECT_EQ(d.rtErrore, "Importo troppo alto: al massimo 9.999.999,99 €.");
    }
}

}  // namespace
}  // namespace tavolex::test
