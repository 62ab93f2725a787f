#include "doubles/loopback.h"
#include "doubles/taglio_proxy.h"
#include "prova_documenti.h"
#include "ui/campo_modulo.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/velo_occupato.h"

namespace tavolex::test {
namespace {

using ui::_Dettaglio;

// Sees a button disabled at any moment, however briefly.
class SpiaDisabilitato : public QObject {
public:
    bool visto = false;

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange && !static_cast<QWidget*>(oggetto)->isEnabled())
            visto = true;
        return false;
    }
};

class AzioniDocumento : public ProvaDocumenti {
protected:
    // Presses an action of the detail; every button is disabled while it runs.
    void premi(QAbstractButton* b) {
        ASSERT_NE(b, nullptr);
        clicca(b);
        QCoreApplication::processEvents();
    }
    // The fiscal printer at that Custom double, idle, refusing the receipt's
    // close: the receipt may already be on paper, an uncertain outcome.
    void chiusuraRifiutata(CustomDouble& rt) {
        puntaRt(rt.porta(), QStringLiteral("CUSTOM"));
        rt.rispondi(QStringLiteral("1012"), "0");
        rt.rispondi(QStringLiteral("1021"), "00");
        rt.rispondi(QStringLiteral("3013"), "ERR30");
    }
    void attendiLibero(_Dettaglio* d) {
        ASSERT_TRUE(attendi([&] { return !d->occupato(); }, 15000));
        attendiDatabase();
    }
    // The void dialog of the document, opened from its detail.
    ui::_ModuloAnnullo* moduloAnnullo(qint64 id) {
        if (schermo == nullptr) apri();
        premi(scegli(id)->bottoneAnnulla());
        ui::_ModuloAnnullo* modulo = nullptr;
        EXPECT_TRUE(attendi([&] {
            modulo = dialogo() != nullptr ? dialogo()->findChild<ui::_ModuloAnnullo*>() : nullptr;
            return modulo != nullptr;
        }));
        return modulo;
    }
    // The receipts the void commands sent name, with their date: each
    // step's flag left off.
    QStringList annulliInviati() const {
        QStringList chiavi;
        for (const QString& c : custom.comandi())
            if (c.startsWith("7101A") && !chiavi.contains(c.chopped(1))) chiavi << c.chopped(1);
        return chiavi;
    }
    // A tap on the field, then the keys, as the cashier types.
    void scriviIn(QLineEdit* campo, const QString& testo) {
        clicca(campo);
        scrivi(finestra.get(), testo);
    }
};

TEST_F(AzioniDocumento, theCopyGoesToThePreBillPrinterOrSaysWhyNot) {
    const qint64 id = stampato({{"Pizza", 1200}}, std::nullopt, 5);
    apri();
    _Dettaglio* d = scegli(id);
    premi(d->bottoneCopia());
    ASSERT_TRUE(attendi([&] { return !avviso().isEmpty(); }));
    EXPECT_EQ(
        avviso(),
        QStringLiteral("Scegli nelle Impostazioni la stampante del preconto: la copia esce lì."));
    EXPECT_TRUE(cucina.fogli().empty());
    // Over the detail it is about, not across the list beside it.
    EXPECT_TRUE(avvisoSopra(trova(schermo, "pannello_dettaglio")));
    salvaSchermata(finestra.get(), "documenti_avviso_dettaglio");

    await(s().conto().salvaStampantePreconto(1));
    const Stampante st = *await(s().conto().stampantePreconto());
    // While the copy runs none of the buttons can be pressed.
    SpiaDisabilitato copia, annulla;
    d->bottoneCopia()->installEventFilter(&copia);
    d->bottoneAnnulla()->installEventFilter(&annulla);
    premi(d->bottoneCopia());
    const QString stampata = QStringLiteral("Copia stampata su ") + st.descrizione + ".";
    ASSERT_TRUE(attendi([&] { return avviso() == stampata; })) << avviso().toStdString();
    EXPECT_TRUE(copia.visto);
    EXPECT_TRUE(annulla.visto);
    attendiLibero(d);
    ASSERT_TRUE(cucina.attendiFogli(1, std::chrono::milliseconds(3000)));
    EXPECT_TRUE(d->bottoneCopia()->isEnabled());

    cucina.ferma();
    premi(d->bottoneCopia());
    const QString nonStampata =
        QStringLiteral("Copia non stampata: ") + st.descrizione + QStringLiteral(" non risponde.");
    ASSERT_TRUE(attendi([&] { return avviso() == nonStampata; })) << avviso().toStdString();
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
}

TEST_F(AzioniDocumento, reissueOnTheCustomPrinter) {
    const qint64 id = inErrore({{"Pizza", 1200}});
    apri();
    _Dettaglio* d = scegli(id);
    premi(d->bottoneRiemetti());
    ASSERT_TRUE(attendiDialogo("Riemettere il documento?"));
    EXPECT_NE(trovaTesto(dialogo(), "La stampante fiscale emette scontrino da 12,00 €."), nullptr);
    salvaSchermata(finestra.get(), "documenti_riemetti");
    rispondi("Riemetti");
    ASSERT_TRUE(ricaricato(d, kStampato));
    EXPECT_TRUE(avviso().startsWith("Documento emesso (n. ")) << avviso().toStdString();
    EXPECT_TRUE(doc(id).rtNumeroDoc.has_value());
    EXPECT_EQ(statoComanda(id), kChiusa);
}

