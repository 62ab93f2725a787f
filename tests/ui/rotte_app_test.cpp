/*
 * Opens the application's real pages through its routes, on top of a blank first page, and checks
 * what remains in the database once they close. Each order or bill route returns a future that
 * finishes after its page has gone, and the tests wait for it before reading the stored state. An
 * order left without rows must end up cancelled however its page closes, even when the window is
 * destroyed with the page open. The section tests only check which screen the routes create.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "app/rotte_app.h"
#include "data/codici.h"
#include "esiti/esiti.h"
#include "harness/prova_servizi.h"
#include "screens/analisi/analisi_screen.h"
#include "screens/comanda/comanda_screen.h"
#include "screens/conto/conto_screen.h"
#include "screens/listino/listino_screen.h"
#include "support/test_db.h"
#include "ui/navigatore.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// The application's routes over the services of the program.
class RotteAppTest : public ProvaServizi {
protected:
    // The outcomes object comes first because the routes are built on it. The blank page gives the
    // navigator a bottom entry, so that popToFirst has something to return to and closes the
    // route's page.
    void SetUp() override {
        ProvaServizi::SetUp();
        esiti = std::make_unique<esiti::Esiti>(s(), nav(), *pendenti);
        vere = std::make_unique<RotteApp>(s(), nav(), permesso(), *pendenti, *esiti);
        pagina(new QWidget);
        ASSERT_TRUE(mostra(finestra.get()));
    }
    void TearDown() override {
        // Taken down in reverse: the routes use the outcomes object, and both use services that
        // the base class releases.
        vere.reset();
        esiti.reset();
        ProvaServizi::TearDown();
    }

    // Reads the order again from the repository, so the checks see what was stored and not what a
    // page still shows.
    QString stato(qint64 id) { return await(s().repo().caricaComanda(id)).comanda.stato; }
    // Null when the page on top is of another kind, which is how a test notices that the route
    // opened nothing.
    ComandaScreen* paginaComanda() { return qobject_cast<ComandaScreen*>(nav().paginaInCima()); }

    std::unique_ptr<esiti::Esiti> esiti;
    std::unique_ptr<RotteApp> vere;
};

}  // namespace

TEST_F(RotteAppTest, TheOrderPageCancelsItsOrderWhenLeftEmptyHoweverItCloses) {
    enum class Chiusura { indietro, escape, popToFirst };
    for (Chiusura chiusura : {Chiusura::indietro, Chiusura::escape, Chiusura::popToFirst}) {
        SCOPED_TRACE(static_cast<int>(chiusura));
        // A new order for each way of closing, since the previous round has cancelled its own.
        const qint64 vuota = await(s().repo().apriComanda(2, 3));
        const QFuture<void> fatto = vere->apriComanda(vuota);
        ASSERT_NE(paginaComanda(), nullptr);
        EXPECT_EQ(paginaComanda()->comandaId(), vuota);
        if (chiusura == Chiusura::indietro) {
            // The page's own back, once its order is on screen.
            ASSERT_TRUE(attendi([&] {
                QWidget* indietro = trovaTesto(paginaComanda(), "Indietro");
                return indietro != nullptr && indietro->isVisible();
            }));
            clicca(trovaTesto(paginaComanda(), "Indietro"));
        } else if (chiusura == Chiusura::escape) {
            // Escape, like popToFirst below, is sent without waiting for the order to appear, so
            // the cancelling must not depend on the page having loaded it.
            premi(finestra.get(), Qt::Key_Escape);
        } else {
            nav().popToFirst();
        }
        // The cancelling is part of what the future covers: reading the state earlier could still
        // find the order open.
        ASSERT_TRUE(attendiFuturo(fatto));
        EXPECT_EQ(stato(vuota), kAnnullata);
    }

    // With a row it stays open.
    const qint64 piena = await(s().repo().apriComanda(2, 4));
    // A single row is enough to keep the order open when its page closes.
    await(s().repo().aggiungiVoceLibera(piena, QStringLiteral("Acqua"), 200, 1));
    const QFuture<void> fatto = vere->apriComanda(piena);
    nav().popToFirst();
    ASSERT_TRUE(attendiFuturo(fatto));
    EXPECT_EQ(stato(piena), kAperta);
}

TEST_F(RotteAppTest, TheBillPageAnswersFalseWhenLeftByItsBackAction) {
    const qint64 id = await(s().repo().apriComanda(2, 6));
    await(s().repo().aggiungiVoceLibera(id, QStringLiteral("Acqua"), 200, 1));
    const QFuture<bool> chiuso = vere->apriConto(id);
    auto* conto = qobject_cast<ContoScreen*>(nav().paginaInCima());
    ASSERT_NE(conto, nullptr);
    EXPECT_EQ(conto->comandaId(), id);
    ASSERT_TRUE(attendi([&] { return trova(conto, "Torna alla comanda") != nullptr; }));
    clicca(trova(conto, "Torna alla comanda"));
    ASSERT_TRUE(attendiFuturo(chiuso));
    // False means that the bill was not closed, and the order must still be open as it was before.
    EXPECT_FALSE(chiuso.result());
    EXPECT_EQ(stato(id), kAperta);
}

TEST_F(RotteAppTest, AnEmptyOrderIsCancelledEvenWhenTheProgramClosesWithItsPageOpen) {
    const qint64 id = await(s().repo().apriComanda(2, 5));
    (void)vere->apriComanda(id);
    ASSERT_NE(paginaComanda(), nullptr);
    // The program's order: the window, then the pending work, with no event
    // loop in between.
    finestra.reset();
    // Nobody waits for the route's future here. Releasing the pending work has to carry the
    // cancelling through to the database, because the state is read straight afterwards.
    pendenti.reset();
    EXPECT_EQ(stato(id), kAnnullata);
}

TEST_F(RotteAppTest, TheAnalysisSectionIsTheDashboard) {
    QWidget* sezione = vere->creaSezione(Sezione::analisi);
    EXPECT_NE(qobject_cast<AnalisiScreen*>(sezione), nullptr);
    // The section has no parent in this test, so it is deleted here.
    delete sezione;
}

TEST_F(RotteAppTest, ThePriceListSectionIsItsScreen) {
    std::unique_ptr<QWidget> sezione(vere->creaSezione(Sezione::listino));
    EXPECT_NE(qobject_cast<ListinoScreen*>(sezione.get()), nullptr);
}
