#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include "db/database.h"
#include "support/test_db.h"

namespace tavolex::test {

// The longest a test waits for something that should happen soon: only a
// failing test waits it out.
inline constexpr int kAttesaMassima = 30000;

// Runs the event loop until the condition holds or the time is up.
template <class Pred>
bool pumpUntil(Pred done, int ms = kAttesaMassima) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// Waits for an answer that continues on this thread (the session's), with
// the event loop running meanwhile; hands back its result or rethrows.
template <class T>
T attendi(QFuture<T> future) {
    EXPECT_TRUE(pumpUntil([&] { return future.isFinished(); }));
    if constexpr (std::is_void_v<T>) {
        future.waitForFinished();
    } else {
        return future.result();
    }
}

// Lets every job posted so far run, then delivers what they posted.
inline void settle(TavolexDb& db) {
    await(db.run([](Conn&) {}));
    QCoreApplication::processEvents();
}

}  // namespace tavolex::test
