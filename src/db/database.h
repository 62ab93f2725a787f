#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "db/conn.h"
#include "db/database_g.h"
#include "db/watch.h"

namespace tavolex {

// Where the database file lies; injectable so tests never touch the real
// Documents folder. A function answering an empty text means "cannot be obtained".
// Thread-safety: a value; its functions are called on the worker.
struct DbLocation {
    std::function<QString()> documentsFolder;
    std::function<QString()> tempFolder;

    static DbLocation platform();
    static DbLocation inFolder(const QString& documents, const QString& temp);
};

// The three rules that the opening runs (creation of a new file, upgrade of
// an older or newer one, and the statements of every opening).
struct OpeningRules {
    std::function<void(Conn&)> creation;
    std::function<void(Conn&, int from, int to)> upgrade;
    std::function<void(Conn&)> beforeOpen;
};

// The lazily opened connection that the database object is built on.
struct DbConnection {
    DbLocation location;
};

// The database object: one worker thread owning the only connection.
// Thread-safety: run, watch, watchTables, close and filePath from any
// thread; a watch's results arrive on its owner's thread. The schema getters
// may be called from any thread. Destroy it on the thread that made it, after
// every owner of a watch is gone or no longer cares.
class TavolexDb : public TavolexDbSchema {
public:
    static constexpr int schemaVersion = 9;
    static inline const QString fileName = QStringLiteral("tavolex_zelto.sqlite");

    explicit TavolexDb(DbConnection connection);
    // Tests replace the opening rules to observe or break them.
    TavolexDb(DbConnection connection, OpeningRules rules);
    virtual ~TavolexDb();
    TavolexDb(const TavolexDb&) = delete;
    TavolexDb& operator=(const TavolexDb&) = delete;

    // The rules a real database uses.
    static OpeningRules defaultRules();

    // Posts a job to the worker. The first job opens the file; a job's
    // exception reaches the caller through the future. The job's reads share
    // one read transaction (Conn::sharingReads).
    template <class F>
    auto run(F&& job) -> QFuture<std::invoke_result_t<F, Conn&>> {
        using R = std::invoke_result_t<F, Conn&>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post([this, promise, job = std::forward<F>(job)]() mutable {
            try {
                Conn& conn = ensureOpen();
                if constexpr (std::is_void_v<R>) {
                    conn.sharingReads([&] { job(conn); });
                } else {
                    promise->addResult(conn.sharingReads([&] { return job(conn); }));
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    // Closes the connection; every later job fails.
    QFuture<void> close();

    // The full path of the file once known (after the opening started).
    QString filePath() const;

    // A watched query: `query` runs on the worker at once and again after
    // every committed write that touches one of `tables` (closed under the
    // propagation rules); `onResult` runs on the owner's thread, in order,
    // only while the owner (and the returned handle, its child) lives.
    template <class T>
    WatchHandle* watch(QObject* owner, QSet<QString> tables, std::function<T(Conn&)> query,
                       std::function<void(const T&)> onResult, SuErrore onError = {}) {
        auto runner = [query = std::move(query), onResult = std::move(onResult),
                       onError](Conn& conn) -> std::function<void()> {
            // Whatever the query throws reaches the owner, never the worker.
            try {
                return [result = query(conn), onResult]() { onResult(result); };
            } catch (...) {
                return [onError, errore = Errore(std::current_exception())]() {
                    reportWatchError(onError, errore);
                };
            }
        };
        return addWatch(owner, std::move(tables), std::move(runner), true, std::move(onError));
    }

    // Calls `onWrite` on the owner's thread after every committed write that
    // touches one of `tables`; nothing at once.
    WatchHandle* watchTables(QObject* owner, QSet<QString> tables, std::function<void()> onWrite);

    // The rules by which a write on one table counts on another.
    void setPropagationRules(QList<PropagationRule> rules);

private:
    using WatchRunner = std::function<std::function<void()>(Conn&)>;
    // A watch that emits at once hears a failed opening through `onError`
    // (or the log); one that does not just ends.
    WatchHandle* addWatch(QObject* owner, QSet<QString> tables, WatchRunner runner, bool emitAtOnce,
                          SuErrore onError = {});
    static void reportWatchError(const SuErrore& onError, const Errore& errore);
    void flushWatches();

    void post(std::function<void()> task);
    void workerLoop();
    Conn& ensureOpen();
    void open();

    DbConnection _connection;
    OpeningRules _rules;

    enum class State { NotOpened, Open, Failed, Closed };
    // Touched only on the worker thread.
    State _state = State::NotOpened;
    std::exception_ptr _failure;
    struct sqlite3* _handle = nullptr;
    std::unique_ptr<Conn> _conn;
    struct WatchEntry {
        QSet<QString> tables;
        WatchRunner runner;
        std::shared_ptr<detail::WatchChannel> channel;
    };
    std::vector<WatchEntry> _watches;
    WriteSet _committedWrites;
    QList<PropagationRule> _propagation;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _queue;
    bool _stopping = false;
    std::thread _worker;
    QString _filePath;
};

}  // namespace tavolex
