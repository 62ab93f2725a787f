// The fiscal service against the Custom double: documents with the recovery,
// the daily closure, voids and the maintenance commands, over loopback.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "doubles/custom_double.h"
#include "doubles/loopback.h"
#include "fiscale/stampa_fiscale_fixture.h"
#include "support/pump.h"

namespace tavolex::test {
namespace {

using G = CustomDouble::Guasto;

QString campo(const QString& testo, int larghezza) {
    return testo.leftJustified(larghezza, QChar(' '));
}

struct StampaCustom : StampaFiscaleFixture {
    CustomDouble rt;
    StampaCustom() {
        puntaA(rt.porta(), "CUSTOM");
        rt.impostaZ(41);
        rt.impostaDocumento(6);
        rt.impostaFattura(9);
    }
    // The receipt's closing carried out, its reply lost, and "Non è uscito"
    // by mistake: the document stored not printed.
    qint64 scontrinoChiusoPerso() {
        const qint64 id = scontrinoTipo();
        rt.iniettaSu("3013", {G::chiudi});
        EXPECT_EQ(emetti(id).esito, EsitoRt::incerto);
        EXPECT_TRUE(rt.attendiFine());
        rt.togliGuasti();
        await(conto.segnaErrore(id, kStampaNonAvvenuta));
        return id;
    }
    // That receipt, then a close at the printer's keys, then its bill made
    // again paid otherwise (`nuovo`): the receipt's number and closure.
    struct Rifatto {
        int z = 0;
        int numero = 0;
        qint64 nuovo = 0;
    };
    Rifatto rifattoDopoLaChiusuraAiTasti() {
        Rifatto f;
        const qint64 id = scontrinoChiusoPerso();
        f.z = rt.z();
        f.numero = rt.documento();
        EXPECT_TRUE(rt.chiusuraAMano());
        f.nuovo = documento({.comandaId = *doc(id).comandaId,
                             .pagamenti = {{modalita(1), 1700, 0}},
                             .scontoCent = 100,
                             .tipo = kCommerciale});
        return f;
    }
};

TEST_F(StampaCustom, aClosingWhoseReplyWasLostIsJournalledAsNotAnsweredTheRestAsNeverSent) {
    const qint64 id = scontrinoChiusoPerso();
    const QList<RtLog> righe = giornale(id);
    ASSERT_GE(righe.size(), 2);
    // The reading after it never went out: no row.
    const RtLog& chiusura = righe.last();
    EXPECT_EQ(chiusura.comando, QStringLiteral("3013"));
    EXPECT_EQ(chiusura.risposta, QString());
    EXPECT_EQ(chiusura.esito, QStringLiteral("TIMEOUT"));
}

TEST_F(StampaCustom, aReceiptTakenFromTheBodyAListLeftOpenIsNeverVoidedAfterwards) {
    // The end of the payments refused: what follows it never went out, and
    // the body stays open on the printer. The next attempt of the same
    // document closes that body as its print; neither another sale nor the
    // day close may then take it for a receipt left open and void it.
    rt.simulaStato();
    const qint64 id = scontrinoTipo();
    rt.iniettaSu("3011", {G::err, "err 05"});
    EXPECT_EQ(emetti(id).esito, EsitoRt::errore);
    rt.togliGuasti();
    const QList<RtLog> fermata = giornale(id);
    ASSERT_FALSE(fermata.isEmpty());
    EXPECT_EQ(fermata.last().comando, QStringLiteral("3011"));
    EXPECT_EQ(fermata.last().esito, QStringLiteral("ERRORE"));

    EXPECT_EQ(emetti(id), (RisultatoRt{EsitoRt::ok, "Scontrino emesso.", 7, 42}));
    EXPECT_EQ(doc(id).rtNumeroDoc, 7);
    EXPECT_EQ(emetti(scontrinoTipo(2)).esito, EsitoRt::ok);
    EXPECT_EQ(await(stampa.chiusuraZ()).esito, EsitoRt::ok);
    EXPECT_FALSE(rt.annullato(42, 7));
    EXPECT_TRUE(rt.comandi().filter(QRegularExpression("^7101A")).isEmpty());
}

TEST_F(StampaCustom, aReceiptWithCoversDiscountAndTwoPaymentsIsIssuedAfterTheRecovery) {
    const qint64 id = scontrinoTipo();
    const RisultatoRt r = emetti(id);
    EXPECT_EQ(r, (RisultatoRt{EsitoRt::ok, "Scontrino emesso.", 7, 42}));
    const QStringList attesi = {
        "1012",
        "1021",
        "1003",
        "1104",
        "310110122  2 " + campo("COPERTI", 18) + "000000500",
        "310110136  1 " + campo("MARGHERITA", 32) + "000000800",
        "310110136  2 " + campo("ACQUA", 32) + "000000500",
        "3003",
        "310130136  1 " + campo("SCONTO", 32) + "000000100",
        "3007030022" + campo("CARTA", 22) + "000001000",
        "3007010022" + campo("CONTANTI", 22) + "000001000",
        "3011",
        "3012132" + campo("TAVOLO: 1", 32),
        "3012132" + campo("DOC. N. 1/2026", 32),
        "3013",
        "1003",
    };
    EXPECT_EQ(rt.comandi(), attesi);
    EXPECT_TRUE(rt.violazioni().isEmpty()) << rt.violazioni().join('\n').toStdString();
    const QList<RtLog> log = giornale(id);
    ASSERT_EQ(log.size(), attesi.size());
    const QStringList risposte = {"1012", "1021", QString(56, '0') + "0006", "004100060000"};
    for (qsizetype i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].comando, attesi[i]);
        EXPECT_EQ(log[i].esito, "OK");
        if (i < risposte.size()) {
            EXPECT_EQ(log[i].risposta, risposte[i]);
        }
    }
    EXPECT_EQ(log.last().risposta, QString(56, '0') + "0007");
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_EQ(doc(id).rtNumeroDoc, 7);
}

TEST_F(StampaCustom, whileTheSessionRunsTheDocumentIsStoredAsInterrupted) {
    // A program stopped here leaves the document asked about at the next
    // start: the error is committed before the printer holds a byte.
    rt.inietta(1, {G::trattenuta});
    const qint64 id = scontrinoTipo();
    QFuture<RisultatoRt> esito = stampa.emetti(id);
    ASSERT_TRUE(pumpUntil([&] { return rt.trattenute() > 0; }));
    EXPECT_EQ(doc(id).statoFiscale, kErrore);
    EXPECT_EQ(doc(id).rtErrore, "Stampa interrotta: controlla se il documento è uscito.");
    rt.rilascia();
    EXPECT_EQ(await(esito).esito, EsitoRt::ok);
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_EQ(doc(id).rtErrore, std::nullopt);
}

TEST_F(StampaCustom, whenTheInterruptionCannotBeStoredNothingIsSent) {
    bloccaErrori(true);
    const qint64 id = scontrinoTipo();
    EXPECT_EQ(emetti(id), (RisultatoRt{EsitoRt::errore, "Errore del database: disco pieno",
                                       std::nullopt, std::nullopt}));
    EXPECT_TRUE(rt.comandi().isEmpty());
    EXPECT_EQ(doc(id).statoFiscale, kDaStampare);
}

TEST_F(StampaCustom, anInvoiceSendsTheCustomerFieldsAndReadsItsNumberFromTheLastReply) {
    const qint64 id = fatturaTipo();
    const RisultatoRt r = emetti(id);
    EXPECT_EQ(r, (RisultatoRt{EsitoRt::ok, "Fattura emessa.", 10, 42}));
    const QStringList c = rt.comandi();
    EXPECT_EQ(c.mid(2, 3), (QStringList{"1004", "1104", "7102300000"}));
    EXPECT_EQ(c.filter(QRegularExpression("^7100")), (QStringList{"710000"
                                                                  "09ROSSI SRL",
                                                                  "710001"
                                                                  "10VIA ROMA 1",
                                                                  "710002"
                                                                  "06MILANO",
                                                                  "710003"
                                                                  "02IT",
                                                                  "710004"
                                                                  "02MI",
                                                                  "710005"
                                                                  "0520100",
                                                                  "710007"
                                                                  "1101234567890",
                                                                  "710008"
                                                                  "07ABC1234"}));
    EXPECT_EQ(c.last(), "71043R");
}

TEST_F(StampaCustom, theRecoveryClosesOrAbortsWhatThePrinterLeftOpen) {
    // A receipt open with no attempt of this document in the journal is
    // someone else's: closed, its closure and number read, and voided, so no
    // receipt stays on the printer that no archive holds.
    // The void steps carry the day's date: compared without it.
    const auto senzaData = [](QStringList comandi) {
        for (QString& c : comandi)
            if (c.startsWith("7101A") && c.size() == 20) c.remove(13, 6);
        return comandi;
    };
    // The document counter is read before and after the close: it moved by
    // one, so the close numbered a receipt, and that one is voided.
    const QStringList contatori = {"1104", "1003"};
    const QStringList annullo = {"7101A000100019", "7101A000100010", "7101A000100011", "1104"};
    struct Caso {
        QByteArray stato1012, stato1021;
        QStringList extra;
    };
    const Caso casi[] = {
        {"2", "00", QStringList{"1003", "3011", "3013"} + contatori + annullo},
        {"5", "00", QStringList{"1003", "3013"} + contatori + annullo},
        {"8", "00", {"4004"}},
        {"9", "00", {}},
    };
    for (const Caso& caso : casi) {
        CustomDouble stampante;
        puntaA(stampante.porta(), "CUSTOM");
        stampante.rispondi("1012", caso.stato1012);
        stampante.rispondi("1021", caso.stato1021);
        const qint64 id = scontrinoTipo(std::nullopt);
        const RisultatoRt r = emetti(id);
        ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
        const QStringList attesi = caso.extra + QStringList{"1003", "1104"};
        EXPECT_EQ(senzaData(stampante.comandi().mid(2, attesi.size())), attesi);
        EXPECT_EQ(giornale(id).size(), stampante.comandi().size());
        if (caso.extra.contains(annullo.first())) {
            EXPECT_TRUE(stampante.annullato(1, 1));
        }
    }
}

TEST_F(StampaCustom, anInvoiceThatStaysOpenAfterItsAbortGetsNothingPrintedIntoIt) {
    // An invoice open with no line in progress: "71020", then the state read
    // again; still open, the document is not printed into it.
    rt.rispondi("1012", "0");
    rt.rispondi("1021", "04");
    const qint64 id = scontrinoTipo(std::nullopt);
    const RisultatoRt r = emetti(id);
    EXPECT_EQ(r.esito, EsitoRt::errore) << r.messaggio.toStdString();
    EXPECT_EQ(rt.comandi().mid(2), (QStringList{"71020", "1012", "1021"}));
    EXPECT_EQ(doc(id).statoFiscale, kErrore);
}

