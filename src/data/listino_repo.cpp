/*
 * Reads and edits the price list through typed tables and a few hand-written queries. The QFuture
 * and watch methods copy their arguments into a lambda and hand it to the database object, and
 * that lambda calls the overload of the same name taking Conn, where the queries and rules live.
 * Those lambdas also hold this, so the repository has to outlive the jobs and watches it starts.
 * Product and choice saves check amounts first, then write the main row and its dependent rows in
 * one transaction. Refusals worded for the user are thrown as Rifiuto.
 */
#include "data/listino_repo.h"

#include <QHash>
#include <algorithm>
#include <stdexcept>

#include "data/importi.h"
#include "util/conteggio.h"
#include "util/euro.h"
#include "util/ids.h"

namespace tavolex {

namespace {

// Each set has to name the tables its query reads, or a watch would keep showing old rows.
// Products are here because the category query counts them, printers because it shows their name.
const QSet<QString> kTabelleCategorie = {QStringLiteral("categorie"), QStringLiteral("prodotti"),
                                         QStringLiteral("stampanti")};
// The wine table belongs here because every product row is read together with its card.
const QSet<QString> kTabelleProdotti = {QStringLiteral("prodotti"), QStringLiteral("vini")};
// The three tables that _scelte reads.
const QSet<QString> kTabelleScelte = {QStringLiteral("scelte"), QStringLiteral("scelte_opzioni"),
                                      QStringLiteral("prodotti_scelte")};

// The queries here test these columns against exactly 1, so true has to be stored as 1 and not as
// some other non-zero number.
qint64 flag(bool valore) {
    return valore ? 1 : 0;
}

// In ascending order, so that a failing number fails the same way every time.
QList<qint64> ordinati(const QSet<qint64>& insieme) {
    // QSet iterates in no defined order, and it may differ from one run to the next; hence the
    // copy and the sort.
    QList<qint64> lista(insieme.cbegin(), insieme.cend());
    std::sort(lista.begin(), lista.end());
    return lista;
}

}  // namespace

bool InfoPiatto::vuota() const {
    return allergeni.isEmpty() &&
           (!prodotto.ingredienti || prodotto.ingredienti->trimmed().isEmpty());
}

// Only a reference to the database is kept, so it must outlive the repository; the clock is shared
// and stays alive with it.
ListinoRepo::ListinoRepo(TavolexDb& db, std::shared_ptr<Clock> clock)
    : _db(db), _clock(std::move(clock)) {}

// ---- Jobs and watches ----

WatchHandle* ListinoRepo::categorie(QObject* owner, const QString& tipo,
                                    OnResult<QList<CategoriaListino>> onResult, OnError onError) {
    // The query can run again long after this call has returned, so the lambda owns its copy of
    // tipo instead of a reference.
    return _db.watch<QList<CategoriaListino>>(
        owner, kTabelleCategorie, [this, tipo](Conn& c) { return categorie(c, tipo); },
        std::move(onResult), std::move(onError));
}

WatchHandle* ListinoRepo::prodotti(QObject* owner, qint64 categoriaId, const QString& cerca,
                                   OnResult<QList<ProdottoScheda>> onResult, OnError onError) {
    // The category and the search text are fixed for the life of the watch: a changed search needs
    // a new watch.
    return _db.watch<QList<ProdottoScheda>>(
        owner, kTabelleProdotti,
        [this, categoriaId, cerca](Conn& c) { return prodotti(c, categoriaId, cerca); },
        std::move(onResult), std::move(onError));
}

QFuture<QList<Categoria>> ListinoRepo::tutteLeCategorie() {
    return _db.run([this](Conn& c) { return tutteLeCategorie(c); });
}

QFuture<QList<std::pair<Prodotto, Categoria>>> ListinoRepo::prodottiPerCategoria() {
    return _db.run([this](Conn& c) { return prodottiPerCategoria(c); });
}

QFuture<QList<Stampante>> ListinoRepo::stampanti() {
    return _db.run([this](Conn& c) { return stampanti(c); });
}

QFuture<QList<CodiceIva>> ListinoRepo::codiciIva() {
    return _db.run([this](Conn& c) { return codiciIva(c); });
}

QFuture<InfoPiatto> ListinoRepo::info(qint64 prodottoId) {
    return _db.run([this, prodottoId](Conn& c) { return info(c, prodottoId); });
}

QFuture<ListinoRepo::AllergeniEScelte> ListinoRepo::allergeniEScelte(qint64 prodottoId) {
    return _db.run([this, prodottoId](Conn& c) { return allergeniEScelte(c, prodottoId); });
}

QFuture<qint64> ListinoRepo::salvaCategoria(const CategoriaDaSalvare& dati) {
    // The job receives its own copy of dati, since the caller's object may be gone by the time the
    // worker runs it.
    return _db.run([this, dati](Conn& c) { return salvaCategoria(c, dati); });
}

QFuture<qint64> ListinoRepo::salvaProdotto(const ProdottoDaSalvare& dati) {
    return _db.run([this, dati](Conn& c) { return salvaProdotto(c, dati); });
}

QFuture<qint64> ListinoRepo::impostaAttivo(qint64 prodottoId, bool attivo) {
    return _db.run(
        [this, prodottoId, attivo](Conn& c) { return impostaAttivo(c, prodottoId, attivo); });
}

QFuture<qint64> ListinoRepo::impostaPreferito(qint64 prodottoId, bool preferito) {
    return _db.run([this, prodottoId, preferito](Conn& c) {
        return impostaPreferito(c, prodottoId, preferito);
    });
}

QFuture<void> ListinoRepo::eliminaProdotto(qint64 prodottoId) {
    return _db.run([this, prodottoId](Conn& c) { eliminaProdotto(c, prodottoId); });
}

QFuture<void> ListinoRepo::eliminaCategoria(qint64 categoriaId) {
    return _db.run([this, categoriaId](Conn& c) { eliminaCategoria(c, categoriaId); });
}

WatchHandle* ListinoRepo::scelte(QObject* owner, OnResult<QList<SceltaCompleta>> onResult,
                                 OnError onError) {
    return _db.watch<QList<SceltaCompleta>>(
        owner, kTabelleScelte, [this](Conn& c) { return scelte(c); }, std::move(onResult),
        std::move(onError));
}

QFuture<QList<SceltaCompleta>> ListinoRepo::scelteDelProdotto(qint64 prodottoId) {
    return _db.run([this, prodottoId](Conn& c) { return scelteDelProdotto(c, prodottoId); });
}

QFuture<qint64> ListinoRepo::salvaScelta(bool attivo, const QString& nome, std::optional<qint64> id,
                                         const QList<VoceOpzione>& opzioni,
                                         const QSet<qint64>& prodotti) {
    return _db.run([this, attivo, nome, id, opzioni, prodotti](Conn& c) {
        return salvaScelta(c, attivo, nome, id, opzioni, prodotti);
    });
}

QFuture<qint64> ListinoRepo::eliminaScelta(qint64 sceltaId) {
    return _db.run([this, sceltaId](Conn& c) { return eliminaScelta(c, sceltaId); });
}

// ---- Reads ----

QList<CategoriaListino> ListinoRepo::categorie(Conn& c, const QString& tipo) {
    // The LEFT JOIN keeps categories that have no printer. The row is read by column name and both
    // tables have a descrizione, so the printer's needs its own alias to stay apart from the
    // category's.
    const QString sql = QStringLiteral(
        "SELECT c.*, (SELECT COUNT(*) FROM prodotti p WHERE p.categoria_id = c.id) AS n, "
        "s.descrizione AS stampante_nome FROM categorie c "
        "LEFT JOIN stampanti s ON s.id = c.stampante_id WHERE c.tipo = ? "
        "ORDER BY c.ordine, c.descrizione");
    QList<CategoriaListino> out;
    for (const SqlRow& row : c.select(sql, {tipo})) {
        // A category without a printer gives NULL here; it is turned into none, because toString
        // would make it an empty name.
        const QVariant nome = row.value(QStringLiteral("stampante_nome"));
        out.append(
            CategoriaListino{Categorie::read(row), row.value(QStringLiteral("n")).toLongLong(),
                             isSqlNull(nome) ? std::nullopt : std::optional(nome.toString())});
    }
    return out;
}

QList<ProdottoScheda> ListinoRepo::prodotti(Conn& c, qint64 categoriaId, const QString& cerca) {
    const QString testo = cerca.trimmed();
    QString sql = QStringLiteral(
        "SELECT p.*, v.* FROM prodotti p LEFT JOIN vini v ON v.prodotto_id = p.id "
        "WHERE p.categoria_id = ?");
    // The values must stay in the order of the question marks: the category first, then the search
    // text if its condition is added. For example " ros " is trimmed and becomes the pattern
    // %ros%, which finds "Prosecco"; a blank search adds no condition at all.
    QVariantList valori{categoriaId};
    if (!testo.isEmpty()) {
        sql += QStringLiteral(" AND p.descrizione LIKE '%' || ? || '%'");
        valori << testo;
    }
    sql += QStringLiteral(" ORDER BY p.ordine, p.descrizione");
    // Read by position, the product's columns and then the wine card's: a
    // category of hundreds of products is re-read at every keystroke of the
    // screen's search, and a map of names per row costs several times more.
    const int colonneProdotto = static_cast<int>(_db.prodotti().columns().size());
    QList<ProdottoScheda> out;
    c.forEachRowView(sql, valori, [&](const RowView& row) {
        ProdottoScheda scheda{Prodotti::readAt(row, 0), std::nullopt};
        // For a product without a card the LEFT JOIN fills all the wine columns with NULL, so
        // testing the first one is enough. This relies on that column never being NULL in a real
        // card.
        if (row.kind(colonneProdotto) != RowView::Kind::Null)
            scheda.vino = Vini::readAt(row, colonneProdotto);
        out.append(scheda);
    });
    return out;
}

QList<Categoria> ListinoRepo::tutteLeCategorie(Conn& c) {
    const Categorie& cat = _db.categorie();
    return cat.select().orderBy({cat.tipo.asc(), cat.ordine.asc()}).get(c);
}

QList<std::pair<Prodotto, Categoria>> ListinoRepo::prodottiPerCategoria(Conn& c) {
    // Only the product's own attivo is tested; the category's is not, so the active products of an
    // inactive category are included.
    const Prodotti& p = _db.prodotti();
    const Categorie& cat = _db.categorie();
    // "FOOD" sorts after "BEVERAGE": descending puts the kitchen first.
    const QList<JoinedRow> righe =
        p.select()
            .join(cat, cat.id.equalsColumn(p.categoriaId))
            .where(p.attivo.equals(1))
            .orderBy({cat.tipo.desc(), cat.ordine.asc(), p.ordine.asc(), p.descrizione.asc()})
            .getJoined(c);
    QList<std::pair<Prodotto, Categoria>> out;
    out.reserve(righe.size());
    for (const JoinedRow& r : righe) out.append({r.read(p), r.read(cat)});
    return out;
}

QList<Stampante> ListinoRepo::stampanti(Conn& c) {
    const Stampanti& s = _db.stampanti();
    return s.select().where(s.attivo.equals(1)).orderBy({s.id.asc()}).get(c);
}

QList<CodiceIva> ListinoRepo::codiciIva(Conn& c) {
    const CodiciIva& iva = _db.codiciIva();
    return iva.select().where(iva.attivo.equals(1)).orderBy({iva.aliquotaBp.asc()}).get(c);
}

InfoPiatto ListinoRepo::info(Conn& c, qint64 prodottoId) {
    const Prodotti& p = _db.prodotti();
    const ProdottiAllergeni& pa = _db.prodottiAllergeni();
    // The product is read first, so a missing one ends the call here with the database error,
    // before its allergens are looked up.
    InfoPiatto out{p.select().where(p.id.equals(prodottoId)).getSingle(c), {}};
    for (const ProdottoAllergene& a :
         pa.select().where(pa.prodottoId.equals(prodottoId)).orderBy({pa.allergeneId.asc()}).get(c))
        out.allergeni.append(a.allergeneId);
    return out;
}

ListinoRepo::AllergeniEScelte ListinoRepo::allergeniEScelte(Conn& c, qint64 prodottoId) {
    const ProdottiAllergeni& pa = _db.prodottiAllergeni();
    const ProdottiScelte& ps = _db.prodottiScelte();
    // Allergens go in first and choices in second. Both are sets of the same type, so swapping
    // them would still compile. Unlike info, an unknown product is no error here: it gives two
    // empty sets.
    AllergeniEScelte out;
    for (const ProdottoAllergene& a : pa.select().where(pa.prodottoId.equals(prodottoId)).get(c))
        out.first.insert(a.allergeneId);
    for (const ProdottoScelta& l : ps.select().where(ps.prodottoId.equals(prodottoId)).get(c))
        out.second.insert(l.sceltaId);
    return out;
}

// ---- Categories and products ----

qint64 ListinoRepo::salvaCategoria(Conn& c, const CategoriaDaSalvare& dati) {
    const Categorie& cat = _db.categorie();
    // These values serve both the insert and the update. ordine is deliberately not among them:
    // only the insert adds it, through copyWith, so an update cannot move the category.
    const CategorieCompanion valori{.descrizione = dati.descrizione.trimmed(),
                                    .tipo = dati.tipo,
                                    .stampanteId = dati.stampanteId,
                                    .giroDefault = dati.giroDefault,
                                    .attivo = flag(dati.attivo),
                                    .stampaComanda = flag(dati.stampaComanda)};
    if (!dati.id)
        return cat.insert(
            c, valori.copyWith({.ordine = _prossimoOrdine(c, cat, cat.tipo.equals(dati.tipo))}));
    // The ordine stays, also when the kind changes.
    cat.updateWhere(c, valori, cat.id.equals(*dati.id));
    return *dati.id;
}

qint64 ListinoRepo::salvaProdotto(Conn& c, const ProdottoDaSalvare& dati) {
    // Amounts are checked before the transaction opens, so a refused price has written nothing.
    rifiutaOltreIlMassimo(dati.prezzoCent);
    if (dati.vino) rifiutaOltreIlMassimo(dati.vino->prezzoCaliceCent);
    // Borrowing everything by reference is fine here because transaction runs the body before it
    // returns its value. An exception thrown inside undoes the rows already written.
    return c.transaction([&] {
        const Prodotti& p = _db.prodotti();
        ProdottiCompanion valori{.categoriaId = dati.categoriaId,
                                 .descrizione = dati.descrizione.trimmed(),
                                 .descrizioneBreve = _testo(dati.descrizioneBreve),
                                 .prezzoCent = dati.prezzoCent,
                                 .ivaId = dati.ivaId,
                                 .preferito = flag(dati.preferito),
                                 .attivo = flag(dati.attivo),
                                 .aggiornatoIl = adessoIso(*_clock)};
        // The field is assigned only when the caller supplied a text, because an unassigned column
        // is left alone by the update. A supplied but blank text is assigned as none, which clears
        // the stored one; descrizioneBreve, by contrast, is written at every save.
        if (dati.ingredienti) valori.ingredienti = _testo(dati.ingredienti);

        // The card, allergen and choice rows below all refer to this id, so the product has to be
        // updated or inserted before them.
        qint64 id = 0;
        if (dati.id) {
            // ordine, uuid and creato_il stay, also when the category changes.
            id = *dati.id;
            p.updateWhere(c, valori, p.id.equals(id));
        } else {
            id = p.insert(c, valori.copyWith({.uuid = nuovoUuid(),
                                              .ordine = _prossimoOrdine(
                                                  c, p, p.categoriaId.equals(dati.categoriaId))}));
        }

        const Vini& v = _db.vini();
        if (!dati.vino) {
            // This does nothing when there was no card. When there was one, the whole row goes,
            // including the cellar data that this save does not carry.
            v.deleteWhere(c, v.prodottoId.equals(id));
        } else {
            // Only these columns: an existing card keeps the cellar's other data.
            const DatiVino& vino = *dati.vino;
            v.insertOnConflictUpdate(c, ViniCompanion{.prodottoId = id,
                                                      .produttore = _testo(vino.produttore),
                                                      .annata = vino.annata,
                                                      .tipologia = _testo(vino.tipologia),
                                                      .prezzoCaliceCent = vino.prezzoCaliceCent,
                                                      .costoAcquistoCent = vino.costoAcquistoCent,
                                                      .scortaMinima = vino.scortaMinima});
        }

        if (dati.allergeni) {
            const ProdottiAllergeni& pa = _db.prodottiAllergeni();
            // The rows are replaced as a whole: with 1 and 7 stored and the set {7, 3} given, both
            // old rows go, then 3 and 7 are inserted. An empty set stops after the delete, which
            // is how the allergens are cleared.
            pa.deleteWhere(c, pa.prodottoId.equals(id));
            for (qint64 numero : ordinati(*dati.allergeni))
                pa.insert(c, ProdottiAllergeniCompanion::insert(id, numero));
        }
        if (dati.scelte) {
            const ProdottiScelte& ps = _db.prodottiScelte();
            // The same replacement, limited to this product's links. salvaScelta rewrites the same
            // table from the choice's side, so whichever save runs last decides whether a given
            // pair is linked.
            ps.deleteWhere(c, ps.prodottoId.equals(id));
            for (qint64 sceltaId : ordinati(*dati.scelte))
                ps.insert(c, ProdottiScelteCompanion::insert(id, sceltaId));
        }
        return id;
    });
}

qint64 ListinoRepo::impostaAttivo(Conn& c, qint64 prodottoId, bool attivo) {
    const Prodotti& p = _db.prodotti();
    // The update time moves even when the flag already had this value. An unknown id changes no
    // row and answers 0.
    return p.updateWhere(
        c, ProdottiCompanion{.attivo = flag(attivo), .aggiornatoIl = adessoIso(*_clock)},
        p.id.equals(prodottoId));
}

qint64 ListinoRepo::impostaPreferito(Conn& c, qint64 prodottoId, bool preferito) {
    const Prodotti& p = _db.prodotti();
    return p.updateWhere(
        c, ProdottiCompanion{.preferito = flag(preferito), .aggiornatoIl = adessoIso(*_clock)},
        p.id.equals(prodottoId));
}

void ListinoRepo::eliminaProdotto(Conn& c, qint64 prodottoId) {
    // No index holds the order rows by product: the check reads them all
    // when the product was never ordered (and so does the delete's own
    // foreign-key check).
    const bool usato =
        c.select(QStringLiteral("SELECT EXISTS(SELECT 1 FROM comanda_righe WHERE prodotto_id = ?) "
                                "OR EXISTS(SELECT 1 FROM documento_righe WHERE prodotto_id = ?) "
                                "AS u"),
                 {prodottoId, prodottoId})
            .first()
            .value(QStringLiteral("u"))
            .toLongLong() == 1;
    if (usato)
        throw Rifiuto(QStringLiteral(
            "Il prodotto è già stato usato in comande o scontrini: disattivalo invece di "
            "eliminarlo."));
    // Its wine card, allergens, choice links and stock movements go by cascade.
    const Prodotti& p = _db.prodotti();
    p.deleteWhere(c, p.id.equals(prodottoId));
}

void ListinoRepo::eliminaCategoria(Conn& c, qint64 categoriaId) {
    const Prodotti& p = _db.prodotti();
    // Inactive products count too. They have to be ruled out before the delete: a foreign-key
    // failure caused by them would end in the catch below and be explained as a variation or a
    // document.
    const qsizetype quanti = p.select().where(p.categoriaId.equals(categoriaId)).get(c).size();
    if (quanti > 0)
        throw Rifiuto(QStringLiteral("La categoria contiene ") +
                      conteggio(quanti, QStringLiteral("prodotto: spostalo o eliminalo prima."),
                                QStringLiteral("prodotti: spostali o eliminali prima.")));
    const Categorie& cat = _db.categorie();
    try {
        cat.deleteWhere(c, cat.id.equals(categoriaId));
    } catch (const DbError& errore) {
        // Free variations and document rows keep the category: the screens
        // show a refusal, never SQLite's own text.
        if (!errore.vincoloChiaveEsterna()) throw;
        // The error does not say which table holds the category, so the variations are looked up,
        // one row being enough. If none refers to it, the documents are named by elimination; if
        // both do, the variation is the one reported.
        const Variazioni& v = _db.variazioni();
        if (v.select().where(v.categoriaId.equals(categoriaId)).limit(1).getOptional(c))
            throw Rifiuto(QStringLiteral(
                "La categoria è usata da una variazione: disattivala invece di eliminarla."));
        throw Rifiuto(QStringLiteral(
            "La categoria compare in scontrini o fatture: disattivala invece di eliminarla."));
    }
}

// ---- Choices ----

QList<SceltaCompleta> ListinoRepo::scelte(Conn& c) {
    return _scelte(c);
}

QList<SceltaCompleta> ListinoRepo::scelteDelProdotto(Conn& c, qint64 prodottoId) {
    // Filtering the full list through scelteDi keeps a single rule for this job and for a screen
    // that already holds the list from the watch.
    return scelteDi(_scelte(c), prodottoId);
}

QList<SceltaCompleta> ListinoRepo::scelteDi(const QList<SceltaCompleta>& tutte, qint64 prodottoId) {
    QList<SceltaCompleta> out;
    // The result keeps the order of tutte, so the list passed in must already be in choice order.
    for (const SceltaCompleta& s : tutte) {
        if (s.scelta.attivo == 1 && s.prodotti.contains(prodottoId) && !s.opzioni.isEmpty()) {
            out.append(s);
        }
    }
    return out;
}

qint64 ListinoRepo::salvaScelta(Conn& c, bool attivo, const QString& nome, std::optional<qint64> id,
                                const QList<VoceOpzione>& opzioni, const QSet<qint64>& prodotti) {
    // All the checks up to the transaction work on the arguments alone, so a refusal leaves the
    // stored choice as it was.
    const QString testo = nome.trimmed();
    if (testo.isEmpty())
        throw Rifiuto(QStringLiteral("Scrivi il nome della variante (es. Cottura)."));
    // Blank entries are dropped, also when they carry an id: their stored
    // option then goes with the others not kept.
    QList<VoceOpzione> tenute;
    for (const VoceOpzione& voce : opzioni)
        if (!voce.descrizione.trimmed().isEmpty()) tenute.append(voce);
    if (tenute.isEmpty()) throw Rifiuto(QStringLiteral("Aggiungi almeno un'opzione."));
    // Only the kept entries are checked, so a blank line with a negative price does not block the
    // save.
    for (const VoceOpzione& voce : tenute) {
        if (voce.prezzoCent < 0)
            throw Rifiuto(QStringLiteral("Il supplemento non può essere negativo."));
        rifiutaOltreIlMassimo(voce.prezzoCent);
    }
    QSet<QString> nomi;
    for (const VoceOpzione& voce : tenute) {
        // Names are compared trimmed and in lower case: "Al sangue" and " al SANGUE " both give
        // "al sangue", and the second is refused. The text is stored with the case the user typed.
        const QString chiave = voce.descrizione.trimmed().toLower();
        if (nomi.contains(chiave))
            throw Rifiuto(QStringLiteral("Ci sono due opzioni con lo stesso nome."));
        nomi.insert(chiave);
    }

    return c.transaction([&] {
        const Scelte& s = _db.scelte();
        const ScelteCompanion valori{.descrizione = testo, .attivo = flag(attivo)};
        qint64 sceltaId = 0;
        if (id) {
            sceltaId = *id;
            s.updateWhere(c, valori, s.id.equals(sceltaId));
        } else {
            // Choices share one single order, so the condition is one that every row meets and the
            // maximum is taken over the whole table.
            sceltaId = s.insert(
                c,
                valori.copyWith({.ordine = _prossimoOrdine(c, s, Expr(QStringLiteral("1 = 1")))}));
        }

        // The options not kept go. Deleting one clears it from the order rows
        // that chose it, which no index holds by option: so the delete runs
        // only when there is something to remove.
        const ScelteOpzioni& o = _db.scelteOpzioni();
        // With options 4, 5 and 6 stored and 4, 6 and a new one kept, only 5 ends up in
        // daTogliere. A choice just inserted has no stored options, so the list stays empty.
        QSet<qint64> idTenuti;
        for (const VoceOpzione& voce : tenute)
            if (voce.id) idTenuti.insert(*voce.id);
        QList<qint64> daTogliere;
        for (const OpzioneScelta& salvata : o.select().where(o.sceltaId.equals(sceltaId)).get(c))
            if (!idTenuti.contains(salvata.id)) daTogliere.append(salvata.id);
        if (!daTogliere.isEmpty()) o.deleteWhere(c, o.id.isIn(daTogliere));

        // Positions come from tenute and not from opzioni, so a dropped blank leaves no gap: of
        // three entries with the second blank, the others get 0 and 1. Every save renumbers the
        // options this way.
        for (qsizetype k = 0; k < tenute.size(); ++k) {
            const VoceOpzione& voce = tenute.at(k);
            const ScelteOpzioniCompanion opzione{.sceltaId = sceltaId,
                                                 .descrizione = voce.descrizione.trimmed(),
                                                 .prezzoCent = voce.prezzoCent,
                                                 .ordine = static_cast<qint64>(k)};
            if (!voce.id) {
                o.insert(c, opzione);
            } else {
                // Only an option of this choice: an id of another choice's
                // option changes nothing.
                o.updateWhere(c, opzione, o.id.equals(*voce.id) && o.sceltaId.equals(sceltaId));
            }
        }

        const ProdottiScelte& ps = _db.prodottiScelte();
        // The given set replaces all the links of this choice, so the caller must pass the
        // complete set: an empty one unlinks every product. Links of other choices are not
        // touched.
        ps.deleteWhere(c, ps.sceltaId.equals(sceltaId));
        for (qint64 prodottoId : ordinati(prodotti))
            ps.insert(c, ProdottiScelteCompanion::insert(prodottoId, sceltaId));
        return sceltaId;
    });
}

qint64 ListinoRepo::eliminaScelta(Conn& c, qint64 sceltaId) {
    // Options and links go by cascade; order rows keep their text and price.
    const Scelte& s = _db.scelte();
    return s.deleteWhere(c, s.id.equals(sceltaId));
}

// ---- Helpers ----

qint64 ListinoRepo::_prossimoOrdine(Conn& c, const TableInfo& tabella, const Expr& condizione) {
    const ColumnDef* ordine = tabella.columnByName(QStringLiteral("ordine"));
    // A table without this column is a programming mistake, so it raises logic_error and not a
    // refusal meant for the user.
    if (!ordine) throw std::logic_error("_prossimoOrdine: the table has no ordine");
    // The FROM clause must introduce the same name that the qualified column uses, hence the AS
    // when the table object is an alias.
    QString da = quoteIdentifier(tabella.actualName());
    if (tabella.isAlias()) da += QStringLiteral(" AS ") + quoteIdentifier(tabella.aliasedName());
    // MAX over no rows still returns one row, holding NULL, which COALESCE turns into 0: the first
    // row gets 1 and first() always has a row to read. With 1, 2 and 5 stored the answer is 6; the
    // gap is not filled.
    const QString sql = QStringLiteral("SELECT COALESCE(MAX(") + ordine->qualifiedName() +
                        QStringLiteral("), 0) + 1 AS o FROM ") + da + QStringLiteral(" WHERE ") +
                        condizione.sql();
    return c.select(sql, condizione.params()).first().value(QStringLiteral("o")).toLongLong();
}

QList<SceltaCompleta> ListinoRepo::_scelte(Conn& c) {
    const Scelte& s = _db.scelte();
    const ScelteOpzioni& o = _db.scelteOpzioni();
    const ProdottiScelte& ps = _db.prodottiScelte();
    const QList<Scelta> tutte = s.select().orderBy({s.ordine.asc(), s.id.asc()}).get(c);
    // Links and options are each read once and grouped by choice, so the number of queries stays
    // at three however many choices there are.
    QHash<qint64, QSet<qint64>> legami;
    for (const ProdottoScelta& l : ps.select().get(c)) legami[l.sceltaId].insert(l.prodottoId);
    QHash<qint64, QList<OpzioneScelta>> opzioni;
    // Appending in query order leaves each choice's list sorted by ordine and then id, although
    // the query mixes the options of all choices.
    for (const OpzioneScelta& op : o.select().orderBy({o.ordine.asc(), o.id.asc()}).get(c))
        opzioni[op.sceltaId].append(op);

    QList<SceltaCompleta> out;
    for (const Scelta& scelta : tutte) {
        // value gives an empty list or set for a choice without options or links, so such choices
        // still appear here; scelteDi is what leaves them out.
        out.append(SceltaCompleta{scelta, opzioni.value(scelta.id), legami.value(scelta.id)});
    }
    return out;
}

// For example " Rosso " becomes "Rosso", while "   " becomes none, so optional columns never
// receive an empty text from here.
std::optional<QString> ListinoRepo::_testo(const std::optional<QString>& testo) {
    if (!testo) return std::nullopt;
    const QString pulito = testo->trimmed();
    if (pulito.isEmpty()) return std::nullopt;
    return pulito;
}

}  // namespace tavolex
