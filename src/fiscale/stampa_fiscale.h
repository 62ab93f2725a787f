#pragma once

#include <QDateTime>
#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "data/analisi_repo.h"
#include "data/conto_repo.h"
#include "fiscale/custom_rt_client.h"
#include "fiscale/epson_rt_client.h"
#include "fiscale/fiscal_records.h"
#include "fiscale/uscito_smentito.h"

namespace tavolex::registro {
struct Voce;
}  // namespace tavolex::registro
namespace tavolex::recupero {
enum class Passo;
struct Contesto;
}  // namespace tavolex::recupero

namespace tavolex {

class Sessione;
class Sostituite;

// The outcome of a fiscal-printer operation. The screens branch on the
// position: 0 success, 3 ask the user, the middle two show the message.
enum class EsitoRt { ok = 0, errore = 1, nonRaggiungibile = 2, incerto = 3 };

// "EsitoRt." followed by the value's name.
QString testo(EsitoRt esito);

// What an uncertain outcome leaves to the paper: the document itself (of
// its kind), the void of an incomplete receipt that a retry made before
// printing the document, which then was not printed, or whether an
// incomplete receipt an earlier retry closed took a number (the printer
// printed other documents since, so no counter can tell any more).
// With an error, annulloAMano: a receipt the printer owes whose closure no
// reading gives, to be voided at the printer's keys ("L'ho annullato").
// With fatturaSostituita: an invoice an earlier attempt of this bill sent,
// kept since the bill was made again selling other than it, that no
// counter proves either way. With scontrinoPrecedente: likewise a receipt,
// whole, to void when it came out.
enum class DubbioRt {
    scontrino,
    fattura,
    annulloDelRecupero,
    scontrinoIncompleto,
    annulloAMano,
    fatturaSostituita,
    scontrinoPrecedente
};

// The answer of emetti, annulla and chiusuraZ.
struct RisultatoRt {
    RisultatoRt() = default;
    RisultatoRt(EsitoRt e, QString m, std::optional<qint64> doc, std::optional<qint64> z,
                DubbioRt d = DubbioRt::scontrino, std::optional<qint64> annullato = {})
        : esito(e),
          messaggio(std::move(m)),
          numeroDoc(doc),
          numeroZ(z),
          dubbio(d),
          numeroIncompleto(annullato) {}
    EsitoRt esito = EsitoRt::errore;
    QString messaggio;
    std::optional<qint64> numeroDoc;
    // An uncertain day close: its closure should it have come out, as the
    // counter read just before it gives it.
    std::optional<qint64> numeroZ;
    // Read only for an uncertain outcome of emetti.
    DubbioRt dubbio = DubbioRt::scontrino;
    // With annulloDelRecupero: the printer's number of the incomplete receipt
    // voided; with scontrinoIncompleto and scontrinoPrecedente: the number
    // it took if it closed.
    std::optional<qint64> numeroIncompleto;
    // Not issued: an earlier attempt's invoice of the same bill was found
    // printed and recorded in its place, so the bill is made again from
    // what is left to pay (numeroDoc: that invoice's number, when known).
    bool daRifare = false;
    // With fatturaSostituita: the document kept is a receipt, not an invoice.
    bool scontrinoSostituito = false;
    // Documents of earlier attempts of other bills this operation found
    // printed and recorded as they were: named to the cashier once.
    QString registrate;
    // With scontrinoIncompleto, scontrinoPrecedente and annulloAMano: the
    // receipt's closure when known, and the key the answer or the act is
    // journalled by.
    std::optional<qint64> zIncompleto;
    QString chiaveIncompleto;
    // When it was closed: what names it on paper where its closure is unknown.
    QDateTime quandoIncompleto;
    // The day close: the printer's total of the day read just before its Z,
    // once what the printer owed was settled (the Custom; the Epson gives none).
    std::optional<qint64> totaleRtCent;
    // The day close stopped on a document whose closing went out, that no
    // counter proves and whose outcome nobody answered: that document, asked
    // about as its own attempt asks (the kind in `dubbio`).
    std::optional<qint64> documentoIncerto;
    bool operator==(const RisultatoRt&) const = default;
};

// Where the fiscal printer is and which protocol it speaks.
struct IndirizzoRt {
    bool epson = false;
    QString ip;
    quint16 porta = 9100;
    bool operator==(const IndirizzoRt&) const = default;
};

// The printer's running totals of the day.
struct TotaliRt {
    qint64 documenti = 0;
    qint64 totaleCent = 0;
    bool operator==(const TotaliRt&) const = default;
};

// Exactly one of the two is set.
struct DataOraRt {
    std::optional<QString> errore;
    std::optional<QDateTime> ora;
};

// What a stored document sends: covers, cover cents and lines.
struct FiscaleDocumento {
    qint64 coperti = 0;
    qint64 copertoCent = 0;
    std::vector<FiscalRiga> righe;
};

// A receipt to void: the closure it belongs to, its number and its day.
struct ScontrinoDaAnnullare {
    int numeroZ = 0;
    int numero = 0;
    QDateTime data;
};

// A Z the printer made that no close record holds: one this program sent
// (a program stopped during it, its reply lost, its record failed), or one
// made at the printer's own keys.
struct ChiusuraPersa {
    // Its journal row: the record and an answer about it name it. 0 for a Z
    // made at the printer's keys, which has none.
    qint64 riga = 0;
    // Its closure, as the readings tell; none when none does.
    std::optional<qint64> numeroZ;
    // The printer's total read just before it (the Custom).
    std::optional<qint64> totaleRtCent;
    // The counters prove it made; else nothing could be read, and only the
    // cashier can tell.
    bool provata = false;
    // For a Z made at the keys: the first journal row after it (the first
    // reading that shows it made). A document stored with no closure is its
    // own when no row of it comes from there on; none when the journal does
    // not show where it fell, and such documents wait for the next close.
    std::optional<qint64> seguente;
    bool aiTasti() const { return riga == 0 && numeroZ.has_value(); }
    bool operator==(const ChiusuraPersa&) const = default;
};

// What the day close settles on the printer before its Z, each item as the
// close's own step for it decides now, and the figures its record takes.
struct SospesiRt {
    // Documents whose outcome a reading or the cashier still tells: each
    // recorded if it came out.
    qint64 documenti = 0;
    // Of those, invoices: never voided, whatever their bill sells now.
    qint64 fatture = 0;
    // Receipts it voids: a body a recovery closed, one no row holds, one
    // proven out that its bill no longer sells.
    qint64 daAnnullare = 0;
    // Documents the counters prove printed, recorded as their sale's print.
    qint64 registrati = 0;
    // Of the documents to check or record, those of the closure open now:
    // the printer's total counts them, never one of an earlier closure.
    qint64 contati = 0;
    // The earlier closures some of them go to, in order.
    QList<qint64> chiusurePrecedenti{};
    // An invoice proven printed that its bill no longer sells: the close
    // stops on it.
    qint64 fattureDiverse = 0;
    // The documents counted in `registrati` and in `documenti`, each named
    // by kind, customer, table and amount, in the journal's order.
    QStringList nomiRegistrati{};
    QStringList nomiDocumenti{};
    // The figures of the close's own record, the look that places printed
    // documents made; none when unread.
    std::optional<StatoChiusura> stato{};
    bool operator==(const SospesiRt&) const = default;
};

// Time limits of both makes; tests shorten them.
struct TempiStampaFiscale {
    TempiEpson epson{};
    TempiCustom custom{};
    // The Epson connection test's wait for the status reply.
    std::chrono::milliseconds provaEpson{10000};
};

// The one service that talks to the fiscal printer: documents, the daily
// closure, voids and maintenance. Every operation runs on the service's own
// printer thread, one at a time (a second call waits for the first to end),
// and answers an outcome value: printer trouble, bad documents and database
// failures never reach the caller as exceptions. While an operation runs, the
// session's inactivity lock is held.
// Thread-safety: the QFuture operations from the UI thread (they capture the
// logged-in operator and take the session's hold there); the static
// functions from any thread.
class StampaFiscale {
public:
    explicit StampaFiscale(ContoRepo& conto, TempiStampaFiscale tempi = {});
    ~StampaFiscale();
    StampaFiscale(const StampaFiscale&) = delete;
    StampaFiscale& operator=(const StampaFiscale&) = delete;

