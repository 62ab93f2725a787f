#pragma once

#include <QFuture>
#include <QTemporaryDir>
#include <memory>

#include "db/database.h"

namespace tavolex::test {

// A database in its own temporary Documents folder, never the real one.
struct TempDb {
    QTemporaryDir dir;
    std::unique_ptr<TavolexDb> db;
    OpeningRules rules;

    TempDb();
    explicit TempDb(OpeningRules rules);
    // Closes the database and opens the same file again with the same rules.
    void reopen();
    QString documents() const;
    QString path() const;
};

// Waits for a job and hands back its result (or rethrows its exception).
template <class T>
T await(QFuture<T> future) {
    future.waitForFinished();
    if constexpr (!std::is_void_v<T>) return future.result();
}

}  // namespace tavolex::test
