#pragma once

#include <QFuture>
#include <functional>

#include "data/permesso.h"

namespace tavolex::ui {

// Asks the permission prompt for one permission; answers true when granted
// (at once when nobody is logged in or the operator holds it). Screens take
// it from their owner, so tests pass their own.
using ChiediPermesso = std::function<QFuture<bool>(Permesso)>;

}  // namespace tavolex::ui
