#include "screens/sala/sala_screen.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFuture>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QTest>

#include "data/codici.h"
#include "data/piantina.h"
#include "harness/prova_servizi.h"
#include "harness/schermo.h"
#include "screens/banco/banco.h"
#include "screens/sala/menu_sala.h"
#include "screens/sala/piantina_sala.h"
#include "screens/sala/schede.h"
#include "screens/sala/tavolo_tile.h"
#include "support/test_db.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/strati.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"
#include "util/euro.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// The room screen over the first data (rooms "Sala interna" with tables 1–10
// and "Dehors" with 11–13), as the first page of a window.
class SalaScreenTest : public ProvaServizi {
protected:
    void SetUp() override {
        ProvaServizi::SetUp();
        db = &s().db();
        repo = &s().repo();
        saleTavoli = &s().saleTavoli();
        repo->setOperatore(QStringLiteral("Mario"));
    }

    SalaScreen* crea() {
        return new SalaScreen({*repo, *saleTavoli, nav(), permesso(), *pendenti, s().sessione()},
                              rotte);
    }
    SalaScreen* apri() {
        schermo = crea();
        navigatore()->push(schermo);
        EXPECT_TRUE(mostra(finestra.get()));
        EXPECT_TRUE(attendi([&] { return tile("1") != nullptr; }));
        return schermo;
    }

    Navigatore* navigatore() { return finestra->navigatore(); }
    Sovrapposizione* inCima() { return qobject_cast<Sovrapposizione*>(navigatore()->inCima()); }

    TavoloTile* tile(const QString& nome) {
        for (auto* t : schermo->findChildren<TavoloTile*>()) {
            if (t->isVisible() && t->stato().tavolo.descrizione == nome) return t;
        }
        return nullptr;
    }
    // Waits for the screen to show the table in that state, its change of
    // colours over.
    bool attendiStato(const QString& nome, const QString& etichetta) {
        return attendi([&] {
            TavoloTile* t = tile(nome);
            return t != nullptr && !t->inTransizione() &&
                   t->accessibleName() == QStringLiteral("Tavolo %1, %2").arg(nome, etichetta);
        });
    }
    QColor fondoDi(TavoloTile* t) {
        const QRectF f = t->forma();
        return coloreIn(t, QPoint(int(f.left()) + 6, int(f.center().y())));
    }

    qint64 apriConto(qint64 tavolo, qint64 cent, bool preconto = false) {
        const qint64 id = await(repo->apriComanda(2, tavolo));
        await(repo->aggiungiVoceLibera(id, QStringLiteral("Acqua"), cent, 0));
        if (preconto) await(repo->segnaPreconto(id));
        return id;
    }
    std::optional<Comanda> apertaDi(qint64 tavolo) {
        const auto id = await(repo->comandaApertaDi(tavolo));
        if (!id) return std::nullopt;
        return await(repo->caricaComanda(*id)).comanda;
    }
    QString avviso() { return navigatore()->avvisi()->testo(); }
    // Waits until the open-bills list shows that many rows, laid out.
    bool attendiRighe(qsizetype quante) {
        return attendi([&] {
            QWidget* elenco = trova(schermo, "elenco_conti");
            if (elenco == nullptr) return false;
            const auto r = elenco->findChildren<RigaConto*>();
            return r.size() == quante && std::all_of(r.begin(), r.end(), [](auto* w) {
                       return w->isVisible() && w->width() > 100;
                   });
        });
    }
    // The card of table 3 of "Sala interna", both rooms listed, over a
    // page of its own in the shown window.
    DatiSchedaTavolo datiTavolo3() {
        finestra->navigatore()->push(new QWidget);
        EXPECT_TRUE(mostra(finestra.get()));
        DatiSchedaTavolo dati;
        dati.salaId = 1;
        dati.sale = await(repo->db().run([r = repo](Conn& c) { return r->sale(c); }));
        dati.tavolo = await(repo->db().run([r = repo](Conn& c) { return r->tavoli(c, 1); }))
                          .at(2)
                          .tavolo;
        return dati;
    }

    TavolexDb* db = nullptr;
    ZeltoRepo* repo = nullptr;
    SaleTavoliRepo* saleTavoli = nullptr;
    SalaScreen* schermo = nullptr;
};

}  // namespace

TEST_F(SalaScreenTest, ShowsOnlyTheProgressIndicatorUntilTheRoomsArrive) {
    schermo = crea();
    navigatore()->push(schermo);
    // Before the event loop delivered the first emission.
    EXPECT_NE(trova(schermo, "progresso"), nullptr);
    EXPECT_EQ(trova(schermo, "testata"), nullptr);
    ASSERT_TRUE(attendi([&] { return trova(schermo, "testata") != nullptr; }));
    eliminaRimandati();
    EXPECT_EQ(trova<QWidget>(schermo, "progresso"), nullptr);
}

