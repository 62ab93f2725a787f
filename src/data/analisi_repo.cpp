#include "data/analisi_repo.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "data/conto_repo.h"
#include "data/toccati.h"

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
// them) within a run of business days: two parameters, the first day and the
// day after the last. The views themselves cannot be bounded that way: the
// planner walks every printed document through the state index before it
// looks at the day, so the state is kept off the index ("+") and the days
// pick the rows.
const QString kValidi = QStringLiteral(
    "WITH v AS (SELECT d.*, CASE WHEN d.tipo = 'RESO' THEN -1 ELSE 1 END AS segno "
    "FROM documenti d WHERE d.data_contabile >= ? AND d.data_contabile < ? "
    "AND +d.stato_fiscale = 'STAMPATO' AND d.tipo IN ('COMMERCIALE', 'FATTURA', 'RESO')) ");

// Takings by business day and hour of issue.
const QString kPerOra = QStringLiteral(
    "SELECT data_contabile, CAST(strftime('%H', emesso_il) AS INTEGER) AS ora, "
    "SUM(segno * totale_cent), SUM(segno * totale_coperto_cent), "
    "SUM(CASE WHEN segno = 1 THEN 1 ELSE 0 END), "
    "SUM(CASE WHEN tipo = 'FATTURA' THEN 1 ELSE 0 END), SUM(segno * coperti) "
    "FROM v GROUP BY data_contabile, ora ORDER BY data_contabile, ora");

// The document rows and payments are read one by one and summed here: a
// GROUP BY would sort them all first, and a year's rows take the database far
// longer to sort than to read. The rows come in the order of the day index
// (no sort), so each day's quantities add up in one fixed order.
const QString kRighe = QStringLiteral(
    "SELECT v.data_contabile, COALESCE(r.prodotto_id, -1), r.descrizione, r.calice, "
    "v.segno * r.quantita, v.segno * r.importo_cent "
    "FROM v JOIN documento_righe r ON r.documento_id = v.id "
    "ORDER BY v.data_contabile, v.id, r.id");
const QString kPagamenti = QStringLiteral(
    "SELECT v.data_contabile, p.modalita_id, v.segno * (p.importo_cent - p.resto_cent) "
    "FROM v JOIN documento_pagamenti p ON p.documento_id = v.id");

// The days whose documents, rows or payments this connection wrote, each with
// the stamp of its last write. Temporary, so the file's schema never sees it;
// one row per day, so it stays small however long the program runs.
const QString kToccati = QStringLiteral("analisi_giorni_toccati");

// Notes a business day (an expression) with a new stamp; `origine` is the
// FROM and WHERE of a day read from elsewhere.
QString annota(const QString& giorno, const QString& origine = {}) {
    return toccati::annota(kToccati, giorno, origine);
}

// The day of a child row's document.
QString annotaDocumento(const QString& riga) {
    return annota(QStringLiteral("d.data_contabile"),
                  QStringLiteral("FROM documenti d WHERE d.id = ") + riga +
                      QStringLiteral(".documento_id"));
}

// The table and the triggers that fill it. A document's update counts only
// when it changes what the analysis reads (not when a close links it).
QString schemaToccati() {
    using toccati::innesco;
    QString s = toccati::tabella(kToccati, QStringLiteral("TEXT"));
    s += innesco(QStringLiteral("analisi_documenti_ins"), QStringLiteral("AFTER INSERT ON documenti"),
                 annota(QStringLiteral("NEW.data_contabile")));
    s += innesco(QStringLiteral("analisi_documenti_del"), QStringLiteral("AFTER DELETE ON documenti"),
                 annota(QStringLiteral("OLD.data_contabile")));
    s += innesco(QStringLiteral("analisi_documenti_upd"),
                 QStringLiteral("AFTER UPDATE OF data_contabile, emesso_il, tipo, stato_fiscale, "
                                "totale_cent, totale_coperto_cent, coperti ON documenti"),
                 annota(QStringLiteral("OLD.data_contabile")) +
                     annota(QStringLiteral("NEW.data_contabile")));
    for (const QString& tabella :
         {QStringLiteral("documento_righe"), QStringLiteral("documento_pagamenti")}) {
        const QString nome = QStringLiteral("analisi_") + tabella;
        s += innesco(nome + QStringLiteral("_ins"), QStringLiteral("AFTER INSERT ON ") + tabella,
                     annotaDocumento(QStringLiteral("NEW")));
        s += innesco(nome + QStringLiteral("_del"), QStringLiteral("AFTER DELETE ON ") + tabella,
                     annotaDocumento(QStringLiteral("OLD")));
        s += innesco(nome + QStringLiteral("_upd"), QStringLiteral("AFTER UPDATE ON ") + tabella,
                     annotaDocumento(QStringLiteral("OLD")) +
                         annotaDocumento(QStringLiteral("NEW")));
    }
    return s;
}

