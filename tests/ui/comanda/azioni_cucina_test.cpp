// The order page's kitchen tickets, course calls and pre-bill, printed on
// loopback doubles.
#include <gtest/gtest.h>

#include "comanda/prova_cucina.h"
#include "data/codici.h"
#include "harness/schermo.h"
#include "screens/comanda/pannello_conto.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

constexpr qint64 kAntipasto = 1;  // Cucina
constexpr qint64 kBigoli = 5;     // Cucina
constexpr qint64 kAcqua = 22;     // Bar

class AzioniCucinaTest : public ProvaCucina {
protected:
    QAbstractButton* bottone(const char* nome) const {
        return trova<QAbstractButton>(pannello(), QString::fromLatin1(nome));
    }
};

}  // namespace

TEST_F(AzioniCucinaTest, SendPrintsEachPrintersRowsThenTheReprintPrintsThemAgainMarkingNothing) {
    const qint64 id = await(repo->apriComanda(3, 5));
    const qint64 antipasto = aggiungi(id, kAntipasto, 1);
    const qint64 acqua = aggiungi(id, kAcqua, 1);
    apri(id);
    ASSERT_EQ(bottone("invia")->text(), "Invia in cucina · 2 nuovi");
    clicca(bottone("invia"));
    ASSERT_TRUE(attendi([&] { return avviso() == "Comanda inviata."; }));
    EXPECT_FALSE(schermo->occupato());

    // One ticket each, headed with the order's operator (nobody logged in).
    const QStringList allaCucina = foglio(cucina, 0);
    EXPECT_TRUE(allaCucina.contains("Tavolo 5")) << allaCucina.join('|').toStdString();
    EXPECT_TRUE(allaCucina.contains("20:30 · Mario")) << allaCucina.join('|').toStdString();
    EXPECT_TRUE(foglio(bar, 0).contains("Tavolo 5"));
    EXPECT_TRUE(inviata(id, antipasto));
    EXPECT_TRUE(inviata(id, acqua));
    const QString stampata = *await(repo->caricaComanda(id)).righe[0].riga.stampataIl;

    // Every row sent: the control offers the reprint, which asks first.
    ASSERT_TRUE(attendi([&] { return bottone("reinvia")->isVisible(); }));
    clicca(bottone("reinvia"));
    ASSERT_TRUE(attendiDialogo("Reinviare la comanda in cucina?"));
    EXPECT_EQ(testoDialogo(),
              "Esce di nuovo tutta la comanda (Tavolo 5) con la scritta RISTAMPA, così in cucina "
              "sanno che non sono piatti nuovi.");
    scegli("Annulla");
    attendiDatabase();
    EXPECT_EQ(cucina.fogli().size(), 1u);

    clicca(bottone("reinvia"));
    ASSERT_TRUE(attendiDialogo("Reinviare la comanda in cucina?"));
    scegli("Reinvia");
    ASSERT_TRUE(attendi([&] { return avviso() == "Comanda reinviata in cucina."; }));
    EXPECT_TRUE(foglio(cucina, 1).contains("RISTAMPA"));
    EXPECT_TRUE(foglio(bar, 1).contains("RISTAMPA"));
    // Marks nothing: the rows keep the time they were first sent.
    EXPECT_EQ(*await(repo->caricaComanda(id)).righe[0].riga.stampataIl, stampata);

    // Nothing answers: the reprint names the printers.
    cucina.ferma();
    bar.ferma();
    clicca(bottone("reinvia"));
    ASSERT_TRUE(attendiDialogo("Reinviare la comanda in cucina?"));
    scegli("Reinvia");
    ASSERT_TRUE(attendi([&] { return avviso().startsWith("Non risponde: "); }));
    EXPECT_EQ(avviso(), "Non risponde: Cucina, Bar. Controlla che sia accesa e in rete.");
    EXPECT_FALSE(schermo->occupato());
}

