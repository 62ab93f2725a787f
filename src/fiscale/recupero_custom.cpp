#include "fiscale/recupero_custom.h"

#include "fiscale/custom_rt_client.h"
#include "util/numero_cifre.h"

namespace tavolex::recupero {

Stato stato(const QString& risposta1012, const QString& risposta1021) {
    if (rispostaDiErrore(risposta1012)) return Stato::illeggibile;
    const std::optional<qint64> n = numeroDaCifre(risposta1012.trimmed());
    if (!n) return Stato::illeggibile;
    if (*n >= 1 && *n <= 4) return Stato::daPagare;
    if (*n == 5 || *n == 6) return Stato::pagato;
    if (*n == 8) return Stato::bloccato;
    if (*n != 0) return Stato::altro;
    if (risposta1021.trimmed() == QStringLiteral("04")) return Stato::fatturaAperta;
    return Stato::nessuno;
}

Prova prova(std::optional<qint64> prima, std::optional<qint64> dopo) {
    if (!prima || !dopo) return Prova::ignoto;
    if (*dopo == *prima + 1) return Prova::mosso;
    if (*dopo == *prima) return Prova::fermo;
    return Prova::ignoto;
}

Passo decidi(const Lettura& l, const Giornale& g) {
    // This document's whole receipt: once closed it is its print.
    const bool intero = g.suo && !g.fattura;
    switch (l.chiusura) {
        case ChiusuraProvata::qui:
            switch (l.prova) {
                case Prova::mosso:
                    return intero ? Passo::prendi : Passo::annulla;
                case Prova::fermo:
                    return Passo::rileggi;
                case Prova::ignoto:
                    return intero ? Passo::chiedi : Passo::daProvare;
            }
            break;
        case ChiusuraProvata::delTentativo:
            switch (l.prova) {
                case Prova::mosso:
                    return Passo::prendi;
                case Prova::fermo:
                    return Passo::stampa;
                case Prova::ignoto:
                    return Passo::chiedi;
            }
            break;
        case ChiusuraProvata::delRecupero:
            switch (l.prova) {
                case Prova::mosso:
                    return Passo::annulla;
                case Prova::fermo:
                    return Passo::stampa;
                case Prova::ignoto:
                    return l.serviti ? Passo::chiediIncompleto : Passo::daProvare;
            }
            break;
        case ChiusuraProvata::nessuna:
            break;
    }
    switch (l.stato) {
        case Stato::illeggibile:
            return Passo::fermati;
        case Stato::daPagare:
        case Stato::pagato:
            return l.riletto ? Passo::nonChiuso : Passo::chiudiCorpo;
        case Stato::bloccato:
            return l.riletto ? Passo::nonChiuso : Passo::sblocca;
        case Stato::fatturaAperta:
            return g.fattura && g.suo ? Passo::chiudiFattura : Passo::abbandonaFattura;
        case Stato::nessuno:
        case Stato::altro:
            if (l.riletto) return Passo::nonChiuso;
            return l.stato == Stato::nessuno && g.suo && g.chiusuraInviata ? Passo::verifica
                                                                           : Passo::stampa;
    }
    return Passo::fermati;
}

}  // namespace tavolex::recupero
