#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <optional>

#include "data/conto_repo.h"
#include "fiscale/recupero_custom.h"

namespace tavolex {

// The replaced invoices kept until the printer tells, as one attempt meets
// them in the journal: the printer cannot void an invoice, so each is either
// the bill's own print, recorded as it was, or gone. Printer thread.
class Sostituite {
public:
    // `corrente`: the document issued now; none for the day close.
    Sostituite(ContoRepo& conto, std::optional<qint64> corrente);
    // Of the journal's documents `ids`, the kept ones (read again each step).
    QSet<qint64> leggi(const QList<qint64>& ids);
    // What the attempt knows of an item beside the journal: `uguale`, its
    // list sells what the document issued now sells; `letto`, its counters
    // were read by this attempt.
    recupero::Contesto contesto(const registro::Voce& voce, bool uguale, bool letto) const;

private:
    ContoRepo& _conto;
    std::optional<qint64> _id;
    std::optional<Documento> _corrente;
    QHash<qint64, Documento> _tenute;
};

// "la fattura n. 8 di Rossi Srl del tavolo 2 (14,50 €)": a kept document by
// kind, printer number when known, customer, share, table and amount.
QString nomeTenuta(const DocumentoVista& tenuta, std::optional<qint64> numero);

// What became of a kept document, told to the cashier: recorded as printed
// (`uscita`, with its printer `numero` when known) or not printed, its table,
// customer and amount, and what its order still owes (`restaCent`; none when
// a sale of that order going on tells it).
QString testoTenutaSaldata(const DocumentoVista& tenuta, std::optional<qint64> numero, bool uscita,
                           std::optional<qint64> restaCent);

}  // namespace tavolex