    ContoRepo& conto() const { return _conto; }
    // The session whose inactivity lock each operation holds while it runs;
    // it must outlive the service's operations. UI thread.
    void setSessione(Sessione* sessione);

    // Issues a stored receipt or invoice in "DA_STAMPARE" or "ERRORE". Issued
    // again after a failure, it leaves one fiscal document for the sale: the
    // one an earlier attempt closed whole is taken as printed, an incomplete
    // one left open is voided first. An amount no printer field holds is
    // refused before anything is sent.
    QFuture<RisultatoRt> emetti(qint64 documentoId);
    // Voids a printed receipt on the printer and, on success, records it.
    QFuture<RisultatoRt> annulla(qint64 documentoId, qint64 numeroZ, const QDateTime& data,
                                 qint64 numeroDoc, bool riapri);
    // The daily fiscal closure; stores nothing but its journal. What the
    // printer owes is settled first, the last moment a counter proves the
    // day's receipts: an item that stops it answers as an issue would (a
    // question about a receipt, a void asked at the printer's keys).
    QFuture<RisultatoRt> chiusuraZ();

    // The Zs sent and never recorded, by the journal and the closure counter
    // read now: those proven not made are settled in the journal and left
    // out; the others are to record before any close. With them, counting
    // from the last record when it has a number (else from the first Z sent
    // recorded now), each closure the counter shows made that no record and
    // no Z sent holds: made at the printer's keys. Oldest first.
    QFuture<QList<ChiusuraPersa>> chiusurePerse();
    // Journals the cashier's "No" about a Z nothing could prove: settled.
    // With no row (`riga` 0), the "No" about the close just made: every Z
    // sent before it that no record holds.
    static QFuture<void> registraChiusuraNonFatta(ContoRepo& conto, const ChiusuraPersa& persa);
    // The cashier's "Sì, è uscito" about a document whose closing no reply
    // proved: recorded printed in the closure its attempt read just before
    // that closing; with that reading lost, in an earlier one's only when a
    // reading after the closing is the same (else none), so that a Z made
    // at the printer's keys since takes it into its own record.
    static QFuture<void> segnaUscito(ContoRepo& conto, qint64 documentoId);
    // The same, the closure counter read first: with the reading before the
    // closing lost, an earlier one equal to it proves the closure. A reading
    // that proves the receipt never printed (smentita) beats the answer: it
    // is left not printed and the future gives what to tell the cashier;
    // none when it was recorded printed.
    QFuture<std::optional<QString>> uscito(qint64 documentoId);
    // A receipt whose own readings after its last closing prove it never
    // printed is put back to not printed (journalled); answers what they
    // showed, none when they prove nothing.
    static std::optional<registro::Smentita> smentisciSeSmentito(ContoRepo& conto, Conn& c,
                                                                 qint64 documentoId);

