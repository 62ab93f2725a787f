/*
 * Answers the application's "launch" call by opening a web address through the system's own
 * opener. The handler set at registration checks the address first and gives 1 when the opener was
 * started, 0 for an unknown method, a refused address or a failed start.
 */
#include "runner/plugins/url_launcher.h"

#include <cctype>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>

#include <shellapi.h>
#else
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;
#endif

namespace {

// Only a web address goes to the browser: handing the shell anything else
// (a file, a program) would run it.
bool IsWebAddress(const char* text) {
    const std::string address = text != nullptr ? text : "";
    auto startsWith = [&address](const char* prefix) {
        const std::size_t n = std::strlen(prefix);
        if (address.size() <= n) return false;
        for (std::size_t i = 0; i < n; ++i) {
            if (std::tolower(static_cast<unsigned char>(address[i])) != prefix[i]) return false;
        }
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    for (unsigned char c : address) {
        // Refuses spaces, control characters and DEL; bytes from 0x80 up pass, so UTF-8 text gets
        // through.
        if (c <= ' ' || c == 0x7f) return false;
    }
    return true;
}

bool OpenInBrowser(const char* address) {
#if defined(_WIN32)
    // The length -1 counts the closing null too; invalid UTF-8 gives 0 and opens nothing.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, address, -1, nullptr, 0);
    if (length <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, address, -1, wide.data(), length);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success as a value above 32.
    return result > 32;
#else
    char program[] = "xdg-open";
    std::string copy = address;
    char* argv[] = {program, copy.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0) return false;
    // Reaped aside: the browser may take its time.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return true;
#endif
}

int HandleMethod(const char* method, const char* argument, void*) {
    if (method == nullptr || std::strcmp(method, "launch") != 0) return 0;
    if (!IsWebAddress(argument)) return 0;
    return OpenInBrowser(argument) ? 1 : 0;
}

}  // namespace

extern "C" void UrlLauncherPluginRegisterWithRegistrar(TavolexPluginRegistrarRef registrar) {
    TavolexPluginRegistrarSetMethodHandler(registrar, HandleMethod, nullptr);
}
