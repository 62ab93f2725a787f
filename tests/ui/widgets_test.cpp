/*
 * Checks buttons, segmented selectors and the covers dialog by showing them in real windows,
 * reading back pixels and geometry, and clicking them. The component tests stack widgets in one
 * white window, so any pixel a widget leaves unpainted reads as white. The dialog tests push onto
 * a main window's navigator and read the answer from a future. Most checks compare against the
 * global palette C, which one test replaces and the fixture puts back.
 */
#include "ui/widgets.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "harness/schermo.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/strati.h"
#include "ui/theme.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// A wide and a narrow window; the tests looping over these reuse the same window, so each layout
// must also survive a resize.
const QSize kMisure[] = {QSize(1280, 720), QSize(400, 800)};

// Composites a translucent colour over an opaque one, as the painter does.
QColor sopra(QColor colore, QColor fondo) {
    // For QColor(29, 35, 43, 31) over white, a is 31/255, about 0.12, and red becomes 29 * 0.12 +
    // 255 * 0.88, which rounds to 228. The whole result is (228, 228, 229).
    const double a = colore.alphaF();
    return QColor(qRound(colore.red() * a + fondo.red() * (1 - a)),
                  qRound(colore.green() * a + fondo.green() * (1 - a)),
                  qRound(colore.blue() * a + fondo.blue() * (1 - a)));
}

::testing::AssertionResult vicino(QColor atteso, QColor letto, int tolleranza = 2) {
    // Each channel is compared on its own and a difference equal to the tolerance still passes.
    // Alpha is ignored.
    if (std::abs(atteso.red() - letto.red()) <= tolleranza &&
        std::abs(atteso.green() - letto.green()) <= tolleranza &&
        std::abs(atteso.blue() - letto.blue()) <= tolleranza) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "atteso " << atteso.name().toStdString() << ", letto " << letto.name().toStdString();
}

// A window painted white whatever style sheet the application has.
class Tela : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::white); }
};

// The test window holding the components in a column.
class WidgetsTest : public ProvaSchermo {
protected:
    // The layout belongs to the window, and widgets added to it become the window's children, so
    // the tests never delete them.
    void SetUp() override {
        ProvaSchermo::SetUp();
        colonna = new QVBoxLayout(&finestra);
        colonna->setContentsMargins(24, 24, 24, 24);
        colonna->setSpacing(16);
    }
    // C is global and outlives the test, so it is restored here even when an assertion has ended
    // the test early. Otherwise later tests would compare against the wrong palette.
    void TearDown() override {
        C = paletteBlu;
        ProvaSchermo::TearDown();
    }

    // A pixel of what the window shows at a point of the widget.
    QColor in(QWidget* w, QPoint punto) { return coloreIn(&finestra, w->mapTo(&finestra, punto)); }

    Tela finestra;
    QVBoxLayout* colonna = nullptr;
};

}  // namespace

