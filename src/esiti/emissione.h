#pragma once

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "data/conto_repo.h"
#include "data/operatori_repo.h"
#include "esiti/esito_incerto.h"
#include "fiscale/stampa_fiscale.h"
#include "ui/pendenti.h"

namespace tavolex::ui {
class Navigatore;
}  // namespace tavolex::ui

// The fiscal outcomes of documents: issuing a receipt or an invoice (storing
// it, printing it), printing a stored one again and voiding a printed receipt,
// each seen through to its record, the "did it come out?" question included.
namespace tavolex::esiti {

// Prints a stored document on the fiscal printer (StampaFiscale::emetti).
using StampaDocumento = std::function<QFuture<RisultatoRt>(qint64 documentoId)>;
// Voids a printed receipt on the fiscal printer (StampaFiscale::annulla).
using AnnullaDocumento = std::function<QFuture<RisultatoRt>(
    qint64 documentoId, qint64 numeroZ, const QDateTime& data, qint64 numeroDoc, bool riapri)>;
// Settles a document a stopped program was printing by what the printer's
// counters prove (StampaFiscale::saldaInterrotto): true when it is still to
// be asked about.
using SaldaInterrotto = std::function<QFuture<bool>(qint64 documentoId)>;
// Records the cashier's "Sì" about a document whose closing no reply proved
// (StampaFiscale::uscito).
using SegnaUscito = std::function<QFuture<void>(qint64 documentoId)>;

// A "Sì" the printer's counters disproved: not recorded printed; the message
// says what the printer shows.
class UscitoSmentito : public Rifiuto {
public:
    using Rifiuto::Rifiuto;
};
// The "Sì" recorded through the printer's readings: one they disprove fails
// with UscitoSmentito.
SegnaUscito uscitoSu(StampaFiscale& stampa);
// Whether a failed record was a "Sì" the counters disproved.
bool smentito(const Errore& errore);

struct ServiziEmissione {
    ContoRepo& conto;
    StampaDocumento stampa;
    // Its inactivity lock is held from the tap to the record of the
    // printer's outcome.
    Sessione& sessione;
    // The application's navigator: the uncertain-outcome question is asked
    // there again when something closes it from outside.
    ui::Navigatore& navigatore;
    // Records an answer once given, even when everything else has gone.
    ui::Pendenti& pendenti;
    // None: nothing is voided (a void answers nonRaggiungibile).
    AnnullaDocumento annulla{};
    // None: every interrupted document is asked about.
    SaldaInterrotto saldaInterrotto{};
    // None: recorded by the journal alone (StampaFiscale::segnaUscito).
    SegnaUscito uscito{};
};

// A document that came out: its id and the printer's number, when known.
struct DocumentoEmesso {
    qint64 id = 0;
    std::optional<qint64> numero;
    // Documents of other bills its attempt found printed and recorded, as
    // kRegistrataAltrove names them: told by the caller of a page, which may
    // close on this outcome (empty for none, and when told already).
    QString registrate{};
    bool operator==(const DocumentoEmesso&) const = default;
};

// The titles and answers of the dialogs.
inline const QString kNonEmesso = QStringLiteral("Documento non emesso");
// A failure's title: what happened where the outcome says it (an earlier
// document of the bill recorded), else kNonEmesso.
inline QString titoloNonEmesso(const RisultatoRt& risultato) {
    return risultato.titolo.isEmpty() ? kNonEmesso : risultato.titolo;
}
inline const QString kUscito = QStringLiteral("Lo scontrino è uscito?");
// The title of a dialog telling what became of a kept document.
inline const QString kRegistrataAltrove =
    QStringLiteral("Documento in verifica sulla stampante fiscale");
inline const QString kSiUscito = QStringLiteral("Sì, è uscito");
inline const QString kNonUscito = QStringLiteral("Non è uscito: riprova");
// The answer that leaves a document a stopped program was printing to be
// issued again from its bill.
inline const QString kNonUscitoDalConto = QStringLiteral("No, da riemettere");
// The archive's: nothing is printed again from there.
inline const QString kNonUscitoSolo = QStringLiteral("Non è uscito");
inline const QString kUscitoAnnullo = QStringLiteral("È uscito il documento di annullo?");
// The same question about an invoice.
inline const QString kUscitaFattura = QStringLiteral("La fattura è uscita?");
inline const QString kSiUscita = QStringLiteral("Sì, è uscita");
inline const QString kNonUscitaRiprova = QStringLiteral("Non è uscita: riprova");
inline const QString kNonUscita = QStringLiteral("Non è uscita");
// The question about the void of an incomplete receipt that a retry made
// before printing the document.
QString titoloAnnulloDelRecupero(std::optional<qint64> numero);
// What each answer to it leaves: the document not printed, and the receipt
// voided or to be voided by the next attempt before it prints.
QString testoDopoAnnulloDelRecupero(std::optional<qint64> numero, bool uscito);

// The question about an incomplete receipt an earlier retry closed whose
// number only the printer's journal can tell, whichever bill, archive issue
// or day close meets it, and its answers: "Sì" has the next attempt void it,
// "No" settles it. Either settles only that receipt.
QString titoloIncompleto(const RisultatoRt& risultato);
inline const QString kSiIncompleto = QStringLiteral("Sì, annullalo");
inline const QString kNoIncompleto = QStringLiteral("No, non è uscito");
// What each answer leaves; `documento`: asked by a document's issue, which
// was not printed and is to be issued again.
QString testoDopoIncompleto(const RisultatoRt& risultato, bool suo, bool documento = true);
// After "Sì, annullalo" about a receipt whose closure is unknown, which no
// attempt can void from here: the outcome asking to void it at the printer's
// keys at once, offering "L'ho annullato"; none when an attempt can.
std::optional<RisultatoRt> daAnnullareAMano(const RisultatoRt& risultato, bool documento);
// The question as the one flow asks it, each answer journalled by the
// receipt's key; `documentoId`: the document whose attempt met it, whose
// failure each answer stores.
Incerto domandaIncompleto(ContoRepo& conto, std::optional<qint64> documentoId,
                          const RisultatoRt& risultato, std::function<ui::Navigatore*()> dove);
// The "did it come out?" question's title and answers about a stored
// document by the kind the outcome names; `riprova`: "No" prints it again.
ui::TestiDomanda testiDocumento(const RisultatoRt& risultato, const QString& messaggio,
                                bool riprova);
// That question as every flow asks it: "Sì" records the document printed
// (`uscito`, else by the journal alone), "No" not printed, journalled by the
// item the outcome names when it names one, so the printer's ledger settles it.
Incerto domandaDocumento(ContoRepo& conto, qint64 documentoId, const ui::TestiDomanda& testi,
                         const RisultatoRt& esito, std::function<ui::Navigatore*()> dove,
                         SegnaUscito uscito = {});
// The act asked by an outcome annulloAMano, once the cashier voided the
// receipt at the printer's keys.
inline const QString kLhoAnnullato = QStringLiteral("L'ho annullato");
// The question is about an incomplete receipt, or a kept invoice of an
// earlier attempt (asked, and answered, as the receipt is), not about this
// document.
bool sulloScontrinoIncompleto(const RisultatoRt& risultato);

// A document the fiscal service refused before its first byte because an
// amount does not fit the printer's fields: no attempt can succeed.
bool oltreIlLimite(const RisultatoRt& risultato);
// What such a refusal says instead: the way out, dividing the bill.
QString testoOltreIlLimite();

// Owned by the application, not by a page: an operation started from a page
// is seen through when the page has gone. Each holds the session's inactivity
// lock from its start to the record of the printer's outcome, never over a
// dialog about something that did not print ("Riprova" takes a new hold). A
// stored document is printed again on "Riprova" or "Non è uscito: riprova",
// never stored twice. An uncertain outcome is asked through chiediEsito:
// always answered, "Sì" recorded as printed and "No" as not printed; when
// what is uncertain is a retry's void of an incomplete receipt, or the number
// an incomplete receipt took, the question is about that receipt and neither
// answer records the document printed.
// Thread-safety: UI thread only.
class Emissione : public QObject {
    Q_OBJECT

public:
    explicit Emissione(ServiziEmissione servizi, QObject* parent = nullptr);
    ~Emissione() override;

