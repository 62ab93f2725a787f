#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "harness/schermo.h"
#include "ui/barra_avvisi.h"
#include "ui/colori_kit.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/tocco.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

class AvvisiTest : public ProvaSchermo {
protected:
    void SetUp() override {
        ProvaSchermo::SetUp();
        nav.resize(800, 600);
        nav.push(new QLabel("pagina"));
        ASSERT_TRUE(mostra(&nav));
    }
    Navigatore nav;
    BarraAvvisi* barra() { return nav.avvisi(); }
};

// A phone page with an action band 80 high at its foot.
QWidget* paginaConFascia() {
    auto* pagina = new QWidget;
    auto* fascia = new QWidget(pagina);
    fascia->setGeometry(0, 720, 400, 80);
    fasciaAzioni(fascia);
    return pagina;
}

// A list's row 60 high holding a "+", so no row is a plain one.
QWidget* rigaConPiu(QWidget* genitore) {
    auto* riga = new QWidget(genitore);
    riga->setFixedHeight(60);
    (new QPushButton("+", riga))->setGeometry(330, 8, 44, 44);
    return riga;
}

}  // namespace

TEST_F(AvvisiTest, ANewMessageReplacesTheOneShownAndRestartsTheTime) {
    barra()->mostra("Tavolo 5 liberato");
    EXPECT_EQ(barra()->testo(), "Tavolo 5 liberato");
    EXPECT_EQ(barra()->durata(), BarraAvvisi::kDurata);
    EXPECT_EQ(BarraAvvisi::kDurata, 4000);
    EXPECT_GT(barra()->restante(), 3000);

    barra()->errore("Il conto è già su questo tavolo.");
    EXPECT_EQ(barra()->testo(), "Il conto è già su questo tavolo.");
    EXPECT_EQ(barra()->tipo(), BarraAvvisi::Tipo::errore);
    EXPECT_GT(barra()->restante(), 3000);
    // One bar, one message: the old text is nowhere on screen.
    EXPECT_TRUE(conTesto(&nav, "Tavolo 5 liberato").isEmpty());
    EXPECT_EQ(conTesto(&nav, "Il conto è già su questo tavolo.").size(), 2);  // label and bar
    EXPECT_EQ(nav.findChildren<BarraAvvisi*>().size(), 1);
}

TEST_F(AvvisiTest, TheMessageGoesByItselfAfterItsTime) {
    barra()->setDurata(30);
    barra()->mostra("Salvato");
    EXPECT_TRUE(barra()->isVisible());
    EXPECT_TRUE(attendi([&] { return !barra()->isVisible(); }, 2000));
    EXPECT_EQ(barra()->testo(), "");
    EXPECT_EQ(barra()->restante(), -1);
}

TEST_F(AvvisiTest, ErrorsShowInTheErrorColourAndOthersInTheSnackColour) {
    barra()->mostra("Salvato");
    const QPoint dentro(6, barra()->height() / 2);
    EXPECT_EQ(coloreIn(barra(), dentro), colori::avviso());
    barra()->errore("Stampante non raggiungibile");
    EXPECT_EQ(coloreIn(barra(), dentro), colori::errore());
}

TEST_F(AvvisiTest, TheBarSitsAtTheBottomCentreAboveAnOpenDialog) {
    nav.apri(new Dialogo(new QLabel("domanda")));
    barra()->mostra("Tavolo 5 liberato");
    const QRect r = barra()->geometry();
    EXPECT_EQ(r.bottom(), 600 - 16 - 1);
    EXPECT_NEAR(r.center().x(), 400, 1);
    // Painted over the dialog's veil: the window shows the bar's own colour there.
    EXPECT_EQ(coloreIn(&nav, r.topLeft() + QPoint(6, r.height() / 2)), colori::avviso());

    // On a phone it takes the width less its margins, and follows a resize.
    nav.resize(400, 800);
    EXPECT_EQ(barra()->geometry().width(), 400 - 32);
    EXPECT_EQ(barra()->geometry().bottom(), 800 - 16 - 1);
}

