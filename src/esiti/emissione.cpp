/*
 * Takes fiscal documents from the request through the printer to the stored record, asking the
 * operator when the outcome is uncertain. emetti creates a document, then _stampa and _esito work
 * on one shared Corsa, going round again on a retry, until it is answered; riemetti and annulla go
 * through _fiscale, which holds an uncertain outcome back until its question is settled. Questions
 * reach chiediEsito as an Incerto, which joins the texts to the actions that record either answer.
 * The session's lock is held during a print and its uncertain question, and let go before a plain
 * failure is shown.
 */
#include "esiti/emissione.h"

#include <utility>

#include "esiti/dialoghi_chiusura.h"
#include "ui/asincrono.h"
#include "ui/domanda.h"
#include "ui/navigatore.h"
#include "ui/pendenti.h"
#include "util/euro.h"

namespace tavolex::esiti {

using namespace ui;

namespace {

// A printer operation's future; one that throws instead fails the future.
template <class F>
QFuture<RisultatoRt> avvia(F&& operazione) {
    // An exception thrown before a future exists would bypass the callers' error handlers; as a
    // failed future it reaches the same handler as a print that fails later.
    try {
        return operazione();
    } catch (...) {
        return QtFuture::makeExceptionalFuture<RisultatoRt>(std::current_exception());
    }
}

// The archive's question about a re-issue: its "No" records the document as
// not printed, to be issued again from there; it never prints it again.
QString testoArchivio(QString messaggio) {
    // A message that does not end in exactly this wording is returned unchanged. One that does
    // loses the ending and gains the sentence on answering "No", whose gender follows the button
    // quoted in the message.
    static const QString riprova = QStringLiteral(", altrimenti riprova.");
    if (!messaggio.endsWith(riprova)) return messaggio;
    messaggio.chop(riprova.size());
    const bool fattura = messaggio.contains(QStringLiteral("«Sì, è uscita»"));
    return messaggio +
           (fattura ? QStringLiteral(", altrimenti rispondi «Non è uscita»: resta da emettere e "
                                     "la riemetti da qui.")
                    : QStringLiteral(", altrimenti rispondi «Non è uscito»: resta da emettere e "
                                     "lo riemetti da qui."));
}

}  // namespace

// `riprova` picks the "No" button: true is for a caller that prints again upon it, false for one
// that just records the answer. The doubt in the result decides between the invoice's wording and
// the receipt's.
TestiDomanda testiDocumento(const RisultatoRt& r, const QString& messaggio, bool riprova) {
    if (r.dubbio == DubbioRt::fattura)
        return {kUscitaFattura, messaggio, kSiUscita, riprova ? kNonUscitaRiprova : kNonUscita};
    return {kUscito, messaggio, kSiUscito, riprova ? kNonUscito : kNonUscitoSolo};
}

// Turns a denial, which the printer layer answers as a text, into a failed future: the exception
// thrown in the continuation is what smentito later recognises. The printer layer is captured by
// pointer and must outlive the returned function.
SegnaUscito uscitoSu(StampaFiscale& stampa) {
    return [stampa = &stampa](qint64 id) {
        return stampa->uscito(id).then([](const std::optional<QString>& smentito) {
            if (smentito) throw UscitoSmentito(*smentito);
        });
    };
}

// Rethrowing is how the type inside an exception pointer is tested; an error that carries none, or
// one of another type, gives false.
bool smentito(const Errore& errore) {
    try {
        if (errore.eccezione()) std::rethrow_exception(errore.eccezione());
    } catch (const UscitoSmentito&) {
        return true;
    } catch (...) {
    }
    return false;
}

// Pairs the question whether a document came out with the two ways of recording the answer. "Yes"
// goes through `uscito` when one is given, otherwise straight to the repository. "No" stores an
// error on the document, unless the outcome carries the key of an incomplete receipt: then
// registraIncompleto takes the whole outcome. The actions run after this returns, hence the
// copies; the repository must outlive them.
Incerto domandaDocumento(ContoRepo& conto, qint64 documentoId, const TestiDomanda& testi,
                         const RisultatoRt& esito, std::function<Navigatore*()> dove,
                         SegnaUscito uscito) {
    ContoRepo* c = &conto;
    return {testi, std::move(dove),
            [c, documentoId, uscito = std::move(uscito)] {
                return uscito ? uscito(documentoId) : StampaFiscale::segnaUscito(*c, documentoId);
            },
            [c, documentoId, esito] {
                if (esito.chiaveIncompleto.isEmpty())
                    return c->segnaErrore(documentoId, kStampaNonAvvenuta);
                return StampaFiscale::registraIncompleto(*c, documentoId, esito, false,
                                                         kStampaNonAvvenuta);
            }};
}

QString titoloAnnulloDelRecupero(std::optional<qint64> numero) {
    return QStringLiteral("È uscito l'annullo dello scontrino") +
           (numero ? QStringLiteral(" n. ") + QString::number(*numero) : QString()) +
           QLatin1Char('?');
}

namespace {
const QString kScontrinoIncompleto = QStringLiteral("Lo scontrino incompleto");
const QString kResta = QStringLiteral(" resta da annullare: ");
}  // namespace

// The document counts as not issued with either answer. `uscito` changes what the next attempt
// does first: check the void on the printer, or make it.
QString testoDopoAnnulloDelRecupero(std::optional<qint64> numero, bool uscito) {
    const QString scontrino =
        kScontrinoIncompleto +
        (numero ? QStringLiteral(" n. ") + QString::number(*numero) : QString());
    return scontrino +
           (uscito ? QStringLiteral(
                         " dovrebbe essere annullato: al prossimo tentativo lo verifico sulla "
                         "stampante prima di stampare il documento. ")
                   : kResta + QStringLiteral("lo annullo al prossimo tentativo, prima di "
                                             "stampare il documento. ")) +
           QStringLiteral("Il documento non è stato emesso: riprova.");
}

namespace {
// Which receipt of that number: "della chiusura 42"; its closure unknown (a
// close at the printer's keys since), the paper may hold two of that number,
// told apart by when it was closed.
QString quale(const RisultatoRt& r) {
    // The closure wins over the closing time; with neither, the empty text leaves the number to
    // stand alone.
    if (r.zIncompleto) return QStringLiteral(" della chiusura ") + QString::number(*r.zIncompleto);
    if (r.quandoIncompleto.isValid())
        return r.quandoIncompleto.toString(QStringLiteral(" 'chiuso il' dd/MM/yyyy 'alle' HH:mm"));
    return {};
}
// "Lo scontrino n. 8 della chiusura 42".
QString loScontrino(const RisultatoRt& r) {
    return QStringLiteral("Lo scontrino n. ") + QString::number(r.numeroIncompleto.value_or(0)) +
           quale(r);
}
}  // namespace

// Sorts the doubt into a replaced document, a whole receipt of an earlier attempt and, for what is
// left, an incomplete receipt. An earlier receipt numbered 8 in closure 42 gives "Lo scontrino n.
// 8 della chiusura 42 è uscito?"; without a number the title falls back to the general question.
QString titoloIncompleto(const RisultatoRt& risultato) {
    if (risultato.dubbio == DubbioRt::fatturaSostituita)
        return risultato.scontrinoSostituito
                   ? QStringLiteral("È uscito lo scontrino di un tentativo precedente?")
                   : QStringLiteral("È uscita la fattura di un tentativo precedente?");
    if (risultato.dubbio == DubbioRt::scontrinoPrecedente)
        return risultato.numeroIncompleto
                   ? loScontrino(risultato) + QStringLiteral(" è uscito?")
                   : QStringLiteral("È uscito lo scontrino di un tentativo precedente?");
    return loScontrino(risultato) + QStringLiteral(" è uscito incompleto?");
}

// `suo` is the operator's "yes"; `documento` tells an issue from a day close. The text joins what
// stands on the printer, who voids it and what was not done. An incomplete receipt 8 of closure
// 42, with both true, gives "Lo scontrino incompleto n. 8 della chiusura 42 resta da annullare: lo
// annullo al prossimo tentativo, prima di stampare il documento. Il documento non è stato emesso:
// riprova."
QString testoDopoIncompleto(const RisultatoRt& risultato, bool suo, bool documento) {
    // A replaced document is not voided: if it came out, the next attempt records it as printed,
    // otherwise it prints the current one. Both kinds therefore return before the texts on
    // voiding.
    if (risultato.dubbio == DubbioRt::fatturaSostituita && risultato.scontrinoSostituito)
        return (suo ? QStringLiteral("Lo scontrino di un tentativo precedente è uscito: al "
                                     "prossimo tentativo lo registro come è stato stampato. ")
                    : QStringLiteral("Lo scontrino di un tentativo precedente non è uscito: al "
                                     "prossimo tentativo stampo questo documento. ")) +
               QStringLiteral("Il documento non è stato emesso: riprova.");
    if (risultato.dubbio == DubbioRt::fatturaSostituita)
        return (suo ? QStringLiteral("La fattura di un tentativo precedente è uscita: al prossimo "
                                     "tentativo la registro come è stata stampata. ")
                    : QStringLiteral("La fattura di un tentativo precedente non è uscita: al "
                                     "prossimo tentativo stampo questo documento. ")) +
               QStringLiteral("Il documento non è stato emesso: riprova.");
    const QString chiusura = quale(risultato);
    // Its closure unknown, no attempt can void it from here: the cashier
    // does, at the printer's keys, at once ("L'ho annullato" follows).
    const bool aMano = suo && !risultato.zIncompleto;
    const QString poi =
        documento ? (aMano ? QStringLiteral("Il documento non è stato emesso.")
                           : QStringLiteral("Il documento non è stato emesso: riprova."))
                  : (aMano ? QStringLiteral("La chiusura non è stata eseguita.")
                           : QStringLiteral("La chiusura non è stata eseguita: riprova."));
    const QString voidDaQui =
        aMano ? QStringLiteral(
                    " resta da annullare e non ne conosco la chiusura per annullarlo "
                    "da qui: annullalo dalla stampante, poi tocca «L'ho annullato». ")
              : kResta + (documento ? QStringLiteral("lo annullo al prossimo tentativo, prima di "
                                                     "stampare il documento. ")
                                    : QStringLiteral("lo annullo prima della chiusura. "));
    // A whole receipt of an earlier attempt, named by its number when known.
    const bool precedente = risultato.dubbio == DubbioRt::scontrinoPrecedente;
    // Without a number the receipt cannot be named, so its closure or time is left out as well.
    if (precedente && !risultato.numeroIncompleto)
        return QStringLiteral("Lo scontrino di un tentativo precedente") +
               (suo ? voidDaQui : QStringLiteral(" non è uscito: non c'è nulla da annullare. ")) +
               poi;
    if (suo)
        return (precedente ? QStringLiteral("Lo scontrino") : kScontrinoIncompleto) +
               QStringLiteral(" n. ") + QString::number(risultato.numeroIncompleto.value_or(0)) +
               chiusura + voidDaQui + poi;
    return loScontrino(risultato) + QStringLiteral(" non è uscito: non c'è nulla da annullare. ") +
           poi;
}

// Turns a "yes" about a receipt of unknown closure into the failure whose dialog offers "L'ho
// annullato". None when the closure is known, since the next attempt then voids the receipt
// itself, and none for a replaced document, which is recorded instead of voided.
std::optional<RisultatoRt> daAnnullareAMano(const RisultatoRt& risultato, bool documento) {
    if (risultato.zIncompleto || risultato.dubbio == DubbioRt::fatturaSostituita)
        return std::nullopt;
    RisultatoRt r{EsitoRt::errore,
                  testoDopoIncompleto(risultato, true, documento),
                  {},
                  {},
                  DubbioRt::annulloAMano,
                  risultato.numeroIncompleto};
    // Carried over because this result is later handed to registraAnnulloAMano, which needs to be
    // told which receipt was meant.
    r.chiaveIncompleto = risultato.chiaveIncompleto;
    r.quandoIncompleto = risultato.quandoIncompleto;
    return r;
}

// `registra` builds one action per answer, storing the text that testoDopoIncompleto gives for it.
// An empty `documentoId` selects the day close's wording in that text.
Incerto domandaIncompleto(ContoRepo& conto, std::optional<qint64> documentoId,
                          const RisultatoRt& risultato, std::function<Navigatore*()> dove) {
    ContoRepo* c = &conto;
    const auto registra = [c, documentoId, risultato](bool si) {
        return [c, documentoId, risultato, si] {
            return StampaFiscale::registraIncompleto(
                *c, documentoId, risultato, si,
                testoDopoIncompleto(risultato, si, documentoId.has_value()));
        };
    };
    // A replaced document gets the buttons of its own kind, receipt or invoice; the other doubts
    // share the incomplete receipt's pair.
    const bool tenuto = risultato.dubbio == DubbioRt::fatturaSostituita;
    const bool scontrino = risultato.scontrinoSostituito;
    return {{titoloIncompleto(risultato), risultato.messaggio,
             tenuto ? (scontrino ? kSiUscito : kSiUscita) : kSiIncompleto,
             tenuto ? (scontrino ? kNonUscitoSolo : kNonUscita) : kNoIncompleto},
            std::move(dove),
            registra(true),
            registra(false)};
}

// Splits the uncertain outcomes in two. With these doubts the requested document counts as not
// issued whatever the operator answers; the remaining ones ask whether that document itself came
// out. emetti and riemetti choose their question by this test.
bool sulloScontrinoIncompleto(const RisultatoRt& risultato) {
    return risultato.dubbio == DubbioRt::annulloDelRecupero ||
           risultato.dubbio == DubbioRt::scontrinoIncompleto ||
           risultato.dubbio == DubbioRt::scontrinoPrecedente ||
           risultato.dubbio == DubbioRt::fatturaSostituita;
}

// The refusal is recognised by its whole message, so a layer that adds anything to
// importoTroppoAlto() on the way loses the match. The longer text from testoOltreIlLimite no
// longer matches either.
bool oltreIlLimite(const RisultatoRt& risultato) {
    return risultato.esito == EsitoRt::errore && risultato.messaggio == importoTroppoAlto();
}

QString testoOltreIlLimite() {
    return importoTroppoAlto() +
           QStringLiteral(
               " La stampante fiscale non lo può emettere: dividi il conto (Split conto) ed "
               "emetti un documento per ogni parte.");
}

// The state of one emetti, kept alive by the continuations that share it. The page and the
// navigator are guarded pointers, as either may go while the printer works. The document's id
// stays 0 until the record is created, and nothing is printed before that.
struct Emissione::Corsa {
    QPointer<QWidget> pagina;
    Promessa<std::optional<DocumentoEmesso>> promessa;
    std::shared_ptr<void> presa;
    qint64 documentoId = 0;
    // What the attempt recorded of other bills, for the page's caller to tell.
    QString registrate;
    QPointer<ui::Navigatore> navigatore;
    std::function<void(const QString&)> tenute;

