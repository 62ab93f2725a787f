/*
 * Tests the date picker, the time picker and the Italian names of months and days that go with
 * them. The fixture tests open a picker over a plain page in a shown window, drive it with
 * simulated clicks and keys, and then read the future that the opening call returned. That future
 * holds the chosen value after OK and nullopt after the other ways out. The lookups start from
 * whatever is on top of the navigator, so they find a picker's controls only while it is open.
 */
#include "ui/scegli_data.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include "harness/schermo.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/strati.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Each test gets its own window whose navigator holds one plain page, so a count of 1 from voci()
// means that the picker above it is gone.
class ScegliDataTest : public ProvaSchermo {
protected:
    void SetUp() override {
        ProvaSchermo::SetUp();
        finestra.resize(1280, 720);
        finestra.navigatore()->push(new QWidget);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // window that was not shown.
        ASSERT_TRUE(mostra(&finestra));
    }
    void TearDown() override {
        // A test stopped halfway by a failed ASSERT may leave its picker open. It is popped here,
        // while the window still lives: the member is destroyed only after TearDown.
        finestra.navigatore()->popToFirst();
        eliminaRimandati();
        ProvaSchermo::TearDown();
    }

    Navigatore& nav() { return *finestra.navigatore(); }
    QWidget* inCima() { return nav().inCima(); }
    // Null when the top entry holds no such widget. The lookup is repeated at each call, so it
    // follows the picker now open.
    SceltaData* data() { return inCima()->findChild<SceltaData*>(); }
    SceltaOra* ora() { return inCima()->findChild<SceltaOra*>(); }
    // Finds a day by the number in its "giorno" property, among visible buttons only. A button
    // without that property reads as 0 and so matches no real day. Null means that the month on
    // show has no such day.
    QAbstractButton* giorno(int n) {
        for (auto* b : data()->findChildren<QAbstractButton*>()) {
            if (b->isVisible() && b->property("giorno").toInt() == n) return b;
        }
        return nullptr;
    }
    QString testo(const char* nome) { return trova<QLabel>(inCima(), nome)->text(); }
    QString meseAnno() { return trova<QAbstractButton>(inCima(), "mese_anno")->text(); }

    FinestraPrincipale finestra;
};

}  // namespace

TEST(NomiItaliani, MonthsDaysAndTheLongDate) {
    EXPECT_EQ(nomeMese(1), "gennaio");
    EXPECT_EQ(nomeMese(12), "dicembre");
    // A month past 12 gives an empty string.
    EXPECT_EQ(nomeMese(13), "");
    // Days run from 1 for Monday to 7 for Sunday, the numbering of QDate::dayOfWeek().
    EXPECT_EQ(nomeGiorno(1), "lunedì");
    EXPECT_EQ(nomeGiorno(7), "domenica");
    EXPECT_EQ(dataPerEsteso(QDate(2026, 3, 14)), "sabato 14 marzo 2026");
    EXPECT_EQ(dataPerEsteso(QDate(2020, 1, 1)), "mercoledì 1 gennaio 2020");
}

TEST_F(ScegliDataTest, TheDatePickerShowsTheMonthAndAnswersTheDayChosen) {
    auto futuro = scegliData(nav(), "Seleziona data", QDate(2020, 1, 1), QDate(2099, 1, 1),
                             QDate(2026, 3, 14));
    ASSERT_NE(data(), nullptr);
    // The label begins with a capital, where dataPerEsteso gives "sabato" in lower case.
    EXPECT_EQ(testo("data_scelta"), "Sabato 14 marzo 2026");
    EXPECT_EQ(meseAnno(), "Marzo 2026");
    EXPECT_NE(trovaTesto(inCima(), "Seleziona data"), nullptr);
    EXPECT_TRUE(giorno(14)->isChecked());
    // March 2026 starts on a Sunday: the 1st is in the last column.
    EXPECT_GT(giorno(1)->x(), giorno(2)->x());
    EXPECT_EQ(giorno(31)->isVisible(), true);
    EXPECT_EQ(giorno(32), nullptr);
    EXPECT_TRUE(bersagliPiccoli(inCima()).isEmpty());
    salvaSchermata(&finestra, "scegli_data_1280x720");

    clicca(giorno(29));
    EXPECT_EQ(data()->scelta(), QDate(2026, 3, 29));
    EXPECT_EQ(testo("data_scelta"), "Domenica 29 marzo 2026");
    clicca(trova(inCima(), "Mese successivo"));
    EXPECT_EQ(meseAnno(), "Aprile 2026");
    // The choice stays until another day is tapped.
    EXPECT_EQ(data()->scelta(), QDate(2026, 3, 29));
    // April is on show now, so day 2 means 2 April, the date answered below.
    clicca(giorno(2));
    clicca(trovaTesto(inCima(), "OK"));
    // The wait comes before result(), which would block the thread the picker itself runs on if no
    // answer had come.
    ASSERT_TRUE(attendiFuturo(futuro));
    EXPECT_EQ(futuro.result(), QDate(2026, 4, 2));
    EXPECT_EQ(nav().voci(), 1);
}

