/*
 * Checks how dialogs and bottom sheets behave over a navigator: how each way of closing finishes
 * the future from apri(), where the card lies, who has the keyboard, and which taps reach the page
 * below. The fixture shows a bare 800x600 navigator with one page, whose field has the focus.
 * Tests open a card, act on it and read the answer at once, since closing finishes the future
 * before the action returns. The closed card is deleted later, so the loops that open one after
 * another run the deferred deletions between cases.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "harness/schermo.h"
#include "ui/colori_kit.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// The content of a dialog: a field and an "OK" button that closes it with 1.
QWidget* contenutoConOk() {
    auto* w = new QWidget;
    // Gives the card a known least size; the geometry test expects it to be at least 300 wide.
    w->setMinimumSize(300, 120);
    auto* v = new QVBoxLayout(w);
    auto* campo = new QLineEdit(w);
    campo->setObjectName("campo_dialogo");
    v->addWidget(campo);
    auto* ok = new QPushButton("OK", w);
    v->addWidget(ok);
    // The overlay is looked up from the button at the moment of the click, because the content is
    // built before the overlay that will hold it.
    QObject::connect(ok, &QPushButton::clicked, ok, [ok] { Sovrapposizione::di(ok)->chiudi(1); });
    return w;
}

class SovrapposizioniTest : public ProvaSchermo {
protected:
    void SetUp() override {
        ProvaSchermo::SetUp();
        nav.resize(800, 600);
        auto* pagina = new QWidget;
        campoPagina = new QLineEdit(pagina);
        campoPagina->setObjectName("campo_pagina");
        nav.push(pagina);
        ASSERT_TRUE(mostra(&nav));
        // The page's field holds the focus before a card opens, so a test can notice whether the
        // card takes it away.
        campoPagina->setFocus();
    }

    // The ways in which a case closes its card. The last one is a call from code, with no tap or
    // key.
    enum class Modo { pulsante, velo, esc, popToFirst };
    Navigatore nav;
    QLineEdit* campoPagina = nullptr;
};

}  // namespace

TEST_F(SovrapposizioniTest, EveryWayOfClosingADialogOrASheetAnswersItsFuture) {
    struct Caso {
        const char* nome;
        bool foglio;
        bool chiudibile;
        Modo modo;
        // When false, the card must stay on top and the future unfinished, and risultato is not
        // looked at.
        bool chiuso;
        // The value given to chiudi(), or an invalid QVariant when the card goes away without an
        // answer.
        QVariant risultato;
    };
    const Caso casi[] = {
        {"dialogo, pulsante", false, true, Modo::pulsante, true, 1},
        {"dialogo, velo", false, true, Modo::velo, true, {}},
        {"dialogo, Esc", false, true, Modo::esc, true, {}},
        {"dialogo fisso, velo", false, false, Modo::velo, false, {}},
        {"dialogo fisso, Esc", false, false, Modo::esc, false, {}},
        {"dialogo fisso, pulsante", false, false, Modo::pulsante, true, 1},
        {"dialogo fisso, popToFirst", false, false, Modo::popToFirst, true, {}},
        {"foglio, pulsante", true, true, Modo::pulsante, true, 1},
        {"foglio, velo", true, true, Modo::velo, true, {}},
        {"foglio, Esc", true, true, Modo::esc, true, {}},
        {"foglio, popToFirst", true, true, Modo::popToFirst, true, {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The cast gives both branches of the conditional one common pointer type.
        Sovrapposizione* s =
            c.foglio ? static_cast<Sovrapposizione*>(new FoglioInferiore(contenutoConOk()))
                     : new Dialogo(contenutoConOk());
        s->setChiudibile(c.chiudibile);
        QFuture<QVariant> f = nav.apri(s);
        switch (c.modo) {
            case Modo::pulsante:
                clicca(trovaTesto(s, "OK"));
                break;
            case Modo::velo:
                // Above a sheet's card, or beside a dialog's.
                clicca(&nav, {5, 5});
                break;
            case Modo::esc:
                premi(&nav, Qt::Key_Escape);
                break;
            case Modo::popToFirst:
                nav.popToFirst();
                break;
        }
        // Read without waiting: the future must already be finished when the click, the key or the
        // pop returns.
        EXPECT_EQ(f.isFinished(), c.chiuso);
        if (c.chiuso) {
            EXPECT_EQ(f.result(), c.risultato);
            EXPECT_EQ(nav.voci(), 1);
        } else {
            EXPECT_EQ(nav.inCima(), s);
            // A card that refuses the veil and Escape still yields to popToFirst(), so the next
            // case starts from the page alone.
            nav.popToFirst();
        }
        eliminaRimandati();
    }
}

TEST_F(SovrapposizioniTest, ADialogTakesTheKeyboardAndTabStaysInside) {
    auto* d = new Dialogo(contenutoConOk());
    nav.apri(d);
    auto* campo = trova<QLineEdit>(d, "campo_dialogo");
    EXPECT_TRUE(campo->hasFocus());
    // The content has two stops, the field and the button, so four presses make the focus wrap
    // around instead of running on into the page.
    for (int i = 0; i < 4; ++i) {
        premi(&nav, Qt::Key_Tab);
        EXPECT_TRUE(d->isAncestorOf(QApplication::focusWidget()));
    }
    // The keys are sent to the navigator, not to the dialog, and still must not end up in the
    // page's field.
    scrivi(&nav, "abc");
    EXPECT_EQ(campoPagina->text(), "");
    // Escape typed in the field still dismisses the dialog.
    campo->setFocus();
    premi(&nav, Qt::Key_Escape);
    EXPECT_EQ(nav.voci(), 1);
}

TEST_F(SovrapposizioniTest, TheDialogCardIsCentredAndTheSheetSitsOnTheBottomEdge) {
    auto* d = new Dialogo(contenutoConOk());
    nav.apri(d);
    const QRect carta = d->carta()->geometry();
    // The middle of 800x600 is (400, 300). One pixel of tolerance is left because QRect::center()
    // rounds to whole pixels.
    EXPECT_NEAR(carta.center().x(), 400, 1);
    EXPECT_NEAR(carta.center().y(), 300, 1);
    EXPECT_GE(carta.width(), 300);
    // Veil over the page, card colour inside, rounded corners.
    EXPECT_EQ(coloreIn(&nav, carta.center()), colori::carta());
    EXPECT_NE(coloreIn(&nav, carta.topLeft()), colori::carta());
    nav.popToFirst();

    auto* f = new FoglioInferiore(contenutoConOk());
    nav.apri(f);
    const QRect foglio = f->carta()->geometry();
    // QRect::bottom() is top + height - 1, so a card resting on the edge of a navigator 600 high
    // gives 599.
    EXPECT_EQ(foglio.bottom(), 599);
    // On an 800 wide navigator the sheet stops at 640 and does not span it.
    EXPECT_EQ(foglio.width(), 640);
    // Top corners rounded, bottom corners square.
    EXPECT_NE(coloreIn(&nav, foglio.topLeft()), colori::carta());
    EXPECT_EQ(coloreIn(&nav, foglio.bottomLeft()), colori::carta());

    // On a phone the sheet takes the whole width.
    nav.resize(400, 800);
    EXPECT_EQ(f->carta()->geometry().width(), 400);
}

TEST_F(SovrapposizioniTest, TheCardFollowsItsContentWhenItGrows) {
    auto* contenuto = new QWidget;
    auto* v = new QVBoxLayout(contenuto);
    v->addWidget(new QLabel("Nome"));
    auto* errore = new QLabel("Obbligatorio");
    // A fixed minimum makes the growth measurable: showing this label must add at least 80 to the
    // card's height.
    errore->setMinimumHeight(80);
    errore->hide();
    v->addWidget(errore);
    auto* d = new Dialogo(contenuto);
    nav.apri(d);
    const int prima = d->carta()->height();
    errore->show();
    // The layout follows the shown label through posted events, so the new height is waited for.
    // The result is not checked here, as the next line judges the height itself.
    attendi([&] { return d->carta()->height() > prima; }, 1000);
    EXPECT_GE(d->carta()->height(), prima + 80);
}

TEST_F(SovrapposizioniTest, ConfirmationAnswersTrueOnlyFromItsFilledButton) {
    struct Caso {
        const char* nome;
        std::function<void(Sovrapposizione*)> azione;
        bool risposta;
    };
    const Caso casi[] = {
        {"Elimina", [](Sovrapposizione* s) { clicca(trovaTesto(s, "Elimina")); }, true},
        {"Annulla", [](Sovrapposizione* s) { clicca(trovaTesto(s, "Annulla")); }, false},
        {"velo",
         [this](Sovrapposizione*) {
             clicca(&nav, {3, 3});
         },
         false},
        {"Esc", [this](Sovrapposizione*) { premi(&nav, Qt::Key_Escape); }, false},
        {"popToFirst", [this](Sovrapposizione*) { nav.popToFirst(); }, false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The function returns just the future, so the dialog is taken from the top of the
        // navigator afterwards.
        QFuture<bool> f = chiediConferma(
            nav, {"Eliminare il tavolo 5?",
                  "Il tavolo sparisce dalla sala. I conti già fatti restano.", "Elimina", true});
        auto* s = qobject_cast<Sovrapposizione*>(nav.inCima());
        ASSERT_NE(s, nullptr);
        // The texts stand whole in one widget each.
        EXPECT_NE(trovaTesto(s, "Eliminare il tavolo 5?"), nullptr);
        EXPECT_NE(trovaTesto(s, "Il tavolo sparisce dalla sala. I conti già fatti restano."),
                  nullptr);
        c.azione(s);
        // A dismissal is an answer too: the veil, Escape and popToFirst() finish the future with
        // false and do not leave it pending.
        ASSERT_TRUE(f.isFinished());
        EXPECT_EQ(f.result(), c.risposta);
        eliminaRimandati();
    }
}

TEST_F(SovrapposizioniTest, TheDestructiveButtonIsRedAndTheOtherAccent) {
    (void)chiediConferma(nav, {"Eliminare?", "", "Elimina", true});
    auto* s = nav.inCima();
    QWidget* elimina = trovaTesto(s, "Elimina");
    // The sample is taken 4 px inside the left edge at half height, away from the rounded corners
    // and from the centred text.
    EXPECT_EQ(coloreIn(elimina, {4, elimina->height() / 2}), colori::errore());
    nav.popToFirst();
    (void)chiediConferma(nav, {"Salvare?", "", "Salva"});
    QWidget* salva = trovaTesto(nav.inCima(), "Salva");
    // The fourth value, true in the first request, is left out here, and the button takes the
    // accent colour.
    EXPECT_EQ(coloreIn(salva, {4, salva->height() / 2}), colori::accento());
}

// A dialog or a sheet opened on a wide window and the window then narrowed
// to a phone's: the card fits again, its buttons whole inside it, and takes
// its width back when the window widens.
TEST_F(SovrapposizioniTest, AnOpenCardFitsTheWindowAgainAfterEveryResize) {
    // Maps the widget into the card's coordinates first, since the buttons lie deeper than the
    // card's direct children and their own geometry refers to another parent.
    const auto dentro = [](QWidget* w, QWidget* carta) {
        const QRect r(w->mapTo(carta, QPoint(0, 0)), w->size());
        return carta->rect().contains(r);
    };
    for (const bool foglio : {false, true}) {
        SCOPED_TRACE(foglio ? "foglio" : "dialogo");
        nav.resize(1280, 720);
        auto* contenuto = new QWidget;
        // A minimum of 380 leaves 20 of the phone's 400 px for everything around the content, so
        // the narrow window puts the card under real pressure.
        contenuto->setMinimumWidth(380);
        auto* riga = new QHBoxLayout(contenuto);
        auto* annulla = new QPushButton("Annulla", contenuto);
        auto* nuovo = new QPushButton("Nuovo conto", contenuto);
        riga->addWidget(annulla);
        riga->addWidget(nuovo);
        Sovrapposizione* s = foglio ? static_cast<Sovrapposizione*>(new FoglioInferiore(contenuto))
                                    : new Dialogo(contenuto);
        nav.apri(s);
        // Pending layout events are run after the opening and after each resize, so the widths
        // read next are the settled ones.
        QCoreApplication::processEvents();
        EXPECT_GE(contenuto->width(), 380);

        nav.resize(400, 800);
        QCoreApplication::processEvents();
        QWidget* carta = s->carta();
        EXPECT_TRUE(nav.rect().contains(carta->geometry())) << carta->geometry().width();
        EXPECT_TRUE(dentro(contenuto, carta));
        EXPECT_TRUE(dentro(annulla, carta));
        EXPECT_TRUE(dentro(nuovo, carta));
        salvaSchermata(&nav, foglio ? "kit_foglio_ridotto_400x800" : "kit_dialogo_ridotto_400x800");

        nav.resize(1280, 720);
        QCoreApplication::processEvents();
        // Whatever width the content gave up in the narrow window must come back, so the limit is
        // the same 380 as at the start.
        EXPECT_GE(contenuto->width(), 380);
        nav.popToFirst();
        eliminaRimandati();
    }
}

// The second tap of a double tap whose first closed a dialog or a sheet ends
// with it, wherever a finger puts it down again: the page's button that lay
// under reaches nothing; a quick tap a control away from the closing one,
// the page's own double tap, and a tap after the interval, are the page's as
// ever.
TEST_F(SovrapposizioniTest, ADoubleTapThatClosesACardStopsThereAndLaterTapsGoThrough) {
    auto* sotto = new QPushButton("Sotto", nav.paginaInCima());
    // The button covers the whole page, so a tap that gets through counts wherever it lands.
    sotto->setGeometry(nav.rect());
    sotto->show();
    int tocchi = 0;
    QObject::connect(sotto, &QPushButton::clicked, sotto, [&] { ++tocchi; });
    struct Caso {
        const char* nome;
        bool foglio;
        Modo modo;
        // Where the second tap lands, from the first.
        QPoint scarto;
        // Clicks the page's button receives from the double tap. The first tap is spent on closing
        // the card, so this is 0 when the second is swallowed and 1 when it goes through.
        int tocchi;
    };
    // Offsets up to 15 px from the closing tap are swallowed, and those of 40 px and more reach
    // the page, so the limit lies between the two.
    const Caso casi[] = {
        {"dialogo, pulsante", false, Modo::pulsante, {}, 0},
        {"dialogo, velo", false, Modo::velo, {}, 0},
        {"foglio, pulsante", true, Modo::pulsante, {}, 0},
        {"dialogo, pulsante, un dito appena mosso", false, Modo::pulsante, {2, -2}, 0},
        {"dialogo, pulsante, 6 px più in là", false, Modo::pulsante, {6, 0}, 0},
        {"dialogo, pulsante, 15 px più in là", false, Modo::pulsante, {15, 0}, 0},
        {"foglio, pulsante, 15 px più in giù", true, Modo::pulsante, {0, 15}, 0},
        {"dialogo, pulsante, poi 40 px più in là", false, Modo::pulsante, {40, 0}, 1},
        {"dialogo, pulsante, poi 300 px più in là", false, Modo::pulsante, {300, 0}, 1},
        {"foglio, pulsante, poi 300 px più in su", true, Modo::pulsante, {0, -300}, 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        tocchi = 0;
        Sovrapposizione* s =
            c.foglio ? static_cast<Sovrapposizione*>(new FoglioInferiore(contenutoConOk()))
                     : new Dialogo(contenutoConOk());
        QFuture<QVariant> f = nav.apri(s);
        // The card must have its final place before the button's centre is mapped, or the first
        // tap would miss "OK".
        assestaGeometria(&nav);
        QWidget* ok = trovaTesto(s, "OK");
        const QPoint dove =
            c.modo == Modo::velo ? QPoint(5, 5) : ok->mapTo(&nav, ok->rect().center());
        // The callback runs between the two taps and checks that the first alone has finished the
        // future.
        doppioTocco(
            &nav, dove, [&] { EXPECT_TRUE(f.isFinished()); }, dove + c.scarto);
        EXPECT_EQ(tocchi, c.tocchi);
        EXPECT_EQ(nav.voci(), 1);
        eliminaRimandati();
        // A single tap on the closing spot works again afterwards. With an offset of 15 px the
        // count goes from 0 to 1, with 300 px from 1 to 2.
        clicca(&nav, dove);
        EXPECT_EQ(tocchi, c.tocchi + 1);
    }

    // A card closed from outside, not by a tap: the page's double tap is its own.
    tocchi = 0;
    // The card is opened, closed and deleted between the two taps. Neither tap closed it, so both
    // belong to the page and the count is 2.
    doppioTocco(&nav, {5, 5}, [&] {
        nav.apri(new Dialogo(contenutoConOk()));
        nav.popToFirst();
        eliminaRimandati();
    });
    EXPECT_EQ(tocchi, 2);
}

// A second tap taken under a closed card changes nothing there: the field
// that lay under "OK" does not take the keyboard focus from where it was. A
// tap a control away is the field's own.
TEST_F(SovrapposizioniTest, ATakenSecondTapLeavesTheFocusWhereItWas) {
    auto* sotto = new QLineEdit(nav.paginaInCima());
    sotto->setObjectName("campo_sotto");
    sotto->setGeometry(nav.rect());
    sotto->show();
    struct Caso {
        const char* nome;
        QPoint scarto;
        // True when the second tap is the field's own, which then takes the focus.
        bool suo;
    };
    const Caso casi[] = {
        {"6 px più in là", {6, 0}, false},
        {"15 px più in giù", {0, 15}, false},
        {"40 px più in là", {40, 0}, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Each round starts from the same focus, whatever the one before left.
        campoPagina->setFocus();
        auto* s = new Dialogo(contenutoConOk());
        QFuture<QVariant> f = nav.apri(s);
        assestaGeometria(&nav);
        QWidget* ok = trovaTesto(s, "OK");
        const QPoint dove = ok->mapTo(&nav, ok->rect().center());
        // The focus as it stands once the dialog has closed and before the second tap; the test
        // compares against it without assuming which widget it is.
        QPointer<QWidget> prima;
        doppioTocco(
            &nav, dove,
            [&] {
                EXPECT_TRUE(f.isFinished());
                prima = QApplication::focusWidget();
            },
            dove + c.scarto);
        // If the focus were already in the covering field at that moment, finding it unchanged
        // afterwards would prove nothing.
        EXPECT_NE(prima, sotto);
        if (c.suo) {
            EXPECT_EQ(QApplication::focusWidget(), sotto);
        } else {
            EXPECT_EQ(QApplication::focusWidget(), prima);
        }
        eliminaRimandati();
    }
}
