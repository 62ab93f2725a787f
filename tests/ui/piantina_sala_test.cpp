/*
 * Drives a room plan widget inside a real main window with simulated presses, moves and releases,
 * and checks where tables end up and what is handed on for saving. The fixture gives the widget
 * two callbacks that only record: one gets taps, the other gets a dropped table with its new place
 * and answers with a future chosen by the test. A finger helper turns plan units into window
 * pixels, so expected places are written in plan units whatever the scale. Calls to imposta play
 * the part of database emissions, and repeating an old one shows whether a dropped place is still
 * kept.
 */
#include "screens/sala/piantina_sala.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "data/piantina.h"
#include "db/errors.h"
#include "harness/schermo.h"
#include "screens/sala/tavolo_tile.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "ui/strati.h"
#include "ui/theme.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Builds a free table in room 1 with its id as its name. x and y are the top-left corner in plan
// units. The default shape with four covers measures 108 by 108 units, a size on which the
// expected places in the tests below rest.
TavoloStato stato(qint64 id, double x, double y, qint64 forma = 0, qint64 coperti = 4) {
    TavoloStato s;
    s.tavolo.id = id;
    s.tavolo.salaId = 1;
    s.tavolo.descrizione = QString::number(id);
    s.tavolo.coperti = coperti;
    s.tavolo.forma = forma;
    s.tavolo.posX = x;
    s.tavolo.posY = y;
    s.tavolo.attivo = 1;
    return s;
}

// Compares channel by channel and ignores alpha, since painted edges and fading colours rarely
// match exactly. With the default tolerance a red channel of 179 accepts 155 to 203.
bool vicino(const QColor& a, QRgb b, int tolleranza = 24) {
    const QColor c = QColor::fromRgba(b);
    return std::abs(a.red() - c.red()) <= tolleranza &&
           std::abs(a.green() - c.green()) <= tolleranza &&
           std::abs(a.blue() - c.blue()) <= tolleranza;
}

// One call of the move callback: the table's id and the place asked for it, in plan units.
struct Spostamento {
    qint64 id;
    QPointF dove;
};

// Presses and moves through the window, as a finger would, in plan units.
class Dito {
public:
    Dito(QWidget* finestra, PiantinaSala* piantina) : _finestra(finestra), _piantina(piantina) {}

    // The press lands on the centre of the table's drawn shape, and that window point becomes the
    // origin of the later offsets. Only the point is kept, not the tile, so moving and releasing
    // still work after the tile has been deleted.
    void premi(qint64 id) {
        TavoloTile* t = _piantina->tessera(id);
        ASSERT_NE(t, nullptr);
        _partenza = t->mapTo(_finestra, t->forma().center().toPoint());
        QTest::mousePress(_finestra->windowHandle(), Qt::LeftButton, {}, _partenza);
        QCoreApplication::processEvents();
    }
    // To `di` plan units from the press, in four steps.
    void muovi(QPointF di) {
        // Each step is measured from the press, not from the last position. After a move to 104, a
        // move to 112 passes through 28, 56, 84 and 112, so the finger first jumps back. Events
        // are processed after each step so that the widget sees separate moves.
        for (int passo = 1; passo <= 4; ++passo) {
            QTest::mouseMove(_finestra->windowHandle(), punto(di * passo / 4.0));
            QCoreApplication::processEvents();
        }
    }
    // The release is a point of its own, also counted from the press: give it the offset of the
    // last move, or the finger lifts somewhere else.
    void lascia(QPointF di) {
        QTest::mouseRelease(_finestra->windowHandle(), Qt::LeftButton, {}, punto(di));
        QCoreApplication::processEvents();
    }
    void trascina(qint64 id, QPointF di) {
        premi(id);
        muovi(di);
        lascia(di);
    }

private:
    // Rounds to whole pixels, so a pointer may be up to half a pixel off the exact plan offset on
    // each axis. The tests can still expect exact places because the plan snaps them to its grid.
    QPoint punto(QPointF di) const { return _partenza + (di * _piantina->scala()).toPoint(); }

    QWidget* _finestra;
    PiantinaSala* _piantina;
    QPoint _partenza;
};

