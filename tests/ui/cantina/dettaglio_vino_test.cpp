/*
 * Checks the panel of a single wine: its buttons, the quantity dialog they open, the stock
 * movement that results and the line that then appears in the panel. Most tests start with
 * pannelloDi(), tap a button with tocca() and fill in the dialog with conferma(). They then wait
 * for the row in the database before reading it, and for the panel to catch up after that.
 * Inventory is the special case, since it takes a counted total and writes only the difference.
 * The last test covers the phone sheet, whose head does not follow the stock as the tablet panel
 * does.
 */
#include "screens/cantina/dettaglio_vino.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

#include "cantina/prova_cantina.h"
#include "screens/listino/scheda_prodotto.h"
#include "ui/cifre.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Adds the steps from a tapped wine to a confirmed quantity. The steps build on one another:
// tocca() needs the panel from pannelloDi(), and conferma() needs the dialog that tocca() opened.
class DettaglioVinoTest : public ProvaCantina {
protected:
    // Opens the screen on a tablet with the product's panel shown.
    DettaglioVino* pannelloDi(qint64 prodottoId) {
        apri();
        toccaVino(prodottoId);
        // The screen shows its first wine until the tap takes effect, so the id is checked along
        // with the readiness. EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_TRUE(attendi([&] {
            return schermo->dettaglio() != nullptr &&
                   schermo->dettaglio()->vino().prodotto.id == prodottoId &&
                   schermo->dettaglio()->movimentiPronti();
        }));
        return schermo->dettaglio();
    }
    void tocca(DettaglioVino* d, const char* nome) {
        QWidget* w = trova(d, QString::fromLatin1(nome));
        ASSERT_NE(w, nullptr) << nome;
        clicca(w);
    }
    // Fills the open quantity dialog and confirms it.
    void conferma(const QString& numero, const QString& nota = {}) {
        ASSERT_TRUE(attendiDialogo());
        DialogoQuantita* d = dialogoQuantita();
        d->numero()->setText(numero);
        // Breakage and inventory have no note field; a note passed for them is dropped here.
        if (d->nota() != nullptr) d->nota()->setText(nota);
        ASSERT_TRUE(d->conferma()->isEnabled()) << numero.toStdString();
        clicca(d->conferma());
    }
    // Removes the day, which depends on when the test runs: "day|Carico|+6" becomes "Carico|+6".
    QStringList senzaGiorno(const DettaglioVino* d) {
        QStringList out;
        for (const QString& r : righeMovimenti(d)) out << r.section(u'|', 1);
        return out;
    }
    QString giacenza(const DettaglioVino* d) {
        return trova<QLabel>(d, QStringLiteral("giacenza_vino"))->text();
    }
};

TEST_F(DettaglioVinoTest, EachButtonWritesItsMovementAndListsIt) {
    const struct {
        const char* bottone;
        QString titolo;
        QString numero;
        QString nota;
        QString tipo;
        QString causale;
        std::optional<QString> notaScritta;
        QString riga;
    } casi[] = {
        {"carico", QStringLiteral("Carico · Lugana"), QStringLiteral("6"),
         QStringLiteral(" fornitore Rossi "), QStringLiteral("C"), QStringLiteral("MANUALE"),
         QStringLiteral("fornitore Rossi"), QStringLiteral("Carico · fornitore Rossi|+6")},
        {"scarico", QStringLiteral("Scarico · Lugana"), QStringLiteral("2,5"), QString(),
         QStringLiteral("S"), QStringLiteral("MANUALE"), std::nullopt,
         QStringLiteral("Scarico|\u22122,5")},
        {"rottura", QStringLiteral("Rottura · Lugana"), QStringLiteral("1"), QString(),
         QStringLiteral("S"), QStringLiteral("ROTTURA"), std::nullopt,
         QStringLiteral("Rottura|\u22121")},
    };
    DettaglioVino* d = pannelloDi(1003);
    ASSERT_NE(d, nullptr);
    // Lugana starts with one movement, its opening stock, so the first button should bring the
    // count to 2.
    int attesi = 1;
    for (const auto& c : casi) {
        tocca(d, c.bottone);
        ASSERT_TRUE(attendiDialogo()) << c.bottone;
        EXPECT_EQ(trova<QLabel>(inCima(), QStringLiteral("dialogo_quantita_titolo"))->text(),
                  c.titolo);
        // Breakage has no note field.
        EXPECT_EQ(dialogoQuantita()->nota() != nullptr, QString::fromLatin1(c.bottone) != "rottura");
        EXPECT_EQ(dialogoQuantita()->numero()->text(), QStringLiteral("1"));
        conferma(c.numero, c.nota);
        ++attesi;
        // The row is written after the tap returns, so last() may be read only once the count has
        // gone up.
        ASSERT_TRUE(attendi([&] { return movimentiSql(1003).size() == attesi; })) << c.bottone;
        const SqlRow riga = movimentiSql(1003).last();
        EXPECT_EQ(riga.value("tipo").toString(), c.tipo);
        EXPECT_EQ(riga.value("causale").toString(), c.causale);
        if (c.notaScritta) {
            EXPECT_EQ(riga.value("nota").toString(), *c.notaScritta);
        } else {
            EXPECT_TRUE(riga.value("nota").isNull()) << c.bottone;
        }
        // The panel lists the newest movement first. value(0) gives an empty string on an empty
        // list, so polling during a reload does no harm.
        ASSERT_TRUE(attendi([&] { return senzaGiorno(d).value(0) == c.riga; }))
            << senzaGiorno(d).join(u'\n').toStdString();
    }
    EXPECT_EQ(senzaGiorno(d).size(), 4);
    // The panel follows the stock on a tablet: 9 + 6 - 2,5 - 1.
    EXPECT_TRUE(attendi([&] { return giacenza(d) == QStringLiteral("11,5"); })) << giacenza(d).toStdString();
    EXPECT_EQ(schermo->dettaglio(), d) << "the same wine keeps its panel";
    // The day column is the stamp's day and month.
    const QString stampa = ultimaData(1003);
    // From a stamp that begins YYYY-MM-DD, the two characters at 8 are the day and the two at 5
    // the month, giving DD/MM.
    EXPECT_EQ(righeMovimenti(d).first().section(u'|', 0, 0), stampa.mid(8, 2) + u'/' + stampa.mid(5, 2));
}