TEST_F(StampaCustom, aRetriedInvoiceActsOnlyOnWhatItsOwnAttemptLeft) {
    // Another sale's receipt is the printer's last document when the invoice
    // fails; the retry must never void it nor take it, and an invoice left
    // open stays an invoice: closed by its own closing or aborted.
    struct Caso {
        const char* nome;
        QString prefisso;
        CustomDouble::Iniezione guasto;
        // Whether the invoice's lines go out again on the retry.
        bool ristampa;
        // Whether the invoice's number reaches the database.
        bool numero;
    };
    const std::vector<Caso> casi = {
        {"the link cut on a dish line", "3101", {G::chiudi}, true, true},
        {"the link cut on the payment", "3007", {G::chiudi}, true, true},
        {"the body's end refused", "3013", {G::err, "ERR01"}, false, true},
        {"the closing cut before it was carried out", "71043R", {G::chiudiInerte}, false, true},
        {"the closing carried out, its reply lost", "71043R", {G::chiudi}, false, false},
        {"the closing refused", "71043R", {G::err, "ERR04"}, false, true},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        CustomDouble stampante;
        stampante.impostaZ(41);
        stampante.impostaDocumento(100);
        stampante.impostaFattura(6);
        stampante.simulaStato();
        puntaA(stampante.porta(), "CUSTOM");
        const qint64 altro = scontrinoTipo(std::nullopt);
        ASSERT_EQ(emetti(altro).numeroDoc, 101);

        const qint64 id = fatturaTipo();
        stampante.iniettaSu(caso.prefisso, caso.guasto);
        EXPECT_NE(emetti(id).esito, EsitoRt::ok);
        ASSERT_TRUE(stampante.attendiFine());
        stampante.togliGuasti();
        const qsizetype inizio = stampante.comandi().size();
        const RisultatoRt r = emetti(id);
        ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
        ASSERT_TRUE(stampante.attendiFine());
        const bool righeDiNuovo =
            !stampante.comandi().mid(inizio).filter(QRegularExpression("^3101")).isEmpty();
        EXPECT_EQ(righeDiNuovo, caso.ristampa);

        EXPECT_TRUE(stampante.comandi().filter(QRegularExpression("^7101A")).isEmpty());
        const auto chiusi = stampante.chiusi();
        std::vector<CustomDouble::Chiuso> validi;
        for (const auto& c : chiusi)
            if (!c.annullato) validi.push_back(c);
        ASSERT_EQ(validi.size(), 2u);
        EXPECT_EQ(validi[0].numero, 101);
        EXPECT_EQ(validi[1].fattura, 7);
        EXPECT_EQ(validi[1].totaleCent, 1500);
        const Documento d = doc(id);
        EXPECT_EQ(d.statoFiscale, kStampato);
        EXPECT_EQ(d.rtNumeroDoc, caso.numero ? std::optional<qint64>(7) : std::nullopt);
        EXPECT_EQ(r.numeroDoc, d.rtNumeroDoc);
    }
}

TEST_F(StampaCustom, anAbandonedReceiptThatCannotBeVoidedStopsTheIssue) {
    // Closed, its number proven by the counter, and the void check finds no
    // such receipt in the closure read: the closure is read again, never
    // taken as voided; the document is not printed on top of it, and the
    // cashier is asked to void it at the printer.
    rt.rispondi("1012", "2");
    rt.rispondi("1021", "00");
    rt.rispondi("7101A", "0");
    const qint64 id = scontrinoTipo();
    const RisultatoRt r = emetti(id);
    EXPECT_EQ(r.esito, EsitoRt::errore);
    EXPECT_EQ(r.dubbio, DubbioRt::annulloAMano);
    EXPECT_EQ(r.messaggio,
              "Sulla stampante fiscale era rimasto uno scontrino incompleto n. 7, e non riesco a "
              "leggerne la chiusura per annullarlo. Annullalo dalla stampante, poi tocca «L'ho "
              "annullato»: il documento non è stato emesso.");
    EXPECT_EQ(rt.comandi().filter(QRegularExpression("^7101A")).size(), 1);
    EXPECT_TRUE(rt.comandi().filter(QRegularExpression("^3101")).isEmpty());
    EXPECT_EQ(doc(id).statoFiscale, kErrore);
}

// A list cut before its closing: nothing the printer holds closed.
const QString kPrimaDellaChiusura = QStringLiteral(
    "La comunicazione con la stampante fiscale si è interrotta (ERR_TIMEOUT) prima della "
    "chiusura del documento: il documento non è stato emesso. Riprova tra poco.");

TEST_F(StampaCustom, outcomesByWhereThePrinterFailed) {
    // Commands of the counter receipt: 3 the counter read first, 4 "1104",
    // 5 the covers, 6 a sale line, 14 "3013" (the close), 15 "1003".
    struct Caso {
        const char* nome;
        int comando;
        CustomDouble::Iniezione guasto;
        EsitoRt esito;
        QString messaggio;
    };
    const std::vector<Caso> casi = {
        {"no reply to the counters",
         4,
         {G::silenzio},
         EsitoRt::nonRaggiungibile,
         "La stampante fiscale non risponde. Riprova tra poco."},
        {"no reply to the first line",
         5,
         {G::silenzio},
         EsitoRt::errore,
         // A link that failed is no refusal: paper and cover are not the matter.
         kPrimaDellaChiusura},
        // Before the closing the printer cannot hold it closed: not issued.
        {"no reply to a later line", 6, {G::silenzio}, EsitoRt::errore, kPrimaDellaChiusura},
        {"a line refused",
         6,
         {G::err, "ERR12"},
         EsitoRt::errore,
         "La stampante fiscale ha rifiutato il comando 3101 (ERR12): il documento non è stato "
         "emesso. Controlla carta e coperchio, poi riprova."},
        {"a frame refused",
         6,
         {G::nak},
         EsitoRt::errore,
         "La stampante fiscale ha rifiutato il comando 3101 (ERR_NACK): il documento non è "
         "stato emesso. Controlla carta e coperchio, poi riprova."},
        {"closed without a reply",
         7,
         {G::chiudi},
         EsitoRt::errore,
         "La comunicazione con la stampante fiscale si è interrotta (nessuna risposta) prima della "
         "chiusura del documento: il documento non è stato emesso. Riprova tra poco."},
        {"no reply to the close", 14, {G::silenzio}, EsitoRt::incerto, kTestoInterrotta},
        {"the close refused: the paper tells, and the refusal is said",
         14,
         {G::err, "ERR01"},
         EsitoRt::incerto,
         "La stampante fiscale ha rifiutato la chiusura del documento (ERR01). Guarda la "
         "stampante: se lo scontrino è uscito rispondi «Sì, è uscito», altrimenti riprova."},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        CustomDouble stampante;
        puntaA(stampante.porta(), "CUSTOM");
        stampante.inietta(caso.comando, caso.guasto);
        const qint64 id = scontrinoTipo(std::nullopt);
        const RisultatoRt r = emetti(id);
        EXPECT_EQ(r.esito, caso.esito);
        EXPECT_EQ(r.messaggio, caso.messaggio) << r.messaggio.toStdString();
        const Documento d = doc(id);
        EXPECT_EQ(d.statoFiscale, kErrore);
        EXPECT_TRUE(d.rtErrore->startsWith(stampante.comandi().at(caso.comando - 1) + " → "));
        // Every command sent is journalled, none of those never sent.
        EXPECT_EQ(stampante.comandi().size(), caso.comando);
        EXPECT_EQ(giornale(id).size(), caso.comando);
    }
}

TEST_F(StampaCustom, aNumberLostAfterAnAcknowledgedCloseIsIssuedWithoutIt) {
    // "3013" answered: the receipt closed. Only "1003" after it is refused:
    // issued, with no number rather than a guessed one, and no question.
    rt.inietta(15, {G::err, "ERR"});
    const qint64 id = scontrinoTipo(std::nullopt);
    const RisultatoRt r = emetti(id);
    EXPECT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    EXPECT_EQ(r.numeroDoc, std::nullopt);
    const Documento d = doc(id);
    EXPECT_EQ(d.statoFiscale, kStampato);
    EXPECT_EQ(d.rtNumeroDoc, std::nullopt);
    EXPECT_EQ(rt.chiusi().size(), 1u);
}

TEST_F(StampaCustom, anInvoiceThatFailsBeforeItsLinesIsAborted) {
    rt.inietta(6, {G::err, "ERR07"});  // the first customer field
    const qint64 id = fatturaTipo();
    EXPECT_EQ(emetti(id).esito, EsitoRt::errore);
    EXPECT_EQ(rt.comandi().last(), "71020");
    EXPECT_EQ(giornale(id).last().comando, "71020");
}

// A close the printer carried out, with the day's total it read just before it.
RisultatoRt chiusuraEseguita(qint64 numeroZ, qint64 totaleRtCent = 0) {
    RisultatoRt r{EsitoRt::ok, "Chiusura eseguita.", std::nullopt, numeroZ};
    r.totaleRtCent = totaleRtCent;
    return r;
}

TEST_F(StampaCustom, theDailyClosure) {
    // The total stored is the one the Z holds: read just before it.
    const qint64 id = scontrinoTipo(std::nullopt);
    ASSERT_EQ(emetti(id).esito, EsitoRt::ok);
    const qsizetype inizio = rt.comandi().size();
    RisultatoRt r = await(stampa.chiusuraZ());
    EXPECT_EQ(r, chiusuraEseguita(42, doc(id).totaleCent));
    EXPECT_EQ(rt.comandi().mid(inizio), (QStringList{"1104", "1004", "2002", "1104"}));
    const qsizetype righe = giornale().size();

    rt.inietta(inizio + 7, {G::err, "ERR 9"});
    r = await(stampa.chiusuraZ());
    EXPECT_EQ(r.esito, EsitoRt::errore);
    EXPECT_EQ(r.messaggio, "La stampante fiscale ha rifiutato la chiusura (ERR 9).");
    EXPECT_EQ(giornale().size(), righe + 4);  // every command, without stopping
    EXPECT_EQ(giornale()[righe + 2].esito, "ERRORE");
}

