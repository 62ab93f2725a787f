/*
 * Opens the settings page and works the card that holds a lunch and a dinner price for each
 * weekday, checking both what the cells show and what the database holds. Rows are seeded with
 * plain SQL before the page opens, because the card does not hear of such writes. A tap then
 * either stores at once or opens a price or time dialog. After it a test waits for the database,
 * then for the card to follow, and reads the week back through the repository. The steps within a
 * test build on the rows left by the earlier ones.
 */
#include <gtest/gtest.h>

#include <QLineEdit>

#include "impostazioni/impostazioni_fixture.h"
#include "screens/impostazioni/coperto.h"
#include "ui/barra_avvisi.h"
#include "ui/consegna.h"
#include "ui/interruttore.h"
#include "ui/scegli_data.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

class CopertoTest : public ImpostazioniFixture {
protected:
    // Opens the page anew and returns its card once loaded. The wait is needed here because apri()
    // waits for other cards, not for this one. The pointer belongs to that page, so after
    // popToFirst() it must be fetched again.
    _Coperto* card() {
        apri();
        auto* c = schermo->findChild<_Coperto*>();
        EXPECT_TRUE(attendi([&] { return c->caricato(); }));
        eliminaRimandati();
        return c;
    }
    // Waits until a price dialog is both created and shown. The outcome of the wait is not
    // checked: on a timeout the caller gets what the last search found, possibly null. The search
    // takes the first dialog under the navigator, so an earlier one has to be gone before this is
    // called.
    _PrezzoCoperto* dialogo() {
        _PrezzoCoperto* d = nullptr;
        attendi([&] {
            d = nav().findChild<_PrezzoCoperto*>();
            return d != nullptr && d->isVisible();
        });
        return d;
    }
    // Pending deletions run first, since a dialog that is closed but not yet deleted would still
    // be found as a child and count as open.
    bool chiuso() {
        eliminaRimandati();
        return nav().findChild<_PrezzoCoperto*>() == nullptr;
    }
    // Types over the price and presses the button with that text.
    void rispondi(_PrezzoCoperto* d, const QString& prezzo, const char* bottone) {
        // setText replaces the whole content, so what an earlier refused attempt left in the field
        // does not mix with the new price.
        d->campo()->setText(prezzo);
        clicca(trovaTesto(d, bottone));
        attendiDatabase();
    }
    // Reads the week from the database on each call, past the card, so a comparison with it shows
    // what was stored and not what is displayed.
    QList<CopertoGiorno> settimana() {
        return await(s().db().run([this](Conn& c) { return s().repo().copertoSettimana(c); }));
    }
    // "pranzo/cena" cents of each weekday, null as "-".
    QStringList prezzi() {
        // One entry per row, in the order the repository gives: the tests rely on Monday, giorno
        // 1, being at index 0 and Sunday, giorno 7, at index 6. A lunch of 200 with no dinner
        // reads "200/-".
        QStringList righe;
        const auto cent = [](const std::optional<qint64>& v) {
            return v ? QString::number(*v) : QStringLiteral("-");
        };
        for (const CopertoGiorno& g : settimana())
            righe << cent(g.pranzoCent) + "/" + cent(g.cenaCent);
        return righe;
    }
    // Joins the text and the closed flag, so one comparison checks both: a closed service must
    // read "Chiuso (chiusa)", and a cell with the right word but no flag fails.
    QString cella(_Cella* c) { return c->text() + (c->chiusa() ? " (chiusa)" : ""); }
};

}  // namespace

