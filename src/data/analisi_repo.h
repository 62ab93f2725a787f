#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "db/database.h"
#include "util/clock.h"

namespace tavolex {

// The period of an analysis: today's business day, the last seven business
// days, the current month, the current year.
enum class Periodo { oggi, settimana, mese, anno };

// The figures of one period, from the printed receipts, invoices and returns
// (a return counts negative everywhere).
struct Analisi {
    qint64 incassoCent = 0;
    qint64 incassoCopertiCent = 0;
    // Receipts and invoices; returns are not counted.
    qint64 documenti = 0;
    qint64 fatture = 0;
    qint64 coperti = 0;
    // Issued from 05:00 to 15:59.
    qint64 copertiPranzo = 0;
    qint64 copertiCena = 0;
    // Of the products with a wine card.
    double bottiglie = 0.0;
    double calici = 0.0;
    // (label, cents): by hour "H:00" for today, by day "DD/MM" for the week
    // and the month, by month "gen" … "dic" for the year; no empty entries.
    QList<std::pair<QString, qint64>> andamento{};
    // (method description, cents), the largest first.
    QList<std::pair<QString, qint64>> pagamenti{};
    // (description, quantity, cents): the five largest positive amounts.
    QList<std::tuple<QString, double, qint64>> migliori{};

