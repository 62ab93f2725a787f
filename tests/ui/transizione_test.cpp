#include "ui/transizione.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

#include "data/codici.h"
#include "harness/schermo.h"
#include "screens/sala/piantina_sala.h"
#include "screens/sala/tavolo_tile.h"
#include "screens/shell/voce_menu.h"
#include "ui/widgets.h"
#include "ui/navigatore.h"
#include "ui/strati.h"
#include "ui/theme.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Long enough to finish well inside the waits, short enough not to slow them.
constexpr int kAttesa = 2000;

// A window painted in the room's background whatever the style sheet.
class Tela : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor::fromRgba(C.fondo));
    }
};

class TransizioneTest : public ProvaSchermo {
protected:
    void TearDown() override {
        Transizione::setDurata(Transizione::kDurata);
        ProvaSchermo::TearDown();
    }
    Tela finestra;
};

TavoloStato tavolo(qint64 id, bool occupato) {
    TavoloStato t;
    t.tavolo.id = id;
    t.tavolo.salaId = 1;
    t.tavolo.descrizione = QString::number(id);
    t.tavolo.coperti = 4;
    if (occupato) {
        t.comandaId = 100 + id;
        t.stato = Codici::aperta.toString();
        t.totaleCent = 1250;
        t.apertaIl = QStringLiteral("2026-03-14T20:30:00");
    }
    return t;
}

QColor fondoDi(TavoloTile* t) {
    const QRectF f = t->forma();
    return coloreIn(t, QPoint(int(f.left()) + 6, int(f.center().y())));
}

}  // namespace

TEST(MescolaTest, BlendsFromTheFirstToTheSecondValue) {
    struct Caso {
        double t;
        QColor atteso;
        double numero;
    };
    const QColor nero(0, 0, 0, 255);
    const QColor bianco(255, 255, 255, 0);
    const Caso casi[] = {
        {-0.5, nero, 2}, {0, nero, 2},      {0.5, QColor(128, 128, 128, 128), 6},
        {1, bianco, 10}, {1.5, bianco, 10},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(mescola(nero, bianco, c.t), c.atteso);
        EXPECT_DOUBLE_EQ(mescola(2.0, 10.0, c.t), c.numero);
    }
}

TEST_F(TransizioneTest, ALevelMovesOnlyOnARealChangeOfAShownWidgetAndThenStops) {
    QWidget* w = new QWidget(&finestra);
    Livello livello(w, false);
    // Hidden: the new look at once, nothing running.
    livello.verso(true);
    EXPECT_FALSE(livello.inCorso());
    EXPECT_EQ(livello.valore(), 1.0);

    finestra.resize(200, 200);
    ASSERT_TRUE(mostra(&finestra));
    livello.verso(true);
    EXPECT_FALSE(livello.inCorso());
    livello.verso(false);
    EXPECT_TRUE(livello.inCorso());
    EXPECT_EQ(livello.valore(), 1.0);
    ASSERT_TRUE(attendi([&] { return !livello.inCorso(); }, kAttesa));
    EXPECT_EQ(livello.valore(), 0.0);

    // Turned back halfway: it goes back from where it stood, never jumps.
    livello.verso(true);
    ASSERT_TRUE(attendi([&] { return livello.valore() > 0.2; }, kAttesa));
    livello.verso(false);
    const double dove = livello.valore();
    EXPECT_GT(dove, 0.2);
    EXPECT_LT(dove, 1.0);
    ASSERT_TRUE(attendi([&] { return !livello.inCorso(); }, kAttesa));
    EXPECT_EQ(livello.valore(), 0.0);

    // A duration of 0 makes every change instant.
    Transizione::setDurata(0);
    livello.verso(true);
    EXPECT_FALSE(livello.inCorso());
    EXPECT_EQ(livello.valore(), 1.0);
}

