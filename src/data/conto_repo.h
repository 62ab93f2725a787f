#pragma once

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "data/zelto_repo.h"
#include "db/database.h"
#include "util/clock.h"

namespace tavolex {

// What is still to pay of one order, derived from the order and its printed
// documents. A snapshot: built on demand, never stored.
struct Residuo {
    ComandaVista vista{};
    // Order-row id -> quantity still to pay (never negative). One entry per
    // top-level row and per child with a price; free children have none.
    QMap<qint64, double> qta{};
    // Order-row id -> cents still to pay (never negative); same entries as qta.
    QMap<qint64, qint64> importi{};
    qint64 coperti = 0;
    qint64 copertoCent = 0;
    // Totals plus discounts of the printed documents: a discount counts as paid.
    qint64 pagatoCent = 0;

    qint64 totaleCent() const;
    bool saldato() const { return totaleCent() < 1; }
    qint64 importoDi(qint64 rigaId) const { return importi.value(rigaId, 0); }
    double qtaDi(qint64 rigaId) const { return qta.value(rigaId, 0.0); }
    bool operator==(const Residuo&) const = default;
};

// One row of a part of the bill.
struct RigaParte {
    RigaComanda riga{};
    double qta = 0.0;
    qint64 importoCent = 0;
    // The parent row when riga is a child.
    std::optional<RigaComanda> padre{};
    bool operator==(const RigaParte&) const = default;
};

// One part of the bill to be paid.
struct Parte {
    // In the order of the order view: each top-level row, then its priced children.
    QList<RigaParte> righe{};
    qint64 coperti = 0;
    qint64 copertoCent = 0;
    // "LIBERA" for a free amount, "k/n" for the k-th of n equal shares, none otherwise.
    std::optional<QString> quota{};

    qint64 totaleCent() const;
    bool operator==(const Parte&) const = default;
};

// Top-level order-row id -> quantity chosen; rows absent count 0. Children
// are never looked up: they follow their parent.
using Selezione = QMap<qint64, double>;

// The company's details as salvaAzienda takes them; texts are stored trimmed,
// blank ones as none.
struct DatiAzienda {
    QString cap{};
    QString citta{};
    QString indirizzo{};
    QString intestazioneExtra{};
    QString partitaIva{};
    QString provincia{};
    QString ragioneSociale{};
};

// ---- Fiscal documents: records and labels ----

// One payment handed to creaDocumento.
struct PagamentoConto {
    ModalitaPagamento modalita{};
    // Cents of the bill settled by this payment.
    qint64 importoCent = 0;
    // Change given back.
    qint64 restoCent = 0;
    bool operator==(const PagamentoConto&) const = default;
};

// What creaDocumento writes: the order, the customer of an invoice, the part
// (chosen as calcolaParte chooses it), the payments, the discount and the type.
struct NuovoDocumento {
    qint64 comandaId = 0;
    std::optional<qint64> clienteId{};
    std::optional<QString> clienteJson{};
    std::optional<qint64> coperti{};
    std::optional<QString> quota{};
    QList<PagamentoConto> pagamenti{};
    std::optional<qint64> importoQuota{};
    qint64 scontoCent = 0;
    std::optional<Selezione> selezione{};
    QString tipo{};
};

// A document with all that printing and showing it needs.
struct DocumentoVista {
    Documento documento{};
    // By ascending id.
    QList<RigaDocumento> righe{};
    // By ascending payment id: the last one is the one the printers close with.
    QList<std::pair<PagamentoDocumento, ModalitaPagamento>> pagamenti{};
    // The table of the document's order (or of the voided receipt's order).
    std::optional<QString> tavoloNome{};
    // The voided receipt, for an annul document.
    std::optional<Documento> rif{};
    // The annul document, for a voided receipt.
    std::optional<Documento> annullo{};
    // The order of the document, or of the voided receipt.
    std::optional<ComandaVista> comanda{};

