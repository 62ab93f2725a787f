#pragma once

#include <QString>

#include "db/conn.h"

namespace tavolex::toccati {

// A repository that keeps sums between runs learns what changed from a
// temporary table of the keys its connection's writes touched, each with the
// rising stamp of its last write. Temporary objects belong to the connection
// and roll back with the transaction that wrote them; the file's schema never
// sees them. Only inside a job on the database worker.

// The table (one row per key, `tipo` its SQL type) and its index on the stamp.
QString tabella(const QString& nome, const QString& tipo);

// Notes a key (an expression; NULL notes nothing) in the table with a new
// stamp; `origine` is the FROM and WHERE of a key read from elsewhere.
QString annota(const QString& tabella, const QString& chiave, const QString& origine = {});

QString innesco(const QString& nome, const QString& quando, const QString& corpo);

// Whether the connection has the table.
bool presente(Conn& c, const QString& tabella);

// True when the table was already there; otherwise runs `schema`, which makes it.
bool assicura(Conn& c, const QString& tabella, const QString& schema);

// The highest stamp of the table, 0 when empty.
qint64 ultimaVersione(Conn& c, const QString& tabella);

}  // namespace tavolex::toccati
