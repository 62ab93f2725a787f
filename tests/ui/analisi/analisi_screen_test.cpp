// The analysis dashboard on documents the test writes: the figures of each
// period, the empty texts, the arrangements by size and the close box that
// stays across redraws.
#include <gtest/gtest.h>

#include <QLabel>
#include <QScrollArea>

#include "prova_analisi.h"
#include "screens/analisi/analisi_screen.h"
#include "screens/analisi/pezzi_analisi.h"
#include "screens/analisi/riquadro_chiusura.h"
#include "ui/barra_avvisi.h"
#include "ui/cifre.h"
#include "ui/widgets.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::ui::analisi_screen;
using namespace tavolex::test;

namespace {

using Punti = QList<std::pair<QString, qint64>>;

// Opens the analysis page over documents written to the test database and reads its figures back.
// The figures arrive after the page is built, so the helpers wait for an expected text before a
// test goes on to compare the rest.
class AnalisiScreenTest : public ProvaAnalisi {
protected:
    QDateTime il(int anno, int mese, int giorno, int h, int m = 0) {
        return QDateTime(QDate(anno, mese, giorno), QTime(h, m));
    }

    // Today (14 March) two documents, then one each on 10 March, 2 March,
    // 15 February and last December.
    void storia() {
        // The amounts are in cents and chosen so that each period has its own total: 1.000,00
        // today, 1.200,00 with 10 March, 1.300,00 with 2 March, 1.350,00 with February. The
        // December sale of 999,00 must stay out of them all.
        documento(il(2026, 3, 14, 13), 60000, "COMMERCIALE", "STAMPATO", 2, 15,
                  "Tagliata di manzo", 2);
        documento(il(2026, 3, 14, 20), 40000, "FATTURA", "STAMPATO", 3, 1003, "Lugana", 4, 2);
        documento(il(2026, 3, 10, 21), 20000);
        documento(il(2026, 3, 2, 12), 10000);
        documento(il(2026, 2, 15, 20), 5000);
        documento(il(2025, 12, 20, 20), 99900);
    }

    // Resizes the window before the page exists, so the first arrangement already suits the size,
    // and returns once the figures have replaced the waiting state and the close box is there.
    AnalisiScreen* apri(QSize misura = {1280, 720}) {
        finestra->resize(misura);
        schermo = new AnalisiScreen({s().analisi(), *chiusura, nav()});
        nav().push(schermo);
        EXPECT_TRUE(mostra(finestra.get()));
        EXPECT_TRUE(attendi([&] {
            return schermo->disposizione() != AnalisiScreen::Disposizione::attesa &&
                   schermo->box() != nullptr;
        }));
        return schermo;
    }
    QString valore(int i) { return schermo->kpi()[i]->valore(); }
    QString nota(int i) { return schermo->kpi()[i]->nota(); }
    // The takings text is the sign that the new period has loaded, so it must differ from the one
    // shown before; with equal totals the wait would end at once on old figures. A failed ASSERT
    // here leaves only this helper, and the calling test goes on.
    void scegli(int periodo, const QString& incasso) {
        tocca(schermo->segmenti()->segmento(periodo));
        ASSERT_TRUE(attendi([&] { return valore(0) == incasso; })) << valore(0).toStdString();
    }

    // Points to the page opened last. It dangles once that page has been popped and deleted, until
    // apri() sets it again.
    AnalisiScreen* schermo = nullptr;
};

}  // namespace

