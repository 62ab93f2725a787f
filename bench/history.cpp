/*
 * Builds a synthetic history of a requested number of documents and gives each HistoryDb its own
 * copy. The first request for a size runs Costruttore in one transaction on the database worker,
 * closes that database and keeps its file as a model; later requests for that size only copy the
 * file. The build makes the room, then the past days oldest first, each with its day close, then
 * today's receipts and the open orders. HistoryInfo collects ids along the way, and the highest
 * ids, read last, let ripristina delete what a benchmark has added.
 */
#include "history.h"

#include <QDateTime>
#include <QFile>
#include <map>
#include <random>

#include "bench_support.h"

namespace tavolex::bench {

namespace {

constexpr int kRighe = 10;
constexpr int kTavoli = 100;
constexpr int kPagateInParte = 10;
// Documents printed today, the partial ones included.
constexpr qint64 kDocumentiOggi = 100;
constexpr qint64 kDocumentiAlGiorno = 140;
// Charged per cover, in cents; orders without a table have no covers and so add nothing for it.
constexpr qint64 kCopertoCent = 250;

// A product as an order row copies it.
struct Voce {
    qint64 id = 0;
    qint64 categoria = 0;
    qint64 giro = 1;
    QString descrizione;
    qint64 prezzo = 0;
    qint64 aliquota = 0;
    qint64 reparto = 0;
};

struct RigaFatta {
    qint64 id = 0;
    // Points into Costruttore::_voci, which is filled in the constructor and must not change
    // afterwards, or these pointers would dangle.
    const Voce* voce = nullptr;
    qint64 quantita = 1;
};

// Local time without a zone, in fixed-width fields, so that comparing the texts also compares the
// times.
QString iso(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

// Fixed uuids keep two builds of one size identical.
QString uuid(char tabella, qint64 n) {
    // The letter and 31 zero-padded digits make 32 characters: table 'c' and n = 7 give "c",
    // thirty zeros and "7".
    return QLatin1Char(tabella) + QStringLiteral("%1").arg(n, 31, 10, QLatin1Char('0'));
}

class Costruttore {
public:
    explicit Costruttore(Conn& c) : _c(c) {
        // The order by id matters: righe picks products by random index, so another order would
        // give different rows from the same seed. At least one product must come back, since righe
        // takes a remainder by the size of this list.
        for (const SqlRow& r : _c.select(QStringLiteral(
                 "SELECT p.id, p.categoria_id, k.giro_default, p.descrizione, p.prezzo_cent, "
                 "i.aliquota_bp, i.reparto_rt FROM prodotti p "
                 "JOIN categorie k ON k.id = p.categoria_id "
                 "JOIN codici_iva i ON i.id = p.iva_id ORDER BY p.id")))
            _voci.append(
                Voce{r.value("id").toLongLong(), r.value("categoria_id").toLongLong(),
                     r.value("giro_default").toLongLong(), r.value("descrizione").toString(),
                     r.value("prezzo_cent").toLongLong(), r.value("aliquota_bp").toLongLong(),
                     r.value("reparto_rt").toLongLong()});
    }

    // Of the requested documents, 10 are the partial payments of open orders, up to 90 are today's
    // closed ones and the rest are past. With 5000 that is 10, 90 and 4900. The count should be at
    // least 10, because aperte writes its partial payments whatever the request.
    HistoryInfo costruisci(qint64 documenti) {
        HistoryInfo info;
        info.documenti = documenti;
        const QDate oggi = serviceClock()->now().date();
        // Comes before the query on tavoli below, so that the new tables also take part in the
        // history.
        stanza(info);

        const qint64 chiusi = documenti - kPagateInParte;
        const qint64 chiusiOggi = std::min(kDocumentiOggi - kPagateInParte, chiusi);
        const qint64 passati = chiusi - chiusiOggi;
        // Rounded to the nearest day at about 140 documents each: 4900 past documents give 35
        // days, 49900 give 356. The maximum keeps the divisions by giorni below valid when no past
        // documents are left.
        const qint64 giorni =
            std::max<qint64>(1, (passati + kDocumentiAlGiorno / 2) / kDocumentiAlGiorno);
        // Former tables: the first data's and the room's; one order in 20 at the counter.
        QList<std::optional<qint64>> tavoli;
        for (const SqlRow& r : _c.select(QStringLiteral("SELECT id FROM tavoli ORDER BY id")))
            tavoli << r.value("id").toLongLong();
        for (int i = 0; i < 5; ++i) tavoli << std::nullopt;

        qint64 fatti = 0;
        const auto giornata = [&](const QDate& giorno, qint64 quanti, int minuti) {
            for (qint64 j = 0; j < quanti; ++j) {
                // Spreads the receipts evenly from 12:00 in whole minutes. With 140 receipts over
                // 660 minutes the last, j = 139, falls at minute 655, or 22:55.
                const QDateTime emesso(giorno, QTime(12, 0).addSecs(60 * (j * minuti / quanti)));
                const auto tavolo = tavoli.at(fatti % tavoli.size());
                const qint64 doc = chiusa(emesso, tavolo, j + 1, oggi.daysTo(giorno));
                // Keeps an evenly spaced sample of about 200 ids: 4990 closed documents give a
                // step of 24 and 208 ids. Below 200 closed documents every one is kept.
                if (fatti % std::max<qint64>(1, chiusi / 200) == 0) info.documentiStorici << doc;
                ++fatti;
            }
        };
        for (qint64 d = giorni; d >= 1; --d) {
            // The difference of two running totals, so the days add up to exactly passati whatever
            // the rounding. 49900 over 356 days gives 140 or 141 a day.
            const qint64 quanti =
                passati * (giorni - d + 1) / giorni - passati * (giorni - d) / giorni;
            giornata(oggi.addDays(-d), quanti, 11 * 60);
            // Must follow the day's receipts, which it sums and links. Today gets no such call, so
            // its documents stay open for the day close.
            chiudi(oggi.addDays(-d), oggi.daysTo(oggi.addDays(-d)));
        }
        // Today's receipts so far, before the service clock's 20:30.
        giornata(oggi, chiusiOggi, 8 * 60);

        aperte(info, oggi);
        info.maxComanda = massimo(QStringLiteral("comande"));
        info.maxDocumento = massimo(QStringLiteral("documenti"));
        info.maxMovimento = massimo(QStringLiteral("movimenti_magazzino"));
        return info;
    }

private:
    // Lays the tables out in rows of ten, 120 apart: i = 57 becomes G58 at x 872, y 636.
    void stanza(HistoryInfo& info) {
        _c.execute(
            QStringLiteral("INSERT INTO sale (descrizione, ordine) VALUES ('Sala grande', 3)"));
        info.sala = _c.lastInsertRowId();
        for (int i = 0; i < kTavoli; ++i) {
            _c.execute(QStringLiteral("INSERT INTO tavoli (sala_id, descrizione, coperti, pos_x, "
                                      "pos_y, forma) VALUES (?, ?, 4, ?, ?, ?)"),
                       {info.sala, QStringLiteral("G%1").arg(i + 1), 32 + (i % 10) * 120,
                        36 + (i / 10) * 120, i % 4});
            info.tavoli << _c.lastInsertRowId();
        }
    }

    // The order's rows, the first `inviate` of them sent to the kitchen.
    QList<RigaFatta> righe(qint64 comanda, const QDateTime& aperta, int inviate) {
        QList<RigaFatta> out;
        for (int k = 0; k < kRighe; ++k) {
            // The draws come from one seeded generator, product first and then quantity, so adding
            // or reordering a draw changes all the data that follows.
            const Voce& v = _voci.at(static_cast<qsizetype>(_rng() % _voci.size()));
            const qint64 quantita = _rng() % 4 == 0 ? 2 : 1;
            const QDateTime creata = aperta.addSecs(60 * (2 + k));
            _c.execute(
                QStringLiteral("INSERT INTO comanda_righe (comanda_id, prodotto_id, "
                               "descrizione, quantita, prezzo_cent, aliquota_bp, reparto_rt, "
                               "giro, stampata_il, creata_il) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {comanda, v.id, v.descrizione, quantita, v.prezzo, v.aliquota, v.reparto, v.giro,
                 k < inviate ? QVariant(iso(creata.addSecs(60))) : QVariant(), iso(creata)});
            out << RigaFatta{_c.lastInsertRowId(), &v, quantita};
        }
        return out;
    }

    qint64 comanda(std::optional<qint64> tavolo, qint64 coperti, const QString& stato,
                   const QDateTime& aperta, const QVariant& chiusa) {
        _c.execute(QStringLiteral("INSERT INTO comande (uuid, tavolo_id, coperti, "
                                  "costo_coperto_cent, stato, aperta_il, chiusa_il, operatore) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, 'Bench')"),
                   {uuid('c', ++_uuid), tavolo ? QVariant(*tavolo) : QVariant(), coperti,
                    tavolo ? kCopertoCent : 0, stato, iso(aperta), chiusa});
        return _c.lastInsertRowId();
    }

    // A printed receipt of the given rows and covers of an order, with one payment.
    qint64 documento(qint64 comanda, const QList<RigaFatta>& pagate, qint64 coperti,
                     const QDateTime& emesso, qint64 numeroDoc, qint64 numeroZ) {
        // Covers plus rows, in cents: two covers and one row of 2 at 1000 make 500 + 2000 = 2500.
        // The single payment below takes this same total, so the document is fully paid.
        qint64 totale = coperti * kCopertoCent;
        for (const RigaFatta& r : pagate) totale += r.quantita * r.voce->prezzo;
        const int anno = emesso.date().year();
        _c.execute(QStringLiteral(
                       "INSERT INTO documenti (uuid, tipo, comanda_id, numero, anno, emesso_il, "
                       "data_contabile, coperti, coperto_cent, totale_coperto_cent, "
                       "coperto_aliquota_bp, coperto_reparto_rt, totale_cent, stato_fiscale, "
                       "rt_numero_z, rt_numero_doc, rt_data_ora, operatore) "
                       "VALUES (?, 'COMMERCIALE', ?, ?, ?, ?, ?, ?, ?, ?, 1000, 1, ?, 'STAMPATO', "
                       "?, ?, ?, 'Bench')"),
                   {uuid('d', ++_uuid), comanda, ++_numeri[anno], anno, iso(emesso),
                    emesso.date().toString(Qt::ISODate), coperti, kCopertoCent,
                    coperti * kCopertoCent, totale, numeroZ, numeroDoc, iso(emesso)});
        // Read at once, before the inserts below replace the last row id.
        const qint64 id = _c.lastInsertRowId();
        for (const RigaFatta& r : pagate)
            _c.execute(
                QStringLiteral("INSERT INTO documento_righe (documento_id, comanda_riga_id, "
                               "prodotto_id, categoria_id, descrizione, quantita, "
                               "prezzo_cent, importo_cent, aliquota_bp, reparto_rt) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, r.id, r.voce->id, r.voce->categoria, r.voce->descrizione, r.quantita,
                 r.voce->prezzo, r.quantita * r.voce->prezzo, r.voce->aliquota, r.voce->reparto});
        _c.execute(QStringLiteral("INSERT INTO documento_pagamenti (documento_id, modalita_id, "
                                  "importo_cent) VALUES (?, ?, ?)"),
                   {id, id % 3 == 0 ? 2 : 1, totale});
        return id;
    }

    qint64 chiusa(const QDateTime& emesso, std::optional<qint64> tavolo, qint64 numeroDoc,
                  qint64 numeroZ) {
        // Opened 90 minutes before the receipt. The tenth row is created 11 minutes after opening
        // and sent a minute later, so the whole order precedes its payment.
        const QDateTime aperta = emesso.addSecs(-90 * 60);
        const qint64 coperti = tavolo ? 2 + static_cast<qint64>(_rng() % 3) : 0;
        const qint64 id = comanda(tavolo, coperti, QStringLiteral("CHIUSA"), aperta, iso(emesso));
        return documento(id, righe(id, aperta, kRighe), coperti, emesso, numeroDoc, numeroZ);
    }

    // Three tables in five busy; the first busy ones partly paid (three rows, one cover).
    void aperte(HistoryInfo& info, const QDate& oggi) {
        for (int i = 0; i < kTavoli; ++i) {
            const qint64 tavolo = info.tavoli.at(i);
            // Remainders 3 and 4 stay free, which leaves 60 busy tables and 40 free ones.
            if (i % 5 >= 3) {
                info.tavoliLiberi << tavolo;
                continue;
            }
            const QDateTime aperta(oggi, QTime(19, 0).addSecs(60 * i));
            const qint64 id = comanda(tavolo, 4, QStringLiteral("APERTA"), aperta, QVariant());
            const QList<RigaFatta> fatte = righe(id, aperta, 6);
            info.aperte << id;
            if (info.apertePagateInParte.size() < kPagateInParte) {
                // Numbers from 1000 up keep clear of today's closed receipts, which count from 1
                // to at most 90. The order itself stays APERTA.
                documento(id, fatte.mid(0, 3), 1, QDateTime(oggi, QTime(20, 0).addSecs(60 * i)),
                          1000 + i, 0);
                info.apertePagateInParte << id;
            }
        }
    }

    // The day close of a past day, every evening: its record, and its
    // documents linked to it.
    void chiudi(const QDate& giorno, qint64 numeroZ) {
        const QString data = giorno.toString(Qt::ISODate);
        // An aggregate without grouping returns one row even for a day without documents, with
        // zeros thanks to COALESCE, so first() has a row to read.
        const SqlRow somme =
            _c.select(QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(totale_cent), 0) AS t, "
                                     "COALESCE(SUM(coperti), 0) AS c FROM documenti "
                                     "WHERE data_contabile = ?"),
                      {data})
                .first();
        _c.execute(QStringLiteral("INSERT INTO chiusure (uuid, data_contabile, eseguita_il, "
                                  "rt_numero_z, esito, totale_app_cent, totale_rt_cent, "
                                  "num_documenti, coperti, riepilogo_json, backup_il) "
                                  "VALUES (?, ?, ?, ?, 'OK', ?, ?, ?, ?, '{}', ?)"),
                   {uuid('z', ++_uuid), data, iso(QDateTime(giorno, QTime(23, 45))),
                    1000 + numeroZ, somme.value("t"), somme.value("t"), somme.value("n"),
                    somme.value("c"), iso(QDateTime(giorno, QTime(23, 46)))});
        _c.execute(QStringLiteral("UPDATE documenti SET chiusura_id = ? WHERE data_contabile = ?"),
                   {_c.lastInsertRowId(), data});
    }

