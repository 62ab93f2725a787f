#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
    // Date tests use the Italian timezone deliberately, whatever the machine's.
    setenv("TZ", "Europe/Rome", 1);
    tzset();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