TEST_F(SalaScreenTest, TabletShowsCountsTileColoursNamesAndTheOpenBills) {
    apriConto(1, 1250);
    apriConto(2, 800, true);
    apriConto(11, 300);
    const qint64 banco = await(repo->apriComanda(0));
    await(repo->aggiungiVoceLibera(banco, QStringLiteral("Caffè"), 120, 0));
    apri();
    ASSERT_TRUE(attendiStato("2", "preconto stampato"));

    auto* conteggi = trova<QLabel>(schermo, "conteggi");
    ASSERT_NE(conteggi, nullptr);
    EXPECT_EQ(conteggi->text(), "8 liberi · 1 occupato · 1 al conto");

    struct Caso {
        const char* nome;
        const char* accessibile;
        QRgb fondo;
    };
    const Caso casi[] = {
        {"1", "Tavolo 1, occupato", C.petrolio},
        {"2", "Tavolo 2, preconto stampato", 0xFFF2B84B},
        {"3", "Tavolo 3, libero", 0xFFFFFFFF},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        TavoloTile* t = tile(c.nome);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->accessibleName(), c.accessibile);
        EXPECT_EQ(fondoDi(t).rgb(), QColor::fromRgba(c.fondo).rgb());
    }
    // Placed at their stored positions: table 2 right of table 1, table 8 below it.
    EXPECT_GT(tile("2")->x(), tile("1")->x());
    EXPECT_EQ(tile("2")->y(), tile("1")->y());
    EXPECT_GT(tile("8")->y(), tile("1")->y());

    // Open bills: the tables of every room, then the counter; the rooms named
    // since two are active; the total of them all.
    auto* elenco = trova(schermo, "elenco_conti");
    ASSERT_NE(elenco, nullptr);
    ASSERT_TRUE(attendiRighe(4));
    const auto righe = elenco->findChildren<RigaConto*>();
    QStringList nomi;
    for (auto* r : righe) nomi << r->accessibleName();
    EXPECT_EQ(nomi, (QStringList{"Tavolo 1", "Tavolo 2", "Tavolo 11", "Banco"}));
    EXPECT_EQ(righe[0]->accessibleDescription(), "Sala interna, da 20:30");
    EXPECT_EQ(righe[1]->accessibleDescription(), "Sala interna, Preconto · da 20:30");
    EXPECT_EQ(righe[2]->accessibleDescription(), "Dehors, da 20:30");
    EXPECT_EQ(righe[3]->accessibleDescription(), "da 20:30");
    // Each table bill carries its cover charge too: compare with the repository.
    qint64 totale = 0;
    for (const auto& t :
         await(repo->db().run([r = repo](Conn& c) { return r->tavoliAperti(c); }))) {
        totale += t.totaleCent;
    }
    totale += 120;
    EXPECT_EQ(trova<QLabel>(schermo, "totale_conti")->text(), euro(totale) + " €");
    EXPECT_NE(trova(schermo, "legenda"), nullptr);
    salvaSchermata(finestra.get(), "sala_1280x720");

    // With one active room left the room names go. Dehors has an open order:
    // refused until it is closed.
    EXPECT_FALSE(messaggioRifiuto(saleTavoli->eliminaSala(2)).isEmpty());
    await(repo->eliminaConto(*await(repo->comandaApertaDi(11))));
    await(saleTavoli->eliminaSala(2));
    // The panel is built again for the new list of rooms.
    ASSERT_TRUE(attendi([&] {
        const auto r = trova(schermo, "elenco_conti")->findChildren<RigaConto*>();
        return r.size() == 3 && r[0]->accessibleDescription() == "da 20:30";
    }));
}

TEST_F(SalaScreenTest, OpeningAFreeTableAsksTheCoversThenOpensItsOrder) {
    struct Caso {
        const char* nome;
        const char* tocco;
        std::optional<qint64> coperti;
    };
    const Caso casi[] = {
        {"4 coperti", "4", 4},
        {"Senza coperti", "Senza coperti", 0},
        {"Annulla", "Annulla", std::nullopt},
    };
    apri();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        rotte.aperte.clear();
        // The order of the case before is left empty, as its page would.
        if (const auto aperta = apertaDi(3)) await(repo->annullaSeVuota(aperta->id));
        attendiDatabase();
        ASSERT_TRUE(attendiStato("3", "libero"));
        eliminaRimandati();
        clicca(tile("3"));
        Sovrapposizione* dialogo = inCima();
        ASSERT_NE(dialogo, nullptr);
        EXPECT_NE(trovaTesto(dialogo, "Tavolo 3"), nullptr);
        // The table's covers are proposed.
        EXPECT_EQ(fondoDi(tile("3")).rgb(), QColor(Qt::white).rgb());
        clicca(trovaTesto(dialogo, c.tocco));
        if (!c.coperti) {
            attendi([] { return false; }, 100);
            EXPECT_EQ(navigatore()->voci(), 1);
            EXPECT_FALSE(apertaDi(3));
            EXPECT_TRUE(rotte.aperte.isEmpty());
            continue;
        }
        ASSERT_TRUE(attendi([&] { return !rotte.aperte.isEmpty(); }));
        const std::optional<Comanda> comanda = apertaDi(3);
        ASSERT_TRUE(comanda);
        EXPECT_EQ(comanda->coperti, *c.coperti);
        EXPECT_EQ(comanda->operatore, "Mario");
        EXPECT_EQ(rotte.aperte, QStringList{QStringLiteral("comanda %1").arg(comanda->id)});
    }
}

TEST_F(SalaScreenTest, AnOccupiedTableOpensItsOrderWithoutAsking) {
    const qint64 id = apriConto(1, 500);
    apri();
    ASSERT_TRUE(attendiStato("1", "occupato"));
    clicca(tile("1"));
    ASSERT_TRUE(attendi([&] { return !rotte.aperte.isEmpty(); }));
    EXPECT_EQ(rotte.aperte, QStringList{QStringLiteral("comanda %1").arg(id)});
    EXPECT_EQ(navigatore()->voci(), 1);
}

TEST_F(SalaScreenTest, DeletingABillFromThePanelAsksWithItsTexts) {
    apriConto(1, 1000);
    apri();
    auto* elenco = trova(schermo, "elenco_conti");
    RigaConto* riga = nullptr;
    ASSERT_TRUE(attendi([&] {
        const auto righe = elenco->findChildren<RigaConto*>();
        riga = righe.size() == 1 ? righe.first() : nullptr;
        return riga != nullptr && riga->isVisible() && riga->pulsanteElimina()->isVisible() &&
               riga->width() > 100;
    }));
    clicca(riga->pulsanteElimina());
    ASSERT_TRUE(attendi([&] { return inCima() != nullptr; }));
    const qint64 dovuto =
        await(repo->db().run([r = repo](Conn& c) { return r->tavoliAperti(c); }))
            .first()
            .totaleCent;
    EXPECT_NE(trovaTesto(inCima(), "Eliminare il conto?"), nullptr);
    EXPECT_NE(trovaTesto(inCima(), "Il conto del tavolo 1 di " + euro(dovuto) +
                                       " € si elimina con tutte le sue voci."),
              nullptr);
    clicca(trovaTesto(inCima(), "Elimina il conto"));
    ASSERT_TRUE(attendi([&] { return !apertaDi(1); }));
    EXPECT_TRUE(permessiChiesti.isEmpty());
    ASSERT_TRUE(attendiStato("1", "libero"));
}

