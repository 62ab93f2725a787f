// A stand-in for the UI engine's Windows library, built from the engine's C
// header for the runner's tests under Wine. It is told what to do by
// stand_in.txt beside it (lines "key=value": dpi, refuse=engine|view,
// close_after_first_frame=1, font_change=1, exit_code) and writes every call
// with its arguments, and the main window's title, rectangle and visibility
// at that moment, to stand_in.log beside it. After a refusal it reads the
// runner's message box into the log and answers it.

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <map>
#include <string>

#include "engine/engine.h"

namespace {

// Posted by TavolexEngineSetNextFrameCallback and handled in ViewProcedure. The WM_APP range keeps
// it apart from system messages.
constexpr UINT kFrame = WM_APP + 1;
constexpr const wchar_t kViewClass[] = L"TAVOLEX_STAND_IN_VIEW";

// Resolves a name against the folder of the module that holds this code, whatever the current
// directory is. The function's own address identifies that module.
std::wstring Beside(const wchar_t* name) {
    HMODULE self = nullptr;
    // The reference count is left unchanged, so the handle needs no FreeLibrary.
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&Beside), &self);
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(self, path, MAX_PATH * 4);
    std::wstring folder(path, n);
    // The + 1 keeps the separator. With no separator in the path, npos + 1 wraps to 0 and the name
    // stands alone.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

// Without the file the map is empty, so the callers of Setting fall back to their defaults.
std::map<std::string, std::string> Settings() {
    std::map<std::string, std::string> settings;
    FILE* file = _wfopen(Beside(L"stand_in.txt").c_str(), L"r");
    if (file == nullptr) return settings;
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const auto equal = text.find('=');
        // Splits at the first '=': "dpi=120" gives key "dpi" and value "120". Lines without '='
        // are skipped, and a repeated key keeps its last value.
        if (equal != std::string::npos) settings[text.substr(0, equal)] = text.substr(equal + 1);
    }
    std::fclose(file);
    return settings;
}

// The file is read once, on the first call, and kept for the life of the process. A missing key
// and an empty value look the same to callers.
std::string Setting(const char* key) {
    static const std::map<std::string, std::string> settings = Settings();
    const auto found = settings.find(key);
    return found == settings.end() ? std::string() : found->second;
}

std::string Utf8(const wchar_t* wide) {
    if (wide == nullptr) return "(null)";
    char text[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text - 1, nullptr, nullptr);
    return text;
}

// #32770 is the system's window class for dialogs, message boxes included.
bool IsDialog(HWND window) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return std::wstring(name) == L"#32770";
}

