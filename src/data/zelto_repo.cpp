/*
 * Keeps restaurant orders, for a table or for the counter, from opening to cancellation, and
 * serves the room, price list and cover charge data around them. Calls without a connection hand
 * their work to _db.run for a future or _db.watch for a live result, and both end in an overload
 * taking Conn& that does the reading or writing. Those overloads call one another on the same
 * connection, as when apriComanda looks for an open order and then prices the cover. Amounts are
 * whole cents, and open means the state APERTA or PRECONTO throughout. An order is never deleted
 * here: cancelling changes its state and stamps the closing time.
 */
#include "data/zelto_repo.h"

#include <QHash>
#include <QRegularExpression>
#include <utility>

#include "data/analisi_repo.h"
#include "data/codici.h"
#include "data/importi.h"
#include "data/impostazioni.h"
#include "util/euro.h"
#include "util/ids.h"

namespace tavolex {

namespace {

// Keys of the settings rows holding the two service windows; orariCoperto reads them and
// salvaOrariCoperto writes them, so both must keep using the same text.
const QString kChiavePranzo = QStringLiteral("coperto_pranzo");
const QString kChiaveCena = QStringLiteral("coperto_cena");
const QString kPranzoDefault = QStringLiteral("11:00-16:00");
// Dinner starts later than it ends as text, which is how dentro recognises a window that crosses
// midnight.
const QString kCenaDefault = QStringLiteral("18:00-02:00");

// The live amount still due of the open order aliased "c", computed by the
// database: its rows, plus covers, less what its printed documents settled.
// A row counts 0 when it or its parent is gifted, so a gifted row's priced
// options and variations count 0 as in the order view and the bill. Every
// part is looked up by the order's id, so the cost stays with the open orders
// and never with the history.
const QString kImportoVivo = QStringLiteral(
    "CAST("
    "COALESCE((SELECT SUM(CASE WHEN r.omaggio = 1 OR COALESCE(p.omaggio, 0) = 1 THEN 0 "
    "ELSE ROUND(r.quantita * r.prezzo_cent) END) "
    "FROM comanda_righe r LEFT JOIN comanda_righe p ON p.id = r.riga_padre_id "
    "WHERE r.comanda_id = c.id), 0) "
    "+ c.coperti * c.costo_coperto_cent "
    "- COALESCE((SELECT SUM(d.totale_cent + d.sconto_cent) FROM documenti d "
    "WHERE d.comanda_id = c.id AND d.stato_fiscale = 'STAMPATO'), 0) "
    "AS INTEGER)");

// Must name every table _statiTavoli reads, including comanda_righe and documenti, which appear
// only inside kImportoVivo. A table added to that query belongs here too, or changes to it would
// not be among those watched.
const QSet<QString> kTabelleStatoTavoli = {
    QStringLiteral("sale"), QStringLiteral("tavoli"), QStringLiteral("comande"),
    QStringLiteral("comanda_righe"), QStringLiteral("documenti")};
// Counter orders have no table or room, so contiBancoAperti depends on these three tables alone.
const QSet<QString> kTabelleConti = {QStringLiteral("comande"), QStringLiteral("comanda_righe"),
                                     QStringLiteral("documenti")};
// The loaded order also reads its table, whose name makes the title.
const QSet<QString> kTabelleComanda = {QStringLiteral("comande"), QStringLiteral("comanda_righe"),
                                       QStringLiteral("documenti"), QStringLiteral("tavoli")};

// Keeps NULL apart from zero: toLongLong alone would turn a missing order id or glass price into
// 0.
std::optional<qint64> optInt(const QVariant& v) {
    if (isSqlNull(v)) return std::nullopt;
    return v.toLongLong();
}

// Keeps NULL apart from empty text, so a free table has no state rather than a blank one.
std::optional<QString> optText(const QVariant& v) {
    if (isSqlNull(v)) return std::nullopt;
    return v.toString();
}

// Whether the time "HH:MM" lies in the window "HH:MM-HH:MM"; text comparisons.
// A start after the end runs across midnight; a start equal to the end never holds.
// A stored value that is not one start and one end holds never.
bool dentro(const QString& finestra, const QString& ora) {
    // Comparing text gives clock order only because both sides are zero-padded to two digits. The
    // start is included and the end is not: "16:00" is outside "11:00-16:00". In "18:00-02:00" the
    // start is the greater text, so "01:30" holds through the second test and "02:00" does not.
    const QStringList parti = finestra.split(QLatin1Char('-'));
    if (parti.size() != 2) return false;
    const QString& inizio = parti.at(0);
    const QString& fine = parti.at(1);
    if (inizio > fine) return ora >= inizio || ora < fine;
    return ora >= inizio && ora < fine;
}

// The price met most often, ties to the one met first; the fallback when none.
qint64 piuUsato(const QList<std::optional<qint64>>& prezzi, qint64 fallback) {
    // The hash has no useful order, so this list remembers which price came first. Days without a
    // price are skipped and cast no vote.
    QList<qint64> visti;
    QHash<qint64, int> conta;
    for (const auto& p : prezzi) {
        if (!p) continue;
        if (!conta.contains(*p)) visti.append(*p);
        ++conta[*p];
    }
    // Reached when the list is empty or holds no price at all.
    if (visti.isEmpty()) return fallback;
    // The strict comparison below settles ties for the earlier price: with 200, 250, 250, 200 both
    // count two, and 200 stays.
    qint64 migliore = visti.first();
    for (qint64 p : visti)
        if (conta.value(p) > conta.value(migliore)) migliore = p;
    return migliore;
}

}  // namespace

ZeltoRepo::ZeltoRepo(TavolexDb& db, std::shared_ptr<Clock> clock)
    : _db(db), _clock(std::move(clock)) {}

// ---- Records ----

qint64 RigaVista::importoPienoCent() const {
    // Adds the row and its options or variations, each with its own quantity. The row's own gift
    // flag plays no part here; righeCent skips a gifted row before asking for its amount, so its
    // children drop out with it.
    qint64 somma = importoRiga(riga.prezzoCent, riga.quantita);
    for (const RigaComanda& f : figli) somma += importoRiga(f.prezzoCent, f.quantita);
    return somma;
}

// caricaComanda fills tavolo only when the order carries a table id, so its absence means a
// counter order.
QString ComandaVista::titolo() const {
    if (!tavolo) return QStringLiteral("Banco");
    return QStringLiteral("Tavolo ") + tavolo->descrizione;
}

// Counts top rows without a print time. Children are not counted on their own: one unsent dish
// with two variations adds 1, not 3.
int ComandaVista::daInviare() const {
    int n = 0;
    for (const RigaVista& r : righe)
        if (!r.riga.stampataIl) ++n;
    return n;
}

qint64 ComandaVista::righeCent() const {
    qint64 somma = 0;
    for (const RigaVista& r : righe)
        if (r.riga.omaggio != 1) somma += r.importoPienoCent();
    return somma;
}

// Uses the cover price stored on the order, not the current one, so later changes to the price
// settings leave orders already opened as they were. Only setCostoCoperto changes it afterwards.
qint64 ComandaVista::copertoCent() const {
    return comanda.coperti * comanda.costoCopertoCent;
}

qint64 ComandaVista::totaleCent() const {
    return righeCent() + copertoCent();
}

// pagatoCent already includes the discounts of printed documents. With a total of 5000, a printed
// document of 2700 with a discount of 300 settles 3000 and leaves 2000.
qint64 ComandaVista::daPagareCent() const {
    return totaleCent() - pagatoCent;
}

// QMap iterates by ascending key, so the groups come out in giro order, and inside each group the
// rows keep the id order given by caricaComanda.
QMap<qint64, QList<RigaVista>> ComandaVista::perUscita() const {
    QMap<qint64, QList<RigaVista>> out;
    for (const RigaVista& r : righe) out[r.riga.giro].append(r);
    return out;
}

// ---- Order views and table state ----

QFuture<ComandaVista> ZeltoRepo::caricaComanda(qint64 id) {
    return _db.run([this, id](Conn& c) { return caricaComanda(c, id); });
}

// Reads the order, its rows, its table and the settled amount on one connection, then rebuilds the
// two-level tree of rows in memory. Ordering by id keeps both the top rows and the children of
// each in the order they were inserted.
ComandaVista ZeltoRepo::caricaComanda(Conn& c, qint64 id) {
    const Comande& co = _db.comande();
    const ComandaRighe& cr = _db.comandaRighe();
    ComandaVista vista;
    vista.comanda = co.select().where(co.id.equals(id)).getSingle(c);
    const QList<RigaComanda> righe =
        cr.select().where(cr.comandaId.equals(id)).orderBy({cr.id.asc()}).get(c);
    if (vista.comanda.tavoloId) {
        const Tavoli& t = _db.tavoli();
        vista.tavolo = t.select().where(t.id.equals(*vista.comanda.tavoloId)).getSingle(c);
    }
    // The discount is added back because it settles part of the bill without being collected. An
    // aggregate without GROUP BY returns exactly one row, and COALESCE makes it 0 when nothing is
    // printed, so first() has a row to take.
    vista.pagatoCent =
        c.select(QStringLiteral("SELECT COALESCE(SUM(totale_cent + sconto_cent), 0) AS pagato "
                                "FROM documenti WHERE comanda_id = ? AND stato_fiscale = ?"),
                 {id, kStampato})
            .first()
            .value(QStringLiteral("pagato"))
            .toLongLong();

    // Maps a top row's id to its index in vista.righe. An index stays right while the list grows,
    // where a pointer or reference to an element could be left dangling by an append. All top rows
    // are placed before any child is attached, so a child finds its parent whatever their ids.
    QHash<qint64, qsizetype> posizione;
    for (const RigaComanda& r : righe) {
        if (r.rigaPadreId) continue;
        posizione.insert(r.id, vista.righe.size());
        vista.righe.append(RigaVista{r, {}});
    }
    // Children of children are never shown: their parent is not a top row.
    for (const RigaComanda& r : righe) {
        if (!r.rigaPadreId) continue;
        const auto it = posizione.constFind(*r.rigaPadreId);
        if (it != posizione.constEnd()) vista.righe[*it].figli.append(r);
    }
    return vista;
}

WatchHandle* ZeltoRepo::comanda(QObject* owner, qint64 id, OnResult<ComandaVista> onResult,
                                OnError onError) {
    return _db.watch<ComandaVista>(
        owner, kTabelleComanda, [this, id](Conn& c) { return caricaComanda(c, id); },
        std::move(onResult), std::move(onError));
}

// where and orderBy are pasted into the SQL as they are, so they must be fixed fragments, as both
// callers pass them; values go through params.
QList<TavoloStato> ZeltoRepo::_statiTavoli(Conn& c, const QString& where, const QString& orderBy,
                                           const QVariantList& params) {
    // The state test sits in the join condition on purpose. In WHERE it would discard tables
    // without an open order, while here they stay with NULL order columns and an amount of 0. The
    // order columns get aliases because t.* already brings the table's own id.
    const QString sql = QStringLiteral(
                            "SELECT t.*, s.descrizione AS sala_nome, c.id AS comanda_id, "
                            "c.stato AS comanda_stato, c.aperta_il AS comanda_aperta_il, "
                            "CASE WHEN c.id IS NULL THEN 0 ELSE ") +
                        kImportoVivo +
                        QStringLiteral(
                            " END AS importo_vivo "
                            "FROM tavoli t JOIN sale s ON s.id = t.sala_id "
                            "LEFT JOIN comande c ON c.tavolo_id = t.id "
                            "AND c.stato IN ('APERTA', 'PRECONTO') WHERE ") +
                        where + QStringLiteral(" ORDER BY ") + orderBy;
    QList<TavoloStato> out;
    const Tavoli& t = _db.tavoli();
    for (const SqlRow& row : c.select(sql, params)) {
        TavoloStato s;
        s.tavolo = t.map(row);
        s.salaNome = row.value(QStringLiteral("sala_nome")).toString();
        // These three are empty together when the table is free; an empty comandaId is the sign of
        // that.
        s.comandaId = optInt(row.value(QStringLiteral("comanda_id")));
        s.stato = optText(row.value(QStringLiteral("comanda_stato")));
        s.apertaIl = optText(row.value(QStringLiteral("comanda_aperta_il")));
        s.totaleCent = row.value(QStringLiteral("importo_vivo")).toLongLong();
        out.append(s);
    }
    return out;
}

WatchHandle* ZeltoRepo::tavoli(QObject* owner, qint64 salaId, OnResult<QList<TavoloStato>> onResult,
                               OnError onError) {
    return _db.watch<QList<TavoloStato>>(
        owner, kTabelleStatoTavoli, [this, salaId](Conn& c) { return tavoli(c, salaId); },
        std::move(onResult), std::move(onError));
}

// Returns free tables as well as occupied ones, since a room plan needs both. Inactive tables are
// left out even if an order is still open on them.
QList<TavoloStato> ZeltoRepo::tavoli(Conn& c, qint64 salaId) {
    return _statiTavoli(c, QStringLiteral("t.sala_id = ? AND t.attivo = 1"), QStringLiteral("t.id"),
                        {salaId});
}

WatchHandle* ZeltoRepo::tavoliAperti(QObject* owner, OnResult<QList<TavoloStato>> onResult,
                                     OnError onError) {
    return _db.watch<QList<TavoloStato>>(
        owner, kTabelleStatoTavoli, [this](Conn& c) { return tavoliAperti(c); },
        std::move(onResult), std::move(onError));
}

// Requiring an order id drops the free tables that the outer join kept. The oldest order comes
// first, and the table id fixes the order between equal opening times.
QList<TavoloStato> ZeltoRepo::tavoliAperti(Conn& c) {
    return _statiTavoli(c, QStringLiteral("c.id IS NOT NULL AND t.attivo = 1 AND s.attivo = 1"),
                        QStringLiteral("c.aperta_il, t.id"), {});
}

WatchHandle* ZeltoRepo::contiBancoAperti(QObject* owner, OnResult<QList<ContoBanco>> onResult,
                                         OnError onError) {
    return _db.watch<QList<ContoBanco>>(
        owner, kTabelleConti, [this](Conn& c) { return contiBancoAperti(c); }, std::move(onResult),
        std::move(onError));
}

QFuture<QList<ContoBanco>> ZeltoRepo::contiBancoAperti() {
    return _db.run([this](Conn& c) { return contiBancoAperti(c); });
}

// A counter order without rows is left out, so one just opened shows up only after its first row
// is added. Unlike table orders, several can be open at once, because no table id limits them.
QList<ContoBanco> ZeltoRepo::contiBancoAperti(Conn& c) {
    const QString sql = QStringLiteral("SELECT c.id, c.stato, c.aperta_il, ") + kImportoVivo +
                        QStringLiteral(" AS importo_vivo FROM comande c ") +
                        QStringLiteral(
                            "WHERE c.tavolo_id IS NULL AND c.stato IN ('APERTA', 'PRECONTO') "
                            "AND EXISTS (SELECT 1 FROM comanda_righe x WHERE x.comanda_id = c.id) "
                            "ORDER BY c.aperta_il, c.id");
    QList<ContoBanco> out;
    for (const SqlRow& row : c.select(sql)) {
        ContoBanco b;
        b.comandaId = row.value(QStringLiteral("id")).toLongLong();
        // The query lets through two states only, so false here means APERTA.
        b.preconto = row.value(QStringLiteral("stato")).toString() == kPreconto;
        b.apertaIl = row.value(QStringLiteral("aperta_il")).toString();
        b.totaleCent = row.value(QStringLiteral("importo_vivo")).toLongLong();
        out.append(b);
    }
    return out;
}

WatchHandle* ZeltoRepo::sale(QObject* owner, OnResult<QList<Sala>> onResult, OnError onError) {
    return _db.watch<QList<Sala>>(
        owner, {QStringLiteral("sale")}, [this](Conn& c) { return sale(c); }, std::move(onResult),
        std::move(onError));
}

QList<Sala> ZeltoRepo::sale(Conn& c) {
    const Sale& s = _db.sale();
    return s.select().where(s.attivo.equals(1)).orderBy({s.ordine.asc()}).get(c);
}

WatchHandle* ZeltoRepo::categorie(QObject* owner, OnResult<QList<Categoria>> onResult,
                                  OnError onError) {
    return _db.watch<QList<Categoria>>(
        owner, {QStringLiteral("categorie")}, [this](Conn& c) { return categorie(c); },
        std::move(onResult), std::move(onError));
}

QList<Categoria> ZeltoRepo::categorie(Conn& c) {
    const Categorie& k = _db.categorie();
    return k.select().where(k.attivo.equals(1)).orderBy({k.ordine.asc()}).get(c);
}

WatchHandle* ZeltoRepo::prodotti(QObject* owner, std::optional<qint64> categoriaId,
                                 const QString& cerca, OnResult<QList<ProdottoListino>> onResult,
                                 OnError onError) {
    // vini is watched as well because the glass price comes from it. The search text is copied
    // into the reader, which can run after the caller's string is gone.
    return _db.watch<QList<ProdottoListino>>(
        owner, {QStringLiteral("prodotti"), QStringLiteral("vini")},
        [this, categoriaId, cerca](Conn& c) { return prodotti(c, categoriaId, cerca); },
        std::move(onResult), std::move(onError));
}

// Exactly one filter applies: the search text if any is left after trimming, otherwise the
// favourites when no category is given, otherwise the category. So a search made inside a category
// ignores that category, and a search of blanks counts as none.
QList<ProdottoListino> ZeltoRepo::prodotti(Conn& c, std::optional<qint64> categoriaId,
                                           const QString& cerca) {
    QString condizione;
    QVariantList params;
    const QString testo = cerca.trimmed();
    if (!testo.isEmpty()) {
        // A search runs over every category.
        condizione = QStringLiteral("p.descrizione LIKE ?");
        // The text matches anywhere in the description and is bound as a parameter, so a quote
        // typed by the user stays plain data.
        params << QStringLiteral("%") + testo + QStringLiteral("%");
    } else if (!categoriaId) {
        condizione = QStringLiteral("p.preferito = 1");
    } else {
        condizione = QStringLiteral("p.categoria_id = ?");
        params << *categoriaId;
    }
    // The outer join keeps products that have no wine row; their glass price comes back NULL and
    // becomes an empty optional.
    const QString sql = QStringLiteral(
                            "SELECT p.*, v.prezzo_calice_cent AS vino_calice_cent "
                            "FROM prodotti p LEFT JOIN vini v ON v.prodotto_id = p.id "
                            "WHERE p.attivo = 1 AND ") +
                        condizione + QStringLiteral(" ORDER BY p.ordine, p.descrizione");
    QList<ProdottoListino> out;
    const Prodotti& p = _db.prodotti();
    for (const SqlRow& row : c.select(sql, params))
        out.append(
            ProdottoListino{p.map(row), optInt(row.value(QStringLiteral("vino_calice_cent")))});
    return out;
}

WatchHandle* ZeltoRepo::variazioni(QObject* owner, OnResult<QList<Variazione>> onResult,
                                   OnError onError) {
    return _db.watch<QList<Variazione>>(
        owner, {QStringLiteral("variazioni")}, [this](Conn& c) { return variazioni(c); },
        std::move(onResult), std::move(onError));
}

QList<Variazione> ZeltoRepo::variazioni(Conn& c) {
    const Variazioni& v = _db.variazioni();
    return v.select().where(v.attivo.equals(1)).orderBy({v.ordine.asc()}).get(c);
}

QFuture<std::optional<QString>> ZeltoRepo::ultimaChiusura() {
    return _db.run([this](Conn& c) { return ultimaChiusura(c); });
}

std::optional<QString> ZeltoRepo::ultimaChiusura(Conn& c) {
    // A record a reading reopened stands for no Z: never the last close.
    const QList<SqlRow> rows = c.select(
        QStringLiteral("SELECT eseguita_il, rt_risposta FROM chiusure ORDER BY eseguita_il DESC "
                       "LIMIT 32"));
    // Newest first, so the first record not reopened is the answer. The result is empty when there
    // is no such record among the 32 rows read, just as with an empty table.
    for (const SqlRow& r : rows) {
        // Only the response is filled in, so riaperta has to decide from that field alone.
        Chiusura record;
        record.rtRisposta = optText(r.value(QStringLiteral("rt_risposta")));
        if (AnalisiRepo::riaperta(record)) continue;
        return optText(r.value(QStringLiteral("eseguita_il")));
    }
    return std::nullopt;
}

// ---- Order lifecycle ----

QFuture<qint64> ZeltoRepo::apriComanda(qint64 coperti, std::optional<qint64> tavoloId) {
    // The operator is read here, on the caller's thread, never on the worker.
    return _db.run([this, coperti, tavoloId, op = _operatore](Conn& c) {
        return apriComanda(c, coperti, tavoloId, op);
    });
}

// Opening is idempotent for a table: if an order is already open there its id comes back, and the
// covers and operator passed in are not applied to it. For the counter each call inserts a new
// order.
qint64 ZeltoRepo::apriComanda(Conn& c, qint64 coperti, std::optional<qint64> tavoloId,
                              const std::optional<QString>& operatore) {
    // Not one transaction: the unique index on open orders of a table is the
    // final guard, and its constraint error reaches the caller.
    if (tavoloId) {
        if (const auto aperta = comandaApertaDi(c, *tavoloId)) return *aperta;
    }
    // The counter pays no cover, so its price is stored as 0. For a table the price in force now
    // is frozen on the order.
    const qint64 costo = tavoloId ? costoCoperto(c) : 0;
    return _db.comande().insert(
        c, ComandeCompanion::insert(nuovoUuid(), {.tavoloId = tavoloId,
                                                  .coperti = coperti,
                                                  .costoCopertoCent = costo,
                                                  .apertaIl = adessoIso(*_clock),
                                                  .operatore = operatore}));
}

QFuture<std::optional<qint64>> ZeltoRepo::comandaApertaDi(qint64 tavoloId) {
    return _db.run([this, tavoloId](Conn& c) { return comandaApertaDi(c, tavoloId); });
}

// At most one row can match, since a unique index covers the open orders of a table. PRECONTO
// counts as open, so asking for the bill does not free the table.
std::optional<qint64> ZeltoRepo::comandaApertaDi(Conn& c, qint64 tavoloId) {
    const Comande& co = _db.comande();
    const auto aperta = co.select()
                            .where(co.tavoloId.equals(tavoloId) &&
                                   co.stato.isInCodes({Codici::aperta, Codici::preconto}))
                            .getOptional(c);
    if (!aperta) return std::nullopt;
    return aperta->id;
}

QFuture<void> ZeltoRepo::annullaSeVuota(qint64 id) {
    return _db.run([this, id](Conn& c) { annullaSeVuota(c, id); });
}

void ZeltoRepo::annullaSeVuota(Conn& c, qint64 id) {
    // Only an open order that holds nothing: never a closed one, nor one with
    // a printed document.
    c.transaction([&] {
        const Comande& co = _db.comande();
        const auto ordine = co.select().where(co.id.equals(id)).getOptional(c);
        // A missing order or one no longer open is left alone without an error, which lets callers
        // try this on any id and repeat it.
        if (!ordine || (ordine->stato != kAperta && ordine->stato != kPreconto)) return;
        // Rows and printed documents are checked in one query, inside the same transaction as the
        // update, so the decision and the write rest on the same data.
        const SqlRow conti =
            c.select(
                 QStringLiteral(
                     "SELECT EXISTS (SELECT 1 FROM comanda_righe WHERE comanda_id = ?) AS righe, "
                     "EXISTS (SELECT 1 FROM documenti WHERE comanda_id = ? "
                     "AND stato_fiscale = ?) AS stampati"),
                 {id, id, kStampato})
                .first();
        if (conti.value(QStringLiteral("righe")).toLongLong() != 0 ||
            conti.value(QStringLiteral("stampati")).toLongLong() != 0)
            return;
        co.updateWhere(c, ComandeCompanion{.stato = kAnnullata, .chiusaIl = adessoIso(*_clock)},
                       co.id.equals(id));
    });
}

QFuture<qint64> ZeltoRepo::annullaVuote() {
    return _db.run([this](Conn& c) { return annullaVuote(c); });
}

qint64 ZeltoRepo::annullaVuote(Conn& c) {
    // The open orders through their partial index, each under the same rule,
    // in one transaction.
    return c.transaction([&] {
        // This only preselects orders without rows. One that has a printed document is also picked
        // up, and annullaSeVuota then refuses it.
        const QList<SqlRow> vuote = c.select(QStringLiteral(
            "SELECT id FROM comande WHERE stato IN ('APERTA', 'PRECONTO') "
            "AND NOT EXISTS (SELECT 1 FROM comanda_righe r WHERE r.comanda_id = comande.id)"));
        const Comande& co = _db.comande();
        qint64 annullate = 0;
        for (const SqlRow& r : vuote) {
            const qint64 id = r.value(QStringLiteral("id")).toLongLong();
            // Opens its own transaction inside this one, so transaction has to accept nesting.
            annullaSeVuota(c, id);
            // annullaSeVuota does not report whether it acted, so the state is read back and only
            // orders really cancelled are counted.
            if (co.select().where(co.id.equals(id)).getSingle(c).stato == kAnnullata) ++annullate;
        }
        return annullate;
    });
}

QFuture<void> ZeltoRepo::eliminaConto(qint64 id) {
    return _db.run([this, id](Conn& c) { eliminaConto(c, id); });
}

// Cancels an order that may still hold rows, unlike annullaSeVuota, and reports a refusal by
// throwing Rifiuto. Both checks come before the only write, so a refused order is unchanged.
void ZeltoRepo::eliminaConto(Conn& c, qint64 id) {
    c.transaction([&] {
        const Comande& co = _db.comande();
        const Comanda ordine = co.select().where(co.id.equals(id)).getSingle(c);
        if (ordine.stato != kAperta && ordine.stato != kPreconto)
            throw Rifiuto(QStringLiteral("Questo conto è già chiuso."));
        const Documenti& d = _db.documenti();
        const QList<Documento> documenti = d.select().where(d.comandaId.equals(id)).get(c);
        for (const Documento& doc : documenti) {
            // Only these two document types can block the deletion, and they do so in any fiscal
            // state except cancelled, so one not yet printed blocks it as well.
            const bool fiscale = doc.tipo == kCommerciale || doc.tipo == kFattura;
            if (fiscale && doc.statoFiscale != kAnnullato)
                throw Rifiuto(QStringLiteral(
                    "Su questo conto c'è già un documento: non si può eliminare. Annulla prima "
                    "il documento dai Documenti."));
        }
        // The rows stay in the database under the cancelled order. The note tells a deleted order
        // from an empty one cancelled by annullaSeVuota, which writes none.
        co.updateWhere(c,
                       ComandeCompanion{.stato = kAnnullata,
                                        .chiusaIl = adessoIso(*_clock),
                                        .nota = QStringLiteral("Conto eliminato")},
                       co.id.equals(id));
    });
}

QFuture<bool> ZeltoRepo::haVociInviate(qint64 id) {
    return _db.run([this, id](Conn& c) { return haVociInviate(c, id); });
}

// Looks at every row of the order, children included, and one with a print time is enough. EXISTS
// returns a single row holding 0 or 1, so an order without rows gives false.
bool ZeltoRepo::haVociInviate(Conn& c, qint64 id) {
    return c.select(QStringLiteral("SELECT EXISTS (SELECT 1 FROM comanda_righe WHERE "
                                   "comanda_id = ? AND stampata_il IS NOT NULL) AS inviate"),
                    {id})
               .first()
               .value(QStringLiteral("inviate"))
               .toLongLong() != 0;
}

QFuture<void> ZeltoRepo::segnaPreconto(qint64 id) {
    return _db.run([this, id](Conn& c) { segnaPreconto(c, id); });
}

// The order stays open in this state: it still occupies its table, appears in the open lists and
// can be cancelled.
void ZeltoRepo::segnaPreconto(Conn& c, qint64 id) {
    const Comande& co = _db.comande();
    co.updateWhere(c, ComandeCompanion{.stato = kPreconto}, co.id.equals(id));
}

QFuture<void> ZeltoRepo::setCoperti(qint64 id, qint64 coperti) {
    return _db.run([this, id, coperti](Conn& c) { setCoperti(c, id, coperti); });
}

// A negative count is stored as 0, so covers can never lower the total.
void ZeltoRepo::setCoperti(Conn& c, qint64 id, qint64 coperti) {
    const Comande& co = _db.comande();
    co.updateWhere(c, ComandeCompanion{.coperti = std::max<qint64>(coperti, 0)}, co.id.equals(id));
}

QFuture<void> ZeltoRepo::setCostoCoperto(qint64 id, qint64 cent) {
    return _db.run([this, id, cent](Conn& c) { setCostoCoperto(c, id, cent); });
}

// Changes the cover price of this order only. An amount over the limit is refused before the
// write, while a negative one becomes 0.
void ZeltoRepo::setCostoCoperto(Conn& c, qint64 id, qint64 cent) {
    rifiutaOltreIlMassimo(cent);
    const Comande& co = _db.comande();
    co.updateWhere(c, ComandeCompanion{.costoCopertoCent = std::max<qint64>(cent, 0)},
                   co.id.equals(id));
}

// ---- Cover charge ----

QFuture<qint64> ZeltoRepo::costoCoperto() {
    return _db.run([this](Conn& c) { return costoCoperto(c); });
}

// Picks the price by service and weekday, then falls back to the company's general one. The clock
// is read once, so the time of day and the business date come from the same instant.
qint64 ZeltoRepo::costoCoperto(Conn& c) {
    const QDateTime adesso = _clock->now();
    const QString ora = adesso.time().toString(QStringLiteral("HH:mm"));
    const OrariCoperto orari = orariCoperto(c);
    // Lunch first; a closed lunch does not fall through to dinner.
    const bool pranzo = dentro(orari.pranzo, ora);
    // If the two windows overlap, lunch wins: with lunch until 19:00 and dinner from 18:00, 18:30
    // is lunch.
    const bool cena = !pranzo && dentro(orari.cena, ora);
    if (pranzo || cena) {
        // The weekday of the business date, counted on the calendar so a
        // daylight-saving night does not move it.
        const QDate giornata = businessDate(adesso);
        if (giornata.isValid()) {
            // dayOfWeek runs from 1 for Monday to 7 for Sunday, so the giorno column must use the
            // same numbers.
            const CopertoSettimana& cs = _db.copertoSettimana();
            const auto giorno =
                cs.select().where(cs.giorno.equals(giornata.dayOfWeek())).getOptional(c);
            if (giorno) {
                const std::optional<qint64> prezzo = pranzo ? giorno->pranzoCent : giorno->cenaCent;
                // An empty price means the service is closed that day, and the search goes on to
                // the general price. A stored 0 is a real price and is returned.
                if (prezzo) return *prezzo;
            }
        }
    }
    // Reached outside both windows, on a day without a row and for a closed service. The company
    // data is the row with id 1; without it the cover costs 0.
    const AziendaTable& a = _db.azienda();
    const auto azienda = a.select().where(a.id.equals(1)).getOptional(c);
    return azienda ? azienda->copertoCent : 0;
}

QFuture<OrariCoperto> ZeltoRepo::orariCoperto() {
    return _db.run([this](Conn& c) { return orariCoperto(c); });
}

OrariCoperto ZeltoRepo::orariCoperto(Conn& c) {
    // The values go in by position, dinner before lunch, the same order as the parameters of
    // salvaOrariCoperto. Each default holds until its own setting replaces it.
    OrariCoperto orari{kCenaDefault, kPranzoDefault};
    const Impostazioni& i = _db.impostazioni();
    for (const Impostazione& imp :
         i.select().where(i.chiave.isIn({kChiavePranzo, kChiaveCena})).get(c)) {
        // A row stored without a value leaves the default in place.
        if (!imp.valore) continue;
        if (imp.chiave == kChiavePranzo) orari.pranzo = *imp.valore;
        if (imp.chiave == kChiaveCena) orari.cena = *imp.valore;
    }
    return orari;
}

QFuture<void> ZeltoRepo::salvaOrariCoperto(const QString& cena, const QString& pranzo) {
    return _db.run([this, cena, pranzo](Conn& c) { salvaOrariCoperto(c, cena, pranzo); });
}

// The two-digit form matters because dentro compares text: "9:00" would sort after "10:00" and the
// window would be misread. Spaces around the dash are refused too, since they would end up in the
// compared times.
void ZeltoRepo::salvaOrariCoperto(Conn& c, const QString& cena, const QString& pranzo) {
    // Form only (ASCII digits, nothing after the end); hour values are not checked.
    static const QRegularExpression forma(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9][0-9]:[0-9][0-9]-[0-9][0-9]:[0-9][0-9]")));
    // Lunch is checked and stored before dinner is checked, each on its own.
    for (const auto& [chiave, finestra] :
         {std::pair{kChiavePranzo, pranzo}, std::pair{kChiaveCena, cena}}) {
        if (!forma.match(finestra).hasMatch())
            throw Rifiuto(QStringLiteral("Orario non valido: ") + finestra);
        scriviImpostazione(_db, c, chiave, finestra);
    }
}

WatchHandle* ZeltoRepo::copertoSettimana(QObject* owner, OnResult<QList<CopertoGiorno>> onResult,
                                         OnError onError) {
    return _db.watch<QList<CopertoGiorno>>(
        owner, {QStringLiteral("coperto_settimana")},
        [this](Conn& c) { return copertoSettimana(c); }, std::move(onResult), std::move(onError));
}

QList<CopertoGiorno> ZeltoRepo::copertoSettimana(Conn& c) {
    const CopertoSettimana& cs = _db.copertoSettimana();
    return cs.select().orderBy({cs.giorno.asc()}).get(c);
}

QFuture<void> ZeltoRepo::salvaCopertoServizio(const QList<qint64>& giorni,
                                              std::optional<qint64> cent, bool pranzo) {
    return _db.run(
        [this, giorni, cent, pranzo](Conn& c) { salvaCopertoServizio(c, giorni, cent, pranzo); });
}

// Sets one service, lunch or dinner, on several weekdays at once. An empty amount closes that
// service on those days.
void ZeltoRepo::salvaCopertoServizio(Conn& c, const QList<qint64>& giorni,
                                     std::optional<qint64> cent, bool pranzo) {
    rifiutaOltreIlMassimo(cent);
    // With no days selected there is nothing to update, and no condition on an empty list is
    // built.
    if (giorni.isEmpty()) return;
    const CopertoSettimana& cs = _db.copertoSettimana();
    // Only the chosen service is named, so the other one keeps its price. A field named with an
    // empty value writes NULL, which is different from a field left out.
    const CopertoSettimanaCompanion valori = pranzo ? CopertoSettimanaCompanion{.pranzoCent = cent}
                                                    : CopertoSettimanaCompanion{.cenaCent = cent};
    cs.updateWhere(c, valori, cs.giorno.isIn(giorni));
}

QFuture<void> ZeltoRepo::salvaCopertoFuoriOrario(qint64 cent) {
    return _db.run([this, cent](Conn& c) { salvaCopertoFuoriOrario(c, cent); });
}

// Writes the price costoCoperto falls back to, so besides the hours outside both windows it also
// applies to services marked closed.
void ZeltoRepo::salvaCopertoFuoriOrario(Conn& c, qint64 cent) {
    rifiutaOltreIlMassimo(cent);
    const AziendaTable& a = _db.azienda();
    a.updateWhere(c, AziendaCompanion{.copertoCent = cent}, a.id.equals(1));
}

QFuture<void> ZeltoRepo::chiudiGiorno(qint64 giorno, bool chiudi) {
    return _db.run([this, giorno, chiudi](Conn& c) { chiudiGiorno(c, giorno, chiudi); });
}

// Closing a day erases both its prices, so reopening cannot restore them and proposes new ones
// from the rest of the week.
void ZeltoRepo::chiudiGiorno(Conn& c, qint64 giorno, bool chiudi) {
    const CopertoSettimana& cs = _db.copertoSettimana();
    if (chiudi) {
        cs.updateWhere(
            c, CopertoSettimanaCompanion{.pranzoCent = std::nullopt, .cenaCent = std::nullopt},
            cs.giorno.equals(giorno));
        return;
    }
    // Lunch and dinner are counted apart, and the day being reopened is excluded so its own values
    // do not weigh. If the other days have lunch at 200, 200, 250 and the rest closed, lunch
    // reopens at 200. Reading in weekday order makes a tie go to the earlier day's price.
    QList<std::optional<qint64>> pranzi;
    QList<std::optional<qint64>> cene;
    for (const CopertoGiorno& g :
         cs.select().where(cs.giorno.notEquals(giorno)).orderBy({cs.giorno.asc()}).get(c)) {
        pranzi.append(g.pranzoCent);
        cene.append(g.cenaCent);
    }
    const AziendaTable& a = _db.azienda();
    const auto azienda = a.select().where(a.id.equals(1)).getOptional(c);
    // Used for a service that no other day has open, so a reopened day always gets a price for
    // both lunch and dinner, even if that is 0.
    const qint64 fuoriOrario = azienda ? azienda->copertoCent : 0;
    cs.updateWhere(c,
                   CopertoSettimanaCompanion{.pranzoCent = piuUsato(pranzi, fuoriOrario),
                                             .cenaCent = piuUsato(cene, fuoriOrario)},
                   cs.giorno.equals(giorno));
}

}  // namespace tavolex
