#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "db/errors.h"

// How a finished future reaches its continuation on the UI thread: the part
// shared by `dopo`, `dopoSempre` (ui/asincrono.h) and `Pendenti`.
namespace tavolex::ui {

Q_DECLARE_LOGGING_CATEGORY(logUi)

// What the user reads for a failure that is not meant for them (its own text
// goes to the log).
inline const QString kErroreGenerico = QStringLiteral("Operazione non riuscita: riprova.");

// Logs a failure that no screen will show; `cosa` names the job.
void registraErrore(const QString& cosa, const Errore& errore);
void registraErrore(const QString& cosa, std::exception_ptr eccezione);

namespace detail {

template <class T>
inline constexpr bool eFuturo = false;
template <class T>
inline constexpr bool eFuturo<QFuture<T>> = true;

// Hands a finished future to its continuation; whatever it or the
// continuation throws goes to `suErrore`, and what that throws to the log. A
// future cancelled without a result (a promise dropped unanswered) is a
// failure, never a success, QFuture<void> included.
template <class T, class F>
void consegna(QFuture<T> futuro, F& suValore, const SuErrore& suErrore) {
    try {
        futuro.waitForFinished();  // already finished: only rethrows a failure
        if constexpr (std::is_void_v<T>) {
            if (futuro.isCanceled()) throw std::runtime_error("operazione annullata senza risultato");
            suValore();
        } else {
            if (futuro.resultCount() == 0) {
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

}  // namespace tavolex::ui