    // The closure open now, by the closure counter read (journalled); none
    // when the printer does not give it. What beats a "Sì" about a Z.
    QFuture<std::optional<qint64>> chiusuraAperta();

    // Read from the journal, nothing sent.
    QFuture<SospesiRt> sospesi();

    QFuture<std::optional<TotaliRt>> totaliGiornalieri();
    QFuture<DataOraRt> leggiDataOra();
    // None on success, else the message.
    QFuture<std::optional<QString>> impostaDataOra(const QDateTime& ora);
    // None on success, else the message.
    QFuture<std::optional<QString>> fuoriServizio(const QString& codice, const QString& descrizione,
                                                  int tipo);
    QFuture<QString> provaCollegamento();

    // A document a stopped program was printing ("Stampa interrotta"),
    // settled by the journal and the printer's counters where they prove it:
    // recorded printed, or stored "Stampa non avvenuta.". True when only the
    // paper can tell and the user is to be asked.
    QFuture<bool> saldaInterrotto(qint64 documentoId);

    // Journals the user's answer about an incomplete receipt an earlier retry
    // closed without reading its number (an outcome scontrinoIncompleto),
    // with the document's failure `messaggio`, in one transaction. `suo`: it
    // is on the printer with the number asked about, and the next attempt
    // voids it before printing; else the next attempt prints.
    // The answer names the receipt (`risultato.chiaveIncompleto`) and
    // settles only that item; `documentoId`: the document whose attempt
    // asked, none for the day close.
    // Why a document the order no longer owes is not issued: what is left
    // and where, and what stands on paper for it.
    static QString testoNonDovuto(const ContoRepo::GiaPagato& gia);
    static QFuture<void> registraIncompleto(ContoRepo& conto, std::optional<qint64> documentoId,
                                            const RisultatoRt& risultato, bool suo,
                                            const QString& messaggio);
    // Journals the cashier's void at the printer's keys of the receipt an
    // outcome annulloAMano named: the next attempt checks it on the printer
    // where its closure can be read, else takes it as voided.
    static QFuture<void> registraAnnulloAMano(ContoRepo& conto, std::optional<qint64> documentoId,
                                              const RisultatoRt& risultato);

