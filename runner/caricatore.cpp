/*
 * Finds the application library in the data folder beside the running executable, loads it, looks
 * up its entry by name and runs it on the calling thread. A failure at either step prints one line
 * to standard error and gives 1, before the callback or the entry has run.
 */
#include "runner/caricatore.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tavolex::runner {

namespace {

using Entrata = int (*)();
constexpr const char* kEntrata = "tavolex_zelto_main";

std::filesystem::path cartellaProgramma(const char* argv0) {
#if defined(_WIN32)
    (void)argv0;
    wchar_t percorso[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, percorso, static_cast<DWORD>(std::size(percorso)));
    return std::filesystem::path(std::wstring(percorso, n)).parent_path();
#else
    // The link names the executable itself, so the working folder does not matter. Only when it
    // cannot be read does argv[0] serve, and a relative one is then resolved against the working
    // folder.
    std::error_code errore;
    const auto proprio = std::filesystem::read_symlink("/proc/self/exe", errore);
    if (!errore) return proprio.parent_path();
    return std::filesystem::absolute(argv0 ? argv0 : ".", errore).parent_path();
#endif
}

// Returns 1 so that a caller can report and leave in one statement.
int fallito(const std::string& cosa) {
    std::fprintf(stderr, "TAVOLEX Zelto: %s\n", cosa.c_str());
    return 1;
}

}  // namespace

int esegui(int argc, char** argv, void (*caricata)()) {
    const std::filesystem::path libreria =
        cartellaProgramma(argc > 0 ? argv[0] : nullptr) / "data" / "app.so";
#if defined(_WIN32)
    HMODULE modulo = LoadLibraryW(libreria.c_str());
    if (modulo == nullptr) return fallito("impossibile caricare " + libreria.string());
    auto entrata = reinterpret_cast<Entrata>(GetProcAddress(modulo, kEntrata));
#else
    // Kept for the life of the process, as the engine keeps it.
    void* modulo = dlopen(libreria.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (modulo == nullptr)
        return fallito("impossibile caricare " + libreria.string() + ": " + dlerror());
    auto entrata = reinterpret_cast<Entrata>(dlsym(modulo, kEntrata));
#endif
    if (entrata == nullptr)
        return fallito(std::string("manca ") + kEntrata + " in " + libreria.string());
    if (caricata != nullptr) caricata();
    return entrata();
}

}  // namespace tavolex::runner
