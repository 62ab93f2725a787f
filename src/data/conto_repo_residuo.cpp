#include <QHash>
#include <algorithm>

#include "data/conto_repo.h"
#include "util/euro.h"

namespace tavolex {

namespace {

struct Pagato {
    double qta = 0.0;
    qint64 cent = 0;
};

}  // namespace

QFuture<Residuo> ContoRepo::residuo(qint64 comandaId) {
    return _db.run([this, comandaId](Conn& c) { return residuo(c, comandaId); });
}

Residuo ContoRepo::residuo(Conn& c, qint64 comandaId) {
    Residuo r;
    r.vista = _repo.caricaComanda(c, comandaId);

    // What printed documents carried of each order row; voided ones no longer count.
    QHash<qint64, Pagato> pagati;
    for (const SqlRow& row : c.select(
             QStringLiteral("SELECT dr.comanda_riga_id AS riga, SUM(dr.quantita) AS qta, "
                            "SUM(dr.importo_cent) AS cent "
                            "FROM documento_righe dr JOIN documenti d ON d.id = dr.documento_id "
                            "WHERE d.comanda_id = ? AND d.stato_fiscale = 'STAMPATO' "
                            "AND dr.comanda_riga_id IS NOT NULL "
                            "GROUP BY dr.comanda_riga_id"),
             {comandaId})) {
        pagati.insert(row.value(QStringLiteral("riga")).toLongLong(),
                      Pagato{row.value(QStringLiteral("qta")).toDouble(),
                             row.value(QStringLiteral("cent")).toLongLong()});
    }

    const SqlRow totali =
        c.select(
             QStringLiteral("SELECT COALESCE(SUM(coperti), 0) AS coperti, "
                            "COALESCE(SUM(totale_coperto_cent), 0) AS coperto, "
                            "COALESCE(SUM(totale_cent + sconto_cent), 0) AS pagato "
                            "FROM documenti WHERE comanda_id = ? AND stato_fiscale = 'STAMPATO'"),
             {comandaId})
            .value(0);

    auto metti = [&r, &pagati](const RigaComanda& riga, qint64 pienoCent) {
        const Pagato p = pagati.value(riga.id);
        const double qta = riga.quantita - p.qta;
        r.qta.insert(riga.id, qta >= kTolleranza ? qta : 0.0);
        r.importi.insert(riga.id, std::max<qint64>(0, pienoCent - p.cent));
    };
    for (const RigaVista& vista : r.vista.righe) {
        // A gifted row counts 0, and so do its priced children (their own flag is not looked at).
        const bool omaggio = vista.riga.omaggio == 1;
        metti(vista.riga, omaggio ? 0 : importoRiga(vista.riga.prezzoCent, vista.riga.quantita));
        for (const RigaComanda& figlio : vista.figli) {
            if (figlio.prezzoCent == 0) continue;
            metti(figlio, omaggio ? 0 : importoRiga(figlio.prezzoCent, figlio.quantita));
        }
    }

    const Comanda& comanda = r.vista.comanda;
    r.coperti = std::max<qint64>(0, comanda.coperti - totali.value("coperti").toLongLong());
    // The cover charge left follows the cents paid, not the covers.
    r.copertoCent = std::max<qint64>(
        0, comanda.coperti * comanda.costoCopertoCent - totali.value("coperto").toLongLong());
    r.pagatoCent = totali.value("pagato").toLongLong();
    return r;
}

WatchHandle* ContoRepo::residuoLive(QObject* owner, qint64 comandaId, OnResult<Residuo> onResult,
                                    OnError onError) {
    // Every table the remainder reads, the order's table included.
    return _db.watch<Residuo>(
        owner,
        {QStringLiteral("comande"), QStringLiteral("comanda_righe"), QStringLiteral("documenti"),
         QStringLiteral("documento_righe"), QStringLiteral("tavoli")},
        [this, comandaId](Conn& c) { return residuo(c, comandaId); }, std::move(onResult),
        std::move(onError));
}

}  // namespace tavolex