// A document whose print a stopped program left unanswered may be on paper:
// the confirmation says so; one never sent says only what will print.
TEST_F(AzioniDocumento, reissueOfAnInterruptedPrintWarnsItMayBeOnPaper) {
    const qint64 interrotto = inErrore({{"Pizza", 1200}});
    await(s().conto().segnaErrore(interrotto, kStampaInterrotta));
    const qint64 nonStampato = inErrore({{"Pizza", 800}});
    apri();
    for (const qint64 id : {interrotto, nonStampato}) {
        _Dettaglio* d = scegli(id);
        premi(d->bottoneRiemetti());
        ASSERT_TRUE(attendiDialogo("Riemettere il documento?"));
        auto* testo = trova<QLabel>(dialogo(), "conferma_testo");
        ASSERT_NE(testo, nullptr);
        const bool avvisa = testo->text().contains("potrebbe essere già uscito");
        EXPECT_EQ(avvisa, id == interrotto) << testo->text().toStdString();
        EXPECT_TRUE(testo->text().startsWith("La stampante fiscale emette scontrino da "));
        if (id == interrotto) salvaSchermata(finestra.get(), "documenti_riemetti_interrotto");
        rispondi("Annulla");
        attendiDatabase();
        EXPECT_EQ(doc(id).statoFiscale, kErrore);
    }
    EXPECT_TRUE(custom.comandi().isEmpty());
}

TEST_F(AzioniDocumento, reissueRefusedOrUnreachableShowsTheMessage) {
    struct Caso {
        const char* nome;
        bool chiusa;
    };
    for (const Caso caso : {Caso{"refused", false}, Caso{"unreachable", true}}) {
        SCOPED_TRACE(caso.nome);
        CustomDouble rt;
        puntaRt(caso.chiusa ? portaChiusa() : rt.porta(), QStringLiteral("CUSTOM"));
        if (!caso.chiusa) rt.rispondi(QStringLiteral("3013"), "ERR30");
        if (!caso.chiusa) rt.rispondi(QStringLiteral("1104"), "ERR12");
        const qint64 id = inErrore({{"Pizza", 1200}});
        if (schermo == nullptr) apri();
        _Dettaglio* d = scegli(id);
        premi(d->bottoneRiemetti());
        ASSERT_TRUE(attendiDialogo("Riemettere il documento?"));
        rispondi("Riemetti");
        ASSERT_TRUE(attendiDialogo("Documento non emesso"));
        EXPECT_TRUE(d->bottoneRiemetti()->isEnabled());
        salvaSchermata(finestra.get(), "documenti_non_emesso");
        rispondi("OK");
        ASSERT_TRUE(ricaricato(d, kErrore));
        EXPECT_EQ(doc(id).statoFiscale, kErrore);
    }
}

// The re-issue finds the bill's invoice already on paper: it is recorded as
// printed and the document shown is dropped, a right outcome. After "OK" the
// archive shows its list again, saying the document was dropped: no spinner
// waiting for a document that is gone, no failure to retry.
TEST_F(AzioniDocumento, aDocumentGoneWithItsReissueGivesTheListBack) {
    const QString registrata = QStringLiteral(
        "Sulla stampante fiscale è già uscita la fattura n. 20 intestata a Rossi Srl, da un "
        "tentativo precedente di questo conto: l'ho registrata come è stata stampata. Questo "
        "documento non è stato emesso: rifai il conto per quello che resta da pagare.");
    RisultatoRt esito{EsitoRt::errore, registrata, 20, 5};
    esito.daRifare = true;
    // What the printer's answer records: the document shown gives way.
    ContoRepo* conto = &s().conto();
    emissione = std::make_unique<esiti::Emissione>(esiti::ServiziEmissione{
        s().conto(),
        [conto, esito](qint64 id) {
            return conto->lasciaSostituita(id, std::nullopt).then([esito] { return esito; });
        },
        s().sessione(), nav(), *pendenti});
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        const bool telefono = misura.width() < 600;
        SCOPED_TRACE(misura.width());
        nav().popToFirst();
        eliminaRimandati();
        finestra->resize(misura);
        const qint64 id = inErrore({{"Menù pranzo", 2000}}, kFattura);
        apri();
        _Dettaglio* d = apriDettaglio(id, telefono);
        ASSERT_NE(d, nullptr);
        QWidget* pagina = nav().paginaInCima();
        premi(d->bottoneRiemetti());
        ASSERT_TRUE(attendiDialogo("Riemettere il documento?"));
        rispondi("Riemetti");
        ASSERT_TRUE(attendiDialogo(registrata));
        rispondi("OK");
        if (telefono) {
            ASSERT_TRUE(attendi([&] { return nav().paginaInCima() == schermo; }));
            EXPECT_NE(pagina, schermo);
        } else {
            ASSERT_TRUE(attendi([&] { return schermo->dettaglio() == nullptr; }));
            EXPECT_FALSE(schermo->selezione().has_value());
            EXPECT_NE(trovaTesto(schermo, "Tocca un documento per vederlo."), nullptr);
        }
        ASSERT_TRUE(attendi([&] { return schermo->elencoDocumenti()->riga(id) == nullptr; }));
        attendiDatabase();
        ASSERT_TRUE(attendi([&] {
            return avviso() == QStringLiteral("La fattura non emessa è stata scartata.");
        })) << avviso().toStdString();
        EXPECT_EQ(nav().inCima(), schermo);
        salvaSchermata(finestra.get(), QStringLiteral("documenti_sparito_%1").arg(misura.width()));
    }
}

// Refused before the first byte: the message says the way out.
TEST_F(AzioniDocumento, aReissueAboveTheLimitSaysToDivideTheBill) {
    const qint64 id = inErrore({{"Banchetto", 999'999'999}, {"Sala", 999'999'999}});
    apri();
    _Dettaglio* d = scegli(id);
    premi(d->bottoneRiemetti());
    ASSERT_TRUE(attendiDialogo("Riemettere il documento?"));
    rispondi("Riemetti");
    ASSERT_TRUE(attendiDialogo("Documento non emesso"));
    EXPECT_NE(trovaTesto(dialogo(), esiti::testoOltreIlLimite()), nullptr);
    EXPECT_EQ(trovaTesto(dialogo(), "Riprova"), nullptr);
    salvaSchermata(finestra.get(), "documenti_oltre_il_limite");
    rispondi("OK");
    ASSERT_TRUE(ricaricato(d, kErrore));
    EXPECT_TRUE(custom.comandi().isEmpty());
}