TEST_F(StampaCustom, theDayCloseMakesNoZOverAClosingItsRefusedReadingLeftUnproven) {
    // A receipt's closing carried out, its reply lost and nobody answering
    // the question. The day close is the last moment a counter proves it:
    // with that counter refused it stops before its Z, and the next close
    // reads it, records the receipt and closes.
    rt.iniettaSu(QStringLiteral("3013"), {G::chiudi});
    const qint64 id = scontrinoTipo(std::nullopt);
    EXPECT_EQ(emetti(id).esito, EsitoRt::incerto);
    ASSERT_TRUE(rt.attendiFine());
    rt.togliGuasti();
    rt.iniettaSu(QStringLiteral("1003"), {G::err, "ERR16"});
    const RisultatoRt r = await(stampa.chiusuraZ());
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_EQ(r.esito, EsitoRt::errore);
    EXPECT_TRUE(r.messaggio.contains("la chiusura non è stata eseguita"))
        << r.messaggio.toStdString();
    EXPECT_EQ(rt.z(), 41);
    EXPECT_FALSE(rt.comandi().contains("2002"));
    EXPECT_NE(doc(id).statoFiscale, kStampato);

    rt.togliGuasti();
    EXPECT_EQ(await(stampa.chiusuraZ()).esito, EsitoRt::ok);
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_EQ(doc(id).rtNumeroZ, 42);
    EXPECT_EQ(rt.z(), 42);
}

TEST_F(StampaCustom, aDailyClosureIsDoneOnlyWhenTheClosureCounterMovedByOne) {
    const QString nonEseguita = QStringLiteral(
        "La stampante fiscale non ha eseguito la chiusura (nessuna risposta): nessuna chiusura "
        "registrata. Riprova.");
    struct Caso {
        const char* nome;
        // Faults by command: 1 the counter before, 2 the totals, 3 "2002", 4
        // the counter after.
        std::vector<std::pair<int, CustomDouble::Iniezione>> guasti;
        RisultatoRt atteso;
        bool fatta;
    };
    const std::vector<Caso> casi = {
        {"the link cut before the printer closed",
         {{3, {G::chiudiInerte}}},
         {EsitoRt::errore, nonEseguita, std::nullopt, std::nullopt},
         false},
        {"acknowledged, and nothing done",
         {{3, {G::err, ""}}},
         {EsitoRt::errore, nonEseguita, std::nullopt, std::nullopt},
         false},
        {"carried out, its reply lost", {{3, {G::chiudi}}}, chiusuraEseguita(42), true},
        {"carried out, its reply never came", {{3, {G::silenzio}}}, chiusuraEseguita(42), true},
        {"carried out, and the counter after it unreadable",
         {{3, {G::chiudi}}, {4, {G::err, "ERR_IO"}}},
         {EsitoRt::incerto, kTestoChiusuraInterrotta, std::nullopt, 42},
         true},
        {"acknowledged, and only the counter after it refused",
         {{4, {G::err, "ERR12"}}},
         {EsitoRt::incerto,
          "La stampante fiscale non ha dato il contatore che dice se la chiusura è stata "
          "eseguita. Guarda la stampante: se il rapporto di chiusura è uscito registralo come "
          "eseguito.",
          std::nullopt, 42},
         true},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        CustomDouble stampante;
        stampante.impostaZ(41);
        puntaA(stampante.porta(), "CUSTOM");
        for (const auto& [n, g] : caso.guasti) stampante.inietta(n, g);
        EXPECT_EQ(await(stampa.chiusuraZ()), caso.atteso);
        ASSERT_TRUE(stampante.attendiFine());
        EXPECT_EQ(stampante.z(), caso.fatta ? 42 : 41);
    }
}

TEST_F(StampaCustom, aDailyClosureWhoseCounterBeforeIsNotGivenSendsNoZ) {
    // Without the closure count before it, the Z's number would come from
    // the counter after it alone: the close stops before "2002".
    const struct {
        const char* nome;
        QByteArray risposta;
        QString detta;
    } casi[] = {
        {"refused", "ERR12", "ERR12"},
        {"empty", "", "nessuna risposta"},
        {"too few digits", "004", "004"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        CustomDouble stampante;
        stampante.impostaZ(41);
        puntaA(stampante.porta(), "CUSTOM");
        stampante.inietta(1, {G::err, caso.risposta});
        EXPECT_EQ(
            await(stampa.chiusuraZ()),
            (RisultatoRt{EsitoRt::errore,
                         "La stampante fiscale non ha dato il contatore delle chiusure "
                         "(1104 → " +
                             caso.detta + "): la chiusura non è stata eseguita. Riprova tra poco.",
                         std::nullopt, std::nullopt}));
        ASSERT_TRUE(stampante.attendiFine());
        EXPECT_FALSE(stampante.comandi().contains("2002"));
        EXPECT_EQ(stampante.z(), 41);
    }
    // No Z in the journal either: nothing for a later start to take as a
    // close made and lost.
    for (const RtLog& riga : giornale()) EXPECT_NE(riga.comando, "2002");
}

TEST_F(StampaCustom, anUnreachablePrinterIsToldBeforeAnyCommandOfAReceiptOrAVoid) {
    const qint64 id = scontrinoTipo();
    const qint64 stampato = scontrinoTipo(std::nullopt);
    await(conto.segnaStampato(stampato, 7, 12));
    puntaA(portaChiusa(), "CUSTOM");
    EXPECT_EQ(emetti(id), (RisultatoRt{EsitoRt::nonRaggiungibile,
                                       "La stampante fiscale (127.0.0.1) non risponde. Controlla "
                                       "che sia accesa e collegata alla rete, poi riprova.",
                                       std::nullopt, std::nullopt}));
    EXPECT_EQ(doc(id).rtErrore, "RT non raggiungibile");
    const QDateTime data(QDate(2025, 1, 1), QTime(12, 0), Qt::LocalTime);
    EXPECT_EQ(await(stampa.annulla(stampato, 12, data, 7, false)),
              (RisultatoRt{EsitoRt::nonRaggiungibile,
                           "La stampante fiscale (127.0.0.1) non risponde. Nessun annullo fatto.",
                           std::nullopt, std::nullopt}));
    EXPECT_EQ(doc(stampato).statoFiscale, kStampato);
    EXPECT_TRUE(giornale().isEmpty());
}

TEST_F(StampaCustom, aDatabaseFailureBeforeTheFirstByteIsAnErrorNeverUncertain) {
    bloccaErrori();
    const RisultatoRt nonStampato{EsitoRt::errore, "Errore del database: disco pieno", std::nullopt,
                                  std::nullopt};
    {
        SCOPED_TRACE("no answer to the reach check");
        puntaA(portaChiusa(), "CUSTOM");
        const qint64 id = scontrinoTipo(std::nullopt);
        EXPECT_EQ(emetti(id), nonStampato);
        EXPECT_EQ(doc(id).statoFiscale, kDaStampare);
    }
    puntaA(rt.porta(), "CUSTOM");
    {
        SCOPED_TRACE("the builder refuses: not even the recovery is sent");
        const qint64 id = scontrinoTipo(std::nullopt);
        eseguiSql(db, "UPDATE documenti SET sconto_cent = 5000 WHERE id = ?", {id});
        EXPECT_EQ(emetti(id), nonStampato);
        EXPECT_EQ(doc(id).statoFiscale, kDaStampare);
        EXPECT_TRUE(rt.comandi().isEmpty());
    }
    {
        SCOPED_TRACE("a later line unanswered");
        rt.inietta(6, {G::silenzio});
        nonRegistrato(emetti(scontrinoTipo(std::nullopt)));
    }
}

struct AnnulloCustom : StampaCustom {
    qint64 id = 0;
    const QDateTime data{QDate(2025, 1, 1), QTime(12, 0), Qt::LocalTime};
    AnnulloCustom() {
        id = scontrinoTipo();
        await(conto.segnaStampato(id, 7, 12));
    }
    RisultatoRt annulla() { return await(stampa.annulla(id, 12, data, 7, false)); }
};

TEST_F(AnnulloCustom, aVoidGoesThroughItsThreeStepsAndIsRecorded) {
    const RisultatoRt r = annulla();
    EXPECT_EQ(r, (RisultatoRt{EsitoRt::ok, "Scontrino annullato.", std::nullopt, 42}));
    EXPECT_EQ(rt.comandi(), (QStringList{"7101A001200070101259", "7101A001200070101250",
                                         "7101A001200070101251", "1104"}));
    EXPECT_TRUE(rt.annullato(12, 7));
    EXPECT_EQ(doc(id).statoFiscale, kAnnullato);
    EXPECT_EQ(giornale(id).size(), 4);
}

TEST_F(AnnulloCustom, aClosureNumberBeyondFourDigitsIsSentAs9999NeverWrapped) {
    // 2^32 + 1: cut to 32 bits it would read 1 and void another day's receipt.
    // The printer holds receipt 7 of closure 9999.
    rt.impostaZ(9999);
    const RisultatoRt r = await(stampa.annulla(id, 4294967297LL, data, 7, false));
    EXPECT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    EXPECT_EQ(rt.comandi().value(0), "7101A999900070101259");
    EXPECT_FALSE(rt.annullato(1, 7));
}

TEST_F(AnnulloCustom, eachStepsRepliesDecideTheOutcome) {
    // A link that failed refused nothing.
    const QString kInterrottaPrimaDellAnnullo = QStringLiteral(
        "La comunicazione con la stampante fiscale si è interrotta prima dell'annullo: nessun "
        "annullo fatto. Riprova.");
    struct Caso {
        const char* nome;
        int comando;
        CustomDouble::Iniezione guasto;
        EsitoRt esito;
        QString messaggio;
        QStringList dopo;  // what follows the failed step
    };
    const std::vector<Caso> casi = {
        {"check: not found", 1, {G::err, "0"}, EsitoRt::errore, kTestoNonTrova, {}},
        {"check: not allowed",
         1,
         {G::err, " 2 "},
         EsitoRt::errore,
         "La stampante fiscale non permette di annullare questo scontrino (è già annullato o ha "
         "un reso?).",
         {}},
        {"check: no reply",
         1,
         {G::silenzio},
         EsitoRt::nonRaggiungibile,
         "La stampante fiscale non risponde. Nessun annullo fatto.",
         {}},
        {"second step: not found", 2, {G::err, "0"}, EsitoRt::errore, kTestoNonTrova, {"71010"}},
        {"check: refused",
         1,
         {G::err, "ERR05"},
         EsitoRt::errore,
         "La stampante fiscale ha rifiutato la verifica dell'annullo (ERR05): nessun annullo "
         "fatto.",
         {}},
        {"second step: no reply",
         2,
         {G::silenzio},
         EsitoRt::errore,
         kInterrottaPrimaDellAnnullo,
         {"71010"}},
        {"second step: link cut",
         2,
         {G::chiudi},
         EsitoRt::errore,
         kInterrottaPrimaDellAnnullo,
         {"71010"}},
        {"second step: refused",
         2,
         {G::err, "ERR07"},
         EsitoRt::errore,
         "La stampante fiscale ha rifiutato l'annullo (ERR07): nessun annullo fatto.",
         {"71010"}},
        {"final step: no reply",
         3,
         {G::silenzio},
         EsitoRt::incerto,
         "La comunicazione con la stampante fiscale si è interrotta durante l'annullo. Guarda se "
         "è uscito il documento di annullo.",
         {}},
        {"final step: refused",
         3,
         {G::err, "5"},
         EsitoRt::errore,
         "La stampante fiscale non ha stampato l'annullo (5): nessun annullo fatto.",
         {"71010"}},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        CustomDouble stampante;
        puntaA(stampante.porta(), "CUSTOM");
        stampante.inietta(caso.comando, caso.guasto);
        const RisultatoRt r = annulla();
        EXPECT_EQ(r.esito, caso.esito);
        EXPECT_EQ(r.messaggio, caso.messaggio);
        EXPECT_EQ(stampante.comandi().mid(caso.comando), caso.dopo);
        EXPECT_EQ(doc(id).statoFiscale, kStampato);
    }
}

TEST_F(StampaCustom, maintenanceReadsAndSetsThePrinter) {
    rt.rispondi("1004", "0012000045000");
    rt.rispondi("1001", "10010103251430");
    EXPECT_EQ(await(stampa.totaliGiornalieri()), (TotaliRt{12, 45000}));
    const DataOraRt ora = await(stampa.leggiDataOra());
    EXPECT_EQ(ora.errore, std::nullopt);
    EXPECT_EQ(ora.ora, QDateTime(QDate(2025, 3, 1), QTime(14, 30), Qt::LocalTime));
    EXPECT_EQ(await(stampa.provaCollegamento()), "Collegata (CUSTOM): 1013");
    EXPECT_EQ(rt.comandi(), (QStringList{"1004", "1001", "1013"}));
    EXPECT_EQ(giornale().size(), 3);
}

TEST_F(StampaCustom, settingTheDateTriesThreeTimesOnNewConnectionsAndStopsAtAnError) {
    const QDateTime ora(QDate(2026, 6, 1), QTime(9, 5), Qt::LocalTime);
    {
        CustomDouble stampante;
        puntaA(stampante.porta(), "CUSTOM");
        stampante.rispondi("2001", "1 non ancora");
        EXPECT_EQ(await(stampa.impostaDataOra(ora)),
                  "La stampante fiscale non ha confermato la nuova data e ora.");
        EXPECT_EQ(stampante.comandi(), QStringList(3, "20010106260905"));
        EXPECT_EQ(stampante.connessioni(), 4);  // the reach check and one per try
    }
    {
        CustomDouble stampante;
        puntaA(stampante.porta(), "CUSTOM");
        stampante.rispondi("2001", "20010");
        EXPECT_EQ(await(stampa.impostaDataOra(ora)), std::nullopt);
    }
    {
        CustomDouble stampante;
        puntaA(stampante.porta(), "CUSTOM");
        stampante.rispondi("2001", "ERR 054");
        EXPECT_TRUE(await(stampa.impostaDataOra(ora))->endsWith("(ERR54)"));
        EXPECT_EQ(stampante.comandi().size(), 1);
    }
}

TEST_F(StampaCustom, theOutOfServiceNoticeIsSentNormalisedAndItsRefusalShown) {
    EXPECT_EQ(await(stampa.fuoriServizio("00601", " Caduta è rotta ", 2)), std::nullopt);
    EXPECT_EQ(rt.comandi(), QStringList{"6402"
                                        "2"
                                        "00601"
                                        "14"
                                        "Caduta e rotta"});
    rt.inietta(2, {G::err, "err 3"});
    EXPECT_EQ(await(stampa.fuoriServizio("00600", "x", 1)),
              "La stampante fiscale ha rifiutato la segnalazione (err 3).");
    EXPECT_EQ(giornale().last().esito, "ERRORE");

    puntaA(portaChiusa(), "CUSTOM");
    EXPECT_TRUE(await(stampa.fuoriServizio("00600", "x", 1))->startsWith("Nessuna risposta da "));
    EXPECT_EQ(await(stampa.totaliGiornalieri()), std::nullopt);
    EXPECT_EQ(await(stampa.chiusuraZ()).messaggio,
              "La stampante fiscale (127.0.0.1) non risponde.");
}

// ---- A retry that meets a second fault ----

// The printer's documents that no void cancelled.
std::vector<CustomDouble::Chiuso> validi(const CustomDouble& stampante) {
    std::vector<CustomDouble::Chiuso> v;
    for (const auto& c : stampante.chiusi())
        if (!c.annullato) v.push_back(c);
    return v;
}

// Table 10's receipt n. 7 printed first, then table 1's receipt cut on its
// first dish line: a partial receipt (covers only) stays open on the printer.
struct RiprovaCustom : StampaCustom {
    qint64 altro = 0;
    qint64 id = 0;
    RiprovaCustom() {
        rt.simulaStato();
        altro = scontrinoTipo(10);
        EXPECT_EQ(emetti(altro).numeroDoc, 7);
        id = scontrinoTipo(1);
        rt.iniettaSu("3101", {G::chiudi}, 2);
        EXPECT_NE(emetti(id).esito, EsitoRt::ok);
        EXPECT_TRUE(rt.attendiFine());
        rt.togliGuasti();
    }
    // After every retry: table 10's receipt untouched, and one document for
    // table 1 equal to the bill, whose number is the one stored.
    void unoPerVendita() {
        ASSERT_TRUE(rt.attendiFine());
        const auto v = validi(rt);
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[0].numero, 7);
        const Documento d = doc(id);
        EXPECT_EQ(d.statoFiscale, kStampato);
        EXPECT_EQ(v[1].totaleCent, d.totaleCent);
        EXPECT_EQ(d.rtNumeroDoc, v[1].numero);
    }
    void annulloIncerto(bool fatto);
};

