// Moving an order to another table and merging two tables' orders from the
// order page, with the kitchen's notice printed on loopback doubles.
#include <gtest/gtest.h>

#include "app/rotte_app.h"
#include "comanda/prova_cucina.h"
#include "data/codici.h"
#include "esiti/esiti.h"
#include "harness/schermo.h"
#include "screens/comanda/scegli_tavolo.h"
#include "util/euro.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

constexpr qint64 kAntipasto = 1;  // Cucina
constexpr qint64 kBigoli = 5;     // Cucina
constexpr qint64 kAcqua = 22;     // Bar

class AzioniTavoloTest : public ProvaCucina {
protected:
    GrigliaScelta* griglia() const {
        auto* s = trova<SceltaTavolo>(finestra.get(), "scelta_tavolo");
        return s != nullptr && s->isVisible() ? s->griglia() : nullptr;
    }
    // Taps the move control (`dove`: the panel or the sheet) and then the table.
    void scegliTavolo(QWidget* controllo, qint64 tavoloId) {
        ASSERT_NE(controllo, nullptr);
        clicca(controllo);
        ASSERT_TRUE(attendi([&] {
            return griglia() != nullptr && griglia()->tessera(tavoloId) != nullptr &&
                   griglia()->tessera(tavoloId)->isVisible();
        }));
        clicca(griglia()->tessera(tavoloId));
        eliminaRimandati();
    }
    std::optional<qint64> tavoloDi(qint64 comandaId) {
        return await(repo->caricaComanda(comandaId)).comanda.tavoloId;
    }
    ComandaScreen* paginaInCima() const {
        return qobject_cast<ComandaScreen*>(nav().paginaInCima());
    }
    // Opens the order's page through the application's routes, with the
    // routes' future in `chiusa`; true once its order is on screen.
    bool apriDalleRotte(RotteApp& vere, qint64 comandaId, QFuture<void>& chiusa) {
        chiusa = vere.apriComanda(comandaId);
        if (!mostra(finestra.get())) return false;
        schermo = paginaInCima();
        return schermo != nullptr && attendi([&] { return caricata(); });
    }
    // Waits for the page of that order to replace this one, and takes it.
    bool sostituitaDa(qint64 comandaId) {
        const bool ok = attendi(
            [&] { return paginaInCima() != nullptr && paginaInCima()->comandaId() == comandaId; });
        if (ok) schermo = paginaInCima();
        return ok && attendi([&] { return caricata(); });
    }
};

}  // namespace

TEST_F(AzioniTavoloTest, MovingToAFreeTableOffersTheKitchenANoticeOnlyForSentRows) {
    struct Caso {
        qint64 da;
        qint64 a;
        bool inviate;
        const char* risposta;  // to the notice question, if asked
        bool spente;
        const char* coda;  // after the move's message
    };
    const Caso casi[] = {
        {5, 9, false, nullptr, false, ""},
        {6, 10, true, "No", false, ""},
        {7, 4, true, "Stampa avviso", false, " Avviso stampato."},
        {8, 2, true, "Stampa avviso", true, " Avviso non stampato: non risponde Cucina, Bar."},
    };
    std::size_t fogliCucina = 0;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.da);
        const qint64 id = await(repo->apriComanda(2, c.da));
        const qint64 antipasto = aggiungi(id, kAntipasto, 1);
        const qint64 acqua = aggiungi(id, kAcqua, 1);
        if (c.inviate) {
            inviata(antipasto, "20:05");
            inviata(acqua, "20:05");
        }
        if (c.spente) {
            cucina.ferma();
            bar.ferma();
        }
        apri(id);
        nav().avvisi()->nascondi();
        scegliTavolo(trovaTesto(pannello(), "Sposta"), c.a);
        const QString messaggio =
            QStringLiteral("Conto spostato dal tavolo %1 al tavolo %2.").arg(c.da).arg(c.a);
        if (c.risposta != nullptr) {
            ASSERT_TRUE(attendiDialogo("Avvisare la cucina?"));
            EXPECT_EQ(testoDialogo(), messaggio +
                                          "\n\nAlcuni piatti sono già stati inviati: stampo "
                                          "l'avviso di cambio tavolo su Cucina e Bar?");
            scegli(c.risposta);
        }
        ASSERT_TRUE(attendi([&] { return avviso() == messaggio + c.coda; }));
        EXPECT_EQ(tavoloDi(id), c.a);
        // The order keeps its id: the same page follows it to its new table.
        ASSERT_TRUE(attendi([&] {
            return trova<QLabel>(pannello(), "titolo_conto")->text() ==
                   QStringLiteral("Tavolo %1").arg(c.a);
        }));
        if (QString(c.coda) == " Avviso stampato.") {
            const QStringList avviso = foglio(cucina, fogliCucina++);
            EXPECT_TRUE(avviso.contains("CAMBIO TAVOLO")) << avviso.join('|').toStdString();
            EXPECT_EQ(bar.fogli().size(), 1u);
        }
        EXPECT_EQ(cucina.fogli().size(), fogliCucina);
        nav().chiudi(schermo);
        eliminaRimandati();
    }
}

