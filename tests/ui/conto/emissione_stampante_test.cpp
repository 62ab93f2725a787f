// The bill page's issue through the real fiscal service, against the
// printer doubles on loopback.
#include <gtest/gtest.h>

#include <QLabel>
#include <chrono>

#include "conto/conto_fixture.h"
#include "conto/fatture_prova.h"
#include "doubles/custom_double.h"
#include "doubles/epson_double.h"
#include "doubles/loopback.h"
#include "esiti/emissione.h"
#include "ui/barra_avvisi.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::esiti;
using namespace tavolex::ui;
using namespace tavolex::test;
using namespace std::chrono_literals;

namespace {

class EmissioneStampanteTest : public ContoFixture {
protected:
    void configura(ServiziConfig& config) override {
        ContoFixture::configura(config);
        // Short limits: a silent printer costs a fraction of a second.
        config.tempiStampaFiscale.epson = {300ms, 500ms, 400ms};
        config.tempiStampaFiscale.custom = {300ms, 500ms, 500ms, 400ms, 5ms};
    }
    void SetUp() override {
        ContoFixture::SetUp();
        // Nothing may print anywhere but on loopback.
        eseguiSql(s().db(), "UPDATE stampanti SET ip = '127.0.0.1'");
        await(s().conto().salvaRt(QStringLiteral("127.0.0.1"), QStringLiteral("CUSTOM"),
                                  custom.porta()));
        custom.impostaZ(41);
        custom.impostaDocumento(6);
        epson.impostaZ(41);
        epson.impostaDocumento(20);
        StampaFiscale* stampa = &s().stampaFiscale();
        emissione = std::make_unique<Emissione>(
            ServiziEmissione{s().conto(), [stampa](qint64 id) { return stampa->emetti(id); },
                             s().sessione(), nav(), *pendenti});
    }

    Documento unico(qint64 comandaId) {
        TavolexDb* db = &s().db();
        const QList<Documento> docs = await(db->run([db, comandaId](Conn& c) {
            const Documenti& d = db->documenti();
            return d.select().where(d.comandaId.equals(comandaId)).get(c);
        }));
        EXPECT_EQ(docs.size(), 1);
        return docs.value(0);
    }
    // The table's bill printed by the double, then left as a program
    // stopped during the print leaves it: its order open, its receipt in
    // error and not numbered.
    void stampatoEInterrotto(qint64 tavolo) {
        apri(tavolo);
        clicca(azione());
        ASSERT_TRUE(attendiFuturo(chiusa, 10000));
        ASSERT_EQ(custom.documento(), 7);
        eseguiSql(s().db(), "UPDATE comande SET stato = 'APERTA', chiusa_il = NULL WHERE id = ?",
                  {tavolo});
        eseguiSql(s().db(),
                  "UPDATE documenti SET stato_fiscale = 'ERRORE', rt_errore = ?, "
                  "rt_numero_doc = NULL, rt_numero_z = NULL WHERE id = ?",
                  {kStampaInterrotta, unico(tavolo).id});
    }
    // A counter bill of 1.20 whose print a stopped program never sent: its order.
    qint64 bancoInterrotto() {
        const qint64 banco = ordine(0, {{"Caffè", 120}});
        TavolexDb* db = &s().db();
        const ModalitaPagamento contanti = await(db->run([db](Conn& c) {
            const ModalitaPagamentoTable& m = db->modalitaPagamento();
            return m.select().where(m.id.equals(1)).getSingle(c);
        }));
        const qint64 mai = await(s().conto().creaDocumento(
            {.comandaId = banco, .pagamenti = {{contanti, 120, 0}}, .tipo = "COMMERCIALE"}));
        await(s().conto().segnaErrore(mai, kStampaInterrotta));
        return banco;
    }
    QString titoloInCima() {
        auto* d = qobject_cast<Sovrapposizione*>(nav().inCima());
        auto* l = d != nullptr ? trova<QLabel>(d, "conferma_titolo") : nullptr;
        return l != nullptr ? l->text() : QString();
    }
    QString testoInCima() {
        auto* d = qobject_cast<Sovrapposizione*>(nav().inCima());
        auto* l = d != nullptr ? trova<QLabel>(d, "conferma_testo") : nullptr;
        return l != nullptr ? l->text() : QString();
    }

