// What became of a kept document, as the cashier meets it in the program's
// own window: a sale settles it on the printer first, its pages close back
// to the room, and the sale's own message says it. The archive's detail that
// shows the kept document says it too. Printers are the doubles on loopback.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <chrono>

#include "app/tavolex_zelto_app.h"
#include "conto/fatture_prova.h"
#include "data/codici.h"
#include "data/conto_in_verifica.h"
#include "data/operatori_repo.h"
#include "doubles/custom_double.h"
#include "doubles/epson_double.h"
#include "doubles/loopback.h"
#include "esiti/emissione.h"
#include "esiti/esiti.h"
#include "harness/prova_servizi.h"
#include "screens/comanda/comanda_screen.h"
#include "screens/conto/conto_screen.h"
#include "screens/documenti/dettaglio.h"
#include "screens/documenti/documenti_screen.h"
#include "screens/documenti/elenco_documenti.h"
#include "screens/shell/shell.h"
#include "support/test_db.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::esiti;
using namespace tavolex::ui;
using namespace tavolex::test;
using namespace std::chrono_literals;

namespace {

class EsitoTenuteTest : public ProvaServizi {
protected:
    void configura(ServiziConfig& config) override {
        config.servizioVies = QStringLiteral("http://127.0.0.1:9/vies");
        // Short limits: a silent printer costs a fraction of a second.
        config.tempiStampaFiscale.epson = {300ms, 500ms, 400ms};
        config.tempiStampaFiscale.custom = {300ms, 500ms, 500ms, 400ms, 5ms};
    }
    void SetUp() override {
        ProvaServizi::SetUp();
        // Nothing may print anywhere but on loopback.
        eseguiSql(s().db(), "UPDATE stampanti SET ip = '127.0.0.1'");
        custom.impostaZ(41);
        custom.impostaDocumento(6);
        custom.impostaFattura(9);
        epson.impostaZ(41);
        epson.impostaDocumento(20);
        epson.impostaFattura(9);
        casuale->script({2581});
        const OperatoreSalvato anna = await(s().operatori().salva(QStringLiteral("Anna"), true));
        ASSERT_TRUE(attendiFuturo(s().sessione().carica()));
        accedi(anna);
        app = finestraProgramma({1280, 800});
    }

    // The fiscal printer of that make on its double; `acceso` false: nothing
    // answers at its address.
    void stampante(bool suEpson, bool acceso) {
        puntaRt(s(), suEpson, !acceso ? portaChiusa() : (suEpson ? epson.porta() : custom.porta()));
    }

    // An order with free rows whose covers cost nothing; no table: the counter's.
    qint64 ordine(const QList<std::pair<QString, qint64>>& righe,
                  std::optional<qint64> tavolo = std::nullopt) {
        const qint64 id = await(s().repo().apriComanda(0, tavolo));
        for (const auto& [descrizione, cent] : righe)
            await(s().repo().aggiungiVoceLibera(id, descrizione, cent, 1));
        eseguiSql(s().db(),
                  QStringLiteral("UPDATE comande SET costo_coperto_cent = 0 WHERE id = ?"), {id});
        return id;
    }
    NuovoDocumento fatturaA(qint64 comandaId, const QString& cliente, qint64 cent) {
        return fatturaPer(s(), comandaId, cliente, cent);
    }
    QList<Documento> documentiDi(qint64 comandaId) { return documentiDelConto(s(), comandaId); }
    // The title and text of the dialog on top, a question's or a message's.
    QString titoloInCima() { return testoInCima({"conferma_titolo", "titolo_dialogo"}); }
    QString testoInCima() { return testoInCima({"conferma_testo", "testo_dialogo"}); }
    QString testoInCima(std::initializer_list<const char*> nomi) {
        auto* d = qobject_cast<Sovrapposizione*>(nav().inCima());
        for (const char* nome : nomi)
            if (auto* l = d != nullptr ? trova<QLabel>(d, QString::fromLatin1(nome)) : nullptr)
                return l->accessibleName().isEmpty() ? l->text() : l->accessibleName();
        return {};
    }
    // Every text the dialog on top shows, in order.
    QString tuttoInCima() {
        QStringList testi;
        if (auto* d = qobject_cast<Sovrapposizione*>(nav().inCima()))
            for (const QLabel* l : d->findChildren<QLabel*>())
                if (l->isVisible())
                    testi << (l->accessibleName().isEmpty() ? l->text() : l->accessibleName());
        return testi.join('\n');
    }

