// The room's edit mode belongs to whoever entered it: after another operator
// unlocks it ends unless they may manage, and none of its acts writes for an
// operator who may not.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include "app/tavolex_zelto_app.h"
#include "data/operatori_repo.h"
#include "harness/prova_servizi.h"
#include "screens/accesso/blocco_app.h"
#include "screens/sala/sala_screen.h"
#include "screens/sala/tavolo_tile.h"
#include "screens/shell/shell.h"
#include "support/scripted_random.h"
#include "support/test_db.h"
#include "ui/navigatore.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Anna is a manager; Bruno holds no right, Dora only the day close, Carla
// the management.
class SalaOperatoreTest : public ProvaServizi {
protected:
    // The operators are saved before the session loads, so that all four are known to it when the
    // tests log them in. The device addresses are moved to the loopback first, before any test can
    // cause something to be sent.
    void SetUp() override {
        ProvaServizi::SetUp();
        // Nothing may reach the first data's printers on the restaurant's network.
        eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET ip = '127.0.0.1', porta = 9"));
        await(s().conto().salvaRt(QStringLiteral("127.0.0.1"), QStringLiteral("CUSTOM"), 9));
        anna = salva("Anna", 4821, true);
        bruno = salva("Bruno", 5930, false);
        carla = salva("Carla", 6047, false, {Permesso::gestione});
        dora = salva("Dora", 7153, false, {Permesso::chiusura});
        ASSERT_TRUE(attendiFuturo(sessione().carica()));
    }

    OperatoreSalvato salva(const QString& nome, quint32 pin, bool responsabile,
                           QSet<Permesso> permessi = {}) {
        // The scripted random source is given the PIN just before the save that draws from it, so
        // the operator ends up with a known one and can log in later.
        casuale->script({pin});
        return await(s().operatori().salva(nome, responsabile, {.permessi = std::move(permessi)}));
    }
    Sessione& sessione() const { return s().sessione(); }
    // Another operator logged in as a session change alone: no lock layer
    // closes what was open.
    void passaA(const OperatoreSalvato& chi) {
        // Logs out first, then makes the given operator the current one and waits for it. Pages
        // and cards that were open stay open, which is the state these checks need.
        sessione().esci();
        ASSERT_TRUE(attendiFuturo(sessione().aggiorna(chi.id)));
        ASSERT_EQ(sessione().operatore()->id, chi.id);
    }

    // The pencil of the phone or the button of the tablet.
    static QWidget* matita(QWidget* sala) {
        // On the tablet the text belongs to the button itself. When the text found is not a
        // button, the search goes by name instead, as for the phone's pencil. Null means that the
        // control is not there, which is expected while the edit mode is on.
        QWidget* w = trovaTesto(sala, QStringLiteral("Modifica sala"));
        if (auto* b = qobject_cast<QAbstractButton*>(w)) return b;
        return trova(sala, QStringLiteral("Modifica sala"));
    }
    // The rooms and the tables as stored, whatever a write changed.
    QStringList stanze() {
        // Both lists are read in one run on the database and kept as JSON. Comparing whole rows
        // catches a changed name or place as well as a row added or removed.
        TavolexDb* db = &s().db();
        return await(db->run([db](Conn& c) {
            QStringList righe;
            for (const Sala& r : db->sale().select().get(c)) righe << r.toJson();
            for (const Tavolo& r : db->tavoli().select().get(c)) righe << r.toJson();
            return righe;
        }));
    }

    OperatoreSalvato anna, bruno, carla, dora;
};