TEST_F(ScegliDataTest, DaysOutsideTheRangeCannotBeChosen) {
    auto futuro =
        scegliData(nav(), "Giorno", QDate(2026, 3, 10), QDate(2026, 4, 5), QDate(2026, 2, 1));
    // A start before the range begins at the first day.
    EXPECT_EQ(data()->scelta(), QDate(2026, 3, 10));
    EXPECT_FALSE(giorno(9)->isEnabled());
    EXPECT_TRUE(giorno(10)->isEnabled());
    clicca(giorno(9));
    EXPECT_EQ(data()->scelta(), QDate(2026, 3, 10));
    // The range touches only March and April, so each of the two months has just one way to go.
    EXPECT_FALSE(trova(inCima(), "Mese precedente")->isEnabled());
    clicca(trova(inCima(), "Mese successivo"));
    EXPECT_EQ(meseAnno(), "Aprile 2026");
    EXPECT_TRUE(giorno(5)->isEnabled());
    EXPECT_FALSE(giorno(6)->isEnabled());
    EXPECT_FALSE(trova(inCima(), "Mese successivo")->isEnabled());
    // The range's last day is itself a valid choice.
    clicca(giorno(5));
    clicca(trovaTesto(inCima(), "OK"));
    ASSERT_TRUE(attendiFuturo(futuro));
    EXPECT_EQ(futuro.result(), QDate(2026, 4, 5));
}

TEST_F(ScegliDataTest, TheYearListJumpsToTheSameMonthOfTheYearChosen) {
    auto futuro =
        scegliData(nav(), "Giorno", QDate(2020, 1, 1), QDate(2099, 1, 1), QDate(2026, 3, 14));
    clicca(trova(inCima(), "mese_anno"));
    ASSERT_TRUE(data()->anniMostrati());
    // The year is read through the generic property, which needs no cast to a button.
    EXPECT_TRUE(trovaTesto(inCima(), "2026")->property("checked").toBool());
    salvaSchermata(&finestra, "scegli_data_anni_1280x720");
    auto* anno = qobject_cast<QAbstractButton*>(trovaTesto(inCima(), "2031"));
    ASSERT_NE(anno, nullptr);
    clicca(anno);
    EXPECT_FALSE(data()->anniMostrati());
    EXPECT_EQ(meseAnno(), "Marzo 2031");
    // The last year holds only the first of January.
    clicca(trova(inCima(), "mese_anno"));
    // Far down the list: pressed without scrolling to it.
    qobject_cast<QAbstractButton*>(trovaTesto(inCima(), "2099"))->click();
    // March 2099 lies past the range's end, 1 January 2099, so the jump lands on January instead
    // of keeping the month.
    EXPECT_EQ(meseAnno(), "Gennaio 2099");
    EXPECT_FALSE(giorno(2)->isEnabled());
    premi(&finestra, Qt::Key_Escape);
    ASSERT_TRUE(attendiFuturo(futuro));
    EXPECT_EQ(futuro.result(), std::nullopt);
}

TEST_F(ScegliDataTest, EveryWayOutButOkAnswersNothing) {
    enum class Uscita { annulla, escape, fuori, daFuori };
    for (Uscita u : {Uscita::annulla, Uscita::escape, Uscita::fuori, Uscita::daFuori}) {
        SCOPED_TRACE(int(u));
        auto futuro =
            scegliData(nav(), "Giorno", QDate(2020, 1, 1), QDate(2099, 1, 1), QDate(2026, 3, 14));
        // A day is chosen first, to show that a choice without OK is not answered.
        clicca(giorno(20));
        switch (u) {
            case Uscita::annulla:
                clicca(trovaTesto(inCima(), "Annulla"));
                break;
            case Uscita::escape:
                premi(&finestra, Qt::Key_Escape);
                break;
            case Uscita::fuori:
                cliccaFinestra(&finestra, QPoint(8, 8));
                break;
            case Uscita::daFuori:
                // The picker is removed by the navigator with no input of its own, and its future
                // must still finish.
                nav().popToFirst();
                break;
        }
        ASSERT_TRUE(attendiFuturo(futuro));
        EXPECT_EQ(futuro.result(), std::nullopt);
        eliminaRimandati();
        EXPECT_EQ(nav().voci(), 1);
    }
}

