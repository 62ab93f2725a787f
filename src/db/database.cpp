#include "db/database.h"

#include <sqlite3.h>

#include <chrono>

#include <QCoreApplication>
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
    // The entity statements do not depend on a database instance, and the
    // rules exist before the database object does.
    return OpeningRules{[](Conn& conn) { creationRule(conn, TavolexDbSchema::standalone()); },
                        [](Conn& conn, int from, int to) { upgradeRule(conn, from, to); },
                        [](Conn& conn) { everyOpeningRule(conn); }};
}

TavolexDb::TavolexDb(DbConnection connection) : TavolexDb(std::move(connection), defaultRules()) {}

TavolexDb::TavolexDb(DbConnection connection, OpeningRules rules)
    : TavolexDbSchema(this), _connection(std::move(connection)), _rules(std::move(rules)) {
    // Set before the worker exists, so no lock is needed.
    _propagation = propagationRules();
}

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
            // A caller that awaited the last job usually posts the next one
            // at once: a short spin spares it the worker's wake-up latency.
            const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
            std::unique_lock lock(_mutex);
            while (!_stopping && _queue.empty() && std::chrono::steady_clock::now() < spinUntil) {
                lock.unlock();
                std::this_thread::yield();
                lock.lock();
            }
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            // Jobs already posted still run, so no future is left unfinished.
            if (_queue.empty()) return;
            task = std::move(_queue.front());
            _queue.pop_front();
        }
        // Nothing may end the worker: jobs and watches catch their own
        // failures, and what still escapes is only logged.
        try {
            task();
            // Watched queries run again once per job, after its writes committed.
            flushWatches();
        } catch (...) {
            qWarning("database worker: %s", qPrintable(Errore(std::current_exception()).testo()));
        }
    }
}

QString TavolexDb::filePath() const {
    std::lock_guard lock(_mutex);
    return _filePath;
}

void TavolexDb::setPropagationRules(QList<PropagationRule> rules) {
    post([this, rules = std::move(rules)]() mutable { _propagation = std::move(rules); });
}

void TavolexDb::reportWatchError(const SuErrore& onError, const Errore& errore) {
    if (onError) {
        onError(errore);
    } else {
        qWarning("watched query failed: %s", qPrintable(errore.testo()));
    }
}

namespace {

// Posts under the channel's lock so the receiver cannot be destroyed meanwhile.
bool isAlive(const std::shared_ptr<detail::WatchChannel>& channel) {
    std::lock_guard lock(channel->mutex);
    return channel->receiver != nullptr;
}

bool deliver(const std::shared_ptr<detail::WatchChannel>& channel, std::function<void()> result) {
    std::lock_guard lock(channel->mutex);
    if (!channel->receiver) return false;
    QCoreApplication::postEvent(channel->receiver, new detail::ResultEvent(std::move(result)));
    return true;
}

}  // namespace

WatchHandle* TavolexDb::addWatch(QObject* owner, QSet<QString> tables, WatchRunner runner,
                                 bool emitAtOnce, SuErrore onError) {
    auto channel = std::make_shared<detail::WatchChannel>();
    auto* handle = new WatchHandle(owner, channel);
    post([this, channel, tables = std::move(tables), runner = std::move(runner), emitAtOnce,
          onError = std::move(onError)]() mutable {
        Conn* conn = nullptr;
        try {
            conn = &ensureOpen();
        } catch (...) {
            // The watch is never registered, so its owner hears the failure once.
            if (emitAtOnce)
                deliver(channel, [onError, errore = Errore(std::current_exception())] {
                    reportWatchError(onError, errore);
                });
            return;
        }
        if (!isAlive(channel)) return;
        if (emitAtOnce && !deliver(channel, conn->sharingReads([&] { return runner(*conn); })))
            return;
        _watches.push_back(WatchEntry{std::move(tables), std::move(runner), channel});
    });
    return handle;
}

WatchHandle* TavolexDb::watchTables(QObject* owner, QSet<QString> tables,
                                    std::function<void()> onWrite) {
    WatchRunner runner = [onWrite = std::move(onWrite)](Conn&) -> std::function<void()> {
        return onWrite;
    };
    return addWatch(owner, std::move(tables), std::move(runner), false);
}

void TavolexDb::flushWatches() {
    if (_committedWrites.isEmpty()) return;
    const QSet<QString> touched = tablesOf(propagateWrites(_committedWrites, _propagation));
    _committedWrites.clear();
    auto rerun = [&] {
        for (auto it = _watches.begin(); it != _watches.end();) {
            // A watch whose owner is gone is dropped before its query runs: the
            // query may refer to objects that went with the owner.
            bool alive = isAlive(it->channel);
            if (alive && it->tables.intersects(touched) && _conn)
                alive = deliver(it->channel, it->runner(*_conn));
            it = alive ? it + 1 : _watches.erase(it);
        }
    };
    // The watched queries read one state of the file, in one read transaction.
    if (_conn) {
        _conn->sharingReads(rerun);
    } else {
        rerun();
    }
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
    const QString temp =
        _connection.location.tempFolder ? _connection.location.tempFolder() : QString();
    if (temp.isEmpty()) throw DbError(QStringLiteral("the temporary folder cannot be obtained"));
    setSqliteTempDirectory(temp);

    const QString documents =
        _connection.location.documentsFolder ? _connection.location.documentsFolder() : QString();
    if (documents.isEmpty())
        throw DbError(QStringLiteral("the Documents folder cannot be obtained"));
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
        const QString msg =
            QString::fromUtf8(_handle ? sqlite3_errmsg(_handle) : sqlite3_errstr(rc));
        const int esteso = _handle ? sqlite3_extended_errcode(_handle) : rc;
        throw DbError(msg, esteso & 0xff, esteso);
    }
    // SQLite falls back to reading a file it may not write; every write would
    // then fail, so the file is refused before anything touches it.
    if (sqlite3_db_readonly(_handle, "main") == 1)
        throw DbError(QStringLiteral("the database file is read-only"), SQLITE_READONLY,
                      SQLITE_READONLY);
    _conn = std::make_unique<Conn>(_handle);

    const int stored = _conn->userVersion();
    if (stored != schemaVersion) {
        // Creation or upgrade and the version write commit together, so a
        // failure leaves the file exactly as it was. Foreign keys stay off
        // until it has committed (the pragma is a no-op inside a transaction),
        // even where SQLite was built to switch them on by default.
        _conn->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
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

    _conn->setOnWritesCommitted([this](const WriteSet& writes) { _committedWrites.unite(writes); });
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
        _watches.clear();
        _committedWrites.clear();
        promise->finish();
    });
    return future;
}

}  // namespace tavolex