    qint64 massimo(const QString& tabella) {
        // A table name cannot be a bound parameter, so it is joined to the text; pass only fixed
        // names. An empty table gives 0, and ripristina then deletes every row added to it.
        return _c.select(QStringLiteral("SELECT COALESCE(MAX(id), 0) AS m FROM ") + tabella)
            .first()
            .value("m")
            .toLongLong();
    }

    Conn& _c;
    QList<Voce> _voci;
    std::mt19937 _rng{20261215};
    // The last document number of each year. A history of 356 days before 15 December 2026 starts
    // in 2025, so the numbering begins again at 1 in January.
    std::map<int, qint64> _numeri;
    qint64 _uuid = 0;
};

// One built file per size, kept for the whole process.
struct Modello {
    BenchDb b;
    HistoryInfo info;
};

const Modello& modello(qint64 documenti) {
    // No lock guards the map, so histories must be requested from one thread at a time.
    static std::map<qint64, std::unique_ptr<Modello>> modelli;
    auto& m = modelli[documenti];
    if (!m) {
        m = std::make_unique<Modello>();
        m->info = await(m->b.db->run([documenti](Conn& c) {
            return c.transaction([&] { return Costruttore(c).costruisci(documenti); });
        }));
        // HistoryDb copies only the database file itself, so the connection has to be closed
        // before the model is used.
        await(m->b.db->close());
    }
    return *m;
}

}  // namespace