TEST_F(SalaScreenTest, EditModeNeedsTheManagementPermissionAndLeavingAsksNothing) {
    apri();
    concedi = false;
    clicca(trovaTesto(schermo, "Modifica sala"));
    attendi([] { return false; }, 100);
    EXPECT_FALSE(schermo->modifica());
    EXPECT_EQ(permessiChiesti, QList<Permesso>{Permesso::gestione});

    concedi = true;
    clicca(trovaTesto(schermo, "Modifica sala"));
    ASSERT_TRUE(attendi([&] { return trova(schermo, "pannello_modifica") != nullptr; }));
    EXPECT_TRUE(schermo->modifica());
    EXPECT_EQ(tile("1")->accessibleDescription(), "Trascina per spostare, tocca per modificare");
    auto* riepilogo = trova<QLabel>(schermo, "riepilogo_sala");
    ASSERT_TRUE(attendi([&] { return riepilogo->text() == "10 tavoli · 34 coperti"; }))
        << riepilogo->text().toStdString();
    salvaSchermata(finestra.get(), "sala_modifica_1280x720");

    permessiChiesti.clear();
    clicca(trovaTesto(schermo, "Fine"));
    ASSERT_TRUE(attendi([&] { return trova(schermo, "conti_aperti") != nullptr; }));
    EXPECT_FALSE(schermo->modifica());
    EXPECT_TRUE(permessiChiesti.isEmpty());
}

TEST_F(SalaScreenTest, ATableDraggedInEditModeIsStoredWhereItWasDropped) {
    apri();
    clicca(trovaTesto(schermo, "Modifica sala"));
    ASSERT_TRUE(attendi([&] { return trova(schermo, "pannello_modifica") != nullptr; }));
    auto* piantina = schermo->findChild<PiantinaSala*>();
    ASSERT_NE(piantina, nullptr);

    // Table 1 is stored off the grid at (32, 36); 520 × 372 units further it
    // lands snapped at (552, 408), in the free corner below table 7.
    TavoloTile* t = tile("1");
    const QPoint da = t->mapTo(finestra.get(), t->forma().center().toPoint());
    const QPoint a = da + (QPointF(520, 372) * piantina->scala()).toPoint();
    QTest::mousePress(finestra->windowHandle(), Qt::LeftButton, {}, da);
    for (int passo = 1; passo <= 4; ++passo) {
        QTest::mouseMove(finestra->windowHandle(), da + (a - da) * passo / 4);
    }
    salvaSchermata(finestra.get(), QStringLiteral("sala-trascinamento"));
    QTest::mouseRelease(finestra->windowHandle(), Qt::LeftButton, {}, a);
    EXPECT_EQ(piantina->posizione(1), QPointF(552, 408));
    ASSERT_TRUE(attendi([&] {
        const Tavolo salvato = await(db->run([this](Conn& c) {
            const Tavoli& tavoli = db->tavoli();
            return tavoli.select().where(tavoli.id.equals(1)).getSingle(c);
        }));
        return salvato.posX == 552 && salvato.posY == 408;
    }));
    EXPECT_EQ(piantina->posizione(1), QPointF(552, 408));
}

TEST_F(SalaScreenTest, DeletingRoomsConfirmsWithTheirTextsAndTheLastOneIsRefused) {
    apri();
    clicca(trovaTesto(schermo, "Modifica sala"));
    ASSERT_TRUE(attendi([&] { return trova(schermo, "pannello_modifica") != nullptr; }));
    // Choose "Dehors" (3 tables). The tabs stay the same widget, so the
    // selection can fade across.
    QPointer<Segmenti> schede = trova<Segmenti>(schermo, "schede_sale");
    ASSERT_FALSE(schede.isNull());
    clicca(trovaTesto(schermo, "Dehors"));
    ASSERT_TRUE(attendi([&] { return tile("11") != nullptr; }));
    ASSERT_TRUE(attendi([&] { return schede && schede->segmento(1)->isChecked(); }));
    EXPECT_EQ(trova<Segmenti>(schermo, "schede_sale"), schede.data());
    EXPECT_FALSE(schede->segmento(0)->isChecked());
    ASSERT_TRUE(attendi([&] {
        auto* r = trova<QLabel>(schermo, "riepilogo_sala");
        return r != nullptr && r->text() == "3 tavoli · 10 coperti";
    }));

    clicca(trovaTesto(trova(schermo, "pannello_modifica"), "Elimina"));
    ASSERT_NE(inCima(), nullptr);
    EXPECT_NE(trovaTesto(inCima(), "Eliminare \"Dehors\"?"), nullptr);
    EXPECT_NE(
        trovaTesto(inCima(),
                   "Con la sala si tolgono anche i suoi 3 tavoli. I conti già fatti restano."),
        nullptr);
    clicca(trovaTesto(inCima(), "Elimina"));
    ASSERT_TRUE(attendi([&] { return avviso() == "Sala \"Dehors\" eliminata."; }));
    // The first room is chosen again.
    ASSERT_TRUE(attendi([&] { return tile("1") != nullptr && tile("11") == nullptr; }));

    // The only room left: refused, the message in the snack bar.
    clicca(trovaTesto(trova(schermo, "pannello_modifica"), "Elimina"));
    EXPECT_NE(trovaTesto(inCima(),
                         "Con la sala si tolgono anche i suoi 10 tavoli. I conti già "
                         "fatti restano."),
              nullptr);
    clicca(trovaTesto(inCima(), "Elimina"));
    ASSERT_TRUE(attendi([&] { return avviso() != "Sala \"Dehors\" eliminata."; }));
    EXPECT_EQ(await(repo->db().run([r = repo](Conn& c) { return r->sale(c); })).size(), 1);
}

