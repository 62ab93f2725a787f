/*
 * Wraps one SQLite connection: it caches prepared statements by SQL text, binds parameters,
 * delivers rows, nests transactions and announces committed writes. Row queries and execute go
 * through step, which fetches the statement, settles its place relative to the shared read
 * transaction, binds it and runs it. begin, commit and rollback keep _depth and _pending aligned,
 * one write set per level, so writes reported inside a transaction reach _onCommitted only after
 * the outermost COMMIT. Each begin needs a matching commit or rollback.
 */
#include "db/conn.h"

#include <sqlite3.h>

#include <mutex>

namespace tavolex {

// An invalid QVariant and a nullptr one both stand for SQL NULL. A null QString is still a valid
// variant, so it is not NULL here and gets bound as text.
bool isSqlNull(const QVariant& v) {
    return !v.isValid() || v.typeId() == QMetaType::Nullptr;
}

size_t qHash(const TableWrite& w, size_t seed) {
    return ::qHash(w.table, seed) ^ (w.kind ? static_cast<size_t>(*w.kind) + 1 : 0);
}

namespace {

// Resets a cached statement on every path so it never holds a read lock.
struct StmtReset {
    sqlite3_stmt* stmt;
    ~StmtReset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

QVariant columnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            return QVariant(static_cast<qint64>(sqlite3_column_int64(stmt, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt, i));
        case SQLITE_TEXT:
            return QVariant(RowView(stmt).text(i));
        case SQLITE_BLOB: {
            const auto* blob = static_cast<const char*>(sqlite3_column_blob(stmt, i));
            return QVariant(QByteArray(blob, sqlite3_column_bytes(stmt, i)));
        }
        default:
            return QVariant();
    }
}

std::mutex planObserverMutex;
Conn::PlanObserver planObserver;

}  // namespace

void Conn::setPlanObserver(PlanObserver observer) {
    std::lock_guard lock(planObserverMutex);
    planObserver = std::move(observer);
}

void Conn::observePlan(const QString& sql, const QByteArray& utf8) {
    // The observer is copied under the lock and called after its release, so it may itself call
    // setPlanObserver without a deadlock.
    PlanObserver observer;
    {
        std::lock_guard lock(planObserverMutex);
        observer = planObserver;
    }
    if (!observer) return;
    const QByteArray explain = "EXPLAIN QUERY PLAN " + utf8;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(_db, explain.constData(), static_cast<int>(explain.size()), &stmt,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return;  // EXPLAIN, PRAGMA and the like have no plan to show
    }
    QStringList plan;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        plan << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
    sqlite3_finalize(stmt);
    observer(sql, plan);
}

Conn::Conn(sqlite3* db) : _db(db) {}

// Only the statements are released; the sqlite3 handle is not closed here. A plain sqlite3_close
// fails while statements are unfinalized, so this object must go before the handle is closed.
Conn::~Conn() {
    finalizeStatements();
}

void Conn::evictStatements() {
    for (auto it = _cache.begin(); it != _cache.end();) {
        if (_inUse.contains(*it)) {
            ++it;
            continue;
        }
        _names.remove(*it);
        sqlite3_finalize(*it);
        it = _cache.erase(it);
    }
}

void Conn::finalizeStatements() {
    for (auto* stmt : std::as_const(_cache)) sqlite3_finalize(stmt);
    _cache.clear();
    _names.clear();
}

// Call this right after the failing SQLite call, because message and extended code describe the
// connection's latest error. The low byte of an extended code is the primary one: 2067 (unique
// constraint) & 0xff gives 19 (constraint).
void Conn::fail(int rc) const {
    if (!_db) throw DbError(QString::fromUtf8(sqlite3_errstr(rc)), rc & 0xff, rc);
    const int esteso = sqlite3_extended_errcode(_db);
    throw DbError(QString::fromUtf8(sqlite3_errmsg(_db)), esteso & 0xff, esteso);
}

void Conn::assertOwnThread() const {
    Q_ASSERT_X(std::this_thread::get_id() == _thread, "Conn",
               "a connection is used only on the thread that made it");
}

sqlite3_stmt* Conn::prepare(const QString& sql) {
    assertOwnThread();
    // The key is the exact text, so values belong in params: writing them into the SQL would fill
    // the cache with statements used once.
    if (auto it = _cache.constFind(sql); it != _cache.constEnd()) return *it;
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(_db, utf8.constData(), static_cast<int>(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK) fail(rc);
    if (!stmt) throw DbError(QStringLiteral("empty statement"));
    // tail points past the first statement. Trailing blanks are allowed; anything else, even a
    // comment, is refused, since SQLite itself would leave it unrun without an error.
    if (tail && QByteArray(tail).trimmed().size() > 0) {
        sqlite3_finalize(stmt);
        throw DbError(QStringLiteral("only one statement may be run at a time"));
    }
    // Typed statements vary only in their identifiers, so the cache stays
    // small; the bound keeps ad-hoc SQL text from growing it without end.
    if (_cache.size() >= 512) evictStatements();
    _cache.insert(sql, stmt);
    observePlan(sql, utf8);
    return stmt;
}

void Conn::bindAll(sqlite3_stmt* stmt, const QVariantList& params) {
    const int expected = sqlite3_bind_parameter_count(stmt);
    // SQLite treats unbound parameters as NULL, so a list that is too short would run with wrong
    // values instead of failing.
    if (expected != params.size())
        throw DbError(QStringLiteral("statement expects %1 parameters, %2 given")
                          .arg(expected)
                          .arg(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        const int index = i + 1;
        int rc = SQLITE_OK;
        if (isSqlNull(v)) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            switch (v.typeId()) {
                case QMetaType::Bool:
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::Long:
                case QMetaType::LongLong:
                case QMetaType::ULong:
                case QMetaType::ULongLong:
                case QMetaType::Short:
                case QMetaType::UShort:
                    rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
                    break;
                case QMetaType::Double:
                case QMetaType::Float:
                    rc = sqlite3_bind_double(stmt, index, v.toDouble());
                    break;
                case QMetaType::QByteArray: {
                    const QByteArray bytes = v.toByteArray();
                    // SQLITE_TRANSIENT makes SQLite copy the data, needed because bytes is
                    // destroyed before the statement is stepped.
                    rc = sqlite3_bind_blob64(stmt, index, bytes.constData(),
                                             static_cast<sqlite3_uint64>(bytes.size()),
                                             SQLITE_TRANSIENT);
                    break;
                }
                default: {
                    const QByteArray text = v.toString().toUtf8();
                    rc = sqlite3_bind_text64(stmt, index, text.constData(),
                                             static_cast<sqlite3_uint64>(text.size()),
                                             SQLITE_TRANSIENT, SQLITE_UTF8);
                    break;
                }
            }
        }
        if (rc != SQLITE_OK) fail(rc);
    }
}

void Conn::step(const QString& sql, const QVariantList& params,
                const std::function<void(sqlite3_stmt*)>& onRow) {
    sqlite3_stmt* stmt = prepare(sql);
    placeInSharedReads(stmt);
    StmtReset guard{stmt};
    // While its rows are read, onRow may prepare more and fill the cache: the
    // eviction must leave this statement alone.
    ++_inUse[stmt];
    struct Release {
        QHash<sqlite3_stmt*, int>& inUse;
        sqlite3_stmt* stmt;
        ~Release() {
            if (--inUse[stmt] == 0) inUse.remove(stmt);
        }
    } release{_inUse, stmt};
    bindAll(stmt, params);
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) fail(rc);
        if (onRow) onRow(stmt);
    }
}