    // Stores the document (creaDocumento) and prints it. Answers the document
    // once it came out (printed, or confirmed after an uncertain outcome);
    // none when it was not issued: a refusal or a failed print shown while
    // `pagina` was shown, or the page gone before a failed print's dialog.
    // `tenute`: given what the attempt settled of kept documents when it was
    // not issued, just before the answer, for a page that may close on it to
    // tell; none: told in a dialog over the page.
    QFuture<std::optional<DocumentoEmesso>> emetti(
        QWidget* pagina, const NuovoDocumento& nuovo,
        std::function<void(const QString&)> tenute = {});

    // Prints a stored document again (the printer layer records ok and
    // failures). Answers the printer's outcome once it is recorded: for an
    // uncertain one, after "Lo scontrino è uscito?" was answered and its
    // answer stored.
    QFuture<RisultatoRt> riemetti(qint64 documentoId);

    // Voids a printed receipt (the printer layer records a void that
    // printed). Answers the outcome once recorded: for an uncertain one, after
    // "È uscito il documento di annullo?" was answered, "Sì" recording the void.
    QFuture<RisultatoRt> annulla(qint64 documentoId, qint64 numeroZ, const QDateTime& data,
                                 qint64 numeroDoc, bool riapri);

    // After the session's first log-in (at once when someone is logged in),
    // asks "did it come out?" of each document whose print a stopped program
    // interrupted, one after the other: "Sì, è uscito" records it printed,
    // "No, da riemettere" records it not printed, to be issued again from
    // its bill. `poi` runs once every one of them is settled (by the
    // counters or an answer), at once when there are none.
    void chiediInterrottiDopoAccesso(std::function<void()> poi = {});

