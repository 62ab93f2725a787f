#include "data/analisi_repo.h"

#include <QHash>
#include <QSet>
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

// The hour of issue of a document of "v".
const QString kOra = QStringLiteral("CAST(strftime('%H', emesso_il) AS INTEGER)");

// Takings by business day, in the order of the day index (no sort): the base
// of the totals and of the trend by day or month. Lunch covers are those of
// the documents issued from 05:00 to 15:59, dinner covers all others.
const QString kPerGiorno = QStringLiteral(
                               "SELECT data_contabile, SUM(segno * totale_cent) AS incasso, "
                               "SUM(segno * totale_coperto_cent) AS incasso_coperti, "
                               "SUM(CASE WHEN segno = 1 THEN 1 ELSE 0 END) AS documenti, "
                               "SUM(CASE WHEN tipo = 'FATTURA' THEN 1 ELSE 0 END) AS fatture, "
                               "SUM(segno * coperti) AS coperti, SUM(CASE WHEN ") +
                           kOra +
                           QStringLiteral(
                               " BETWEEN 5 AND 15 THEN segno * coperti ELSE 0 END) AS pranzo "
                               "FROM v GROUP BY data_contabile ORDER BY data_contabile");

// Takings by hour of issue, for one business day.
const QString kPerOra = QStringLiteral("SELECT ") + kOra +
                        QStringLiteral(
                            " AS ora, SUM(segno * totale_cent) AS incasso "
                            "FROM v GROUP BY ora ORDER BY ora");

// The period's document rows and payments are read one by one and summed
// here: a GROUP BY would sort them all first, and a year's rows take the
// database far longer to sort than to read.
const QString kRighe = QStringLiteral(
    "SELECT COALESCE(r.prodotto_id, -1), r.descrizione, r.calice, v.segno * r.quantita, "
    "v.segno * r.importo_cent FROM v JOIN documento_righe r ON r.documento_id = v.id");
const QString kPagamenti = QStringLiteral(
    "SELECT p.modalita_id, v.segno * (p.importo_cent - p.resto_cent) "
    "FROM v JOIN documento_pagamenti p ON p.documento_id = v.id");

QString etichettaMese(const QString& mese) {
    const int n = mese.mid(5, 2).toInt();
    return n >= 1 && n <= 12 ? kMesi[n - 1] : mese;
}

// Adds cents to the last entry when it has the label, else appends one.
void somma(QList<std::pair<QString, qint64>>& voci, const QString& etichetta, qint64 cent) {
    if (!voci.isEmpty() && voci.last().first == etichetta) {
        voci.last().second += cent;
        return;
    }
    voci.append({etichetta, cent});
}

// Totals, covers by service and the trend.
void totali(Conn& c, const QVariantList& periodoSql, Periodo periodo, Analisi& a) {
    for (const SqlRow& row : c.select(kValidi + kPerGiorno, periodoSql)) {
        const QString giorno = row.value(QStringLiteral("data_contabile")).toString();
        const qint64 incasso = row.value(QStringLiteral("incasso")).toLongLong();
        const qint64 coperti = row.value(QStringLiteral("coperti")).toLongLong();
        const qint64 pranzo = row.value(QStringLiteral("pranzo")).toLongLong();
        a.incassoCent += incasso;
        a.incassoCopertiCent += row.value(QStringLiteral("incasso_coperti")).toLongLong();
        a.documenti += row.value(QStringLiteral("documenti")).toLongLong();
        a.fatture += row.value(QStringLiteral("fatture")).toLongLong();
        a.coperti += coperti;
        a.copertiPranzo += pranzo;
        a.copertiCena += coperti - pranzo;
        // Days in order: the days of one month are adjacent.
        if (periodo == Periodo::anno)
            somma(a.andamento, etichettaMese(giorno.left(7)), incasso);
        else if (periodo != Periodo::oggi)
            a.andamento.append({giorno.mid(8, 2) + QLatin1Char('/') + giorno.mid(5, 2), incasso});
    }
    if (periodo != Periodo::oggi) return;
    // One business day: the hours after midnight are numerically first.
    for (const SqlRow& row : c.select(kValidi + kPerOra, periodoSql))
        a.andamento.append(
            {QString::number(row.value(QStringLiteral("ora")).toLongLong()) + QStringLiteral(":00"),
             row.value(QStringLiteral("incasso")).toLongLong()});
}

// Bottles and glasses of the wines, and the best sellers by item and
// description (-1: a row without item): the two ways of sale of a wine are
// one entry.
void venduto(Conn& c, const QVariantList& periodoSql, Analisi& a) {
    QSet<qint64> vini;
    for (const SqlRow& row : c.select(QStringLiteral("SELECT prodotto_id FROM vini")))
        vini.insert(row.value(QStringLiteral("prodotto_id")).toLongLong());

    QList<std::tuple<QString, double, qint64>> venduti;
    QHash<std::pair<qint64, QString>, qsizetype> posizione;
    c.forEachRowView(kValidi + kRighe, periodoSql, [&](const RowView& r) {
        const qint64 prodotto = r.integer(0);
        const double quantita = r.real(3);
        const qint64 importo = r.integer(4);
        if (vini.contains(prodotto)) {
            const qint64 calice = r.integer(2);
            if (calice == 0) a.bottiglie += quantita;
            if (calice == 1) a.calici += quantita;
        }
        const std::pair<qint64, QString> chiave{prodotto, r.text(1)};
        const auto it = posizione.constFind(chiave);
        if (it == posizione.constEnd()) {
            posizione.insert(chiave, venduti.size());
            venduti.append({chiave.second, quantita, importo});
            return;
        }
        auto& [descrizione, q, cent] = venduti[*it];
        q += quantita;
        cent += importo;
    });
    venduti.removeIf([](const auto& v) { return std::get<2>(v) <= 0; });
    std::stable_sort(venduti.begin(), venduti.end(),
                     [](const auto& x, const auto& y) { return std::get<2>(x) > std::get<2>(y); });
    a.migliori = venduti.mid(0, 5);
}

// Takings by method description, the largest first: two methods of one
// name are one entry.
void pagamenti(Conn& c, const QVariantList& periodoSql, Analisi& a) {
    QHash<qint64, QString> nomi;
    for (const SqlRow& row :
         c.select(QStringLiteral("SELECT id, descrizione FROM modalita_pagamento")))
        nomi.insert(row.value(QStringLiteral("id")).toLongLong(),
                    row.value(QStringLiteral("descrizione")).toString());
    QHash<QString, qsizetype> posizione;
    c.forEachRowView(kValidi + kPagamenti, periodoSql, [&](const RowView& r) {
        const QString nome = nomi.value(r.integer(0));
        const auto it = posizione.constFind(nome);
        if (it == posizione.constEnd()) {
            posizione.insert(nome, a.pagamenti.size());
            a.pagamenti.append({nome, r.integer(1)});
        } else {
            a.pagamenti[*it].second += r.integer(1);
        }
    });
    std::stable_sort(a.pagamenti.begin(), a.pagamenti.end(),
                     [](const auto& x, const auto& y) { return x.second > y.second; });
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
    // The period is worked out at each run: a live view follows the business day.
    const auto [primo, ultimo] = intervallo(periodo, _clock->now());
    const QVariantList periodoSql = {primo, ultimo};
    Analisi a;
    totali(c, periodoSql, periodo, a);
    venduto(c, periodoSql, a);
    pagamenti(c, periodoSql, a);
    return a;
}

}  // namespace tavolex