TEST_F(AzioniTavoloTest, ARefusedOrFailedMoveOrMergeLeavesTheOrdersAsTheyWere) {
    const qint64 id = await(repo->apriComanda(2, 5));
    aggiungi(id, kAntipasto, 1);
    apri(id);

    // Table 9 is taken while the picker still shows it free (written
    // without telling the watches, as another device's write would arrive late).
    clicca(trovaTesto(pannello(), "Sposta"));
    ASSERT_TRUE(attendi([&] { return griglia() != nullptr && griglia()->tessere().size() == 10; }));
    eseguiSql(s().db(),
              QStringLiteral("INSERT INTO comande (uuid, tavolo_id, coperti, "
                             "costo_coperto_cent, stato, aperta_il) VALUES ('altrove', 9, "
                             "0, 0, 'APERTA', '2026-03-14T20:00:00')"));
    clicca(griglia()->tessera(9));
    ASSERT_TRUE(
        attendi([&] { return avviso() == "Il tavolo 9 è occupato: scegli un tavolo libero."; }));
    EXPECT_EQ(nav().avvisi()->tipo(), BarraAvvisi::Tipo::errore);
    EXPECT_EQ(tavoloDi(id), 5);

    // A database failure is logged and said, never dropped.
    eseguiSql(s().db(), QStringLiteral("CREATE TRIGGER guasto_sposta BEFORE UPDATE OF tavolo_id "
                                       "ON comande BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"));
    scegliTavolo(trovaTesto(pannello(), "Sposta"), 10);
    ASSERT_TRUE(attendi([&] { return avviso() == "Il conto non è stato spostato."; }));
    EXPECT_EQ(tavoloDi(id), 5);

    const qint64 altra = await(repo->apriComanda(3, 3));
    aggiungi(altra, kBigoli, 2);
    eseguiSql(s().db(), QStringLiteral("CREATE TRIGGER guasto_unisci BEFORE UPDATE OF comanda_id "
                                       "ON comanda_righe BEGIN SELECT RAISE(ABORT, 'disco pieno'); "
                                       "END"));
    scegliTavolo(trovaTesto(pannello(), "Sposta"), 3);
    ASSERT_TRUE(attendiDialogo("Unire i conti?"));
    scegli("Unisci");
    ASSERT_TRUE(attendi([&] { return avviso() == "I conti non sono stati uniti."; }));
    EXPECT_EQ(stato(id), kAperta);
    EXPECT_EQ(await(repo->caricaComanda(altra)).comanda.coperti, 3);
    EXPECT_EQ(nav().paginaInCima(), schermo);
}

