// "Did it come out?" asked the same way for every fiscal operation: the
// bill's issue, the archive's re-issue and void, and the day close, against
// the Custom printer double on loopback, with the lock layer over the window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <chrono>
#include <functional>
#include <memory>

#include "data/codici.h"
#include "db/select.h"
#include "doubles/custom_double.h"
#include "doubles/loopback.h"
#include "esiti/chiusura_giornaliera.h"
#include "esiti/emissione.h"
#include "harness/prova_servizi.h"
#include "screens/accesso/blocco_app.h"
#include "support/test_db.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"

namespace tavolex::test {
namespace {

using namespace std::chrono_literals;

enum class Operazione { emissione, riemissione, annullo, chiusura };

const char* nome(Operazione o) {
    switch (o) {
        case Operazione::emissione:
            return "bill issue";
        case Operazione::riemissione:
            return "archive re-issue";
        case Operazione::annullo:
            return "archive void";
        case Operazione::chiusura:
            return "day close";
    }
    return "";
}

// The application's owners of fiscal outcomes over the program's services,
// the fiscal printer at a Custom double, the lock layer over the window and
// Anna logged in (Bruno may take the window over).
class EsitoIncerto : public ProvaServizi {
protected:
    void configura(ServiziConfig& config) override {
        // Short limits: a printer that stays silent costs a fraction of a second.
        config.tempiStampaFiscale.custom = {300ms, 500ms, 500ms, 400ms, 5ms};
    }
    void SetUp() override {
        ProvaServizi::SetUp();
        eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET ip = '127.0.0.1'"));
        await(
            s().conto().salvaRt(QStringLiteral("127.0.0.1"), QStringLiteral("CUSTOM"), rt.porta()));
        rt.impostaZ(41);
        rt.impostaDocumento(6);
        s().repo().setOperatore(QStringLiteral("Anna"));
        casuale->script({4821});
        anna = await(s().operatori().salva("Anna", true)).id;
        casuale->script({5930});
        bruno = await(s().operatori().salva("Bruno", true)).id;
        ASSERT_TRUE(attendiFuturo(s().sessione().carica()));
        ASSERT_TRUE(attendiFuturo(s().sessione().entraCome(anna, "4821")));

        pagina(new QWidget);
        blocco = new ui::BloccoApp(s().sessione(), nav(), {}, {});
        finestra->strati()->imposta(ui::Strati::Livello::blocco, blocco);
        StampaFiscale* stampa = &s().stampaFiscale();
        emissione = std::make_unique<esiti::Emissione>(esiti::ServiziEmissione{
            s().conto(), [stampa](qint64 id) { return stampa->emetti(id); }, s().sessione(), nav(),
            *pendenti,
            [stampa](qint64 id, qint64 z, const QDateTime& data, qint64 numero, bool riapri) {
                return stampa->annulla(id, z, data, numero, riapri);
            }});
        chiusura = std::make_unique<esiti::ChiusuraGiornaliera>(
            esiti::ServiziChiusuraGiornaliera{s().stampaFiscale(), s().analisi(), s().posizione(),
                                              nullptr, *pendenti, nav(), &s().sessione()});
        ASSERT_TRUE(mostra(finestra.get()));
    }
    void TearDown() override {
        // Before the window: they ask their questions there.
        emissione.reset();
        chiusura.reset();
        ProvaServizi::TearDown();
    }

    // A counter order of one pizza and its receipt, stored, not printed.
    NuovoDocumento nuovo() {
        const qint64 o = await(s().repo().apriComanda(0, std::nullopt));
        await(s().repo().aggiungiVoceLibera(o, QStringLiteral("Pizza"), 1200, 1));
        const ModalitaPagamento contanti =
            await(s().db().run([this](Conn& c) { return s().conto().modalita(c).first(); }));
        return {.comandaId = o, .pagamenti = {{contanti, 1200, 0}}, .tipo = kCommerciale};
    }
    qint64 inErrore() {
        const qint64 id = await(s().conto().creaDocumento(nuovo()));
        await(s().conto().segnaErrore(id, kStampaNonAvvenuta));
        return id;
    }
    // Printed by the double, as the bill would have printed it.
    qint64 stampato() {
        const qint64 id = await(s().conto().creaDocumento(nuovo()));
        EXPECT_EQ(await(s().stampaFiscale().emetti(id)).esito, EsitoRt::ok);
        return id;
    }
    // The question on top at a tablet's and a phone's size: every target a
    // finger's size, saved as `nome`.
    void aDueMisure(const QString& nome) {
        for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
            finestra->resize(misura);
            EXPECT_TRUE(bersagliPiccoli(nav().inCima()).isEmpty());
            salvaSchermata(finestra.get(), nome + QStringLiteral("_%1").arg(misura.width()));
        }
    }
    // After an answer that records nothing printed: the bill's failure
    // dialog, or the archive's outcome answered.
    bool nonEmessoDopoLaRisposta(Operazione o) {
        if (o == Operazione::emissione) return domanda(esiti::kNonEmesso);
        return attendiFuturo(fatto, 15000);
    }
    // Issued again, from the bill's "Riprova" or the archive; true once printed.
    bool emessoDiNuovo(Operazione o, const QFuture<std::optional<esiti::DocumentoEmesso>>& emesso,
                       qint64 id) {
        if (o == Operazione::emissione) {
            clicca(trovaTesto(nav().inCima(), QStringLiteral("Riprova")));
            return attendiFuturo(emesso, 15000) && emesso.result().has_value();
        }
        const QFuture<RisultatoRt> r = emissione->riemetti(id);
        if (!attendiFuturo(r, 15000)) return false;
        EXPECT_EQ(r.result().esito, EsitoRt::ok) << r.result().messaggio.toStdString();
        return r.result().esito == EsitoRt::ok;
    }
    // A new document's first attempt cut on the payment: for the bill,
    // issued from the page still shown, "Lo scontrino è uscito?" answered
    // "Non è uscito: riprova" once `guastoDelRiprova` set the retry's fault;
    // for the archive, stored, printed directly and left uncertain, then the
    // fault set. Answers the document's id, 0 when a step failed.
    qint64 primoTentativoTagliato(Operazione o,
                                  QFuture<std::optional<esiti::DocumentoEmesso>>& emesso,
                                  const std::function<bool()>& guastoDelRiprova) {
        // Cut before its closing: not issued, no question; "Riprova".
        rt.iniettaSu(QStringLiteral("3007"), {CustomDouble::Guasto::chiudi});
        if (o == Operazione::emissione) {
            const NuovoDocumento n = nuovo();
            emesso = emissione->emetti(nav().paginaInCima(), n);
            if (!domanda(esiti::kNonEmesso) || !guastoDelRiprova()) return 0;
            clicca(trovaTesto(nav().inCima(), QStringLiteral("Riprova")));
            return documentoDi(n);
        }
        const qint64 id = inErrore();
        EXPECT_EQ(await(s().stampaFiscale().emetti(id)).esito, EsitoRt::errore);
        return guastoDelRiprova() ? id : 0;
    }
    // The one document stored for the order.
    qint64 documentoDi(const NuovoDocumento& n) {
        return await(s().db().run([&](Conn& c) {
                   const Documenti& d = s().db().documenti();
                   return d.select().where(d.comandaId.equals(n.comandaId)).get(c);
               }))
            .first()
            .id;
    }
    Documento doc(qint64 id) {
        return await(s().db().run([this, id](Conn& c) {
            const Documenti& d = s().db().documenti();
            return d.select().where(d.id.equals(id)).getSingle(c);
        }));
    }
    int annulliDi(qint64 id) {
        const QList<Documento> tutti = await(s().db().run([this](Conn& c) {
            const Documenti& d = s().db().documenti();
            return d.select().get(c);
        }));
        int n = 0;
        for (const Documento& d : tutti)
            if (d.tipo == kAnnullo && d.documentoRifId == id) ++n;
        return n;
    }
    QList<Chiusura> chiusure() {
        return await(s().db().run([this](Conn& c) {
            const Chiusure& ch = s().db().chiusure();
            return ch.select().orderBy({ch.id.asc()}).get(c);
        }));
    }

