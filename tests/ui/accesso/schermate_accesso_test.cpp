/*
 * Walks the access screen through first start, new PIN, list of names, PIN entry and forgotten
 * PIN, once per window size. Each pass begins with no operators, creates them along the way and
 * deletes them at the end, so the passes do not depend on each other.
 */
#include <gtest/gtest.h>

#include "accesso/accesso_fixture.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;
using Passo = AccessoScreen::_Passo;

// Every step at a tablet's and a phone's size (TAVOLEX_SCHERMATE=folder to
// look at them): nothing a finger must hit is too small, and the step's
// content never grows past 520.
TEST_F(ProvaAccesso, EveryStepAtTabletAndPhoneSize) {
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        const QString suffisso = QString("_%1x%2").arg(misura.width()).arg(misura.height());
        const auto controlla = [&](const QString& nome) {
            // Widgets of the step just left may still be waiting for deletion; they are removed
            // first so they are neither measured nor photographed.
            eliminaRimandati();
            EXPECT_TRUE(bersagliPiccoli(nav.get()).isEmpty()) << nome.toStdString();
            for (const char* passo :
                 {"passo_primo", "passo_pin_nuovo", "passo_nomi", "passo_pin"}) {
                // All four names are tried at each step and the absent ones skipped, so the same
                // check serves every step.
                if (QWidget* w = trova(schermo, passo)) {
                    EXPECT_LE(w->width(), 520);
                }
            }
            salvaSchermata(nav.get(), "accesso_" + nome + suffisso);
        };

        apri(misura);
        ASSERT_EQ(schermo->passo(), Passo::primo);
        controlla("primo");
        scrivi(nav.get(), "Giulia Ferri");
        random->script({1357});
        premi(nav.get(), Qt::Key_Return);
        ASSERT_TRUE(attendi([&] { return schermo->passo() == Passo::pinNuovo; }));
        controlla("pin_nuovo");

        attendiFuturo(sessione().aggiorna());
        operatore("Marco Esposito", 2468);
        operatore("Lucia", 3579);
        operatore("Pietro Santangelo Maria De Rosa", 4680);
        sessione().esci();
        // The old screen has to be gone before apri() builds the next one, which now finds
        // operators and starts from the names.
        nav.reset();
        eliminaRimandati();
        apri(misura);
        ASSERT_TRUE(attendi([&] { return trovaTesto(schermo, "Lucia") != nullptr; }));
        controlla("nomi");
        ASSERT_TRUE(tocca("Pietro Santangelo Maria De Rosa"));
        ASSERT_TRUE(attendi([&] { return schermo->passo() == Passo::pin; }));
        controlla("pin");

        ASSERT_TRUE(tocca("PIN dimenticato?"));
        controlla("pin_dimenticato");

        // Back to an empty database for the next size.
        nav.reset();
        eliminaRimandati();
        // With an operator left over, the next pass would not start at Passo::primo and its first
        // assertion would fail.
        eseguiSql(s().db(), "DELETE FROM operatori");
        sessione().esci();
    }
}