TEST_F(SalaOperatoreTest, AfterAnUnlockTheEditModeStaysOnlyForAnOperatorWhoMayManage) {

    // How Anna leaves, who unlocks, and whether the edit mode must survive. The operator is held
    // as a pointer into the fixture, which outlives the list.
    struct Caso {
        Cambio via;
        const OperatoreSalvato* chi;
        bool resta;
    };
    QList<Caso> casi;
    for (const Cambio via : {Cambio::cambiaOperatore, Cambio::inattivita}) {
        casi.append({via, &bruno, false});
        casi.append({via, &dora, false});
        casi.append({via, &carla, true});
        casi.append({via, &anna, true});
    }
    const auto prima = stanze();

    // The 600-pixel test below takes the first size as a tablet and the second as a phone, so the
    // eight cases run on both layouts.
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        TavolexZeltoApp* app = finestraProgramma(misura);
        sessione().esci();
        accedi(anna);
        Shell* shell = app->shell();
        const bool tablet = misura.width() > 600;
        // The controls of the mode: the tablet's column, the phone's room menu.
        const QString controlli =
            tablet ? QStringLiteral("pannello_modifica") : QStringLiteral("menu_sala");
        for (const Caso& c : casi) {
            SCOPED_TRACE(testing::Message()
                         << misura.width() << " "
                         << (c.via == Cambio::cambiaOperatore ? "cambia operatore" : "inattività")
                         << " " << c.chi->id);
            // The previous case may have left someone else logged in. Each case has to start with
            // Anna entering the mode, or the result would depend on the order of the cases.
            if (sessione().operatore()->id != anna.id) {
                sessione().esci();
                accedi(anna);
            }
            auto* sala = qobject_cast<SalaScreen*>(shell->schermo());
            ASSERT_NE(sala, nullptr);
            ASSERT_TRUE(attendi([&] { return matita(sala) != nullptr; }));
            clicca(matita(sala));
            ASSERT_TRUE(attendi([&] { return trova(sala, controlli) != nullptr; }));
            ASSERT_TRUE(sala->modifica());

            lasciaA(c.via, *c.chi);
            // A fatal assertion inside a helper returns only from the helper, so the test has to
            // ask before it goes on.
            if (HasFatalFailure()) return;
            // The very same page must still be there. A page built anew would be out of edit mode
            // anyway and would prove nothing about the unlock.
            ASSERT_EQ(shell->schermo(), sala);
            EXPECT_EQ(sala->modifica(), c.resta);
            // The mode must agree with what is on screen: its controls are there exactly when it
            // is on, and the way in exactly when it is off.
            EXPECT_EQ(trova(sala, controlli) != nullptr, c.resta);
            EXPECT_EQ(matita(sala) != nullptr, !c.resta);
            if (c.via == Cambio::inattivita && c.chi != &anna) {
                salvaSchermata(finestra.get(), QString("sala_sblocco_%1_%2x%3")
                                                   .arg(c.resta ? "con_diritto" : "senza_diritto")
                                                   .arg(misura.width())
                                                   .arg(misura.height()));
            }
            if (c.resta) {
                // Leaves the mode so that the next case finds the pencil again.
                clicca(trovaTesto(sala, QStringLiteral("Fine")));
                ASSERT_TRUE(attendi([&] { return !sala->modifica(); }));
                continue;
            }
            // Whoever may not is asked for a PIN on the way in, as ever.
            clicca(matita(sala));
            ASSERT_EQ(nav().inCima()->objectName(), "dialogo_permesso");
            clicca(trovaTesto(nav().inCima(), "Annulla"));
            // Lets the cancelled dialog really go away before the next case looks at what is on
            // top.
            eliminaRimandati();
            EXPECT_FALSE(sala->modifica());
        }
    }
    finestra.reset();
    // Compared after the window has gone, so a write made while closing would show too. Entering,
    // leaving and unlocking must not have touched a single row.
    EXPECT_EQ(stanze(), prima);
}

