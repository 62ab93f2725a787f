#pragma once

#include <QFuture>
#include <QString>

namespace tavolex::ui {

class Navigatore;

// "1 2 3 4": each character but the last followed by one blank.
QString pinSpaziato(const QString& pin);

// Shows a freshly made PIN once, in a dialog that neither a tap outside nor
// Escape closes: only "Fatto". `proprio` when the PIN is the viewer's own.
// Answered when the dialog has gone (closed by "Fatto" or from outside).
QFuture<void> mostraPin(Navigatore& navigatore, const QString& nome, const QString& pin,
                        bool proprio);

}  // namespace tavolex::ui