TEST_F(AzioniDocumento, anUncertainReissueAsksAndRecordsTheAnswer) {
    for (const bool uscito : {true, false}) {
        SCOPED_TRACE(uscito);
        CustomDouble rt;
        chiusuraRifiutata(rt);
        const qint64 id = inErrore({{"Pizza", 1200}});
        if (schermo == nullptr) apri();
        _Dettaglio* d = scegli(id);
        premi(d->bottoneRiemetti());
        ASSERT_TRUE(attendiDialogo("Riemettere il documento?"));
        rispondi("Riemetti");
        ASSERT_TRUE(attendiDialogo("Lo scontrino è uscito?"));
        // "Non è uscito" records it, never prints it again: the text says so.
        const QString testo = trova<QLabel>(dialogo(), "conferma_testo")->text();
        EXPECT_FALSE(testo.contains("riprova")) << testo.toStdString();
        EXPECT_TRUE(testo.contains("rispondi «Non è uscito»: resta da emettere"))
            << testo.toStdString();
        // Not dismissed by a tap outside.
        cliccaFinestra(finestra.get(), QPoint(5, 5));
        ASSERT_NE(trovaTesto(dialogo(), "Lo scontrino è uscito?"), nullptr);
        salvaSchermata(finestra.get(), "documenti_scontrino_uscito");
        rispondi(uscito ? "Sì, è uscito" : "Non è uscito");
        ASSERT_TRUE(ricaricato(d, uscito ? kStampato : kErrore));
        const Documento dopo = doc(id);
        EXPECT_EQ(dopo.statoFiscale, uscito ? kStampato : kErrore);
        EXPECT_FALSE(dopo.rtNumeroDoc.has_value());
    }
}

TEST_F(AzioniDocumento, reissueOnTheEpsonPrinterAndTheLinkCutNearItsEnd) {
    EpsonDouble rt;
    TaglioProxy proxy(rt.porta());
    puntaRt(proxy.porta(), QStringLiteral("EPSON"));
    const qint64 primo = inErrore({{"Pizza", 1200}});
    const qint64 secondo = inErrore({{"Pizza", 1200}});
    apri();
    _Dettaglio* d = scegli(primo);
    proxy.arma(std::nullopt);
    premi(d->bottoneRiemetti());
    ASSERT_TRUE(attendiDialogo("Riemettere il documento?"));
    rispondi("Riemetti");
    ASSERT_TRUE(ricaricato(d, kStampato));
    EXPECT_TRUE(avviso().startsWith("Documento emesso")) << avviso().toStdString();
    const qint64 byte = proxy.passati();

    // The same exchange cut a few bytes before its end: the receipt may be on paper.
    d = scegli(secondo);
    proxy.arma(byte - 3, TaglioProxy::Dopo::rifiuta);
    premi(d->bottoneRiemetti());
    ASSERT_TRUE(attendiDialogo("Riemettere il documento?"));
    rispondi("Riemetti");
    ASSERT_TRUE(attendiDialogo("Lo scontrino è uscito?"));
    rispondi("Sì, è uscito");
    ASSERT_TRUE(ricaricato(d, kStampato));
    EXPECT_EQ(doc(secondo).statoFiscale, kStampato);
}

TEST_F(AzioniDocumento, theQuestionIsAskedAndRecordedAfterTheSectionWasLeft) {
    CustomDouble rt;
    chiusuraRifiutata(rt);
    const qint64 id = inErrore({{"Pizza", 1200}});
    apri();
    _Dettaglio* d = scegli(id);
    premi(d->bottoneRiemetti());
    ASSERT_TRUE(attendiDialogo("Riemettere il documento?"));
    // The database worker is held, so the printer's outcome waits until the section is gone.
    auto via = fermaDatabase();
    rispondi("Riemetti");
    // Leave the section while the re-issue runs.
    nav().chiudi(schermo);
    schermo = nullptr;
    eliminaRimandati();
    via->set_value();
    ASSERT_TRUE(attendiDialogo("Lo scontrino è uscito?"));
    rispondi("Sì, è uscito");
    ASSERT_TRUE(attendi([&] {
        attendiDatabase();
        return doc(id).statoFiscale == kStampato;
    }));
}

// A re-issue or a void may wait a minute and more for a silent printer: the
// page is covered by the busy veil until the outcome is recorded, on the
// tablet's panel and on the phone's page alike.
TEST_F(AzioniDocumento, aFiscalActionCoversThePageWithTheBusyVeil) {
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        for (const bool annullo : {false, true}) {
            const bool telefono = misura.width() < 600;
            SCOPED_TRACE(testing::Message()
                         << (telefono ? "phone" : "tablet") << (annullo ? ", void" : ", re-issue"));
            CustomDouble rt;
            puntaRt(rt.porta(), QStringLiteral("CUSTOM"));
            // The first reply waits for the test.
            rt.inietta(1, {CustomDouble::Guasto::trattenuta});
            const qint64 id = annullo ? stampato({{"Pizza", 1200}}, std::nullopt, 7, 12)
                                      : inErrore({{"Pizza", 1200}});
            if (schermo == nullptr) apri();
            finestra->resize(misura);
            ASSERT_TRUE(attendi([&] { return schermo->elencoDocumenti()->riga(id) != nullptr; }));
            _Dettaglio* d = apriDettaglio(id, telefono);
            ASSERT_NE(d, nullptr);
            QWidget* pagina = telefono ? nav().paginaInCima() : schermo;
            QCoreApplication::processEvents();
            if (annullo) {
                premi(d->bottoneAnnulla());
                ASSERT_TRUE(attendi(
                    [&] { return dialogo()->findChild<ui::_ModuloAnnullo*>() != nullptr; }));
                clicca(dialogo()->findChild<ui::_ModuloAnnullo*>()->conferma());
            } else {
                premi(d->bottoneRiemetti());
                ASSERT_TRUE(attendiDialogo("Riemettere il documento?"));
                rispondi("Riemetti");
            }
            ASSERT_TRUE(attendi([&] { return rt.trattenute() > 0; }, 10000));
            auto* velo = trova<ui::VeloOccupato>(pagina, "velo_occupato");
            ASSERT_NE(velo, nullptr);
            EXPECT_TRUE(velo->isVisible());
            EXPECT_GE(velo->width(), pagina->width());
            EXPECT_EQ(velo->testo(), annullo ? QStringLiteral("Annullo dello scontrino…")
                                             : QStringLiteral("Stampa dello scontrino…"));
            salvaSchermata(finestra.get(), QStringLiteral("documenti_velo_%1_%2")
                                               .arg(annullo ? "annullo" : "riemissione",
                                                    telefono ? "telefono" : "tablet"));
            rt.rilascia();
            ASSERT_TRUE(ricaricato(d, annullo ? kAnnullato : kStampato));
            EXPECT_FALSE(velo->isVisible());
            if (telefono) {
                nav().chiudi(nav().paginaInCima());
                eliminaRimandati();
            }
            nav().avvisi()->nascondi();
        }
    }
}

