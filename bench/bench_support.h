#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "db/database.h"

namespace tavolex::bench {

// A database with the first data in a temporary folder.
struct BenchDb {
    QTemporaryDir dir;
    std::unique_ptr<TavolexDb> db;

    BenchDb() {
        db = std::make_unique<TavolexDb>(
            DbConnection{DbLocation::inFolder(dir.filePath("Documenti"), QDir::tempPath())});
        db->run([](Conn&) {}).waitForFinished();
    }
    QString path() const { return QDir(dir.filePath("Documenti")).filePath(TavolexDb::fileName); }
};

template <class T>
T await(QFuture<T> f) {
    f.waitForFinished();
    if constexpr (!std::is_void_v<T>) return f.result();
}

}  // namespace tavolex::bench
