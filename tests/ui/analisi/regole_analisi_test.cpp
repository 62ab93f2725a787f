// The day-close box's rules and the dashboard's arithmetic, apart from any widget.
#include <gtest/gtest.h>

#include "screens/analisi/analisi_screen.h"
#include "screens/analisi/geometria_barre.h"
#include "screens/analisi/pezzi_analisi.h"
#include "screens/analisi/regole_chiusura.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::ui::analisi_screen;
using namespace tavolex::esiti;

namespace {

// Builds the program's side of a close from the figures the rules read; amounts are in cents and
// whatever is not set keeps its default. The arguments are positional and alike in type, so their
// order matters: `stato(0, 0, 2, 1, 0)` is a zero total, no voids, two documents not issued, one
// open bill and no documents. The default of ten documents keeps the "nothing to close" warning
// out of the cases that are not about it.
StatoChiusura stato(qint64 totale, qint64 annulli = 0, qint64 nonEmessi = 0, qint64 conti = 0,
                    qint64 documenti = 10) {
    StatoChiusura s;
    s.documenti = documenti;
    s.totaleCent = totale;
    s.annulliCent = annulli;
    s.nonEmessi = nonEmessi;
    s.contiAperti = conti;
    return s;
}

// The printer's side: ten documents, as in `stato`'s default, and the total under test. It returns
// an optional so that it fits the same table column as `std::nullopt`, which stands for a printer
// that was not read.
std::optional<TotaliRt> rt(qint64 totale) {
    return TotaliRt{10, totale};
}

}  // namespace

// Two separate ways to agree: the printer's total equals the program's, or it equals the program's
// plus the voided receipts. The second counts only with voids above zero, so no case of the table
// satisfies both.
TEST(RegoleChiusura, MatchingDirectlyOrThroughVoids) {
    struct Caso {
        const char* nome;
        StatoChiusura stato;
        std::optional<TotaliRt> totali;
        bool diretti;
        bool annulli;
    };
    // The void cases turn on one sum: 100000 + 5000 = 105000 matches, while 104000 is 1000 cents
    // short and does not. With voids of -100 the sum would give exactly 99900, so that case fails
    // if the sign of the voids is not checked first.
    const Caso casi[] = {
        {"no reading", stato(100000), std::nullopt, false, false},
        {"equal", stato(100000), rt(100000), true, false},
        {"equal with voids too", stato(100000, 5000), rt(100000), true, false},
        {"the printer counts the voids", stato(100000, 5000), rt(105000), false, true},
        {"voids that do not explain it", stato(100000, 5000), rt(104000), false, false},
        {"no voids, less on the printer", stato(100000), rt(99000), false, false},
        {"zero voids never match through voids", stato(100000, 0), rt(100000 + 0), true, false},
        {"negative voids are no voids", stato(100000, -100), rt(99900), false, false},
    };
    for (const Caso& c : casi) {
        // The checks below do not stop at a failure, so the trace names the row that each failed
        // one belongs to.
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(coincidonoDiretti(c.stato, c.totali), c.diretti);
        EXPECT_EQ(coincidonoConAnnulli(c.stato, c.totali), c.annulli);
        // The general answer is tied to the two specific ones instead of having its own column:
        // with no reading both are false, and so is this.
        EXPECT_EQ(coincidono(c.stato, c.totali), c.diretti || c.annulli);
    }
}

