// The close box in its states, its dialogs and the dashboard with real charts
// at a tablet's and a phone's size (TAVOLEX_SCHERMATE=folder to look at them):
// nothing a finger must hit is too small.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

#include "screens/analisi/analisi_screen.h"
#include "screens/analisi/pezzi_analisi.h"
#include "screens/analisi/riquadro_chiusura.h"
#include "ui/transizione.h"
#include "ui/widgets.h"
#include "prova_analisi.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;
using namespace std::chrono_literals;
using G = CustomDouble::Guasto;

namespace {

// Serves two kinds of test: the dashboard over months of receipts written straight into the
// database, and the close box driven against a scripted printer. Each picture is taken through
// salva, so it is also a check of the touch targets on show.
class SchermateAnalisi : public ProvaAnalisi {
protected:
    // The pictures show where a selection ends, not the middle of its move.
    void SetUp() override {
        ProvaAnalisi::SetUp();
        Transizione::setDurata(0);
    }
    // The duration is static, so a 0 left behind would reach every later test in the same program.
    void TearDown() override {
        Transizione::setDurata(Transizione::kDurata);
        ProvaAnalisi::TearDown();
    }

    // Eleven months of service up to Friday 20 November 2026, 20:30: two to
    // five receipts a day, more at the weekend and in summer, and today's
    // service hour by hour.
    void storiaRicca() {
        // Fixes what today, this month and this year mean for the screen. The last receipt of the
        // day, at 21:16, lies after this time and still gets its bar.
        orologio->set(QDateTime(QDate(2026, 11, 20), QTime(20, 30)));
        TavolexDb& db = s().db();
        await(db.run([&db](Conn& c) {
            // One transaction holds all the inserts; on its own, each of the many hundreds would
            // be a separate SQLite commit.
            c.transaction([&] {
                const QStringList piatti = {"Risotto all'Amarone", "Tagliata di manzo",
                                            "Bigoli al ragù d'anatra", "Tiramisù", "Lugana",
                                            "Spritz", "Acqua naturale 0,75"};
                // Runs parallel to piatti: the same index picks a dish and its product, so both
                // lists must keep the same length and order. Index 4 pairs Lugana with 1003.
                const QList<qint64> prodotti = {6, 15, 5, 19, 1003, 26, 22};
                qint64 n = 0;
                // Writes one whole receipt: document, a single line and a single payment, all for
                // the same amount, so that every card adds up to the same takings. The counter n
                // runs on through both loops below and picks the type, dish, payment method and
                // glass, which makes the data identical on each run.
                const auto scontrino = [&](const QDateTime& t, qint64 cent, qint64 coperti) {
                    ++n;
                    const QString tipo = n % 9 == 0 ? QStringLiteral("FATTURA")
                                                    : QStringLiteral("COMMERCIALE");
                    std::optional<qint64> cliente;
                    std::optional<QString> json;
                    // Every ninth receipt is an invoice, and only an invoice carries a customer.
                    // The counter goes into the customer's key, as in cli-9 and cli-18, so each
                    // invoice has a customer of its own.
                    if (tipo == QStringLiteral("FATTURA")) {
                        cliente = db.clienti().insert(
                            c, ClientiCompanion::insert(QStringLiteral("cli-%1").arg(n),
                                                        QStringLiteral("Trattoria Srl"),
                                                        {.partitaIva = "01234567890"}));
                        json = QStringLiteral("{}");
                    }
                    const qint64 id = db.documenti().insert(
                        c, DocumentiCompanion::insert(
                               QStringLiteral("ricca-%1").arg(n), n, t.date().year(),
                               adessoIso(t), ContoRepo::giornataContabile(t), cent,
                               {.tipo = tipo,
                                .coperti = coperti,
                                .copertoCent = 250,
                                .totaleCopertoCent = coperti * 250,
                                .copertoAliquotaBp = 1000,
                                .clienteId = cliente,
                                .clienteJson = json,
                                .statoFiscale = QStringLiteral("STAMPATO")}));
                    // Cycles through the seven dishes: receipt 11 gives index 4, the Lugana, and
                    // since 11 is odd its calice is 1, while receipt 4 gives the same wine with
                    // calice 0.
                    const qsizetype k = n % piatti.size();
                    db.documentoRighe().insert(
                        c, DocumentoRigheCompanion::insert(id, piatti.at(k), 1 + n % 3, cent,
                                                           cent, 1000, 1,
                                                           {.prodottoId = prodotti.at(k),
                                                            .calice = k == 4 ? n % 2 : 0}));
                    db.documentoPagamenti().insert(
                        c, DocumentoPagamentiCompanion{.documentoId = id,
                                                       .modalitaId = 1 + n % 3,
                                                       .importoCent = cent});
                };
                // Stops at 19 November: today's receipts come only from the list of hours further
                // down, because the dashboard test counts today's bars exactly.
                for (QDate g(2026, 1, 7); g < QDate(2026, 11, 20); g = g.addDays(1)) {
                    const int estate = g.month() >= 6 && g.month() <= 9 ? 2 : 0;
                    // A Monday in March gets 2 receipts, a Saturday in March 4, a Monday in July 4
                    // and a Saturday in July 6. No day is left without any, so every day and month
                    // so far has a bar.
                    const int quanti = 2 + (g.dayOfWeek() >= 5 ? 2 : 0) + estate;
                    // The steps of 3 modulo 11 spread a day's receipts over different hours: 12,
                    // 15, 18, 21, 13 and 16. Amounts vary in the same way between 2500 and 9500
                    // cents: on the 7th the first is 2500 + 700 * 7 = 7400.
                    for (int j = 0; j < quanti; ++j)
                        scontrino(QDateTime(g, QTime(12 + (j * 3) % 11, 10)),
                                  2500 + 700 * ((g.day() + j * 7) % 11), 2 + j % 3);
                }
                // Twelve receipts in six different hours, so six bars of uneven height. The minute
                // grows with the index, from 12:05 to 21:16, and no two share a time.
                const QList<int> ore = {12, 12, 13, 13, 13, 14, 19, 20, 20, 20, 20, 21};
                for (qsizetype j = 0; j < ore.size(); ++j)
                    scontrino(QDateTime(QDate(2026, 11, 20), QTime(ore.at(j), 5 + int(j))),
                              3200 + 450 * qint64(j % 5), 2 + j % 3);
            });
        }));
    }

