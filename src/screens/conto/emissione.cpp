/*
 * Stores a receipt or invoice, sends it to the printer and turns the outcome into one answer for
 * the caller. An issue runs as a chain of asynchronous replies (storing, printing, outcome,
 * question), and a shared Corsa carries its page, promise, inactivity hold and document id from
 * one reply to the next. Retrying goes back to the print step with the same id, so the document is
 * not stored again. A second path, run after log-in, goes through the documents left by an
 * interrupted print and asks about them one at a time.
 */
#include "screens/conto/emissione.h"

#include <utility>

#include "ui/asincrono.h"
#include "ui/domanda.h"
#include "ui/navigatore.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

// Holds the session's inactivity lock until the last copy of the hold goes.
std::shared_ptr<void> trattieni(Sessione& sessione) {
    sessione.trattieni();
    QPointer<Sessione> guardia(&sessione);
    // The pointer is null, yet shared_ptr still runs its deleter when the last copy goes, and that
    // is what gives the lock back. The QPointer covers a session destroyed before then.
    return std::shared_ptr<void>(nullptr, [guardia](void*) {
        if (guardia) guardia->rilascia();
    });
}

}  // namespace

// The state of one issue. The callbacks hold it by shared pointer, so it lives as long as one of
// them may still run, even after the page is destroyed and `pagina` has turned null.
struct Emissione::Corsa {
    QPointer<QWidget> pagina;
    Promessa<std::optional<DocumentoEmesso>> promessa;
    std::shared_ptr<void> presa;
    qint64 documentoId = 0;

    // Answers first and drops the hold after, so the session is still held while the promise is
    // fulfilled. A path that ended without this call would leave the caller's future unanswered.
    void risposta(std::optional<DocumentoEmesso> documento) {
        rispondi(promessa, std::move(documento));
        presa.reset();
    }
};

Emissione::Emissione(ServiziEmissione servizi, QObject* parent)
    : QObject(parent), _servizi(std::move(servizi)) {}

Emissione::~Emissione() = default;

QFuture<std::optional<DocumentoEmesso>> Emissione::emetti(QWidget* pagina,
                                                          const NuovoDocumento& nuovo) {
    auto corsa = std::make_shared<Corsa>();
    corsa->pagina = pagina;
    corsa->promessa = nuovaPromessa<std::optional<DocumentoEmesso>>();
    // Taken before the store starts and released by risposta, so it spans the print and the
    // questions too.
    corsa->presa = trattieni(_servizi.sessione);
    dopoSempre(
        this, _servizi.conto.creaDocumento(nuovo),
        [this, corsa](qint64 id) {
            // Kept for the later steps: a retry prints this id, and the final answer names it.
            corsa->documentoId = id;
            _stampa(corsa);
        },
        [this, corsa](const Errore& e) {
            _nonEmesso(corsa, testoPerUtente(QStringLiteral("creazione del documento"), e));
        });
    return corsa->promessa->future();
}

