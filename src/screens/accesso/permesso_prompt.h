#pragma once

#include <QFuture>
#include <QString>
#include <memory>

#include "data/fermo_pin.h"
#include "data/operatori_repo.h"
#include "util/clock.h"

namespace tavolex::ui {

class Navigatore;

// The gate before an action that needs a permission. When the session allows
// it the answer is true at once; otherwise a dialog with the PIN pad asks for
// the PIN of an active manager or of an active operator holding the flag,
// for this one action: the logged-in operator does not change, and nothing
// is remembered for the next call. "Annulla", a tap outside, Escape and a
// forced close (the lock layer popping the navigator) answer false.
//
// Wrong PINs count toward a lock-out like the access screen's: after five in
// a row every PIN is refused for 60 seconds, with the same countdown. The
// count lives here, across dialogs, so closing and reopening does not reset it.
// Thread-safety: UI thread only. One per application, for as long as it runs.
class PromptPermesso {
public:
    // `navigatore`: where the dialog opens (the application's).
    PromptPermesso(Sessione& sessione, OperatoriRepo& operatori, Navigatore& navigatore,
                   std::shared_ptr<Clock> clock = systemClock());

    QFuture<bool> permesso(Permesso permesso);
    // The same, its dialog opening in `dove` (a navigator above the
    // application's, such as the update gate's); the lock-out count is the same.
    QFuture<bool> permesso(Permesso permesso, Navigatore& dove);

    const FermoPin& fermo() const { return *_fermo; }

private:
    Sessione& _sessione;
    OperatoriRepo& _operatori;
    Navigatore& _navigatore;
    // Shared with the open dialog's check, which may end after this is gone.
    std::shared_ptr<FermoPin> _fermo;
};

}  // namespace tavolex::ui