TEST_F(CopertoTest, TheTableShowsOpenHalfClosedAndClosedDaysAndTheSwitchClosesAndReopens) {
    // Day 1 keeps both prices, day 2 loses its dinner and day 3 loses both, which gives the three
    // kinds of row compared below. This has to come before card(), which loads the rows.
    eseguiSql(s().db(), "UPDATE coperto_settimana SET cena_cent = NULL WHERE giorno = 2");
    eseguiSql(s().db(),
              "UPDATE coperto_settimana SET pranzo_cent = NULL, cena_cent = NULL WHERE giorno = 3");
    _Coperto* c = card();
    // The first argument picks lunch (true) or dinner (false), the second the start (true) or the
    // end (false) of the window.
    EXPECT_EQ(cella(c->cellaOrario(true, true)), "11:00");
    EXPECT_EQ(cella(c->cellaOrario(true, false)), "16:00");
    EXPECT_EQ(cella(c->cellaOrario(false, true)), "18:00");
    EXPECT_EQ(cella(c->cellaOrario(false, false)), "02:00");
    EXPECT_EQ(cella(c->cellaFuoriOrario()), "2,50 €");
    EXPECT_NE(trovaTesto(c, "Fuori orario e servizi chiusi"), nullptr);
    EXPECT_EQ(c->chiuso(1)->accessibleName(), "Lunedì chiuso");
    EXPECT_NE(trovaTesto(c, "Domenica"), nullptr);
    // Open, only the dinner closed, closed.
    EXPECT_EQ(cella(c->cellaPrezzo(1, true)) + " " + cella(c->cellaPrezzo(1, false)),
              "2,00 € 2,50 €");
    EXPECT_FALSE(c->chiuso(1)->isChecked());
    EXPECT_EQ(cella(c->cellaPrezzo(2, true)) + " " + cella(c->cellaPrezzo(2, false)),
              "2,00 € Chiuso (chiusa)");
    // A day with one service still open does not count as closed: the switch is on just when both
    // prices are null, as on day 3.
    EXPECT_FALSE(c->chiuso(2)->isChecked());
    EXPECT_EQ(cella(c->cellaPrezzo(3, true)) + " " + cella(c->cellaPrezzo(3, false)),
              "Chiuso (chiusa) Chiuso (chiusa)");
    EXPECT_TRUE(c->chiuso(3)->isChecked());

    // Monday closed at once; the table follows.
    tocca(c->chiuso(1));
    attendiDatabase();
    // The store and the refresh of the card are two steps: the database may be done before the
    // switch has followed the new rows, hence a second wait.
    ASSERT_TRUE(attendi([&] { return c->chiuso(1)->isChecked(); }));
    EXPECT_EQ(prezzi().value(0), "-/-");
    EXPECT_EQ(cella(c->cellaPrezzo(1, true)), "Chiuso (chiusa)");

    // Reopened: the price met most often among the other days for lunch,
    // the price outside the windows for a dinner no other day serves.
    eseguiSql(s().db(), "UPDATE coperto_settimana SET pranzo_cent = 250, cena_cent = NULL");
    // Lunch is now 250 on days 1, 2, 4, 5 and 6, 300 on day 3 and null on day 7, so 250 wins five
    // to one. Dinner is null on the whole week, which leaves the 400 of azienda as its price.
    eseguiSql(s().db(), "UPDATE coperto_settimana SET pranzo_cent = 300 WHERE giorno = 3");
    eseguiSql(s().db(), "UPDATE coperto_settimana SET pranzo_cent = NULL WHERE giorno = 7");
    eseguiSql(s().db(), "UPDATE azienda SET coperto_cent = 400");
    // SQL text reports no change: reopen the page to see the rows.
    nav().popToFirst();
    eliminaRimandati();
    // The old card went with its page, so the pointer has to be taken again before it is used.
    c = card();
    ASSERT_TRUE(c->chiuso(7)->isChecked());
    tocca(c->chiuso(7));
    attendiDatabase();
    ASSERT_TRUE(attendi([&] { return !c->chiuso(7)->isChecked(); }));
    EXPECT_EQ(prezzi().value(6), "250/400");
    EXPECT_EQ(cella(c->cellaPrezzo(7, false)), "4,00 €");
}

