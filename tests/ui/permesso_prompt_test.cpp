#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "harness/prova_servizi.h"
#include "screens/accesso/permesso_prompt.h"
#include "screens/accesso/tastierino_pin.h"
#include "support/scripted_random.h"
#include "support/test_db.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;
using namespace std::chrono_literals;

namespace {

// Anna manages; Bruno has no flag; Carla may give discounts; Dario was a
// manager and has been deactivated.
class PermessoTest : public ProvaServizi {
protected:
    void SetUp() override {
        ProvaServizi::SetUp();
        anna = operatore("Anna", 4821, true);
        bruno = operatore("Bruno", 5930, false);
        operatore("Carla", 3719, false, {Permesso::sconti});
        const qint64 dario = operatore("Dario", 6284, true);
        await(operatori().salva("Dario", true, {.attivo = false, .id = dario}));
        ASSERT_TRUE(attendiFuturo(sessione().carica()));

        nav.resize(1280, 720);
        nav.push(new QWidget);
        ASSERT_TRUE(mostra(&nav));
        _prompt.emplace(sessione(), operatori(), nav, orologio);
    }
    void TearDown() override {
        nav.popToFirst();
        eliminaRimandati();
        _prompt.reset();
        ProvaServizi::TearDown();
    }

    OperatoriRepo& operatori() const { return s().operatori(); }
    Sessione& sessione() const { return s().sessione(); }
    PromptPermesso& prompt() { return *_prompt; }

    qint64 operatore(const QString& nome, quint32 pin, bool responsabile,
                     QSet<Permesso> permessi = {}) {
        random->script({pin});
        return await(operatori().salva(nome, responsabile, {.permessi = std::move(permessi)})).id;
    }
    void entra(qint64 id, const QString& pin) {
        auto f = sessione().entraCome(id, pin);
        ASSERT_TRUE(attendiFuturo(f));
        ASSERT_TRUE(f.result());
    }
    TastierinoPin* pad() { return trova<TastierinoPin>(&nav, "tastierino_pin"); }
    // Types a PIN on the open prompt and waits for its check.
    void digita(const QString& pin) {
        ASSERT_NE(pad(), nullptr);
        scrivi(&nav, pin);
        ASSERT_TRUE(attendi([&] { return pad() == nullptr || !pad()->inVerifica(); }));
        QCoreApplication::processEvents();
    }
    bool aperto() { return nav.voci() == 2; }

    std::shared_ptr<ScriptedRandom>& random = casuale;
    Navigatore nav;
    std::optional<PromptPermesso> _prompt;
    qint64 anna = 0;
    qint64 bruno = 0;
};

}  // namespace

TEST_F(PermessoTest, AManagerOrNoOperatorsAtAllPassWithoutADialog) {
    entra(anna, "4821");
    for (Permesso p : tuttiIPermessi) {
        QFuture<bool> f = prompt().permesso(p);
        ASSERT_TRUE(f.isFinished());
        EXPECT_TRUE(f.result());
    }
    EXPECT_EQ(nav.voci(), 1);

    eseguiSql(s().db(), "DELETE FROM operatori");
    Sessione senzaOperatori{operatori(), orologio};
    ASSERT_TRUE(attendiFuturo(senzaOperatori.carica()));
    PromptPermesso libero{senzaOperatori, operatori(), nav, orologio};
    QFuture<bool> f = libero.permesso(Permesso::gestione);
    ASSERT_TRUE(f.isFinished());
    EXPECT_TRUE(f.result());
    EXPECT_EQ(nav.voci(), 1);
    settle(s().db());
}