// Puts one plan on the navigator of a shown window and keeps what its callbacks report, so a test
// can tell a tap, a saved move and nothing at all apart.
class PiantinaSalaTest : public ProvaSchermo {
protected:
    void SetUp() override {
        ProvaSchermo::SetUp();
        finestra.resize(1280, 720);
        piantina = new PiantinaSala([this](const TavoloStato& s) { tocchi << s.tavolo.id; },
                                    [this](const Tavolo& t, QPointF dove) {
                                        // The move is recorded before the answer is returned. The
                                        // returned future shares its state with the field, so a
                                        // test that keeps the promise can make the move fail
                                        // later, while the plan is already waiting for it.
                                        spostamenti.append({t.id, dove});
                                        return esito;
                                    },
                                    *finestra.navigatore());
        finestra.navigatore()->push(piantina);
        ASSERT_TRUE(mostra(&finestra));
    }
    void TearDown() override {
        // The navigator is emptied down to its first page and postponed deletions are run before
        // the base class takes its own part down, the reverse of the order in SetUp.
        finestra.navigatore()->popToFirst();
        eliminaRimandati();
        ProvaSchermo::TearDown();
    }

    // Samples one pixel inside the left edge at half height, where the border is painted and
    // neither the name nor a rounded corner gets in the way.
    QColor bordo(qint64 id) {
        TavoloTile* t = piantina->tessera(id);
        const QRectF f = t->forma();
        return coloreIn(t, QPoint(int(f.left()) + 1, int(f.center().y())));
    }
    QString avviso() { return finestra.navigatore()->avvisi()->testo(); }

    FinestraPrincipale finestra;
    PiantinaSala* piantina = nullptr;
    QList<qint64> tocchi;
    QList<Spostamento> spostamenti;
    // The answer to the next move. It is already finished by default, so a drop counts as saved at
    // once; a test wanting another outcome must replace it before the drop.
    QFuture<qint64> esito = QtFuture::makeReadyFuture<qint64>(1);
};

}  // namespace

TEST_F(PiantinaSalaTest, AFreeDropShowsAtOnceIsSavedSnappedAndKeptUntilTheStoredPlaceArrives) {
    const QList<TavoloStato> stati = {stato(1, 24, 24), stato(2, 400, 24)};
    piantina->imposta(stati, true);
    // From (24, 24) the offset leads to (128, 72), both multiples of the 8-unit grid, so snapping
    // must not shift it.
    Dito(&finestra, piantina).trascina(1, {104, 48});

    ASSERT_EQ(spostamenti.size(), 1);
    EXPECT_EQ(spostamenti[0].id, 1);
    EXPECT_EQ(spostamenti[0].dove, QPointF(128, 72));
    EXPECT_EQ(piantina->posizione(1), QPointF(128, 72));
    EXPECT_FALSE(piantina->trascinato());
    EXPECT_TRUE(tocchi.isEmpty());  // a drag is not a tap

    // An emission from before the write still shows the dropped place…
    piantina->imposta(stati, true);
    EXPECT_EQ(piantina->posizione(1), QPointF(128, 72));
    // …until the stored place catches up; after that the stored one rules.
    piantina->imposta({stato(1, 128, 72), stato(2, 400, 24)}, true);
    // The old snapshot is sent a second time on purpose. Before the stored place arrived it left
    // the table at (128, 72); now it moves it back to (24, 24), which proves that the dropped
    // place is no longer kept over the stored one.
    piantina->imposta(stati, true);
    EXPECT_EQ(piantina->posizione(1), QPointF(24, 24));
}

