// One day close at a time: from its first command to its final message the
// close box shows it running and offers no other, and the close itself
// refuses a second start, so no path prints a second Z.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>

#include "app/tavolex_zelto_app.h"
#include "esiti/chiusura_giornaliera.h"
#include "esiti/esiti.h"
#include "prova_analisi.h"
#include "screens/analisi/riquadro_chiusura.h"
#include "screens/shell/shell.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

const QString kInCorso = QStringLiteral("Chiusura giornaliera in corso…");

class ChiusuraInCorsoTest : public ProvaAnalisi {
protected:
    // The analysis screen's box, once the layout settled.
    analisi_screen::Chiusura* box() {
        assestaGeometria(finestra.get());
        return trova<analisi_screen::Chiusura>(finestra.get(), QStringLiteral("box_chiusura"));
    }
    // Scrolled into view, as the cashier scrolls the phone's screen to it.
    void inVista(analisi_screen::Chiusura* b) {
        for (QWidget* w = b->parentWidget(); w != nullptr; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(b, 0, 0);
        assestaGeometria(finestra.get());
    }
    // "Esegui chiusura" shown and tappable in the box.
    bool offreChiusura(analisi_screen::Chiusura* b) {
        auto* bottone = trova<QAbstractButton>(b, QStringLiteral("esegui_chiusura"));
        return bottone != nullptr && bottone->isVisible() && bottone->isEnabled();
    }
    bool diceInCorso(analisi_screen::Chiusura* b) {
        auto* l = trova<QLabel>(b, QStringLiteral("chiusura_in_corso"));
        return l != nullptr && l->isVisible() && l->text() == kInCorso;
    }
    qsizetype zInviate() const { return rt.comandi().count(QStringLiteral("2002")); }
};

// The close's Z made and recorded, its copy to the cloud held unanswered:
// the close is still running although nothing is left to take.
TEST_F(ChiusuraInCorsoTest, TheBoxOffersNoSecondCloseUntilTheRunningOneHasShownItsFinalMessage) {
    documento(QDateTime(QDate(2026, 3, 14), QTime(13, 0)), 2500);
    TavolexZeltoApp* app = programmaConCloud({1280, 800});
    Shell* shell = app->shell();
    esiti::ChiusuraGiornaliera& chiusura = app->esiti().chiusura();
    cloud.trattieni(true);

    clicca(trovaTesto(shell, "Analisi"));
    ASSERT_TRUE(attendi([&] { return shell->sezione() == Sezione::analisi; }));
    ASSERT_TRUE(attendi([&] { return box() != nullptr && offreChiusura(box()); }));
    EXPECT_FALSE(diceInCorso(box()));
    tocca(trovaTesto(shell, "Esegui chiusura"));
    ASSERT_TRUE(
        rispondi(QStringLiteral("Chiusura giornaliera"), QStringLiteral("Esegui chiusura Z")));
    ASSERT_TRUE(attendi([&] { return cloud.trattenute() == 1; }, 15000));
    ASSERT_EQ(chiusure().size(), 1);
    ASSERT_EQ(zInviate(), 1);
    // Recorded: the printer is free, the close is not over.
    EXPECT_FALSE(chiusura.occupata());

    for (const QSize misura : {QSize(1280, 800), QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(misura.width()).arg(misura.height()).toStdString());
        finestra->resize(misura);
        ASSERT_TRUE(attendi([&] { return shell->tablet() == (misura.width() > 600); }));
        analisi_screen::Chiusura* b = box();
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(diceInCorso(b));
        EXPECT_FALSE(offreChiusura(b));
        inVista(b);
        salvaSchermata(
            finestra.get(),
            QStringLiteral("chiusura_in_corso_box_%1x%2").arg(misura.width()).arg(misura.height()));
    }
    // Whoever asks, the running close refuses a second one.
    EXPECT_FALSE(chiusura.esegui(nullptr, std::nullopt));
    EXPECT_FALSE(chiusura.esegui(&nav(), 0));
    EXPECT_TRUE(chiusura.inCorso());

    cloud.rilascia();
    ASSERT_TRUE(attendiDialogo(QStringLiteral("Chiusura n. 42 eseguita")));
    clicca(trovaTesto(dialogo(), QStringLiteral("OK")));
    // Ended: the box offers the next close again, on the phone as on the tablet.
    ASSERT_TRUE(attendi([&] { return !chiusura.inCorso(); }));
    for (const QSize misura : {QSize(400, 800), QSize(1280, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        ASSERT_TRUE(attendi([&] { return shell->tablet() == (misura.width() > 600); }));
        ASSERT_TRUE(attendi([&] { return box() != nullptr && offreChiusura(box()); }));
        EXPECT_FALSE(diceInCorso(box()));
    }
    EXPECT_EQ(chiusure().size(), 1);
    EXPECT_EQ(zInviate(), 1);
    EXPECT_EQ(rt.z(), 42);
}

}  // namespace
