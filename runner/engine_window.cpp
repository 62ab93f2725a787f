#include "runner/engine_window.h"

#include <utility>

#include "runner/plugin_registrant.h"

namespace tavolex::runner {

EngineWindow::EngineWindow(const EngineProject& project) : _project(project) {}

EngineWindow::~EngineWindow() {
    // The base's teardown cannot reach this class's hook any more.
    ReleaseController();
}

bool EngineWindow::OnWindowCreated() {
    if (!PlatformWindow::OnWindowCreated()) return false;

    const WindowRect frame = ClientRect();
    // A new controller replaces an earlier one, which is released.
    ReleaseController();
    _controller = TavolexViewControllerCreate(frame.width, frame.height, &_project.Get());
    TavolexEngineRef engine = TavolexViewControllerGetEngine(_controller);
    TavolexViewRef view = TavolexViewControllerGetView(_controller);
    if (engine == nullptr || view == nullptr) {
        _failure = engine == nullptr ? StartFailure::engine : StartFailure::view;
        return false;
    }

    RegisterNativePlugins(engine);
#if defined(_WIN32)
    HostContent(reinterpret_cast<HWND>(TavolexViewGetNativeWindow(view)));
#else
    HostContent(TavolexViewGetNativeWindow(view));
#endif
    // Created hidden, the window shows once the engine has drawn a frame.
    TavolexEngineSetNextFrameCallback(
        engine, [](void* self) { static_cast<EngineWindow*>(self)->Reveal(); }, this);
    TavolexViewControllerForceRedraw(_controller);
    return true;
}

void EngineWindow::OnWindowDestroyed() {
    ReleaseController();
    PlatformWindow::OnWindowDestroyed();
}

void EngineWindow::ReleaseController() {
    if (_controller == nullptr) return;
    _exitCode = TavolexViewControllerDestroy(std::exchange(_controller, nullptr));
}

#if defined(_WIN32)
LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam) noexcept {
    if (_controller != nullptr) {
        intptr_t result = 0;
        if (TavolexViewControllerHandleTopLevelWindowProc(
                _controller, reinterpret_cast<TavolexNativeWindow>(window), message, wparam, lparam,
                &result) != 0) {
            return result;
        }
    }
    if (message == WM_FONTCHANGE && _controller != nullptr) {
        // The engine reloads the fonts; the message still gets its handling.
        TavolexEngineReloadSystemFonts(TavolexViewControllerGetEngine(_controller));
    }
    return PlatformWindow::HandleMessage(window, message, wparam, lparam);
}
#endif

}  // namespace tavolex::runner
