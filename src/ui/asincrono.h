#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <source_location>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "db/errors.h"
#include "ui/consegna.h"
#include "ui/navigatore.h"
#include "ui/pendenti.h"

class QLabel;

// Coming back to the UI thread from a future, without QFuture::then and a
// widget context (Qt 6.4 asserts when the context is gone first).
//
// How a screen shows a failure, everywhere:
// - a message for the user (a repository's refusal, a web service's answer:
//   `Errore::perUtente`) is shown as it is, unchanged: in the snack bar of the
//   screen's navigator, in the error colour (`mostraErrore`, the default of
//   `dopo`), or, on a card or a dialog that has an error line, on that line
//   (`mostraErroreIn`);
// - anything else is written to the log with its own text and the user sees
//   only kErroreGenerico: never a raw exception;
// - no exception leaves a slot, a handler, a timer callback or a thread.
namespace tavolex::ui {

// The text to show for a failure: its own for a message for the user, else
// kErroreGenerico (and the failure is logged under `cosa`).
QString testoPerUtente(const QString& cosa, const Errore& errore);

// Shows a failure in the snack bar of the widget's navigator, in the error
// colour (the rule above). Without a navigator it is only logged.
void mostraErrore(QWidget* widget, const Errore& errore);
// Shows a failure on a card's own error line (the rule above).
void mostraErroreIn(QLabel* rigaErrore, const Errore& errore);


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
// an answer already given), held by `contesto`: a long-lived object, usually
// the application's `Pendenti` (ui/pendenti.h), which finishes them even when
// it is destroyed first. With any other context the step is dropped if the
// context goes first. A failure without `suErrore` is logged.
template <class T, class F>
void dopoSempre(QObject* contesto, QFuture<T> futuro, F suValore, SuErrore suErrore = {},
                std::source_location dove = std::source_location::current()) {
    if (!suErrore) {
        suErrore = [](const Errore& e) { registraErrore(QStringLiteral("continuazione"), e); };
    }
    if (auto* pendenti = qobject_cast<Pendenti*>(contesto)) {
        pendenti->poi(std::move(futuro), std::move(suValore), std::move(suErrore), dove);
        return;
    }
    Q_ASSERT(contesto != nullptr);
    detail::quandoFinito(
        contesto, std::move(futuro), [] { return true; }, std::move(suValore),
        std::move(suErrore));
}

// Starts a job nobody waits for (a timer's, an upload), its continuation held
// by `contesto` like dopoSempre's: whatever it throws, or the future it
// answers fails with, is logged under `nome`, and the program goes on.
template <class F>
void senzaAttendere(QObject* contesto, const QString& nome, F&& job,
                    std::source_location dove = std::source_location::current()) {
    using R = std::invoke_result_t<F>;
    try {
        if constexpr (detail::eFuturo<R>) {
            dopoSempre(
                contesto, job(), [](auto&&...) {},
                [nome](const Errore& e) { registraErrore(nome, e); }, dove);
        } else {
            job();
        }
    } catch (...) {
        registraErrore(nome, std::current_exception());
    }
}

// ---- Guarded multi-step flows
//
// The one way to write a flow of several waits (a read, a dialog, a write)
// that answers its own future whatever happens:
//
//   QFuture<bool> eliminaQualcosa(QWidget* contesto, Pendenti& pendenti, ...) {
//       auto p = nuovaPromessa<bool>();
//       QPointer<QWidget> guardia(contesto);
//       dopoSempre(&pendenti, repo.leggi(...), [p, guardia](const Dati& d) {
//           if (!mostrata(guardia)) return rispondi(p, false);  // the page check
//           ...next wait, answering p on every path...
//       }, fallisce(p));
//       return p->future();
//   }
//
// Each step tests `mostrata` before it shows anything or changes a screen;
// every path ends in `rispondi`, `finisci` or `fallisce`. A promise dropped
// unanswered reads as "no result" to `dopo` and `dopoSempre`, never success.

template <class T>
using Promessa = std::shared_ptr<QPromise<T>>;

// A started promise, shared by the steps of a flow.
template <class T>
Promessa<T> nuovaPromessa() {
    auto p = std::make_shared<QPromise<T>>();
    p->start();
    return p;
}

// Answers the flow with a value.
template <class T, class V>
void rispondi(const Promessa<T>& p, V&& valore) {
    p->addResult(std::forward<V>(valore));
    p->finish();
}

// Ends a flow of no value.
inline void finisci(const Promessa<void>& p) {
    p->finish();
}

// The failure handler that makes the flow's future fail with the error.
template <class T>
SuErrore fallisce(Promessa<T> p) {
    return [p = std::move(p)](const Errore& e) {
        p->setException(e.eccezione());
        p->finish();
    };
}

// The page check of a flow: the calling screen still exists and is shown.
inline bool mostrata(const QPointer<QWidget>& contesto) {
    return contesto && ancoraMostrata(contesto);
}

// Runs `cambia`, which may disable or hide the button that has the keyboard
// (the one just tapped, when a job starts), without the keyboard jumping: Qt
// would hand it to the next widget of the tab chain, often a field of another
// card with all its text selected, and scroll the page there. The button
// keeps the keyboard if it is still enabled and shown after, else the
// nearest widget holding it that takes the keyboard gets it, if any.
void senzaSaltoDelFuoco(const std::function<void()>& cambia);

// A busy flag: raised by `prendi` until the last copy of the hold it answers
// is gone, so every path of a job clears it, failures included. Keep and drop
// the hold on the UI thread (capture it in the continuation). Whatever the
// raising disables, the keyboard does not jump (senzaSaltoDelFuoco).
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
