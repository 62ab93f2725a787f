/*
 * Builds the Italian text of the start-failure box: engine gets the sentence about the missing or
 * unreadable file, view the other, and the library path follows unchanged.
 */
#include "runner/start_failure.h"

namespace tavolex::runner {

std::wstring StartFailureMessage(StartFailure failure, const std::wstring& library) {
    const std::wstring what = failure == StartFailure::engine
                                  ? L"il file dell'applicazione manca o non si può leggere."
                                  : L"l'applicazione non si è avviata.";
    return L"TAVOLEX Zelto non può partire: " + what + L"\n\nFile: " + library +
           L"\n\nReinstalla TAVOLEX Zelto; se non basta, chiama l'assistenza.";
}

}  // namespace tavolex::runner