void Conn::forEachRow(const QString& sql, const QVariantList& params,
                      const std::function<void(const SqlRow&)>& onRow) {
    if (!onRow) return step(sql, params, {});
    std::optional<QStringList> names;  // a copy: onRow may prepare more
    step(sql, params, [&](sqlite3_stmt* stmt) {
        // Read only once a row has arrived, since sqlite3_step may re-prepare the statement after
        // a schema change and alter its columns.
        if (!names) names = columnNames(stmt);
        SqlRow row;
        for (int i = 0; i < names->size(); ++i) row.insert(names->at(i), columnValue(stmt, i));
        onRow(row);
    });
}

void Conn::forEachRowView(const QString& sql, const QVariantList& params,
                          const std::function<void(const RowView&)>& onRow) {
    step(sql, params, [&onRow](sqlite3_stmt* stmt) { onRow(RowView(stmt)); });
}

// While sharing is on, consecutive reads run in one transaction and so see one snapshot of the
// database. Any other statement closes that transaction first, and the next read opens a new one.
// Inside begin and commit nothing is done, as that transaction already covers the reads.
void Conn::placeInSharedReads(sqlite3_stmt* stmt) {
    if (!_sharingReads || _depth > 0) return;
    // Both tests are needed: SQLite counts BEGIN and COMMIT as read-only, but they return no
    // columns.
    const bool reads = sqlite3_stmt_readonly(stmt) && sqlite3_column_count(stmt) > 0;
    if (!reads) {
        closeSharedReads();
    } else if (!_sharedReadsOpen && sqlite3_get_autocommit(_db)) {
        // Marked open only afterwards: "BEGIN" itself passes through here.
        execute(QStringLiteral("BEGIN"));
        _sharedReadsOpen = true;
    }
}

