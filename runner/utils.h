#pragma once

#include <string>
#include <vector>

namespace tavolex::runner {

// The command-line arguments after the program path, in order, as UTF-8
// texts (the system's own encoding here). The application ignores them.
std::vector<std::string> CollectEntryArguments(int argc, const char* const* argv);

#if defined(_WIN32)
// Creates a console and sends standard output and error to it, the engine's
// own streams included.
void OpenDebugConsole();

// The process's command-line arguments after the program path, in order,
// each through WideToUtf8; none when the command line cannot be split.
std::vector<std::string> CollectEntryArguments();

// UTF-16 to UTF-8; the empty text for an absent input or one that is not
// valid UTF-16 (a lone surrogate).
std::string WideToUtf8(const wchar_t* wide);
#endif

}  // namespace tavolex::runner