TEST_F(DettaglioVinoTest, CancelledDialogWritesNothing) {
    DettaglioVino* d = pannelloDi(1003);
    tocca(d, "carico");
    ASSERT_TRUE(attendiDialogo());
    clicca(trovaTesto(inCima(), QStringLiteral("Annulla")));
    ASSERT_TRUE(attendi([&] { return dialogoQuantita() == nullptr; }));
    // Lets any write still under way reach the table, so that a count of 1 proves the cancel and
    // not just a slow write.
    attendiDatabase();
    EXPECT_EQ(movimentiSql(1003).size(), 1);
}

TEST_F(DettaglioVinoTest, InventoryBringsTheStockToTheCount) {
    // A fractional stock shows both the rounding and the difference: the dialog proposes 10 for
    // 10.4, and confirming 10 writes an unload of 0.4.
    const qint64 id = aggiungiVino(QStringLiteral("Aglianico"), 10.4);
    DettaglioVino* d = pannelloDi(id);
    tocca(d, "inventario");
    ASSERT_TRUE(attendiDialogo());
    EXPECT_EQ(trova<QLabel>(inCima(), QStringLiteral("dialogo_quantita_titolo"))->text(),
              QStringLiteral("Inventario · Aglianico"));
    EXPECT_EQ(dialogoQuantita()->nota(), nullptr);
    EXPECT_EQ(dialogoQuantita()->numero()->text(), QStringLiteral("10"));
    conferma(QStringLiteral("10"));
    ASSERT_TRUE(attendi([&] { return movimentiSql(id).size() == 2; }));
    const SqlRow riga = movimentiSql(id).last();
    EXPECT_EQ(riga.value("tipo").toString(), QStringLiteral("S"));
    // 10.4 - 10 is not exactly 0.4 in binary floating point, hence the tolerance.
    EXPECT_NEAR(riga.value("quantita").toDouble(), 0.4, 1e-9);
    EXPECT_EQ(riga.value("causale").toString(), QStringLiteral("INVENTARIO"));
    EXPECT_EQ(riga.value("nota").toString(), QStringLiteral("contate 10"));
    EXPECT_TRUE(attendi([&] {
        return senzaGiorno(d).value(0) == QStringLiteral("Inventario · contate 10|\u22120,4");
    }));
    EXPECT_TRUE(attendi([&] { return giacenza(d) == QStringLiteral("10"); }));
}

TEST_F(DettaglioVinoTest, InventoryOfTheSameCountWritesNothingAndSaysSo) {
    // Bardolino Chiaretto holds 12.
    DettaglioVino* d = pannelloDi(1006);
    tocca(d, "inventario");
    ASSERT_TRUE(attendiDialogo());
    EXPECT_EQ(dialogoQuantita()->numero()->text(), QStringLiteral("12"));
    // The count equals the stock, so the difference is zero and no movement is written. The notice
    // is then the only sign that the tap was taken.
    conferma(QStringLiteral("12"));
    EXPECT_TRUE(attendi([&] { return avviso() == QStringLiteral("La giacenza era già giusta."); }));
    EXPECT_EQ(movimentiSql(1006).size(), 1);
    // The message is about the wine: over its panel, not across the list too.
    finestra->resize(1280, 800);
    EXPECT_TRUE(avvisoSopra(trova(schermo, QStringLiteral("lato_dettaglio"))));
    EXPECT_TRUE(controlliSottoAvviso(finestra.get()).isEmpty());
    salvaSchermata(finestra.get(), QStringLiteral("cantina_avviso_dettaglio_1280x800"));
}