    // Starts the operation on `id` (none for the close); its future is kept.
    void avvia(Operazione o, qint64 id) {
        switch (o) {
            case Operazione::emissione:
                return;
            case Operazione::riemissione:
                fatto = emissione->riemetti(id).then([](const RisultatoRt&) {});
                return;
            case Operazione::annullo: {
                const Documento d = doc(id);
                fatto = emissione
                            ->annulla(id, d.rtNumeroZ.value_or(0),
                                      QDateTime(orologio->now().date(), QTime(0, 0)),
                                      d.rtNumeroDoc.value_or(0), false)
                            .then([](const RisultatoRt&) {});
                return;
            }
            case Operazione::chiusura:
                ASSERT_TRUE(chiusura->esegui(nullptr, std::nullopt));
                return;
        }
    }
    void emetti(const NuovoDocumento& n) {
        fatto =
            emissione->emetti(nullptr, n).then([](const std::optional<esiti::DocumentoEmesso>&) {});
    }
    // Until the operation is over: its future answered, or the close ended,
    // its final dialog (when one is due) answered "OK".
    bool finito(Operazione o, bool finale = true) {
        if (o != Operazione::chiusura) return attendiFuturo(fatto, 15000);
        if (finale) {
            const bool mostrato = attendi(
                [&] {
                    auto* d = qobject_cast<ui::Sovrapposizione*>(nav().inCima());
                    auto* t = d != nullptr ? trova<QLabel>(d, "titolo_dialogo") : nullptr;
                    return t != nullptr && (t->text().startsWith(QStringLiteral("Chiusura n. ")) ||
                                            t->text() == QStringLiteral("Chiusura registrata"));
                },
                15000);
            if (!mostrato) return false;
            clicca(trovaTesto(nav().inCima(), QStringLiteral("OK")));
        }
        return attendi(
            [&] { return !chiusura->inCorso() && nav().inCima() == nav().paginaInCima(); });
    }

    QString titoloInCima() {
        auto* d = qobject_cast<ui::Sovrapposizione*>(nav().inCima());
        auto* l = d != nullptr ? trova<QLabel>(d, "conferma_titolo") : nullptr;
        return l != nullptr ? l->text() : QString();
    }
    bool domanda(const QString& titolo) {
        return attendi([&] { return titoloInCima() == titolo; }, 15000);
    }

    // The position (from 1, over the double's life) the next run of
    // `operazione` gives its first command that `scelto` picks: learnt from
    // a run of the same operation on another document of the same shape.
    int posizione(const std::function<void()>& operazione,
                  const std::function<bool(const QString&)>& scelto) {
        const qsizetype prima = rt.comandi().size();
        operazione();
        EXPECT_TRUE(rt.attendiFine());
        const QStringList comandi = rt.comandi();
        for (qsizetype i = prima; i < comandi.size(); ++i) {
            if (scelto(comandi.at(i))) return int(rt.comandi().size() + (i - prima) + 1);
        }
        ADD_FAILURE() << "command not sent";
        return 0;
    }