TEST_F(SalaScreenTest, TableCardsCreateEditAndDeleteWithTheirMessages) {
    apri();
    clicca(trovaTesto(schermo, "Modifica sala"));
    ASSERT_TRUE(attendi([&] { return trova(schermo, "pannello_modifica") != nullptr; }));

    // A new table: the proposed name, 4 covers, the square, the room on screen.
    clicca(trovaTesto(schermo, "Nuovo tavolo"));
    ASSERT_TRUE(attendi([&] { return trova(navigatore(), "scheda_tavolo") != nullptr; }));
    QWidget* scheda = trova(navigatore(), "scheda_tavolo");
    auto* nome = trova<QLineEdit>(scheda, "nome_tavolo");
    EXPECT_EQ(nome->text(), "14");
    EXPECT_TRUE(nome->hasFocus());
    EXPECT_EQ(trova<QLabel>(scheda, "valore_contatore")->text(), "4");
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(trova(scheda, "Quadrato"))->isChecked());
    EXPECT_EQ(trova<QComboBox>(scheda, "sala_tavolo")->currentText(), "Sala interna");
    salvaSchermata(finestra.get(), "scheda_tavolo_1280x720");

    // Empty: nothing sent.
    nome->clear();
    clicca(trovaTesto(scheda, "Salva"));
    EXPECT_TRUE(trovaTesto(scheda, "Obbligatorio") != nullptr);
    // A name in use: the repository's message in the card, which stays.
    nome->setText("5");
    clicca(trovaTesto(scheda, "Salva"));
    ASSERT_TRUE(attendi([&] {
        auto* e = trova<QLabel>(scheda, "errore_scheda");
        return e != nullptr && e->isVisible() && !e->text().isEmpty();
    }));
    EXPECT_EQ(trova(navigatore(), "scheda_tavolo"), scheda);

    // Saved in the room on screen: closes without a message.
    nome->setText(" 14 ");
    clicca(trovaTesto(scheda, "Salva"));
    ASSERT_TRUE(attendi([&] { return trova(navigatore(), "scheda_tavolo") == nullptr; }));
    ASSERT_TRUE(attendi([&] { return tile("14") != nullptr; }));
    EXPECT_TRUE(avviso().isEmpty());

    // Tapping a table in edit mode opens its card; moving it to Dehors says so.
    clicca(tile("14"));
    ASSERT_TRUE(attendi([&] { return trova(navigatore(), "scheda_tavolo") != nullptr; }));
    scheda = trova(navigatore(), "scheda_tavolo");
    EXPECT_NE(trovaTesto(scheda, "Tavolo 14"), nullptr);
    auto* sala = trova<QComboBox>(scheda, "sala_tavolo");
    sala->setCurrentIndex(1);
    Q_EMIT sala->activated(1);
    clicca(trovaTesto(scheda, "Salva"));
    ASSERT_TRUE(attendi([&] { return avviso() == "Tavolo 14 spostato in Dehors."; }));
    ASSERT_TRUE(attendi([&] { return tile("14") == nullptr; }));

    // A table with an open order: no question, the refusal in the card.
    apriConto(1, 100);
    ASSERT_TRUE(attendiStato("1", "occupato"));
    clicca(tile("1"));
    ASSERT_TRUE(attendi([&] { return trova(navigatore(), "scheda_tavolo") != nullptr; }));
    scheda = trova(navigatore(), "scheda_tavolo");
    clicca(trovaTesto(scheda, "Elimina"));
    ASSERT_TRUE(attendi([&] {
        auto* e = trova<QLabel>(scheda, "errore_scheda");
        return e != nullptr && e->text() == "Il tavolo 1 ha il conto aperto: chiudilo prima.";
    }));
    navigatore()->popToFirst();

    // A free table: confirmation, then the message.
    clicca(tile("2"));
    ASSERT_TRUE(attendi([&] { return trova(navigatore(), "scheda_tavolo") != nullptr; }));
    clicca(trovaTesto(trova(navigatore(), "scheda_tavolo"), "Elimina"));
    ASSERT_NE(trovaTesto(inCima(), "Eliminare il tavolo 2?"), nullptr);
    EXPECT_NE(trovaTesto(inCima(), "Il tavolo sparisce dalla sala. I conti già fatti restano."),
              nullptr);
    clicca(trovaTesto(inCima(), "Elimina"));
    ASSERT_TRUE(attendi([&] { return avviso() == "Tavolo 2 eliminato."; }));
    ASSERT_TRUE(attendi([&] { return tile("2") == nullptr; }));
}

TEST_F(SalaScreenTest, RoomCardCreatesAndChoosesTheRoomAndShowsRefusals) {
    apri();
    clicca(trovaTesto(schermo, "Modifica sala"));
    ASSERT_TRUE(attendi([&] { return trova(schermo, "pannello_modifica") != nullptr; }));
    clicca(trovaTesto(schermo, "Nuova sala"));
    ASSERT_TRUE(attendi([&] { return trova(navigatore(), "scheda_sala") != nullptr; }));
    QWidget* scheda = trova(navigatore(), "scheda_sala");
    clicca(trovaTesto(scheda, "Salva"));
    ASSERT_TRUE(
        attendi([&] { return trovaTesto(scheda, "Scrivi il nome della sala.") != nullptr; }));
    salvaSchermata(finestra.get(), "scheda_sala_1280x720");
    trova<QLineEdit>(scheda, "nome_sala")->setText("Terrazza");
    clicca(trovaTesto(scheda, "Salva"));
    ASSERT_TRUE(attendi([&] { return trova(navigatore(), "scheda_sala") == nullptr; }));
    // Chosen at once: an empty room.
    ASSERT_TRUE(attendi([&] {
        auto* r = trova<QLabel>(schermo, "nome_sala");
        return r != nullptr && r->text() == "Terrazza";
    }));
    EXPECT_EQ(trova<QLabel>(schermo, "riepilogo_sala")->text(), "0 tavoli · 0 coperti");
}

// One table taken is written in the singular, in the tablet's header and in
// the phone's.
TEST_F(SalaScreenTest, OneTakenTableIsCountedInTheSingular) {
    apriConto(1, 1250);
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        if (schermo == nullptr) apri();
        ASSERT_TRUE(attendiStato("1", "occupato"));
        // The header is made again when the arrangement changes.
        ASSERT_TRUE(attendi([&] {
            auto* conteggi = trova<QLabel>(schermo, "conteggi");
            return conteggi != nullptr && conteggi->isVisible() &&
                   conteggi->text() == "9 liberi · 1 occupato · 0 al conto";
        })) << trova<QLabel>(schermo, "conteggi")->text().toStdString();
        salvaSchermata(finestra.get(), QStringLiteral("sala_singolare_%1x800").arg(misura.width()));
    }
}

