#pragma once

#include <QFuture>
#include <QString>
#include <optional>

// The dialogs that follow a printer's answer: a failure to read, and the
// question after an uncertain outcome.
namespace tavolex::ui {

class Navigatore;

// A title, the message and one "OK" button; completes however it closes.
QFuture<void> avvisoConOk(Navigatore& navigatore, const QString& titolo, const QString& testo);

// "Did it come out?" after an uncertain outcome: the title, the printer's
// message, "Non è uscito" (false) and the filled "Sì, è uscito" (true). It
// cannot be dismissed by a tap outside or Escape; closed from outside (the
// lock layer) it answers none, which records nothing.
QFuture<std::optional<bool>> chiediSeUscito(Navigatore& navigatore, const QString& titolo,
                                            const QString& testo);

}  // namespace tavolex::ui
