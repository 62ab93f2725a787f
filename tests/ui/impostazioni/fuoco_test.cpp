/*
 * Presses the button of a fiscal and of a ticket printer card at two window sizes and checks that
 * neither the keyboard focus nor the scroll position leaves the card, first while the job runs and
 * then once it has ended. The result line must also end up inside the visible part of the page.
 */
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>

#include "impostazioni/impostazioni_fixture.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

class FuocoTest : public ImpostazioniFixture {
protected:
    QScrollArea* area() { return trova<QScrollArea>(schermo, "area_impostazioni"); }
    // Where the keyboard is, unless it is nowhere, on the card or on what
    // holds it.
    std::string fuoriDalla(_SchedaStampante* scheda) {
        QWidget* f = QApplication::focusWidget();
        if (f == nullptr || f == scheda || f->isAncestorOf(scheda) || scheda->isAncestorOf(f))
            return {};
        // An empty text means the focus is fine; otherwise the widget that took it is named, so a
        // failed comparison tells where the keyboard went.
        return (f->objectName() + " di " + f->parentWidget()->objectName()).toStdString();
    }
};

}  // namespace

TEST_F(FuocoTest, ABusyPrinterCardKeepsTheKeyboardAndThePageWhereTheyWere) {
    apri();
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        finestra->resize(misura);
        attendiDatabase();
        for (_SchedaStampante* scheda : {fiscale(), comanda(1)}) {
            SCOPED_TRACE(testing::Message()
                         << scheda->bottone()->text().toStdString() << " " << misura.width());
            vedi(scheda->bottone());
            // Read after vedi(), whose own scrolling is wanted; a later difference comes from the
            // press.
            const int posizione = area()->verticalScrollBar()->value();
            // A tap gives the button the keyboard before it runs.
            scheda->bottone()->setFocus(Qt::MouseFocusReason);
            scheda->bottone()->click();
            QCoreApplication::processEvents();
            ASSERT_TRUE(scheda->occupata());
            // A busy card disables its button, and Qt moves the focus on from a disabled widget;
            // the scroll area could then follow it to another card.
            EXPECT_EQ(fuoriDalla(scheda), "");
            EXPECT_EQ(area()->verticalScrollBar()->value(), posizione);

            ASSERT_TRUE(attendi([&] { return !scheda->occupata(); }, 8000));
            attendiDatabase();
            EXPECT_EQ(fuoriDalla(scheda), "");
            EXPECT_EQ(area()->verticalScrollBar()->value(), posizione);
            // The outcome where the tap was, in sight.
            _RigaStato* risultato = scheda->risultato();
            ASSERT_TRUE(risultato->isVisible());
            // Mapped to the viewport, so the check covers what is in sight and not the whole
            // scrolled page.
            const QRect dove(risultato->mapTo(area()->viewport(), QPoint(0, 0)), risultato->size());
            EXPECT_TRUE(area()->viewport()->rect().contains(dove)) << dove.y();
        }
    }
}