    // ---- Pure rules (any thread) ----

    static std::optional<IndirizzoRt> indirizzoDa(const std::optional<Azienda>& azienda);
    static FiscaleDocumento _perRt(const DocumentoVista& vista);
    static std::vector<FiscalPagamento> _pagamenti(const DocumentoVista& vista);
    static QStringList _piede(const DocumentoVista& vista);
    static QStringList _omaggi(const DocumentoVista& vista);
    // The largest amount a printer's field holds: 9 digits of cents.
    static constexpr qint64 kImportoMassimoCent = 999'999'999;
    // Whether every amount the document sends (lines, covers, discount,
    // payments, total) fits the printers' fields.
    static bool _importiStampabili(const DocumentoVista& vista);
    // Throws std::runtime_error for a snapshot that is not an object of texts.
    static ClienteFattura _cliente(const std::optional<QString>& clienteJson);
    // "TIMEOUT", "ERRORE" or "OK" by the reply of a document or void command.
    static QString esitoDocumento(const QString& risposta);

    static std::optional<TotaliRt> totaliDa1004(const QString& risposta);
    static std::optional<QDateTime> da1001(const QString& risposta);
    static QString erroreDataOra(const QString& risposta);
    static QString comandoFuoriServizio(int tipo, const QString& codice,
                                        const QString& descrizione);

    // ---- Printer thread ----
    // The bodies of the operations above, run synchronously on the printer
    // thread; they wait on the database worker's futures.