TEST_F(ScegliDataTest, TheTimePickerStepsTypesAndAnswersIn24Hours) {
    // The 45 seconds are dropped: the times compared below have zero seconds.
    auto futuro = scegliOra(nav(), "Seleziona ora", QTime(20, 30, 45));
    ASSERT_NE(ora(), nullptr);
    EXPECT_NE(trovaTesto(inCima(), "Seleziona ora"), nullptr);
    EXPECT_EQ(ora()->campoOre()->text(), "20");
    EXPECT_EQ(ora()->campoMinuti()->text(), "30");
    EXPECT_TRUE(bersagliPiccoli(inCima()).isEmpty());
    salvaSchermata(&finestra, "scegli_ora_1280x720");
    // Four steps from 20 pass 21, 22 and 23 and wrap to 00. One step back then wraps to 23.
    for (int i = 0; i < 4; ++i) clicca(trova(inCima(), "Più ore"));
    EXPECT_EQ(ora()->campoOre()->text(), "00");
    clicca(trova(inCima(), "Meno ore"));
    EXPECT_EQ(ora()->campoOre()->text(), "23");
    // Typed: a valid number counts, anything else keeps the last one.
    ora()->campoMinuti()->setFocus();
    // With the old text selected, the typed digit replaces "30" instead of joining it.
    ora()->campoMinuti()->selectAll();
    scrivi(&finestra, "7");
    EXPECT_EQ(ora()->scelta(), QTime(23, 7));
    ora()->campoOre()->setFocus();
    ora()->campoOre()->selectAll();
    // "9" is an hour, "99" is not: the 9 stays.
    scrivi(&finestra, "99");
    EXPECT_EQ(ora()->scelta(), QTime(9, 7));
    clicca(trova(inCima(), "Meno minuti"));
    // The step writes both fields with two digits, so the typed hour 9 now reads 09.
    EXPECT_EQ(ora()->campoOre()->text(), "09");
    EXPECT_EQ(ora()->campoMinuti()->text(), "06");
    clicca(trovaTesto(inCima(), "OK"));
    ASSERT_TRUE(attendiFuturo(futuro));
    EXPECT_EQ(futuro.result(), QTime(9, 6));

    auto niente = scegliOra(nav(), "Seleziona ora", QTime(8, 0));
    premi(&finestra, Qt::Key_Escape);
    ASSERT_TRUE(attendiFuturo(niente));
    EXPECT_EQ(niente.result(), std::nullopt);
}

TEST_F(ScegliDataTest, BothPickersFitAPhone) {
    finestra.resize(400, 800);
    QCoreApplication::processEvents();
    auto d = scegliData(nav(), "Seleziona data", QDate(2020, 1, 1), QDate(2099, 1, 1),
                        QDate(2026, 3, 14));
    eliminaRimandati();
    EXPECT_TRUE(bersagliPiccoli(inCima()).isEmpty());
    QWidget* carta = qobject_cast<Sovrapposizione*>(inCima())->carta();
    EXPECT_LE(carta->width(), 400);
    // Seven columns of 44 take 308 of the 400 pixels, which leaves 92 for margins and gaps.
    EXPECT_GE(giorno(31)->width(), 44);
    salvaSchermata(&finestra, "scegli_data_400x800");
    clicca(trova(inCima(), "mese_anno"));
    salvaSchermata(&finestra, "scegli_data_anni_400x800");
    // Escape is pressed with the year list open and still ends the whole picker, as the finished
    // future shows.
    premi(&finestra, Qt::Key_Escape);
    ASSERT_TRUE(attendiFuturo(d));
    auto o = scegliOra(nav(), "Seleziona ora", QTime(9, 5));
    EXPECT_TRUE(bersagliPiccoli(inCima()).isEmpty());
    salvaSchermata(&finestra, "scegli_ora_400x800");
    premi(&finestra, Qt::Key_Escape);
    ASSERT_TRUE(attendiFuturo(o));
}
