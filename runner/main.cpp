#if defined(_WIN32)
#include <windows.h>

#include <objbase.h>

#include <memory>

#include "runner/engine_project.h"
#include "runner/engine_window.h"
#include "runner/utils.h"

using namespace tavolex::runner;

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    // A console only from a parent that has one, or under a debugger.
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) OpenDebugConsole();

    // The thread that owns the window and the engine: a single-threaded
    // apartment, as the toolkit's clipboard and drag and drop expect.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    const EngineProject project = EngineProject::FromDataFolder(CollectEntryArguments());
    auto window = std::make_unique<EngineWindow>(project);
    if (!window->OpenWindow(L"TAVOLEX Zelto", 10, 10, 1280, 720)) {
        window.reset();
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
