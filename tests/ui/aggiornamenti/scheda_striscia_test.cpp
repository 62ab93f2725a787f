/*
 * Exercises the settings page's update card and the update strip against a real update service,
 * whose feed and installer come from a double on the loopback address. The fixture opens the page,
 * presses the search button and reads back the labels or the snack bar, so the assertions run on
 * what a user would see. Service and card share one test clock, which is why moving it changes the
 * texts for the last check. Tests that use the service call crea() first, because servizi()
 * dereferences the pointer that crea() fills.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTcpServer>
#include <functional>

#include "aggiornamenti/prova_aggiornamenti.h"
#include "screens/aggiornamenti/aggiornamento_screen.h"
#include "screens/aggiornamenti/scheda_aggiornamenti.h"
#include "screens/aggiornamenti/striscia_aggiornamento.h"
#include "screens/impostazioni/impostazioni_screen.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Calls back when the watched widget is enabled or disabled.
class Osservatore : public QObject {
public:
    // The observer keeps a plain pointer and its destructor uses it again, so the watched widget
    // must outlive the observer.
    Osservatore(QWidget* osservato, std::function<void()> cambiato)
        : _osservato(osservato), _cambiato(std::move(cambiato)) {
        _osservato->installEventFilter(this);
    }
    ~Osservatore() override { _osservato->removeEventFilter(this); }

protected:
    // Qt sends EnabledChange after the state has changed, so the callback can read the new state
    // from isEnabled(). Returning false lets the event go on to the widget.
    bool eventFilter(QObject*, QEvent* evento) override {
        if (evento->type() == QEvent::EnabledChange) _cambiato();
        return false;
    }

private:
    QWidget* _osservato;
    std::function<void()> _cambiato;
};

class SchedaStriscia : public ProvaAggiornamenti {
protected:
    void SetUp() override {
        ProvaAggiornamenti::SetUp();
        pagina(new QWidget);
        ASSERT_TRUE(mostra(finestra.get()));
    }

    // The settings page with its update card, as the routes build it.
    SchedaAggiornamenti* apriScheda() {
        ServiziImpostazioni si{s().conto(), s().stampaFiscale(), s().stampaCucina(), orologio,
                               s().repo(),  s().operatori(),     s().sessione(),     nav()};
        // Filling this optional is what makes the page build the card; the test without the
        // service leaves it empty and finds none.
        si.aggiornamento.emplace(servizi());
        auto* pagina = new ImpostazioniScreen(std::move(si));
        nav().push(pagina);
        disponi();
        return pagina->findChild<SchedaAggiornamenti*>();
    }

    // A missing label and a hidden one give the same "<assente>", so tests need not know which way
    // the card leaves a value out.
    QString valore(QWidget* dove, const char* nome) {
        auto* l = trova<QLabel>(dove, QString::fromUtf8(nome));
        return l != nullptr && l->isVisible() ? l->text() : QStringLiteral("<assente>");
    }

    // Checks the feed from the card and answers the snack bar's text.
    QString cerca(SchedaAggiornamenti* scheda) {
        QAbstractButton* cerca = tasto(scheda, "Cerca aggiornamenti");
        // Read when the button changes: a refused connection can end the
        // check before the click returns.
        int volteSpento = 0;
        // The callback runs when the button goes off and again when it comes back on; the early
        // return leaves only the first to be counted.
        Osservatore spento(cerca, [&] {
            if (cerca->isEnabled()) return;
            EXPECT_TRUE(scheda->inControllo());
            ++volteSpento;
        });
        clicca(cerca);
        // The fixture sets the three time limits of a check to 3 s each; even added together they
        // make 9 s, inside this 10 s wait.
        EXPECT_TRUE(attendi([&] { return !scheda->inControllo(); }, 10000));
        EXPECT_EQ(volteSpento, 1);
        EXPECT_TRUE(cerca->isEnabled());
        disponi();
        return nav().avvisi()->testo();
    }
};

TEST_F(SchedaStriscia, TheCardChecksTheFeedWithAndWithoutANewerVersion) {
    // With no cached entry the service knows no version and no past check, hence "mai" and no
    // "Aggiorna" button.
    crea();
    SchedaAggiornamenti* scheda = apriScheda();
    ASSERT_NE(scheda, nullptr);
    EXPECT_NE(trovaTesto(scheda, "Versione installata"), nullptr);
    EXPECT_EQ(valore(scheda, "versione_installata"), "1.0.13");
    EXPECT_EQ(valore(scheda, "ultimo_controllo"), "mai");
    EXPECT_EQ(valore(scheda, "versione_disponibile"), "<assente>");
    EXPECT_EQ(tasto(scheda, "Aggiorna"), nullptr);

    // Build 17 equals the installed one, so nothing is offered, yet the check succeeded and its
    // time is recorded.
    feedDouble.rispondiFeed(voce(17));
    EXPECT_EQ(cerca(scheda), "Hai già l'ultima versione.");
    EXPECT_EQ(valore(scheda, "ultimo_controllo"), "oggi 20:30");
    EXPECT_EQ(valore(scheda, "versione_disponibile"), "<assente>");
    EXPECT_EQ(tasto(scheda, "Aggiorna"), nullptr);

    // A new day and hour make the second check's time distinct from the first's 20:30.
    orologio->set(QDateTime(QDate(2026, 3, 15), QTime(9, 5)));
    feedDouble.rispondiFeed(voce(18));
    EXPECT_EQ(cerca(scheda), "È disponibile la versione 1.0.14.");
    EXPECT_EQ(valore(scheda, "ultimo_controllo"), "oggi 09:05");
    EXPECT_EQ(valore(scheda, "versione_disponibile"), "1.0.14");
    EXPECT_NE(trovaTesto(scheda, "•  Conti più veloci"), nullptr);
    ASSERT_NE(tasto(scheda, "Aggiorna"), nullptr);
    for (auto [w, h] : {std::pair(1280, 720), std::pair(400, 800)}) {
        finestra->resize(w, h);
        // The condition is never true, so this just gives the resized window 30 ms to settle
        // before the screenshot.
        attendi([] { return false; }, 30);
        salvaSchermata(finestra.get(), QStringLiteral("aggiornamenti_scheda_%1x%2").arg(w).arg(h));
        EXPECT_TRUE(bersagliPiccoli(scheda).isEmpty());
    }
    finestra->resize(1280, 720);

    // Another day: the last check shows its date.
    orologio->set(QDateTime(QDate(2026, 3, 16), QTime(8, 0)));
    servizio->novitaViste();
    // The check itself still dates from 15 March 09:05; only the clock has moved to the 16th, so
    // "oggi" gives way to the full date.
    EXPECT_EQ(valore(scheda, "ultimo_controllo"), "15/03/2026 09:05");

    clicca(tasto(scheda, "Aggiorna"));
    auto* pagina = qobject_cast<AggiornamentoScreen*>(nav().paginaInCima());
    ASSERT_NE(pagina, nullptr);
    EXPECT_FALSE(pagina->obbligatorio());
}

TEST_F(SchedaStriscia, AFailedCheckNamesTheServerAndKeepsTheCard) {
    // Listening without a port number lets the system pick a free one. Closing the server then
    // leaves an address where nothing listens, so the connection is refused.
    QTcpServer chiuso;
    ASSERT_TRUE(chiuso.listen(QHostAddress::LocalHost));
    const QString server = QStringLiteral("http://127.0.0.1:%1").arg(chiuso.serverPort());
    chiuso.close();
    crea(voce(18), server);
    SchedaAggiornamenti* scheda = apriScheda();
    EXPECT_EQ(cerca(scheda), "127.0.0.1 non risponde: riprova più tardi.");
    // The failed check records no time and does not discard build 18, which came from the cache.
    EXPECT_EQ(valore(scheda, "ultimo_controllo"), "mai");
    EXPECT_EQ(valore(scheda, "versione_disponibile"), "1.0.14");
}

TEST_F(SchedaStriscia, WithoutTheServiceTheSectionHasNoCard) {
    // The optional update services stay empty, and crea() is not called, so servizi() could not be
    // used in this test.
    ServiziImpostazioni si{s().conto(), s().stampaFiscale(), s().stampaCucina(), orologio,
                           s().repo(),  s().operatori(),     s().sessione(),     nav()};
    auto* pagina = new ImpostazioniScreen(std::move(si));
    nav().push(pagina);
    EXPECT_EQ(pagina->findChild<SchedaAggiornamenti*>(), nullptr);
    auto* striscia = new StrisciaAggiornamento(std::nullopt, nav(), pagina);
    EXPECT_TRUE(striscia->isHidden());
}

TEST_F(SchedaStriscia, TheBannerFollowsThePhaseAndOnlyOpensThePage) {
    crea(voce(17));
    auto* contenitore = new QWidget;
    auto* striscia = new StrisciaAggiornamento(servizi(), nav(), contenitore);
    // The container has no layout to size the strip, so the test gives it a size itself.
    striscia->resize(520, 100);
    nav().push(contenitore);
    disponi();
    EXPECT_TRUE(striscia->isHidden());

    // A newer version known from the feed.
    feedDouble.rispondiFeed(voce(18));
    // The check is started on the service and not from a screen, so the strip can only learn of it
    // from the service.
    ASSERT_TRUE(attendiFuturo(servizio->controlla()));
    disponi();
    EXPECT_FALSE(striscia->isHidden());
    EXPECT_EQ(striscia->titolo(), "È disponibile TAVOLEX Zelto 1.0.14");
    EXPECT_NE(trovaTesto(striscia, "Puoi aggiornare quando vuoi: l'app continua a funzionare."),
              nullptr);
    EXPECT_NE(trovaTesto(striscia, "Vedi novità"), nullptr);

    // The size matches the 1000 bytes that voce() announces by default.
    feedDouble.serviInstallatore({.dimensione = 1000});
    ASSERT_TRUE(attendiFuturo(servizio->scarica(), 10000));
    ASSERT_EQ(servizio->fase(), FaseAggiornamento::pronta);
    disponi();
    EXPECT_EQ(striscia->titolo(), "TAVOLEX Zelto 1.0.14 è pronta da installare");
    ASSERT_NE(trovaTesto(striscia, "Installa"), nullptr);
    clicca(trovaTesto(striscia, "Installa"));
    auto* pagina = qobject_cast<AggiornamentoScreen*>(nav().paginaInCima());
    ASSERT_NE(pagina, nullptr);
    EXPECT_EQ(pagina->vista(), AggiornamentoScreen::Vista::pronta);
    // Events run once more before the recorder is read, so an installation queued by the click
    // would show up in the list.
    QCoreApplication::processEvents();
    EXPECT_TRUE(azioni->installati().isEmpty());
}

}  // namespace