    // "Saldo conto", "Quota conto" (free amount) or "Quota k/n conto".
    QString nomeQuota() const;
    // Shown as one quota line instead of item by item: a quota, or a priced
    // row whose quantity is not a positive whole number.
    bool aQuota() const;
    bool operator==(const DocumentoVista&) const = default;
};

// One line of the list of a business day.
struct DocumentoElenco {
    Documento documento{};
    std::optional<QString> tavoloNome{};
    // The payment methods' names joined by " · ", empty without payments.
    QString pagamentiNomi{};
    bool operator==(const DocumentoElenco&) const = default;
};

// The error a receipt or an invoice holds while its session with the fiscal
// printer runs: stored before the first byte goes out, so a program stopped
// during the print leaves a document whose outcome is asked at the next start.
inline const QString kStampaInterrotta =
    QStringLiteral("Stampa interrotta: controlla se il documento è uscito.");
// What "Non è uscito" stores for such a document: the next issue replaces it.
inline const QString kStampaNonAvvenuta = QStringLiteral("Stampa non avvenuta.");
// A replaced invoice whose closing reached the printer: kept with its lines,
// customer and payments until the printer's counters tell whether it printed.
inline const QString kFatturaSostituita =
    QStringLiteral("Fattura sostituita: la verifico sulla stampante fiscale.");
// The same for a receipt of another share (or of the whole bill) when a share
// is made: the printer's counters tell whether it is that share's print.
inline const QString kScontrinoSostituito =
    QStringLiteral("Scontrino sostituito: lo verifico sulla stampante fiscale.");
// A document kept because its closing may have gone out: never issued again
// as a document of its own, only settled by the printer's counters or an answer.
bool documentoTenuto(const Documento& documento);

// A document of an open order left with kStampaInterrotta.
struct DocumentoInterrotto {
    qint64 id = 0;
    QString tipo{};
    qint64 totaleCent = 0;
    // None for a counter bill.
    std::optional<QString> tavoloNome{};
    bool operator==(const DocumentoInterrotto&) const = default;
};

// "Scontrino", "Fattura", "Annullo" or "Reso", with " · quota …" for a quota.
QString nomeDocumento(const Documento& documento);

// ---- end of fiscal documents: records and labels ----

// The bill and document repository: the remainder of an order and its split
// parts, the business settings, the payment methods, the printer journal and
// the customers. Each public operation is one job on the database worker; the
// overload taking Conn& first runs inside another repository's job.
// Thread-safety: the QFuture operations from any thread, except creaDocumento
// and registraAnnullo (which read the logged-in operator) from the UI thread
// only; the watch operations from the owner's thread; the static functions
// from any thread; the Conn& overloads only inside a job on the database
// worker, which never waits on a future of its own.
class ContoRepo {
public:
    ContoRepo(TavolexDb& db, ZeltoRepo& repo, std::shared_ptr<Clock> clock = systemClock());

    TavolexDb& db() const { return _db; }
    ZeltoRepo& repo() const { return _repo; }

    template <class T>
    using OnResult = std::function<void(const T&)>;
    using OnError = SuErrore;

    // ---- Bill remainder and split parts ----

    // Fails with the database error when the order does not exist.
    QFuture<Residuo> residuo(qint64 comandaId);

    // Re-emits after every write to orders, rows, documents or document rows
    // (of any order); the error of a missing order goes to onError.
    WatchHandle* residuoLive(QObject* owner, qint64 comandaId, OnResult<Residuo> onResult,
                             OnError onError = {});

    // The next part to pay, without database access. The four ways of the
    // bill screen: a selection with its covers; a free amount (label none);
    // the k-th of n equal shares (amount and label "k/n"); everything none
    // for all that is left. An amount at or above the remaining total gives
    // all that is left, still labelled; an amount of 0 or less, or a
    // remaining total of 0, gives an empty part.
    static Parte calcolaParte(const Residuo& residuo, std::optional<qint64> coperti,
                              const std::optional<QString>& quota,
                              std::optional<qint64> importoQuota,
                              const std::optional<Selezione>& selezione);

    // ---- Business settings ----

    QFuture<std::optional<Azienda>> azienda();

    // Refuses a blank company name; does nothing when there is no company row.
    QFuture<void> salvaAzienda(const DatiAzienda& dati);

    // The make changes only when given ("EPSON" or "CUSTOM").
    QFuture<void> salvaRt(const QString& ip, const std::optional<QString>& modello, qint64 porta);

    // Every ticket printer, active or not.
    WatchHandle* stampanti(QObject* owner, OnResult<QList<Stampante>> onResult,
                           OnError onError = {});

    QFuture<void> salvaStampante(qint64 id, const QString& descrizione, const QString& ip,
                                 qint64 porta);

    // The pre-bill printer, active or not; none when not chosen or not found.
    QFuture<std::optional<Stampante>> stampantePreconto();

    QFuture<void> salvaStampantePreconto(std::optional<qint64> stampanteId);

    // The active payment methods by display order.
    WatchHandle* modalita(QObject* owner, OnResult<QList<ModalitaPagamento>> onResult,
                          OnError onError = {});

