#pragma once

#include <sqlite3.h>

#include <memory>
#include <ostream>

#include "db/database.h"

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tavolex::test {

// A connection of its own on an in-memory file holding the 48 entities and
// nothing else, with foreign keys on; the writes that typed statements report
// are collected in `reported`.
struct SchemaDb {
    sqlite3* handle = nullptr;
    std::unique_ptr<Conn> conn;
    WriteSet reported;
    const TavolexDbSchema& s = TavolexDbSchema::standalone();

    SchemaDb() {
        sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        conn = std::make_unique<Conn>(handle);
        for (const SchemaEntity* e : s.allEntities()) conn->execute(e->createStatement());
        conn->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        conn->setOnWritesCommitted([this](const WriteSet& w) { reported.unite(w); });
    }
    ~SchemaDb() {
        conn.reset();
        sqlite3_close_v2(handle);
    }
    SchemaDb(const SchemaDb&) = delete;
    SchemaDb& operator=(const SchemaDb&) = delete;

    Conn& c() { return *conn; }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) {
        const QList<SqlRow> rows = conn->select(sql, params);
        return rows.isEmpty() ? QVariant() : rows.first().first();
    }
};

}  // namespace tavolex::test
