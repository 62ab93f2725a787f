#pragma once

#include "ui/navigatore.h"
#include "util/globale.h"

namespace tavolex::ui {

// The root navigator of the application's window, given by the root window
// of the program: the lock layer returns to its first page through it, the
// update gate reaches its snack bar.
inline Globale<Navigatore> navigatore{"navigatore"};

}  // namespace tavolex::ui