    AnalisiScreen* apri(QSize misura) {
        finestra->resize(misura);
        auto* schermo = new AnalisiScreen({s().analisi(), *chiusura, nav()});
        nav().push(schermo);
        // EXPECT and not ASSERT, because a gtest ASSERT can only return from a void function and
        // this one returns the screen.
        EXPECT_TRUE(mostra(finestra.get()));
        // Waits until the screen has settled on a layout and the close box is showing; the box is
        // null at first, hence the test before isVisible.
        EXPECT_TRUE(attendi([&] {
            return schermo->disposizione() != AnalisiScreen::Disposizione::attesa &&
                   schermo->box() != nullptr && schermo->box()->isVisible();
        }));
        return schermo;
    }

    void salva(const QString& nome) {
        // Widgets still waiting to be deleted go first, so that they are neither measured nor
        // drawn.
        eliminaRimandati();
        EXPECT_TRUE(bersagliPiccoli(finestra.get()).isEmpty()) << nome.toStdString();
        salvaSchermata(finestra.get(), nome);
    }
};

}  // namespace

TEST_F(SchermateAnalisi, TheDashboardForTodayAndTheYear) {
    storiaRicca();
    // The same data serves all three sizes, but each size opens a screen of its own, which starts
    // again from today.
    for (const QSize misura : {QSize(1280, 720), QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.height());
        const QString suffisso = QString("_%1x%2").arg(misura.width()).arg(misura.height());
        AnalisiScreen* schermo = apri(misura);
        // Today's hours with receipts: 12, 13, 14, 19, 20 and 21.
        ASSERT_TRUE(attendi([&] { return schermo->barre()->punti().size() == 6; }));
        salva("analisi_oggi" + suffisso);
        // The number of bars tells when the new period has arrived: 6 hours for today, 11 months
        // for the year, 20 days for the month. As the three differ, the old chart cannot end the
        // wait early. A change to the data or the clock must keep these counts in step.
        tocca(schermo->segmenti()->segmento(3));
        ASSERT_TRUE(attendi([&] { return schermo->barre()->punti().size() == 11; }));
        EXPECT_FALSE(schermo->barre()->geometria().vuoto);
        // The cards as high as their new rows: none cut off at a card's foot.
        for (const char* nome : {"scheda_pagamenti", "scheda_venduti"}) {
            QWidget* scheda = trova(schermo, nome);
            // Takes the rows of both cards by pattern and maps each row's bottom edge into the
            // card's coordinates, so that rows nested in inner layouts are measured correctly too.
            for (const QWidget* r : scheda->findChildren<QWidget*>(
                     QRegularExpression("^riga_(pagamento|venduto)$")))
                EXPECT_LE(r->mapTo(scheda, QPoint(0, r->height())).y(), scheda->height()) << nome;
        }
        salva("analisi_anno" + suffisso);
        tocca(schermo->segmenti()->segmento(2));
        ASSERT_TRUE(attendi([&] { return schermo->barre()->punti().size() == 20; }));
        salva("analisi_mese" + suffisso);
        if (misura.width() < 600) {
            // The phone's column further down: the cards and the close box.
            auto* area = trova<QScrollArea>(schermo, "scorrimento_analisi");
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            salva("analisi_mese_fondo" + suffisso);
        }
        // Leaves only the first page before the next size resizes the window, so the old screen is
        // gone and not laid out again underneath.
        nav().popToFirst();
        eliminaRimandati();
    }
}