TEST_F(CopertoTest, ThePriceDialogStoresOneDayOrEveryDayAndClosesAService) {
    _Coperto* c = card();
    tocca(c->cellaPrezzo(2, true));
    _PrezzoCoperto* d = dialogo();
    ASSERT_NE(d, nullptr);
    EXPECT_NE(trovaTesto(d, "Martedì · pranzo"), nullptr);
    EXPECT_EQ(d->campo()->text(), "2,00");
    // The keys below are sent to the window, not to the field, so they reach the price only once
    // the field has the keyboard.
    EXPECT_TRUE(attendi([&] { return d->campo()->hasFocus(); }));
    EXPECT_NE(trova(d, "chiuso"), nullptr);
    EXPECT_NE(trova(d, "tutti_i_giorni"), nullptr);
    // Enter saves, for this day only.
    d->campo()->selectAll();
    // Typing replaces the selected 2,00; without the selection the characters would be added to
    // it. "2,5" is read as 250 cents and shown as "2,50 €".
    scrivi(finestra.get(), "2,5");
    premi(finestra.get(), Qt::Key_Return);
    attendiDatabase();
    ASSERT_TRUE(attendi([&] { return chiuso(); }));
    EXPECT_EQ(prezzi(), QStringList({"200/250", "250/250", "200/250", "200/250", "200/250",
                                     "200/250", "200/250"}));
    ASSERT_TRUE(attendi([&] { return c->cellaPrezzo(2, true)->text() == "2,50 €"; }));

    // Unreadable, then negative: the dialog stays with its message.
    tocca(c->cellaPrezzo(4, false));
    d = dialogo();
    // A price must be plain digits with a comma: the sign and the exponent are refused although a
    // general number parser would take them. Empty text is refused too, it does not close the
    // service.
    for (const char* sbagliato : {"abc", "-1", "", "1e3"}) {
        rispondi(d, sbagliato, "Salva");
        EXPECT_EQ(d->errore(), "Scrivi un prezzo, es. 2,50") << sbagliato;
        EXPECT_FALSE(chiuso());
    }
    // Above what the printer carries: its own message, the text kept.
    rispondi(d, "10.000.000,00", "Salva");
    // The amount typed is one cent above the limit: 10.000.000,00 against 9.999.999,99.
    EXPECT_EQ(d->errore(), "Importo troppo alto: al massimo 9.999.999,99 \u20AC.");
    EXPECT_EQ(d->campo()->text(), "10.000.000,00");
    EXPECT_FALSE(chiuso());
    // "Tutti i giorni": that service on all seven days, closed ones included.
    eseguiSql(s().db(), "UPDATE coperto_settimana SET cena_cent = NULL WHERE giorno = 6");
    // The dialog is still the one opened for Thursday's dinner, and Saturday's dinner became null
    // while it was open. "3" puts 300 in the dinner of the seven days, so Saturday opens again,
    // while Tuesday's lunch keeps its 250.
    rispondi(d, "3", "Tutti i giorni");
    ASSERT_TRUE(attendi([&] { return chiuso(); }));
    EXPECT_EQ(prezzi(), QStringList({"200/300", "250/300", "200/300", "200/300", "200/300",
                                     "200/300", "200/300"}));

    // "Chiuso" with "Tutti i giorni" closes the lunch everywhere; the field
    // is off meanwhile.
    tocca(c->cellaPrezzo(1, true));
    d = dialogo();
    clicca(trova(d, "chiuso"));
    EXPECT_FALSE(d->campo()->isEnabled());
    clicca(trovaTesto(d, "Tutti i giorni"));
    attendiDatabase();
    ASSERT_TRUE(attendi([&] { return chiuso(); }));
    EXPECT_EQ(prezzi(),
              QStringList({"-/300", "-/300", "-/300", "-/300", "-/300", "-/300", "-/300"}));
    // Closing the lunches leaves the dinners open, so the Monday switch must stay off while the
    // lunch cell turns closed.
    ASSERT_TRUE(attendi(
        [&] { return c->chiuso(1)->isChecked() == false && c->cellaPrezzo(1, true)->chiusa(); }));

    // A closed service opens with "Chiuso" on and the field at 0,00;
    // "Annulla" changes nothing.
    tocca(c->cellaPrezzo(5, true));
    d = dialogo();
    EXPECT_TRUE(trova<RigaInterruttore>(d, "chiuso")->acceso());
    // A null price has no amount to show, so the field starts at 0,00. That text must not be
    // stored as a price of zero on leaving: the row still reads "-/300" afterwards.
    EXPECT_EQ(d->campo()->text(), "0,00");
    clicca(trovaTesto(d, "Annulla"));
    ASSERT_TRUE(attendi([&] { return chiuso(); }));
    EXPECT_EQ(prezzi().value(4), "-/300");
}

