/*
 * Works backwards through a document's journal rows to find proof that its receipt did not print.
 * The last closing fixes the make, the nearest list start before it gives the first Lettura, and
 * reading pairs after the closing are compared with that one. Every early exit returns nullopt,
 * which means nothing was proven, not that the receipt came out.
 */
#include "fiscale/uscito_smentito.h"

#include "fiscale/registro_epson.h"
#include "fiscale/registro_rt.h"
#include "giornale/comandi_custom.h"

namespace tavolex::registro {

using namespace comandi_custom;
namespace ep = epson;

namespace {

QString risposta(const RtLog& r) {
    return r.risposta.value_or(QString());
}

// A closure reading and a count reading one exchange apart: nothing numbered
// in between.
struct Lettura {
    std::optional<qint64> chiusura;
    std::optional<qint64> contati;
    bool aperto = false;
};

Lettura lettura(const RtLog& z, const RtLog& numero, bool suEpson) {
    Lettura l;
    if (suEpson) {
        l.chiusura = ep::z(risposta(z));
        l.contati = ep::contatore(false, risposta(numero));
        // The flag is the eleventh character, so a shorter reply leaves aperto false instead of
        // reading past its end.
        const QString r = risposta(numero).trimmed();
        l.aperto =
            r.startsWith(ep::kVerifica.left(4)) && r.size() >= 11 && r.at(10) != QLatin1Char('1');
    } else {
        l.chiusura = zDa1104(risposta(z));
        l.contati = numeroDa1003(risposta(numero));
    }
    return l;
}

}  // namespace

std::optional<Smentita> smentita(const QList<RtLog>& righe) {
    qsizetype k = -1;
    for (qsizetype i = 0; i < righe.size(); ++i) {
        const QString& c = righe.at(i).comando;
        if (c == kChiudi || c == kChiudiFattura || c == ep::kFine) k = i;
    }
    if (k < 0 || righe.at(k).comando == kChiudiFattura) return std::nullopt;
    const bool suEpson = righe.at(k).comando == ep::kFine;

    // The list that closing ended, and what was read as it began.
    qsizetype inizio = -1;
    // Searching back from the closing stops at its own list, so an earlier attempt's counters are
    // not used as the starting point.
    for (qsizetype i = k - 1; i >= 0 && inizio < 0; --i)
        if (suEpson ? ep::inizioLista(righe, i) : inizioLista(righe, i)) inizio = i;
    if (inizio < 0) return std::nullopt;
    Lettura prima;
    if (suEpson) {
        if (righe.at(inizio + 1).comando == ep::kFatture) return std::nullopt;
        prima = lettura(righe.at(inizio), righe.at(inizio + 2), true);
    } else {
        if (righe.at(inizio + 1).comando == kApriFattura) return std::nullopt;
        if (inizio < 1 || righe.at(inizio - 1).comando != kNumeroScontrino) return std::nullopt;
        prima = lettura(righe.at(inizio), righe.at(inizio - 1), false);
    }
    if (!prima.chiusura) return std::nullopt;

    const QString& z = suEpson ? ep::kZ : kContatori;
    const QString& numero = suEpson ? ep::kVerifica : kNumeroScontrino;
    // Newest pair first; one that proves nothing does not end the search, as an older one still
    // may.
    for (qsizetype i = righe.size() - 2; i > k; --i) {
        const RtLog& a = righe.at(i);
        const RtLog& b = righe.at(i + 1);
        // Neighbours in this list may be apart in the journal: ids 40 and 41 pair up, 40 and 42 do
        // not.
        if (a.comando != z || b.comando != numero || b.id != a.id + 1) continue;
        const Lettura dopo = lettura(a, b, suEpson);
        if (dopo.chiusura != prima.chiusura) continue;
        // Both counts must be present, since two missing ones would compare equal. With 17 before,
        // 17 after proves it and 18 does not.
        const bool fermo = dopo.contati && prima.contati && *dopo.contati == *prima.contati;
        // A document still open, none numbered past the count before it.
        const bool aperto = suEpson && dopo.aperto &&
                            !(dopo.contati && prima.contati && *dopo.contati > *prima.contati);
        if (fermo || aperto)
            return Smentita{righe.at(k).id, *prima.chiusura, dopo.contati, dopo.aperto};
    }
    return std::nullopt;
}

}  // namespace tavolex::registro