TEST_F(AvvisiTest, AMessageWithAnActionKeepsItsOwnTimeAndItsButtonRunsOnce) {
    int eseguite = 0;
    barra()->mostra("Pronta da installare.", BarraAvvisi::Azione{"Installa", [&] { ++eseguite; }},
                    10000);
    EXPECT_EQ(barra()->testo(), "Pronta da installare.");
    EXPECT_GT(barra()->restante(), BarraAvvisi::kDurata);
    // The shared bar's own time is unchanged for the next messages.
    EXPECT_EQ(barra()->durata(), BarraAvvisi::kDurata);
    ASSERT_NE(barra()->azione(), nullptr);
    EXPECT_EQ(barra()->azione()->text(), "Installa");
    EXPECT_GE(barra()->azione()->height(), 44);
    clicca(barra()->azione());
    EXPECT_EQ(eseguite, 1);
    EXPECT_EQ(barra()->testo(), QString());

    // A plain message after it has no button, and its time is the default.
    barra()->mostra("Tavolo 5 liberato");
    EXPECT_EQ(barra()->azione(), nullptr);
    // A coarse timer may run a little over.
    EXPECT_LE(barra()->restante(), BarraAvvisi::kDurata * 21 / 20);
    // A message replacing one with an action drops that action.
    barra()->mostra("Pronta.", BarraAvvisi::Azione{"Installa", [&] { ++eseguite; }}, 10000);
    barra()->mostra("Altro");
    EXPECT_EQ(barra()->azione(), nullptr);
    EXPECT_EQ(eseguite, 1);
}

TEST_F(AvvisiTest, ATapOnTheMessageNeverReachesTheButtonUnderIt) {
    int premuto = 0;
    // Over the whole page: there is nowhere else for the bar to go.
    auto* sotto = new QPushButton("Aggiungi", &nav);
    sotto->setGeometry(nav.rect());
    QObject::connect(sotto, &QPushButton::clicked, [&] { ++premuto; });
    sotto->show();
    barra()->mostra("Comanda inviata.");
    ASSERT_TRUE(barra()->isVisible());
    // A finger's target, one line as it is.
    EXPECT_GE(barra()->height(), 44);
    const QPoint centro = barra()->geometry().center();
    ASSERT_TRUE(sotto->geometry().contains(centro));
    // A plain message goes at the tap.
    cliccaFinestra(&nav, centro);
    EXPECT_EQ(premuto, 0);
    EXPECT_EQ(barra()->testo(), "");
    // The same place, the message gone: the tap reaches the button again.
    cliccaFinestra(&nav, centro);
    EXPECT_EQ(premuto, 1);

    // One with a button stays for it at a tap beside the button.
    int eseguite = 0;
    barra()->mostra("Pronta.", BarraAvvisi::Azione{"Installa", [&] { ++eseguite; }}, 10000);
    cliccaFinestra(&nav, barra()->geometry().topLeft() + QPoint(8, 8));
    EXPECT_EQ(premuto, 1);
    EXPECT_EQ(barra()->testo(), "Pronta.");
    cliccaFinestra(&nav, barra()->azione()->mapTo(&nav, barra()->azione()->rect().center()));
    EXPECT_EQ(eseguite, 1);
    EXPECT_EQ(premuto, 1);
    EXPECT_EQ(barra()->testo(), "");
}

