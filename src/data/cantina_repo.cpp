/*
 * Derives each wine's stock from its signed movement rows and offers the cellar list, a wine's
 * movement history, single and bulk loads, and corrections to a counted stock. The watches and
 * QFuture methods hand their work to the database, which runs the overloads taking a Conn&.
 * Database triggers stamp the wines whose movements change; the list reads those stamps first, so
 * that it sums again only the wines touched since its last pass. The sums kept between passes are
 * the shared state, and they change only outside a transaction.
 */
#include "data/cantina_repo.h"

#include <QHash>
#include <algorithm>
#include <cmath>

#include "data/toccati.h"

#include "util/euro.h"
#include "util/ids.h"

namespace tavolex {

namespace {

// The same letter is written literally inside kSommaMovimenti, so the two must change together.
const QString kCarico = QStringLiteral("C");
const QString kScarico = QStringLiteral("S");
const QString kVendita = QStringLiteral("VENDITA");
const QString kInventario = QStringLiteral("INVENTARIO");

// The stock of the wine whose movements are aliased "m". The schema has no
// index that covers type and quantity, so every movement of the wine is read:
// stock is never stored.
const QString kSommaMovimenti =
    QStringLiteral("COALESCE(SUM(CASE WHEN m.tipo = 'C' THEN m.quantita ELSE -m.quantita END), 0)");

// The movements are listed although the list query doesn't join them: each row's stock is summed
// from them, so a new movement must refresh the list too.
const QSet<QString> kTabelleVini = {QStringLiteral("prodotti"), QStringLiteral("vini"),
                                    QStringLiteral("movimenti_magazzino")};
// The documents count because a movement's description shows their type and number.
const QSet<QString> kTabelleMovimenti = {QStringLiteral("movimenti_magazzino"),
                                         QStringLiteral("documenti")};

// The wines whose movements this connection wrote, each with the stamp of its
// last write: one row per wine, however long the program runs.
const QString kToccati = QStringLiteral("cantina_vini_toccati");

// `riga` is the trigger's row alias, so NEW gives the key expression NEW.prodotto_id.
QString annotaMovimento(const QString& riga) {
    return toccati::annota(kToccati, riga + QStringLiteral(".prodotto_id"));
}

QString schemaToccati() {
    using toccati::innesco;
    const QString tabella = QStringLiteral(" ON movimenti_magazzino");
    QString s = toccati::tabella(kToccati, QStringLiteral("INTEGER"));
    s += innesco(QStringLiteral("cantina_movimenti_ins"), QStringLiteral("AFTER INSERT") + tabella,
                 annotaMovimento(QStringLiteral("NEW")));
    s += innesco(QStringLiteral("cantina_movimenti_del"), QStringLiteral("AFTER DELETE") + tabella,
                 annotaMovimento(QStringLiteral("OLD")));
    // An update stamps both the old and the new wine: moving a movement from wine 3 to wine 5
    // changes both stocks. Only the three columns the sum depends on fire it, so editing a note
    // discards nothing.
    s += innesco(QStringLiteral("cantina_movimenti_upd"),
                 QStringLiteral("AFTER UPDATE OF prodotto_id, tipo, quantita") + tabella,
                 annotaMovimento(QStringLiteral("OLD")) + annotaMovimento(QStringLiteral("NEW")));
    return s;
}

}  // namespace

struct CantinaRepo::Memoria {
    // By wine; a wine missing is summed at its next read.
    QHash<qint64, double> giacenze;
    // The triggers are in place and `versione` is the last stamp seen.
    bool attiva = false;
    qint64 versione = 0;
};

// Must follow the same sign rule as kSommaMovimenti: type C adds and every other type subtracts,
// so an S of 3 gives -3.
double MovimentoVista::quantita() const {
    return movimento.tipo == kCarico ? movimento.quantita : -movimento.quantita;
}

CantinaRepo::CantinaRepo(TavolexDb& db) : _db(db), _memoria(std::make_unique<Memoria>()) {}

// Defined here, where Memoria is a complete type, as the unique_ptr needs it to delete the object.
CantinaRepo::~CantinaRepo() = default;

// ---- Jobs and watches ----

WatchHandle* CantinaRepo::vini(QObject* owner, const QString& cerca,
                               OnResult<QList<VinoCantina>> onResult, OnError onError) {
    // The search text is captured by value because the query runs again after this call has
    // returned; `this` is captured too, so the repository must outlive the watch.
    return _db.watch<QList<VinoCantina>>(
        owner, kTabelleVini, [this, cerca](Conn& c) { return vini(c, cerca); }, std::move(onResult),
        std::move(onError));
}

WatchHandle* CantinaRepo::movimenti(QObject* owner, qint64 prodottoId,
                                    OnResult<QList<MovimentoVista>> onResult, OnError onError) {
    return _db.watch<QList<MovimentoVista>>(
        owner, kTabelleMovimenti, [this, prodottoId](Conn& c) { return movimenti(c, prodottoId); },
        std::move(onResult), std::move(onError));
}

QFuture<void> CantinaRepo::movimento(qint64 prodottoId, const std::optional<QString>& nota,
                                     double quantita, const QString& tipo, const QString& causale) {
    return _db.run([this, prodottoId, nota, quantita, tipo, causale](Conn& c) {
        movimento(c, prodottoId, nota, quantita, tipo, causale);
    });
}

QFuture<int> CantinaRepo::caricoMultiplo(const QMap<qint64, double>& quantita) {
    return _db.run([this, quantita](Conn& c) { return caricoMultiplo(c, quantita); });
}

QFuture<double> CantinaRepo::giacenza(qint64 prodottoId) {
    return _db.run([this, prodottoId](Conn& c) { return giacenza(c, prodottoId); });
}

QFuture<bool> CantinaRepo::portaGiacenza(qint64 prodottoId, double contate,
                                         const std::optional<QString>& nota) {
    return _db.run([this, prodottoId, contate, nota](Conn& c) {
        return portaGiacenza(c, prodottoId, contate, nota);
    });
}

// ---- Inside a running job ----

bool CantinaRepo::_aggiorna(Conn& c, QSet<qint64>& daRileggere) {
    // Brings the kept stocks in line with the stamps, and must run before they are read. False
    // means none of them may be used; wines added to `daRileggere` must be summed again even when
    // a kept stock exists.
    Memoria& m = *_memoria;
    const QString scritti =
        QStringLiteral("SELECT chiave, versione FROM cantina_vini_toccati WHERE versione > ?");
    // Inside a transaction the writes may still be rolled back, so the memory stays untouched.
    // With 7 as the last stamp seen and wine 4 written at 8, wine 4 is only reported for rereading
    // and the stamp stays 7, so the next pass outside sees it again if the write is committed.
    if (c.transactionDepth() > 0) {
        if (!m.attiva || !toccati::presente(c, kToccati)) return false;
        c.forEachRowView(scritti, {m.versione},
                         [&daRileggere](const RowView& r) { daRileggere.insert(r.integer(0)); });
        return true;
    }
    if (!toccati::assicura(c, kToccati, schemaToccati()) || !m.attiva) {
        // Nothing kept can be vouched for: from the current stamp on.
        m.giacenze.clear();
        m.versione = toccati::ultimaVersione(c, kToccati);
        m.attiva = true;
        return true;
    }
    // Touched wines are dropped, not summed here; the next list fills them in. The maximum is
    // needed because the query sets no order for its rows.
    c.forEachRowView(scritti, {m.versione}, [&m](const RowView& r) {
        m.giacenze.remove(r.integer(0));
        m.versione = std::max(m.versione, r.integer(1));
    });
    return true;
}

QList<VinoCantina> CantinaRepo::vini(Conn& c, const QString& cerca) {
    QSet<qint64> daRileggere;
    const bool usaMemoria = _aggiorna(c, daRileggere);
    // A sum read inside a transaction may include writes that are later undone, so it is used for
    // this answer but not kept.
    const bool conserva = c.transactionDepth() == 0;
    QHash<qint64, double>& giacenze = _memoria->giacenze;

    const QString sql = QStringLiteral(
        "SELECT p.*, v.* FROM prodotti p JOIN vini v ON v.prodotto_id = p.id "
        "WHERE p.descrizione LIKE ? OR COALESCE(v.produttore, '') LIKE ? "
        "ORDER BY p.descrizione");
    // An empty search becomes %%, which matches every description.
    const QString modello = QStringLiteral("%") + cerca.trimmed() + QStringLiteral("%");
    // Read by position, the product's columns and then the wine card's: with
    // the stocks kept, a map of names per row would be most of a requery.
    const int colonneProdotto = static_cast<int>(_db.prodotti().columns().size());
    QList<VinoCantina> out;
    // The wine card starts right after the product's columns: with 10 of them, at position 10.
    // This relies on p.* coming first in the select. The stock of 0.0 is filled in by the loop
    // below.
    c.forEachRowView(sql, {modello, modello}, [&](const RowView& row) {
        out.append(VinoCantina{Prodotti::readAt(row, 0), Vini::readAt(row, colonneProdotto), 0.0});
    });
    for (VinoCantina& vino : out) {
        const qint64 id = vino.prodotto.id;
        const auto kept = giacenze.constFind(id);
        if (usaMemoria && kept != giacenze.constEnd() && !daRileggere.contains(id)) {
            vino.giacenza = *kept;
        } else {
            vino.giacenza = giacenza(c, id);
            if (conserva) giacenze.insert(id, vino.giacenza);
        }
    }
    return out;
}

// The latest 100 movements, with the id settling equal dates. The left join keeps those without a
// document, and rt_numero_doc takes precedence over the document's own number.
QList<MovimentoVista> CantinaRepo::movimenti(Conn& c, qint64 prodottoId) {
    const QString sql = QStringLiteral(
        "SELECT m.*, d.tipo AS documento_tipo, "
        "COALESCE(d.rt_numero_doc, d.numero) AS documento_numero "
        "FROM movimenti_magazzino m LEFT JOIN documenti d ON d.id = m.documento_id "
        "WHERE m.prodotto_id = ? ORDER BY m.data DESC, m.id DESC LIMIT 100");
    QList<MovimentoVista> out;
    for (const SqlRow& row : c.select(sql, {prodottoId})) {
        const MovimentoMagazzino m = MovimentiMagazzino::read(row);
        const QVariant tipo = row.value(QStringLiteral("documento_tipo"));
        const QVariant numero = row.value(QStringLiteral("documento_numero"));
        out.append(MovimentoVista{
            m,
            _descrizione(m, isSqlNull(tipo) ? std::nullopt : std::optional(tipo.toString()),
                         isSqlNull(numero) ? std::nullopt : std::optional(numero.toLongLong()))});
    }
    return out;
}

// The quantity is always positive and the direction lies in `tipo` alone, which isn't checked
// here: anything but C lowers the stock.
void CantinaRepo::movimento(Conn& c, qint64 prodottoId, const std::optional<QString>& nota,
                            double quantita, const QString& tipo, const QString& causale) {
    // Written so that NaN is refused too.
    if (!(quantita > 0)) throw Rifiuto(QStringLiteral("La quantità deve essere maggiore di zero."));
    std::optional<QString> testo;
    // A blank note is stored as absent.
    if (nota && !nota->trimmed().isEmpty()) testo = nota->trimmed();
    _db.movimentiMagazzino().insert(
        c, MovimentiMagazzinoCompanion::insert(nuovoUuid(), prodottoId, tipo, quantita,
                                               {.causale = causale, .nota = testo}));
}

// One transaction for the whole load, answering how many movements were written: {3: 6, 5: 0, 8:
// 2} writes two and returns 2.
int CantinaRepo::caricoMultiplo(Conn& c, const QMap<qint64, double>& quantita) {
    return c.transaction([&] {
        int scritti = 0;
        for (auto it = quantita.cbegin(); it != quantita.cend(); ++it) {
            // Skipped here because movimento would throw on zero, negative or NaN and stop the
            // whole load.
            if (!(it.value() > 0)) continue;
            movimento(c, it.key(), QStringLiteral("carico fornitore"), it.value(), kCarico);
            ++scritti;
        }
        return scritti;
    });
}

// A wine without movements gives 0, through the COALESCE. The sum sees the connection's own
// uncommitted writes, which portaGiacenza relies on when it runs inside a larger transaction.
double CantinaRepo::giacenza(Conn& c, qint64 prodottoId) {
    const QString sql = QStringLiteral("SELECT ") + kSommaMovimenti +
                        QStringLiteral(
                            " AS giacenza FROM movimenti_magazzino m "
                            "WHERE m.prodotto_id = ?");
    double somma = 0.0;
    c.forEachRowView(sql, {prodottoId},
                     [&somma](const RowView& r) { somma = r.value(0).toDouble(); });
    return somma;
}

// Writes the difference as one inventory movement and answers whether one was needed. With 12 in
// stock and 9.5 counted, the difference is -2.5, so an S of 2.5 is written. A NaN count passes the
// check below but is refused by movimento.
bool CantinaRepo::portaGiacenza(Conn& c, qint64 prodottoId, double contate,
                                const std::optional<QString>& nota) {
    if (contate < 0)
        throw Rifiuto(QStringLiteral("Le bottiglie contate non possono essere negative."));
    // The stock read and the correction belong together.
    return c.transaction([&] {
        const double differenza = contate - giacenza(c, prodottoId);
        // Sums of fractional quantities carry rounding noise, so an exact comparison with zero
        // could write a meaningless correction; an exact zero would be refused by movimento.
        if (std::abs(differenza) < 1e-9) return false;
        movimento(c, prodottoId, nota ? *nota : QStringLiteral("contate ") + qta(contate),
                  std::abs(differenza), differenza > 0 ? kCarico : kScarico, kInventario);
        return true;
    });
}

// Builds the text from the cause, then the document, then the note. A VENDITA on a FATTURA
// numbered 12 reads "Vendita · fattura 12"; any other document type reads "scontrino". Only sales
// and reversals show the document.
QString CantinaRepo::_descrizione(const MovimentoMagazzino& movimento,
                                  const std::optional<QString>& tipoDocumento,
                                  std::optional<qint64> numeroDocumento) {
    QString documento;
    if (tipoDocumento) {
        documento = QStringLiteral(" · ") + (*tipoDocumento == QStringLiteral("FATTURA")
                                                 ? QStringLiteral("fattura")
                                                 : QStringLiteral("scontrino"));
        if (numeroDocumento) documento += QLatin1Char(' ') + QString::number(*numeroDocumento);
    }
    QString base;
    const QString& causale = movimento.causale;
    if (causale == kVendita) {
        base = QStringLiteral("Vendita") + documento;
    } else if (causale == QStringLiteral("STORNO")) {
        base = QStringLiteral("Storno") + documento;
    } else if (causale == kInventario) {
        base = QStringLiteral("Inventario");
    } else if (causale == QStringLiteral("ROTTURA")) {
        base = QStringLiteral("Rottura");
    } else {
        // Any other cause falls back to the movement's direction.
        base = movimento.tipo == kCarico ? QStringLiteral("Carico") : QStringLiteral("Scarico");
    }
    // A sale's note is never shown.
    if (movimento.nota && !movimento.nota->isEmpty() && causale != kVendita)
        return base + QStringLiteral(" · ") + *movimento.nota;
    return base;
}

}  // namespace tavolex