    // The fiscal printer of that make, on its double; `acceso` false: off,
    // nothing answering at its address.
    void stampante(bool suEpson, bool acceso) {
        puntaRt(s(), suEpson, !acceso ? portaChiusa() : (suEpson ? epson.porta() : custom.porta()));
    }
    NuovoDocumento fatturaA(qint64 comandaId, const QString& cliente, qint64 cent) {
        return fatturaPer(s(), comandaId, cliente, cent);
    }
    QList<Documento> documentiDi(qint64 comandaId) { return documentiDelConto(s(), comandaId); }
    std::vector<DocumentoChiuso> chiusi(bool suEpson) const {
        return suEpson ? epson.chiusi() : custom.chiusi();
    }

    // Rossi's invoice of 22,50 at table 2: its closing carried out
    // (`uscita`) or not and its reply lost; "Non è uscita: riprova" with the
    // printer then off. Made again for Bianchi with the printer still off;
    // then the printer on. Both attempts end as "Chiudi" leaves them. The
    // order, with Rossi's invoice kept and Bianchi's not issued.
    qint64 fatturaTenuta(bool suEpson, bool uscita) {
        stampante(suEpson, true);
        if (suEpson) {
            epson.impostaFattura(9);
            epson.iniettaSu(QStringLiteral("108701"), {uscita ? EpsonDouble::Guasto::chiudi
                                                              : EpsonDouble::Guasto::chiudiInerte});
        } else {
            custom.simulaStato();
            custom.impostaFattura(9);
            custom.iniettaSu(
                QStringLiteral("71043R"),
                {uscita ? CustomDouble::Guasto::chiudi : CustomDouble::Guasto::chiudiInerte});
        }
        const qint64 comanda = ordineAlTavolo(0, {{"Menù degustazione", 2250}}, 2);
        const auto rossi = emissione->emetti(nullptr, fatturaA(comanda, "Rossi Srl", 2250));
        EXPECT_TRUE(attendi([&] { return titoloInCima() == kUscitaFattura; }, 10000));
        stampante(suEpson, false);
        clicca(trovaTesto(nav().inCima(), kNonUscitaRiprova));
        EXPECT_TRUE(attendiFuturo(rossi, 10000));
        EXPECT_EQ(rossi.result(), std::nullopt);
        EXPECT_EQ(chiusi(suEpson).size(), uscita ? 1u : 0u);

        const auto bianchi = emissione->emetti(nullptr, fatturaA(comanda, "Bianchi Spa", 2250));
        EXPECT_TRUE(attendiFuturo(bianchi, 10000));
        EXPECT_EQ(bianchi.result(), std::nullopt);
        const QList<Documento> docs = documentiDi(comanda);
        EXPECT_EQ(docs.size(), 2);
        EXPECT_TRUE(documentoTenuto(docs.value(0)));
        EXPECT_EQ(docs.value(1).statoFiscale, kErrore);
        stampante(suEpson, true);
        return comanda;
    }