TEST_F(SchermateAnalisi, TheCloseBoxAndItsDialogs) {
    const QDateTime oggi(QDate(2026, 3, 14), QTime(13, 0));
    documento(oggi, 60000);
    documento(oggi.addSecs(3600), 40000, "FATTURA");
    documento(oggi.addSecs(1800), 5000, "ANNULLO");
    // The reply ends in 105000, which is 60000 + 40000 + 5000, the sum of the three documents
    // above; the later reply ending in 99000 no longer agrees with them.
    rt.rispondi(QStringLiteral("1004"), "0003000105000");

    auto* pagina = new SoloChiusura({s().analisi(), *chiusura}, nav());
    nav().push(pagina);
    ASSERT_TRUE(mostra(finestra.get()));
    analisi_screen::Chiusura* box = nullptr;
    // The box is asked for again on each round, because it may not exist yet when the page is
    // first shown.
    ASSERT_TRUE(attendi([&] {
        box = pagina->riquadro()->box();
        return box != nullptr && box->isVisible();
    }));
    salva("chiusura_verifica");
    clicca(trovaTesto(box, "Verifica"));
    ASSERT_TRUE(attendi([&] { return box->tentato(); }));
    salva("chiusura_con_annulli");

    // Warnings: a document in error, an open bill, a different total.
    documento(oggi.addSecs(7200), 900, "COMMERCIALE", "ERRORE");
    const qint64 conto = await(s().repo().apriComanda(2, 1));
    await(s().repo().aggiungiVoceLibera(conto, QStringLiteral("Pane"), 200, 1));
    rt.rispondi(QStringLiteral("1004"), "0003000099000");
    ASSERT_TRUE(attendi([&] { return trova(box, "conti_aperti")->isVisible(); }));
    salva("chiusura_avvisi");

    // The confirmation, then the busy ring while the report prints slowly.
    rt.inietta(rt.comandi().size() + 2, {G::trattenuta});
    clicca(trovaTesto(box, "Esegui chiusura"));
    ASSERT_TRUE(attendi([&] { return dialogo() != nullptr; }));
    salva("chiusura_conferma");
    finestra->resize(400, 800);
    salva("chiusura_conferma_400x800");
    // Back to the wide window before the flow goes on, so the next pictures show the same size as
    // the earlier ones.
    finestra->resize(1280, 720);
    clicca(trovaTesto(dialogo(), "Esegui chiusura Z"));
    ASSERT_TRUE(attendi([&] { return trova(box, "anello_chiusura")->isVisible(); }));
    salva("chiusura_in_corso");
    // The ring alone does not prove that the printer has got as far as the held command, so the
    // release waits until one is really held.
    ASSERT_TRUE(attendi([&] { return rt.trattenute() == 1; }));
    rt.rilascia();
    ASSERT_TRUE(attendi([&] { return dialogo() != nullptr; }, 10000));
    salva("chiusura_eseguita");
    clicca(trovaTesto(dialogo(), "OK"));

    // The uncertain report's question and a failed record: the report's
    // reply lost, and the closure counter after it not given (the fourth
    // reading: the box, its totals differing, and then the close, with a
    // close recorded, first look for a Z made at the printer's keys).
    rt.rispondi(QStringLiteral("2002"), "ERR_IO");
    rt.iniettaSu(QStringLiteral("1104"), {G::err, "ERR_IO"}, 4);
    clicca(trovaTesto(box, "Esegui chiusura"));
    ASSERT_TRUE(rispondi("Chiusura giornaliera", "Esegui chiusura Z"));
    ASSERT_TRUE(attendi([&] { return dialogo() != nullptr; }, 10000));
    salva("chiusura_uscita");
    // Makes each later insert into chiusure fail. It is set up only now because the first close
    // had to be recorded normally; from here the report counts as printed but its record cannot be
    // saved.
    eseguiSql(s().db(), QStringLiteral("CREATE TRIGGER blocca BEFORE INSERT ON chiusure "
                                       "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"));
    clicca(trovaTesto(dialogo(), QStringLiteral("Sì, è uscita")));
    // The question just answered is a dialog too, so a dialog being there is not enough: the wait
    // looks for the text of the new one.
    ASSERT_TRUE(attendi([&] {
        return dialogo() != nullptr && trovaTesto(dialogo(), "Chiusura non registrata");
    }, 10000));
    salva("chiusura_non_registrata");
    finestra->resize(400, 800);
    salva("chiusura_non_registrata_400x800");
    clicca(trovaTesto(dialogo(), "OK"));
    salva("chiusura_sola_400x800");
}