    // Takings per cover, rounded half away from zero; 0 without covers.
    qint64 medioCopertoCent() const;
    bool operator==(const Analisi&) const = default;
};

// What a close record's `rt_risposta` says of a Z recorded after it was made
// (a program stopped during it, or a Z made at the printer's keys): its total
// the printer's, read just before it, or none, the record's figures then the
// program's own.
inline const QString kCifreStampante = QStringLiteral("RECUPERATA: CIFRE DELLA STAMPANTE");
inline const QString kCifreProgramma = QStringLiteral("RECUPERATA: CIFRE DEL PROGRAMMA");
// The line a record's `rt_risposta` gains for each document it took after it
// was written (proven printed in its closure later), with the document's id
// and the time: its figures are then those of every document it holds.
inline const QString kAggiuntoDopo = QStringLiteral("AGGIUNTO DOPO: DOCUMENTO %1 IL %2");
// The line for a document printed whose closure no reading of the printer
// proves (between the two closures named): no record holds it, so none
// holds one the printer did not put in its Z.
// The journal row, under a document, of a closure no reading proves; its
// reply the first and the last closure it may lie in.
inline const QString kChiusuraNonAccertata = QStringLiteral("CHIUSURA NON ACCERTATA");
inline const QString kSenzaChiusura = QStringLiteral("SENZA CHIUSURA ACCERTATA");

// A printed document no reading places in a closure, as the cashier finds it
// on paper: its kind and printer number, its table, amount and time, and the
// closures it may lie in.
struct SenzaChiusura {
    qint64 documentoId = 0;
    bool fattura = false;
    // The printer's number; none when no reading gave it.
    std::optional<qint64> numero{};
    // None: a sale at the counter.
    std::optional<QString> tavolo{};
    qint64 totaleCent = 0;
    // "DD/MM HH:MM" of its issue.
    QString quando{};
    // 0: no reading before it bounds it from below.
    qint64 da = 0;
    qint64 a = 0;
    // Voided since: named all the same.
    bool annullato = false;
    bool operator==(const SenzaChiusura&) const = default;
};
// The line a record names it with: "SENZA CHIUSURA ACCERTATA: SCONTRINO N. 7,
// TAVOLO 2, 26,00 €, 17/12 21:40, TRA LE CHIUSURE 42 E 43".
QString rigaSenzaChiusura(const SenzaChiusura& documento);
// The document `documentoId` so named, lying between closures `da` and `a`;
// inside a running job.
SenzaChiusura senzaChiusuraDi(Conn& c, qint64 documentoId, qint64 da, qint64 a);
// The line for the void of a receipt printed in an earlier closure, on the
// record of the closure the void lies in: %1 the receipt as
// `documentoNominato` names it, %2 its closure.
inline const QString kAnnulloDi = QStringLiteral("ANNULLO DI %1, USCITO NELLA CHIUSURA %2");
// A receipt the program voided on the printer that no document row holds
// (its row discarded or replaced since), known by its closure and number
// (%1) from the journal alone.
inline const QString kScontrinoSenzaDocumento =
    QStringLiteral("SCONTRINO N. %1, NESSUN DOCUMENTO LO TIENE");
// The line on the record of its own closure for such a receipt, voided in a
// later closure (%2); the record of that closure names its void (kAnnulloDi).
inline const QString kAnnullatoDopo = QStringLiteral("%1, ANNULLATO NELLA CHIUSURA %2");

// A printed document as a record names it: its kind and printer number, its
// bill (`conto`: the table's name, none for a counter bill), amount and time,
// whatever became of it since (a void said).
QString documentoNominato(const Documento& documento, const std::optional<QString>& conto);

// A record of a Z written on the cashier's word, no counter having shown
// that Z made: its line names the Z's journal row. It stands until a reading
// of the closure counter after that row speaks: one showing the Z made adds
// kProvataDopo; one showing it not made reopens the record (kRiaperta).
inline const QString kSuRisposta =
    QStringLiteral("SU RISPOSTA: Z DELLA RIGA %1 NON LETTA DAL CONTATORE");
inline const QString kProvataDopo = QStringLiteral("PROVATA DAL CONTATORE IL %1");
// A reopened record: its closure number taken off (the printer never made
// that Z), its documents released to the record of the Z that closes them,
// which notes where they came from (kDaRiaperta) while this one names it
// (kPassataA).
inline const QString kRiaperta =
    QStringLiteral("RIAPERTA IL %1: LA Z %2 NON RISULTA FATTA, IL CONTATORE LA MOSTRA APERTA");
inline const QString kPassataA = QStringLiteral("I SUOI DOCUMENTI SONO NELLA CHIUSURA DEL %1");
inline const QString kDaRiaperta =
    QStringLiteral("COMPRENDE I DOCUMENTI DELLA CHIUSURA RIAPERTA DEL %1");

// What the next day close would take, and what is still pending.
struct StatoChiusura {
    // Printed receipts, invoices and returns not yet in a close.
    qint64 documenti = 0;
    qint64 fatture = 0;
    // A return counts negative.
    qint64 totaleCent = 0;
    // A return counts 0.
    qint64 coperti = 0;
    // Documents of any day still to print or in error.
    qint64 nonEmessi = 0;
    // Open orders with at least one row.
    qint64 contiAperti = 0;
    // The close record with the highest id.
    std::optional<Chiusura> ultima{};
    // Printed annul documents not yet in a close.
    qint64 annulliCent = 0;
    // Printed documents whose closure no reading proves, that the next
    // record names (kSenzaChiusura) and no record takes.
    qint64 senzaChiusura = 0;
    QList<SenzaChiusura> senza{};
    bool operator==(const StatoChiusura&) const = default;
};

// The gross of a document at one VAT rate in one fiscal department, as sent
// to the printer.
struct LordoReparto {
    qint64 aliquotaBp = 0;
    qint64 reparto = 1;
    qint64 lordoCent = 0;
    bool operator==(const LordoReparto&) const = default;
};

// A document's discount as (rate, cents) shares, each above 0, its rates in
// the order of their first entry: the discount lines the printer gets
// (scontoPerReparto, the cover's department given), each taken off its
// department's rates in proportion to their gross, the last taking the
// remainder. The shares add up to the discount but when no rate has a gross.
QList<std::pair<qint64, qint64>> scontoPerAliquota(const QList<LordoReparto>& voci,
                                                   qint64 scontoCent, qint64 repartoSconto);

// Takings and sales analysis, the day close and the local copies of the
// database file. Each public operation is one job on the database worker;
// the overload taking Conn& runs inside a job that is already running.
//
// The analysis keeps its sums per business day between runs and computes
// again only the days whose documents, rows or payments were written since
// (the connection's own temporary triggers note those days), so a year's
// figures cost a full read only the first time; they are always those a
// computation from nothing would give.
// Thread-safety: the QFuture and watch operations from the UI thread (watches
// on their owner's thread); the Conn& overloads only inside a job on the
// database worker (the kept sums are touched only there).
class AnalisiRepo {
public:
    explicit AnalisiRepo(TavolexDb& db, std::shared_ptr<Clock> clock = systemClock());
    ~AnalisiRepo();
    AnalisiRepo(const AnalisiRepo&) = delete;
    AnalisiRepo& operator=(const AnalisiRepo&) = delete;

