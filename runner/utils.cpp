/*
 * Gathers the command-line arguments and, on Windows, opens a debug console and converts UTF-16
 * text. The CollectEntryArguments without parameters asks Windows for the command line and passes
 * each piece through WideToUtf8, while the one with parameters copies the bytes as they are.
 */
#include "runner/utils.h"

#if defined(_WIN32)
#include <windows.h>

#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

#include "engine/engine.h"
#endif

namespace tavolex::runner {

std::vector<std::string> CollectEntryArguments(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    // The first one is the program path.
    for (int i = 1; i < argc && argv != nullptr; ++i) {
        // Building a string from null is undefined, so a null entry becomes an empty text and the
        // others keep their places.
        arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    }
    return arguments;
}

#if defined(_WIN32)
void OpenDebugConsole() {
    if (!AllocConsole()) return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    TavolexEngineResyncOutputStreams();
}

std::vector<std::string> CollectEntryArguments() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == nullptr) return {};
    std::vector<std::string> arguments;
    // The first one is the program path.
    for (int i = 1; i < argc; ++i) arguments.push_back(WideToUtf8(argv[i]));
    // The array and its texts are one block, freed once and only after the last conversion.
    LocalFree(argv);
    return arguments;
}

std::string WideToUtf8(const wchar_t* wide) {
    if (wide == nullptr) return {};
    // With the terminating null, which is not part of the text.
    const int needed =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, -1, nullptr, 0, nullptr, nullptr);
    // "hi" measures 3 bytes with its null, so length is 2; a failed measure gives 0 and ends as
    // the empty text.
    const int length = needed > 0 ? needed - 1 : 0;
    if (length == 0) return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    const int converted =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, static_cast<int>(wcslen(wide)),
                            utf8.data(), length, nullptr, nullptr);
    return converted == 0 ? std::string() : utf8;
}
#endif

}  // namespace tavolex::runner