TEST_F(AzioniCucinaTest, AnUnreachablePrinterIsNamedAndItsRowsAreMarkedOnlyWhenTheWaiterSaysSo) {
    const qint64 id = await(repo->apriComanda(3, 5));
    const qint64 antipasto = aggiungi(id, kAntipasto, 1);
    const qint64 acqua = aggiungi(id, kAcqua, 1);
    bar.ferma();
    apri(id);
    clicca(bottone("invia"));
    ASSERT_TRUE(attendiDialogo("Stampante non raggiungibile"));
    EXPECT_EQ(testoDialogo(),
              "Non risponde: Bar.\nControlla che sia accesa e in rete. Vuoi segnare comunque le "
              "righe come inviate?");
    // The reachable printer's rows went; the flag stays up while the question is open.
    EXPECT_TRUE(inviata(id, antipasto));
    EXPECT_FALSE(inviata(id, acqua));
    EXPECT_TRUE(schermo->occupato());
    salvaSchermata(finestra.get(), "comanda_stampante_non_raggiungibile");

    scegli("Riprova dopo");
    EXPECT_FALSE(schermo->occupato());
    attendiDatabase();
    EXPECT_FALSE(inviata(id, acqua));
    ASSERT_TRUE(attendi([&] { return bottone("invia")->text() == "Invia in cucina · 1 nuovo"; }));
    EXPECT_TRUE(bottone("invia")->isEnabled());

    // Asked again: a row added meanwhile is marked with it.
    clicca(bottone("invia"));
    ASSERT_TRUE(attendiDialogo("Stampante non raggiungibile"));
    const qint64 vino = aggiungi(id, kAcqua, 2);
    scegli("Segna inviate");
    ASSERT_TRUE(attendi([&] { return inviata(id, acqua) && !schermo->occupato(); }));
    EXPECT_TRUE(inviata(id, vino));
    EXPECT_NE(avviso(), "Comanda inviata.");
    EXPECT_EQ(cucina.fogli().size(), 1u);
}

TEST_F(AzioniCucinaTest, TheBusyFlagHoldsTheTicketControlsUntilTheJobEndsAndANewPageStartsClear) {
    const qint64 id = await(repo->apriComanda(3, 5));
    aggiungi(id, kAntipasto, 1);
    aggiungi(id, kBigoli, 2);
    apri(id);
    // The database worker is held: the job waits at its first read.
    auto via = fermaDatabase();
    clicca(bottone("invia"));
    ASSERT_TRUE(schermo->occupato());
    EXPECT_EQ(bottone("invia")->text(), "Invio in corso…");
    EXPECT_FALSE(bottone("invia")->isEnabled());
    for (TitoloUscita* t : pannello()->titoli()) EXPECT_FALSE(t->pulsanteMarcia()->isEnabled());
    // What is not a ticket job stays open to the waiter.
    EXPECT_TRUE(trovaTesto(pannello(), "Preconto")->isEnabled());
    EXPECT_TRUE(trovaTesto(pannello(), "Conto")->isEnabled());
    EXPECT_TRUE(trovaTesto(pannello(), "Sposta")->isEnabled());

    // The phone's bar says the same.
    telefono();
    ASSERT_TRUE(attendi([&] { return schermo->barra() != nullptr && schermo->barra()->isVisible(); }));
    EXPECT_EQ(trova<QAbstractButton>(schermo->barra(), "invia")->text(), "Invio…");
    EXPECT_FALSE(trova<QAbstractButton>(schermo->barra(), "invia")->isEnabled());
    finestra->resize(1280, 720);
    QCoreApplication::processEvents();

    // The page closes while the job waits; a page opened anew is not busy.
    nav().chiudi(schermo);
    eliminaRimandati();
    schermo = crea(id);
    nav().push(schermo);
    EXPECT_FALSE(schermo->occupato());
    via->set_value();
    ASSERT_TRUE(attendi([&] { return caricata(); }));
    ASSERT_TRUE(cucina.attendiFogli(1, std::chrono::seconds(5)));
    attendiDatabase();
    ASSERT_TRUE(attendi([&] { return bottone("reinvia")->isVisible(); }));
    // The closed page's job shows nothing.
    EXPECT_NE(avviso(), "Comanda inviata.");
    EXPECT_FALSE(schermo->occupato());
}

