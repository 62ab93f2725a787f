#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QtConcurrent>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "db/errors.h"
#include "ui/navigatore.h"

// Coming back to the UI thread from a future, without QFuture::then and a
// widget context (Qt 6.4 asserts when the context is gone first).
namespace tavolex::ui {

Q_DECLARE_LOGGING_CATEGORY(logUi)

// Logs a failure that no screen will show; `cosa` names the job.
void registraErrore(const QString& cosa, const Errore& errore);
void registraErrore(const QString& cosa, std::exception_ptr eccezione);

// How a screen shows a failure: a message for the user in its navigator's
// snack bar, in the error colour; anything else only in the log, never raw on
// screen.
void mostraErrore(QWidget* widget, const Errore& errore);

namespace detail {

template <class T>
inline constexpr bool eFuturo = false;
template <class T>
inline constexpr bool eFuturo<QFuture<T>> = true;

// Hands a finished future to its continuation; whatever it or the
// continuation throws goes to `suErrore`, and what that throws to the log.
template <class T, class F>
void consegna(QFuture<T> futuro, F& suValore, const SuErrore& suErrore) {
    try {
        if constexpr (std::is_void_v<T>) {
            futuro.waitForFinished();  // already finished: only rethrows a failure
            suValore();
        } else {
            if (futuro.resultCount() == 0) {
                futuro.waitForFinished();
                throw std::runtime_error("operazione annullata senza risultato");
            }
            suValore(futuro.result());
        }
    } catch (...) {
        const Errore errore(std::current_exception());
        try {
            suErrore(errore);
        } catch (...) {
            registraErrore(QStringLiteral("gestione di un errore"), std::current_exception());
        }
    }
}

template <class T, class F>
void quandoFinito(QObject* genitore, QFuture<T> futuro, std::function<bool()> ancoraVale,
                  F suValore, SuErrore suErrore) {
    auto* osservatore = new QFutureWatcher<T>(genitore);
    QObject::connect(osservatore, &QFutureWatcherBase::finished, osservatore,
                     [osservatore, ancoraVale = std::move(ancoraVale),
                      suValore = std::move(suValore), suErrore = std::move(suErrore)]() mutable {
                         osservatore->deleteLater();
                         if (!ancoraVale()) return;
                         consegna(osservatore->future(), suValore, suErrore);
                     });
    osservatore->setFuture(std::move(futuro));
}

}  // namespace detail

// Runs `suValore` (with the result, none for QFuture<void>) on the UI thread
// when the future finishes, only if the widget still exists and is still
// shown (ancoraMostrata). A failure goes to `suErrore`, by default to
// `mostraErrore`. The watcher is a child of the widget: destroying it drops
// the continuation. Nothing happens for a null widget.
template <class T, class F>
void dopo(QWidget* widget, QFuture<T> futuro, F suValore, SuErrore suErrore = {}) {
    if (widget == nullptr) return;
    QPointer<QWidget> guardia(widget);
    if (!suErrore) {
        suErrore = [guardia](const Errore& e) {
            if (ancoraMostrata(guardia)) mostraErrore(guardia, e);
        };
    }
    detail::quandoFinito(
        widget, std::move(futuro), [guardia] { return ancoraMostrata(guardia); },
        std::move(suValore), std::move(suErrore));
}

// The same for steps that must run even after the screen closed (recording
// an answer already given): held by a long-lived object, the application by
// default. A failure without `suErrore` is logged.
template <class T, class F>
void dopoSempre(QFuture<T> futuro, F suValore, SuErrore suErrore = {},
                QObject* contesto = nullptr) {
    if (!suErrore) {
        suErrore = [](const Errore& e) { registraErrore(QStringLiteral("continuazione"), e); };
    }
    detail::quandoFinito(
        contesto != nullptr ? contesto : QCoreApplication::instance(), std::move(futuro),
        [] { return true; }, std::move(suValore), std::move(suErrore));
}

// Starts a job nobody waits for (a timer's, an upload): whatever it throws,
// or the future it answers fails with, is logged under `nome`, and the
// program goes on.
template <class F>
void senzaAttendere(const QString& nome, F&& job) {
    using R = std::invoke_result_t<F>;
    try {
        if constexpr (detail::eFuturo<R>) {
            dopoSempre(
                job(), [](auto&&...) {}, [nome](const Errore& e) { registraErrore(nome, e); });
        } else {
            job();
        }
    } catch (...) {
        registraErrore(nome, std::current_exception());
    }
}

// The same on the thread pool: an exception escaping a thread would end the
// program.
template <class F>
void inSottofondo(const QString& nome, F&& job) {
    QFuture<void> avviato = QtConcurrent::run([nome, job = std::forward<F>(job)]() mutable {
        try {
            job();
        } catch (...) {
            registraErrore(nome, std::current_exception());
        }
    });
    Q_UNUSED(avviato);
}

// A busy flag: raised by `prendi` until the last copy of the hold it answers
// is gone, so every path of a job clears it, failures included. Keep and drop
// the hold on the UI thread (capture it in the continuation).
class Occupato : public QObject {
    Q_OBJECT

public:
    explicit Occupato(QObject* parent = nullptr) : QObject(parent) {}
    bool attivo() const { return _attivo; }
    // The hold; empty when the flag was already raised (the job must not start).
    std::shared_ptr<void> prendi();

Q_SIGNALS:
    void cambiato(bool attivo);

private:
    bool _attivo = false;
};

}  // namespace tavolex::ui