TEST_F(WidgetsTest, FilledAndOutlinedButtonsPaintTheirColoursAndFollowThePalette) {
    // The callbacks capture these counters by reference, so they must outlive the clicks below.
    int pieni = 0;
    int bordati = 0;
    auto* pieno = new BottonePieno(
        "Apri il conto", Icona::add, [&] { ++pieni; }, 56);
    // An empty callback is what disables a button, as the isEnabled checks below confirm; nothing
    // calls setEnabled.
    auto* pienoSpento = new BottonePieno("Stampa", std::nullopt, {}, 56);
    auto* bordo = new BottoneBordo(
        "Annulla", [&] { ++bordati; }, 52, 0xFF1D232B, 0xFFD5CCBF);
    auto* bordoRosso = new BottoneBordo(
        "Elimina", [] {}, 52, 0xFFB3261E, 0xFFB3261E);
    // A disabled outlined button takes C.linea whatever border it was given.
    auto* bordoSpento = new BottoneBordo("Elimina", {}, 52, 0xFFB3261E, 0xFFB3261E);
    for (QWidget* w : {static_cast<QWidget*>(pieno), static_cast<QWidget*>(pienoSpento),
                       static_cast<QWidget*>(bordo), static_cast<QWidget*>(bordoRosso),
                       static_cast<QWidget*>(bordoSpento)}) {
        colonna->addWidget(w);
    }
    // The stretch takes the spare height, so the buttons keep their own heights in both windows.
    colonna->addStretch(1);

    for (const QSize misura : kMisure) {
        SCOPED_TRACE(misura.width());
        finestra.resize(misura);
        ASSERT_TRUE(mostra(&finestra));
        EXPECT_EQ(pieno->height(), 56);
        EXPECT_EQ(bordo->height(), 52);
        const int y = pieno->height() / 2;

        // Fill at the left end of the label's row, clear of the text.
        EXPECT_EQ(in(pieno, {8, y}).rgb(), QColor::fromRgba(C.petrolio).rgb());
        EXPECT_FALSE(pienoSpento->isEnabled());
        EXPECT_TRUE(vicino(sopra(QColor(29, 35, 43, 31), Qt::white), in(pienoSpento, {8, y})));

        const int mezzo = bordo->width() / 2;
        // The border is sampled halfway along the top edge, away from the rounded corners. Rows 0
        // and 1 carry its colour and row 4 is already inside, where the white window shows.
        EXPECT_EQ(in(bordo, {mezzo, 0}).rgb(), QColor::fromRgba(0xFFD5CCBF).rgb());
        EXPECT_EQ(in(bordo, {mezzo, 1}).rgb(), QColor::fromRgba(0xFFD5CCBF).rgb());
        EXPECT_EQ(in(bordo, {mezzo, 4}).rgb(), QColor(Qt::white).rgb());
        EXPECT_EQ(in(bordoRosso, {mezzo, 0}).rgb(), QColor::fromRgba(0xFFB3261E).rgb());
        EXPECT_FALSE(bordoSpento->isEnabled());
        EXPECT_EQ(in(bordoSpento, {mezzo, 0}).rgb(), QColor::fromRgba(C.linea).rgb());
        // Corners are rounded: the window shows through.
        EXPECT_EQ(in(pieno, {0, 0}).rgb(), QColor(Qt::white).rgb());
        salvaSchermata(&finestra,
                       QString("bottoni_%1x%2").arg(misura.width()).arg(misura.height()));
    }

    // The two disabled buttons are clicked as well, to show that a click with no callback behind
    // it does no harm. Both counts of 1 come from the enabled pair.
    clicca(pieno);
    clicca(bordo);
    clicca(pienoSpento);
    clicca(bordoSpento);
    EXPECT_EQ(pieni, 1);
    EXPECT_EQ(bordati, 1);

    // A palette change shows at the next paint, with no rebuild.
    C = paletteRadoruderu;
    // The same widgets are read again without being resized or shown anew; 28 is half the height
    // of 56.
    EXPECT_EQ(in(pieno, {8, 28}).rgb(), QColor::fromRgba(paletteRadoruderu.petrolio).rgb());
    EXPECT_EQ(in(bordoSpento, {bordoSpento->width() / 2, 0}).rgb(),
              QColor::fromRgba(paletteRadoruderu.linea).rgb());
}

TEST_F(WidgetsTest, ALongLabelIsCutWithAnEllipsisInsideTheButton) {
    auto* pieno = new BottonePieno(
        "Chiudi il conto e stampa lo scontrino fiscale del tavolo", std::nullopt, [] {}, 48);
    pieno->setMaximumWidth(160);
    colonna->addWidget(pieno);
    colonna->addStretch(1);
    finestra.resize(400, 800);
    ASSERT_TRUE(mostra(&finestra));
    EXPECT_EQ(pieno->width(), 160);
    // Both ends stay filled: the text never runs over the edges.
    const QColor fondo = QColor::fromRgba(C.petrolio);
    // Both samples sit 10 pixels in from an edge of the 160-wide button, at half its height of 48.
    // A label drawn past its margins would change one of them.
    EXPECT_EQ(in(pieno, {10, 24}).rgb(), fondo.rgb());
    EXPECT_EQ(in(pieno, {150, 24}).rgb(), fondo.rgb());
}

TEST_F(WidgetsTest, ALabelALittleTooLongShrinksBeforeItIsCut) {
    const QString testo = QStringLiteral("Emetti scontrino · 10.000.002,49 €");
    auto* corto = new BottonePieno(
        testo, Icona::print, [] {}, 64);
    auto* lungo = new BottonePieno(
        testo, Icona::print, [] {}, 64);
    // A sixteenth of the label's width short of its room, and a third of it.
    corto->setMaximumWidth(corto->sizeHint().width() - corto->sizeHint().width() / 16);
    // With a size hint of 320, for example, the first button gets 300 and this one 213. The first
    // can still fit the whole label by shrinking it, the second cannot.
    lungo->setMaximumWidth(lungo->sizeHint().width() * 2 / 3);
    colonna->addWidget(corto, 0, Qt::AlignLeft);
    colonna->addWidget(lungo, 0, Qt::AlignLeft);
    colonna->addStretch(1);
    finestra.resize(1280, 720);
    ASSERT_TRUE(mostra(&finestra));
    EXPECT_EQ(corto->etichettaMostrata().toStdString(), testo.toStdString());
    // U+2026 is the single ellipsis character, not three dots.
    EXPECT_TRUE(lungo->etichettaMostrata().endsWith(QChar(0x2026)))
        << lungo->etichettaMostrata().toStdString();
}

