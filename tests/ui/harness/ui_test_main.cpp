#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>

#include "harness/schermo.h"

// Read by the leak checker of sanitizer builds, ignored otherwise. Qt keeps
// the flick gesture recognizer of a destroyed scroll area in a list of its
// gesture manager that is emptied only while gestures are in use, so at exit
// the last ones may still be there.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:QScroller::grabGesture\n";
}

int main(int argc, char** argv) {
    setenv("TZ", "Europe/Rome", 1);
    tzset();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A home of its own before anything asks where Documents is; each test
    // then gets a fresh one (ProvaSchermo).
    QTemporaryDir casa;
    if (!casa.isValid()) return 2;
    tavolex::test::usaCasa(casa.path());
    QApplication app(argc, argv);
    tavolex::test::registraFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
