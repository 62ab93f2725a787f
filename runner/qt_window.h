#pragma once

#include <string>

#include "engine/engine.h"
#include "runner/geometry.h"

class QWidget;

namespace tavolex::runner {

// The top-level window where the toolkit provides the windows (Linux): the
// counterpart of the Win32 window, with the same operations and hooks.
// Closing it is its destruction: the hook runs, the loop ends when asked.
// Thread-safety: the toolkit's thread only.
class QtWindow {
public:
    QtWindow();
    virtual ~QtWindow();
    QtWindow(const QtWindow&) = delete;
    QtWindow& operator=(const QtWindow&) = delete;

    // Creates the hidden window, scaled to the DPI of the monitor nearest the
    // unscaled origin, then runs OnWindowCreated; true when both succeeded.
    bool OpenWindow(const std::string& title, int x, int y, int width, int height);
    // OnWindowDestroyed, then the window goes.
    void TearDown();
    // The client area, in physical pixels.
    WindowRect ClientRect() const;
    // Makes the native window the child content: it fills the client area
    // and takes the keyboard focus.
    void HostContent(TavolexNativeWindow content);
    void SetExitOnClose(bool exitOnClose);
    // Shows the window; true when it was visible before.
    bool Reveal();

protected:
    virtual bool OnWindowCreated() { return true; }
    virtual void OnWindowDestroyed() {}

private:
    class Surface;
    friend class Surface;

    // The window was closed: forget it, tear down, end the loop when asked.
    void Destroyed();
    void FitContent();
    void FocusContent();

    bool _exitOnClose = false;
    Surface* _window = nullptr;
    QWidget* _content = nullptr;
};

}  // namespace tavolex::runner
