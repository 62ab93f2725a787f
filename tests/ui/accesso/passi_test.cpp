#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <chrono>
#include <cmath>
#include <functional>

#include "accesso/accesso_fixture.h"
#include "screens/accesso/tastierino_pin.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;
using Passo = AccessoScreen::_Passo;
using namespace std::chrono_literals;

// Which step the screen opens on, from what the session remembers.
class PassiAccesso : public ProvaAccesso {
protected:
    void SetUp() override {
        ProvaAccesso::SetUp();
        anna = operatore("Anna", 2580, true);
        bruno = operatore("Bruno", 3691);
        attendiFuturo(sessione().carica());
    }
    // Logs in and locks as the idle lock does.
    void bloccaDopo(qint64 id, const QString& pin) {
        ASSERT_TRUE(attendiFuturo(sessione().entraCome(id, pin)));
        sessione().blocca();
    }
    bool apertoSu(Passo passo) {
        return attendi([&] { return schermo->passo() == passo; });
    }
    // Opens the screen on Bruno's PIN pad, once it holds the keys.
    TastierinoPin* padDiBruno() {
        apri();
        if (!attendi([&] { return trovaTesto(schermo, "Bruno") != nullptr; }) || !tocca("Bruno") ||
            !apertoSu(Passo::pin)) {
            return nullptr;
        }
        auto* pad = trova<TastierinoPin>(schermo, "tastierino_pin");
        if (pad == nullptr || !attendi([&] { return pad->hasFocus(); })) return nullptr;
        return pad;
    }

    qint64 anna = 0;
    qint64 bruno = 0;
};

TEST_F(PassiAccesso, AfterAnIdleLockTheSameOperatorWithTheAmberNote) {
    bloccaDopo(bruno, "3691");
    apri();
    ASSERT_TRUE(apertoSu(Passo::pin));
    EXPECT_EQ(schermo->scelto()->id, bruno);
    EXPECT_TRUE(schermo->ripresa());
    EXPECT_NE(trovaTesto(schermo, "App bloccata: il tuo lavoro è rimasto dov'era."), nullptr);
    salvaSchermata(nav.get(), "accesso_pin_ripresa_1280x720");

    // "Not me" forgets the locked operator and the note does not come back.
    ASSERT_TRUE(tocca("Non sei tu?"));
    ASSERT_TRUE(apertoSu(Passo::nomi));
    EXPECT_FALSE(sessione().bloccato());
    eliminaRimandati();
    ASSERT_TRUE(tocca("Bruno"));
    ASSERT_TRUE(apertoSu(Passo::pin));
    EXPECT_FALSE(schermo->ripresa());
    EXPECT_EQ(trovaTesto(schermo, "App bloccata: il tuo lavoro è rimasto dov'era."), nullptr);
}

TEST_F(PassiAccesso, OneActiveOperatorOpensOnTheirPinWithoutNotMe) {
    eseguiSql(s().db(), "UPDATE operatori SET attivo = 0 WHERE nome = 'Bruno'");
    apri();
    ASSERT_TRUE(apertoSu(Passo::pin));
    EXPECT_EQ(schermo->scelto()->id, anna);
    EXPECT_FALSE(schermo->ripresa());
    EXPECT_EQ(trovaTesto(schermo, "Non sei tu?"), nullptr);
    EXPECT_NE(trovaTesto(schermo, "PIN dimenticato?"), nullptr);
}

TEST_F(PassiAccesso, TheNameGridWhenNobodyIsRemembered) {
    struct Caso {
        const char* nome;
        bool disattivaBruno;  // after the lock: the remembered one is gone
        bool altro;           // a third operator, so no single one is left
    } const casi[] = {
        {"cambia operatore", false, false},
        {"bloccato poi disattivato", true, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.altro) operatore("Carla", 4702);
        if (c.disattivaBruno) {
            bloccaDopo(bruno, "3691");
            eseguiSql(s().db(), "UPDATE operatori SET attivo = 0 WHERE nome = 'Bruno'");
        } else {
            ASSERT_TRUE(attendiFuturo(sessione().entraCome(bruno, "3691")));
            sessione().esci();
        }
        apri();
        // Both readings done and the grid filled with the active ones only.
        ASSERT_TRUE(attendi([&] { return trovaTesto(schermo, "Anna") != nullptr; }));
        EXPECT_EQ(schermo->passo(), Passo::nomi);
        EXPECT_EQ(trovaTesto(schermo, "Bruno") != nullptr, !c.disattivaBruno);
        nav.reset();
        eliminaRimandati();
    }
}

