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

}  // namespace tavolex