// One invoice and one glass of wine are written in the singular, on a tablet
// and on a phone.
TEST_F(AnalisiScreenTest, OneInvoiceAndOneGlassReadInTheSingular) {
    documento(il(2026, 3, 14, 13), 60000);
    const qint64 calice =
        documento(il(2026, 3, 14, 20), 900, "FATTURA", "STAMPATO", 0, 1003, "Lugana", 1);
    // Marks the lines of the second document as sold by the glass, so its Lugana counts as a glass
    // and not as a bottle.
    eseguiSql(s().db(),
              QStringLiteral("UPDATE documento_righe SET calice = 1 WHERE documento_id = ?"),
              {calice});
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        apri(misura);
        // 600,00 from the first document and 9,00 from the glass.
        ASSERT_TRUE(attendi([&] { return valore(0) == "609,00 €"; })) << valore(0).toStdString();
        EXPECT_EQ(nota(0), "2 documenti · 1 fattura");
        EXPECT_EQ(nota(3), "+ 1 calice");
        salvaSchermata(finestra.get(),
                       QStringLiteral("analisi_singolare_%1x800").arg(misura.width()));
        // Each round opens a new page, so the old one is popped and its deferred deletion carried
        // out first.
        nav().popToFirst();
        eliminaRimandati();
    }
}

TEST_F(AnalisiScreenTest, AProgressIndicatorUntilTheFirstFigures) {
    ASSERT_TRUE(mostra(finestra.get()));
    // Built by hand because apri() returns only when the waiting state is over, which is the state
    // under test. The window is shown beforehand, since isVisible() is false for a child of a
    // hidden window.
    schermo = new AnalisiScreen({s().analisi(), *chiusura, nav()});
    nav().push(schermo);
    EXPECT_TRUE(trova(schermo, "progresso")->isVisible());
    EXPECT_EQ(schermo->disposizione(), AnalisiScreen::Disposizione::attesa);
    ASSERT_TRUE(attendi([&] { return schermo->disposizione() != AnalisiScreen::Disposizione::attesa; }));
    EXPECT_FALSE(trova(schermo, "progresso")->isVisible());
}

TEST_F(AnalisiScreenTest, EachPeriodsFiguresTrendAndTitles) {
    storia();
    apri();
    ASSERT_TRUE(attendi([&] { return valore(0) == "1.000,00 €"; }));
    EXPECT_EQ(nota(0), "2 documenti · 1 fattura");
    EXPECT_EQ(valore(1), "5");
    // The two covers of the 13:00 document count as lunch and the three of the 20:00 one as
    // dinner.
    EXPECT_EQ(nota(1), "pranzo 2 · cena 3");
    // The average is the takings over the covers: 1.000,00 / 5.
    EXPECT_EQ(valore(2), "200,00 €");
    EXPECT_EQ(nota(2), "coperto incluso");
    EXPECT_EQ(valore(3), "4 bott.");
    EXPECT_EQ(nota(3), "+ 0 calici");
    EXPECT_EQ(schermo->schedaGrafico()->titolo(), "Incasso per ora");
    // Only hours with takings get a bar; the hours between 13 and 20 are not filled with zeros.
    EXPECT_EQ(schermo->barre()->punti(), (Punti{{"13:00", 60000}, {"20:00", 40000}}));
    EXPECT_EQ(schermo->barre()->suggerimento(0), "13:00 · 600,00 €");
    // Payments and best sellers, and the cover charges included.
    EXPECT_TRUE(visibile(trovaTesto(schermo, "Contanti")));
    EXPECT_TRUE(visibile(trovaTesto(schermo, "600,00 €")));
    EXPECT_TRUE(visibile(trovaTesto(schermo, "Tagliata di manzo")));
    EXPECT_TRUE(visibile(trovaTesto(schermo, "Include coperti: 12,50 €")));

    struct Caso {
        int indice;
        const char* incasso;
        const char* titolo;
        Punti punti;
    };
    // The points of each case add up to its takings, for example 5000 + 130000 cents for 1.350,00.
    // The last case goes back to today, which checks the return from another period and sets the
    // page up for the new document below.
    const Caso casi[] = {
        {1, "1.200,00 €", "Incasso per giorno", {{"10/03", 20000}, {"14/03", 100000}}},
        {2, "1.300,00 €", "Incasso per giorno",
         {{"02/03", 10000}, {"10/03", 20000}, {"14/03", 100000}}},
        {3, "1.350,00 €", "Incasso per mese", {{"feb", 5000}, {"mar", 130000}}},
        {0, "1.000,00 €", "Incasso per ora", {{"13:00", 60000}, {"20:00", 40000}}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.incasso);
        scegli(c.indice, QString::fromUtf8(c.incasso));
        // The segment index is cast straight to the enum, so the segments and the values of
        // Periodo must keep the same order.
        EXPECT_EQ(schermo->periodo(), static_cast<Periodo>(c.indice));
        EXPECT_EQ(schermo->segmenti()->selezionato(), c.indice);
        EXPECT_EQ(schermo->schedaGrafico()->titolo(), QString::fromUtf8(c.titolo));
        EXPECT_EQ(schermo->barre()->punti(), c.punti);
    }

    // New documents show by themselves.
    documento(il(2026, 3, 14, 20, 10), 1000);
    // No click or reopening comes before this: the page has to notice the database change itself,
    // and 1.000,00 + 10,00 appears.
    ASSERT_TRUE(attendi([&] { return valore(0) == "1.010,00 €"; }));
}

