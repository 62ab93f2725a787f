#pragma once

#include <QFuture>
#include <QString>

// The dialog that follows a printer's failure. The question after an
// uncertain outcome is asked through esiti/esito_incerto.h.
namespace tavolex::ui {

class Navigatore;

// A title, the message and one "OK" button; completes however it closes.
QFuture<void> avvisoConOk(Navigatore& navigatore, const QString& titolo, const QString& testo);

}  // namespace tavolex::ui