TEST_F(AvvisiTest, TheBarKeepsAboveTheActionBandsItWouldOverlapAndFollowsThem) {
    // A page with a bottom bar across its width and a narrow footer at its
    // left, which lies beside the bar on a tablet and under it on a phone.
    auto* pagina = new QWidget;
    auto* barraAzioni = new QWidget(pagina);
    auto* piedeStretto = new QWidget(pagina);
    fasciaAzioni(barraAzioni);
    fasciaAzioni(piedeStretto);
    nav.push(pagina);
    const auto disponi = [&](int altezzaBarra) {
        barraAzioni->setGeometry(0, nav.height() - altezzaBarra, nav.width(), altezzaBarra);
        piedeStretto->setGeometry(0, nav.height() - 160, 60, 160);
    };
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        nav.resize(misura);
        const bool sotto = misura.width() < 600;
        const auto fondo = [&](int altezzaFascia) {
            return nav.height() - std::max(altezzaFascia, sotto ? 160 : 0) - 8;
        };
        disponi(120);
        barra()->mostra("Conto diviso in 3 quote.");
        const QRect r = barra()->geometry();
        EXPECT_EQ(r.bottom() + 1, fondo(120));
        EXPECT_GE(r.left(), 0);
        EXPECT_LE(r.right(), nav.width());

        // The band grows, then goes, while the message is up: once the
        // layout settled, the bar follows.
        disponi(200);
        assestaGeometria(&nav);
        EXPECT_EQ(barra()->geometry().bottom() + 1, fondo(200));
        barraAzioni->hide();
        assestaGeometria(&nav);
        EXPECT_EQ(barra()->geometry().bottom() + 1, sotto ? fondo(0) : nav.height() - 16);
        barraAzioni->show();
    }
    // A band under a dialog's veil counts no more: the bar shows over the veil.
    nav.apri(new Dialogo(new QLabel("domanda")));
    barra()->mostra("Salvato");
    EXPECT_EQ(barra()->geometry().bottom() + 1, nav.height() - 16);
    barra()->nascondi();
    nav.chiudi(nav.inCima());
    // Nor one of a page covered by another one.
    nav.push(new QLabel("sopra"));
    barra()->mostra("Salvato");
    EXPECT_EQ(barra()->geometry().bottom() + 1, nav.height() - 16);
}

TEST_F(AvvisiTest, TheBarRisesToTheNearestPlaceWhereItCoversNoButton) {
    // A page with a bottom band 80 high; `costruisci` adds its buttons. The
    // answer is where the bar's foot lands.
    const auto fondo = [&](QSize misura, const std::function<void(QWidget*)>& costruisci) {
        nav.resize(misura);
        auto* pagina = new QWidget;
        auto* fascia = new QWidget(pagina);
        fascia->setGeometry(0, misura.height() - 80, misura.width(), 80);
        fasciaAzioni(fascia);
        costruisci(pagina);
        nav.push(pagina);
        barra()->mostra("Comanda inviata.");
        assestaGeometria(&nav);
        const int piede = barra()->geometry().bottom() + 1;
        EXPECT_TRUE(controlliSottoAvviso(&nav).isEmpty() || piede == misura.height() - 88);
        nav.chiudi(pagina);
        barra()->nascondi();
        return piede;
    };
    const auto pulsante = [](QWidget* in, QRect r) {
        auto* b = new QPushButton("Pulsante", in);
        b->setGeometry(r);
    };
    const QSize telefono(400, 800);
    barra()->mostra("Comanda inviata.");
    const int h = barra()->height();
    barra()->nascondi();

    // Nothing under the foot: it stays there, above the band.
    EXPECT_EQ(fondo(telefono, [](QWidget*) {}), 712);
    // A row of buttons right above the band: it goes above them, 8 clear.
    EXPECT_EQ(fondo(telefono, [&](QWidget* p) { pulsante(p, {0, 640, 400, 72}); }), 632);
    // A gap one pixel too low between two rows: above the second one.
    EXPECT_EQ(fondo(telefono,
                    [&](QWidget* p) {
                        pulsante(p, {16, 640, 368, 72});
                        pulsante(p, {16, 640 - (h + 15) - 100, 368, 100});
                    }),
              640 - (h + 15) - 100 - 8);
    // Beside the bar's columns a button is no obstacle (a tablet's side panel).
    EXPECT_EQ(fondo({1280, 800}, [&](QWidget* p) { pulsante(p, {0, 600, 300, 112}); }), 712);
    // A button over the whole page leaves nowhere clear: the foot, as before.
    EXPECT_EQ(fondo(telefono, [&](QWidget* p) { pulsante(p, {0, 0, 400, 720}); }), 712);
    // Buttons under a dialog's veil do not count.
    nav.resize(telefono);
    auto* pagina = new QWidget;
    pulsante(pagina, {0, 0, 400, 800});
    nav.push(pagina);
    nav.apri(new Dialogo(new QLabel("domanda")));
    barra()->mostra("Salvato");
    EXPECT_EQ(barra()->geometry().bottom() + 1, 800 - 16);
    barra()->nascondi();
    nav.chiudi(nav.inCima());
    nav.chiudi(pagina);
    // Only what of a button shows inside its parents counts (a list's
    // viewport): one scrolled out above it leaves the place above the list free.
    EXPECT_EQ(fondo(telefono,
                    [&](QWidget* p) {
                        auto* vista = new QWidget(p);
                        vista->setGeometry(0, 400, 400, 320);
                        pulsante(vista, {0, 0, 400, 320});
                        pulsante(vista, {0, -300, 400, 250});
                    }),
              392);
}

