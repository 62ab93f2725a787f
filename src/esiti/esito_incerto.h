#pragma once

#include <QFuture>
#include <QString>
#include <functional>
#include <memory>

#include "ui/domanda.h"

namespace tavolex {
class Sessione;
}

namespace tavolex::ui {
class Navigatore;
class Pendenti;
}  // namespace tavolex::ui

// The one way a fiscal outcome the printer could not confirm is put to the
// user and recorded: the bill's issue, the archive's re-issue and void, the
// day close and the documents a stopped program left, all alike.
namespace tavolex::esiti {

// A hold on the session's inactivity lock, released when its last copy goes.
// Empty: nothing held.
using PresaBlocco = std::shared_ptr<void>;
PresaBlocco trattieniBlocco(Sessione& sessione);

// "Did it come out?" about one outcome.
struct Incerto {
    // The title, the printer's message and the two answers ("si" filled).
    // It cannot be dismissed: `chiudibile` is not used.
    ui::TestiDomanda testi;
    // Where to ask, read before each asking: the starting page's navigator
    // while it is shown, else the application's. Null: nobody left to ask.
    std::function<ui::Navigatore*()> dove;
    // The record of each answer; an empty one records nothing.
    std::function<QFuture<void>()> uscito;
    std::function<QFuture<void>()> nonUscito;
};

// Asks until answered: closed from outside (the lock layer handing the window
// to another operator) it is asked again. Then records the answer, holding
// `presa` (taken at the tap that started the operation) until the record is
// written, and answers true ("came out") or false. A failed record is shown
// in the snack bar where it was asked and the future fails with it; with
// nobody left to ask, it is logged and the future answers nothing. The steps
// are held by `pendenti`, so an answer given is recorded even when every page
// has gone.
// Thread-safety: UI thread only.
QFuture<bool> chiediEsito(ui::Pendenti& pendenti, Incerto incerto, PresaBlocco presa = {});

}  // namespace tavolex::esiti