    // Rossi's invoice of 22,50 at table 2 (or `cent` at `tavolo`), its
    // closing carried out (`uscita`) or not and its reply lost, "Non è
    // uscita: riprova" with the printer then off; made again for Bianchi,
    // not issued either. The printer on again, no dialog left: the order,
    // Rossi's invoice kept.
    qint64 fatturaTenuta(bool suEpson, bool uscita, qint64 tavolo = 2, qint64 cent = 2250) {
        stampante(suEpson, true);
        if (suEpson)
            epson.iniettaSu(QStringLiteral("108701"), {uscita ? EpsonDouble::Guasto::chiudi
                                                              : EpsonDouble::Guasto::chiudiInerte});
        else
            custom.iniettaSu(
                QStringLiteral("71043R"),
                {uscita ? CustomDouble::Guasto::chiudi : CustomDouble::Guasto::chiudiInerte});
        if (!suEpson) custom.simulaStato();
        const qint64 comanda = ordine({{"Menù degustazione", cent}}, tavolo);
        Emissione& emissione = app->esiti().emissione();
        const auto rossi = emissione.emetti(nullptr, fatturaA(comanda, "Rossi Srl", cent));
        EXPECT_TRUE(attendi([&] { return titoloInCima() == kUscitaFattura; }, 10000));
        stampante(suEpson, false);
        clicca(trovaTesto(nav().inCima(), kNonUscitaRiprova));
        EXPECT_TRUE(attendiFuturo(rossi, 10000));
        const auto bianchi = emissione.emetti(nullptr, fatturaA(comanda, "Bianchi Spa", cent));
        EXPECT_TRUE(attendiFuturo(bianchi, 10000));
        EXPECT_TRUE(documentoTenuto(documentiDi(comanda).value(0)));
        stampante(suEpson, true);
        EXPECT_TRUE(attendi([&] { return soloCornice(); }));
        nav().avvisi()->nascondi();
        return comanda;
    }

    // The order's page opened as the room or "Banco" opens it, then "Conto":
    // the bill's page, its action ready.
    void apriConto(qint64 comandaId, ContoScreen*& conto) {
        (void)app->rotte().apriComanda(comandaId);
        ComandaScreen* pagina = nullptr;
        ASSERT_TRUE(attendi([&] {
            pagina = qobject_cast<ComandaScreen*>(nav().paginaInCima());
            return pagina != nullptr && visibile(trovaTesto(pagina, QStringLiteral("Conto")));
        }));
        clicca(trovaTesto(pagina, QStringLiteral("Conto")));
        ASSERT_TRUE(attendi([&] {
            conto = qobject_cast<ContoScreen*>(nav().paginaInCima());
            return conto != nullptr && conto->calcolo().has_value() &&
                   conto->calcolo()->azione.abilitato;
        }));
    }
    // The bill's action in cash: both pages close back to the frame.
    void vendi(qint64 comandaId) {
        ContoScreen* conto = nullptr;
        ASSERT_NO_FATAL_FAILURE(apriConto(comandaId, conto));
        nav().avvisi()->nascondi();
        clicca(trova<QAbstractButton>(conto, QStringLiteral("azione")));
        ASSERT_TRUE(attendi([&] { return soloCornice(); }, 10000))
            << titoloInCima().toStdString() << " / " << avviso().toStdString();
    }
    static bool visibile(const QWidget* w) { return w != nullptr && w->isVisible(); }
    // The window saved at a tablet's and a phone's size as `nome`, each once
    // the page on top has taken that size's layout; the message shown stays.
    void aDueMisure(const QString& nome) {
        const QString messaggio = avviso();
        for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
            app->resize(misura);
            const bool tablet = misura.width() > 600;
            // The bill's page over the frame has a layout of its own.
            auto* conto = qobject_cast<ContoScreen*>(nav().paginaInCima());
            EXPECT_TRUE(attendi([&] {
                return conto != nullptr
                           ? trova(conto, tablet ? "conto_tablet" : "conto_telefono") != nullptr
                           : app->shell()->tablet() == tablet;
            }));
            attendiDatabase();
            assestaGeometria(app);
            EXPECT_EQ(avviso(), messaggio);
            salvaSchermata(app, nome + QStringLiteral("_%1").arg(misura.width()));
        }
    }
    QString avviso() const {
        return nav().avvisi()->isVisible() ? nav().avvisi()->testo() : QString();
    }
    // Only the frame is left: no page, no dialog.
    bool soloCornice() const { return nav().voci() == 1; }