TEST_F(AvvisiTest, OverAListWhoseRowsAllHoldButtonsTheListGainsRoomSoItsLastRowScrollsClear) {
    // A page whose list reaches the band 80 high at its foot; each row holds
    // a "+", so no row is plain. The list sizes its canvas by hand (shorter
    // or longer than its view), or a layout sizes it.
    nav.resize(400, 800);
    struct Caso {
        const char* nome;
        bool aMano;
        int righe;
    };
    for (const Caso& c :
         {Caso{"a mano, più corta della vista", true, 10},
          Caso{"a mano, più lunga della vista", true, 20}, Caso{"con un layout", false, 10}}) {
        SCOPED_TRACE(c.nome);
        auto* pagina = paginaConFascia();
        auto* lista = new QScrollArea(pagina);
        lista->setFrameShape(QFrame::NoFrame);
        lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        lista->setGeometry(0, 0, 400, 720);
        auto* tela = new QWidget;
        auto* colonna = c.aMano ? nullptr : new QVBoxLayout(tela);
        if (colonna != nullptr) {
            colonna->setContentsMargins(0, 0, 0, 0);
            colonna->setSpacing(10);
        }
        QWidget* ultima = nullptr;
        int n = 0;
        // A row 60 high every 70 px: the tenth ends at 690, under the bar.
        const auto aggiungi = [&] {
            ultima = rigaConPiu(tela);
            if (colonna != nullptr) {
                colonna->addWidget(ultima);
            } else {
                ultima->setGeometry(0, 70 * n, 400, 60);
                tela->resize(400, 70 * n + 60);
            }
            ultima->show();
            ++n;
        };
        for (int i = 0; i < c.righe; ++i) aggiungi();
        lista->setWidgetResizable(!c.aMano);
        lista->setWidget(tela);
        nav.push(pagina);
        assestaGeometria(&nav);
        QScrollBar* scorre = lista->verticalScrollBar();
        const auto fine = [&] { return c.aMano ? tela->height() : scorre->maximum(); };

        barra()->mostra("Comanda inviata.");
        assestaGeometria(&nav);
        EXPECT_EQ(barra()->geometry().bottom() + 1, 712);
        EXPECT_FALSE(controlliSottoAvviso(&nav).isEmpty());
        // The list grows while the message shows: the room stays under its new end.
        aggiungi();
        assestaGeometria(&nav);
        const int propria = c.aMano ? 70 * n - 10 : std::max(0, 70 * n - 10 - 720);
        scorre->setValue(scorre->maximum());
        assestaGeometria(&nav);
        EXPECT_LE(ultima->mapTo(&nav, QPoint(0, ultima->height())).y(),
                  barra()->geometry().top() - 8);
        EXPECT_EQ(controlliSottoAvviso(&nav).join(" | ").toStdString(), "");
        // The message gone with the list at its end: no row in sight moves,
        // for a finger may be on its way to one.
        const auto posto = [&] { return ultima->mapTo(lista->viewport(), QPoint(0, 0)).y(); };
        const int prima = posto();
        barra()->nascondi();
        assestaGeometria(&nav);
        EXPECT_EQ(posto(), prima);
        EXPECT_GT(fine(), propria);
        // The list scrolls away from its end: the room goes as the view
        // leaves it, and no row moves but by the scroll.
        const int valore = scorre->value();
        scorre->setValue(valore - 20);
        assestaGeometria(&nav);
        EXPECT_EQ(posto(), prima + 20);
        EXPECT_EQ(scorre->value(), valore - 20);
        scorre->setValue(0);
        assestaGeometria(&nav);
        EXPECT_EQ(fine(), propria);
        // Back at the end the list ends where it does by itself.
        scorre->setValue(scorre->maximum());
        assestaGeometria(&nav);
        EXPECT_EQ(fine(), propria);
        // A message that goes while the list is away from its end leaves
        // the list's own end at once: the room is out of sight.
        scorre->setValue(0);
        barra()->mostra("Comanda inviata.");
        assestaGeometria(&nav);
        EXPECT_GT(fine(), propria);
        barra()->nascondi();
        assestaGeometria(&nav);
        EXPECT_EQ(fine(), propria);
        // The finger's scroll, through the list's scroller: the same.
        scorre->setValue(0);
        barra()->mostra("Comanda inviata.");
        assestaGeometria(&nav);
        scorre->setValue(scorre->maximum());
        barra()->nascondi();
        assestaGeometria(&nav);
        ASSERT_GT(fine(), propria);
        // Scrolled by as much as the room, all of it has gone.
        QScroller* dito = QScroller::scroller(lista->viewport());
        dito->scrollTo(QPointF(0, scorre->value() - (fine() - propria)), 100);
        ASSERT_TRUE(attendi([&] { return dito->state() == QScroller::Inactive; }));
        assestaGeometria(&nav);
        EXPECT_EQ(fine(), propria);
        EXPECT_LE(scorre->value(), scorre->maximum());
        nav.chiudi(pagina);
    }
}

