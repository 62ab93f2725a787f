#pragma once

#include <windows.h>

#include <string>

#include "runner/geometry.h"

namespace tavolex::runner {

// A generic top-level Win32 window: created hidden and scaled to its
// monitor's DPI, with a light or dark title bar after the user's theme, and
// one child content that fills it. The window class is registered at most
// once while any object lives and unregistered with the last one.
// Thread-safety: the thread that runs the message loop only.
class Win32Window {
public:
    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Registers the class once, creates the hidden window at the logical
    // origin and size scaled to the DPI of the monitor nearest the unscaled
    // origin, applies the title-bar theme and runs OnWindowCreated; true when
    // the window exists and the hook answered true.
    bool OpenWindow(const std::wstring& title, int x, int y, int width, int height);
    // OnWindowDestroyed; destroys the native window if one exists; with no
    // object live any more, unregisters the window class.
    void TearDown();
    // The client rectangle of the native window.
    WindowRect ClientRect() const;
    // Re-parents the native window into this one, fills the client area with
    // it and gives it the keyboard focus.
    void HostContent(HWND content);
    void SetExitOnClose(bool exitOnClose);
    // Shows the window in its normal state; true when it was visible before.
    bool Reveal();
    HWND GetHandle() const { return _window; }

    // A light or dark title bar after the user's application theme.
    static void ApplyTitleBarTheme(HWND window);

    // Live objects and whether the class is registered, as the process sees them.
    static int LiveCount();
    static bool ClassRegistered();
    static const wchar_t* ClassName();

    // Sets a window attribute (DwmSetWindowAttribute); replaceable so that a
    // test can see what the title bar was given.
    using SetAttribute = HRESULT (*)(HWND, DWORD, LPCVOID, DWORD);
    static SetAttribute setWindowAttribute;

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool OnWindowCreated();
    virtual void OnWindowDestroyed();

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) noexcept;
    void FitContent();

    bool _quitOnClose = false;
    bool _destroying = false;
    HWND _window = nullptr;
    HWND _content = nullptr;
};

}  // namespace tavolex::runner
