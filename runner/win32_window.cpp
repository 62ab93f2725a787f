/*
 * Creates a native window whose messages come back to the object that made it, and keeps one child
 * window filling it. CreateWindowExW carries the object's pointer, WindowProcedure stores it in
 * the window at WM_NCCREATE, and later messages go through it to HandleMessage. TearDown is
 * reached both by a direct call and from WM_DESTROY, so _window and _destroying record how far the
 * destruction has gone. The object count and the class flag are shared by all objects without a
 * lock, which ties them to one thread.
 */
#include "runner/win32_window.h"

#include <dwmapi.h>

#include <optional>
#include <utility>

#include "engine/engine.h"
#include "runner/title_bar.h"

namespace tavolex::runner {

namespace {

constexpr const wchar_t kClassName[] = L"TAVOLEX_ZELTO_RUNNER_WINDOW";
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers lack the name.
constexpr DWORD kImmersiveDarkMode = 20;
// The message that tells of a change of the Windows colour scheme.
constexpr UINT kColorizationChanged = 0x0320;

// Counts objects, not native windows: an object with no window open still keeps the class
// registered.
int liveCount = 0;
bool classRegistered = false;

// Gives the DWM function the shape of SetAttribute, which has the default calling convention, not
// the system's.
HRESULT SetWithDwm(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
    return DwmSetWindowAttribute(window, attribute, value, size);
}

void RegisterClassOnce(WNDPROC procedure) {
    if (classRegistered) return;
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(101));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kClassName;
    RegisterClassW(&windowClass);
    classRegistered = true;
}

// Lets Windows scale the frame and title bar with the monitor's DPI, where
// the system has the function (Windows 10 1607 on).
void EnableFrameScaling(HWND window) {
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (user32 == nullptr) return;
    using Enable = BOOL(WINAPI*)(HWND);
    // Looked up at run time, because a direct import would keep the program from starting on a
    // system without the function.
    auto enable = reinterpret_cast<Enable>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable != nullptr) enable(window);
    FreeLibrary(user32);
}

std::optional<std::uint32_t> AppsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS read = RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    // The DWORD filter makes a value of another type fail the read, so it ends like a missing one.
    if (read != ERROR_SUCCESS) return std::nullopt;
    return value;
}

}  // namespace

Win32Window::SetAttribute Win32Window::setWindowAttribute = SetWithDwm;

Win32Window::Win32Window() {
    ++liveCount;
}

Win32Window::~Win32Window() {
    // Lowered before the teardown, so that the last object finds 0 there and can unregister the
    // class.
    --liveCount;
    TearDown();
}

int Win32Window::LiveCount() {
    return liveCount;
}

bool Win32Window::ClassRegistered() {
    return classRegistered;
}

const wchar_t* Win32Window::ClassName() {
    return kClassName;
}

bool Win32Window::OpenWindow(const std::wstring& title, int x, int y, int width, int height) {
    TearDown();
    RegisterClassOnce(WindowProcedure);

    const POINT origin{x, y};
    HMONITOR monitor = MonitorFromPoint(origin, MONITOR_DEFAULTTONEAREST);
    const WindowRect physical =
        ScaleToDpi({x, y, width, height}, TavolexEngineGetDpiForMonitor(monitor));

    // Without WS_VISIBLE: the window shows once the engine has drawn.
    HWND window = CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, physical.x,
                                  physical.y, physical.width, physical.height, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), this);
    if (window == nullptr) return false;
    // Done while the window is still hidden, so that it first appears with the right title bar.
    ApplyTitleBarTheme(window);
    return OnWindowCreated();
}

void Win32Window::TearDown() {
    // A direct call with a window open runs the hook twice, here and again from the nested
    // WM_DESTROY, so an override must bear repeated calls.
    OnWindowDestroyed();
    if (HWND window = std::exchange(_window, nullptr)) {
        // Its WM_DESTROY comes back here while the window still exists.
        _destroying = true;
        DestroyWindow(window);
        _destroying = false;
    }
    // A class keeps its name while any window of it exists, so only the
    // outermost teardown, with the window gone, can unregister it.
    if (liveCount == 0 && classRegistered && !_destroying &&
        UnregisterClassW(kClassName, GetModuleHandleW(nullptr))) {
        classRegistered = false;
    }
}

WindowRect Win32Window::ClientRect() const {
    RECT frame{};
    GetClientRect(_window, &frame);
    return {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
}

void Win32Window::HostContent(HWND content) {
    _content = content;
    SetParent(content, _window);
    // Only after SetParent, since MoveWindow places a child relative to its parent's client area.
    FitContent();
    // The engine makes its view hidden; it shows with the window.
    ShowWindow(content, SW_SHOW);
    SetFocus(content);
}

void Win32Window::SetExitOnClose(bool exitOnClose) {
    _quitOnClose = exitOnClose;
}

bool Win32Window::Reveal() {
    return ShowWindow(_window, SW_SHOWNORMAL) != 0;
}

void Win32Window::ApplyTitleBarTheme(HWND window) {
    const TitleBar bar = TitleBarForTheme(AppsUseLightTheme());
    if (bar == TitleBar::unchanged) return;
    // The attribute is read as a four-byte BOOL, so a C++ bool would have the wrong size.
    const BOOL dark = bar == TitleBar::dark ? TRUE : FALSE;
    setWindowAttribute(window, kImmersiveDarkMode, &dark, sizeof(dark));
}

bool Win32Window::OnWindowCreated() {
    return true;
}

void Win32Window::OnWindowDestroyed() {}

void Win32Window::FitContent() {
    if (_content == nullptr) return;
    const WindowRect frame = ClientRect();
    MoveWindow(_content, frame.x, frame.y, frame.width, frame.height, TRUE);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) noexcept {
    switch (message) {
        case WM_DESTROY:
            // Forgotten first: the teardown must not destroy it a second time.
            _window = nullptr;
            TearDown();
            // DestroyWindow in TearDown leads here too, so with _quitOnClose set a direct teardown
            // also posts the quit message.
            if (_quitOnClose) PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            FitContent();
            return 0;
        case WM_ACTIVATE:
            // The default handling would put the focus on this window instead of its content.
            if (_content != nullptr) SetFocus(_content);
            return 0;
        case WM_DPICHANGED: {
            // Windows proposes a frame already scaled for the new DPI, as edges: left 100 and
            // right 1380 give a width of 1280. The resize then brings WM_SIZE, which refits the
            // content.
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case kColorizationChanged:
            ApplyTitleBarTheme(window);
            return 0;
        default:
            // The default answer to WM_CLOSE destroys the window, which is how the user's closing
            // arrives at WM_DESTROY.
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        // Messages sent before this one find no pointer and get the default handling at the end.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        EnableFrameScaling(window);
        // Set here and not after CreateWindowExW returns, because further messages, such as
        // WM_SIZE, can arrive during the creation and use the handle.
        self->_window = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
        return self->HandleMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace tavolex::runner
