/*
 * Checks the access screen's texts, first start and layout. Two tests call its static functions
 * directly; the others prepare operators and rows, open the screen and compare labels found by
 * object name. Database results reach the screen through the event loop, so a test waits for a
 * condition before it reads what depends on them. The injected clock and the scripted random
 * source make the expected times and PINs exact.
 */
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <chrono>

#include "accesso/accesso_fixture.h"
#include "screens/accesso/blocco_app.h"
#include "ui/sovrapposizioni.h"
#include "ui/strati.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;
using namespace std::chrono_literals;
using Passo = AccessoScreen::_Passo;

namespace {

// A label that is not there gives a visible marker instead of a null pointer, so a failed
// comparison tells a missing label from an empty one.
QString testo(const QWidget* radice, const char* nome) {
    auto* l = trova<QLabel>(radice, nome);
    return l ? l->text() : QStringLiteral("<assente>");
}

}  // namespace

// Calendar dates decide the wording, not elapsed hours. From 27 March 23:30 to 29 March 23:10 only
// 46 h 40 min pass, yet the date is shown; from 25 October 00:10 to 26 October 00:30 it is 25 h 20
// min, and it is still "ieri". A missing, empty or unreadable value gives "-".
TEST(AccessoPuro, LastCloseByCalendarDays) {
    // TZ is Europe/Rome: 29 March 2026 has 23 hours, 25 October 2026 has 25.
    const auto t = [](int a, int m, int g, int h, int min) {
        return QDateTime(QDate(a, m, g), QTime(h, min));
    };
    struct Caso {
        std::optional<QString> chiusura;
        QDateTime adesso;
        QString atteso;
    } const casi[] = {
        {std::nullopt, t(2026, 3, 14, 20, 30), "-"},
        {"non è una data", t(2026, 3, 14, 20, 30), "-"},
        {"", t(2026, 3, 14, 20, 30), "-"},
        {"2026-03-14T00:05:00", t(2026, 3, 14, 23, 59), "oggi 00:05"},
        {"2026-03-13T23:59:59", t(2026, 3, 14, 0, 1), "ieri 23:59"},
        {"2026-03-13T01:00:00", t(2026, 3, 14, 23, 0), "ieri 01:00"},
        {"2026-03-12T23:30:00", t(2026, 3, 14, 0, 10), "12/03/2026"},
        // Fewer than 48 hours across the spring change, still two days back.
        {"2026-03-27T23:30:00", t(2026, 3, 29, 23, 10), "27/03/2026"},
        // More than 24 hours across the autumn change, still yesterday.
        {"2026-10-25T00:10:00", t(2026, 10, 26, 0, 30), "ieri 00:10"},
        {"2025-12-31T22:00:00.123", t(2026, 1, 1, 9, 0), "ieri 22:00"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.chiusura.value_or("<nessuna>").toStdString());
        EXPECT_EQ(AccessoScreen::_quandoChiusura(c.chiusura, c.adesso), c.atteso);
    }
}

// Tabs and repeated blanks separate words like a single space, a third word is ignored, and
// accented letters are capitalised too. One word gives one letter, and blanks alone give none.
TEST(AccessoPuro, InitialsOfTheFirstTwoWords) {
    const std::pair<QString, QString> casi[] = {
        {"Mario Rossi", "MR"},   {"  anna \t maria  bianchi ", "AM"},
        {"luca", "L"},           {"", ""},
        {"élodie dupont", "ÉD"}, {"  ", ""},
    };
    for (const auto& [nome, atteso] : casi) EXPECT_EQ(AccessoScreen::_iniziali(nome), atteso);
}

