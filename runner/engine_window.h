#pragma once

#include "engine/engine.h"
#include "runner/engine_project.h"
#include "runner/start_failure.h"

#include <optional>

#if defined(_WIN32)
#include "runner/win32_window.h"
#else
#include "runner/qt_window.h"
#endif

namespace tavolex::runner {

#if defined(_WIN32)
using PlatformWindow = Win32Window;
#else
using PlatformWindow = QtWindow;
#endif

// The main window: it hosts the engine's view, shows itself on the engine's
// first frame, and keeps the exit code the application asked for.
class EngineWindow : public PlatformWindow {
public:
    explicit EngineWindow(const EngineProject& project);
    ~EngineWindow() override;

    // The code the application asked for when the engine was released; 0
    // when it asked for none (the user closed the window).
    int ExitCode() const { return _exitCode; }
    // Why the window could not host the application, once it could not.
    std::optional<StartFailure> Failure() const { return _failure; }

protected:
#if defined(_WIN32)
    // The engine sees the message first; a font change also reloads its fonts.
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam,
                          LPARAM lparam) noexcept override;
#endif
    bool OnWindowCreated() override;
    void OnWindowDestroyed() override;

private:
    void ReleaseController();

    EngineProject _project;
    TavolexViewControllerRef _controller = nullptr;
    int _exitCode = 0;
    std::optional<StartFailure> _failure{};
};

}  // namespace tavolex::runner
