#pragma once

#include <QHashFunctions>
#include <QString>
#include <array>

namespace tavolex {

// The four permissions; the index is the order, and each reads one flag of
// the operator's row (puo_sconti, puo_annulli, puo_chiusura, puo_gestione).
enum class Permesso { sconti = 0, annulli = 1, chiusura = 2, gestione = 3 };

inline constexpr std::array<Permesso, 4> tuttiIPermessi = {Permesso::sconti, Permesso::annulli,
                                                           Permesso::chiusura, Permesso::gestione};

// The title of the permission prompt and the word of the operators settings.
QString etichetta(Permesso permesso);
// The line under the label in the operator card.
QString descrizione(Permesso permesso);

inline size_t qHash(Permesso permesso, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(permesso), seed);
}

}  // namespace tavolex