TEST_F(PermessoTest, TheDialogAsksForThePinOfSomeoneHoldingThePermission) {
    entra(bruno, "5930");
    QFuture<bool> f = prompt().permesso(Permesso::sconti);
    ASSERT_TRUE(aperto());
    EXPECT_NE(trovaTesto(&nav, "Sconti, omaggi e prezzi"), nullptr);
    EXPECT_NE(trovaTesto(&nav, "Bruno non ha questo permesso:\nserve il PIN di chi ce l'ha."),
              nullptr);
    EXPECT_NE(trovaTesto(&nav, "Annulla"), nullptr);
    EXPECT_TRUE(pad()->hasFocus());
    salvaSchermata(&nav, "permesso_1280x720");
    nav.resize(400, 800);
    QCoreApplication::processEvents();
    salvaSchermata(&nav, "permesso_400x800");
    EXPECT_TRUE(bersagliPiccoli(nav.inCima()).isEmpty());
    nav.resize(1280, 720);

    // Rejected: the operator's own PIN, a deactivated manager's, nobody's.
    for (const char* pin : {"5930", "6284", "0000"}) {
        SCOPED_TRACE(pin);
        digita(pin);
        EXPECT_TRUE(aperto());
        EXPECT_FALSE(f.isFinished());
        EXPECT_EQ(pad()->messaggio(), "PIN non valido, riprova");
    }
    // Carla holds the flag: allowed, and Bruno stays logged in.
    digita("3719");
    ASSERT_TRUE(attendiFuturo(f));
    EXPECT_TRUE(f.result());
    EXPECT_FALSE(aperto());
    ASSERT_TRUE(sessione().operatore().has_value());
    EXPECT_EQ(sessione().operatore()->id, bruno);

    // Nothing is remembered: the next action asks again, and Carla's flag
    // does not cover the price list; the manager's PIN does.
    f = prompt().permesso(Permesso::gestione);
    ASSERT_TRUE(aperto());
    EXPECT_NE(trovaTesto(&nav, "Listino, cantina, sala e impostazioni"), nullptr);
    digita("3719");
    EXPECT_TRUE(aperto());
    digita("4821");
    ASSERT_TRUE(attendiFuturo(f));
    EXPECT_TRUE(f.result());
    EXPECT_EQ(sessione().operatore()->id, bruno);
}

// Nobody logged in (the update page over the access screen) is nobody
// refused: the line names whose PIN opens the action.
TEST_F(PermessoTest, NobodyLoggedInIsAskedForThePinOfWhoMay) {
    const std::pair<Permesso, const char*> casi[] = {
        {Permesso::sconti, "Serve il PIN di chi può fare sconti e omaggi."},
        {Permesso::annulli, "Serve il PIN di chi può fare annulli."},
        {Permesso::chiusura, "Serve il PIN di chi può fare la chiusura giornaliera."},
        {Permesso::gestione, "Serve il PIN di chi gestisce listino, cantina, sala e impostazioni."},
    };
    for (const auto& [permesso, testo] : casi) {
        SCOPED_TRACE(testo);
        QFuture<bool> f = prompt().permesso(permesso);
        ASSERT_TRUE(aperto());
        auto* riga = trova<QLabel>(&nav, "sottotitolo_pin");
        ASSERT_NE(riga, nullptr);
        EXPECT_EQ(riga->text(), QString::fromUtf8(testo));
        EXPECT_FALSE(f.isFinished());
        nav.popToFirst();
        ASSERT_TRUE(attendiFuturo(f));
        EXPECT_FALSE(f.result());
    }
}

TEST_F(PermessoTest, EveryWayOfLeavingWithoutAPinAnswersNo) {
    entra(bruno, "5930");
    struct Caso {
        const char* nome;
        std::function<void()> esci;
    };
    const Caso casi[] = {
        {"Annulla", [&] { clicca(trovaTesto(&nav, "Annulla")); }},
        {"tocco fuori", [&] { cliccaFinestra(&nav, QPoint(10, 10)); }},
        {"Escape", [&] { premi(&nav, Qt::Key_Escape); }},
        {"chiusura forzata", [&] { nav.popToFirst(); }},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QFuture<bool> f = prompt().permesso(Permesso::chiusura);
        ASSERT_TRUE(aperto());
        caso.esci();
        ASSERT_TRUE(attendiFuturo(f));
        EXPECT_FALSE(f.result());
        EXPECT_FALSE(aperto());
    }
}

