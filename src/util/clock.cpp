#include "util/clock.h"

#include <utility>

namespace tavolex {

namespace {
constexpr int businessDayStartHour = 5;
}

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

std::shared_ptr<Clock> systemClock() {
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

FixedClock::FixedClock(QDateTime now) : _now(std::move(now)) {}

QDateTime FixedClock::now() const {
    std::lock_guard lock(_mutex);
    return _now;
}

void FixedClock::set(QDateTime now) {
    std::lock_guard lock(_mutex);
    _now = std::move(now);
}

void FixedClock::advance(std::chrono::milliseconds step) {
    std::lock_guard lock(_mutex);
    _now = _now.addMSecs(step.count());
}

QDate businessDate(const QDateTime& local) {
    // date() and time() stay readable even for a wall time that falls in a
    // daylight-saving gap, which QDateTime reports as invalid.
    const QDate date = local.date();
    const QTime time = local.time();
    if (!date.isValid() || !time.isValid()) return {};
    return time.hour() < businessDayStartHour ? date.addDays(-1) : date;
}

}  // namespace tavolex