TEST_F(AzioniDocumento, aVoidAsksThePermissionFirst) {
    const qint64 id = stampato({{"Pizza", 1200}}, std::nullopt, 5, 12);
    apri();
    _Dettaglio* d = scegli(id);
    concedi = false;
    premi(d->bottoneAnnulla());
    attendiDatabase();
    QCoreApplication::processEvents();
    EXPECT_EQ(permessiChiesti, QList<Permesso>{Permesso::annulli});
    EXPECT_EQ(dialogo(), nav().paginaInCima());
    EXPECT_TRUE(custom.comandi().isEmpty());
}

TEST_F(AzioniDocumento, aReceiptWithoutNumbersIsRefusedWithoutContactingThePrinter) {
    const qint64 id = stampato({{"Pizza", 1200}});
    apri();
    _Dettaglio* d = scegli(id);
    premi(d->bottoneAnnulla());
    ASSERT_TRUE(attendi([&] { return dialogo()->findChild<ui::_ModuloAnnullo*>() != nullptr; }));
    auto* modulo = dialogo()->findChild<ui::_ModuloAnnullo*>();
    EXPECT_TRUE(modulo->campoZ()->text().isEmpty());
    EXPECT_TRUE(modulo->campoNumero()->text().isEmpty());
    EXPECT_EQ(modulo->riapri(), nullptr);
    EXPECT_NE(trovaTesto(modulo, "Annullare lo scontrino?"), nullptr);
    EXPECT_NE(trovaTesto(modulo, "Emesso il 14/03/2026"), nullptr);
    clicca(modulo->conferma());
    ASSERT_TRUE(attendiDialogo("Scontrino non annullato"));
    EXPECT_NE(trovaTesto(dialogo(),
                         "Servono il numero della chiusura e quello dello scontrino "
                         "(li trovi sullo scontrino)."),
              nullptr);
    rispondi("OK");
    attendiDatabase();
    EXPECT_TRUE(custom.comandi().isEmpty());
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
}

TEST_F(AzioniDocumento, aCounterReceiptIsVoidedWithoutReopening) {
    const qint64 id = stampato({{"Pizza", 1200}}, std::nullopt, 7, 12);
    apri();
    _Dettaglio* d = scegli(id);
    premi(d->bottoneAnnulla());
    ASSERT_TRUE(attendi([&] { return dialogo()->findChild<ui::_ModuloAnnullo*>() != nullptr; }));
    auto* modulo = dialogo()->findChild<ui::_ModuloAnnullo*>();
    EXPECT_EQ(modulo->campoZ()->text(), QStringLiteral("12"));
    EXPECT_EQ(modulo->campoNumero()->text(), QStringLiteral("7"));
    EXPECT_NE(trovaTesto(modulo, "Annullare lo scontrino n. 7?"), nullptr);
    salvaSchermata(finestra.get(), "documenti_annullo_banco");
    clicca(modulo->conferma());
    ASSERT_TRUE(ricaricato(d, kAnnullato));
    EXPECT_EQ(avviso(), QStringLiteral("Scontrino annullato."));
    EXPECT_TRUE(custom.annullato(12, 7));
    const QList<Documento> tutti = documenti();
    ASSERT_EQ(tutti.size(), 2);
    EXPECT_EQ(tutti.last().tipo, kAnnullo);
    EXPECT_EQ(tutti.last().documentoRifId, id);
    EXPECT_NE(trovaTesto(d, "Annullato"), nullptr);
    ASSERT_TRUE(attendi([&] { return ids().size() == 2; }));
}

// The numbers filled in are typed over, not run on: a tap in "N. chiusura"
// and "N. scontrino" and the cashier's digits are what the void names.
TEST_F(AzioniDocumento, theFilledNumbersAreReplacedByWhatIsTyped) {
    const qint64 id = stampato({{"Pizza", 1200}}, std::nullopt, 3802, 42);
    ui::_ModuloAnnullo* modulo = moduloAnnullo(id);
    ASSERT_NE(modulo, nullptr);
    scriviIn(modulo->campoZ(), "42");
    scriviIn(modulo->campoNumero(), "3802");
    EXPECT_EQ(modulo->campoZ()->text(), QStringLiteral("42"));
    EXPECT_EQ(modulo->campoNumero()->text(), QStringLiteral("3802"));
    // A second tap places the cursor: the field edits as any other.
    clicca(modulo->campoNumero());
    tavolex::test::premi(finestra.get(), Qt::Key_End);
    scrivi(finestra.get(), "1");
    EXPECT_EQ(modulo->campoNumero()->text(), QStringLiteral("38021"));
    // Left and tapped again, it is typed over again.
    clicca(modulo->campoZ());
    scriviIn(modulo->campoNumero(), "3802");
    EXPECT_EQ(modulo->campoNumero()->text(), QStringLiteral("3802"));
    clicca(modulo->conferma());
    ASSERT_TRUE(ricaricato(schermo->dettaglio(), kAnnullato));
    EXPECT_EQ(annulliInviati(), QStringList{"7101A00423802140326"});
    EXPECT_TRUE(custom.annullato(42, 3802));
}

