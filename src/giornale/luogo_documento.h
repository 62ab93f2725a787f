#pragma once

#include <QHash>
#include <QList>
#include <optional>
#include <utility>

#include "db/database_g.h"

// Where a printed document lies: the closure of the printer it was numbered
// in, from everything the printer told around its closing. One rule for both
// makes and for every place that files a document under a closure.
namespace tavolex::luogo {

// One thing the printer told, or the program did, in the order it happened.
struct Fatto {
    enum class Tipo {
        // A reading of the closure counter: `chiusura` the closure open (the
        // one still to make), `documenti` the documents numbered in it where
        // the make gives them beside it.
        lettura,
        // The document's closing went out (its own list's, or a body of it the
        // program found open and closed): the last one is where it was numbered.
        chiusura,
        // A Z of the program proven made: `chiusura` its number.
        zProgramma,
        // A void check that found the receipt on the printer under closure
        // `chiusura` (standing or voided already).
        trovato,
    };
    Tipo tipo = Tipo::lettura;
    std::optional<qint64> chiusura;
    std::optional<qint64> documenti;
    // A reading of the closing's own attempt: the last before it (the body
    // was open from then on, and no close is made over an open body), or
    // the first after it, read by the same job at once.
    bool propria = false;
};

// The closures the document may lie in: [da, a], either end unknown when
// nothing bounds it; `da` == `a` when proven. Both none when what the
// printer told contradicts itself (then nothing places it).
struct Luogo {
    std::optional<qint64> da;
    std::optional<qint64> a;
    std::optional<qint64> chiusura() const { return da && a && *da == *a ? da : std::nullopt; }
    bool operator==(const Luogo&) const = default;
};

// The rule: after the document's last closing, any reading bounds it from
// above (the open closure, or the one before when that reading shows the open
// closure empty); before it, a reading or a Z of the program bounds it from
// below; its own attempt's reading next to its closing proves it; a void
// check that found it within those bounds places it.
Luogo dove(const QList<Fatto>& fatti);

// Where the readings could put a document whose facts contradict one another
// (`dove` gives nothing though readings bound its closing): from the lowest closure
// any reading allows to the highest, to be named, never filed silently. None
// when no reading names a closure.
std::optional<std::pair<qint64, qint64>> contraddetto(const QList<Fatto>& fatti);

// The facts of journal rows (oldest first) of either make: the document's own
// rows, and the Zs and readings of the program around them. `zFatte`: the
// Z rows (by id) proven made, with the closure each made. A closure reading
// takes the receipts count read in the exchange next to it, but for an
// invoice (`fattura`), which no receipt counter counts.
QList<Fatto> fatti(const QList<RtLog>& righe, const QHash<qint64, qint64>& zFatte,
                   bool fattura = false);

// A void a row shows made: the closure of the receipt it names, and whether
// it is only a check that found that receipt voided already (which says
// nothing of when).
struct Annullata {
    qint64 chiusura = 0;
    bool verifica = false;
};
// The void of a row: carried out by the printer, found made by its check, or
// made by the cashier at the keys on a key naming the closure; none otherwise.
std::optional<Annullata> annullataIn(const RtLog& riga);

// A void the printer carried out on a row of the program: the receipt it
// voided, by its closure and number; none for any other row (a check only
// reads).
struct AnnulloFatto {
    qint64 chiusura = 0;
    qint64 numero = 0;
};
std::optional<AnnulloFatto> annulloFattoIn(const RtLog& riga);

// Whether the row is a document's closing the printer may have carried out.
// Only its own readings before it count as its attempt's: one after it may be
// a later start's.
bool chiusuraDocumento(const RtLog& riga);

}  // namespace tavolex::luogo
