/*
 * Searches, saves and loads customers: the overloads without a Conn hand their work to the
 * database object, which calls back into the ones taking a Conn, where the queries are.
 */
#include "data/conto_repo.h"
#include "db/select.h"
#include "util/ids.h"

namespace tavolex {

WatchHandle* ContoRepo::clienti(QObject* owner, const QString& cerca,
                                OnResult<QList<Cliente>> onResult, OnError onError) {
    // The search text is captured by value because the query can run after this call has returned.
    return _db.watch<QList<Cliente>>(
        owner, {QStringLiteral("clienti")}, [this, cerca](Conn& c) { return clienti(c, cerca); },
        std::move(onResult), std::move(onError));
}

QList<Cliente> ContoRepo::clienti(Conn& c, const QString& cerca) {
    const Clienti& t = _db.clienti();
    // Inactive customers stay out of the list, with or without a search text.
    Expr condizione = t.attivo.equals(1);
    const QString testo = cerca.trimmed();
    if (!testo.isEmpty()) {
        // Bound as a value: wildcards typed by the user act as wildcards, never as SQL.
        const QString modello = QStringLiteral("%") + testo + QStringLiteral("%");
        // The inner parentheses matter: && binds tighter than ||, so without them an inactive
        // customer would match by partitaIva or codiceFiscale. Typing " ros " searches for
        // "%ros%".
        condizione = condizione && (t.ragioneSociale.like(modello) || t.partitaIva.like(modello) ||
                                    t.codiceFiscale.like(modello));
    }
    return t.select().where(condizione).orderBy({t.ragioneSociale.asc()}).get(c);
}

QFuture<qint64> ContoRepo::salvaCliente(const ClientiCompanion& record, std::optional<qint64> id) {
    return _db.run([=, this](Conn& c) { return salvaCliente(c, record, id); });
}

qint64 ContoRepo::salvaCliente(Conn& c, const ClientiCompanion& record, std::optional<qint64> id) {
    const Clienti& t = _db.clienti();
    // Only a new customer gets a fresh uuid, replacing whatever the record carries; an update
    // writes the record as given.
    if (!id) return t.insert(c, record.copyWith({.uuid = nuovoUuid()}));
    t.updateWhere(c, record, t.id.equals(*id));
    return *id;
}

QFuture<Cliente> ContoRepo::cliente(qint64 id) {
    return _db.run([this, id](Conn& c) { return cliente(c, id); });
}

Cliente ContoRepo::cliente(Conn& c, qint64 id) {
    const Clienti& t = _db.clienti();
    return t.select().where(t.id.equals(id)).getSingle(c);
}

}  // namespace tavolex
