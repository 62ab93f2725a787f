#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <functional>
#include <limits>

#include "data/analisi_repo.h"
#include "data/codici.h"
#include "data/conto_repo.h"
#include "data/luogo_giornale.h"
#include "db/select.h"
#include "giornale/comandi_custom.h"
#include "giornale/registro_letture.h"
#include "util/euro.h"
#include "util/ids.h"
#include "util/json_writer.h"
#include "util/numero_cifre.h"
#include "util/proporzione.h"
#include "util/sconto.h"

namespace tavolex {

namespace {

// The open bills count only orders with a row: their first row (a write to
// comanda_righe alone) changes the count too.
const QSet<QString> kTabelleStato = {QStringLiteral("documenti"), QStringLiteral("chiusure"),
                                     QStringLiteral("comande"), QStringLiteral("comanda_righe")};

const QString kCartellaBackup = QStringLiteral("backup_tavolex_zelto");
const QString kEstensione = QStringLiteral(".sqlite");
const QString kParziale = QStringLiteral(".parziale");
constexpr qsizetype kCopieTenute = 30;

// The printed documents no close has taken yet, aliased "d": read through
// the partial index that holds only them (the planner would otherwise walk
// every printed document by its state), and its condition, which the
// statement must repeat for the index to serve.
const QString kDocumentiAperti =
    QStringLiteral("documenti AS d INDEXED BY ix_documenti_senza_chiusura ");
const QString kAperti = QStringLiteral("d.stato_fiscale = 'STAMPATO' AND d.chiusura_id IS NULL ");
const QString kContati = QStringLiteral("AND d.tipo IN ('COMMERCIALE', 'FATTURA', 'RESO') ");

// The state's figures and the voids in one pass over the open documents.
const QString kTotaliAperti =
    QStringLiteral(
        "SELECT COALESCE(SUM(CASE WHEN d.tipo <> 'ANNULLO' THEN 1 ELSE 0 END), 0) AS documenti, "
        "COALESCE(SUM(CASE WHEN d.tipo = 'FATTURA' THEN 1 ELSE 0 END), 0) AS fatture, "
        "COALESCE(SUM(CASE d.tipo WHEN 'RESO' THEN -d.totale_cent WHEN 'ANNULLO' THEN 0 "
        "ELSE d.totale_cent END), 0) AS totale, "
        "COALESCE(SUM(CASE WHEN d.tipo IN ('COMMERCIALE', 'FATTURA') THEN d.coperti ELSE 0 END), "
        "0) AS coperti, "
        "COALESCE(SUM(CASE WHEN d.tipo = 'ANNULLO' THEN d.totale_cent ELSE 0 END), 0) AS annulli "
        "FROM ") +
    kDocumentiAperti + QStringLiteral("WHERE ") + kAperti +
    QStringLiteral("AND d.tipo IN ('COMMERCIALE', 'FATTURA', 'RESO', 'ANNULLO')");

// Gross amounts of the rows by VAT rate, a return negative.
const QString kIvaRighe =
    QStringLiteral(
        "SELECT r.aliquota_bp AS aliquota, "
        "SUM(CASE WHEN d.tipo = 'RESO' THEN -r.importo_cent ELSE r.importo_cent END) AS lordo "
        "FROM ") +
    kDocumentiAperti + QStringLiteral("JOIN documento_righe r ON r.documento_id = d.id WHERE ") +
    kAperti + kContati + QStringLiteral("GROUP BY r.aliquota_bp ORDER BY r.aliquota_bp");

// Cover charges by their VAT rate; returns and documents without cover left out.
const QString kIvaCoperti =
    QStringLiteral(
        "SELECT d.coperto_aliquota_bp AS aliquota, SUM(d.totale_coperto_cent) AS lordo FROM ") +
    kDocumentiAperti + QStringLiteral("WHERE ") + kAperti +
    QStringLiteral(
        "AND d.tipo IN ('COMMERCIALE', 'FATTURA') AND d.totale_coperto_cent > 0 "
        "GROUP BY d.coperto_aliquota_bp ORDER BY d.coperto_aliquota_bp");

// The documents a close takes that carry a discount, with their cover.
const QString kScontati =
    QStringLiteral(
        "SELECT d.id AS documento, d.tipo AS tipo, d.sconto_cent AS sconto, "
        "d.totale_coperto_cent AS coperto, d.coperto_aliquota_bp AS aliquota_coperto, "
        "d.coperto_reparto_rt AS reparto_coperto FROM ") +
    kDocumentiAperti + QStringLiteral("WHERE ") + kAperti + kContati +
    QStringLiteral("AND d.sconto_cent > 0 ORDER BY d.id");

// Their rows as the printer receives them: the gross by rate and department.
const QString kRigheScontate =
    QStringLiteral(
        "SELECT d.id AS documento, r.aliquota_bp AS aliquota, r.reparto_rt AS reparto, "
        "SUM(r.importo_cent) AS lordo FROM ") +
    kDocumentiAperti + QStringLiteral("JOIN documento_righe r ON r.documento_id = d.id WHERE ") +
    kAperti + kContati +
    QStringLiteral(
        "AND d.sconto_cent > 0 AND r.importo_cent > 0 "
        "GROUP BY d.id, r.aliquota_bp, r.reparto_rt ORDER BY d.id, r.aliquota_bp, r.reparto_rt");

// Payments net of change by method, a return negative.
const QString kPagamentiAperti =
    QStringLiteral(
        "SELECT m.descrizione AS modalita, "
        "SUM(CASE WHEN d.tipo = 'RESO' THEN p.resto_cent - p.importo_cent "
        "ELSE p.importo_cent - p.resto_cent END) AS cent FROM ") +
    kDocumentiAperti +
    QStringLiteral(
        "JOIN documento_pagamenti p ON p.documento_id = d.id "
        "JOIN modalita_pagamento m ON m.id = p.modalita_id WHERE ") +
    kAperti + kContati + QStringLiteral("GROUP BY m.id ORDER BY m.id");

// The open documents and the receipts voided since in a later closure, their
// void still open, for the record of a closure given by number (its value).
const QString kApertiOAnnullati = QStringLiteral(
    "d.id IN (SELECT x.id FROM documenti AS x INDEXED BY ix_documenti_senza_chiusura "
    "WHERE x.stato_fiscale = 'STAMPATO' AND x.chiusura_id IS NULL UNION ALL "
    "SELECT x.documento_rif_id FROM documenti AS x INDEXED BY ix_documenti_senza_chiusura "
    "WHERE x.stato_fiscale = 'STAMPATO' AND x.chiusura_id IS NULL AND x.tipo = 'ANNULLO') AND "
    "d.chiusura_id IS NULL AND (d.stato_fiscale = 'STAMPATO' OR (d.stato_fiscale = 'ANNULLATO' "
    "AND d.rt_numero_z IS NOT NULL AND EXISTS (SELECT 1 FROM documenti AS v WHERE "
    "v.documento_rif_id = d.id AND v.tipo = 'ANNULLO' AND v.rt_numero_z > ?))) ");

// The receipts whose void the record takes, printed in an earlier closure.
const QString kAnnullatiPrima =
    QStringLiteral("SELECT d.documento_rif_id AS rif, o.rt_numero_z AS z FROM ") +
    kDocumentiAperti + QStringLiteral("JOIN documenti AS o ON o.id = d.documento_rif_id WHERE ") +
    kAperti + QStringLiteral("AND d.tipo = 'ANNULLO' AND o.rt_numero_z < d.rt_numero_z");

// A nullable integer column, or the fallback.
qint64 intero(const SqlRow& row, const QString& colonna, qint64 mancante) {
    const QVariant v = row.value(colonna);
    return isSqlNull(v) ? mancante : v.toLongLong();
}

// Adds to the entry of a rate, or appends one.
void aggiungiAliquota(QList<std::pair<qint64, qint64>>& aliquote, qint64 aliquota, qint64 lordo) {
    for (auto& [a, l] : aliquote) {
        if (a != aliquota) continue;
        l += lordo;
        return;
    }
    aliquote.append({aliquota, lordo});
}

// A missing rate is 0.
void aggiungiAliquota(QList<std::pair<qint64, qint64>>& aliquote, const SqlRow& row) {
    aggiungiAliquota(aliquote, intero(row, QStringLiteral("aliquota"), 0),
                     row.value(QStringLiteral("lordo")).toLongLong());
}

QString nativo(const QString& percorso) {
    return QDir::toNativeSeparators(percorso);
}

// The Z commands of both makes, as the fiscal printing service journals them.
const QString kComandiZ = QStringLiteral("('2002', '300101')");
// The readings of both makes, which print nothing: the counters, the
// state, the day's totals (a void check, "92052…", likewise).
const QString kLetture =
    QStringLiteral("('1012', '1021', '1104', '1003', '1004', '20502700', '107001', '4225')");
// How many of the journal's last rows a close looks through for its Z rows.
constexpr qint64 kRigheZ = 512;
// How many of the last records a document proven late looks through for
// its closure's.
constexpr qint64 kRecordGuardati = 32;

}  // namespace

QList<std::pair<qint64, qint64>> scontoPerAliquota(const QList<LordoReparto>& voci,
                                                   qint64 scontoCent, qint64 repartoSconto) {
    QList<ImportoReparto> lordi;
    for (const LordoReparto& v : voci) lordi.append({v.reparto, v.lordoCent});
    // Each department's line falls on its rates in proportion to their gross.
    QList<qint64> parti(voci.size(), 0);
    for (const ImportoReparto& riga : scontoPerReparto(lordi, scontoCent, repartoSconto)) {
        QList<qint64> pesi;
        for (const LordoReparto& v : voci)
            pesi << (std::max<qint64>(1, v.reparto) == riga.reparto ? v.lordoCent : 0);
        const QList<qint64> quote = quoteInProporzione(pesi, riga.cent);
        for (qsizetype i = 0; i < voci.size(); ++i) parti[i] += quote[i];
    }
    QList<std::pair<qint64, qint64>> perAliquota;
    for (qsizetype i = 0; i < voci.size(); ++i)
        if (parti[i] > 0) aggiungiAliquota(perAliquota, voci[i].aliquotaBp, parti[i]);
    return perAliquota;
}

namespace {

// The one way a record's lines name a document; `numero` as the printer
// prints it, none when no reading gave it.
QString nominato(bool fattura, const std::optional<QString>& numero,
                 const std::optional<QString>& tavolo, qint64 totaleCent, const QString& quando,
                 bool annullato) {
    QString testo = fattura ? QStringLiteral("FATTURA") : QStringLiteral("SCONTRINO");
    testo += numero ? QStringLiteral(" N. ") + *numero : QStringLiteral(" SENZA NUMERO LETTO");
    testo += tavolo ? QStringLiteral(", TAVOLO ") + tavolo->toUpper() : QStringLiteral(", BANCO");
    testo += QStringLiteral(", ") + euro(totaleCent) + QStringLiteral(" €, ") + quando;
    if (annullato) testo += QStringLiteral(", ANNULLATO");
    return testo;
}

// "DD/MM HH:MM" of a stored time stamp "YYYY-MM-DDTHH:MM:SS".
QString giornoEOra(const QString& il) {
    return il.mid(8, 2) + QLatin1Char('/') + il.mid(5, 2) + QLatin1Char(' ') + oraDa(il);
}

}  // namespace

QString documentoNominato(const Documento& d, const std::optional<QString>& conto) {
    return nominato(d.tipo == kFattura, numeroStampante(d), conto, d.totaleCent,
                    giornoEOra(d.rtDataOra.value_or(d.emessoIl)), d.statoFiscale == kAnnullato);
}

QString AnalisiRepo::cartellaBackup(const DbLocation& posizione) {
    const QString documenti = posizione.documentsFolder ? posizione.documentsFolder() : QString();
    if (documenti.isEmpty())
        throw Rifiuto(QStringLiteral("la cartella Documenti non è disponibile."));
    return QDir(documenti).filePath(kCartellaBackup);
}

// ---- Jobs and watches ----

QFuture<StatoChiusura> AnalisiRepo::statoChiusura() {
    return _db.run([this](Conn& c) { return statoChiusura(c); });
}

WatchHandle* AnalisiRepo::statoChiusuraLive(QObject* owner, OnResult<StatoChiusura> onResult,
                                            OnError onError) {
    return _db.watch<StatoChiusura>(
        owner, kTabelleStato, [this](Conn& c) { return statoChiusura(c); }, std::move(onResult),
        std::move(onError));
}

QFuture<qint64> AnalisiRepo::registraChiusura(std::optional<qint64> numeroZ,
                                              std::optional<qint64> totaleRtCent,
                                              bool suRisposta) {
    return _db.run([this, numeroZ, totaleRtCent, suRisposta](Conn& c) {
        return registraChiusura(c, numeroZ, totaleRtCent, suRisposta);
    });
}

QFuture<std::optional<qint64>> AnalisiRepo::registraChiusuraPersa(
    std::optional<qint64> numeroZ, std::optional<qint64> totaleRtCent, qint64 rigaZ,
    std::optional<qint64> seguente, bool suRisposta) {
    return _db.run([this, numeroZ, totaleRtCent, rigaZ, seguente, suRisposta](Conn& c) {
        return registraChiusuraPersa(c, numeroZ, totaleRtCent, rigaZ, seguente, suRisposta);
    });
}

QFuture<void> AnalisiRepo::segnaBackup(qint64 chiusuraId) {
    return _db.run([this, chiusuraId](Conn& c) { segnaBackup(c, chiusuraId); });
}

QFuture<QString> AnalisiRepo::backup(const QString& cartella) {
    return _db.run([this, cartella](Conn& c) { return backup(c, cartella); });
}

// ---- Inside a running job ----

StatoChiusura AnalisiRepo::statoChiusura(Conn& c) {
    return _stato(c, {});
}

namespace {

// The statement over the open documents, narrowed for a Z recorded after it
// was made to those of its closure and before; its values appended.
QString presi(const QString& sql, bool ristretti, std::optional<qint64> numeroZ,
              std::optional<qint64> finoARiga, std::optional<qint64> record, QVariantList& valori) {
    if (record) {
        // A receipt voided since its record was written still counts there,
        // as it did then.
        valori << *record;
        return QString(sql)
            .replace(kDocumentiAperti, QStringLiteral("documenti AS d "))
            .replace(kAperti, QStringLiteral("d.stato_fiscale IN ('STAMPATO', 'ANNULLATO') AND "
                                             "d.chiusura_id = ? "));
    }
    // A document whose closure no reading proves is in no record; one the
    // printer placed since (a void check found it) is in its closure's.
    const QString nonAccertati =
        QStringLiteral(
            "AND (d.rt_numero_z IS NOT NULL OR NOT EXISTS (SELECT 1 FROM rt_log n "
            "WHERE n.documento_id = d.id AND n.comando = '") +
        kChiusuraNonAccertata + QStringLiteral("')) ");
    if (!ristretti) return QString(sql).replace(kAperti, kAperti + nonAccertati);
    // Stored with no closure: printed before the Z when no journal row of it
    // came after the last row before it, but readings (its closing settled
    // by the counters at a start) and answers, which print nothing.
    const QString prima = QStringLiteral(
                              "NOT EXISTS (SELECT 1 FROM rt_log l WHERE l.documento_id = d.id "
                              "AND l.id > ? AND l.comando GLOB '[0-9]*' AND l.comando NOT IN ") +
                          kLetture + QStringLiteral(" AND l.comando NOT LIKE '92052%')");
    QString dove;
    // A receipt printed in the closure and voided in a later one is printed
    // there: the record of its closure holds it.
    QString base = sql;
    if (numeroZ) {
        // By key only: the planner would otherwise walk them by state.
        base.replace(kDocumentiAperti, QStringLiteral("documenti AS d NOT INDEXED "))
            .replace(kAperti, kApertiOAnnullati);
        valori << *numeroZ;
    }
    if (numeroZ && finoARiga) {
        dove = QStringLiteral("AND (d.rt_numero_z <= ? OR (d.rt_numero_z IS NULL AND ") + prima +
               QStringLiteral(")) ");
        valori << *numeroZ << *finoARiga;
    } else if (numeroZ) {
        dove = QStringLiteral("AND d.rt_numero_z <= ? ");
        valori << *numeroZ;
    } else {
        dove = QStringLiteral("AND ") + prima + QLatin1Char(' ');
        valori << finoARiga.value_or(0);
    }
    const QString& dopo = numeroZ ? kApertiOAnnullati : kAperti;
    return base.replace(dopo, dopo + dove + nonAccertati);
}

// The documents that may lie in no record, found by their own state: printed
// with no closure stored, or voided with their void still in no record; read
// through the partial index of what the close still has to take.
const QString kSenzaLuogo = QStringLiteral(
    "SELECT d.id AS id FROM documenti AS d INDEXED BY ix_documenti_senza_chiusura "
    "WHERE d.stato_fiscale = 'STAMPATO' AND d.chiusura_id IS NULL AND d.rt_numero_z IS NULL "
    "AND d.tipo IN ('COMMERCIALE', 'FATTURA') "
    "UNION SELECT a.documento_rif_id AS id FROM documenti AS a "
    "INDEXED BY ix_documenti_senza_chiusura JOIN documenti AS o ON o.id = a.documento_rif_id "
    "WHERE a.stato_fiscale = 'STAMPATO' AND a.chiusura_id IS NULL AND a.tipo = 'ANNULLO' AND "
    "o.rt_numero_z IS NULL");

// The closure open at the closure reading nearest `riga` on one side (after
// it, or before it) that gave one, no Z of the program between; by key.
std::optional<qint64> chiusuraVicina(Conn& c, qint64 riga, bool dopo) {
    for (const SqlRow& r :
         c.select(QStringLiteral("SELECT comando, risposta FROM rt_log WHERE id %1 ? AND comando "
                                 "IN (?, ?, ?, ?) ORDER BY id %2 LIMIT 8")
                      .arg(dopo ? QStringLiteral(">") : QStringLiteral("<"),
                           dopo ? QStringLiteral("ASC") : QStringLiteral("DESC")),
                  {riga, comandi_custom::kContatori, registro::epson::kZ,
                   comandi_custom::kChiusuraGiornaliera, registro::epson::kChiusuraGiornaliera})) {
        const QString comando = r.value(QStringLiteral("comando")).toString();
        if (comando == comandi_custom::kChiusuraGiornaliera ||
            comando == registro::epson::kChiusuraGiornaliera)
            return std::nullopt;
        if (const std::optional<qint64> aperta =
                registro::chiusuraAperta(comando, r.value(QStringLiteral("risposta")).toString()))
            return aperta;
    }
    return std::nullopt;
}

// A void the program made on the printer of a receipt no document row holds
// voided: the journal alone tells it. The receipt's closure and number, and
// the closure the void lies in (read right after it), none when unread.
struct AnnulloDelGiornale {
    qint64 riga = 0;
    qint64 chiusura = 0;
    qint64 numero = 0;
    std::optional<qint64> annullatoIn{};
};

// Those made since the last Z row a record holds, by key from there, that
// no record named as voids yet.
QList<AnnulloDelGiornale> annulliDelGiornale(Conn& c) {
    // Back from the end of the key, as far as that row.
    const QVariant ultima =
        c.select(QStringLiteral("SELECT id FROM rt_log WHERE id < ? AND chiusura_id IS NOT NULL "
                                "AND documento_id IS NULL AND comando IN ") +
                     kComandiZ + QStringLiteral(" ORDER BY id DESC LIMIT 1"),
                 {std::numeric_limits<qint64>::max()})
            .value(0)
            .value(QStringLiteral("id"));
    const qint64 da = ultima.isValid() && !isSqlNull(ultima) ? ultima.toLongLong() : 0;
    QList<AnnulloDelGiornale> annulli;
    QSet<std::pair<qint64, qint64>> visti;
    for (const SqlRow& r :
         c.select(QStringLiteral("SELECT id, comando, risposta, documento_id FROM rt_log WHERE "
                                 "id > ? AND chiusura_id IS NULL AND (comando GLOB '7101A*' OR "
                                 "comando GLOB '10780110101VOID *') ORDER BY id"),
                  {da})) {
        RtLog riga;
        riga.comando = r.value(QStringLiteral("comando")).toString();
        riga.risposta = r.value(QStringLiteral("risposta")).toString();
        const std::optional<luogo::AnnulloFatto> a = luogo::annulloFattoIn(riga);
        if (!a || visti.contains({a->chiusura, a->numero})) continue;
        visti.insert({a->chiusura, a->numero});
        // Held by a row: a void no record took yet (its record is this one or
        // a later one) of the receipt it was journalled under (the archive's)
        // or of a receipt of that closure and number.
        const QVariant documento = r.value(QStringLiteral("documento_id"));
        const qint64 suo =
            documento.isValid() && !isSqlNull(documento) ? documento.toLongLong() : 0;
        if (!c.select(QStringLiteral("SELECT 1 FROM documenti AS v INDEXED BY "
                                     "ix_documenti_senza_chiusura JOIN documenti AS o ON o.id = "
                                     "v.documento_rif_id WHERE v.stato_fiscale = 'STAMPATO' AND "
                                     "v.chiusura_id IS NULL AND v.tipo = 'ANNULLO' AND (o.id = ? "
                                     "OR (o.rt_numero_z = ? AND o.rt_numero_doc = ?)) LIMIT 1"),
                      {suo, a->chiusura, a->numero})
                 .isEmpty())
            continue;
        const qint64 id = r.value(QStringLiteral("id")).toLongLong();
        annulli << AnnulloDelGiornale{id, a->chiusura, a->numero, chiusuraVicina(c, id, true)};
    }
    return annulli;
}

QString scontrinoSenzaDocumento(const AnnulloDelGiornale& a) {
    return kScontrinoSenzaDocumento.arg(QStringLiteral("%1-%2")
                                            .arg(a.chiusura, 4, 10, QLatin1Char('0'))
                                            .arg(a.numero, 4, 10, QLatin1Char('0')));
}

// The printed documents stored with no closure that no close took yet.
const QString kSenzaChiusuraStampati = QStringLiteral(
    "SELECT d.id AS id FROM documenti AS d INDEXED BY ix_documenti_senza_chiusura "
    "WHERE d.stato_fiscale = 'STAMPATO' AND d.chiusura_id IS NULL AND d.rt_numero_z IS NULL "
    "AND d.tipo IN ('COMMERCIALE', 'FATTURA')");

// The journal rows of the documents whose closure no reading proved that no
// record names yet, however old: each read under its document.
QList<RtLog> nonAccertati(Conn& c, const TavolexDb& db) {
    const RtLogTable& l = db.rtLog();
    QList<RtLog> righe;
    for (const SqlRow& r : c.select(kSenzaLuogo))
        righe << l.select()
                     .where(l.documentoId.equals(r.value(QStringLiteral("id")).toLongLong()) &&
                            l.comando.equals(kChiusuraNonAccertata) && l.chiusuraId.isNull())
                     .get(c);
    std::sort(righe.begin(), righe.end(),
              [](const RtLog& a, const RtLog& b) { return a.id < b.id; });
    return righe;
}

}  // namespace

QString AnalisiRepo::nominaDocumento(Conn& c, qint64 documentoId) {
    const TavolexDb& db = _db;
    const Documenti& d = db.documenti();
    const std::optional<Documento> doc = d.select().where(d.id.equals(documentoId)).getOptional(c);
    if (!doc) return QStringLiteral("DOCUMENTO %1").arg(documentoId);
    std::optional<QString> conto;
    if (doc->comandaId) {
        const Comande& co = db.comande();
        const std::optional<Comanda> comanda =
            co.select().where(co.id.equals(*doc->comandaId)).getOptional(c);
        if (comanda && comanda->tavoloId) {
            const Tavoli& t = db.tavoli();
            if (const std::optional<Tavolo> tavolo =
                    t.select().where(t.id.equals(*comanda->tavoloId)).getOptional(c))
                conto = tavolo->descrizione;
        }
    }
    return documentoNominato(*doc, conto);
}

namespace {

// Each of those rows' documents, with the closures its row says it may lie in.
QList<SenzaChiusura> senzaChiusura(Conn& c, const QList<RtLog>& righe) {
    QList<SenzaChiusura> senza;
    for (const RtLog& r : righe) {
        if (!r.documentoId) continue;
        const QStringList tra = r.risposta.value_or(QString()).split(QLatin1Char(' '));
        senza << senzaChiusuraDi(c, *r.documentoId, tra.value(0).toLongLong(),
                                 tra.value(1).toLongLong());
    }
    return senza;
}

}  // namespace

QList<SenzaChiusura> AnalisiRepo::senzaDelRecord(Conn& c, qint64 chiusuraId) {
    const RtLogTable& l = _db.rtLog();
    QList<RtLog> righe =
        l.select()
            .where(l.chiusuraId.equals(chiusuraId) && l.comando.equals(kChiusuraNonAccertata))
            .get(c);
    std::sort(righe.begin(), righe.end(),
              [](const RtLog& a, const RtLog& b) { return a.id < b.id; });
    return senzaChiusura(c, righe);
}

SenzaChiusura senzaChiusuraDi(Conn& c, qint64 documentoId, qint64 da, qint64 a) {
    SenzaChiusura s{documentoId};
    s.da = da;
    s.a = a;
    const QList<SqlRow> doc = c.select(
        QStringLiteral("SELECT d.tipo AS tipo, d.rt_numero_doc AS numero, d.totale_cent AS "
                       "totale, COALESCE(d.rt_data_ora, d.emesso_il) AS emesso, "
                       "d.stato_fiscale AS stato, t.descrizione AS tavolo "
                       "FROM documenti d LEFT JOIN comande c ON c.id = d.comanda_id "
                       "LEFT JOIN tavoli t ON t.id = c.tavolo_id WHERE d.id = ?"),
        {documentoId});
    if (doc.isEmpty()) return s;
    const SqlRow& d = doc.first();
    s.fattura = d.value(QStringLiteral("tipo")).toString() == kFattura;
    s.annullato = d.value(QStringLiteral("stato")).toString() == kAnnullato;
    const QVariant numero = d.value(QStringLiteral("numero"));
    if (!isSqlNull(numero) && numero.isValid()) s.numero = numero.toLongLong();
    const QVariant tavolo = d.value(QStringLiteral("tavolo"));
    if (!isSqlNull(tavolo) && tavolo.isValid()) s.tavolo = tavolo.toString();
    s.totaleCent = d.value(QStringLiteral("totale")).toLongLong();
    s.quando = giornoEOra(d.value(QStringLiteral("emesso")).toString());
    return s;
}

QString rigaSenzaChiusura(const SenzaChiusura& s) {
    // Its closure is what no reading proves: the number alone.
    const QString riga =
        kSenzaChiusura + QStringLiteral(": ") +
        nominato(s.fattura, s.numero ? std::optional(QString::number(*s.numero)) : std::nullopt,
                 s.tavolo, s.totaleCent, s.quando, s.annullato);
    // No reading before it: nothing bounds it from below.
    if (s.da <= 0) return riga + QStringLiteral(", FINO ALLA CHIUSURA %1").arg(s.a);
    return riga + QStringLiteral(", TRA LE CHIUSURE %1 E %2").arg(s.da).arg(s.a);
}

StatoChiusura AnalisiRepo::_stato(Conn& c, const Presi& p) {
    StatoChiusura s;
    QVariantList valori;
    const SqlRow totali =
        c.select(presi(kTotaliAperti, p.ristretti, p.numeroZ, p.finoARiga, p.record, valori),
                 valori)
            .value(0);
    s.documenti = totali.value(QStringLiteral("documenti")).toLongLong();
    s.fatture = totali.value(QStringLiteral("fatture")).toLongLong();
    s.totaleCent = totali.value(QStringLiteral("totale")).toLongLong();
    s.coperti = totali.value(QStringLiteral("coperti")).toLongLong();
    s.annulliCent = totali.value(QStringLiteral("annulli")).toLongLong();
    s.senza = senzaChiusura(c, nonAccertati(c, _db));
    s.senzaChiusura = s.senza.size();

    const Documenti& d = _db.documenti();
    // A kept document, or one whose closing was sent and not proven, is no
    // document left out: the close settles it on the printer first.
    s.nonEmessi =
        d.select()
            .where(d.statoFiscale.isInCodes({Codici::daStampare, Codici::errore}) &&
                   d.rtDataOra.isNull() &&
                   (d.rtErrore.isNull() ||
                    !d.rtErrore.isIn(QList<QString>{kFatturaSostituita, kScontrinoSostituito})))
            .get(c)
            .size();

    // The open orders, with or without a table, through their partial index.
    s.contiAperti = c.select(QStringLiteral("SELECT COUNT(*) AS n FROM comande c "
                                            "WHERE c.stato IN ('APERTA', 'PRECONTO') AND EXISTS "
                                            "(SELECT 1 FROM comanda_righe r "
                                            "WHERE r.comanda_id = c.id)"))
                        .value(0)
                        .value(QStringLiteral("n"))
                        .toLongLong();

    // A reopened record stands for no Z: never the last close.
    for (const Chiusura& r : _ultimi(c)) {
        if (riaperta(r)) continue;
        s.ultima = r;
        break;
    }
    return s;
}

QString AnalisiRepo::_giornoChiusura(Conn& c, const QDateTime& ora) {
    const QString giorno = ContoRepo::giornataContabile(ora);
    // The records whose day begins with this one: from the day itself up to,
    // not including, the day with its last digit raised (the last character
    // is a digit), a range the unique index on the day serves.
    QString oltre = giorno;
    if (!oltre.isEmpty()) oltre.back() = QChar(oltre.back().unicode() + 1);
    const Chiusure& ch = _db.chiusure();
    const qsizetype gia =
        ch.select()
            .where(ch.dataContabile.greaterOrEqual(giorno) && ch.dataContabile.lessThan(oltre))
            .get(c)
            .size();
    if (gia == 0) return giorno;
    return giorno + QLatin1Char('#') + QString::number(gia + 1);
}

QString AnalisiRepo::_riepilogo(Conn& c, const StatoChiusura& stato, const Presi& p) {
    const auto leggi = [&](const QString& sql) {
        QVariantList valori;
        return c.select(presi(sql, p.ristretti, p.numeroZ, p.finoARiga, p.record, valori), valori);
    };
    QList<std::pair<qint64, qint64>> aliquote;
    for (const SqlRow& row : leggi(kIvaRighe)) aggiungiAliquota(aliquote, row);
    for (const SqlRow& row : leggi(kIvaCoperti)) aggiungiAliquota(aliquote, row);
    _togliSconti(c, aliquote, p);
    QStringList iva;
    for (const auto& [aliquota, lordo] : aliquote)
        iva << JsonObjectWriter()
                   .integer(QStringLiteral("aliquota_bp"), aliquota)
                   .integer(QStringLiteral("lordo_cent"), lordo)
                   .toString();

    QStringList pagamenti;
    for (const SqlRow& row : leggi(kPagamentiAperti))
        pagamenti << JsonObjectWriter()
                         .text(QStringLiteral("modalita"),
                               row.value(QStringLiteral("modalita")).toString())
                         .integer(QStringLiteral("cent"),
                                  row.value(QStringLiteral("cent")).toLongLong())
                         .toString();

    const auto lista = [](const QStringList& oggetti) {
        return QLatin1Char('[') + oggetti.join(QLatin1Char(',')) + QLatin1Char(']');
    };
    return JsonObjectWriter()
        .integer(QStringLiteral("documenti"), stato.documenti)
        .integer(QStringLiteral("fatture"), stato.fatture)
        .raw(QStringLiteral("iva"), lista(iva))
        .raw(QStringLiteral("pagamenti"), lista(pagamenti))
        .toString();
}

void AnalisiRepo::_togliSconti(Conn& c, QList<std::pair<qint64, qint64>>& aliquote,
                               const Presi& p) {
    const auto leggi = [&](const QString& sql) {
        QVariantList valori;
        return c.select(presi(sql, p.ristretti, p.numeroZ, p.finoARiga, p.record, valori), valori);
    };
    const QList<SqlRow> scontati = leggi(kScontati);
    if (scontati.isEmpty()) return;
    QHash<qint64, QList<LordoReparto>> voci;
    for (const SqlRow& row : leggi(kRigheScontate))
        voci[row.value(QStringLiteral("documento")).toLongLong()].append(
            {intero(row, QStringLiteral("aliquota"), 0), intero(row, QStringLiteral("reparto"), 1),
             row.value(QStringLiteral("lordo")).toLongLong()});

    for (const SqlRow& row : scontati) {
        QList<LordoReparto> documento =
            voci.value(row.value(QStringLiteral("documento")).toLongLong());
        const bool reso = row.value(QStringLiteral("tipo")).toString() == kReso;
        const qint64 reparto = intero(row, QStringLiteral("reparto_coperto"), 1);
        // The cover's department decides where the discount goes; a
        // return's cover is not in the summary.
        const qint64 coperto = row.value(QStringLiteral("coperto")).toLongLong();
        if (!reso && coperto > 0)
            documento.append(
                {intero(row, QStringLiteral("aliquota_coperto"), 0), reparto, coperto});
        const qint64 sconto = row.value(QStringLiteral("sconto")).toLongLong();
        for (const auto& [aliquota, quota] : scontoPerAliquota(documento, sconto, reparto))
            aggiungiAliquota(aliquote, aliquota, reso ? quota : -quota);
    }
}

qint64 AnalisiRepo::registraChiusura(Conn& c, std::optional<qint64> numeroZ,
                                     std::optional<qint64> totaleRtCent, bool suRisposta) {
    return c.transaction([&] {
        riapriSmentite(c);
        if (numeroZ) _registraPrimaDi(c, *numeroZ);
        // Its Z's row: the last one sent that no record holds, among the
        // journal's last rows, by key.
        const QVariant riga =
            c.select(QStringLiteral("SELECT MAX(id) AS id FROM rt_log WHERE id > "
                                    "(SELECT COALESCE(MAX(id), 0) FROM rt_log) - ? AND "
                                    "chiusura_id IS NULL AND documento_id IS NULL AND "
                                    "comando IN ") +
                         kComandiZ,
                     {kRigheZ})
                .value(0)
                .value(QStringLiteral("id"));
        const std::optional<qint64> rigaZ = riga.isValid() && !isSqlNull(riga)
                                                ? std::optional<qint64>(riga.toLongLong())
                                                : std::nullopt;
        std::optional<QString> nota;
        if (suRisposta && numeroZ && rigaZ) nota = kSuRisposta.arg(*rigaZ);
        if (!numeroZ) return _registra(c, {}, numeroZ, totaleRtCent, nota);
        // Only the documents of its closure: one printed after its Z (a
        // later closure stored, or journal rows of its own past the Z's)
        // waits for the record of the Z that closes it.
        const qint64 finoA =
            rigaZ ? *rigaZ
                  : c.select(QStringLiteral("SELECT COALESCE(MAX(id), 0) AS id FROM rt_log"))
                        .value(0)
                        .value(QStringLiteral("id"))
                        .toLongLong();
        return _registra(c, {true, numeroZ, finoA, std::nullopt, std::nullopt, true}, numeroZ,
                         totaleRtCent, nota);
    });
}

namespace {

// The number a record's line of that form carries (its "%1" first), none
// when no line has that form.
std::optional<qint64> numeroNellaRiga(const QString& righe, const QString& forma) {
    const QString inizio = forma.section(QStringLiteral("%1"), 0, 0);
    for (const QString& riga : righe.split(QLatin1Char('\n'))) {
        if (!riga.startsWith(inizio)) continue;
        bool ok = false;
        const qint64 n = riga.mid(inizio.size()).section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

bool haRiga(const std::optional<QString>& righe, const QString& forma) {
    if (!righe) return false;
    const QString inizio = forma.section(QStringLiteral("%1"), 0, 0);
    for (const QString& riga : righe->split(QLatin1Char('\n')))
        if (riga.startsWith(inizio)) return true;
    return false;
}

QString conRiga(const std::optional<QString>& righe, const QString& riga) {
    return righe && !righe->isEmpty() ? *righe + QLatin1Char('\n') + riga : riga;
}

}  // namespace

bool AnalisiRepo::riaperta(const Chiusura& record) {
    return haRiga(record.rtRisposta, kRiaperta);
}

bool AnalisiRepo::passata(const Chiusura& record) {
    return haRiga(record.rtRisposta, kPassataA);
}

std::optional<Riapertura> AnalisiRepo::riapertura(const Chiusura& record) {
    if (!riaperta(record)) return std::nullopt;
    Riapertura r;
    const QString laZ = QStringLiteral(": LA Z ");
    const QString prima = kPrimaDellaRiapertura.section(QStringLiteral("%1"), 0, 0);
    for (const QString& riga : record.rtRisposta->split(QLatin1Char('\n'))) {
        if (riga.startsWith(kRiaperta.section(QStringLiteral("%1"), 0, 0))) {
            bool ok = false;
            const qint64 z = riga.section(laZ, 1).section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
            if (ok) r.numeroZ = z;
        } else if (riga.startsWith(prima)) {
            // "%1 DOCUMENTI, %2 €": the count, then the amount as euro() wrote it.
            const QString resto = riga.mid(prima.size());
            bool ok = false;
            const qint64 n = resto.section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
            const std::optional<qint64> cent =
                centDa(resto.section(QStringLiteral(", "), 1).section(QLatin1Char(' '), 0, 0));
            if (ok && cent) {
                r.documenti = n;
                r.totaleCent = cent;
            }
        }
    }
    return r;
}

QList<Chiusura> AnalisiRepo::_ultimi(Conn& c) {
    const Chiusure& ch = _db.chiusure();
    const qint64 ultimo = c.select(QStringLiteral("SELECT MAX(id) AS id FROM chiusure"))
                              .value(0)
                              .value(QStringLiteral("id"))
                              .toLongLong();
    return ch.select()
        .where(ch.id.greaterThan(ultimo - kRecordGuardati))
        .orderBy({ch.id.desc()})
        .get(c);
}

void AnalisiRepo::riapriSmentite(Conn& c) {
    const Chiusure& ch = _db.chiusure();
    for (const Chiusura& r : _ultimi(c)) {
        if (!r.rtNumeroZ || !r.rtRisposta || haRiga(r.rtRisposta, kProvataDopo) || riaperta(r))
            continue;
        const std::optional<qint64> rigaZ = numeroNellaRiga(*r.rtRisposta, kSuRisposta);
        if (!rigaZ) continue;
        // The first reading of the closure counter since its Z that gives
        // one: the printer's own word on it.
        const QList<SqlRow> letture =
            c.select(QStringLiteral("SELECT comando, risposta FROM rt_log WHERE id > ? AND "
                                    "comando IN ('1104', '20502700') ORDER BY id LIMIT 32"),
                     {*rigaZ});
        std::optional<qint64> aperta;
        for (const SqlRow& l : letture)
            if ((aperta = registro::chiusuraAperta(l.value(QStringLiteral("comando")).toString(),
                                                   l.value(QStringLiteral("risposta")).toString())))
                break;
        if (!aperta) continue;
        const QString ora = adessoIso(*_clock);
        if (*aperta > *r.rtNumeroZ) {
            ch.updateWhere(c, ChiusureCompanion{.rtRisposta = conRiga(r.rtRisposta, kProvataDopo.arg(ora))},
                           ch.id.equals(r.id));
            continue;
        }
        // Never made: the record stands for no Z, and its documents wait for
        // the record of the Z that closes them.
        c.execute(QStringLiteral("UPDATE documenti SET chiusura_id = NULL WHERE chiusura_id = ?"),
                  {r.id});
        c.reportWrite(QStringLiteral("documenti"), WriteKind::Update);
        const Presi suoi{false, std::nullopt, std::nullopt, std::nullopt, r.id};
        const StatoChiusura stato = _stato(c, suoi);
        ch.updateWhere(
            c,
            ChiusureCompanion{
                .rtNumeroZ = std::nullopt,
                .totaleAppCent = stato.totaleCent,
                .totaleRtCent = std::nullopt,
                .numDocumenti = stato.documenti,
                .coperti = stato.coperti,
                .riepilogoJson = _riepilogo(c, stato, suoi),
                .rtRisposta =
                    conRiga(conRiga(r.rtRisposta, kRiaperta.arg(ora).arg(*r.rtNumeroZ)),
                            kPrimaDellaRiapertura.arg(r.numDocumenti).arg(euro(r.totaleAppCent)))},
            ch.id.equals(r.id));
    }
}

QList<Chiusura> AnalisiRepo::_riaperteInAttesa(Conn& c) {
    QList<Chiusura> attesa;
    for (const Chiusura& r : _ultimi(c))
        if (riaperta(r) && !haRiga(r.rtRisposta, kPassataA)) attesa << r;
    return attesa;
}

void AnalisiRepo::_registraPrimaDi(Conn& c, qint64 numeroZ) {
    // The closures between the last record's and this one were made at the
    // printer's keys, unseen before (the printer did not answer then): each
    // gets its own record first, an empty one too, never merged into this
    // one. With no record yet, the first closure the program's documents
    // store is where its count begins.
    const std::optional<qint64> dopo = ultimaContata(c);
    for (qint64 z = dopo.value_or(numeroZ - 1) + 1; z < numeroZ; ++z)
        _registra(c, {true, z, std::nullopt, std::nullopt, std::nullopt}, z, std::nullopt,
                  kCifreProgramma);
}

StatoChiusura AnalisiRepo::statoAllaChiusura(Conn& c, std::optional<qint64> aperta) {
    StatoChiusura s = _stato(c, {});
    const std::optional<qint64> dopo = ultimaContata(c);
    // As the close records them: each closure past the last counted one
    // and before its own takes the documents stored with it or before.
    if (!aperta || !dopo || *dopo + 1 >= *aperta) return s;
    const StatoChiusura prima = _stato(c, {true, *aperta - 1, std::nullopt, std::nullopt, {}});
    s.documenti -= prima.documenti;
    s.fatture -= prima.fatture;
    s.totaleCent -= prima.totaleCent;
    s.coperti -= prima.coperti;
    s.annulliCent -= prima.annulliCent;
    return s;
}

std::optional<qint64> AnalisiRepo::ultimaContata(Conn& c) {
    const Chiusure& ch = _db.chiusure();
    const QList<Chiusura> ultima = ch.select().orderBy({ch.id.desc()}).limit(1).get(c);
    if (!ultima.isEmpty()) {
        if (!riaperta(ultima.first())) return ultima.first().rtNumeroZ;
        for (const Chiusura& r : _ultimi(c))
            if (!riaperta(r)) return r.rtNumeroZ;
    }
    // No record: the count begins at the first closure the program's own
    // readings show it printing or voiding in (a receipt voided since, or a
    // body a recovery closed and voided, stores none), else the first a
    // printed document stores (every one is still open).
    std::optional<qint64> prima = primaLetta(c);
    // A receipt voided since stores its closure too, its void's reference.
    const SqlRow stampate =
        c.select(QStringLiteral("SELECT MIN(d.rt_numero_z) AS z, MIN(r.rt_numero_z) AS annullata "
                                "FROM ") +
                 kDocumentiAperti +
                 QStringLiteral("LEFT JOIN documenti r ON r.id = d.documento_rif_id AND "
                                "d.tipo = 'ANNULLO' WHERE ") +
                 kAperti)
            .value(0);
    for (const QString& colonna : {QStringLiteral("z"), QStringLiteral("annullata")}) {
        const QVariant z = stampate.value(colonna);
        if (z.isValid() && !isSqlNull(z) && (!prima || z.toLongLong() < *prima))
            prima = z.toLongLong();
    }
    // A printed document no reading placed yet: the last closure it may lie
    // in, as far as the rows around it tell (a Z at the keys before it would
    // otherwise be taken for one made after the program's first print).
    for (const SqlRow& r : c.select(kSenzaChiusuraStampati)) {
        const luogo::Luogo dove =
            luogo::diDocumento(c, _db, r.value(QStringLiteral("id")).toLongLong());
        if (dove.a && (!prima || *dove.a < *prima)) prima = dove.a;
    }
    if (!prima) return std::nullopt;
    return *prima - 1;
}

namespace {

// The first closure rows of the program (oldest first) show it acting in: a
// void the printer carried out (or its check found made already) names the
// closure of the receipt it voids; one carried out lies in the closure read
// last before it. A void at the keys of a receipt named by the row of its
// closing: the closure `diRiga` gives that closing.
std::optional<qint64> primaDegliAtti(const QList<SqlRow>& righe,
                                     const std::function<std::optional<qint64>(qint64)>& diRiga) {
    std::optional<qint64> prima;
    const auto almeno = [&prima](qint64 z) {
        if (!prima || z < *prima) prima = z;
    };
    std::optional<qint64> letta;
    for (const SqlRow& r : righe) {
        RtLog riga;
        riga.comando = r.value(QStringLiteral("comando")).toString();
        riga.risposta = r.value(QStringLiteral("risposta")).toString();
        if (const std::optional<qint64> aperta =
                registro::chiusuraAperta(riga.comando, *riga.risposta)) {
            letta = aperta;
            continue;
        }
        std::optional<luogo::Annullata> annullata = luogo::annullataIn(riga);
        // A void the printer made names its receipt's closure, and lies in
        // that one or a later one: a closure read before it in these rows
        // alone may be older than a Z since, which another sale's rows read.
        const bool nominata = annullata.has_value();
        const QString perRiga = registro::kAnnullatoAMano + QStringLiteral(" R");
        if (!annullata && riga.comando.startsWith(perRiga)) {
            bool numero = false;
            const qint64 chiusa = riga.comando.mid(perRiga.size()).toLongLong(&numero);
            if (const std::optional<qint64> z = numero ? diRiga(chiusa) : std::nullopt)
                annullata = luogo::Annullata{*z, false};
        }
        if (!annullata) continue;
        almeno(annullata->chiusura);
        if (letta && !annullata->verifica && !nominata) almeno(*letta);
    }
    return prima;
}

// Whether the first state read after the closing at `riga`, with nothing but
// readings and notes between, found no receipt open: that closing closed its
// body, whatever reading came between. By key from that row.
bool nessunoApertoDopo(Conn& c, const RtLogTable& l, qint64 riga) {
    const QList<RtLog> righe =
        l.select().where(l.id.greaterThan(riga - 1)).orderBy({l.id.asc()}).limit(33).get(c);
    return !righe.isEmpty() && righe.first().id == riga &&
           registro::statoDopo(righe, 0) == std::optional<qint64>(0);
}

}  // namespace

std::optional<qint64> AnalisiRepo::primaLetta(Conn& c) {
    // The program's documents from the first, a page at a time by key, each
    // one's own rows through its index: the lowest act of the first page
    // that has one (a body a recovery closed and voided leaves no printed
    // document). An attempt that printed nothing shows no act of the
    // program. Documents with no act on the printer come first only in a
    // history that never used one: past a few pages, the stored closures
    // tell. The rows no document holds (a start's recovery, a discarded
    // attempt's) from the first too, through the same index.
    constexpr qint64 kPagina = 32;
    constexpr int kPagine = 8;
    constexpr qint64 kRighe = 512;
    const auto righe = [&c](const QString& dove, const QVariantList& valori) {
        return c.select(QStringLiteral("SELECT comando, risposta FROM rt_log WHERE ") + dove +
                            QStringLiteral(" ORDER BY id LIMIT ") + QString::number(kRighe),
                        valori);
    };
    // The closure a closing at `riga` lies in at the earliest: the one read
    // last before it with no Z of the program between (the body was opened
    // there), else the one open at the first closure reading that answered
    // after it (the receipt's number then unread, a Z at the keys before
    // that reading would hide its closure), or the one before that when the
    // count read beside it shows that closure still empty. By key from that
    // row; read only while no record exists: the history is still short.
    const auto diRiga = [&c, this](qint64 riga) -> std::optional<qint64> {
        if (const std::optional<qint64> prima = chiusuraVicina(c, riga, false)) return prima;
        qint64 dopo = riga;
        for (;;) {
            const QList<SqlRow> lette = c.select(
                QStringLiteral("SELECT id, comando, risposta FROM rt_log WHERE id > ? AND "
                               "comando IN (?, ?) ORDER BY id LIMIT 1"),
                {dopo, comandi_custom::kContatori, registro::epson::kZ});
            if (lette.isEmpty()) return std::nullopt;
            const SqlRow& r = lette.first();
            dopo = r.value(QStringLiteral("id")).toLongLong();
            const std::optional<qint64> aperta =
                registro::chiusuraAperta(r.value(QStringLiteral("comando")).toString(),
                                         r.value(QStringLiteral("risposta")).toString());
            if (!aperta) continue;
            // Only a body the printer showed closed before that reading (its
            // closing answered, or no receipt open at a state read in
            // between) may lie before it: else the named closing may not be
            // the one that numbered it.
            const QList<SqlRow> stati = c.select(
                QStringLiteral("SELECT comando, risposta FROM rt_log WHERE id >= ? AND id < ? "
                               "AND comando IN (?, ?) ORDER BY id LIMIT 8"),
                {riga, dopo, comandi_custom::kStato, comandi_custom::kChiudi});
            const bool chiuso = std::any_of(stati.cbegin(), stati.cend(), [](const SqlRow& r) {
                const QString comando = r.value(QStringLiteral("comando")).toString();
                const QString risposta = r.value(QStringLiteral("risposta")).toString().trimmed();
                if (comando == comandi_custom::kChiudi) return risposta == comandi_custom::kChiudi;
                return numeroDaCifre(risposta) == std::optional<qint64>(0);
            });
            if (!chiuso && !nessunoApertoDopo(c, _db.rtLog(), riga)) return aperta;
            // The closing and that reading with the exchange beside it, as
            // the rule of where a document lies reads them.
            const RtLogTable& l = _db.rtLog();
            const QList<RtLog> righe =
                l.select()
                    .where(l.id.equals(riga) ||
                           (l.id.greaterThan(std::max(riga, dopo - 2)) && l.id.lessThan(dopo + 2)))
                    .orderBy({l.id.asc()})
                    .get(c);
            const luogo::Luogo dove = luogo::dove(luogo::fatti(righe, {}));
            return dove.a && *dove.a <= *aperta ? dove.a : aperta;
        }
    };
    std::optional<qint64> prima =
        primaDegliAtti(righe(QStringLiteral("documento_id IS NULL"), {}), diRiga);
    const auto conPrima = [&prima](std::optional<qint64> z) {
        if (z && (!prima || *z < *prima)) return z;
        return prima;
    };
    qint64 dopo = 0;
    for (int pagina = 0; pagina < kPagine; ++pagina) {
        const QList<SqlRow> documenti =
            c.select(QStringLiteral("SELECT id FROM documenti WHERE id > ? ORDER BY id LIMIT ?"),
                     {dopo, kPagina});
        if (documenti.isEmpty()) return prima;
        std::optional<qint64> suoi;
        for (const SqlRow& d : documenti) {
            dopo = d.value(QStringLiteral("id")).toLongLong();
            const std::optional<qint64> z =
                primaDegliAtti(righe(QStringLiteral("documento_id = ?"), {dopo}), diRiga);
            if (z && (!suoi || *z < *suoi)) suoi = z;
        }
        if (suoi) return conPrima(suoi);
    }
    return prima;
}

std::optional<qint64> AnalisiRepo::prendiNelSuoRecord(Conn& c, qint64 documentoId) {
    return c.transaction([&]() -> std::optional<qint64> {
        const Documenti& d = _db.documenti();
        const std::optional<Documento> doc =
            d.select().where(d.id.equals(documentoId)).getOptional(c);
        if (!doc || doc->statoFiscale != kStampato || doc->chiusuraId || !doc->rtNumeroZ)
            return std::nullopt;
        // A record its reading shows written on a wrong word takes nothing.
        riapriSmentite(c);
        // Among the last records, read by key: the newest of its closure,
        // when none after it has a lower one (the printer's count never
        // restarted since).
        const Chiusure& ch = _db.chiusure();
        std::optional<Chiusura> record;
        const qint64 ultimo = c.select(QStringLiteral("SELECT MAX(id) AS id FROM chiusure"))
                                  .value(0)
                                  .value(QStringLiteral("id"))
                                  .toLongLong();
        const QList<Chiusura> ultimi = ch.select()
                                           .where(ch.id.greaterThan(ultimo - kRecordGuardati))
                                           .orderBy({ch.id.desc()})
                                           .get(c);
        for (const Chiusura& r : ultimi) {
            if (r.rtNumeroZ == doc->rtNumeroZ) {
                record = r;
                break;
            }
            if (r.rtNumeroZ && *r.rtNumeroZ < *doc->rtNumeroZ) break;
        }
        if (!record) return std::nullopt;

        d.updateWhere(c, DocumentiCompanion{.chiusuraId = record->id}, d.id.equals(documentoId));
        const Presi suoi{false, std::nullopt, std::nullopt, std::nullopt, record->id};
        const StatoChiusura stato = _stato(c, suoi);
        const QString riga =
            kAggiuntoDopo.arg(nominaDocumento(c, documentoId)).arg(adessoIso(*_clock));
        ch.updateWhere(
            c,
            ChiusureCompanion{.totaleAppCent = stato.totaleCent,
                              .numDocumenti = stato.documenti,
                              .coperti = stato.coperti,
                              .riepilogoJson = _riepilogo(c, stato, suoi),
                              .rtRisposta = record->rtRisposta
                                                ? *record->rtRisposta + QLatin1Char('\n') + riga
                                                : riga},
            ch.id.equals(record->id));
        return record->id;
    });
}

std::optional<qint64> AnalisiRepo::registraChiusuraPersa(Conn& c, std::optional<qint64> numeroZ,
                                                         std::optional<qint64> totaleRtCent,
                                                         qint64 rigaZ,
                                                         std::optional<qint64> seguente,
                                                         bool suRisposta) {
    return c.transaction([&]() -> std::optional<qint64> {
        riapriSmentite(c);
        const Chiusure& ch = _db.chiusure();
        const QList<Chiusura> ultime = ch.select().orderBy({ch.id.desc()}).limit(8).get(c);
        if (rigaZ == 0) {
            // Made at the printer's keys: only past the last record's
            // closure, counted from a record that has one, or with no record
            // yet. Closures are recorded in order, so one at or below it has
            // its record.
            if (!numeroZ || (!ultime.isEmpty() &&
                             (!ultime.first().rtNumeroZ || *ultime.first().rtNumeroZ >= *numeroZ)))
                return std::nullopt;
            const std::optional<qint64> finoA =
                seguente ? std::optional<qint64>(*seguente - 1) : std::nullopt;
            return _registra(c, {true, numeroZ, finoA, std::nullopt, std::nullopt}, numeroZ,
                             std::nullopt, kCifreProgramma);
        }
        // Recorded already: by its Z row, or under its closure.
        const RtLogTable& l = _db.rtLog();
        const std::optional<RtLog> riga = l.select().where(l.id.equals(rigaZ)).getOptional(c);
        if (riga && riga->chiusuraId) return std::nullopt;
        if (numeroZ) {
            for (const Chiusura& r : ultime)
                if (r.rtNumeroZ == numeroZ) return std::nullopt;
            _registraPrimaDi(c, *numeroZ);
        }
        const QString cifre = totaleRtCent ? kCifreStampante : kCifreProgramma;
        return _registra(c, {true, numeroZ, rigaZ, rigaZ, std::nullopt}, numeroZ, totaleRtCent,
                         suRisposta && numeroZ ? conRiga(cifre, kSuRisposta.arg(rigaZ)) : cifre);
    });
}

qint64 AnalisiRepo::_registra(Conn& c, const Presi& p, std::optional<qint64> numeroZ,
                              std::optional<qint64> totaleRtCent, std::optional<QString> nota) {
    return c.transaction([&] {
        const QDateTime ora = _clock->now();
        const QString giorno = _giornoChiusura(c, ora);
        const StatoChiusura stato = _stato(c, p);
        const QString riepilogo = _riepilogo(c, stato, p);
        // The documents whose closure no reading proved since the last
        // record: told on this one, once.
        const QList<RtLog> senza = nonAccertati(c, _db);
        QStringList righe;
        if (nota) righe << *nota;
        const QList<Chiusura> riaperte = _riaperteInAttesa(c);
        for (const Chiusura& r : riaperte) righe << kDaRiaperta.arg(r.dataContabile);
        for (const SenzaChiusura& s : senzaChiusura(c, senza)) righe << rigaSenzaChiusura(s);
        // The voids of receipts an earlier closure holds: named on both.
        QVariantList suoi;
        for (const SqlRow& a : c.select(
                 presi(kAnnullatiPrima, p.ristretti, p.numeroZ, p.finoARiga, std::nullopt, suoi),
                 suoi))
            righe << kAnnulloDi.arg(nominaDocumento(c, a.value(QStringLiteral("rif")).toLongLong()))
                         .arg(a.value(QStringLiteral("z")).toLongLong());
        // The same for a receipt only the journal holds: printed in this
        // closure and voided in a later one, or voided in this one (where an
        // unread closure of its void is the close's own) and printed before;
        // the record of its own closure, written before, named too.
        QList<qint64> annulliNominati;
        QList<std::pair<qint64, QString>> alSuoRecord;
        if (numeroZ) {
            for (const AnnulloDelGiornale& a : annulliDelGiornale(c)) {
                const QString nome = scontrinoSenzaDocumento(a);
                if (a.chiusura == *numeroZ && a.annullatoIn && *a.annullatoIn > *numeroZ) {
                    righe << kAnnullatoDopo.arg(nome).arg(*a.annullatoIn);
                } else if (a.chiusura < *numeroZ &&
                           (a.annullatoIn == numeroZ || (!a.annullatoIn && p.propria))) {
                    righe << kAnnulloDi.arg(nome).arg(a.chiusura);
                    annulliNominati << a.riga;
                    alSuoRecord.append({a.chiusura, kAnnullatoDopo.arg(nome).arg(*numeroZ)});
                }
            }
        }
        if (!righe.isEmpty()) nota = righe.join(QLatin1Char('\n'));

        const qint64 id = _db.chiusure().insert(
            c, ChiusureCompanion::insert(
                   nuovoUuid(), giorno, adessoIso(ora), QStringLiteral("OK"),
                   stato.totaleCent, stato.documenti, stato.coperti, riepilogo,
                   {.rtNumeroZ = numeroZ, .totaleRtCent = totaleRtCent, .rtRisposta = nota}));

        // Voids are linked too, though no total counts them. SQL text, to
        // name the index: the write is reported for the watches.
        QVariantList valori{id};
        c.execute(
            presi(QStringLiteral("UPDATE ") + kDocumentiAperti +
                      QStringLiteral("SET chiusura_id = ? WHERE ") + kAperti +
                      QStringLiteral("AND d.tipo IN ('COMMERCIALE', 'FATTURA', 'RESO', 'ANNULLO')"),
                  p.ristretti, p.numeroZ, p.finoARiga, std::nullopt, valori),
            valori);
        c.reportWrite(QStringLiteral("documenti"), WriteKind::Update);
        // The Z rows of the journal this record holds, so the next start
        // knows which Z sent no record holds: its own, or the close's (every
        // one sent since, read through the journal's last rows by key); a Z
        // made at the printer's keys has none.
        if (p.rigaZ) {
            c.execute(QStringLiteral("UPDATE rt_log SET chiusura_id = ? WHERE id = ?"),
                      {id, *p.rigaZ});
        } else if (!p.ristretti || p.propria) {
            c.execute(QStringLiteral("UPDATE rt_log SET chiusura_id = ? WHERE id > "
                                     "(SELECT COALESCE(MAX(id), 0) FROM rt_log) - ? AND "
                                     "chiusura_id IS NULL AND documento_id IS NULL AND "
                                     "comando IN ") +
                          kComandiZ,
                      {id, kRigheZ});
        }
        for (const Chiusura& r : riaperte)
            _db.chiusure().updateWhere(
                c, ChiusureCompanion{.rtRisposta = conRiga(r.rtRisposta, kPassataA.arg(giorno))},
                _db.chiusure().id.equals(r.id));
        for (const RtLog& r : senza)
            c.execute(QStringLiteral("UPDATE rt_log SET chiusura_id = ? WHERE id = ?"), {id, r.id});
        for (const qint64 riga : annulliNominati)
            c.execute(QStringLiteral("UPDATE rt_log SET chiusura_id = ? WHERE id = ?"), {id, riga});
        c.reportWrite(QStringLiteral("rt_log"), WriteKind::Update);
        for (const auto& [chiusura, riga] : alSuoRecord)
            for (const Chiusura& r : _ultimi(c)) {
                if (r.rtNumeroZ != chiusura || riaperta(r)) continue;
                if (!r.rtRisposta.value_or(QString()).split(QLatin1Char('\n')).contains(riga))
                    _db.chiusure().updateWhere(
                        c, ChiusureCompanion{.rtRisposta = conRiga(r.rtRisposta, riga)},
                        _db.chiusure().id.equals(r.id));
                break;
            }
        return id;
    });
}

void AnalisiRepo::segnaBackup(Conn& c, qint64 chiusuraId) {
    const Chiusure& ch = _db.chiusure();
    ch.updateWhere(c, ChiusureCompanion{.backupIl = adessoIso(*_clock)}, ch.id.equals(chiusuraId));
}

QString AnalisiRepo::backup(Conn& c, const QString& cartella) {
    const QDateTime ora = _clock->now();
    if (cartella.isEmpty() || !QDir().mkpath(cartella))
        throw Rifiuto(QStringLiteral("non riesco a creare la cartella ") + nativo(cartella) +
                      QLatin1Char('.'));

    const QString nome = QStringLiteral("tavolex_zelto_%1%2%3_%4%5%6")
                             .arg(ora.date().year())
                             .arg(ora.date().month(), 2, 10, QLatin1Char('0'))
                             .arg(ora.date().day(), 2, 10, QLatin1Char('0'))
                             .arg(ora.time().hour(), 2, 10, QLatin1Char('0'))
                             .arg(ora.time().minute(), 2, 10, QLatin1Char('0'))
                             .arg(ora.time().second(), 2, 10, QLatin1Char('0')) +
                         kEstensione;
    const QString file = QDir(cartella).filePath(nome);
    const QString parziale = file + kParziale;

    // VACUUM INTO wants a target that does not exist; a copy left half made
    // by an earlier failure goes first.
    QFile::remove(parziale);
    try {
        c.vacuumInto(nativo(parziale));
    } catch (const DbError& e) {
        QFile::remove(parziale);
        throw Rifiuto(QStringLiteral("non riesco a scrivere la copia in ") + nativo(cartella) +
                      QStringLiteral(" (") + e.message() + QStringLiteral(")."));
    }
    // A copy of the same second is replaced only by a complete one.
    if ((QFileInfo::exists(file) && !QFile::remove(file)) || !QFile::rename(parziale, file)) {
        QFile::remove(parziale);
        throw Rifiuto(QStringLiteral("non riesco a sostituire la copia ") + nativo(file) +
                      QLatin1Char('.'));
    }
    _ruota(cartella);
    return file;
}

void AnalisiRepo::_ruota(const QString& cartella) {
    QStringList copie;
    const QFileInfoList voci = QDir(cartella).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& voce : voci)
        if (voce.filePath().endsWith(kEstensione)) copie << voce.filePath();
    // The dated names sort as their times: the newest first.
    std::sort(copie.begin(), copie.end(), std::greater<>());
    for (qsizetype i = kCopieTenute; i < copie.size(); ++i) {
        if (!QFile::remove(copie.at(i)))
            throw Rifiuto(QStringLiteral("non riesco a eliminare la copia vecchia ") +
                          nativo(copie.at(i)) + QLatin1Char('.'));
    }
}

}  // namespace tavolex