// A void the printer cannot carry out as typed is refused in the dialog,
// under its field, before anything is sent: a number longer than the
// command's field (never cut to 9999), a closure the printer has not reached.
TEST_F(AzioniDocumento, aNumberTheVoidCannotNameIsRefusedBeforeAnythingIsSent) {
    // The journal's last reading: closure 42 open.
    await(s().conto().logRt("1104", QStringLiteral("OK"), QStringLiteral("004100070000"),
                            std::nullopt));
    const qint64 id = stampato({{"Pizza", 1200}}, std::nullopt, 3802, 42);
    const QString troppo = ui::_ModuloAnnullo::troppoLungo();
    struct Caso {
        const char* nome;
        QString z;
        QString numero;
        QString sottoZ;
        QString sottoNumero;
    };
    const Caso casi[] = {
        {"chiusura ripetuta", "4242", "3802", ui::_ModuloAnnullo::chiusuraNonFatta(4242, 42), {}},
        {"scontrino ripetuto", "42", "38023802", {}, troppo},
        {"chiusura di 5 cifre", "12345", "3802", troppo, {}},
        {"la chiusura dopo quella aperta",
         "43",
         "3802",
         ui::_ModuloAnnullo::chiusuraNonFatta(43, 42),
         {}},
        {"tutti e due", "99999", "10000", troppo, troppo},
    };
    QPointer<ui::_ModuloAnnullo> modulo = moduloAnnullo(id);
    ASSERT_NE(modulo, nullptr);
    auto* campoZ = qobject_cast<ui::CampoModulo*>(modulo->campoZ()->parentWidget());
    auto* campoNumero = qobject_cast<ui::CampoModulo*>(modulo->campoNumero()->parentWidget());
    ASSERT_NE(campoZ, nullptr);
    ASSERT_NE(campoNumero, nullptr);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        scriviIn(modulo->campoZ(), c.z);
        scriviIn(modulo->campoNumero(), c.numero);
        clicca(modulo->conferma());
        attendiDatabase();
        QCoreApplication::processEvents();
        ASSERT_NE(modulo, nullptr);
        EXPECT_EQ(dialogo()->findChild<ui::_ModuloAnnullo*>(), modulo);
        EXPECT_EQ(campoZ->errore(), c.sottoZ);
        EXPECT_EQ(campoNumero->errore(), c.sottoNumero);
        for (const QString& sotto : {c.sottoZ, c.sottoNumero}) {
            if (!sotto.isEmpty()) {
                EXPECT_NE(trovaTesto(modulo, sotto), nullptr);
            }
        }
        EXPECT_TRUE(custom.comandi().isEmpty()) << custom.comandi().join(' ').toStdString();
    }
    salvaSchermata(finestra.get(), "documenti_annullo_rifiutato");
    // Typed right, the refusal goes and the void is made.
    scriviIn(modulo->campoZ(), "42");
    EXPECT_TRUE(campoZ->errore().isEmpty());
    scriviIn(modulo->campoNumero(), "3802");
    clicca(modulo->conferma());
    ASSERT_TRUE(ricaricato(schermo->dettaglio(), kAnnullato));
    EXPECT_EQ(annulliInviati(), QStringList{"7101A00423802140326"});
    EXPECT_TRUE(custom.annullato(42, 3802));
}

// A closure other than the one the receipt was recorded in is asked about
// first: "Correggi" sends nothing and leaves the dialog to correct, the
// confirmation voids in the closure typed.
TEST_F(AzioniDocumento, aClosureOtherThanTheReceiptsOwnIsAskedAboutFirst) {
    const qint64 id = stampato({{"Pizza", 1200}}, std::nullopt, 7, 42);
    QPointer<ui::_ModuloAnnullo> modulo = moduloAnnullo(id);
    ASSERT_NE(modulo, nullptr);
    scriviIn(modulo->campoZ(), "41");
    clicca(modulo->conferma());
    ASSERT_TRUE(attendiDialogo("Annullare in un'altra chiusura?"));
    EXPECT_NE(trovaTesto(dialogo(),
                         "Lo scontrino n. 7 risulta della chiusura n. 42. La stampante fiscale "
                         "annulla lo scontrino n. 7 della chiusura n. 41: controlla la riga "
                         "\"DOCUMENTO N.\" dello scontrino di carta."),
              nullptr);
    salvaSchermata(finestra.get(), "documenti_annullo_altra_chiusura");
    rispondi("Correggi");
    ASSERT_TRUE(attendi([&] { return dialogo()->findChild<ui::_ModuloAnnullo*>() == modulo; }));
    ASSERT_NE(modulo, nullptr);
    attendiDatabase();
    EXPECT_TRUE(custom.comandi().isEmpty());
    EXPECT_EQ(doc(id).statoFiscale, kStampato);

    clicca(modulo->conferma());
    ASSERT_TRUE(attendiDialogo("Annullare in un'altra chiusura?"));
    rispondi("Annulla nella n. 41");
    ASSERT_TRUE(ricaricato(schermo->dettaglio(), kAnnullato));
    EXPECT_EQ(annulliInviati(), QStringList{"7101A00410007140326"});
    EXPECT_TRUE(custom.annullato(41, 7));
}