    CustomDouble rt;
    qint64 anna = 0;
    qint64 bruno = 0;
    ui::BloccoApp* blocco = nullptr;
    std::unique_ptr<esiti::Emissione> emissione;
    std::unique_ptr<esiti::ChiusuraGiornaliera> chiusura;
    QFuture<void> fatto;
};

// Every entry point × the answer × the lock layer taking the window over
// while the question shows. "Sì" follows a printer that did the work but
// never answered; "No" one that refused it (the reply says the link
// dropped). The session's inactivity lock is held while the question shows
// and released once the answer is recorded; what the printer did and what
// the database holds agree.
TEST_F(EsitoIncerto, oneFlowForEveryFiscalOperation) {
    struct Caso {
        Operazione operazione;
        bool uscito;
        bool bloccata;
    };
    QList<Caso> casi;
    for (Operazione o : {Operazione::emissione, Operazione::riemissione, Operazione::annullo,
                         Operazione::chiusura})
        for (bool uscito : {true, false})
            for (bool bloccata : {false, true}) casi.append({o, uscito, bloccata});

    for (const Caso& caso : casi) {
        SCOPED_TRACE(testing::Message() << nome(caso.operazione) << (caso.uscito ? ", yes" : ", no")
                                        << (caso.bloccata ? ", lock fell" : ""));
        rt.togliGuasti();
        // The document the operation works on, and where its decisive
        // command falls: learnt from the same operation on a twin.
        qint64 id = 0;
        NuovoDocumento daEmettere;
        int n = 0;
        const auto chiude = [](const QString& c) { return c == QStringLiteral("3013"); };
        switch (caso.operazione) {
            case Operazione::emissione:
                daEmettere = nuovo();
                n = posizione(
                    [&] {
                        emetti(nuovo());
                        ASSERT_TRUE(attendiFuturo(fatto, 15000));
                    },
                    chiude);
                break;
            case Operazione::riemissione: {
                // A closing refused before ("No") left its body open on the
                // printer: the next attempt closes it first, so the twin
                // learns on a printer an earlier re-issue cleared.
                const QFuture<RisultatoRt> sgombra = emissione->riemetti(inErrore());
                ASSERT_TRUE(attendiFuturo(sgombra, 15000));
                id = inErrore();
                n = posizione(
                    [&] {
                        const QFuture<RisultatoRt> r = emissione->riemetti(inErrore());
                        ASSERT_TRUE(attendiFuturo(r, 15000));
                        ASSERT_EQ(r.result().esito, EsitoRt::ok);
                    },
                    chiude);
                break;
            }
            case Operazione::annullo: {
                id = stampato();
                const qint64 gemello = stampato();
                n = posizione(
                    [&] {
                        avvia(Operazione::annullo, gemello);
                        ASSERT_TRUE(attendiFuturo(fatto, 15000));
                    },
                    [](const QString& c) {
                        return c.startsWith(QStringLiteral("7101A")) && c.size() >= 20 &&
                               c.at(19) == QLatin1Char('1');
                    });
                break;
            }
            case Operazione::chiusura:
                // Once a numbered record stands the close reads the closure
                // counter first: its twin starts from one too.
                avvia(Operazione::chiusura, 0);
                ASSERT_TRUE(finito(Operazione::chiusura));
                n = posizione(
                    [&] {
                        avvia(Operazione::chiusura, 0);
                        ASSERT_TRUE(finito(Operazione::chiusura));
                    },
                    [](const QString& c) { return c == QStringLiteral("2002"); });
                break;
        }
        ASSERT_GT(n, 0);
        const int documentiPrima = rt.documento();
        const int zPrima = rt.z();
        const qsizetype chiusurePrima = chiusure().size();
        rt.inietta(n, caso.uscito ? CustomDouble::Iniezione(CustomDouble::Guasto::silenzio)
                                  : CustomDouble::Iniezione(CustomDouble::Guasto::err, "ERR_IO"));
        // A close is proved by the closure counter read after it: unreadable,
        // only the paper can tell.
        if (caso.operazione == Operazione::chiusura)
            rt.inietta(n + 1, {CustomDouble::Guasto::err, "ERR_IO"});

        if (caso.operazione == Operazione::emissione) {
            emetti(daEmettere);
        } else {
            avvia(caso.operazione, id);
        }
        const QString titolo = caso.operazione == Operazione::annullo ? esiti::kUscitoAnnullo
                               : caso.operazione == Operazione::chiusura
                                   ? QStringLiteral("La chiusura è uscita?")
                                   : esiti::kUscito;
        ASSERT_TRUE(domanda(titolo));
        EXPECT_TRUE(s().sessione().trattenuta());
        if (caso.bloccata) {
            // Locked, then Bruno unlocks: the window's pages and dialogs go.
            s().sessione().blocca();
            ASSERT_TRUE(attendiFuturo(s().sessione().entraCome(bruno, "5930")));
            QCoreApplication::processEvents();
            eliminaRimandati();
            ASSERT_TRUE(domanda(titolo)) << "asked again";
            EXPECT_TRUE(s().sessione().trattenuta());
        }
        const QString risposta =
            caso.operazione == Operazione::chiusura
                ? (caso.uscito ? QStringLiteral("Sì, è uscita") : QStringLiteral("Non è uscita"))
            : caso.uscito                              ? esiti::kSiUscito
            : caso.operazione == Operazione::emissione ? esiti::kNonUscito
                                                       : esiti::kNonUscitoSolo;
        QWidget* b = trovaTesto(nav().inCima(), risposta);
        ASSERT_NE(b, nullptr) << risposta.toStdString();
        clicca(b);
        ASSERT_TRUE(finito(caso.operazione, caso.uscito));
        ASSERT_TRUE(rt.attendiFine());
        attendiDatabase();
        EXPECT_FALSE(s().sessione().trattenuta());

        switch (caso.operazione) {
            case Operazione::emissione: {
                // "No" prints the same document again: one receipt either way.
                EXPECT_EQ(rt.documento(), documentiPrima + 1);
                const QList<Documento> docs = await(s().db().run([&](Conn& c) {
                    const Documenti& d = s().db().documenti();
                    return d.select().where(d.comandaId.equals(daEmettere.comandaId)).get(c);
                }));
                ASSERT_EQ(docs.size(), 1);
                EXPECT_EQ(docs.first().statoFiscale, kStampato);
                EXPECT_EQ(docs.first().rtNumeroDoc,
                          caso.uscito ? std::nullopt : std::optional<qint64>(rt.documento()));
                break;
            }
            case Operazione::riemissione: {
                EXPECT_EQ(rt.documento(), documentiPrima + (caso.uscito ? 1 : 0));
                const Documento d = doc(id);
                EXPECT_EQ(d.statoFiscale, caso.uscito ? kStampato : kErrore);
                if (!caso.uscito) {
                    EXPECT_EQ(d.rtErrore, kStampaNonAvvenuta);
                }
                break;
            }
            case Operazione::annullo: {
                const Documento d = doc(id);
                EXPECT_EQ(rt.annullato(int(*d.rtNumeroZ), int(*d.rtNumeroDoc)), caso.uscito);
                EXPECT_EQ(d.statoFiscale, caso.uscito ? kAnnullato : kStampato);
                EXPECT_EQ(annulliDi(id), caso.uscito ? 1 : 0);
                break;
            }
            case Operazione::chiusura: {
                EXPECT_EQ(rt.z(), zPrima + (caso.uscito ? 1 : 0));
                const QList<Chiusura> dopo = chiusure();
                ASSERT_EQ(dopo.size(), chiusurePrima + (caso.uscito ? 1 : 0));
                // Under the closure the counter read just before it gave.
                if (caso.uscito) {
                    EXPECT_EQ(dopo.last().rtNumeroZ, rt.z());
                }
                break;
            }
        }
        EXPECT_TRUE(rt.violazioni().isEmpty());
        // Back to Anna for the next case.
        if (caso.bloccata) {
            s().sessione().blocca();
            ASSERT_TRUE(attendiFuturo(s().sessione().entraCome(anna, "4821")));
            eliminaRimandati();
        }
    }
}

// A retry whose void of an incomplete receipt lost its last reply: the
// question is about the void, never about the document; no answer records
// the document printed; whatever the answer, the next attempt checks the
// void on the printer before printing. For the bill and the archive's
// re-issue, the void carried out or not, each answer: at the end the
// printer holds one valid receipt for the sale, the database's.
TEST_F(EsitoIncerto, anUncertainVoidByTheRetryIsAskedAboutTheVoid) {
    rt.simulaStato();
    struct Caso {
        Operazione operazione;
        bool fatto;
        bool uscito;
    };
    QList<Caso> casi;
    for (Operazione o : {Operazione::emissione, Operazione::riemissione})
        for (bool fatto : {true, false})
            for (bool uscito : {true, false}) casi.append({o, fatto, uscito});
    for (const Caso& caso : casi) {
        SCOPED_TRACE(testing::Message()
                     << nome(caso.operazione) << (caso.fatto ? ", void done" : ", void not done")
                     << (caso.uscito ? ", yes" : ", no"));
        rt.togliGuasti();
        const std::size_t chiusiPrima = rt.chiusi().size();
        const int parziale = rt.documento() + 1;
        // The first attempt cut on the payment leaves a receipt open whose
        // payment nobody saw acknowledged.
        // The retry's void loses the reply to its last step.
        const auto annulloGuasto = [&] {
            const bool servito = rt.attendiFine();
            rt.togliGuasti();
            rt.iniettaSu(QStringLiteral("7101A"),
                         {caso.fatto ? CustomDouble::Guasto::silenzio
                                     : CustomDouble::Guasto::silenzioInerte},
                         3);
            return servito;
        };
        QFuture<std::optional<esiti::DocumentoEmesso>> emesso;
        const qint64 id = primoTentativoTagliato(caso.operazione, emesso, annulloGuasto);
        ASSERT_NE(id, 0);
        if (caso.operazione == Operazione::riemissione)
            fatto = emissione->riemetti(id).then([](const RisultatoRt&) {});
        const QString titolo = esiti::titoloAnnulloDelRecupero(parziale);
        EXPECT_EQ(titolo,
                  QStringLiteral("È uscito l'annullo dello scontrino n. %1?").arg(parziale));
        ASSERT_TRUE(domanda(titolo));
        if (&caso == &casi.first()) {
            // The question at a tablet's and a phone's size.
            aDueMisure(QStringLiteral("esito_annullo_del_recupero"));
        }
        ASSERT_TRUE(rt.attendiFine());
        rt.togliGuasti();
        EXPECT_EQ(rt.annullato(42, parziale), caso.fatto);
        clicca(trovaTesto(nav().inCima(), caso.uscito ? esiti::kSiUscito : esiti::kNonUscitoSolo));

        // Neither answer records the document printed.
        ASSERT_TRUE(nonEmessoDopoLaRisposta(caso.operazione));
        Documento d = doc(id);
        EXPECT_EQ(d.statoFiscale, kErrore);
        EXPECT_EQ(d.rtErrore, esiti::testoDopoAnnulloDelRecupero(parziale, caso.uscito));
        EXPECT_EQ(rt.chiusi().size(), chiusiPrima + 1);

        // Issued again: the void checked (and made, when it was not) first.
        ASSERT_TRUE(emessoDiNuovo(caso.operazione, emesso, id));
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_TRUE(rt.annullato(42, parziale));
        std::vector<CustomDouble::Chiuso> validi;
        const auto chiusi = rt.chiusi();
        for (std::size_t i = chiusiPrima; i < chiusi.size(); ++i)
            if (!chiusi[i].annullato) validi.push_back(chiusi[i]);
        ASSERT_EQ(validi.size(), 1u);
        d = doc(id);
        EXPECT_EQ(d.statoFiscale, kStampato);
        EXPECT_EQ(d.rtNumeroDoc, validi[0].numero);
        EXPECT_EQ(validi[0].totaleCent, d.totaleCent);
        EXPECT_TRUE(rt.violazioni().isEmpty());
        attendiDatabase();
    }
}

// A retry closed the incomplete receipt and lost the number it took, read
// again at once and lost again; then a day close at the printer's own keys
// restarted the count: only the printer's journal tells whether that number is
// the incomplete receipt. For the bill and the archive's re-issue, each
// answer: the question names the number, neither answer records the
// document printed, and the next attempt voids that receipt ("Sì") or
// leaves it ("No") before printing.
TEST_F(EsitoIncerto, anIncompleteReceiptWhoseNumberOnlyThePaperTellsIsAskedAboutIt) {
    rt.simulaStato();
    struct Caso {
        Operazione operazione;
        bool suo;
    };
    const Caso casi[] = {{Operazione::emissione, true},
                         {Operazione::emissione, false},
                         {Operazione::riemissione, true},
                         {Operazione::riemissione, false}};
    for (const Caso& caso : casi) {
        SCOPED_TRACE(testing::Message() << nome(caso.operazione) << (caso.suo ? ", yes" : ", no"));
        rt.togliGuasti();
        const int parziale = rt.documento() + 1;
        const int z = rt.z() + 1;
        // The first attempt is cut on the payment; the retry closes the
        // partial receipt and the counter read after it is lost, twice.
        const auto persa = [&] {
            const bool servito = rt.attendiFine();
            rt.togliGuasti();
            // The second fault waits for the first to fire.
            rt.iniettaSu(QStringLiteral("1003"), {CustomDouble::Guasto::err, "ERR_IO"}, 2);
            rt.iniettaSu(QStringLiteral("1003"), {CustomDouble::Guasto::err, "ERR_IO"}, 2);
            return servito;
        };
        // A day close at the printer's own keys: the count restarts, so no
        // later reading proves it.
        const auto chiusura = [&] {
            EXPECT_TRUE(rt.attendiFine());
            rt.togliGuasti();
            rt.impostaZ(rt.z() + 1);
            rt.impostaDocumento(0);
        };
        QFuture<std::optional<esiti::DocumentoEmesso>> emesso;
        const qint64 id = primoTentativoTagliato(caso.operazione, emesso, persa);
        ASSERT_NE(id, 0);
        if (caso.operazione == Operazione::emissione) {
            ASSERT_TRUE(domanda(esiti::kNonEmesso));
            chiusura();
            clicca(trovaTesto(nav().inCima(), QStringLiteral("Riprova")));
        } else {
            EXPECT_EQ(await(s().stampaFiscale().emetti(id)).esito, EsitoRt::errore);
            chiusura();
            fatto = emissione->riemetti(id).then([](const RisultatoRt&) {});
        }
        RisultatoRt chiesto;
        chiesto.numeroIncompleto = parziale;
        chiesto.zIncompleto = z;
        const QString titolo = esiti::titoloIncompleto(chiesto);
        EXPECT_EQ(titolo,
                  QStringLiteral("Lo scontrino n. %1 della chiusura %2 è uscito incompleto?")
                      .arg(parziale)
                      .arg(z));
        ASSERT_TRUE(domanda(titolo));
        if (&caso == &casi[0]) {
            aDueMisure(QStringLiteral("esito_scontrino_incompleto"));
        }
        ASSERT_TRUE(rt.attendiFine());
        const std::size_t chiusiPrima = rt.chiusi().size();
        clicca(trovaTesto(nav().inCima(), caso.suo ? esiti::kSiIncompleto : esiti::kNoIncompleto));

        // Neither answer records the document printed.
        ASSERT_TRUE(nonEmessoDopoLaRisposta(caso.operazione));
        Documento d = doc(id);
        EXPECT_EQ(d.statoFiscale, kErrore);
        EXPECT_EQ(d.rtErrore, esiti::testoDopoIncompleto(chiesto, caso.suo));
        EXPECT_EQ(rt.chiusi().size(), chiusiPrima);

        // Issued again: the answer settles the receipt first.
        ASSERT_TRUE(emessoDiNuovo(caso.operazione, emesso, id));
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_EQ(rt.annullato(z, parziale), caso.suo);
        d = doc(id);
        EXPECT_EQ(d.statoFiscale, kStampato);
        // After the void, itself numbered, when there was one.
        EXPECT_EQ(d.rtNumeroDoc, caso.suo ? 2 : 1);
        ASSERT_EQ(rt.chiusi().size(), chiusiPrima + 1);
        EXPECT_EQ(rt.chiusi().back().totaleCent, d.totaleCent);
        EXPECT_TRUE(rt.violazioni().isEmpty());
        attendiDatabase();
    }
}

// A receipt whose closure is unknown (a close at the printer's keys since)
// is named by when it closed, the paper holding two days' receipts; "Sì,
// annullalo" asks at once to void it at the keys, offering "L'ho annullato",
// since no attempt can void it from here. Its closure known, the next
// attempt voids it.
TEST(TestiIncompleto, aReceiptWhoseClosureIsUnknownIsNamedByWhenItClosedAndVoidedAtTheKeys) {
    for (const DubbioRt dubbio : {DubbioRt::scontrinoIncompleto, DubbioRt::scontrinoPrecedente}) {
        const bool incompleto = dubbio == DubbioRt::scontrinoIncompleto;
        SCOPED_TRACE(incompleto ? "incomplete" : "earlier");
        RisultatoRt r{EsitoRt::incerto, QStringLiteral("…"), {}, {}, dubbio, 1602};
        r.chiaveIncompleto = QStringLiteral("R77");
        r.quandoIncompleto = QDateTime(QDate(2026, 12, 16), QTime(23, 10));
        const QString quale = QStringLiteral("n. 1602 chiuso il 16/12/2026 alle 23:10");
        EXPECT_EQ(esiti::titoloIncompleto(r),
                  "Lo scontrino " + quale + (incompleto ? " è uscito incompleto?" : " è uscito?"));
        const QString aMano =
            (incompleto ? "Lo scontrino incompleto " : "Lo scontrino ") + quale +
            " resta da annullare e non ne conosco la chiusura per annullarlo da qui: annullalo "
            "dalla stampante, poi tocca «L'ho annullato». ";
        EXPECT_EQ(esiti::testoDopoIncompleto(r, true), aMano + "Il documento non è stato emesso.");
        EXPECT_EQ(esiti::testoDopoIncompleto(r, true, false),
                  aMano + "La chiusura non è stata eseguita.");
        const std::optional<RisultatoRt> subito = esiti::daAnnullareAMano(r, true);
        ASSERT_TRUE(subito.has_value());
        EXPECT_EQ(subito->esito, EsitoRt::errore);
        EXPECT_EQ(subito->dubbio, DubbioRt::annulloAMano);
        EXPECT_EQ(subito->numeroIncompleto, 1602);
        EXPECT_EQ(subito->chiaveIncompleto, QStringLiteral("R77"));
        EXPECT_EQ(subito->messaggio, esiti::testoDopoIncompleto(r, true));

        r.zIncompleto = 42;
        EXPECT_EQ(esiti::titoloIncompleto(r),
                  QStringLiteral("Lo scontrino n. 1602 della chiusura "
                                 "42") +
                      (incompleto ? " è uscito incompleto?" : " è uscito?"));
        EXPECT_TRUE(esiti::testoDopoIncompleto(r, true).contains(
            "della chiusura 42 resta da annullare: lo annullo al prossimo tentativo"));
        EXPECT_FALSE(esiti::daAnnullareAMano(r, true).has_value());
    }
}

// An earlier attempt's receipt of the bill closed, its reply lost, "Non è
// uscito"; a close at the printer's keys; the bill made again paid by card.
// No counter proves the earlier receipt: the question names it by its
// number, "Sì, annullalo" has "Riprova" void it before the bill prints.
TEST_F(EsitoIncerto, anEarlierReceiptOfTheBillIsAskedAboutByItsNumber) {
    rt.simulaStato();
    NuovoDocumento n = nuovo();
    const qint64 primo = await(s().conto().creaDocumento(n));
    rt.iniettaSu(QStringLiteral("3013"), {CustomDouble::Guasto::chiudi});
    ASSERT_EQ(await(s().stampaFiscale().emetti(primo)).esito, EsitoRt::incerto);
    ASSERT_TRUE(rt.attendiFine());
    rt.togliGuasti();
    await(s().conto().segnaErrore(primo, kStampaNonAvvenuta));
    const int numero = rt.documento();
    const int z = rt.z() + 1;
    ASSERT_TRUE(rt.chiusuraAMano());
    const QList<ModalitaPagamento> modi =
        await(s().db().run([this](Conn& c) { return s().conto().modalita(c); }));
    ASSERT_GE(modi.size(), 2);
    n.pagamenti = {{modi.at(1), 1200, 0}};

    const QFuture<std::optional<esiti::DocumentoEmesso>> emesso =
        emissione->emetti(nav().paginaInCima(), n);
    RisultatoRt chiesto;
    chiesto.dubbio = DubbioRt::scontrinoPrecedente;
    chiesto.numeroIncompleto = numero;
    chiesto.zIncompleto = z;
    const QString titolo = esiti::titoloIncompleto(chiesto);
    EXPECT_EQ(titolo,
              QStringLiteral("Lo scontrino n. %1 della chiusura %2 è uscito?").arg(numero).arg(z));
    ASSERT_TRUE(domanda(titolo));
    aDueMisure(QStringLiteral("esito_scontrino_precedente"));
    ASSERT_TRUE(rt.attendiFine());
    clicca(trovaTesto(nav().inCima(), esiti::kSiIncompleto));

    ASSERT_TRUE(domanda(esiti::kNonEmesso));
    const qint64 id = documentoDi(n);
    EXPECT_EQ(doc(id).rtErrore, esiti::testoDopoIncompleto(chiesto, true));
    EXPECT_EQ(doc(id).rtErrore,
              QStringLiteral("Lo scontrino n. %1 della chiusura %2 resta da annullare: lo annullo "
                             "al prossimo tentativo, prima di stampare il documento. Il documento "
                             "non è stato emesso: riprova.")
                  .arg(numero)
                  .arg(z));
    clicca(trovaTesto(nav().inCima(), QStringLiteral("Riprova")));
    ASSERT_TRUE(attendiFuturo(emesso, 15000));
    ASSERT_TRUE(emesso.result().has_value());
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_TRUE(rt.annullato(z, numero));
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_EQ(rt.chiusi().back().totaleCent, 1200);
    EXPECT_TRUE(rt.violazioni().isEmpty());
    attendiDatabase();
}

// A retry closed the incomplete receipt, its number proven, and lost its
// closure twice: the bill asks the cashier to void it at the printer and
// offers "L'ho annullato", whose attempt reads the closure again and checks
// the receipt on the printer before printing the bill.
TEST_F(EsitoIncerto, aReceiptToVoidAtThePrinterOffersLhoAnnullatoThenChecksIt) {
    rt.simulaStato();
    const int parziale = rt.documento() + 1;
    const int z = rt.z() + 1;
    const auto persa = [&] {
        const bool servito = rt.attendiFine();
        rt.togliGuasti();
        rt.iniettaSu(QStringLiteral("1104"), {CustomDouble::Guasto::err, "ERR_IO"});
        rt.iniettaSu(QStringLiteral("1104"), {CustomDouble::Guasto::err, "ERR_IO"});
        return servito;
    };
    QFuture<std::optional<esiti::DocumentoEmesso>> emesso;
    const qint64 id = primoTentativoTagliato(Operazione::emissione, emesso, persa);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(domanda(esiti::kNonEmesso));
    ASSERT_NE(trovaTesto(nav().inCima(), esiti::kLhoAnnullato), nullptr);
    EXPECT_NE(trovaTesto(nav().inCima(), QStringLiteral("Chiudi")), nullptr);
    aDueMisure(QStringLiteral("esito_annulla_a_mano"));
    ASSERT_TRUE(rt.attendiFine());
    rt.togliGuasti();
    rt.annullaAMano(z, parziale);
    const qsizetype inizio = rt.comandi().size();
    clicca(trovaTesto(nav().inCima(), esiti::kLhoAnnullato));
    ASSERT_TRUE(attendiFuturo(emesso, 15000));
    ASSERT_TRUE(emesso.result().has_value());
    ASSERT_TRUE(rt.attendiFine());
    const QStringList inviati = rt.comandi().mid(inizio);
    const QString chiave =
        QStringLiteral("7101A%1%2").arg(z, 4, 10, QChar('0')).arg(parziale, 4, 10, QChar('0'));
    EXPECT_EQ(inviati.filter(QRegularExpression("^" + chiave + ".*9$")).size(), 1)
        << inviati.join(' ').toStdString();
    EXPECT_TRUE(inviati.filter(QRegularExpression("^" + chiave + ".*1$")).isEmpty());
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_TRUE(rt.violazioni().isEmpty());
    attendiDatabase();
}

// The receipt's closing carried out, its reply lost, "Non è uscito" by
// mistake; a close at the printer's own keys before the retry restarts the
// count, which then proves nothing: the retry asks again, and that answer,
// journalled by the receipt it names, settles it. Never a third time.
TEST_F(EsitoIncerto, aQuestionNoCounterCanSettleIsAskedOnceMoreNeverForEver) {
    rt.simulaStato();
    rt.iniettaSu(QStringLiteral("3013"), {CustomDouble::Guasto::chiudi});
    const NuovoDocumento n = nuovo();
    const QFuture<std::optional<esiti::DocumentoEmesso>> emesso =
        emissione->emetti(nav().paginaInCima(), n);
    ASSERT_TRUE(domanda(esiti::kUscito));
    ASSERT_TRUE(rt.attendiFine());
    rt.togliGuasti();
    ASSERT_TRUE(rt.chiusuraAMano());
    const std::size_t chiusi = rt.chiusi().size();
    clicca(trovaTesto(nav().inCima(), esiti::kNonUscito));
    ASSERT_TRUE(attendi([&] { return titoloInCima() != esiti::kUscito; }));
    ASSERT_TRUE(domanda(esiti::kUscito));
    EXPECT_EQ(rt.chiusi().size(), chiusi);
    clicca(trovaTesto(nav().inCima(), esiti::kNonUscito));
    ASSERT_TRUE(attendiFuturo(emesso, 15000));
    ASSERT_TRUE(emesso.result().has_value());
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_EQ(rt.chiusi().size(), chiusi + 1);
    EXPECT_EQ(doc(documentoDi(n)).statoFiscale, kStampato);
    attendiDatabase();
}

// An invoice an earlier attempt sent, kept when the bill was made again for
// another customer, that no counter proves any more: the archive asks about
// that invoice, not about the document issued now. "Sì" has the next attempt
// record it as it was, and the document issued now, which sells the same
// rows, is made again from what is left.
TEST_F(EsitoIncerto, aKeptInvoiceNoCounterProvesIsAskedAboutItself) {
    rt.simulaStato();
    const auto fattura = [this](qint64 comanda, const QString& cliente) {
        NuovoDocumento n = nuovo();
        n.comandaId = comanda;
        n.tipo = kFattura;
        n.clienteId = await(s().conto().salvaCliente(
            ClientiCompanion::insert(QStringLiteral("cli-") + cliente, cliente,
                                     {.partitaIva = QStringLiteral("01234567890")}),
            std::nullopt));
        n.clienteJson = QStringLiteral(
                            "{\"ragione_sociale\":\"%1\",\"partita_iva\":"
                            "\"01234567890\"}")
                            .arg(cliente);
        return n;
    };
    const qint64 comanda = nuovo().comandaId;
    const qint64 primo = await(s().conto().creaDocumento(fattura(comanda, "Rossi Srl")));
    rt.iniettaSu(QStringLiteral("71043R"), {CustomDouble::Guasto::chiudi});
    EXPECT_EQ(await(s().stampaFiscale().emetti(primo)).esito, EsitoRt::incerto);
    ASSERT_TRUE(rt.attendiFine());
    rt.togliGuasti();
    await(s().conto().segnaErrore(primo, kStampaNonAvvenuta));
    ASSERT_TRUE(rt.chiusuraAMano());
    const qint64 id = await(s().conto().creaDocumento(fattura(comanda, "Bianchi Spa")));
    const std::size_t chiusi = rt.chiusi().size();

    avvia(Operazione::riemissione, id);
    RisultatoRt chiesto;
    chiesto.dubbio = DubbioRt::fatturaSostituita;
    ASSERT_TRUE(domanda(esiti::titoloIncompleto(chiesto)));
    EXPECT_NE(trovaTesto(nav().inCima(), esiti::kSiUscita), nullptr);
    aDueMisure(QStringLiteral("esito_fattura_sostituita"));
    clicca(trovaTesto(nav().inCima(), esiti::kSiUscita));
    ASSERT_TRUE(attendiFuturo(fatto, 15000));
    EXPECT_EQ(doc(id).rtErrore, esiti::testoDopoIncompleto(chiesto, true));
    ASSERT_TRUE(rt.attendiFine());

    const QFuture<RisultatoRt> r = emissione->riemetti(id);
    ASSERT_TRUE(attendiFuturo(r, 15000));
    EXPECT_EQ(r.result().esito, EsitoRt::errore) << r.result().messaggio.toStdString();
    EXPECT_TRUE(r.result().daRifare);
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_EQ(rt.chiusi().size(), chiusi);
    const Documento tenuta = doc(primo);
    EXPECT_EQ(tenuta.statoFiscale, kStampato);
    EXPECT_TRUE(tenuta.clienteJson.value_or(QString()).contains(QStringLiteral("Rossi Srl")));
    attendiDatabase();
}

// "Did it come out?" names an invoice as an invoice, its answers to match:
// on the bill ("Non è uscita: riprova") and in the archive ("Non è uscita").
TEST_F(EsitoIncerto, anUncertainInvoiceIsAskedAsAnInvoice) {
    const auto fattura = [this] {
        NuovoDocumento n = nuovo();
        n.tipo = kFattura;
        n.clienteId = await(s().conto().salvaCliente(
            ClientiCompanion::insert(QStringLiteral("cli-%1").arg(n.comandaId),
                                     QStringLiteral("Rossi Srl"),
                                     {.partitaIva = QStringLiteral("01234567890")}),
            std::nullopt));
        n.clienteJson =
            QStringLiteral("{\"ragione_sociale\":\"Rossi Srl\",\"partita_iva\":\"01234567890\"}");
        return n;
    };
    // Its closing carried out, the reply lost.
    rt.iniettaSu(QStringLiteral("71043R"), {CustomDouble::Guasto::silenzio});
    const NuovoDocumento n = fattura();
    emetti(n);
    ASSERT_TRUE(domanda(esiti::kUscitaFattura));
    EXPECT_NE(trovaTesto(nav().inCima(), esiti::kSiUscita), nullptr);
    EXPECT_NE(trovaTesto(nav().inCima(), esiti::kNonUscitaRiprova), nullptr);
    clicca(trovaTesto(nav().inCima(), esiti::kSiUscita));
    ASSERT_TRUE(attendiFuturo(fatto, 15000));
    ASSERT_TRUE(rt.attendiFine());
    rt.togliGuasti();

    const qint64 id = await(s().conto().creaDocumento(fattura()));
    await(s().conto().segnaErrore(id, kStampaNonAvvenuta));
    rt.iniettaSu(QStringLiteral("71043R"), {CustomDouble::Guasto::silenzio});
    avvia(Operazione::riemissione, id);
    ASSERT_TRUE(domanda(esiti::kUscitaFattura));
    EXPECT_NE(trovaTesto(nav().inCima(), esiti::kNonUscita), nullptr);
    clicca(trovaTesto(nav().inCima(), esiti::kSiUscita));
    ASSERT_TRUE(attendiFuturo(fatto, 15000));
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
    ASSERT_TRUE(rt.attendiFine());
}

// The closing refused, "Sì, è uscito" by mistake: the counters read at the
// answer show nothing numbered since the receipt's list began. The cashier
// is told so where the question was, and the receipt is not recorded
// printed.
TEST_F(EsitoIncerto, aYesTheCountersReadAtTheAnswerDisproveIsToldAndNotRecorded) {
    emissione = std::make_unique<esiti::Emissione>(esiti::ServiziEmissione{
        s().conto(),
        [this](qint64 id) { return s().stampaFiscale().emetti(id); },
        s().sessione(),
        nav(),
        *pendenti,
        [this](qint64 id, qint64 z, const QDateTime& data, qint64 numero, bool riapri) {
            return s().stampaFiscale().annulla(id, z, data, numero, riapri);
        },
        {},
        esiti::uscitoSu(s().stampaFiscale())});
    rt.iniettaSu(QStringLiteral("3013"), {CustomDouble::Guasto::err, "ERR05"});
    const NuovoDocumento n = nuovo();
    emetti(n);
    ASSERT_TRUE(domanda(esiti::kUscito));
    ASSERT_TRUE(rt.attendiFine());
    rt.togliGuasti();
    clicca(trovaTesto(nav().inCima(), esiti::kSiUscito));
    ASSERT_TRUE(attendiFuturo(fatto, 15000));
    ASSERT_TRUE(attendi([&] {
        return nav().avvisi()->testo().startsWith(QStringLiteral("Lo scontrino non è uscito: "));
    }));
    EXPECT_EQ(nav().avvisi()->testo(),
              QStringLiteral("Lo scontrino non è uscito: dopo questo tentativo la stampante non "
                             "ha emesso nessun documento nella chiusura 42. Non è registrato "
                             "come emesso: il documento resta da emettere, riprova."));
    const Documento d = doc(documentoDi(n));
    EXPECT_EQ(d.statoFiscale, kErrore);
    EXPECT_EQ(d.rtErrore, kStampaNonAvvenuta);
    EXPECT_TRUE(rt.violazioni().isEmpty());
    attendiDatabase();
}

// One rule for every fiscal operation: the lock is held from the tap to the
// record of the printer's outcome, never over a dialog about something that
// did not print. The printer does not answer; while the failure shows (or,
// for the archive, once its outcome is answered to the page that shows it)
// nothing holds the session, and the limit locks the till.
TEST_F(EsitoIncerto, aFailureThatPrintedNothingLetsTheTillLock) {
    ASSERT_TRUE(attendiFuturo(s().sessione().impostaBlocco(2)));
    Inattivita inattivita(s().sessione());
    const qint64 perRiemettere = inErrore();
    const qint64 perAnnullare = stampato();
    await(
        s().conto().salvaRt(QStringLiteral("127.0.0.1"), QStringLiteral("CUSTOM"), portaChiusa()));
    const struct {
        Operazione operazione;
        qint64 id;
        QString dialogo;
    } casi[] = {
        {Operazione::emissione, 0, esiti::kNonEmesso},
        {Operazione::riemissione, perRiemettere, {}},
        {Operazione::annullo, perAnnullare, {}},
        {Operazione::chiusura, 0, QStringLiteral("Chiusura non eseguita")},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(nome(caso.operazione));
        if (caso.operazione == Operazione::emissione) {
            fatto = emissione->emetti(nav().paginaInCima(), nuovo())
                        .then([](const std::optional<esiti::DocumentoEmesso>&) {});
        } else {
            avvia(caso.operazione, caso.id);
        }
        if (caso.dialogo.isEmpty()) {
            ASSERT_TRUE(attendiFuturo(fatto, 15000));
        } else {
            ASSERT_TRUE(attendi(
                [&] {
                    return nav().inCima() != nav().paginaInCima() &&
                           trovaTesto(nav().inCima(), caso.dialogo) != nullptr;
                },
                15000));
        }
        EXPECT_FALSE(s().sessione().trattenuta());
        inattivita.tic();
        inattivita.tic();
        EXPECT_FALSE(s().sessione().operatore().has_value());
        // Back to Anna; the dialog left answered.
        ASSERT_TRUE(attendiFuturo(s().sessione().entraCome(anna, "4821")));
        eliminaRimandati();
        if (nav().inCima() != nav().paginaInCima()) {
            for (const char* b : {"Chiudi", "OK"})
                if (QWidget* w = trovaTesto(nav().inCima(), QString::fromLatin1(b))) clicca(w);
        }
        ASSERT_TRUE(attendi([&] { return nav().inCima() == nav().paginaInCima(); }));
        if (caso.operazione == Operazione::chiusura) {
            ASSERT_TRUE(attendi([&] { return !chiusura->inCorso(); }));
        } else {
            ASSERT_TRUE(attendiFuturo(fatto, 15000));
        }
    }
}

}  // namespace
}  // namespace tavolex::test
