#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>

#include "harness/schermo.h"
#include "ui/theme.h"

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
    // A home of its own before anything asks where Documents is; each test
    // then gets a fresh one (ProvaSchermo).
    QTemporaryDir casa;
    if (!casa.isValid()) return 2;
    // The offscreen display's one screen is 800 × 600 unless told otherwise:
    // what looks a widget up by its global position (a scroll area's delayed
    // press finds its target so) found no screen beyond it, and a tap on a
    // 1280 × 720 window there was lost. A screen that holds every window.
    {
        QFile schermo(casa.filePath(QStringLiteral("schermo.json")));
        if (!schermo.open(QIODevice::WriteOnly)) return 2;
        schermo.write(R"({"screens": [{"name": "prova", "x": 0, "y": 0, "width": 3840, )"
                      R"("height": 2160, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    const QByteArray piattaforma =
        "offscreen:configfile=" + casa.filePath(QStringLiteral("schermo.json")).toLocal8Bit();
    setenv("QT_QPA_PLATFORM", piattaforma.constData(), 1);
    tavolex::test::usaCasa(casa.path());
    QApplication app(argc, argv);
    // The program's fonts, style and theme, as the window lays them: every
    // measure and screenshot is then what a user sees, on any machine.
    tavolex::test::registraFont();
    tavolex::ui::installaTema();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