void Emissione::_stampa(const CorsaPtr& corsa) {
    QFuture<RisultatoRt> stampa;
    // The supplied function may throw before it returns a future. The exception is wrapped into a
    // failed future, so both kinds of failure reach the one handler below.
    try {
        stampa = _servizi.stampa(corsa->documentoId);
    } catch (...) {
        stampa = QtFuture::makeExceptionalFuture<RisultatoRt>(std::current_exception());
    }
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

void Emissione::_esito(const CorsaPtr& corsa, const RisultatoRt& risultato) {
    switch (risultato.esito) {
        case EsitoRt::ok:
            return corsa->risposta(DocumentoEmesso{corsa->documentoId, risultato.numeroDoc});
        case EsitoRt::incerto:
            // Asked even when the page has gone: an uncertain document is
            // never left without an answer.
            return _chiediSeUscito(corsa, risultato.messaggio);
        case EsitoRt::errore:
        case EsitoRt::nonRaggiungibile:
            break;
    }
    // With the page no longer shown the retry is not offered, and a failed print ends the issue as
    // not issued.
    if (!mostrata(corsa->pagina)) return corsa->risposta(std::nullopt);
    dopoSempre(this,
               chiediDomanda(_servizi.navigatore,
                             {kNonEmesso, risultato.messaggio, QStringLiteral("Riprova"),
                              QStringLiteral("Chiudi"), true}),
               [this, corsa](const std::optional<bool>& riprova) {
                   // A dialog closed without an answer counts as "Chiudi" here, unlike in
                   // _chiediSeUscito, which asks again.
                   if (riprova.value_or(false)) return _stampa(corsa);
                   corsa->risposta(std::nullopt);
               });
}

// Three endings: no answer asks the same question again, "no" prints the stored document again,
// and "yes" marks it printed before answering the caller. The printer's number is not known on
// this path, so the answer carries none.
void Emissione::_chiediSeUscito(const CorsaPtr& corsa, const QString& messaggio) {
    dopoSempre(this,
               chiediDomanda(_servizi.navigatore,
                             {kUscito, messaggio, kSiUscito, kNonUscito, false}),
               [this, corsa, messaggio](const std::optional<bool>& uscito) {
                   // Closed from outside (the lock layer): asked again.
                   if (!uscito) return _chiediSeUscito(corsa, messaggio);
                   if (!*uscito) return _stampa(corsa);
                   // Recorded even after the window went: the navigator only if still there.
                   QPointer<Navigatore> navigatore(&_servizi.navigatore);
                   // The context is pendenti and not this object, so the callbacks do not touch
                   // the Emissione: they work on the captured corsa and navigatore.
                   dopoSempre(
                       &_servizi.pendenti, _servizi.conto.segnaStampato(corsa->documentoId),
                       [corsa] { corsa->risposta(DocumentoEmesso{corsa->documentoId, {}}); },
                       [corsa, navigatore](const Errore& e) {
                           if (navigatore) {
                               mostraErrore(navigatore, e);
                           } else {
                               registraErrore(QStringLiteral("documento uscito"), e);
                           }
                           corsa->risposta(std::nullopt);
                       });
               });
}

// Reached when storing failed: there is no id to print again, so the dialog offers just "OK".
void Emissione::_nonEmesso(const CorsaPtr& corsa, const QString& testo) {
    if (!mostrata(corsa->pagina)) return corsa->risposta(std::nullopt);
    dopoSempre(this,
               chiediDomanda(_servizi.navigatore, {kNonEmesso, testo, QStringLiteral("OK"), {}}),
               [corsa](const std::optional<bool>&) { corsa->risposta(std::nullopt); });
}

void Emissione::chiediInterrottiDopoAccesso() {
    const auto chiedi = [this] {
        // Dropped first, so later session changes do not ask again. When an operator was already
        // logged in at the start, `_accesso` is still empty and disconnecting it does nothing.
        QObject::disconnect(_accesso);
        dopoSempre(this, _servizi.conto.documentiInterrotti(),
                   [this](const QList<DocumentoInterrotto>& documenti) {
                       _chiediInterrotti(documenti);
                   });
    };
    if (_servizi.sessione.operatore()) return chiedi();
    _accesso = connect(&_servizi.sessione, &Sessione::cambiato, this, [this, chiedi] {
        if (_servizi.sessione.operatore()) chiedi();
    });
}

// A type other than FATTURA reads as a receipt, and a document without a table as a counter bill:
// table "5" with FATTURA starts "Tavolo 5 · fattura di ".
QString Emissione::testoInterrotto(const DocumentoInterrotto& documento) {
    const QString dove = documento.tavoloNome ? QStringLiteral("Tavolo ") + *documento.tavoloNome
                                              : QStringLiteral("Conto al banco");
    const QString cosa = documento.tipo == QStringLiteral("FATTURA") ? QStringLiteral("fattura")
                                                                      : QStringLiteral("scontrino");
    return dove + QStringLiteral(" · ") + cosa + QStringLiteral(" di ") +
           euro(documento.totaleCent) +
           QStringLiteral(
               " €.\nIl programma si è chiuso durante la stampa. Guarda la stampante: se il "
               "documento è uscito segnalo come emesso, altrimenti emettilo di nuovo dal conto.");
}

// Handles the head of the list and calls itself with the tail: three documents give calls with 3,
// 2 and 1 entries, then one with an empty list, which ends the round.
void Emissione::_chiediInterrotti(QList<DocumentoInterrotto> documenti) {
    if (documenti.isEmpty()) return;
    dopoSempre(
        this,
        chiediDomanda(_servizi.navigatore,
                      {kUscito, testoInterrotto(documenti.first()), kSiUscito, kNonUscito, false}),
        [this, documenti](const std::optional<bool>& uscito) {
            // Closed from outside (the lock layer): asked again.
            if (!uscito) return _chiediInterrotti(documenti);
            const qint64 id = documenti.first().id;
            QPointer<Emissione> io(this);
            QPointer<Navigatore> navigatore(&_servizi.navigatore);
            // Runs after a successful record and after a failed one, so one error does not stop
            // the rest of the list. It goes through a QPointer because the record's context is
            // pendenti, which does not depend on this object.
            const auto poi = [io, resto = documenti.mid(1)] {
                if (io) io->_chiediInterrotti(resto);
            };
            // Recorded even after the window went.
            dopoSempre(&_servizi.pendenti,
                       *uscito ? _servizi.conto.segnaStampato(id)
                               : _servizi.conto.segnaErrore(id, kStampaNonAvvenuta),
                       poi, [poi, navigatore](const Errore& e) {
                           if (navigatore) {
                               mostraErrore(navigatore, e);
                           } else {
                               registraErrore(QStringLiteral("documento interrotto"), e);
                           }
                           poi();
                       });
        });
}

}  // namespace tavolex::ui
