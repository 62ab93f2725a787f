/*
 * Drives a four-digit PIN pad by taps and keys and checks how it reacts to each outcome of the
 * check. The fourth digit makes the pad call a function that returns a future; the tests hold the
 * promise behind it, so they choose when the check ends and whether it accepts, refuses or fails.
 * Results are read from the pad's accessors and from the pixels of its dots. Keys the pad does not
 * take end up in the page around it, which records them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <stdexcept>

#include "harness/schermo.h"
#include "screens/accesso/tastierino_pin.h"
#include "ui/colori_kit.h"
#include "ui/theme.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// The page around the pad: it records the keys the pad passes on.
class Ospite : public QWidget {
public:
    QList<int> tasti;

protected:
    // Qt offers a key to the parent when the focused child ignores it, so an entry here means the
    // pad let the key through.
    void keyPressEvent(QKeyEvent* event) override {
        tasti.append(event->key());
        event->accept();
    }
};

// A check the test answers by hand; it records every PIN it was given.
struct VerificaFinta {
    QStringList chiamate;
    // Replaced at each call, so an answer goes to the latest check. It is null until the first
    // call, so rispondi and fallisci need a check to have started.
    std::shared_ptr<QPromise<bool>> promessa;

    QFuture<bool> operator()(const QString& pin) {
        chiamate.append(pin);
        promessa = std::make_shared<QPromise<bool>>();
        // Started but not finished: the future stays pending, and the pad with it, until the test
        // answers.
        promessa->start();
        return promessa->future();
    }
    void rispondi(bool esito) {
        promessa->addResult(esito);
        promessa->finish();
    }
    void fallisci() {
        // The exception is kept in the future and thrown again to whoever reads the result; finish
        // is still needed to end the wait.
        promessa->setException(std::make_exception_ptr(std::runtime_error("disco pieno")));
        promessa->finish();
    }
};

class TastierinoTest : public ProvaSchermo {
protected:
    void SetUp() override {
        ProvaSchermo::SetUp();
        ospite.resize(400, 600);
        // The layout installs itself on ospite, which owns it; crea later reaches it through
        // layout().
        new QVBoxLayout(&ospite);
    }

    // Builds the pad in the page and shows it, focused.
    TastierinoPin* crea(ParametriTastierino p = {}) {
        // A test that sets only another parameter, such as fermo or errore, still gets the
        // recording check.
        if (!p.verifica) p.verifica = [this](const QString& pin) { return verifica(pin); };
        pad = new TastierinoPin(std::move(p), &ospite);
        ospite.layout()->addWidget(pad);
        pad->show();
        EXPECT_TRUE(mostra(&ospite));
        EXPECT_TRUE(pad->hasFocus());
        return pad;
    }
    void tocca(const QString& tasti) {
        // '<' stands for the backspace key, found by the name "Cancella"; a digit is the name of
        // its own key.
        for (const QChar c : tasti) clicca(trova(pad, c == u'<' ? "Cancella" : QString(c)));
    }
    void rispondi(bool esito) {
        verifica.rispondi(esito);
        // The answer reaches the pad through the event loop, so its new state can be read only
        // after this wait.
        ASSERT_TRUE(attendi([&] { return !pad->inVerifica(); }));
    }
    // Which dots are filled, read from the pixels at their centres.
    QString puntiPieni() {
        const QImage immagine = pad->grab().toImage();
        QString pieni;
        for (int i = 0; i < TastierinoPin::cifre; ++i) {
            const QColor c = immagine.pixelColor(pad->punto(i).center());
            // P is a dot filled in the palette's main colour, R one in the error colour and '.'
            // anything else: three digits give "PPP.".
            pieni += c == QColor::fromRgba(C.petrolio) ? 'P' : c == colori::errore() ? 'R' : '.';
        }
        return pieni;
    }
    QColor bordo(int i) {
        const QRect r = pad->punto(i);
        // One pixel in from the left edge at mid height, which falls on the rim and not on the
        // filling.
        return coloreIn(pad, QPoint(r.left() + 1, r.center().y()));
    }

    Ospite ospite;
    VerificaFinta verifica;
    // A child of ospite and deleted with it, unless the test deletes it earlier.
    TastierinoPin* pad = nullptr;
};

}  // namespace

TEST_F(TastierinoTest, KeysAndBackspaceFromTapsAndTheKeyboard) {
    crea();
    EXPECT_EQ(puntiPieni(), "....");
    EXPECT_EQ(trova(pad, "Cancella")->accessibleName(), "Cancella");

    tocca("<");  // nothing to remove
    tocca("123");
    EXPECT_EQ(pad->pin(), "123");
    EXPECT_EQ(puntiPieni(), "PPP.");
    tocca("<<");
    EXPECT_EQ(pad->pin(), "1");

    // The keyboard: a digit, a numeric keypad digit, Backspace.
    scrivi(&ospite, "7");
    // Sent to the window, so it takes the usual route to the focused pad; with the "1" left from
    // the taps, 7 and 4 make "174".
    QTest::keyClick(ospite.windowHandle(), Qt::Key_4, Qt::KeypadModifier);
    EXPECT_EQ(pad->pin(), "174");
    premi(&ospite, Qt::Key_Backspace);
    EXPECT_EQ(pad->pin(), "17");

    // A held key counts once: its repeats are dropped.
    QKeyEvent ripetuto(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, "9", true);
    // The last argument of the event marks it as an auto-repeat.
    QApplication::sendEvent(pad, &ripetuto);
    EXPECT_EQ(pad->pin(), "17");
    EXPECT_TRUE(verifica.chiamate.isEmpty());
    // Even the dropped repeat was consumed by the pad and did not travel on to the page.
    EXPECT_TRUE(ospite.tasti.isEmpty());
}

TEST_F(TastierinoTest, OtherKeysGoOnToThePage) {
    crea();
    scrivi(&ospite, "a");
    premi(&ospite, Qt::Key_Return);
    premi(&ospite, Qt::Key_Escape);
    EXPECT_EQ(ospite.tasti, (QList<int>{Qt::Key_A, Qt::Key_Return, Qt::Key_Escape}));
    EXPECT_EQ(pad->pin(), "");
}

TEST_F(TastierinoTest, TheFourthDigitChecksOnceAndKeysDuringTheCheckAreLost) {
    crea();
    tocca("12");
    scrivi(&ospite, "34");
    ASSERT_EQ(verifica.chiamate, QStringList{"1234"});
    EXPECT_TRUE(pad->inVerifica());

    tocca("5<");
    scrivi(&ospite, "6");
    premi(&ospite, Qt::Key_Backspace);
    EXPECT_EQ(pad->pin(), "1234");
    EXPECT_EQ(verifica.chiamate.size(), 1);

    rispondi(false);
    EXPECT_EQ(pad->pin(), "");
    EXPECT_TRUE(pad->errato());
    EXPECT_EQ(pad->messaggio(), "PIN non valido, riprova");
    EXPECT_EQ(trovaTesto(pad, "PIN non valido, riprova"), trova(pad, "messaggio_pin"));
    // Empty, and red: the rims are in the error colour.
    EXPECT_EQ(puntiPieni(), "....");
    EXPECT_EQ(bordo(0), colori::errore());

    // "⌫" keeps the failed state; a digit clears it and the message.
    tocca("<");
    EXPECT_TRUE(pad->errato());
    tocca("9");
    EXPECT_FALSE(pad->errato());
    EXPECT_EQ(pad->messaggio(), "");
    EXPECT_EQ(puntiPieni(), "P...");
}

TEST_F(TastierinoTest, AfterASuccessTheDotsStayFullAndFurtherDigitsAreIgnored) {
    crea();
    QSignalSpy accettato(pad, &TastierinoPin::accettato);
    tocca("4821");
    rispondi(true);
    EXPECT_EQ(accettato.count(), 1);
    EXPECT_EQ(pad->pin(), "4821");
    EXPECT_EQ(puntiPieni(), "PPPP");
    tocca("5");
    EXPECT_EQ(pad->pin(), "4821");
    EXPECT_EQ(verifica.chiamate.size(), 1);
}

TEST_F(TastierinoTest, TheOwnersErrorTextReplacesTheDefault) {
    int tentativi = 0;
    crea({.errore = [&] {
        return std::optional<QString>(QString("PIN sbagliato: riprova (%1 di 5)").arg(tentativi));
    }});
    tocca("1111");
    // Raised only after the fourth digit, so the "1 di 5" below proves that the text is asked for
    // once the check has ended.
    tentativi = 1;
    rispondi(false);
    EXPECT_EQ(pad->messaggio(), "PIN sbagliato: riprova (1 di 5)");
}

TEST_F(TastierinoTest, ACheckFailingWithAnErrorLeavesThePadUsable) {
    crea();
    tocca("1234");
    verifica.fallisci();
    ASSERT_TRUE(attendi([&] { return !pad->inVerifica(); }));
    EXPECT_TRUE(pad->errato());
    EXPECT_EQ(pad->pin(), "");
    EXPECT_EQ(pad->messaggio(), "PIN non valido, riprova");
    tocca("5678");
    EXPECT_EQ(verifica.chiamate, (QStringList{"1234", "5678"}));

    // A check that throws instead of answering a future does the same.
    rispondi(false);
    delete pad;
    bool lanciata = false;
    crea({.verifica = [&](const QString&) -> QFuture<bool> {
        lanciata = true;
        throw std::runtime_error("nessun database");
    }});
    tocca("1234");
    EXPECT_TRUE(lanciata);
    // No wait here: there is no future to wait for, so the failure must be in place as soon as the
    // fourth tap returns.
    EXPECT_FALSE(pad->inVerifica());
    EXPECT_TRUE(pad->errato());
}

TEST_F(TastierinoTest, ALockOutRefusesEveryKeyAndItsEndClearsTheFailure) {
    std::optional<QString> fermo;
    crea({.fermo = [&] { return fermo; }});
    tocca("1234");
    rispondi(false);
    ASSERT_TRUE(pad->errato());

    fermo = "Troppi PIN sbagliati: riprova tra 60 secondi";
    // aggiorna has not been called yet, so the pad must ask fermo by itself when a key comes.
    tocca("12");
    scrivi(&ospite, "34");
    EXPECT_EQ(pad->pin(), "");
    EXPECT_EQ(verifica.chiamate.size(), 1);
    // The lock-out text takes the place of the error message.
    EXPECT_EQ(pad->messaggio(), "Troppi PIN sbagliati: riprova tra 60 secondi");

    fermo = "Troppi PIN sbagliati: riprova tra 59 secondi";
    // Changing the variable notifies nobody; this call makes the pad read the text again.
    pad->aggiorna();
    EXPECT_EQ(pad->messaggio(), "Troppi PIN sbagliati: riprova tra 59 secondi");

    fermo.reset();
    pad->aggiorna();
    EXPECT_FALSE(pad->errato());
    EXPECT_EQ(pad->messaggio(), "");
    // The rim leaves the error colour although no digit was typed.
    EXPECT_EQ(bordo(0), QColor::fromRgba(C.petrolio));
    tocca("1");
    EXPECT_EQ(pad->pin(), "1");
}

TEST_F(TastierinoTest, ACheckEndingAfterThePadClosedChangesNothing) {
    crea();
    tocca("1234");
    delete pad;
    pad = nullptr;
    verifica.rispondi(false);
    eliminaRimandati();
    // There is nothing left to compare: getting here without a crash is the result.
    SUCCEED();
}
