#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/errors.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tavolex {

// One result row of SQL text: column name -> value. NULL is an invalid QVariant.
using SqlRow = QVariantMap;

bool isSqlNull(const QVariant& v);

// One result row read by position: the statement while it stands on the row,
// or the values kept from such a row (with their column names). Column i
// holds what an SqlRow would hold under its name.
// Thread-safety: valid only during the call that hands it out, on that thread.
class RowView {
public:
    enum class Kind { Null, Integer, Real, Text, Blob };

    explicit RowView(sqlite3_stmt* stmt) : _stmt(stmt) {}
    RowView(const QVariantList& values, const QStringList& names)
        : _values(&values), _names(&names) {}

    int columnCount() const;
    QString name(int i) const;
    Kind kind(int i) const;
    // Only for a column of that kind.
    qint64 integer(int i) const;
    double real(int i) const;
    QString text(int i) const;
    // Any column; NULL is an invalid QVariant.
    QVariant value(int i) const;

private:
    sqlite3_stmt* _stmt = nullptr;
    const QVariantList* _values = nullptr;
    const QStringList* _names = nullptr;
};

enum class WriteKind { Insert, Update, Delete };

// A write that a statement made: a table and, optionally, the kind of write.
struct TableWrite {
    QString table;
    std::optional<WriteKind> kind;
    bool operator==(const TableWrite& o) const { return table == o.table && kind == o.kind; }
};
size_t qHash(const TableWrite& w, size_t seed = 0);
using WriteSet = QSet<TableWrite>;

// The one SQLite connection.
// Thread-safety: only on the thread that made it (the database worker; a
// test's own connection on the test's thread); debug builds assert it. The
// plan observer may be set from any thread.
class Conn {
public:
    explicit Conn(sqlite3* db);
    ~Conn();
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    sqlite3* handle() const { return _db; }

    // SQL text with positional parameters. Reports no write.
    void execute(const QString& sql, const QVariantList& params = {});
    QList<SqlRow> select(const QString& sql, const QVariantList& params = {});
    // Several statements without parameters (fixtures, scripts).
    void executeScript(const QString& sql);

    // Runs one statement and calls onRow for every result row.
    void forEachRow(const QString& sql, const QVariantList& params,
                    const std::function<void(const SqlRow&)>& onRow);
    // The same with each row read by position, straight from the statement
    // (the typed selects): no map of names per row. The view is valid only
    // during the call, and onRow must not run this statement again.
    void forEachRowView(const QString& sql, const QVariantList& params,
                        const std::function<void(const RowView&)>& onRow);

    qint64 lastInsertRowId() const;
    qint64 changes() const;

    // A unit of work: "BEGIN IMMEDIATE" at the outermost level, a savepoint
    // inside another. The body's exception rolls back and propagates.
    template <class F>
    auto transaction(F&& body) -> std::invoke_result_t<F> {
        begin();
        return guarded(
            std::forward<F>(body), [this] { commit(); }, [this] { rollback(); });
    }
    int transactionDepth() const { return _depth; }

    // Runs a whole job so that its reads share one read transaction ("BEGIN"
    // ... "COMMIT") instead of taking the file's lock statement by statement.
    // Only statements that read and answer rows join it, and only outside
    // the job's own transactions: before any other statement (a write, a
    // pragma, VACUUM, BEGIN IMMEDIATE) it ends, so those run exactly as they
    // would without it, and it begins again at the next read. Since it holds
    // nothing but reads, a body that throws simply rolls it back.
    template <class F>
    auto sharingReads(F&& body) -> std::invoke_result_t<F> {
        if (_sharingReads) return std::forward<F>(body)();
        _sharingReads = true;
        return guarded(
            std::forward<F>(body), [this] { endSharedReads(); }, [this] { abandonSharedReads(); });
    }

    int userVersion();
    void setUserVersion(int version);
    // "VACUUM INTO ?": a consistent copy of the live file; not inside a transaction.
    void vacuumInto(const QString& path);

    // Writes made by typed statements (or reported by a repository for SQL
    // text it ran). Delivered once the outermost transaction commits.
    void reportWrites(const WriteSet& writes);
    void reportWrite(const QString& table, std::optional<WriteKind> kind = std::nullopt);
    void setOnWritesCommitted(std::function<void(const WriteSet&)> callback);

    // Called with a statement's text and the details of its query plan
    // ("EXPLAIN QUERY PLAN") each time a connection prepares it anew; for the
    // tests that hold every statement to an indexed plan. Process-wide; no
    // observer, no cost.
    using PlanObserver = std::function<void(const QString& sql, const QStringList& plan)>;
    static void setPlanObserver(PlanObserver observer);

    // Finalizes cached statements; the handle itself is closed by its owner.
    void finalizeStatements();

private:
    // Runs body, then done; on an exception runs failed instead and rethrows.
    template <class F, class Done, class Failed>
    static auto guarded(F&& body, Done done, Failed failed) -> std::invoke_result_t<F> {
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
                std::forward<F>(body)();
                done();
            } else {
                auto result = std::forward<F>(body)();
                done();
                return result;
            }
        } catch (...) {
            failed();
            throw;
        }
    }

    void begin();
    void commit();
    void rollback();
    sqlite3_stmt* prepare(const QString& sql);
    void bindAll(sqlite3_stmt* stmt, const QVariantList& params);
    void step(const QString& sql, const QVariantList& params,
              const std::function<void(sqlite3_stmt*)>& onRow);
    void placeInSharedReads(sqlite3_stmt* stmt);
    // Finalizes the cached statements that no caller is stepping.
    void evictStatements();
    void closeSharedReads();
    void endSharedReads();
    void abandonSharedReads();
    [[noreturn]] void fail(int rc) const;
    void observePlan(const QString& sql, const QByteArray& utf8);

    // Debug builds check that every statement runs on the thread that made
    // the connection.
    void assertOwnThread() const;

    sqlite3* _db;
    std::thread::id _thread = std::this_thread::get_id();
    int _depth = 0;
    bool _sharingReads = false;
    bool _sharedReadsOpen = false;
    QHash<QString, sqlite3_stmt*> _cache;
    // Statements being stepped, with how many calls step them.
    QHash<sqlite3_stmt*, int> _inUse;
    // Result column names per statement, kept while SQLite's own names match.
    struct ColumnNames {
        QList<QByteArray> raw;
        QStringList names;
    };
    QHash<sqlite3_stmt*, ColumnNames> _names;
    const QStringList& columnNames(sqlite3_stmt* stmt);
    // Pending writes per transaction level; index 0 is the outermost.
    std::vector<WriteSet> _pending;
    std::function<void(const WriteSet&)> _onCommitted;
};

}  // namespace tavolex
