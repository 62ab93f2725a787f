// The target-table picker over the first data: "Sala interna" (tables 1–10)
// and "Dehors" (11–13).
#include "screens/comanda/scegli_tavolo.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>

#include "harness/prova_servizi.h"
#include "harness/schermo.h"
#include "support/test_db.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/widgets.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Each test opens the picker through apri(), which hands back the pending answer, then taps or
// types and reads the future. The helpers search the window again on each call instead of keeping
// pointers, so they still work after one picker closes and another opens.
class ScegliTavoloTest : public ProvaServizi {
protected:
    void SetUp() override {
        ProvaServizi::SetUp();
        pagina(new QWidget);
        // The window must be on screen first: a Qt child reports isVisible() only when its
        // ancestors are shown, and apri() waits for a visible grid.
        ASSERT_TRUE(mostra(finestra.get()));
    }

    // Builds the current table by hand, not from the database, so a test can pair an id with a
    // room. The description is the id as text, which is why tavolo(5, 1) gives a title ending in
    // "il tavolo 5".
    static Tavolo tavolo(qint64 id, qint64 salaId) {
        Tavolo t;
        t.id = id;
        t.salaId = salaId;
        t.descrizione = QString::number(id);
        t.attivo = 1;
        return t;
    }
    // Opens the picker for the table and waits until it shows `tessere` tiles.
    QFuture<std::optional<TavoloStato>> apri(const Tavolo& t, int tessere) {
        auto futuro = scegliTavolo(nav(), s().repo(), t);
        // The null check comes first because the grid may not exist at the first polls. This is an
        // EXPECT because ASSERT macros can only be used in functions returning void.
        EXPECT_TRUE(attendi([&] { return griglia() != nullptr && griglia()->isVisible() &&
                                         griglia()->tessere().size() == tessere; }));
        return futuro;
    }
    SceltaTavolo* scelta() const { return trova<SceltaTavolo>(finestra.get(), "scelta_tavolo"); }
    GrigliaScelta* griglia() const { return scelta() ? scelta()->griglia() : nullptr; }
    // Gives null both when the selector was not built and when it is hidden, so one check is
    // enough for "no room to choose".
    Segmenti* segmenti() const {
        SceltaTavolo* s = scelta();
        return s != nullptr && s->segmenti() != nullptr && s->segmenti()->isVisible()
                   ? s->segmenti()
                   : nullptr;
    }
    // Needs an existing grid, so call it only after apri() or another wait. The ids keep the order
    // of the tiles, so comparing them checks the order too.
    QList<qint64> mostrati() const {
        QList<qint64> ids;
        for (SceltaTile* t : griglia()->tessere()) ids << t->tavoloId();
        return ids;
    }
};

}  // namespace

