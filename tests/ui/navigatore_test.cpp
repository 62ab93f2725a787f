#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSemaphore>

#include "harness/prova_servizi.h"
#include "support/test_db.h"
#include "ui/asincrono.h"
#include "ui/gesto_indietro.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

QWidget* pagina(const QString& nome) {
    auto* p = new QLabel(nome);
    p->setObjectName(nome);
    return p;
}

// Records the order in which futures are answered (they are answered on
// this thread, so a context-free continuation runs at once).
void annota(QFuture<QVariant> f, const QString& nome, QStringList& ordine) {
    (void)f.then([nome, &ordine](const QVariant& v) {
        ordine << (v.isValid() ? nome + "=" + v.toString() : nome + "=nulla");
    });
}

class NavigatoreTest : public ProvaSchermo {
protected:
    void SetUp() override {
        ProvaSchermo::SetUp();
        nav.resize(800, 600);
        annota(nav.push(pagina("prima")), "prima", ordine);
    }
    // Before the navigator: its destructor still answers the first page.
    QStringList ordine;
    Navigatore nav;
};

}  // namespace

TEST_F(NavigatoreTest, PushAndPopAnswerEachPageWithItsResultTopFirst) {
    annota(nav.push(pagina("a")), "a", ordine);
    annota(nav.push(pagina("b")), "b", ordine);
    EXPECT_EQ(nav.paginaInCima()->objectName(), "b");

    EXPECT_TRUE(nav.pop(7));
    EXPECT_EQ(nav.paginaInCima()->objectName(), "a");
    EXPECT_TRUE(nav.pop(QString("fatto")));
    EXPECT_EQ(ordine, (QStringList{"b=7", "a=fatto"}));

    // The first page stays.
    EXPECT_FALSE(nav.pop(1));
    EXPECT_EQ(nav.voci(), 1);
    EXPECT_EQ(ordine.size(), 2);
}

TEST_F(NavigatoreTest, OnlyTheTopPageAndWhatLiesAboveItAreShown) {
    nav.show();
    QWidget* a = pagina("a");
    nav.push(a);
    auto* dialogo = new Dialogo(new QLabel("domanda"));
    nav.apri(dialogo);
    QWidget* b = pagina("b");
    nav.push(b);
    EXPECT_FALSE(nav.findChild<QWidget*>("prima")->isVisible());
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(dialogo->isVisible());
    EXPECT_TRUE(b->isVisible());

    nav.pop();
    EXPECT_TRUE(a->isVisible());
    EXPECT_TRUE(dialogo->isVisible());
    EXPECT_EQ(nav.inCima(), dialogo);
}

