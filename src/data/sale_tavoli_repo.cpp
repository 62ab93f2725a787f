/*
 * Creates, renames, places and soft-deletes rooms and tables, refusing any change that breaks a
 * naming or open-order rule. Each QFuture overload copies its arguments into a job and calls the
 * Conn& overload of the same name, where the rules are applied. The jobs also hold the
 * repository's address, so it must outlive them. A refusal the user can act on is a Rifiuto with
 * an Italian message, while an id missing from the active rows, where that is tested, is a
 * std::invalid_argument. Checks come before the writes, so a refused call changes nothing.
 */
#include "data/sale_tavoli_repo.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "data/piantina.h"

namespace tavolex {

namespace {

// Two names clash when equal once trimmed and lower-cased.
bool stessoNome(const QString& a, const QString& b) {
    // Only the ends are trimmed: " Terrazza" clashes with "TERRAZZA", but "Sala 1" does not clash
    // with "Sala1".
    return a.trimmed().toLower() == b.trimmed().toLower();
}

QString virgolette(const QString& testo) {
    return QLatin1Char('"') + testo + QLatin1Char('"');
}

// The size is computed from shape and covers, not read from the row, so going from 5 to 6 covers
// enlarges the rectangle while its top-left corner stays put.
QRectF rettangolo(const Tavolo& t) {
    return {QPointF(t.posX, t.posY), misuraTavolo(t.forma, t.coperti)};
}

}  // namespace

SaleTavoliRepo::SaleTavoliRepo(TavolexDb& db) : _db(db) {}

// ---- Jobs ----

QFuture<qint64> SaleTavoliRepo::salvaSala(const QString& nome, std::optional<qint64> salaId) {
    return _db.run([this, nome, salaId](Conn& c) { return salvaSala(c, nome, salaId); });
}

QFuture<void> SaleTavoliRepo::eliminaSala(qint64 salaId) {
    return _db.run([this, salaId](Conn& c) { eliminaSala(c, salaId); });
}

QFuture<qint64> SaleTavoliRepo::salvaTavolo(std::optional<qint64> id, qint64 salaId,
                                            const QString& nome, qint64 coperti, qint64 forma) {
    return _db.run([this, id, salaId, nome, coperti, forma](Conn& c) {
        return salvaTavolo(c, id, salaId, nome, coperti, forma);
    });
}

QFuture<qint64> SaleTavoliRepo::spostaTavolo(qint64 id, const QPointF& posizione) {
    return _db.run([this, id, posizione](Conn& c) { return spostaTavolo(c, id, posizione); });
}

QFuture<void> SaleTavoliRepo::eliminaTavolo(qint64 id) {
    return _db.run([this, id](Conn& c) { eliminaTavolo(c, id); });
}

QFuture<QString> SaleTavoliRepo::prossimoNome() {
    return _db.run([this](Conn& c) { return prossimoNome(c); });
}

// ---- Rooms ----

qint64 SaleTavoliRepo::salvaSala(Conn& c, const QString& nome, std::optional<qint64> salaId) {
    const QString testo = nome.trimmed();
    if (testo.isEmpty()) throw Rifiuto(QStringLiteral("Scrivi il nome della sala."));
    const Sale& s = _db.sale();
    const QList<Sala> attive = s.select().where(s.attivo.equals(1)).get(c);
    for (const Sala& sala : attive) {
        // An empty salaId differs from every id, so a new room is compared with all active ones. A
        // rename skips its own row, which lets a room change only the case of its name.
        if (sala.id != salaId && stessoNome(sala.descrizione, testo))
            throw Rifiuto(QStringLiteral("C'è già una sala ") + virgolette(testo) +
                          QStringLiteral("."));
    }
    if (salaId) {
        s.updateWhere(c, SaleCompanion{.descrizione = testo}, s.id.equals(*salaId));
        return *salaId;
    }
    // A new room goes after the highest active ordine: 1, 2, 5 gives 6, without filling gaps. With
    // no active room it gets 1.
    qint64 ordine = 1;
    if (!attive.isEmpty()) {
        const auto ultima =
            std::max_element(attive.cbegin(), attive.cend(),
                             [](const Sala& a, const Sala& b) { return a.ordine < b.ordine; });
        ordine = ultima->ordine + 1;
    }
    return s.insert(c, SaleCompanion::insert(testo, {.ordine = ordine}));
}

void SaleTavoliRepo::eliminaSala(Conn& c, qint64 salaId) {
    const Sale& s = _db.sale();
    const QList<Sala> attive = s.select().where(s.attivo.equals(1)).get(c);
    const auto sala = std::find_if(attive.cbegin(), attive.cend(),
                                   [salaId](const Sala& x) { return x.id == salaId; });
    if (sala == attive.cend())
        throw std::invalid_argument("eliminaSala: no active room " + std::to_string(salaId));
    // The room is known to be active here, so a single active room must be this one. At least one
    // therefore remains after the delete.
    if (attive.size() == 1)
        throw Rifiuto(virgolette(sala->descrizione) +
                      QStringLiteral(" è l'unica sala: non si può eliminare."));
    const QStringList aperti = _aperti(c, {.salaId = salaId});
    if (!aperti.isEmpty())
        throw Rifiuto(QStringLiteral("In ") + virgolette(sala->descrizione) +
                      QStringLiteral(" ci sono tavoli aperti (") +
                      aperti.join(QStringLiteral(", ")) +
                      QStringLiteral("): chiudi prima i conti."));
    // Both updates succeed or fail together. _attivi looks at a table's own attivo and not at its
    // room's, so tables left active in a deleted room would still block names and count for
    // prossimoNome.
    c.transaction([&] {
        const Tavoli& t = _db.tavoli();
        t.updateWhere(c, TavoliCompanion{.attivo = 0}, t.salaId.equals(salaId));
        s.updateWhere(c, SaleCompanion{.attivo = 0}, s.id.equals(salaId));
    });
}

// ---- Tables ----

qint64 SaleTavoliRepo::salvaTavolo(Conn& c, std::optional<qint64> id, qint64 salaId,
                                   const QString& nome, qint64 coperti, qint64 forma) {
    const QString testo = nome.trimmed();
    if (testo.isEmpty()) throw Rifiuto(QStringLiteral("Scrivi il nome del tavolo."));
    // This one read serves the name check across rooms, the neighbours in the target room and the
    // table's present position.
    const QList<Tavolo> attivi = _attivi(c);
    for (const Tavolo& altro : attivi) {
        if (altro.id == id || !stessoNome(altro.descrizione, testo)) continue;
        const Sale& s = _db.sale();
        // Read only once a clash is found, to tell the user which room holds the other table.
        const Sala sua = s.select().where(s.id.equals(altro.salaId)).getSingle(c);
        throw Rifiuto(QStringLiteral("C'è già un tavolo ") + virgolette(testo) +
                      QStringLiteral(" in ") + sua.descrizione + QStringLiteral("."));
    }

    const QSizeF misura = misuraTavolo(forma, coperti);
    // The edited table is left out; otherwise its new rectangle would hit its own old one and it
    // would move on each save.
    QList<QRectF> vicini;
    for (const Tavolo& altro : attivi)
        if (altro.salaId == salaId && altro.id != id) vicini.append(rettangolo(altro));

    // Stays empty when the table keeps its place; the update below then leaves posX and posY
    // unset.
    std::optional<QPointF> posizione;
    if (id) {
        const auto attuale = std::find_if(attivi.cbegin(), attivi.cend(),
                                          [&](const Tavolo& x) { return x.id == *id; });
        if (attuale == attivi.cend())
            throw std::invalid_argument("salvaTavolo: no active table " + std::to_string(*id));
        const QPointF dove(attuale->posX, attuale->posY);
        // The old coordinates were chosen among another room's tables, so they are not used even
        // as a starting point.
        if (attuale->salaId != salaId) {
            posizione = postoLibero(vicini, misura);
        } else {
            // Bare rectangles here: a table may stay closer than the margin,
            // as long as it does not overlap.
            const QRectF nuovo(dove, misura);
            // A neighbour 10 units away is accepted here, although postoLibero would ask for 24.
            // Without this difference, an edit of the name alone could move a table that was
            // placed close by hand.
            const bool urta = std::any_of(vicini.cbegin(), vicini.cend(), [&](const QRectF& r) {
                return siSovrappongono(nuovo, r);
            });
            if (urta) posizione = postoLibero(vicini, misura, dove);
        }
    } else {
        posizione = postoLibero(vicini, misura);
    }

    const Tavoli& t = _db.tavoli();
    TavoliCompanion valori{
        .salaId = salaId, .descrizione = testo, .coperti = coperti, .forma = forma};
    if (posizione) {
        valori.posX = posizione->x();
        valori.posY = posizione->y();
    }
    // For a new table the position has been set by the last branch above, so the insert carries
    // coordinates.
    if (!id) return t.insert(c, valori);
    t.updateWhere(c, valori, t.id.equals(*id));
    return *id;
}

// The id alone selects the row, whether active or not; an id that matches nothing gives 0.
qint64 SaleTavoliRepo::spostaTavolo(Conn& c, qint64 id, const QPointF& posizione) {
    const Tavoli& t = _db.tavoli();
    return t.updateWhere(c, TavoliCompanion{.posX = posizione.x(), .posY = posizione.y()},
                         t.id.equals(id));
}

void SaleTavoliRepo::eliminaTavolo(Conn& c, qint64 id) {
    const Tavoli& t = _db.tavoli();
    // The row is read first because the refusal below quotes its name.
    const Tavolo tavolo = t.select().where(t.id.equals(id)).getSingle(c);
    if (!_aperti(c, {.tavoloId = id}).isEmpty())
        throw Rifiuto(QStringLiteral("Il tavolo ") + tavolo.descrizione +
                      QStringLiteral(" ha il conto aperto: chiudilo prima."));
    t.updateWhere(c, TavoliCompanion{.attivo = 0}, t.id.equals(id));
}

// Only names that are wholly a number count, and gaps are not filled: "3", "12", "7b" and "Banco"
// give 13. Starting from 0 makes negative names irrelevant and yields 1 when no name is numeric.
QString SaleTavoliRepo::prossimoNome(Conn& c) {
    qint64 massimo = 0;
    for (const Tavolo& t : _attivi(c)) {
        bool numero = false;
        const qint64 n = t.descrizione.trimmed().toLongLong(&numero, 10);
        // The largest number has no successor: such a name is passed over.
        if (numero && n < std::numeric_limits<qint64>::max()) massimo = std::max(massimo, n);
    }
    return QString::number(massimo + 1);
}

QList<Tavolo> SaleTavoliRepo::_attivi(Conn& c) {
    const Tavoli& t = _db.tavoli();
    // With rows in id order, a name clash is reported against the table with the lowest id.
    return t.select().where(t.attivo.equals(1)).orderBy({t.id.asc()}).get(c);
}

QStringList SaleTavoliRepo::_aperti(Conn& c, const Ambito& ambito) {
    // Inactive tables count too: an open order keeps its table in use.
    const bool perSala = ambito.salaId.has_value();
    // The text varies only between two fixed column names; the id is bound as a parameter. The
    // join yields a row per open order, not per table.
    const QString sql =
        QStringLiteral(
            "SELECT t.descrizione FROM tavoli t JOIN comande c ON c.tavolo_id = t.id AND c.stato "
            "IN ('APERTA','PRECONTO') WHERE ") +
        (perSala ? QStringLiteral("t.sala_id") : QStringLiteral("t.id")) +
        QStringLiteral(" = ? ORDER BY t.id");
    QStringList nomi;
    // With both ids set the room would win; with neither, value() throws std::bad_optional_access.
    for (const SqlRow& row : c.select(sql, {perSala ? *ambito.salaId : ambito.tavoloId.value()}))
        nomi << row.value(QStringLiteral("descrizione")).toString();
    return nomi;
}

}  // namespace tavolex
