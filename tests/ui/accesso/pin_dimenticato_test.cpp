/*
 * Drives the forgotten-PIN dialog as a user would, with taps and typed keys, and checks what it
 * shows and what PIN the operators end up with. The fixture opens the dialog from the access
 * screen and works out the right reply from the request on show and the test key. Wrong replies
 * are counted and the third replaces the request. A right one leads to a new PIN at once, to a
 * list of managers or to a plain message, depending on how many active managers there are. The
 * helpers read the dialogo pointer, so the dialog must be opened before they are used.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "accesso/accesso_fixture.h"
#include "screens/accesso/mostra_pin.h"
#include "screens/accesso/pin_dimenticato.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

// The forgotten-PIN dialog opened from the access screen's link, with the
// tests' own key.
class PinDimenticatoTest : public ProvaAccesso {
protected:
    _PinDimenticato* apriDialogo() {
        // The screen is opened just once, so a test can create its operators first and they are
        // there when the link is looked for. A null result means the link or the dialog was not
        // found.
        if (!schermo) apri();
        attendi([&] { return trovaTesto(schermo, "PIN dimenticato?") != nullptr; });
        if (!tocca("PIN dimenticato?")) return nullptr;
        dialogo = trova<_PinDimenticato>(nav.get(), "pin_dimenticato");
        return dialogo;
    }
    // Worked out afresh from the request the dialog holds now. Once the request changes this gives
    // another reply, so a test that needs the old one has to keep it beforehand.
    QString risposta() const { return Sblocco::codice(dialogo->richiesta(), kChiaveProva); }
    // The keys go to the navigator, not to the field, so the field must have the focus first.
    // Clearing it keeps an earlier try from being joined to the new one.
    void rispondi(const QString& testo) {
        auto* campo = trova<QLineEdit>(dialogo, "codice_sblocco");
        campo->setFocus();
        campo->clear();
        scrivi(nav.get(), testo);
        premi(nav.get(), Qt::Key_Return);
    }
    // A hidden label counts as no message, so text left in it from before cannot satisfy a check.
    QString messaggio() const {
        auto* m = trova<QLabel>(dialogo, "messaggio");
        return m && m->isVisible() ? m->text() : QString();
    }
    Sovrapposizione* inCima() const { return qobject_cast<Sovrapposizione*>(nav->inCima()); }
    // The cast in inCima() gives null while the top entry is not an overlay, so that is tested
    // before the name on every poll.
    bool apertoIlPin() {
        return attendi([&] { return inCima() && inCima()->objectName() == "mostra_pin"; });
    }
    void toccaFuori(QPoint dove) { cliccaFinestra(nav.get(), dove); }

    // Set by apriDialogo(), or by the test itself when it opens the dialog without the access
    // screen.
    _PinDimenticato* dialogo = nullptr;
};

TEST_F(PinDimenticatoTest, WrongRepliesThenANewRequestAfterTheThird) {
    operatore("Anna", 2580, true);
    operatore("Bruno", 3691);
    ASSERT_NE(apriDialogo(), nullptr);
    const QString richiesta = dialogo->richiesta();
    EXPECT_EQ(richiesta.size(), 6);
    ASSERT_NE(trovaTesto(dialogo, Sblocco::leggibile(richiesta)), nullptr);
    EXPECT_TRUE(trova(dialogo, "codice_sblocco")->hasFocus());
    const QString vecchia = risposta();
    // The right reply depends on the request, so a fixed wrong one could be right by chance. If
    // the right reply is 000000, then 111111 is typed instead.
    const QString sbagliata = vecchia == "000000" ? "111111" : "000000";

    rispondi(sbagliata);
    EXPECT_EQ(messaggio(), "Codice di sblocco non valido.");
    EXPECT_EQ(trova<QLineEdit>(dialogo, "codice_sblocco")->text(), "");
    rispondi(sbagliata);
    EXPECT_EQ(dialogo->errori(), 2);
    EXPECT_EQ(dialogo->richiesta(), richiesta);
    rispondi(sbagliata);
    EXPECT_EQ(messaggio(),
              "Codice sbagliato tre volte: il codice richiesta è cambiato, rileggilo "
              "all'assistenza.");
    // The count goes 1, 2 and back to 0 with the new request, so the user gets three fresh tries.
    EXPECT_EQ(dialogo->errori(), 0);
    EXPECT_NE(dialogo->richiesta(), richiesta);
    EXPECT_NE(trovaTesto(dialogo, Sblocco::leggibile(dialogo->richiesta())), nullptr);
    salvaSchermata(nav.get(), "accesso_pin_dimenticato_1280x720");

    // The reply to the old request no longer opens it.
    if (vecchia != risposta()) {
        // Tried only when the two replies differ: if both requests happened to give the same
        // reply, the old one would rightly unlock.
        rispondi(vecchia);
        EXPECT_FALSE(dialogo->sbloccato());
        EXPECT_EQ(messaggio(), "Codice di sblocco non valido.");
    }
}

TEST_F(PinDimenticatoTest, OneManagerGetsTheirOwnNewPinAndTheOldOneStops) {
    const qint64 anna = operatore("Anna", 2580, true);
    // Bruno is not a manager, so Anna is the only candidate and the dialog goes straight to her
    // PIN without a list.
    operatore("Bruno", 3691);
    ASSERT_NE(apriDialogo(), nullptr);
    // Two wrong first: still unlocks, typed with a blank and a dash.
    rispondi("999999" == risposta() ? "888888" : "999999");
    rispondi("999999" == risposta() ? "888888" : "999999");
    // The next PIN drawn will be 7412. It must be set before the right reply, because with one
    // manager that reply already makes the PIN.
    random->script({7412});
    const QString r = risposta();
    // A reply of 123456 would be typed as "123 - 456".
    rispondi(r.left(3) + " - " + r.mid(3));
    ASSERT_TRUE(apertoIlPin());
    EXPECT_NE(trovaTesto(nav.get(), "Il tuo PIN"), nullptr);
    EXPECT_NE(trovaTesto(nav.get(), "7 4 1 2"), nullptr);
    salvaSchermata(nav.get(), "accesso_mostra_pin_1280x720");

    // Neither a tap outside nor Escape closes the PIN, nor the dialog under it.
    toccaFuori({3, 3});
    premi(nav.get(), Qt::Key_Escape);
    EXPECT_EQ(inCima()->objectName(), "mostra_pin");

    ASSERT_TRUE(tocca("Fatto"));
    // One entry left means that the PIN overlay and the dialog beneath it are both gone and only
    // the page remains.
    ASSERT_TRUE(attendi([&] { return nav->voci() == 1; }));
    EXPECT_FALSE(await(operatori().daPin("2580")));
    const std::optional<Operatore> nuovo = await(operatori().daPin("7412"));
    ASSERT_TRUE(nuovo);
    EXPECT_EQ(nuovo->id, anna);
    // Nobody was logged in by it.
    EXPECT_TRUE(sessione().daFermare());
}

TEST_F(PinDimenticatoTest, SeveralManagersChooseFromTheListAndTheScrimWaits) {
    operatore("Anna", 2580, true);
    const qint64 bruno = operatore("Bruno", 3691, true);
    operatore("Carla", 4702);
    ASSERT_NE(apriDialogo(), nullptr);
    rispondi(risposta());
    ASSERT_TRUE(attendi(
        [&] { return trovaTesto(dialogo, "Sbloccato. A quale responsabile do un PIN nuovo?"); }));
    EXPECT_NE(trovaTesto(dialogo, "Anna"), nullptr);
    EXPECT_EQ(trovaTesto(dialogo, "Carla"), nullptr);
    EXPECT_FALSE(trovaTesto(dialogo, "Sblocca")->isVisible());
    salvaSchermata(nav.get(), "accesso_pin_dimenticato_elenco_1280x720");

    // Once the reply was right a tap outside or Escape leaves it open.
    toccaFuori({3, 3});
    premi(nav.get(), Qt::Key_Escape);
    EXPECT_EQ(inCima(), Sovrapposizione::di(dialogo));

    // Set only now because with two managers the right reply just shows the list; the PIN is drawn
    // when a name is tapped.
    random->script({8529});
    ASSERT_TRUE(tocca("Bruno", dialogo));
    ASSERT_TRUE(apertoIlPin());
    EXPECT_NE(trovaTesto(nav.get(), "PIN di Bruno"), nullptr);
    EXPECT_NE(trovaTesto(nav.get(),
                         "Comunicalo a Bruno: non si potrà più rivedere. Se lo dimentica, dalla "
                         "sua scheda gli dai un PIN nuovo."),
              nullptr);
    ASSERT_TRUE(tocca("Fatto"));
    ASSERT_TRUE(attendi([&] { return nav->voci() == 1; }));
    EXPECT_EQ(await(operatori().daPin("8529"))->id, bruno);
}

TEST_F(PinDimenticatoTest, NoActiveManagerLeavesOnlyCancel) {
    // Reached with no active operator at all; the dialog itself is the same.
    attendiFuturo(sessione().carica());
    nav = std::make_unique<Navigatore>();
    nav->resize(400, 800);
    // The blank page is the entry under the dialog, which is why voci() must be 1 again after
    // "Annulla".
    nav->push(new QWidget);
    ASSERT_TRUE(mostra(nav.get()));
    _PinDimenticato::apri(*nav, operatori(), kChiaveProva, random);
    dialogo = trova<_PinDimenticato>(nav.get(), "pin_dimenticato");
    ASSERT_NE(dialogo, nullptr);
    rispondi(risposta());
    ASSERT_TRUE(attendi([&] { return messaggio() == "Non ci sono responsabili attivi."; }));
    EXPECT_NE(trovaTesto(dialogo, "Annulla"), nullptr);
    EXPECT_FALSE(trovaTesto(dialogo, "Sblocca")->isVisible());
    salvaSchermata(nav.get(), "accesso_pin_dimenticato_nessuno_400x800");
    ASSERT_TRUE(tocca("Annulla"));
    EXPECT_EQ(nav->voci(), 1);
}

TEST_F(PinDimenticatoTest, BeforeTheRightReplyATapOutsideCloses) {
    operatore("Anna", 2580, true);
    operatore("Bruno", 3691);
    ASSERT_NE(apriDialogo(), nullptr);
    // The point is in the window's corner, clear of the dialog's box, so the tap lands on the
    // scrim.
    toccaFuori({3, 3});
    EXPECT_EQ(nav->voci(), 1);
}