TEST_F(AnalisiScreenTest, APeriodWithoutSalesShowsZerosAndTheEmptyTexts) {
    // Only a return today: negative takings, no bar reaches a cent.
    documento(il(2026, 3, 14, 13), 1850, "RESO");
    // The return is written with a positive amount of 1850 cents, yet it lowers the takings; it
    // adds nothing to the counts of documents and covers.
    apri();
    ASSERT_TRUE(attendi([&] { return valore(0) == "-18,50 €"; }));
    EXPECT_EQ(nota(0), "0 documenti");
    EXPECT_EQ(valore(1), "0");
    EXPECT_EQ(nota(1), "pranzo 0 · cena 0");
    // With no covers there is nothing to divide by, so the average is a dash and not a zero.
    EXPECT_EQ(valore(2), "—");
    EXPECT_EQ(valore(3), "0 bott.");
    EXPECT_EQ(nota(3), "+ 0 calici");
    EXPECT_TRUE(schermo->barre()->geometria().vuoto);
    const QList<QLabel*> vuoti = schermo->findChildren<QLabel*>();
    int nessunaVendita = 0;
    // Hidden labels may hold the same text, so only those on show are counted.
    for (QLabel* l : vuoti)
        if (l->isVisible() && l->text() == "Nessuna vendita nel periodo.") ++nessunaVendita;
    EXPECT_EQ(nessunaVendita, 2);
    // The return's payment is negative: it is still listed.
    EXPECT_TRUE(visibile(trovaTesto(schermo, "-18,50 €")));

    // A week without anything at all.
    orologio->set(QDateTime(QDate(2026, 6, 1), QTime(12, 0)));
    // In June the March return falls outside the week, so the takings go from -18,50 to exactly
    // zero and the chart has its own empty text.
    scegli(1, "0,00 €");
    EXPECT_TRUE(visibile(trovaTesto(schermo, "Nessun incasso nel periodo.")));
}

TEST_F(AnalisiScreenTest, TheTabletScrollsBelow724PixelsAndFillsAbove) {
    storia();
    struct Caso {
        int altezza;
        AnalisiScreen::Disposizione disposizione;
    };
    // One height on each side of the limit, at the same width.
    for (const Caso& c : {Caso{700, AnalisiScreen::Disposizione::tabletScorre},
                          Caso{800, AnalisiScreen::Disposizione::tabletFissa}}) {
        SCOPED_TRACE(c.altezza);
        apri({1280, c.altezza});
        // The page fills the whole window, so the height of the case is the height the arrangement
        // is chosen by.
        ASSERT_EQ(schermo->height(), c.altezza);
        EXPECT_EQ(schermo->disposizione(), c.disposizione);
        const bool scorre = c.disposizione == AnalisiScreen::Disposizione::tabletScorre;
        // The scroll area must exist in the scrolling arrangement and be absent from the fixed
        // one.
        EXPECT_EQ(trova(schermo, "scorrimento_analisi") != nullptr, scorre);
        if (scorre) {
            EXPECT_EQ(schermo->schedaGrafico()->height(), 240);
        } else {
            // Row 3 takes what the others leave: the whole height is used.
            const QRect box = schermo->box()->geometry();
            // The box's own height, mapped to the page, is the line just below its last pixel. At
            // 800 it must be 784, which leaves a margin of 16.
            EXPECT_EQ(schermo->box()->mapTo(schermo, QPoint(0, box.height())).y(),
                      c.altezza - 16);
            EXPECT_GT(schermo->schedaGrafico()->height(), 150);
        }
        // These sizes hold in both arrangements; the height of the chart is what differs.
        EXPECT_EQ(schermo->box()->size(), QSize(400, 330));
        EXPECT_EQ(schermo->kpi()[0]->height(), 100);
        EXPECT_EQ(trova(schermo, "scheda_pagamenti")->width(), 330);
        nav().popToFirst();
        eliminaRimandati();
    }
}