TEST_F(RiprovaCustom, anUnreadableStateSendsNothing) {
    // Printing now would put the whole bill inside the receipt left open. A
    // reply the printer gave is named; silence or a link failure is none.
    const QString nonRisponde =
        "La stampante fiscale non risponde. Il documento non è stato emesso: riprova tra poco.";
    const auto detto = [](const QString& risposta) {
        return "La stampante fiscale non ha dato lo stato del documento in corso (1012 → " +
               risposta + "): il documento non è stato emesso. Riprova tra poco.";
    };
    const std::pair<QByteArray, QString> casi[] = {
        {"ERR", detto("ERR")}, {"err 05", detto("err 05")},  {"ERR01", detto("ERR01")},
        {"", nonRisponde},     {"ERR_TIMEOUT", nonRisponde}, {"A1", detto("A1")},
    };
    for (const auto& [stato, messaggio] : casi) {
        SCOPED_TRACE(stato.toStdString());
        rt.rispondi("1012", stato);
        const qsizetype inizio = rt.comandi().size();
        const RisultatoRt r = emetti(id);
        EXPECT_EQ(r.esito, EsitoRt::errore);
        EXPECT_EQ(r.messaggio, messaggio);
        EXPECT_EQ(rt.comandi().mid(inizio), (QStringList{"1012", "1021"}));
        EXPECT_EQ(doc(id).statoFiscale, kErrore);
    }
}

TEST_F(RiprovaCustom, aRefusedVoidOfTheProvenPartialAsksToVoidItAtThePrinter) {
    // The partial closed and proven n. 8 of closure 42; its void check, then
    // its void refused: the cashier voids it at the printer's keys, offered
    // "L'ho annullato", whose attempt checks it and prints the bill once.
    RisultatoRt r;
    for (const QString& passo : {QStringLiteral("9"), QStringLiteral("0")}) {
        SCOPED_TRACE(passo.toStdString());
        rt.iniettaSu("7101A00420008", {G::err, "ERR05"}, passo == QStringLiteral("9") ? 1 : 2);
        r = emetti(id);
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_EQ(r.esito, EsitoRt::errore);
        EXPECT_EQ(r.dubbio, DubbioRt::annulloAMano);
        EXPECT_EQ(r.numeroIncompleto, 8);
        EXPECT_EQ(r.zIncompleto, 42);
        const QString perche = passo == QStringLiteral("9")
                                   ? "la stampante fiscale ha rifiutato la verifica dell'annullo "
                                     "(ERR05): nessun annullo fatto."
                                   : "la stampante fiscale ha rifiutato l'annullo (ERR05): nessun "
                                     "annullo fatto.";
        EXPECT_TRUE(r.messaggio.endsWith(
            "(chiusura 42, numero 8) e non sono riuscito ad annullarlo: " + perche +
            " Annullalo dalla stampante, poi tocca «L'ho annullato»: il documento non è stato "
            "emesso."))
            << r.messaggio.toStdString();
        rt.togliGuasti();
    }
    rt.annullaAMano(42, 8);
    await(StampaFiscale::registraAnnulloAMano(conto, id, r));
    const RisultatoRt dopo = emetti(id);
    ASSERT_EQ(dopo.esito, EsitoRt::ok) << dopo.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_TRUE(rt.annullato(42, 8));
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
}

TEST_F(RiprovaCustom, aCounterUnreadableBeforeTheRecoveryClosesNothing) {
    // Closed now, the partial receipt could never be proven numbered or not.
    rt.iniettaSu("1003", {G::err, "ERR_IO"});
    const qsizetype inizio = rt.comandi().size();
    const RisultatoRt r = emetti(id);
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_EQ(r.esito, EsitoRt::errore);
    EXPECT_EQ(r.messaggio,
              "La stampante fiscale non risponde. Il documento non è stato emesso: riprova "
              "tra poco.");
    EXPECT_EQ(rt.comandi().mid(inizio), (QStringList{"1012", "1021", "1003"}));
    rt.togliGuasti();
    // The next attempt reads it and settles it.
    const RisultatoRt ancora = emetti(id);
    ASSERT_EQ(ancora.esito, EsitoRt::ok) << ancora.messaggio.toStdString();
    EXPECT_TRUE(rt.annullato(42, 8));
    unoPerVendita();
}

// The retry closes the partial receipt (n. 8), proves it by the counter and
// voids it; the void's last step loses its reply, carried out or not.
// Whatever the user answers, the next attempt checks the void on the printer
// before anything prints.
void RiprovaCustom::annulloIncerto(bool fatto) {
    rt.iniettaSu("7101A", {fatto ? G::silenzio : G::silenzioInerte}, 3);
    const RisultatoRt r = emetti(id);
    ASSERT_TRUE(rt.attendiFine());
    rt.togliGuasti();
    EXPECT_EQ(r.esito, EsitoRt::incerto);
    EXPECT_EQ(r.dubbio, DubbioRt::annulloDelRecupero);
    EXPECT_EQ(r.numeroIncompleto, 8);
    EXPECT_EQ(doc(id).statoFiscale, kErrore);
    EXPECT_EQ(rt.annullato(42, 8), fatto);

    const qsizetype inizio = rt.comandi().size();
    const RisultatoRt ancora = emetti(id);
    ASSERT_EQ(ancora.esito, EsitoRt::ok) << ancora.messaggio.toStdString();
    EXPECT_TRUE(rt.annullato(42, 8));
    // The void settled before the bill's first line.
    const QStringList inviati = rt.comandi().mid(inizio);
    const auto primo = [&](const QString& prefisso) {
        for (qsizetype i = 0; i < inviati.size(); ++i)
            if (inviati.at(i).startsWith(prefisso)) return i;
        return qsizetype(-1);
    };
    ASSERT_GE(primo("7101A00420008"), 0);
    EXPECT_LT(primo("7101A00420008"), primo("3101"));
    EXPECT_EQ(inviati.filter(QRegularExpression("^7101A")).size(), fatto ? 1 : 3);
    unoPerVendita();
}