TEST_F(AzioniDocumento, aTableReceiptMayReopenItsBill) {
    const qint64 id = stampato({{"Pizza", 1200}}, 5, 8, 12);
    ASSERT_EQ(statoComanda(id), kChiusa);
    apri();
    _Dettaglio* d = scegli(id);
    premi(d->bottoneAnnulla());
    ASSERT_TRUE(attendi([&] { return dialogo()->findChild<ui::_ModuloAnnullo*>() != nullptr; }));
    auto* modulo = dialogo()->findChild<ui::_ModuloAnnullo*>();
    ASSERT_NE(modulo->riapri(), nullptr);
    EXPECT_EQ(modulo->riapri()->text(), QStringLiteral("Riapri il conto del tavolo 5"));
    EXPECT_TRUE(modulo->riapri()->isChecked());
    EXPECT_TRUE(modulo->riapri()->isEnabled());
    EXPECT_NE(trovaTesto(modulo, "Per rifarlo giusto (es. pagamento sbagliato)"), nullptr);
    salvaSchermata(finestra.get(), "documenti_annullo_tavolo");
    clicca(modulo->conferma());
    ASSERT_TRUE(ricaricato(d, kAnnullato));
    EXPECT_EQ(avviso(), QStringLiteral("Scontrino annullato: il conto è di nuovo aperto."));
    EXPECT_EQ(statoComanda(id), kAperta);
}

// What the printer still holds to void is named before a re-issue whenever
// its journal shows one, whichever document left it; with nothing standing,
// the confirmation says only what prints. On a tablet and on a phone.
TEST_F(AzioniDocumento, reissueNamesAnIncompleteReceiptStillToVoid) {
    const qint64 id = inErrore({{"Pizza", 1200}});
    const auto riga = [this](const QString& comando, const QString& risposta) {
        await(s().conto().logRt(comando, QStringLiteral("OK"), risposta, std::nullopt));
    };
    const auto numero = [](int n) {
        return QString(56, '0') + QStringLiteral("%1").arg(n, 4, 10, QChar('0'));
    };
    const std::pair<QSize, bool> casi[] = {
        {QSize(1280, 800), false}, {QSize(1280, 800), true}, {QSize(400, 800), true}};
    for (const auto& [misura, parziale] : casi) {
        SCOPED_TRACE(testing::Message() << misura.width() << (parziale ? ", partial" : ""));
        if (parziale && misura.width() > 600) {
            // Another bill's retry closed a body left open, the counter read
            // around it: n. 8 of closure 42, standing.
            riga("1003", numero(7));
            riga("3013", "3013");
            riga("1104", "004100070000");
            riga("1003", numero(8));
        }
        finestra->resize(misura);
        apri();
        _Dettaglio* d = apriDettaglio(id, misura.width() < 600);
        ASSERT_NE(d, nullptr);
        premi(d->bottoneRiemetti());
        ASSERT_TRUE(attendiDialogo("Riemettere il documento?"));
        auto* testo = trova<QLabel>(dialogo(), "conferma_testo");
        ASSERT_NE(testo, nullptr);
        EXPECT_EQ(testo->text().contains(
                      "\nSulla stampante fiscale resta da annullare lo scontrino incompleto n. 8 "
                      "della chiusura 42 di un tentativo precedente: lo annullo prima di stampare "
                      "il documento."),
                  parziale)
            << testo->text().toStdString();
        if (parziale)
            salvaSchermata(
                finestra.get(),
                QStringLiteral("documenti_riemetti_da_annullare_%1").arg(misura.width()));
        rispondi("Annulla");
        attendiDatabase();
    }
    EXPECT_TRUE(custom.comandi().isEmpty());
}