TEST_F(SalaScreenTest, PhoneGridByResizingTheWindow) {
    apri();
    finestra->resize(400, 800);
    ASSERT_TRUE(attendi([&] { return trova(schermo, "griglia") != nullptr; }));
    eliminaRimandati();
    EXPECT_EQ(trova(schermo, "conti_aperti"), nullptr);
    ASSERT_TRUE(attendi([&] { return tile("1") != nullptr && tile("4") != nullptr; }));
    // 3 columns: 1, 2, 3 on a row, 4 below 1; 1.05 times as wide as high.
    EXPECT_EQ(tile("2")->y(), tile("1")->y());
    EXPECT_EQ(tile("3")->y(), tile("1")->y());
    EXPECT_EQ(tile("4")->x(), tile("1")->x());
    EXPECT_GT(tile("4")->y(), tile("1")->y());
    const QRectF f = tile("1")->forma();
    EXPECT_NEAR(f.width() / f.height(), 1.05, 0.03);
    EXPECT_TRUE(bersagliPiccoli(schermo).isEmpty());
    salvaSchermata(finestra.get(), "sala_400x800");

    // An empty room: the notice, and only the new-table tile in edit mode.
    const qint64 vuota = await(saleTavoli->salvaSala("Terrazza"));
    Q_UNUSED(vuota);
    // The tabs are rebuilt when the new room arrives; tap until its page shows.
    ASSERT_TRUE(attendi([&] {
        QWidget* scheda = trovaTesto(schermo, "Terrazza");
        if (scheda == nullptr || !scheda->isVisible()) return false;
        if (trova(schermo, "sala_vuota") == nullptr) clicca(scheda);
        return trova(schermo, "sala_vuota") != nullptr;
    }));
    EXPECT_EQ(trova<QLabel>(schermo, "sala_vuota")->text(),
              "Nessun tavolo in questa sala.\nTocca la matita per aggiungerne.");
    clicca(trova(schermo, "Modifica sala"));
    ASSERT_TRUE(attendi([&] { return schermo->modifica(); }));
    ASSERT_TRUE(attendi([&] { return trova(schermo, "Nuovo tavolo") != nullptr; }));
    eliminaRimandati();
    EXPECT_EQ(trova(schermo, "sala_vuota"), nullptr);
    // The new room's tab has faded in.
    auto* schede = trova<Segmenti>(schermo, "schede_sale");
    ASSERT_TRUE(attendi([&] {
        QAbstractButton* s = schede->segmento(2);
        return s->isChecked() && coloreIn(s, {6, 4}).rgb() == QColor(Qt::white).rgb();
    }));
    salvaSchermata(finestra.get(), "sala_modifica_400x800");

    // Back to a tablet size: the plan again.
    finestra->resize(1280, 720);
    ASSERT_TRUE(attendi([&] { return trova(schermo, "piantina") != nullptr; }));
}

// On the phone's grid an eight-digit bill shows its amount whole inside the
// tile, "€" included, in a smaller font; a short one keeps the full size.
TEST_F(SalaScreenTest, AnEightDigitTotalShrinksInsideThePhoneTile) {
    const qint64 id = await(repo->apriComanda(2, 1));
    for (int i = 0; i < 10; ++i) {
        await(repo->aggiungiVoceLibera(id, QStringLiteral("Magnum"), 999999999, 0));
    }
    await(repo->setCostoCoperto(id, 0));
    await(repo->setCostoCoperto(apriConto(2, 1250), 0));
    apri();
    finestra->resize(400, 800);
    ASSERT_TRUE(attendi([&] {
        return trova(schermo, "griglia") != nullptr && tile("1") != nullptr &&
               tile("1")->stato().comandaId && tile("2") != nullptr &&
               tile("2")->stato().comandaId && !tile("1")->inTransizione();
    }));
    assestaGeometria(finestra.get());
    const TavoloTile::Riga lungo = tile("1")->importoCompatto();
    EXPECT_EQ(lungo.testo, "99.999.999,90 €");
    EXPECT_LT(lungo.font.pixelSize(), 14);
    EXPECT_GE(lungo.dove.left(), tile("1")->forma().left());
    EXPECT_LE(lungo.dove.right(), tile("1")->forma().right());
    const TavoloTile::Riga corto = tile("2")->importoCompatto();
    EXPECT_EQ(corto.testo, "12,50 €");
    EXPECT_EQ(corto.font.pixelSize(), 14);
    salvaSchermata(finestra.get(), "sala_totale_lungo_400x800");
}

TEST_F(SalaScreenTest, PhoneRoomMenuListsItsEntriesEliminaInRedAndRunsEach) {
    apri();
    finestra->resize(400, 800);
    ASSERT_TRUE(attendi([&] { return trova(schermo, "griglia") != nullptr; }));
    eliminaRimandati();
    clicca(trova(schermo, "Modifica sala"));
    ASSERT_TRUE(attendi([&] { return schermo->modifica(); }));
    ASSERT_TRUE(attendi([&] { return trova<MenuSala>(schermo, "menu_sala") != nullptr; }));
    eliminaRimandati();
    const auto apriMenu = [&]() -> MenuSala* {
        auto* menu = trova<MenuSala>(schermo, "menu_sala");
        if (menu == nullptr) return nullptr;
        clicca(menu);
        if (!attendi([&] { return menu->menu()->isVisible(); })) return nullptr;
        return menu;
    };
    MenuSala* menu = apriMenu();
    ASSERT_NE(menu, nullptr);
    // Never a nested event loop: the click came back with the menu open.
    EXPECT_EQ(QApplication::activePopupWidget(), menu->menu());
    const auto voci = menu->voci();
    QStringList testi;
    for (auto* v : voci) testi << v->text();
    EXPECT_EQ(testi,
              (QStringList{"Nuova sala", "Rinomina \"Sala interna\"", "Elimina \"Sala interna\""}));

    // The text of Elimina in red, the others in the normal text colour.
    const auto pixelDi = [](QAbstractButton* riga, QRgb colore) {
        const QImage immagine = riga->grab().toImage();
        int n = 0;
        for (int x = 0; x < immagine.width(); ++x) {
            for (int y = 0; y < immagine.height(); ++y) {
                if (immagine.pixel(x, y) == colore) ++n;
            }
        }
        return n;
    };
    EXPECT_GT(pixelDi(voci[2], 0xFFB3261E), 10);
    EXPECT_EQ(pixelDi(voci[1], 0xFFB3261E), 0);
    EXPECT_GT(pixelDi(voci[1], coloreTesto), 10);
    if (!qEnvironmentVariable("TAVOLEX_SCHERMATE").isEmpty()) {
        // The menu is a window of its own: drawn over the window's picture.
        QImage quadro = finestra->grab().toImage();
        QPainter p(&quadro);
        p.drawPixmap(menu->menu()->pos() - finestra->pos(), menu->menu()->grab());
        p.end();
        quadro.save(qEnvironmentVariable("TAVOLEX_SCHERMATE") + "/menu_sala_400x800.png");
    }

    // Escape closes it and runs nothing.
    premi(menu->menu(), Qt::Key_Escape);
    ASSERT_TRUE(attendi([&] { return !menu->menu()->isVisible(); }));
    EXPECT_EQ(inCima(), nullptr);

    // By keyboard: the arrows move along the entries, Enter chooses.
    menu = apriMenu();
    ASSERT_NE(menu, nullptr);
    premi(menu->menu(), Qt::Key_Down);
    premi(menu->menu(), Qt::Key_Down);
    premi(menu->menu(), Qt::Key_Return);
    ASSERT_TRUE(attendi([&] { return inCima() != nullptr; }));
    EXPECT_NE(trovaTesto(inCima(), "Rinomina sala"), nullptr);
    navigatore()->popToFirst();
    ASSERT_TRUE(attendi([&] { return inCima() == nullptr; }));

    // Each entry closes the menu and runs its action.
    struct Caso {
        int voce;
        const char* attesa;
    };
    const Caso casi[] = {
        {0, "Nuova sala"},
        {1, "Rinomina sala"},
        {2, "Eliminare \"Sala interna\"?"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.attesa);
        menu = apriMenu();
        ASSERT_NE(menu, nullptr);
        clicca(menu->voci()[c.voce]);
        ASSERT_TRUE(attendi([&] { return inCima() != nullptr; }));
        EXPECT_FALSE(menu->menu()->isVisible());
        EXPECT_NE(trovaTesto(inCima(), c.attesa), nullptr);
        navigatore()->popToFirst();
        ASSERT_TRUE(attendi([&] { return inCima() == nullptr; }));
    }
    // The room is still there: only the confirmation was asked.
    EXPECT_EQ(await(repo->db().run([r = repo](Conn& c) { return r->sale(c); })).size(), 2);
}

