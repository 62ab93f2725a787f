#ifndef TAVOLEX_RUNNER_PLUGINS_URL_LAUNCHER_H_
#define TAVOLEX_RUNNER_PLUGINS_URL_LAUNCHER_H_

/* The URL-launching plug-in, a library of its own beside the program: the
 * method "launch" opens a web address (http or https) with the system's
 * browser and answers 1; anything else it refuses with 0. */

#include "engine/engine.h"

#if defined(_WIN32)
#if defined(TAVOLEX_URL_LAUNCHER_IMPLEMENTATION)
#define TAVOLEX_URL_LAUNCHER_EXPORT __declspec(dllexport)
#else
#define TAVOLEX_URL_LAUNCHER_EXPORT __declspec(dllimport)
#endif
#else
#define TAVOLEX_URL_LAUNCHER_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define kUrlLauncherPluginName "url_launcher"

TAVOLEX_URL_LAUNCHER_EXPORT void UrlLauncherPluginRegisterWithRegistrar(
    TavolexPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif /* TAVOLEX_RUNNER_PLUGINS_URL_LAUNCHER_H_ */
