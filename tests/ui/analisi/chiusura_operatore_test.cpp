// A day close in progress keeps the operator who started it: "Cambia
// operatore" is refused and the inactivity lock held until its last question
// has been answered and its final message shown.
#include <gtest/gtest.h>

#include "app/tavolex_zelto_app.h"
#include "data/backup_cloud.h"
#include "data/operatori_repo.h"
#include "esiti/esiti.h"
#include "prova_analisi.h"
#include "screens/accesso/blocco_app.h"
#include "screens/shell/shell.h"
#include "ui/barra_avvisi.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;
using G = CustomDouble::Guasto;

namespace {

const QString kInCorso =
    QStringLiteral("Chiusura giornaliera in corso: cambia operatore quando è finita.");

class ChiusuraOperatoreTest : public ProvaAnalisi {};

TEST_F(ChiusuraOperatoreTest, CambiaOperatoreWaitsForTheEndOfTheCloseItsOperatorStarted) {
    casuale->script({4821});
    const OperatoreSalvato anna = await(s().operatori().salva("Anna", true));
    casuale->script({5930});
    await(s().operatori().salva("Bruno", false));
    ASSERT_TRUE(attendiFuturo(s().sessione().carica()));
    accedi(anna);
    documento(QDateTime(QDate(2026, 3, 14), QTime(13, 0)), 2500);
    TavolexZeltoApp* app = finestraProgramma({1280, 800});
    Shell* shell = app->shell();
    esiti::ChiusuraGiornaliera& chiusura = app->esiti().chiusura();

    clicca(trovaTesto(shell, "Analisi"));
    ASSERT_TRUE(attendi([&] { return shell->sezione() == Sezione::analisi; }));
    // The report's reply waits for the test, however slow the machine.
    rt.iniettaSu(QStringLiteral("2002"), {G::trattenuta});
    ASSERT_TRUE(attendi([&] { return visibile(trovaTesto(shell, "Esegui chiusura")); }));
    tocca(trovaTesto(shell, "Esegui chiusura"));
    ASSERT_TRUE(
        rispondi(QStringLiteral("Chiusura giornaliera"), QStringLiteral("Esegui chiusura Z")));
    ASSERT_TRUE(attendi([&] { return rt.trattenute() == 1; }));

    // On the rail, then in the phone's operator sheet: refused, and said.
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        ASSERT_TRUE(attendi([&] { return shell->tablet() == (misura.width() > 600); }));
        nav().avvisi()->nascondi();
        toccaCambiaOperatore();
        EXPECT_EQ(nav().avvisi()->testo(), kInCorso);
        EXPECT_FALSE(app->bloccoApp()->bloccata());
        ASSERT_TRUE(s().sessione().operatore().has_value());
        EXPECT_EQ(s().sessione().operatore()->id, anna.id);
        salvaSchermata(
            finestra.get(),
            QStringLiteral("chiusura_in_corso_%1x%2").arg(misura.width()).arg(misura.height()));
    }

    // The close goes on to its final figures, for Anna.
    rt.rilascia();
    ASSERT_TRUE(attendiDialogo(QStringLiteral("Chiusura n. 42 eseguita")));
    EXPECT_EQ(s().sessione().operatore()->id, anna.id);
    clicca(trovaTesto(dialogo(), QStringLiteral("OK")));
    ASSERT_TRUE(attendi([&] { return !chiusura.inCorso(); }));

    // Ended, the change is hers to make.
    nav().avvisi()->nascondi();
    toccaCambiaOperatore();
    EXPECT_TRUE(app->bloccoApp()->bloccata());
    EXPECT_FALSE(s().sessione().operatore().has_value());
    EXPECT_NE(nav().avvisi()->testo(), kInCorso);
}

// The close's copy to the cloud held unanswered, the idle limit short: the
// lock does not fall while the close may still speak. Its final figures show
// to Anna who started it; only then may the lock fall, and Bruno unlocking
// meets nothing of the close. The window's idle count beats only when the
// test says, so no second passes unseen on a busy machine.
TEST_F(ChiusuraOperatoreTest, TheIdleLockWaitsForTheCloseFinalMessage) {
    casuale->script({4821});
    const OperatoreSalvato anna = await(s().operatori().salva("Anna", true));
    casuale->script({5930});
    const OperatoreSalvato bruno = await(s().operatori().salva("Bruno", false));
    ASSERT_TRUE(attendiFuturo(s().sessione().carica()));
    accedi(anna);
    documento(QDateTime(QDate(2026, 3, 14), QTime(13, 0)), 2500);
    TavolexZeltoApp* app = programmaConCloud({1280, 800});
    ASSERT_TRUE(battito);
    cloud.trattieni(true);
    Shell* shell = app->shell();

    clicca(trovaTesto(shell, "Analisi"));
    ASSERT_TRUE(attendi([&] { return shell->sezione() == Sezione::analisi; }));
    ASSERT_TRUE(attendi([&] { return visibile(trovaTesto(shell, "Esegui chiusura")); }));
    tocca(trovaTesto(shell, "Esegui chiusura"));
    ASSERT_TRUE(
        rispondi(QStringLiteral("Chiusura giornaliera"), QStringLiteral("Esegui chiusura Z")));
    ASSERT_TRUE(attendi([&] { return cloud.trattenute() == 1; }, 15000));
    ASSERT_EQ(chiusure().size(), 1);

    ASSERT_TRUE(attendiFuturo(s().sessione().impostaBlocco(1)));
    for (int i = 0; i < 3; ++i) battito();
    EXPECT_TRUE(s().sessione().trattenuta());
    EXPECT_FALSE(app->bloccoApp()->bloccata());
    ASSERT_TRUE(s().sessione().operatore().has_value());
    EXPECT_EQ(s().sessione().operatore()->id, anna.id);

    cloud.rilascia();
    ASSERT_TRUE(attendiDialogo(QStringLiteral("Chiusura n. 42 eseguita")));
    ASSERT_TRUE(s().sessione().operatore().has_value());
    EXPECT_EQ(s().sessione().operatore()->id, anna.id);
    // Shown: the close has nothing more to say, the till may lock.
    EXPECT_FALSE(s().sessione().trattenuta());
    battito();
    ASSERT_TRUE(attendi([&] { return app->bloccoApp()->bloccata(); }));

    accedi(bruno);
    ASSERT_TRUE(attendi([&] { return !app->bloccoApp()->bloccata(); }));
    EXPECT_EQ(nav().inCima(), nav().paginaInCima());
    EXPECT_EQ(shell->sezione(), Sezione::sala);
    ASSERT_TRUE(attendi([&] { return !app->esiti().chiusura().inCorso(); }));
}

}  // namespace
