#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <source_location>

#include "db/errors.h"
#include "ui/consegna.h"

namespace tavolex::ui {

// The home of work that must finish even when the screen that started it has
// gone: the empty order cancelled after its page closed, an answer to "did it
// come out?" recorded, a day close recorded after its report printed. One per
// application, created after the services and destroyed before them (and
// after the window, so every page and dialog has answered by then).
//
// Each step waits for its future on the UI thread like `dopo`, but runs
// whether or not any screen is still shown. When it is destroyed it finishes
// what is still pending: it waits for each future (a bounded time), runs its
// step, and the steps those start, and logs what could not finish, each by
// the place in the source that handed it over.
// Thread-safety: UI thread only.
class Pendenti : public QObject {
    Q_OBJECT

public:
    // How long the destructor waits for each future still running.
    static constexpr int kAttesaMassimaMs = 10000;

    explicit Pendenti(QObject* parent = nullptr, int attesaMassimaMs = kAttesaMassimaMs);
    ~Pendenti() override;

    // Runs `suValore` (with the result, none for QFuture<void>) when the
    // future finishes; a failure goes to `suErrore`. `dove` names the step in
    // the log when it never finishes. Prefer dopoSempre(&pendenti, …).
    template <class T, class F>
    void poi(QFuture<T> futuro, F suValore, SuErrore suErrore,
             std::source_location dove = std::source_location::current());

    // Steps still waiting for their future.
    int inAttesa() const { return static_cast<int>(_voci.size()); }

private:
    struct Voce {
        std::function<bool()> finito;
        std::function<void()> consegna;
        // Where it was handed over ("banco.cpp:215").
        QString luogo;
    };

    void _aggiungi(const std::shared_ptr<Voce>& voce);
    void _esegui(const std::shared_ptr<Voce>& voce);

    QList<std::shared_ptr<Voce>> _voci;
    int _attesaMassimaMs;
    bool _chiusura = false;
};

// "file.cpp:line" of a place in the source.
QString luogo(const std::source_location& dove);

template <class T, class F>
void Pendenti::poi(QFuture<T> futuro, F suValore, SuErrore suErrore, std::source_location dove) {
    auto voce = std::make_shared<Voce>();
    voce->luogo = luogo(dove);
    voce->finito = [futuro] { return futuro.isFinished(); };
    voce->consegna = [futuro, suValore = std::move(suValore),
                      suErrore = std::move(suErrore)]() mutable {
        detail::consegna(futuro, suValore, suErrore);
    };
    _aggiungi(voce);
    if (_chiusura) return;  // the destructor takes it from the list
    auto* osservatore = new QFutureWatcher<T>(this);
    connect(osservatore, &QFutureWatcherBase::finished, this, [this, voce, osservatore] {
        osservatore->deleteLater();
        _esegui(voce);
    });
    osservatore->setFuture(std::move(futuro));
}

}  // namespace tavolex::ui