    TavolexZeltoApp* app = nullptr;
    CustomDouble custom;
    EpsonDouble epson;
};

// Each act that settles table 2's kept invoice — another table's sale, a
// counter sale, the bill's own issue — says in its own message, the pages
// closed and the room shown, what became of it: recorded (by number where
// the counters give it) or not printed, with the table, customer, amount and
// what the table still owes.
enum class Chi { altroTavolo, banco, ilSuoConto };
struct Caso {
    const char* nome;
    bool epson;
    bool uscita;
    Chi chi;
};

class OgniVendita : public EsitoTenuteTest, public ::testing::WithParamInterface<Caso> {};

TEST_P(OgniVendita, SaysWhatBecameOfTheKeptInvoiceItSettled) {
    const Caso caso = GetParam();
    const qint64 comanda = fatturaTenuta(caso.epson, caso.uscita);
    ASSERT_FALSE(HasFailure());
    const qint64 rossi = documentiDi(comanda).value(0).id;
    const qint64 vendita = caso.chi == Chi::ilSuoConto ? comanda
                           : caso.chi == Chi::banco    ? ordine({{"Caffè", 120}})
                                                       : ordine({{"Caffè", 120}}, 3);
    vendi(vendita);
    ASSERT_FALSE(HasFailure());
    // The room is what shows under the message.
    EXPECT_EQ(app->shell()->sezione(), Sezione::sala);
    const QList<Documento> docs = documentiDi(comanda);
    QString atteso;
    if (caso.uscita) {
        ASSERT_EQ(docs.size(), 1);
        EXPECT_EQ(docs[0].id, rossi);
        EXPECT_EQ(docs[0].statoFiscale, kStampato);
        // The Epson's counter gives the invoice's number; the Custom's
        // proves the invoice without it.
        EXPECT_EQ(docs[0].rtNumeroDoc,
                  caso.epson ? std::optional<qint64>(epson.chiusi().front().fattura.value_or(-1))
                             : std::nullopt);
        const QString n =
            docs[0].rtNumeroDoc ? QStringLiteral(" n. %1").arg(*docs[0].rtNumeroDoc) : QString();
        atteso = QStringLiteral(
                     "La fattura%1 di Rossi Srl del tavolo 2 (22,50 €) è uscita: "
                     "l'ho registrata; il tavolo è chiuso.")
                     .arg(n);
        EXPECT_EQ(await(s().conto().residuo(comanda)).vista.comanda.stato, kChiusa);
    } else if (caso.chi == Chi::ilSuoConto) {
        // The bill's own receipt paid the table.
        atteso = QStringLiteral("La fattura di Rossi Srl del tavolo 2 (22,50 €) non è uscita.");
    } else {
        atteso = QStringLiteral(
            "La fattura di Rossi Srl del tavolo 2 (22,50 €) non è uscita: "
            "il conto del tavolo 2 va ancora emesso (22,50 €).");
        EXPECT_EQ(await(s().conto().residuo(comanda)).totaleCent(), 2250);
    }
    const QString messaggio = avviso();
    EXPECT_TRUE(messaggio.startsWith(QStringLiteral("Scontrino n. "))) << messaggio.toStdString();
    EXPECT_TRUE(messaggio.endsWith(atteso)) << messaggio.toStdString();
    // Told once.
    EXPECT_EQ(messaggio.count(QStringLiteral("Rossi Srl")), 1) << messaggio.toStdString();
    EXPECT_TRUE(custom.violazioni().isEmpty());
    EXPECT_TRUE(epson.violazioni().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Vendite, OgniVendita,
    ::testing::Values(Caso{"AnotherTablesReceiptRecordsItOnTheCustom", false, true,
                           Chi::altroTavolo},
                      Caso{"AnotherTablesReceiptRecordsItOnTheEpson", true, true, Chi::altroTavolo},
                      Caso{"ACounterSaleRecordsItWithItsNumber", true, true, Chi::banco},
                      Caso{"ACounterSaleLetsItGo", false, false, Chi::banco},
                      Caso{"ItsOwnBillLetsItGo", true, false, Chi::ilSuoConto}),
    [](const auto& info) { return std::string(info.param.nome); });

// The archive's detail showing table 2's kept invoice, while a counter sale
// settles it: the detail says what became of it, then and there.
class DettaglioTenuta : public EsitoTenuteTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DettaglioTenuta, SaysWhatACounterSaleMadeOfIt) {
    const bool uscita = GetParam();
    const qint64 comanda = fatturaTenuta(false, uscita);
    ASSERT_FALSE(HasFailure());
    const qint64 rossi = documentiDi(comanda).value(0).id;
    clicca(trovaTesto(app->shell(), QStringLiteral("Documenti")));
    DocumentiScreen* archivio = nullptr;
    ASSERT_TRUE(attendi([&] {
        archivio = app->shell()->findChild<DocumentiScreen*>();
        return archivio != nullptr && archivio->isVisible() &&
               archivio->elencoDocumenti() != nullptr &&
               archivio->elencoDocumenti()->riga(rossi) != nullptr;
    }));
    clicca(archivio->elencoDocumenti()->riga(rossi));
    ASSERT_TRUE(attendi([&] {
        return archivio->dettaglio() != nullptr && archivio->dettaglio()->vista().has_value();
    }));

