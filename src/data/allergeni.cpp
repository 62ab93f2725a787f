/*
 * Keeps the allergen table in memory and looks entries up by number, the lookup walking the same
 * list that callers receive by reference.
 */
#include "data/allergeni.h"

namespace tavolex {

const QList<Allergene>& Allergene::tutti() {
    // Built on the first call and then shared; C++ makes this initialisation safe when several
    // threads arrive together, and the returned reference stays good until program exit.
    static const QList<Allergene> lista = {
        {1, QStringLiteral("Glutine"), QStringLiteral("Cereali contenenti glutine")},
        {2, QStringLiteral("Crostacei"),
         QStringLiteral("Crostacei e prodotti a base di crostacei")},
        {3, QStringLiteral("Uova"), QStringLiteral("Uova e prodotti a base di uova")},
        {4, QStringLiteral("Pesce"), QStringLiteral("Pesce e prodotti a base di pesce")},
        {5, QStringLiteral("Arachidi"), QStringLiteral("Arachidi e prodotti a base di arachidi")},
        {6, QStringLiteral("Soia"), QStringLiteral("Soia e prodotti a base di soia")},
        {7, QStringLiteral("Latte"), QStringLiteral("Latte e prodotti a base di latte (lattosio)")},
        {8, QStringLiteral("Frutta a guscio"),
         QStringLiteral("Mandorle, nocciole, noci, pistacchi e altra frutta a guscio")},
        {9, QStringLiteral("Sedano"), QStringLiteral("Sedano e prodotti a base di sedano")},
        {10, QStringLiteral("Senape"), QStringLiteral("Senape e prodotti a base di senape")},
        {11, QStringLiteral("Sesamo"),
         QStringLiteral("Semi di sesamo e prodotti a base di sesamo")},
        {12, QStringLiteral("Solfiti"),
         QStringLiteral("Anidride solforosa e solfiti oltre 10 mg/kg")},
        {13, QStringLiteral("Lupini"), QStringLiteral("Lupini e prodotti a base di lupini")},
        {14, QStringLiteral("Molluschi"),
         QStringLiteral("Molluschi e prodotti a base di molluschi")},
    };
    return lista;
}

// The wide parameter keeps a stored number from being cut down to a valid id: 4294967297 narrowed
// to int would become 1 and answer Glutine.
std::optional<Allergene> Allergene::daId(qint64 id) {
    // Matches on the id, not the position: 7 gives Latte, which sits at index 6.
    for (const Allergene& a : tutti())
        if (a.id == id) return a;
    return std::nullopt;
}

}  // namespace tavolex
