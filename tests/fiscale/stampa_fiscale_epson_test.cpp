// The fiscal service against the Epson double: documents, the daily closure,
// voids and the connection test, end to end over loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <QRegularExpression>

#include "data/operatori_repo.h"
#include "doubles/epson_double.h"
#include "doubles/loopback.h"
#include "fiscale/stampa_fiscale_fixture.h"
#include "support/query_plans.h"

namespace tavolex::test {
namespace {

using G = EpsonDouble::Guasto;

// A loopback listener with a queue of one that never accepts: the reach
// check gets through, the session's connection that follows does not open.
struct SoloUnaConnessione {
    // Members are initialised in declaration order, so porta must stay above fd: its initialiser
    // hands porta to ascoltoLocale, and a porta declared later would be set back to 0 after that
    // call.
    quint16 porta = 0;
    int fd = ascoltoLocale(porta, 0);
    // The struct owns the descriptor and closes it once, at the end of the block that holds it. A
    // copy would close the same number twice, so keep it a plain local.
    ~SoloUnaConnessione() { ::close(fd); }
};

// The three journal columns a test compares, without those that vary from run to run or are
// checked on their own, such as the document id.
struct Riga {
    QString comando;
    QString risposta;
    QString esito;
};

// A null reply becomes the text "<null>", so a row journaled without a reply cannot pass for one
// whose reply was the empty string.
std::vector<Riga> righe(const QList<RtLog>& log) {
    std::vector<Riga> r;
    for (const RtLog& l : log) r.push_back({l.comando, l.risposta.value_or("<null>"), l.esito});
    return r;
}

// All three columns must match exactly. With the empty description gmock builds the failure text
// from the matcher's name and its three arguments.
MATCHER_P3(RigaGiornale, comando, risposta, esito, "") {
    return arg.comando == comando && arg.risposta == risposta && arg.esito == esito;
}

// Starts with 41 closures made, receipt 6 as the last one issued and invoice counter 9. From there
// the next receipt is 7 of closure 42, while the next invoice takes 9 itself. Tests that need one
// printer per case build their own double and call puntaA again, which leaves this one unused.
struct StampaEpson : StampaFiscaleFixture {
    EpsonDouble rt;
    StampaEpson() {
        puntaA(rt.porta());
        rt.impostaZ(41);
        rt.impostaDocumento(6);
        rt.impostaFattura(9);
    }
};

// The tail of a full reply to 4225: the command, four digits of counter and these 19 zeros, as in
// "4225" + "0009" + zeros.
const QString kZeri19 = QString(19, QChar('0'));

// ---- Documents ----

TEST_F(StampaEpson, aReceiptWithCoversDiscountAndTwoPaymentsIsIssuedAndJournaledRowByRow) {
    // The sale is 2 x 2.50 of covers, 8.00 of pizza and 2 x 2.50 of water, so 18.00 before the
    // discount. Other tests build on that total and on the order of these commands.
    const qint64 id = scontrinoTipo();
    const RisultatoRt r = emetti(id);
    // The third value is the document number and the fourth the closure it belongs to: 42 is the
    // 41 closures already made plus the one still to come.
    EXPECT_EQ(r, (RisultatoRt{EsitoRt::ok, "Scontrino emesso.", 7, 42}));

    // The order is part of the contract, because other tests place faults by position in it. A
    // sale line carries the quantity in thousandths and then the unit price in cents: two covers
    // at 2.50 give 0002000 and 000000250. The last payment goes out with amount zero.
    const QStringList attesi = {
        "20502700",
        "108801",
        "107001",
        "108501",
        "108001COPERTI0002000000000250011",
        "108001MARGHERITA0001000000000800011",
        "108001ACQUA0002000000000250011",
        "108301SCONTO0000001001011",
        "10780140001TAVOLO: 1",
        "10780140001DOC. N. 1/2026",
        "108401CARTA0000010002011",
        "108401CONTANTI0000000000001",
        "108701",
        "107001",
    };
    EXPECT_EQ(rt.comandi(), attesi);
    EXPECT_TRUE(rt.violazioni().isEmpty()) << rt.violazioni().join('\n').toStdString();

    const QList<RtLog> log = giornale(id);
    // ElementsAre fixes number and order of the rows as well as their content. The two 107001
    // replies are the proof of issue: the counter reads 0007 before and 0008 after, so the receipt
    // is number 7.
    EXPECT_THAT(
        righe(log),
        ::testing::ElementsAre(
            RigaGiornale("20502700", "20502700" + QString(11, '0') + "000000041", "OK"),
            RigaGiornale("108801", "108800", "OK"),
            RigaGiornale("107001", "107001000710000", "OK"),  // the counter before
            RigaGiornale("108501", "108500", "OK"), RigaGiornale(attesi[4], "108000", "OK"),
            RigaGiornale(attesi[5], "108000", "OK"), RigaGiornale(attesi[6], "108000", "OK"),
            RigaGiornale(attesi[7], "108300", "OK"), RigaGiornale(attesi[8], "107800", "OK"),
            RigaGiornale(attesi[9], "107800", "OK"), RigaGiornale(attesi[10], "108400", "OK"),
            RigaGiornale(attesi[11], "108400", "OK"), RigaGiornale("108701", "108700", "OK"),
            RigaGiornale("107001", "107001000810000", "OK")));
    // Compares the whole journal with the rows filtered by document, so a row written without its
    // document id would make the counts differ.
    EXPECT_EQ(giornale().size(), log.size());  // nothing journaled without the document

    // The answer to the caller and the stored row are checked apart: the numbers must also reach
    // the database, and no error text may be left beside them.
    const Documento d = doc(id);
    EXPECT_EQ(d.statoFiscale, kStampato);
    EXPECT_EQ(d.rtNumeroDoc, 7);
    EXPECT_EQ(d.rtNumeroZ, 42);
    EXPECT_EQ(d.rtErrore, std::nullopt);
}

// An invoice is counted by 4225 where a receipt uses 107001, and the counter is read differently:
// it shows 9 before, the invoice is number 9, and the printer then moves to 10.
TEST_F(StampaEpson, anInvoiceCarriesItsCustomerAndTakesTheNumberTheCounterGave) {
    const qint64 id = fatturaTipo();
    const RisultatoRt r = emetti(id);
    EXPECT_EQ(r, (RisultatoRt{EsitoRt::ok, "Fattura emessa.", 9, 42}));
    const auto cliente = [](int n, const QString& t) {
        return "1078016" + QStringLiteral("%1").arg(n, 2, 10, QChar('0')) + "01" +
               t.leftJustified(46);
    };
    // The customer lines must come before 10890100000, which opens the invoice, and the sale lines
    // after it. The opening is the 9th command, the position a later test uses to refuse it.
    EXPECT_EQ(rt.comandi(), (QStringList{
                                "20502700",
                                "4225",
                                "108801",
                                cliente(1, "Rossi Srl"),
                                cliente(2, "Via Roma 1"),
                                cliente(3, "20100 Milano (MI)"),
                                cliente(4, "P.IVA 01234567890"),
                                cliente(5, "COD. DEST. ABC1234"),
                                "10890100000",
                                "108001MENU PRANZO0001000000001500011",
                                "10780140001DOC. N. 1/2026",
                                "108401CONTANTI0000000000001",
                                "108701",
                                "4225",
                            }));
    EXPECT_EQ(rt.fattura(), 10);
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
    // One row for each of the 14 commands above, both counter readings included.
    EXPECT_EQ(giornale(id).size(), 14);
}

// The quota of 15.00 is split in proportion to what each department has on the order: 10.00 and
// 20.00 out of 30.00. Department 1 gets 1500 x 1000 / 3000 = 500 cents and department 2 gets 1000,
// and the two lines add up to the quota again.
TEST_F(StampaEpson, aQuotaShowsOneLinePerDepartmentWithItsRate) {
    const qint64 o = ordine(std::nullopt);
    riga(o, "Pizza", 1000, 1, 1, 1000);
    riga(o, "Vino", 2000, 1, 2, 2200);
    const qint64 id = documento({.comandaId = o,
                                 .pagamenti = {{modalita(1), 1500, 0}},
                                 .importoQuota = 1500,
                                 .tipo = kCommerciale});
    ASSERT_EQ(emetti(id).esito, EsitoRt::ok);
    const QStringList c = rt.comandi();
    // filter keeps the commands that contain the text, in the order sent, so this also checks that
    // department 1 comes first and that no third sale line exists.
    EXPECT_EQ(c.filter("108001"), (QStringList{"108001QUOTA CONTO IVA 10%0001000000000500011",
                                               "108001QUOTA CONTO IVA 22%0001000000001000021"}));
    EXPECT_TRUE(c.filter("TAVOLO").isEmpty());  // a counter sale
}

// What decides the outcome is how far the exchange got. A failure before the closing command
// 108701 goes out is a plain error that can be retried. After it the closure check decides, and
// when that check gives no usable answer the outcome is uncertain.
TEST_F(StampaEpson, outcomesByWhereThePrinterFailed) {
    const QString rifiutata = "La stampante fiscale ha rifiutato il comando ";
    const QString carta = "Controlla carta e coperchio, poi riprova.";
    // Commands of the counter receipt: 3 the counter read before it, 6 a sale
    // line, 11 the last payment, 12 the end of the body, 13 the closure check.
    struct Caso {
        // guasti places a fault by the position of the command, counted from 1, while script fixes
        // the reply to the commands that begin with a given text. The first suits commands that
        // share a prefix, such as the sale lines.
        const char* nome;
        std::vector<std::pair<int, EpsonDouble::Iniezione>> guasti;
        std::vector<std::pair<QString, QByteArray>> script;
        EsitoRt esito;
        QString messaggio;
        QString archiviato;  // how rt_errore begins
    };
    // In a 107001 reply the digit after the four of the counter tells whether the document is
    // closed: 107001 0008 1 0000 is closed and 107001 0008 0 0000 is still open. The cases that
    // expect "Documento non chiuso" depend on that digit, not on the counter.
    const std::vector<Caso> casi = {
        {"ERR to a sale line",
         {{6, {G::err}}},
         {},
         EsitoRt::errore,
         rifiutata + "1080 (ERR): il documento non è stato emesso. " + carta,
         "108001MARGHERITA0001000000000800011 → ERR"},
        {"ERR to the end of the body is no failure by itself",
         {},
         {{"108701", "ERR 17"}},
         EsitoRt::ok,
         "",
         ""},
        {"the end of the body refused, the check says open",
         {{12, {G::err}}},
         {},
         EsitoRt::errore,
         "La RT non ha chiuso lo scontrino: il documento non è stato emesso e verrà annullato al "
         "prossimo tentativo.",
         "Documento non chiuso (1070 107001000100000)"},
        {"link lost awaiting a sale line",
         {{6, {G::chiudi}}},
         {},
         EsitoRt::errore,
         "La comunicazione con la stampante fiscale si è interrotta prima del pagamento: il "
         "documento non è stato emesso. Riprova.",
         "Comunicazione interrotta: Connessione chiusa dalla stampante Epson"},
        // Its closing never went out: nothing closed.
        {"link lost awaiting the last payment",
         {{11, {G::chiudi}}},
         {},
         EsitoRt::errore,
         "La comunicazione con la stampante fiscale si è interrotta prima della chiusura: il "
         "documento non è stato emesso. Riprova.",
         "Comunicazione interrotta: Connessione chiusa dalla stampante Epson"},
        {"no reply to the closure check",
         {{13, {G::silenzio}}},
         {},
         EsitoRt::incerto,
         kTestoInterrotta,
         "Comunicazione interrotta: "},
        {"ERR to the closure check",
         {{13, {G::err}}},
         {},
         EsitoRt::incerto,
         kTestoInterrotta,
         "107001 → ERR"},
        // The line may not have been carried out: the receipt must not close
        // without it, so its closing never goes out.
        {"empty reply to a sale line",
         {{7, {G::vuota}}},
         {},
         EsitoRt::errore,
         "La stampante fiscale non ha risposto al comando 1080 prima del pagamento: il documento "
         "non è stato emesso. Riprova.",
         "108001ACQUA0002000000000250011 → "},
        // A payment too: the receipt would close without it.
        {"empty reply to the last payment",
         {{11, {G::vuota}}},
         {},
         EsitoRt::errore,
         "La stampante fiscale non ha risposto al comando 1084 prima della chiusura: il documento "
         "non è stato emesso. Riprova.",
         "108401"},
        {"closure check says open",
         {},
         {{"107001", "107001000800000"}},
         EsitoRt::errore,
         "La RT non ha chiuso lo scontrino: il documento non è stato emesso e verrà annullato al "
         "prossimo tentativo.",
         "Documento non chiuso (1070 107001000800000)"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        // A new double for each case, so that positions count from 1 again and a fault or a broken
        // link cannot reach the next case.
        EpsonDouble stampante;
        puntaA(stampante.porta());
        for (const auto& [n, g] : caso.guasti) stampante.inietta(n, g);
        for (const auto& [p, t] : caso.script) stampante.rispondi(p, t);
        // Without a table the "TAVOLO" line is not sent, which makes 13 commands instead of 14.
        // The positions used in the cases hold only for this shorter receipt.
        const qint64 id = scontrinoTipo(std::nullopt);
        const RisultatoRt r = emetti(id);
        EXPECT_EQ(r.esito, caso.esito) << r.messaggio.toStdString();
        const Documento d = doc(id);
        // An issued document has no error to compare, so the empty texts of such a case are never
        // looked at.
        if (caso.esito == EsitoRt::ok) {
            EXPECT_EQ(d.statoFiscale, kStampato);
            continue;
        }
        // Only the beginning is compared, since the stored text may go on with the detail of the
        // link error.
        EXPECT_TRUE(d.rtErrore.value_or("").startsWith(caso.archiviato))
            << d.rtErrore.value_or("").toStdString();
        EXPECT_EQ(r.messaggio, caso.messaggio);
        EXPECT_EQ(d.statoFiscale, kErrore);
        // Every command that went out is journaled, the one the link failed
        // on with no reply: the printer may have carried it out.
        const QList<RtLog> righe = giornale(id);
        EXPECT_EQ(righe.size(), stampante.comandi().size());
        // Only a closed link or a silence leaves the last command without a reply; an ERR is a
        // reply like the others. Looking at the first fault is enough because no case has more
        // than one.
        const bool senzaRisposta =
            !caso.guasti.empty() && (caso.guasti.front().second.guasto == G::chiudi ||
                                     caso.guasti.front().second.guasto == G::silenzio);
        if (senzaRisposta && !righe.isEmpty()) {
            // value_or lets both a null and an empty reply through, so the test does not fix which
            // of the two is stored for a command left unanswered.
            EXPECT_EQ(righe.last().risposta.value_or(QString()), QString());
        }
    }
}

// The number must come from a receipt that was really opened. The printer stays at 6 throughout,
// so storing 6 would give this document the number of the receipt before it.
TEST_F(StampaEpson, anOpeningAnsweredEmptyAndNotDoneIsNotIssuedAndTakesNoEarlierNumber) {
    // The printer leaves the receipt unopened: lines, payments and the end go
    // to no document, and the check after the run finds nothing open.
    rt.iniettaSu("108501", {G::vuotaInerte});
    const qint64 id = scontrinoTipo();
    const RisultatoRt r = emetti(id);
    EXPECT_EQ(r.esito, EsitoRt::errore);
    EXPECT_EQ(r.messaggio,
              "La stampante fiscale non ha risposto al comando 1085 prima del pagamento: il "
              "documento non è stato emesso. Riprova.");
    EXPECT_EQ(rt.documento(), 6);
    const Documento d = doc(id);
    EXPECT_EQ(d.statoFiscale, kErrore);
    // The stored text is the command, an arrow and the reply, so an empty reply leaves nothing
    // after the arrow.
    EXPECT_EQ(d.rtErrore, "108501 → ");
    EXPECT_EQ(d.rtNumeroDoc, std::nullopt);
    EXPECT_EQ(d.rtNumeroZ, std::nullopt);

    // Issued again, it takes the printer's next number, its own.
    EXPECT_EQ(emetti(id), (RisultatoRt{EsitoRt::ok, "Scontrino emesso.", 7, 42}));
    EXPECT_EQ(doc(id).rtNumeroDoc, 7);
}

// The count before (B) and after (A) decide together. A above B proves the receipt, with number B:
// 0007 then 0008 gives 7. A equal to B means nothing was opened, which is an error. A below B or
// unreadable proves neither, so the outcome is uncertain.
TEST_F(StampaEpson, aClosureIsProvedOnlyByACounterThatMovedPastTheOneReadBefore) {
    // The closure check is sent twice: the 1st reading before the receipt, the
    // 2nd after it. The printer itself prints the receipt in every case where
    // the reading before was given: unread, with no earlier reading standing
    // in, nothing of the receipt goes out.
    struct Caso {
        const char* nome;
        // Which of the two 107001 commands gets the fault: 1 for the reading before the receipt, 2
        // for the one after it.
        int lettura;
        EpsonDouble::Iniezione guasto;
        EsitoRt esito;
        QString archiviato;
    };
    const QString dopo = "107001000810000";
    const QString nonDato = "La stampante fiscale non ha dato il contatore dei documenti (1070 → ";
    const QString nonEmesso = "): il documento non è stato emesso. Riprova tra poco.";
    // Only one reading is altered in each case, while the double goes on counting from 6. The
    // untouched one therefore shows the real value, 107001000710000 before the receipt.
    const std::vector<Caso> casi = {
        {"the reading before is lost",
         1,
         {G::vuota},
         EsitoRt::errore,
         nonDato + "nessuna risposta" + nonEmesso},
        {"the counter before is unreadable",
         1,
         {G::sostituita, 0, "1070010X0710000"},
         EsitoRt::errore,
         nonDato + "1070010X0710000" + nonEmesso},
        {"the counter after is unreadable",
         2,
         {G::sostituita, 0, "10700100A810000"},
         EsitoRt::incerto,
         "Numero scontrino non verificabile (107001000710000 → 10700100A810000)"},
        {"the counter after went back",
         2,
         {G::sostituita, 0, "107001000510000"},
         EsitoRt::incerto,
         "Numero scontrino non verificabile (107001000710000 → 107001000510000)"},
        {"the counter after did not move",
         2,
         {G::sostituita, 0, "107001000710000"},
         EsitoRt::errore,
         "Numero scontrino non avanzato (107001000710000 → 107001000710000)"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EpsonDouble stampante;
        stampante.impostaZ(41);
        stampante.impostaDocumento(6);
        puntaA(stampante.porta());
        stampante.iniettaSu("107001", caso.guasto, caso.lettura);
        const qint64 id = scontrinoTipo(std::nullopt);
        const RisultatoRt r = emetti(id);
        EXPECT_EQ(r.esito, caso.esito) << r.messaggio.toStdString();
        if (caso.esito == EsitoRt::incerto) {
            // No link broke: the count that proves it was not given.
            EXPECT_EQ(r.messaggio, kTestoConteggio);
        } else if (caso.lettura == 1) {
            // When the count before is missing, the user's message and the stored error are the
            // same text, unlike the cases decided after the receipt.
            EXPECT_EQ(r.messaggio, caso.archiviato);
            EXPECT_TRUE(stampante.chiusi().empty());
            // The pattern covers the sale lines (1080) and the opening (1085). It leaves out 1088,
            // which goes out before the counter is read and so is expected even here.
            EXPECT_TRUE(stampante.comandi().filter(QRegularExpression("^108[05]")).isEmpty());
        } else {
            // The message names the last receipt issued, not the counter as read: the reading 0007
            // is the next number, so the printer stands at 6.
            EXPECT_EQ(r.messaggio,
                      "La RT non ha aperto lo scontrino (numero fermo a 6): il documento non è "
                      "stato emesso, riprova.");
        }
        const Documento d = doc(id);
        EXPECT_EQ(d.statoFiscale, kErrore);
        EXPECT_EQ(d.rtErrore, caso.archiviato);
        EXPECT_EQ(d.rtNumeroDoc, std::nullopt);
        // Refused, uncertain or failed, each command the printer received has its journal row
        // under this document.
        EXPECT_EQ(giornale(id).size(), stampante.comandi().size());
    }
}

// A remembered count is valid only within the closure it was read in. Here the closure count is 41
// when the first receipt is issued, and a close at the keys makes it 42 before the second one
// asks.
TEST_F(StampaEpson, aCountReadBeforeACloseAtTheKeysNeverStandsInAfterIt) {
    // The last receipt read the count; the next one's own reading is lost.
    // With the closure read now equal to the one read with that count, the
    // count stands in and the receipt goes out; after a close at the
    // printer's keys it would predict a number of the closure before: the
    // receipt's body never goes out.
    for (const bool aiTasti : {false, true}) {
        SCOPED_TRACE(aiTasti ? "a close at the keys between" : "no close between");
        EpsonDouble stampante;
        stampante.impostaZ(41);
        stampante.impostaDocumento(6);
        puntaA(stampante.porta());
        // This receipt must succeed: its readings are what the service could later use in place of
        // the lost one.
        ASSERT_EQ(emetti(scontrinoTipo(std::nullopt)).esito, EsitoRt::ok);
        if (aiTasti) {
            ASSERT_TRUE(stampante.chiusuraAMano());
        }
        // Marks where the second receipt's commands begin, so that the body of the first is not
        // taken for its own.
        const qsizetype inizio = stampante.comandi().size();
        // Set only after the first receipt, so the fault falls on the next 107001, the reading
        // that comes before the second receipt.
        stampante.iniettaSu("107001", {G::vuota});
        const qint64 id = scontrinoTipo(std::nullopt);
        const RisultatoRt r = emetti(id);
        // Waits for the double to finish before its commands are read; otherwise a body still on
        // its way could look like one never sent.
        ASSERT_TRUE(stampante.attendiFine());
        const QStringList corpo =
            stampante.comandi().mid(inizio).filter(QRegularExpression("^108[05]"));
        // Without a close in between, the test asks only that the body went out. The outcome of
        // this second receipt is deliberately left unchecked.
        if (!aiTasti) {
            EXPECT_FALSE(corpo.isEmpty()) << r.messaggio.toStdString();
            continue;
        }
        EXPECT_EQ(r.esito, EsitoRt::errore);
        EXPECT_EQ(r.messaggio,
                  "La stampante fiscale non ha dato il contatore dei documenti (1070 → nessuna "
                  "risposta): il documento non è stato emesso. Riprova tra poco.");
        EXPECT_TRUE(corpo.isEmpty()) << corpo.join(' ').toStdString();
        EXPECT_EQ(doc(id).statoFiscale, kErrore);
        EXPECT_EQ(doc(id).rtNumeroDoc, std::nullopt);
    }
}

// The invoice follows the same rule as the receipt, with 4225 as the counter. Unreadable before,
// nothing is opened and it is an error; unreadable after, the invoice may be on paper and the user
// is asked.
TEST_F(StampaEpson, anInvoiceWhoseCounterCannotBeReadIsUncertainNeverGivenANumber) {
    struct Caso {
        const char* nome;
        // Which 4225 command is altered; 2 is the reading made after the invoice.
        int lettura;
        QString archiviato;
    };
    const Caso casi[] = {
        {"after", 2, "Numero fattura non verificabile (42250009" + kZeri19 + " → 4225ABCD)"},
    };
    {
        // Unreadable before it, with no earlier reading standing in: nothing
        // of the invoice goes out.
        SCOPED_TRACE("before");
        EpsonDouble stampante;
        stampante.impostaFattura(9);
        puntaA(stampante.porta());
        stampante.iniettaSu("4225", {G::sostituita, 0, "4225ABCD"});
        const qint64 id = fatturaTipo();
        const RisultatoRt r = emetti(id);
        const QString testo =
            "La stampante fiscale non ha dato il contatore dei documenti (4225 → 4225ABCD): il "
            "documento non è stato emesso. Riprova tra poco.";
        EXPECT_EQ(r.esito, EsitoRt::errore);
        EXPECT_EQ(r.messaggio, testo);
        // The counter still at 9 and the missing opening command show from both sides that no
        // invoice was started.
        EXPECT_EQ(stampante.fattura(), 9);
        EXPECT_FALSE(stampante.comandi().contains(QStringLiteral("10890100000")));
        EXPECT_EQ(doc(id).rtErrore, testo);
    }
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EpsonDouble stampante;
        stampante.impostaFattura(9);
        puntaA(stampante.porta());
        stampante.iniettaSu("4225", {G::sostituita, 0, "4225ABCD"}, caso.lettura);
        const qint64 id = fatturaTipo();
        const RisultatoRt r = emetti(id);
        // The question names the invoice.
        EXPECT_EQ(r, (RisultatoRt{EsitoRt::incerto, kTestoConteggioFattura, std::nullopt,
                                  std::nullopt, DubbioRt::fattura}));
        EXPECT_EQ(stampante.fattura(), 10);  // it is on paper: only the user can say
        EXPECT_EQ(doc(id).statoFiscale, kErrore);
        EXPECT_EQ(doc(id).rtErrore, caso.archiviato);
    }
    // An opening left undone with an empty reply leaves the counter where it was.
    EpsonDouble stampante;
    stampante.impostaFattura(9);
    puntaA(stampante.porta());
    // vuotaInerte answers with an empty reply and does nothing, where vuota carries the command
    // out. That is why the counter must still be 9 further down.
    stampante.iniettaSu("10890100000", {G::vuotaInerte});
    const qint64 id = fatturaTipo();
    const RisultatoRt r = emetti(id);
    EXPECT_EQ(r.esito, EsitoRt::errore);
    EXPECT_TRUE(r.messaggio.startsWith(
        "La stampante fiscale non ha risposto al comando 1089 prima del pagamento: il documento "
        "non è stato emesso. Sulla RT devono essere abilitati i documenti"));
    EXPECT_EQ(stampante.fattura(), 9);
    EXPECT_EQ(doc(id).statoFiscale, kErrore);
    EXPECT_EQ(doc(id).rtNumeroDoc, std::nullopt);
}

// The blocks go from the earliest failure to the latest. In the first three no command reaches the
// printer and the document stays to be printed; in the last one the exchange has already begun.
TEST_F(StampaEpson, aDatabaseFailureBeforeTheFirstByteIsAnErrorNeverUncertain) {
    // Storing the error fails: the answer must still say nothing was printed
    // while nothing reached the printer, and may ask about the paper after.
    bloccaErrori();
    // Because the error could not be stored, the caller gets the database message in place of the
    // real reason, and the document keeps the state it had: it can be issued again with nothing
    // lost.
    const auto nonStampato = [&](qint64 id, const RisultatoRt& r) {
        EXPECT_EQ(r, (RisultatoRt{EsitoRt::errore, "Errore del database: disco pieno", std::nullopt,
                                  std::nullopt}));
        EXPECT_EQ(doc(id).statoFiscale, kDaStampare);
    };
    {
        SCOPED_TRACE("no answer to the reach check");
        puntaA(portaChiusa());
        const qint64 id = scontrinoTipo(std::nullopt);
        nonStampato(id, emetti(id));
    }
    {
        SCOPED_TRACE("the session's connection does not open");
        SoloUnaConnessione una;
        puntaA(una.porta);
        const qint64 id = scontrinoTipo(std::nullopt);
        nonStampato(id, emetti(id));
    }
    puntaA(rt.porta());
    {
        SCOPED_TRACE("the builder refuses");
        const qint64 id = scontrinoTipo(std::nullopt);
        // A discount of 50.00 on a sale of 18.00 makes the total negative, which the builder
        // refuses before anything is sent.
        eseguiSql(db, "UPDATE documenti SET sconto_cent = 5000 WHERE id = ?", {id});
        nonStampato(id, emetti(id));
        // Holds only because the blocks above point at other ports. The block below does send
        // commands to this printer, so it must stay last.
        EXPECT_TRUE(rt.comandi().isEmpty());
    }
    {
        SCOPED_TRACE("the link lost awaiting the last payment");
        // The longer prefix names the cash line, the last payment; "108401" alone would also match
        // other payment lines.
        rt.iniettaSu("108401CONTANTI", {G::chiudi});
        // By now commands have reached the printer, so the result goes to the fixture's other
        // check and not to nonStampato.
        nonRegistrato(emetti(scontrinoTipo(std::nullopt)));
    }
}

// Two failures that belong to the invoice: the opening refused, where the message goes on with how
// to enable documents on the printer, and a counter that reads the same before and after.
TEST_F(StampaEpson, invoiceRefusalsGiveTheDocumentsHintAndACounterThatDidNotMoveIsAFailure) {
    {
        EpsonDouble stampante;
        puntaA(stampante.porta());
        stampante.inietta(9, {G::err});  // 10890100000
        const RisultatoRt r = emetti(fatturaTipo());
        EXPECT_EQ(r.esito, EsitoRt::errore);
        EXPECT_TRUE(r.messaggio.startsWith(
            "La stampante fiscale ha rifiutato il comando 1089 (ERR): il documento non è stato "
            "emesso. Sulla RT devono essere abilitati i documenti: SET 24"));
    }
    {
        EpsonDouble stampante;
        puntaA(stampante.porta());
        // The fixed reply serves both readings, so the service sees 9 before and 9 after although
        // the whole invoice was sent. An equal counter is a failure, not a doubt.
        stampante.rispondi("4225", "42250009" + kZeri19.toLatin1());
        const qint64 id = fatturaTipo();
        const RisultatoRt r = emetti(id);
        EXPECT_EQ(r.esito, EsitoRt::errore);
        EXPECT_EQ(r.messaggio,
                  "La RT non ha chiuso la fattura (numero fermo a 9): il documento non è stato "
                  "emesso, riprova.");
        EXPECT_EQ(doc(id).rtErrore, "Numero fattura non avanzato (9 → 9)");
    }
}

// Each refusal here is decided from the database alone. Comparing the connections as well as the
// commands shows that not even the reach check was made.
TEST_F(StampaEpson, nothingIsSentForADocumentThatIsMissingPrintedOrUnreadable) {
    const qint64 id = scontrinoTipo();
    ASSERT_EQ(emetti(id).esito, EsitoRt::ok);
    // Taken after the valid receipt, so that whatever the refused calls might add stands out in
    // the comparison at the end.
    const qsizetype inviati = rt.comandi().size();
    const int connessioni = rt.connessioni();

    const RisultatoRt ancora = emetti(id);
    EXPECT_EQ(ancora.esito, EsitoRt::errore);
    EXPECT_EQ(ancora.messaggio,
              "Questo documento è già stato emesso o annullato: non viene stampato di nuovo.");
    EXPECT_EQ(emetti(99999), (RisultatoRt{EsitoRt::errore, "Il documento da emettere non esiste.",
                                          std::nullopt, std::nullopt}));

    // Three ways of being unreadable: text that is not JSON, JSON that is not an object, and an
    // object whose field has the wrong type. Each is refused and stored on the invoice, not sent
    // with the customer missing.
    for (const QString& json : {QStringLiteral("non json"), QStringLiteral("[1,2]"),
                                QStringLiteral("{\"ragione_sociale\":12}")}) {
        SCOPED_TRACE(json.toStdString());
        const qint64 f = fatturaTipo(json);
        const RisultatoRt r = emetti(f);
        EXPECT_EQ(r.esito, EsitoRt::errore);
        EXPECT_TRUE(
            r.messaggio.startsWith("I dati del cliente della fattura non sono leggibili ("));
        EXPECT_EQ(doc(f).statoFiscale, kErrore);
        EXPECT_EQ(doc(f).rtErrore, r.messaggio);
    }
    EXPECT_EQ(rt.comandi().size(), inviati);
    EXPECT_EQ(rt.connessioni(), connessioni);
}

TEST_F(StampaEpson, aBuilderRefusalIsStoredWithItsExceptionPrefixAndNothingIsSent) {
    const qint64 id = scontrinoTipo();
    eseguiSql(db, "UPDATE documenti SET sconto_cent = 5000 WHERE id = ?", {id});
    const RisultatoRt r = emetti(id);
    // The amount is the sale less the altered discount: 18.00 - 50.00 = -32.00. The text is the
    // same in the answer and in the database, prefix included.
    const QString atteso =
        "Exception: Totale scontrino negativo (€ -32.00): impossibile emettere la ricevuta "
        "fiscale.";
    EXPECT_EQ(r, (RisultatoRt{EsitoRt::errore, atteso, std::nullopt, std::nullopt}));
    EXPECT_EQ(doc(id).rtErrore, atteso);
    EXPECT_TRUE(rt.comandi().isEmpty());
    EXPECT_TRUE(giornale().isEmpty());
}

// The same document fails twice and is accepted again each time, so an unreachable printer does
// not use up the right to issue it.
TEST_F(StampaEpson, anUnreachablePrinterOrNoAddressLeavesNoJournal) {
    const qint64 id = scontrinoTipo();
    // Nothing listens on this port, so the reach check itself fails and the stored text is the
    // short one, with no detail.
    puntaA(portaChiusa());
    const RisultatoRt r = emetti(id);
    EXPECT_EQ(r.esito, EsitoRt::nonRaggiungibile);
    EXPECT_EQ(r.messaggio,
              "La stampante fiscale (127.0.0.1) non risponde. Controlla che sia accesa e "
              "collegata alla rete, poi riprova.");
    EXPECT_EQ(doc(id).rtErrore, "RT non raggiungibile");

    // Here the reach check passes and the session's connection fails. The message changes, and the
    // stored text gains a colon and the detail of the failure.
    SoloUnaConnessione una;
    puntaA(una.porta);
    const RisultatoRt s = emetti(id);
    EXPECT_EQ(s.esito, EsitoRt::nonRaggiungibile);
    EXPECT_EQ(s.messaggio, "La stampante fiscale (127.0.0.1) non risponde. Riprova tra poco.");
    EXPECT_TRUE(doc(id).rtErrore->startsWith("RT non raggiungibile: "));

    // A new document, because the first already has an error stored and could not show that a
    // missing address leaves the state alone.
    const qint64 altro = scontrinoTipo(std::nullopt);
    // An address made only of spaces counts as no address.
    await(conto.salvaRt("   ", std::nullopt, 9100));
    EXPECT_EQ(emetti(altro), (RisultatoRt{EsitoRt::nonRaggiungibile,
                                          "Imposta l'indirizzo della stampante fiscale nelle "
                                          "Impostazioni.",
                                          std::nullopt, std::nullopt}));
    EXPECT_EQ(doc(altro).statoFiscale, kDaStampare);
    EXPECT_TRUE(giornale().isEmpty());
}

// Both calls start before either is awaited. Exactly one may reach the paper, and the session must
// stay held while either is still running.
TEST_F(StampaEpson, aDoubleTapIssuesOneReceiptAndHoldsTheLockUntilBothEnd) {
    OperatoriRepo operatori{db};
    Sessione sessione{operatori, clock};
    stampa.setSessione(&sessione);
    rt.inietta(4, {G::spezzata});  // a slower exchange, so the two calls overlap
    const qint64 id = scontrinoTipo();
    QFuture<RisultatoRt> primo = stampa.emetti(id);
    QFuture<RisultatoRt> secondo = stampa.emetti(id);
    // Checked with no event loop turn in between: the lock must already be held when the calls
    // return, not when the exchange starts.
    EXPECT_TRUE(sessione.trattenuta());
    EXPECT_EQ(await(primo).esito, EsitoRt::ok);
    EXPECT_EQ(await(secondo).esito, EsitoRt::errore);
    // One step from 6 to 7 is the proof that the second call printed nothing.
    EXPECT_EQ(rt.documento(), 7);
    // The release may come a little after the futures finish, so it is awaited, not read at once.
    EXPECT_TRUE(pumpUntil([&] { return !sessione.trattenuta(); }));
    // sessione lives only in this test while stampa belongs to the fixture, so the pointer must be
    // cleared before the block ends. The checks above are EXPECT, which do not leave the function
    // and skip this line.
    stampa.setSessione(nullptr);
}

// ---- Daily closure ----

TEST_F(StampaEpson, theDailyClosureAnswersTheNewZAndJournalsWithoutDocument) {
    const RisultatoRt r = await(stampa.chiusuraZ());
    EXPECT_EQ(r, (RisultatoRt{EsitoRt::ok, "Chiusura eseguita.", std::nullopt, 42}));
    EXPECT_EQ(rt.z(), 42);
    const QList<RtLog> log = giornale();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1].comando, "300101");
    EXPECT_EQ(log[1].esito, "OK");
    EXPECT_EQ(log[0].documentoId, std::nullopt);
}

TEST_F(StampaEpson, theDailyClosureOutcomeByFailure) {
    // A closure whose reply was empty or lost is decided by the closure
    // counter read again: moved by one it is done, with its number; a
    // closure the printer made is never reported as not done.
    const QString interrotta = QStringLiteral(
        "La comunicazione con la stampante fiscale si è interrotta durante la chiusura. Guarda "
        "la stampante: se il rapporto di chiusura è uscito registralo come eseguito.");
    struct Caso {
        // Positions in a closure: 1 is the counter read before, 2 is 300101 itself, 3 is the
        // counter read again, which is what rilettura breaks.
        const char* nome;
        int comando;
        G guasto;
        EsitoRt esito;
        QString messaggio;
        // Also filled in for the uncertain cases: the number this closure has if it was made, 41 +
        // 1 = 42, which is needed to record it once the user has looked at the paper.
        std::optional<qint64> numeroZ = std::nullopt;
        // A fault on the counter read again after it.
        std::optional<G> rilettura = std::nullopt;
    };
    // The pairs vuota and vuotaInerte, chiudi and chiudiInerte look alike on the wire. Only the
    // counter tells them apart: 42 when the closure was carried out, 41 when it was not.
    const Caso casi[] = {
        {"refused", 2, G::err, EsitoRt::errore,
         "La stampante fiscale ha rifiutato la chiusura (ERR)."},
        {"carried out, its reply empty", 2, G::vuota, EsitoRt::ok, "Chiusura eseguita.", 42},
        {"carried out, the link cut", 2, G::chiudi, EsitoRt::ok, "Chiusura eseguita.", 42},
        {"acknowledged empty, nothing done", 2, G::vuotaInerte, EsitoRt::errore,
         "La stampante fiscale non ha eseguito la chiusura (nessuna risposta): nessuna chiusura "
         "registrata. Riprova."},
        {"the link cut before it was carried out", 2, G::chiudiInerte, EsitoRt::errore,
         "La stampante fiscale non ha eseguito la chiusura (comunicazione interrotta): nessuna "
         "chiusura registrata. Riprova."},
        {"carried out, its reply empty, the link cut reading the counter", 2, G::vuota,
         EsitoRt::incerto, interrotta, 42, G::chiudi},
        // No link broke: only the count was not given.
        {"carried out, its reply empty, the counter then refused", 2, G::vuota, EsitoRt::incerto,
         "La stampante fiscale non ha dato il contatore che dice se la chiusura è stata "
         "eseguita. Guarda la stampante: se il rapporto di chiusura è uscito registralo come "
         "eseguito.",
         42, G::err},
        {"the link cut at once", 1, G::chiudi, EsitoRt::nonRaggiungibile,
         "La stampante fiscale non risponde. Nessuna chiusura eseguita."},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EpsonDouble stampante;
        stampante.impostaZ(41);
        puntaA(stampante.porta());
        stampante.inietta(caso.comando, {caso.guasto});
        // Position 3 exists only when the reply to the closure was lost and the counter is read
        // again, so it is set only for the cases that get there.
        if (caso.rilettura) stampante.inietta(3, {*caso.rilettura});
        const RisultatoRt r = await(stampa.chiusuraZ());
        EXPECT_EQ(r.esito, caso.esito);
        EXPECT_EQ(r.messaggio, caso.messaggio);
        EXPECT_EQ(r.numeroZ, caso.numeroZ);
        // Done on the printer exactly when reported done, or asked.
        if (r.esito != EsitoRt::incerto) {
            EXPECT_EQ(stampante.z(), r.esito == EsitoRt::ok ? 42 : 41);
        }
    }
    // With no printer at all the closure stops at the reach check, and the message gives the
    // address.
    puntaA(portaChiusa());
    EXPECT_EQ(await(stampa.chiusuraZ()).messaggio,
              "La stampante fiscale (127.0.0.1) non risponde.");
}

TEST_F(StampaEpson, aDailyClosureWhoseCounterBeforeIsNotGivenSendsNoZ) {
    // Without the closure count before it, the Z's number would come from
    // the counter after it alone: the close stops before "300101".
    const struct {
        // The "too short" reply ends in 41 like a good one but has 13 characters instead of 28. A
        // number cut out of it would look right, so the length has to be respected too.
        const char* nome;
        EpsonDouble::Iniezione guasto;
        QString detta;
    } casi[] = {
        {"refused", {G::err}, "ERR"},
        {"empty", {G::vuota}, "nessuna risposta"},
        {"too short", {G::sostituita, 0, "2050270000041"}, "2050270000041"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EpsonDouble stampante;
        stampante.impostaZ(41);
        puntaA(stampante.porta());
        stampante.inietta(1, caso.guasto);
        EXPECT_EQ(
            await(stampa.chiusuraZ()),
            (RisultatoRt{EsitoRt::errore,
                         "La stampante fiscale non ha dato il contatore delle chiusure "
                         "(20502700 → " +
                             caso.detta + "): la chiusura non è stata eseguita. Riprova tra poco.",
                         std::nullopt, std::nullopt}));
        // The absence of 300101 means something only once the double has finished receiving.
        ASSERT_TRUE(stampante.attendiFine());
        EXPECT_FALSE(stampante.comandi().contains("300101"));
        EXPECT_EQ(stampante.z(), 41);
    }
    // No Z in the journal either: nothing for a later start to take as a
    // close made and lost.
    for (const RtLog& riga : giornale()) EXPECT_NE(riga.comando, "300101");
}

// Without its table the address cannot be read, so no connection is opened. Nothing can have been
// printed, and asking the user about the paper would be wrong.
TEST_F(StampaEpson, aDailyClosureThatCannotReadTheAddressIsAnErrorNotAQuestion) {
    eseguiSql(db, "DROP TABLE azienda");
    const RisultatoRt r = await(stampa.chiusuraZ());
    EXPECT_EQ(r.esito, EsitoRt::errore);
    EXPECT_TRUE(r.messaggio.startsWith("Errore del database: ")) << r.messaggio.toStdString();
    EXPECT_EQ(rt.connessioni(), 0);
}

// ---- Voids ----

struct AnnulloEpson : StampaEpson {
    qint64 id = 0;
    const QDateTime data{QDate(2026, 6, 1), QTime(14, 3, 7), Qt::LocalTime};
    qsizetype prima = 0;

    AnnulloEpson() {
        id = scontrinoTipo();
        // An EXPECT because the ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_EQ(emetti(id).esito, EsitoRt::ok);
        prima = rt.comandi().size();
    }
    // The defaults are the numbers the receipt was given; a test passes others only to have them
    // refused or limited.
    RisultatoRt annulla(qint64 z = 42, qint64 numero = 7) {
        return await(stampa.annulla(id, z, data, numero, true));
    }
    // Leaves out the commands of the receipt issued in the constructor, so position 0 is the first
    // command of the void.
    QStringList inviati() const { return rt.comandi().mid(prima); }
};

TEST_F(AnnulloEpson, aConfirmedVoidIsRecordedWithTheNewZAndEveryCommandJournaled) {
    const RisultatoRt r = annulla();
    EXPECT_EQ(r, (RisultatoRt{EsitoRt::ok, "Scontrino annullato.", std::nullopt, 42}));
    // The two commands that name the receipt order its numbers differently. 92052 takes the
    // serial, the date 01062026, then receipt 0007 and closure 0042; the void line has closure
    // 0042 first and then receipt 0007. The final 20502700 supplies the closure the void itself
    // belongs to.
    const QStringList attesi = {
        "108801",
        "4014680",
        "113801",
        "321701",
        "92052" + EpsonDouble::seriale + "0106202600070042",
        "10780110101" + QString("VOID 0042 0007 01062026 89967012345").leftJustified(46),
        "20502700",
    };
    EXPECT_EQ(inviati(), attesi);
    EXPECT_TRUE(rt.annullato(42, 7));
    EXPECT_EQ(doc(id).statoFiscale, kAnnullato);
    const QList<RtLog> log = giornale(id);
    ASSERT_GE(log.size(), attesi.size());
    // The journal of this document begins with the rows of its issue, so the void is compared with
    // the last rows, counted back from the end.
    for (qsizetype i = 0; i < attesi.size(); ++i)
        EXPECT_EQ(log[log.size() - attesi.size() + i].comando, attesi[i]);
    // The void is also a document of its own, pointing at the one it voids. Exactly one may exist,
    // with the closure number the printer gave.
    const auto annulli = sql([&](Conn& c) {
        const Documenti& d = db.documenti();
        return d.select().where(d.documentoRifId.equals(id)).get(c);
    });
    ASSERT_EQ(annulli.size(), 1);
    EXPECT_EQ(annulli[0].rtNumeroZ, 42);
}

TEST_F(AnnulloEpson, numbersBeyondFourDigitsAreSentAs9999NeverWrapped) {
    // 2^32 + 42 and 2^32 + 7: cut to 32 bits they would read 42 and 7.
    // The printer holds receipt 9999 of closure 9999.
    rt.impostaZ(9999);
    EXPECT_EQ(annulla(4294967338LL, 4294967303LL).esito, EsitoRt::ok);
    // Position 4 is the 92052 check: after the date come 9999 for the receipt and 9999 for the
    // closure. value() gives an empty text if the list is shorter, so the comparison fails without
    // stopping the run.
    EXPECT_EQ(inviati().value(4), "92052" + EpsonDouble::seriale + "0106202699999999");
    EXPECT_TRUE(rt.annullato(9999, 9999));
    // The receipt with the small numbers must be untouched: cutting the values down would have
    // voided this one instead.
    EXPECT_FALSE(rt.annullato(42, 7));
}

// In each case the flow must stop at a given command, and the receipt must stay as issued. The
// cases share the same document, which works only because none of them records a void.
TEST_F(AnnulloEpson, theChecksRepliesDecideTheMessageAndNothingIsRecorded) {
    struct Caso {
        const char* nome;
        std::vector<std::pair<QString, QByteArray>> script;
        QString messaggio;
        QString ultimo;  // the last command sent
    };
    // A refused 4014680 does not stop the void, but it is remembered: the same "107800" to the
    // void line then gives a different message. In both cases 108801 follows the void line and the
    // closure counter is not read.
    const std::vector<Caso> casi = {
        {"already voided",
         {{"92052", "92054"}},
         "Non si può annullare: il documento è già annullato.",
         "92052"},
        {"not found", {{"92052", "92052"}}, kTestoNonTrova, "92052"},
        {"unreadable serial",
         {{"113801", "11380"}},
         "Non riesco a leggere la matricola della stampante fiscale: nessun annullo fatto.",
         "321701"},
        {"not done after a valid probe", {{"10780110101", "107800"}}, kTestoNonTrova, "108801"},
        {"not done after a refused probe",
         {{"10780110101", "107800"}, {"4014680", "ERR"}},
         "La stampante fiscale non ha fatto l'annullo (numeri o data sbagliati, oppure non "
         "accetta l'annullo automatico).",
         "108801"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        EpsonDouble stampante;
        puntaA(stampante.porta());
        for (const auto& [p, t] : caso.script) stampante.rispondi(p, t);
        const RisultatoRt r = await(stampa.annulla(id, 42, data, 7, true));
        EXPECT_EQ(r.esito, EsitoRt::errore);
        EXPECT_EQ(r.messaggio, caso.messaggio);
        // The last command shows where the flow stopped. With an unreadable serial it is 321701,
        // so neither the check 92052 nor the void line was sent.
        EXPECT_TRUE(stampante.comandi().last().startsWith(caso.ultimo));
        EXPECT_EQ(doc(id).statoFiscale, kStampato);
    }
}

TEST_F(AnnulloEpson, argumentsAndTheDocumentAreCheckedBeforeAnyContact) {
    const int connessioni = rt.connessioni();
    const QString servono =
        "Servono il numero della chiusura e quello dello scontrino (li trovi sullo scontrino).";
    // Zero is refused for either number, before the document is looked at.
    EXPECT_EQ(annulla(0, 7).messaggio, servono);
    EXPECT_EQ(annulla(42, 0).messaggio, servono);
    const qint64 nonStampato = scontrinoTipo(std::nullopt);
    // A document not yet printed and one that does not exist get the same answer. The loop
    // variable hides the helper doc() in this block.
    for (const qint64 doc : {nonStampato, qint64(99999)}) {
        const RisultatoRt r = await(stampa.annulla(doc, 42, data, 7, false));
        EXPECT_EQ(r.esito, EsitoRt::errore);
        EXPECT_EQ(r.messaggio, "Si annullano solo gli scontrini emessi.");
    }
    EXPECT_EQ(rt.connessioni(), connessioni);
}

TEST_F(AnnulloEpson,
       aBrokenSessionIsUnreachableBeforeItOpensAFailureBeforeTheVoidLineAndUncertainAfter) {
    {
        SoloUnaConnessione una;
        puntaA(una.porta);
        const RisultatoRt r = annulla();
        EXPECT_EQ(r.esito, EsitoRt::nonRaggiungibile);
        EXPECT_EQ(r.messaggio,
                  "La stampante fiscale (127.0.0.1) non risponde. Nessun annullo fatto.");
    }
    {
        EpsonDouble stampante;
        puntaA(stampante.porta());
        // Any failure up to the 5th command comes before the void line, so nothing can have been
        // voided and it is a plain error.
        stampante.inietta(3, {G::silenzio});  // 113801
        const RisultatoRt r = annulla();
        EXPECT_EQ(r.esito, EsitoRt::errore);
        EXPECT_TRUE(r.messaggio.startsWith(
            "La comunicazione con la stampante fiscale si è interrotta prima dell'annullo ("));
    }
    // A cut and a silence look the same from here: the void line, the 6th command, went out and
    // may have been carried out. The receipt stays as issued until someone has looked at the
    // paper.
    for (const G guasto : {G::chiudi, G::silenzio}) {
        EpsonDouble stampante;
        puntaA(stampante.porta());
        stampante.inietta(6, {guasto});  // the void line
        const RisultatoRt r = annulla();
        EXPECT_EQ(r.esito, EsitoRt::incerto);
        EXPECT_TRUE(r.messaggio.startsWith(
            "La comunicazione con la stampante fiscale si è interrotta durante l'annullo ("));
        // The detail of the link error stands between the brackets, so only the text on either
        // side of it is compared.
        EXPECT_TRUE(r.messaggio.endsWith("). Guarda se è uscito il documento di annullo."));
        EXPECT_EQ(doc(id).statoFiscale, kStampato);
    }
}

TEST_F(AnnulloEpson, anEmptyReplyToTheVoidLineIsAQuestionNotARefusal) {
    // The printer did the void but its reply came empty.
    rt.iniettaSu("10780110101", {G::vuota});
    const RisultatoRt r = annulla();
    EXPECT_EQ(r, (RisultatoRt{EsitoRt::incerto,
                              "La stampante fiscale non ha risposto all'annullo. Guarda se è "
                              "uscito il documento di annullo.",
                              std::nullopt, std::nullopt}));
    EXPECT_TRUE(rt.annullato(42, 7));
    // The void line is the last command: after an empty reply the service asks, and does not go on
    // to read the closure counter.
    EXPECT_TRUE(inviati().last().startsWith("10780110101VOID "));
    EXPECT_EQ(doc(id).statoFiscale, kStampato);  // recorded only on the user's word
}

// ---- Maintenance ----

TEST_F(StampaEpson, theConnectionTestAsksForTheStatusAndJournalsIt) {
    // The reply to 321701 is shown to the user as it came, after the printer model.
    EXPECT_EQ(await(stampa.provaCollegamento()), "Collegata (EPSON): 3217010123456789");
    const QList<RtLog> log = giornale();
    ASSERT_EQ(log.size(), 1);
    EXPECT_THAT(righe(log),
                ::testing::ElementsAre(RigaGiornale("321701", "3217010123456789", "OK")));

    // The double counts commands across connections: the first test was number 1, so the fault
    // falls on the command of the second.
    rt.inietta(2, {G::silenzio});
    EXPECT_EQ(await(stampa.provaCollegamento()),
              "La stampante ha risposto con un errore: ERR_TIMEOUT (modello impostato: EPSON)");
    // A test that got no reply is journaled too, with its outcome as an error.
    EXPECT_EQ(giornale().last().esito, "ERRORE");

    // Kept in a variable because the message must name the same port the service was pointed at.
    const quint16 chiusa = portaChiusa();
    puntaA(chiusa);
    EXPECT_EQ(await(stampa.provaCollegamento()),
              QString("Nessuna risposta da 127.0.0.1:%1. Controlla che sia accesa e in rete.")
                  .arg(chiusa));
}

// The printer model is checked before any contact, so these calls answer at once and the
// connection count stays at zero.
TEST_F(StampaEpson, customOnlyMaintenanceAnswersItsMessageWithoutContact) {
    const QString soloCustom = "Data e ora da qui ci sono solo per le RT CUSTOM.";
    EXPECT_EQ(await(stampa.leggiDataOra()).errore, soloCustom);
    EXPECT_EQ(await(stampa.impostaDataOra(QDateTime(QDate(2026, 6, 1), QTime(9, 5)))), soloCustom);
    EXPECT_EQ(await(stampa.fuoriServizio("00600", "memoria piena", 1)),
              "La segnalazione di fuori servizio da qui c'è solo per le RT CUSTOM.");
    // The totals have no message to give, so the answer is an empty value.
    EXPECT_EQ(await(stampa.totaliGiornalieri()), std::nullopt);
    EXPECT_EQ(rt.connessioni(), 0);

    // From here on the address is missing, and the functions that would need the printer answer
    // with that, even those meant only for the other model.
    await(conto.salvaRt("", std::nullopt, 9100));
    const QString senza = "Indirizzo della stampante fiscale non impostato.";
    EXPECT_EQ(await(stampa.provaCollegamento()), senza);
    EXPECT_EQ(await(stampa.leggiDataOra()).errore, senza);
    // The event is checked before the address is even read.
    EXPECT_EQ(await(stampa.fuoriServizio("00600", "x", 0)),
              "Tipo evento: fuori servizio, disattivazione o dismissione.");
    // The kind of event is valid here and the code is not, so each of the two checks is seen on
    // its own.
    EXPECT_EQ(await(stampa.fuoriServizio("00602", "x", 1)),
              "Codice evento: 00600 memoria esaurita o 00601 altro.");
    EXPECT_TRUE(giornale().isEmpty());
}

TEST_F(StampaEpson, noStatementReadsTheHistoryWhole) {
    // Built before the first operation, since it can only report on statements run after it.
    PianiRegistrati piani;
    // The receipt, its void and the closure run one after the other, so the statements of all
    // three are among those examined.
    const qint64 id = scontrinoTipo();
    ASSERT_EQ(emetti(id).esito, EsitoRt::ok);
    ASSERT_EQ(
        await(stampa.annulla(id, 42, QDateTime(QDate(2026, 6, 1), QTime(14, 3)), 7, true)).esito,
        EsitoRt::ok);
    ASSERT_EQ(await(stampa.chiusuraZ()).esito, EsitoRt::ok);
    // Recording stops before the list is read. Comparing it with an empty list, not just testing
    // that it is empty, makes a failure show the statements themselves.
    piani.ferma();
    EXPECT_EQ(piani.letture(), QStringList());
}

}  // namespace
}  // namespace tavolex::test
