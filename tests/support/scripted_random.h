#pragma once

#include <QByteArray>
#include <QList>
#include <mutex>
#include <optional>
#include <random>
#include <utility>

#include "util/random_source.h"

namespace tavolex::test {

// A random source whose draws a test decides: the scripted numbers first, in
// order; then `after` for every draw when given, else a fixed pseudo-random
// sequence. Bytes count up from 0, so every salt differs. Safe to use from the
// database worker while the test reads the counters.
class ScriptedRandom final : public RandomSource {
public:
    void script(QList<quint32> numbers, std::optional<quint32> after = std::nullopt) {
        std::lock_guard lock(_mutex);
        _numbers = std::move(numbers);
        _after = after;
    }

    quint32 bounded(quint32 bound) override {
        std::lock_guard lock(_mutex);
        ++_draws;
        _lastBound = bound;
        if (!_numbers.isEmpty()) return _numbers.takeFirst();
        if (_after) return *_after;
        return static_cast<quint32>(_sequence() % bound);
    }

    QByteArray bytes(qsizetype count) override {
        std::lock_guard lock(_mutex);
        QByteArray out;
        for (qsizetype i = 0; i < count; ++i) out.append(static_cast<char>(_nextByte++));
        return out;
    }

    int draws() const {
        std::lock_guard lock(_mutex);
        return _draws;
    }
    quint32 lastBound() const {
        std::lock_guard lock(_mutex);
        return _lastBound;
    }
    void resetDraws() {
        std::lock_guard lock(_mutex);
        _draws = 0;
    }

private:
    mutable std::mutex _mutex;
    QList<quint32> _numbers;
    std::optional<quint32> _after;
    std::minstd_rand _sequence{1};
    quint8 _nextByte = 0;
    int _draws = 0;
    quint32 _lastBound = 0;
};

}  // namespace tavolex::test