    // The bill of that order shows Rossi's invoice being checked, never
    // paid, and its issue settles it on the printer first: printed, it is
    // that sale's print and the order closes; not printed, it gives way and
    // the bill's receipt prints. One document stands for the sale.
    void ilContoSaldaLaTenuta(bool suEpson, bool uscita) {
        const qint64 comanda = fatturaTenuta(suEpson, uscita);
        ASSERT_FALSE(HasFailure());
        const qint64 rossi = documentiDi(comanda).value(0).id;
        apri(comanda);
        EXPECT_EQ(calcolo().daPagare, 2250);
        EXPECT_EQ(calcolo().azione.tipo, conto::TipoAzione::emetti);
        EXPECT_TRUE(attendi([&] { return !trova(schermo, "banner")->accessibleName().isEmpty(); }));
        EXPECT_EQ(trova(schermo, "banner")->accessibleName(),
                  "La fattura intestata a Rossi Srl da 22,50 € è in verifica sulla stampante "
                  "fiscale: può essere già uscita. Emettendo il conto la verifico prima: se è "
                  "uscita la registro, altrimenti emetto quello che resta da pagare.");
        EXPECT_TRUE(trova(schermo, "banner")->isVisible());
        QWidget* pagato = trovaTesto(schermo, "Tutto pagato.");
        EXPECT_TRUE(pagato == nullptr || !pagato->isVisible());
        if (!suEpson && uscita)
            for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
                finestra->resize(misura);
                ASSERT_TRUE(attendi([&] { return schermo->calcolo().has_value(); }));
                QCoreApplication::processEvents();
                salvaSchermata(finestra.get(), misura.width() < 600
                                                   ? QStringLiteral("conto_in_verifica_telefono")
                                                   : QStringLiteral("conto_in_verifica"));
            }
        finestra->resize(1280, 720);
        ASSERT_TRUE(attendi([&] { return calcolo().azione.abilitato; }));
        clicca(azione());
        if (uscita) {
            ASSERT_TRUE(attendi([&] { return titoloInCima() == kNonEmesso; }, 10000));
            EXPECT_TRUE(testoInCima().contains("intestata a Rossi Srl"))
                << testoInCima().toStdString();
            EXPECT_TRUE(testoInCima().endsWith("il conto è già tutto pagato."))
                << testoInCima().toStdString();
            clicca(trovaTesto(nav().inCima(), "Chiudi"));
        }
        ASSERT_TRUE(attendiFuturo(chiusa, 10000));
        EXPECT_TRUE(chiusa.result().toBool());
        const QList<Documento> docs = documentiDi(comanda);
        ASSERT_EQ(docs.size(), 1);
        EXPECT_EQ(docs[0].statoFiscale, kStampato);
        ASSERT_EQ(chiusi(suEpson).size(), 1u);
        EXPECT_EQ(chiusi(suEpson)[0].totaleCent, 2250);
        if (uscita) {
            EXPECT_EQ(docs[0].id, rossi);
            // The Custom's counters prove the invoice without its number.
            const std::optional<qint64> numero =
                suEpson ? std::optional<qint64>(chiusi(suEpson)[0].fattura.value_or(-1))
                        : std::nullopt;
            EXPECT_EQ(docs[0].rtNumeroDoc, numero);
            const QString n = numero ? QStringLiteral(" n. %1").arg(*numero) : QString();
            EXPECT_EQ(nav().avvisi()->testo().toStdString(),
                      ("Conto chiuso: già pagato da Fattura" + n + " da 22,50 €, tavolo libero.")
                          .toStdString());
        } else {
            EXPECT_EQ(docs[0].tipo, kCommerciale);
            EXPECT_FALSE(chiusi(suEpson)[0].annullato);
        }
        EXPECT_EQ(await(s().conto().residuo(comanda)).totaleCent(), 0);
        EXPECT_TRUE(custom.violazioni().isEmpty());
        EXPECT_TRUE(epson.violazioni().isEmpty());
    }

