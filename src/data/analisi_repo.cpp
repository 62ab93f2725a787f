#include "data/analisi_repo.h"

#include <QHash>
#include <algorithm>
#include <cstdlib>

#include "data/conto_repo.h"

namespace tavolex {

namespace {

const QSet<QString> kTabelleAnalisi = {QStringLiteral("documenti"),
                                       QStringLiteral("documento_righe"),
                                       QStringLiteral("documento_pagamenti")};

const QString kMesi[] = {QStringLiteral("gen"), QStringLiteral("feb"), QStringLiteral("mar"),
                         QStringLiteral("apr"), QStringLiteral("mag"), QStringLiteral("giu"),
                         QStringLiteral("lug"), QStringLiteral("ago"), QStringLiteral("set"),
                         QStringLiteral("ott"), QStringLiteral("nov"), QStringLiteral("dic")};

// The documents that count for takings (as the view v_documenti_validi has
// them) within a period: two parameters, first and last business day. The
// views themselves cannot be bounded that way: the planner walks every printed
// document through the state index before it looks at the day, so the state
// is kept off the index ("+") and the period picks the rows.
const QString kValidi = QStringLiteral(
    "WITH v AS (SELECT d.*, CASE WHEN d.tipo = 'RESO' THEN -1 ELSE 1 END AS segno "
    "FROM documenti d WHERE d.data_contabile BETWEEN ? AND ? "
    "AND +d.stato_fiscale = 'STAMPATO' AND d.tipo IN ('COMMERCIALE', 'FATTURA', 'RESO')) ");

// Takings by business day and hour of issue, the base of the totals, the
// covers by service and the trend.
const QString kPerOra = QStringLiteral(
    "SELECT data_contabile, CAST(strftime('%H', emesso_il) AS INTEGER) AS ora, "
    "SUM(segno * totale_cent) AS incasso, SUM(segno * totale_coperto_cent) AS incasso_coperti, "
    "SUM(CASE WHEN segno = 1 THEN 1 ELSE 0 END) AS documenti, "
    "SUM(CASE WHEN tipo = 'FATTURA' THEN 1 ELSE 0 END) AS fatture, "
    "SUM(segno * coperti) AS coperti "
    "FROM v GROUP BY data_contabile, ora ORDER BY data_contabile, ora");

// What was sold, by item, description and way of sale, with whether the item
// has a wine card: the base of the wines and the best sellers.
const QString kVenduto = QStringLiteral(
    "SELECT r.prodotto_id AS prodotto, r.descrizione AS descrizione, r.calice AS calice, "
    "EXISTS (SELECT 1 FROM vini w WHERE w.prodotto_id = r.prodotto_id) AS vino, "
    "SUM(v.segno * r.quantita) AS quantita, SUM(v.segno * r.importo_cent) AS importo "
    "FROM v JOIN documento_righe r ON r.documento_id = v.id "
    "GROUP BY r.prodotto_id, r.descrizione, r.calice");

const QString kPagamenti = QStringLiteral(
    "SELECT m.descrizione AS modalita, SUM(v.segno * (p.importo_cent - p.resto_cent)) AS cent "
    "FROM v JOIN documento_pagamenti p ON p.documento_id = v.id "
    "JOIN modalita_pagamento m ON m.id = p.modalita_id "
    "GROUP BY m.descrizione ORDER BY cent DESC");

bool pranzo(const QVariant& ora) {
    if (isSqlNull(ora)) return false;
    const qint64 h = ora.toLongLong();
    return h >= 5 && h <= 15;
}

QString etichettaMese(const QString& mese) {
    const int n = mese.mid(5, 2).toInt();
    return n >= 1 && n <= 12 ? kMesi[n - 1] : mese;
}

// Adds cents under a label, keeping the labels in their first order.
void somma(QList<std::pair<QString, qint64>>& voci, const QString& etichetta, qint64 cent) {
    if (!voci.isEmpty() && voci.last().first == etichetta) {
        voci.last().second += cent;
        return;
    }
    voci.append({etichetta, cent});
}

}  // namespace

qint64 Analisi::medioCopertoCent() const {
    if (coperti <= 0) return 0;
    // Half away from zero, in integers.
    const qint64 q = (2 * std::llabs(incassoCent) + coperti) / (2 * coperti);
    return incassoCent < 0 ? -q : q;
}

AnalisiRepo::AnalisiRepo(TavolexDb& db, std::shared_ptr<Clock> clock)
    : _db(db), _clock(std::move(clock)) {}

std::pair<QString, QString> AnalisiRepo::intervallo(Periodo periodo, const QDateTime& ora) {
    const QDate oggi = businessDate(ora);
    if (!oggi.isValid()) return {};
    QDate primo = oggi;
    switch (periodo) {
        case Periodo::oggi:
            break;
        case Periodo::settimana:
            // Calendar days: a week with a 23- or 25-hour day still has seven.
            primo = oggi.addDays(-6);
            break;
        case Periodo::mese:
            primo = QDate(oggi.year(), oggi.month(), 1);
            break;
        case Periodo::anno:
            primo = QDate(oggi.year(), 1, 1);
            break;
    }
    // Midday of a date is always its own business day.
    const auto testo = [](const QDate& giorno) {
        return ContoRepo::giornataContabile(QDateTime(giorno, QTime(12, 0)));
    };
    return {testo(primo), testo(oggi)};
}

// ---- Jobs and watches ----

QFuture<Analisi> AnalisiRepo::analisi(Periodo periodo) {
    return _db.run([this, periodo](Conn& c) { return analisi(c, periodo); });
}

WatchHandle* AnalisiRepo::analisiLive(QObject* owner, Periodo periodo, OnResult<Analisi> onResult,
                                      OnError onError) {
    return _db.watch<Analisi>(
        owner, kTabelleAnalisi, [this, periodo](Conn& c) { return analisi(c, periodo); },
        std::move(onResult), std::move(onError));
}

// ---- Inside a running job ----

Analisi AnalisiRepo::analisi(Conn& c, Periodo periodo) {
    const auto [primo, ultimo] = intervallo(periodo, _clock->now());
    const QVariantList periodoSql = {primo, ultimo};
    Analisi a;

    for (const SqlRow& row : c.select(kValidi + kPerOra, periodoSql)) {
        const QString giorno = row.value(QStringLiteral("data_contabile")).toString();
        const QVariant ora = row.value(QStringLiteral("ora"));
        const qint64 incasso = row.value(QStringLiteral("incasso")).toLongLong();
        const qint64 coperti = row.value(QStringLiteral("coperti")).toLongLong();
        a.incassoCent += incasso;
        a.incassoCopertiCent += row.value(QStringLiteral("incasso_coperti")).toLongLong();
        a.documenti += row.value(QStringLiteral("documenti")).toLongLong();
        a.fatture += row.value(QStringLiteral("fatture")).toLongLong();
        a.coperti += coperti;
        (pranzo(ora) ? a.copertiPranzo : a.copertiCena) += coperti;

        // Rows come by day, then hour: the entries of one label are adjacent.
        switch (periodo) {
            case Periodo::oggi:
                // One business day: the hours after midnight are numerically first.
                somma(a.andamento, QString::number(ora.toLongLong()) + QStringLiteral(":00"),
                      incasso);
                break;
            case Periodo::settimana:
            case Periodo::mese:
                somma(a.andamento, giorno.mid(8, 2) + QLatin1Char('/') + giorno.mid(5, 2), incasso);
                break;
            case Periodo::anno:
                somma(a.andamento, etichettaMese(giorno.left(7)), incasso);
                break;
        }
    }

    // Best sellers by item and description: the two ways of sale of a wine are one entry.
    QList<std::tuple<QString, double, qint64>> venduti;
    QHash<std::pair<qint64, QString>, qsizetype> posizione;
    for (const SqlRow& row : c.select(kValidi + kVenduto, periodoSql)) {
        const double quantita = row.value(QStringLiteral("quantita")).toDouble();
        const qint64 importo = row.value(QStringLiteral("importo")).toLongLong();
        if (row.value(QStringLiteral("vino")).toLongLong() == 1) {
            const qint64 calice = row.value(QStringLiteral("calice")).toLongLong();
            if (calice == 0) a.bottiglie += quantita;
            if (calice == 1) a.calici += quantita;
        }
        const QVariant prodotto = row.value(QStringLiteral("prodotto"));
        const QString descrizione = row.value(QStringLiteral("descrizione")).toString();
        // A row without item groups by its description alone.
        const std::pair<qint64, QString> chiave{isSqlNull(prodotto) ? -1 : prodotto.toLongLong(),
                                                descrizione};
        const auto it = posizione.constFind(chiave);
        if (it == posizione.constEnd()) {
            posizione.insert(chiave, venduti.size());
            venduti.append({descrizione, quantita, importo});
        } else {
            auto& [d, q, cent] = venduti[*it];
            q += quantita;
            cent += importo;
        }
    }
    venduti.removeIf([](const auto& v) { return std::get<2>(v) <= 0; });
    std::stable_sort(venduti.begin(), venduti.end(),
                     [](const auto& x, const auto& y) { return std::get<2>(x) > std::get<2>(y); });
    a.migliori = venduti.mid(0, 5);

    for (const SqlRow& row : c.select(kValidi + kPagamenti, periodoSql))
        a.pagamenti.append({row.value(QStringLiteral("modalita")).toString(),
                            row.value(QStringLiteral("cent")).toLongLong()});
    return a;
}

}  // namespace tavolex