    std::optional<IndirizzoRt> _indirizzo();
    // The make's reach check: a connection opens in time.
    bool _raggiungibile(const IndirizzoRt& indirizzo);
    RisultatoRt emettiOra(qint64 documentoId);
    RisultatoRt annullaOra(qint64 documentoId, qint64 numeroZ, const QDateTime& data,
                           qint64 numeroDoc, bool riapri, const std::optional<QString>& operatore);
    RisultatoRt chiusuraZOra();
    bool saldaInterrottoOra(qint64 documentoId);
    QList<ChiusuraPersa> chiusurePerseOra();
    // The closure counter read once, journalled: the closure open now.
    std::optional<qint64> _chiusuraApertaOra(const IndirizzoRt& indirizzo);
    // Printed documents stored with no closure: the closure the readings
    // around their closing prove, else noted as unproven where they show a
    // Z between (kChiusuraNonAccertata). Before any record is written.
    void accertaChiusureOra();
    SospesiRt sospesiOra();
    std::optional<TotaliRt> totaliGiornalieriOra();
    DataOraRt leggiDataOraOra();
    std::optional<QString> impostaDataOraOra(const QDateTime& ora);
    std::optional<QString> fuoriServizioOra(const QString& codice, const QString& descrizione,
                                            int tipo);
    QString provaCollegamentoOra();

private:
    // One Custom command on a connection of its own and its reply; the client
    // never raises for the link: a failure reads as an "ERR…" reply.
    QString _unoCustom(const IndirizzoRt& indirizzo, const QString& comando);

    // Runs the body on the printer thread, holding the inactivity lock until it ends.
    template <class T>
    QFuture<T> _inCoda(std::function<T()> corpo);