    // Rossi's kept invoice of table 2 printed; table 3's bill then settles
    // the printer's ledger first and records it as table 2's print. Its page
    // closes on its own receipt, whose message says what became of table 2:
    // by number where known, customer, table and amount.
    void unAltroTavoloLaRegistra(bool suEpson) {
        const qint64 comanda = fatturaTenuta(suEpson, true);
        ASSERT_FALSE(HasFailure());
        const qint64 rossi = documentiDi(comanda).value(0).id;
        const qint64 altro = ordineAlTavolo(0, {{"Caffè", 120}}, 3);
        apri(altro);
        ASSERT_TRUE(attendi([&] { return calcolo().azione.abilitato; }));
        clicca(azione());
        ASSERT_TRUE(attendiFuturo(chiusa, 10000));
        EXPECT_TRUE(chiusa.result().toBool());
        const Documento registrata = documentiDi(comanda).value(0);
        EXPECT_EQ(registrata.id, rossi);
        EXPECT_EQ(registrata.statoFiscale, kStampato);
        EXPECT_EQ(documentiDi(comanda).size(), 1);
        // Told in table 3's own message, after its own outcome; the
        // Custom's counters prove the invoice without its number.
        EXPECT_EQ(registrata.rtNumeroDoc.has_value(), suEpson);
        const QString n = registrata.rtNumeroDoc
                              ? QStringLiteral(" n. %1").arg(*registrata.rtNumeroDoc)
                              : QString();
        const QString atteso = QStringLiteral(
                                   "La fattura%1 di Rossi Srl del tavolo 2 (22,50 €) è uscita: "
                                   "l'ho registrata; il tavolo è chiuso.")
                                   .arg(n);
        const QString messaggio = nav().avvisi()->testo();
        EXPECT_TRUE(messaggio.startsWith("Scontrino")) << messaggio.toStdString();
        EXPECT_TRUE(messaggio.endsWith(atteso)) << messaggio.toStdString();
        EXPECT_EQ(trovaTesto(nav().inCima(), kRegistrataAltrove), nullptr);
        const Residuo resta = await(s().conto().residuo(comanda));
        EXPECT_EQ(resta.totaleCent(), 0);
        EXPECT_EQ(resta.vista.comanda.stato, kChiusa);
        EXPECT_TRUE(custom.violazioni().isEmpty());
        EXPECT_TRUE(epson.violazioni().isEmpty());
    }

    CustomDouble custom;
    EpsonDouble epson;
};

}  // namespace

TEST_F(EmissioneStampanteTest, AKeptInvoiceThatPrintedIsTheBillsPrintOnTheCustom) {
    ilContoSaldaLaTenuta(false, true);
}

TEST_F(EmissioneStampanteTest, AKeptInvoiceThatNeverPrintedGivesWayToTheBillOnTheCustom) {
    ilContoSaldaLaTenuta(false, false);
}

TEST_F(EmissioneStampanteTest, AKeptInvoiceThatPrintedIsTheBillsPrintOnTheEpson) {
    ilContoSaldaLaTenuta(true, true);
}

TEST_F(EmissioneStampanteTest, AKeptInvoiceThatNeverPrintedGivesWayToTheBillOnTheEpson) {
    ilContoSaldaLaTenuta(true, false);
}

TEST_F(EmissioneStampanteTest, AKeptInvoiceAnotherTablesSaleRecordsIsToldOnTheCustom) {
    unAltroTavoloLaRegistra(false);
}

TEST_F(EmissioneStampanteTest, AKeptInvoiceAnotherTablesSaleRecordsIsToldOnTheEpson) {
    unAltroTavoloLaRegistra(true);
}

TEST_F(EmissioneStampanteTest, OneReceiptInCashOnEachMake) {
    const struct {
        const char* modello;
        qint64 numero;
    } casi[] = {{"CUSTOM", 7}, {"EPSON", 21}};
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.modello);
        await(s().conto().salvaRt(
            QStringLiteral("127.0.0.1"), QString::fromLatin1(caso.modello),
            QString::fromLatin1(caso.modello) == "CUSTOM" ? custom.porta() : epson.porta()));
        const qint64 id = ordineAlTavolo(2, {{"Margherita", 800}, {"Acqua", 250}}, 3);
        apri(id);
        clicca(azione());
        ASSERT_TRUE(attendiFuturo(chiusa, 10000));
        EXPECT_TRUE(chiusa.result().toBool());
        const QString atteso =
            QStringLiteral("Scontrino n. %1 emesso, tavolo libero.").arg(caso.numero);
        EXPECT_EQ(nav().avvisi()->testo(), atteso);
        const Documento d = unico(id);
        EXPECT_EQ(d.statoFiscale, "STAMPATO");
        EXPECT_EQ(d.rtNumeroDoc, caso.numero);
        EXPECT_EQ(d.totaleCent, 1050);
        nav().avvisi()->nascondi();
    }
    EXPECT_TRUE(custom.violazioni().isEmpty());
}