TEST_F(CopertoTest, AWindowEndChangedThroughThePickerAndTheOutOfHoursPrice) {
    _Coperto* c = card();
    tocca(c->cellaOrario(true, true));
    SceltaOra* ora = nullptr;
    ASSERT_TRUE(attendi([&] { return (ora = nav().findChild<SceltaOra*>()) != nullptr; }));
    EXPECT_NE(trovaTesto(nav().inCima(), "Pranzo · dalle"), nullptr);
    EXPECT_EQ(ora->scelta(), QTime(11, 0));
    ora->campoMinuti()->setText("30");
    // Qt emits textEdited for a user's typing and not for setText, so the test emits it by hand
    // for the picker to take the new minutes.
    Q_EMIT ora->campoMinuti()->textEdited("30");
    clicca(trovaTesto(nav().inCima(), "OK"));
    attendiDatabase();
    ASSERT_TRUE(attendi([&] { return c->cellaOrario(true, true)->text() == "11:30"; }));
    // A window is one setting holding both ends. Changing the start rewrites it with the old end,
    // 11:00-16:00 to 11:30-16:00, and must leave the dinner's setting alone.
    EXPECT_EQ(impostazioneSql(s().db(), "coperto_pranzo"), "11:30-16:00");
    EXPECT_EQ(impostazioneSql(s().db(), "coperto_cena"), "18:00-02:00");

    // An end before the start is a window across midnight, stored as it is.
    tocca(c->cellaOrario(true, false));
    ASSERT_TRUE(attendi([&] { return (ora = nav().findChild<SceltaOra*>()) != nullptr; }));
    EXPECT_NE(trovaTesto(nav().inCima(), "Pranzo · alle"), nullptr);
    ora->campoOre()->setText("9");
    Q_EMIT ora->campoOre()->textEdited("9");
    clicca(trovaTesto(nav().inCima(), "OK"));
    attendiDatabase();
    // Only the hour was typed: "9" is padded to two digits and the minutes of 16:00 stay, giving
    // 09:00.
    ASSERT_TRUE(attendi([&] { return c->cellaOrario(true, false)->text() == "09:00"; }));
    EXPECT_EQ(impostazioneSql(s().db(), "coperto_pranzo"), "11:30-09:00");

    // Out of hours: no "Chiuso", no "Tutti i giorni".
    tocca(c->cellaFuoriOrario());
    _PrezzoCoperto* d = dialogo();
    ASSERT_NE(d, nullptr);
    EXPECT_NE(trovaTesto(d, "Fuori orario e servizi chiusi"), nullptr);
    EXPECT_EQ(trova(d, "chiuso"), nullptr);
    EXPECT_EQ(trovaTesto(d, "Tutti i giorni"), nullptr);
    EXPECT_EQ(d->campo()->text(), "2,50");
    rispondi(d, "3,5", "Salva");
    ASSERT_TRUE(attendi([&] { return c->cellaFuoriOrario()->text() == "3,50 €"; }));
    // This price lives in the azienda row, not in the week's table: "3,5" becomes 350 there and
    // Monday keeps 200/250.
    EXPECT_EQ(await(s().conto().azienda())->copertoCent, 350);
    EXPECT_EQ(prezzi().value(0), "200/250");
}

// A store the database refuses is the kit's to show: the card stays usable.
TEST_F(CopertoTest, AFailedStoreShowsTheGenericMessageAndTheCardStays) {
    _Coperto* c = card();
    // The trigger is set once the page has loaded and aborts updates, so reading still works and
    // the store behind the switch fails.
    guastaTabella("coperto_settimana");
    tocca(c->chiuso(1));
    attendiDatabase();
    ASSERT_TRUE(attendi([&] { return nav().avvisi()->testo() == kErroreGenerico; }));
    EXPECT_EQ(nav().avvisi()->tipo(), BarraAvvisi::Tipo::errore);
    // The switch must end where the stored row is, not where the tap would have put it.
    EXPECT_FALSE(c->chiuso(1)->isChecked());
    EXPECT_EQ(prezzi().value(0), "200/250");
}

TEST_F(CopertoTest, ScreenshotsOfTheCardAndTheDialog) {
    eseguiSql(s().db(), "UPDATE coperto_settimana SET cena_cent = NULL WHERE giorno = 2");
    eseguiSql(s().db(),
              "UPDATE coperto_settimana SET pranzo_cent = NULL, cena_cent = NULL WHERE giorno = 1");
    _Coperto* c = card();
    // Takes one picture of the card and one of the dialog at the window's current size; nome goes
    // into both file names.
    const auto riprendi = [&](const QString& nome) {
        vedi(c->cellaFuoriOrario());
        EXPECT_TRUE(bersagliPiccoli(c).isEmpty());
        salvaSchermata(finestra.get(), "coperto_" + nome);
        tocca(c->cellaPrezzo(3, false));
        _PrezzoCoperto* d = dialogo();
        ASSERT_NE(d, nullptr);
        // A refused price keeps the dialog open with its message, so the picture shows the error
        // state as well.
        rispondi(d, "-1", "Salva");
        EXPECT_TRUE(bersagliPiccoli(finestra.get()).isEmpty());
        salvaSchermata(finestra.get(), "coperto_prezzo_" + nome);
        // After the refusal the dialog is still open. It is closed and deleted here so that the
        // next round's dialogo() cannot find it.
        nav().chiudi(Sovrapposizione::di(d));
        eliminaRimandati();
    };
    riprendi("1280x720");
    finestra->resize(400, 800);
    QCoreApplication::processEvents();
    riprendi("400x800");
}
