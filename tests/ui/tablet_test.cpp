#include <gtest/gtest.h>

#include "ui/tablet.h"

using tavolex::ui::isTablet;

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