QString etichettaMese(const QString& giorno) {
    const int n = giorno.mid(5, 2).toInt();
    return n >= 1 && n <= 12 ? kMesi[n - 1] : giorno.left(7);
}

QString testoGiorno(const QDate& giorno) {
    return giorno.toString(Qt::ISODate);
}

// Adds cents to the last entry when it has the label, else appends one.
void somma(QList<std::pair<QString, qint64>>& voci, const QString& etichetta, qint64 cent) {
    if (!voci.isEmpty() && voci.last().first == etichetta) {
        voci.last().second += cent;
        return;
    }
    voci.append({etichetta, cent});
}

// One way of sale of an item on one day: by item (-1 without one),
// description and glass flag.
struct Vendita {
    qint64 prodotto = -1;
    QString descrizione;
    qint64 calice = 0;
    double quantita = 0.0;
    qint64 importo = 0;
};

// The sums of one business day.
struct Giorno {
    qint64 incasso = 0;
    qint64 incassoCoperti = 0;
    qint64 documenti = 0;
    qint64 fatture = 0;
    qint64 coperti = 0;
    qint64 pranzo = 0;
    // (hour of issue, takings), hours ascending.
    QList<std::pair<qint64, qint64>> perOra;
    // In the order of (item, description, glass flag).
    QList<Vendita> vendite;
    // (method id, cents), by method id.
    QList<std::pair<qint64, qint64>> pagamenti;
};

}  // namespace

struct AnalisiRepo::Memoria {
    // By business day; only days with counted documents.
    std::map<QString, Giorno> giorni;
    // The calendar days whose sums are in `giorni` (or that have none).
    std::set<QDate> calcolati;
    // The triggers are in place and `versione` is the last stamp seen.
    bool attiva = false;
    qint64 versione = 0;

    void dimentica() {
        giorni.clear();
        calcolati.clear();
    }

    void dimentica(const QString& giorno) {
        const QDate data = QDate::fromString(giorno.left(10), Qt::ISODate);
        if (!data.isValid()) return dimentica();
        calcolati.erase(data);
        const QString da = testoGiorno(data);
        const QString a = testoGiorno(data.addDays(1));
        giorni.erase(giorni.lower_bound(da), giorni.lower_bound(a));
    }
};

qint64 Analisi::medioCopertoCent() const {
    if (coperti <= 0) return 0;
    // Half away from zero, in integers.
    const qint64 q = (2 * std::llabs(incassoCent) + coperti) / (2 * coperti);
    return incassoCent < 0 ? -q : q;
}

AnalisiRepo::AnalisiRepo(TavolexDb& db, std::shared_ptr<Clock> clock)
    : _db(db), _clock(std::move(clock)), _memoria(std::make_unique<Memoria>()) {}

AnalisiRepo::~AnalisiRepo() = default;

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

void AnalisiRepo::_aggiorna(Conn& c) {
    Memoria& m = *_memoria;
    const bool presente = toccati::assicura(c, kToccati, schemaToccati());
    if (!presente || !m.attiva) {
        // Nothing kept can be vouched for: from the current stamp on.
        m.dimentica();
        m.versione = toccati::ultimaVersione(c, kToccati);
        m.attiva = true;
        return;
    }
    c.forEachRowView(QStringLiteral("SELECT chiave, versione FROM analisi_giorni_toccati "
                                    "WHERE versione > ?"),
                     {m.versione}, [&m](const RowView& r) {
                         m.dimentica(r.text(0));
                         m.versione = std::max(m.versione, r.integer(1));
                     });
}

