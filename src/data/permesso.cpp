/*
 * Gives the Italian texts the user reads for a permission, a short title and a longer line on what
 * it covers, each chosen by its own switch.
 */
#include "data/permesso.h"

namespace tavolex {

QString etichetta(Permesso permesso) {
    switch (permesso) {
        case Permesso::sconti:
            return QStringLiteral("Sconti, omaggi e prezzi");
        case Permesso::annulli:
            return QStringLiteral("Annulli e voci già in cucina");
        case Permesso::chiusura:
            return QStringLiteral("Analisi e chiusura");
        case Permesso::gestione:
            return QStringLiteral("Listino, cantina, sala e impostazioni");
    }
    // Only a value outside the enumerators gets this empty text. The switch has no default, so
    // compilers can warn when a new permission lacks its case.
    return {};
}

QString descrizione(Permesso permesso) {
    switch (permesso) {
        case Permesso::sconti:
            return QStringLiteral(
                "Omaggio, prezzo di una voce, sconto sul conto, prezzo del coperto");
        case Permesso::annulli:
            return QStringLiteral(
                "Togliere voci già inviate in cucina, annullare un documento sulla RT");
        case Permesso::chiusura:
            return QStringLiteral("Incassi della giornata e chiusura fiscale di fine giornata");
        case Permesso::gestione:
            return QStringLiteral("Prodotti, prezzi, magazzino vini, tavoli, stampanti");
    }
    // Same fallback as in etichetta; a new permission needs a text in both.
    return {};
}

}  // namespace tavolex
