#pragma once

#include <functional>

namespace tavolex {

// The program's one way out with an exit code: the main window closes, the
// application and its services end in order, and the process returns the
// code. Callable from any thread; the ending happens later on the UI thread,
// never inside the caller.
using FineProgramma = std::function<void(int codice)>;

// Ends the toolkit's event loop of the main thread with the code: the way out
// where no engine hosts the application.
FineProgramma fineCicloEventi();

}  // namespace tavolex