TEST_F(AnalisiScreenTest, ThePhoneArrangementIsOneScrollingColumn) {
    storia();
    apri({400, 800});
    ASSERT_EQ(schermo->disposizione(), AnalisiScreen::Disposizione::telefono);
    EXPECT_NE(trova(schermo, "scorrimento_analisi"), nullptr);
    EXPECT_TRUE(schermo->segmenti()->larghezzaUguale());
    // Two columns of key figures 1.35 times as wide as high, 10 apart.
    ASSERT_TRUE(attendi([&] {
        const QRect k = schermo->kpi()[0]->geometry();
        return std::abs(k.width() / 1.35 - k.height()) <= 1.0 &&
               schermo->kpi()[2]->geometry().top() > k.bottom();
    }));
    const QRect primo = schermo->kpi()[0]->geometry();
    const QRect secondo = schermo->kpi()[1]->geometry();
    // QRect::right() is the last pixel inside the rectangle, so the extra 1 turns the difference
    // into the number of free pixels.
    EXPECT_EQ(secondo.left() - primo.right() - 1, 10);
    EXPECT_EQ(schermo->kpi()[2]->geometry().top() - primo.bottom() - 1, 10);
    EXPECT_EQ(schermo->schedaGrafico()->height(), 250);
    EXPECT_EQ(schermo->box()->height(), 330);
    EXPECT_TRUE(bersagliPiccoli(finestra.get()).isEmpty());

    // Back to a tablet: the same box moves into the new arrangement.
    analisi_screen::Chiusura* box = schermo->box();
    finestra->resize(1280, 800);
    ASSERT_TRUE(attendi([&] {
        return schermo->disposizione() == AnalisiScreen::Disposizione::tabletFissa;
    }));
    // Comparing the pointers shows that the box was moved and not built again, which would lose a
    // reading already made.
    EXPECT_EQ(schermo->box(), box);
    EXPECT_FALSE(schermo->segmenti()->larghezzaUguale());
}

// On a tablet the close's messages show over its box, not across the row it
// shares with the best sellers; so do those that name no panel.
TEST_F(AnalisiScreenTest, OnATabletTheClosesMessagesShowOverItsBox) {
    storia();
    // The two heights fall on either side of the 724 pixel limit, so the messages are checked in
    // the scrolling and in the fixed arrangement.
    for (const QSize misura : {QSize(1280, 720), QSize(1280, 800)}) {
        SCOPED_TRACE(misura.height());
        apri(misura);
        // The null origin stands for a message that names no panel; it must land over the box as
        // well.
        for (QWidget* origine : {static_cast<QWidget*>(schermo->box()), (QWidget*)nullptr}) {
            nav().avvisi()->errore(
                QStringLiteral("Backup in cloud non riuscito: il servizio non risponde."), origine);
            EXPECT_TRUE(avvisoSopra(schermo->box()));
        }
        salvaSchermata(finestra.get(),
                       QStringLiteral("analisi_avviso_1280x%1").arg(misura.height()));
        // The message bar belongs to the navigator and not to the page, so a message left open
        // would carry over into the next round.
        nav().avvisi()->nascondi();
        nav().popToFirst();
        eliminaRimandati();
    }
}