void AnalisiRepo::_completa(Conn& c, const QString& primo, const QString& ultimo) {
    Memoria& m = *_memoria;
    const QDate da = QDate::fromString(primo, Qt::ISODate);
    const QDate a = QDate::fromString(ultimo, Qt::ISODate);
    if (!da.isValid() || !a.isValid()) return;

    // Runs of consecutive days not kept, each read in one pass.
    QList<std::pair<QDate, QDate>> mancanti;
    for (QDate g = da; g <= a; g = g.addDays(1)) {
        if (m.calcolati.count(g) != 0) continue;
        if (!mancanti.isEmpty() && mancanti.last().second.addDays(1) == g)
            mancanti.last().second = g;
        else
            mancanti.append({g, g});
    }

    for (const auto& [inizio, fine] : mancanti) {
        const QVariantList giorni = {testoGiorno(inizio), testoGiorno(fine.addDays(1))};
        c.forEachRowView(kValidi + kPerOra, giorni, [&m](const RowView& r) {
            Giorno& g = m.giorni[r.text(0)];
            const qint64 ora = r.kind(1) == RowView::Kind::Null ? 0 : r.integer(1);
            const qint64 incasso = r.integer(2);
            g.incasso += incasso;
            g.incassoCoperti += r.integer(3);
            g.documenti += r.integer(4);
            g.fatture += r.integer(5);
            g.coperti += r.integer(6);
            // Lunch covers: issued from 05:00 to 15:59.
            if (ora >= 5 && ora <= 15) g.pranzo += r.integer(6);
            if (!g.perOra.isEmpty() && g.perOra.last().first == ora)
                g.perOra.last().second += incasso;
            else
                g.perOra.append({ora, incasso});
        });

        // One day at a time: the entries of the day being read.
        QString giorno;
        Giorno* corrente = nullptr;
        std::map<std::tuple<qint64, QString, qint64>, qsizetype> posizione;
        const auto chiudi = [&corrente] {
            if (corrente == nullptr) return;
            std::sort(corrente->vendite.begin(), corrente->vendite.end(),
                      [](const Vendita& x, const Vendita& y) {
                          return std::tie(x.prodotto, x.descrizione, x.calice) <
                                 std::tie(y.prodotto, y.descrizione, y.calice);
                      });
        };
        c.forEachRowView(kValidi + kRighe, giorni, [&](const RowView& r) {
            const QString g = r.text(0);
            if (corrente == nullptr || g != giorno) {
                chiudi();
                giorno = g;
                corrente = &m.giorni[g];
                posizione.clear();
            }
            const std::tuple<qint64, QString, qint64> chiave{r.integer(1), r.text(2),
                                                              r.integer(3)};
            const auto [it, nuova] = posizione.try_emplace(chiave, corrente->vendite.size());
            if (nuova) {
                corrente->vendite.append({std::get<0>(chiave), std::get<1>(chiave),
                                          std::get<2>(chiave), r.real(4), r.integer(5)});
                return;
            }
            Vendita& v = corrente->vendite[it->second];
            v.quantita += r.real(4);
            v.importo += r.integer(5);
        });
        chiudi();

        std::map<QString, std::map<qint64, qint64>> pagamenti;
        c.forEachRowView(kValidi + kPagamenti, giorni, [&pagamenti](const RowView& r) {
            pagamenti[r.text(0)][r.integer(1)] += r.integer(2);
        });
        for (const auto& [g, perModalita] : pagamenti) {
            QList<std::pair<qint64, qint64>>& voci = m.giorni[g].pagamenti;
            for (const auto& [modalita, cent] : perModalita) voci.append({modalita, cent});
        }

        for (QDate g = inizio; g <= fine; g = g.addDays(1)) m.calcolati.insert(g);
    }
}

