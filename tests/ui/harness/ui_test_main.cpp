#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>

#include "harness/schermo.h"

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