TEST_F(WidgetsTest, AnOutlinedButtonDrawsItsIconBeforeTheLabelInTheTextColour) {
    const QRgb rosso = 0xFFB3261E;
    auto* conIcona = new BottoneBordo(
        "Modifica sala", Icona::edit, [] {}, 48, rosso, 0xFFD5CCBF);
    auto* senza = new BottoneBordo(
        "Modifica sala", [] {}, 48, rosso, 0xFFD5CCBF);
    // Left alignment keeps each button at its natural width. Without it the column would stretch
    // both to the same width and their difference would be 0.
    colonna->addWidget(conIcona, 0, Qt::AlignLeft);
    colonna->addWidget(senza, 0, Qt::AlignLeft);
    colonna->addStretch(1);
    finestra.resize(400, 800);
    ASSERT_TRUE(mostra(&finestra));
    // The icon's 20 and its gap of 8 on top of the label's width.
    EXPECT_EQ(conIcona->width() - senza->width(), 28);

    // Pixels in the text colour inside the icon's square, which ends 8
    // before the label starts.
    const QImage immagine = conIcona->grab().toImage();
    const int testo = conIcona->fontMetrics().horizontalAdvance("Modifica sala");
    // Icon, gap and label are centred as one block, so x is the icon's left edge. With a width of
    // 200 and a label of 100, x is (200 - 100 - 28) / 2 = 36 and the icon covers columns 36 to 55.
    const int x = (conIcona->width() - testo - 28) / 2;
    int inColore = 0;
    for (int i = x; i < x + 20; ++i) {
        // Rows 14 to 33 are the 20 rows centred in the height of 48.
        for (int j = 14; j < 34; ++j) {
            // The tolerance of 8 also accepts pixels slightly blended with the background.
            if (vicino(QColor::fromRgba(rosso), immagine.pixelColor(i, j), 8)) ++inColore;
        }
    }
    // The square holds 400 pixels and the icon is only strokes, so a small count is enough to
    // prove it was drawn in this colour.
    EXPECT_GT(inColore, 10);
    salvaSchermata(&finestra, "bottone_bordo_icona_400x800");
}

