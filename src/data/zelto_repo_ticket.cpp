/*
 * Builds kitchen tickets from an order's rows and records what has been sent. The three ticket
 * queries differ only in the row filter they hand to _ticket, which groups the matching rows by
 * the printer of their product's category. Building a ticket writes nothing: segnaInviate has to
 * be called with the rows to stamp stampataIl, and that stamp moves them from ticketDaInviare to
 * ticketGiaInviati and lets stampantiUsate find their printers. segnaMarcia stamps all rows of one
 * giro instead.
 */
#include <QHash>
#include <QSet>

#include "data/zelto_repo.h"
#include "util/euro.h"

namespace tavolex {

QList<TicketCucina> ZeltoRepo::_ticket(Conn& c, qint64 comandaId,
                                       const std::function<bool(const RigaVista&)>& filtro) {
    QList<RigaVista> righe;
    // The filter is given top-level rows; the children in figli come along with their parent and
    // are not routed on their own.
    for (const RigaVista& r : caricaComanda(c, comandaId).righe)
        if (filtro(r)) righe.append(r);
    if (righe.isEmpty()) return {};

    QList<qint64> prodottiIds;
    for (const RigaVista& r : righe)
        if (r.riga.prodottoId) prodottiIds.append(*r.riga.prodottoId);
    // Inactive products and printers still resolve: the ticket printer
    // decides what an inactive printer means.
    QHash<qint64, Prodotto> prodotti;
    // An order made only of rows without a product skips this query, which would otherwise run
    // with an empty id list.
    if (!prodottiIds.isEmpty()) {
        const Prodotti& p = _db.prodotti();
        for (const Prodotto& x : p.select().where(p.id.isIn(prodottiIds)).get(c))
            prodotti.insert(x.id, x);
    }
    QHash<qint64, Categoria> categorie;
    for (const Categoria& k : _db.categorie().select().get(c)) categorie.insert(k.id, k);
    QHash<qint64, Stampante> stampanti;
    for (const Stampante& s : _db.stampanti().select().get(c)) stampanti.insert(s.id, s);

    // Groups in the order their first row appears; the null key collects the
    // rows that go to no printer.
    QList<std::optional<qint64>> chiavi;
    QList<QList<RigaVista>> gruppi;
    for (const RigaVista& r : righe) {
        // The key stays null when the row has no product, when its product or category is not
        // found, or when the category's stampaComanda is not 1.
        std::optional<qint64> chiave;
        if (r.riga.prodottoId) {
            const auto p = prodotti.constFind(*r.riga.prodottoId);
            if (p != prodotti.constEnd()) {
                const auto k = categorie.constFind(p->categoriaId);
                if (k != categorie.constEnd() && k->stampaComanda == 1) chiave = k->stampanteId;
            }
        }
        // The search works for the null key too, since two empty optionals compare equal. Rows
        // keyed 3, null, 3 give chiavi {3, null} and gruppi {{first, third}, {second}}; both lists
        // share one index.
        const qsizetype i = chiavi.indexOf(chiave);
        if (i < 0) {
            chiavi.append(chiave);
            gruppi.append({r});
        } else {
            gruppi[i].append(r);
        }
    }

    QList<TicketCucina> out;
    for (qsizetype i = 0; i < chiavi.size(); ++i) {
        TicketCucina t;
        // A key whose printer is not found leaves stampante unassigned, like the null key, but
        // remains a ticket of its own.
        if (chiavi.at(i)) {
            const auto s = stampanti.constFind(*chiavi.at(i));
            if (s != stampanti.constEnd()) t.stampante = *s;
        }
        t.righe = gruppi.at(i);
        out.append(t);
    }
    return out;
}

QFuture<QList<TicketCucina>> ZeltoRepo::ticketDaInviare(qint64 comandaId) {
    return _db.run([this, comandaId](Conn& c) { return ticketDaInviare(c, comandaId); });
}

QList<TicketCucina> ZeltoRepo::ticketDaInviare(Conn& c, qint64 comandaId) {
    return _ticket(c, comandaId, [](const RigaVista& r) { return !r.riga.stampataIl; });
}

QFuture<QList<TicketCucina>> ZeltoRepo::ticketGiaInviati(qint64 comandaId) {
    return _db.run([this, comandaId](Conn& c) { return ticketGiaInviati(c, comandaId); });
}

QList<TicketCucina> ZeltoRepo::ticketGiaInviati(Conn& c, qint64 comandaId) {
    return _ticket(c, comandaId, [](const RigaVista& r) { return r.riga.stampataIl.has_value(); });
}

QFuture<QList<TicketCucina>> ZeltoRepo::ticketUscita(qint64 comandaId, qint64 giro) {
    return _db.run([this, comandaId, giro](Conn& c) { return ticketUscita(c, comandaId, giro); });
}

QList<TicketCucina> ZeltoRepo::ticketUscita(Conn& c, qint64 comandaId, qint64 giro) {
    // Sent and unsent rows are both included: only giro counts.
    return _ticket(c, comandaId, [giro](const RigaVista& r) { return r.riga.giro == giro; });
}

QFuture<void> ZeltoRepo::segnaInviate(const QList<RigaVista>& righe) {
    return _db.run([this, righe](Conn& c) { segnaInviate(c, righe); });
}

void ZeltoRepo::segnaInviate(Conn& c, const QList<RigaVista>& righe) {
    // Exactly the rows the ticket held: a child added since stays unsent.
    QList<qint64> ids;
    for (const RigaVista& r : righe) {
        // Children carry their own stampataIl, so their ids must be in the update as well.
        ids.append(r.riga.id);
        for (const RigaComanda& f : r.figli) ids.append(f.id);
    }
    if (ids.isEmpty()) return;
    const ComandaRighe& cr = _db.comandaRighe();
    cr.updateWhere(c, ComandaRigheCompanion{.stampataIl = adessoIso(*_clock)}, cr.id.isIn(ids));
}

QFuture<void> ZeltoRepo::segnaMarcia(qint64 comandaId, qint64 giro) {
    return _db.run([this, comandaId, giro](Conn& c) { segnaMarcia(c, comandaId, giro); });
}

void ZeltoRepo::segnaMarcia(Conn& c, qint64 comandaId, qint64 giro) {
    const ComandaRighe& cr = _db.comandaRighe();
    cr.updateWhere(c, ComandaRigheCompanion{.marciaIl = adessoIso(*_clock)},
                   cr.comandaId.equals(comandaId) && cr.giro.equals(giro));
}

QFuture<QList<Stampante>> ZeltoRepo::stampantiUsate(qint64 comandaId) {
    return _db.run([this, comandaId](Conn& c) { return stampantiUsate(c, comandaId); });
}

QList<Stampante> ZeltoRepo::stampantiUsate(Conn& c, qint64 comandaId) {
    // The printer comes from the category's present setting, not from a record of where the row
    // was printed, so changing a category's printer changes the result.
    const QList<SqlRow> righe =
        c.select(QStringLiteral("SELECT DISTINCT s.* FROM comanda_righe r "
                                "JOIN prodotti p ON p.id = r.prodotto_id "
                                "JOIN categorie k ON k.id = p.categoria_id "
                                "JOIN stampanti s ON s.id = k.stampante_id "
                                "WHERE r.comanda_id = ? AND r.stampata_il IS NOT NULL "
                                "AND k.stampa_comanda = 1 AND s.attivo = 1 "
                                "ORDER BY s.id"),
                 {comandaId});
    // Two printers at one address are one device: one notice is enough.
    QSet<QString> indirizzi;
    QList<Stampante> out;
    const Stampanti& st = _db.stampanti();
    for (const SqlRow& row : righe) {
        const Stampante s = st.map(row);
        const QString indirizzo = s.ip + QLatin1Char(':') + QString::number(s.porta);
        // ORDER BY s.id makes the lowest id win: printers 2 and 5 with the same ip and porta yield
        // only printer 2.
        if (indirizzi.contains(indirizzo)) continue;
        indirizzi.insert(indirizzo);
        out.append(s);
    }
    return out;
}

}  // namespace tavolex