Analisi AnalisiRepo::analisi(Conn& c, Periodo periodo) {
    // The period is worked out at each run: a live view follows the business day.
    const auto [primo, ultimo] = intervallo(periodo, _clock->now());
    _aggiorna(c);
    _completa(c, primo, ultimo);

    QSet<qint64> vini;
    for (const SqlRow& row : c.select(QStringLiteral("SELECT prodotto_id FROM vini")))
        vini.insert(row.value(QStringLiteral("prodotto_id")).toLongLong());
    QHash<qint64, QString> nomi;
    for (const SqlRow& row :
         c.select(QStringLiteral("SELECT id, descrizione FROM modalita_pagamento")))
        nomi.insert(row.value(QStringLiteral("id")).toLongLong(),
                    row.value(QStringLiteral("descrizione")).toString());

    Analisi a;
    std::map<qint64, qint64> perOra;
    // The best sellers by item and description: the two ways of sale of a
    // wine are one entry. Payments by method description: two methods of
    // one name are one entry. Both in the order first met.
    QList<std::tuple<QString, double, qint64>> venduti;
    QHash<std::pair<qint64, QString>, qsizetype> posizione;
    QHash<QString, qsizetype> posizionePagamento;

    const std::map<QString, Giorno>& giorni = _memoria->giorni;
    for (auto it = giorni.lower_bound(primo); it != giorni.end() && it->first <= ultimo; ++it) {
        const QString& giorno = it->first;
        const Giorno& g = it->second;
        a.incassoCent += g.incasso;
        a.incassoCopertiCent += g.incassoCoperti;
        a.documenti += g.documenti;
        a.fatture += g.fatture;
        a.coperti += g.coperti;
        a.copertiPranzo += g.pranzo;
        a.copertiCena += g.coperti - g.pranzo;
        // Days in order: the days of one month are adjacent.
        if (periodo == Periodo::anno)
            somma(a.andamento, etichettaMese(giorno), g.incasso);
        else if (periodo != Periodo::oggi)
            a.andamento.append({giorno.mid(8, 2) + QLatin1Char('/') + giorno.mid(5, 2), g.incasso});
        for (const auto& [ora, cent] : g.perOra) perOra[ora] += cent;

        for (const Vendita& v : g.vendite) {
            if (vini.contains(v.prodotto)) {
                if (v.calice == 0) a.bottiglie += v.quantita;
                if (v.calice == 1) a.calici += v.quantita;
            }
            const std::pair<qint64, QString> chiave{v.prodotto, v.descrizione};
            const auto trovato = posizione.constFind(chiave);
            if (trovato == posizione.constEnd()) {
                posizione.insert(chiave, venduti.size());
                venduti.append({v.descrizione, v.quantita, v.importo});
                continue;
            }
            auto& [descrizione, q, cent] = venduti[*trovato];
            q += v.quantita;
            cent += v.importo;
        }

        for (const auto& [modalita, cent] : g.pagamenti) {
            const QString nome = nomi.value(modalita);
            const auto trovato = posizionePagamento.constFind(nome);
            if (trovato == posizionePagamento.constEnd()) {
                posizionePagamento.insert(nome, a.pagamenti.size());
                a.pagamenti.append({nome, cent});
            } else {
                a.pagamenti[*trovato].second += cent;
            }
        }
    }
    // One business day: the hours after midnight are numerically first.
    if (periodo == Periodo::oggi) {
        for (const auto& [ora, cent] : perOra)
            a.andamento.append({QString::number(ora) + QStringLiteral(":00"), cent});
    }

    venduti.removeIf([](const auto& v) { return std::get<2>(v) <= 0; });
    std::stable_sort(venduti.begin(), venduti.end(),
                     [](const auto& x, const auto& y) { return std::get<2>(x) > std::get<2>(y); });
    a.migliori = venduti.mid(0, 5);
    std::stable_sort(a.pagamenti.begin(), a.pagamenti.end(),
                     [](const auto& x, const auto& y) { return x.second > y.second; });
    return a;
}

}  // namespace tavolex
