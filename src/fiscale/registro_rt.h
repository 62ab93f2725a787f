#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "db/database_g.h"
#include "fiscale/recupero_custom.h"
#include "giornale/registro_letture.h"

// What the Custom fiscal printer still owes, read from its journal: every
// row, whichever document wrote it or none. A document discarded or replaced
// keeps its exchanges here, so whichever attempt comes next settles them.
namespace tavolex::registro {

struct Voce {
    enum class Tipo {
        // A receipt body a recovery closed: not the bill, so voided once numbered.
        parziale,
        // A document's own closing ("3013", "71043R") sent with no reply
        // proving it.
        chiusura,
    };
    Tipo tipo = Tipo::parziale;
    // The closing's journal row.
    qint64 riga = 0;
    // The document whose attempt sent it; none once discarded.
    std::optional<qint64> documentoId;
    bool fattura = false;
    // The counter the closing moves (the receipts' number, the day's
    // invoices), read just before it.
    std::optional<qint64> prima;
    // The number it took, once proven standing.
    std::optional<qint64> numero;
    // Its closure: read with it, else the first "1104" read after it with no
    // daily closure between.
    std::optional<qint64> z;
    // The closure last read before it with no daily closure since: never its
    // key, only a close at the printer's keys shows against it.
    std::optional<qint64> zPrima;
    // When it was closed: a void names that day.
    QDateTime quando;
    // What the counter next read after it proves, the documents numbered in
    // between (sales, voids) counted.
    recupero::Prova prova = recupero::Prova::ignoto;
    // Nothing the printer may have numbered without a proof since: the
    // counter read now proves.
    bool leggibile = false;
    // A counter read since that neither proves nor disproves it (moved by
    // more than the documents known): someone else printed.
    bool incoerente = false;
    // A close at the printer's keys shown since by the closure read: the
    // counts started again.
    bool chiusaAiTasti = false;
    // For a list's closing: the commands of its list after the counters
    // reading, to compare with the document printed now. For a body a
    // recovery closed that was its document's whole one (`intero`): the
    // commands of the list that left it open.
    QStringList lista;
    bool intero = false;
    // The user's answer, once asked.
    std::optional<bool> risposta;
    // A void of it begun and not proven done.
    bool annulloIniziato = false;
    // Proven standing by the user's answer, no counter: a void check that
    // finds no such receipt settles it.
    bool perRisposta = false;
    // The cashier said it was voided at the printer's keys.
    bool annullatoAMano = false;
};

// What an answer or an act about the item names: its closure and number as
// the void steps write them, or, with either unknown, its closing's journal
// row ("R<row>"): a number alone would name every receipt of that number.
QString chiaveVoce(const Voce& voce);
// The journal command of an answer or an act (`testo`) about the item.
QString rigaChiave(const QString& testo, const Voce& voce);
// The last row of an answer or an act (`testo`) after row `da` that names the item.
std::optional<qsizetype> ultimaRiga(const QList<RtLog>& righe, qsizetype da, const QString& testo,
                                    const Voce& voce);

// The documents the database holds printed, by id, with the number stored.
using Stampati = QHash<qint64, std::optional<qint64>>;

// The open items, oldest first: receipts a recovery closed that stand or may
// stand and that no printed row holds, and documents' closings not proven.
// `righe`: the journal's last rows, oldest first. The closings of replaced
// invoices kept (`sostituite`) stay items while their document stands, also
// proven not printed, so their document is settled either way. `letti`: the
// items (by closing row) whose counters the running attempt read already: a
// reading that still proved nothing leaves the user's earlier answer standing.
QList<Voce> aperte(const QList<RtLog>& righe, const Stampati& stampati,
                   const QSet<qint64>& sostituite = {}, const QSet<qint64>& letti = {});

// The ids of the documents the rows name.
QList<qint64> documenti(const QList<RtLog>& righe);

// The counter a document of the kind moves, as the journal (oldest first)
// stands now: the last reading of it that succeeded, with nothing since that
// may have numbered and the closure read with it equal to the one read now
// (`zOra`); none when no closing sent now could be proven.
std::optional<qint64> contatoreNoto(const QList<RtLog>& righe, bool fattura,
                                    std::optional<qint64> zOra);

// Whether a closing of `voce`'s document other than `voce` is still open
// (not proven never carried out).
bool altraChiusuraAperta(const QList<Voce>& voci, const Voce& voce);

// The oldest item with something to do now, and its step, by the table.
std::optional<std::pair<Voce, recupero::Passo>> prossima(
    const QList<Voce>& voci, const std::function<recupero::Contesto(const Voce&)>& contesto);

// The counting that proves an item, one journal row after its closing at a
// time, for either make: the row's reading of the item's counter (none when
// it reads none), then what the row did to that counter: numbered one, may
// have numbered one, or restarted it (a day close).
enum class Effetto { nulla, numera, forse, azzera };
struct Conteggio {
    // The documents numbered since the closing.
    qint64 numerati = 0;
    // No row since may have numbered one unseen.
    bool certo = false;
    // The rows since that may have numbered one each.
    qint64 forse = 0;
    // A day close since: the count started again.
    bool azzerato = false;
    // Its closure read only later, none read before it: a count read
    // "unchanged" may be one a close at the printer's keys restarted.
    bool forseRiavviato = false;
    // What a count read with no closure reading beside it proves, until a
    // closure reading tells no close at the printer's keys restarted that
    // count in between (the item's closure read again) or that one did.
    std::optional<recupero::Prova> inAttesa{};
};
// `accanto`: the reading follows, in the same session, one of the closure
// that gave the item's own: no close can lie between.
void conta(Voce& voce, Conteggio& conteggio, std::optional<qint64> letto, Effetto effetto,
           bool accanto = true);
// Once every row was counted: whether a reading now can still prove it.
void finisci(Voce& voce, const Conteggio& conteggio);
// A closure reading after the item's closing (`letta`, none when the row
// reads none), `chiusa`: a close journalled before it; `subito`: read right
// after its closing. The closure of an item that has none is taken only from
// a reading right after it, or from one equal to the closure read before it:
// later, a close at the printer's keys may lie between. One past a known
// closure with no close journalled means such a close, after which counts
// start again.
void leggiChiusura(Voce& voce, Conteggio& conteggio, std::optional<qint64> letta, bool chiusa,
                   bool subito);

// The closure open when the journal's rows (oldest first) last read the
// closure counter, one further for each daily closure the program sent
// since, made or not: the printer can be past it only by Zs made at its
// own keys. None when no row read it.
std::optional<qint64> chiusuraLetta(const QList<RtLog>& righe);
// The day's invoices, the second block of a "1004" reply.
std::optional<qint64> fattureDa1004(const QString& risposta);
// A reply the printer gave to a command it carried out.
bool riuscito(const QString& risposta);
// A list's first row: the counters, then the invoice opening or a line.
bool inizioLista(const QList<RtLog>& righe, qsizetype i);

// Whether the rows (oldest first) show an invoice's closing sent: its row
// after a row the printer acknowledged (a list's rows after a failure were
// never sent).
bool fatturaChiusaInviata(const QList<RtLog>& righe);

// How many of the journal's last rows are read: items older than that were
// settled long ago, since every attempt settles them first.
inline constexpr int kRigheLette = 512;

}  // namespace tavolex::registro