HistoryDb::HistoryDb(qint64 documenti) {
    const Modello& m = modello(documenti);
    const QString cartella = dir.filePath(QStringLiteral("Documenti"));
    // QFile::copy does not create missing folders.
    QDir().mkpath(cartella);
    if (!QFile::copy(m.b.path(), QDir(cartella).filePath(TavolexDb::fileName)))
        qFatal("cannot copy the history file");
    db =
        std::make_unique<TavolexDb>(DbConnection{DbLocation::inFolder(cartella, QDir::tempPath())});
    // Waits until the worker has run an empty job on the open connection, so opening the copy does
    // not fall into a benchmark's timings.
    await(db->run([](Conn&) {}));
    info = m.info;
}

// Undoes additions only: changes made to rows of the history itself remain. Documents refer to
// orders through comanda_id, so they are deleted before them.
void HistoryDb::ripristina(Conn& c) const {
    c.transaction([&] {
        c.execute(QStringLiteral("DELETE FROM movimenti_magazzino WHERE id > ?"),
                  {info.maxMovimento});
        c.execute(QStringLiteral("DELETE FROM documenti WHERE id > ?"), {info.maxDocumento});
        c.execute(QStringLiteral("DELETE FROM comande WHERE id > ?"), {info.maxComanda});
    });
}

}  // namespace tavolex::bench
