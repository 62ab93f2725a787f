#pragma once

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"
#include "util/clock.h"

namespace tavolex::bench {

// A database with the first data in a temporary folder.
struct BenchDb {
    QTemporaryDir dir;
    std::unique_ptr<TavolexDb> db;

    BenchDb() {
        db = std::make_unique<TavolexDb>(
            DbConnection{DbLocation::inFolder(dir.filePath("Documenti"), QDir::tempPath())});
        db->run([](Conn&) {}).waitForFinished();
    }
    QString path() const { return QDir(dir.filePath("Documenti")).filePath(TavolexDb::fileName); }
};

// A price-list sheet of `righe` products over 20 categories, half of them
// new, with allergens and ingredients, as CSV.
inline QByteArray foglioListino(int righe) {
    QByteArray csv = "Tipologia;Categoria;Descrizione;Prezzo;IVA;Allergeni;Ingredienti\n";
    for (int i = 0; i < righe; ++i) {
        const int categoria = i % 20;
        csv +=
            (categoria < 10 ? "Food;" : "Beverage;") +
            (categoria == 0 ? QByteArray("Primi") : "Categoria " + QByteArray::number(categoria)) +
            ";Prodotto " + QByteArray::number(i) + ";" + QByteArray::number(5 + i % 30) +
            ",50;10%;1, 7;acqua e farina\n";
    }
    return csv;
}

template <class T>
T await(QFuture<T> f) {
    f.waitForFinished();
    if constexpr (!std::is_void_v<T>) return f.result();
}

// Durations of one operation, in microseconds.
struct Samples {
    std::vector<double> us;
    double quantile(double q) {
        if (us.empty()) return 0;
        std::sort(us.begin(), us.end());
        const auto i = static_cast<size_t>(q * static_cast<double>(us.size() - 1) + 0.5);
        return us[std::min(i, us.size() - 1)];
    }
};

template <class F>
auto timed(Samples& s, F&& f) {
    QElapsedTimer t;
    t.start();
    if constexpr (std::is_void_v<decltype(f())>) {
        f();
        s.us.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
    } else {
        auto r = f();
        s.us.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
        return r;
    }
}

// The median and the 99th percentile as counters, named after the operation if given.
inline void report(benchmark::State& state, Samples& s, const std::string& name = {}) {
    const std::string prefisso = name.empty() ? name : name + "_";
    state.counters[prefisso + "p50_us"] = s.quantile(0.5);
    state.counters[prefisso + "p99_us"] = s.quantile(0.99);
}

inline void report(benchmark::State& state, std::map<std::string, Samples>& ops) {
    for (auto& [name, s] : ops) report(state, s, name);
}

// Resident set size of this process, in bytes (Linux; 0 elsewhere).
inline qint64 residente() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& riga : f.readAll().split('\n')) {
        if (riga.startsWith("VmRSS:")) {
            return riga.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return 0;
}

// The highest resident set size seen, sampled every 5 ms from construction
// until fine(), above the size at construction.
class PiccoResidente {
public:
    PiccoResidente()
        : _base(residente()), _picco(_base), _campiona([this] {
              while (!_fine) {
                  _picco = std::max(_picco.load(), residente());
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~PiccoResidente() { fine(); }
    PiccoResidente(const PiccoResidente&) = delete;
    PiccoResidente& operator=(const PiccoResidente&) = delete;

    // Stops the sampling; answers the peak above the start, in MB.
    double fine() {
        _fine = true;
        if (_campiona.joinable()) _campiona.join();
        return static_cast<double>(_picco - _base) / (1024.0 * 1024.0);
    }

private:
    const qint64 _base;
    std::atomic<qint64> _picco;
    std::atomic<bool> _fine{false};
    std::thread _campiona;
};

inline std::shared_ptr<FixedClock> serviceClock() {
    // A Tuesday evening, inside the dinner window.
    return std::make_shared<FixedClock>(QDateTime(QDate(2026, 12, 15), QTime(20, 30)));
}

// Runs this thread's event loop until done() holds; false when it still does
// not after the limit, so a lost emission fails the benchmark instead of hanging it.
template <class F>
bool pumpUntil(F&& done, qint64 limiteMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limiteMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

}  // namespace tavolex::bench
