#pragma once

#include <QDate>
#include <QDateTime>
#include <chrono>
#include <memory>
#include <mutex>

namespace tavolex {

// The local wall clock. Services take one in their constructor so that tests
// can decide what "now" is.
class Clock {
public:
    virtual ~Clock() = default;
    // The current local date-time (Qt::LocalTime).
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override;
};

// One shared system clock for production wiring.
std::shared_ptr<Clock> systemClock();

// A clock that only moves when told to; safe to read from the database worker
// while a test sets it.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime now);

    QDateTime now() const override;
    void set(QDateTime now);
    void advance(std::chrono::milliseconds step);

private:
    mutable std::mutex _mutex;
    QDateTime _now;
};

// The business date of a local date-time: the day starts at 05:00, so earlier
// hours belong to the previous calendar date. Worked out on the calendar (not
// by subtracting seconds) so daylight-saving nights of 23 or 25 hours do not
// shift it. The value's own date and time fields are used as they are.
// An unusable value gives an invalid date.
QDate businessDate(const QDateTime& local);

}  // namespace tavolex