TEST_F(PiantinaSalaTest, OverlapTurnsTheBorderRedAndADropThereWritesNothing) {
    // The second table's left edge lies where the first one's right edge
    // lands after 104 units: touching is allowed, one step more is not.
    piantina->imposta({stato(1, 24, 24), stato(2, 236, 24)}, true);
    Dito d(&finestra, piantina);
    d.premi(1);
    d.muovi({104, 0});
    EXPECT_EQ(piantina->trascinato(), 1);
    // The table now spans 128 to 236, and 236 is exactly where the second one begins: shared edges
    // do not count as an overlap.
    EXPECT_EQ(piantina->posizione(1), QPointF(128, 24));
    EXPECT_FALSE(piantina->sovrapposto());
    // The border fades to its new colour: wait for its end.
    EXPECT_TRUE(attendi([&] { return vicino(bordo(1), C.petrolio); }))
        << bordo(1).name().toStdString();

    // Eight units further the right edge is at 244, past the neighbour's left edge at 236.
    d.muovi({112, 0});
    EXPECT_TRUE(piantina->sovrapposto());
    EXPECT_TRUE(attendi([&] { return vicino(bordo(1), 0xFFB3261E); }))
        << bordo(1).name().toStdString();
    salvaSchermata(&finestra, QStringLiteral("piantina-trascinamento-sovrapposto"));
    d.lascia({112, 0});

    // The refused drop leaves no trace: no save is asked for, the table returns to its start and
    // the overlap flag is cleared with the drag.
    EXPECT_TRUE(spostamenti.isEmpty());
    EXPECT_EQ(piantina->posizione(1), QPointF(24, 24));
    EXPECT_FALSE(piantina->sovrapposto());
    EXPECT_TRUE(attendi([&] { return !vicino(bordo(1), 0xFFB3261E); }));

    // The same table can be dragged again after a refusal, and a drop that merely touches the
    // neighbour is saved.
    Dito(&finestra, piantina).trascina(1, {104, 0});
    ASSERT_EQ(spostamenti.size(), 1);
    EXPECT_EQ(spostamenti[0].dove, QPointF(128, 24));
}