    // Where a run of emetti ends, issued or not. News about other bills goes out first, by one
    // route: inside the document, through `tenute`, or in a dialog. Then the promise is answered
    // and the lock let go; after a failure's dialog the hold is already empty and the reset does
    // nothing.
    void risposta(std::optional<DocumentoEmesso> documento) {
        if (documento) {
            documento->registrate = registrate;
        } else if (!registrate.isEmpty() && tenute) {
            // Not issued: the page may still close on what was settled.
            tenute(registrate);
        } else if (!registrate.isEmpty() && navigatore) {
            // Not issued: the page stays, and the dialog can show over it.
            (void)avvisa(*navigatore, kRegistrataAltrove, registrate);
        }
        rispondi(promessa, std::move(documento));
        presa.reset();
    }
};

Emissione::Emissione(ServiziEmissione servizi, QObject* parent)
    : QObject(parent), _servizi(std::move(servizi)) {}

Emissione::~Emissione() = default;

// The lock is taken before the record is created and stays with the Corsa. A failed creation goes
// to _nonEmesso, which offers no retry because there is no document to print. The future answers
// the issued document, or none when the issue failed or was given up; errors are told in dialogs
// and do not fail it.
QFuture<std::optional<DocumentoEmesso>> Emissione::emetti(
    QWidget* pagina, const NuovoDocumento& nuovo, std::function<void(const QString&)> tenute) {
    auto corsa = std::make_shared<Corsa>();
    corsa->pagina = pagina;
    corsa->tenute = std::move(tenute);
    corsa->navigatore = &_servizi.navigatore;
    corsa->promessa = nuovaPromessa<std::optional<DocumentoEmesso>>();
    corsa->presa = trattieniBlocco(_servizi.sessione);
    dopoSempre(
        this, _servizi.conto.creaDocumento(nuovo),
        [this, corsa](qint64 id) {
            corsa->documentoId = id;
            _stampa(corsa);
        },
        [this, corsa](const Errore& e) {
            _nonEmesso(corsa, testoPerUtente(QStringLiteral("creazione del documento"), e));
        });
    return corsa->promessa->future();
}

// Also the way back for a retry: the same Corsa and id are used, so no second document is created.
// The caller must have the lock in corsa->presa.
void Emissione::_stampa(const CorsaPtr& corsa) {
    QFuture<RisultatoRt> stampa = avvia([&] { return _servizi.stampa(corsa->documentoId); });
    dopoSempre(
        this, stampa, [this, corsa](const RisultatoRt& r) { _esito(corsa, r); },
        [this, corsa](const Errore& e) {
            // The printer layer answers outcomes; a failure of its own is a
            // print that did not happen as far as anyone knows here.
            _esito(corsa, RisultatoRt{EsitoRt::errore,
                                      testoPerUtente(QStringLiteral("stampa del documento"), e),
                                      std::nullopt, std::nullopt});
        });
}

// Decides what follows an attempt: success answers, doubt asks, failure shows a dialog. It is
// entered again from the handlers of the questions with an error they build themselves, so that
// their texts get the same dialog and the same "Riprova".
void Emissione::_esito(const CorsaPtr& corsa, const RisultatoRt& risultato) {
    // Another bill's document of an earlier attempt, recorded on the way:
    // told once, whatever this one's outcome. A page shown may close on a
    // document that came out, and the dialogs over it with it: then its
    // caller tells it, once the page is settled.
    if (!risultato.registrate.isEmpty()) {
        if (mostrata(corsa->pagina))
            corsa->registrate = risultato.registrate;
        else
            (void)avvisa(_servizi.navigatore, kRegistrataAltrove, risultato.registrate);
    }
    switch (risultato.esito) {
        case EsitoRt::ok:
            return corsa->risposta(DocumentoEmesso{corsa->documentoId, risultato.numeroDoc});
        case EsitoRt::incerto:
            // Asked even when the page has gone: an uncertain document is
            // never left without an answer.
            if (sulloScontrinoIncompleto(risultato))
                return _chiediAnnulloDelRecupero(corsa, risultato);
            return _chiediSeUscito(corsa, risultato);
        case EsitoRt::errore:
        case EsitoRt::nonRaggiungibile:
            break;
    }
    // Nothing printed and the failure is recorded: the till may lock while
    // the dialog shows.
    corsa->presa.reset();
    // With the page gone no dialog offers a retry, and the answer is none.
    if (!mostrata(corsa->pagina)) return corsa->risposta(std::nullopt);
    if (oltreIlLimite(risultato)) {
        // Refused before the first byte: another attempt can never succeed.
        dopoSempre(this,
                   chiediDomanda(_servizi.navigatore,
                                 {kNonEmesso, testoOltreIlLimite(), QStringLiteral("Chiudi"), {}}),
                   [corsa](const std::optional<bool>&) { corsa->risposta(std::nullopt); });
        return;
    }
    // No "Riprova" here, since the id no longer names a document that could be printed.
    if (risultato.daRifare) {
        // The document is gone: the bill is made again from what is left.
        dopoSempre(
            this,
            chiediDomanda(
                _servizi.navigatore,
                {titoloNonEmesso(risultato), risultato.messaggio, QStringLiteral("Chiudi"), {}}),
            [corsa](const std::optional<bool>&) { corsa->risposta(std::nullopt); });
        return;
    }
    // A receipt to void at the printer's keys: the act is journalled, and the
    // attempt that follows checks it on the printer.
    const bool aMano = risultato.dubbio == DubbioRt::annulloAMano;
    dopoSempre(
        this,
        chiediDomanda(_servizi.navigatore, {kNonEmesso, risultato.messaggio,
                                            aMano ? kLhoAnnullato : QStringLiteral("Riprova"),
                                            QStringLiteral("Chiudi"), true}),
        [this, corsa, aMano, risultato](const std::optional<bool>& riprova) {
            if (!riprova.value_or(false)) return corsa->risposta(std::nullopt);
            // The hold was let go before the dialog, so the next print needs a new one.
            corsa->presa = trattieniBlocco(_servizi.sessione);
            if (!aMano) return _stampa(corsa);
            // The print waits until the act is journalled. If that fails, _esito gets a plain
            // error without the by-hand doubt, and its dialog offers "Riprova".
            dopoSempre(
                this,
                StampaFiscale::registraAnnulloAMano(_servizi.conto, corsa->documentoId, risultato),
                [this, corsa] { _stampa(corsa); },
                [this, corsa](const Errore& e) {
                    _esito(corsa, RisultatoRt{EsitoRt::errore,
                                              testoPerUtente(QStringLiteral("registro"), e),
                                              {},
                                              {}});
                });
        });
}

void Emissione::_chiediSeUscito(const CorsaPtr& corsa, const RisultatoRt& risultato) {
    // Asked even when the page has gone; "No" prints the same document again.
    dopoSempre(
        this,
        _chiediDocumento(corsa->documentoId, testiDocumento(risultato, risultato.messaggio, true),
                         corsa->presa, risultato),
        [this, corsa](bool uscito) {
            // The "No" has been recorded by the question's own action; the print starts again with
            // the same id and with the lock still held.
            if (!uscito) return _stampa(corsa);
            // The number stays empty: the operator's answer confirms the paper but does not tell
            // its number.
            corsa->risposta(DocumentoEmesso{corsa->documentoId, {}});
        },
        // Already shown where it was asked.
        [corsa](const Errore&) { corsa->risposta(std::nullopt); });
}

// Covers the void made by a recovery as well as an incomplete, earlier or replaced document.
// Either answer leads back to _esito as an error, so the operator finds the retry dialog. A "yes"
// with the closure unknown leads instead to the dialog for voiding at the printer.
void Emissione::_chiediAnnulloDelRecupero(const CorsaPtr& corsa, const RisultatoRt& risultato) {
    const std::optional<qint64> numero = risultato.numeroIncompleto;
    const bool incompleto = risultato.dubbio != DubbioRt::annulloDelRecupero;
    dopoSempre(
        this, _chiediAnnullo(corsa->documentoId, risultato, corsa->presa),
        [this, corsa, numero, incompleto, risultato](bool si) {
            // Not printed whatever the answer: shown as a failure, "Riprova"
            // issuing it again.
            if (incompleto && si)
                if (auto aMano = daAnnullareAMano(risultato, true)) return _esito(corsa, *aMano);
            _esito(corsa, RisultatoRt{EsitoRt::errore,
                                      incompleto ? testoDopoIncompleto(risultato, si)
                                                 : testoDopoAnnulloDelRecupero(numero, si),
                                      {},
                                      {}});
        },
        // Already shown where it was asked.
        [corsa](const Errore&) { corsa->risposta(std::nullopt); });
}

// Shared by emetti and riemetti. Doubts other than the recovery's void are left to
// domandaIncompleto; for that void both answers are stored as an error on the document, with
// different texts, because it was not printed either way. The navigator is looked up through a
// guarded pointer when the question needs it, and is null if it has gone.
QFuture<bool> Emissione::_chiediAnnullo(qint64 documentoId, const RisultatoRt& risultato,
                                        PresaBlocco presa) {
    QPointer<Navigatore> app(&_servizi.navigatore);
    if (risultato.dubbio != DubbioRt::annulloDelRecupero)
        return chiediEsito(
            _servizi.pendenti,
            domandaIncompleto(_servizi.conto, documentoId, risultato, [app] { return app.data(); }),
            std::move(presa));
    ContoRepo* conto = &_servizi.conto;
    const std::optional<qint64> numero = risultato.numeroIncompleto;
    const auto registra = [conto, documentoId, numero](bool si) {
        return [conto, documentoId, numero, si] {
            return conto->segnaErrore(documentoId, testoDopoAnnulloDelRecupero(numero, si));
        };
    };
    return chiediEsito(
        _servizi.pendenti,
        {{titoloAnnulloDelRecupero(numero), risultato.messaggio, kSiUscito, kNonUscitoSolo},
         [app] { return app.data(); },
         registra(true),
         registra(false)},
        std::move(presa));
}

// Asks whether the document itself came out, for a new issue, a re-issue or an interrupted print.
// `presa` may be empty, as it is for interrupted prints, where nothing is printing.
QFuture<bool> Emissione::_chiediDocumento(qint64 documentoId, const TestiDomanda& testi,
                                          PresaBlocco presa, const RisultatoRt& esito) {
    QPointer<Navigatore> app(&_servizi.navigatore);
    return chiediEsito(_servizi.pendenti,
                       domandaDocumento(
                           _servizi.conto, documentoId, testi, esito, [app] { return app.data(); },
                           _servizi.uscito),
                       std::move(presa));
}

// The common path of riemetti and annulla, which have no Corsa. A certain outcome is answered at
// once. For an uncertain one `seIncerto` opens the question and the same uncertain result is
// answered afterwards: the operator's choice is found in the record, not in the result.
QFuture<RisultatoRt> Emissione::_fiscale(
    QFuture<RisultatoRt> stampa, PresaBlocco presa,
    std::function<QFuture<bool>(const RisultatoRt&)> seIncerto) {
    auto p = nuovaPromessa<RisultatoRt>();
    Pendenti* pendenti = &_servizi.pendenti;
    dopoSempre(
        pendenti, stampa,
        [p, pendenti, presa, seIncerto = std::move(seIncerto)](const RisultatoRt& r) mutable {
            if (r.esito != EsitoRt::incerto) {
                presa.reset();
                if (!oltreIlLimite(r)) return rispondi(p, r);
                // The short refusal gives way to the text that tells the operator to split the
                // bill.
                return rispondi(p,
                                RisultatoRt{r.esito, testoOltreIlLimite(), r.numeroDoc, r.numeroZ});
            }
            // The outcome is answered once the question's answer is stored
            // (or could not be: said where it was asked).
            dopoSempre(
                pendenti, seIncerto(r), [p, r](bool) { rispondi(p, r); },
                [p, r](const Errore&) { rispondi(p, r); });
            // Drops this continuation's hold once the question has been opened; the question was
            // given its own by `seIncerto`.
            presa.reset();
        },
        [p, presa](const Errore& e) mutable {
            // The printer layer answers outcomes; a failure of its own is an
            // operation that did not happen as far as anyone knows here.
            presa.reset();
            rispondi(p, RisultatoRt{EsitoRt::errore,
                                    testoPerUtente(QStringLiteral("stampante fiscale"), e),
                                    std::nullopt, std::nullopt});
        });
    return p->future();
}

// Prints an existing document again; unlike in emetti, a "No" to the question does not start
// another print. When a receipt must be voided by hand, the confirmation is journalled and
// riemetti calls itself, passing the inner result to the outer promise, so the caller's future may
// span several attempts.
QFuture<RisultatoRt> Emissione::riemetti(qint64 documentoId) {
    // Held from the tap to the record.
    PresaBlocco presa = trattieniBlocco(_servizi.sessione);
    QFuture<RisultatoRt> stampa = avvia([&] { return _servizi.stampa(documentoId); });
    QFuture<RisultatoRt> esito =
        _fiscale(stampa, presa, [this, documentoId, presa](const RisultatoRt& r) {
            if (sulloScontrinoIncompleto(r)) return _chiediAnnullo(documentoId, r, presa);
            return _chiediDocumento(documentoId,
                                    testiDocumento(r, testoArchivio(r.messaggio), false), presa, r);
        });
    // A receipt to void at the printer's keys: once the cashier did, the act
    // is journalled and the issue tried again, which checks it first.
    auto p = nuovaPromessa<RisultatoRt>();
    QPointer<Emissione> io(this);
    dopoSempre(
        this, esito,
        [io, p, documentoId](const RisultatoRt& r) {
            // Anything but a request to void by hand goes straight to the caller, including an
            // uncertain outcome whose question has been settled.
            if (!io || r.esito != EsitoRt::errore || r.dubbio != DubbioRt::annulloAMano)
                return rispondi(p, r);
            dopoSempre(
                io.data(),
                chiediDomanda(io->_servizi.navigatore, {kNonEmesso, r.messaggio, kLhoAnnullato,
                                                        QStringLiteral("Chiudi"), true}),
                [io, p, r, documentoId](const std::optional<bool>& fatto) {
                    // "Chiudi" or a dismissal gives the caller the original failure.
                    if (!io || !fatto.value_or(false)) return rispondi(p, r);
                    dopoSempre(
                        io.data(),
                        StampaFiscale::registraAnnulloAMano(io->_servizi.conto, documentoId, r),
                        [io, p, documentoId] {
                            if (!io) return;
                            dopoSempre(io.data(), io->riemetti(documentoId),
                                       [p](const RisultatoRt& di) { rispondi(p, di); });
                        },
                        [p, r](const Errore&) { rispondi(p, r); });
                });
        },
        [p](const Errore& e) {
            rispondi(p, RisultatoRt{EsitoRt::errore,
                                    testoPerUtente(QStringLiteral("stampante fiscale"), e),
                                    {},
                                    {}});
        });
    return p->future();
}

QFuture<RisultatoRt> Emissione::annulla(qint64 documentoId, qint64 numeroZ, const QDateTime& data,
                                        qint64 numeroDoc, bool riapri) {
    PresaBlocco presa = trattieniBlocco(_servizi.sessione);
    QFuture<RisultatoRt> stampa = avvia([&] {
        // Without a voiding function the outcome is an unreachable printer, and nothing is sent.
        if (!_servizi.annulla)
            return QtFuture::makeReadyFuture(RisultatoRt{EsitoRt::nonRaggiungibile, {}, {}, {}});
        return _servizi.annulla(documentoId, numeroZ, data, numeroDoc, riapri);
    });
    // The question's callbacks capture these and not the object itself, so they do not depend on
    // it still being there when the operator answers.
    ContoRepo* conto = &_servizi.conto;
    QPointer<Navigatore> app(&_servizi.navigatore);
    Pendenti* pendenti = &_servizi.pendenti;
    return _fiscale(
        stampa, presa, [conto, app, pendenti, documentoId, riapri, presa](const RisultatoRt& r) {
            // "No": the receipt stays as it is; nothing to record.
            return chiediEsito(*pendenti,
                               {{kUscitoAnnullo, r.messaggio, kSiUscito, kNonUscitoSolo},
                                [app] { return app.data(); },
                                [conto, documentoId, riapri] {
                                    // The pair is dropped because the action answers without a
                                    // value; a failure to record still passes through the
                                    // continuation.
                                    return conto->registraAnnullo(documentoId, riapri)
                                        .then([](const std::pair<qint64, bool>&) {});
                                },
                                {}},
                               presa);
        });
}

// For a document that could not be created: the lock goes first, then a dialog with "OK" alone, or
// no dialog if the page is not shown.
void Emissione::_nonEmesso(const CorsaPtr& corsa, const QString& testo) {
    corsa->presa.reset();
    if (!mostrata(corsa->pagina)) return corsa->risposta(std::nullopt);
    dopoSempre(this,
               chiediDomanda(_servizi.navigatore, {kNonEmesso, testo, QStringLiteral("OK"), {}}),
               [corsa](const std::optional<bool>&) { corsa->risposta(std::nullopt); });
}

// Waits for an operator, asks about the documents whose print was cut short, then calls `poi`. The
// callback is kept in a member while the questions follow one another, and it also runs when there
// are none or the list cannot be read.
void Emissione::chiediInterrottiDopoAccesso(std::function<void()> poi) {
    _dopoInterrotti = std::move(poi);
    const auto chiedi = [this] {
        // Stops listening first, so that a later change of operator does not start the round
        // again; called directly, there is no connection to drop.
        QObject::disconnect(_accesso);
        dopoSempre(
            this, _servizi.conto.documentiInterrotti(),
            [this](const QList<DocumentoInterrotto>& documenti) { _chiediInterrotti(documenti); },
            [this](const Errore&) { _chiediInterrotti({}); });
    };
    if (_servizi.sessione.operatore()) return chiedi();
    _accesso = connect(&_servizi.sessione, &Sessione::cambiato, this, [this, chiedi] {
        // A change of the session can also leave it without an operator; the wait then goes on.
        if (_servizi.sessione.operatore()) chiedi();
    });
}

// A receipt at table 5 begins "Tavolo 5 · scontrino di", followed by the total; without a table
// name it begins "Conto al banco". Any type other than "FATTURA" is worded as a receipt.
QString Emissione::testoInterrotto(const DocumentoInterrotto& documento) {
    const QString dove = documento.tavoloNome ? QStringLiteral("Tavolo ") + *documento.tavoloNome
                                              : QStringLiteral("Conto al banco");
    const QString cosa = documento.tipo == QStringLiteral("FATTURA") ? QStringLiteral("fattura")
                                                                     : QStringLiteral("scontrino");
    const bool fattura = documento.tipo == QStringLiteral("FATTURA");
    return dove + QStringLiteral(" · ") + cosa + QStringLiteral(" di ") +
           euro(documento.totaleCent) +
           QStringLiteral(
               " €.\nIl programma si è chiuso durante la stampa. Guarda la stampante: ") +
           (fattura ? QStringLiteral("se la fattura è uscita rispondi «Sì, è uscita»")
                    : QStringLiteral("se lo scontrino è uscito rispondi «Sì, è uscito»")) +
           QStringLiteral(", altrimenti emettilo di nuovo dal conto.");
}

// Takes the first document and passes the rest to itself, so one question shows at a time. Three
// documents make four calls, with 3, 2, 1 and 0 left; the last one ends the round.
void Emissione::_chiediInterrotti(QList<DocumentoInterrotto> documenti) {
    if (documenti.isEmpty()) {
        // The member is emptied before the call, so the callback runs once and may itself set a
        // new one.
        if (auto poi = std::exchange(_dopoInterrotti, {})) poi();
        return;
    }
    QPointer<Emissione> io(this);
    const auto poi = [io, resto = documenti.mid(1)] {
        if (io) io->_chiediInterrotti(resto);
    };
    const DocumentoInterrotto primo = documenti.first();
    // A "No" here prints nothing, unlike in _chiediSeUscito: the operator is sent back to the bill
    // to issue the document again.
    const auto chiedi = [io, primo, poi] {
        if (!io) return;
        // Nothing printing: no hold on the lock. A failed record was shown
        // where it was asked; the next document is asked all the same.
        dopoSempre(
            &io->_servizi.pendenti,
            io->_chiediDocumento(
                primo.id,
                primo.tipo == QStringLiteral("FATTURA")
                    ? TestiDomanda{kUscitaFattura, testoInterrotto(primo), kSiUscita,
                                   kNonUscitoDalConto}
                    : TestiDomanda{kUscito, testoInterrotto(primo), kSiUscito, kNonUscitoDalConto},
                {}),
            [poi](bool) { poi(); }, [poi](const Errore&) { poi(); });
    };
    // Without a check against the printer the question is put at once. With one, true asks, false
    // moves on to the next document, and a failed check asks too, so the doubt is not dropped.
    if (!_servizi.saldaInterrotto) return chiedi();
    // What the printer's counters prove is never asked.
    dopoSempre(
        this, _servizi.saldaInterrotto(primo.id),
        [chiedi, poi](bool daChiedere) { daChiedere ? chiedi() : poi(); },
        [chiedi](const Errore&) { chiedi(); });
}

}  // namespace tavolex::esiti