    // The receipt commands of one make's builder; throws Rifiuto.
    static QStringList _comandiScontrino(const DocumentoVista& vista,
                                         QStringList (*costruttore)(const ScontrinoFiscale&));
    // What the document sells as the make's list sends it (vendita::di), none
    // when its list cannot be built.
    static std::optional<QStringList> _venditaDi(const DocumentoVista& vista, bool epson);
    // Whether the item's closing is of its document's own sale, that
    // document still to print.
    bool _propria(const registro::Voce& voce, bool epson);
    // What an attempt of `id` (none: the day close) knows of an item of
    // `voci` beside the journal: `uguale`, its list sells what this document
    // does; `letto`, its counters read already.
    recupero::Contesto _contesto(const Sostituite& tenute, const QList<registro::Voce>& voci,
                                 const registro::Voce& voce, bool uguale, bool letto,
                                 std::optional<qint64> id, bool epson);
    // The same for the attempt that prints `lista` (a `fattura` or not):
    // what every attempt, the day close and its promise decide an item by.
    recupero::Contesto _contestoDi(const Sostituite& tenute, const QList<registro::Voce>& voci,
                                   const registro::Voce& voce, const QSet<qint64>& letti,
                                   std::optional<qint64> id, bool fattura, const QStringList& lista,
                                   bool epson);
    // Whether the item is the last closing of a document still to print
    // whose uncertain outcome nobody answered (no "No" stored, nothing kept).
    bool _senzaRisposta(const QList<registro::Voce>& voci, const registro::Voce& voce);
    // The day close's question about such a document, named by its bill.
    RisultatoRt _chiediSenzaRisposta(const registro::Voce& voce);
    // The receipt commands of one make's builder; a refusal is stored and answered.
    std::optional<RisultatoRt> _scontrino(const DocumentoVista& vista,
                                          QStringList (*costruttore)(const ScontrinoFiscale&),
                                          QStringList& comandi);
    // Each make's half of an operation, once the printer answered the reach
    // check. Each hands `primaDelPrimoByte` to its client, which calls it just
    // before the operation's first byte reaches the printer: up to then
    // nothing can have been printed, whatever fails.
    RisultatoRt _emettiEpson(const IndirizzoRt& indirizzo, const DocumentoVista& vista,
                             const PrimaDelPrimoByte& primaDelPrimoByte);
    // What the Epson still owes by its journal, settled item by item before
    // the document `documentoId` (a `fattura` or not) sends its list `lista`:
    // an outcome when that settles the document or stops it, none to print
    // it. No document: the day close, which settles before its own commands.
    std::optional<RisultatoRt> _saldaRegistroEpson(const IndirizzoRt& indirizzo,
                                                   std::optional<qint64> documentoId, bool fattura,
                                                   const QStringList& lista,
                                                   const PrimaDelPrimoByte& primaDelPrimoByte);
    RisultatoRt _emettiCustom(const IndirizzoRt& indirizzo, const DocumentoVista& vista,
                              const PrimaDelPrimoByte& primaDelPrimoByte);
    // `lista`: the commands this document sends, from the counters on.
    RisultatoRt _emettiCustomSu(CustomRtSessione& sessione, const DocumentoVista& vista,
                                const QStringList& lista,
                                const ContoRepo::GiornaleDocumento& giornale);
    // Settles what an earlier attempt, of this document or any other, left on
    // the printer before this one prints: an outcome when that settles the
    // document or stops it, none to print it.
    std::optional<RisultatoRt> _recuperoCustom(CustomRtSessione& sessione,
                                               const DocumentoVista& vista,
                                               const QStringList& lista,
                                               const ContoRepo::GiornaleDocumento& giornale);
    // One step of the ledger on a replaced invoice kept (`voce`): passed to
    // the document issued now `id` as its own, deleted when proven not
    // printed, or recorded as it was when proven printed (`numero`: the
    // printer's number, when known); a document of its bill issued now that
    // no longer fits what is left is then dropped, and the outcome says so.
    // None: the ledger goes on.
    std::optional<RisultatoRt> _passoSostituita(recupero::Passo passo, const registro::Voce& voce,
                                                std::optional<qint64> id,
                                                std::optional<qint64> numero);
    // The question about a kept document that no counter proves, met by an
    // attempt of its order (`id`, the document issued now, not printed) or
    // by the day close (none): its answer, journalled by the item's key,
    // records it or lets it go. `daAnnullare`: a receipt no longer what its
    // document sells, which the close voids when it came out.
    RisultatoRt _chiediSostituita(const registro::Voce& voce, std::optional<qint64> id,
                                  bool daAnnullare = false);
    // Once the ledger is settled, before anything of the document `id` goes
    // out: when it no longer fits what its order still owes (the documents
    // printed and kept counted) it is not printed, and the outcome names the
    // documents that stand for the order.
    std::optional<RisultatoRt> _nonDovuto(qint64 id);
    // What `registrate` says: gathered while one operation runs.
    QStringList _registrate;
    // Names once what became of the kept document `tenuta` (read before the
    // act): recorded as printed (`uscita`, `numero` when known) or given way,
    // with what its order still owes unless the sale `id` is of that order.
    void _diciTenuta(const DocumentoVista& tenuta, std::optional<qint64> numero, bool uscita,
                     std::optional<qint64> id);
    RisultatoRt _conRegistrate(RisultatoRt risultato);
    // The question about a receipt an earlier attempt of the bill issued now
    // `id` closed selling other than it, or one whose document is gone,
    // that no counter proves: "Sì" has the next attempt (or close) void it,
    // "No" settles it. `id`: none for the day close.
    RisultatoRt _chiediPrecedente(const registro::Voce& voce, std::optional<qint64> id);
    // What the printer still owes by its journal, settled item by item
    // before anything that numbers. `documentoId`: the document issued now,
    // whose `lista` (from the counters on) may stand already; none for the
    // day close, which settles before its own commands.
    std::optional<RisultatoRt> _saldaRegistroCustom(CustomRtSessione& sessione,
                                                    std::optional<qint64> documentoId, bool fattura,
                                                    const QStringList& lista);
    // Voids an incomplete receipt a recovery closed and numbered (`numerato`
    // false: its numbers could not be read); none when it is voided, else
    // the outcome, stored. `forseGiaAnnullato`: voided already (by hand, or a
    // void begun earlier) is settled; `forseMancante`: so is no such receipt,
    // else none found means its closure is wrong (none answered, the ledger
    // reads it again). `diChi`: whose bill left it, between spaces.
    // `intero`: a whole receipt of an earlier attempt, not a body left open.
    std::optional<RisultatoRt> _annullaAbbandonatoCustom(
        CustomRtSessione& sessione, std::optional<qint64> documentoId,
        const ScontrinoDaAnnullare& scontrino, bool numerato, bool forseGiaAnnullato = false,
        bool forseMancante = false, const QString& diChi = QStringLiteral(" "),
        bool intero = false);
    // After the day close voided `voce`'s receipt (none when it did not):
    // once no item of its document is left in `voci`, nothing of that
    // document stands on the printer. Kept (`sostituite`), it gives way; still
    // to print, it loses its mark and may give way like any other.
    void _annullataAllaChiusura(std::optional<registro::Voce>& voce,
                                const QList<registro::Voce>& voci, const QSet<qint64>& sostituite);
    // The day close's last look at the ledger it settled: an outcome that
    // stops it before its Z when a document's closing that only a reading
    // now could prove stays unproven, its reading (`letti`: the items read
    // by this attempt) refused or unreadable; after the Z no counter could.
    static std::optional<RisultatoRt> _nonProvateAllaChiusura(const QList<registro::Voce>& voci,
                                                              const QSet<qint64>& letti);
    // The session's half of the day close, once the ledger is settled.
    RisultatoRt _chiusuraCustomSu(CustomRtSessione& sessione);
    // The void's numbers arrive clamped to 1 … 9999.
    RisultatoRt _annullaEpson(std::optional<qint64> documentoId, const IndirizzoRt& indirizzo,
                              int numeroZ, int numeroDoc, const QDateTime& data,
                              const PrimaDelPrimoByte& primaDelPrimoByte);
    RisultatoRt _annullaCustom(qint64 documentoId, const IndirizzoRt& indirizzo, int numeroZ,
                               int numeroDoc, const QDateTime& data,
                               const PrimaDelPrimoByte& primaDelPrimoByte);
    // `forseGiaAnnullato`: a check that finds it voided already answers ok;
    // `forseMancante`: so does one that finds no such receipt (nothing is
    // left standing).
    // `nessuno`: set when the check found no such receipt.
    RisultatoRt _annullaCustomSu(CustomRtSessione& sessione, std::optional<qint64> documentoId,
                                 int numeroZ, int numeroDoc, const QDateTime& data,
                                 bool forseGiaAnnullato = false, bool forseMancante = false,
                                 bool* nessuno = nullptr);
    RisultatoRt _chiusuraEpson(const IndirizzoRt& indirizzo,
                               const PrimaDelPrimoByte& primaDelPrimoByte);
    RisultatoRt _chiusuraCustom(const IndirizzoRt& indirizzo,
                                const PrimaDelPrimoByte& primaDelPrimoByte);

    // One journal row.
    void _log(const QString& comando, const QString& risposta, const QString& esito,
              std::optional<qint64> documentoId);
    // The rows of one list, command i with reply i, in one transaction.
    void _logTutti(const QStringList& comandi, const QStringList& risposte,
                   std::optional<qint64> documentoId);
    void _segnaErrore(qint64 documentoId, const QString& messaggio);
    // Stores the document as printed, under the closure its journal rows
    // prove (none when they prove none), and answers that closure.
    // `lettaSubito`: the closure read right after its closing, by this job.
    std::optional<qint64> _segnaStampato(qint64 documentoId, std::optional<qint64> numeroDoc,
                                         std::optional<qint64> lettaSubito = std::nullopt);
    // Stores the document as printed and answers its success.
    RisultatoRt _emesso(qint64 documentoId, bool fattura, std::optional<qint64> numeroDoc,
                        std::optional<qint64> lettaSubito = std::nullopt);

    ContoRepo& _conto;
    Sessione* _sessione = nullptr;
    TempiStampaFiscale _tempi;
    EpsonRtClient _epson;
    CustomRtClient _custom;
    QThreadPool _stampante;
};

}  // namespace tavolex