TEST_F(TransizioneTest, ATableTileFadesToItsNewStateColoursAndShadow) {
    finestra.resize(400, 400);
    auto* t = new TavoloTile(tavolo(3, false), {}, {}, &finestra);
    t->setGeometry(40, 40, 136, 136);
    ASSERT_TRUE(mostra(&finestra));
    // First shown as it is.
    EXPECT_FALSE(t->inTransizione());
    EXPECT_EQ(fondoDi(t).rgb(), QColor(Qt::white).rgb());

    // Free → occupied: still white at the start, the accent when it ends.
    t->imposta(tavolo(3, true), {});
    EXPECT_TRUE(t->inTransizione());
    EXPECT_EQ(fondoDi(t).rgb(), QColor(Qt::white).rgb());
    ASSERT_TRUE(attendi([&] { return !t->inTransizione(); }, kAttesa));
    EXPECT_EQ(fondoDi(t).rgb(), QColor::fromRgba(C.petrolio).rgb());

    // The same emission again changes nothing, so nothing runs.
    t->imposta(tavolo(3, true), {});
    EXPECT_FALSE(t->inTransizione());

    // Dragged (a higher shadow) and the shape turning round both animate.
    TavoloTile::Vista trascinato;
    trascinato.trascinato = true;
    t->imposta(tavolo(3, true), trascinato);
    EXPECT_TRUE(t->inTransizione());
    ASSERT_TRUE(attendi([&] { return !t->inTransizione(); }, kAttesa));
    TavoloTile::Vista tondo;
    tondo.tondo = true;
    t->imposta(tavolo(3, true), tondo);
    EXPECT_TRUE(t->inTransizione());
    ASSERT_TRUE(attendi([&] { return !t->inTransizione(); }, kAttesa));
    // The corner of the box is outside the circle: the background shows.
    const QRectF f = t->forma();
    EXPECT_EQ(coloreIn(&finestra, t->mapTo(&finestra, f.topLeft().toPoint() + QPoint(6, 6))).rgb(),
              QColor::fromRgba(C.fondo).rgb());

    // A tile given another table takes its look at once.
    t->imposta(tavolo(4, false), tondo);
    EXPECT_FALSE(t->inTransizione());
    EXPECT_EQ(fondoDi(t).rgb(), QColor(Qt::white).rgb());
}

TEST_F(TransizioneTest, SegmentsAndMenuItemsFadeTheirSelectedColours) {
    finestra.resize(500, 300);
    auto* schede = new Segmenti(
        {"Sala", "Dehors"}, 0, [](int) {}, false, false, &finestra);
    schede->move(20, 20);
    schede->adjustSize();
    auto* voce = new VoceMenu(Icona::gridView, "Sala", false, {}, false, &finestra);
    voce->move(20, 120);
    ASSERT_TRUE(mostra(&finestra));
    const auto fondoSegmento = [&](int i) {
        return coloreIn(schede, schede->segmento(i)->geometry().topLeft() + QPoint(6, 4)).rgb();
    };
    const QRgb bianco = QColor(Qt::white).rgb();
    const QRgb scuro = QColor::fromRgba(C.fondoScuro).rgb();
    EXPECT_EQ(fondoSegmento(0), bianco);
    EXPECT_EQ(fondoSegmento(1), scuro);

    // The caller moves the selection: both segments start where they were.
    schede->setSelezionato(1);
    EXPECT_EQ(fondoSegmento(0), bianco);
    EXPECT_EQ(fondoSegmento(1), scuro);
    ASSERT_TRUE(
        attendi([&] { return fondoSegmento(0) == scuro && fondoSegmento(1) == bianco; }, kAttesa));

    // The item's background fades in from the rail's.
    const auto fondoVoce = [&] { return coloreIn(&finestra, voce->pos() + QPoint(10, 10)).rgb(); };
    EXPECT_EQ(fondoVoce(), QColor::fromRgba(C.fondo).rgb());
    voce->setChecked(true);
    EXPECT_EQ(fondoVoce(), QColor::fromRgba(C.fondo).rgb());
    ASSERT_TRUE(
        attendi([&] { return fondoVoce() == QColor::fromRgba(kColoreSelezione).rgb(); }, kAttesa));
    salvaSchermata(&finestra, "transizioni_500x300");
}

TEST_F(TransizioneTest, ATableLiftsAndSettlesWithAFadeWhenDraggedOnThePlan) {
    FinestraPrincipale principale;
    principale.resize(1280, 720);
    auto* piantina = new PiantinaSala(
        [](const TavoloStato&) {},
        [](const Tavolo&, QPointF) { return QtFuture::makeReadyFuture<qint64>(1); },
        *principale.navigatore());
    principale.navigatore()->push(piantina);
    ASSERT_TRUE(mostra(&principale));
    TavoloStato s = tavolo(1, false);
    s.tavolo.posX = 24;
    s.tavolo.posY = 24;
    piantina->imposta({s}, true);
    TavoloTile* t = piantina->tessera(1);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->inTransizione());

    QWindow* w = principale.windowHandle();
    const QPoint partenza = t->mapTo(&principale, t->forma().center().toPoint());
    QTest::mousePress(w, Qt::LeftButton, {}, partenza);
    for (int passo = 1; passo <= 4; ++passo) {
        QTest::mouseMove(w, partenza + QPoint(20 * passo, 0));
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(piantina->trascinato());
    // Lifted: the higher shadow and the accent border fade in.
    EXPECT_TRUE(t->inTransizione());
    ASSERT_TRUE(attendi([&] { return !t->inTransizione(); }, kAttesa));
    QTest::mouseRelease(w, Qt::LeftButton, {}, partenza + QPoint(80, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(piantina->trascinato());
    // Put down: back to the resting shadow, faded too.
    EXPECT_TRUE(t->inTransizione());
    ASSERT_TRUE(attendi([&] { return !t->inTransizione(); }, kAttesa));
    principale.navigatore()->popToFirst();
    eliminaRimandati();
}