    vendi(ordine({{"Caffè", 120}}));
    ASSERT_FALSE(HasFailure());

    const QString atteso = uscita
                               ? QStringLiteral(
                                     "La fattura di Rossi Srl del tavolo 2 (22,50 €) è uscita: "
                                     "l'ho registrata; il tavolo è chiuso.")
                               : QStringLiteral(
                                     "La fattura di Rossi Srl del tavolo 2 (22,50 €) non è uscita: "
                                     "il conto del tavolo 2 va ancora emesso (22,50 €).");
    QLabel* nota = nullptr;
    ASSERT_TRUE(attendi([&] {
        nota = archivio->dettaglio() != nullptr
                   ? trova<QLabel>(archivio->dettaglio(), QStringLiteral("accaduto"))
                   : nullptr;
        return visibile(nota) && nota->text() == atteso;
    })) << (nota != nullptr ? nota->text().toStdString() : std::string("no note"));
    // Recorded, it is the document shown; given way, the detail follows
    // Bianchi's invoice still to issue.
    if (uscita)
        EXPECT_EQ(archivio->dettaglio()->documentoId(), rossi);
    else
        EXPECT_EQ(archivio->dettaglio()->vista()->documento.statoFiscale, kErrore);
    aDueMisure(uscita ? QStringLiteral("tenuta_archivio_registrata")
                      : QStringLiteral("tenuta_archivio_lasciata"));
}

INSTANTIATE_TEST_SUITE_P(Esiti, DettaglioTenuta, ::testing::Values(true, false),
                         [](const auto& info) {
                             return std::string(info.param ? "Recorded" : "GivenWay");
                         });

