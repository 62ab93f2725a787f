/*
 * Drives touch input helpers with simulated mouse events and checks what they count, fire or
 * resize. One test clicks a checkable button, one follows a press through a timer to either a long
 * press or a click, and one checks finger scrolling and minimum target sizes. The long-press test
 * depends on order, since its counters carry over from step to step.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QScroller>
#include <QTest>

#include "harness/schermo.h"
#include "ui/tocco.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

TEST_F(ProvaSchermo, ASelectionButtonNeverTogglesItself) {
    BottoneSelezione b("Sala");
    b.resize(100, 50);
    int tocchi = 0;
    QObject::connect(&b, &QPushButton::clicked, [&] { ++tocchi; });
    EXPECT_TRUE(b.isCheckable());
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(tocchi, 1);
    EXPECT_FALSE(b.isChecked());
    // Set from code, the checked state must survive the next click, just as the unchecked one did.
    b.setChecked(true);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(tocchi, 2);
    EXPECT_TRUE(b.isChecked());
    EXPECT_GE(b.minimumWidth(), kBersaglioMinimo);
    EXPECT_GE(b.minimumHeight(), kBersaglioMinimo);
}

TEST_F(ProvaSchermo, ALongPressFiresAfterItsTimeAndIsNotAClick) {
    QPushButton b("Tavolo 5");
    b.resize(120, 80);
    auto* lunga = new PressioneLunga(&b, 20);
    int clic = 0;
    int lunghe = 0;
    QObject::connect(&b, &QPushButton::clicked, [&] { ++clic; });
    QObject::connect(lunga, &PressioneLunga::lunga, [&] { ++lunghe; });

    QTest::mousePress(&b, Qt::LeftButton, {}, {30, 30});
    // The wait ends as soon as the signal arrives; 2000 only bounds a failing run.
    ASSERT_TRUE(attendi([&] { return lunghe == 1; }, 2000));
    QTest::mouseRelease(&b, Qt::LeftButton, {}, {30, 30});
    EXPECT_EQ(clic, 0);
    EXPECT_FALSE(b.isDown());

    // A quick tap is a click only; moving while pressed cancels the long press.
    lunga->setDurata(60000);
    // With the duration now 60000, the timer cannot expire during the remaining steps.
    QTest::mouseClick(&b, Qt::LeftButton, {}, {30, 30});
    EXPECT_EQ(clic, 1);
    QTest::mousePress(&b, Qt::LeftButton, {}, {30, 30});
    EXPECT_TRUE(lunga->inAttesa());
    // The move goes from x 30 to x 90 with the left button still held.
    QMouseEvent sposta(QEvent::MouseMove, QPointF(90, 30), b.mapToGlobal(QPointF(90, 30)),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&b, &sposta);
    EXPECT_FALSE(lunga->inAttesa());
    QTest::mouseRelease(&b, Qt::LeftButton, {}, {90, 30});
    EXPECT_EQ(lunghe, 1);
}

TEST_F(ProvaSchermo, ListsScrollByFingerAndTargetsAreLargeEnough) {
    QListWidget elenco;
    scorrimentoTouch(&elenco);
    EXPECT_TRUE(QScroller::hasScroller(elenco.viewport()));

    QPushButton piccolo("+");
    piccolo.setMinimumSize(20, 60);
    bersaglioMinimo(&piccolo);
    // The width rises from 20 to 44, while the height of 60 is already enough and stays.
    EXPECT_EQ(piccolo.minimumSize(), QSize(44, 60));
}