// The first start on an empty database, in the window under the lock layer
// as the program shows it: the name, the PIN shown once, the row written
// with the salted hash of exactly that PIN, and the cover gone.
TEST_F(ProvaAccesso, FirstStartCreatesTheManagerShowsTheirPinOnceAndUncovers) {
    attendiFuturo(sessione().carica());
    FinestraPrincipale finestra;
    // The fixture's own navigator stays unused here: the lock layer calls the first function with
    // the navigator of its cover, and `schermo` is set inside that call.
    auto* blocco = new BloccoApp(
        sessione(), *finestra.navigatore(),
        [this](Navigatore& copertura) {
            schermo = new AccessoScreen({repo(), conto(), operatori(), sessione(), copertura,
                                         orologio, kChiaveProva, random});
            return schermo;
        },
        [](QObject*, std::function<void()>) {});
    finestra.strati()->imposta(Strati::Livello::blocco, blocco);
    ASSERT_TRUE(mostra(&finestra));
    ASSERT_TRUE(blocco->bloccata());
    ASSERT_NE(schermo, nullptr);
    ASSERT_EQ(schermo->passo(), Passo::primo);
    auto* campo = trova<QLineEdit>(schermo, "nome_responsabile");
    auto* continua = trovaTesto(schermo, "Continua");
    ASSERT_NE(campo, nullptr);
    ASSERT_NE(continua, nullptr);
    // The typing below is sent to the window, not to the field, so the field must have the focus
    // first.
    ASSERT_TRUE(attendi([&] { return campo->hasFocus(); }));
    EXPECT_EQ(campo->maxLength(), 40);

    // Blanks only: the button stays off, but Enter asks the repository,
    // which names what is missing.
    scrivi(&finestra, "   ");
    EXPECT_FALSE(continua->isEnabled());
    premi(&finestra, Qt::Key_Return);
    ASSERT_TRUE(attendi([&] { return testo(schermo, "errore_nome") != ""; }));
    EXPECT_EQ(testo(schermo, "errore_nome"), "Scrivi il nome dell'operatore.");
    EXPECT_EQ(schermo->passo(), Passo::primo);

    campo->clear();
    scrivi(&finestra, "Mario Rossi");
    EXPECT_TRUE(continua->isEnabled());
    // Scripted before the tap, because saving the operator draws the PIN: 4821 is then shown
    // spaced out as "4 8 2 1".
    random->script({4821});
    clicca(continua);
    ASSERT_TRUE(attendi([&] { return schermo->passo() == Passo::pinNuovo; }));
    EXPECT_NE(trovaTesto(schermo, "Il tuo PIN, Mario"), nullptr);
    const QString mostrato = testo(schermo, "pin_nuovo");
    EXPECT_EQ(mostrato, "4 8 2 1");

    TavolexDb& db = s().db();
    // Capturing `db` by reference works because await blocks until the job has run.
    const QList<Operatore> righe =
        await(db.run([&db](Conn& c) { return db.operatori().select().get(c); }));
    ASSERT_EQ(righe.size(), 1);
    EXPECT_EQ(righe[0].nome, "Mario Rossi");
    EXPECT_EQ(righe[0].responsabile, 1);
    EXPECT_EQ(righe[0].attivo, 1);
    // The spaces come out of the shown text before hashing, so the stored hash is checked against
    // the PIN the manager read, with the salt from the same row.
    EXPECT_EQ(righe[0].pinHash, hashPin(righe[0].sale, QString(mostrato).remove(' ')));
    // Still covered until the manager says the PIN is noted.
    EXPECT_TRUE(blocco->bloccata());

    clicca(trovaTesto(schermo, "L'ho segnato, entra"));
    ASSERT_TRUE(attendi([&] { return !blocco->bloccata(); }));
    ASSERT_TRUE(sessione().operatore());
    EXPECT_EQ(sessione().operatore()->id, righe[0].id);
    EXPECT_EQ(blocco->copertura(), nullptr);
    // The screen belonged to the cover that has just gone, so the fixture's pointer must not be
    // used again.
    schermo = nullptr;
}

TEST_F(ProvaAccesso, ARefusedNameStaysWithItsMessageAndTheButtonComesBack) {
    operatore("Anna", 2580, true);
    // Nobody active: the screen starts on the first step even with a row.
    eseguiSql(s().db(), "UPDATE operatori SET attivo = 0");
    // The session is loaded in here, after the UPDATE, so it finds nobody active. The inactive
    // Anna still holds her name, and "anna" is refused although only the case differs.
    apri();
    ASSERT_EQ(schermo->passo(), Passo::primo);
    scrivi(nav.get(), "anna");
    clicca(trovaTesto(schermo, "Continua"));
    ASSERT_TRUE(attendi([&] { return testo(schermo, "errore_nome") != ""; }));
    EXPECT_EQ(schermo->passo(), Passo::primo);
    EXPECT_EQ(trova<QLineEdit>(schermo, "nome_responsabile")->text(), "anna");
    EXPECT_TRUE(trovaTesto(schermo, "Continua")->isEnabled());
}

