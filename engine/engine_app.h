#ifndef TAVOLEX_ENGINE_ENGINE_APP_H_
#define TAVOLEX_ENGINE_ENGINE_APP_H_

/* The engine as the application library sees it. The application is built
 * with the engine's toolkit, so the view is that toolkit's widget. */

#include "engine/engine.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The view that the application's entry fills: a QWidget*, NULL outside the
 * entry. The view lays its child widgets out to fill it; the first frame
 * with a child in it shows the main window. */
TAVOLEX_ENGINE_EXPORT void* TavolexEngineAppView(void);

/* Ends the program with an exit code: the main window closes, the view and
 * the application are released, and the runner returns the code. Callable
 * from any thread; the ending happens later, on the engine's thread. */
TAVOLEX_ENGINE_EXPORT void TavolexEngineAppExit(int code);

/* Calls a method of a registered native plug-in; -1 when no plug-in of that
 * name answers. */
TAVOLEX_ENGINE_EXPORT int TavolexEngineAppCallPlugin(const char* plugin, const char* method,
                                                     const char* argument);

#ifdef __cplusplus
}
#endif

#endif /* TAVOLEX_ENGINE_ENGINE_APP_H_ */