TEST_F(AvvisiTest, OnceTheMessageWentTheRoomLeavesAsTheListScrollsAwayFromItsEndAndNoRowJumps) {
    // Lists reaching the band 80 high at the foot, whose rows each hold a
    // "+": a canvas sized by hand, one sized by a layout, an item view.
    nav.resize(400, 800);
    enum class Tipo { aMano, layout, voci };
    for (const Tipo tipo : {Tipo::aMano, Tipo::layout, Tipo::voci}) {
        SCOPED_TRACE(static_cast<int>(tipo));
        auto* pagina = paginaConFascia();
        QAbstractScrollArea* lista = nullptr;
        QWidget* ultima = nullptr;
        if (tipo == Tipo::voci) {
            auto* voci = new QListWidget(pagina);
            voci->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
            for (int i = 0; i < 20; ++i) {
                auto* voce = new QListWidgetItem(voci);
                voce->setSizeHint(QSize(400, 70));
                ultima = rigaConPiu(nullptr);
                voci->setItemWidget(voce, ultima);
            }
            lista = voci;
        } else {
            auto* area = new QScrollArea(pagina);
            auto* tela = new QWidget;
            auto* colonna = tipo == Tipo::layout ? new QVBoxLayout(tela) : nullptr;
            if (colonna != nullptr) colonna->setContentsMargins(0, 0, 0, 0);
            for (int i = 0; i < 20; ++i) {
                ultima = rigaConPiu(tela);
                if (colonna != nullptr) {
                    colonna->addWidget(ultima);
                } else {
                    ultima->setGeometry(0, 70 * i, 400, 60);
                }
            }
            if (colonna == nullptr) tela->resize(400, 70 * 20 - 10);
            area->setWidgetResizable(colonna != nullptr);
            area->setWidget(tela);
            lista = area;
        }
        lista->setFrameShape(QFrame::NoFrame);
        lista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        lista->setGeometry(0, 0, 400, 720);
        nav.push(pagina);
        assestaGeometria(&nav);
        QScrollBar* scorre = lista->verticalScrollBar();
        const int propria = scorre->maximum();
        const auto posto = [&] { return ultima->mapTo(lista->viewport(), QPoint(0, 0)).y(); };
        // Where the last row lies at the list's own end.
        scorre->setValue(propria);
        assestaGeometria(&nav);
        const int inFondo = posto();
        scorre->setValue(0);

        barra()->mostra("Comanda inviata.");
        assestaGeometria(&nav);
        scorre->setValue(scorre->maximum());
        assestaGeometria(&nav);
        barra()->nascondi();
        assestaGeometria(&nav);
        const int spazio = scorre->maximum() - propria;
        ASSERT_GT(spazio, 20);
        // Up from the end, a little at a time, as far as the room is high:
        // no row moves but by the scroll, and by then the room is all gone.
        const int inizio = scorre->value();
        const int prima = posto();
        for (int su = 10; su <= spazio + 10; su += 10) {
            scorre->setValue(inizio - su);
            assestaGeometria(&nav);
            ASSERT_EQ(scorre->value(), inizio - su);
            ASSERT_EQ(posto(), prima + su);
        }
        EXPECT_EQ(scorre->maximum(), propria);
        // Down again, the list ends at its own last row.
        scorre->setValue(scorre->maximum());
        assestaGeometria(&nav);
        EXPECT_EQ(scorre->value(), propria);
        EXPECT_EQ(posto(), inFondo);
        nav.chiudi(pagina);
    }
}

