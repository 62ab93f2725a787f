#include "db/database.h"

#include <sqlite3.h>

#include <QDir>
#include <QStandardPaths>

#include "db/opening_rules.h"

namespace tavolex {

namespace {

// SQLite's temporary folder is process-wide and must be set before the first
// connection; the memory must come from sqlite3_mprintf and stay alive.
std::once_flag tempDirOnce;

void setSqliteTempDirectory(const QString& folder) {
    std::call_once(tempDirOnce, [&folder] {
        const QByteArray utf8 = QDir::toNativeSeparators(folder).toUtf8();
        sqlite3_temp_directory = sqlite3_mprintf("%s", utf8.constData());
    });
}

}  // namespace

DbLocation DbLocation::platform() {
    return DbLocation{
        [] { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); },
        [] { return QDir::tempPath(); }};
}

DbLocation DbLocation::inFolder(const QString& documents, const QString& temp) {
    return DbLocation{[documents] { return documents; }, [temp] { return temp; }};
}

OpeningRules TavolexDb::defaultRules() {
    return OpeningRules{
        [](Conn& conn) { creationRule(conn); },
        [](Conn& conn, int from, int to) { upgradeRule(conn, from, to); },
        [](Conn& conn) { conn.execute(QStringLiteral("PRAGMA foreign_keys = ON")); }};
}

TavolexDb::TavolexDb(DbConnection connection) : TavolexDb(std::move(connection), defaultRules()) {}

TavolexDb::TavolexDb(DbConnection connection, OpeningRules rules)
    : _connection(std::move(connection)), _rules(std::move(rules)) {}

TavolexDb::~TavolexDb() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    if (_worker.joinable()) _worker.join();
    // The worker has ended; the connection is ours to release.
    _conn.reset();
    if (_handle) sqlite3_close_v2(_handle);
}

void TavolexDb::post(std::function<void()> task) {
    {
        std::lock_guard lock(_mutex);
        if (!_worker.joinable()) _worker = std::thread([this] { workerLoop(); });
        _queue.push_back(std::move(task));
    }
    _wake.notify_one();
}

void TavolexDb::workerLoop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            // Jobs already posted still run, so no future is left unfinished.
            if (_queue.empty()) return;
            task = std::move(_queue.front());
            _queue.pop_front();
        }
        task();
    }
}

QString TavolexDb::filePath() const {
    std::lock_guard lock(_mutex);
    return _filePath;
}

void TavolexDb::setWriteListener(std::function<void(Conn&, const WriteSet&)> listener) {
    post([this, listener = std::move(listener)]() mutable {
        _writeListener = std::move(listener);
        if (_conn) {
            _conn->setOnWritesCommitted([this](const WriteSet& writes) {
                if (_writeListener) _writeListener(*_conn, writes);
            });
        }
    });
}

Conn& TavolexDb::ensureOpen() {
    switch (_state) {
        case State::Open:
            return *_conn;
        case State::Failed:
            std::rethrow_exception(_failure);
        case State::Closed:
            throw DbError(QStringLiteral("the database is closed"));
        case State::NotOpened:
            break;
    }
    try {
        open();
        _state = State::Open;
        return *_conn;
    } catch (...) {
        // Remembered: no later job tries again.
        _failure = std::current_exception();
        _state = State::Failed;
        _conn.reset();
        if (_handle) {
            sqlite3_close_v2(_handle);
            _handle = nullptr;
        }
        throw;
    }
}

void TavolexDb::open() {
    const QString temp = _connection.location.tempFolder ? _connection.location.tempFolder()
                                                         : QString();
    if (temp.isEmpty()) throw DbError(QStringLiteral("the temporary folder cannot be obtained"));
    setSqliteTempDirectory(temp);

    const QString documents = _connection.location.documentsFolder
                                  ? _connection.location.documentsFolder()
                                  : QString();
    if (documents.isEmpty()) throw DbError(QStringLiteral("the Documents folder cannot be obtained"));
    if (!QDir().mkpath(documents))
        throw DbError(QStringLiteral("cannot create the folder %1").arg(documents));
    const QString path = QDir(documents).filePath(fileName);
    {
        std::lock_guard lock(_mutex);
        _filePath = path;
    }

    const int rc = sqlite3_open_v2(QDir::toNativeSeparators(path).toUtf8().constData(), &_handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(_handle ? sqlite3_errmsg(_handle) : sqlite3_errstr(rc));
        throw DbError(msg);
    }
    _conn = std::make_unique<Conn>(_handle);

    const int stored = _conn->userVersion();
    if (stored != schemaVersion) {
        // Creation or upgrade and the version write commit together, so a
        // failure leaves the file exactly as it was. Foreign keys stay off
        // until it has committed (the pragma is a no-op inside a transaction).
        _conn->transaction([&] {
            if (stored == 0) {
                if (_rules.creation) _rules.creation(*_conn);
            } else {
                if (_rules.upgrade) _rules.upgrade(*_conn, stored, schemaVersion);
            }
            _conn->setUserVersion(schemaVersion);
        });
    }
    if (_rules.beforeOpen) _rules.beforeOpen(*_conn);

    _conn->setOnWritesCommitted([this](const WriteSet& writes) {
        if (_writeListener) _writeListener(*_conn, writes);
    });
}

QFuture<void> TavolexDb::close() {
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    post([this, promise] {
        _conn.reset();
        if (_handle) {
            sqlite3_close_v2(_handle);
            _handle = nullptr;
        }
        _state = State::Closed;
        promise->finish();
    });
    return future;
}

}  // namespace tavolex
