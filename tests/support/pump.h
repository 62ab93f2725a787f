#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include "db/database.h"
#include "support/test_db.h"

namespace tavolex::test {

// Runs the event loop until the condition holds or the time is up.
template <class Pred>
bool pumpUntil(Pred done, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// Lets every job posted so far run, then delivers what they posted.
inline void settle(TavolexDb& db) {
    await(db.run([](Conn&) {}));
    QCoreApplication::processEvents();
}

}  // namespace tavolex::test
