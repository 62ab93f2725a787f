/*
 * Asks the engine for the URL launcher's registrar by name and attaches its handler.
 */
#include "runner/plugin_registrant.h"

#include "runner/plugins/url_launcher.h"

void RegisterNativePlugins(TavolexEngineRef registry) {
    UrlLauncherPluginRegisterWithRegistrar(
        TavolexEngineGetRegistrarForPlugin(registry, kUrlLauncherPluginName));
}
