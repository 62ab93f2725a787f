#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "data/conto_repo.h"
#include "data/operatori_repo.h"
#include "fiscale/stampa_fiscale.h"
#include "ui/pendenti.h"

// Issuing a receipt or an invoice: storing it, printing it and seeing its
// outcome through, the "did it come out?" question included.
namespace tavolex::ui {

class Navigatore;

// Prints a stored document on the fiscal printer (StampaFiscale::emetti).
using StampaDocumento = std::function<QFuture<RisultatoRt>(qint64 documentoId)>;

struct ServiziEmissione {
    ContoRepo& conto;
    StampaDocumento stampa;
    // Its inactivity lock is held from the tap to the end of the recording.
    Sessione& sessione;
    // The application's navigator: the uncertain-outcome question is asked
    // there again when something closes it from outside.
    Navigatore& navigatore;
    // Records an answer once given, even when everything else has gone.
    Pendenti& pendenti;
};

// A document that came out: its id and the printer's number, when known.
struct DocumentoEmesso {
    qint64 id = 0;
    std::optional<qint64> numero;
    bool operator==(const DocumentoEmesso&) const = default;
};

// The titles and answers of the dialogs.
inline const QString kNonEmesso = QStringLiteral("Documento non emesso");
inline const QString kUscito = QStringLiteral("Lo scontrino è uscito?");
inline const QString kSiUscito = QStringLiteral("Sì, è uscito");
inline const QString kNonUscito = QStringLiteral("Non è uscito: riprova");

// Owned by the application, not by the bill page: an issue started from a
// page is seen through when the page has gone. A stored document is printed
// again on "Riprova" or "Non è uscito: riprova", never stored twice; an
// uncertain outcome is always answered, and "Sì, è uscito" always recorded.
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
    QFuture<std::optional<DocumentoEmesso>> emetti(QWidget* pagina, const NuovoDocumento& nuovo);

    // After the session's first log-in (at once when someone is logged in),
    // asks "did it come out?" of each document whose print a stopped program
    // interrupted, one after the other: "Sì, è uscito" records it printed,
    // "Non è uscito" leaves it to be issued again from its bill.
    void chiediInterrottiDopoAccesso();

    // The question's text for a document: where, what and how much.
    static QString testoInterrotto(const DocumentoInterrotto& documento);

private:
    struct Corsa;
    using CorsaPtr = std::shared_ptr<Corsa>;

    void _stampa(const CorsaPtr& corsa);
    void _esito(const CorsaPtr& corsa, const RisultatoRt& risultato);
    void _chiediSeUscito(const CorsaPtr& corsa, const QString& messaggio);
    void _nonEmesso(const CorsaPtr& corsa, const QString& testo);
    void _chiediInterrotti(QList<DocumentoInterrotto> documenti);

    ServiziEmissione _servizi;
    QMetaObject::Connection _accesso;
};

}  // namespace tavolex::ui