TEST_F(ScegliTavoloTest, ShowsTheRoomsTablesInTheirThreeLooksAndAnswersTheTappedTablesLastState) {
    // Opened with 0 covers, so the 1250 cents of the free entry are the whole total and the tile
    // must say 12,50.
    const qint64 occupata = await(s().repo().apriComanda(0, 3));
    await(s().repo().aggiungiVoceLibera(occupata, QStringLiteral("Fuori menu"), 1250, 1));
    // Missing covers are not zero covers: the tile must show a dash in place of the number.
    eseguiSql(s().db(), QStringLiteral("UPDATE tavoli SET coperti = NULL WHERE id = 2"));
    const auto futuro = apri(tavolo(5, 1), 10);

    EXPECT_EQ(trova<QLabel>(finestra.get(), "titolo_scelta")->text(),
              "Sposta o unisci il tavolo 5");
    EXPECT_NE(trovaTesto(finestra.get(), "Tocca un tavolo libero per spostare il conto, o un "
                                         "tavolo occupato per unire i due conti."),
              nullptr);
    EXPECT_EQ(scelta()->size(), QSize(640, 460));
    ASSERT_NE(segmenti(), nullptr);
    EXPECT_EQ(segmenti()->etichette(), (QStringList{"Sala interna", "Dehors"}));
    // Table 5 was given room 1, the first segment, so the picker starts there.
    EXPECT_EQ(segmenti()->selezionato(), 0);
    EXPECT_TRUE(segmenti()->chiaro());
    EXPECT_FALSE(segmenti()->larghezzaUguale());
    EXPECT_EQ(mostrati(), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    struct Caso {
        qint64 id;
        SceltaTile::Caso caso;
        const char* seconda;
        const char* voce;
    };
    const Caso casi[] = {
        {1, SceltaTile::Caso::libero, "2 coperti", "Tavolo 1, libero: sposta qui"},
        {2, SceltaTile::Caso::libero, "- coperti", "Tavolo 2, libero: sposta qui"},
        {3, SceltaTile::Caso::occupato, "unisci · 12,50", "Tavolo 3, occupato: unisci i conti"},
        {5, SceltaTile::Caso::corrente, "questo tavolo", "Tavolo 5, questo tavolo"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.id);
        SceltaTile* t = griglia()->tessera(c.id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->nome(), QString::number(c.id));
        EXPECT_EQ(t->caso(), c.caso);
        EXPECT_EQ(t->secondaRiga(), c.seconda);
        EXPECT_EQ(t->accessibleName(), c.voce);
        // Only the current table's tile is disabled; the tap on tile 5 further down counts on this
        // to leave the picker open.
        EXPECT_EQ(t->isEnabled(), c.caso != SceltaTile::Caso::corrente);
        // The current table is announced as a text, never as a button.
        QAccessibleInterface* voce = QAccessible::queryAccessibleInterface(t);
        ASSERT_NE(voce, nullptr);
        EXPECT_EQ(voce->role(), c.caso == SceltaTile::Caso::corrente ? QAccessible::StaticText
                                                                      : QAccessible::Button);
        EXPECT_EQ(voce->text(QAccessible::Name), c.voce);
    }
    // Five to a row, 1.1 times as wide as high, 10 apart.
    const QList<SceltaTile*> tessere = griglia()->tessere();
    const QRect primo = tessere[0]->geometry();
    EXPECT_NEAR(primo.width(), 1.1 * primo.height(), 1.5);
    EXPECT_EQ(tessere[4]->geometry().top(), primo.top());
    // QRect::bottom() is the last pixel inside the rectangle, top + height - 1, so 1 is added
    // before the gap of 10. Index 5 is the sixth tile, the first of the second row.
    EXPECT_EQ(tessere[5]->geometry().top(), primo.bottom() + 1 + 10);
    EXPECT_NEAR(tessere[1]->geometry().left() - primo.right() - 1, 10, 1);
    EXPECT_TRUE(bersagliPiccoli(finestra.get()).isEmpty());
    salvaSchermata(finestra.get(), "scegli_tavolo_tablet");

    // The current table cannot be chosen.
    clicca(griglia()->tessera(5));
    EXPECT_FALSE(futuro.isFinished());

    // Another room, whose table becomes occupied while the picker is open.
    clicca(segmenti()->segmento(1));
    // Comparing the ids makes the wait end only when the second room's tiles have replaced the ten
    // of the first.
    ASSERT_TRUE(attendi([&] { return mostrati() == QList<qint64>{11, 12, 13}; }));
    EXPECT_EQ(scelta()->salaMostrata(), 2);
    // No tap or reopening follows this order, so the tile turns occupied only if the open picker
    // follows the data. With 2 covers and no added rows the total is already 5,00.
    const qint64 nuova = await(s().repo().apriComanda(2, 12));
    // The tile is looked up at each poll, so the wait holds even if the grid replaces its tiles
    // when new data comes.
    ASSERT_TRUE(attendi(
        [&] { return griglia()->tessera(12)->caso() == SceltaTile::Caso::occupato; }));
    EXPECT_EQ(griglia()->tessera(12)->secondaRiga(), "unisci · 5,00");
    clicca(griglia()->tessera(12));
    ASSERT_TRUE(attendiFuturo(futuro));
    ASSERT_TRUE(futuro.result().has_value());
    EXPECT_EQ(futuro.result()->tavolo.id, 12);
    // The answer must carry the order opened a moment ago: when the picker opened, table 12 had
    // none.
    EXPECT_EQ(futuro.result()->comandaId, nuova);
}

TEST_F(ScegliTavoloTest, CancelOrDismissAnswersNone) {
    for (const bool annulla : {true, false}) {
        SCOPED_TRACE(annulla);
        const auto futuro = apri(tavolo(5, 1), 10);
        if (annulla) {
            clicca(trovaTesto(finestra.get(), "Annulla"));
        } else {
            premi(finestra.get(), Qt::Key_Escape);
        }
        ASSERT_TRUE(attendiFuturo(futuro));
        EXPECT_FALSE(futuro.result().has_value());
        // The closed picker must be gone before the next round, because scelta() searches by
        // object name and could find the old one.
        eliminaRimandati();
    }
}

TEST_F(ScegliTavoloTest, OnAPhoneThePickerTakesTheDialogsWidthWithThreeColumnsAndEqualRooms) {
    finestra->resize(400, 800);
    QCoreApplication::processEvents();
    (void)apri(tavolo(11, 2), 3);
    const Sovrapposizione* dialogo = Sovrapposizione::di(scelta());
    ASSERT_NE(dialogo, nullptr);
    EXPECT_EQ(scelta()->height(), 420);
    // The card's whole width, less its padding.
    EXPECT_EQ(scelta()->width(), dialogo->carta()->width() - 40);
    // A window of 400 less 16 on each side leaves 368; one pixel is allowed for rounding.
    EXPECT_GE(dialogo->carta()->width(), 400 - 2 * 16 - 1);
    EXPECT_EQ(griglia()->colonne(), 3);
    ASSERT_NE(segmenti(), nullptr);
    EXPECT_TRUE(segmenti()->larghezzaUguale());
    // Table 11 belongs to room 2, the second segment, so the picker opens on index 1 and not on
    // the first room.
    EXPECT_EQ(segmenti()->selezionato(), 1);
    EXPECT_EQ(griglia()->tessera(11)->caso(), SceltaTile::Caso::corrente);
    EXPECT_TRUE(bersagliPiccoli(finestra.get()).isEmpty());
    salvaSchermata(finestra.get(), "scegli_tavolo_telefono");

    clicca(segmenti()->segmento(0));
    ASSERT_TRUE(attendi([&] { return griglia()->tessere().size() == 10; }));
    const QList<SceltaTile*> tessere = griglia()->tessere();
    // With three columns, indexes 0 to 2 share the first row and index 3 begins the second.
    EXPECT_EQ(tessere[2]->geometry().top(), tessere[0]->geometry().top());
    EXPECT_GT(tessere[3]->geometry().top(), tessere[0]->geometry().top());
}

TEST_F(ScegliTavoloTest, AnInactiveRoomFallsBackToTheFirstAndAnEmptyRoomSaysSo) {
    // The current table's room is no longer active: the only room left shows,
    // with no room selector.
    eseguiSql(s().db(), QStringLiteral("UPDATE sale SET attivo = 0 WHERE id = 1"));
    auto futuro = apri(tavolo(5, 1), 3);
    EXPECT_EQ(mostrati(), (QList<qint64>{11, 12, 13}));
    EXPECT_EQ(scelta()->salaMostrata(), 2);
    EXPECT_EQ(segmenti(), nullptr);
    premi(finestra.get(), Qt::Key_Escape);
    ASSERT_TRUE(attendiFuturo(futuro));
    eliminaRimandati();

    // A room without active tables.
    eseguiSql(s().db(), QStringLiteral("UPDATE sale SET attivo = 1 WHERE id = 1"));
    eseguiSql(s().db(), QStringLiteral("UPDATE tavoli SET attivo = 0 WHERE sala_id = 2"));
    // Room 2 is still active although its tables are not, so both segments are there, and room 1
    // shows its ten tables again.
    futuro = apri(tavolo(5, 1), 10);
    ASSERT_NE(segmenti(), nullptr);
    clicca(segmenti()->segmento(1));
    // Waits for the message and not for zero tiles, since an empty grid could also mean that the
    // data has not arrived yet.
    ASSERT_TRUE(attendi([&] {
        QWidget* vuota = trovaTesto(finestra.get(), "Nessun tavolo in questa sala.");
        return vuota != nullptr && vuota->isVisible();
    }));
    EXPECT_FALSE(griglia()->isVisible());
}
