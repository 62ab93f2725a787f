#include "giornale/luogo_documento.h"

#include <algorithm>

#include "giornale/comandi_custom.h"
#include "giornale/registro_letture.h"
#include "giornale/risposte_rt.h"

namespace tavolex::luogo {

using namespace comandi_custom;
namespace ep = registro::epson;

Luogo dove(const QList<Fatto>& fatti) {
    qsizetype ultima = -1;
    for (qsizetype i = 0; i < fatti.size(); ++i)
        if (fatti.at(i).tipo == Fatto::Tipo::chiusura) ultima = i;
    Luogo l;
    const auto almeno = [&l](qint64 n) {
        if (!l.da || n > *l.da) l.da = n;
    };
    const auto alPiu = [&l](qint64 n) {
        if (!l.a || n < *l.a) l.a = n;
    };
    if (ultima >= 0) {
        // Closures never go back: what was open before the closing bounds it
        // from below; the reading that opened its own attempt was open until it.
        bool vicina = true;
        for (qsizetype i = ultima - 1; i >= 0; --i) {
            const Fatto& f = fatti.at(i);
            if (f.tipo == Fatto::Tipo::zProgramma) {
                vicina = false;
                if (f.chiusura) almeno(*f.chiusura + 1);
            } else if (f.tipo == Fatto::Tipo::lettura) {
                if (f.chiusura) {
                    almeno(*f.chiusura);
                    if (vicina && f.propria) alPiu(*f.chiusura);
                }
                vicina = false;
            }
        }
        // What was open after it bounds it from above; an open closure still
        // empty was not its own. Its own attempt's reading right after it was
        // open since it.
        vicina = true;
        for (qsizetype i = ultima + 1; i < fatti.size(); ++i) {
            const Fatto& f = fatti.at(i);
            if (f.tipo == Fatto::Tipo::zProgramma) {
                vicina = false;
                if (f.chiusura) alPiu(*f.chiusura);
            } else if (f.tipo == Fatto::Tipo::lettura) {
                if (f.chiusura) {
                    alPiu(f.documenti == 0 ? *f.chiusura - 1 : *f.chiusura);
                    if (vicina && f.propria) almeno(*f.chiusura);
                }
                vicina = false;
            }
        }
    }
    if (l.da && l.a && *l.da > *l.a) return {};
    // The printer found it under a closure the readings allow: there it is. A
    // key the readings rule out names another receipt of that number.
    for (const Fatto& f : fatti) {
        if (f.tipo != Fatto::Tipo::trovato || !f.chiusura) continue;
        if ((l.da && *f.chiusura < *l.da) || (l.a && *f.chiusura > *l.a)) continue;
        return {f.chiusura, f.chiusura};
    }
    return l;
}

std::optional<std::pair<qint64, qint64>> contraddetto(const QList<Fatto>& fatti) {
    const bool chiuso = std::any_of(fatti.cbegin(), fatti.cend(),
                                    [](const Fatto& f) { return f.tipo == Fatto::Tipo::chiusura; });
    if (!chiuso || dove(fatti) != Luogo{}) return std::nullopt;
    std::optional<std::pair<qint64, qint64>> tra;
    const auto prendi = [&tra](qint64 n) {
        if (!tra) tra = std::pair{n, n};
        tra->first = std::min(tra->first, n);
        tra->second = std::max(tra->second, n);
    };
    for (const Fatto& f : fatti) {
        if (!f.chiusura || f.tipo == Fatto::Tipo::chiusura) continue;
        prendi(*f.chiusura);
        // An open closure read empty allows the one before it.
        if (f.tipo == Fatto::Tipo::lettura && f.documenti == 0) prendi(*f.chiusura - 1);
    }
    return tra;
}

bool chiusuraDocumento(const RtLog& r) {
    if (r.comando == ep::kFine) return true;
    if (r.comando != kChiudi && r.comando != kChiudiFattura) return false;
    // A closing the Custom refused carried nothing out; a link that failed
    // may have.
    const QString testo = r.risposta.value_or(QString());
    return !rispostaDiErrore(testo) || risposte::guastoCustom(testo) != std::nullopt;
}

namespace {

QString risposta(const RtLog& r) {
    return r.risposta.value_or(QString()).trimmed();
}

// The closure of a void check or a void made, when the printer found the
// receipt under its key.
std::optional<qint64> trovatoIn(const RtLog& r) {
    const QString& c = r.comando;
    const QString testo = risposta(r);
    if (c.startsWith(ep::kVerificaAnnullo) && c.size() >= 32 && testo.size() >= 5 &&
        testo.startsWith(QStringLiteral("9205")) && QStringLiteral("014").contains(testo.at(4)))
        return c.mid(28, 4).toLongLong();
    if (c.startsWith(ep::kAnnullo) && c.size() >= 25 && risposte::annulloEseguitoEpson(testo))
        return c.mid(16, 4).toLongLong();
    if (c.startsWith(kPassoAnnullo) && c.size() >= 20 && testo == QStringLiteral("1"))
        return c.mid(5, 4).toLongLong();
    return std::nullopt;
}

}  // namespace

std::optional<Annullata> annullataIn(const RtLog& r) {
    const QString& c = r.comando;
    const QString testo = risposta(r);
    if (c.startsWith(ep::kVerificaAnnullo) && c.size() >= 32 &&
        testo.startsWith(QStringLiteral("92054")))
        return Annullata{c.mid(28, 4).toLongLong(), true};
    if (c.startsWith(ep::kAnnullo) && c.size() >= 25 && risposte::annulloEseguitoEpson(testo))
        return Annullata{c.mid(16, 4).toLongLong(), false};
    // The cashier's void at the keys of a receipt the program named by its
    // closure and number (a key by journal row names no closure).
    if (c.startsWith(registro::kAnnullatoAMano + QLatin1Char(' '))) {
        const QString chiave = c.mid(registro::kAnnullatoAMano.size() + 1).trimmed();
        bool cifre = false;
        chiave.toLongLong(&cifre);
        if (!cifre || chiave.size() != 8) return std::nullopt;
        return Annullata{chiave.left(4).toLongLong(), false};
    }
    // A Custom void's steps: check (flag 9, "2" when voided already), void (1).
    if (c.startsWith(kPassoAnnullo) && c.size() >= 20) {
        const bool verifica = c.at(19) == QLatin1Char('9');
        if ((c.at(19) == QLatin1Char('1') && testo == QStringLiteral("1")) ||
            (verifica && testo == QStringLiteral("2")))
            return Annullata{c.mid(5, 4).toLongLong(), verifica};
    }
    return std::nullopt;
}

std::optional<AnnulloFatto> annulloFattoIn(const RtLog& r) {
    const QString& c = r.comando;
    const QString testo = risposta(r);
    // "VOID zzzz nnnn …" on the Epson; the Custom's void step (flag 1).
    if (c.startsWith(ep::kAnnullo) && c.size() >= 25 && risposte::annulloEseguitoEpson(testo))
        return AnnulloFatto{c.mid(16, 4).toLongLong(), c.mid(21, 4).toLongLong()};
    if (c.startsWith(kPassoAnnullo) && c.size() >= 20 && c.at(19) == QLatin1Char('1') &&
        testo == QStringLiteral("1"))
        return AnnulloFatto{c.mid(5, 4).toLongLong(), c.mid(9, 4).toLongLong()};
    return std::nullopt;
}

namespace {

// The closure open at a closure reading of either make; none when it gave
// nothing.
std::optional<qint64> aperta(const RtLog& r) {
    const QString testo = r.risposta.value_or(QString());
    return r.comando == ep::kZ ? ep::z(testo) : registro::zDa1104(testo);
}

}  // namespace

QList<Fatto> fatti(const QList<RtLog>& righe, const QHash<qint64, qint64>& zFatte,
                   bool fattura) {
    // The document is the one whose closing is last.
    std::optional<qint64> documento;
    qint64 chiusa = 0;
    for (const RtLog& r : righe)
        if (chiusuraDocumento(r)) {
            documento = r.documentoId;
            chiusa = r.id;
        }
    // The documents of the open closure, read in the exchange next to a
    // closure reading of the same make: one exchange apart, no close can lie
    // between.
    const auto contati = [&](qsizetype i) -> std::optional<qint64> {
        if (fattura) return std::nullopt;
        const bool epson = righe.at(i).comando == ep::kZ;
        for (const qsizetype j : {i + 1, i - 1}) {
            if (j < 0 || j >= righe.size()) continue;
            const RtLog& r = righe.at(j);
            if (qAbs(r.id - righe.at(i).id) != 1) continue;
            if (epson && r.comando == ep::kVerifica) return ep::contatore(false, risposta(r));
            if (!epson && r.comando == kNumeroScontrino)
                return registro::numeroDa1003(r.risposta.value_or(QString()));
        }
        return std::nullopt;
    };
    QList<Fatto> fatti;
    for (qsizetype i = 0; i < righe.size(); ++i) {
        const RtLog& r = righe.at(i);
        if (r.comando == ep::kZ || r.comando == kContatori) {
            // Its own reading after its closing may be a later start's.
            fatti << Fatto{Fatto::Tipo::lettura, aperta(r), contati(i),
                           documento && r.documentoId == documento && r.id < chiusa};
        } else if (chiusuraDocumento(r)) {
            fatti << Fatto{Fatto::Tipo::chiusura, {}, {}, false};
        } else if (r.comando == kChiusuraGiornaliera || r.comando == ep::kChiusuraGiornaliera) {
            const auto it = zFatte.constFind(r.id);
            fatti << Fatto{Fatto::Tipo::zProgramma,
                           it == zFatte.cend() ? std::nullopt : std::optional<qint64>(*it),
                           {},
                           false};
        } else if (const std::optional<qint64> in = trovatoIn(r)) {
            fatti << Fatto{Fatto::Tipo::trovato, in, {}, false};
        }
    }
    return fatti;
}

}  // namespace tavolex::luogo
