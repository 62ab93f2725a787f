#include "runner/utils.h"

namespace tavolex::runner {

std::vector<std::string> CollectEntryArguments(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    // The first one is the program path.
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    }
    return arguments;
}

}  // namespace tavolex::runner