void Conn::closeSharedReads() {
    if (!_sharedReadsOpen) return;
    // Cleared before COMMIT runs, because COMMIT itself goes through placeInSharedReads and can
    // come back here; with the flag down that call returns at once.
    _sharedReadsOpen = false;
    if (sqlite3_get_autocommit(_db)) return;
    try {
        execute(QStringLiteral("COMMIT"));
    } catch (...) {
        // Still open after a failed COMMIT: end it, and report the failure.
        if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void Conn::endSharedReads() {
    _sharingReads = false;
    closeSharedReads();
}

void Conn::abandonSharedReads() {
    _sharingReads = false;
    if (!_sharedReadsOpen) return;
    _sharedReadsOpen = false;
    // The body's error is the one to report; a read transaction loses nothing.
    if (!sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// A RowView has two sources: the live statement when _stmt is set, otherwise the stored _values
// and _names. Each accessor branches on this, so a new one must handle both.
int RowView::columnCount() const {
    return _stmt ? sqlite3_column_count(_stmt) : static_cast<int>(_values->size());
}

QString RowView::name(int i) const {
    return _stmt ? QString::fromUtf8(sqlite3_column_name(_stmt, i)) : _names->value(i);
}

RowView::Kind RowView::kind(int i) const {
    if (_stmt) {
        switch (sqlite3_column_type(_stmt, i)) {
            case SQLITE_INTEGER:
                return Kind::Integer;
            case SQLITE_FLOAT:
                return Kind::Real;
            case SQLITE_TEXT:
                return Kind::Text;
            case SQLITE_BLOB:
                return Kind::Blob;
            default:
                return Kind::Null;
        }
    }
    const QVariant& v = _values->at(i);
    if (isSqlNull(v)) return Kind::Null;
    switch (v.typeId()) {
        case QMetaType::LongLong:
            return Kind::Integer;
        case QMetaType::Double:
            return Kind::Real;
        case QMetaType::QString:
            return Kind::Text;
        default:
            return Kind::Blob;
    }
}

qint64 RowView::integer(int i) const {
    return _stmt ? sqlite3_column_int64(_stmt, i) : _values->at(i).toLongLong();
}

double RowView::real(int i) const {
    return _stmt ? sqlite3_column_double(_stmt, i) : _values->at(i).toDouble();
}

QString RowView::text(int i) const {
    if (!_stmt) return _values->at(i).toString();
    // The text is fetched before its length because sqlite3_column_text may convert the value, and
    // the byte count must be that of the converted UTF-8.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, i));
    return QString::fromUtf8(text, sqlite3_column_bytes(_stmt, i));
}

QVariant RowView::value(int i) const {
    return _stmt ? columnValue(_stmt, i) : _values->at(i);
}

const QStringList& Conn::columnNames(sqlite3_stmt* stmt) {
    // A statement re-prepared after a schema change may name its columns
    // differently, so the cached names are checked against SQLite's.
    const int columns = sqlite3_column_count(stmt);
    ColumnNames& cached = _names[stmt];
    bool same = cached.raw.size() == columns;
    for (int i = 0; same && i < columns; ++i)
        same = cached.raw.at(i) == sqlite3_column_name(stmt, i);
    if (!same) {
        cached.raw.clear();
        cached.names.clear();
        for (int i = 0; i < columns; ++i) {
            cached.raw << QByteArray(sqlite3_column_name(stmt, i));
            cached.names << QString::fromUtf8(cached.raw.last());
        }
    }
    // The reference points into _names and can become invalid once other statements are prepared
    // or their names are read; forEachRow therefore keeps a copy.
    return cached.names;
}

void Conn::execute(const QString& sql, const QVariantList& params) {
    forEachRow(sql, params, {});
}

QList<SqlRow> Conn::select(const QString& sql, const QVariantList& params) {
    QList<SqlRow> rows;
    forEachRow(sql, params, [&rows](const SqlRow& row) { rows.append(row); });
    return rows;
}

void Conn::executeScript(const QString& sql) {
    assertOwnThread();
    // sqlite3_exec bypasses step, so the shared read transaction has to be closed here. The script
    // stops at its first error, and earlier statements keep their effect unless a surrounding
    // transaction is rolled back.
    if (_depth == 0) closeSharedReads();
    char* err = nullptr;
    const int rc = sqlite3_exec(_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        const int esteso = sqlite3_extended_errcode(_db);
        throw DbError(msg, esteso & 0xff, esteso);
    }
}

qint64 Conn::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(_db);
}

qint64 Conn::changes() const {
    return sqlite3_changes64(_db);
}

void Conn::begin() {
    if (_depth == 0) {
        // Runs while _depth is still 0, so placeInSharedReads first closes an open shared read
        // transaction, inside which a BEGIN would fail. IMMEDIATE takes the write lock now rather
        // than at the first write.
        execute(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        // Savepoints are named after the depth before the increment: the second begin opens s1,
        // the third s2. commit and rollback get the same number from _depth - 1.
        execute(QStringLiteral("SAVEPOINT s%1").arg(_depth));
    }
    // Changed only after the SQL has succeeded, so a failed begin leaves no level to undo.
    ++_depth;
    _pending.emplace_back();
}

void Conn::commit() {
    const int level = _depth - 1;
    if (level == 0) {
        execute(QStringLiteral("COMMIT TRANSACTION"));
    } else {
        execute(QStringLiteral("RELEASE s%1").arg(level));
    }
    // If the SQL above throws, this level and its write set are still in place, so rollback can
    // end them.
    --_depth;
    WriteSet done = std::move(_pending.back());
    _pending.pop_back();
    if (_pending.empty()) {
        if (!done.isEmpty() && _onCommitted) _onCommitted(done);
    } else {
        // The outer level may still roll back, so these writes join its set and are not announced
        // yet.
        _pending.back().unite(done);
    }
}

void Conn::rollback() {
    const int level = _depth - 1;
    --_depth;
    _pending.pop_back();
    // A failed rollback must not hide the body's error; SQLite may already
    // have rolled back on its own (e.g. after SQLITE_FULL).
    try {
        if (level == 0) {
            if (!sqlite3_get_autocommit(_db)) execute(QStringLiteral("ROLLBACK TRANSACTION"));
        } else {
            execute(QStringLiteral("ROLLBACK TO s%1").arg(level));
            // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE has to
            // remove it.
            execute(QStringLiteral("RELEASE s%1").arg(level));
        }
    } catch (const DbError&) {
    }
}

int Conn::userVersion() {
    const auto rows = select(QStringLiteral("PRAGMA user_version;"));
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("user_version")).toInt();
}

void Conn::setUserVersion(int version) {
    execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

void Conn::vacuumInto(const QString& path) {
    // Only transactions opened by begin are refused; an open shared read transaction is closed by
    // placeInSharedReads before the VACUUM runs.
    if (_depth > 0) throw DbError(QStringLiteral("cannot VACUUM from within a transaction"));
    execute(QStringLiteral("VACUUM INTO ?"), {path});
}

// Outside a transaction the writes are announced at once, so report them only after their SQL has
// succeeded. Inside one they wait in the innermost set, which rollback discards.
void Conn::reportWrites(const WriteSet& writes) {
    if (writes.isEmpty()) return;
    if (_pending.empty()) {
        if (_onCommitted) _onCommitted(writes);
    } else {
        _pending.back().unite(writes);
    }
}

void Conn::reportWrite(const QString& table, std::optional<WriteKind> kind) {
    reportWrites(WriteSet{TableWrite{table, kind}});
}

void Conn::setOnWritesCommitted(std::function<void(const WriteSet&)> callback) {
    _onCommitted = std::move(callback);
}

}  // namespace tavolex