TEST_F(PiantinaSalaTest, DragsStopAtTheMarginsOfThePlanAsItWasWhenTheDragBegan) {
    struct Caso {
        const char* nome;
        TavoloStato tavolo;
        QPointF di;
        QPointF attesa;
    };
    // The margin is 24 units and the smallest plan 780 by 620. A 108-unit square therefore stops
    // at 780 - 24 - 108 = 648 and 620 - 24 - 108 = 488. The big rectangle stops at 520 and 472,
    // which leaves 236 by 124 for the table itself. In the off-grid case the plan is 700 + 108 +
    // 24 = 832 wide, so the limit is 700 and the last multiple of 8 within it is 696.
    const QList<Caso> casi = {
        {"quadrato in basso a destra", stato(1, 24, 24), {2000, 2000}, {648, 488}},
        {"quadrato in alto a sinistra", stato(1, 328, 200), {-2000, -2000}, {24, 24}},
        {"grande rettangolo", stato(1, 24, 24, 1, 8), {2000, 2000}, {520, 472}},
        // This table makes the plan 836 × 692: it cannot leave that plan.
        {"piantina più grande", stato(1, 704, 560), {400, 400}, {704, 560}},
        // Off the grid near the far edge: the last grid step inside.
        {"fuori griglia", stato(1, 700, 560), {400, 400}, {696, 560}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        spostamenti.clear();
        // All cases use id 1, and a dropped place is kept until the stored one matches it.
        // Emptying the plan first makes the table a new one, so the previous case's drop cannot
        // leak into this one.
        piantina->imposta({}, true);
        piantina->imposta({c.tavolo}, true);
        Dito(&finestra, piantina).trascina(1, c.di);
        // A table that ends where it started asks for no save. The text for a failure uses
        // value(0), which gives a default entry when the list is empty.
        if (c.attesa == QPointF(c.tavolo.tavolo.posX, c.tavolo.tavolo.posY)) {
            EXPECT_TRUE(spostamenti.isEmpty())
                << spostamenti.value(0).dove.x() << "," << spostamenti.value(0).dove.y();
        } else {
            ASSERT_EQ(spostamenti.size(), 1);
            EXPECT_EQ(spostamenti[0].dove, c.attesa);
        }
    }

    // After a drop back into the smallest plan, the plan shrinks to it.
    piantina->imposta({}, true);
    piantina->imposta({stato(1, 704, 560)}, true);
    // 704 + 108 + 24 = 836 and 560 + 108 + 24 = 692: the plan grows to hold its furthest table and
    // the margin.
    EXPECT_EQ(piantina->tela(), QSizeF(836, 692));
    Dito(&finestra, piantina).trascina(1, {-400, -400});
    EXPECT_EQ(piantina->posizione(1), QPointF(304, 160));
    // The table now needs only 304 + 108 + 24 = 436 units of width, so the smallest size applies
    // again.
    EXPECT_EQ(piantina->tela(), QSizeF(780, 620));
}

TEST_F(PiantinaSalaTest, DropsThatSaveNothing) {
    const QList<TavoloStato> stati = {stato(1, 24, 24), stato(2, 400, 24)};

    // Back at the start.
    piantina->imposta(stati, true);
    Dito d(&finestra, piantina);
    d.premi(1);
    d.muovi({200, 200});
    // With a zero offset all four steps fall on the press point, so the finger is back exactly
    // where it began. The drag had already started, and so the release must not count as a tap
    // either.
    d.muovi({0, 0});
    d.lascia({0, 0});
    EXPECT_TRUE(spostamenti.isEmpty());
    EXPECT_TRUE(tocchi.isEmpty());

    // Edit mode ending mid-drag: nothing saved, and the release is no tap.
    d.premi(1);
    d.muovi({200, 200});
    ASSERT_EQ(piantina->trascinato(), 1);
    // The tables are the same and only the mode changes, so it is the mode alone that ends the
    // drag and puts the table back.
    piantina->imposta(stati, false);
    EXPECT_FALSE(piantina->trascinato());
    EXPECT_EQ(piantina->posizione(1), QPointF(24, 24));
    // The button is still down here: further moves after the cancelled drag must not pick the
    // table up again.
    d.muovi({240, 240});
    d.lascia({240, 240});
    EXPECT_TRUE(spostamenti.isEmpty());
    EXPECT_TRUE(tocchi.isEmpty());

    // Escape.
    piantina->imposta(stati, true);
    d.premi(1);
    d.muovi({200, 200});
    ASSERT_EQ(piantina->trascinato(), 1);
    premi(&finestra, Qt::Key_Escape);
    EXPECT_FALSE(piantina->trascinato());
    EXPECT_EQ(piantina->posizione(1), QPointF(24, 24));
    // The finger lifts only after Escape has ended the drag. That late release must be swallowed,
    // or it would open the table as a tap.
    d.lascia({200, 200});
    EXPECT_TRUE(spostamenti.isEmpty());
    EXPECT_TRUE(tocchi.isEmpty());

    // The window losing the input.
    d.premi(1);
    d.muovi({200, 200});
    ASSERT_EQ(piantina->trascinato(), 1);
    // Disabling the widget takes the input away in the middle of the drag. It is enabled again
    // before the release, so the release can reach it and must still save nothing.
    piantina->setEnabled(false);
    EXPECT_FALSE(piantina->trascinato());
    piantina->setEnabled(true);
    d.lascia({200, 200});
    EXPECT_TRUE(spostamenti.isEmpty());
}

TEST_F(PiantinaSalaTest, EmissionsDuringADragKeepItOrEndItWhenItsTableGoes) {
    const QList<TavoloStato> stati = {stato(2, 400, 24), stato(5, 24, 24)};
    piantina->imposta(stati, true);
    Dito d(&finestra, piantina);
    d.premi(5);
    d.muovi({104, 48});
    ASSERT_EQ(piantina->trascinato(), 5);
    // A table added elsewhere, with a lower id: the drag goes on.
    piantina->imposta({stato(1, 24, 400), stato(2, 400, 24), stato(5, 24, 24)}, true);
    EXPECT_EQ(piantina->trascinato(), 5);
    EXPECT_EQ(piantina->posizione(5), QPointF(128, 72));
    // The offset still counts from the original press: 24 + 112 = 136. The emission in between
    // must not have reset the start of the drag.
    d.muovi({112, 48});
    d.lascia({112, 48});
    ASSERT_EQ(spostamenti.size(), 1);
    EXPECT_EQ(spostamenti[0].dove, QPointF(136, 72));

    // The dragged table deleted elsewhere: the drag ends, nothing is saved.
    spostamenti.clear();
    d.premi(2);
    d.muovi({0, 200});
    ASSERT_EQ(piantina->trascinato(), 2);
    // Table 5 arrives with the place it was dropped at, while table 2, under the finger, is
    // missing. Its tile goes away with the button still down, and the release then finds no table
    // to act on.
    piantina->imposta({stato(1, 24, 400), stato(5, 136, 72)}, true);
    EXPECT_FALSE(piantina->trascinato());
    EXPECT_EQ(piantina->tessera(2), nullptr);
    d.lascia({0, 200});
    EXPECT_TRUE(spostamenti.isEmpty());
    EXPECT_TRUE(tocchi.isEmpty());
}

TEST_F(PiantinaSalaTest, AReleaseWithoutADragIsATapInBothModes) {
    const QList<TavoloStato> stati = {stato(1, 24, 24), stato(2, 400, 24)};
    // Entering edit mode must not cost the plain tap: press and release on one spot reports the
    // table once in either mode.
    for (const bool modifica : {false, true}) {
        SCOPED_TRACE(modifica);
        tocchi.clear();
        piantina->imposta(stati, modifica);
        clicca(piantina->tessera(2));
        EXPECT_EQ(tocchi, QList<qint64>{2});
    }
    // Normal mode: a table does not follow the finger.
    piantina->imposta(stati, false);
    Dito d(&finestra, piantina);
    d.premi(1);
    d.muovi({200, 200});
    EXPECT_FALSE(piantina->trascinato());
    EXPECT_EQ(piantina->posizione(1), QPointF(24, 24));
    d.lascia({200, 200});
    EXPECT_TRUE(spostamenti.isEmpty());
}

TEST_F(PiantinaSalaTest, AFailedMovePutsTheTableBackWithTheMessage) {
    struct Caso {
        std::exception_ptr errore;
        const char* messaggio;
    };
    // A Rifiuto carries words meant for the user, which are shown as they are. The text of a
    // DbError is technical and is replaced by a general message.
    const QList<Caso> casi = {
        {std::make_exception_ptr(Rifiuto(QStringLiteral("Il tavolo non esiste più."))),
         "Il tavolo non esiste più."},
        {std::make_exception_ptr(DbError(QStringLiteral("disk I/O error"), 10)),
         "Il tavolo non è stato spostato."},
    };
    const QList<TavoloStato> stati = {stato(1, 24, 24), stato(2, 400, 24)};
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.messaggio);
        spostamenti.clear();
        piantina->imposta(stati, true);
        QPromise<qint64> promessa;
        // The future is put in place before the drag, because the callback returns whatever the
        // field holds at the drop. Left unfinished, it keeps the save pending, so the dropped
        // place can be checked before the failure arrives.
        esito = promessa.future();
        promessa.start();
        Dito(&finestra, piantina).trascina(1, {104, 48});
        ASSERT_EQ(spostamenti.size(), 1);
        EXPECT_EQ(piantina->posizione(1), QPointF(128, 72));

        promessa.setException(c.errore);
        promessa.finish();
        // The failure reaches the plan through the event loop, so the return to the old place has
        // to be waited for.
        ASSERT_TRUE(attendi([&] { return piantina->posizione(1) == QPointF(24, 24); }));
        EXPECT_EQ(avviso(), c.messaggio);
    }
}