// "Chiudi", then the bill's button again: a new document for the same bill
// replaces the one the attempts were made for, and settles what they left.
TEST_F(RiprovaCustom, theBillsButtonAgainVoidsWhatTheReplacedDocumentLeft) {
    // The retry closes the partial (n. 8); its void's last step is not
    // carried out and its reply lost; the cashier answers "Non è uscito".
    rt.iniettaSu("7101A", {G::silenzioInerte}, 3);
    EXPECT_EQ(emetti(id).dubbio, DubbioRt::annulloDelRecupero);
    ASSERT_TRUE(rt.attendiFine());
    rt.togliGuasti();
    ASSERT_FALSE(rt.annullato(42, 8));
    const qint64 comanda = *doc(id).comandaId;
    const qint64 nuovo = documento({.comandaId = comanda,
                                    .pagamenti = {{modalita(2), 1000, 0}, {modalita(1), 700, 300}},
                                    .scontoCent = 100,
                                    .tipo = kCommerciale});
    const qsizetype inizio = rt.comandi().size();
    const RisultatoRt r = emetti(nuovo);
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_TRUE(rt.annullato(42, 8));
    const QStringList inviati = rt.comandi().mid(inizio);
    EXPECT_LT(inviati.indexOf(QRegularExpression("^7101A00420008.*1$")),
              inviati.indexOf(QRegularExpression("^3101.*")));
    id = nuovo;
    unoPerVendita();
}

TEST_F(StampaCustom, theBillsButtonAgainAfterAWrongNoFindsTheReceiptStanding) {
    // The closing carried out and its reply lost; the cashier answers "Non è
    // uscito" by mistake, then makes the bill again: the same, with another
    // payment, with a line added, or as an invoice. Whichever, one document
    // stands for the sale, the database's.
    enum class Cambio { niente, pagamento, riga, fattura };
    for (const Cambio cambio : {Cambio::niente, Cambio::pagamento, Cambio::riga, Cambio::fattura}) {
        SCOPED_TRACE(int(cambio));
        CustomDouble stampante;
        stampante.simulaStato();
        stampante.impostaZ(41);
        stampante.impostaFattura(9);
        puntaA(stampante.porta(), "CUSTOM");
        const qint64 id = scontrinoTipo();
        stampante.iniettaSu("3013", {G::chiudi});
        ASSERT_EQ(emetti(id).esito, EsitoRt::incerto);
        ASSERT_TRUE(stampante.attendiFine());
        await(conto.segnaErrore(id, kStampaNonAvvenuta));
        const qint64 comanda = *doc(id).comandaId;
        if (cambio == Cambio::riga) riga(comanda, QStringLiteral("Caffè"), 150);
        NuovoDocumento di{.comandaId = comanda,
                          .pagamenti = {{modalita(2), 1000, 0}, {modalita(1), 700, 300}},
                          .scontoCent = 100,
                          .tipo = kCommerciale};
        if (cambio == Cambio::pagamento) di.pagamenti = {{modalita(1), 1700, 300}};
        if (cambio == Cambio::riga) di.pagamenti = {{modalita(1), 1850, 150}};
        if (cambio == Cambio::fattura) {
            di.clienteId = sql([&](Conn& c) {
                return db.clienti().insert(
                    c,
                    ClientiCompanion::insert(QStringLiteral("cli-1"), QStringLiteral("Rossi Srl"),
                                             {.partitaIva = QStringLiteral("01234567890")}));
            });
            di.clienteJson = QStringLiteral("{\"ragione_sociale\":\"Rossi Srl\"}");
            di.tipo = kFattura;
        }
        const qint64 nuovo = documento(di);
        const qsizetype inizio = stampante.comandi().size();
        const RisultatoRt r = emetti(nuovo);
        ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
        ASSERT_TRUE(stampante.attendiFine());
        // The same sale: taken as it stands. Anything else: voided before
        // the bill prints, so the paper says what the database holds.
        const bool stessa = cambio == Cambio::niente;
        const QStringList inviati = stampante.comandi().mid(inizio);
        EXPECT_EQ(inviati.filter(QRegularExpression("^3101")).isEmpty(), stessa);
        EXPECT_EQ(stampante.annullato(42, 1), !stessa);
        if (!stessa) {
            EXPECT_LT(inviati.indexOf(QRegularExpression("^7101A00420001.*1$")),
                      inviati.indexOf(QRegularExpression("^3101.*")));
        }
        const auto v = validi(stampante);
        ASSERT_EQ(v.size(), 1u);
        const Documento d = doc(nuovo);
        EXPECT_EQ(d.statoFiscale, kStampato);
        EXPECT_EQ(d.rtNumeroDoc,
                  cambio == Cambio::fattura ? v[0].fattura : std::optional<int>(v[0].numero));
        EXPECT_EQ(d.totaleCent, v[0].totaleCent);
    }
}

TEST_F(StampaCustom, aReplacingDocumentWithANewNumberTakesTheSaleThatStands) {
    // The closing carried out and its reply lost; another document of the
    // kind is made for another table, so the bill made again gets a new
    // number, printed in its footer. The same sale: taken as it stands.
    for (const bool fattura : {false, true}) {
        SCOPED_TRACE(fattura ? "invoice" : "receipt");
        CustomDouble stampante;
        stampante.simulaStato();
        stampante.impostaZ(41);
        stampante.impostaFattura(9);
        puntaA(stampante.porta(), "CUSTOM");
        const qint64 id = fattura ? fatturaTipo() : scontrinoTipo();
        stampante.iniettaSu(fattura ? "71043R" : "3013", {G::chiudi});
        ASSERT_EQ(emetti(id).esito, EsitoRt::incerto);
        ASSERT_TRUE(stampante.attendiFine());
        stampante.togliGuasti();
        await(conto.segnaErrore(id, kStampaNonAvvenuta));
        const Documento prima = doc(id);
        if (fattura)
            fatturaTipo();
        else
            scontrinoTipo(5);
        NuovoDocumento di = {.comandaId = *prima.comandaId,
                             .pagamenti = {{modalita(2), 1000, 0}, {modalita(1), 700, 300}},
                             .scontoCent = 100,
                             .tipo = kCommerciale};
        if (fattura)
            di = {.comandaId = *prima.comandaId,
                  .clienteId = prima.clienteId,
                  .clienteJson = prima.clienteJson,
                  .pagamenti = {{modalita(1), 1500, 0}},
                  .tipo = kFattura};
        const qint64 nuovo = documento(di);
        ASSERT_NE(doc(nuovo).numero, prima.numero);
        const qsizetype inizio = stampante.comandi().size();
        const RisultatoRt r = emetti(nuovo);
        ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
        ASSERT_TRUE(stampante.attendiFine());
        EXPECT_TRUE(
            stampante.comandi().mid(inizio).filter(QRegularExpression("^(3101|7102)")).isEmpty());
        const auto v = validi(stampante);
        ASSERT_EQ(v.size(), 1u);
        const Documento d = doc(nuovo);
        EXPECT_EQ(d.statoFiscale, kStampato);
        // An invoice's number comes only with its closing's reply, lost here.
        EXPECT_EQ(d.rtNumeroDoc, fattura ? std::nullopt : std::optional<qint64>(v[0].numero));
    }
}

TEST_F(StampaCustom, theNextShareIsASaleOfItsOwnNeverTheFailedShares) {
    // Share 1/2's invoice closes and its reply is lost; the cashier goes on
    // with share 2/2: the failed share's exchanges are not this share's
    // attempt, and its invoice, kept, is recorded as printed and named, 2/2
    // (which still fits what is left) issued as itself. Or 1/2 is made again
    // before 2/2 printed: it takes the invoice standing.
    rt.simulaStato();
    for (const bool dueStampata : {true, false}) {
        SCOPED_TRACE(dueStampata ? "2/2 issued" : "1/2 again");
        rt.impostaFattura(9);
        const std::size_t prima = validi(rt).size();
        const qint64 primo = fatturaTipo();
        const Documento d = doc(primo);
        const auto quota = [&](const QString& etichetta) {
            return documento({.comandaId = *d.comandaId,
                              .clienteId = d.clienteId,
                              .clienteJson = d.clienteJson,
                              .quota = etichetta,
                              .pagamenti = {{modalita(1), 750, 0}},
                              .importoQuota = 750,
                              .tipo = kFattura});
        };
        const qint64 uno = quota("1/2");
        rt.iniettaSu("71043R", {G::chiudi});
        ASSERT_EQ(emetti(uno).esito, EsitoRt::incerto);
        ASSERT_TRUE(rt.attendiFine());
        rt.togliGuasti();
        ASSERT_EQ(rt.fattura(), 10);
        await(conto.segnaErrore(uno, kStampaNonAvvenuta));
        const qint64 due = quota("2/2");
        if (dueStampata) {
            const RisultatoRt r = emetti(due);
            ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
            ASSERT_TRUE(rt.attendiFine());
            EXPECT_TRUE(
                r.registrate.contains(QStringLiteral("La fattura di Rossi Srl della quota 1/2")))
                << r.registrate.toStdString();
            EXPECT_EQ(r.numeroDoc, 11);
            EXPECT_EQ(doc(due).statoFiscale, kStampato);
            EXPECT_EQ(doc(uno).statoFiscale, kStampato);
            EXPECT_EQ(rt.chiusi().back().totaleCent, 750);
            // Nothing left: 1/2 is never made again.
            EXPECT_THROW(quota("1/2"), Rifiuto);
        } else {
            // 2/2 is discarded; the kept 1/2 gives its journal to the new one.
            const qint64 ancora = quota("1/2");
            const RisultatoRt r = emetti(ancora);
            ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
            ASSERT_TRUE(rt.attendiFine());
            EXPECT_EQ(doc(ancora).statoFiscale, kStampato);
            EXPECT_EQ(await(conto.residuo(*d.comandaId)).totaleCent(), 750);
        }
        EXPECT_EQ(validi(rt).size(), prima + (dueStampata ? 2 : 1));
    }
}

