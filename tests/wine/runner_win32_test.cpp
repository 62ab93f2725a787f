// The runner's Win32 pieces under Wine, driven by the Linux test of the Wine
// job: one mode per run, a line "OK name" or "ERRORE name: detail" per check
// and the facts the Linux side compares; the exit code counts the errors.
//   unit                the conversions, the window class, the messages
//   arguments ...       the entry arguments of this very process, in hex
//   theme               what the title bar was given for the registry's value
//   resources PROGRAM   the program's version block, manifest and icon group

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "runner/utils.h"
#include "runner/win32_window.h"

using tavolex::runner::Win32Window;

namespace {

// Raised by Check alone; the modes that make checks return it as the exit code.
int errors = 0;

// The detail is printed only on failure, but callers build it every time, so it must be valid to
// compute even when the check holds.
void Check(bool ok, const char* name, const std::string& detail = {}) {
    if (ok) {
        std::printf("OK %s\n", name);
    } else {
        ++errors;
        std::printf("ERRORE %s: %s\n", name, detail.c_str());
    }
}

// Asks Windows and not the window class's own record, so that the two can be compared. The call
// needs cbSize filled in beforehand.
bool ClassExists() {
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    return GetClassInfoExW(GetModuleHandleW(nullptr), Win32Window::ClassName(), &info) != 0;
}

// Empties the thread's queue and returns; GetMessageW would wait for the next message and hang the
// run.
void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The second pair is a size, not the lower right corner: 30,40,930,540 reads "30,40 900x500".
std::string RectText(const RECT& r) {
    char text[64];
    std::snprintf(text, sizeof text, "%ld,%ld %ldx%ld", r.left, r.top, r.right - r.left,
                  r.bottom - r.top);
    return text;
}

void Conversions() {
    using tavolex::runner::WideToUtf8;
    Check(WideToUtf8(nullptr).empty(), "absent text");
    Check(WideToUtf8(L"").empty(), "empty text");
    Check(WideToUtf8(L"caff\u00e8 \u2615") == "caff\xc3\xa8 \xe2\x98\x95", "non-ASCII text",
          WideToUtf8(L"caff\u00e8 \u2615"));
    const wchar_t lone[] = {L'a', 0xD800, L'b', 0};
    Check(WideToUtf8(lone).empty(), "lone surrogate", WideToUtf8(lone));
}

// The steps build on each other: nothing may have opened a window in this process before the first
// check, so this runs ahead of Messages.
void WindowClass() {
    Check(!ClassExists() && !Win32Window::ClassRegistered(), "no class before a window");
    {
        auto first = std::make_unique<Win32Window>();
        auto second = std::make_unique<Win32Window>();
        Check(first->OpenWindow(L"prova", 10, 10, 200, 100) &&
                  second->OpenWindow(L"prova 2", 20, 20, 200, 100),
              "two windows open");
        Check(ClassExists() && Win32Window::LiveCount() == 2, "one class for two windows");
        Check(!IsWindowVisible(first->GetHandle()), "created hidden");
        first.reset();
        Check(ClassExists(), "class kept while a window object lives");
        // Closed by the user: destroyed, the object still there.
        DestroyWindow(second->GetHandle());
        Pump();
        // Neither window exists any more, yet the class must stay: its life follows the
        // Win32Window objects, not their handles.
        Check(second->GetHandle() == nullptr && ClassExists(), "closed window forgets its handle");
        second.reset();
    }
    // Windows refuses to unregister a class that still has windows, so this also shows that the
    // teardown destroys the window before it gives up the class.
    Check(!ClassExists() && !Win32Window::ClassRegistered() && Win32Window::LiveCount() == 0,
          "class unregistered after the last teardown");
    // Registration must work a second time after a full teardown. This object goes away on return,
    // before Messages opens its own window.
    Win32Window again;
    Check(again.OpenWindow(L"prova", 10, 10, 200, 100) && ClassExists(), "registered again");
}

void Messages() {
    Win32Window window;
    if (!window.OpenWindow(L"messaggi", 10, 10, 400, 300)) {
        Check(false, "window for messages", "not created");
        return;
    }
    HWND main = window.GetHandle();

    // The system's suggestion on a monitor of another DPI is taken as it is.
    RECT suggested{30, 40, 930, 540};
    // 144 is the DPI of 150 % scaling, given for both axes. The message is sent, not posted, so it
    // is handled before the call returns and may point to a local rectangle.
    SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    GetWindowRect(main, &now);
    Check(EqualRect(&now, &suggested), "WM_DPICHANGED applies the suggested rectangle",
          RectText(now));

    // A WS_CHILD window cannot be created without a parent. The message-only parent keeps it off
    // the screen until HostContent moves it, which the GetParent check below confirms.
    HWND content = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                   HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    window.HostContent(content);
    RECT client{};
    RECT hosted{};
    GetClientRect(main, &client);
    GetWindowRect(content, &hosted);
    // GetWindowRect answers in screen coordinates and GetClientRect in the window's own, so both
    // corners are converted before the two are compared.
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&hosted), 2);
    Check(GetParent(content) == main && EqualRect(&client, &hosted), "content fills the window",
          RectText(hosted) + " in " + RectText(client));

    // Changes only the size, from 900x500 to 700x500; the zeros for the position are ignored under
    // SWP_NOMOVE. The resulting WM_SIZE is handled before the call returns, so no Pump is needed.
    SetWindowPos(main, nullptr, 0, 0, 700, 500, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    GetClientRect(main, &client);
    GetWindowRect(content, &hosted);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&hosted), 2);
    Check(EqualRect(&client, &hosted), "WM_SIZE keeps the content filling",
          RectText(hosted) + " in " + RectText(client));
}

