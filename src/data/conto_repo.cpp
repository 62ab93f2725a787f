#include "data/conto_repo.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <utility>

#include "data/codici.h"
#include "util/euro.h"
#include "util/proporzione.h"

namespace tavolex {

ContoRepo::ContoRepo(TavolexDb& db, ZeltoRepo& repo, std::shared_ptr<Clock> clock)
    : _db(db), _repo(repo), _clock(std::move(clock)) {}

// ---- Records ----

qint64 Residuo::totaleCent() const {
    qint64 somma = copertoCent;
    for (qint64 cent : importi) somma += cent;
    return somma;
}

qint64 Parte::totaleCent() const {
    qint64 somma = copertoCent;
    for (const RigaParte& r : righe) somma += r.importoCent;
    return somma;
}

// ---- Split parts ----

Parte ContoRepo::calcolaParte(const Residuo& residuo, std::optional<qint64> coperti,
                              const std::optional<QString>& quota,
                              std::optional<qint64> importoQuota,
                              const std::optional<Selezione>& selezione) {
    if (importoQuota) {
        const QString etichetta = quota.value_or(kLibera);
        // Nothing to share, or nothing asked: an empty part, never a division by zero.
        if (*importoQuota <= 0 || residuo.totaleCent() <= 0) return Parte{.quota = etichetta};
        if (*importoQuota < residuo.totaleCent()) return _quota(residuo, *importoQuota, etichetta);
    }

    Parte parte;
    for (const RigaVista& vista : residuo.vista.righe) {
        const RigaComanda& riga = vista.riga;
        const bool omaggio = riga.omaggio == 1;
        double qta = residuo.qtaDi(riga.id);
        if (selezione) {
            double scelta = selezione->value(riga.id, 0.0);
            if (std::isnan(scelta)) scelta = 0.0;
            qta = std::min(qta, scelta);
        }
        // Without a selection, cents left with no quantity left are still taken,
        // so all that is left always settles the bill.
        if (qta > kTolleranza || (!selezione && residuo.importoDi(riga.id) > 0)) {
            parte.righe.append(
                RigaParte{riga, qta, _importoParte(residuo, riga, omaggio, qta), std::nullopt});
        }
        for (const RigaComanda& figlio : vista.figli) {
            if (figlio.prezzoCent == 0) continue;
            double qtaFiglio = residuo.qtaDi(figlio.id);
            // Capped by the parent's chosen quantity, even when the parent was not taken.
            if (selezione) qtaFiglio = std::min(qtaFiglio, qta);
            if (qtaFiglio > kTolleranza || (!selezione && residuo.importoDi(figlio.id) > 0)) {
                parte.righe.append(RigaParte{
                    figlio, qtaFiglio, _importoParte(residuo, figlio, omaggio, qtaFiglio), riga});
            }
        }
    }

    if (!selezione) {
        parte.coperti = residuo.coperti;
        parte.copertoCent = residuo.copertoCent;
    } else {
        const qint64 rimasti = std::max<qint64>(0, residuo.coperti);
        const qint64 n = std::clamp<qint64>(coperti.value_or(0), 0, rimasti);
        parte.coperti = n;
        if (n < rimasti) {
            const qint64 prezzo = residuo.vista.comanda.costoCopertoCent;
            // n × price compared without overflowing.
            if (prezzo > 0 && n > residuo.copertoCent / prezzo) {
                parte.copertoCent = residuo.copertoCent;
            } else {
                parte.copertoCent = std::min(n * prezzo, residuo.copertoCent);
            }
        } else {
            parte.copertoCent = residuo.copertoCent;
        }
    }

    if (importoQuota) parte.quota = quota.value_or(kLibera);
    return parte;
}

qint64 ContoRepo::_importoParte(const Residuo& residuo, const RigaComanda& riga, bool omaggio,
                                double qta) {
    if (omaggio) return 0;
    const qint64 rimasto = residuo.importoDi(riga.id);
    if (qta < residuo.qtaDi(riga.id) - kTolleranza) {
        const qint64 prezzo = importoRiga(riga.prezzoCent, qta);
        if (rimasto >= prezzo) return prezzo;
    }
    return rimasto;
}

Parte ContoRepo::_quota(const Residuo& residuo, qint64 importo, const QString& quota) {
    Parte parte{.quota = quota};
    const qint64 totale = residuo.totaleCent();
    if (importo <= 0 || totale <= 0) return parte;

    struct Voce {
        const RigaComanda* riga = nullptr;  // null for the cover charge
        const RigaComanda* padre = nullptr;
        qint64 rimasto = 0;
        qint64 cent = 0;
        qint64 resto = 0;  // dropped fraction, in units of 1 / totale
    };
    QList<Voce> voci;
    for (const RigaVista& vista : residuo.vista.righe) {
        voci.append(Voce{&vista.riga, nullptr, residuo.importoDi(vista.riga.id)});
        for (const RigaComanda& figlio : vista.figli) {
            if (figlio.prezzoCent == 0) continue;
            voci.append(Voce{&figlio, &vista.riga, residuo.importoDi(figlio.id)});
        }
    }
    voci.append(Voce{nullptr, nullptr, residuo.copertoCent});

    // share = ⌊amount × entry ÷ total⌋ in integers, so the dropped fractions
    // compare exactly (they share the denominator).
    qint64 assegnati = 0;
    for (Voce& v : voci) {
        const QuozienteResto qr = moltiplicaDividi(std::max<qint64>(0, v.rimasto), importo, totale);
        v.cent = qr.quoziente;
        v.resto = qr.resto;
        assegnati += v.cent;
    }

    QList<qsizetype> ordine;
    ordine.reserve(voci.size());
    for (qsizetype i = 0; i < voci.size(); ++i) ordine.append(i);
    // Largest dropped fraction first; equal ones keep list order (rows before the cover).
    std::stable_sort(ordine.begin(), ordine.end(),
                     [&voci](qsizetype a, qsizetype b) { return voci[a].resto > voci[b].resto; });
    qint64 mancano = importo - assegnati;
    for (qsizetype i : ordine) {
        if (mancano <= 0) break;
        voci[i].cent += 1;
        mancano -= 1;
    }

    const double rapporto = static_cast<double>(importo) / static_cast<double>(totale);
    for (const Voce& v : voci) {
        if (!v.riga) {
            parte.copertoCent = v.cent;
            continue;
        }
        const double qta = residuo.qtaDi(v.riga->id);
        // A row with cents but no quantity left still carries its share, so the
        // part always sums to the amount asked.
        if (qta > kTolleranza || v.cent > 0) {
            parte.righe.append(
                RigaParte{*v.riga, qta > kTolleranza ? qta * rapporto : 0.0, v.cent,
                          v.padre ? std::optional<RigaComanda>(*v.padre) : std::nullopt});
        }
    }
    parte.coperti = residuo.coperti;
    return parte;
}

}  // namespace tavolex
