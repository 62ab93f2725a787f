/*
 * Tests the settings page at two levels. ImpostazioniTest runs it over the program's services and
 * a real database, with printers answered by loopback doubles, and compares fields, stored rows
 * and the commands the doubles received. SchedaStampanteTest puts one printer card alone in a
 * window and gives it save and test actions backed by promises, so a test decides when each step
 * ends and can look at the card in between. In both, a press is followed by a wait for its outcome
 * before anything is compared.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <functional>

#include "app/rotte_app.h"
#include "esiti/esiti.h"
#include "impostazioni/impostazioni_fixture.h"
#include "screens/impostazioni/dati_locale.h"
#include "screens/impostazioni/preconto.h"
#include "ui/colori_kit.h"
#include "ui/theme.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// The helpers look their widget up through schermo at each call, so they stay valid after a test
// closes the page and opens another. A widget kept in a local variable does not.
class ImpostazioniTest : public ImpostazioniFixture {
protected:
    _DatiLocale* dati() { return schermo->findChild<_DatiLocale*>(); }
    QLineEdit* campo(const char* nome) { return trova<QLineEdit>(schermo, nome); }
    _Preconto* preconto() { return schermo->findChild<_Preconto*>(); }
    QComboBox* scatola() { return trova<QComboBox>(schermo, "stampante_preconto"); }
    QStringList voci() {
        QStringList v;
        for (int i = 0; i < scatola()->count(); ++i) v << scatola()->itemText(i);
        return v;
    }
    // A choice of the user in the pre-bill drop-down.
    void scegli(int indice) {
        scatola()->setCurrentIndex(indice);
        // Changing the index from code does not emit activated, which Qt keeps for a user's
        // choice. The helper emits it itself, so the card sees a choice and not a refill.
        Q_EMIT scatola()->activated(indice);
    }
    // Gives no value when the setting is not there, which is how "Nessuna stampante" is stored.
    std::optional<QString> precontoSalvato() {
        return impostazioneSql(s().db(), QStringLiteral("preconto_stampante"));
    }
    QColor colore(QLabel* l) { return l->palette().color(QPalette::WindowText); }
};

// The card alone, with actions the test answers.
class SchedaStampanteTest : public ProvaSchermo {
protected:
    // The arguments one action received. The test action is given no make, so its entries leave
    // modello empty.
    struct Chiamata {
        QString ip;
        qint64 porta;
        std::optional<QString> modello;
    };

    // Without modelli the card is built as for a ticket printer; with a list it offers the makes
    // to choose from. The two actions note their arguments and return futures that stay open until
    // fineSalvataggio() or fineProva() ends them.
    _SchedaStampante* crea(std::optional<QStringList> modelli = std::nullopt) {
        DatiSchedaStampante d;
        d.titolo = QStringLiteral("Cucina");
        d.ip = QStringLiteral("127.0.0.1");
        d.porta = 9100;
        d.etichettaProva = QStringLiteral("Stampa di prova");
        d.modelli = modelli;
        d.salva = [this](const QString& ip, qint64 porta, const std::optional<QString>& modello) {
            salvate.push_back({ip, porta, modello});
            // Raises out of the call itself, after the arguments are noted and before a promise
            // exists: this is a save that fails without ever returning a future.
            if (salvaLancia) throw std::runtime_error("salvataggio impossibile");
            // A promise can finish once, so each press gets its own; the pointer leads to the
            // latest one.
            salvataggio = std::make_shared<QPromise<void>>();
            salvataggio->start();
            return salvataggio->future();
        };
        d.prova = [this](const QString& ip, qint64 porta) {
            provate.push_back({ip, porta, std::nullopt});
            prova = std::make_shared<QPromise<EsitoProva>>();
            prova->start();
            return prova->future();
        };
        scheda = new _SchedaStampante(std::move(d));
        // The window takes ownership of the card, so the test does not delete it.
        finestra.setCentralWidget(scheda);
        finestra.resize(640, 320);
        EXPECT_TRUE(mostra(&finestra));
        return scheda;
    }
    // Ends the save under way and waits until the card has gone on to its test. The count is taken
    // before finish(), because the test may start as soon as the save ends. It needs a press whose
    // save did not raise, otherwise there is no promise to finish.
    void fineSalvataggio() {
        const std::size_t prima = provate.size();
        salvataggio->finish();
        ASSERT_TRUE(attendi([&] { return provate.size() > prima; }));
    }
    void fineProva(EsitoProva esito) {
        // The result goes in before finish(), since a finished promise takes no more results.
        prova->addResult(esito);
        prova->finish();
        ASSERT_TRUE(attendi([&] { return !scheda->occupata(); }));
    }

    QMainWindow finestra;
    _SchedaStampante* scheda = nullptr;
    std::vector<Chiamata> salvate;
    std::vector<Chiamata> provate;
    std::shared_ptr<QPromise<void>> salvataggio;
    std::shared_ptr<QPromise<EsitoProva>> prova;
    bool salvaLancia = false;
};

}  // namespace

// Blanks around the number are dropped, then the text must be made of digits and lie in the range;
// whatever else is typed gives 9100. So " 9101 " is 9101, while 65536, one above the top, "91 00"
// with a blank inside and "0x23" fall back.
TEST(PortaDaTesto, OnlyAWholeNumberFrom1To65535IsAPort) {
    const struct {
        const char* testo;
        qint64 porta;
    } casi[] = {
        {"9101", 9101},  {" 9101 ", 9101}, {"1", 1},        {"65535", 65535},
        {"09100", 9100}, {"", 9100},       {"   ", 9100},   {"abc", 9100},
        {"0", 9100},     {"70000", 9100},  {"65536", 9100}, {"-5", 9100},
        {"91 00", 9100}, {"9100.5", 9100}, {"0x23", 9100},  {"123456", 9100},
    };
    for (const auto& c : casi)
        EXPECT_EQ(portaDaTesto(QString::fromUtf8(c.testo)), c.porta) << c.testo;
}

TEST_F(ImpostazioniTest, TheSectionsComeInOrderWithTheirTextsAndTheBackArrowClosesThePage) {
    apri();
    const QStringList titoli = {"Aggiornamenti",   "Dati del locale",   "Operatori",
                                "Backup in cloud", "Stampante fiscale", "Stampanti comande",
                                "Preconto",        "Pagamenti",         "Coperto"};
    // Starts below zero so that a first title at the very top would pass too.
    int y = -1;
    for (const QString& t : titoli) {
        QWidget* w = trovaTesto(schermo, t);
        ASSERT_NE(w, nullptr) << t.toStdString();
        // The titles sit inside different cards, so their own positions cannot be compared; mapped
        // to the page they share one scale.
        const int qui = w->mapTo(schermo, QPoint()).y();
        EXPECT_GT(qui, y) << t.toStdString();
        y = qui;
    }
    for (const char* spiegazione :
         {"Escono in testa al preconto.",
          "Chi usa l'app entra con il suo PIN; sconti, annulli, chiusura e gestione solo a chi ha "
          "il permesso.",
          "Una copia del database va sul server Brevanto dopo ogni chiusura e una volta al "
          "giorno.",
          "Ogni categoria del listino stampa su una di queste.",
          "Il tasto Preconto della comanda lo stampa qui (non fiscale).",
          "Quelli attivi compaiono nel conto, nell'ordine dell'elenco.",
          "Prezzo per giorno e servizio, proposto quando apri un tavolo. Nella comanda si cambia "
          "toccando la riga del coperto."}) {
        EXPECT_NE(trovaTesto(schermo, QString::fromUtf8(spiegazione)), nullptr) << spiegazione;
    }
    EXPECT_NE(trovaTesto(schermo, "Impostazioni"), nullptr);

    // At most 720 wide, centred.
    QWidget* colonna = trova(schermo, "colonna_impostazioni");
    EXPECT_EQ(colonna->width(), 720);
    QWidget* vista = trova<QScrollArea>(schermo, "area_impostazioni")->viewport();
    const int sinistra = colonna->mapTo(vista, QPoint()).x();
    // The left margin must equal the right one. One pixel of difference is allowed, because an odd
    // remainder cannot be halved: 545 free pixels give 272 and 273.
    EXPECT_NEAR(sinistra, vista->width() - sinistra - 720, 1);
    EXPECT_TRUE(bersagliPiccoli(schermo).isEmpty());

    // The arrow, then Escape, close the page.
    clicca(trova(schermo, "indietro"));
    // The page left is the empty one that spingi() puts underneath.
    EXPECT_EQ(nav().pagine(), 1);
    eliminaRimandati();
    apri();
    ASSERT_TRUE(attendi([&] { return dati()->caricato(); }));
    // Escape is pressed with the keyboard inside a text field, where the key meets the field
    // before the page.
    trova<QLineEdit>(schermo, "nome_locale")->setFocus();
    ASSERT_TRUE(trova<QLineEdit>(schermo, "nome_locale")->hasFocus());
    premi(finestra.get(), Qt::Key_Escape);
    EXPECT_EQ(nav().pagine(), 1);
}

// From the moment the page shows, before any tap in it, the Back key and
// Escape leave it as the mouse's back button does, wherever it is pressed,
// at both sizes.
TEST_F(ImpostazioniTest, TheBackKeyLeavesThePageJustOpened) {
    // The page opens from a shown window, as a tap in the main frame opens it.
    pagina(new QWidget);
    // With a first page already there and the window shown, the spingi() inside apri() adds just
    // the settings page, to a window that is already visible.
    ASSERT_TRUE(mostra(finestra.get()));
    // The time given to the mouse presses. It grows with each one, so that no two of them look
    // like the same press delivered twice.
    quint64 tempo = 1000;
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        finestra->resize(misura);
        const std::pair<const char*, std::function<void()>> gesti[] = {
            {"Back", [&] { premi(finestra.get(), Qt::Key_Back); }},
            {"Escape", [&] { premi(finestra.get(), Qt::Key_Escape); }},
            {"pulsante indietro", [&] { premiIndietro(finestra.get(), QPoint(8, 120), tempo++); }},
            // Over a text field, which would take a press for its cursor.
            {"pulsante indietro sul campo",
             [&] {
                 QLineEdit* nome = trova<QLineEdit>(schermo, "nome_locale");
                 vedi(nome);
                 // The position is worked out after vedi() has scrolled, since scrolling moves the
                 // field within the window.
                 premiIndietro(finestra.get(), nome->mapTo(finestra.get(), nome->rect().center()),
                               tempo++);
             }},
        };
        for (const auto& [nome, gesto] : gesti) {
            SCOPED_TRACE(testing::Message() << misura.width() << " " << nome);
            apri();
            assestaGeometria(finestra.get());
            ASSERT_EQ(nav().paginaInCima(), schermo);
            // No widget inside the page may have the keyboard yet, or the key could reach the page
            // through it. The page itself may hold it, as a widget is not its own ancestor.
            ASSERT_FALSE(schermo->isAncestorOf(QApplication::focusWidget()));
            gesto();
            EXPECT_EQ(nav().pagine(), 1);
            // If a gesture failed to leave the page, this takes it away, so the next gesture still
            // starts from the first page.
            nav().popToFirst();
            eliminaRimandati();
        }
    }
}

// Escape or the mouse's back button on an open drop-down closes its list
// and leaves the page, with what was typed and not saved, where it was. The
// press is also handed on to the window below, as some platforms do once a
// press outside has closed a pop-up.
TEST_F(ImpostazioniTest, AKeyOrPressThatClosesADropDownsListLeavesThePageAsItWas) {
    const auto indietro = [&](quint64 tempo) {
        // Beside the column, away from the list wherever it opens.
        premiIndietro(finestra.get(), QPoint(8, 120), tempo);
    };
    quint64 tempo = 1000;
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        apri();
        auto* righe = trova<QPlainTextEdit>(schermo, "righe_preconto");
        vedi(righe);
        righe->setFocus();
        scrivi(finestra.get(), "Grazie");
        // The typed text is not saved: it would be lost if the page were closed and built again,
        // so finding it later shows that the page stayed.
        ASSERT_EQ(righe->toPlainText(), "Grazie");
        auto* tendina = trova<QComboBox>(schermo, "stampante_preconto");
        vedi(tendina);
        tendina->setFocus();
        const QString scelta = tendina->currentText();
        // Both rounds run on the same page: first Escape, then the mouse button.
        for (const bool tasto : {true, false}) {
            tendina->showPopup();
            // The list has to be open before the press. With no list open the same press would
            // take the page back, which is what the end of the loop checks.
            ASSERT_NE(QApplication::activePopupWidget(), nullptr);
            if (tasto) {
                premi(finestra.get(), Qt::Key_Escape);
            } else {
                // The press that closes the list, then the same press again.
                indietro(tempo);
                ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
                // The same time value marks this as the same press arriving again. It must not
                // count as a second one, which would find no list open and leave the page.
                indietro(tempo);
                // A press that is really new gets another time, so the one after the loop is not
                // taken for a repeat.
                tempo += 10;
            }
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            ASSERT_EQ(nav().paginaInCima(), schermo);
            EXPECT_EQ(righe->toPlainText(), "Grazie");
            EXPECT_EQ(tendina->currentText(), scelta);
        }
        salvaSchermata(finestra.get(), QStringLiteral("impostazioni_tendina_chiusa_%1x%2")
                                           .arg(misura.width())
                                           .arg(misura.height()));
        // With no list open both still take the page back.
        indietro(tempo);
        tempo += 10;
        EXPECT_EQ(nav().pagine(), 1);
        eliminaRimandati();
        // The press above closed the page, so Escape needs a fresh one, this time with the
        // keyboard on the closed drop-down.
        apri();
        trova<QComboBox>(schermo, "stampante_preconto")->setFocus();
        premi(finestra.get(), Qt::Key_Escape);
        EXPECT_EQ(nav().pagine(), 1);
        eliminaRimandati();
    }
}

TEST_F(ImpostazioniTest, TheRoutesOpenTheSettingsPage) {
    esiti::Esiti esiti(s(), nav(), *pendenti);
    RotteApp vere(s(), nav(), permesso(), *pendenti, esiti);
    QWidget* p = vere.creaImpostazioni();
    EXPECT_NE(qobject_cast<ImpostazioniScreen*>(p), nullptr);
    // The page was created but not pushed on the navigator, so the test deletes it.
    delete p;
}

TEST_F(ImpostazioniTest, BusinessDataShowTheStoredRowAndAreNeverReadAgain) {
    await(s().conto().salvaAzienda({.cap = "20100",
                                    .citta = "Milano",
                                    .indirizzo = "Via Roma 1",
                                    .intestazioneExtra = "Tel. 02 123\nGrazie",
                                    .partitaIva = "01234567890",
                                    .provincia = "mi",
                                    .ragioneSociale = "Trattoria Zelto"}));
    // spingi() and not apri(), which would wait for the data: the state before the row arrives has
    // to be seen.
    spingi();
    // Until the row has been read only the thin bar stands there.
    EXPECT_FALSE(dati()->caricato());
    // The window is not shown yet, so isVisible() would be false whatever the bar's state;
    // isVisibleTo() tells whether it would show inside the card.
    EXPECT_TRUE(trova(dati(), "barra_attesa")->isVisibleTo(dati()));
    ASSERT_TRUE(mostra(finestra.get()));
    ASSERT_TRUE(attendi([&] { return dati()->caricato(); }));
    EXPECT_FALSE(trova(dati(), "barra_attesa")->isVisible());
    EXPECT_EQ(campo("nome_locale")->text(), "Trattoria Zelto");
    EXPECT_EQ(campo("indirizzo")->text(), "Via Roma 1");
    EXPECT_EQ(campo("cap")->text(), "20100");
    EXPECT_EQ(campo("citta")->text(), "Milano");
    // Stored from "mi": the capitals come from the save, and the field shows the row as it was
    // stored.
    EXPECT_EQ(campo("provincia")->text(), "MI");
    EXPECT_EQ(campo("partita_iva")->text(), "01234567890");
    auto* righe = trova<_RigheInPiu>(schermo, "righe_preconto");
    EXPECT_EQ(righe->toPlainText(), "Tel. 02 123\nGrazie");
    EXPECT_EQ(righe->righeMostrate(), 2);

    // A change of the row elsewhere does not refill what is shown.
    await(s().conto().salvaAzienda({.ragioneSociale = "Altro nome"}));
    // Gives the change time to reach the page; without the wait the old name would still be there
    // simply because nothing had arrived yet.
    attendiDatabase();
    EXPECT_EQ(campo("nome_locale")->text(), "Trattoria Zelto");
}

TEST_F(ImpostazioniTest, BusinessDataAreStoredAsTheRepositoryRulesAndRefusedWithTheirMessage) {
    apri();
    ASSERT_TRUE(attendi([&] { return dati()->caricato(); }));
    auto* stato = trova<_RigaStato>(schermo, "stato_dati");
    EXPECT_TRUE(stato->text().isEmpty());

    // A blank name: refused in red, nothing stored, the typing stays.
    campo("nome_locale")->setText("   ");
    // Two valid fields change along with the blank name, so the checks below can show that a
    // refusal stores none of the form and not just leaves the name out.
    campo("provincia")->setText("to");
    campo("citta")->setText("Torino");
    tocca(trova(schermo, "salva_dati"));
    ASSERT_TRUE(attendi([&] { return !stato->text().isEmpty(); }));
    EXPECT_EQ(stato->text(), "Scrivi il nome del locale.");
    EXPECT_EQ(colore(stato), QColor::fromRgba(colori::kErrore));
    EXPECT_EQ(azienda().ragioneSociale, "Il mio locale");
    EXPECT_EQ(azienda().citta, std::nullopt);
    EXPECT_EQ(campo("provincia")->text(), "to");
    EXPECT_EQ(campo("nome_locale")->text(), "   ");

    // Each field goes where its name says (the repository takes them in
    // another order): trimmed, blank as none, the province in capitals.
    campo("nome_locale")->setText(" Osteria ");
    campo("indirizzo")->setText(" Via Po 3 ");
    campo("cap")->setText("10100");
    campo("partita_iva")->setText("   ");
    trova<QPlainTextEdit>(schermo, "righe_preconto")->setPlainText("Grazie e arrivederci");
    tocca(trova(schermo, "salva_dati"));
    // Waits for this very text: the line may still hold the earlier refusal, and a wait for any
    // text could end on that.
    ASSERT_TRUE(attendi([&] { return stato->text() == "Dati salvati."; }));
    EXPECT_EQ(colore(stato), QColor::fromRgba(colori::kSuccesso));
    const Azienda a = azienda();
    EXPECT_EQ(a.ragioneSociale, "Osteria");
    EXPECT_EQ(a.indirizzo, "Via Po 3");
    EXPECT_EQ(a.cap, "10100");
    EXPECT_EQ(a.citta, "Torino");
    EXPECT_EQ(a.provincia, "TO");
    EXPECT_EQ(a.partitaIva, std::nullopt);
    EXPECT_EQ(a.intestazioneExtra, "Grazie e arrivederci");
    // The fiscal printer's columns stay.
    EXPECT_EQ(a.rtIp, "127.0.0.1");
    // The fields keep what was typed although the row differs: "to" and " Osteria " on screen,
    // "TO" and "Osteria" in the database. A save does not refill the form.
    EXPECT_EQ(campo("provincia")->text(), "to");
    EXPECT_EQ(campo("nome_locale")->text(), " Osteria ");
}

TEST_F(ImpostazioniTest, TheExtraLinesFieldGrowsFromOneLineToThree) {
    apri();
    ASSERT_TRUE(attendi([&] { return dati()->caricato(); }));
    auto* righe = trova<_RigheInPiu>(schermo, "righe_preconto");
    EXPECT_EQ(righe->righeMostrate(), 1);
    const int una = righe->height();
    righe->setPlainText("a\nb");
    EXPECT_EQ(righe->righeMostrate(), 2);
    EXPECT_GT(righe->height(), una);
    righe->setPlainText("a\nb\nc\nd\ne");
    EXPECT_EQ(righe->righeMostrate(), 3);
    // Five lines already show as three, so with seven the height must not move.
    const int tre = righe->height();
    righe->setPlainText("a\nb\nc\nd\ne\nf\ng");
    EXPECT_EQ(righe->height(), tre);
}

// On a phone the place fields wrap so every label shows whole, and the extra
// lines grow with lines that wrap, up to three.
TEST_F(ImpostazioniTest, BusinessDataOnAPhoneCutNoLabelAndTheExtraLinesFollowTheirWrapping) {
    // Stored lines that wrap on a phone.
    eseguiSql(s().db(), QStringLiteral("UPDATE azienda SET intestazione_extra = ? WHERE id = 1"),
              {QStringLiteral("Grazie e arrivederci, a presto! ").repeated(3)});
    // Resized before the page opens, so the stored lines are laid out at phone width from the
    // start and not wrapped again later.
    finestra->resize(400, 800);
    apri();
    ASSERT_TRUE(attendi([&] { return dati()->caricato(); }));
    attendiDatabase();
    // The width decides how the text wraps, and the wrapping decides the height, so one layout
    // pass can ask for another. Several rounds let the sizes settle before they are measured.
    const auto flush = [] {
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    };
    flush();
    auto* righe = trova<_RigheInPiu>(schermo, "righe_preconto");
    EXPECT_EQ(righe->righeMostrate(), 3);
    salvaSchermata(finestra.get(), "dati_locale_400x800_caricati");
    for (const char* nome : {"CAP", "Città", "Prov."}) {
        SCOPED_TRACE(nome);
        auto* l = qobject_cast<QLabel*>(trovaTesto(dati(), nome));
        ASSERT_NE(l, nullptr);
        // The label must be at least as wide as its text drawn on one line; a narrower one would
        // cut it.
        EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()));
        // Inside the card.
        const QRect inCarta(l->mapTo(dati(), QPoint()), l->size());
        EXPECT_TRUE(dati()->rect().contains(inCarta));
    }
    auto* citta = trova<QLineEdit>(dati(), "citta");
    auto* cap = trova<QLineEdit>(dati(), "cap");
    // On a phone the city has a row of its own above the postcode, which leaves it at least 200
    // pixels.
    EXPECT_LT(citta->mapTo(dati(), QPoint()).y(), cap->mapTo(dati(), QPoint()).y());
    EXPECT_GE(citta->width(), 200);

    // The empty field gives the height of one line, to compare the wrapped text with.
    righe->setPlainText(QString());
    flush();
    const int una = righe->height();
    // One paragraph with no line break, so a count of two or more can only come from wrapping.
    righe->setPlainText(QStringLiteral("Via Roma 1, Verona · tel. 045 1234567 · www.locale.it"));
    flush();
    EXPECT_GE(righe->righeMostrate(), 2);
    EXPECT_GT(righe->height(), una);
    righe->setPlainText(QStringLiteral("Grazie e arrivederci, a presto! ").repeated(8));
    flush();
    EXPECT_EQ(righe->righeMostrate(), 3);
    // Each field of the place whole, inside its row.
    QWidget* luogo = trova(dati(), "luogo");
    for (QLineEdit* campo : {citta, cap, trova<QLineEdit>(dati(), "provincia")}) {
        SCOPED_TRACE(campo->objectName().toStdString());
        EXPECT_GE(campo->height(), 48);
        // Mapped to the row that holds the three fields, so a field cut by the row's edge fails
        // even when its own height is right.
        EXPECT_TRUE(luogo->rect().contains(QRect(campo->mapTo(luogo, QPoint()), campo->size())));
    }
    salvaSchermata(finestra.get(), "dati_locale_400x800");
}

TEST_F(ImpostazioniTest, ThePreBillDropDownOffersEveryPrinterAndStoresOnlyTheUsersChoice) {
    // Bar switched off; the stored choice names a printer that does not exist.
    eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET attivo = 0 WHERE id = 2"));
    impostaSql(s().db(), QStringLiteral("preconto_stampante"), QStringLiteral("99"));
    apri();
    ASSERT_TRUE(attendi([&] { return preconto()->caricato() && scatola()->isVisible(); }));
    // The positions used by scegli() below: 0 is no printer, 1 is Cucina, 2 is Bar.
    EXPECT_EQ(voci(), (QStringList{"Nessuna stampante", "Cucina (127.0.0.1)", "Bar (127.0.0.1)"}));
    // An id with no printer behind it shows as no choice, while the stored 99 is left alone until
    // the user picks something.
    EXPECT_EQ(scatola()->currentText(), "Nessuna stampante");
    EXPECT_EQ(trovaTesto(schermo, "Stampa il preconto su") != nullptr, true);
    // Its list has rows a finger can hit, as every drop-down of the settings.
    for (QComboBox* tendina : schermo->findChildren<QComboBox*>()) {
        SCOPED_TRACE(tendina->objectName().toStdString());
        EXPECT_GE(tendina->view()->sizeHintForRow(0), 48);
    }

    // A new emission of the list refills the box and stores nothing.
    await(s().conto().salvaStampante(1, "Cucina", "127.0.0.1", 9100));
    ASSERT_TRUE(attendi([&] { return scatola()->itemText(1) == "Cucina (127.0.0.1)"; }));
    attendiDatabase();
    // The refill changed the box from code. Had that counted as a choice, "Nessuna stampante"
    // would have been stored and the 99 lost.
    EXPECT_EQ(precontoSalvato(), "99");

    // The user's choices: an inactive printer, then none.
    scegli(2);
    ASSERT_TRUE(attendi([&] { return precontoSalvato() == "2"; }));
    EXPECT_EQ(await(s().conto().stampantePreconto())->descrizione, "Bar");
    scegli(0);
    // Choosing no printer removes the setting; it does not store an empty or zero value.
    ASSERT_TRUE(attendi([&] { return !precontoSalvato().has_value(); }));
    EXPECT_EQ(preconto()->scelta(), std::nullopt);

    // Opened again it shows the stored choice.
    scegli(1);
    ASSERT_TRUE(attendi([&] { return precontoSalvato() == "1"; }));
    nav().popToFirst();
    eliminaRimandati();
    apri();
    ASSERT_TRUE(attendi([&] { return preconto()->caricato(); }));
    ASSERT_TRUE(attendi([&] { return scatola()->currentText() == "Cucina (127.0.0.1)"; }));
}

TEST_F(ImpostazioniTest, AFailedPreBillStoreIsShownAndTheBoxGoesBackToTheStoredChoice) {
    impostaSql(s().db(), QStringLiteral("preconto_stampante"), QStringLiteral("1"));
    apri();
    ASSERT_TRUE(attendi([&] { return preconto()->caricato() && scatola()->isVisible(); }));
    EXPECT_EQ(scatola()->currentText(), "Cucina (127.0.0.1)");
    // Both events are blocked, because storing a setting may insert its row or update the one
    // already there.
    guastaTabella(QStringLiteral("impostazioni"), QStringLiteral("INSERT"));
    guastaTabella(QStringLiteral("impostazioni"), QStringLiteral("UPDATE"));

    scegli(2);
    // The box shows the new choice at once, before the database has answered; the failure then
    // takes it back to the stored one.
    EXPECT_EQ(scatola()->currentText(), "Bar (127.0.0.1)");
    auto* errore = trova<_RigaStato>(schermo, "errore_preconto");
    ASSERT_TRUE(attendi([&] { return errore->isVisible(); }));
    EXPECT_EQ(errore->text(), kErroreGenerico);
    EXPECT_EQ(colore(errore), QColor::fromRgba(colori::kErrore));
    EXPECT_EQ(scatola()->currentText(), "Cucina (127.0.0.1)");
    EXPECT_EQ(preconto()->scelta(), 1);
    EXPECT_EQ(precontoSalvato(), "1");

    // Once the store works again the error goes with the next choice.
    eseguiSql(s().db(), QStringLiteral("DROP TRIGGER guasto_impostazioni_INSERT"));
    // The names come from guastaTabella(): "guasto_", the table, then the event.
    eseguiSql(s().db(), QStringLiteral("DROP TRIGGER guasto_impostazioni_UPDATE"));
    scegli(0);
    // Checked without waiting: the message goes at the moment of the choice, not when the store
    // succeeds.
    EXPECT_FALSE(errore->isVisible());
    ASSERT_TRUE(attendi([&] { return !precontoSalvato().has_value(); }));
}

TEST_F(ImpostazioniTest, TheTicketTestPrintsItsSheetOnTheAddressJustStored) {
    apri();
    _SchedaStampante* scheda = comanda(1);
    EXPECT_EQ(trova<QLabel>(scheda, "titolo_stampante")->text(), "Cucina");
    EXPECT_EQ(scheda->campoIp()->text(), "127.0.0.1");
    // The fixture pointed the stored printers at the double's port before the page was opened, so
    // the card must show that port.
    EXPECT_EQ(scheda->campoPorta()->text(), QString::number(cucina.porta()));
    EXPECT_EQ(scheda->bottone()->text(), "Salva e stampa di prova");
    EXPECT_EQ(trova(scheda, "modelli"), nullptr);

    scheda->campoIp()->setText("  127.0.0.1 ");
    scheda->campoPorta()->setText(QStringLiteral(" %1 ").arg(cucina.porta()));
    salvaEProva(scheda);
    EXPECT_EQ(scheda->risultato()->text(), "Stampa di prova inviata.");
    EXPECT_FALSE(scheda->risultato()->errore());
    EXPECT_EQ(colore(scheda->risultato()), QColor::fromRgba(colori::kSuccesso));
    // The card's answer and the sheet's arrival at the double are separate events, so the sheet
    // gets a wait of its own.
    ASSERT_TRUE(cucina.attendiFogli(1, std::chrono::seconds(5)));
    EXPECT_TRUE(EscposDouble::decodifica(cucina.fogli().at(0))
                    .join('\n')
                    .contains("Prova stampante Cucina"));
    const Stampante st = stampante(1);
    EXPECT_EQ(st.ip, "127.0.0.1");
    EXPECT_EQ(st.porta, cucina.porta());
    EXPECT_EQ(st.descrizione, "Cucina");
    // The field keeps what was typed.
    EXPECT_EQ(scheda->campoIp()->text(), "  127.0.0.1 ");

    // A closed port: the answer names the trimmed address, in red.
    const quint16 chiusa = portaChiusa();
    scheda->campoPorta()->setText(QString::number(chiusa));
    salvaEProva(scheda);
    EXPECT_EQ(scheda->risultato()->text(),
              QStringLiteral("Nessuna risposta da 127.0.0.1:%1.").arg(chiusa));
    EXPECT_EQ(colore(scheda->risultato()), QColor::fromRgba(colori::kErrore));
    // The save comes before the test and is not undone by it: the port that did not answer is
    // stored all the same.
    EXPECT_EQ(stampante(1).porta, chiusa);
    // Still the sheet of the first press; the second went to the closed port.
    EXPECT_EQ(cucina.fogli().size(), 1u);
}

TEST_F(ImpostazioniTest, TicketCardsKeepTheirTypingAndResultsAcrossANewList) {
    apri();
    _SchedaStampante* cucinaScheda = comanda(1);
    _SchedaStampante* bar = comanda(2);
    salvaEProva(bar);
    EXPECT_EQ(bar->risultato()->text(), "Stampa di prova inviata.");
    // An unfinished address, not saved, which a rebuilt or refilled card would lose.
    cucinaScheda->campoIp()->setText("10.0.");
    // Another write to the printers table: the list comes again.
    await(s().conto().salvaStampante(2, "Bar", "127.0.0.1", 9200));
    attendiDatabase();
    // The same pointers as before: the new list must reuse the existing cards, since a new card
    // would start with no typing and no result.
    EXPECT_EQ(comanda(1), cucinaScheda);
    EXPECT_EQ(comanda(2), bar);
    EXPECT_EQ(cucinaScheda->campoIp()->text(), "10.0.");
    EXPECT_EQ(bar->risultato()->text(), "Stampa di prova inviata.");
    // The stored port is now 9200, but the field keeps the one it was filled with.
    EXPECT_EQ(bar->campoPorta()->text(), QString::number(cucina.porta()));

    // A printer added elsewhere gets a card after the others; one removed loses it.
    eseguiSql(s().db(), QStringLiteral("INSERT INTO stampanti (id, descrizione, ip, porta) "
                                       "VALUES (3, 'Pizzeria', '127.0.0.1', 1)"));
    // The plain INSERT is not announced to the page. This save through the repository is, and
    // brings the new row along with the list.
    await(s().conto().salvaStampante(3, "Pizzeria", "127.0.0.1", 9100));
    ASSERT_TRUE(attendi([&] { return comanda(3) != nullptr; }));
    auto* elenco = schermo->findChild<_StampantiComande*>();
    EXPECT_EQ(elenco->ordine(), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(trova<QLabel>(comanda(3), "titolo_stampante")->text(), "Pizzeria");
}

TEST_F(ImpostazioniTest, TheFiscalTestRunsAgainstWhatWasJustStoredAndItsColourFollowsTheOutcome) {
    EpsonDouble epson;
    apri();
    _SchedaStampante* scheda = fiscale();
    EXPECT_EQ(trova<QLabel>(scheda, "titolo_stampante")->text(), "Stampante fiscale (RT)");
    EXPECT_EQ(scheda->bottone()->text(), "Salva e prova collegamento");
    auto* modelli = trova<Segmenti>(scheda, "modelli");
    ASSERT_NE(modelli, nullptr);
    EXPECT_EQ(modelli->etichette(), (QStringList{"CUSTOM", "EPSON"}));
    // Position 0 is CUSTOM and 1 is EPSON, the order of the labels; the stored make decides which
    // one starts selected.
    EXPECT_EQ(modelli->selezionato(), 0);
    auto* spiegazione = trova<QLabel>(scheda, "spiegazione_modello");
    EXPECT_EQ(spiegazione->text(), "CUSTOM RT di nuova generazione (3ª/5ª), protocollo CUSTOM.");

    // The Custom double answers its status command.
    salvaEProva(scheda);
    EXPECT_TRUE(scheda->risultato()->text().startsWith("Collegata (CUSTOM): "))
        << scheda->risultato()->text().toStdString();
    EXPECT_EQ(colore(scheda->risultato()), QColor::fromRgba(colori::kSuccesso));
    // The double's own record shows that the command arrived, so the success text does not rest on
    // the save alone.
    EXPECT_TRUE(custom.comandi().contains("1013"));

    // Another make clears the answer and stores nothing...
    tocca(modelli->segmento(1));
    EXPECT_EQ(modelli->selezionato(), 1);
    EXPECT_TRUE(scheda->risultato()->text().isEmpty());
    EXPECT_EQ(spiegazione->text(),
              "Epson FP-81 II RT / FP-90 III RT, protocollo nativo. Per le fatture: SET 24 "
              "\"Abilita documenti = SI\".");
    attendiDatabase();
    // The make has changed on the card only: the row still says CUSTOM until the button is
    // pressed.
    EXPECT_EQ(azienda().rtModello, "CUSTOM");
    // ...until the button stores it, and the test then speaks Epson.
    scheda->campoPorta()->setText(QString::number(epson.porta()));
    // Make and port change in the same save, and the test has to use both new values: the old port
    // would reach the Custom double with the wrong protocol. This run is given a longer limit than
    // the usual 8 seconds.
    salvaEProva(scheda, 15000);
    EXPECT_EQ(azienda().rtModello, "EPSON");
    EXPECT_EQ(azienda().rtPorta, epson.porta());
    EXPECT_TRUE(scheda->risultato()->text().startsWith("Collegata (EPSON): "))
        << scheda->risultato()->text().toStdString();
    EXPECT_TRUE(epson.comandi().contains("321701"));
    EXPECT_TRUE(epson.violazioni().isEmpty());
}

TEST_F(ImpostazioniTest, EveryFailedFiscalTestIsRedWhateverItsWording) {
    apri();
    _SchedaStampante* scheda = fiscale();
    const quint16 chiusa = portaChiusa();
    // Set once for the whole table: the double answers with an error, so the last case reaches a
    // printer that is there but refuses.
    custom.rispondi("1013", "ERR05");
    const struct {
        QString ip;
        QString porta;
        QString inizio;
    } casi[] = {
        // Worded like a success by the old rule, a failure all the same.
        {"   ", QString::number(custom.porta()),
         "Indirizzo della stampante fiscale non impostato."},
        {"127.0.0.1", QString::number(chiusa),
         QStringLiteral("Nessuna risposta da 127.0.0.1:%1. Controlla che sia accesa e in rete.")
             .arg(chiusa)},
        {"127.0.0.1", QString::number(custom.porta()),
         "La stampante ha risposto con un errore: ERR05 (modello impostato: CUSTOM)"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.inizio.toStdString());
        scheda->campoIp()->setText(c.ip);
        scheda->campoPorta()->setText(c.porta);
        salvaEProva(scheda);
        EXPECT_EQ(scheda->risultato()->text(), c.inizio);
        // The flag and the colour must come from the outcome, not from the words, which differ in
        // each case.
        EXPECT_TRUE(scheda->risultato()->errore());
        EXPECT_EQ(colore(scheda->risultato()), QColor::fromRgba(colori::kErrore));
    }
    // The address is stored trimmed, an empty one as empty text.
    scheda->campoIp()->setText("   ");
    salvaEProva(scheda);
    // The blank address is stored as empty text and not as null.
    EXPECT_EQ(azienda().rtIp, "");
}

TEST_F(ImpostazioniTest, AFailingSaveEndsTheBusyStateAndShowsTheFailure) {
    apri();
    _SchedaStampante* scheda = fiscale();
    guastaTabella(QStringLiteral("azienda"));
    // Counted before the press, to show afterwards that nothing was sent to the printer.
    const int comandiPrima = int(custom.comandi().size());
    vedi(scheda->bottone());
    // Holds the database until via is set, so the save cannot end before the busy state has been
    // looked at.
    auto via = fermaDatabase();
    tocca(scheda->bottone());
    EXPECT_TRUE(scheda->occupata());
    EXPECT_EQ(scheda->bottone()->text(), "Attendi…");
    EXPECT_FALSE(scheda->bottone()->isEnabled());
    via->set_value();
    // Once released, the save runs into the trigger and fails; the card must leave the busy state
    // on that path too.
    ASSERT_TRUE(attendi([&] { return !scheda->occupata(); }));
    EXPECT_EQ(scheda->bottone()->text(), "Salva e prova collegamento");
    EXPECT_TRUE(scheda->bottone()->isEnabled());
    EXPECT_EQ(scheda->risultato()->text(), kErroreGenerico);
    EXPECT_TRUE(scheda->risultato()->errore());
    // No test after a failed save.
    EXPECT_EQ(custom.comandi().size(), comandiPrima);
}

TEST_F(ImpostazioniTest, TheFiscalCardFallsBackTo9100AndCustomWithoutStoredValues) {
    eseguiSql(s().db(), QStringLiteral("UPDATE azienda SET rt_ip = NULL, rt_porta = NULL, "
                                       "rt_modello = 'EPSON' WHERE id = 1"));
    apri();
    EXPECT_EQ(fiscale()->campoIp()->text(), "");
    EXPECT_EQ(fiscale()->campoPorta()->text(), "9100");
    // Each column falls back by itself: the missing port becomes 9100 while the stored make,
    // EPSON, is still used.
    EXPECT_EQ(trova<Segmenti>(fiscale(), "modelli")->selezionato(), 1);
    nav().popToFirst();
    eliminaRimandati();

    // With no row at all the card still has to appear, with the default port and make. The page
    // was closed first, because plain SQL does not reach one that is open.
    eseguiSql(s().db(), QStringLiteral("DELETE FROM azienda"));
    apri();
    EXPECT_EQ(fiscale()->campoPorta()->text(), "9100");
    EXPECT_EQ(fiscale()->modello(), "CUSTOM");
    EXPECT_EQ(trova<Segmenti>(fiscale(), "modelli")->selezionato(), 0);
}

TEST_F(ImpostazioniTest, ScreenshotsOfThePage) {
    apri();
    ASSERT_TRUE(attendi([&] {
        return schermo->findChild<_DatiLocale*>()->caricato() &&
               schermo->findChild<_Preconto*>()->caricato();
    }));
    salvaEProva(comanda(1));
    // Set after the ticket test has succeeded, so the pictures show a green result on one card and
    // a red one on the other.
    custom.rispondi("1013", "ERR05");
    salvaEProva(fiscale());
    salvaSchermata(finestra.get(), "impostazioni_1280x720");
    auto* area = trova<QScrollArea>(schermo, "area_impostazioni");
    area->verticalScrollBar()->setValue(700);
    // Lets the scrolling take effect on screen before the picture is taken.
    QCoreApplication::processEvents();
    salvaSchermata(finestra.get(), "impostazioni_1280x720_stampanti");
    finestra->resize(400, 800);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bersagliPiccoli(schermo).isEmpty());
    area->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    salvaSchermata(finestra.get(), "impostazioni_400x800");
    area->verticalScrollBar()->setValue(900);
    QCoreApplication::processEvents();
    salvaSchermata(finestra.get(), "impostazioni_400x800_stampanti");
    // The whole column at once, to look at every card.
    finestra->resize(400, 3000);
    // The window is tall on purpose, so that the cards fit without scrolling; the layout has to
    // settle at the new size before the picture.
    QCoreApplication::processEvents();
    salvaSchermata(finestra.get(), "impostazioni_400_intera");
    finestra->resize(1280, 2200);
    QCoreApplication::processEvents();
    salvaSchermata(finestra.get(), "impostazioni_1280_intera");
}

TEST_F(SchedaStampanteTest, BusyUntilTheTestAnswersWithThePortReadOnceAndTheAddressTrimmed) {
    crea();
    scheda->campoIp()->setText(" 10.0.0.5 ");
    scheda->campoPorta()->setText(" 9101 ");
    clicca(scheda->bottone());
    EXPECT_TRUE(scheda->occupata());
    EXPECT_EQ(scheda->bottone()->text(), "Attendi…");
    EXPECT_EQ(scheda->bottone()->accessibleName(), "Attendi…");
    EXPECT_FALSE(scheda->bottone()->isEnabled());
    // A second press while busy must do nothing: the count of saves stays at one.
    clicca(scheda->bottone());
    ASSERT_EQ(salvate.size(), 1u);
    EXPECT_EQ(salvate[0].ip, " 10.0.0.5 ");
    EXPECT_EQ(salvate[0].porta, 9101);
    // The save is still open, so the test must not have started: it has to run on an address
    // already stored.
    EXPECT_TRUE(provate.empty());
    fineSalvataggio();
    EXPECT_EQ(provate[0].ip, "10.0.0.5");
    EXPECT_EQ(provate[0].porta, 9101);
    // The end of the save is not the end of the job; the card stays busy until the test has
    // answered.
    EXPECT_TRUE(scheda->occupata());
    fineProva({"Stampa di prova inviata.", true});
    EXPECT_EQ(scheda->risultato()->text(), "Stampa di prova inviata.");
    EXPECT_EQ(scheda->bottone()->text(), "Salva e stampa di prova");
    EXPECT_TRUE(scheda->bottone()->isEnabled());

    // The next press clears the answer at once.
    clicca(scheda->bottone());
    // The old answer goes with the press itself, so it cannot be read as the result of the new
    // run.
    EXPECT_TRUE(scheda->risultato()->text().isEmpty());
    fineSalvataggio();
    fineProva({"Nessuna risposta da 10.0.0.5:9101.", false});
    EXPECT_TRUE(scheda->risultato()->errore());
}

TEST_F(SchedaStampanteTest, PortsAsTypedAreStoredAndTestedAsTheRuleSays) {
    crea();
    const struct {
        const char* testo;
        qint64 porta;
    } casi[] = {{"abc", 9100}, {"", 9100}, {"0", 9100}, {"70000", 9100}, {" 9101 ", 9101}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.testo);
        scheda->campoPorta()->setText(QString::fromUtf8(c.testo));
        clicca(scheda->bottone());
        // Each round has to be brought to its end, because the next press would be ignored while
        // the card is busy.
        fineSalvataggio();
        fineProva({"ok", true});
        EXPECT_EQ(salvate.back().porta, c.porta);
        // Save and test must get the same number: "70000" gives 9100 to both, while the field goes
        // on showing 70000.
        EXPECT_EQ(provate.back().porta, c.porta);
        EXPECT_EQ(scheda->campoPorta()->text(), QString::fromUtf8(c.testo));
    }
}

TEST_F(SchedaStampanteTest, ASaveThatRaisesLeavesTheCardUsable) {
    crea({QStringList{"CUSTOM", "EPSON"}});
    salvaLancia = true;
    clicca(scheda->bottone());
    // No wait here: the save raises inside the click, so the card must be ready again when the
    // click returns.
    EXPECT_FALSE(scheda->occupata());
    EXPECT_TRUE(scheda->bottone()->isEnabled());
    EXPECT_EQ(scheda->risultato()->text(), kErroreGenerico);
    EXPECT_TRUE(provate.empty());
    // The make chosen goes to the save.
    clicca(trova<Segmenti>(scheda, "modelli")->segmento(1));
    // Choosing another make clears the old message, since it told of a run with the earlier
    // choice.
    EXPECT_TRUE(scheda->risultato()->text().isEmpty());
    salvaLancia = false;
    clicca(scheda->bottone());
    // Position 1 of the list given to crea() above.
    EXPECT_EQ(salvate.back().modello, "EPSON");
    // A failing test ends the busy state too.
    fineSalvataggio();
    // fineProva() cannot be used here, as it would add a result; the exception takes its place and
    // finish() then lets the card see it.
    prova->setException(std::make_exception_ptr(std::runtime_error("rotta")));
    prova->finish();
    ASSERT_TRUE(attendi([&] { return !scheda->occupata(); }));
    EXPECT_EQ(scheda->risultato()->text(), kErroreGenerico);
}
