#ifndef TAVOLEX_ENGINE_ENGINE_H_
#define TAVOLEX_ENGINE_ENGINE_H_

/* The UI engine's embedding interface, as the runner uses it.
 *
 * Plain C with fixed-size types only, so a runner built by another compiler
 * than the engine's can load it. The engine loads the application library,
 * runs its entry and draws it into a view; the runner owns the main window,
 * hosts the view in it and runs the message loop.
 *
 * Every function is called on the thread that runs the runner's loop. */

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(TAVOLEX_ENGINE_IMPLEMENTATION)
#define TAVOLEX_ENGINE_EXPORT __declspec(dllexport)
#else
#define TAVOLEX_ENGINE_EXPORT __declspec(dllimport)
#endif
#else
#define TAVOLEX_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Paths are UTF-16 on Windows and UTF-8 elsewhere. */
#if defined(_WIN32)
typedef wchar_t TavolexEngineChar;
#else
typedef char TavolexEngineChar;
#endif

/* What the engine is made from. Relative paths are taken from the folder of
 * the running program, never from the working folder. */
typedef struct {
    /* The size of this struct, for later additions. */
    size_t struct_size;
    /* The UI assets folder (our engine reads its assets from the application
     * library and only keeps the path). */
    const TavolexEngineChar* assets_path;
    /* The ICU data file (kept for the layout; our engine needs no ICU file). */
    const TavolexEngineChar* icu_data_path;
    /* The application library. */
    const TavolexEngineChar* application_library_path;
    /* UTF-8; empty or NULL: the library's default entry, which takes no
     * arguments. A named entry is called with the entry arguments. */
    const char* entry_point;
    /* UTF-8 texts, in order. */
    int entry_argument_count;
    const char** entry_arguments;
    /* Two engine settings; 0 is the engine's default for both. */
    int32_t setting_one;
    int32_t setting_two;
} TavolexEngineProject;

typedef struct TavolexEngine_* TavolexEngineRef;
typedef struct TavolexViewController_* TavolexViewControllerRef;
typedef struct TavolexView_* TavolexViewRef;
typedef struct TavolexPluginRegistrar_* TavolexPluginRegistrarRef;

/* A native window: an HWND on Windows; elsewhere the toolkit's window id. */
typedef uintptr_t TavolexNativeWindow;
/* A monitor: an HMONITOR on Windows; elsewhere the toolkit's screen. */
typedef void* TavolexMonitor;

typedef void (*TavolexNextFrameCallback)(void* user_data);

/* 1. The DPI of a monitor; 96 is the unscaled value. */
TAVOLEX_ENGINE_EXPORT uint32_t TavolexEngineGetDpiForMonitor(TavolexMonitor monitor);

/* 2. Resynchronises the engine's own output streams after standard output
 * and error were redirected. */
TAVOLEX_ENGINE_EXPORT void TavolexEngineResyncOutputStreams(void);

/* 3. Creates the engine from the project and a view controller over it whose
 * view is width x height physical pixels: loads the application library and
 * runs its entry, which fills the view. NULL only when out of memory. On a
 * failure the engine, or only the view, is absent and one line says why on
 * standard error. */
TAVOLEX_ENGINE_EXPORT TavolexViewControllerRef
TavolexViewControllerCreate(int width, int height, const TavolexEngineProject* project);
TAVOLEX_ENGINE_EXPORT TavolexEngineRef
TavolexViewControllerGetEngine(TavolexViewControllerRef controller);
TAVOLEX_ENGINE_EXPORT TavolexViewRef
TavolexViewControllerGetView(TavolexViewControllerRef controller);

/* 4. The view's native window, which the runner hosts as its child content. */
TAVOLEX_ENGINE_EXPORT TavolexNativeWindow TavolexViewGetNativeWindow(TavolexViewRef view);

/* 5. The registrar of a named plug-in, from the engine's plug-in registry. */
TAVOLEX_ENGINE_EXPORT TavolexPluginRegistrarRef
TavolexEngineGetRegistrarForPlugin(TavolexEngineRef engine, const char* plugin_name);

/* 6. Called once, after the engine has rendered its next frame of the
 * application (a view that the application has not filled yet renders none).
 * Replaces a callback still pending. */
TAVOLEX_ENGINE_EXPORT void TavolexEngineSetNextFrameCallback(TavolexEngineRef engine,
                                                             TavolexNextFrameCallback callback,
                                                             void* user_data);

/* 7. Redraws the view. */
TAVOLEX_ENGINE_EXPORT void TavolexViewControllerForceRedraw(TavolexViewControllerRef controller);

/* 8. The main window's messages reach the engine first: nonzero when the
 * engine handled the message, its result then in *result. On Windows the
 * four values are the window procedure's; elsewhere the toolkit delivers
 * events itself and this answers 0. */
TAVOLEX_ENGINE_EXPORT int TavolexViewControllerHandleTopLevelWindowProc(
    TavolexViewControllerRef controller, TavolexNativeWindow window, uint32_t message,
    uintptr_t wparam, intptr_t lparam, intptr_t* result);

/* 9. Reloads the system fonts. */
TAVOLEX_ENGINE_EXPORT void TavolexEngineReloadSystemFonts(TavolexEngineRef engine);

/* 10. Releases the view controller: destroys the view (the application ends
 * and its services with it) and the engine. Answers the exit code the
 * application asked for, 0 when it asked for none. NULL is allowed. */
TAVOLEX_ENGINE_EXPORT int TavolexViewControllerDestroy(TavolexViewControllerRef controller);

/* Plug-ins: a plug-in library answers the application's calls by name. The
 * handler answers a plug-in's own result code. */
typedef int (*TavolexPluginMethodHandler)(const char* method, const char* argument,
                                          void* user_data);
TAVOLEX_ENGINE_EXPORT void TavolexPluginRegistrarSetMethodHandler(
    TavolexPluginRegistrarRef registrar, TavolexPluginMethodHandler handler, void* user_data);

#ifdef __cplusplus
}
#endif

#endif /* TAVOLEX_ENGINE_ENGINE_H_ */
