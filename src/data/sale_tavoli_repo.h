#pragma once

#include <QFuture>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <optional>

#include "db/database.h"

namespace tavolex {

// The floor plan: rooms and the tables placed in them. Deletes are soft
// (attivo 0) and only active rows count for names, places and the next name.
// Each public operation is one job on the database worker; the overload
// taking Conn& runs inside a job that is already running.
// Thread-safety: the QFuture operations from any thread; the Conn& overloads
// only inside a job on the database worker, which never waits on a future of
// its own.
class SaleTavoliRepo {
public:
    explicit SaleTavoliRepo(TavolexDb& db);

    TavolexDb& db() const { return _db; }

    // Creates a room (no id) or renames one; answers its id. The name is
    // stored trimmed and must not clash with another active room's.
    QFuture<qint64> salvaSala(const QString& nome, std::optional<qint64> salaId = std::nullopt);

    // Deactivates an active room with all its tables, unless it is the only
    // active room or one of its tables has an open order.
    QFuture<void> eliminaSala(qint64 salaId);

    // Creates (no id) or edits a table; answers its id. Names are unique
    // among the active tables of every room. A new table, or one that changes
    // room, takes the first free place; an edited table keeps its place
    // unless its new size overlaps a neighbour, then takes the nearest free one.
    QFuture<qint64> salvaTavolo(std::optional<qint64> id, qint64 salaId, const QString& nome,
                                qint64 coperti, qint64 forma);

    // Answers the rows changed. No bound or overlap test: the plan editor
    // sends only snapped, free places.
    QFuture<qint64> spostaTavolo(qint64 id, const QPointF& posizione);

    // Deactivates a table without an open order.
    QFuture<void> eliminaTavolo(qint64 id);

    // One more than the largest numeric name among the active tables, at least "1".
    QFuture<QString> prossimoNome();

    // ---- Inside a running job ----

    qint64 salvaSala(Conn& c, const QString& nome, std::optional<qint64> salaId);
    void eliminaSala(Conn& c, qint64 salaId);
    qint64 salvaTavolo(Conn& c, std::optional<qint64> id, qint64 salaId, const QString& nome,
                       qint64 coperti, qint64 forma);
    qint64 spostaTavolo(Conn& c, qint64 id, const QPointF& posizione);
    void eliminaTavolo(Conn& c, qint64 id);
    QString prossimoNome(Conn& c);

private:
    // Exactly one of the two.
    struct Ambito {
        std::optional<qint64> salaId{};
        std::optional<qint64> tavoloId{};
    };

    // The active tables of every room, in no defined order.
    QList<Tavolo> _attivi(Conn& c);
    // The names of the tables (of a room, or the one table) with an open
    // order, in table-id order.
    QStringList _aperti(Conn& c, const Ambito& ambito);

    TavolexDb& _db;
};

}  // namespace tavolex
