#include "app/avvio.h"

#if defined(_WIN32)
#define TAVOLEX_ESPORTA __declspec(dllexport)
#else
#define TAVOLEX_ESPORTA __attribute__((visibility("default")))
#endif

// The one entry of the application library, looked up by name by the program
// that loads it. No arguments: the command line is not used.
extern "C" TAVOLEX_ESPORTA int tavolex_zelto_main(void) {
    return tavolex::main();
}