TEST_F(SalaScreenTest, TableCardKeepsALongProposedNameWholeAndBoundsCoversAndPreviews) {
    finestra->navigatore()->push(new QWidget);
    ASSERT_TRUE(mostra(finestra.get()));
    DatiSchedaTavolo dati;
    dati.salaId = 1;
    dati.sale = await(repo->db().run([r = repo](Conn& c) { return r->sale(c); }));
    dati.nomeProposto = "1000000";
    QFuture<std::optional<QString>> chiusa = apriSchedaTavolo(*navigatore(), *saleTavoli, dati);
    QWidget* scheda = trova(navigatore(), "scheda_tavolo");
    ASSERT_NE(scheda, nullptr);
    // Shown whole, never cut; refused at save, nothing written.
    EXPECT_EQ(trova<QLineEdit>(scheda, "nome_tavolo")->text(), "1000000");
    clicca(trovaTesto(scheda, "Salva"));
    EXPECT_NE(trovaTesto(scheda, "Al massimo 6 caratteri"), nullptr);
    EXPECT_EQ(await(saleTavoli->prossimoNome()), "14");

    // Covers from 1 to 30.
    auto* meno = qobject_cast<QAbstractButton*>(trova(scheda, "Un coperto in meno"));
    auto* piu = qobject_cast<QAbstractButton*>(trova(scheda, "Un coperto in più"));
    auto* valore = trova<QLabel>(scheda, "valore_contatore");
    for (int i = 0; i < 5; ++i) clicca(meno);
    EXPECT_EQ(valore->text(), "1");
    EXPECT_FALSE(meno->isEnabled());
    for (int i = 0; i < 35; ++i) clicca(piu);
    EXPECT_EQ(valore->text(), "30");
    EXPECT_FALSE(piu->isEnabled());

    // From 5 to 6 covers only the oblong previews grow.
    const bool cresce[] = {false, true, true, false};
    for (qint64 forma = 0; forma <= 3; ++forma) {
        SCOPED_TRACE(forma);
        SceltaForma cinque(forma, 5, false, {});
        SceltaForma sei(forma, 6, false, {});
        EXPECT_EQ(sei.anteprima() != cinque.anteprima(), cresce[forma]);
    }
    clicca(trovaTesto(scheda, "Annulla"));
    ASSERT_TRUE(attendiFuturo(chiusa));
    EXPECT_EQ(chiusa.result(), std::nullopt);
}

TEST_F(SalaScreenTest, TableCardScrollsItsFormOnAShortWindowAndKeepsItsButtonsInSight) {
    finestra->navigatore()->push(new QWidget);
    DatiSchedaTavolo dati;
    dati.salaId = 1;
    dati.sale = await(repo->db().run([r = repo](Conn& c) { return r->sale(c); }));
    dati.tavolo =
        await(repo->db().run([r = repo](Conn& c) { return r->tavoli(c, 1); })).at(2).tavolo;
    ASSERT_EQ(dati.tavolo->descrizione, "3");

    // Room enough: the card fits its whole form, nothing to scroll.
    finestra->resize(1280, 720);
    ASSERT_TRUE(mostra(finestra.get()));
    QFuture<std::optional<QString>> chiusa = apriSchedaTavolo(*navigatore(), *saleTavoli, dati);
    auto* area = trova<QScrollArea>(navigatore(), "area_modulo");
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(attendi([&] { return area->viewport()->height() > 0; }));
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);

    // A phone held sideways: the form scrolls by finger, the buttons stay.
    finestra->resize(400, 500);
    const auto dentroLaFinestra = [&](QWidget* w) {
        const QRect r(w->mapTo(finestra.get(), QPoint(0, 0)), w->size());
        return w->isVisible() && finestra->rect().contains(r);
    };
    auto* salva = trovaTesto(navigatore(), "Salva");
    auto* elimina = trovaTesto(navigatore(), "Elimina");
    ASSERT_TRUE(attendi([&] { return area->verticalScrollBar()->maximum() > 0; }));
    EXPECT_TRUE(dentroLaFinestra(salva));
    EXPECT_TRUE(dentroLaFinestra(elimina));
    EXPECT_NE(QScroller::grabbedGesture(area->viewport()), Qt::GestureType(0));
    // The room drop-down, last of the form, comes into sight by scrolling.
    auto* sala = trova<QComboBox>(navigatore(), "sala_tavolo");
    const auto inVista = [&](QWidget* w) {
        const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
        return area->viewport()->rect().contains(r);
    };
    EXPECT_FALSE(inVista(sala));
    // Nothing cut at the sides.
    EXPECT_LE(area->widget()->width(), area->viewport()->width());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    EXPECT_TRUE(inVista(sala));
    salvaSchermata(finestra.get(), "scheda_tavolo_400x500");

    // Reachable: a tap on Salva saves and closes the card.
    clicca(salva);
    ASSERT_TRUE(attendiFuturo(chiusa));
    EXPECT_EQ(chiusa.result(), std::nullopt);
}

