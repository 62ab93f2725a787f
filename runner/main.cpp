#include "runner/caricatore.h"

int main(int argc, char** argv) {
    return tavolex::runner::esegui(argc, argv);
}