    // Every payment method by display order, then id.
    WatchHandle* tutteLeModalita(QObject* owner, OnResult<QList<ModalitaPagamento>> onResult,
                                 OnError onError = {});

    // Inserts (no id) or updates a method; answers its id.
    QFuture<qint64> salvaModalita(bool attivo, const QString& nome, std::optional<qint64> id,
                                  bool predefinita, const QString& tipoRt);

    QFuture<void> eliminaModalita(qint64 id);

    // One journal row of the fiscal printer; the database stamps the time.
    // Opens no transaction: inside a caller's transaction it is written with it.
    QFuture<qint64> logRt(const QString& comando, const QString& esito,
                          const std::optional<QString>& risposta,
                          std::optional<qint64> documentoId = std::nullopt);
    // The journal rows of one document, oldest first, and whether a row of
    // another document (or of none) was written after its last one: then the
    // printer has served someone else since.
    struct GiornaleDocumento {
        QList<RtLog> righe;
        bool altriDopo = false;
        // Whether the printer served someone else after its row `da`: a row
        // of another document, or of none, written after it, also between
        // its own later rows.
        bool altriDopoLaRiga(qsizetype da) const {
            if (altriDopo) return true;
            for (qsizetype i = da + 1; i < righe.size(); ++i)
                if (righe.at(i).id != righe.at(i - 1).id + 1) return true;
            return false;
        }
    };
    QFuture<GiornaleDocumento> giornaleDocumento(qint64 documentoId);
    // The journal's last `quante` rows, of any document or none, oldest first.
    QFuture<QList<RtLog>> giornaleRecente(int quante);
    // Of the given documents, those printed (or since voided), with the
    // printer's number stored for each.
    QFuture<QHash<qint64, std::optional<qint64>>> stampati(const QList<qint64>& documentiIds);

    // A stored port as the printers use it: 1 to 65535, anything else 9100.
    // A missing fiscal-printer port stays missing (its readers take 9100).
    static qint64 portaStampante(qint64 porta);

    // ---- Customers ----

    // Active customers by name; a non-blank search matches name, VAT number
    // or tax code with LIKE ("%" and "_" typed by the user are wildcards).
    WatchHandle* clienti(QObject* owner, const QString& cerca, OnResult<QList<Cliente>> onResult,
                         OnError onError = {});

    // Without id inserts with a new uuid; with an id updates the columns the
    // record holds. Answers the id. Neither VAT number nor tax code: database error.
    QFuture<qint64> salvaCliente(const ClientiCompanion& record, std::optional<qint64> id);

    // The customer with that id, active or not; a missing one is a database error.
    QFuture<Cliente> cliente(qint64 id);

    // ---- Fiscal documents ----

    // The part computed from the same arguments as calcolaParte, written in one
    // transaction as a numbered document in "DA_STAMPARE" with its rows and
    // payments; the order's unprinted documents are discarded first. Answers
    // the new document's id. The operator is the one logged in when called.
    QFuture<qint64> creaDocumento(const NuovoDocumento& nuovo);

    // Deletes the order's documents in "DA_STAMPARE" or "ERRORE" (their
    // journal rows stay, detached; creaDocumento gives them to the document
    // that replaces them, of the same share). Printed documents are never
    // touched. A document whose closing may have gone out (the fiscal side
    // marked it, segnaChiusuraInviata) is kept instead, with its journal: an
    // invoice always (kFatturaSostituita: the printer cannot void it), a
    // receipt of another share (kScontrinoSostituito: it may be that share's
    // print), until the counters prove whether it printed.
    QFuture<void> scartaNonStampati(qint64 comandaId);

    // The fiscal side journalled the document's closing and it may have gone
    // out: stored as the time the printer may have dated it (rt_data_ora of
    // a document not printed). Nothing for a printed or voided document.
    void segnaChiusuraInviata(Conn& c, qint64 documentoId, bool inviata = true);