TEST_F(PermessoTest, FiveWrongPinsLockThePromptOutForAMinute) {
    entra(bruno, "5930");
    QFuture<bool> f = prompt().permesso(Permesso::sconti);
    for (const char* pin : {"1357", "2468", "5930", "6284", "9753"}) digita(pin);
    orologio->advance(1ms);
    pad()->aggiorna();
    EXPECT_EQ(pad()->messaggio(), "Troppi PIN sbagliati: riprova tra 60 secondi");

    // The manager's PIN is not even looked at, and closing the dialog does
    // not end the lock-out.
    digita("4821");
    EXPECT_EQ(pad()->pin(), "");
    EXPECT_TRUE(aperto());
    clicca(trovaTesto(&nav, "Annulla"));
    ASSERT_TRUE(attendiFuturo(f));
    EXPECT_FALSE(f.result());
    f = prompt().permesso(Permesso::sconti);
    orologio->advance(30s);
    pad()->aggiorna();
    EXPECT_EQ(pad()->messaggio(), "Troppi PIN sbagliati: riprova tra 30 secondi");
    salvaSchermata(&nav, "permesso_fermo");
    digita("4821");
    EXPECT_FALSE(f.isFinished());

    // One second after the minute, the pad is fresh and the PIN works.
    orologio->advance(31s);
    pad()->aggiorna();
    EXPECT_EQ(pad()->messaggio(), "");
    digita("4821");
    ASSERT_TRUE(attendiFuturo(f));
    EXPECT_TRUE(f.result());
    EXPECT_EQ(prompt().fermo().tentativi(), 0);
}

// A page above the application (the update gate's) opens the prompt() in its
// own navigator; the wrong PINs typed there and in the application's count
// toward one lock-out, and nobody logged in is asked a PIN too.
TEST_F(PermessoTest, OnAGivenNavigatorTheLockOutIsTheSameAndNobodyLoggedInIsAsked) {
    ASSERT_FALSE(sessione().operatore().has_value());
    Navigatore sopra;
    sopra.resize(1280, 720);
    sopra.push(new QWidget);
    ASSERT_TRUE(mostra(&sopra));

    for (int i = 0; i < 5; ++i) {
        const bool inAlto = i % 2 == 0;
        Navigatore& dove = inAlto ? sopra : nav;
        QFuture<bool> f = inAlto ? prompt().permesso(Permesso::gestione, sopra)
                                 : prompt().permesso(Permesso::gestione);
        ASSERT_EQ(dove.voci(), 2) << i;
        EXPECT_EQ((inAlto ? nav : sopra).voci(), 1) << i;
        auto* tastierino = trova<TastierinoPin>(&dove, "tastierino_pin");
        ASSERT_NE(tastierino, nullptr);
        scrivi(&dove, "0000");
        ASSERT_TRUE(attendi([&] {
            auto* t = trova<TastierinoPin>(&dove, "tastierino_pin");
            return t == nullptr || !t->inVerifica();
        }));
        dove.pop();
        ASSERT_TRUE(attendiFuturo(f));
        EXPECT_FALSE(f.result());
    }
    EXPECT_GT(prompt().fermo().secondiFermo(), 0);
}

// A keyboard's digits reach the prompt's pad wherever the focus went inside
// the prompt: a tap on its title or its line, the dialog itself (as when it
// opened in a window that was not active), or nowhere.
TEST_F(PermessoTest, TypedDigitsReachThePadWhereverTheFocusWent) {
    entra(bruno, "5930");
    const struct {
        const char* nome;
        std::function<void()> sposta;
    } casi[] = {
        {"a tap on the title", [&] { clicca(trova(&nav, "titolo_pin")); }},
        {"a tap on the line under it", [&] { clicca(trova(&nav, "sottotitolo_pin")); }},
        {"the dialog", [&] { nav.inCima()->setFocus(); }},
        {"nowhere",
         [] {
             if (QWidget* fuoco = QApplication::focusWidget()) fuoco->clearFocus();
         }},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QFuture<bool> f = prompt().permesso(Permesso::sconti);
        ASSERT_TRUE(aperto());
        caso.sposta();
        QWidget* fuoco = QApplication::focusWidget();
        QTest::keyClicks(fuoco != nullptr ? fuoco : &nav, "4821");
        ASSERT_TRUE(attendiFuturo(f));
        EXPECT_TRUE(f.result());
        EXPECT_TRUE(attendi([&] { return !aperto(); }));
    }
}