namespace {

// Where a laid-out text of a row actually shows.
QRect scatolaDi(const RigaConto::Testo& t) {
    const int larghezza = QFontMetrics(t.font).horizontalAdvance(t.mostrato);
    const int x = (t.allineamento & Qt::AlignRight) ? t.dove.right() + 1 - larghezza : t.dove.x();
    return {x, t.dove.y(), larghezza, t.dove.height()};
}

}  // namespace

// With two active rooms the rows grow a line: at 1280 × 720 every line shows
// whole, the pre-bill's "Preconto · da " with its time included, and no text
// runs into another or into the delete button.
TEST_F(SalaScreenTest, OpenBillRowsShowEveryLineWholeWithTwoRooms) {
    apriConto(1, 123456);
    apriConto(2, 98765, true);
    apriConto(11, 300, true);
    apri();
    auto* elenco = trova(schermo, "elenco_conti");
    ASSERT_NE(elenco, nullptr);
    ASSERT_TRUE(attendiRighe(3));
    QStringList orari;
    for (RigaConto* riga : elenco->findChildren<RigaConto*>()) {
        SCOPED_TRACE(riga->accessibleName().toStdString());
        const QList<RigaConto::Testo> testi = riga->testi();
        ASSERT_EQ(testi.size(), 4);
        const QRect elimina = riga->pulsanteElimina()->geometry();
        for (qsizetype i = 0; i < testi.size(); ++i) {
            EXPECT_EQ(testi[i].mostrato.toStdString(), testi[i].intero.toStdString());
            const QRect qui = scatolaDi(testi[i]);
            EXPECT_TRUE(riga->rect().contains(qui)) << testi[i].intero.toStdString();
            EXPECT_FALSE(qui.intersects(elimina)) << testi[i].intero.toStdString();
            for (qsizetype j = i + 1; j < testi.size(); ++j) {
                EXPECT_FALSE(qui.intersects(scatolaDi(testi[j])))
                    << testi[i].intero.toStdString() << " / " << testi[j].intero.toStdString();
            }
            if (testi[i].intero.contains("da ")) orari << testi[i].mostrato;
        }
    }
    EXPECT_EQ(orari.join(" | ").toStdString(),
              "da 20:30 | Preconto · da 20:30 | Preconto · da 20:30");
    salvaSchermata(finestra.get(), "sala_conti_due_sale_1280x720");
}

namespace {

// Forty tables in "Sala interna", row after row on a plan about 1400 units
// wide, a few with six-character names and long bills: the plan shrinks to
// about three quarters at 1280 × 720.
void affolla(ZeltoRepo& repo, SaleTavoliRepo& saleTavoli) {
    struct Posto {
        qint64 id;
        QSizeF misura;
    };
    QList<Posto> posti;
    for (const TavoloStato& s :
         await(repo.db().run([r = &repo](Conn& c) { return r->tavoli(c, 1); }))) {
        posti.append({s.tavolo.id, misuraTavolo(s.tavolo.forma, s.tavolo.coperti)});
    }
    for (int i = static_cast<int>(posti.size()); i < 40; ++i) {
        const qint64 forme[] = {0, 1, 3};
        const qint64 forma = forme[i % 3];
        const qint64 coperti = i % 9 == 1 ? 8 : 4;
        const QString nome = i % 7 == 0 ? QString("Sala%1").arg(i) : QString::number(i + 4);
        posti.append({await(saleTavoli.salvaTavolo(std::nullopt, 1, nome, coperti, forma)),
                      misuraTavolo(forma, coperti)});
    }
    double x = 24;
    double y = 24;
    double altezzaRiga = 0;
    for (const Posto& p : posti) {
        if (x + p.misura.width() > 1400 - 24) {
            x = 24;
            y += altezzaRiga + 16;
            altezzaRiga = 0;
        }
        await(saleTavoli.spostaTavolo(p.id, QPointF(x, y)));
        x += p.misura.width() + 16;
        altezzaRiga = std::max(altezzaRiga, p.misura.height());
    }
}

}  // namespace

// The crowded plan of a big restaurant: in edit mode no move icon lies on a
// table's name.
TEST_F(SalaScreenTest, OnACrowdedPlanTheMoveIconsKeepOffTheNames) {
    affolla(*repo, *saleTavoli);
    for (const qint64 tavolo : {1, 2, 3, 4, 5, 6, 7, 20, 21, 22, 30, 31}) {
        apriConto(tavolo, 100000 + tavolo * 1111, tavolo % 2 == 0);
    }
    apri();
    auto* piantina = trova<PiantinaSala>(schermo, "piantina");
    ASSERT_NE(piantina, nullptr);
    ASSERT_TRUE(attendi([&] { return piantina->tessere().size() == 40; }));
    EXPECT_LT(piantina->scala(), 0.8);
    EXPECT_GT(piantina->scala(), 0.6);
    ASSERT_TRUE(attendiStato("2", "preconto stampato"));
    ASSERT_TRUE(attendiRighe(12));
    salvaSchermata(finestra.get(), "sala_40_tavoli_1280x720");

    clicca(trovaTesto(schermo, "Modifica sala"));
    ASSERT_TRUE(attendi([&] { return trova(schermo, "pannello_modifica") != nullptr; }));
    piantina = trova<PiantinaSala>(schermo, "piantina");
    ASSERT_TRUE(attendi([&] { return piantina->tessere().size() == 40; }));
    for (TavoloTile* t : piantina->tessere()) {
        SCOPED_TRACE(t->stato().tavolo.descrizione.toStdString());
        ASSERT_FALSE(t->rettangoloIcona().isEmpty());
        EXPECT_FALSE(t->rettangoloIcona().intersects(t->rettangoloNome()))
            << t->rettangoloIcona().x() << "," << t->rettangoloIcona().y() << " vs "
            << t->rettangoloNome().x() << "," << t->rettangoloNome().y() << " "
            << t->rettangoloNome().width() << "x" << t->rettangoloNome().height();
    }
    salvaSchermata(finestra.get(), "sala_40_tavoli_modifica_1280x720");
}