TEST_F(RiprovaCustom, anUncertainVoidThatPrintedIsFoundMadeByTheNextAttempt) {
    annulloIncerto(true);
}

TEST_F(RiprovaCustom, anUncertainVoidThatDidNotPrintIsMadeByTheNextAttempt) {
    annulloIncerto(false);
}

TEST_F(RiprovaCustom, aClosedPartialWhoseNumberWasLostIsReadAgainAndVoided) {
    // The retry closes the partial receipt and loses the counter read after
    // it: read again at once, the counter proves it numbered (n. 8), so it is
    // voided before the bill's first line, in the same attempt.
    rt.iniettaSu("1003", {G::err, "ERR_IO"}, 2);
    const qsizetype inizio = rt.comandi().size();
    const RisultatoRt r = emetti(id);
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_TRUE(rt.annullato(42, 8));
    const QStringList inviati = rt.comandi().mid(inizio);
    const qsizetype annullo = inviati.indexOf(QRegularExpression("^7101A00420008.*1$"));
    ASSERT_GE(annullo, 0);
    EXPECT_LT(annullo, inviati.indexOf(QRegularExpression("^3101.*")));
    // The void is numbered too: the bill is n. 10.
    EXPECT_EQ(r.numeroDoc, 10);
    unoPerVendita();
}

// Table 1's retry closes the partial receipt and loses the counter read
// after it and again when read at once; `chiuso`: the closing was carried
// out (the partial is n. 8). The retry is not issued.
struct PersaPoiAltri : RiprovaCustom {
    qint64 secondo = 0;
    void chiudiSenzaNumero(bool chiuso) {
        if (!chiuso) rt.iniettaSu("3013", {G::silenzioInerte});
        // The second fault waits for the first to fire.
        rt.iniettaSu("1003", {G::err, "ERR_IO"}, 2);
        rt.iniettaSu("1003", {G::err, "ERR_IO"}, 2);
        const RisultatoRt r = emetti(id);
        EXPECT_EQ(r.esito, EsitoRt::errore);
        // Not carried out, the body is still open and its counter unreadable
        // when the state is read again: nothing more is closed.
        EXPECT_TRUE(
            r.messaggio.contains(chiuso ? "non riesco a leggerne il numero" : "non risponde"))
            << r.messaggio.toStdString();
        ASSERT_TRUE(rt.attendiFine());
        rt.togliGuasti();
        EXPECT_EQ(rt.documento(), chiuso ? 8 : 7);
        secondo = scontrinoTipo(10);
    }
    // At the end the printer holds table 10's two receipts and table 1's,
    // each equal to its bill, and the partial n. 8 voided.
    void treVendite() {
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_TRUE(rt.annullato(42, 8));
        const auto v = validi(rt);
        ASSERT_EQ(v.size(), 3u);
        EXPECT_EQ(v[0].numero, 7);
        for (const auto& [documento, chiuso] : {std::pair{secondo, v[1]}, std::pair{id, v[2]}}) {
            const Documento d = doc(documento);
            EXPECT_EQ(d.statoFiscale, kStampato);
            EXPECT_EQ(chiuso.totaleCent, d.totaleCent);
            EXPECT_EQ(d.rtNumeroDoc.value_or(chiuso.numero), chiuso.numero);
        }
    }
    RisultatoRt chiestoDallaCarta();
};

TEST_F(PersaPoiAltri, anotherSalesAttemptVoidsThePartialBeforeItsOwnLines) {
    chiudiSenzaNumero(true);
    // Table 10's attempt settles what the printer owes first: it reads the
    // counter, which proves n. 8 standing, and voids it with its own
    // closure, number and day.
    const qsizetype inizio = rt.comandi().size();
    const RisultatoRt r = emetti(secondo);
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    const QStringList inviati = rt.comandi().mid(inizio);
    const qsizetype annullo =
        inviati.indexOf("7101A00420008" + QDate::currentDate().toString("ddMMyy") + "1");
    ASSERT_GE(annullo, 0);
    EXPECT_LT(annullo, inviati.indexOf(QRegularExpression("^3101.*")));
    EXPECT_EQ(r.numeroDoc, 10);
    // Table 1 has nothing left to settle.
    const qsizetype poi = rt.comandi().size();
    ASSERT_EQ(emetti(id).esito, EsitoRt::ok);
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_TRUE(rt.comandi().mid(poi).filter(QRegularExpression("^7101A")).isEmpty());
    treVendite();
}

TEST_F(PersaPoiAltri, aPartialThatNeverClosedIsClosedAndVoidedByTheNextSale) {
    // The closing was never carried out: table 10's attempt finds the body
    // open, reads 7, closes it (n. 8) and voids it; the first closing is
    // proven to have closed nothing.
    chiudiSenzaNumero(false);
    EXPECT_EQ(emetti(secondo).numeroDoc, 10);
    EXPECT_TRUE(rt.annullato(42, 8));
    const qsizetype inizio = rt.comandi().size();
    ASSERT_EQ(emetti(id).esito, EsitoRt::ok);
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_TRUE(rt.comandi().mid(inizio).filter(QRegularExpression("^7101A")).isEmpty());
    treVendite();
}

TEST_F(PersaPoiAltri, aLostReadingOfAnotherSaleStopsItUntilTheCounterIsRead) {
    chiudiSenzaNumero(true);
    // Table 10's reading for the partial is lost: nothing numbers before it
    // is proven, so table 10 is not issued; its retry proves and voids it.
    rt.iniettaSu("1003", {G::err, "ERR_IO"});
    const qsizetype inizio = rt.comandi().size();
    const RisultatoRt r = emetti(secondo);
    EXPECT_EQ(r.esito, EsitoRt::errore);
    // Table 10's message says whose partial it is.
    const DocumentoVista suo = await(conto.caricaDocumento(id));
    ASSERT_TRUE(suo.tavoloNome.has_value());
    EXPECT_TRUE(r.messaggio.startsWith(
        "Sulla stampante fiscale era rimasto uno scontrino incompleto (dal conto del tavolo " +
        *suo.tavoloNome + ") e, chiuso"))
        << r.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    rt.togliGuasti();
    EXPECT_TRUE(rt.comandi().mid(inizio).filter(QRegularExpression("^3101")).isEmpty());
    EXPECT_EQ(rt.documento(), 8);
    ASSERT_EQ(emetti(secondo).esito, EsitoRt::ok);
    ASSERT_EQ(emetti(id).esito, EsitoRt::ok);
    treVendite();
}

// A day close made at the printer's own keys comes between (its counter
// restarts): nothing read can prove whether the partial took n. 8, so the
// retry asks about that receipt, sending nothing that numbers.
RisultatoRt PersaPoiAltri::chiestoDallaCarta() {
    chiudiSenzaNumero(true);
    rt.impostaZ(rt.z() + 1);
    rt.impostaDocumento(0);
    RisultatoRt r;
    for (int volta = 0; volta < 2; ++volta) {
        // Asked again until answered.
        const qsizetype inizio = rt.comandi().size();
        r = emetti(id);
        EXPECT_TRUE(rt.attendiFine());
        const QStringList inviati = rt.comandi().mid(inizio);
        EXPECT_TRUE(inviati.filter(QRegularExpression("^(3101|7101A|3013)")).isEmpty())
            << inviati.join(' ').toStdString();
        EXPECT_EQ(r.esito, EsitoRt::incerto);
        EXPECT_EQ(r.dubbio, DubbioRt::scontrinoIncompleto);
        EXPECT_EQ(r.numeroIncompleto, 8);
        EXPECT_EQ(r.zIncompleto, 42);
        EXPECT_TRUE(r.messaggio.contains("è lo scontrino n. 8 della chiusura 42"))
            << r.messaggio.toStdString();
        EXPECT_EQ(doc(id).statoFiscale, kErrore);
    }
    return r;
}

TEST_F(PersaPoiAltri, afterADayCloseAYesHasTheNextAttemptVoidIt) {
    const RisultatoRt domanda = chiestoDallaCarta();
    await(StampaFiscale::registraIncompleto(conto, id, domanda, true, "Resta da annullare."));
    EXPECT_EQ(doc(id).rtErrore, "Resta da annullare.");
    const qsizetype inizio = rt.comandi().size();
    const RisultatoRt r = emetti(id);
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    const QStringList inviati = rt.comandi().mid(inizio);
    EXPECT_LT(inviati.indexOf(QRegularExpression("^7101A00420008.*1$")),
              inviati.indexOf(QRegularExpression("^3101.*")));
    EXPECT_TRUE(rt.annullato(42, 8));
    unoPerVendita();
}

TEST_F(PersaPoiAltri, afterADayCloseANoHasTheNextAttemptPrint) {
    const RisultatoRt domanda = chiestoDallaCarta();
    await(StampaFiscale::registraIncompleto(conto, id, domanda, false, "Non è di questo conto."));
    EXPECT_EQ(doc(id).rtErrore, "Non è di questo conto.");
    const qsizetype inizio = rt.comandi().size();
    const RisultatoRt r = emetti(id);
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    // The user's answer holds: no void is sent.
    EXPECT_TRUE(rt.comandi().mid(inizio).filter(QRegularExpression("^7101A")).isEmpty());
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
}

TEST_F(PersaPoiAltri, theDayCloseVoidsAPartialTheCounterProvesBeforeItsOwnClose) {
    // The last moment a counter proves the day's partials: the close settles
    // what the printer owes before "2002".
    chiudiSenzaNumero(true);
    const qsizetype inizio = rt.comandi().size();
    const RisultatoRt r = await(stampa.chiusuraZ());
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    const QStringList inviati = rt.comandi().mid(inizio);
    const qsizetype annullo = inviati.indexOf(QRegularExpression("^7101A00420008.*1$"));
    ASSERT_GE(annullo, 0);
    EXPECT_LT(annullo, inviati.indexOf("2002"));
    EXPECT_TRUE(rt.annullato(42, 8));
    // The total stored is the one read after the void, just before the Z.
    EXPECT_EQ(inviati.at(inviati.indexOf("2002") - 1), "1004");
    std::optional<QString> letto;
    for (const RtLog& riga : giornale())
        if (riga.comando == "1004") letto = riga.risposta;
    ASSERT_TRUE(letto);
    ASSERT_TRUE(StampaFiscale::totaliDa1004(*letto));
    EXPECT_EQ(r.totaleRtCent, StampaFiscale::totaliDa1004(*letto)->totaleCent);
    // The bill after it: nothing to ask, nothing to void.
    const qsizetype poi = rt.comandi().size();
    ASSERT_EQ(emetti(id).esito, EsitoRt::ok);
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_TRUE(rt.comandi().mid(poi).filter(QRegularExpression("^7101A")).isEmpty());
}