// Table 2's receipt of 12,00 whose closing the printer refused, its reply
// lost, then "Sì, è uscito" while the printer could not be read: recorded on
// that word, the table closed. Table 3's sale through its bill page finds
// the body still open and overrules the answer: its own message says that
// table 2's receipt did not print and what the table owes again.
TEST_F(EsitoTenuteTest, TheNextSaleSaysWhichTableAnOverruledYesReopened) {
    stampante(false, true);
    custom.simulaStato();
    custom.iniettaSu(QStringLiteral("3013"), {CustomDouble::Guasto::err, "ERR05"});
    const qint64 tavolo2 = ordine({{"Pizza", 1200}}, 2);
    const ModalitaPagamento contanti =
        await(s().db().run([this](Conn& c) { return s().conto().modalita(c).first(); }));
    const auto scontrino = app->esiti().emissione().emetti(
        nullptr,
        {.comandaId = tavolo2, .pagamenti = {{contanti, 1200, 0}}, .tipo = kCommerciale});
    ASSERT_TRUE(attendi([&] { return titoloInCima() == kUscito; }, 10000)) << titoloInCima().toStdString();
    ASSERT_TRUE(custom.attendiFine());
    custom.togliGuasti();
    custom.iniettaSu(QStringLiteral("1104"), {CustomDouble::Guasto::err, "ERR05"});
    clicca(trovaTesto(nav().inCima(), kSiUscito));
    ASSERT_TRUE(attendiFuturo(scontrino, 10000));
    custom.togliGuasti();
    ASSERT_EQ(await(s().conto().residuo(tavolo2)).vista.comanda.stato, kChiusa);
    ASSERT_TRUE(attendi([&] { return soloCornice(); }));

    vendi(ordine({{"Caffè", 120}}, 3));
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(app->shell()->sezione(), Sezione::sala);
    const QString messaggio = avviso();
    EXPECT_TRUE(messaggio.startsWith(QStringLiteral("Scontrino n. "))) << messaggio.toStdString();
    EXPECT_TRUE(messaggio.endsWith(QStringLiteral(
        ", tavolo libero. Lo scontrino del tavolo 2 (12,00 €) non è uscito: il conto del "
        "tavolo 2 va ancora emesso (12,00 €).")))
        << messaggio.toStdString();
    EXPECT_EQ(messaggio.count(QStringLiteral("tavolo 2")), 2) << messaggio.toStdString();
    const Residuo resta = await(s().conto().residuo(tavolo2));
    EXPECT_EQ(resta.vista.comanda.stato, kAperta);
    EXPECT_EQ(resta.totaleCent(), 1200);
    aDueMisure(QStringLiteral("tenuta_smentita"));
    EXPECT_TRUE(custom.violazioni().isEmpty());
}

// Table 2's bill of 22,50 in two shares: share 1's receipt of 11,25 never
// printed, its reply lost, "Non è uscito: riprova" with the printer off, then
// share 2's made, not issued either: share 1's is kept. The bill's page, the
// printer on again, counts it and offers the other 11,25.
TEST_F(EsitoTenuteTest, AKeptShareThatNeverPrintedIsSettledByTheBill) {
    stampante(false, true);
    custom.simulaStato();
    custom.iniettaSu(QStringLiteral("3013"), {CustomDouble::Guasto::chiudiInerte});
    const qint64 comanda = ordine({{"Menù degustazione", 2250}}, 2);
    const ModalitaPagamento contanti =
        await(s().db().run([this](Conn& c) { return s().conto().modalita(c).first(); }));
    const NuovoDocumento quota{.comandaId = comanda,
                               .quota = QStringLiteral("1/2"),
                               .pagamenti = {{contanti, 1125, 0}},
                               .importoQuota = 1125,
                               .tipo = kCommerciale};
    Emissione& emissione = app->esiti().emissione();
    const auto prima = emissione.emetti(nullptr, quota);
    ASSERT_TRUE(attendi([&] { return titoloInCima() == kUscito; }, 10000));
    stampante(false, false);
    clicca(trovaTesto(nav().inCima(), kNonUscito));
    ASSERT_TRUE(attendiFuturo(prima, 10000));
    NuovoDocumento seconda = quota;
    seconda.quota = QStringLiteral("2/2");
    const auto dopo = emissione.emetti(nullptr, seconda);
    ASSERT_TRUE(attendiFuturo(dopo, 10000));
    ASSERT_TRUE(documentoTenuto(documentiDi(comanda).value(0)));
    stampante(false, true);
    ASSERT_TRUE(attendi([&] { return soloCornice(); }));
    nav().avvisi()->nascondi();

    ContoScreen* conto = nullptr;
    ASSERT_NO_FATAL_FAILURE(apriConto(comanda, conto));
    EXPECT_EQ(conto->calcolo()->daPagare, 1125);
    nav().avvisi()->nascondi();
    clicca(trova<QAbstractButton>(conto, QStringLiteral("azione")));
    // The bill's receipt prints what was left; share 1 gave way, so the
    // page stays on what the table still owes, and says why, once.
    ASSERT_TRUE(attendi([&] { return !avviso().isEmpty(); }, 10000));
    const QString messaggio = avviso();
    EXPECT_TRUE(messaggio.startsWith(QStringLiteral("Scontrino n. ")));
    EXPECT_TRUE(messaggio.endsWith(QStringLiteral(
        " emesso · da pagare ancora 11,25 €. Lo scontrino della quota 1/2 del tavolo 2 "
        "(11,25 €) non è uscito.")))
        << messaggio.toStdString();
    EXPECT_EQ(messaggio.count(QStringLiteral("quota 1/2")), 1);
    EXPECT_EQ(nav().paginaInCima(), conto);
    EXPECT_EQ(titoloInCima(), QString());
    ASSERT_TRUE(attendi([&] { return conto->calcolo() && conto->calcolo()->daPagare == 1125; }));
    // Nothing is in verification any more: the banner has gone.
    auto* banner = trova(conto, "banner");
    EXPECT_TRUE(banner == nullptr || !banner->isVisible());
    const QList<Documento> docs = documentiDi(comanda);
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(docs[0].statoFiscale, kStampato);
    EXPECT_EQ(await(s().conto().residuo(comanda)).totaleCent(), 1125);
    aDueMisure(QStringLiteral("tenuta_quota"));
    EXPECT_TRUE(custom.violazioni().isEmpty());
}

