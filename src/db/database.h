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

#include "db/conn.h"

namespace tavolex {

// Where the database file lies; injectable so tests never touch the real
// Documents folder. A function answering an empty text means "cannot be obtained".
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

class TavolexDb {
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
    // exception reaches the caller through the future.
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
                    job(conn);
                } else {
                    promise->addResult(job(conn));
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

    // Called on the worker after the outermost commit of every job that
    // reported writes; the watched queries hook in here.
    void setWriteListener(std::function<void(Conn&, const WriteSet&)> listener);

private:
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
    std::function<void(Conn&, const WriteSet&)> _writeListener;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _queue;
    bool _stopping = false;
    std::thread _worker;
    QString _filePath;
};

}  // namespace tavolex