TEST_F(AzioniTavoloTest, MergingReplacesThePageWithTheTargetsAndAnswersTheOpener) {
    esiti::Esiti esiti(s(), nav(), *pendenti);
    RotteApp vere(s(), nav(), permesso(), *pendenti, esiti);
    const qint64 da = await(repo->apriComanda(2, 5));
    await(repo->setCostoCoperto(da, 200));
    aggiungi(da, kAntipasto, 1);
    const qint64 a = await(repo->apriComanda(3, 3));
    aggiungi(a, kBigoli, 2);
    const QString daPagareDa = euro(await(repo->caricaComanda(da)).daPagareCent());
    const QString daPagareA = euro(await(repo->caricaComanda(a)).daPagareCent());

    QFuture<void> opener;
    ASSERT_TRUE(apriDalleRotte(vere, da, opener));
    scegliTavolo(trovaTesto(pannello(), "Sposta"), 3);
    ASSERT_TRUE(attendiDialogo("Unire i conti?"));
    EXPECT_EQ(
        testoDialogo(),
        "Il conto del tavolo 5 (" + daPagareDa + " €) si aggiunge a quello del tavolo 3 (" +
            daPagareA +
            " €). Resta un solo conto sul tavolo 3, con 5 coperti, e il tavolo 5 si "
            "libera.\n\nIl coperto del tavolo 5 passa da 2,00 € a 2,50 €, come sul tavolo 3.");
    salvaSchermata(finestra.get(), "comanda_unisci");

    // "Annulla" merges nothing.
    scegli("Annulla");
    attendiDatabase();
    EXPECT_EQ(stato(da), kAperta);
    EXPECT_EQ(nav().paginaInCima(), schermo);

    scegliTavolo(trovaTesto(pannello(), "Sposta"), 3);
    ASSERT_TRUE(attendiDialogo("Unire i conti?"));
    scegli("Unisci");
    ASSERT_TRUE(sostituitaDa(a));
    EXPECT_EQ(avviso(), "Conti uniti: il tavolo 5 è passato sul tavolo 3.");
    EXPECT_EQ(nav().inCima(), schermo);
    EXPECT_EQ(nav().pagine(), 2);

    // The opener heard its page close, and its check left the merged-away
    // order as the merge left it.
    ASSERT_TRUE(attendiFuturo(opener));
    const ComandaVista vecchia = await(repo->caricaComanda(da));
    EXPECT_EQ(vecchia.comanda.stato, kAnnullata);
    EXPECT_EQ(vecchia.comanda.nota, "Unito al tavolo 3");
    EXPECT_TRUE(vecchia.righe.isEmpty());

    // The target keeps its cover price, with both tables' covers, shown on a fresh page.
    const ComandaVista unita = await(repo->caricaComanda(a));
    EXPECT_EQ(unita.comanda.coperti, 5);
    EXPECT_EQ(unita.comanda.costoCopertoCent, 250);
    EXPECT_EQ(unita.righe.size(), 2);
    ASSERT_TRUE(attendi([&] {
        return trova<QLabel>(pannello(), "titolo_conto")->text() == "Tavolo 3" &&
               trovaTesto(pannello(), "Coperto 5 × 2,50") != nullptr;
    }));
    EXPECT_EQ(schermo->rigaScelta(), std::nullopt);
    EXPECT_FALSE(schermo->occupato());

    // Closed with its rows, the new page cancels nothing.
    nav().chiudi(schermo);
    eliminaRimandati();
    attendiDatabase();
    EXPECT_EQ(stato(a), kAperta);
}

TEST_F(AzioniTavoloTest, MergingFromThePhoneSheetClosesTheSheetAndPrintsTheMergeNotice) {
    telefono();
    const qint64 da = await(repo->apriComanda(0, 6));
    const qint64 antipasto = aggiungi(da, kAntipasto, 1);
    inviata(antipasto, "20:05");
    const qint64 a = await(repo->apriComanda(2, 7));
    aggiungi(a, kAcqua, 1);
    apri(da);
    clicca(trovaTesto(schermo->barra(), "Conto"));
    FoglioConto* foglioConto = schermo->foglio();
    ASSERT_NE(foglioConto, nullptr);
    ASSERT_TRUE(attendi([&] { return foglioConto->pronto(); }));
    scegliTavolo(trova(foglioConto, "Sposta o unisci il tavolo"), 7);

    // No covers on the moving order: no cover note.
    ASSERT_TRUE(attendiDialogo("Unire i conti?"));
    EXPECT_TRUE(testoDialogo().endsWith("e il tavolo 6 si libera."))
        << testoDialogo().toStdString();
    scegli("Unisci");
    ASSERT_TRUE(attendiDialogo("Avvisare la cucina?"));
    EXPECT_EQ(testoDialogo(),
              "Conti uniti: il tavolo 6 è passato sul tavolo 7.\n\nAlcuni piatti sono già stati "
              "inviati: stampo l'avviso di unione tavoli su Cucina?");
    scegli("Stampa avviso");
    ASSERT_TRUE(sostituitaDa(a));
    EXPECT_EQ(rotte.aperte, QStringList{QStringLiteral("sostituisci comanda %1").arg(a)});
    EXPECT_EQ(avviso(), "Conti uniti: il tavolo 6 è passato sul tavolo 7. Avviso stampato.");
    const QStringList avviso = foglio(cucina, 0);
    EXPECT_TRUE(avviso.contains("UNIONE TAVOLI")) << avviso.join('|').toStdString();
    // Nothing is left above the new page: the sheet went with the old one.
    EXPECT_EQ(nav().inCima(), schermo);
    EXPECT_EQ(schermo->foglio(), nullptr);
    EXPECT_EQ(schermo->barra()->riepilogo(), "2 voci + coperto · 1 nuovo");
}

