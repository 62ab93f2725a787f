/*
 * Reads and writes the company row, the ticket printers, the payment methods and the printer
 * journal. Operations mostly come in pairs: the overload returning a QFuture or WatchHandle hands
 * the work to _db, and the one taking a Conn does it on that connection, so it can be combined
 * with other steps there. Input is trimmed and checked before the first write, and a refused save
 * or delete throws Rifiuto with the text for the user. Printer ports go through portaStampante
 * both when written and when read. The journal reads rely on row ids growing in the order of
 * writing.
 */
#include <algorithm>

#include "data/codici.h"
#include "data/conto_repo.h"
#include "data/impostazioni.h"
#include "db/select.h"
#include "util/euro.h"

namespace tavolex {

namespace {

const QString kChiavePreconto = QStringLiteral("preconto_stampante");
constexpr qint64 kPortaPredefinita = 9100;

// Trimmed text, or none when blank.
std::optional<QString> testoOpzionale(const QString& testo) {
    const QString t = testo.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

// Corrects the port on the copy handed to the caller; the stored row keeps whatever value it has.
Stampante conPortaValida(Stampante s) {
    s.porta = ContoRepo::portaStampante(s.porta);
    return s;
}

}  // namespace

// Accepts 1 to 65535 and replaces anything else with the default: 65535 stays, while 0, -1 and
// 70000 become 9100.
qint64 ContoRepo::portaStampante(qint64 porta) {
    return porta >= 1 && porta <= 65535 ? porta : kPortaPredefinita;
}

// ---- Company row ----

QFuture<std::optional<Azienda>> ContoRepo::azienda() {
    return _db.run([this](Conn& c) { return azienda(c); });
}

std::optional<Azienda> ContoRepo::azienda(Conn& c) {
    std::optional<Azienda> riga = _db.azienda().select().getOptional(c);
    // A port that was never set stays unset; only a stored one is corrected.
    if (riga && riga->rtPorta) riga->rtPorta = portaStampante(*riga->rtPorta);
    return riga;
}

QFuture<void> ContoRepo::salvaAzienda(const DatiAzienda& dati) {
    // The arguments are captured by value because the job may run after the caller's references
    // have gone. The other QFuture wrappers do the same.
    return _db.run([=, this](Conn& c) { salvaAzienda(c, dati); });
}

// Blank optional fields become none instead of empty text, and the province is also upper-cased,
// so " mi " is saved as "MI". The name is the one mandatory field, and it is checked before
// anything is written.
void ContoRepo::salvaAzienda(Conn& c, const DatiAzienda& dati) {
    const QString nome = dati.ragioneSociale.trimmed();
    if (nome.isEmpty()) throw Rifiuto(QStringLiteral("Scrivi il nome del locale."));
    std::optional<QString> sigla = testoOpzionale(dati.provincia);
    if (sigla) sigla = sigla->toUpper();
    const AziendaTable& a = _db.azienda();
    // A missing row is left missing: the update simply changes nothing.
    a.updateWhere(c,
                  AziendaCompanion{.ragioneSociale = nome,
                                   .partitaIva = testoOpzionale(dati.partitaIva),
                                   .indirizzo = testoOpzionale(dati.indirizzo),
                                   .cap = testoOpzionale(dati.cap),
                                   .citta = testoOpzionale(dati.citta),
                                   .provincia = sigla,
                                   .intestazioneExtra = testoOpzionale(dati.intestazioneExtra),
                                   .aggiornatoIl = adessoIso(*_clock)},
                  a.id.equals(1));
}

QFuture<void> ContoRepo::salvaRt(const QString& ip, const std::optional<QString>& modello,
                                 qint64 porta) {
    return _db.run([=, this](Conn& c) { salvaRt(c, ip, modello, porta); });
}

void ContoRepo::salvaRt(Conn& c, const QString& ip, const std::optional<QString>& modello,
                        qint64 porta) {
    const AziendaTable& a = _db.azienda();
    AziendaCompanion record{
        .rtIp = ip.trimmed(), .rtPorta = portaStampante(porta), .aggiornatoIl = adessoIso(*_clock)};
    // The model enters the record only when the caller supplies one, and it is stored as given,
    // without the trimming applied to the address.
    if (modello) record.rtModello = *modello;
    a.updateWhere(c, record, a.id.equals(1));
}

// ---- Ticket printers ----

WatchHandle* ContoRepo::stampanti(QObject* owner, OnResult<QList<Stampante>> onResult,
                                  OnError onError) {
    return _db.watch<QList<Stampante>>(
        owner, {QStringLiteral("stampanti")}, [this](Conn& c) { return stampanti(c); },
        std::move(onResult), std::move(onError));
}

QList<Stampante> ContoRepo::stampanti(Conn& c) {
    QList<Stampante> out;
    for (const Stampante& s : _db.stampanti().select().get(c)) out.append(conPortaValida(s));
    return out;
}

QFuture<void> ContoRepo::salvaStampante(qint64 id, const QString& descrizione, const QString& ip,
                                        qint64 porta) {
    return _db.run([=, this](Conn& c) { salvaStampante(c, id, descrizione, ip, porta); });
}

// Updates only: an id that matches no printer changes nothing and raises no error.
void ContoRepo::salvaStampante(Conn& c, qint64 id, const QString& descrizione, const QString& ip,
                               qint64 porta) {
    const Stampanti& s = _db.stampanti();
    s.updateWhere(c,
                  StampantiCompanion{.descrizione = descrizione.trimmed(),
                                     .ip = ip.trimmed(),
                                     .porta = portaStampante(porta)},
                  s.id.equals(id));
}

QFuture<std::optional<Stampante>> ContoRepo::stampantePreconto() {
    return _db.run([this](Conn& c) { return stampantePreconto(c); });
}

// Resolves the stored setting to a printer in steps, and gives none if the setting is absent, is
// not a whole number, or names a printer that no longer exists. Callers therefore need no separate
// check for a stale id.
std::optional<Stampante> ContoRepo::stampantePreconto(Conn& c) {
    const std::optional<QString> valore = leggiImpostazione(_db, c, kChiavePreconto);
    if (!valore) return std::nullopt;
    bool ok = false;
    const qint64 id = valore->trimmed().toLongLong(&ok, 10);
    // The flag is needed because a failed conversion also returns 0: "3a" must end here and not
    // become a search for printer 0.
    if (!ok) return std::nullopt;
    const Stampanti& s = _db.stampanti();
    const std::optional<Stampante> stampante = s.select().where(s.id.equals(id)).getOptional(c);
    if (!stampante) return std::nullopt;
    return conPortaValida(*stampante);
}

QFuture<void> ContoRepo::salvaStampantePreconto(std::optional<qint64> stampanteId) {
    return _db.run([=, this](Conn& c) { salvaStampantePreconto(c, stampanteId); });
}

// Stores the id as decimal text, the form stampantePreconto parses back. The id is not checked
// against the printers here; an unknown one is read back as none.
void ContoRepo::salvaStampantePreconto(Conn& c, std::optional<qint64> stampanteId) {
    std::optional<QString> valore;
    if (stampanteId) valore = QString::number(*stampanteId);
    scriviImpostazione(_db, c, kChiavePreconto, valore);
}

// ---- Payment methods ----

WatchHandle* ContoRepo::modalita(QObject* owner, OnResult<QList<ModalitaPagamento>> onResult,
                                 OnError onError) {
    return _db.watch<QList<ModalitaPagamento>>(
        owner, {QStringLiteral("modalita_pagamento")}, [this](Conn& c) { return modalita(c); },
        std::move(onResult), std::move(onError));
}

QList<ModalitaPagamento> ContoRepo::modalita(Conn& c) {
    const ModalitaPagamentoTable& m = _db.modalitaPagamento();
    return m.select().where(m.attivo.equals(1)).orderBy({m.ordine.asc()}).get(c);
}

WatchHandle* ContoRepo::tutteLeModalita(QObject* owner, OnResult<QList<ModalitaPagamento>> onResult,
                                        OnError onError) {
    return _db.watch<QList<ModalitaPagamento>>(
        owner, {QStringLiteral("modalita_pagamento")},
        [this](Conn& c) { return tutteLeModalita(c); }, std::move(onResult), std::move(onError));
}

// Includes the inactive methods, unlike modalita, and uses the id to keep a stable order between
// rows with equal ordine.
QList<ModalitaPagamento> ContoRepo::tutteLeModalita(Conn& c) {
    const ModalitaPagamentoTable& m = _db.modalitaPagamento();
    return m.select().orderBy({m.ordine.asc(), m.id.asc()}).get(c);
}

QFuture<qint64> ContoRepo::salvaModalita(bool attivo, const QString& nome, std::optional<qint64> id,
                                         bool predefinita, const QString& tipoRt) {
    return _db.run(
        [=, this](Conn& c) { return salvaModalita(c, attivo, nome, id, predefinita, tipoRt); });
}

// Inserts when id is empty, otherwise updates that row, and returns the id of the method saved.
// Checks and writes share one transaction, so the list they were checked against still holds when
// the row is written.
qint64 ContoRepo::salvaModalita(Conn& c, bool attivo, const QString& nome, std::optional<qint64> id,
                                bool predefinita, const QString& tipoRt) {
    const QString descrizione = nome.trimmed();
    if (descrizione.isEmpty()) throw Rifiuto(QStringLiteral("Scrivi il nome del pagamento."));
    const ModalitaPagamentoTable& m = _db.modalitaPagamento();
    return c.transaction([&]() -> qint64 {
        const QList<ModalitaPagamento> tutte = m.select().get(c);
        const QString chiave = descrizione.toLower();
        bool altraAttiva = false;
        qint64 ordineMassimo = 0;
        for (const ModalitaPagamento& altra : tutte) {
            // Taken before the edited row is skipped, so it covers the whole table; with no rows
            // it stays 0 and the first method gets 1.
            ordineMassimo = std::max(ordineMassimo, altra.ordine);
            // The edited row must not count as its own duplicate, nor as the other active method
            // that allows it to be switched off.
            if (id && altra.id == *id) continue;
            // Names are compared without case or outer spaces, and against inactive methods too:
            // "Contanti" clashes with " contanti ".
            if (altra.descrizione.trimmed().toLower() == chiave) {
                throw Rifiuto(QStringLiteral("C'è già un pagamento \"") + descrizione +
                              QStringLiteral("\"."));
            }
            if (altra.attivo == 1) altraAttiva = true;
        }
        if (!attivo && !altraAttiva)
            throw Rifiuto(QStringLiteral("Serve almeno un pagamento attivo."));

        // The default is always an active method, and only one.
        const bool eDefault = predefinita && attivo;
        // Clears the flag everywhere before the record is written; in the reverse order the new
        // default would lose its own flag.
        if (eDefault) m.updateAll(c, ModalitaPagamentoCompanion{.predefinita = 0});
        const ModalitaPagamentoCompanion record{.descrizione = descrizione,
                                                .tipoRt = tipoRt,
                                                .predefinita = eDefault ? 1 : 0,
                                                .attivo = attivo ? 1 : 0};
        // A new method goes to the end: with a highest ordine of 4 it gets 5. An update leaves
        // ordine out of the record, so the row keeps its place.
        if (!id) return m.insert(c, record.copyWith({.ordine = ordineMassimo + 1}));
        m.updateWhere(c, record, m.id.equals(*id));
        return *id;
    });
}

QFuture<void> ContoRepo::eliminaModalita(qint64 id) {
    return _db.run([=, this](Conn& c) { eliminaModalita(c, id); });
}

// Refuses a method already used by a document payment, for which one matching row is proof enough,
// and then a deletion that would leave no active method.
void ContoRepo::eliminaModalita(Conn& c, qint64 id) {
    const DocumentoPagamenti& p = _db.documentoPagamenti();
    if (!p.select().where(p.modalitaId.equals(id)).limit(1).get(c).isEmpty()) {
        throw Rifiuto(
            QStringLiteral("Questo pagamento è già nei documenti: spegnilo invece di eliminarlo."));
    }
    const ModalitaPagamentoTable& m = _db.modalitaPagamento();
    const QList<ModalitaPagamento> attive = m.select().where(m.attivo.equals(1)).get(c);
    // Looks for an active method other than the one being deleted. If only 1 is active, deleting 1
    // is refused, while deleting the inactive 2 passes because 1 remains.
    const bool restaUnaAttiva = std::any_of(
        attive.begin(), attive.end(), [id](const ModalitaPagamento& a) { return a.id != id; });
    if (!restaUnaAttiva) throw Rifiuto(QStringLiteral("Serve almeno un pagamento attivo."));
    m.deleteWhere(c, m.id.equals(id));
}

// ---- Printer journal ----

QFuture<qint64> ContoRepo::logRt(const QString& comando, const QString& esito,
                                 const std::optional<QString>& risposta,
                                 std::optional<qint64> documentoId) {
    return _db.run([=, this](Conn& c) { return logRt(c, comando, esito, risposta, documentoId); });
}

// The document is optional; giornaleDocumento counts rows without one as belonging to others.
qint64 ContoRepo::logRt(Conn& c, const QString& comando, const QString& esito,
                        const std::optional<QString>& risposta, std::optional<qint64> documentoId) {
    return _db.rtLog().insert(
        c,
        RtLogCompanion::insert(comando, esito, {.documentoId = documentoId, .risposta = risposta}));
}

QFuture<ContoRepo::GiornaleDocumento> ContoRepo::giornaleDocumento(qint64 documentoId) {
    return _db.run([=, this](Conn& c) { return giornaleDocumento(c, documentoId); });
}

// Collects the document's rows and tells whether anything else was logged after its last one. With
// rows 5 and 8, a foreign row 9 sets altriDopo, while a foreign row 7 does not.
ContoRepo::GiornaleDocumento ContoRepo::giornaleDocumento(Conn& c, qint64 documentoId) {
    const RtLogTable& l = _db.rtLog();
    GiornaleDocumento g;
    g.righe = l.select().where(l.documentoId.equals(documentoId)).get(c);
    // The query asks for no order, and the step below needs last() to be the row with the highest
    // id.
    std::sort(g.righe.begin(), g.righe.end(),
              [](const RtLog& a, const RtLog& b) { return a.id < b.id; });
    // An empty list has no last row to compare with. In the query, the null test is needed because
    // in SQL a comparison with NULL is never true, so notEquals alone would miss rows without a
    // document.
    if (!g.righe.isEmpty())
        g.altriDopo = l.select()
                          .where(l.id.greaterThan(g.righe.last().id) &&
                                 (l.documentoId.isNull() || l.documentoId.notEquals(documentoId)))
                          .limit(1)
                          .getOptional(c)
                          .has_value();
    return g;
}

// Returns the last quante ids of the journal, reaching further back when an open order has a
// document still to settle. The window counts ids, not rows, so gaps in the numbering give fewer
// rows.
QFuture<QList<RtLog>> ContoRepo::giornaleRecente(int quante) {
    return _db.run([=, this](Conn& c) {
        // By the key's range: the rows are numbered in the order written.
        const qint64 ultima = c.select(QStringLiteral("SELECT MAX(id) AS id FROM rt_log"))
                                  .value(0)
                                  .value(QStringLiteral("id"))
                                  .toLongLong();
        // A document whose closing may have gone out (kept, or marked) is
        // read from its own first row on, however old: a window alone would
        // leave it unsettled for ever. Through the open orders (their partial
        // index): only an open order's document is still to settle.
        const QVariant prima =
            c.select(QStringLiteral("SELECT MIN(l.id) AS id FROM comande co "
                                    "JOIN documenti d ON d.comanda_id = co.id "
                                    "JOIN rt_log l ON l.documento_id = d.id "
                                    "WHERE co.stato IN ('APERTA', 'PRECONTO') AND "
                                    "+d.stato_fiscale IN (?, ?) AND "
                                    "(d.rt_data_ora IS NOT NULL OR d.rt_errore IN (?, ?))"),
                     {kDaStampare, kErrore, kFatturaSostituita, kScontrinoSostituito})
                .value(0)
                .value(QStringLiteral("id"));
        // With a last id of 500 and quante 100 this is 400, so rows 401 to 500 are read.
        qint64 da = ultima - quante;
        // One is subtracted because the bound itself is excluded: a first row of 250 gives 249 and
        // the read starts at 250, while 450 leaves 400 in place. The null test matters, since NULL
        // would convert to 0 and pull in the whole journal.
        if (!isSqlNull(prima)) da = std::min(da, prima.toLongLong() - 1);
        const RtLogTable& l = _db.rtLog();
        return l.select().where(l.id.greaterThan(da)).orderBy({l.id.asc()}).get(c);
    });
}

// Maps each requested document in state kStampato or kAnnullato to its number. An id missing from
// the result is in neither state or does not exist; an id present with none has no number
// recorded.
QFuture<QHash<qint64, std::optional<qint64>>> ContoRepo::stampati(
    const QList<qint64>& documentiIds) {
    return _db.run([=, this](Conn& c) {
        QHash<qint64, std::optional<qint64>> stampati;
        if (documentiIds.isEmpty()) return stampati;
        const Documenti& d = _db.documenti();
        for (const Documento& doc :
             d.select()
                 .where(d.id.isIn(documentiIds) && d.statoFiscale.isIn({kStampato, kAnnullato}))
                 .get(c))
            stampati.insert(doc.id, doc.rtNumeroDoc);
        return stampati;
    });
}

}  // namespace tavolex