// Only a new table's card puts the keyboard in its name: on a tablet an
// existing table's card raises no on-screen keyboard, and Escape still
// closes it.
TEST_F(SalaScreenTest, OnlyANewTablesCardFocusesItsName) {
    DatiSchedaTavolo dati = datiTavolo3();
    QFuture<std::optional<QString>> chiusa = apriSchedaTavolo(*navigatore(), *saleTavoli, dati);
    QWidget* scheda = trova(navigatore(), "scheda_tavolo");
    ASSERT_NE(scheda, nullptr);
    QCoreApplication::processEvents();
    EXPECT_FALSE(trova(scheda, "nome_tavolo")->hasFocus());
    EXPECT_EQ(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    premi(finestra.get(), Qt::Key_Escape);
    ASSERT_TRUE(attendiFuturo(chiusa));
    eliminaRimandati();

    dati.tavolo.reset();
    dati.nomeProposto = "14";
    chiusa = apriSchedaTavolo(*navigatore(), *saleTavoli, dati);
    scheda = trova(navigatore(), "scheda_tavolo");
    ASSERT_NE(scheda, nullptr);
    EXPECT_TRUE(trova(scheda, "nome_tavolo")->hasFocus());
    navigatore()->popToFirst();
}

// The counter-bills chooser opened on a tablet and the window then narrowed
// to a phone's: the card fits again and its buttons show whole.
TEST_F(SalaScreenTest, TheCounterChooserFitsAgainWhenTheWindowNarrows) {
    const qint64 banco = await(repo->apriComanda(0));
    await(repo->aggiungiVoceLibera(banco, QStringLiteral("Caffè"), 120, 0));
    apri();
    // The counter flow itself (the room screen reaches it through the routes).
    (void)apriBanco(schermo, {*repo, nav(), permesso(), *pendenti}, rotte);
    ASSERT_TRUE(attendi([&] { return trova(navigatore(), "scegli_conto_banco") != nullptr; }));
    auto* dialogo = inCima();
    ASSERT_NE(dialogo, nullptr);

    finestra->resize(400, 800);
    ASSERT_TRUE(attendi([&] { return navigatore()->width() == 400; }));
    QCoreApplication::processEvents();
    QWidget* carta = dialogo->carta();
    EXPECT_TRUE(navigatore()->rect().contains(carta->geometry()));
    for (const char* testo : {"Annulla", "Nuovo conto"}) {
        SCOPED_TRACE(testo);
        QWidget* b = trovaTesto(dialogo, testo);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(carta->rect().contains(QRect(b->mapTo(carta, QPoint(0, 0)), b->size())));
    }
    salvaSchermata(finestra.get(), "banco_scelta_ridotta_400x800");
    navigatore()->popToFirst();
}
// The table card's room list has rows a finger can hit, chooses the room as
// before, and closes when the lock layer covers the window.
TEST_F(SalaScreenTest, TheTableCardsRoomListHasFingerSizedRows) {
    DatiSchedaTavolo dati = datiTavolo3();
    QFuture<std::optional<QString>> chiusa = apriSchedaTavolo(*navigatore(), *saleTavoli, dati);
    auto* sala = trova<QComboBox>(navigatore(), "sala_tavolo");
    ASSERT_NE(sala, nullptr);
    EXPECT_GE(sala->height(), kBersaglioMinimo);
    clicca(sala);
    ASSERT_TRUE(attendi([&] { return sala->view()->isVisible(); }));
    ASSERT_EQ(sala->count(), 2);
    for (int i = 0; i < sala->count(); ++i) {
        SCOPED_TRACE(i);
        const QRect riga = sala->view()->visualRect(sala->model()->index(i, 0));
        EXPECT_GE(riga.height(), kBersaglioMinimo);
        EXPECT_GE(riga.width(), sala->width() - 4);
    }
    // The window with the list over it, as the eye sees them. The list is a
    // window of its own, which the test screen (narrower than this window)
    // pushes sideways: it is drawn in line with the field, where a screen as
    // wide as the window shows it.
    QImage immagine = finestra->grab().toImage();
    {
        QWidget* elenco = sala->view()->window();
        QPainter p(&immagine);
        p.drawImage(QPoint(sala->mapTo(finestra.get(), QPoint(0, 0)).x(),
                           finestra->mapFromGlobal(elenco->mapToGlobal(QPoint(0, 0))).y()),
                    elenco->grab().toImage());
    }
    if (const QString cartella = qEnvironmentVariable("TAVOLEX_SCHERMATE"); !cartella.isEmpty()) {
        immagine.save(cartella + "/scheda_tavolo_elenco_sale_1280x720.png");
    }

    // Choosing "Dehors" (by keys: the list ignores a release that comes
    // within a double-click's time of its opening) moves the table there.
    QTest::keyClick(sala->view(), Qt::Key_Down);
    QTest::keyClick(sala->view(), Qt::Key_Return);
    ASSERT_TRUE(attendi([&] { return !sala->view()->isVisible(); }));
    EXPECT_EQ(sala->currentText(), "Dehors");
    clicca(trovaTesto(navigatore(), "Salva"));
    ASSERT_TRUE(attendiFuturo(chiusa));
    EXPECT_EQ(chiusa.result(), std::optional<QString>("Tavolo 3 spostato in Dehors."));

    // Open when the lock falls: the cover closes it.
    (void)apriSchedaTavolo(*navigatore(), *saleTavoli, dati);
    sala = trova<QComboBox>(navigatore(), "sala_tavolo");
    clicca(sala);
    ASSERT_TRUE(attendi([&] { return sala->view()->isVisible(); }));
    finestra->strati()->imposta(Strati::Livello::blocco, new QWidget);
    EXPECT_FALSE(sala->view()->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    finestra->strati()->imposta(Strati::Livello::blocco, nullptr);
    navigatore()->popToFirst();
}
