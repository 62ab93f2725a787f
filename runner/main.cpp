#include "runner/run_qt.h"

int main(int argc, char** argv) {
    return tavolex::runner::RunWithQt(argc, argv);
}
