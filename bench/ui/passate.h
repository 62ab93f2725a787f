#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

// The UI thread's own time while something happens on the worker: every
// event loop pass that did some work, timed on the wall clock and on the
// thread's processor clock (on a loaded machine the wall clock also counts
// the time the thread waited for a core).
namespace tavolex::bench {

struct TempoUi {
    double totaleMs = 0;
    // The processor time of the passes that did some work, added up.
    double totaleCpuMs = 0;
    double massimoMs = 0;
    // The processor time of the longest pass by processor time.
    double massimoCpuMs = 0;
    int passate = 0;
};

// With TAVOLEX_BENCH_SPIA set (to a number of milliseconds, 16.7 when empty),
// the events each pass delivered are noted, and for a pass longer than that
// the longest stretch after one event's start (to the next event or the
// pass's end) is printed with its receiver: where a long pass went.
class SpiaEventi : public QObject {
public:
    struct Voce {
        qint64 ns;
        const QObject* ricevente;
        QString classe;
        QString nome;
        int tipo;
    };

    SpiaEventi() : _attiva(std::getenv("TAVOLEX_BENCH_SPIA") != nullptr) {
        if (!_attiva) return;
        bool letta = false;
        const double soglia = qEnvironmentVariable("TAVOLEX_BENCH_SPIA").toDouble(&letta);
        if (letta) _sogliaMs = soglia;
        QCoreApplication::instance()->installEventFilter(this);
        _orologio.start();
    }
    ~SpiaEventi() override {
        if (_attiva) QCoreApplication::instance()->removeEventFilter(this);
    }
    bool attiva() const { return _attiva; }
    void inizio() { _voci.clear(); }
    // The pass ended now: prints its longest stretch when the pass was long.
    void fine(double msPassata) {
        if (!_attiva || msPassata < _sogliaMs || _voci.empty()) return;
        const qint64 ora = _orologio.nsecsElapsed();
        qint64 lungo = 0;
        const Voce* quale = nullptr;
        for (size_t i = 0; i < _voci.size(); ++i) {
            const qint64 dopo = i + 1 < _voci.size() ? _voci[i + 1].ns : ora;
            if (dopo - _voci[i].ns > lungo) {
                lungo = dopo - _voci[i].ns;
                quale = &_voci[i];
            }
        }
        std::fprintf(stderr, "passata %.1f ms (%zu eventi): %.1f ms dopo l'evento %d a %s \"%s\"\n",
                     msPassata, _voci.size(), static_cast<double>(lungo) / 1e6, quale->tipo,
                     qPrintable(quale->classe), qPrintable(quale->nome));
    }

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override {
        _voci.push_back({_orologio.nsecsElapsed(), oggetto,
                         QString::fromLatin1(oggetto->metaObject()->className()),
                         oggetto->objectName(), static_cast<int>(event->type())});
        return false;
    }

private:
    bool _attiva;
    double _sogliaMs = 16.7;
    QElapsedTimer _orologio;
    std::vector<Voce> _voci;
};

inline double cpuThreadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Runs the event loop until `fatto` holds and then until it is idle again
// (the repaint included), timing every pass that did some work. A pass that
// found nothing to do costs a few microseconds and is left out.
template <class F>
TempoUi misuraPassate(F fatto, int limiteMs = 20000) {
    TempoUi t;
    QElapsedTimer tutto;
    tutto.start();
    int quiete = 0;
    bool arrivato = false;
    SpiaEventi spia;
    while (tutto.elapsed() < limiteMs) {
        QElapsedTimer passo;
        const double cpu = cpuThreadMs();
        spia.inizio();
        passo.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const double ms = static_cast<double>(passo.nsecsElapsed()) / 1e6;
        spia.fine(ms);
        if (ms > 0.05) {
            const double msCpu = cpuThreadMs() - cpu;
            t.totaleMs += ms;
            t.totaleCpuMs += msCpu;
            t.massimoMs = std::max(t.massimoMs, ms);
            t.massimoCpuMs = std::max(t.massimoCpuMs, msCpu);
            ++t.passate;
            quiete = 0;
        } else {
            ++quiete;
        }
        if (!arrivato) arrivato = fatto();
        // Idle for a few passes after the arrival: the repaint is done.
        if (arrivato && quiete >= 5) break;
    }
    return t;
}

inline double mediana(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace tavolex::bench