TEST_F(PersaPoiAltri, theDayCloseAsksAboutAPartialNoCounterProvesAndItsAnswerSettlesIt) {
    chiudiSenzaNumero(true);
    // A close at the printer's own keys: the count restarts.
    rt.impostaZ(rt.z() + 1);
    rt.impostaDocumento(0);
    const qsizetype inizio = rt.comandi().size();
    const RisultatoRt r = await(stampa.chiusuraZ());
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_EQ(r.esito, EsitoRt::incerto);
    EXPECT_EQ(r.dubbio, DubbioRt::scontrinoIncompleto);
    EXPECT_EQ(r.numeroIncompleto, 8);
    EXPECT_EQ(r.zIncompleto, 42);
    EXPECT_FALSE(rt.comandi().mid(inizio).contains("2002"));
    // The answer names the receipt, not any bill: the next close voids it
    // first, then closes.
    await(StampaFiscale::registraIncompleto(conto, std::nullopt, r, true, {}));
    const qsizetype poi = rt.comandi().size();
    ASSERT_EQ(await(stampa.chiusuraZ()).esito, EsitoRt::ok);
    ASSERT_TRUE(rt.attendiFine());
    const QStringList inviati = rt.comandi().mid(poi);
    const qsizetype annullo = inviati.indexOf(QRegularExpression("^7101A00420008.*1$"));
    ASSERT_GE(annullo, 0);
    EXPECT_LT(annullo, inviati.indexOf("2002"));
    EXPECT_EQ(doc(id).statoFiscale, kErrore);
}

TEST_F(RiprovaCustom, aCloseAtTheKeysAfterAProvenPartialLeavesItsVoidToTheCashier) {
    // The retry closes the partial (n. 8, proven by the counter) and loses
    // its closure, read after it and again at once.
    rt.iniettaSu("1104", {G::err, "ERR_IO"});
    rt.iniettaSu("1104", {G::err, "ERR_IO"});
    RisultatoRt r = emetti(id);
    EXPECT_EQ(r.esito, EsitoRt::errore);
    EXPECT_EQ(r.dubbio, DubbioRt::annulloAMano);
    EXPECT_EQ(r.numeroIncompleto, 8);
    ASSERT_TRUE(rt.attendiFine());
    rt.togliGuasti();
    // A close at the printer's own keys: the closure read now is past the
    // one read before the partial, so neither is known to be its own. No
    // void goes out by it (it could be another sale's receipt n. 8).
    rt.impostaZ(rt.z() + 1);
    rt.impostaDocumento(0);
    for (int volta = 0; volta < 2; ++volta) {
        SCOPED_TRACE(volta);
        const qsizetype inizio = rt.comandi().size();
        r = emetti(id);
        ASSERT_TRUE(rt.attendiFine());
        const QStringList inviati = rt.comandi().mid(inizio);
        EXPECT_TRUE(inviati.filter(QRegularExpression("^7101A")).isEmpty())
            << inviati.join(' ').toStdString();
        EXPECT_TRUE(inviati.filter(QRegularExpression("^3101")).isEmpty());
        EXPECT_EQ(r.esito, EsitoRt::errore);
        EXPECT_EQ(r.dubbio, DubbioRt::annulloAMano);
        EXPECT_TRUE(r.messaggio.contains("n. 8") && r.messaggio.contains("L'ho annullato"))
            << r.messaggio.toStdString();
    }
    // Voided at the keys, and said so: the next attempt prints.
    rt.annullaAMano(42, 8);
    await(StampaFiscale::registraAnnulloAMano(conto, id, r));
    r = emetti(id);
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    unoPerVendita();
}