TEST_F(WidgetsTest, SegmentsReportEveryTapAndShowOnlyTheIndexTheCallerSets) {
    // The callback only records the index and never calls setSelezionato, which is what lets the
    // test tell a report from a selection.
    QList<int> toccati;
    auto* normale =
        new Segmenti({"Sala", "Terrazza", "Dehors"}, 1, [&](int i) { toccati.append(i); });
    auto* chiaro = new Segmenti(
        {"Tutti", "Aperti"}, 0, [](int) {}, false, true);
    auto* nessuno = new Segmenti({"Pranzo", "Cena"}, -1, [](int) {});
    auto* uguali = new Segmenti(
        {"Giorno", "Settimana", "Mese"}, 2, [](int) {}, true);
    for (QWidget* w : {static_cast<QWidget*>(normale), static_cast<QWidget*>(chiaro),
                       static_cast<QWidget*>(nessuno), static_cast<QWidget*>(uguali)}) {
        colonna->addWidget(w, 0, Qt::AlignLeft);
    }
    // The loop aligned every row to the left; clearing that for this one lets it fill the column's
    // width, which its equal segments then share.
    colonna->setAlignment(uguali, Qt::Alignment());
    colonna->addStretch(1);

    for (const QSize misura : kMisure) {
        SCOPED_TRACE(misura.width());
        finestra.resize(misura);
        ASSERT_TRUE(mostra(&finestra));

        // Sizes: 48-high segments in a box with 4 of inner spacing; natural
        // widths are the label plus 20 each side, 4 apart.
        EXPECT_EQ(normale->height(), 56);
        QAbstractButton* s0 = normale->segmento(0);
        QAbstractButton* s1 = normale->segmento(1);
        EXPECT_EQ(s0->height(), 48);
        EXPECT_EQ(s0->x(), 4);
        // QRect::right() is the last column inside the rectangle, so the 1 leads to the first
        // column outside and the 4 is the gap.
        EXPECT_EQ(s1->x(), s0->geometry().right() + 1 + 4);
        // The expected width is measured with the bold 16-pixel font, whichever segment is
        // selected, so a segment does not change width when the selection moves.
        QFont grassetto = s0->font();
        grassetto.setPixelSize(16);
        grassetto.setWeight(QFont::Bold);
        EXPECT_NEAR(s0->width(), QFontMetricsF(grassetto).horizontalAdvance("Sala") + 40, 2);
        // Equal width: the whole row shared out.
        EXPECT_EQ(uguali->width(), finestra.width() - 48);
        // The shares may differ by a pixel when the width does not divide evenly. At 1280 the row
        // is 1232 wide, and less two insets and two gaps of 4 it leaves 1216 for three segments,
        // about 405.3 each.
        EXPECT_NEAR(uguali->segmento(0)->width(), uguali->segmento(2)->width(), 1);

        // Colours: box C.fondoScuro, selected segment white; light style white
        // box with a C.linea border and the selected segment in C.notte.
        EXPECT_EQ(in(normale, {normale->width() / 2, 2}).rgb(),
                  QColor::fromRgba(C.fondoScuro).rgb());
        // The offset of (6, 4) falls inside the segment but left of its label, which starts 20 in,
        // and clear of the rounded corner.
        EXPECT_EQ(in(normale, s1->geometry().topLeft() + QPoint(6, 4)).rgb(),
                  QColor(Qt::white).rgb());
        EXPECT_EQ(in(normale, s0->geometry().topLeft() + QPoint(6, 4)).rgb(),
                  QColor::fromRgba(C.fondoScuro).rgb());
        EXPECT_EQ(in(chiaro, {chiaro->width() / 2, 0}).rgb(), QColor::fromRgba(C.linea).rgb());
        EXPECT_EQ(in(chiaro, chiaro->segmento(0)->geometry().topLeft() + QPoint(6, 4)).rgb(),
                  QColor::fromRgba(C.notte).rgb());
        EXPECT_EQ(in(chiaro, chiaro->segmento(1)->geometry().topLeft() + QPoint(6, 4)).rgb(),
                  QColor(Qt::white).rgb());
        salvaSchermata(&finestra,
                       QString("segmenti_%1x%2").arg(misura.width()).arg(misura.height()));
    }

    // −1 selects none.
    for (int i = 0; i < nessuno->conteggio(); ++i) EXPECT_FALSE(nessuno->segmento(i)->isChecked());

    // Every tap reports its position, the selected one too; the selection
    // moves only when the caller says.
    clicca(normale->segmento(0));
    // Segment 1 is already selected, so these two taps show that tapping the current choice is
    // still reported.
    clicca(normale->segmento(1));
    clicca(normale->segmento(1));
    clicca(normale->segmento(2));
    EXPECT_EQ(toccati, (QList<int>{0, 1, 1, 2}));
    // The last tap was on segment 2, yet the initial selection of 1 stands.
    EXPECT_TRUE(normale->segmento(1)->isChecked());
    EXPECT_FALSE(normale->segmento(2)->isChecked());
    normale->setSelezionato(2);
    EXPECT_TRUE(normale->segmento(2)->isChecked());
    EXPECT_FALSE(normale->segmento(1)->isChecked());
    // An index past the last of the three segments clears the selection, just as -1 does.
    normale->setSelezionato(7);
    for (int i = 0; i < normale->conteggio(); ++i) EXPECT_FALSE(normale->segmento(i)->isChecked());
    // Announced as checkable buttons with their labels.
    EXPECT_TRUE(normale->segmento(0)->isCheckable());
    EXPECT_EQ(normale->segmento(0)->accessibleName(), "Sala");
}

namespace {

// The members are public because the actions in the test's table reach nav() through a CopertiTest
// pointer, which protected access would not allow from a derived test class.
class CopertiTest : public ProvaSchermo {
public:
    FinestraPrincipale finestra;
    Navigatore* nav() { return finestra.navigatore(); }
    void SetUp() override {
        ProvaSchermo::SetUp();
        // A plain page lies under every dialog, so popToFirst has something to return to and a
        // closed dialog leaves a count of 1.
        nav()->push(new QWidget);
    }
};

}  // namespace