// The box has room for one status line, so the order of the rules decides what the cashier sees:
// documents not issued hide any comparison of totals, and the comparison needs a reading.
TEST(RegoleChiusura, OneStatusLineTheFirstThatApplies) {
    using T = RigaStato::Tipo;
    struct Caso {
        const char* nome;
        StatoChiusura stato;
        std::optional<TotaliRt> totali;
        // `std::nullopt` means that no line is shown at all, which is different from a line with
        // empty text.
        std::optional<RigaStato> riga;
    };
    // The second case also has totals that differ (99000 against 100000), which proves the order:
    // the two documents not issued win. In the voids case the amount in the text is the voids'
    // own, 5000 cents shown as 50,00 €, not the difference from some other figure.
    const Caso casi[] = {
        {"nothing read, nothing pending", stato(100000), std::nullopt, std::nullopt},
        {"documents not issued come first", stato(100000, 0, 2), rt(99000),
         RigaStato{T::nonEmessi, "2 documenti non emessi"}},
        {"not matching", stato(100000), rt(99000),
         RigaStato{T::diversi, "I totali non coincidono"}},
        {"through voids", stato(100000, 5000), rt(105000),
         RigaStato{T::conAnnulli,
                   "I totali coincidono: la stampante conta anche gli scontrini annullati "
                   "(50,00 €)"}},
        {"matching", stato(100000), rt(100000),
         RigaStato{T::coincidono, "I totali coincidono · 0 documenti da stampare"}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(rigaStato(c.stato, c.totali), c.riga);
    }
    // The texts are left empty because the kind alone decides whether the line is a warning.
    // Agreement through voids is explained to the cashier but does not warn.
    EXPECT_TRUE(RigaStato({T::nonEmessi, {}}).avviso());
    EXPECT_TRUE(RigaStato({T::diversi, {}}).avviso());
    EXPECT_FALSE(RigaStato({T::conAnnulli, {}}).avviso());
    EXPECT_FALSE(RigaStato({T::coincidono, {}}).avviso());
}

TEST(RegoleChiusura, OpenBillsLine) {
    // Zero gives no line instead of "0 conti"; one and more than one need different Italian
    // wording, hence the three checks.
    EXPECT_EQ(rigaContiAperti(stato(0, 0, 0, 0)), std::nullopt);
    EXPECT_EQ(rigaContiAperti(stato(0, 0, 0, 1)), QStringLiteral("1 conto ancora aperto"));
    EXPECT_EQ(rigaContiAperti(stato(0, 0, 0, 3)), QStringLiteral("3 conti ancora aperti"));
}

// Unlike the status line, the confirmation lists everything that applies, in a fixed order:
// documents not issued, open bills, a different total, nothing to close.
TEST(RegoleChiusura, WarningsOfTheConfirmationInOrder) {
    struct Caso {
        const char* nome;
        StatoChiusura stato;
        std::optional<TotaliRt> totali;
        QStringList avvisi;
    };
    // In "all four" the program has 0 cents and the printer 500, so the total warning appears
    // beside the one about an empty close. A total that voids explain (105000 = 100000 + 5000) and
    // a printer not read both leave the total warning out.
    const Caso casi[] = {
        {"nothing to say", stato(100000), rt(100000), {}},
        {"through voids: no total warning", stato(100000, 5000), rt(105000), {}},
        {"printer not read: no total warning", stato(100000), std::nullopt, {}},
        {"all four",
         stato(0, 0, 2, 1, 0),
         rt(500),
         {"2 documenti non emessi non entrano nella chiusura.", "Un conto è ancora aperto.",
          "Il totale della stampante (5,00 €) è diverso da quello di TAVOLEX Zelto (0,00 €).",
          "Nessun documento da chiudere: la chiusura sarà a zero."}},
        {"a different total",
         stato(100000),
         rt(99000),
         {"Il totale della stampante (990,00 €) è diverso da quello di TAVOLEX Zelto "
          "(1.000,00 €)."}},
        {"several open bills",
         stato(100000, 0, 0, 4),
         std::nullopt,
         {"4 conti sono ancora aperti."}},
        {"one document not issued",
         stato(100000, 0, 1),
         std::nullopt,
         {"1 documento non emesso non entra nella chiusura."}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Whole lists are compared, so a missing warning, an extra one or a changed order fails as
        // well as a changed text.
        EXPECT_EQ(avvisiChiusura(c.stato, c.totali), c.avvisi);
    }
}

// With a total read from the printer, what the close will do about leftovers is joined to the
// warning on the difference, since they may be its cause. Here 3100 against 2600 gives one
// sentence with both the receipt to void and the pending document.
TEST(RegoleChiusura, TheConfirmationSaysWhatTheCloseSettlesOnThePrinterFirst) {
    // A document left in suspense that the printer proves printed enters
    // this close, or is voided when its bill now sells otherwise; a receipt
    // no bill holds (a partial) is voided by the close,
    // which then stores the total read after it.
    EXPECT_EQ(avvisiChiusura(stato(2600, 0, 1), rt(3100),
                             SospesiRt{.documenti = 1, .daAnnullare = 1, .contati = 1}),
              (QStringList{"1 documento non emesso non entra nella chiusura.",
                           "Prima della chiusura controllo sulla stampante 1 documento rimasto in "
                           "sospeso: se è uscito lo registro in questa chiusura, o lo "
                           "annullo se il suo conto ora è diverso.",
                           "Il totale della stampante (31,00 €) è diverso da quello di TAVOLEX "
                           "Zelto (26,00 €): prima della chiusura annullo io lo scontrino rimasto "
                           "sulla stampante che nessun conto registra, e registro il totale che "
                           "la stampante dà subito prima della chiusura; la stampante conta anche "
                           "il documento rimasto in sospeso, se è uscito."}));
    // A pending document alone: the difference says where it may come from.
    EXPECT_EQ(avvisiChiusura(stato(2600), rt(4100), SospesiRt{.documenti = 2, .contati = 2})
                  .value(1),
              "Il totale della stampante (41,00 €) è diverso da quello di TAVOLEX Zelto "
              "(26,00 €): la stampante conta anche i documenti rimasti in sospeso usciti.");
    // Without a reading there is no difference to explain, so the promise to void the leftover
    // receipts becomes a warning of its own after the one on pending documents. Two of each also
    // exercise the plural wording.
    EXPECT_EQ(avvisiChiusura(stato(2600), std::nullopt,
                             SospesiRt{.documenti = 2, .daAnnullare = 2, .contati = 2}),
              (QStringList{"Prima della chiusura controllo sulla stampante 2 documenti rimasti in "
                           "sospeso: quelli usciti li registro in questa chiusura, o "
                           "li annullo se il loro conto ora è diverso.",
                           "Prima della chiusura annullo io gli scontrini rimasti sulla stampante "
                           "che nessun conto registra."}));
}

TEST(RegoleChiusura, TheConfirmationPromisesOnlyWhatTheCloseDoes) {
    // Fixes the program's side at 2600 cents with ten documents, nothing unissued and no open
    // bill, so each warning checked here comes from the pending documents or from the printer's
    // total.
    const auto avvisi = [](const SospesiRt& sospesi, std::optional<TotaliRt> totali = {}) {
        return avvisiChiusura(stato(2600), totali, sospesi);
    };
    // An invoice is never voided, whatever its bill sells now.
    EXPECT_EQ(avvisi({.documenti = 1, .fatture = 1, .contati = 1}),
              QStringList{"Prima della chiusura controllo sulla stampante 1 documento rimasto in "
                          "sospeso: se è uscito lo registro in questa chiusura."});
    // One of the two is an invoice, so at most one receipt can be voided: the text turns to the
    // singular "lo scontrino" and says that the invoice is excluded.
    EXPECT_EQ(avvisi({.documenti = 2, .fatture = 1, .contati = 2}),
              QStringList{"Prima della chiusura controllo sulla stampante 2 documenti rimasti in "
                          "sospeso: quelli usciti li registro in questa chiusura, o annullo lo "
                          "scontrino il cui conto ora è diverso (una fattura no)."});
    // A whole body the counters prove is recorded, never voided.
    EXPECT_EQ(avvisi({.registrati = 1, .contati = 1}),
              QStringList{"Prima della chiusura registro 1 documento rimasto in sospeso che la "
                          "stampante prova uscito: entra in questa chiusura."});
    // One of an earlier closure goes there; the printer does not count it.
    EXPECT_EQ(avvisi({.registrati = 1, .chiusurePrecedenti = {42}}, rt(4100)),
              (QStringList{"Prima della chiusura registro 1 documento rimasto in sospeso che la "
                           "stampante prova uscito: entra nella chiusura n. 42.",
                           "Il totale della stampante (41,00 €) è diverso da quello di TAVOLEX "
                           "Zelto (26,00 €)."}));
    // When a pending document may belong to an earlier closure, the text cannot promise this one:
    // it names both candidates and leaves the choice to the check on the printer.
    EXPECT_EQ(avvisi({.documenti = 1, .contati = 1, .chiusurePrecedenti = {42}}),
              QStringList{"Prima della chiusura controllo sulla stampante 1 documento rimasto in "
                          "sospeso: se è uscito lo registro nella chiusura in cui è uscito "
                          "(questa o la n. 42), o lo annullo se il suo conto ora è diverso."});
    // Each document is named where it is known: what may be dropped leaves
    // its bill owing it.
    EXPECT_EQ(avvisi({.documenti = 1,
                      .fatture = 1,
                      .contati = 1,
                      .nomiDocumenti = {"la fattura di Rossi Srl del tavolo 7 (38,00 €)"}}),
              QStringList{"Prima della chiusura controllo sulla stampante 1 documento rimasto in "
                          "sospeso, la fattura di Rossi Srl del tavolo 7 (38,00 €): se è uscito lo "
                          "registro in questa chiusura, altrimenti il suo conto va ancora "
                          "emesso."});
    // Two names are joined by "e" and set off by commas, and the verbs around them turn plural.
    // The documents are already proven here, so the text has no "if it came out" condition.
    EXPECT_EQ(avvisi({.registrati = 2,
                      .contati = 2,
                      .nomiRegistrati = {"lo scontrino n. 7 del tavolo 2 (11,25 €)",
                                         "la fattura di Bianchi Spa di un conto al banco (9,00 €)"}}),
              QStringList{"Prima della chiusura registro 2 documenti rimasti in sospeso, lo "
                          "scontrino n. 7 del tavolo 2 (11,25 €) e la fattura di Bianchi Spa di un "
                          "conto al banco (9,00 €), che la stampante prova usciti: entrano in "
                          "questa chiusura."});
    // An invoice with amounts unlike its bill's has no automatic way out, since it cannot be
    // voided. The confirmation therefore announces that the close will stop, instead of promising
    // to settle it.
    EXPECT_EQ(avvisi({.fattureDiverse = 1}),
              QStringList{"Sulla stampante è uscita una fattura di un tentativo precedente con "
                          "importi diversi dal suo conto di ora: una fattura non si annulla, e la "
                          "chiusura si fermerà per farla controllare."});
}

TEST(RegoleChiusura, TotalsThatDifferAfterAZNoRecordHoldsSayWhy) {
    // The printer counts only since a Z no record holds yet: made at its
    // keys (its number read), or one this program sent and never recorded.
    // Its documents go into that Z's own record, made before the close.
    const ChiusuraPersa aiTasti{0, 42, std::nullopt, true, std::nullopt};
    // A first value other than 0 marks a close sent by the program, against 0 for one made at the
    // printer's keys; the second value is its number, and the fourth says whether the counters
    // prove it.
    const ChiusuraPersa inviata{7, 43, 2600, true, std::nullopt};
    // Neither numbered nor proven: the text can only call it "una chiusura precedente" and say
    // that the cashier will be asked.
    const ChiusuraPersa ignota{9, std::nullopt, std::nullopt, false, std::nullopt};
    struct Caso {
        const char* nome;
        QList<ChiusuraPersa> perse;
        const char* riga;
        const char* avviso;
    };
    // Proven closes change both texts, unproven ones only the confirmation: the box keeps its
    // plain line for them. When both kinds are present the proven one comes first, then the
    // question, joined by a semicolon. With two proven closes the words about the keys drop out,
    // because only one of them was made there, and the numbers are listed together as "42 e 43".
    const Caso casi[] = {
        {"none", {}, "I totali non coincidono",
         "Il totale della stampante (0,00 €) è diverso da quello di TAVOLEX Zelto (26,00 €)."},
        // One only the cashier can tell is asked about, never asserted.
        {"one nothing numbers", {ignota}, "I totali non coincidono",
         "Il totale della stampante (0,00 €) è diverso da quello di TAVOLEX Zelto (26,00 €): una "
         "chiusura precedente è stata inviata alla stampante ma nessun contatore prova che sia "
         "stata fatta: prima di questa chiusura te lo chiedo."},
        {"one sent, numbered, unproven",
         {ChiusuraPersa{9, 43, std::nullopt, false, std::nullopt}},
         "I totali non coincidono",
         "Il totale della stampante (0,00 €) è diverso da quello di TAVOLEX Zelto (26,00 €): la "
         "chiusura n. 43 è stata inviata alla stampante ma nessun contatore prova che sia stata "
         "fatta: prima di questa chiusura te lo chiedo."},
        {"one at the keys, one unproven",
         {aiTasti, ignota},
         "I totali non coincidono: la stampante ha fatto la chiusura n. 42 dai suoi tasti e "
         "conta solo da lì",
         "Il totale della stampante (0,00 €) è diverso da quello di TAVOLEX Zelto (26,00 €): la "
         "stampante ha fatto la chiusura n. 42 dai suoi tasti e conta solo da lì; prima di questa "
         "chiusura la registro con i suoi documenti; una chiusura precedente è stata inviata alla "
         "stampante ma nessun contatore prova che sia stata fatta: prima di questa chiusura te lo "
         "chiedo."},
        {"one at the keys",
         {aiTasti},
         "I totali non coincidono: la stampante ha fatto la chiusura n. 42 dai suoi tasti e "
         "conta solo da lì",
         "Il totale della stampante (0,00 €) è diverso da quello di TAVOLEX Zelto (26,00 €): la "
         "stampante ha fatto la chiusura n. 42 dai suoi tasti e conta solo da lì; prima di questa "
         "chiusura la registro con i suoi documenti."},
        {"two, one sent",
         {aiTasti, inviata},
         "I totali non coincidono: la stampante ha fatto le chiusure n. 42 e 43 e conta solo da lì",
         "Il totale della stampante (0,00 €) è diverso da quello di TAVOLEX Zelto (26,00 €): la "
         "stampante ha fatto le chiusure n. 42 e 43 e conta solo da lì; prima di questa chiusura "
         "le registro, ognuna con i suoi documenti."},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const auto riga = rigaStato(stato(2600), rt(0), c.perse);
        // Stops the test here if there is no line, because the next checks read through the
        // optional.
        ASSERT_TRUE(riga.has_value());
        // Whatever the explanation, the kind stays "different", so the line remains a warning;
        // only its text grows.
        EXPECT_EQ(riga->tipo, RigaStato::Tipo::diversi);
        EXPECT_EQ(riga->testo, QString::fromUtf8(c.riga));
        // The list holds exactly one entry: the reason is appended to the warning on the total and
        // does not become a second warning.
        EXPECT_EQ(avvisiChiusura(stato(2600), rt(0), {}, c.perse), QStringList{c.avviso});
    }
    // A printer that gives no totals (the Epson) still shows a Z at its
    // keys by its counter, in the box and the confirmation.
    const auto senzaTotali = rigaStato(stato(2600), std::nullopt, {aiTasti});
    ASSERT_TRUE(senzaTotali.has_value());
    EXPECT_TRUE(senzaTotali->avviso());
    EXPECT_EQ(senzaTotali->testo,
              "La stampante ha fatto la chiusura n. 42 dai suoi tasti, non ancora registrata");
    // With no totals there is no warning to append to, so the close at the keys gets a sentence of
    // its own.
    EXPECT_EQ(avvisiChiusura(stato(2600), std::nullopt, {}, {aiTasti}),
              QStringList{"La stampante ha fatto la chiusura n. 42 dai suoi tasti: prima di "
                          "questa chiusura la registro con i suoi documenti."});
    // An unproven close gives the box nothing certain to say, so without totals no line is shown.
    EXPECT_EQ(rigaStato(stato(2600), std::nullopt, {ignota}), std::nullopt);
    // Totals that match what this close takes still show it: its own
    // record takes its documents first.
    EXPECT_EQ(rigaStato(stato(2600), rt(2600), {aiTasti})->testo,
              "La stampante ha fatto la chiusura n. 42 dai suoi tasti, non ancora registrata");
    // Matching totals keep their ordinary line when the earlier close is unproven; a proven one,
    // checked just above, replaces it.
    EXPECT_EQ(rigaStato(stato(2600), rt(2600), {ignota})->testo,
              "I totali coincidono · 0 documenti da stampare");
    // Entry 0 is the check on the pending document, so the total is entry 1. It carries both
    // possible causes, the earlier close first and the pending document after it.
    EXPECT_EQ(avvisiChiusura(stato(2600), rt(0), SospesiRt{.documenti = 1, .contati = 1}, {aiTasti})
                  .value(1),
              "Il totale della stampante (0,00 €) è diverso da quello di TAVOLEX Zelto (26,00 €): "
              "la stampante ha fatto la chiusura n. 42 dai suoi tasti e conta solo da lì; prima "
              "di questa chiusura la registro con i suoi documenti; la stampante conta anche il "
              "documento rimasto in sospeso, se è uscito.");
}

TEST(RegoleChiusura, TextsOfTheBoxAndTheDialogs) {
    EXPECT_EQ(testoUltimaChiusura(std::nullopt), "Nessuna chiusura registrata");
    tavolex::Chiusura ultima;
    // The stored moment is ISO text with seconds; the box shows day, month, hour and minute, so
    // this one reads "14/03 23:41".
    ultima.eseguitaIl = QStringLiteral("2026-03-14T23:41:07");
    ultima.rtNumeroZ = 212;
    EXPECT_EQ(testoUltimaChiusura(ultima), "Ultima chiusura n. 212 · 14/03 23:41");
    // A close may be stored without the printer's number; the text then drops "n." altogether
    // instead of showing a zero.
    ultima.rtNumeroZ.reset();
    EXPECT_EQ(testoUltimaChiusura(ultima), "Ultima chiusura · 14/03 23:41");

    // This state is changed step by step through the rest of the test, so the later expectations
    // all start with "12 documenti · 1.234,50 €", from 123450 cents.
    StatoChiusura s = stato(123450, 0, 0, 0, 12);
    EXPECT_EQ(testoDocumenti(s), "12");
    // Invoices are part of the twelve documents, not added to them: the box shows them in brackets
    // and the closing figures leave them out.
    s.fatture = 2;
    EXPECT_EQ(testoDocumenti(s), "12 (2 fatture)");
    EXPECT_EQ(cifreChiusura(s), "12 documenti · 1.234,50 €");
    EXPECT_EQ(titoloFinale(212), "Chiusura n. 212 eseguita");
    EXPECT_EQ(titoloFinale(std::nullopt), "Chiusura registrata");
    // The final text starts with the figures and ends with the outcome of the copy; the notes
    // tested below go between the two, each on its own line.
    EXPECT_EQ(testoFinale(s, kCopiaLocale),
              "12 documenti · 1.234,50 €.\nBackup del database salvato sul dispositivo.");
    // A document no record takes is told, once, by the close that names it,
    // as the cashier finds it on paper.
    const SenzaChiusura scontrino{2, false, 7, "2", 2600, "17/12 21:40", 42, 43};
    s.senza = {scontrino};
    s.senzaChiusura = 1;
    EXPECT_EQ(testoFinale(s, kCopiaLocale),
              "12 documenti · 1.234,50 €.\nLo scontrino n. 7 del tavolo 2 (26,00 €, 17/12 21:40) "
              "non è in nessuna chiusura registrata: nessun contatore della stampante prova in "
              "quale chiusura è uscito, tra la chiusura n. 42 e la 43 (annotato come SENZA "
              "CHIUSURA ACCERTATA).\nBackup del database salvato sul dispositivo.");
    // The same document as one upper-case line, the form kept in the closure's stored printer
    // reply. Its number, table, amount and moment are all there, so that it can be found on paper
    // without the database.
    EXPECT_EQ(rigaSenzaChiusura(scontrino),
              "SENZA CHIUSURA ACCERTATA: SCONTRINO N. 7, TAVOLO 2, 26,00 €, 17/12 21:40, TRA LE "
              "CHIUSURE 42 E 43");
    // An invoice with neither a number read nor a table, which the texts render as "senza numero
    // letto" and "al banco". Its two bounds are equal, 42 and 42, so the closure is known.
    const SenzaChiusura fattura{3, true, std::nullopt, std::nullopt, 4100, "17/12 22:05", 42, 42};
    s.senza = {scontrino, fattura};
    s.senzaChiusura = 2;
    EXPECT_TRUE(testoFinale(s, kCopiaLocale)
                    .contains("2 documenti stampati non sono in nessuna chiusura registrata"));
    // Further documents follow the first after a semicolon. Equal bounds read "nella chiusura n.
    // 42" instead of a range.
    EXPECT_TRUE(testoFinale(s, kCopiaLocale)
                    .contains("; la fattura senza numero letto al banco (41,00 €, 17/12 22:05), "
                              "nella chiusura n. 42."));
    // The stored line keeps the range form even when both bounds are the same, unlike the sentence
    // shown to the cashier.
    EXPECT_EQ(rigaSenzaChiusura(fattura),
              "SENZA CHIUSURA ACCERTATA: FATTURA SENZA NUMERO LETTO, BANCO, 41,00 €, 17/12 22:05, "
              "TRA LE CHIUSURE 42 E 42");
    // Nothing read before it bounds it from below: every closure up to the last.
    const SenzaChiusura primo{4, false, 1, std::nullopt, 1500, "17/12 12:30", 0, 43};
    s.senza = {primo};
    s.senzaChiusura = 1;
    EXPECT_TRUE(testoFinale(s, kCopiaLocale)
                    .contains("prova in quale chiusura è uscito, in una chiusura fino alla n. 43 "
                              "(annotato come SENZA CHIUSURA ACCERTATA)"))
        << testoFinale(s, kCopiaLocale).toStdString();
    // A lower bound of 0 means none is known, so the line gives only the upper one, "fino alla
    // chiusura 43", and no closure number 0 appears.
    EXPECT_EQ(rigaSenzaChiusura(primo),
              "SENZA CHIUSURA ACCERTATA: SCONTRINO N. 1, BANCO, 15,00 €, 17/12 12:30, FINO ALLA "
              "CHIUSURA 43");
    // The earlier records the close changed follow, each as it was and is.
    s.senza.clear();
    tavolex::Chiusura prima{.rtNumeroZ = 42, .totaleAppCent = 2600, .numDocumenti = 1};
    // Starts as a copy, so the two records differ only in what the late document changes: the
    // count from 1 to 2 and the total from 2600 to 3725 cents, that is a document of 11,25 €.
    tavolex::Chiusura dopo = prima;
    dopo.numDocumenti = 2;
    dopo.totaleAppCent = 3725;
    dopo.rtRisposta = kAggiuntoDopo.arg(5).arg("2026-12-17T23:10:00");
    // The changes to earlier records go between the figures and the copy's outcome. The count of
    // documents without a closure is still 1 from the step above, but the list is empty and no
    // sentence about them appears: the list decides.
    EXPECT_EQ(testoFinale(s, kCopiaLocale, {testoChiusuraCambiata(prima, dopo)}),
              "12 documenti · 1.234,50 €.\nLa chiusura n. 42 ora ha 2 documenti · 37,25 €: un "
              "documento uscito in essa è stato registrato ora (prima 1 documento · 26,00 €).\n"
              "Backup del database salvato sul dispositivo.");
    // So does a Z made at the keys whose record names one.
    tavolex::Chiusura aiTasti{.rtNumeroZ = 42, .rtRisposta = kCifreProgramma};
    const QString detto = "(annotato come SENZA CHIUSURA ACCERTATA).";
    EXPECT_FALSE(testoChiusuraPersa(aiTasti, true).endsWith(detto));
    // The reply is stored as lines of text, and the document is one more line after the first. The
    // dialog finds it there, which is why the writer and the reader of that line must keep the
    // same format.
    aiTasti.rtRisposta =
        kCifreProgramma + "\n" + rigaSenzaChiusura({7, false, 3, {}, 100, "17/12 21:30", 42, 43});
    // In the dialog the stored line loses its "SENZA CHIUSURA ACCERTATA" prefix, already said in
    // the sentence above it, and becomes a bullet.
    EXPECT_TRUE(testoChiusuraPersa(aiTasti, true)
                    .endsWith("quelle del programma. Un documento stampato non è in nessuna "
                              "chiusura registrata: nessun contatore della stampante prova in "
                              "quale chiusura è uscito " +
                              detto +
                              "\n• SCONTRINO N. 3, BANCO, 1,00 €, 17/12 21:30, TRA LE CHIUSURE "
                              "42 E 43"))
        << testoChiusuraPersa(aiTasti, true).toStdString();
    // The day is already closed on the printer when this is shown, so the text says that first and
    // then gives the reason the record failed. The number in brackets is left out when it is not
    // known.
    EXPECT_EQ(testoNonRegistrata(42, "disco pieno"),
              "La stampante ha chiuso la giornata (chiusura n. 42) ma la chiusura non è stata "
              "registrata: disco pieno");
    EXPECT_EQ(testoNonRegistrata(std::nullopt, "disco pieno"),
              "La stampante ha chiuso la giornata ma la chiusura non è stata registrata: disco "
              "pieno");
    // Only the cloud failure adds that it will be tried again by itself; the failed local copy
    // below makes no such promise.
    EXPECT_EQ(testoCloudFallito("Il server del backup non risponde."),
              "Backup in cloud non riuscito: Il server del backup non risponde. (riprova da solo "
              "più tardi).");
    EXPECT_EQ(testoCopiaFallita("non riesco a creare la cartella /x."),
              "Backup non riuscito: non riesco a creare la cartella /x.");
}

TEST(GeometriaBarre, EmptyWhenNoValueReachesOneCent) {
    // An empty chart is one where no value is above zero: no points at all, or only zeros and
    // negative amounts such as refunds might leave. A single cent is enough to draw it.
    const QSizeF area(600, 240);
    EXPECT_TRUE(geometriaBarre(area, {}).vuoto);
    EXPECT_TRUE(geometriaBarre(area, {0, -1850, 0}).vuoto);
    EXPECT_FALSE(geometriaBarre(area, {0, -1850, 1}).vuoto);
}

// The plot takes the height less 46, held between 40 and 400. Each slot is the width less 16
// divided by the number of points, and the bar is the slot less 8, held between 4 and 40.
TEST(GeometriaBarre, PlotHeightAndBarWidthClampedAtBothEnds) {
    struct Caso {
        const char* nome;
        QSizeF area;
        qsizetype punti;
        double altezza;
        double larghezza;
    };
    // For 31 points in 300 pixels the slot is 284 / 31 = 9.16 and the bar would be 1.16, so it is
    // raised to 4. For one point in 600 the bar would be 576 and is cut to 40. A height of 446
    // gives 400 exactly, the upper limit reached without cutting.
    const Caso casi[] = {
        {"plain", {480, 240}, 12, 240 - 46, (480.0 - 16) / 12 - 8},
        {"very low: 40", {480, 50}, 12, 40, (480.0 - 16) / 12 - 8},
        {"very tall: 400", {480, 900}, 12, 400, (480.0 - 16) / 12 - 8},
        {"31 days in 300 px: 4 wide", {300, 240}, 31, 194, 4},
        {"one bar: at most 40", {600, 240}, 1, 194, 40},
        {"exactly 446 high", {600, 446}, 3, 400, 40},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const GeometriaBarre g = geometriaBarre(c.area, QList<qint64>(c.punti, 100));
        EXPECT_DOUBLE_EQ(g.altezzaPlot, c.altezza);
        EXPECT_DOUBLE_EQ(g.larghezzaBarra, c.larghezza);
        // The slot itself is not clamped, only the bar in it, so the slots fill the width whatever
        // the bar's size. The first centre is half a slot after the left margin of 8, half of the
        // 16 taken from the width.
        EXPECT_DOUBLE_EQ(g.larghezzaSlot, (c.area.width() - 16) / double(c.punti));
        EXPECT_DOUBLE_EQ(g.centro(0), 8 + g.larghezzaSlot / 2);
    }
}

TEST(GeometriaBarre, LabelStepAndLabelledSlots) {
    struct Caso {
        qsizetype n;
        int passo;
    };
    // The step is the number of points divided by ten, rounded up, which keeps the labels to ten
    // at most: 10 gives 1, 11 already gives 2, and 366 gives 37.
    for (const Caso& c : {Caso{1, 1}, Caso{10, 1}, Caso{11, 2}, Caso{20, 2}, Caso{25, 3},
                          Caso{31, 4}, Caso{366, 37}}) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(passoEtichette(c.n), c.passo);
    }
    // 25 daily points: the 1st, 4th, 7th … carry their label.
    const GeometriaBarre g = geometriaBarre({600, 240}, QList<qint64>(25, 100));
    QList<qsizetype> conEtichetta;
    for (qsizetype i = 0; i < 25; ++i)
        if (g.conEtichetta.at(i)) conEtichetta << i;
    // Indexes count from zero, so a step of 3 over 25 points labels 0, 3, 6 and so on up to 24:
    // nine labels.
    EXPECT_EQ(conEtichetta, (QList<qsizetype>{0, 3, 6, 9, 12, 15, 18, 21, 24}));
    EXPECT_EQ(geometriaBarre({600, 240}, QList<qint64>(10, 1)).conEtichetta, QList<bool>(10, true));
}

TEST(GeometriaBarre, BarHeightsAndTheMaximumsAmounts) {
    // H = 200: the maximum full, a tiny value at least 2, nothing for 0 or less.
    const GeometriaBarre g = geometriaBarre({400, 246}, {10000, 5000, 1, 0, -300, 10000});
    EXPECT_EQ(g.massimo, 10000);
    // With 200 pixels for 10000, 5000 gives 100, while 1 would give 0.02 and is raised to 2 so
    // that it stays visible. The minimum is for positive values only: 0 and -300 stay at 0. The
    // results are whole numbers, so the lists can be compared exactly.
    EXPECT_EQ(g.altezze, (QList<double>{200, 100, 2, 0, 0, 200}));
    // Both bars of the largest value carry their amount.
    EXPECT_EQ(g.conImporto, (QList<bool>{true, false, false, false, false, true}));
}

// The threshold belongs to the fixed layout: 723 is still below it and 724 is in.
TEST(Cruscotto, FixedColumnFrom724PixelsOfHeight) {
    EXPECT_FALSE(AnalisiScreen::colonnaFissa(700));
    EXPECT_FALSE(AnalisiScreen::colonnaFissa(723));
    EXPECT_TRUE(AnalisiScreen::colonnaFissa(724));
    EXPECT_TRUE(AnalisiScreen::colonnaFissa(800));
}

TEST(Cruscotto, PaymentBarShare) {
    EXPECT_DOUBLE_EQ(quotaPagamento(500, 1000), 0.5);
    EXPECT_DOUBLE_EQ(quotaPagamento(1000, 1000), 1.0);
    // A negative payment would give a negative length, so the share stops at zero. The two checks
    // after it cover a second amount of zero or less, where no meaningful division exists and the
    // share is zero too.
    EXPECT_DOUBLE_EQ(quotaPagamento(-200, 1000), 0.0);
    EXPECT_DOUBLE_EQ(quotaPagamento(300, 0), 0.0);
    EXPECT_DOUBLE_EQ(quotaPagamento(300, -10), 0.0);
}

TEST(Cruscotto, KeyFiguresTexts) {
    // With no covers there is nothing to divide by, so the average shows a dash, not 0,00 €. The
    // invoice part of the first note is missing because there are none.
    EXPECT_EQ(testiKpi(Analisi{}), (QList<TestiKpi>{{"Incasso", "0,00 €", "0 documenti"},
                                                    {"Coperti", "0", "pranzo 0 · cena 0"},
                                                    {"Medio a coperto", "—", "coperto incluso"},
                                                    {"Vini venduti", "0 bott.", "+ 0 calici"}}));
    Analisi a;
    a.incassoCent = 10000;
    a.documenti = 4;
    a.fatture = 1;
    a.coperti = 3;
    a.copertiPranzo = 1;
    a.copertiCena = 2;
    a.bottiglie = 2.5;
    a.calici = 3.004;
    // The average is 10000 / 3 = 3333.3 cents, shown as 33,33 €. Quantities are decimal: 2.5
    // bottles keep their half with a comma, while 3.004 glasses read as 3.
    EXPECT_EQ(testiKpi(a), (QList<TestiKpi>{{"Incasso", "100,00 €", "4 documenti · 1 fattura"},
                                            {"Coperti", "3", "pranzo 1 · cena 2"},
                                            {"Medio a coperto", "33,33 €", "coperto incluso"},
                                            {"Vini venduti", "2,5 bott.", "+ 3 calici"}}));
    // One of each reads in the singular.
    Analisi uno;
    uno.documenti = 1;
    uno.fatture = 1;
    uno.calici = 1;
    EXPECT_EQ(testiKpi(uno)[0].nota, "1 documento · 1 fattura");
    EXPECT_EQ(testiKpi(uno)[3].nota, "+ 1 calice");
    // The title must name the same time step as the bars: hours for a single day, days for both
    // the week and the month, months for the year.
    EXPECT_EQ(titoloGrafico(Periodo::oggi), "Incasso per ora");
    EXPECT_EQ(titoloGrafico(Periodo::settimana), "Incasso per giorno");
    EXPECT_EQ(titoloGrafico(Periodo::mese), "Incasso per giorno");
    EXPECT_EQ(titoloGrafico(Periodo::anno), "Incasso per mese");
}