TEST_F(ProvaAccesso, WideFrom760WithSidePanelAndThreeColumns) {
    // More than one active operator keeps the screen on the names; a single one would open
    // straight on the PIN.
    operatore("Anna Bianchi", 2580, true);
    operatore("Bruno", 3691);
    operatore("Carla", 4702);
    // 759 and 760 sit on either side of the limit. The order runs narrow, wide, narrow, wide, so
    // one screen has to change its layout in both directions without being rebuilt.
    struct Caso {
        int larghezza;
        bool compatto;
        int colonne;
    } const casi[] = {{759, true, 2}, {760, false, 3}, {400, true, 2}, {1280, false, 3}};
    apri({1280, 720});
    ASSERT_TRUE(attendi([&] { return schermo->colonneGriglia() > 0; }));
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.larghezza);
        nav->resize(c.larghezza, 720);
        ASSERT_TRUE(attendi([&] { return schermo->width() == c.larghezza; }));
        EXPECT_EQ(schermo->compatto(), c.compatto);
        EXPECT_EQ(trova(schermo, "pannello")->isVisible(), !c.compatto);
        EXPECT_EQ(trova(schermo, "intestazione")->isVisible(), c.compatto);
        EXPECT_EQ(schermo->colonneGriglia(), c.colonne);
        if (!c.compatto) {
            // The panel takes 32% of the width: 0.32 × 760 is 243.2 and 0.32 × 1280 is 409.6, so a
            // pixel of tolerance absorbs the rounding.
            EXPECT_NEAR(trova(schermo, "pannello")->width(), 0.32 * c.larghezza, 1);
        }
    }
}

// The product's name beside the logo shrinks to fit the side panel: whole
// from the narrowest wide window to a big one, at its full size when there
// is room.
TEST_F(ProvaAccesso, TheProductNameFitsTheSidePanelAtEveryWideWidth) {
    operatore("Anna", 2580, true);
    operatore("Bruno", 3691);
    apri({1280, 720});
    QWidget* pannello = trova(schermo, "pannello");
    ASSERT_NE(pannello, nullptr);
    for (const int larghezza : {760, 800, 900, 1024, 1280}) {
        SCOPED_TRACE(larghezza);
        nav->resize(larghezza, 720);
        ASSERT_TRUE(attendi([&] { return schermo->width() == larghezza; }));
        // The screen having its new width does not mean that its children have settled; pending
        // layout events run before anything is measured.
        QCoreApplication::processEvents();
        const int bordoDestro = pannello->width() - pannello->layout()->contentsMargins().right();
        for (const char* parola : {"TAVOLEX", "Zelto"}) {
            SCOPED_TRACE(parola);
            auto* l = qobject_cast<QLabel*>(trovaTesto(pannello, parola));
            ASSERT_NE(l, nullptr);
            // The contents rectangle leaves out the label's frame and margins. If it were narrower
            // than the text's advance in the label's current font, the name would be cut.
            EXPECT_GE(l->contentsRect().width(),
                      QFontMetrics(l->font()).horizontalAdvance(l->text()));
            EXPECT_LE(l->geometry().right(), bordoDestro);
            if (larghezza == 1280) {
                EXPECT_EQ(l->font().pixelSize(), QString(parola) == "Zelto" ? 18 : 22);
            }
        }
        if (larghezza == 760) salvaSchermata(nav.get(), "accesso_nomi_760x720");
    }
}