// The detail of a document still to issue names what the printer holds to
// void before it prints, as the re-issue's confirmation does, each read from
// the journal of the make configured: a recovery's partial on the Custom, the
// receipt of a discarded document on the Epson. An Epson receipt whose
// document is still to print is that document's own attempt: not named. The
// paragraph comes after the document shows, and again at each reload.
TEST_F(AzioniDocumento, theDetailNamesAReceiptStillToVoidOnEitherMake) {
    EpsonDouble epson;
    const qint64 id = inErrore({{"Pizza", 1200}});
    const qint64 fatto = stampato({{"Pizza", 1200}}, std::nullopt, 6, 42);
    const auto riga = [this](const QString& comando, const QString& risposta,
                             std::optional<qint64> documento = std::nullopt) {
        await(s().conto().logRt(comando, QStringLiteral("OK"), risposta, documento));
    };
    // Another bill's retry closed a body left open, the counter read around
    // it: n. 8 of closure 42.
    const auto parzialeCustom = [&] {
        const auto numero = [](int n) {
            return QString(56, '0') + QStringLiteral("%1").arg(n, 4, 10, QChar('0'));
        };
        riga("1003", numero(7));
        riga("3013", "3013");
        riga("1104", "004100070000");
        riga("1003", numero(8));
    };
    // A whole Epson receipt, n. 7 of closure 42, proven by the counters
    // around it, of `documento` (none: discarded since).
    const auto scontrinoEpson = [&](std::optional<qint64> documento) {
        const std::pair<const char*, const char*> lista[] = {
            {"20502700", "20502700000000000000000000041"},
            {"108801", "108800"},
            {"107001", "107001000710000"},
            {"108501", "108500"},
            {"108001PIZZA0001000000001200011", "108000"},
            {"108401CONTANTI0000000000001", "108400"},
            {"108701", "108700"},
            {"107001", "107001000810000"}};
        for (const auto& [comando, risposta] : lista) riga(comando, risposta, documento);
    };
    const QString n8 = QStringLiteral(
        "Sulla stampante fiscale resta da annullare lo scontrino incompleto n. 8 della chiusura "
        "42 di un tentativo precedente: lo annullo prima di stampare il documento.");
    const QString n7 = QString(n8).replace("n. 8", "n. 7");
    struct Caso {
        const char* nome;
        bool epson;
        std::function<void()> giornale;
        QString testo;
    };
    const Caso casi[] = {
        {"Custom, a partial", false, parzialeCustom, n8},
        {"Custom, an Epson receipt in the journal", false, [&] { scontrinoEpson({}); }, {}},
        {"Epson, a discarded document's receipt", true, [&] { scontrinoEpson({}); }, n7},
        {"Epson, the document's own attempt", true, [&] { scontrinoEpson(id); }, {}},
        {"Epson, a Custom partial in the journal", true, parzialeCustom, {}},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        eseguiSql(s().db(), QStringLiteral("DELETE FROM rt_log"));
        puntaRt(caso.epson ? epson.porta() : custom.porta(),
                caso.epson ? QStringLiteral("EPSON") : QStringLiteral("CUSTOM"));
        caso.giornale();
        apri();
        _Dettaglio* d = scegli(id);
        ASSERT_NE(d, nullptr);
        // The confirmation reads the journal after the detail did: once it
        // shows, the detail has its answer.
        premi(d->bottoneRiemetti());
        ASSERT_TRUE(attendiDialogo("Riemettere il documento?"));
        auto* conferma = trova<QLabel>(dialogo(), "conferma_testo");
        ASSERT_NE(conferma, nullptr);
        EXPECT_EQ(conferma->text().contains(n8) || conferma->text().contains(n7),
                  !caso.testo.isEmpty())
            << conferma->text().toStdString();
        if (!caso.testo.isEmpty()) {
            EXPECT_TRUE(conferma->text().endsWith(caso.testo));
        }
        rispondi("Annulla");
        auto* nota = trova<QLabel>(d, "da_annullare");
        ASSERT_NE(nota, nullptr);
        EXPECT_EQ(nota->isVisible(), !caso.testo.isEmpty());
        if (!caso.testo.isEmpty()) {
            EXPECT_EQ(nota->text(), caso.testo);
        }
        // A printed document owes nothing.
        d = scegli(fatto);
        attendiDatabase();
        QCoreApplication::processEvents();
        nota = trova<QLabel>(d, "da_annullare");
        EXPECT_TRUE(nota == nullptr || !nota->isVisible());
        nav().popToFirst();
        eliminaRimandati();
    }
    EXPECT_TRUE(custom.comandi().isEmpty());
    EXPECT_TRUE(epson.comandi().isEmpty());

    // Left standing while the detail shows: the reload names it, on a
    // tablet and on a phone.
    puntaRt(custom.porta(), QStringLiteral("CUSTOM"));
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        eseguiSql(s().db(), QStringLiteral("DELETE FROM rt_log"));
        finestra->resize(misura);
        apri();
        _Dettaglio* d = apriDettaglio(id, misura.width() < 600);
        ASSERT_NE(d, nullptr);
        parzialeCustom();
        d->_ricarica();
        QLabel* nota = nullptr;
        ASSERT_TRUE(attendi([&] {
            nota = trova<QLabel>(d, "da_annullare");
            return nota != nullptr && nota->isVisible();
        }));
        EXPECT_EQ(nota->text(), n8);
        EXPECT_TRUE(testoIntero(nota));
        salvaSchermata(finestra.get(),
                       QStringLiteral("documenti_dettaglio_da_annullare_%1").arg(misura.width()));
        nav().popToFirst();
        eliminaRimandati();
    }
}

// The reopen check box is a finger's target: a tap anywhere on its row
// turns it, not only on its square, which is drawn large enough to see; on a
// tablet and on a phone.
TEST_F(AzioniDocumento, theReopenCheckBoxTakesATapAnywhereOnItsRow) {
    const qint64 id = stampato({{"Pizza", 1200}}, 5, 8, 12);
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        apri();
        _Dettaglio* d = apriDettaglio(id, misura.width() < 600);
        ASSERT_NE(d, nullptr);
        premi(d->bottoneAnnulla());
        ASSERT_TRUE(
            attendi([&] { return dialogo()->findChild<ui::_ModuloAnnullo*>() != nullptr; }));
        QCheckBox* riapri = dialogo()->findChild<ui::_ModuloAnnullo*>()->riapri();
        ASSERT_NE(riapri, nullptr);
        attendiDatabase();
        EXPECT_GE(riapri->height(), ui::kBersaglioMinimo);
        ASSERT_TRUE(riapri->isChecked());
        const int h = riapri->height();
        const QColor accento = QColor::fromRgba(ui::C.petrolio);
        for (const QPoint dentro : {QPoint(4, h / 2), QPoint(12, h / 2 - 9), QPoint(12, h / 2 + 9)})
            EXPECT_EQ(coloreIn(riapri, dentro), accento) << dentro.x() << "," << dentro.y();
        salvaSchermata(finestra.get(),
                       QStringLiteral("documenti_annullo_riapri_%1").arg(misura.width()));
        bool atteso = true;
        for (const QPoint punto : {QPoint(1, 1), QPoint(1, h - 2), QPoint(riapri->width() - 2, 1),
                                   QPoint(riapri->width() / 2, h - 2), QPoint(12, h / 2)}) {
            clicca(riapri, punto);
            atteso = !atteso;
            EXPECT_EQ(riapri->isChecked(), atteso) << punto.x() << "," << punto.y();
        }
        rispondi(QStringLiteral("Lascia com'è"));
        ASSERT_TRUE(
            attendi([&] { return dialogo()->findChild<ui::_ModuloAnnullo*>() == nullptr; }));
        nav().popToFirst();
        eliminaRimandati();
    }
}

TEST_F(AzioniDocumento, aTableWithAnotherOpenBillCannotBeReopened) {
    const qint64 id = stampato({{"Pizza", 1200}}, 6, 8, 12);
    const qint64 altra = await(s().repo().apriComanda(2, 6));
    apri();
    _Dettaglio* d = scegli(id);
    premi(d->bottoneAnnulla());
    ASSERT_TRUE(attendi([&] { return dialogo()->findChild<ui::_ModuloAnnullo*>() != nullptr; }));
    auto* modulo = dialogo()->findChild<ui::_ModuloAnnullo*>();
    ASSERT_NE(modulo->riapri(), nullptr);
    EXPECT_FALSE(modulo->riapri()->isChecked());
    EXPECT_FALSE(modulo->riapri()->isEnabled());
    EXPECT_NE(trovaTesto(modulo, "Il tavolo ha già un altro conto aperto"), nullptr);
    clicca(modulo->conferma());
    ASSERT_TRUE(ricaricato(d, kAnnullato));
    EXPECT_EQ(avviso(), QStringLiteral("Scontrino annullato."));
    EXPECT_EQ(statoComanda(id), kChiusa);
    (void)altra;
}