// The day close meets table 7's kept invoice, which never printed: the
// confirmation names it, the close lets it go and tells what the table still
// owes before its final message, and the table stays open owing it.
TEST_F(EsitoTenuteTest, TheDayCloseLetsAKeptInvoiceGoAndTheTableStillOwesIt) {
    const qint64 comanda = fatturaTenuta(false, false, 7, 3800);
    ASSERT_FALSE(HasFailure());
    const QString rossi = QStringLiteral("la fattura di Rossi Srl del tavolo 7 (38,00 €)");
    clicca(trovaTesto(app->shell(), QStringLiteral("Analisi")));
    QAbstractButton* esegui = nullptr;
    ASSERT_TRUE(attendi([&] {
        esegui = trova<QAbstractButton>(app->shell(), QStringLiteral("esegui_chiusura"));
        return visibile(esegui) && esegui->isEnabled();
    }));
    esegui->click();
    ASSERT_TRUE(attendi([&] { return titoloInCima() == QStringLiteral("Chiusura giornaliera"); }));
    EXPECT_TRUE(tuttoInCima().contains(
        QStringLiteral("controllo sulla stampante 1 documento rimasto in sospeso, ") + rossi +
        QStringLiteral(": se è uscito lo registro in questa chiusura, altrimenti il suo conto va "
                       "ancora emesso.")))
        << tuttoInCima().toStdString();
    salvaSchermata(app, QStringLiteral("tenuta_conferma_chiusura"));
    clicca(trovaTesto(nav().inCima(), QStringLiteral("Esegui chiusura Z")));

    ASSERT_TRUE(attendi([&] { return titoloInCima() == kRegistrataAltrove; }, 15000))
        << titoloInCima().toStdString() << " / " << testoInCima().toStdString();
    EXPECT_EQ(testoInCima(), QStringLiteral("La fattura di Rossi Srl del tavolo 7 (38,00 €) non è "
                                            "uscita: il conto del tavolo 7 va ancora emesso "
                                            "(38,00 €)."));
    salvaSchermata(app, QStringLiteral("tenuta_chiusura_lasciata"));
    clicca(trovaTesto(nav().inCima(), QStringLiteral("OK")));
    ASSERT_TRUE(attendi([&] { return titoloInCima() == QStringLiteral("Chiusura n. 42 eseguita"); },
                        15000))
        << titoloInCima().toStdString() << " / " << testoInCima().toStdString();
    clicca(trovaTesto(nav().inCima(), QStringLiteral("OK")));
    ASSERT_TRUE(attendi([&] { return soloCornice(); }));

    const Residuo resta = await(s().conto().residuo(comanda));
    EXPECT_EQ(resta.vista.comanda.stato, kAperta);
    EXPECT_EQ(resta.totaleCent(), 3800);
    EXPECT_TRUE(documentiDi(comanda).size() == 1 && !documentoTenuto(documentiDi(comanda)[0]));
    EXPECT_TRUE(custom.violazioni().isEmpty());
}

}  // namespace