// A card or a confirmation of the mode left open while the operator changed
// (nothing closed it here) writes only for an operator who may manage, or
// for the one who entered the mode.
TEST_F(SalaOperatoreTest, AnActOfTheEditModeWritesOnlyForAnOperatorWhoMayManage) {
    passaA(anna);
    // The page is built directly, without the shell and its lock, so that changing operator closes
    // neither the cards nor the confirmations opened from it.
    auto* sala = new SalaScreen(
        {s().repo(), s().saleTavoli(), nav(), permesso(), *pendenti, sessione()}, rotte);
    pagina(sala);
    ASSERT_TRUE(mostra(finestra.get()));
    // Looks the tile up by name each time, because a tile can be replaced when the tables change.
    // Hidden tiles are skipped, and null means that no such table is on screen.
    const auto tile = [&](const QString& nome) -> TavoloTile* {
        for (auto* t : sala->findChildren<TavoloTile*>()) {
            if (t->isVisible() && t->stato().tavolo.descrizione == nome) return t;
        }
        return nullptr;
    };
    ASSERT_TRUE(attendi([&] { return tile("3") != nullptr; }));
    // Waits for the card and fills its first text field. With no text the field is left alone, as
    // needed when the card is opened only to delete.
    const auto scheda = [&](const char* nome, const QString& testo = {}) {
        ASSERT_TRUE(attendi([&] { return trova(&nav(), nome) != nullptr; }));
        if (!testo.isEmpty()) {
            auto* campo = trova(&nav(), nome)->findChild<QLineEdit*>();
            ASSERT_NE(campo, nullptr);
            campo->setText(testo);
        }
    };
    const auto pannello = [&] { return trova(sala, "pannello_modifica"); };
    const auto salva = [&] { clicca(trovaTesto(nav().inCima(), "Salva")); };
    const auto conferma = [&] { clicca(trovaTesto(nav().inCima(), "Elimina")); };

    // An act is split where the operator changes: the first half opens a card or a confirmation as
    // Anna, the second taps the button that would write.
    struct Atto {
        const char* nome;
        std::function<void()> apri;
        std::function<void()> scrivi;
    };
    const QList<Atto> atti = {
        {"nuovo tavolo",
         [&] {
             clicca(trovaTesto(pannello(), "Nuovo tavolo"));
             scheda("scheda_tavolo", "14");
         },
         salva},
        {"tavolo cambiato",
         [&] {
             clicca(tile("3"));
             scheda("scheda_tavolo", "3B");
         },
         salva},
        {"tavolo eliminato",
         [&] {
             // Deleting takes two taps, one in the card and one in the confirmation. The act stops
             // at the confirmation, so the tap that writes comes after the change of operator.
             clicca(tile("3"));
             scheda("scheda_tavolo");
             clicca(trovaTesto(trova(&nav(), "scheda_tavolo"), "Elimina"));
             ASSERT_NE(trovaTesto(nav().inCima(), "Eliminare il tavolo 3?"), nullptr);
         },
         conferma},
        {"nuova sala",
         [&] {
             clicca(trovaTesto(pannello(), "Nuova sala"));
             scheda("scheda_sala", "Terrazza");
         },
         salva},
        {"sala rinominata",
         [&] {
             clicca(trovaTesto(pannello(), "Rinomina"));
             scheda("scheda_sala", "Sala grande");
         },
         salva},
        {"sala eliminata",
         [&] {
             clicca(trovaTesto(pannello(), "Elimina"));
             ASSERT_NE(trovaTesto(nav().inCima(), "Eliminare \"Sala interna\"?"), nullptr);
         },
         conferma},
    };
    // Anna is brought back only when someone else is logged in. The text tapped here exists only
    // outside the edit mode, so the previous round must have left it.
    const auto entra = [&] {
        if (sessione().operatore()->id != anna.id) passaA(anna);
        clicca(trovaTesto(sala, "Modifica sala"));
        ASSERT_TRUE(attendi([&] { return pannello() != nullptr; }));
    };

    const auto prima = stanze();
    for (const Atto& a : atti) {
        SCOPED_TRACE(a.nome);
        entra();
        a.apri();
        passaA(bruno);
        // The mode ends as soon as Bruno is in, although the card opened by Anna is still on the
        // navigator.
        EXPECT_FALSE(sala->modifica());
        a.scrivi();
        // One entry left means that the card has closed and only the page remains. The database is
        // then allowed to finish, since a late write would otherwise escape the comparison.
        ASSERT_TRUE(attendi([&] { return nav().voci() == 1; }));
        attendiDatabase();
        EXPECT_EQ(stanze(), prima);
    }

    // Carla may manage; Anna, logged in again, entered the mode herself.
    for (const OperatoreSalvato* chi : {&carla, &anna}) {
        SCOPED_TRACE(chi->id);
        entra();
        atti[0].apri();
        // In Anna's round she logs out and in again: the mode must recognise her as the one who
        // entered it.
        passaA(*chi);
        EXPECT_TRUE(sala->modifica());
        atti[0].scrivi();
        ASSERT_TRUE(attendi([&] { return nav().voci() == 1; }));
        ASSERT_TRUE(attendi([&] { return tile("14") != nullptr; }));
        // The new table is removed again, so that in the second round finding "14" proves that
        // round's own write.
        clicca(tile("14"));
        scheda("scheda_tavolo");
        clicca(trovaTesto(trova(&nav(), "scheda_tavolo"), "Elimina"));
        conferma();
        ASSERT_TRUE(attendi([&] { return tile("14") == nullptr; }));
        clicca(trovaTesto(sala, "Fine"));
    }
}

}  // namespace