TEST_F(PiantinaSalaTest, ATableNewToThePlanShowsItsShapeAtOnce) {
    piantina->imposta({stato(1, 24, 24)}, false);
    // The second table joins a plan that already shows one. Its colour is read below without
    // waiting, so a shape that started as a square and changed later would be caught.
    piantina->imposta({stato(1, 24, 24), stato(2, 200, 24, 3)}, false);
    TavoloTile* tondo = piantina->tessera(2);
    // Near the top-left corner of its box: inside a rounded square's border,
    // outside a circle.
    const QPoint angolo =
        tondo->mapTo(piantina, (tondo->forma().topLeft() + QPointF(12, 2)).toPoint());
    EXPECT_EQ(coloreIn(piantina, angolo).rgb(), QColor::fromRgba(C.fondo).rgb());
}

TEST_F(PiantinaSalaTest, DotsOnlyInEditModeAndTheEmptyRoomNotices) {
    piantina->imposta({stato(1, 24, 24)}, false);
    // 720 and 576 are both multiples of 24, and the point is well clear of the only table, which
    // ends at 132. The probe between the dots lies 12 units further on each axis.
    const QPoint punto(qRound(720 * piantina->scala()), qRound(576 * piantina->scala()));
    EXPECT_EQ(coloreIn(piantina, punto).rgb(), QColor::fromRgba(C.fondo).rgb());
    piantina->imposta({stato(1, 24, 24)}, true);
    EXPECT_TRUE(vicino(coloreIn(piantina, punto), 0xFFD5CCBF, 40))
        << coloreIn(piantina, punto).name().toStdString();
    // Between the dots, the plan's background.
    const QPoint traPunti(qRound(732 * piantina->scala()), qRound(588 * piantina->scala()));
    EXPECT_EQ(coloreIn(piantina, traPunti).rgb(), QColor::fromRgba(C.fondo).rgb());

    piantina->imposta({}, false);
    auto* vuota = trova<QLabel>(piantina, "sala_vuota");
    ASSERT_NE(vuota, nullptr);
    EXPECT_EQ(vuota->text(),
              "Nessun tavolo in questa sala.\nTocca «Modifica sala» per aggiungerne.");
    EXPECT_EQ(piantina->tela(), QSizeF(780, 620));
    piantina->imposta({}, true);
    // The same label pointer is read again: changing mode in an empty room must change the label's
    // text and not replace the label.
    EXPECT_EQ(vuota->text(), "Tocca «Nuovo tavolo» per aggiungere il primo tavolo.");
    piantina->imposta({stato(1, 24, 24)}, true);
    EXPECT_EQ(trova(piantina, "sala_vuota"), nullptr);
}