    // The question's text for a document: where, what and how much.
    static QString testoInterrotto(const DocumentoInterrotto& documento);

private:
    struct Corsa;
    using CorsaPtr = std::shared_ptr<Corsa>;

    void _stampa(const CorsaPtr& corsa);
    void _esito(const CorsaPtr& corsa, const RisultatoRt& risultato);
    void _chiediSeUscito(const CorsaPtr& corsa, const RisultatoRt& risultato);
    // After an uncertain void of an incomplete receipt, or an incomplete
    // receipt whose number is unprovable: the question about it, then the
    // document not issued, as after a failure.
    void _chiediAnnulloDelRecupero(const CorsaPtr& corsa, const RisultatoRt& risultato);
    // The question about a stored document: "Sì" records it printed, "No"
    // not printed. `esito`: the outcome that asked, whose item the "No" is
    // journalled by when it names one, so the printer's ledger settles it.
    QFuture<bool> _chiediDocumento(qint64 documentoId, const ui::TestiDomanda& testi,
                                   PresaBlocco presa, const RisultatoRt& esito = {});
    // The question about a retry's void of an incomplete receipt, or about
    // the number an incomplete receipt took: neither answer records the
    // document printed; each is stored as its failure.
    QFuture<bool> _chiediAnnullo(qint64 documentoId, const RisultatoRt& risultato,
                                 PresaBlocco presa);
    QFuture<RisultatoRt> _fiscale(QFuture<RisultatoRt> stampa, PresaBlocco presa,
                                  std::function<QFuture<bool>(const RisultatoRt&)> seIncerto);
    void _nonEmesso(const CorsaPtr& corsa, const QString& testo);
    void _chiediInterrotti(QList<DocumentoInterrotto> documenti);

    ServiziEmissione _servizi;
    QMetaObject::Connection _accesso;
    std::function<void()> _dopoInterrotti;
};

}  // namespace tavolex::esiti
