#pragma once

#include <QFuture>
#include <QString>
#include <optional>

// A question with one or two answers, for flows that must tell an answer
// apart from a dialog closed without one.
namespace tavolex::ui {

class Navigatore;

struct TestiDomanda {
    QString titolo;
    QString testo;
    // The filled button: answers true.
    QString si;
    // The text button: answers false. Empty: the dialog has only `si`.
    QString no;
    // Whether a tap on the veil or a back key closes it without an answer.
    bool chiudibile = true;
    // The filled button in red.
    bool distruttiva = false;
};

// Opens the question in the navigator. None when it closed without an answer
// (dismissed, or closed from outside, e.g. by the lock layer).
QFuture<std::optional<bool>> chiediDomanda(Navigatore& navigatore, const TestiDomanda& testi);

}  // namespace tavolex::ui