// In edit mode the move icon keeps off every table's name at every scale,
// from well below a crowded tablet plan's to a big screen's: every shape,
// short and six-character names, free tables and tables with a big bill.
TEST_F(PiantinaSalaTest, TheMoveIconKeepsOffTheNameAtEveryScale) {
    QList<TavoloStato> stati;
    const QString nomi[] = {"7", "12", "Sala14", "100000"};
    qint64 id = 0;
    double y = 24;
    for (const qint64 forma : {0, 1, 2, 3}) {
        double x = 24;
        for (const qint64 coperti : {4, 8}) {
            for (const bool aperto : {false, true}) {
                TavoloStato s = stato(++id, x, y, forma, coperti);
                // The id goes up before it is used, so each row gets "12", "Sala14", "100000" and
                // "7" in that order: free and open with four covers, then free and open with
                // eight.
                s.tavolo.descrizione = nomi[id % 4];
                if (aperto) {
                    s.comandaId = id;
                    s.stato = QStringLiteral("APERTA");
                    s.totaleCent = 1234567;
                    s.apertaIl = QStringLiteral("2026-03-14T20:30:00");
                }
                stati << s;
                // Advancing by the table's own width plus 8 keeps neighbours apart whatever their
                // shape.
                x += misuraTavolo(forma, coperti).width() + 8;
            }
        }
        y += 244;
    }
    piantina->imposta(stati, true);
    for (const double scala : {0.3, 0.45, 0.6, 0.75, 1.0, 1.5}) {
        SCOPED_TRACE(scala);
        // The window takes the plan's size times the wanted scale, and the wait ends once the plan
        // has really reached it within 0.01. The rectangles read before that would belong to the
        // previous scale.
        finestra.resize(qRound(piantina->tela().width() * scala),
                        qRound(piantina->tela().height() * scala));
        ASSERT_TRUE(attendi([&] { return std::abs(piantina->scala() - scala) < 0.01; }));
        for (TavoloTile* t : piantina->tessere()) {
            SCOPED_TRACE(t->stato().tavolo.id);
            // An empty rectangle intersects nothing, so without this check a missing icon would
            // pass the next one.
            ASSERT_FALSE(t->rettangoloIcona().isEmpty());
            EXPECT_FALSE(t->rettangoloIcona().intersects(t->rettangoloNome()));
            // The icon stays on the table.
            EXPECT_TRUE(t->forma().contains(t->rettangoloIcona()));
        }
    }
}