TEST_F(EmissioneStampanteTest, ALinkLostAtTheClosingAsksWhetherItCameOut) {
    custom.iniettaSu(QStringLiteral("3013"), {CustomDouble::Guasto::chiudi});
    const qint64 id = ordineAlTavolo(2, {{"Margherita", 800}}, 3);
    apri(id);
    clicca(azione());
    ASSERT_TRUE(attendi([&] { return titoloInCima() == kUscito; }, 10000));
    EXPECT_FALSE(testoInCima().isEmpty());
    clicca(trovaTesto(nav().inCima(), kSiUscito));
    ASSERT_TRUE(attendiFuturo(chiusa, 10000));
    EXPECT_EQ(nav().avvisi()->testo(), "Scontrino emesso, tavolo libero.");
    const Documento d = unico(id);
    EXPECT_EQ(d.statoFiscale, "STAMPATO");
    EXPECT_EQ(d.rtNumeroDoc, std::nullopt);
}

TEST_F(EmissioneStampanteTest, WithoutAnAddressTheMessageSaysWhereToSetIt) {
    await(s().conto().salvaRt(QString(), QStringLiteral("CUSTOM"), 9100));
    const qint64 id = ordine(2, {{"Margherita", 800}});
    apri(id);
    clicca(azione());
    ASSERT_TRUE(attendi([&] { return titoloInCima() == kNonEmesso; }, 10000));
    EXPECT_EQ(testoInCima(), "Imposta l'indirizzo della stampante fiscale nelle Impostazioni.");
    clicca(trovaTesto(nav().inCima(), "Chiudi"));
    ASSERT_TRUE(attendi([&] { return nav().inCima() == schermo; }));
    EXPECT_TRUE(custom.comandi().isEmpty());
}

// A bill above what the printer's fields hold is refused before the first
// byte: another attempt can never succeed, so only "Chiudi" is offered, with
// the way out.
TEST_F(EmissioneStampanteTest, ABillAboveTheLimitOffersOnlyChiudiAndSaysToDivideIt) {
    const qint64 id = ordine(0, {{"Banchetto", 999'999'999}, {"Sala", 999'999'999}});
    apri(id);
    clicca(azione());
    ASSERT_TRUE(attendi([&] { return titoloInCima() == kNonEmesso; }, 10000));
    EXPECT_EQ(testoInCima(), testoOltreIlLimite());
    EXPECT_TRUE(testoInCima().contains("dividi il conto")) << testoInCima().toStdString();
    EXPECT_EQ(trovaTesto(nav().inCima(), "Riprova"), nullptr);
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        finestra->resize(misura);
        QCoreApplication::processEvents();
        salvaSchermata(finestra.get(), misura.width() < 600
                                           ? QStringLiteral("conto_oltre_il_limite_telefono")
                                           : QStringLiteral("conto_oltre_il_limite"));
    }
    finestra->resize(1280, 720);
    clicca(trovaTesto(nav().inCima(), "Chiudi"));
    ASSERT_TRUE(attendi([&] { return nav().inCima() == schermo; }));
    EXPECT_TRUE(custom.comandi().isEmpty());
    EXPECT_EQ(unico(id).statoFiscale, "ERRORE");
}

