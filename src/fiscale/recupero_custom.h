#pragma once

#include <QString>
#include <optional>

// The retry's recovery on the Custom printer as a table: what the printer's
// readings and the journal of this document's attempts say decide the next
// step; the service's session carries the step out and reads again.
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

// Which closing the counters were read around.
enum class ChiusuraProvata {
    nessuna,       // none: the state decides
    qui,           // the body this session just closed
    delTentativo,  // this document's own closing, sent by its last attempt
    delRecupero,   // a body an earlier recovery closed without reading its number
};

// The printer's side of a decision.
struct Lettura {
    Stato stato = Stato::nessuno;
    ChiusuraProvata chiusura = ChiusuraProvata::nessuna;
    Prova prova = Prova::ignoto;
    // The state read again after a closing here that closed nothing.
    bool riletto = false;
    // Other documents printed since an earlier recovery's closing and no
    // counter was read before them: nothing read now can prove it.
    bool serviti = false;
};

// The journal's side: this document's last attempt.
struct Giornale {
    bool fattura = false;
    // Its whole document (every line and payment acknowledged), and nobody
    // used the printer since.
    bool suo = false;
    // Its closing went out after the whole document.
    bool chiusuraInviata = false;
};

enum class Passo {
    fermati,           // nothing is sent: the printer does not answer
    chiudiCorpo,       // close the open body, the receipt counter read around it
    sblocca,           // "4004"
    chiudiFattura,     // this document's whole invoice: its own closing "71043R"
    abbandonaFattura,  // any other invoice left open: "71020", then print
    verifica,          // read the counter this document's closing must have moved
    stampa,            // nothing left: print the document
    prendi,            // this document's whole one closed: taken as printed
    annulla,           // an incomplete receipt closed and numbered: void it
    rileggi,           // closed nothing: read the state again
    nonChiuso,         // it stays open on the printer: not issued
    chiedi,            // may be this document's whole one: the paper tells
    daProvare,         // an incomplete one may have closed: the next attempt proves it
    chiediIncompleto,  // unprovable now: the user tells from the printer's journal
};

Passo decidi(const Lettura& lettura, const Giornale& giornale);

}  // namespace tavolex::recupero