TEST_F(CopertiTest, EveryWayOfClosingTheDialogGivesItsAnswer) {
    struct Caso {
        const char* nome;
        std::function<void(CopertiTest*)> azione;
        // No value means the dialog was dismissed, while 0 is a real answer, given by choosing to
        // have no covers.
        std::optional<int> risposta;
    };
    // The text is looked up only when the action runs, because the dialog does not exist yet while
    // the table is being built.
    const auto tocca = [](const char* testo) {
        return [testo](CopertiTest* t) { clicca(trovaTesto(t->nav()->inCima(), testo)); };
    };
    const Caso casi[] = {
        {"tessera 4", tocca("4"), 4},
        {"tessera 12", tocca("12"), 12},
        {"Senza coperti", tocca("Senza coperti"), 0},
        {"Annulla", tocca("Annulla"), std::nullopt},
        {"velo",
         [](CopertiTest* t) {
             // A point near the navigator's corner lies outside the dialog's card, so the click
             // lands on the veil.
             clicca(t->nav(), {3, 3});
         },
         std::nullopt},
        {"Esc", [](CopertiTest* t) { premi(t->nav(), Qt::Key_Escape); }, std::nullopt},
        {"popToFirst", [](CopertiTest* t) { t->nav()->popToFirst(); }, std::nullopt},
    };
    for (const QSize misura : kMisure) {
        finestra.resize(misura);
        ASSERT_TRUE(mostra(&finestra));
        for (const Caso& c : casi) {
            SCOPED_TRACE(QString("%1 a %2").arg(c.nome).arg(misura.width()).toStdString());
            // The proposal of 2 is not the expected answer of any case, so a dialog that merely
            // returned it would fail.
            QFuture<std::optional<int>> f = chiediCoperti(*nav(), 2, "Tavolo 5");
            c.azione(this);
            ASSERT_TRUE(attendiFuturo(f));
            EXPECT_EQ(f.result(), c.risposta);
            // Checked after every case, so a dialog left open is caught before the next one is
            // pushed on top of it.
            EXPECT_EQ(nav()->voci(), 1);
            eliminaRimandati();
        }
    }
}

TEST_F(CopertiTest, OnlyTheProposedNumberIsHighlightedAndTheTilesKeepTheirShape) {
    for (const QSize misura : kMisure) {
        finestra.resize(misura);
        ASSERT_TRUE(mostra(&finestra));
        // The first three proposals have a tile; 0, 13, 20 and -1 fall outside 1 to 12 and must
        // leave every tile unhighlighted.
        for (int proposti : {2, 1, 12, 0, 13, 20, -1}) {
            SCOPED_TRACE(
                QString("%1 proposti a %2").arg(proposti).arg(misura.width()).toStdString());
            chiediCoperti(*nav(), proposti, "Tavolo 5");
            QWidget* dialogo = nav()->inCima();
            ASSERT_NE(dialogo, nullptr);
            EXPECT_NE(trovaTesto(dialogo, "Tavolo 5"), nullptr);
            EXPECT_NE(trovaTesto(dialogo, "Quanti coperti?"), nullptr);
            // This holds even when 13 is the proposal: no extra tile is added for it.
            EXPECT_EQ(trovaTesto(dialogo, "13"), nullptr);
            for (int n = 1; n <= 12; ++n) {
                QWidget* tessera = trovaTesto(dialogo, QString::number(n));
                ASSERT_NE(tessera, nullptr) << n;
                const QRgb atteso = n == proposti ? C.petrolio : C.fondoScuro;
                EXPECT_EQ(coloreIn(tessera, {6, tessera->height() / 2}).rgb(),
                          QColor::fromRgba(atteso).rgb())
                    << n;
                // A tile 78 wide and 60 high, for example, gives exactly 1.3.
                EXPECT_NEAR(tessera->width() / double(tessera->height()), 1.3, 0.05) << n;
                EXPECT_GE(tessera->height(), 44);
            }
            // 4 columns, 8 apart.
            QWidget* uno = trovaTesto(dialogo, "1");
            QWidget* due = trovaTesto(dialogo, "2");
            QWidget* cinque = trovaTesto(dialogo, "5");
            EXPECT_NEAR(due->x() - uno->geometry().right() - 1, 8, 1);
            // In rows of four, 5 is the first tile of the second row, so it shares its left edge
            // with 1.
            EXPECT_EQ(cinque->x(), uno->x());
            EXPECT_EQ(cinque->y() - uno->geometry().bottom() - 1, 8);
            // Only the 1280 window gets this check; the 400 one is held just to the containment
            // check below.
            if (misura.width() >= 600) {
                EXPECT_EQ(uno->parentWidget()->width(), 360);
            }
            EXPECT_TRUE(
                nav()->rect().contains(static_cast<Dialogo*>(dialogo)->carta()->geometry()));
            // The file name carries only the window size, so one of the seven proposals is saved
            // for each size.
            if (proposti == 2) {
                salvaSchermata(&finestra,
                               QString("coperti_%1x%2").arg(misura.width()).arg(misura.height()));
            }
            // Closing the dialog here makes the next pass find its own dialog on top. The future
            // was not kept, since the answers are tested separately.
            nav()->popToFirst();
            eliminaRimandati();
        }
    }
}
