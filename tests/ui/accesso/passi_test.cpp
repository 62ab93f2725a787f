#include <gtest/gtest.h>

#include <QLabel>

#include "accesso/accesso_fixture.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;
using Passo = AccessoScreen::_Passo;

// Which step the screen opens on, from what the session remembers.
class PassiAccesso : public ProvaAccesso {
protected:
    void SetUp() override {
        ProvaAccesso::SetUp();
        anna = operatore("Anna", 2580, true);
        bruno = operatore("Bruno", 3691);
        attendiFuturo(sessione.carica());
    }
    // Logs in and locks as the idle lock does.
    void bloccaDopo(qint64 id, const QString& pin) {
        ASSERT_TRUE(attendiFuturo(sessione.entraCome(id, pin)));
        sessione.blocca();
    }
    bool apertoSu(Passo passo) {
        return attendi([&] { return schermo->passo() == passo; });
    }

    qint64 anna = 0;
    qint64 bruno = 0;
};

TEST_F(PassiAccesso, AfterAnIdleLockTheSameOperatorWithTheAmberNote) {
    bloccaDopo(bruno, "3691");
    apri();
    ASSERT_TRUE(apertoSu(Passo::pin));
    EXPECT_EQ(schermo->scelto()->id, bruno);
    EXPECT_TRUE(schermo->ripresa());
    EXPECT_NE(trovaTesto(schermo, "App bloccata: il tuo lavoro è rimasto dov'era."), nullptr);
    salvaSchermata(nav.get(), "accesso_pin_ripresa_1280x720");

    // "Not me" forgets the locked operator and the note does not come back.
    clicca(trovaTesto(schermo, "Non sei tu?"));
    ASSERT_TRUE(apertoSu(Passo::nomi));
    EXPECT_FALSE(sessione.bloccato());
    eliminaRimandati();
    clicca(trovaTesto(schermo, "Bruno"));
    ASSERT_TRUE(apertoSu(Passo::pin));
    EXPECT_FALSE(schermo->ripresa());
    EXPECT_EQ(trovaTesto(schermo, "App bloccata: il tuo lavoro è rimasto dov'era."), nullptr);
}

TEST_F(PassiAccesso, OneActiveOperatorOpensOnTheirPinWithoutNotMe) {
    eseguiSql(*t.db, "UPDATE operatori SET attivo = 0 WHERE nome = 'Bruno'");
    apri();
    ASSERT_TRUE(apertoSu(Passo::pin));
    EXPECT_EQ(schermo->scelto()->id, anna);
    EXPECT_FALSE(schermo->ripresa());
    EXPECT_EQ(trovaTesto(schermo, "Non sei tu?"), nullptr);
    EXPECT_NE(trovaTesto(schermo, "PIN dimenticato?"), nullptr);
}

TEST_F(PassiAccesso, TheNameGridWhenNobodyIsRemembered) {
    struct Caso {
        const char* nome;
        bool disattivaBruno;  // after the lock: the remembered one is gone
        bool altro;           // a third operator, so no single one is left
    } const casi[] = {
        {"cambia operatore", false, false},
        {"bloccato poi disattivato", true, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.altro) operatore("Carla", 4702);
        if (c.disattivaBruno) {
            bloccaDopo(bruno, "3691");
            eseguiSql(*t.db, "UPDATE operatori SET attivo = 0 WHERE nome = 'Bruno'");
        } else {
            ASSERT_TRUE(attendiFuturo(sessione.entraCome(bruno, "3691")));
            sessione.esci();
        }
        apri();
        // Both readings done and the grid filled with the active ones only.
        ASSERT_TRUE(attendi([&] { return trovaTesto(schermo, "Anna") != nullptr; }));
        EXPECT_EQ(schermo->passo(), Passo::nomi);
        EXPECT_EQ(trovaTesto(schermo, "Bruno") != nullptr, !c.disattivaBruno);
        nav.reset();
        eliminaRimandati();
    }
}

TEST_F(PassiAccesso, TheGridFollowsTheOperatorsAndATapAsksThatPin) {
    apri();
    ASSERT_TRUE(attendi([&] { return trovaTesto(schermo, "Bruno") != nullptr; }));
    operatore("Carla", 4702);
    ASSERT_TRUE(attendi([&] { return trovaTesto(schermo, "Carla") != nullptr; }));
    auto* tessera = trovaTesto(schermo, "Carla");
    EXPECT_GE(tessera->width(), tessera->height());
    EXPECT_NEAR(tessera->height(), tessera->width() / 1.2, 2);
    EXPECT_EQ(tessera->accessibleDescription(), "Operatore");
    EXPECT_EQ(trovaTesto(schermo, "Anna")->accessibleDescription(), "Responsabile");
    clicca(tessera);
    ASSERT_TRUE(apertoSu(Passo::pin));
    EXPECT_EQ(schermo->scelto()->nome, "Carla");
    EXPECT_NE(trovaTesto(schermo, "Non sei tu?"), nullptr);
}
