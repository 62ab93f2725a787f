/*
 * Tests the two settings cards that talk to the fiscal printer: one reads and sets its clock, the
 * other sends an out-of-service notice. The plain TESTs check the text and drift functions alone,
 * and the fixture tests drive the real page against the printer double `custom`. A typical step
 * scripts the double's answer, taps a button, answers the confirmation, waits for the card's busy
 * flag to fall, then checks the labels and the commands the double received. The answer has to be
 * scripted before the tap, because the command leaves as soon as the operation starts.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "impostazioni/impostazioni_fixture.h"
#include "screens/accesso/blocco_app.h"
#include "screens/impostazioni/data_ora_rt.h"
#include "screens/impostazioni/fuori_servizio_rt.h"
#include "screens/impostazioni/manutenzione_rt.h"
#include "ui/chip_scelta.h"
#include "ui/colori_kit.h"
#include "ui/scegli_data.h"
#include "ui/sovrapposizioni.h"
#include "ui/strati.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Finds the cards and their parts by object name and wraps the gestures the tests repeat. The card
// lookups search `schermo` on each call, so they follow the page opened last; a card pointer kept
// in a local variable does not.
class ManutenzioneRtTest : public ImpostazioniFixture {
protected:
    _DataOraRt* orologioRt() { return schermo->findChild<_DataOraRt*>(); }
    _FuoriServizioRt* fuoriServizio() { return schermo->findChild<_FuoriServizioRt*>(); }
    QWidget* in(QWidget* scheda, const char* nome) { return trova(scheda, nome); }
    QString testo(QWidget* scheda, const char* nome) { return trova<QLabel>(scheda, nome)->text(); }
    QAbstractButton* bottone(QWidget* scheda, const char* nome) {
        return trova<QAbstractButton>(scheda, nome);
    }
    // The page with the two cards in sight.
    void apriCarte() {
        apri();
        auto* area = trova<QScrollArea>(schermo, "area_impostazioni");
        // The clock card is brought into view last, so its position wins if both cards do not fit.
        // The events are then processed so that taps meet the page after scrolling.
        mostraInArea(area, fuoriServizio(), 0, 0);
        mostraInArea(area, orologioRt(), 0, 0);
        QCoreApplication::processEvents();
    }
    // The printer's clock as the double answers "1001": DDMMYYhhmm after the command.
    void rtAlle(const QDateTime& quando) {
        // The answer repeats the command before the digits: 14 March 2026 at 20:31 becomes
        // "10011403262031". The seconds are dropped and the year keeps two digits.
        custom.rispondi("1001", ("1001" + quando.toString("ddMMyyhhmm")).toLatin1());
    }
    // Waiting for the flag to fall works because the tap raises leggendo() before it returns;
    // otherwise the wait could end before the read began. A failed ASSERT here leaves only this
    // helper, and the calling test goes on.
    void leggi() {
        tocca(bottone(orologioRt(), "leggi_rt"));
        ASSERT_TRUE(attendi([&] { return !orologioRt()->leggendo(); }));
    }
    QString confermaTesto() { return trova<QLabel>(nav().inCima(), "conferma_testo")->text(); }
    QString confermaTitolo() { return trova<QLabel>(nav().inCima(), "conferma_titolo")->text(); }
    // The check for a Dialogo on top comes first, so a confirmation that did not open is reported
    // as such instead of the click landing on some other page with the same text.
    void rispondiConferma(const char* scelta) {
        ASSERT_NE(qobject_cast<Dialogo*>(nav().inCima()), nullptr);
        clicca(trovaTesto(nav().inCima(), scelta));
        eliminaRimandati();
    }
    // Returns once the confirmation is answered, without waiting for the printer, so that a test
    // can look at the card while the command is still out. Callers do their own waiting.
    void imposta(const char* scelta = "Imposta") {
        tocca(bottone(orologioRt(), "imposta_rt"));
        rispondiConferma(scelta);
    }
    // The double's list grows through the whole test, so sizes taken from here are running totals.
    // Matching is on the start of the command, which keeps "1001" (read) apart from "2001" (set).
    QStringList comandi(const QString& inizio) {
        QStringList c;
        for (const QString& x : custom.comandi())
            if (x.startsWith(inizio)) c << x;
        return c;
    }
    _RigaStato* stato(QWidget* scheda, const char* nome) { return trova<_RigaStato>(scheda, nome); }
    QColor colore(QLabel* l) { return l->palette().color(QPalette::WindowText); }
};

}  // namespace

// The drift is the printer's time minus the device's, so a positive number means the printer is
// ahead. Truncation shows in the cases with seconds: 10:00 against 10:01:30 is -90 seconds and
// gives -1, not -2; 10:01:59 against 10:00 is 119 seconds and gives 1.
TEST(ManutenzioneRt, TheDriftIsWholeMinutesOnTheCalendarTruncatedTowardZero) {
    const QDate sab(2026, 3, 14);
    const struct {
        // The printer's time comes first in each row; swapping the two columns would flip the sign
        // of the expected minutes.
        QDateTime rt;
        QDateTime dispositivo;
        qint64 minuti;
    } casi[] = {
        {QDateTime(sab, QTime(20, 31)), QDateTime(sab, QTime(20, 30)), 1},
        {QDateTime(sab, QTime(20, 30)), QDateTime(sab, QTime(20, 30)), 0},
        {QDateTime(sab, QTime(20, 28)), QDateTime(sab, QTime(20, 30)), -2},
        {QDateTime(sab.addDays(1), QTime(0, 5)), QDateTime(sab, QTime(23, 55)), 10},
        {QDateTime(sab, QTime(10, 0)), QDateTime(sab, QTime(10, 1, 30)), -1},
        {QDateTime(sab, QTime(10, 1, 59)), QDateTime(sab, QTime(10, 0)), 1},
        // The night summer time starts: 01:59 to 03:00 is an hour on the wall.
        {QDateTime(QDate(2026, 3, 29), QTime(3, 0)), QDateTime(QDate(2026, 3, 29), QTime(1, 59)),
         61},
        // And the night it ends: 02:30 twice is the same wall-clock time.
        {QDateTime(QDate(2026, 10, 25), QTime(2, 30)), QDateTime(QDate(2026, 10, 25), QTime(2, 30)),
         0},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(scartoMinuti(c.rt, c.dispositivo), c.minuti)
            << c.rt.toString(Qt::ISODate).toStdString();
    }
    // The sign picks the word and is not printed, 1 takes the singular, and zero gives an empty
    // text, which the card turns into a hidden line.
    EXPECT_EQ(testoScarto(1), "La RT è avanti di 1 minuto rispetto a questo dispositivo.");
    EXPECT_EQ(testoScarto(-2), "La RT è indietro di 2 minuti rispetto a questo dispositivo.");
    EXPECT_EQ(testoScarto(0), "");
    // Seconds are cut, not rounded: even 20:30:59.999 stays 20:30.
    EXPECT_EQ(alMinuto(QDateTime(sab, QTime(20, 30, 59, 999))), QDateTime(sab, QTime(20, 30)));
}

TEST(ManutenzioneRt, TextsOfTheCards) {
    EXPECT_EQ(testoDataOra(QDate(2025, 3, 5), QTime(9, 7)), "05/03/2025  09:07");
    // The QDateTime overload cuts the seconds as well, so 23:59:40 shows as 23:59. Two spaces
    // separate date and time in both overloads.
    EXPECT_EQ(testoDataOra(QDateTime(QDate(2099, 12, 31), QTime(23, 59, 40))), "31/12/2099  23:59");
    EXPECT_EQ(testoConfermaDataOra(QDate(2025, 3, 5), QTime(9, 7)),
              "La stampante fiscale passa a 05/03/2025  09:07 e stampa uno scontrino di cambio "
              "data e ora. Lo accetta solo con la giornata fiscale chiusa.");
    EXPECT_EQ(testoDataOraImpostata(QDate(2025, 3, 5), QTime(9, 7)),
              "Data e ora della stampante fiscale impostate a 05/03/2025  09:07.");
    // The tail begins with the full stop because the optional note goes before it: the sentence
    // closes after the code when the note is empty, and after the «note» otherwise.
    const QString coda = QStringLiteral(
        ".\n\nÈ un'operazione fiscale: la RT la trasmette all'Agenzia delle Entrate, stampa la "
        "ricevuta e non si annulla.");
    EXPECT_EQ(testoConfermaFuoriServizio(1, "00601", ""),
              "Fuori servizio della stampante fiscale, codice 00601 (Altro)" + coda);
    EXPECT_EQ(
        testoConfermaFuoriServizio(2, "00600", "guasto"),
        "Disattivazione della stampante fiscale, codice 00600 (Memoria esaurita), «guasto»" + coda);
    EXPECT_EQ(testoFuoriServizioInviato(3),
              "Segnalazione «Dismissione» inviata alla RT: controlla la ricevuta stampata.");
    // Types 1 to 3 have a label; a number just past them gives an empty text instead of another
    // type's label.
    EXPECT_EQ(etichettaTipoEvento(4), "");
}

TEST_F(ManutenzioneRtTest, TheClockIsReadOnlyWhenAskedAndTheDriftLineFollowsTheRead) {
    apriCarte();
    _DataOraRt* carta = orologioRt();
    EXPECT_NE(trovaTesto(carta, "Data e ora della stampante fiscale"), nullptr);
    EXPECT_NE(trovaTesto(carta,
                         "Solo CUSTOM. Legge l'orologio della RT e lo imposta (es. il "
                         "cambio dell'ora legale): la RT lo accetta solo con la giornata "
                         "fiscale chiusa, quindi prima fai la chiusura giornaliera."),
              nullptr);
    EXPECT_EQ(testo(carta, "lettura_rt"), "Ora della RT: —");
    EXPECT_EQ(bottone(carta, "leggi_rt")->text(), "Leggi");
    // With nothing chosen yet, the new date and time start from the device's clock, which the
    // fixture holds at 14/03/2026 20:30.
    EXPECT_EQ(bottone(carta, "data_nuova")->text(), "14/03/2026");
    EXPECT_EQ(bottone(carta, "ora_nuova")->text(), "20:30");
    EXPECT_FALSE(in(carta, "scarto_rt")->isVisible());
    // The wait comes before the check that no read was sent, since a command leaving a little late
    // would otherwise go unnoticed.
    attendiDatabase();
    EXPECT_TRUE(comandi("1001").isEmpty());

    const QDate sab(2026, 3, 14);
    const struct {
        QTime rt;
        QString scarto;
    } casi[] = {
        {QTime(20, 31), "La RT è avanti di 1 minuto rispetto a questo dispositivo."},
        {QTime(20, 28), "La RT è indietro di 2 minuti rispetto a questo dispositivo."},
        {QTime(20, 30), ""},
    };
    // The first case is the one that shows the device's seconds are dropped before subtracting:
    // 20:31 against 20:30:42 is only 18 seconds and would truncate to 0, yet one minute is
    // expected. The last case returns to no drift, so the line must also disappear after having
    // been shown.
    for (const auto& c : casi) {
        SCOPED_TRACE(c.rt.toString().toStdString());
        rtAlle(QDateTime(sab, c.rt));
        // The device's seconds do not count.
        orologio->set(QDateTime(sab, QTime(20, 30, 42)));
        leggi();
        EXPECT_EQ(testo(carta, "lettura_rt"),
                  "Ora della RT: 14/03/2026  " + c.rt.toString("hh:mm"));
        EXPECT_EQ(bottone(carta, "leggi_rt")->text(), "Rileggi");
        EXPECT_EQ(in(carta, "scarto_rt")->isVisible(), !c.scarto.isEmpty());
        EXPECT_EQ(testo(carta, "scarto_rt"), c.scarto);
        // Checked in the hidden case too: the line keeps the error colour whatever the drift.
        EXPECT_EQ(colore(trova<QLabel>(carta, "scarto_rt")), QColor::fromRgba(colori::kErrore));
        EXPECT_TRUE(stato(carta, "stato_data_ora")->text().isEmpty());
    }
    // The line was worked out at the read: the device's clock moving changes nothing.
    rtAlle(QDateTime(sab, QTime(20, 31)));
    leggi();
    // Working the line out again at this point would give 20:31 minus 21:00, that is 29 minutes
    // behind. "Adesso" takes the new device time for the values to set and leaves the drift line
    // alone.
    orologio->set(QDateTime(sab, QTime(21, 0)));
    tocca(bottone(carta, "adesso"));
    EXPECT_EQ(testo(carta, "scarto_rt"),
              "La RT è avanti di 1 minuto rispetto a questo dispositivo.");
    EXPECT_EQ(bottone(carta, "ora_nuova")->text(), "21:00");

    // A read that fails keeps the time of the one before, and its line.
    custom.rispondi("1001", "ERR57");
    leggi();
    EXPECT_EQ(stato(carta, "stato_data_ora")->text(),
              "La stampante fiscale non ha data e ora impostate. (ERR57)");
    // The failure goes to the status line only; the reading and its drift line stay as the last
    // good answer left them.
    EXPECT_TRUE(stato(carta, "stato_data_ora")->errore());
    EXPECT_EQ(testo(carta, "lettura_rt"), "Ora della RT: 14/03/2026  20:31");
    EXPECT_TRUE(in(carta, "scarto_rt")->isVisible());
    EXPECT_TRUE(custom.violazioni().isEmpty());
}

TEST_F(ManutenzioneRtTest, TheNewTimeIsChosenWithThePickersAndSetAfterTheConfirmation) {
    apriCarte();
    _DataOraRt* carta = orologioRt();
    // The date picker keeps hour and minute.
    tocca(bottone(carta, "data_nuova"));
    auto* scelta = nav().inCima()->findChild<SceltaData*>();
    ASSERT_NE(scelta, nullptr);
    EXPECT_EQ(scelta->scelta(), QDate(2026, 3, 14));
    // The picker opens on the card's current date, so the month has to be changed before the day
    // buttons of October can be clicked.
    scelta->mostraMese(QDate(2026, 10, 1));
    // Day buttons carry their number in the "giorno" property. On a button without it toInt()
    // gives 0, so month arrows and the like are passed over.
    for (auto* b : scelta->findChildren<QAbstractButton*>())
        if (b->property("giorno").toInt() == 25) clicca(b);
    clicca(trovaTesto(nav().inCima(), "OK"));
    // The choice is waited for, not read straight after the click, because the card takes it up
    // once the picker has closed.
    ASSERT_TRUE(attendi([&] { return carta->nuovaData() == QDate(2026, 10, 25); }));
    EXPECT_EQ(carta->nuovaOra(), QTime(20, 30));
    // The time picker keeps the date; closing it without a choice changes nothing.
    tocca(bottone(carta, "ora_nuova"));
    auto* ora = nav().inCima()->findChild<SceltaOra*>();
    ASSERT_NE(ora, nullptr);
    // One press moves the picker to 19:30; Escape must throw that away and leave the card at
    // 20:30.
    clicca(trova(nav().inCima(), "Meno ore"));
    premi(finestra.get(), Qt::Key_Escape);
    eliminaRimandati();
    EXPECT_EQ(carta->nuovaOra(), QTime(20, 30));
    tocca(bottone(carta, "ora_nuova"));
    // The picker starts again from the card's 20:30, and 18 presses bring 20 down to 2. Had the
    // press abandoned above been kept, this would end at 01:30.
    for (int i = 0; i < 18; ++i) clicca(trova(nav().inCima(), "Meno ore"));
    clicca(trovaTesto(nav().inCima(), "OK"));
    ASSERT_TRUE(attendi([&] { return carta->nuovaOra() == QTime(2, 30); }));
    EXPECT_EQ(carta->nuovaData(), QDate(2026, 10, 25));
    EXPECT_EQ(bottone(carta, "data_nuova")->text(), "25/10/2026");
    EXPECT_EQ(bottone(carta, "ora_nuova")->text(), "02:30");

    // Cancelled: nothing goes to the printer.
    tocca(bottone(carta, "imposta_rt"));
    EXPECT_EQ(confermaTitolo(), "Impostare data e ora della stampante fiscale?");
    EXPECT_EQ(confermaTesto(),
              "La stampante fiscale passa a 25/10/2026  02:30 e stampa uno scontrino di cambio "
              "data e ora. Lo accetta solo con la giornata fiscale chiusa.");
    rispondiConferma("Annulla");
    attendiDatabase();
    EXPECT_TRUE(comandi("2001").isEmpty());
    EXPECT_TRUE(stato(carta, "stato_data_ora")->text().isEmpty());

    // Confirmed: sent, the success line, then the printer's clock read back.
    custom.rispondi("2001", "0");
    // Scripted before the confirmation because a successful set is followed by a read without
    // another tap.
    rtAlle(QDateTime(QDate(2026, 10, 25), QTime(2, 30)));
    imposta();
    // Both flags are checked because the set and the read-back are two operations in a row; the
    // reading label is final only after the second.
    ASSERT_TRUE(attendi([&] { return !carta->impostando() && !carta->leggendo(); }));
    // The set command carries the same layout as the read answer: 2001, then 251026 for the date,
    // then 0230 for the time.
    EXPECT_EQ(comandi("2001"), QStringList{"2001251026"
                                           "0230"});
    // The card was not read earlier in this test, so the single 1001 is the read-back.
    EXPECT_EQ(comandi("1001").size(), 1);
    EXPECT_EQ(stato(carta, "stato_data_ora")->text(),
              "Data e ora della stampante fiscale impostate a 25/10/2026  02:30.");
    EXPECT_EQ(colore(stato(carta, "stato_data_ora")), QColor::fromRgba(colori::kSuccesso));
    EXPECT_EQ(testo(carta, "lettura_rt"), "Ora della RT: 25/10/2026  02:30");

    // "Adesso" replaces both the date and the time.
    tocca(bottone(carta, "adesso"));
    EXPECT_EQ(carta->nuovaData(), QDate(2026, 3, 14));
    EXPECT_EQ(carta->nuovaOra(), QTime(20, 30));
}

// On 29 March 2026 the wall clock jumps from 02:00 to 03:00, so 02:30 does not exist that night.
// The card keeps a QDate and a QTime apart; joining them in a local QDateTime could move the time
// before it is sent.
TEST_F(ManutenzioneRtTest, ATimeInTheHourSkippedBySummerTimeReachesThePrinterUnchanged) {
    apriCarte();
    custom.rispondi("2001", "0");
    rtAlle(QDateTime(QDate(2026, 3, 29), QTime(3, 30)));
    orologioRt()->setNuova(QDate(2026, 3, 29), QTime(2, 30));
    EXPECT_EQ(bottone(orologioRt(), "ora_nuova")->text(), "02:30");
    imposta();
    // Asking for a 1001 first makes sure the read-back has started: leggendo() is also false while
    // the set is still on its way.
    ASSERT_TRUE(attendi([&] { return !comandi("1001").isEmpty() && !orologioRt()->leggendo(); }));
    EXPECT_EQ(comandi("2001"), QStringList{"2001290326"
                                           "0230"});
    // The message quotes the time that was sent, 02:30, although the scripted read-back says
    // 03:30.
    EXPECT_EQ(stato(orologioRt(), "stato_data_ora")->text(),
              "Data e ora della stampante fiscale impostate a 29/03/2026  02:30.");
}

TEST_F(ManutenzioneRtTest, ThePrinterLayersAnswersAreShownInRed) {
    apriCarte();
    _DataOraRt* carta = orologioRt();
    // A refused set, then a set whose read-back fails: the error replaces the success.
    custom.rispondi("2001", "ERR54");
    imposta();
    // Only impostando() is waited for, because a refused set is not followed by a read; the empty
    // list of 1001 commands below confirms it.
    ASSERT_TRUE(attendi([&] { return !carta->impostando(); }));
    EXPECT_EQ(stato(carta, "stato_data_ora")->text(),
              "La stampante fiscale cambia data e ora solo con la giornata chiusa: ci sono "
              "scontrini dopo l'ultima chiusura. Fai la chiusura giornaliera e poi reimposta "
              "l'ora. (ERR54)");
    EXPECT_TRUE(stato(carta, "stato_data_ora")->errore());
    EXPECT_TRUE(comandi("1001").isEmpty());
    custom.rispondi("2001", "0");
    custom.rispondi("1001", "ERR57");
    imposta();
    ASSERT_TRUE(attendi([&] { return !comandi("1001").isEmpty() && !carta->leggendo(); }));
    EXPECT_EQ(stato(carta, "stato_data_ora")->text(),
              "La stampante fiscale non ha data e ora impostate. (ERR57)");
    EXPECT_EQ(colore(stato(carta, "stato_data_ora")), QColor::fromRgba(colori::kErrore));
    // Leaves the page, since the cases below open it anew for each printer setup. From here on the
    // cards are looked up through the helpers and `carta` is no longer used.
    nav().popToFirst();
    eliminaRimandati();

    // An Epson printer, then no address at all.
    const struct {
        // The updates add up: the second case removes the address while the model is still EPSON,
        // so it also shows that a missing address is reported ahead of an unsupported model.
        const char* sql;
        QString lettura;
        QString segnalazione;
    } casi[] = {
        {"UPDATE azienda SET rt_modello = 'EPSON'",
         "Data e ora da qui ci sono solo per le RT CUSTOM.",
         "La segnalazione di fuori servizio da qui c'è solo per le RT CUSTOM."},
        {"UPDATE azienda SET rt_ip = NULL", "Indirizzo della stampante fiscale non impostato.",
         "Indirizzo della stampante fiscale non impostato."},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.sql);
        eseguiSql(s().db(), QString::fromUtf8(c.sql));
        apriCarte();
        leggi();
        EXPECT_EQ(stato(orologioRt(), "stato_data_ora")->text(), c.lettura);
        EXPECT_TRUE(stato(orologioRt(), "stato_data_ora")->errore());
        EXPECT_EQ(testo(orologioRt(), "lettura_rt"), "Ora della RT: —");
        EXPECT_EQ(bottone(orologioRt(), "leggi_rt")->text(), "Leggi");
        tocca(bottone(fuoriServizio(), "invia_fuori_servizio"));
        // The confirmation appears even for a printer that cannot take the notice; the refusal
        // comes only after it is accepted.
        rispondiConferma("Invia alla RT");
        ASSERT_TRUE(attendi([&] { return !fuoriServizio()->inviando(); }));
        EXPECT_EQ(stato(fuoriServizio(), "stato_fuori_servizio")->text(), c.segnalazione);
        EXPECT_TRUE(stato(fuoriServizio(), "stato_fuori_servizio")->errore());
        nav().popToFirst();
        eliminaRimandati();
    }
    // A closed port.
    const quint16 chiusa = portaChiusa();
    // The model goes back to CUSTOM together with the address. With EPSON left from the cases
    // above, the card would stop at the model and not try the connection.
    eseguiSql(s().db(),
              QStringLiteral("UPDATE azienda SET rt_ip = '127.0.0.1', rt_porta = ?, "
                             "rt_modello = 'CUSTOM'"),
              {chiusa});
    apriCarte();
    leggi();
    EXPECT_EQ(
        stato(orologioRt(), "stato_data_ora")->text(),
        QStringLiteral("Nessuna risposta da 127.0.0.1:%1. Controlla che sia accesa e in rete.")
            .arg(chiusa));
}

TEST_F(ManutenzioneRtTest, WhileReadingOrSettingOnlyTheAllowedButtonsWork) {
    apriCarte();
    _DataOraRt* carta = orologioRt();
    rtAlle(QDateTime(QDate(2026, 3, 14), QTime(20, 30)));

    // Reading: neither "Leggi" nor "Imposta"; the date and time still.
    custom.inietta(int(custom.comandi().size()) + 1, {CustomDouble::Guasto::trattenuta});
    // The fault set up above is tied to a command's position in the double's list, so the count so
    // far plus one means the next command. Its answer is held until rilascia(), which keeps the
    // card in its busy state for as long as the checks need.
    tocca(bottone(carta, "leggi_rt"));
    EXPECT_TRUE(carta->leggendo());
    EXPECT_EQ(testo(carta, "lettura_rt"), "Lettura in corso…");
    // Waits until the double holds the command, so the checks below run in the middle of the
    // operation whatever the timing.
    ASSERT_TRUE(attendi([&] { return custom.trattenute() == 1; }));
    EXPECT_FALSE(bottone(carta, "leggi_rt")->isEnabled());
    EXPECT_FALSE(bottone(carta, "imposta_rt")->isEnabled());
    EXPECT_TRUE(bottone(carta, "data_nuova")->isEnabled());
    EXPECT_TRUE(bottone(carta, "ora_nuova")->isEnabled());
    EXPECT_TRUE(bottone(carta, "adesso")->isEnabled());
    salvaSchermata(finestra.get(), "manutenzione_rt_lettura_1280x720");
    custom.rilascia();
    ASSERT_TRUE(attendi([&] { return !carta->leggendo(); }));
    EXPECT_TRUE(bottone(carta, "imposta_rt")->isEnabled());

    // Setting: no button of the card, "Attendi…".
    custom.rispondi("2001", "0");
    // The position is counted again because the read above has already taken one. Only the set is
    // held; the read-back that follows it is answered at once.
    custom.inietta(int(custom.comandi().size()) + 1, {CustomDouble::Guasto::trattenuta});
    imposta();
    ASSERT_TRUE(attendi([&] { return custom.trattenute() == 1; }));
    EXPECT_TRUE(carta->impostando());
    EXPECT_EQ(bottone(carta, "imposta_rt")->text(), "Attendi…");
    for (const char* nome : {"leggi_rt", "imposta_rt", "data_nuova", "ora_nuova", "adesso"})
        EXPECT_FALSE(bottone(carta, nome)->isEnabled()) << nome;
    salvaSchermata(finestra.get(), "manutenzione_rt_imposta_1280x720");
    custom.rilascia();
    // The buttons return after the read-back, not after the set alone, hence the wait for both
    // flags.
    ASSERT_TRUE(attendi([&] { return !carta->impostando() && !carta->leggendo(); }));
    for (const char* nome : {"leggi_rt", "imposta_rt", "data_nuova", "ora_nuova", "adesso"})
        EXPECT_TRUE(bottone(carta, nome)->isEnabled()) << nome;
    EXPECT_EQ(bottone(carta, "imposta_rt")->text(), "Imposta data e ora");
}

TEST_F(ManutenzioneRtTest, TheOutOfServiceNoticeIsConfirmedSentAndReported) {
    apriCarte();
    _FuoriServizioRt* carta = fuoriServizio();
    EXPECT_NE(trovaTesto(carta, "Fuori servizio RT"), nullptr);
    auto* chip3 = trova<ChipScelta>(carta, "tipo_3");
    EXPECT_TRUE(trova<ChipScelta>(carta, "tipo_1")->isChecked());
    auto* codici = trova<QComboBox>(carta, "codice_evento");
    // The list is not in numeric order: index 0 is 00601, the default, and index 1 is 00600. The
    // indexes used below depend on this.
    EXPECT_EQ(codici->itemText(0), "00601 · Altro");
    EXPECT_EQ(codici->itemText(1), "00600 · Memoria esaurita");
    auto* nota = trova<QLineEdit>(carta, "nota_fuori_servizio");
    EXPECT_EQ(nota->maxLength(), 50);
    EXPECT_EQ(nota->placeholderText(), "es. guasto della stampante, in assistenza");

    // A note of blanks counts as empty; a cancel sends nothing.
    nota->setText("   ");
    tocca(bottone(carta, "invia_fuori_servizio"));
    EXPECT_EQ(confermaTitolo(), "Inviare la segnalazione?");
    EXPECT_EQ(confermaTesto(),
              "Fuori servizio della stampante fiscale, codice 00601 (Altro).\n\nÈ un'operazione "
              "fiscale: la RT la trasmette all'Agenzia delle Entrate, stampa la ricevuta e non si "
              "annulla.");
    rispondiConferma("Annulla");
    attendiDatabase();
    EXPECT_TRUE(comandi("6402").isEmpty());

    // Type 3, code 00600 and a note: sent, the note emptied, type and code kept.
    tocca(chip3);
    codici->setCurrentIndex(1);
    // Changing the index from code does not make QComboBox emit activated(), which is reserved for
    // the user's choice, so the test emits it by hand to reach the card.
    Q_EMIT codici->activated(1);
    // The blanks around the note must be gone both in the confirmation and in the command sent.
    nota->setText("  guasto, in assistenza ");
    custom.inietta(int(custom.comandi().size()) + 1, {CustomDouble::Guasto::trattenuta});
    tocca(bottone(carta, "invia_fuori_servizio"));
    EXPECT_EQ(confermaTesto(),
              "Dismissione della stampante fiscale, codice 00600 (Memoria esaurita), «guasto, in "
              "assistenza».\n\nÈ un'operazione fiscale: la RT la trasmette all'Agenzia delle "
              "Entrate, stampa la ricevuta e non si annulla.");
    rispondiConferma("Invia alla RT");
    ASSERT_TRUE(attendi([&] { return custom.trattenute() == 1; }));
    EXPECT_TRUE(carta->inviando());
    EXPECT_EQ(bottone(carta, "invia_fuori_servizio")->text(), "Attendi…");
    for (const char* nome : {"tipo_1", "tipo_2", "tipo_3", "invia_fuori_servizio"})
        EXPECT_FALSE(bottone(carta, nome)->isEnabled()) << nome;
    // Checked apart from the loop because a combo box is not a QAbstractButton and bottone() would
    // not find it.
    EXPECT_FALSE(codici->isEnabled());
    salvaSchermata(finestra.get(), "fuori_servizio_invio_1280x720");
    custom.rilascia();
    ASSERT_TRUE(attendi([&] { return !carta->inviando(); }));
    EXPECT_EQ(comandi("6402"), QStringList{StampaFiscale::comandoFuoriServizio(
                                   3, "00600", "guasto, in assistenza")});
    // The expected command above is built by the same function the program provides, so this line
    // checks the start against a literal: 6402, type 3, code 00600.
    EXPECT_TRUE(comandi("6402").value(0).startsWith("6402300600"));
    EXPECT_EQ(stato(carta, "stato_fuori_servizio")->text(),
              "Segnalazione «Dismissione» inviata alla RT: controlla la ricevuta stampata.");
    EXPECT_EQ(colore(stato(carta, "stato_fuori_servizio")), QColor::fromRgba(colori::kSuccesso));
    // Only the note is emptied after a success; a second notice starts from the same type and
    // code.
    EXPECT_TRUE(nota->text().isEmpty());
    EXPECT_EQ(carta->tipo(), 3);
    EXPECT_EQ(carta->codice(), "00600");
    EXPECT_EQ(codici->currentIndex(), 1);
    EXPECT_TRUE(chip3->isEnabled());

    // A code chosen leaves the message; a type chosen clears it.
    codici->setCurrentIndex(0);
    Q_EMIT codici->activated(0);
    EXPECT_FALSE(stato(carta, "stato_fuori_servizio")->text().isEmpty());
    tocca(trova(carta, "tipo_2"));
    EXPECT_TRUE(stato(carta, "stato_fuori_servizio")->text().isEmpty());
    // Choosing a type keeps the code picked just before, index 0, that is 00601.
    EXPECT_EQ(carta->codice(), "00601");

    // The printer refuses: in red.
    custom.rispondi("6402", "ERR12");
    tocca(bottone(carta, "invia_fuori_servizio"));
    rispondiConferma("Invia alla RT");
    // The accepted notice is still in the double's list, so a size of 2 means this second one has
    // arrived too.
    ASSERT_TRUE(attendi([&] { return comandi("6402").size() == 2 && !carta->inviando(); }));
    EXPECT_EQ(stato(carta, "stato_fuori_servizio")->text(),
              "La stampante fiscale ha rifiutato la segnalazione (ERR12).");
    EXPECT_EQ(colore(stato(carta, "stato_fuori_servizio")), QColor::fromRgba(colori::kErrore));
    salvaSchermata(finestra.get(), "fuori_servizio_errore_1280x720");
}

// The idle lock does not fall while the fiscal printer works: the service
// holds it for the whole operation, and lets it go once the answer is in.
TEST_F(ManutenzioneRtTest, TheIdleLockWaitsForTheFiscalPrinter) {
    // The scripted number becomes Anna's PIN, the same 4821 she enters with below, so it has to be
    // in place before she is saved.
    casuale->script({4821});
    const qint64 anna = await(s().operatori().salva("Anna", true)).id;
    await(s().operatori().salvaSecondiBlocco(3));
    Sessione& sessione = s().sessione();
    ASSERT_TRUE(attendiFuturo(sessione.carica()));
    // BloccoApp hands its periodic callback to the function given below, and the test keeps it
    // here and calls it by hand. Time passes only when tic() runs, so no real waiting is needed.
    std::function<void()> tic;
    auto* blocco = new BloccoApp(
        sessione, nav(), [](Navigatore&) { return BloccoApp::paginaProvvisoria(); },
        [&tic](QObject*, std::function<void()> t) { tic = std::move(t); });
    finestra->strati()->imposta(Strati::Livello::blocco, blocco);
    ASSERT_TRUE(attendiFuturo(sessione.entraCome(anna, "4821")));
    // The page is opened only once the lock is off, since a lock still showing would cover the
    // cards to be tapped.
    ASSERT_TRUE(attendi([&] { return !blocco->bloccata(); }));
    apriCarte();

    custom.rispondi("2001", "0");
    rtAlle(QDateTime(QDate(2026, 3, 14), QTime(20, 30)));
    custom.inietta(int(custom.comandi().size()) + 1, {CustomDouble::Guasto::trattenuta});
    imposta();
    ASSERT_TRUE(attendi([&] { return custom.trattenute() == 1; }));
    // Far longer than the limit without a touch.
    for (int i = 0; i < 30; ++i) tic();
    // Thirty ticks against a limit of 3 would have locked the screen many times over.
    // sessione.trattenuta() is the hold on the lock, not to be confused with custom.trattenute(),
    // which counts the answers the double is holding back.
    EXPECT_FALSE(blocco->bloccata());
    EXPECT_TRUE(sessione.trattenuta());

    custom.rilascia();
    ASSERT_TRUE(attendi([&] { return !orologioRt()->impostando() && !orologioRt()->leggendo(); }));
    // The hold is waited for on its own, because the card's flags falling does not by itself say
    // that the session has been let go.
    ASSERT_TRUE(attendi([&] { return !sessione.trattenuta(); }));
    // The count starts afresh after the release: two ticks leave the screen open and the third
    // locks it. If the ticks during the hold had counted, the first one here would already lock.
    tic();
    tic();
    EXPECT_FALSE(blocco->bloccata());
    tic();
    EXPECT_TRUE(blocco->bloccata());
}

TEST_F(ManutenzioneRtTest, ScreenshotsOfBothCards) {
    for (QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        const QString nome = QStringLiteral("%1x%2").arg(misura.width()).arg(misura.height());
        // The window is resized before the page opens, so both cards are laid out for the wide or
        // the narrow size from the start.
        finestra->resize(misura);
        apriCarte();
        EXPECT_TRUE(bersagliPiccoli(orologioRt()).isEmpty());
        EXPECT_TRUE(bersagliPiccoli(fuoriServizio()).isEmpty());
        salvaSchermata(finestra.get(), "manutenzione_rt_" + nome);
        // Three minutes ahead of the device's 20:30, so the drift line is on the card, and the
        // refused notice below adds a red message to the other one.
        rtAlle(QDateTime(QDate(2026, 3, 14), QTime(20, 33)));
        leggi();
        custom.rispondi("6402", "ERR12");
        tocca(bottone(fuoriServizio(), "invia_fuori_servizio"));
        rispondiConferma("Invia alla RT");
        ASSERT_TRUE(attendi([&] { return !fuoriServizio()->inviando(); }));
        auto* area = trova<QScrollArea>(schermo, "area_impostazioni");
        mostraInArea(area, fuoriServizio(), 0, 0);
        QCoreApplication::processEvents();
        salvaSchermata(finestra.get(), "manutenzione_rt_errore_" + nome);
        tocca(bottone(fuoriServizio(), "invia_fuori_servizio"));
        salvaSchermata(finestra.get(), "fuori_servizio_conferma_" + nome);
        // The dialog is closed by cancelling, so no second notice is sent, and the page is then
        // left so that the next size starts from a new one.
        rispondiConferma("Annulla");
        nav().popToFirst();
        eliminaRimandati();
    }
}