TEST_F(RiprovaCustom, aLateErrorInLowerCaseIsARefusalNotAnAcknowledgement) {
    // Table 1's retry: the recovery closes and voids the partial (n. 8);
    // the bill's closing "3013" is not carried out and answered "err 07", as
    // the client answers a late error it finds before sending it. The
    // receipt stays open: it must not be stored as printed with n. 8.
    rt.iniettaSu("3013", {G::err, "err 07"}, 2);
    const RisultatoRt r = emetti(id);
    ASSERT_TRUE(rt.attendiFine());
    rt.togliGuasti();
    EXPECT_NE(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    EXPECT_NE(doc(id).statoFiscale, kStampato);
    // The partial n. 8 and its void, n. 9.
    EXPECT_EQ(rt.documento(), 9);

    const RisultatoRt ancora = emetti(id);
    ASSERT_EQ(ancora.esito, EsitoRt::ok) << ancora.messaggio.toStdString();
    EXPECT_EQ(ancora.numeroDoc, 10);
    unoPerVendita();
}

// A document's closing goes out and its reply is lost, the closing carried
// out or not; whatever the user answers, another sale of the same kind
// prints before the retry. The reading that sale's attempt made first, of
// the counter the closing moves, tells the retry what to do.
struct ChiusuraPoiAltri : StampaCustom {
    ChiusuraPoiAltri() { rt.simulaStato(); }
    // Each sale's documents standing on the printer: numbers by sale.
    void caso(bool fattura, bool fatto) {
        const auto nuovo = [&](qint64 tavolo) {
            return fattura ? fatturaTipo() : scontrinoTipo(tavolo);
        };
        const qint64 primo = nuovo(10);
        EXPECT_EQ(emetti(primo).esito, EsitoRt::ok);
        const qint64 id = nuovo(1);
        rt.iniettaSu(fattura ? "71043R" : "3013", {fatto ? G::silenzio : G::silenzioInerte});
        EXPECT_EQ(emetti(id).esito, EsitoRt::incerto);
        ASSERT_TRUE(rt.attendiFine());
        rt.togliGuasti();
        const qint64 altro = nuovo(5);
        EXPECT_EQ(emetti(altro).esito, EsitoRt::ok);
        ASSERT_TRUE(rt.attendiFine());
        const std::size_t chiusiPrima = rt.chiusi().size();
        const qsizetype inizio = rt.comandi().size();

        // A receipt's body left open, which the other sale's recovery closed
        // and proved: its bill's print already, as it still sells it.
        const bool preso = !fattura && !fatto;
        EXPECT_EQ(doc(id).statoFiscale == kStampato, preso);
        if (!preso) {
            const RisultatoRt r = emetti(id);
            ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
            ASSERT_TRUE(rt.attendiFine());
        }
        const bool stampato =
            !rt.comandi().mid(inizio).filter(QRegularExpression("^3101")).isEmpty();
        // Printed again only when its closing was never carried out, and no
        // other attempt closed it.
        EXPECT_EQ(stampato, fattura && !fatto);
        EXPECT_EQ(rt.chiusi().size(), chiusiPrima + (stampato ? 1 : 0));
        // One document standing for each sale, the database's.
        const auto v = validi(rt);
        ASSERT_EQ(v.size(), 3u);
        for (const qint64 documento : {primo, altro, id}) {
            const Documento d = doc(documento);
            EXPECT_EQ(d.statoFiscale, kStampato);
            const auto suo = std::count_if(v.begin(), v.end(), [&](const auto& c) {
                return d.rtNumeroDoc == (fattura ? c.fattura : std::optional<int>(c.numero));
            });
            // A number lost with a reply is none rather than a wrong one.
            if (d.rtNumeroDoc) {
                EXPECT_EQ(suo, 1) << documento;
            }
        }
        if (!fattura) {
            // Not carried out: the next sale closed the body left open (n. 8)
            // and printed (n. 9).
            EXPECT_EQ(doc(id).rtNumeroDoc, 8);
            EXPECT_EQ(doc(altro).rtNumeroDoc, 9);
        }
    }
};

TEST_F(ChiusuraPoiAltri, aReceiptsClosingCarriedOutIsTakenAsPrinted) {
    caso(false, true);
}
TEST_F(ChiusuraPoiAltri, aReceiptsClosingNotCarriedOutPrintsItOnce) {
    caso(false, false);
}
TEST_F(ChiusuraPoiAltri, anInvoicesClosingCarriedOutIsTakenAsPrinted) {
    caso(true, true);
}
TEST_F(ChiusuraPoiAltri, anInvoicesClosingNotCarriedOutPrintsItOnce) {
    caso(true, false);
}

TEST_F(StampaCustom, anInvoiceWhoseCountCannotBeReadIsAskedNeverPrintedTwice) {
    // The invoice's closing carried out, its reply lost; the retry's reading
    // of the day's invoices comes without its second block.
    rt.simulaStato();
    const qint64 id = fatturaTipo();
    rt.iniettaSu("71043R", {G::chiudi});
    EXPECT_EQ(emetti(id).esito, EsitoRt::incerto);
    ASSERT_TRUE(rt.attendiFine());
    rt.togliGuasti();
    EXPECT_EQ(rt.fattura(), 10);
    rt.rispondi("1004", "0000000000000");
    const qsizetype inizio = rt.comandi().size();
    const RisultatoRt r = emetti(id);
    EXPECT_EQ(r.esito, EsitoRt::incerto);
    EXPECT_EQ(r.dubbio, DubbioRt::fattura);
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_TRUE(rt.comandi().mid(inizio).filter(QRegularExpression("^(3101|7102)")).isEmpty());
    EXPECT_EQ(rt.fattura(), 10);
    EXPECT_EQ(doc(id).statoFiscale, kErrore);
}

TEST_F(StampaCustom, aCounterUnreadBeforeTheListSendsNothingUnlessAnEarlierReadingStandsIn) {
    // A closing whose counter was never read could not be proven if its
    // reply were lost: with no reading to stand in, the list never goes out.
    const auto senzaLettura = [&](bool fattura, const CustomDouble::Iniezione& guasto,
                                  const QString& risposta) {
        const QString lettura = fattura ? QStringLiteral("1004") : QStringLiteral("1003");
        const int prima = fattura ? rt.fattura() : rt.documento();
        const std::size_t chiusiPrima = rt.chiusi().size();
        const qint64 id = fattura ? fatturaTipo() : scontrinoTipo(std::nullopt);
        rt.iniettaSu(lettura, guasto);
        const qsizetype inizio = rt.comandi().size();
        const RisultatoRt r = emetti(id);
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_EQ(r.esito, EsitoRt::errore);
        EXPECT_EQ(r.messaggio, "La stampante fiscale non ha dato il contatore dei documenti (" +
                                   lettura + " → " + risposta +
                                   "): il documento non è stato emesso. Riprova tra poco.");
        EXPECT_EQ(rt.comandi().mid(inizio).last(), lettura);
        EXPECT_EQ(rt.chiusi().size(), chiusiPrima);
        EXPECT_EQ(doc(id).statoFiscale, kErrore);

        // The same tap again reads it, and the document prints once.
        rt.togliGuasti();
        ASSERT_EQ(emetti(id).esito, EsitoRt::ok);
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_EQ(fattura ? rt.fattura() : rt.documento(), prima + 1);
        EXPECT_EQ(rt.chiusi().size(), chiusiPrima + 1);
    };
    {
        SCOPED_TRACE("receipt, link cut");
        senzaLettura(false, {G::chiudi}, QStringLiteral("nessuna risposta"));
    }
    {
        // The receipt just printed read its number last: the next one's
        // reading refused, that one stands in and the receipt prints.
        SCOPED_TRACE("receipt, an earlier reading");
        const qint64 id = scontrinoTipo(std::nullopt);
        rt.iniettaSu("1003", {G::err, "ERR01"});
        const RisultatoRt r = emetti(id);
        ASSERT_TRUE(rt.attendiFine());
        ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
        EXPECT_EQ(doc(id).rtNumeroDoc, rt.documento());
        rt.togliGuasti();
    }
    {
        SCOPED_TRACE("invoice, refused");
        senzaLettura(true, {G::err, "ERR01"}, QStringLiteral("ERR01"));
    }
}

TEST_F(StampaCustom, aCountReadBeforeACloseAtTheKeysNeverStandsInAfterIt) {
    // The last receipt read the count; a close at the printer's keys
    // restarts it; the next receipt's own reading refused: the old count
    // would predict a number of the closure before, so nothing goes out.
    rt.simulaStato();
    ASSERT_EQ(emetti(scontrinoTipo(std::nullopt)).esito, EsitoRt::ok);
    ASSERT_TRUE(rt.chiusuraAMano());
    const qsizetype inizio = rt.comandi().size();
    rt.iniettaSu("1003", {G::err, "ERR01"});
    const qint64 id = scontrinoTipo(std::nullopt);
    const RisultatoRt r = emetti(id);
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_EQ(r.esito, EsitoRt::errore) << r.messaggio.toStdString();
    EXPECT_EQ(r.messaggio,
              "La stampante fiscale non ha dato il contatore dei documenti (1003 → ERR01): il "
              "documento non è stato emesso. Riprova tra poco.");
    EXPECT_TRUE(rt.comandi().mid(inizio).filter(QRegularExpression("^3101")).isEmpty());
    EXPECT_EQ(doc(id).statoFiscale, kErrore);
}

TEST_F(StampaCustom, aCloseAtThePrintersKeysLeavesTheCountToThePaperAndItsAnswerSettlesIt) {
    // The receipt's closing carried out, its reply lost, "Non è uscito" by
    // mistake; then a close at the printer's own keys restarts the count,
    // which now contradicts the one read before, or (from 0) reads as if
    // nothing had printed. Either proves nothing any more: the paper is
    // asked, once; the answer settles it.
    rt.simulaStato();
    for (const int contatore : {6, 0}) {
        SCOPED_TRACE(contatore);
        rt.impostaDocumento(contatore);
        const qint64 id = scontrinoChiusoPerso();
        ASSERT_TRUE(rt.chiusuraAMano());
        const std::size_t chiusi = rt.chiusi().size();

        const RisultatoRt r = emetti(id);
        ASSERT_TRUE(rt.attendiFine());
        ASSERT_EQ(r.esito, EsitoRt::incerto) << r.messaggio.toStdString();
        EXPECT_FALSE(r.chiaveIncompleto.isEmpty());
        // The printer gave its count: the close restarted it.
        EXPECT_EQ(r.messaggio, kTestoConteggioRiavviato);
        EXPECT_EQ(rt.chiusi().size(), chiusi);
        // "No": journalled by the receipt's key; the next attempt prints.
        await(StampaFiscale::registraIncompleto(conto, id, r, false, kStampaNonAvvenuta));
        const RisultatoRt dopo = emetti(id);
        ASSERT_TRUE(rt.attendiFine());
        ASSERT_EQ(dopo.esito, EsitoRt::ok) << dopo.messaggio.toStdString();
        EXPECT_EQ(rt.chiusi().size(), chiusi + 1);
        EXPECT_EQ(doc(id).statoFiscale, kStampato);
    }
}

TEST_F(StampaCustom, aCloseAtTheKeysThenTheBillChangedAsksAboutTheEarlierReceiptNeverTakesIt) {
    // The receipt's closing carried out, its reply lost, "Non è uscito" by
    // mistake; a close at the printer's keys; the bill made again paid
    // otherwise. No counter proves the earlier receipt, and it is never this
    // bill's print: the question is about it, "Sì" voids it before the bill
    // prints, "No" (the cashier's word) prints the bill.
    rt.simulaStato();
    for (const bool si : {true, false}) {
        SCOPED_TRACE(si ? "Sì" : "No");
        const auto [z, numero, nuovo] = rifattoDopoLaChiusuraAiTasti();
        const std::size_t chiusi = validi(rt).size();

        const RisultatoRt r = emetti(nuovo);
        ASSERT_TRUE(rt.attendiFine());
        ASSERT_EQ(r.esito, EsitoRt::incerto) << r.messaggio.toStdString();
        EXPECT_EQ(r.dubbio, DubbioRt::scontrinoPrecedente);
        EXPECT_EQ(r.numeroIncompleto, numero);
        EXPECT_EQ(r.zIncompleto, z + 1);
        EXPECT_EQ(r.messaggio,
                  QStringLiteral(
                      "Un tentativo precedente di questo conto ha chiuso sulla stampante fiscale "
                      "uno scontrino diverso da questo documento, e i contatori della stampante "
                      "non possono più dire se è uscito. Se è uscito è lo scontrino n. %1 della "
                      "chiusura %2: guardalo sul giornale della stampante. Questo documento non "
                      "è stato stampato.")
                      .arg(numero)
                      .arg(z + 1));
        EXPECT_EQ(validi(rt).size(), chiusi);

        await(StampaFiscale::registraIncompleto(conto, nuovo, r, si, kStampaNonAvvenuta));
        const RisultatoRt dopo = emetti(nuovo);
        ASSERT_TRUE(rt.attendiFine());
        ASSERT_EQ(dopo.esito, EsitoRt::ok) << dopo.messaggio.toStdString();
        EXPECT_EQ(rt.annullato(z + 1, numero), si);
        const auto v = validi(rt);
        ASSERT_EQ(v.size(), chiusi + (si ? 0 : 1));
        EXPECT_EQ(doc(nuovo).statoFiscale, kStampato);
        EXPECT_EQ(v.back().totaleCent, doc(nuovo).totaleCent);
        ASSERT_EQ(v.back().pagamenti.size(), 1u);
    }
}

TEST_F(StampaCustom, aYesAboutTheEarlierReceiptStandsWhenTheNextReadingFailsAgain) {
    // As above, but the closure reading is lost on every attempt, so each
    // attempt could still prove the earlier receipt by reading. Once the
    // cashier said it stands, the next attempt whose reading fails again
    // voids it before the bill prints: never asked again, where a wrong "No"
    // would leave a receipt no row holds. The count from 0: after the close
    // it reads as if nothing had printed, which proves nothing until a
    // closure reading says whether a close came between.
    rt.simulaStato();
    rt.impostaDocumento(0);
    const auto [z, numero, nuovo] = rifattoDopoLaChiusuraAiTasti();
    const std::size_t chiusi = validi(rt).size();

    rt.iniettaSu("1104", {G::silenzio});
    const RisultatoRt r = emetti(nuovo);
    ASSERT_TRUE(rt.attendiFine());
    ASSERT_EQ(r.esito, EsitoRt::incerto) << r.messaggio.toStdString();
    ASSERT_EQ(r.dubbio, DubbioRt::scontrinoPrecedente);
    EXPECT_EQ(r.numeroIncompleto, numero);
    EXPECT_EQ(r.zIncompleto, z + 1);
    await(StampaFiscale::registraIncompleto(conto, nuovo, r, true, kStampaNonAvvenuta));

    rt.iniettaSu("1104", {G::err, ""});
    const RisultatoRt dopo = emetti(nuovo);
    ASSERT_TRUE(rt.attendiFine());
    ASSERT_EQ(dopo.esito, EsitoRt::ok) << dopo.messaggio.toStdString();
    EXPECT_TRUE(rt.annullato(z + 1, numero));
    const auto v = validi(rt);
    ASSERT_EQ(v.size(), chiusi);
    EXPECT_EQ(doc(nuovo).statoFiscale, kStampato);
    EXPECT_EQ(v.back().totaleCent, doc(nuovo).totaleCent);
}

// The closing refused, the cashier's wrong "Sì" while the counters could
// not be read: the next sale's recovery finds that body still open, closes
// it and voids it. What the program did itself proves the answer wrong: the
// document is not printed (journalled), its order owes it again, and it
// prints once.
TEST_F(StampaCustom, aYesTheProgramsOwnRecoveryDisprovesIsOverruled) {
    rt.simulaStato();
    const qint64 id = scontrinoTipo();
    rt.iniettaSu("3013", {G::err, "ERR05"});
    EXPECT_EQ(emetti(id).esito, EsitoRt::incerto);
    ASSERT_TRUE(rt.attendiFine());
    rt.togliGuasti();
    rt.iniettaSu("1104", {G::err, "ERR05"});
    await(stampa.uscito(id));
    rt.togliGuasti();
    ASSERT_EQ(doc(id).statoFiscale, kStampato);
    const qint64 comanda = *doc(id).comandaId;

    const qint64 altro = scontrinoTipo(5);
    const RisultatoRt r = emetti(altro);
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    // The body closed as n. 7 and voided (n. 8), the other sale n. 9.
    EXPECT_TRUE(rt.annullato(42, 7));
    EXPECT_EQ(doc(altro).rtNumeroDoc, 9);
    const Documento smentito = doc(id);
    EXPECT_EQ(smentito.statoFiscale, kErrore);
    EXPECT_EQ(smentito.rtErrore, kStampaNonAvvenuta);
    EXPECT_EQ(smentito.rtNumeroZ, std::nullopt);
    EXPECT_FALSE(smentito.rtDataOra.has_value());
    EXPECT_TRUE(giornale(id).last().comando.startsWith(QStringLiteral("USCITO SMENTITO")));
    EXPECT_NE(await(conto.residuo(comanda)).totaleCent(), 0);
    // Its bill opened again: the sale that overruled it says so.
    EXPECT_EQ(r.registrate,
              "Lo scontrino del tavolo 1 (17,00 €) non è uscito: il conto del tavolo 1 va ancora "
              "emesso (18,00 €).");

    const RisultatoRt dopo = emetti(id);
    ASSERT_EQ(dopo.esito, EsitoRt::ok) << dopo.messaggio.toStdString();
    EXPECT_EQ(doc(id).rtNumeroDoc, 10);
    EXPECT_EQ(validi(rt).size(), 2u);
    EXPECT_EQ(await(conto.residuo(comanda)).totaleCent(), 0);
}

}  // namespace
}  // namespace tavolex::test
