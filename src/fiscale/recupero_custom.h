#pragma once

#include <QString>
#include <optional>

// The recovery on the Custom printer as a table: what the printer's readings,
// the journal of this document's attempts and each item the printer still
// owes say decide the next step; the service's session carries the step out
// and reads again.
namespace tavolex::registro {
struct Voce;
}  // namespace tavolex::registro

namespace tavolex::recupero {

// The printer's document in progress, as "1012" and "1021" tell it.
enum class Stato {
    illeggibile,    // "1012" answered an error or no number
    daPagare,       // a receipt's body open before its payment is complete (1 … 4)
    pagato,         // paid, its closing still to come (5, 6)
    bloccato,       // 8
    fatturaAperta,  // an invoice open with no line in progress
    nessuno,        // 0: nothing open
    altro,          // any other state: nothing for the recovery to do
};
Stato stato(const QString& risposta1012, const QString& risposta1021);

// What a counter read before a closing and again after it proves.
enum class Prova { mosso, fermo, ignoto };
// Moved by exactly one, unchanged, or unknown (unreadable, or moved by more:
// someone else printed).
Prova prova(std::optional<qint64> prima, std::optional<qint64> dopo);

// Whether the counters were read around a body this session closed.
enum class ChiusuraProvata {
    nessuna,  // none: the state decides
    qui,      // the body this session just closed
};

// The printer's side of a decision.
struct Lettura {
    Stato stato = Stato::nessuno;
    ChiusuraProvata chiusura = ChiusuraProvata::nessuna;
    Prova prova = Prova::ignoto;
    // The state read again after a closing here that closed nothing.
    bool riletto = false;
    // The state read after an invoice's closing or abort failed.
    bool abbandonata = false;
};

// The journal's side: this document's last attempt.
struct Giornale {
    bool fattura = false;
    // Its whole document (every line and payment acknowledged, the same
    // commands this document sends now), and nobody used the printer since.
    bool suo = false;
};

enum class Passo {
    fermati,           // nothing is sent: the printer does not answer
    chiudiCorpo,       // close the open body, the receipt counter read around it
    sblocca,           // "4004"
    chiudiFattura,     // this document's whole invoice: its own closing "71043R"
    abbandonaFattura,  // any other invoice left open: "71020", then print
    rileggi,           // closed nothing: read the state again
    rileggiStato,      // closed what is not this document: read the state before the ledger
    nonChiuso,         // it stays open on the printer: not issued
    chiedi,            // may be this document's whole one: the paper tells
    prendi,            // this document's whole one closed: taken as printed
    registro,          // nothing open: settle what the printer owes, then print
    // The steps of one item of what the printer owes.
    salta,           // nothing to do for it now
    leggiContatori,  // the counter read now proves it
    annullaVoce,     // a receipt standing that no printed row holds: void it
    daProvare,       // a receipt a recovery closed, its reading failed: the next attempt proves it
    chiediVoce,      // a receipt a recovery closed, unprovable: the user tells
    chiediPrecedente,  // this bill's receipt of an earlier attempt, selling other than
                       // it now, unprovable: whether it stands (to void) the user tells
    annullaAMano,      // standing, its closure unknown: voided from the printer
    diversa,           // this bill's invoice stands with other amounts: not printed again
    registraAltro,     // another document's own closing proven: recorded as its print
    // The steps of a replaced invoice kept until the printer tells.
    riprendi,            // this bill's own: its journal passes to the document issued now
    registraSostituita,  // it printed: recorded as it was
    lasciaSostituita,    // it did not print: deleted
    chiediSostituita,    // this bill's, selling other than it now, unprovable: the user tells
};

Passo decidi(const Lettura& lettura, const Giornale& giornale);

// What the attempt knows of an item beside the journal.
struct Contesto {
    // The item is of the document issued now.
    bool corrente = false;
    // Its list sold what this document sells now (its number aside).
    bool uguale = false;
    // This attempt read the counters for it already.
    bool letto = false;
    // Its document is a replaced invoice kept (not the one issued now).
    bool sostituita = false;
    // That invoice is of the order and share issued now.
    bool stessoConto = false;
    // It is of the order issued now, whichever share.
    bool stessaComanda = false;
    // The day close: the last moment a counter proves another document's
    // closing.
    bool chiusuraGiornaliera = false;
    // The item's document is still to print and sells what its list sold.
    bool propria = false;
    // A kept receipt whose document no longer sells what its list sold (its
    // share made again with other lines or payments, the journal passed on).
    bool tenutaDiversa = false;
    // Another closing of the item's document is still open (an attempt
    // after this one): not settled by this one alone.
    bool altraChiusura = false;
    // The item is the last closing of a document still to print whose
    // uncertain outcome nobody answered.
    bool senzaRisposta = false;
};

Passo decidi(const registro::Voce& voce, const Contesto& contesto);

}  // namespace tavolex::recupero
