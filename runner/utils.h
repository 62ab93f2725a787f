#pragma once

#include <string>
#include <vector>

namespace tavolex::runner {

// The command-line arguments after the program path, in order, as UTF-8
// texts (the system's own encoding here). The application ignores them.
std::vector<std::string> CollectEntryArguments(int argc, const char* const* argv);

}  // namespace tavolex::runner