TEST_F(AnalisiScreenTest, TheCloseBoxKeepsItsReadingAcrossPeriodsAndFigures) {
    storia();
    // The reply is set before "Verifica" is tapped, so the reading finds it ready.
    rt.rispondi(QStringLiteral("1004"), "0002000100000");
    apri();
    analisi_screen::Chiusura* box = schermo->box();
    tocca(trovaTesto(box, "Verifica"));
    ASSERT_TRUE(attendi([&] { return box->tentato(); }));
    ASSERT_TRUE(box->totali().has_value());

    // A change of period and then a new document each refresh the figures while the reading is on
    // show. The 5,00 brings the year from 1.350,00 to 1.355,00.
    scegli(3, "1.350,00 €");
    documento(il(2026, 3, 14, 20, 20), 500);
    ASSERT_TRUE(attendi([&] { return valore(0) == "1.355,00 €"; }));
    EXPECT_EQ(schermo->box(), box);
    EXPECT_TRUE(box->tentato());
    // The total still comes from the reading; the new sale must not alter it.
    EXPECT_EQ(box->totali()->totaleCent, 100000);
    EXPECT_TRUE(bersagliPiccoli(finestra.get()).isEmpty());
}

TEST_F(AnalisiScreenTest, ABestSellersEightDigitAmountKeepsClearOfItsQuantity) {
    documento(il(2026, 3, 14, 13), 1'234'567'890, "COMMERCIALE", "STAMPATO", 2, 15,
              "Tagliata di manzo", 120);
    // A second, short amount gives a second row, needed to compare the columns.
    documento(il(2026, 3, 14, 20), 1250);
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        apri(misura);
        // The list writes its amounts without the euro sign, so this text is the row's and not
        // that of the takings card.
        ASSERT_TRUE(attendi([&] { return visibile(trovaTesto(schermo, "12.345.678,90")); }));
        QWidget* scheda = trova(schermo, "scheda_venduti");
        // The phone's column scrolled down to the list.
        if (auto* area = trova<QScrollArea>(schermo, "scorrimento_analisi"))
            mostraInArea(area, scheda);
        salvaSchermata(
            finestra.get(),
            QString("analisi_venduti_milioni_%1x%2").arg(misura.width()).arg(misura.height()));
        const QList<QWidget*> righe = scheda->findChildren<QWidget*>("riga_venduto");
        ASSERT_EQ(righe.size(), 2);
        // -1 means that no row has been measured yet; from the second row on, the right edges are
        // compared.
        int destraImporti = -1;
        for (QWidget* riga : righe) {
            // Description, quantity and amount; the figures drawn right-aligned
            // in their columns.
            const QList<QLabel*> colonne = riga->findChildren<QLabel*>();
            // The labels are picked by position below, so a fourth label or another order in the
            // row would measure the wrong column.
            ASSERT_EQ(colonne.size(), 3);
            const QLabel* quantita = colonne.at(1);
            const QLabel* importo = colonne.at(2);
            const qreal larghezza = larghezzaCifre(importo->font(), importo->text());
            SCOPED_TRACE(importo->text().toStdString());
            // The drawn text must fit its label first, otherwise the start worked out below would
            // lie outside it.
            EXPECT_LE(larghezza, importo->width());
            EXPECT_LE(larghezzaCifre(quantita->font(), quantita->text()), quantita->width());
            // Where the amount's first figure starts, a gap after the quantity's last.
            const qreal inizioImporto = importo->geometry().right() + 1 - larghezza;
            EXPECT_GE(inizioImporto - (quantita->geometry().right() + 1), spazio::stretto);
            EXPECT_LE(riga->mapTo(schermo, QPoint(riga->width(), 0)).x(), schermo->width());
            // Every row's amounts in one column.
            if (destraImporti >= 0) {
                EXPECT_EQ(importo->geometry().right(), destraImporti);
            }
            destraImporti = importo->geometry().right();
        }
        nav().popToFirst();
        eliminaRimandati();
    }
}