    TavolexDb& db() const { return _db; }

    template <class T>
    using OnResult = std::function<void(const T&)>;
    using OnError = SuErrore;

    // The first and last business day ("YYYY-MM-DD") of a period at a local
    // time, counted on the calendar: the week is the business day and the six
    // calendar days before it, whatever the length of those days.
    static std::pair<QString, QString> intervallo(Periodo periodo, const QDateTime& ora);

    // The folder of the local copies, "backup_tavolex_zelto" in Documents.
    // Refuses when the Documents folder cannot be obtained.
    static QString cartellaBackup(const DbLocation& posizione);

    // The figures of a period at the current time.
    QFuture<Analisi> analisi(Periodo periodo);
    // Again after every write to documents, their rows or payments; the
    // period is worked out afresh at each run, so it follows the business day.
    WatchHandle* analisiLive(QObject* owner, Periodo periodo, OnResult<Analisi> onResult,
                             OnError onError = {});

    QFuture<StatoChiusura> statoChiusura();
    // Again after every write to documents, closes, orders or order rows.
    WatchHandle* statoChiusuraLive(QObject* owner, OnResult<StatoChiusura> onResult,
                                   OnError onError = {});

    // Records the day close under the current business day ("#2", "#3" … for
    // a later close of the same day) with its summary, and links to it every
    // printed document no close has taken, voids included; all or nothing.
    // Answers the new record's id. With its closure known, each closure
    // between the last record's (when it has one; with no record yet, from
    // the first closure a printed document stores) and this one, made at the
    // printer's keys and not recorded yet, gets its own record first with
    // its own documents and the program's figures.
    // `suRisposta`: the Z is recorded on the cashier's word alone (kSuRisposta).
    QFuture<qint64> registraChiusura(std::optional<qint64> numeroZ,
                                     std::optional<qint64> totaleRtCent, bool suRisposta = false);

    // Records a Z the printer made that no record holds (a program stopped
    // during it, a lost reply, a record that failed), under its own closure
    // `numeroZ` (none: the cashier said it was made and nothing read its
    // number): the printed documents no close took that were stored with
    // that closure or an earlier one, or with none and no journal row after
    // its Z's row `rigaZ`. Without the printer's total its figures are the
    // program's own, and its `rt_risposta` says so. None when a record of
    // that closure, or of that Z row, stands already. With its closure
    // known, each closure between the last record's and it gets its own
    // record first, as the day close's does.
    // `rigaZ` 0: a Z made at the printer's keys, which has no row; its
    // closure is given and follows the last record's. A document with no
    // closure is taken when no journal row of it is `seguente` or later
    // (none: not taken). None when the last record has no number or one at
    // or past that closure: never counted from a record that cannot tell.
    // With no record yet, the closures the documents store tell.
    QFuture<std::optional<qint64>> registraChiusuraPersa(
        std::optional<qint64> numeroZ, std::optional<qint64> totaleRtCent, qint64 rigaZ,
        std::optional<qint64> seguente = std::nullopt, bool suRisposta = false);

    // Stamps the close record with the time of its local copy; a missing id
    // changes nothing.
    QFuture<void> segnaBackup(qint64 chiusuraId);

    // A consistent copy of the live database, "tavolex_zelto_YYYYMMDD_HHMMSS.sqlite"
    // in the folder (made when missing), replacing a copy of the same name;
    // then only the 30 ".sqlite" files of the folder whose names sort last
    // stay. The copy is first written under its name plus ".parziale" and
    // takes its name only once complete, so a failed copy leaves the older
    // ones as they were. Answers the new file; a failure refuses with its cause.
    QFuture<QString> backup(const QString& cartella);

    // ---- Inside a running job ----