// Makes no check itself, hence the fixed 0. Hex keeps the bytes intact whatever the console's
// encoding, and the brackets make an empty argument visible as [].
int Arguments() {
    for (const std::string& argument : tavolex::runner::CollectEntryArguments()) {
        std::string hex;
        char pair[3];
        // Unsigned, because a negative char would be widened to something like ffffffc3 and cut to
        // "ff" in the buffer.
        for (unsigned char c : argument) {
            std::snprintf(pair, sizeof pair, "%02x", c);
            hex += pair;
        }
        std::printf("ARGOMENTO [%s]\n", hex.c_str());
    }
    return 0;
}

// -1 is neither TRUE nor FALSE and means that no value has been recorded yet.
BOOL given = -1;
DWORD givenAttribute = 0;

// Takes the place of the function that sets window attributes and keeps the last call. The value
// is copied at once, and only when its size is that of a BOOL; any other size leaves given
// unchanged.
HRESULT Record(HWND, DWORD attribute, LPCVOID value, DWORD size) {
    givenAttribute = attribute;
    if (size == sizeof(BOOL)) given = *static_cast<const BOOL*>(value);
    return S_OK;
}

int Theme() {
    // Must come before OpenWindow, or the value applied while the window opens would be missed.
    // The pointer is static and is not put back, which does no harm as the process runs a single
    // mode.
    Win32Window::setWindowAttribute = Record;
    Win32Window window;
    window.OpenWindow(L"tema", 10, 10, 200, 100);
    const char* bar = given == -1 ? "invariato" : given ? "scura" : "chiara";
    std::printf("BARRA %s attributo=%lu\n", bar, static_cast<unsigned long>(givenAttribute));
    // A change of the colour scheme applies the value again.
    given = -1;
    // Sent and not posted, so whatever the window applies in answer has reached Record before the
    // next line prints.
    SendMessageW(window.GetHandle(), 0x0320, 0, 0);
    std::printf("DI_NUOVO %s\n", given == -1 ? "invariato" : given ? "scura" : "chiara");
    return 0;
}

// The length reported for a string counts its terminating zero, so one is taken off. The value
// points into the block and is copied into the result; a missing field gives a visible mark
// instead of an empty text.
std::wstring Field(const std::vector<char>& block, const wchar_t* language, const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\") + language + L"\\" + name;
    if (!VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&value), &length))
        return L"(manca)";
    return std::wstring(value, length > 0 ? length - 1 : 0);
}

std::string Narrow(const std::wstring& wide) {
    return tavolex::runner::WideToUtf8(wide.c_str());
}

