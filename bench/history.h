#pragma once

#include <QList>
#include <QTemporaryDir>
#include <memory>

#include "db/database.h"

namespace tavolex::bench {

// What a history holds, for the benchmarks to find their way in it.
struct HistoryInfo {
    qint64 documenti = 0;
    // The room of 100 tables and its tables in id order.
    qint64 sala = 0;
    QList<qint64> tavoli;
    QList<qint64> tavoliLiberi;
    // One open order per occupied table, in table order; the first ones
    // are partly paid by a printed document.
    QList<qint64> aperte;
    QList<qint64> apertePagateInParte;
    // Printed documents of closed orders, spread over the whole history.
    QList<qint64> documentiStorici;
    // The highest ids of the built file: anything above was added since.
    qint64 maxComanda = 0;
    qint64 maxDocumento = 0;
    qint64 maxMovimento = 0;
};

// A year of service at the service clock's date (2026-12-15): `documenti`
// printed receipts, one per closed order of 10 rows, about 140 a day (the
// last 100 or so today), each with its 10 document rows and one payment,
// every past day closed that evening (today's receipts wait for the close); a
// room of 100 tables, 60 of them with an open order of 10 rows, a few of
// those partly paid by a printed receipt. Each size is built once per
// process; every instance works on its own copy of the file.
struct HistoryDb {
    QTemporaryDir dir;
    std::unique_ptr<TavolexDb> db;
    HistoryInfo info;

    explicit HistoryDb(qint64 documenti);

    // Deletes every order and document added since the build (their rows,
    // payments and stock movements with them), on the worker.
    void ripristina(Conn& c) const;
};

}  // namespace tavolex::bench
