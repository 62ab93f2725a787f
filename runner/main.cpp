#if defined(_WIN32)
#include <windows.h>

#include <objbase.h>

#include <memory>
#include <optional>
#include <string>

#include "runner/engine_project.h"
#include "runner/engine_window.h"
#include "runner/start_failure.h"
#include "runner/utils.h"

using namespace tavolex::runner;

namespace {

// A path relative to the program's folder, where the engine looks.
std::wstring BesideProgram(const std::wstring& relative) {
    std::wstring path(MAX_PATH * 4, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L"\\/") + 1) + relative;
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    // A console only from a parent that has one, or under a debugger.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) OpenDebugConsole();

    // The thread that owns the window and the engine: a single-threaded
    // apartment, as the toolkit's clipboard and drag and drop expect.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    const EngineProject project = EngineProject::FromDataFolder(CollectEntryArguments());
    auto window = std::make_unique<EngineWindow>(project);
    if (!window->OpenWindow(L"TAVOLEX Zelto", 10, 10, 1280, 720)) {
        const std::optional<StartFailure> failure = window->Failure();
        window.reset();
        // The engine's line reaches no console on a desktop start.
        if (failure) {
            const std::wstring text = StartFailureMessage(
                *failure, BesideProgram(project.Get().application_library_path));
            MessageBoxW(nullptr, text.c_str(), L"TAVOLEX Zelto",
                        MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
        }
        return 1;
    }
    window->SetExitOnClose(true);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    CoUninitialize();
    // Releases the engine if the window still held it.
    window->TearDown();
    const int code = window->ExitCode();
    window.reset();
    return code;
}
#else
#include "runner/run_qt.h"

int main(int argc, char** argv) {
    return tavolex::runner::RunWithQt(argc, argv);
}
#endif