TEST_F(PassiAccesso, TheGridFollowsTheOperatorsAndATapAsksThatPin) {
    apri();
    ASSERT_TRUE(attendi([&] { return trovaTesto(schermo, "Bruno") != nullptr; }));
    operatore("Carla", 4702);
    // Found once the grid has laid the new tile out.
    ASSERT_TRUE(attendi([&] {
        QWidget* t = trovaTesto(schermo, "Carla");
        return t != nullptr && std::abs(t->height() - t->width() / 1.2) <= 2;
    }));
    auto* tessera = trovaTesto(schermo, "Carla");
    EXPECT_GE(tessera->width(), tessera->height());
    EXPECT_NEAR(tessera->height(), tessera->width() / 1.2, 2);
    EXPECT_EQ(tessera->accessibleDescription(), "Operatore");
    EXPECT_EQ(trovaTesto(schermo, "Anna")->accessibleDescription(), "Responsabile");
    clicca(tessera);
    ASSERT_TRUE(apertoSu(Passo::pin));
    EXPECT_EQ(schermo->scelto()->nome, "Carla");
    EXPECT_NE(trovaTesto(schermo, "Non sei tu?"), nullptr);
}

// Wrong PINs show the session's count; the fifth starts the one-minute
// lock-out, whose seconds the clock counts down and during which keys do
// nothing; afterwards the right PIN logs in.
TEST_F(PassiAccesso, WrongPinsCountThenTheLockOutCountsDown) {
    TastierinoPin* pad = padDiBruno();
    ASSERT_NE(pad, nullptr);
    // Anna's PIN is wrong for Bruno too.
    const QString sbagliati[] = {"0000", "2580", "1111", "9999"};
    for (int i = 0; i < 4; ++i) {
        scrivi(nav.get(), sbagliati[i]);
        ASSERT_TRUE(attendi([&] { return !pad->inVerifica() && pad->errato(); }));
        EXPECT_EQ(pad->messaggio(), QString("PIN sbagliato: riprova (%1 di 5)").arg(i + 1));
    }
    salvaSchermata(nav.get(), "accesso_pin_sbagliato_1280x720");
    scrivi(nav.get(), "4444");
    ASSERT_TRUE(attendi([&] { return sessione().secondiFermo() > 0; }));
    // A moment later, as on a real clock: a whole minute left reads 60.
    orologio->advance(1ms);
    schermo->tic();
    EXPECT_EQ(pad->messaggio().toStdString(), "Troppi PIN sbagliati: riprova tra 60 secondi");
    salvaSchermata(nav.get(), "accesso_pin_fermo_1280x720");

    orologio->advance(20s);
    schermo->tic();
    EXPECT_EQ(pad->messaggio().toStdString(), "Troppi PIN sbagliati: riprova tra 40 secondi");
    scrivi(nav.get(), "36");
    EXPECT_EQ(pad->pin(), "");

    orologio->advance(41s);
    schermo->tic();
    EXPECT_FALSE(pad->messaggio().startsWith("Troppi"));
    scrivi(nav.get(), "3691");
    ASSERT_TRUE(attendi([&] { return !sessione().daFermare(); }));
    EXPECT_EQ(sessione().operatore()->id, bruno);
}