// The side panel's figures: the business, the clock and date of the injected
// clock, the open bills from the two watched lists, the last close.
TEST_F(ProvaAccesso, SidePanelFollowsTheClockTheBillsAndTheLastClose) {
    operatore("Anna", 2580, true);
    operatore("Bruno", 3691);
    apri({1280, 720});
    // The business name comes from a database read, so an empty label means that the answer has
    // not arrived yet.
    ASSERT_TRUE(attendi([&] { return testo(schermo, "nome_azienda") != ""; }));
    EXPECT_EQ(testo(schermo, "ora"), "20:30");
    EXPECT_EQ(testo(schermo, "data"), "sabato 14 marzo 2026");
    EXPECT_EQ(testo(schermo, "ultima_chiusura"), "-");
    EXPECT_EQ(testo(schermo, "nome_azienda"), "Il mio locale");
    EXPECT_EQ(testo(schermo, "conti_aperti"), "0");

    // Three orders at tables and one opened without a table, which gets a line of its own, make 3
    // + 1 = 4 open bills.
    for (qint64 tavolo : {1, 2, 3}) await(repo().apriComanda(2, tavolo));
    const qint64 banco = await(repo().apriComanda(0));
    await(repo().aggiungiVoceLibera(banco, "Caffè", 120, 0));
    ASSERT_TRUE(attendi([&] { return testo(schermo, "conti_aperti") == "4"; }));
    EXPECT_EQ(schermo->contiAperti(), 4);
    EXPECT_EQ(testo(schermo, "conti_intestazione"), "TAVOLEX Zelto · 4 conti aperti");

    orologio->advance(61s);
    // Calling the tick by hand makes the screen read the moved clock at once, with no wait for a
    // real timer.
    schermo->tic();
    EXPECT_EQ(testo(schermo, "ora"), "20:31");
    // Jumping from Saturday to Monday checks that a tick renews the date as well as the time.
    orologio->set(QDateTime(QDate(2026, 3, 16), QTime(9, 5)));
    schermo->tic();
    EXPECT_EQ(testo(schermo, "data"), "lunedì 16 marzo 2026");
    salvaSchermata(nav.get(), "accesso_nomi_1280x720");
}

TEST_F(ProvaAccesso, BusinessNameAndLastCloseFromTheDatabase) {
    eseguiSql(s().db(),
              "UPDATE azienda SET ragione_sociale = 'Trattoria da Gino e Figli, cucina di mare'");
    // With the clock on 14 March 2026, a close carried out on the 13th at 23:40 reads "ieri
    // 23:40". The time can only come from eseguita_il, as data_contabile holds a date alone.
    eseguiSql(s().db(),
              "INSERT INTO chiusure (uuid, data_contabile, eseguita_il, esito, totale_app_cent, "
              "num_documenti, coperti, riepilogo_json) VALUES ('c1', '2026-03-13', "
              "'2026-03-13T23:40:00', 'OK', 0, 0, 0, '{}')");
    operatore("Anna", 2580, true);
    operatore("Bruno", 3691);
    apri({1280, 720});
    // Two reads of their own, in either order.
    ASSERT_TRUE(attendi([&] {
        return testo(schermo, "ultima_chiusura") != "-" && testo(schermo, "nome_azienda") != "";
    }));
    EXPECT_EQ(testo(schermo, "ultima_chiusura"), "ieri 23:40");
    EXPECT_EQ(testo(schermo, "nome_azienda"), "Trattoria da Gino e Figli, cucina di mare");
    // The compact header is hidden at this width but is filled all the same, and both labels keep
    // the long name whole.
    EXPECT_EQ(testo(schermo, "nome_intestazione"), "Trattoria da Gino e Figli, cucina di mare");
}

TEST_F(ProvaAccesso, WithoutACompanyRowTheProductNameStandsIn) {
    eseguiSql(s().db(), "DELETE FROM azienda");
    operatore("Anna", 2580, true);
    operatore("Bruno", 3691);
    apri({400, 800});
    ASSERT_TRUE(attendi([&] { return trovaTesto(schermo, "Anna") != nullptr; }));
    // An empty name looks the same before and after the read, so there is no change to wait for.
    // Letting the posted jobs finish and deliver makes the checks below apply to the answer, not
    // to the initial state.
    settle(s().db());
    EXPECT_EQ(testo(schermo, "nome_intestazione"), "TAVOLEX Zelto");
    EXPECT_EQ(testo(schermo, "nome_azienda"), "");
}