TEST_F(AzioniDocumento, voidOutcomesRefusedAndUncertain) {
    struct Caso {
        const char* nome;
        CustomDouble::Iniezione guasto;
        std::optional<QString> domanda;
        QString risposta;
        QString stato;
    };
    const Caso casi[] = {
        {"refused", {CustomDouble::Guasto::err, "5"}, std::nullopt, "OK", kStampato},
        {"uncertain, it came out",
         {CustomDouble::Guasto::chiudi},
         "È uscito il documento di annullo?",
         "Sì, è uscito",
         kAnnullato},
        {"uncertain, it did not",
         {CustomDouble::Guasto::chiudi},
         "È uscito il documento di annullo?",
         "Non è uscito",
         kStampato},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        CustomDouble rt;
        puntaRt(rt.porta(), QStringLiteral("CUSTOM"));
        rt.inietta(3, caso.guasto);
        const qint64 id = stampato({{"Pizza", 1200}}, std::nullopt, 7, 12);
        if (schermo == nullptr) apri();
        _Dettaglio* d = scegli(id);
        premi(d->bottoneAnnulla());
        ASSERT_TRUE(
            attendi([&] { return dialogo()->findChild<ui::_ModuloAnnullo*>() != nullptr; }));
        clicca(dialogo()->findChild<ui::_ModuloAnnullo*>()->conferma());
        const QString titolo = caso.domanda.value_or(QStringLiteral("Scontrino non annullato"));
        ASSERT_TRUE(attendiDialogo(titolo));
        if (caso.domanda) salvaSchermata(finestra.get(), "documenti_annullo_uscito");
        rispondi(caso.risposta);
        ASSERT_TRUE(ricaricato(d, caso.stato));
        const Documento dopo = doc(id);
        EXPECT_EQ(dopo.statoFiscale, caso.stato);
        int annulli = 0;
        for (const Documento& x : documenti())
            if (x.tipo == kAnnullo && x.documentoRifId == id) ++annulli;
        EXPECT_EQ(annulli, caso.stato == kAnnullato ? 1 : 0);
    }
}

// Rossi's invoice of 22,50 at table 2: its closing carried out (`uscita`) or
// not and its reply lost, the cashier's "No"; made again for Bianchi with the
// printer off, so not issued. The archive offers "Riemetti" on Bianchi's:
// its attempt settles Rossi's on the printer first. Printed, Rossi's is the
// sale's print and Bianchi's goes; not printed, Rossi's gives way and
// Bianchi's prints. One invoice stands for the sale either way.
class RiemissioneTenuta : public AzioniDocumento {
protected:
    void laRiemissioneSaldaLaTenuta(bool uscita);
};

void RiemissioneTenuta::laRiemissioneSaldaLaTenuta(bool uscita) {
    using G = CustomDouble::Guasto;
    custom.simulaStato();
    custom.impostaFattura(9);
    const qint64 rossi = documento({{"Menù degustazione", 2250}}, 2, kFattura);
    custom.iniettaSu(QStringLiteral("71043R"), {uscita ? G::chiudi : G::chiudiInerte});
    ASSERT_EQ(await(s().stampaFiscale().emetti(rossi)).esito, EsitoRt::incerto);
    ASSERT_TRUE(custom.attendiFine());
    custom.togliGuasti();
    await(s().conto().segnaErrore(rossi, kStampaNonAvvenuta));
    const qint64 comanda = *doc(rossi).comandaId;
    const qint64 bianchi = await(s().conto().creaDocumento(
        {.comandaId = comanda,
         .clienteId = doc(rossi).clienteId,
         .clienteJson = QStringLiteral(
             "{\"ragione_sociale\":\"Bianchi Spa\",\"partita_iva\":\"09876543210\"}"),
         .pagamenti = {{contanti(), 2250, 0}},
         .tipo = kFattura}));
    await(s().conto().segnaErrore(bianchi, QStringLiteral("RT non raggiungibile")));
    ASSERT_TRUE(documentoTenuto(doc(rossi)));

    apri();
    _Dettaglio* d = scegli(bianchi);
    ASSERT_NE(d->bottoneRiemetti(), nullptr);
    premi(d->bottoneRiemetti());
    ASSERT_TRUE(attendiDialogo("Riemettere il documento?"));
    rispondi("Riemetti");
    const auto stanno = [&] {
        QList<Documento> out;
        for (const Documento& x : documenti())
            if (x.comandaId == comanda) out << x;
        return out;
    };
    ASSERT_TRUE(attendi(
        [&] {
            const QList<Documento> docs = stanno();
            return docs.size() == 1 && docs[0].statoFiscale == kStampato;
        },
        15000));
    EXPECT_EQ(stanno()[0].id, uscita ? rossi : bianchi);
    // Proven by the counters, Rossi's has no number the printer told.
    EXPECT_EQ(stanno()[0].rtNumeroDoc, uscita ? std::nullopt : std::optional<qint64>(10));
    ASSERT_EQ(custom.chiusi().size(), 1u);
    EXPECT_EQ(custom.chiusi()[0].totaleCent, 2250);
    EXPECT_EQ(statoComanda(stanno()[0].id), kChiusa);
}

TEST_F(RiemissioneTenuta, theReissueBesideAKeptInvoiceThatPrintedRecordsIt) {
    laRiemissioneSaldaLaTenuta(true);
}

TEST_F(RiemissioneTenuta, theReissueBesideAKeptInvoiceThatNeverPrintedPrintsOnce) {
    laRiemissioneSaldaLaTenuta(false);
}

}  // namespace
}  // namespace tavolex::test
