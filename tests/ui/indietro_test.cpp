#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <functional>

#include "harness/prova_servizi.h"
#include "screens/accesso/permesso_prompt.h"
#include "screens/cantina/dettaglio_vino.h"
#include "screens/comanda/dialoghi_righe.h"
#include "screens/comanda/telefono.h"
#include "support/test_db.h"
#include "ui/domanda.h"
#include "ui/gesto_indietro.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// One Back everywhere: Escape, the Back key and the mouse's back button
// close every dialog and sheet Escape closes, wherever the pointer is on it,
// and never reach the page below; on a page the mouse's back button goes
// back whatever lies under the pointer. The page under test has a text field
// and a back gesture that only counts.
class IndietroTest : public ProvaServizi {
protected:
    void SetUp() override {
        ProvaServizi::SetUp();
        // Nothing here prints, but no address outside the loopback is left.
        eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET ip = '127.0.0.1'"));
        pagina(new QWidget);
        sotto = new QWidget;
        sotto->setObjectName(QStringLiteral("pagina_sotto"));
        campo = new QLineEdit(QStringLiteral("Trattoria"), sotto);
        campo->setGeometry(40, 200, 300, 48);
        new GestoIndietro(sotto, [this] { ++indietroPagina; });
        nav().push(sotto);
    }

    QPoint centro(QWidget* w) const {
        assestaGeometria(w);
        return w->mapTo(finestra.get(), w->rect().center());
    }

    QPointer<QWidget> sotto;
    QPointer<QLineEdit> campo;
    int indietroPagina = 0;
    quint64 tempo = 1000;
};

TEST_F(IndietroTest, EveryDialogAndSheetEscapeClosesClosesWithEveryBackAndThePageStays) {
    casuale->script({4821});
    await(s().operatori().salva(QStringLiteral("Anna"), true));
    casuale->script({5930});
    const qint64 bruno = await(s().operatori().salva(QStringLiteral("Bruno"), false)).id;
    s().sessione().esci();
    ASSERT_TRUE(attendiFuturo(s().sessione().aggiorna(bruno)));
    PromptPermesso prompt(s().sessione(), s().operatori(), nav(), orologio);
    const qint64 comanda = await(s().repo().apriComanda(2, 2));

    Prodotto vino;
    vino.id = 1000;
    vino.descrizione = QStringLiteral("Amarone");
    vino.prezzoCent = 4500;
    vino.ivaId = 2;
    vino.categoriaId = 7;

    struct Apertura {
        const char* nome;
        std::function<void()> apri;
        bool chiudibile = true;
    };
    const Apertura aperture[] = {
        {"conferma",
         [&] {
             (void)chiediConferma(nav(), {.titolo = "Eliminare?", .testo = {}, .conferma = "Sì"});
         }},
        // The pointer lies over its text field, which has the keys.
        {"voce libera",
         [&] {
             (void)chiediVoceLibera(nav(), [](const QString&, qint64) {
                 return QtFuture::makeReadyFuture(qint64{0});
             });
         }},
        {"permesso", [&] { (void)prompt.permesso(Permesso::chiusura); }},
        {"bottiglia o calice",
         [&] {
             (void)chiediBottigliaOCalice(nav(), ProdottoListino{vino, 900});
         }},
        // The phone's sheet of the order.
        {"foglio ordine",
         [&] { (void)nav().apri(new FoglioConto(s().repo(), comanda, AzioniPannello{}, {})); }},
        // The cellar's wine detail, built as the cellar opens it on a phone.
        {"dettaglio vino",
         [&] {
             auto* dettaglio = new DettaglioVino({s().cantina(), s().listino(), nav(), *pendenti},
                                                 VinoCantina{vino, Vino{}, 11});
             dettaglio->setFixedHeight(nav().height() * 88 / 100);
             auto* foglio = new FoglioInferiore(dettaglio);
             foglio->setImbottitura(0);
             foglio->setFuocoAlCampo(false);
             (void)nav().apri(foglio);
         }},
        // Not dismissible: it stays, and still no page goes back under it.
        {"domanda obbligata",
         [&] {
             (void)chiediDomanda(
                 nav(),
                 {.titolo = "Stampato?", .testo = {}, .si = "Sì", .no = "No", .chiudibile = false});
         },
         false},
    };

    // Over the card (its text field when it has one) and over the veil.
    const auto suCarta = [&](Sovrapposizione* voce) {
        auto* campoVoce = voce->findChild<QLineEdit*>();
        return centro(campoVoce != nullptr && campoVoce->isVisible() ? campoVoce : voce->carta());
    };
    struct Gesto {
        const char* nome;
        std::function<void(Sovrapposizione*)> fai;
    };
    const Gesto gesti[] = {
        {"Escape", [&](Sovrapposizione*) { premi(finestra.get(), Qt::Key_Escape); }},
        {"Back", [&](Sovrapposizione*) { premi(finestra.get(), Qt::Key_Back); }},
        {"pulsante sulla carta",
         [&](Sovrapposizione* voce) { premiIndietro(finestra.get(), suCarta(voce), tempo += 10); }},
        {"pulsante sul velo",
         [&](Sovrapposizione*) { premiIndietro(finestra.get(), QPoint(6, 6), tempo += 10); }},
    };

    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        finestra->resize(misura);
        ASSERT_TRUE(mostra(finestra.get()));
        for (const Apertura& a : aperture) {
            for (const Gesto& g : gesti) {
                SCOPED_TRACE(testing::Message()
                             << misura.width() << " " << a.nome << " " << g.nome);
                a.apri();
                QPointer<Sovrapposizione> voce = qobject_cast<Sovrapposizione*>(nav().inCima());
                ASSERT_NE(voce, nullptr);
                ASSERT_TRUE(mostra(finestra.get()));
                const QString testo = campo->text();
                g.fai(voce);
                eliminaRimandati();
                EXPECT_EQ(voce != nullptr && nav().contiene(voce), !a.chiudibile);
                EXPECT_EQ(indietroPagina, 0);
                EXPECT_EQ(nav().paginaInCima(), sotto.data());
                EXPECT_EQ(campo->text(), testo);
                if (voce != nullptr && nav().contiene(voce)) nav().chiudi(voce);
                eliminaRimandati();
            }
        }
    }
}

// The mouse's back button over a text field of the page: the page goes back
// and the field is left as it was, as over any other part of the page.
TEST_F(IndietroTest, TheMouseBackButtonOverAFieldTakesThePageBack) {
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        ASSERT_TRUE(mostra(finestra.get()));
        campo->setFocus();
        campo->setCursorPosition(3);
        const int prima = indietroPagina;
        premiIndietro(finestra.get(), centro(campo), tempo += 10);
        EXPECT_EQ(indietroPagina, prima + 1);
        EXPECT_EQ(campo->cursorPosition(), 3);
        premiIndietro(finestra.get(), QPoint(600 * misura.width() / 1280, 700), tempo += 10);
        EXPECT_EQ(indietroPagina, prima + 2);
    }
}

}  // namespace