// An earlier attempt's invoice of this bill closed on the printer with its
// reply lost; a line was added and the bill issued again. The invoice is
// recorded as it was and named once; the rest is then issued.
TEST_F(EmissioneStampanteTest, AStandingInvoiceOfTheBillIsNamedOnceThenTheRestIsIssued) {
    custom.simulaStato();
    custom.impostaFattura(9);
    const qint64 id = ordineAlTavolo(0, {{"Menù pranzo", 1500}}, 3);
    TavolexDb* db = &s().db();
    const ModalitaPagamento contanti = await(db->run([db](Conn& c) {
        const ModalitaPagamentoTable& m = db->modalitaPagamento();
        return m.select().where(m.id.equals(1)).getSingle(c);
    }));
    const qint64 cliente = await(s().conto().salvaCliente(
        ClientiCompanion::insert(QStringLiteral("cli-1"), QStringLiteral("Rossi Srl"),
                                 {.partitaIva = QStringLiteral("01234567890")}),
        std::nullopt));
    const qint64 fattura = await(s().conto().creaDocumento(
        {.comandaId = id,
         .clienteId = cliente,
         .clienteJson =
             QStringLiteral("{\"ragione_sociale\":\"Rossi Srl\",\"partita_iva\":\"01234567890\"}"),
         .pagamenti = {{contanti, 1500, 0}},
         .tipo = QStringLiteral("FATTURA")}));
    custom.iniettaSu(QStringLiteral("71043R"), {CustomDouble::Guasto::chiudi});
    ASSERT_EQ(await(s().stampaFiscale().emetti(fattura)).esito, EsitoRt::incerto);
    ASSERT_TRUE(custom.attendiFine());
    custom.togliGuasti();
    await(s().conto().segnaErrore(fattura, kStampaNonAvvenuta));
    await(s().repo().aggiungiVoceLibera(id, QStringLiteral("Caffè"), 150, 1));

    apri(id);
    // The bill split in two: share 1/2 is what the cashier issues.
    tocca("Quota conto");
    ASSERT_NE(nav().inCima(), nullptr);
    clicca(trovaTesto(nav().inCima(), "2"));
    ASSERT_TRUE(attendi([&] { return schermo->divisione().posizioneQuota().has_value(); }));
    clicca(azione());
    ASSERT_TRUE(attendi([&] { return titoloInCima() == kNonEmesso; }, 10000));
    EXPECT_EQ(testoInCima(),
              "Sulla stampante fiscale è già uscita la fattura intestata a Rossi Srl (il numero "
              "è sul giornale della stampante fiscale), da un tentativo precedente di questo "
              "conto: l'ho registrata come è stata stampata. "
              "Questo documento non è stato emesso: rifai il conto per quello che resta da "
              "pagare.");
    // The document shown is gone: only "Chiudi".
    EXPECT_EQ(trovaTesto(nav().inCima(), "Riprova"), nullptr);
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        finestra->resize(misura);
        QCoreApplication::processEvents();
        salvaSchermata(finestra.get(), misura.width() < 600
                                           ? QStringLiteral("conto_fattura_registrata_telefono")
                                           : QStringLiteral("conto_fattura_registrata"));
    }
    finestra->resize(1280, 720);
    clicca(trovaTesto(nav().inCima(), "Chiudi"));
    ASSERT_TRUE(attendi([&] { return nav().inCima() == schermo; }));
    EXPECT_EQ(await(s().conto().residuo(id)).totaleCent(), 150);
    // What is left is offered whole: the old split would sell half of it.
    ASSERT_TRUE(attendi([&] { return calcolo().daPagare == 150; }, 10000));
    EXPECT_FALSE(schermo->divisione().posizioneQuota().has_value());

    clicca(azione());
    ASSERT_TRUE(attendiFuturo(chiusa, 10000));
    const QList<Documento> docs = await(db->run([db, id](Conn& c) {
        const Documenti& d = db->documenti();
        return d.select().where(d.comandaId.equals(id)).orderBy({d.id.asc()}).get(c);
    }));
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0].id, fattura);
    EXPECT_EQ(docs[0].statoFiscale, "STAMPATO");
    EXPECT_EQ(docs[1].statoFiscale, "STAMPATO");
    EXPECT_EQ(docs[1].totaleCent, 150);
    EXPECT_EQ(custom.chiusi().size(), 2u);
}

