#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace tavolex {

// One of the 14 allergens of Annex II of Regulation (EU) No 1169/2011. The
// list is fixed: a product stores only the numbers (prodotti_allergeni).
// Thread-safety: constant data, from any thread.
struct Allergene {
    int id = 0;
    QString nome{};
    QString descrizione{};

    // The 14, in id order (1 to 14).
    static const QList<Allergene>& tutti();
    // None for a number outside the list (0, 15, negatives).
    static std::optional<Allergene> daId(qint64 id);

    bool operator==(const Allergene&) const = default;
};

}  // namespace tavolex
