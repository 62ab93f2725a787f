/*
 * Edits the rows of an order: adds products and free items, then changes their quantity, price,
 * gift flag, note, options, variations and course. Rows form a two-level tree through rigaPadreId,
 * and a child's quantity and course are kept equal to its parent's, so a change to either is
 * written to both. Each overload that returns a QFuture queues a job which calls the Conn&
 * overload of the same name, where the work is done. What printed documents have already settled
 * is summed by quantitaPagata, which the steps that could alter a paid row consult before they
 * write. A refused change is thrown as Rifiuto before anything is written.
 */
#include <algorithm>

#include "data/codici.h"
#include "data/importi.h"
#include "data/zelto_repo.h"
#include "util/euro.h"

namespace tavolex {

namespace {

// Becomes part of the stored description, while the search for a matching row goes by the calice
// column and not by this text.
const QString kCalice = QStringLiteral(" · calice");

// Takes its list by value, so the caller's order is untouched. Duplicates stay, which makes a
// doubled option differ from a single one when two lists are compared.
QList<qint64> ordinati(QList<qint64> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

// ---- Private steps ----

RigaComanda ZeltoRepo::_riga(Conn& c, qint64 id) {
    const ComandaRighe& cr = _db.comandaRighe();
    return cr.select().where(cr.id.equals(id)).getSingle(c);
}

void ZeltoRepo::_mettiOpzioni(Conn& c, qint64 rigaId, const QList<OpzioneScelta>& opzioni) {
    // With no options there is nothing to copy from the parent, so its row isn't read.
    if (opzioni.isEmpty()) return;
    // Read back from the table rather than passed in, because a row just inserted by
    // aggiungiProdotto gets its quantity from the column's default and the children must copy that
    // value.
    const RigaComanda padre = _riga(c, rigaId);
    const ComandaRighe& cr = _db.comandaRighe();
    // The opzioneId written on each child is what tells an option from a free variation, which
    // leaves it null.
    for (const OpzioneScelta& o : opzioni) {
        // A child travels with its parent: same quantity, course, VAT and
        // kitchen state, so a later option change on a sent row stays sent.
        cr.insert(c, ComandaRigheCompanion::insert(padre.comandaId, o.descrizione, o.prezzoCent,
                                                   padre.aliquotaBp, padre.repartoRt,
                                                   {.rigaPadreId = rigaId,
                                                    .quantita = padre.quantita,
                                                    .giro = padre.giro,
                                                    .stampataIl = padre.stampataIl,
                                                    .marciaIl = padre.marciaIl,
                                                    .opzioneId = o.id}));
    }
}

// Compares position by position, so both lists must already be sorted: 3,7 against 7,3 counts as
// different. The size test comes first because std::equal reads as many items from b as a holds.
bool ZeltoRepo::_stesse(const QList<qint64>& a, const QList<qint64>& b) {
    return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin());
}

// ---- Adding rows ----

QFuture<qint64> ZeltoRepo::aggiungiProdotto(const NuovoProdotto& nuovo) {
    // The argument is captured by value because the job may run after the caller's object is gone.
    // The repository itself is captured by pointer and must outlive its queued jobs.
    return _db.run([this, nuovo](Conn& c) { return aggiungiProdotto(c, nuovo); });
}

qint64 ZeltoRepo::aggiungiProdotto(Conn& c, const NuovoProdotto& nuovo) {
    // One transaction covers the search, the increment or the insert, and the option rows, so a
    // failure can't leave a product without its options.
    return c.transaction([&]() -> qint64 {
        const CodiciIva& ci = _db.codiciIva();
        // The rate and department are copied into the new row, and its option children later take
        // them from there.
        const CodiceIva iva = ci.select().where(ci.id.equals(nuovo.prodotto.ivaId)).getSingle(c);

        // A missing short description and an empty one are treated alike: both fall back to the
        // full description.
        QString descrizione = nuovo.prodotto.descrizioneBreve.value_or(QString());
        if (descrizione.isEmpty()) descrizione = nuovo.prodotto.descrizione;
        if (nuovo.calice) descrizione += kCalice;
        // With a product at 2200 and a glass price of 450, a glass costs 450; without a glass
        // price it costs 2200. When calice is false the glass price is ignored.
        const qint64 prezzo = nuovo.calice ? nuovo.prezzoCalice.value_or(nuovo.prodotto.prezzoCent)
                                           : nuovo.prodotto.prezzoCent;

        // Only this list of ids is sorted; nuovo.opzioni keeps its order, which is the order in
        // which the children are inserted.
        QList<qint64> scelte;
        for (const OpzioneScelta& o : nuovo.opzioni) scelte.append(o.id);
        scelte = ordinati(scelte);

        // Only an identical row that nobody touched yet takes the tap: not
        // sent, not gifted, not repriced, no note, no free variation.
        const ComandaRighe& cr = _db.comandaRighe();
        const QList<RigaComanda> candidate =
            cr.select()
                .where(cr.comandaId.equals(nuovo.comandaId) &&
                       cr.prodottoId.equals(nuovo.prodotto.id) && cr.giro.equals(nuovo.giro) &&
                       cr.calice.equals(nuovo.calice ? 1 : 0) && cr.stampataIl.isNull() &&
                       cr.rigaPadreId.isNull() && cr.omaggio.equals(0) &&
                       cr.prezzoOriginaleCent.isNull())
                .orderBy({cr.id.asc()})
                .get(c);
        for (const RigaComanda& candidata : candidate) {
            const QList<RigaComanda> figli =
                cr.select().where(cr.rigaPadreId.equals(candidata.id)).get(c);
            if (candidata.nota) continue;
            // A child without opzioneId is a free variation. Such rows must be skipped before the
            // loop below, which dereferences opzioneId on every child.
            const bool conVariazioni = std::any_of(
                figli.cbegin(), figli.cend(), [](const RigaComanda& f) { return !f.opzioneId; });
            if (conVariazioni) continue;
            QList<qint64> sue;
            for (const RigaComanda& f : figli) sue.append(*f.opzioneId);
            // Sorting both sides makes the order of choice irrelevant: options chosen as 7,3 match
            // a row holding 3,7.
            if (!_stesse(ordinati(sue), scelte)) continue;
            // Parent and children get the same new quantity in one statement, for example 2 to 3
            // on all of them. Candidates come in ascending id, so the oldest match grows and its
            // id is returned.
            cr.updateWhere(c, ComandaRigheCompanion{.quantita = candidata.quantita + 1},
                           cr.id.equals(candidata.id) || cr.rigaPadreId.equals(candidata.id));
            return candidata.id;
        }

        const qint64 id =
            cr.insert(c, ComandaRigheCompanion::insert(nuovo.comandaId, descrizione, prezzo,
                                                       iva.aliquotaBp, iva.repartoRt,
                                                       {.prodottoId = nuovo.prodotto.id,
                                                        .calice = nuovo.calice ? 1 : 0,
                                                        .giro = nuovo.giro}));
        // Must follow the insert, since the children need the new id and copy their values from
        // the stored parent.
        _mettiOpzioni(c, id, nuovo.opzioni);
        return id;
    });
}

QFuture<qint64> ZeltoRepo::aggiungiVoceLibera(qint64 comandaId, const QString& descrizione,
                                              qint64 prezzoCent, qint64 giro) {
    return _db.run([this, comandaId, descrizione, prezzoCent, giro](Conn& c) {
        return aggiungiVoceLibera(c, comandaId, descrizione, prezzoCent, giro);
    });
}

qint64 ZeltoRepo::aggiungiVoceLibera(Conn& c, qint64 comandaId, const QString& descrizione,
                                     qint64 prezzoCent, qint64 giro) {
    // Deductions go through the bill's discount and its permission, never
    // through a negative item that the pre-bill and the bill would disagree on.
    if (prezzoCent < 0) throw Rifiuto(QStringLiteral("Il prezzo non può essere negativo."));
    rifiutaOltreIlMassimo(prezzoCent);
    const AziendaTable& a = _db.azienda();
    const auto azienda = a.select().where(a.id.equals(1)).getOptional(c);
    // A free item has no product to take a VAT code from, so it uses the cover charge's code, or
    // code 1 when the company row or that field is missing.
    const qint64 ivaId = azienda && azienda->copertoIvaId ? *azienda->copertoIvaId : 1;
    const CodiciIva& ci = _db.codiciIva();
    const CodiceIva iva = ci.select().where(ci.id.equals(ivaId)).getSingle(c);
    // No prodottoId is set, so aggiungiProdotto never picks this row to increment, and entering
    // the same text twice gives two rows.
    return _db.comandaRighe().insert(
        c, ComandaRigheCompanion::insert(comandaId, descrizione.trimmed(), prezzoCent,
                                         iva.aliquotaBp, iva.repartoRt, {.giro = giro}));
}

// ---- Changing rows ----

QFuture<void> ZeltoRepo::cambiaQuantita(qint64 id, double delta) {
    return _db.run([this, id, delta](Conn& c) { cambiaQuantita(c, id, delta); });
}

void ZeltoRepo::cambiaQuantita(Conn& c, qint64 id, double delta) {
    const RigaComanda riga = _riga(c, id);
    const double nuova = riga.quantita + delta;
    // Only reductions are checked, and the paid part is the floor. With 3 ordered and 1 paid, a
    // delta of -2 leaves 1 and passes, while -3 would leave 0 and is refused. The tolerance
    // absorbs rounding in fractional quantities.
    if (delta < 0 && nuova < quantitaPagata(c, id) - kTolleranza)
        throw Rifiuto(QStringLiteral(
            "Questa voce è già stata pagata con un conto separato: non si può togliere."));
    const ComandaRighe& cr = _db.comandaRighe();
    // A remainder within the tolerance counts as zero, so a sliver left by floating-point
    // subtraction removes the row instead of staying on the order.
    if (nuova > kTolleranza) {
        cr.updateWhere(c, ComandaRigheCompanion{.quantita = nuova},
                       cr.id.equals(id) || cr.rigaPadreId.equals(id));
    } else {
        // Children go with it through the foreign key, sent or not.
        cr.deleteWhere(c, cr.id.equals(id));
    }
}

QFuture<void> ZeltoRepo::cambiaPrezzo(qint64 id, qint64 prezzoCent) {
    return _db.run([this, id, prezzoCent](Conn& c) { cambiaPrezzo(c, id, prezzoCent); });
}

void ZeltoRepo::cambiaPrezzo(Conn& c, qint64 id, qint64 prezzoCent) {
    if (prezzoCent < 0) throw Rifiuto(QStringLiteral("Il prezzo non può essere negativo."));
    rifiutaOltreIlMassimo(prezzoCent);
    const RigaComanda riga = _riga(c, id);
    if (quantitaPagata(c, id) > kTolleranza)
        throw Rifiuto(
            QStringLiteral("Questa voce è già stata pagata in parte con un conto "
                           "separato: non si può cambiare il prezzo."));
    // The first list price survives repeated changes. Going from 1000 to 800 stores 1000 as the
    // original, going on to 700 still keeps 1000, and returning to 1000 clears it.
    const qint64 listino = riga.prezzoOriginaleCent.value_or(riga.prezzoCent);
    // Back at the list price the row is plain again (and mergeable).
    const Value<qint64> originale =
        prezzoCent == listino ? Value<qint64>::null() : Value<qint64>(listino);
    const ComandaRighe& cr = _db.comandaRighe();
    // Only this row is repriced; its children keep their own prices.
    cr.updateWhere(
        c, ComandaRigheCompanion{.prezzoCent = prezzoCent, .prezzoOriginaleCent = originale},
        cr.id.equals(id));
}

QFuture<qint64> ZeltoRepo::omaggio(qint64 id, double quanti) {
    return _db.run([this, id, quanti](Conn& c) { return omaggio(c, id, quanti); });
}

// Returns the id of the row that carries the gift: the same id when the whole row is given, a new
// one when the row is split.
qint64 ZeltoRepo::omaggio(Conn& c, qint64 id, double quanti) {
    return c.transaction([&]() -> qint64 {
        const RigaComanda riga = _riga(c, id);
        // Comes before the quantity check, so repeating the call on a gifted row changes nothing,
        // whatever quanti is.
        if (riga.omaggio == 1) return id;
        const double q = riga.quantita;
        const double pagata = quantitaPagata(c, id);
        const double restano = q - pagata;
        // Written as a negated condition so that NaN is refused too. With 5 ordered and 2 paid, 3
        // remain and a gift of 4 is refused.
        if (!(quanti > 0 && quanti <= restano + kTolleranza)) {
            if (pagata <= kTolleranza) throw Rifiuto(QStringLiteral("Quantità non valida."));
            throw Rifiuto(QStringLiteral("Di questa voce ne restano da pagare ") + qta(restano) +
                          QStringLiteral(": si possono regalare solo quelli."));
        }
        const ComandaRighe& cr = _db.comandaRighe();
        // Since quanti can't exceed the unpaid part, this branch is reached only when practically
        // nothing has been paid. With 3 ordered and 1 paid, giving 2 goes on to the split.
        if (quanti >= q - kTolleranza) {
            // The top row alone carries the flag; its children follow it.
            cr.updateWhere(c, ComandaRigheCompanion{.omaggio = 1}, cr.id.equals(id));
            return id;
        }
        // A partial gift splits the row; what was already paid stays on the
        // original, which keeps its id.
        const QList<RigaComanda> figli =
            cr.select().where(cr.rigaPadreId.equals(id)).orderBy({cr.id.asc()}).get(c);
        // Giving 2 of 5 leaves 3 on the original and its children, and the copies below get 2. The
        // row and its children were read before this update, so the copies start from their
        // earlier values.
        cr.updateWhere(c, ComandaRigheCompanion{.quantita = q - quanti},
                       cr.id.equals(id) || cr.rigaPadreId.equals(id));
        // The top copy goes in first because its children need its id as their parent. They are
        // attached to it without being flagged themselves.
        const qint64 copia = cr.insert(c, riga.toCompanion().copyWith(quanti, {.omaggio = 1}));
        for (const RigaComanda& f : figli)
            cr.insert(c, f.toCompanion().copyWith(quanti, {.rigaPadreId = copia}));
        return copia;
    });
}

QFuture<void> ZeltoRepo::togliOmaggio(qint64 id) {
    return _db.run([this, id](Conn& c) { togliOmaggio(c, id); });
}

// Clears the flag only: a row split off by a partial gift stays separate and isn't joined back to
// its original.
void ZeltoRepo::togliOmaggio(Conn& c, qint64 id) {
    if (quantitaPagata(c, id) > kTolleranza)
        throw Rifiuto(
            QStringLiteral("Questo omaggio è già in un documento emesso: non si può togliere."));
    const ComandaRighe& cr = _db.comandaRighe();
    cr.updateWhere(c, ComandaRigheCompanion{.omaggio = 0}, cr.id.equals(id));
}

QFuture<void> ZeltoRepo::impostaNota(qint64 id, const QString& testo) {
    return _db.run([this, id, testo](Conn& c) { impostaNota(c, id, testo); });
}

void ZeltoRepo::impostaNota(Conn& c, qint64 id, const QString& testo) {
    // Text of blanks only is stored as null, not as an empty string. This matters to
    // aggiungiProdotto, which passes over a row that has a note.
    const QString nota = testo.trimmed();
    const ComandaRighe& cr = _db.comandaRighe();
    cr.updateWhere(c,
                   ComandaRigheCompanion{.nota = nota.isEmpty() ? Value<QString>::null()
                                                                : Value<QString>(nota)},
                   cr.id.equals(id));
}

// ---- Options and variations ----

QFuture<QList<qint64>> ZeltoRepo::opzioniDi(qint64 id) {
    return _db.run([this, id](Conn& c) { return opzioniDi(c, id); });
}

QList<qint64> ZeltoRepo::opzioniDi(Conn& c, qint64 id) {
    const ComandaRighe& cr = _db.comandaRighe();
    QList<qint64> out;
    // Ascending id gives the options in the order they were inserted. The filter on opzioneId
    // leaves out free variations, so the dereference below has a value.
    for (const RigaComanda& f : cr.select()
                                    .where(cr.rigaPadreId.equals(id) && cr.opzioneId.isNotNull())
                                    .orderBy({cr.id.asc()})
                                    .get(c))
        out.append(*f.opzioneId);
    return out;
}

QFuture<void> ZeltoRepo::cambiaOpzioni(qint64 id, const QList<OpzioneScelta>& opzioni) {
    return _db.run([this, id, opzioni](Conn& c) { cambiaOpzioni(c, id, opzioni); });
}

void ZeltoRepo::cambiaOpzioni(Conn& c, qint64 id, const QList<OpzioneScelta>& opzioni) {
    // The old options are deleted and the new ones inserted together, so a failure in between
    // can't leave the row stripped of its options.
    c.transaction([&] {
        const RigaComanda riga = _riga(c, id);
        if (riga.stampataIl)
            throw Rifiuto(
                QStringLiteral("La voce è già in cucina: toglila e rifalla, così la "
                               "cucina riceve quella giusta."));
        if (quantitaPagata(c, id) > kTolleranza)
            throw Rifiuto(QStringLiteral(
                "Questa voce è già stata pagata con un conto separato: non si può cambiare."));
        const ComandaRighe& cr = _db.comandaRighe();
        // Free variations are not options: they stay.
        cr.deleteWhere(c, cr.rigaPadreId.equals(id) && cr.opzioneId.isNotNull());
        // An empty list is valid and just leaves the row without options. New children take the
        // parent's current quantity and course.
        _mettiOpzioni(c, id, opzioni);
    });
}

QFuture<void> ZeltoRepo::alternaVariazione(qint64 id, const Variazione& variazione) {
    return _db.run([this, id, variazione](Conn& c) { alternaVariazione(c, id, variazione); });
}

void ZeltoRepo::alternaVariazione(Conn& c, qint64 id, const Variazione& variazione) {
    const RigaComanda riga = _riga(c, id);
    const ComandaRighe& cr = _db.comandaRighe();
    // Two children with this text is a broken row: the select fails rather
    // than guess which one to remove.
    const auto figlio =
        cr.select()
            .where(cr.rigaPadreId.equals(id) && cr.descrizione.equals(variazione.descrizione))
            .getOptional(c);
    // The call is a toggle on the description: no child with this text means add it, otherwise
    // remove it. The new child has no opzioneId, which keeps it out of the delete in cambiaOpzioni
    // and stops the parent from taking further taps of the same product.
    if (!figlio) {
        cr.insert(c, ComandaRigheCompanion::insert(
                         riga.comandaId, variazione.descrizione, variazione.prezzoCent,
                         riga.aliquotaBp, riga.repartoRt,
                         {.rigaPadreId = id, .quantita = riga.quantita, .giro = riga.giro}));
        return;
    }
    // The paid quantity is looked up under the child's own id, not the parent's, because document
    // rows refer to single order rows.
    if (quantitaPagata(c, figlio->id) > kTolleranza)
        throw Rifiuto(QStringLiteral(
            "Questa variazione è già stata pagata con un conto separato: non si può togliere."));
    cr.deleteWhere(c, cr.id.equals(figlio->id));
}

QFuture<void> ZeltoRepo::spostaUscita(qint64 id, qint64 giro) {
    return _db.run([this, id, giro](Conn& c) { spostaUscita(c, id, giro); });
}

// Moves the children along with the row. The sent mark isn't touched, so a row already sent to the
// kitchen stays sent in its new course.
void ZeltoRepo::spostaUscita(Conn& c, qint64 id, qint64 giro) {
    const ComandaRighe& cr = _db.comandaRighe();
    // The new course has not been called for this row yet.
    cr.updateWhere(c, ComandaRigheCompanion{.giro = giro, .marciaIl = Value<QString>::null()},
                   cr.id.equals(id) || cr.rigaPadreId.equals(id));
}

QFuture<double> ZeltoRepo::quantitaPagata(qint64 id) {
    return _db.run([this, id](Conn& c) { return quantitaPagata(c, id); });
}

// Sums this row's quantities over printed documents only: 1 and 0.5 on two printed ones plus 2 on
// one in another state give 1.5. An aggregate without GROUP BY yields one row even when nothing
// matches, so first() has a row to read, and COALESCE turns the null sum into 0.
double ZeltoRepo::quantitaPagata(Conn& c, qint64 id) {
    return c
        .select(QStringLiteral("SELECT COALESCE(SUM(dr.quantita), 0) AS pagata "
                               "FROM documento_righe dr "
                               "JOIN documenti d ON d.id = dr.documento_id "
                               "WHERE dr.comanda_riga_id = ? AND d.stato_fiscale = ?"),
                {id, kStampato})
        .first()
        .value(QStringLiteral("pagata"))
        .toDouble();
}

}  // namespace tavolex