// The target's page comes from the routes like any order page: emptied and
// left, its order is cancelled and its table freed.
TEST_F(AzioniTavoloTest, TheTargetsPageLeftEmptyAfterAMergeCancelsItsOrder) {
    esiti::Esiti esiti(s(), nav(), *pendenti);
    RotteApp vere(s(), nav(), permesso(), *pendenti, esiti);
    const qint64 da = await(repo->apriComanda(0, 8));
    const qint64 primo = aggiungi(da, kAntipasto, 1);
    const qint64 a = await(repo->apriComanda(0, 9));
    const qint64 secondo = aggiungi(a, kAcqua, 1);
    QFuture<void> chiusa;
    ASSERT_TRUE(apriDalleRotte(vere, da, chiusa));
    scegliTavolo(trovaTesto(pannello(), "Sposta"), 9);
    ASSERT_TRUE(attendiDialogo("Unire i conti?"));
    scegli("Unisci");
    ASSERT_TRUE(sostituitaDa(a));
    eliminaRimandati();

    // Every row goes, then the waiter leaves.
    for (const qint64 riga : {primo, secondo}) await(repo->cambiaQuantita(riga, -1));
    ASSERT_TRUE(attendi([&] { return tile(primo) == nullptr && tile(secondo) == nullptr; }));
    premi(finestra.get(), Qt::Key_Escape);
    EXPECT_EQ(nav().pagine(), 1);
    EXPECT_TRUE(attendi([&] { return stato(a) == kAnnullata; }));
}

// The merge empties the order before the kitchen is asked about it: behind
// the question the page, and on a phone its sheet, still show the order as
// it was until the target's page takes over.
TEST_F(AzioniTavoloTest, BehindTheMergesKitchenQuestionThePageKeepsWhatItShowed) {
    struct Caso {
        bool telefono;
        qint64 da;
        qint64 a;
    };
    for (const Caso& caso : {Caso{false, 4, 5}, Caso{true, 6, 7}}) {
        SCOPED_TRACE(caso.telefono ? "telefono" : "tablet");
        if (caso.telefono) telefono();
        const qint64 da = await(repo->apriComanda(0, caso.da));
        const qint64 riga = aggiungi(da, kAntipasto, 1);
        inviata(riga, "20:05");
        const qint64 a = await(repo->apriComanda(0, caso.a));
        aggiungi(a, kAcqua, 1);
        apri(da);
        QWidget* controllo = nullptr;
        PannelloConto* mostrato = nullptr;
        QString riepilogo;
        if (caso.telefono) {
            riepilogo = schermo->barra()->riepilogo();
            clicca(trovaTesto(schermo->barra(), "Conto"));
            ASSERT_NE(schermo->foglio(), nullptr);
            ASSERT_TRUE(attendi([&] { return schermo->foglio()->pronto(); }));
            mostrato = schermo->foglio()->pannello();
            controllo = trova(schermo->foglio(), "Sposta o unisci il tavolo");
        } else {
            mostrato = pannello();
            controllo = trovaTesto(pannello(), "Sposta");
        }
        ASSERT_TRUE(attendi([&] { return tile(riga) != nullptr; }));
        const QString totale = trova<QLabel>(mostrato, "totale")->text();
        scegliTavolo(controllo, caso.a);
        ASSERT_TRUE(attendiDialogo("Unire i conti?"));
        scegli("Unisci");
        ASSERT_TRUE(attendiDialogo("Avvisare la cucina?"));
        // The emptied order has been read and delivered by now.
        ASSERT_TRUE(attendi([&] { return stato(da) == kAnnullata; }));
        attendiDatabase();
        attendiDatabase();
        salvaSchermata(finestra.get(),
                       caso.telefono ? "unione_domanda_400x800" : "unione_domanda_1280x720");
        EXPECT_NE(tile(riga), nullptr);
        QWidget* vuoto = trovaTesto(mostrato, "Tocca un piatto per aggiungerlo.");
        EXPECT_TRUE(vuoto == nullptr || !vuoto->isVisible());
        EXPECT_EQ(trova<QLabel>(mostrato, "totale")->text(), totale);
        if (caso.telefono) {
            EXPECT_EQ(schermo->barra()->riepilogo(), riepilogo);
        }

        scegli("No");
        ASSERT_TRUE(sostituitaDa(a));
        nav().popToFirst();
        eliminaRimandati();
    }
}