TEST_F(AvvisiTest, AFingerDraggingAListBackToItsEndAfterTheRoomWentMeetsTheListsOwnEnd) {
    nav.resize(400, 800);
    auto* pagina = paginaConFascia();
    auto* lista = new QScrollArea(pagina);
    lista->setFrameShape(QFrame::NoFrame);
    auto* tela = new QWidget;
    auto* colonna = new QVBoxLayout(tela);
    QWidget* ultima = nullptr;
    for (int i = 0; i < 20; ++i) {
        ultima = rigaConPiu(tela);
        colonna->addWidget(ultima);
    }
    lista->setWidgetResizable(true);
    lista->setWidget(tela);
    lista->setGeometry(0, 0, 400, 720);
    scorrimentoTouch(lista);
    nav.push(pagina);
    assestaGeometria(&nav);
    QScrollBar* scorre = lista->verticalScrollBar();
    const int propria = scorre->maximum();
    // Where the last row lies on the page, the list at its own end.
    const auto posto = [&] { return ultima->mapTo(pagina, QPoint(0, 0)).y(); };
    scorre->setValue(propria);
    assestaGeometria(&nav);
    const int inFondo = posto();

    barra()->mostra("Comanda inviata.");
    assestaGeometria(&nav);
    scorre->setValue(scorre->maximum());
    barra()->nascondi();
    assestaGeometria(&nav);
    const int spazio = scorre->maximum() - propria;
    ASSERT_GT(spazio, 20);

    // One drag: the finger pulls the list down past the room, then pushes it
    // back up beyond the end. Each move is waited for until the list shows it.
    QScroller* dito = QScroller::scroller(lista->viewport());
    qint64 quando = 1000;
    QPointF dove(200, 300);
    dito->handleInput(QScroller::InputPress, dove, quando);
    const auto muovi = [&](int dy) {
        const int valore = scorre->value();
        const int prima = posto();
        quando += 50;
        dove.ry() += dy;
        dito->handleInput(QScroller::InputMove, dove, quando);
        return attendi([&] { return scorre->value() != valore || posto() != prima; });
    };
    // The first steps only tell a drag from a tap.
    dove.ry() += 10;
    dito->handleInput(QScroller::InputMove, dove, quando += 50);
    for (int tirato = 10; tirato < spazio + 20; tirato += 10) ASSERT_TRUE(muovi(10));
    EXPECT_EQ(scorre->maximum(), propria);
    // Back to the end and beyond it, the list's end gives as it does by
    // itself: the rows follow the finger a little, not stop dead.
    for (int spinto = 0; spinto < 60; spinto += 10) ASSERT_TRUE(muovi(-10));
    EXPECT_EQ(scorre->value(), propria);
    EXPECT_LT(posto(), inFondo);
    dito->handleInput(QScroller::InputRelease, dove, quando + 300);
    ASSERT_TRUE(attendi([&] { return dito->state() == QScroller::Inactive; }));
    assestaGeometria(&nav);
    EXPECT_EQ(scorre->value(), propria);
    EXPECT_EQ(posto(), inFondo);
    nav.chiudi(pagina);
}
