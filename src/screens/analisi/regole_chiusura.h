#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "data/analisi_repo.h"
#include "esiti/testi_chiusura.h"
#include "fiscale/stampa_fiscale.h"

// The rules of the day-close box, apart from any widget: what matches, which
// status line shows, what the confirmation warns about and the texts (those
// of the close itself are in esiti/testi_chiusura.h).
namespace tavolex::ui::analisi_screen {

// The printer's total equals the system's.
bool coincidonoDiretti(const StatoChiusura& stato, const std::optional<TotaliRt>& totali);
// The printer counts voided receipts too: there are voids and the system's
// total plus them is the printer's. Only when the direct match fails.
bool coincidonoConAnnulli(const StatoChiusura& stato, const std::optional<TotaliRt>& totali);
// Either way: the totals match.
bool coincidono(const StatoChiusura& stato, const std::optional<TotaliRt>& totali);

// The one status line of the box, the first that applies.
struct RigaStato {
    enum class Tipo { nonEmessi, diversi, chiusurePerse, conAnnulli, coincidono };
    Tipo tipo;
    QString testo;
    // A warning (orange, warning icon); else a match (green, check icon).
    bool avviso() const {
        return tipo == Tipo::nonEmessi || tipo == Tipo::diversi || tipo == Tipo::chiusurePerse;
    }
    bool operator==(const RigaStato&) const = default;
};
// `perse`: the Zs the printer made that no record holds yet, read when the
// totals differ: the printer counts only since the last of them.
std::optional<RigaStato> rigaStato(const StatoChiusura& stato,
                                   const std::optional<TotaliRt>& totali,
                                   const QList<ChiusuraPersa>& perse = {});

// "1 conto ancora aperto", "3 conti ancora aperti"; none without open bills.
std::optional<QString> rigaContiAperti(const StatoChiusura& stato);

// The confirmation's warnings, in order; they never block the close.
// `sospesi`: what the close settles on the printer before its Z, said too.
QStringList avvisiChiusura(const StatoChiusura& stato, const std::optional<TotaliRt>& totali,
                           const SospesiRt& sospesi = {},
                           const QList<ChiusuraPersa>& perse = {});

// "Nessuna chiusura registrata", or "Ultima chiusura n. 212 · 14/03 23:41".
QString testoUltimaChiusura(const std::optional<tavolex::Chiusura>& ultima);
// "12", or "12 (2 fatture)", "12 (1 fattura)".
QString testoDocumenti(const StatoChiusura& stato);

}  // namespace tavolex::ui::analisi_screen