TEST_F(AzioniCucinaTest, CourseCallsAskBeforeCallingAgainAndSayWhenNothingPrints) {
    const qint64 id = await(repo->apriComanda(3, 5));
    const qint64 antipasto = aggiungi(id, kAntipasto, 1);
    // A free item prints nowhere.
    const qint64 libera = await(repo->aggiungiVoceLibera(id, QStringLiteral("Fuori menu"), 900, 2));
    inviata(antipasto, "20:10");
    apri(id);
    const auto marcia = [&](int indice) {
        clicca(pannello()->titoli().at(indice)->pulsanteMarcia());
    };

    marcia(0);
    ASSERT_TRUE(attendi([&] { return avviso() == "Marcia della 1ª uscita inviata in cucina."; }));
    EXPECT_TRUE(foglio(cucina, 0).contains("MARCIA 1a USCITA"));
    ASSERT_TRUE(attendi([&] { return pannello()->titoli().at(0)->testoStato() == "In marcia 20:30"; }));

    // Already called: asked first; "Annulla" prints nothing.
    marcia(0);
    ASSERT_TRUE(attendiDialogo("La 1ª uscita è già in marcia"));
    EXPECT_EQ(testoDialogo(), "Rimandare in cucina il foglio MARCIA?");
    scegli("Annulla");
    attendiDatabase();
    EXPECT_EQ(cucina.fogli().size(), 1u);
    marcia(0);
    ASSERT_TRUE(attendiDialogo("La 1ª uscita è già in marcia"));
    scegli("Rimanda");
    ASSERT_TRUE(cucina.attendiFogli(2, std::chrono::seconds(5)));
    // The printer has the sheet before the job ends; a tap meanwhile is ignored.
    ASSERT_TRUE(attendi([&] { return !schermo->occupato(); }));

    // A course none of whose rows goes to a printer: its rows count as sent.
    marcia(1);
    ASSERT_TRUE(attendi([&] { return avviso() == "Nessuna voce della 2ª uscita va a una stampante."; }));
    EXPECT_TRUE(inviata(id, libera));

    // The printer is down: the call did not go.
    cucina.ferma();
    marcia(0);
    ASSERT_TRUE(attendiDialogo("La 1ª uscita è già in marcia"));
    scegli("Rimanda");
    ASSERT_TRUE(attendi([&] { return avviso() == "Marcia non partita: non risponde Cucina."; }));
    EXPECT_FALSE(schermo->occupato());
}

TEST_F(AzioniCucinaTest, ThePreBillNeedsAChosenPrinterThatAnswersBeforeTheOrderChangesState) {
    const qint64 id = await(repo->apriComanda(3, 5));
    aggiungi(id, kAntipasto, 1);
    apri(id);
    struct Caso {
        std::optional<QString> stampante;
        bool ferma;
        const char* avviso;
        const char* stato;
    };
    const Caso casi[] = {
        {std::nullopt, false, "Scegli nelle Impostazioni la stampante del preconto.", "APERTA"},
        {QStringLiteral("7"), false, "Scegli nelle Impostazioni la stampante del preconto.",
         "APERTA"},
        {QStringLiteral("2"), true, "Preconto non stampato: Bar non risponde.", "APERTA"},
        {QStringLiteral("1"), false, "", "PRECONTO"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.avviso);
        nav().avvisi()->nascondi();
        impostaSql(s().db(), QStringLiteral("preconto_stampante"), c.stampante);
        if (c.ferma) bar.ferma();
        clicca(trovaTesto(pannello(), "Preconto"));
        if (*c.avviso != '\0') {
            ASSERT_TRUE(attendi([&] { return avviso() == c.avviso; }));
        } else {
            ASSERT_TRUE(attendi([&] { return stato(id) == c.stato; }));
            EXPECT_TRUE(foglio(cucina, 0).contains("PRECONTO"));
            EXPECT_EQ(avviso(), "");
        }
        attendiDatabase();
        EXPECT_EQ(stato(id), c.stato);
    }
}

// "Comanda inviata." lies over no button: not over the actions of the row
// chosen at the foot of a long order, in the phone's sheet or on the panel.
TEST_F(AzioniCucinaTest, TheSentMessageCoversNoButton) {
    qint64 tavolo = 5;
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        const qint64 id = await(repo->apriComanda(3, tavolo++));
        qint64 ultima = 0;
        for (qint64 p = 1; p <= 8; ++p) ultima = aggiungi(id, p, 1);
        finestra->resize(misura);
        apri(id);
        PannelloConto* p = pannello();
        if (misura.width() < 600) {
            clicca(trovaTesto(schermo->barra(), "Conto"));
            ASSERT_TRUE(
                attendi([&] { return schermo->foglio() != nullptr && ferma(tile(ultima)); }));
            p = schermo->foglio()->pannello();
        }
        ASSERT_TRUE(attendi([&] { return ferma(tile(ultima)); }));
        tocca(ultima);
        ASSERT_TRUE(attendi([&] { return tile(ultima)->scelta() && ferma(tile(ultima)); }));
        mostraInArea(p->elenco(), tile(ultima)->strumenti(), 0, 0);
        clicca(trova<QAbstractButton>(p, "invia"));
        ASSERT_TRUE(attendi([&] { return avviso() == "Comanda inviata."; }));
        ASSERT_TRUE(tile(ultima)->scelta());
        EXPECT_TRUE(controlliSottoAvviso(finestra.get()).isEmpty());
        salvaSchermata(finestra.get(),
                       misura.width() < 600 ? "comanda_inviata_telefono" : "comanda_inviata");
        nav().avvisi()->nascondi();
        if (schermo->foglio() != nullptr) schermo->foglio()->chiudi();
        nav().chiudi(schermo);
        eliminaRimandati();
    }
}