    // Of the given documents, the ones kept (documentoTenuto).
    QFuture<QHash<qint64, Documento>> sostituite(const QList<qint64>& documentiIds);
    // A replaced invoice proven printed: recorded as it was, with the
    // printer's numbers. The document `corrente`, computed before it, is
    // dropped with it when it is of the same order, or no longer fits what
    // is left to pay of its own; answers whether it was. The order's other
    // unprinted documents are discarded as by scartaNonStampati.
    QFuture<bool> registraSostituita(qint64 sostituitaId, std::optional<qint64> numeroDoc,
                                     std::optional<qint64> numeroZ, std::optional<qint64> corrente);
    // What stands on paper for the document's order when the document no
    // longer fits what the order still owes, the documents printed and kept
    // counted; empty when it does (or has no order). Oldest first.
    struct GiaPagato {
        // Oldest first; empty when the document fits.
        QList<Documento> stanno;
        // What the order still owes beside them, and where it is.
        qint64 restaCent = 0;
        std::optional<QString> tavolo;
    };
    QFuture<GiaPagato> giaPagatoDa(qint64 documentoId);
    // The order's documents printed or kept, oldest first.
    QFuture<QList<Documento>> sulConto(qint64 comandaId);
    // A replaced invoice proven not printed is deleted, its journal detached;
    // `erede`: the document of the same sale that takes its journal instead.
    QFuture<void> lasciaSostituita(qint64 sostituitaId, std::optional<qint64> erede);

    // Records a document in "DA_STAMPARE" or "ERRORE" as printed, then closes
    // its order when nothing is left to pay. A document already printed or
    // voided changes nothing, not even its order. A missing document: database error.
    QFuture<void> segnaStampato(qint64 documentoId, std::optional<qint64> numeroDoc = std::nullopt,
                                std::optional<qint64> numeroZ = std::nullopt);

    // Only a document in "DA_STAMPARE" or "ERRORE" takes the error: a printed
    // document is never turned back. A missing document changes nothing.
    QFuture<void> segnaErrore(qint64 documentoId, const QString& messaggio);

    // Voids a printed receipt with an "ANNULLO" document; reopens its order
    // when asked and still possible. Answers (annul document id, reopened).
    // The operator is the one logged in when called.
    QFuture<std::pair<qint64, bool>> registraAnnullo(qint64 documentoId, bool riapri,
                                                     std::optional<qint64> numeroZ = std::nullopt);

    // A table's order whose table has no other open order.
    QFuture<bool> contoRiapribile(const Documento& documento);

    // Closes an order with nothing left to pay, without a document.
    QFuture<void> chiudiSaldato(qint64 comandaId);

    // A missing document: database error.
    QFuture<DocumentoVista> caricaDocumento(qint64 documentoId);
    // The same, none for a document no longer there (recorded in another,
    // given way to the bill made again).
    QFuture<std::optional<DocumentoVista>> cercaDocumento(qint64 documentoId);

    // The open orders' documents whose print was interrupted, oldest first.
    QFuture<QList<DocumentoInterrotto>> documentiInterrotti();

    // The documents of a business day ("YYYY-MM-DD"), newest first.
    WatchHandle* documentiDel(QObject* owner, const QString& giorno,
                              OnResult<QList<DocumentoElenco>> onResult, OnError onError = {});

    // The business day "YYYY-MM-DD" of a local time: before 05:00 the
    // previous calendar date. Empty for an unusable time.
    static QString giornataContabile(const QDateTime& ora);

    // The invoice customer snapshot: compact JSON, keys in a fixed order.
    static QString clienteJson(const Cliente& cliente);

    // ---- Inside a running job ----
    // The same operations as bodies that run synchronously in the caller's
    // job (nested in its transaction); the operator is passed in because the
    // worker never reads the UI thread's copy.

    // What the order still owes: its total less what stands on paper for it,
    // documents printed and kept alike (`conta`: which of them count).
    Residuo residuo(Conn& c, qint64 comandaId);
    Residuo residuo(Conn& c, qint64 comandaId, const std::function<bool(const Documento&)>& conta);

    std::optional<Azienda> azienda(Conn& c);
    void salvaAzienda(Conn& c, const DatiAzienda& dati);
    void salvaRt(Conn& c, const QString& ip, const std::optional<QString>& modello, qint64 porta);
    QList<Stampante> stampanti(Conn& c);
    void salvaStampante(Conn& c, qint64 id, const QString& descrizione, const QString& ip,
                        qint64 porta);
    std::optional<Stampante> stampantePreconto(Conn& c);
    void salvaStampantePreconto(Conn& c, std::optional<qint64> stampanteId);
    QList<ModalitaPagamento> modalita(Conn& c);
    QList<ModalitaPagamento> tutteLeModalita(Conn& c);
    qint64 salvaModalita(Conn& c, bool attivo, const QString& nome, std::optional<qint64> id,
                         bool predefinita, const QString& tipoRt);
    void eliminaModalita(Conn& c, qint64 id);
    qint64 logRt(Conn& c, const QString& comando, const QString& esito,
                 const std::optional<QString>& risposta,
                 std::optional<qint64> documentoId = std::nullopt);
    GiornaleDocumento giornaleDocumento(Conn& c, qint64 documentoId);

