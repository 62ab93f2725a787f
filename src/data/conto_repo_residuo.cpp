#include <QHash>
#include <algorithm>

#include "data/codici.h"
#include "data/conto_in_verifica.h"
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
    return residuo(c, comandaId, [](const Documento&) { return true; });
}

Residuo ContoRepo::residuo(Conn& c, qint64 comandaId,
                           const std::function<bool(const Documento&)>& conta) {
    Residuo r;
    r.vista = _repo.caricaComanda(c, comandaId);

    // What stands on paper for the order: printed documents and kept ones,
    // whose closing may have gone out; voided ones no longer count.
    QList<qint64> contati;
    qint64 coperti = 0;
    qint64 coperto = 0;
    for (const Documento& d : sulConto(c, comandaId)) {
        if (!conta(d)) continue;
        contati << d.id;
        coperti += d.coperti;
        coperto += d.totaleCopertoCent;
        r.pagatoCent += d.totaleCent + d.scontoCent;
    }
    QHash<qint64, Pagato> pagati;
    if (!contati.isEmpty()) {
        const DocumentoRighe& dr = _db.documentoRighe();
        for (const RigaDocumento& riga : dr.select().where(dr.documentoId.isIn(contati)).get(c)) {
            if (!riga.comandaRigaId) continue;
            Pagato& p = pagati[*riga.comandaRigaId];
            p.qta += riga.quantita;
            p.cent += riga.importoCent;
        }
    }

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
    r.coperti = std::max<qint64>(0, comanda.coperti - coperti);
    // The cover charge left follows the cents paid, not the covers.
    r.copertoCent =
        std::max<qint64>(0, comanda.coperti * comanda.costoCopertoCent - coperto);
    return r;
}

WatchHandle* ContoRepo::residuoLive(QObject* owner, qint64 comandaId, OnResult<Residuo> onResult,
                                    OnError onError) {
    // Every table the remainder reads, the order's table included.
    return _db.watch<Residuo>(
        owner,
        {QStringLiteral("comande"), QStringLiteral("comanda_righe"), QStringLiteral("documenti"),
         QStringLiteral("documento_righe"), QStringLiteral("tavoli")},
        [this, comandaId](Conn& c) { return residuoDelConto(*this, c, comandaId); },
        std::move(onResult), std::move(onError));
}

Residuo residuoDelConto(ContoRepo& conto, Conn& c, qint64 comandaId) {
    Residuo r = conto.residuo(c, comandaId);
    if (!r.saldato()) return r;
    // Paid only if a kept document came out: the bill offers what the
    // printed ones leave, and its issue asks the printer first.
    Residuo stampati =
        conto.residuo(c, comandaId, [](const Documento& d) { return d.statoFiscale == kStampato; });
    return stampati.saldato() ? r : stampati;
}

QFuture<Residuo> residuoDelConto(ContoRepo& conto, qint64 comandaId) {
    ContoRepo* repo = &conto;
    return conto.db().run(
        [repo, comandaId](Conn& c) { return residuoDelConto(*repo, c, comandaId); });
}

WatchHandle* tenutiLive(ContoRepo& conto, QObject* owner, qint64 comandaId,
                        ContoRepo::OnResult<QList<Documento>> onResult,
                        ContoRepo::OnError onError) {
    ContoRepo* repo = &conto;
    return conto.db().watch<QList<Documento>>(
        owner, {QStringLiteral("documenti")},
        [repo, comandaId](Conn& c) {
            QList<Documento> tenuti;
            for (const Documento& d : repo->sulConto(c, comandaId))
                if (documentoTenuto(d)) tenuti << d;
            return tenuti;
        },
        std::move(onResult), std::move(onError));
}

}  // namespace tavolex
