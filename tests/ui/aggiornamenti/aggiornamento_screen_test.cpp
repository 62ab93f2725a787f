/*
 * Exercises the update page from the offer to the start of the installer, with a local double
 * serving the feed and the file. Each test creates the service with a feed entry, sets how the
 * installer is served, opens the page and clicks its buttons, then compares the view, the texts
 * and the service's phase. The page follows the service through offer, copy and download, ready or
 * error, and every start passes through a permission request that the fixture records. Views
 * change asynchronously, so the tests wait for a view before they look at its buttons.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>

#include "aggiornamenti/prova_aggiornamenti.h"
#include "screens/aggiornamenti/aggiornamento_screen.h"
#include "ui/barra_avvisi.h"
#include "ui/barra_progresso.h"
#include "ui/navigatore.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;
using Vista = AggiornamentoScreen::Vista;

namespace {

class PaginaAggiornamento : public ProvaAggiornamenti {
protected:
    void SetUp() override {
        ProvaAggiornamenti::SetUp();
        // A blank page lies at the bottom, so pagine() is 1 when the update page is closed and 2
        // while it is open.
        pagina(new QWidget);
        ASSERT_TRUE(mostra(finestra.get()));
    }

    AggiornamentoScreen* apri(bool obbligatorio) {
        // The mode comes from this argument and not from the feed entry, so a test can open the
        // compulsory page on an optional offer.
        auto* p = new AggiornamentoScreen(servizi(), nav(), obbligatorio);
        nav().push(p);
        disponi();
        return p;
    }

    // The labels of the shown buttons of the page, in order.
    QStringList tasti(QWidget* pagina) {
        QStringList out;
        for (auto* b : pagina->findChildren<QAbstractButton*>()) {
            // Visibility is judged relative to the page, so the result does not depend on the
            // window around it. Buttons without text, such as those with just an icon, are left
            // out.
            if (b->isVisibleTo(pagina) && !b->text().isEmpty()) out << b->text();
        }
        return out;
    }

    // Waits for the view, then lets it lay itself out so its buttons show.
    bool inVista(AggiornamentoScreen* p, Vista v) {
        // Waits up to ten seconds, since a download may come before the view. On a timeout it
        // returns false and leaves the page in whatever view it has.
        const bool arrivata = attendi([&] { return p->vista() == v; }, 10000);
        disponi();
        return arrivata;
    }

    void schermate(const QString& nome) {
        finestra->resize(1280, 720);
        // The condition never holds, so this is a pause of 30 ms that keeps events running and
        // lets the new size be laid out before the picture.
        attendi([] { return false; }, 30);
        salvaSchermata(finestra.get(), nome + QStringLiteral("_1280x720"));
        finestra->resize(400, 800);
        attendi([] { return false; }, 30);
        salvaSchermata(finestra.get(), nome + QStringLiteral("_400x800"));
        // Small targets are looked for while the window is still at the phone's size, the tighter
        // of the two.
        EXPECT_TRUE(bersagliPiccoli(nav().paginaInCima()).isEmpty()) << nome.toStdString();
        finestra->resize(1280, 720);
    }
};

// Both modes go through every phase of a real download from the double; a
// download notice moves the bar and the amount only.
class OgniFase : public PaginaAggiornamento, public ::testing::WithParamInterface<bool> {};

TEST_P(OgniFase, OfferCopyDownloadReadyAndInstall) {
    const bool obbligatorio = GetParam();
    const QString modo =
        obbligatorio ? QStringLiteral("obbligatorio") : QStringLiteral("facoltativo");
    // This is 3145728 bytes, which the page must show as "3 MB".
    const qint64 dimensione = 3 * 1048576;
    // With 18 as third argument the offered build is also the minimum allowed, which makes the
    // update compulsory; with 0 it stays optional.
    crea(voce(18, dimensione, obbligatorio ? 18 : 0));
    ASSERT_EQ(servizio->obbligatorio(), obbligatorio);
    // In pieces of 32 KB the file takes 96 pieces, one every 20 ms, so about two seconds: long
    // enough to look at the page halfway.
    feedDouble.serviInstallatore({.dimensione = dimensione,
                                  .pezzo = 32 * 1024,
                                  .intervallo = std::chrono::milliseconds(20)});
    AggiornamentoScreen* p = apri(obbligatorio);

    ASSERT_EQ(p->vista(), Vista::offerta);
    if (obbligatorio) {
        EXPECT_NE(trovaTesto(p, "Serve l'aggiornamento"), nullptr);
        EXPECT_NE(trovaTesto(p,
                             "Questa versione ha un problema che va corretto: per continuare "
                             "aggiorna alla 1.0.14."),
                  nullptr);
        EXPECT_EQ(trovaTesto(p, "Aggiornamento"), nullptr);
        // The whole list is compared here, because the compulsory page may offer no further way
        // out.
        EXPECT_EQ(tasti(p), (QStringList{"Chiusura giornaliera", "Aggiorna"}));
    } else {
        EXPECT_NE(trovaTesto(p, "TAVOLEX Zelto 1.0.14"), nullptr);
        EXPECT_NE(trovaTesto(p, "Dalla 1.0.13 · 3 MB · pubblicata il 05/03/2026"), nullptr);
        EXPECT_NE(trovaTesto(p, "Aggiornamento"), nullptr);
        // Only the last two are compared, as the optional page may have other labelled buttons
        // before them.
        EXPECT_EQ(tasti(p).mid(tasti(p).size() - 2), (QStringList{"Più tardi", "Aggiorna"}));
    }
    EXPECT_NE(trovaTesto(p, "•  Conti più veloci"), nullptr);
    EXPECT_NE(trovaTesto(p, "•  Stampa corretta"), nullptr);
    EXPECT_NE(trovaTesto(p, "Prima di installare salvo una copia dei dati."), nullptr);
    // The count arrives later than the page. Until then it has no value, which is different from a
    // count of zero.
    ASSERT_TRUE(attendi([&] { return p->contiAperti().has_value(); }));
    EXPECT_EQ(*p->contiAperti(), 0);
    EXPECT_FALSE(trova(p, "avviso_conti")->isVisible());
    schermate(QStringLiteral("aggiornamento_") + modo + QStringLiteral("_offerta"));

    // The copy is held back so that its view stays still while it is checked; without this it
    // could be over before the first look.
    trattieniCopia();
    clicca(tasto(p, "Aggiorna"));
    ASSERT_TRUE(inVista(p, Vista::scarica));
    EXPECT_EQ(permessiChiesti, QList<Permesso>{Permesso::gestione});
    EXPECT_EQ(doveChiesto, &nav());
    EXPECT_NE(trovaTesto(p, "Salvo una copia dei dati"), nullptr);
    EXPECT_NE(trovaTesto(p, "Puoi continuare a lavorare: ti avviso quando è pronta."), nullptr);
    EXPECT_EQ(trovaTesto(p, "✓ Copia dei dati salvata"), nullptr);
    // No value at all, rather than zero: during the copy there is no amount to measure progress
    // against.
    EXPECT_FALSE(trova<BarraProgresso>(p, "barra_progresso")->valore().has_value());
    ASSERT_NE(tasto(p, "Annulla"), nullptr);
    // The button is there during the copy but cannot be pressed; it comes alive once the download
    // starts.
    EXPECT_FALSE(tasto(p, "Annulla")->isEnabled());
    EXPECT_EQ(trovaTesto(p, "Continua a lavorare") != nullptr, !obbligatorio);
    schermate(QStringLiteral("aggiornamento_") + modo + QStringLiteral("_copia"));

    // Read while the copy's view is still up, so the two builds expected later are exactly the
    // download's and the ready state's.
    const int primaDelDownload = p->costruzioni();
    rilasciaCopia();
    ASSERT_TRUE(attendi([&] { return trovaTesto(p, "Scarico la versione 1.0.14") != nullptr; }));
    disponi();
    ASSERT_NE(tasto(p, "Annulla"), nullptr);
    EXPECT_NE(trovaTesto(p, "✓ Copia dei dati salvata"), nullptr);
    EXPECT_TRUE(tasto(p, "Annulla")->isEnabled());
    // The pointer becomes null if the label is destroyed, so it also reveals a page that rebuilds
    // itself during the download instead of updating the label in place.
    QPointer<QLabel> ricevuti = trova<QLabel>(p, "ricevuti");
    ASSERT_FALSE(ricevuti.isNull());
    // One of the three megabytes is 32 pieces of 96, so about two thirds of the download is still
    // to come when the page is examined.
    ASSERT_TRUE(attendi([&] { return servizio->ricevuti() >= 1048576; }, 10000));
    // Delivers the notices already queued, so the label and the bar have caught up with the
    // service.
    QCoreApplication::processEvents();
    // Still the download's view: the installer comes slowly enough.
    ASSERT_FALSE(ricevuti.isNull());
    ASSERT_EQ(p->vista(), Vista::scarica);
    // The amount received depends on timing, so only the fixed end of the text is compared.
    EXPECT_TRUE(ricevuti->text().endsWith(" di 3 MB")) << ricevuti->text().toStdString();
    auto* barra = trova<BarraProgresso>(p, "barra_progresso");
    ASSERT_NE(barra, nullptr);
    // A bar without a value counts as 0.0 here and fails the check.
    EXPECT_GT(barra->valore().value_or(0.0), 0.0);
    schermate(QStringLiteral("aggiornamento_") + modo + QStringLiteral("_scarica"));

    ASSERT_TRUE(inVista(p, Vista::pronta));
    // One view for the copy, one for the download, one for the ready state,
    // however many chunks came.
    EXPECT_EQ(p->costruzioni(), primaDelDownload + 2);
    EXPECT_NE(trovaTesto(p, "Pronta da installare"), nullptr);
    EXPECT_NE(trovaTesto(p, "File controllato: arriva da 127.0.0.1 ed è integro."), nullptr);
    EXPECT_NE(trovaTesto(p, "✓ Impronta del file corretta"), nullptr);
    EXPECT_NE(trovaTesto(p, "L'app si chiude, si aggiorna e si riapre da sola."), nullptr);
    EXPECT_EQ(
        tasti(p).mid(tasti(p).size() - 2),
        (QStringList{obbligatorio ? "Chiusura giornaliera" : "Più tardi", "Installa adesso"}));
    schermate(QStringLiteral("aggiornamento_") + modo + QStringLiteral("_pronta"));

    clicca(tasto(p, "Installa adesso"));
    ASSERT_TRUE(attendi([&] { return !azioni->installati().isEmpty(); }));
    EXPECT_TRUE(azioni->installati().first().endsWith("TavolexZelto_Setup_1.0.14.exe"));
}

INSTANTIATE_TEST_SUITE_P(Modi, OgniFase, ::testing::Values(false, true), [](const auto& info) {
    return info.param ? "Obbligatorio" : "Facoltativo";
});

TEST_F(PaginaAggiornamento, CancelDuringTheDownloadBringsBackTheOffer) {
    // With pieces of 16 KB this makes 512 of them, over ten seconds in all, so the click on
    // "Annulla" falls well inside the download.
    const qint64 dimensione = 8 * 1048576;
    crea(voce(18, dimensione));
    feedDouble.serviInstallatore({.dimensione = dimensione,
                                  .pezzo = 16 * 1024,
                                  .intervallo = std::chrono::milliseconds(20)});
    AggiornamentoScreen* p = apri(false);
    clicca(tasto(p, "Aggiorna"));
    // Waiting for the first bytes makes sure that the copy is over, since "Annulla" is disabled
    // until then.
    ASSERT_TRUE(attendi([&] { return servizio->ricevuti() > 0; }, 10000));
    disponi();
    ASSERT_NE(tasto(p, "Annulla"), nullptr);
    clicca(tasto(p, "Annulla"));
    ASSERT_TRUE(inVista(p, Vista::offerta));
    EXPECT_EQ(servizio->fase(), FaseAggiornamento::disponibile);
    // Cancelling is the user's choice and must not be reported as a failure.
    EXPECT_EQ(servizio->errore(), std::nullopt);
    EXPECT_NE(tasto(p, "Aggiorna"), nullptr);
}

TEST_F(PaginaAggiornamento, FailuresShowTheErrorViewAndRiprovaAsksAgain) {
    QJsonObject v = voce(18, 1000);
    // The entry declares the hash of a 999-byte installer while 1000 bytes are served. The
    // download therefore completes and only the check of the file fails.
    v["sha256"] = AggiornamentiDouble::sha256Installatore(999);
    crea(v);
    feedDouble.serviInstallatore({.dimensione = 1000});
    AggiornamentoScreen* p = apri(false);
    clicca(tasto(p, "Aggiorna"));
    ASSERT_TRUE(inVista(p, Vista::errore));
    EXPECT_NE(trovaTesto(p, "Aggiornamento non riuscito"), nullptr);
    EXPECT_NE(trovaTesto(p, "Il file scaricato non è integro: non lo installo. Riprova."), nullptr);
    EXPECT_NE(trovaTesto(p, "Non è cambiato nulla: TAVOLEX Zelto resta alla versione 1.0.13."),
              nullptr);
    EXPECT_EQ(tasti(p).mid(tasti(p).size() - 2), (QStringList{"Più tardi", "Riprova"}));
    schermate(QStringLiteral("aggiornamento_facoltativo_errore"));

    // A failed copy: "Riprova" starts again from the permission.
    azioni->copiaFallisce(true);
    disponi();
    // The page shows the error view both before and after the retry, so the view alone proves
    // nothing. Two more builds do: one for the copy and one for the new error.
    const int costruzioni = p->costruzioni();
    clicca(tasto(p, "Riprova"));
    ASSERT_TRUE(attendi(
        [&] { return p->costruzioni() >= costruzioni + 2 && p->vista() == Vista::errore; }, 10000));
    EXPECT_EQ(permessiChiesti, (QList<Permesso>{Permesso::gestione, Permesso::gestione}));
    EXPECT_NE(trovaTesto(p,
                         "Non riesco a salvare la copia dei dati: non aggiorno. Controlla lo "
                         "spazio libero e riprova."),
              nullptr);
}

TEST_F(PaginaAggiornamento, TheMandatoryErrorViewAndAFailedInstallerStart) {
    crea(voce(18, 1000, 18));
    feedDouble.serviInstallatore({.dimensione = 1000});
    AggiornamentoScreen* p = apri(true);
    clicca(tasto(p, "Aggiorna"));
    ASSERT_TRUE(inVista(p, Vista::pronta));
    disponi();
    // Set once the file is ready, so the copy and the download succeed and only the start of the
    // installer fails.
    azioni->installaFallisce(true);
    clicca(tasto(p, "Installa adesso"));
    ASSERT_TRUE(inVista(p, Vista::errore));
    EXPECT_NE(trovaTesto(p,
                         "Non riesco ad avviare l'installazione: riprova, o scarica la versione "
                         "nuova da 127.0.0.1."),
              nullptr);
    EXPECT_EQ(tasti(p), (QStringList{"Chiusura giornaliera", "Riprova"}));
    schermate(QStringLiteral("aggiornamento_obbligatorio_errore"));
}

TEST_F(PaginaAggiornamento, ARefusedPermissionLeavesEverythingAsItWas) {
    crea(voce(18));
    concedi = false;
    AggiornamentoScreen* p = apri(true);
    clicca(tasto(p, "Aggiorna"));
    disponi();
    clicca(tasto(p, "Chiusura giornaliera"));
    // The database work and the queued events are let through first; a copy or a day close started
    // in spite of the refusal would show up before the checks below.
    attendiDatabase();
    QCoreApplication::processEvents();
    EXPECT_EQ(permessiChiesti, (QList<Permesso>{Permesso::gestione, Permesso::chiusura}));
    EXPECT_EQ(servizio->fase(), FaseAggiornamento::disponibile);
    EXPECT_EQ(azioni->copie(), 0);
    EXPECT_EQ(chiusureAperte, 0);
    EXPECT_EQ(p->vista(), Vista::offerta);
    // Still the first build: the refusals did not even redraw the offer.
    EXPECT_EQ(p->costruzioni(), 1);
    EXPECT_EQ(nav().paginaInCima(), p);
    EXPECT_EQ(nav().avvisi()->testo(), QString());
}

TEST_F(PaginaAggiornamento, TheMandatoryPageHasNoWayOutButTheDayClose) {
    crea(voce(18, 1000, 18));
    AggiornamentoScreen* p = apri(true);
    // Escape is delivered through the focus, so the page needs it for the key press to mean
    // anything.
    p->setFocus();
    premi(finestra.get(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(nav().paginaInCima(), p);

    clicca(tasto(p, "Chiusura giornaliera"));
    ASSERT_TRUE(attendi([&] { return chiusureAperte == 1; }));
    EXPECT_EQ(permessiChiesti, QList<Permesso>{Permesso::chiusura});
    EXPECT_EQ(doveChiesto, &nav());
    EXPECT_NE(nav().paginaInCima(), p);
    EXPECT_NE(trovaTesto(nav().paginaInCima(), "Chiusura finta"), nullptr);
}

TEST_F(PaginaAggiornamento, TheOptionalPageClosesWithItsBackAndPiuTardi) {
    crea(voce(18));
    AggiornamentoScreen* p = apri(false);
    p->setFocus();
    premi(finestra.get(), Qt::Key_Escape);
    ASSERT_TRUE(attendi([&] { return nav().pagine() == 1; }));

    // The future stays open as long as the page does and finishes when "Più tardi" closes it. The
    // function chooses the mode itself, so the test asks the page which one it got.
    QFuture<void> aperta = apriAggiornamento(nav(), servizi());
    ASSERT_EQ(nav().pagine(), 2);
    disponi();
    p = qobject_cast<AggiornamentoScreen*>(nav().paginaInCima());
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->obbligatorio());
    clicca(tasto(p, "Più tardi"));
    ASSERT_TRUE(attendiFuturo(aperta));
    EXPECT_EQ(nav().pagine(), 1);
}

TEST_F(PaginaAggiornamento, WithoutAnOnlineVersionItSaysSo) {
    // Without an entry the feed has nothing to offer and the page opens on its closing message
    // instead of an offer.
    crea();
    AggiornamentoScreen* p = apri(false);
    EXPECT_EQ(p->vista(), Vista::ultima);
    EXPECT_NE(trovaTesto(p, "Hai già l'ultima versione."), nullptr);
    schermate(QStringLiteral("aggiornamento_ultima"));
}

// Counted once per page: later bills do not change the notice.
TEST_F(PaginaAggiornamento, TheOpenBillsNoticeCountsTablesAndCounterBillsOnce) {
    crea(voce(18));
    ZeltoRepo& repo = s().repo();
    await(repo.apriComanda(2, 1));
    {
        AggiornamentoScreen* p = apri(false);
        ASSERT_TRUE(attendi([&] { return p->contiAperti() == 1; }));
        EXPECT_NE(trovaTesto(p,
                             "1 conto aperto: resta salvato e lo ritrovi dopo "
                             "l'aggiornamento."),
                  nullptr);
        // A counter bill with one line joins the table's bill, making two. The open page must keep
        // saying 1, while the page opened afterwards says 2.
        const qint64 banco = await(repo.apriComanda(0));
        await(repo.aggiungiVoceLibera(banco, "Caffè", 120, 0));
        // Gives a recount, if one were started, the time to reach the page before the count is
        // read again.
        attendiDatabase();
        QCoreApplication::processEvents();
        EXPECT_EQ(p->contiAperti(), 1);
        nav().pop();
    }
    AggiornamentoScreen* p = apri(false);
    ASSERT_TRUE(attendi([&] { return p->contiAperti() == 2; }));
    EXPECT_NE(trovaTesto(p, "2 conti aperti: restano salvati e li ritrovi dopo l'aggiornamento."),
              nullptr);
    schermate(QStringLiteral("aggiornamento_conti_aperti"));
}

}  // namespace
