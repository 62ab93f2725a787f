#include <QWidget>

#include "app/avvio.h"
#include "engine/engine_app.h"

#if defined(_WIN32)
#define TAVOLEX_ESPORTA __declspec(dllexport)
#else
#define TAVOLEX_ESPORTA __attribute__((visibility("default")))
#endif

// The one entry of the application library, run by the engine by default. No
// arguments: the command line is not used. It fills the engine's view; the
// program ends only through the engine.
extern "C" TAVOLEX_ESPORTA int tavolex_zelto_main(void) {
    auto* vista = static_cast<QWidget*>(TavolexEngineAppView());
    if (vista == nullptr) return 1;
    return tavolex::main(*vista, [](int codice) { TavolexEngineAppExit(codice); });
}
