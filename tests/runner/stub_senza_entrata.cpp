// A library in the place of the application's that lacks its entry.
extern "C" __attribute__((visibility("default"))) int tavolex_altro_simbolo(void) {
    return 0;
}