    Analisi analisi(Conn& c, Periodo periodo);
    StatoChiusura statoChiusura(Conn& c);
    qint64 registraChiusura(Conn& c, std::optional<qint64> numeroZ,
                            std::optional<qint64> totaleRtCent, bool suRisposta = false);
    std::optional<qint64> registraChiusuraPersa(Conn& c, std::optional<qint64> numeroZ,
                                                std::optional<qint64> totaleRtCent, qint64 rigaZ,
                                                std::optional<qint64> seguente = std::nullopt,
                                                bool suRisposta = false);
    // Checks the last records written on an answer against the closure
    // counter read since their Z: each one a reading shows not made is
    // reopened (kRiaperta), each one it shows made stands for good. Every
    // record write and late filing runs it first.
    void riapriSmentite(Conn& c);
    // Whether a reading reopened the record: it stands for no Z.
    static bool riaperta(const Chiusura& record);
    void segnaBackup(Conn& c, qint64 chiusuraId);
    // A document recorded printed after the record of its closure was
    // written goes to that record, never to the next close: linked, the
    // record's figures and summary taken again over every document it holds,
    // and the change noted in its `rt_risposta` (kAggiuntoDopo). Only a
    // printed document no close took, stored with its closure, when one of
    // the last records holds that closure (the newest, and none after it
    // with a lower one: the printer's count never restarted since). Answers
    // the record's id.
    std::optional<qint64> prendiNelSuoRecord(Conn& c, qint64 documentoId);
    // What the day close's own record takes when the printer's closure `aperta`
    // is open: the state less what the records of the closures made before
    // it and not recorded yet take first; the whole state when unknown.
    StatoChiusura statoAllaChiusura(Conn& c, std::optional<qint64> aperta);
    // Where the count of the printer's closures begins: the closure the last
    // record holds, a reopened one passed over (none when it has none); with
    // no record yet, the one
    // before the first closure a printed document stores, none without one.
    std::optional<qint64> ultimaContata(Conn& c);
    // A document as a record names it (`documentoNominato`), its bill's table
    // read by key.
    QString nominaDocumento(Conn& c, qint64 documentoId);
    // The first closure the program's own journalled readings show it
    // printing or voiding in: each document's readings, from the first
    // documents; none before any was read.
    std::optional<qint64> primaLetta(Conn& c);
    // Not inside a transaction: the copy cannot be made from within one.
    QString backup(Conn& c, const QString& cartella);

private:
    struct Memoria;

    // Drops the kept days written since the last run (all of them the first
    // time, or when the connection lost its triggers).
    void _aggiorna(Conn& c);
    // Computes the days of [primo, ultimo] not kept yet.
    void _completa(Conn& c, const QString& primo, const QString& ultimo);

    // What a close takes: the printed documents no close took, or for a Z
    // recorded after it was made (`ristretti`), only those of its closure
    // `numeroZ` and before, and those stored with no closure that have no
    // journal row after `finoARiga` (none: no such document).
    struct Presi {
        bool ristretti = false;
        std::optional<qint64> numeroZ;
        std::optional<qint64> finoARiga;
        // The Z's own journal row, which the record then holds.
        std::optional<qint64> rigaZ;
        // Instead, the documents record `record` holds: its figures again.
        std::optional<qint64> record;
        // The day close's own record: it holds every Z row sent since the
        // last record, its retries included.
        bool propria = false;
    };
    qint64 _registra(Conn& c, const Presi& presi, std::optional<qint64> numeroZ,
                     std::optional<qint64> totaleRtCent, std::optional<QString> nota);
    StatoChiusura _stato(Conn& c, const Presi& presi);
    // The reopened records among the last whose documents no record has
    // taken yet: the next record written takes them, a note on each.
    QList<Chiusura> _riaperteInAttesa(Conn& c);
    // The last records, by key.
    QList<Chiusura> _ultimi(Conn& c);
    // A record for each closure past the last record's, up to `numeroZ`
    // not included: made at the printer's keys.
    void _registraPrimaDi(Conn& c, qint64 numeroZ);

    // The close's business day, with "#n" when that day already has closes.
    QString _giornoChiusura(Conn& c, const QDateTime& ora);
    // The summary of the documents a close takes, compact JSON.
    QString _riepilogo(Conn& c, const StatoChiusura& stato, const Presi& presi);
    // Takes each discounted document's discount off the (rate, gross) list.
    void _togliSconti(Conn& c, QList<std::pair<qint64, qint64>>& aliquote, const Presi& presi);
    // Keeps the newest copies of the folder; the others are deleted.
    static void _ruota(const QString& cartella);

    TavolexDb& _db;
    std::shared_ptr<Clock> _clock;
    // The sums per business day; worker thread only.
    std::unique_ptr<Memoria> _memoria;
};

}  // namespace tavolex