// The system's back gesture on a page with a drop-down: Escape, or the
// mouse's back button (handed on again after it closed the list, as some
// platforms do), that closes the list does only that.
TEST_F(NavigatoreTest, TheBackGestureLeavesAKeyOrPressThatClosesAListAlone) {
    auto* p = pagina("con_tendina");
    auto* tendina = new QComboBox(p);
    tendina->addItems({"uno", "due", "tre"});
    tendina->setGeometry(20, 20, 200, 48);
    int indietro = 0;
    new GestoIndietro(p, [&] { ++indietro; });
    nav.push(p);
    ASSERT_TRUE(mostra(&nav));
    tendina->setFocus();
    const QPoint fuori(400, 500);

    tendina->showPopup();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    premi(&nav, Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(indietro, 0);

    tendina->showPopup();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    premiIndietro(&nav, fuori, 100);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    premiIndietro(&nav, fuori, 100);
    EXPECT_EQ(indietro, 0);

    // With no list open both take the page back.
    premi(&nav, Qt::Key_Escape);
    EXPECT_EQ(indietro, 1);
    premiIndietro(&nav, fuori, 200);
    EXPECT_EQ(indietro, 2);
}

TEST_F(NavigatoreTest, PopToFirstAnswersEveryPageDialogAndSheetWithNoResult) {
    nav.show();
    annota(nav.push(pagina("a")), "a", ordine);
    annota(nav.apri(new Dialogo(new QLabel("dialogo"))), "dialogo", ordine);
    annota(nav.push(pagina("b")), "b", ordine);
    annota(nav.apri(new FoglioInferiore(new QLabel("foglio"))), "foglio", ordine);
    QPointer<QWidget> b = nav.findChild<QWidget*>("b");

    nav.popToFirst();
    EXPECT_EQ(ordine, (QStringList{"foglio=nulla", "b=nulla", "dialogo=nulla", "a=nulla"}));
    EXPECT_EQ(nav.voci(), 1);
    EXPECT_EQ(nav.paginaInCima()->objectName(), "prima");
    EXPECT_TRUE(nav.paginaInCima()->isVisible());

    // Gone from the user's sight at once, destroyed at the next turn of the loop.
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(ancoraMostrata(b));
    eliminaRimandati();
    EXPECT_EQ(b, nullptr);
}

TEST_F(NavigatoreTest, ClosingAnEntryClosesTheEntriesAboveItWithNoResult) {
    QWidget* a = pagina("a");
    annota(nav.push(a), "a", ordine);
    annota(nav.apri(new Dialogo(new QLabel("d"))), "d", ordine);
    annota(nav.push(pagina("b")), "b", ordine);

    EXPECT_TRUE(nav.chiudi(a, 3));
    EXPECT_EQ(ordine, (QStringList{"b=nulla", "d=nulla", "a=3"}));
    // Neither the first page nor a stranger can be closed.
    EXPECT_FALSE(nav.chiudi(nav.paginaInCima()));
    QLabel estranea;
    EXPECT_FALSE(nav.chiudi(&estranea));
}

TEST_F(NavigatoreTest, ReplacingAPageClosesWhatLiesAboveAndAnswersItWithTheNewPageOnTop) {
    nav.show();
    QWidget* a = pagina("a");
    annota(nav.push(a), "a", ordine);
    annota(nav.apri(new FoglioInferiore(new QLabel("foglio"))), "foglio", ordine);
    annota(nav.apri(new Dialogo(new QLabel("dialogo"))), "dialogo", ordine);
    QPointer<QWidget> vecchia = a;

    QWidget* b = pagina("b");
    const QFuture<QVariant> futuroB = nav.sostituisci(a, b);
    EXPECT_EQ(ordine, (QStringList{"dialogo=nulla", "foglio=nulla", "a=nulla"}));
    EXPECT_EQ(nav.voci(), 2);
    EXPECT_EQ(nav.inCima(), b);
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(ancoraMostrata(vecchia));
    EXPECT_FALSE(futuroB.isFinished());
    annota(futuroB, "b", ordine);
    nav.pop(5);
    EXPECT_EQ(ordine.last(), "b=5");

    // A page that is not here: nothing changes, the new one is deleted.
    QPointer<QWidget> orfana = pagina("orfana");
    QLabel estranea;
    const QFuture<QVariant> nulla = nav.sostituisci(&estranea, orfana);
    EXPECT_TRUE(nulla.isFinished());
    EXPECT_FALSE(nulla.result().isValid());
    EXPECT_EQ(orfana, nullptr);
    EXPECT_EQ(nav.voci(), 1);
    eliminaRimandati();
    EXPECT_EQ(vecchia, nullptr);
}

TEST_F(NavigatoreTest, TheReplacedPagesOpenerFindsTheNewPageOnTop) {
    QFuture<QVariant> futuroA = nav.push(pagina("a"));
    QString inCima;
    (void)futuroA.then([&](const QVariant&) { inCima = nav.inCima()->objectName(); });
    (void)nav.sostituisci(nav.findChild<QWidget*>("a"), pagina("b"));
    EXPECT_EQ(inCima, "b");
}

TEST(Navigatore, AnEntryDeletedFromOutsideOrANavigatorDestroyedAnswersNoResult) {
    QStringList ordine;
    {
        Navigatore nav;
        nav.push(pagina("prima"));
        QWidget* a = pagina("a");
        annota(nav.push(a), "a", ordine);
        annota(nav.push(pagina("b")), "b", ordine);
        delete a;
        EXPECT_EQ(ordine, (QStringList{"b=nulla", "a=nulla"}));
        EXPECT_EQ(nav.voci(), 1);

        annota(nav.push(pagina("c")), "c", ordine);
        annota(nav.apri(new Dialogo(new QLabel("d"))), "d", ordine);
    }
    EXPECT_EQ(ordine, (QStringList{"b=nulla", "a=nulla", "d=nulla", "c=nulla"}));
}

TEST(Navigatore, FindsTheNavigatorAndTheOverlayHoldingAWidget) {
    Navigatore nav;
    nav.push(pagina("prima"));
    auto* dentro = new QLabel("x");
    auto* dialogo = new Dialogo(dentro);
    nav.apri(dialogo);
    EXPECT_EQ(Navigatore::di(dentro), &nav);
    EXPECT_EQ(Sovrapposizione::di(dentro), dialogo);
    QLabel fuori;
    EXPECT_EQ(Navigatore::di(&fuori), nullptr);
    EXPECT_EQ(Sovrapposizione::di(&fuori), nullptr);
}

namespace {

// The navigator of the program's window over its services.
class NavigatoreServiziTest : public ProvaServizi {
protected:
    void SetUp() override {
        ProvaServizi::SetUp();
        nav().push(::pagina("prima"));
    }
};

}  // namespace

// A page popped while its database job still runs: its continuation never
// runs, whether the page is only removed or already destroyed when the job
// ends (the sanitizers watch for a use after free).
TEST_F(NavigatoreServiziTest, APageClosedWhileItsJobRunsGetsNoContinuation) {
    for (const bool distrutta : {false, true}) {
        SCOPED_TRACE(distrutta ? "distrutta" : "solo tolta");
        auto via = std::make_shared<QSemaphore>();
        QPointer<QWidget> p = ::pagina("conto");
        nav().push(p);
        bool eseguita = false;
        bool errore = false;
        QFuture<int> lavoro = s().db().run([via](Conn&) {
            via->acquire();
            return 42;
        });
        dopo(
            p.data(), lavoro, [&eseguita](int) { eseguita = true; },
            [&errore](const Errore&) { errore = true; });

        nav().pop();
        if (distrutta) {
            eliminaRimandati();
            ASSERT_EQ(p, nullptr);
        }
        via->release();
        ASSERT_TRUE(attendiFuturo(lavoro));
        eliminaRimandati();
        EXPECT_FALSE(eseguita);
        EXPECT_FALSE(errore);
    }
}
