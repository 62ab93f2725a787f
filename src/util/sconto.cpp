/*
 * Decides which fiscal departments carry a document's discount. The gross is first summed by
 * department in an ordered map; one department takes the whole discount if it can, and otherwise
 * quoteInProporzione splits it.
 */
#include "util/sconto.h"

#include <algorithm>
#include <map>

#include "util/proporzione.h"

namespace tavolex {

QList<ImportoReparto> scontoPerReparto(const QList<ImportoReparto>& lordi, qint64 scontoCent,
                                       qint64 repartoCoperto) {
    if (scontoCent <= 0) return {};
    const auto comeStampato = [](qint64 reparto) { return std::max<qint64>(1, reparto); };
    const qint64 coperto = comeStampato(repartoCoperto);

    std::map<qint64, qint64> perReparto;
    // Lines of 0 or less are skipped, so each weight below is positive; departments 0 and 1 merge.
    for (const ImportoReparto& l : lordi)
        if (l.cent > 0) perReparto[comeStampato(l.reparto)] += l.cent;

    const auto itCoperto = perReparto.find(coperto);
    if (itCoperto != perReparto.end() && itCoperto->second >= scontoCent)
        return {{coperto, scontoCent}};
    // The first of the largest: the map runs by ascending department.
    const auto maggiore =
        std::max_element(perReparto.begin(), perReparto.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    if (maggiore == perReparto.end()) return {{coperto, scontoCent}};
    if (maggiore->second >= scontoCent) return {{maggiore->first, scontoCent}};

    // The map's order links quote[i] to its department: grosses 100 and 300 with a discount of 320
    // give 80 and 240.
    QList<qint64> pesi;
    for (const auto& [reparto, cent] : perReparto) pesi << cent;
    const QList<qint64> quote = quoteInProporzione(pesi, scontoCent);
    QList<ImportoReparto> righe;
    qsizetype i = 0;
    for (const auto& [reparto, cent] : perReparto) {
        if (quote[i] > 0) righe.append({reparto, quote[i]});
        ++i;
    }
    return righe;
}

}  // namespace tavolex