int Resources(const wchar_t* program) {
    // The version block, read as the application reads it: the first
    // translation, then its ProductVersion.
    DWORD handle = 0;
    // The size is 0 when the program has no version block or cannot be read, and the empty vector
    // then leads to the error below.
    std::vector<char> block(GetFileVersionInfoSizeW(program, &handle));
    if (block.empty() ||
        !GetFileVersionInfoW(program, 0, static_cast<DWORD>(block.size()), block.data())) {
        Check(false, "version block", "missing");
    } else {
        struct Translation {
            WORD language;
            WORD codePage;
        }* translation = nullptr;
        UINT length = 0;
        VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation",
                       reinterpret_cast<void**>(&translation), &length);
        wchar_t language[16] = L"";
        // Only the first pair is used, however many there are. Language 0x0409 with code page
        // 0x04b0 gives "040904b0", the form in which the string tables are named.
        if (translation != nullptr && length >= sizeof(*translation)) {
            std::swprintf(language, 16, L"%04x%04x", translation->language, translation->codePage);
        }
        std::printf("TRADUZIONE %s\n", Narrow(language).c_str());
        for (const wchar_t* name : {L"ProductVersion", L"FileVersion", L"ProductName",
                                    L"FileDescription", L"InternalName", L"OriginalFilename"}) {
            std::printf("VERSIONE %s=%s\n", Narrow(name).c_str(),
                        Narrow(Field(block, language, name)).c_str());
        }
        VS_FIXEDFILEINFO* fixed = nullptr;
        if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length)) {
            // Each DWORD holds two parts, the high word first: 0x00010002 in the upper one prints
            // as 1.2.
            std::printf("NUMERI %u.%u.%u.%u\n", unsigned{HIWORD(fixed->dwFileVersionMS)},
                        unsigned{LOWORD(fixed->dwFileVersionMS)},
                        unsigned{HIWORD(fixed->dwFileVersionLS)},
                        unsigned{LOWORD(fixed->dwFileVersionLS)});
        }
    }

    // Mapped as data, so none of the program's code runs and only its resources can be reached.
    HMODULE image = LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (image == nullptr) {
        Check(false, "program image", "not loaded");
        return errors;
    }
    if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
        const auto* text = static_cast<const char*>(LockResource(LoadResource(image, found)));
        // Resource data has no terminating zero, so the length must come from SizeofResource.
        const std::string manifest(text, SizeofResource(image, found));
        // Matched as literal text, so a different spacing or quoting in the manifest counts as
        // absent. A "no" is only printed and does not raise the error count; the Linux side judges
        // it.
        for (const char* fact : {"level=\"asInvoker\"", "uiAccess=\"false\"", ">PerMonitorV2<",
                                 "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
            std::printf("MANIFESTO %s %s\n", fact,
                        manifest.find(fact) != std::string::npos ? "sì" : "no");
        }
    } else {
        Check(false, "manifest", "missing");
    }
    if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(101), RT_GROUP_ICON)) {
#pragma pack(push, 2)
        // Packing to 2 bytes follows the stored layout, where an entry takes 14 bytes. With
        // default alignment it would take 16 and the array would begin at offset 8 and not 6, so
        // every entry would be misread.
        struct Entry {
            BYTE width, height, colours, reserved;
            WORD planes, bits;
            DWORD bytes;
            WORD id;
        };
        struct Group {
            WORD reserved, type, count;
            Entry entries[1];
        };
#pragma pack(pop)
        const auto* group = static_cast<const Group*>(LockResource(LoadResource(image, found)));
        std::string sizes;
        // The array is declared with one element but stands for as many as count says.
        for (WORD i = 0; i < group->count; ++i) {
            const Entry& e = group->entries[i];
            char size[32];
            // A width of 256 does not fit in a byte and is stored as 0. The second figure is the
            // colour depth, not the height: 0 with 32 bits prints " 256x32".
            std::snprintf(size, sizeof size, " %dx%u", e.width == 0 ? 256 : e.width,
                          unsigned{e.bits});
            sizes += size;
        }
        std::printf("ICONA%s\n", sizes.c_str());
    } else {
        Check(false, "icon group 101", "missing");
    }
    // The manifest and icon data belong to the image, so it is released only after the last read.
    FreeLibrary(image);
    return errors;
}

}  // namespace

// An unknown mode, or "resources" without a program, falls through to the usage line and exit code
// 2.
int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"arguments") return Arguments();
    if (mode == L"theme") return Theme();
    if (mode == L"resources" && argc > 2) return Resources(argv[2]);
    if (mode == L"unit") {
        Conversions();
        WindowClass();
        Messages();
        return errors;
    }
    std::printf("modes: unit | arguments ... | theme | resources PROGRAM\n");
    return 2;
}
