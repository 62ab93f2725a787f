#pragma once

namespace tavolex::runner {

// Loads data/app.so from the program's own folder and runs its entry; the
// entry's exit code, or 1 when the library or its entry cannot be found.
// The command line is handed to nobody: the application ignores it.
// `caricata`, when given, runs between the loading and the entry.
int esegui(int argc, char** argv, void (*caricata)() = nullptr);

}  // namespace tavolex::runner