// What a program stopped during a print leaves: documents stored as
// interrupted, one of which the printer did print. Once someone logs in each
// is asked about, over whatever shows; "Sì, è uscito" records it without
// printing again, "No, da riemettere" records it not printed, to be issued
// again from its bill.
TEST_F(EmissioneStampanteTest, AfterTheFirstLogInEachInterruptedPrintIsAskedAbout) {
    // Printed by the double, then left as the stopped program left it.
    const qint64 tavolo = ordine(2, {{"Margherita", 800}}, 3);
    ASSERT_NO_FATAL_FAILURE(stampatoEInterrotto(tavolo));
    // Never reached the printer.
    const qint64 banco = bancoInterrotto();

    casuale->script({4821});
    const qint64 anna = await(s().operatori().salva("Anna", true)).id;
    ASSERT_TRUE(attendiFuturo(s().sessione().carica()));
    emissione->chiediInterrottiDopoAccesso();
    attendiDatabase();
    EXPECT_NE(titoloInCima(), kUscito);
    ASSERT_TRUE(attendiFuturo(s().sessione().entraCome(anna, "4821")));

    ASSERT_TRUE(attendi([&] { return titoloInCima() == kUscito; }, 10000));
    EXPECT_TRUE(testoInCima().startsWith("Tavolo 3 · scontrino di 13,00 €."))
        << testoInCima().toStdString();
    salvaSchermata(finestra.get(), "interrotto_tavolo");
    clicca(trovaTesto(nav().inCima(), kSiUscito));
    ASSERT_TRUE(attendi(
        [&] { return testoInCima().startsWith("Conto al banco · scontrino di 1,20 €."); }, 10000));
    clicca(trovaTesto(nav().inCima(), kNonUscitoDalConto));
    ASSERT_TRUE(attendi([&] { return titoloInCima() != kUscito; }, 10000));
    attendiDatabase();

    const Documento registrato = unico(tavolo);
    EXPECT_EQ(registrato.statoFiscale, "STAMPATO");
    EXPECT_EQ(registrato.rtNumeroDoc, std::nullopt);
    EXPECT_EQ(custom.documento(), 7);
    const Documento daRifare = unico(banco);
    EXPECT_EQ(daRifare.statoFiscale, "ERRORE");
    EXPECT_EQ(daRifare.rtErrore, "Stampa non avvenuta.");
    EXPECT_EQ(await(s().conto().documentiInterrotti()), QList<DocumentoInterrotto>{});

    // Issued again from its bill: one receipt, printed once.
    nav().avvisi()->nascondi();
    apri(banco);
    clicca(azione());
    ASSERT_TRUE(attendiFuturo(chiusa, 10000));
    EXPECT_EQ(unico(banco).statoFiscale, "STAMPATO");
    EXPECT_EQ(custom.documento(), 8);
}

// With every command journalled as it is sent, a stopped program's print is
// settled at the first log-in by the printer's counters before any question:
// the receipt whose closing went out and numbered is recorded with its
// number, the one that never reached the printer is left to issue again.
TEST_F(EmissioneStampanteTest, AfterTheFirstLogInWhatTheCountersProveIsNotAsked) {
    StampaFiscale* stampa = &s().stampaFiscale();
    emissione = std::make_unique<Emissione>(
        ServiziEmissione{s().conto(),
                         [stampa](qint64 id) { return stampa->emetti(id); },
                         s().sessione(),
                         nav(),
                         *pendenti,
                         {},
                         [stampa](qint64 id) { return stampa->saldaInterrotto(id); }});
    const qint64 tavolo = ordine(2, {{"Margherita", 800}}, 3);
    ASSERT_NO_FATAL_FAILURE(stampatoEInterrotto(tavolo));
    // Stopped once the closing went out: its row has no reply yet.
    eseguiSql(s().db(),
              "UPDATE rt_log SET risposta = NULL, esito = 'TIMEOUT' WHERE id = (SELECT MAX(id) "
              "FROM rt_log WHERE comando = '3013')");
    eseguiSql(s().db(),
              "DELETE FROM rt_log WHERE id > (SELECT MAX(id) FROM rt_log WHERE "
              "comando = '3013')");
    // Stopped before anything of it was sent.
    const qint64 banco = bancoInterrotto();

    casuale->script({4821});
    const qint64 anna = await(s().operatori().salva("Anna", true)).id;
    ASSERT_TRUE(attendiFuturo(s().sessione().carica()));
    emissione->chiediInterrottiDopoAccesso();
    ASSERT_TRUE(attendiFuturo(s().sessione().entraCome(anna, "4821")));
    ASSERT_TRUE(attendi([&] { return await(s().conto().documentiInterrotti()).isEmpty(); }, 10000));
    attendiDatabase();
    EXPECT_NE(titoloInCima(), kUscito);

    const Documento registrato = unico(tavolo);
    EXPECT_EQ(registrato.statoFiscale, "STAMPATO");
    EXPECT_EQ(registrato.rtNumeroDoc, 7);
    EXPECT_EQ(unico(banco).rtErrore, "Stampa non avvenuta.");
    EXPECT_EQ(custom.chiusi().size(), 1u);
}