// Back on the PIN pad goes back to the names, as "Non sei tu?" does: the Back
// key, and the mouse's back button wherever it is pressed. The one operator
// left, with no "Non sei tu?", stays on their PIN.
TEST_F(PassiAccesso, BackOnThePinPadGoesBackToTheNames) {
    quint64 tempo = 1000;
    const std::pair<const char*, std::function<void()>> gesti[] = {
        {"Back", [&] { premi(nav.get(), Qt::Key_Back); }},
        {"pulsante indietro sul tastierino",
         [&] {
             auto* pad = trova<TastierinoPin>(schermo, "tastierino_pin");
             premiIndietro(nav.get(), pad->mapTo(nav.get(), pad->rect().center()), tempo++);
         }},
        {"pulsante indietro a lato", [&] { premiIndietro(nav.get(), QPoint(8, 8), tempo++); }},
    };
    for (const auto& [nome, gesto] : gesti) {
        SCOPED_TRACE(nome);
        ASSERT_NE(padDiBruno(), nullptr);
        gesto();
        ASSERT_TRUE(apertoSu(Passo::nomi));
        EXPECT_FALSE(schermo->scelto().has_value());
        EXPECT_TRUE(attendi([&] { return trovaTesto(schermo, "Bruno") != nullptr; }));
        nav.reset();
        eliminaRimandati();
    }

    eseguiSql(s().db(), "UPDATE operatori SET attivo = 0 WHERE nome = 'Bruno'");
    apri();
    ASSERT_TRUE(apertoSu(Passo::pin));
    premi(nav.get(), Qt::Key_Back);
    premiIndietro(nav.get(), QPoint(8, 8), tempo++);
    eliminaRimandati();
    EXPECT_EQ(schermo->passo(), Passo::pin);
    EXPECT_EQ(schermo->scelto()->id, anna);
}

// A keypad on a USB numeric pad: after the forgotten-PIN dialog goes, however
// it goes, the digits typed reach the PIN pad again.
TEST_F(PassiAccesso, ThePadTakesTheKeysBackWhenADialogAboveItCloses) {
    TastierinoPin* pad = padDiBruno();
    ASSERT_NE(pad, nullptr);

    const std::function<void()> chiusure[] = {
        [&] { ASSERT_TRUE(tocca("Annulla", nav->inCima())); },
        [&] { premi(nav.get(), Qt::Key_Escape); },
        [&] {
            cliccaFinestra(nav.get(), {4, 4});
        },
    };
    for (const auto& chiudi : chiusure) {
        ASSERT_TRUE(tocca("PIN dimenticato?"));
        ASSERT_EQ(nav->voci(), 2);
        chiudi();
        ASSERT_TRUE(attendi([&] { return nav->voci() == 1; }));
        eliminaRimandati();
        EXPECT_TRUE(pad->hasFocus());
        scrivi(nav.get(), "36");
        EXPECT_EQ(pad->pin(), "36");
        premi(nav.get(), Qt::Key_Backspace);
        premi(nav.get(), Qt::Key_Backspace);
        EXPECT_EQ(pad->pin(), "");
    }
}

// A PIN typed on a keyboard right after the tap on the tile is taken wherever
// the focus went (the page, or nothing when the window was not yet active);
// while a dialog lies above the pad, what is typed is the dialog's.
TEST_F(PassiAccesso, AfterATapOnTheTileTheTypedPinIsTaken) {
    const struct {
        const char* nome;
        std::function<void()> sposta;
    } casi[] = {
        {"as the tap left it", [] {}},
        {"on the page", [&] { schermo->setFocus(); }},
        {"nowhere",
         [] {
             if (QWidget* fuoco = QApplication::focusWidget()) fuoco->clearFocus();
         }},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        apri();
        ASSERT_TRUE(attendi([&] { return trovaTesto(schermo, "Bruno") != nullptr; }));
        ASSERT_TRUE(tocca("Bruno"));
        ASSERT_TRUE(apertoSu(Passo::pin));
        caso.sposta();
        QWidget* fuoco = QApplication::focusWidget();
        QTest::keyClicks(fuoco != nullptr ? fuoco : nav.get(), "3691");
        ASSERT_TRUE(attendi([&] { return sessione().operatore().has_value(); }));
        EXPECT_EQ(sessione().operatore()->id, bruno);
        sessione().esci();
    }

    TastierinoPin* pad = padDiBruno();
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(tocca("PIN dimenticato?"));
    ASSERT_EQ(nav->voci(), 2);
    QWidget* fuoco = QApplication::focusWidget();
    QTest::keyClicks(fuoco != nullptr ? fuoco : nav.get(), "36");
    EXPECT_EQ(pad->pin(), "");
}
