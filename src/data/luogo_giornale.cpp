#include "data/luogo_giornale.h"

#include <QMap>
#include <limits>

#include "data/codici.h"
#include "db/database.h"
#include "giornale/comandi_custom.h"
#include "giornale/registro_letture.h"

namespace tavolex::luogo {

using namespace comandi_custom;
namespace ep = registro::epson;

namespace {

// How many closure readings of other sales are looked at on each side of the
// closing for one that gave a closure.
constexpr qint64 kLettureVicine = 4;
// How many Z rows of the program between those readings are read.
constexpr qint64 kZVicine = 16;

const QList<QString> kLetture{ep::kZ, kContatori};
const QList<QString> kZ{kChiusuraGiornaliera, ep::kChiusuraGiornaliera};

bool leggibile(const RtLog& r) {
    const QString testo = r.risposta.value_or(QString());
    return (r.comando == ep::kZ ? ep::z(testo) : registro::zDa1104(testo)).has_value();
}

}  // namespace

QList<RtLog> righeDi(Conn& c, const TavolexDb& db, qint64 documentoId) {
    const RtLogTable& l = db.rtLog();
    const QList<RtLog> proprie =
        l.select().where(l.documentoId.equals(documentoId)).orderBy({l.id.asc()}).get(c);
    std::optional<qint64> chiusa;
    for (const RtLog& r : proprie)
        if (chiusuraDocumento(r)) chiusa = r.id;
    if (!chiusa) return proprie;
    QMap<qint64, RtLog> tutte;
    for (const RtLog& r : proprie) tutte.insert(r.id, r);
    const auto prima = [&](const Expr& dove, bool avanti) -> std::optional<RtLog> {
        for (const RtLog& r : l.select()
                                  .where(dove && l.comando.isIn(kLetture))
                                  .orderBy({avanti ? l.id.asc() : l.id.desc()})
                                  .limit(kLettureVicine)
                                  .get(c))
            if (leggibile(r)) return r;
        return std::nullopt;
    };
    const std::optional<RtLog> letta = prima(l.id.lessThan(*chiusa), false);
    const std::optional<RtLog> poi = prima(l.id.greaterThan(*chiusa), true);
    if (letta) tutte.insert(letta->id, *letta);
    if (poi) {
        // The documents count read in the exchange beside it.
        for (const RtLog& r :
             l.select().where(l.id.equals(poi->id - 1) || l.id.equals(poi->id + 1)).get(c))
            tutte.insert(r.id, r);
        tutte.insert(poi->id, *poi);
    }
    const qint64 da = letta ? letta->id : *chiusa;
    const qint64 fino = poi ? poi->id : std::numeric_limits<qint64>::max();
    for (const RtLog& r :
         l.select()
             .where(l.id.greaterThan(da) && l.id.lessThan(fino) && l.comando.isIn(kZ))
             .orderBy({l.id.asc()})
             .limit(kZVicine)
             .get(c))
        tutte.insert(r.id, r);
    return tutte.values();
}

QHash<qint64, qint64> zFatte(Conn& c, const TavolexDb& db, const QList<RtLog>& righe) {
    std::optional<qint64> chiusa;
    for (const RtLog& r : righe)
        if (chiusuraDocumento(r)) chiusa = r.id;
    QHash<qint64, qint64> fatte;
    if (!chiusa) return fatte;
    const Chiusure& ch = db.chiusure();
    for (const RtLog& r : righe) {
        // Only after the closing: a record names every Z row sent before its
        // own, also those refused, so a Z row before the closing may not be
        // the one that made its closure; after it, any of them bounds it.
        if (r.id < *chiusa || !kZ.contains(r.comando) || !r.chiusuraId) continue;
        const std::optional<Chiusura> record =
            ch.select().where(ch.id.equals(*r.chiusuraId)).getOptional(c);
        if (record && record->rtNumeroZ) fatte.insert(r.id, *record->rtNumeroZ);
    }
    return fatte;
}

Luogo diDocumento(Conn& c, const TavolexDb& db, qint64 documentoId,
                  std::optional<qint64> lettaSubito) {
    const QList<RtLog> righe = righeDi(c, db, documentoId);
    const Documenti& d = db.documenti();
    const std::optional<Documento> doc = d.select().where(d.id.equals(documentoId)).getOptional(c);
    QList<Fatto> f = fatti(righe, zFatte(c, db, righe), doc && doc->tipo == kFattura);
    if (lettaSubito) {
        qsizetype dopo = f.size();
        for (qsizetype i = 0; i < f.size(); ++i)
            if (f.at(i).tipo == Fatto::Tipo::chiusura) dopo = i + 1;
        f.insert(dopo, Fatto{Fatto::Tipo::lettura, lettaSubito, {}, true});
    }
    return dove(f);
}

}  // namespace tavolex::luogo
