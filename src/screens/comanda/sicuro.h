#pragma once

#include <QFuture>
#include <QWidget>
#include <utility>

#include "ui/asincrono.h"

namespace tavolex::ui {

// Runs a repository action whose refusal the user must read: a refusal is
// shown in the snack bar while the page is shown, anything else is logged
// (the kit's one rule, `dopo`'s default); nothing is shown on success.
template <class T>
void sicuro(QWidget* contesto, QFuture<T> azione) {
    dopo(contesto, std::move(azione), [](auto&&...) {});
}

}  // namespace tavolex::ui
