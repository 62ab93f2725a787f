#include "ui/flusso.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace tavolex::ui;

namespace {

// A box of a fixed size hint.
class Scatola : public QWidget {
public:
    Scatola(int l, int a) : _s(l, a) {}
    QSize sizeHint() const override { return _s; }

private:
    QSize _s;
};

}  // namespace

TEST(LayoutFlusso, WrapsOntoNewLinesAndGrowsWithThem) {
    QWidget contenitore;
    auto* flusso = new LayoutFlusso(&contenitore, 8, 6);
    QList<Scatola*> scatole;
    for (int l : {100, 100, 100, 60, 300}) {
        auto* s = new Scatola(l, 44);
        flusso->addWidget(s);
        scatole << s;
    }
    EXPECT_TRUE(flusso->hasHeightForWidth());
    // One line when everything fits.
    EXPECT_EQ(flusso->heightForWidth(1000), 44);
    EXPECT_EQ(flusso->sizeHint(), QSize(100 + 100 + 100 + 60 + 300 + 4 * 8, 44));

    // 320 wide: 100 100 100 | 60 | 300.
    EXPECT_EQ(flusso->heightForWidth(320), 3 * 44 + 2 * 6);
    contenitore.resize(320, flusso->heightForWidth(320));
    flusso->setGeometry(contenitore.rect());
    EXPECT_EQ(scatole[2]->geometry(), QRect(216, 0, 100, 44));
    EXPECT_EQ(scatole[3]->geometry(), QRect(0, 50, 60, 44));
    EXPECT_EQ(scatole[4]->geometry(), QRect(0, 100, 300, 44));

    // Wider than a line: cut to the line. Hidden items take no room.
    scatole[4]->hide();
    EXPECT_EQ(flusso->heightForWidth(320), 2 * 44 + 6);
    scatole[4]->show();
    contenitore.resize(200, 300);
    flusso->setGeometry(QRect(0, 0, 200, 300));
    EXPECT_EQ(scatole[4]->geometry().width(), 200);
    // Nothing: no height.
    LayoutFlusso vuoto;
    EXPECT_EQ(vuoto.heightForWidth(300), 0);
}