    QList<Cliente> clienti(Conn& c, const QString& cerca);
    qint64 salvaCliente(Conn& c, const ClientiCompanion& record, std::optional<qint64> id);
    Cliente cliente(Conn& c, qint64 id);

    qint64 creaDocumento(Conn& c, const NuovoDocumento& nuovo,
                         const std::optional<QString>& operatore);
    // A discarded document's share label and the journal rows it detached.
    struct Scartato {
        std::optional<QString> quota;
        QList<qint64> righe;
        // Its closing may have gone out: the document its journal passes to
        // is kept like it, where that closing could be its print.
        bool chiusuraInviata = false;
        QString tipo;
    };
    // `quota`: the share of the document that replaces them, none when
    // nothing does (every receipt whose closing may have gone out is kept);
    // `tranne`: a document left as it is.
    QList<Scartato> scartaNonStampati(Conn& c, qint64 comandaId,
                                      const std::optional<std::optional<QString>>& quota = {},
                                      std::optional<qint64> tranne = std::nullopt);
    // Detaches a document's journal rows, or gives them to `erede`, and
    // deletes it if still unprinted.
    void _elimina(Conn& c, qint64 documentoId, std::optional<qint64> erede = std::nullopt);
    // Whether an unprinted document still fits what is left of its order.
    bool _nelResiduo(Conn& c, qint64 documentoId);
    bool _saldatoDaStampati(Conn& c, qint64 comandaId);
    QList<Documento> sulConto(Conn& c, qint64 comandaId);
    void segnaStampato(Conn& c, qint64 documentoId, std::optional<qint64> numeroDoc,
                       std::optional<qint64> numeroZ);
    // A printed document (or one voided since) stored with no closure, its
    // closure proven since: stored, and taken by that closure's record when
    // it is written.
    void chiusuraAccertata(Conn& c, qint64 documentoId, qint64 numeroZ);
    // A receipt a void check found standing under closure `numeroZ` and
    // number `numeroDoc`: placed there when no reading had (its number
    // stored when none was read), and taken by that closure's record.
    void trovatoDalControllo(Conn& c, qint64 documentoId, qint64 numeroZ, qint64 numeroDoc);
    void segnaErrore(Conn& c, qint64 documentoId, const QString& messaggio);
    // A receipt recorded printed on the cashier's answer alone (no number,
    // no record yet), or about to be, that the printer's counters prove never
    // printed: the answer was wrong. Back to not printed, as "Non è uscito"
    // leaves it, the bottles its print booked out back in the cellar, its
    // order reopened where it can be, and the journal row `riga` written
    // under it. `allaRisposta`: also one the answer is about to record, still
    // in error. Answers whether it changed.
    bool smentisciUscito(Conn& c, qint64 documentoId, const QString& riga,
                         bool allaRisposta = false);
    std::pair<qint64, bool> registraAnnullo(Conn& c, qint64 documentoId, bool riapri,
                                            std::optional<qint64> numeroZ,
                                            const std::optional<QString>& operatore);
    bool contoRiapribile(Conn& c, const Documento& documento);
    void chiudiSaldato(Conn& c, qint64 comandaId);
    QList<DocumentoInterrotto> documentiInterrotti(Conn& c);
    DocumentoVista caricaDocumento(Conn& c, qint64 documentoId);
    QList<DocumentoElenco> documentiDel(Conn& c, const QString& giorno);

private:
    // The amount of a row in a part: a partial quantity at its price, capped
    // at what is left; the last quantity takes exactly what is left.
    static qint64 _importoParte(const Residuo& residuo, const RigaComanda& riga, bool omaggio,
                                double qta);
    // The largest-remainder part of an amount below the remaining total.
    static Parte _quota(const Residuo& residuo, qint64 importo, const QString& quota);

    // The VAT code of the cover charge: the company's, else code 1; none when missing.
    std::optional<CodiceIva> _ivaCoperto(Conn& c);
    // The highest number of a year's series of a type, plus 1.
    qint64 _prossimoNumero(Conn& c, qint64 anno, const QString& tipo);
    // The order becomes "CHIUSA" now.
    void _chiudi(Conn& c, qint64 comandaId);

    TavolexDb& _db;
    ZeltoRepo& _repo;
    std::shared_ptr<Clock> _clock;
};

}  // namespace tavolex