BOOL CALLBACK FindMain(HWND window, LPARAM found) {
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared: a window
    // with just a border must not match. Dialogs have captions too and are left out, so a message
    // box is not taken for the main window.
    if ((GetWindowLongW(window, GWL_STYLE) & WS_CAPTION) == WS_CAPTION && !IsDialog(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// The runner's main window: the captioned top-level window of this thread.
HWND MainWindow() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindMain, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The window is examined at the moment of the call, so where a caller logs decides which state is
// recorded. The file is opened in append mode and closed for each line, so earlier lines are kept.
void Log(const char* format, ...) {
    char call[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(call, sizeof call, format, arguments);
    va_end(arguments);
    std::string main = "main none";
    if (HWND window = MainWindow()) {
        wchar_t title[256] = {};
        // This sends WM_GETTEXT to the window's own procedure, which may call
        // TavolexViewControllerHandleTopLevelWindowProc. That logs just three other messages, so
        // Log does not re-enter itself here.
        GetWindowTextW(window, title, 256);
        RECT r{};
        GetWindowRect(window, &r);
        char facts[512];
        // Size is right minus left and bottom minus top: edges 10,10,1290,730 are written as
        // "10,10 1280x720".
        std::snprintf(facts, sizeof facts, "main \"%s\" %ld,%ld %ldx%ld visible=%d",
                      Utf8(title).c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top,
                      IsWindowVisible(window) ? 1 : 0);
        main = facts;
    }
    FILE* file = _wfopen(Beside(L"stand_in.log").c_str(), L"a");
    if (file == nullptr) return;
    std::fprintf(file, "%s | %s\n", call, main.c_str());
    std::fclose(file);
}

struct Registrar {
    TavolexPluginMethodHandler handler = nullptr;
};

// Owned by its Controller. Registrar addresses are handed out as handles, and map nodes do not
// move, so they stay valid when more plug-ins are added.
struct Engine {
    std::map<std::string, Registrar> plugins;
    TavolexNextFrameCallback next = nullptr;
    void* nextData = nullptr;
    HWND view = nullptr;
};

// Null members encode a refusal: both null when the engine is refused, just the view null when the
// view is.
struct Controller {
    Engine* engine = nullptr;
    HWND view = nullptr;
};

// Lets ViewProcedure find the engine, as the window carries no pointer to it. Set on creation,
// cleared on destruction.
Engine* current = nullptr;

// The view's first frame comes from a posted message, as from a real engine.
LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == kFrame && current != nullptr && current->next != nullptr) {
        Log("frame");
        auto callback = current->next;
        // Cleared before the call, so each callback runs for one frame and may register the next
        // one without having it wiped afterwards.
        current->next = nullptr;
        callback(current->nextData);
        Log("frame shown, view visible=%d", IsWindowVisible(window) ? 1 : 0);
        HWND main = GetAncestor(window, GA_ROOT);
        // Sent, not posted: the font change is fully handled before the close below is queued.
        if (Setting("font_change") == "1") SendMessageW(main, WM_FONTCHANGE, 0, 0);
        // Posted, so this procedure returns before the window starts to close.
        if (Setting("close_after_first_frame") == "1") PostMessageW(main, WM_CLOSE, 0, 0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

HWND MakeView(int width, int height) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW view{};
        view.lpfnWndProc = ViewProcedure;
        view.hInstance = GetModuleHandleW(nullptr);
        view.lpszClassName = kViewClass;
        RegisterClassW(&view);
        registered = true;
    }
    // Hidden, a child of the message-only window until the runner hosts it.
    return CreateWindowExW(0, kViewClass, L"", WS_CHILD, 0, 0, width, height, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

BOOL CALLBACK FindDialog(HWND window, LPARAM found) {
    if (!IsDialog(window)) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

BOOL CALLBACK LongestStaticText(HWND child, LPARAM longest) {
    wchar_t name[16] = {};
    GetClassNameW(child, name, 16);
    wchar_t text[1024] = {};
    GetWindowTextW(child, text, 1024);
    auto* found = reinterpret_cast<std::wstring*>(longest);
    // Strictly longer, so the first of two equal texts is kept. The enumeration always continues,
    // since a later child may hold a longer one.
    if (_wcsicmp(name, L"Static") == 0 && wcslen(text) > found->size()) *found = text;
    return TRUE;
}

// Runs in the message box's own loop: logs its title and text, line breaks
// written as "\n", and presses OK.
void CALLBACK AnswerMessageBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&box));
    // No box yet: the timer stays alive and tries again at its next tick.
    if (box == nullptr) return;
    // Stopped before answering, so that the box is logged and answered once.
    KillTimer(nullptr, timer);
    wchar_t title[256] = {};
    GetWindowTextW(box, title, 256);
    // The text is the longest of its static controls (their ids differ
    // between Windows and Wine; the icon has none).
    std::wstring text;
    EnumChildWindows(box, LongestStaticText, reinterpret_cast<LPARAM>(&text));
    std::string line;
    // Keeps the entry on one log line: a CR LF pair becomes a backslash and an n.
    for (const char c : Utf8(text.c_str())) {
        if (c == '\n')
            line += "\\n";
        else if (c != '\r')
            line += c;
    }
    Log("message box \"%s\" %s", Utf8(title).c_str(), line.c_str());
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

}  // namespace

extern "C" {

uint32_t TavolexEngineGetDpiForMonitor(TavolexMonitor monitor) {
    const std::string dpi = Setting("dpi");
    const uint32_t answer = dpi.empty() ? 96 : static_cast<uint32_t>(std::stoul(dpi));
    Log("GetDpiForMonitor monitor=%s -> %u", monitor != nullptr ? "set" : "null", answer);
    return answer;
}

void TavolexEngineResyncOutputStreams(void) {
    Log("ResyncOutputStreams");
}

TavolexViewControllerRef TavolexViewControllerCreate(int width, int height,
                                                     const TavolexEngineProject* project) {
    std::string arguments;
    // Brackets make empty arguments visible: "uno" and "" are logged as [uno],[].
    for (int i = 0; i < project->entry_argument_count; ++i)
        arguments += std::string(i > 0 ? "," : "") + "[" + project->entry_arguments[i] + "]";
    Log("ViewControllerCreate %dx%d assets=%s icu=%s library=%s entry=[%s] arguments=%s "
        "settings=%d,%d",
        width, height, Utf8(project->assets_path).c_str(), Utf8(project->icu_data_path).c_str(),
        Utf8(project->application_library_path).c_str(),
        project->entry_point != nullptr ? project->entry_point : "(null)", arguments.c_str(),
        project->setting_one, project->setting_two);
    auto* controller = new Controller;
    const std::string refuse = Setting("refuse");
    // Started before returning, because the runner shows its box afterwards. With no window the
    // timer belongs to this thread, and the message box's loop dispatches it.
    if (!refuse.empty()) SetTimer(nullptr, 0, 50, AnswerMessageBox);
    if (refuse == "engine") {
        std::fprintf(stderr, "stand-in: no engine\n");
        return reinterpret_cast<TavolexViewControllerRef>(controller);
    }
    controller->engine = new Engine;
    current = controller->engine;
    if (refuse == "view") {
        std::fprintf(stderr, "stand-in: no view\n");
        return reinterpret_cast<TavolexViewControllerRef>(controller);
    }
    controller->view = MakeView(width, height);
    controller->engine->view = controller->view;
    return reinterpret_cast<TavolexViewControllerRef>(controller);
}

TavolexEngineRef TavolexViewControllerGetEngine(TavolexViewControllerRef controller) {
    return reinterpret_cast<TavolexEngineRef>(reinterpret_cast<Controller*>(controller)->engine);
}

TavolexViewRef TavolexViewControllerGetView(TavolexViewControllerRef controller) {
    return reinterpret_cast<TavolexViewRef>(reinterpret_cast<Controller*>(controller)->view);
}

TavolexNativeWindow TavolexViewGetNativeWindow(TavolexViewRef view) {
    Log("ViewGetNativeWindow");
    return reinterpret_cast<TavolexNativeWindow>(view);
}

TavolexPluginRegistrarRef TavolexEngineGetRegistrarForPlugin(TavolexEngineRef engine,
                                                             const char* plugin_name) {
    // The lookup below creates the registrar on first request; the same name later gives the same
    // one.
    Log("GetRegistrarForPlugin %s", plugin_name);
    return reinterpret_cast<TavolexPluginRegistrarRef>(
        &reinterpret_cast<Engine*>(engine)->plugins[plugin_name]);
}

void TavolexPluginRegistrarSetMethodHandler(TavolexPluginRegistrarRef registrar,
                                            TavolexPluginMethodHandler handler, void*) {
    Log("PluginRegistrarSetMethodHandler %s", handler != nullptr ? "set" : "null");
    reinterpret_cast<Registrar*>(registrar)->handler = handler;
}

void TavolexEngineSetNextFrameCallback(TavolexEngineRef engine, TavolexNextFrameCallback callback,
                                       void* user_data) {
    Log("SetNextFrameCallback");
    auto* e = reinterpret_cast<Engine*>(engine);
    e->next = callback;
    e->nextData = user_data;
    // Posted, so the callback never runs inside this call. If a second call replaces the callback
    // before the frame, the extra message finds none waiting and falls through to DefWindowProcW.
    if (e->view != nullptr) PostMessageW(e->view, kFrame, 0, 0);
}

void TavolexViewControllerForceRedraw(TavolexViewControllerRef) {
    Log("ForceRedraw");
}

int TavolexViewControllerHandleTopLevelWindowProc(TavolexViewControllerRef, TavolexNativeWindow,
                                                  uint32_t message, uintptr_t, intptr_t,
                                                  intptr_t*) {
    // Only the messages the tests look for: the log stays short.
    if (message == WM_FONTCHANGE || message == WM_DPICHANGED || message == WM_DESTROY)
        Log("HandleTopLevelWindowProc 0x%04x", message);
    return 0;
}

void TavolexEngineReloadSystemFonts(TavolexEngineRef) {
    Log("ReloadSystemFonts");
}

int TavolexViewControllerDestroy(TavolexViewControllerRef controller) {
    auto* c = reinterpret_cast<Controller*>(controller);
    Log("ViewControllerDestroy");
    if (c == nullptr) return 0;
    // The view goes first, while the engine still exists: DestroyWindow calls ViewProcedure, which
    // reads current. After that current is cleared, before the engine it points to is deleted.
    if (c->view != nullptr) DestroyWindow(c->view);
    if (current == c->engine) current = nullptr;
    delete c->engine;
    delete c;
    // With exit_code=5 this returns 5, which the tests expect as the program's exit code.
    const std::string code = Setting("exit_code");
    return code.empty() ? 0 : std::stoi(code);
}

}  // extern "C"
