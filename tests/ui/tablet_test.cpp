/*
 * Fixes the rule for a tablet window, whose shorter side must be at least 600 pixels, and checks
 * that the watcher signals only when a resize changes the answer.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QSignalSpy>

#include "harness/schermo.h"
#include "ui/tablet.h"

using namespace tavolex::test;
using tavolex::ui::isTablet;
using tavolex::ui::SegueTablet;

TEST(IsTablet, ShortestSideDecides) {
    struct Caso {
        QSize finestra;
        bool tablet;
    };
    for (const Caso& c : {Caso{{1280, 720}, true}, Caso{{600, 600}, true}, Caso{{599, 1280}, false},
                          Caso{{400, 800}, false}, Caso{{1024, 599}, false}, Caso{{0, 0}, false}}) {
        EXPECT_EQ(isTablet(c.finestra), c.tablet)
            << c.finestra.width() << "x" << c.finestra.height();
    }
}

TEST_F(ProvaSchermo, TheTabletFlagFollowsTheWindowOnResize) {
    QMainWindow finestra;
    auto* sezione = new QWidget;
    finestra.setCentralWidget(sezione);
    finestra.resize(1280, 720);
    finestra.show();
    auto* segue = new SegueTablet(sezione);
    EXPECT_TRUE(segue->tablet());
    QSignalSpy cambi(segue, &SegueTablet::cambiato);

    finestra.resize(400, 800);
    ASSERT_TRUE(attendi([&] { return cambi.size() == 1; }));
    EXPECT_FALSE(cambi.last().first().toBool());
    // 500x900 is still too narrow and must add no signal; 1000x600 has a shorter side of exactly
    // 600 and brings the second one.
    finestra.resize(500, 900);
    finestra.resize(1000, 600);
    ASSERT_TRUE(attendi([&] { return cambi.size() == 2; }));
    EXPECT_TRUE(cambi.last().first().toBool());
    EXPECT_TRUE(segue->tablet());
}