// The stock is -3 and the proposal stops at 0. Zero is a valid count here, though the load dialog
// refuses it as a quantity. Bringing -3 up to 0 takes a load of 3.
TEST_F(DettaglioVinoTest, InventoryOfANegativeStockStartsAtZeroAndTakesZero) {
    const qint64 id = aggiungiVino(QStringLiteral("Aglianico"), -3);
    DettaglioVino* d = pannelloDi(id);
    tocca(d, "inventario");
    ASSERT_TRUE(attendiDialogo());
    EXPECT_EQ(dialogoQuantita()->numero()->text(), QStringLiteral("0"));
    EXPECT_TRUE(dialogoQuantita()->conferma()->isEnabled());
    conferma(QStringLiteral("0"));
    ASSERT_TRUE(attendi([&] { return movimentiSql(id).size() == 2; }));
    EXPECT_EQ(movimentiSql(id).last().value("tipo").toString(), QStringLiteral("C"));
    EXPECT_NEAR(movimentiSql(id).last().value("quantita").toDouble(), 3, 1e-9);
}

TEST_F(DettaglioVinoTest, ConfirmFollowsTheTypedNumberAndStepsAreClamped) {
    DettaglioVino* d = pannelloDi(1003);
    tocca(d, "carico");
    ASSERT_TRUE(attendiDialogo());
    DialogoQuantita* q = dialogoQuantita();
    EXPECT_TRUE(q->numero()->hasFocus());
    // The button accepts plain positive numbers with a decimal comma. Zero, a sign, an exponent,
    // "inf" and other text leave it disabled. 120000 is accepted, although the step buttons stop
    // at 99999.
    const struct {
        const char* testo;
        bool abilitato;
    } casi[] = {{"0", false}, {"abc", false}, {"", false},   {"inf", false}, {"1e2", false},
                {"-1", false}, {"2,5", true},  {"0,5", true}, {"120000", true}};
    for (const auto& c : casi) {
        q->numero()->setText(QString::fromLatin1(c.testo));
        EXPECT_EQ(q->conferma()->isEnabled(), c.abilitato) << c.testo;
    }
    QWidget* meno = trova(q, QStringLiteral("uno_in_meno"));
    QWidget* piu = trova(q, QStringLiteral("uno_in_piu"));
    q->numero()->setText(QStringLiteral("0"));
    clicca(meno);
    EXPECT_EQ(q->numero()->text(), QStringLiteral("0"));
    // The limit applies to the step and not to typing: one more at 99999 changes nothing, while
    // 120000 typed below is confirmed and stored in full.
    q->numero()->setText(QStringLiteral("99999"));
    clicca(piu);
    EXPECT_EQ(q->numero()->text(), QStringLiteral("99999"));
    q->numero()->setText(QStringLiteral("2,5"));
    clicca(piu);
    // A step adds a whole bottle and keeps the fraction, so 2,5 becomes 3,5 and is not rounded
    // first.
    EXPECT_EQ(q->numero()->text(), QStringLiteral("3,5"));
    q->numero()->setText(QStringLiteral("120000"));
    EXPECT_TRUE(q->conferma()->isEnabled());
    clicca(q->conferma());
    ASSERT_TRUE(attendi([&] { return movimentiSql(1003).size() == 2; }));
    EXPECT_EQ(movimentiSql(1003).last().value("quantita").toDouble(), 120000);
}

TEST_F(DettaglioVinoTest, ProductCardOpensOnTheWine) {
    DettaglioVino* d = pannelloDi(1003);
    tocca(d, "scheda");
    ASSERT_TRUE(attendi([&] { return inCima() != nullptr && inCima()->findChild<SchedaProdotto*>(); }));
    auto* scheda = inCima()->findChild<SchedaProdotto*>();
    EXPECT_TRUE(attendi([&] { return scheda->pronta(); }));
    EXPECT_NE(trovaTesto(scheda, QStringLiteral("Lugana")), nullptr);
}

TEST_F(DettaglioVinoTest, PhoneSheetKeepsItsHeadWhileItsListFollows) {
    finestra->resize(400, 800);
    apri();
    ASSERT_TRUE(attendi([&] { return vista() != nullptr && vista()->isVisible(); }));
    toccaVino(1003);
    ASSERT_TRUE(attendi([&] { return inCima() != nullptr && inCima()->findChild<DettaglioVino*>(); }));
    DettaglioVino* d = inCima()->findChild<DettaglioVino*>();
    ASSERT_TRUE(attendi([&] { return d->movimentiPronti(); }));
    // The sheet takes 88 per cent of the navigator's height in integer arithmetic; a navigator 800
    // high would give 704.
    EXPECT_EQ(d->height(), nav().height() * 88 / 100);
    EXPECT_EQ(giacenza(d), QStringLiteral("9"));
    tocca(d, "carico");
    conferma(QStringLiteral("6"));
    ASSERT_TRUE(attendi([&] { return senzaGiorno(d).value(0) == QStringLiteral("Carico|+6"); }));
    // The list of the screen follows; the sheet's head does not.
    ASSERT_TRUE(attendi([&] {
        // The screen's model must reach 9 + 6 = 15 before the head is read. Without this wait, a
        // head still at 9 could simply mean that the new stock had not arrived.
        const int r = schermo->modello()->riga(1003);
        return r >= 0 && schermo->modello()->vino(r)->giacenza == 15;
    }));
    EXPECT_EQ(giacenza(d), QStringLiteral("9"));
}

}  // namespace
