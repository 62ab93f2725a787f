// The table of the Custom recovery: the printer's readings, what the journal
// says of this document's last attempt, and each item the printer still owes
// give the next step.
#include <gtest/gtest.h>

#include "fiscale/recupero_custom.h"
#include "fiscale/registro_rt.h"

namespace tavolex::recupero {
namespace {

// The first reply decides, and the second is consulted only when the first is zero. So "0" with "
// 04 " is an open invoice and "0" with "00" is nothing open, while "0" with an error or an empty
// reply stays unreadable, since an open invoice can't be ruled out. An unreadable first reply wins
// over whatever the second says. Blanks around a number are tolerated: " 4 " reads as 4. A number
// with no meaning of its own, even one equal to the command's, gives altro and not illeggibile.
TEST(RecuperoCustom, theStateReading) {
    const struct {
        const char* r1012;
        const char* r1021;
        Stato stato;
    } casi[] = {
        {"ERR", "04", Stato::illeggibile}, {"err 05", "00", Stato::illeggibile},
        {"", "00", Stato::illeggibile},    {"A1", "00", Stato::illeggibile},
        {"1", "00", Stato::daPagare},      {" 4 ", "00", Stato::daPagare},
        {"5", "00", Stato::pagato},        {"6", "00", Stato::pagato},
        {"8", "00", Stato::bloccato},      {"0", " 04 ", Stato::fatturaAperta},
        {"0", "00", Stato::nessuno},       {"0", "ERR", Stato::illeggibile},
        {"0", "", Stato::illeggibile},     {"9", "04", Stato::altro},
        {"1012", "1021", Stato::altro},
    };
    // The rows have no name here, so both raw replies are printed to tell which one failed; an
    // empty reply shows as nothing beside the slash.
    for (const auto& c : casi)
        EXPECT_EQ(stato(c.r1012, c.r1021), c.stato) << c.r1012 << " / " << c.r1021;
}

// The counter is read before and after a closing, in that order. Only a step of exactly one ties
// the new number to that closing, and only an equal value shows that none was made; every other
// pair leaves the question open.
TEST(RecuperoCustom, aCounterProvesOnlyAMoveOfOne) {
    EXPECT_EQ(prova(7, 8), Prova::mosso);
    EXPECT_EQ(prova(7, 7), Prova::fermo);
    // Someone else printed too: nothing is proven.
    EXPECT_EQ(prova(7, 9), Prova::ignoto);
    // A counter that went down, 7 to 6, must not pass for unchanged: the two readings don't belong
    // to one running count, so they can't deny the closing either.
    EXPECT_EQ(prova(7, 6), Prova::ignoto);
    // With no reading before, an 8 after can't be told apart from an 8 that was already there.
    EXPECT_EQ(prova(std::nullopt, 8), Prova::ignoto);
    // A lost reading after the closing is not the same as no movement. Were it taken as fermo, a
    // receipt that did come out could be closed again.
    EXPECT_EQ(prova(7, std::nullopt), Prova::ignoto);
}

// Two inputs give the step: what the printer shows and what the journal holds of this document.
// The state alone decides until a body has been closed here; from then on the counter's proof
// takes over. That is why pagato alone leads to chiudiCorpo, yet with C::qui it leads to prendi,
// registro, chiedi or rileggiStato, depending on the proof and on the document being whole.
TEST(RecuperoCustom, theTable) {
    using C = ChiusuraProvata;
    // The journal's side: a receipt or an invoice; this document's whole one
    // (nobody printed since, the same commands).
    const Giornale scontrino{false, false};
    // The second flag is what lets a closed body be taken as this document's print. With the
    // counter moved, this one gives prendi, while the incomplete receipt above goes to registro.
    const Giornale scontrinoIntero{false, true};
    // An open invoice that isn't this document's whole one is abandoned, never closed: closing it
    // would issue an invoice with lines missing or with another's.
    const Giornale fattura{true, false};
    // Among these journals only this one lets an open invoice be closed, and only while no closing
    // or abort of it has failed already. A receipt counter that moved doesn't prove an invoice, so
    // even a whole one goes to registro after a body closed here.
    const Giornale fatturaIntera{true, true};
    const struct {
        const char* riga;
        // Filled by position: state, closure made, proof, then whether this is a second reading
        // and whether an invoice's closing or abort was already tried. Rows that give the state
        // alone leave the others at their defaults. The last two flags end the retries: a body
        // still open on a second reading gives nonChiuso instead of another chiudiCorpo.
        Lettura lettura;
        Giornale giornale;
        Passo passo;
    } casi[] = {
        // The state decides.
        {"state unreadable", {Stato::illeggibile}, scontrinoIntero, Passo::fermati},
        {"body open, unpaid", {Stato::daPagare}, scontrino, Passo::chiudiCorpo},
        {"body open, paid", {Stato::pagato}, fattura, Passo::chiudiCorpo},
        {"state 8", {Stato::bloccato}, scontrino, Passo::sblocca},
        {"this invoice, whole, open", {Stato::fatturaAperta}, fatturaIntera, Passo::chiudiFattura},
        {"an incomplete invoice open", {Stato::fatturaAperta}, fattura, Passo::abbandonaFattura},
        {"an invoice open, the document a receipt",
         {Stato::fatturaAperta},
         scontrinoIntero,
         Passo::abbandonaFattura},
        // Nothing open: what the printer owes is settled, whatever was sent.
        {"nothing open", {Stato::nessuno}, scontrinoIntero, Passo::registro},
        {"nothing open, an invoice", {Stato::nessuno}, fatturaIntera, Passo::registro},
        {"another state", {Stato::altro}, scontrino, Passo::registro},
        // A body closed here: the receipt counter read around it.
        {"closed here, moved, this whole receipt",
         {Stato::pagato, C::qui, Prova::mosso},
         scontrinoIntero,
         Passo::prendi},
        {"closed here, moved, incomplete: the ledger voids it",
         {Stato::pagato, C::qui, Prova::mosso},
         scontrino,
         Passo::registro},
        {"closed here, moved, the document an invoice",
         {Stato::pagato, C::qui, Prova::mosso},
         fatturaIntera,
         Passo::registro},
        {"closed here, unchanged",
         {Stato::daPagare, C::qui, Prova::fermo},
         scontrinoIntero,
         Passo::rileggi},
        {"closed here, unknown, this whole receipt",
         {Stato::pagato, C::qui, Prova::ignoto},
         scontrinoIntero,
         Passo::chiedi},
        {"closed here, unknown, incomplete: the state, then the ledger proves it",
         {Stato::pagato, C::qui, Prova::ignoto},
         scontrino,
         Passo::rileggiStato},
        {"read again: an invoice open",
         {Stato::fatturaAperta, C::nessuna, Prova::ignoto, true},
         fatturaIntera,
         Passo::chiudiFattura},
        {"an invoice still open after its closing or abort failed",
         {Stato::fatturaAperta, C::nessuna, Prova::ignoto, false, true},
         fatturaIntera,
         Passo::nonChiuso},
        {"nothing open after an invoice's abort",
         {Stato::nessuno, C::nessuna, Prova::ignoto, false, true},
         fattura,
         Passo::registro},
        {"read again: still open",
         {Stato::pagato, C::nessuna, Prova::ignoto, true},
         scontrino,
         Passo::nonChiuso},
        {"read again: nothing open",
         {Stato::nessuno, C::nessuna, Prova::ignoto, true},
         scontrino,
         Passo::nonChiuso},
    };
    // EXPECT and not ASSERT, so one wrong row doesn't hide the rows after it; the row's text names
    // the case.
    for (const auto& c : casi) EXPECT_EQ(decidi(c.lettura, c.giornale), c.passo) << c.riga;
}

// One item of what the printer owes and what this attempt knows of it.
TEST(RecuperoCustom, theLedgerRows) {
    using T = registro::Voce::Tipo;
    // Builds a ledger item with ordinary values, so that a row spells out only what matters to it:
    // closure 42, document 7, a receipt, nothing contradictory. The arguments are positional, so a
    // row that needs an invoice has to repeat 42 and 7 to reach that flag.
    const auto voce = [](T tipo, Prova prova, bool leggibile, std::optional<qint64> z = 42,
                         std::optional<qint64> documento = 7, bool fattura = false,
                         bool incoerente = false) {
        registro::Voce v;
        v.tipo = tipo;
        v.prova = prova;
        // Whether reading the counters now could still settle an unproven item. With ignoto it
        // gives leggiContatori as long as this attempt hasn't read them yet; after that the same
        // item has to be asked about, skipped or left to be proven.
        v.leggibile = leggibile;
        // A void names the closure the receipt lies in. With none, a receipt to be voided first
        // leads to leggiContatori, and once that reading is spent, to annullaAMano.
        v.z = z;
        // An empty document id stands for a discarded one. No attempt of its own will come to
        // settle the closing, so whichever attempt meets it must act, where a closing of document
        // 7 met by another's attempt is skipped.
        v.documentoId = documento;
        v.fattura = fattura;
        // Separates readings that contradict each other from a mere lack of proof. This document's
        // own unproven closing is asked about when contradicted, but skipped when it is only
        // unprovable.
        v.incoerente = incoerente;
        v.prima = 10;
        // A number exists only for a receipt proven closed: the counter stood at 10 before and a
        // proven move is exactly one, so 10 + 1 = 11. Invoices are numbered apart and unproven
        // items have no number to give, so both keep the field empty.
        if (prova == Prova::mosso && !fattura) v.numero = 11;
        return v;
    };
    // The first three flags by position: the item belongs to the document being attempted, its
    // commands are the same as now, and the counters were already read in this attempt. The flags
    // after them concern kept documents and stay at their defaults here.
    const Contesto altro{false, false, false};
    // The third flag keeps an attempt from requesting the same reading again without end: where
    // altro gives leggiContatori, this one must give a step that needs no counter, such as
    // annullaAMano or daProvare.
    const Contesto altroLetto{false, false, true};
    const Contesto suo{true, true, false};
    const Contesto suoLetto{true, true, true};
    // Own document, but the commands differ from those closed before. A receipt proven printed is
    // then voided, while an invoice gives diversa, as it isn't voided like a receipt.
    const Contesto suoDiverso{true, false, false};
    // A replaced invoice kept: of this bill (the same sale or not), or of another.
    const Contesto tenuta{false, false, false, true, true, true};
    // The same sale as the kept invoice: its print is taken up again with riprendi, where tenuta,
    // with other commands, has it recorded as the replaced one.
    const Contesto tenutaUguale{false, true, false, true, true, true};
    const Contesto tenutaLetta{false, false, true, true, true, true};
    // Only a proof counts for another bill's invoice: printed, it is recorded; unprovable, it is
    // skipped, since this bill's cashier isn't the one to ask.
    const Contesto tenutaAltrui{false, false, false, true, false};
    // Of the same order, another share (or the bill against a share).
    const Contesto tenutaAltraQuota{false, false, true, true, false, true};
    // Its document now sells otherwise (its share made again); another
    // closing of it still open.
    const Contesto tenutaDiversa = [&] {
        // A copy with one member set by name, because the flag lies beyond those given by
        // position; tenutaAltraQuota itself stays as it was for its own rows.
        Contesto c = tenutaAltraQuota;
        c.tenutaDiversa = true;
        return c;
    }();
    const Contesto tenutaConAltraChiusura = [&] {
        Contesto c = tenutaAltraQuota;
        // Turns a closing proven not carried out from lasciaSostituita into salta: the document
        // can't be let go while a later closing of it may still have printed.
        c.altraChiusura = true;
        return c;
    }();
    // The day close, the item another document's: its own sale or not.
    const auto chiusura = [](bool propria, bool letto) {
        // Neither flag for ownership is set, as at the day close the item is always another
        // document's. Whether that document still sells what was closed comes in through propria:
        // a proven receipt is recorded for it when true and voided when false.
        Contesto c{false, false, letto};
        c.chiusuraGiornaliera = true;
        c.propria = propria;
        return c;
    };
    // Read already and still unproven, but the same sale: riprendi leaves the question to this
    // bill, where tenutaLetta has the kept invoice asked about on its own.
    const Contesto tenutaLettaUguale{false, true, true, true, true, true};
    // The day close meets a kept document, of whatever order.
    const auto tenutaAllaChiusura = [](bool letto) {
        // Only the kept flag is given, with nothing said of bill or order, because the day close
        // settles kept documents whatever order they come from.
        Contesto c{false, false, letto, true};
        c.chiusuraGiornaliera = true;
        return c;
    };
    // Its counters count as read, so a receipt whose closure is lost goes straight to
    // annullaAMano. Compared with tenutaDiversa, the day close turns salta into annullaVoce for a
    // printed receipt; an invoice is recorded in both.
    const Contesto tenutaDiversaAllaChiusura = [&] {
        Contesto c = tenutaAllaChiusura(true);
        c.tenutaDiversa = true;
        return c;
    }();
    // This document's closing, moved: a void of it begun, or made at the keys.
    const auto annullo = [&](bool iniziato, bool aMano) {
        // Starts from a receipt proven closed, number 11 in closure 42, so that the void is all
        // that differs from the plain rows. Either flag alone is enough to turn prendi or
        // registraAltro into annullaVoce: a receipt voided, or on its way to be, must not be
        // recorded as a print.
        registro::Voce v = voce(T::chiusura, Prova::mosso, false);
        v.annulloIniziato = iniziato;
        v.annullatoAMano = aMano;
        return v;
    };
    // Each row pairs one item with one context, and many rows differ from a neighbour in a single
    // value, which is the one that changes the step. When adding a rule, add the row on each side
    // of it.
    const struct {
        const char* riga;
        registro::Voce voce;
        Contesto contesto;
        Passo passo;
    } casi[] = {
        // A receipt a recovery closed: whoever's attempt comes next.
        {"partial numbered", voce(T::parziale, Prova::mosso, false), altro, Passo::annullaVoce},
        {"partial numbered, closure unknown", voce(T::parziale, Prova::mosso, false, std::nullopt),
         altro, Passo::leggiContatori},
        {"partial numbered, closure unknown once read",
         voce(T::parziale, Prova::mosso, false, std::nullopt), altroLetto, Passo::annullaAMano},
        {"partial unproven, readable now", voce(T::parziale, Prova::ignoto, true), altro,
         Passo::leggiContatori},
        {"partial unproven, its reading failed now", voce(T::parziale, Prova::ignoto, true),
         altroLetto, Passo::daProvare},
        {"partial unproven, contradicted",
         voce(T::parziale, Prova::ignoto, false, 42, 7, false, true), altro, Passo::chiediVoce},
        {"partial unproven, others numbered unknown since", voce(T::parziale, Prova::ignoto, false),
         altro, Passo::chiediVoce},
        // This document's own closing.
        {"its closing, moved, same commands", voce(T::chiusura, Prova::mosso, false), suo,
         Passo::prendi},
        {"its closing, moved, another bill's commands", voce(T::chiusura, Prova::mosso, false),
         suoDiverso, Passo::annullaVoce},
        {"its closing, moved, same commands, a void of it begun", annullo(true, false), suo,
         Passo::annullaVoce},
        {"its closing, moved, same commands, voided at the keys (the cashier said so)",
         annullo(false, true), suo, Passo::annullaVoce},
        {"its invoice, moved, other amounts", voce(T::chiusura, Prova::mosso, false, 42, 7, true),
         suoDiverso, Passo::diversa},
        {"its closing, readable now", voce(T::chiusura, Prova::ignoto, true), suo,
         Passo::leggiContatori},
        {"its closing, read now and unreadable", voce(T::chiusura, Prova::ignoto, true), suoLetto,
         Passo::chiedi},
        {"its closing, contradicted", voce(T::chiusura, Prova::ignoto, false, 42, 7, false, true),
         suo, Passo::chiedi},
        {"its closing, unprovable: the user said it did not come out",
         voce(T::chiusura, Prova::ignoto, false), suo, Passo::salta},
        {"its receipt, read now and unreadable, another sale's commands",
         voce(T::chiusura, Prova::ignoto, true), Contesto{true, false, true},
         Passo::chiediPrecedente},
        {"its receipt, contradicted, another sale's commands",
         voce(T::chiusura, Prova::ignoto, false, 42, 7, false, true), suoDiverso,
         Passo::chiediPrecedente},
        {"its invoice, contradicted, other amounts",
         voce(T::chiusura, Prova::ignoto, false, 42, 7, true, true), suoDiverso, Passo::chiedi},
        // Another document's closing.
        {"another's closing: its own attempt settles it", voce(T::chiusura, Prova::mosso, false),
         altro, Passo::salta},
        {"a discarded receipt's closing, standing",
         voce(T::chiusura, Prova::mosso, false, 42, std::nullopt), altro, Passo::annullaVoce},
        {"a discarded receipt's closing, standing, its number never read",
         [&] {
             registro::Voce v = voce(T::chiusura, Prova::mosso, false, 42, std::nullopt);
             // The helper numbers every proven receipt, so the number is removed by hand. The
             // closure is still known, yet a void needs both, and the step falls from annullaVoce
             // to annullaAMano.
             v.numero.reset();
             return v;
         }(),
         altro, Passo::annullaAMano},
        {"a discarded receipt's closing, readable",
         voce(T::chiusura, Prova::ignoto, true, 42, std::nullopt), altro, Passo::leggiContatori},
        {"a discarded receipt's closing, unprovable: asked by whichever attempt meets it",
         voce(T::chiusura, Prova::ignoto, false, 42, std::nullopt), altro,
         Passo::chiediPrecedente},
        {"a discarded invoice's closing",
         voce(T::chiusura, Prova::mosso, false, 42, std::nullopt, true), altro, Passo::salta},
        // The day close: the last moment a counter proves another document's closing.
        {"day close, another's closing readable", voce(T::chiusura, Prova::ignoto, true),
         chiusura(false, false), Passo::leggiContatori},
        {"day close, another's closing, its own sale, proven",
         voce(T::chiusura, Prova::mosso, false), chiusura(true, true), Passo::registraAltro},
        {"day close, another's invoice, its own sale, proven",
         voce(T::chiusura, Prova::mosso, false, 42, 7, true), chiusura(true, false),
         Passo::registraAltro},
        // A receipt proven closed that is no print of its document: its void
        // checked, or voided, before the Z; never left standing under it.
        {"day close, another's closing, its own sale, proven, voided at the keys",
         annullo(false, true), chiusura(true, true), Passo::annullaVoce},
        {"day close, another's closing, its own sale, proven, a void of it begun",
         annullo(true, false), chiusura(true, true), Passo::annullaVoce},
        {"day close, another's closing proven, not its sale now",
         voce(T::chiusura, Prova::mosso, false), chiusura(false, true), Passo::annullaVoce},
        {"day close, another's closing proven, not its sale now, its closure lost",
         voce(T::chiusura, Prova::mosso, false, std::nullopt), chiusura(false, false),
         Passo::leggiContatori},
        {"day close, another's closing proven, not its sale now, its closure unreadable",
         voce(T::chiusura, Prova::mosso, false, std::nullopt), chiusura(false, true),
         Passo::annullaAMano},
        {"day close, another's invoice proven, not its sale now: the close stops",
         voce(T::chiusura, Prova::mosso, false, 42, 7, true), chiusura(false, true),
         Passo::diversa},
        {"day close, another's closing proven not closed", voce(T::chiusura, Prova::fermo, false),
         chiusura(true, true), Passo::salta},
        {"day close, another's closing unreadable now", voce(T::chiusura, Prova::ignoto, true),
         chiusura(true, true), Passo::salta},
        {"day close, another's closing unprovable", voce(T::chiusura, Prova::ignoto, false),
         chiusura(true, false), Passo::salta},
        {"day close, a discarded receipt's closing, standing",
         voce(T::chiusura, Prova::mosso, false, 42, std::nullopt), chiusura(false, true),
         Passo::annullaVoce},
        // A replaced invoice kept until the printer tells.
        {"kept invoice, printed, the same sale",
         voce(T::chiusura, Prova::mosso, false, 42, 7, true), tenutaUguale, Passo::riprendi},
        {"kept invoice, printed, another sale", voce(T::chiusura, Prova::mosso, false, 42, 7, true),
         tenuta, Passo::registraSostituita},
        {"kept invoice of another bill, printed",
         voce(T::chiusura, Prova::mosso, false, 42, 7, true), tenutaAltrui,
         Passo::registraSostituita},
        {"kept invoice, not printed", voce(T::chiusura, Prova::fermo, false, 42, 7, true), tenuta,
         Passo::lasciaSostituita},
        {"kept receipt, a closing of it not carried out, a later one still open",
         voce(T::chiusura, Prova::fermo, false, 42, 7), tenutaConAltraChiusura, Passo::salta},
        {"kept invoice, readable now", voce(T::chiusura, Prova::ignoto, true, 42, 7, true), tenuta,
         Passo::leggiContatori},
        {"kept invoice, unprovable, the same sale: this bill's question",
         voce(T::chiusura, Prova::ignoto, true, 42, 7, true), tenutaLettaUguale, Passo::riprendi},
        {"kept invoice, read and unreadable, another sale: asked about itself",
         voce(T::chiusura, Prova::ignoto, true, 42, 7, true), tenutaLetta, Passo::chiediSostituita},
        {"kept invoice, unprovable (counts uncertain since), another sale: asked about itself, "
         "never let go unproven",
         voce(T::chiusura, Prova::ignoto, false, 42, 7, true), tenutaLetta,
         Passo::chiediSostituita},
        {"kept invoice of another bill, unprovable",
         voce(T::chiusura, Prova::ignoto, false, 42, 7, true), tenutaAltrui, Passo::salta},
        {"kept document of another share of the order, read and unreadable: asked about itself",
         voce(T::chiusura, Prova::ignoto, true, 42, 7, true), tenutaAltraQuota,
         Passo::chiediSostituita},
        {"kept document of another share, printed: recorded as that share's print",
         voce(T::chiusura, Prova::mosso, false, 42, 7), tenutaAltraQuota,
         Passo::registraSostituita},
        {"kept receipt of another share, printed, a void of it begun: no print",
         annullo(true, false), tenutaAltraQuota, Passo::salta},
        {"kept receipt of another share, printed, voided at the keys: no print",
         annullo(false, true), tenutaAltraQuota, Passo::salta},
        {"kept receipt of another share, printed, its share made again selling otherwise: "
         "no print",
         voce(T::chiusura, Prova::mosso, false, 42, 7), tenutaDiversa, Passo::salta},
        {"kept invoice of another share, printed: its invoice whatever it sells",
         voce(T::chiusura, Prova::mosso, false, 42, 7, true), tenutaDiversa,
         Passo::registraSostituita},
        // The day close meets a kept document of any order: the last moment
        // before its Z.
        {"day close, kept invoice, readable now",
         voce(T::chiusura, Prova::ignoto, true, 42, 7, true), tenutaAllaChiusura(false),
         Passo::leggiContatori},
        {"day close, kept invoice, printed: recorded as it was",
         voce(T::chiusura, Prova::mosso, false, 42, 7, true), tenutaAllaChiusura(true),
         Passo::registraSostituita},
        {"day close, kept invoice, not printed: given way",
         voce(T::chiusura, Prova::fermo, false, 42, 7, true), tenutaAllaChiusura(true),
         Passo::lasciaSostituita},
        {"day close, kept invoice, contradicted (a close at the keys): asked about itself",
         voce(T::chiusura, Prova::ignoto, false, 42, 7, true, true), tenutaAllaChiusura(true),
         Passo::chiediSostituita},
        {"day close, kept receipt, unprovable: asked about itself",
         voce(T::chiusura, Prova::ignoto, false), tenutaAllaChiusura(false),
         Passo::chiediSostituita},
        {"day close, kept receipt, printed, a void of it begun: its void checked",
         annullo(true, false), tenutaAllaChiusura(true), Passo::annullaVoce},
        {"day close, kept receipt, printed, voided at the keys: its void checked",
         annullo(false, true), tenutaAllaChiusura(true), Passo::annullaVoce},
        {"day close, kept receipt, printed, its share made again selling otherwise: voided",
         voce(T::chiusura, Prova::mosso, false), tenutaDiversaAllaChiusura, Passo::annullaVoce},
        {"day close, kept receipt, printed, selling otherwise, its closure lost",
         voce(T::chiusura, Prova::mosso, false, std::nullopt), tenutaDiversaAllaChiusura,
         Passo::annullaAMano},
        {"day close, kept invoice, printed, selling otherwise: recorded as it was",
         voce(T::chiusura, Prova::mosso, false, 42, 7, true), tenutaDiversaAllaChiusura,
         Passo::registraSostituita},
        {"day close, kept invoice, its reading refused now: the close stops, never asks",
         voce(T::chiusura, Prova::ignoto, true, 42, 7, true), tenutaAllaChiusura(true),
         Passo::salta},
    };
    // This is the overload of decidi for a ledger item and its context, apart from the one for the
    // printer's state. It judges one item at a time, so no row depends on another or on their
    // order.
    for (const auto& c : casi) EXPECT_EQ(decidi(c.voce, c.contesto), c.passo) << c.riga;
}

}  // namespace
}  // namespace tavolex::recupero
