#pragma once

#include <string>

namespace tavolex::runner {

// Why the program could not start, as the runner reads the engine's answer.
enum class StartFailure {
    // No engine: the application library is missing, cannot be loaded or
    // lacks its entry.
    engine,
    // No view: the application's entry did not start.
    view,
};

// The text of the box that tells the user, naming the application library.
std::wstring StartFailureMessage(StartFailure failure, const std::wstring& library);

}  // namespace tavolex::runner
