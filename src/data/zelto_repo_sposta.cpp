/*
 * Moves the open order of a table to another table, or merges one such order into another, and
 * returns both tables with their room descriptions. The QFuture overloads hand their arguments
 * through _db.run to the Conn overloads, which do the work inside one transaction. Both operations
 * check first and write last, so a Rifiuto is thrown before any row has been changed.
 */
#include "data/codici.h"
#include "data/zelto_repo.h"
#include "util/euro.h"

namespace tavolex {

// Accepts orders in kAperta or kPreconto that have a table, and throws a Rifiuto with the caller's
// text otherwise. Callers dereference tavoloId of the result without a further check because of
// this.
Comanda ZeltoRepo::_comandaDiTavolo(Conn& c, qint64 id, const QString& messaggio) {
    const Comande& co = _db.comande();
    const Comanda comanda = co.select().where(co.id.equals(id)).getSingle(c);
    const bool aperta = comanda.stato == kAperta || comanda.stato == kPreconto;
    if (!aperta || !comanda.tavoloId) throw Rifiuto(messaggio);
    return comanda;
}

CambioTavolo ZeltoRepo::_cambio(Conn& c, qint64 daTavoloId, qint64 aTavoloId) {
    // Tables and rooms are read whether active or not: the caller decides.
    const Tavoli& t = _db.tavoli();
    const Tavolo da = t.select().where(t.id.equals(daTavoloId)).getSingle(c);
    const Tavolo a = t.select().where(t.id.equals(aTavoloId)).getSingle(c);
    const auto sala = [&](qint64 salaId) {
        const Sale& s = _db.sale();
        return s.select().where(s.id.equals(salaId)).getSingle(c).descrizione;
    };
    return CambioTavolo{da, a, sala(da.salaId), sala(a.salaId)};
}

QFuture<CambioTavolo> ZeltoRepo::spostaComanda(qint64 comandaId, qint64 tavoloId) {
    return _db.run(
        [this, comandaId, tavoloId](Conn& c) { return spostaComanda(c, comandaId, tavoloId); });
}

CambioTavolo ZeltoRepo::spostaComanda(Conn& c, qint64 comandaId, qint64 tavoloId) {
    return c.transaction([&] {
        const Comanda comanda = _comandaDiTavolo(
            c, comandaId, QStringLiteral("Si può spostare solo il conto aperto di un tavolo."));
        if (*comanda.tavoloId == tavoloId)
            throw Rifiuto(QStringLiteral("Il conto è già su questo tavolo."));
        const CambioTavolo cambio = _cambio(c, *comanda.tavoloId, tavoloId);
        // The picker showed a snapshot: the table may have gone or filled since.
        if (cambio.a.attivo != 1)
            throw Rifiuto(QStringLiteral("Il tavolo ") + cambio.a.descrizione +
                          QStringLiteral(" non c'è più."));
        if (comandaApertaDi(c, tavoloId))
            throw Rifiuto(QStringLiteral("Il tavolo ") + cambio.a.descrizione +
                          QStringLiteral(" è occupato: scegli un tavolo libero."));
        const Comande& co = _db.comande();
        // Only the table reference changes: rows and documents point at the order's id and so move
        // with it.
        co.updateWhere(c, ComandeCompanion{.tavoloId = tavoloId}, co.id.equals(comandaId));
        return cambio;
    });
}

QFuture<CambioTavolo> ZeltoRepo::unisciComande(qint64 daId, qint64 aId) {
    return _db.run([this, daId, aId](Conn& c) { return unisciComande(c, daId, aId); });
}

CambioTavolo ZeltoRepo::unisciComande(Conn& c, qint64 daId, qint64 aId) {
    return c.transaction([&] {
        // Without this check the order would be its own destination: its covers would double and
        // the last update would cancel it.
        if (daId == aId) throw Rifiuto(QStringLiteral("È lo stesso conto."));
        const QString soloTavoli = QStringLiteral("Si possono unire solo conti aperti di tavoli.");
        const Comanda da = _comandaDiTavolo(c, daId, soloTavoli);
        const Comanda a = _comandaDiTavolo(c, aId, soloTavoli);
        const CambioTavolo cambio = _cambio(c, *da.tavoloId, *a.tavoloId);

        const ComandaRighe& cr = _db.comandaRighe();
        cr.updateWhere(c, ComandaRigheCompanion{.comandaId = aId}, cr.comandaId.equals(daId));
        // Documents follow the rows, so what was settled counts for the destination.
        const Documenti& d = _db.documenti();
        d.updateWhere(c, DocumentiCompanion{.comandaId = aId}, d.comandaId.equals(daId));

        // The merged covers are charged at the destination's price.
        const Comande& co = _db.comande();
        // Covers add up, so 2 merged into 3 gives 5. Setting kAperta also turns a destination in
        // kPreconto back into an open order, as its rows have just changed.
        co.updateWhere(c, ComandeCompanion{.coperti = da.coperti + a.coperti, .stato = kAperta},
                       co.id.equals(aId));
        // The source order stays as a cancelled record, its rows and documents already moved away,
        // with a note naming the destination table.
        co.updateWhere(
            c,
            ComandeCompanion{.stato = kAnnullata,
                             .chiusaIl = adessoIso(*_clock),
                             .nota = QStringLiteral("Unito al tavolo ") + cambio.a.descrizione},
            co.id.equals(daId));
        return cambio;
    });
}

}  // namespace tavolex
