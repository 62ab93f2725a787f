#include <QHash>
#include <algorithm>
#include <cmath>
#include <utility>

#include "data/analisi_repo.h"
#include "data/codici.h"
#include "data/conto_in_verifica.h"
#include "data/conto_repo.h"
#include "data/documento_seguito.h"
#include "db/select.h"
#include "util/euro.h"
#include "util/ids.h"
#include "util/json_writer.h"

namespace tavolex {

namespace {

// The only states a document may still leave: printed or voided ones are final.
Expr nonStampato(const Documenti& d) {
    return d.statoFiscale.isInCodes({Codici::daStampare, Codici::errore});
}

}  // namespace

bool documentoTenuto(const Documento& documento) {
    return (documento.statoFiscale == kDaStampare || documento.statoFiscale == kErrore) &&
           (documento.rtErrore == kFatturaSostituita || documento.rtErrore == kScontrinoSostituito);
}

// ---- Records and labels ----

QString DocumentoVista::nomeQuota() const {
    const std::optional<QString>& quota = documento.quota;
    if (!quota) return QStringLiteral("Saldo conto");
    if (*quota == kLibera) return QStringLiteral("Quota conto");
    return QStringLiteral("Quota ") + *quota + QStringLiteral(" conto");
}

bool DocumentoVista::aQuota() const {
    if (documento.quota) return true;
    for (const RigaDocumento& r : righe) {
        if (r.importoCent < 1) continue;
        const double intera = std::round(r.quantita);
        if (intera < 1 || std::abs(r.quantita - intera) >= kTolleranza) return true;
    }
    return false;
}

QString nomeDocumento(const Documento& documento) {
    QString nome;
    if (documento.tipo == kFattura) {
        nome = QStringLiteral("Fattura");
    } else if (documento.tipo == kReso) {
        nome = QStringLiteral("Reso");
    } else if (documento.tipo == kAnnullo) {
        nome = QStringLiteral("Annullo");
    } else {
        nome = QStringLiteral("Scontrino");
    }
    if (documento.quota) {
        nome += QStringLiteral(" · quota ");
        nome += *documento.quota == kLibera ? QStringLiteral("libera") : *documento.quota;
    }
    return nome;
}

QString ContoRepo::giornataContabile(const QDateTime& ora) {
    // Calendar arithmetic: a night of 23 or 25 hours does not shift the day.
    const QDate giorno = businessDate(ora);
    if (!giorno.isValid()) return {};
    return QStringLiteral("%1-%2-%3")
        .arg(giorno.year())
        .arg(giorno.month(), 2, 10, QLatin1Char('0'))
        .arg(giorno.day(), 2, 10, QLatin1Char('0'));
}

QString ContoRepo::clienteJson(const Cliente& cliente) {
    return JsonObjectWriter()
        .text(QStringLiteral("ragione_sociale"), cliente.ragioneSociale)
        .text(QStringLiteral("partita_iva"), cliente.partitaIva)
        .text(QStringLiteral("codice_fiscale"), cliente.codiceFiscale)
        .text(QStringLiteral("indirizzo"), cliente.indirizzo)
        .text(QStringLiteral("cap"), cliente.cap)
        .text(QStringLiteral("citta"), cliente.citta)
        .text(QStringLiteral("provincia"), cliente.provincia)
        .text(QStringLiteral("nazione"), cliente.nazione)
        .text(QStringLiteral("codice_sdi"), cliente.codiceSdi)
        .text(QStringLiteral("pec"), cliente.pec)
        .toString();
}

// ---- Helpers ----

std::optional<CodiceIva> ContoRepo::_ivaCoperto(Conn& c) {
    const std::optional<Azienda> azienda = _db.azienda().select().getOptional(c);
    const qint64 id = azienda && azienda->copertoIvaId ? *azienda->copertoIvaId : 1;
    const CodiciIva& t = _db.codiciIva();
    return t.select().where(t.id.equals(id)).getOptional(c);
}

qint64 ContoRepo::_prossimoNumero(Conn& c, qint64 anno, const QString& tipo) {
    // Every state counts: a printed number is never given again.
    const QList<SqlRow> rows =
        c.select(QStringLiteral("SELECT COALESCE(MAX(numero), 0) AS numero FROM documenti "
                                "WHERE anno = ? AND tipo = ?"),
                 {anno, tipo});
    return rows.value(0).value(QStringLiteral("numero")).toLongLong() + 1;
}

void ContoRepo::_chiudi(Conn& c, qint64 comandaId) {
    const Comande& t = _db.comande();
    t.updateWhere(c, ComandeCompanion{.stato = kChiusa, .chiusaIl = adessoIso(*_clock)},
                  t.id.equals(comandaId));
}

// ---- Creating and discarding ----

QFuture<qint64> ContoRepo::creaDocumento(const NuovoDocumento& nuovo) {
    // Read on the calling thread: the UI thread owns the operator's name.
    const std::optional<QString> operatore = _repo.operatore();
    return _db.run([=, this](Conn& c) { return creaDocumento(c, nuovo, operatore); });
}

qint64 ContoRepo::creaDocumento(Conn& c, const NuovoDocumento& nuovo,
                                const std::optional<QString>& operatore) {
    const QDateTime ora = _clock->now();
    const QString emessoIl = adessoIso(ora);
    const qint64 anno = ora.date().year();

    // The share's own kept documents are its earlier attempts, which this
    // one's attempt settles: the share is computed without them.
    const std::optional<QString> etichetta =
        nuovo.importoQuota ? std::optional(nuovo.quota.value_or(kLibera)) : std::nullopt;
    Residuo r = residuo(c, nuovo.comandaId, [&](const Documento& d) {
        return !documentoTenuto(d) || d.quota != etichetta;
    });
    Parte parte = calcolaParte(r, nuovo.coperti, nuovo.quota, nuovo.importoQuota, nuovo.selezione);
    if (parte.totaleCent() < 1) {
        // Covered only by kept documents: made from what the printed ones
        // leave, so its attempt settles them first; its check then refuses
        // what the order still does not owe.
        Residuo stampati = residuo(c, nuovo.comandaId,
                                   [](const Documento& d) { return d.statoFiscale == kStampato; });
        Parte altra =
            calcolaParte(stampati, nuovo.coperti, nuovo.quota, nuovo.importoQuota, nuovo.selezione);
        if (altra.totaleCent() > 0) {
            r = std::move(stampati);
            parte = std::move(altra);
        }
    }
    if (parte.totaleCent() < 1)
        throw Rifiuto(QStringLiteral("Non c'è niente da pagare in questa parte del conto."));
    const qint64 totale = parte.totaleCent() - nuovo.scontoCent;
    if (totale < 0) throw Rifiuto(QStringLiteral("Lo sconto supera il totale del conto."));
    const std::optional<CodiceIva> iva = _ivaCoperto(c);

    return c.transaction([&] {
        // The exchanges of the documents it replaces become this one's: a
        // retry settles what they left on the printer. A share is a sale of
        // its own, known by its label ("k/n", a free amount, or none for the
        // rest of the bill): another share's stay detached, never taken for
        // this one's.
        QList<qint64> giornale;
        bool chiusuraInviata = false;
        // A receipt's closing is never an invoice's print, nor the other way
        // round: the journal passes, so this attempt settles it, but a
        // document of the other kind never reached the printer and is not
        // kept for it.
        for (const Scartato& s : scartaNonStampati(c, nuovo.comandaId, parte.quota))
            if (s.quota == parte.quota) {
                giornale << s.righe;
                chiusuraInviata = chiusuraInviata || (s.chiusuraInviata && s.tipo == nuovo.tipo);
            }

        const Documenti& d = _db.documenti();
        const qint64 id = d.insert(
            c, DocumentiCompanion::insert(
                   nuovoUuid(), _prossimoNumero(c, anno, nuovo.tipo), anno, emessoIl,
                   giornataContabile(ora), totale,
                   {.tipo = nuovo.tipo,
                    .comandaId = nuovo.comandaId,
                    .coperti = parte.coperti,
                    .copertoCent = r.vista.comanda.costoCopertoCent,
                    .totaleCopertoCent = parte.copertoCent,
                    .copertoAliquotaBp = iva ? std::optional(iva->aliquotaBp) : std::nullopt,
                    .copertoRepartoRt = iva ? std::optional(iva->repartoRt) : std::nullopt,
                    .scontoCent = nuovo.scontoCent,
                    .quota = parte.quota,
                    .clienteId = nuovo.clienteId,
                    .clienteJson = nuovo.clienteJson,
                    .operatore = operatore}));

        // The category of each top-level row's product; a row keeps its parent's.
        QList<qint64> prodottiIds;
        for (const RigaVista& v : r.vista.righe)
            if (v.riga.prodottoId) prodottiIds << *v.riga.prodottoId;
        QHash<qint64, qint64> categoriaDi;
        if (!prodottiIds.isEmpty()) {
            const Prodotti& p = _db.prodotti();
            for (const Prodotto& prodotto : p.select().where(p.id.isIn(prodottiIds)).get(c))
                categoriaDi.insert(prodotto.id, prodotto.categoriaId);
        }

        const DocumentoRighe& dr = _db.documentoRighe();
        for (const RigaParte& rp : parte.righe) {
            const RigaComanda& riga = rp.riga;
            const RigaComanda& alta = rp.padre ? *rp.padre : riga;
            std::optional<qint64> categoria;
            if (alta.prodottoId && categoriaDi.contains(*alta.prodottoId))
                categoria = categoriaDi.value(*alta.prodottoId);
            dr.insert(c, DocumentoRigheCompanion{
                             .documentoId = id,
                             .comandaRigaId = riga.id,
                             .prodottoId = rp.padre ? std::nullopt : riga.prodottoId,
                             .categoriaId = categoria,
                             .descrizione = riga.descrizione,
                             .quantita = rp.qta,
                             .prezzoCent = riga.prezzoCent,
                             .importoCent = rp.importoCent,
                             .aliquotaBp = riga.aliquotaBp,
                             .repartoRt = riga.repartoRt,
                             .calice = rp.padre ? 0 : riga.calice,
                         });
        }

        const DocumentoPagamenti& dp = _db.documentoPagamenti();
        for (const PagamentoConto& pagamento : nuovo.pagamenti) {
            dp.insert(c, DocumentoPagamentiCompanion{
                             .documentoId = id,
                             .modalitaId = pagamento.modalita.id,
                             .importoCent = pagamento.importoCent + pagamento.restoCent,
                             .restoCent = pagamento.restoCent,
                         });
        }
        if (!giornale.isEmpty()) {
            const RtLogTable& log = _db.rtLog();
            log.updateWhere(c, RtLogCompanion{.documentoId = id}, log.id.isIn(giornale));
        }
        if (chiusuraInviata) segnaChiusuraInviata(c, id, true);
        return id;
    });
}

QFuture<void> ContoRepo::scartaNonStampati(qint64 comandaId) {
    return _db.run([this, comandaId](Conn& c) { scartaNonStampati(c, comandaId); });
}

QList<ContoRepo::Scartato> ContoRepo::scartaNonStampati(
    Conn& c, qint64 comandaId, const std::optional<std::optional<QString>>& quota,
    std::optional<qint64> tranne) {
    const Documenti& d = _db.documenti();
    const RtLogTable& log = _db.rtLog();
    QList<Scartato> scartati;
    c.transaction([&] {
        const QList<Documento> daScartare =
            d.select().where(d.comandaId.equals(comandaId) && nonStampato(d)).get(c);
        for (const Documento& doc : daScartare) {
            if (doc.id == tranne) continue;
            // A receipt of the share made now passes its journal to it, kept
            // or not: that attempt takes it, or voids it when it sells
            // otherwise. An invoice cannot be voided, so it stays kept.
            const bool stessaQuota = quota && *quota == doc.quota;
            if (documentoTenuto(doc) && (doc.tipo == kFattura || !stessaQuota)) continue;
            // Its closing may have gone out: it may stand on the printer.
            if (doc.rtDataOra && (doc.tipo == kFattura || !stessaQuota)) {
                d.updateWhere(
                    c,
                    DocumentiCompanion{.rtErrore = doc.tipo == kFattura ? kFatturaSostituita
                                                                        : kScontrinoSostituito},
                    d.id.equals(doc.id));
                continue;
            }
            Scartato s{doc.quota, {}, doc.rtDataOra.has_value(), doc.tipo};
            for (const RtLog& r : log.select().where(log.documentoId.equals(doc.id)).get(c))
                s.righe << r.id;
            scartati << s;
            _elimina(c, doc.id);
        }
    });
    return scartati;
}

void ContoRepo::segnaChiusuraInviata(Conn& c, qint64 documentoId, bool inviata) {
    const Documenti& d = _db.documenti();
    if (inviata) {
        d.updateWhere(c, DocumentiCompanion{.rtDataOra = adessoIso(*_clock)},
                      d.id.equals(documentoId) && nonStampato(d) && d.rtDataOra.isNull());
        return;
    }
    // Its closing settled (voided, or proven never carried out): nothing of it
    // may stand any more, and the document may give way like any other.
    d.updateWhere(c, DocumentiCompanion{.rtDataOra = Value<QString>::null()},
                  d.id.equals(documentoId) && nonStampato(d) && d.rtDataOra.isNotNull());
}

void ContoRepo::_elimina(Conn& c, qint64 documentoId, std::optional<qint64> erede) {
    const Documenti& d = _db.documenti();
    const RtLogTable& log = _db.rtLog();
    // The journal keeps its exchanges; its key has no delete action.
    log.updateWhere(c, RtLogCompanion{.documentoId = erede}, log.documentoId.equals(documentoId));
    // Nor has the cellar's: a document never printed sold no bottle, so an
    // unload left under it (a print since disproved) goes with it.
    if (!d.select().where(d.id.equals(documentoId) && nonStampato(d)).get(c).isEmpty()) {
        const MovimentiMagazzino& m = _db.movimentiMagazzino();
        m.deleteWhere(c, m.documentoId.equals(documentoId));
    }
    d.deleteWhere(c, d.id.equals(documentoId) && nonStampato(d));
}

QFuture<QHash<qint64, Documento>> ContoRepo::sostituite(const QList<qint64>& documentiIds) {
    return _db.run([=, this](Conn& c) {
        QHash<qint64, Documento> sostituite;
        if (documentiIds.isEmpty()) return sostituite;
        const Documenti& d = _db.documenti();
        for (const Documento& doc :
             d.select()
                 .where(d.id.isIn(documentiIds) && nonStampato(d) &&
                        d.rtErrore.isIn(QList<QString>{kFatturaSostituita, kScontrinoSostituito}))
                 .get(c))
            sostituite.insert(doc.id, doc);
        return sostituite;
    });
}

QFuture<bool> ContoRepo::registraSostituita(qint64 sostituitaId, std::optional<qint64> numeroDoc,
                                            std::optional<qint64> numeroZ,
                                            std::optional<qint64> corrente) {
    return _db.run([=, this](Conn& c) {
        return c.transaction([&] {
            segnaStampato(c, sostituitaId, numeroDoc, numeroZ);
            const Documenti& d = _db.documenti();
            const Documento tenuta = d.select().where(d.id.equals(sostituitaId)).getSingle(c);
            bool scartato = false;
            if (corrente) {
                // A document of the same share was computed without it, and so
                // was one of another share whose amount no longer holds: made
                // again from what is left, once the cashier is told. Another
                // share that still fits goes on printing.
                const Documento ora = d.select().where(d.id.equals(*corrente)).getSingle(c);
                const bool stessaQuota = tenuta.comandaId && tenuta.comandaId == ora.comandaId &&
                                         tenuta.quota == ora.quota;
                scartato = stessaQuota || !_nelResiduo(c, *corrente);
                if (scartato) _elimina(c, *corrente);
            }
            // So was every other unprinted document of its order: left for the
            // archive, one would sell again what the invoice already did.
            if (tenuta.comandaId)
                scartaNonStampati(c, *tenuta.comandaId, {},
                                  scartato ? std::nullopt : corrente);
            return scartato;
        });
    });
}

namespace {

// Whether the document fits what its order owes beside the other documents
// `conta` takes.
bool nelResiduo(ContoRepo& conto, Conn& c, qint64 documentoId,
                const std::function<bool(const Documento&)>& conta) {
    const DocumentoVista v = conto.caricaDocumento(c, documentoId);
    if (!v.documento.comandaId) return true;
    const Residuo r = conto.residuo(c, *v.documento.comandaId, [&](const Documento& d) {
        return d.id != documentoId && conta(d);
    });
    // What it takes of the order.
    const qint64 cent = v.documento.totaleCent + v.documento.scontoCent;
    QHash<qint64, double> qta;
    QHash<qint64, qint64> importi;
    for (const RigaDocumento& riga : v.righe) {
        if (!riga.comandaRigaId) continue;
        qta[*riga.comandaRigaId] += riga.quantita;
        importi[*riga.comandaRigaId] += riga.importoCent;
    }
    if (cent > r.totaleCent() || v.documento.coperti > r.coperti ||
        v.documento.totaleCopertoCent > r.copertoCent)
        return false;
    for (auto it = qta.cbegin(); it != qta.cend(); ++it)
        if (it.value() > r.qtaDi(it.key()) + kTolleranza ||
            importi.value(it.key()) > r.importoDi(it.key()))
            return false;
    return true;
}

// What stands for the document's order when it does not fit, the documents
// `conta` takes counted.
ContoRepo::GiaPagato giaPagato(ContoRepo& conto, Conn& c, qint64 documentoId,
                               const std::function<bool(const Documento&)>& conta) {
    const Documenti& d = conto.db().documenti();
    const Documento doc = d.select().where(d.id.equals(documentoId)).getSingle(c);
    ContoRepo::GiaPagato g;
    if (!doc.comandaId) return g;
    for (const Documento& altro : conto.sulConto(c, *doc.comandaId))
        if (altro.id != documentoId && conta(altro)) g.stanno << altro;
    // With nothing else on paper, a document made from its order fits it.
    if (g.stanno.isEmpty() || nelResiduo(conto, c, documentoId, conta))
        return ContoRepo::GiaPagato{};
    const Residuo r = conto.residuo(
        c, *doc.comandaId, [&](const Documento& x) { return x.id != documentoId && conta(x); });
    g.restaCent = r.totaleCent();
    if (r.vista.tavolo) g.tavolo = r.vista.tavolo->descrizione;
    return g;
}

}  // namespace

bool ContoRepo::_nelResiduo(Conn& c, qint64 documentoId) {
    return nelResiduo(*this, c, documentoId, [](const Documento&) { return true; });
}

QFuture<ContoRepo::GiaPagato> giaPagatoDaiStampati(ContoRepo& conto, qint64 documentoId) {
    ContoRepo* repo = &conto;
    return conto.db().run([repo, documentoId](Conn& c) {
        return giaPagato(*repo, c, documentoId,
                         [](const Documento& d) { return d.statoFiscale == kStampato; });
    });
}

bool ContoRepo::_saldatoDaStampati(Conn& c, qint64 comandaId) {
    // A kept document may yet give way: the order closes on printed ones only.
    return residuo(c, comandaId, [](const Documento& d) { return d.statoFiscale == kStampato; })
        .saldato();
}

QList<Documento> ContoRepo::sulConto(Conn& c, qint64 comandaId) {
    const Documenti& d = _db.documenti();
    QList<Documento> stanno;
    for (const Documento& doc :
         d.select().where(d.comandaId.equals(comandaId)).orderBy({d.id.asc()}).get(c))
        if (doc.statoFiscale == kStampato || documentoTenuto(doc)) stanno << doc;
    return stanno;
}

QFuture<QList<Documento>> ContoRepo::sulConto(qint64 comandaId) {
    return _db.run([=, this](Conn& c) { return sulConto(c, comandaId); });
}

QFuture<ContoRepo::GiaPagato> ContoRepo::giaPagatoDa(qint64 documentoId) {
    return _db.run([=, this](Conn& c) {
        return giaPagato(*this, c, documentoId, [](const Documento&) { return true; });
    });
}

QFuture<void> ContoRepo::lasciaSostituita(qint64 sostituitaId, std::optional<qint64> erede) {
    return _db.run(
        [=, this](Conn& c) { c.transaction([&] { _elimina(c, sostituitaId, erede); }); });
}

// ---- Printer outcomes ----

QFuture<void> ContoRepo::segnaStampato(qint64 documentoId, std::optional<qint64> numeroDoc,
                                       std::optional<qint64> numeroZ) {
    return _db.run([=, this](Conn& c) { segnaStampato(c, documentoId, numeroDoc, numeroZ); });
}

void ContoRepo::segnaStampato(Conn& c, qint64 documentoId, std::optional<qint64> numeroDoc,
                              std::optional<qint64> numeroZ) {
    const Documenti& d = _db.documenti();
    c.transaction([&] {
        // Only a document not yet printed changes: a second report keeps the
        // first numbers and closing time, and a voided receipt stays voided.
        const qint64 cambiati = d.updateWhere(c,
                                              DocumentiCompanion{.statoFiscale = kStampato,
                                                                 .rtMatricola = std::nullopt,
                                                                 .rtNumeroZ = numeroZ,
                                                                 .rtNumeroDoc = numeroDoc,
                                                                 .rtDataOra = adessoIso(*_clock),
                                                                 .rtErrore = std::nullopt},
                                              d.id.equals(documentoId) && nonStampato(d));
        // Proven after the record of its closure was written: that record's.
        if (cambiati > 0) AnalisiRepo(_db, _clock).prendiNelSuoRecord(c, documentoId);
        const Documento doc = d.select().where(d.id.equals(documentoId)).getSingle(c);
        if (cambiati > 0 && doc.comandaId && _saldatoDaStampati(c, *doc.comandaId))
            _chiudi(c, *doc.comandaId);
    });
}

void ContoRepo::chiusuraAccertata(Conn& c, qint64 documentoId, qint64 numeroZ) {
    const Documenti& d = _db.documenti();
    c.transaction([&] {
        const qint64 cambiati =
            d.updateWhere(c, DocumentiCompanion{.rtNumeroZ = numeroZ},
                          d.id.equals(documentoId) &&
                              d.statoFiscale.isIn(QList<QString>{kStampato, kAnnullato}) &&
                              d.rtNumeroZ.isNull() && d.chiusuraId.isNull());
        if (cambiati > 0) AnalisiRepo(_db, _clock).prendiNelSuoRecord(c, documentoId);
    });
}

void ContoRepo::trovatoDalControllo(Conn& c, qint64 documentoId, qint64 numeroZ, qint64 numeroDoc) {
    const Documenti& d = _db.documenti();
    c.transaction([&] {
        d.updateWhere(c, DocumentiCompanion{.rtNumeroDoc = numeroDoc},
                      d.id.equals(documentoId) && d.statoFiscale.isIn(QList<QString>{kStampato}) &&
                          d.rtNumeroZ.isNull() && d.rtNumeroDoc.isNull() && d.chiusuraId.isNull());
        chiusuraAccertata(c, documentoId, numeroZ);
    });
}

QFuture<void> ContoRepo::segnaErrore(qint64 documentoId, const QString& messaggio) {
    return _db.run([=, this](Conn& c) { segnaErrore(c, documentoId, messaggio); });
}

void ContoRepo::segnaErrore(Conn& c, qint64 documentoId, const QString& messaggio) {
    const Documenti& d = _db.documenti();
    // A printed document in error would be discarded by the next document of its order.
    d.updateWhere(c, DocumentiCompanion{.statoFiscale = kErrore, .rtErrore = messaggio},
                  d.id.equals(documentoId) && nonStampato(d));
}

bool ContoRepo::smentisciUscito(Conn& c, qint64 documentoId, const QString& riga,
                                bool allaRisposta) {
    const Documenti& d = _db.documenti();
    return c.transaction([&] {
        const std::optional<Documento> doc =
            d.select().where(d.id.equals(documentoId)).getOptional(c);
        if (!doc || doc->tipo != kCommerciale || doc->rtNumeroDoc || doc->chiusuraId) return false;
        const bool stampato = doc->statoFiscale == kStampato;
        if (!stampato && (!allaRisposta || doc->statoFiscale != kErrore)) return false;
        d.updateWhere(c,
                      DocumentiCompanion{.statoFiscale = kErrore,
                                         .rtNumeroZ = Value<qint64>::null(),
                                         .rtDataOra = Value<QString>::null(),
                                         .rtErrore = kStampaNonAvvenuta},
                      d.id.equals(documentoId));
        if (stampato) {
            // Its print booked its bottles out: it never printed, so they
            // never left the cellar, and nothing of it may stay behind.
            const MovimentiMagazzino& m = _db.movimentiMagazzino();
            m.deleteWhere(c, m.documentoId.equals(documentoId) &&
                                 m.causale.equals(QStringLiteral("VENDITA")));
            if (doc->comandaId && contoRiapribile(c, *doc)) {
                const Comande& t = _db.comande();
                t.updateWhere(c, ComandeCompanion{.stato = kAperta, .chiusaIl = std::nullopt},
                              t.id.equals(*doc->comandaId) && t.stato.equals(kChiusa));
            }
        }
        logRt(c, riga, QStringLiteral("OK"), QStringLiteral("NO"), documentoId);
        return true;
    });
}

// ---- Voids and closing ----

QFuture<std::pair<qint64, bool>> ContoRepo::registraAnnullo(qint64 documentoId, bool riapri,
                                                            std::optional<qint64> numeroZ) {
    const std::optional<QString> operatore = _repo.operatore();
    return _db.run(
        [=, this](Conn& c) { return registraAnnullo(c, documentoId, riapri, numeroZ, operatore); });
}

std::pair<qint64, bool> ContoRepo::registraAnnullo(Conn& c, qint64 documentoId, bool riapri,
                                                   std::optional<qint64> numeroZ,
                                                   const std::optional<QString>& operatore) {
    const Documenti& d = _db.documenti();
    return c.transaction([&] {
        const Documento doc = d.select().where(d.id.equals(documentoId)).getSingle(c);
        if (doc.statoFiscale != kStampato || doc.tipo != kCommerciale)
            throw Rifiuto(QStringLiteral("Si annullano solo gli scontrini emessi."));

        const QDateTime ora = _clock->now();
        const QString emessoIl = adessoIso(ora);
        const qint64 anno = ora.date().year();
        // Inserted already printed: no stock trigger fires for it.
        const qint64 annulloId = d.insert(
            c, DocumentiCompanion::insert(nuovoUuid(), _prossimoNumero(c, anno, kAnnullo), anno,
                                          emessoIl, giornataContabile(ora), doc.totaleCent,
                                          {.tipo = kAnnullo,
                                           .documentoRifId = doc.id,
                                           .coperti = doc.coperti,
                                           .statoFiscale = kStampato,
                                           .rtNumeroZ = numeroZ,
                                           .rtDataOra = emessoIl,
                                           .operatore = operatore}));
        AnalisiRepo(_db, _clock).prendiNelSuoRecord(c, annulloId);
        // The stock trigger books the receipt's bottles back.
        d.updateWhere(c, DocumentiCompanion{.statoFiscale = kAnnullato}, d.id.equals(doc.id));

        bool riaperto = false;
        if (riapri && contoRiapribile(c, doc)) {
            const Comande& t = _db.comande();
            t.updateWhere(c, ComandeCompanion{.stato = kAperta, .chiusaIl = std::nullopt},
                          t.id.equals(*doc.comandaId));
            riaperto = true;
        }
        return std::pair<qint64, bool>(annulloId, riaperto);
    });
}

QFuture<bool> ContoRepo::contoRiapribile(const Documento& documento) {
    return _db.run([=, this](Conn& c) { return contoRiapribile(c, documento); });
}

bool ContoRepo::contoRiapribile(Conn& c, const Documento& documento) {
    if (!documento.comandaId) return false;
    const Comande& t = _db.comande();
    const std::optional<Comanda> comanda =
        t.select().where(t.id.equals(*documento.comandaId)).getOptional(c);
    // A counter order is never reopened.
    if (!comanda || !comanda->tavoloId) return false;
    const std::optional<qint64> aperta = _repo.comandaApertaDi(c, *comanda->tavoloId);
    return !aperta || *aperta == comanda->id;
}

QFuture<void> ContoRepo::chiudiSaldato(qint64 comandaId) {
    return _db.run([this, comandaId](Conn& c) { chiudiSaldato(c, comandaId); });
}

void ContoRepo::chiudiSaldato(Conn& c, qint64 comandaId) {
    if (!_saldatoDaStampati(c, comandaId))
        throw Rifiuto(QStringLiteral("C'è ancora qualcosa da pagare."));
    _chiudi(c, comandaId);
}

// ---- Reading ----

QFuture<DocumentoVista> ContoRepo::caricaDocumento(qint64 documentoId) {
    return _db.run([this, documentoId](Conn& c) { return caricaDocumento(c, documentoId); });
}

QFuture<std::optional<DocumentoVista>> ContoRepo::cercaDocumento(qint64 documentoId) {
    return _db.run([this, documentoId](Conn& c) -> std::optional<DocumentoVista> {
        const Documenti& d = _db.documenti();
        if (!d.select().where(d.id.equals(documentoId)).getOptional(c)) return std::nullopt;
        return caricaDocumento(c, documentoId);
    });
}

bool DocumentoSeguito::operator==(const DocumentoSeguito& altro) const {
    return vista == altro.vista && gia.stanno == altro.gia.stanno &&
           gia.restaCent == altro.gia.restaCent && gia.tavolo == altro.gia.tavolo &&
           delConto == altro.delConto && senzaChiusura == altro.senzaChiusura;
}

namespace {

// The closures the document may lie in, when it is printed (or voided since)
// in no record and its own journal rows mark its closure as unproven.
std::optional<std::pair<qint64, qint64>> senzaChiusuraDel(Conn& c, const TavolexDb& db,
                                                          const Documento& doc) {
    if (doc.chiusuraId || doc.rtNumeroZ) return std::nullopt;
    if (doc.statoFiscale != kStampato && doc.statoFiscale != kAnnullato) return std::nullopt;
    const RtLogTable& l = db.rtLog();
    const QList<RtLog> righe =
        l.select()
            .where(l.documentoId.equals(doc.id) && l.comando.equals(kChiusuraNonAccertata))
            .orderBy({l.id.desc()})
            .limit(1)
            .get(c);
    if (righe.isEmpty()) return std::nullopt;
    const QStringList tra = righe.first().risposta.value_or(QString()).split(QLatin1Char(' '));
    bool daOk = false;
    bool aOk = false;
    const qint64 da = tra.value(0).toLongLong(&daOk);
    const qint64 a = tra.value(1).toLongLong(&aOk);
    if (!daOk || !aOk) return std::nullopt;
    return std::pair{da, a};
}

}  // namespace

WatchHandle* seguiDocumento(ContoRepo& conto, QObject* owner, qint64 documentoId,
                            ContoRepo::OnResult<DocumentoSeguito> onResult,
                            ContoRepo::OnError onError) {
    // The order last seen holding it, so that its sale is still found once the
    // document is gone. Touched by the query alone, on the one worker.
    auto comanda = std::make_shared<std::optional<qint64>>();
    return conto.db().watch<DocumentoSeguito>(
        owner,
        {QStringLiteral("documenti"), QStringLiteral("documento_righe"),
         QStringLiteral("documento_pagamenti"), QStringLiteral("modalita_pagamento"),
         QStringLiteral("comande"), QStringLiteral("comanda_righe"), QStringLiteral("tavoli"),
         QStringLiteral("rt_log")},
        [&conto, documentoId, comanda](Conn& c) {
            const Documenti& d = conto.db().documenti();
            DocumentoSeguito s;
            if (d.select().where(d.id.equals(documentoId)).getOptional(c)) {
                s.vista = conto.caricaDocumento(c, documentoId);
                const Documento& doc = s.vista->documento;
                if (doc.comandaId) *comanda = doc.comandaId;
                s.senzaChiusura = senzaChiusuraDel(c, conto.db(), doc);
                const bool daEmettere =
                    (doc.statoFiscale == kDaStampare || doc.statoFiscale == kErrore) &&
                    !documentoTenuto(doc);
                // Only printed documents stop a re-issue: its attempt settles the
                // kept ones on the printer first.
                if (daEmettere)
                    s.gia = giaPagato(conto, c, documentoId, [](const Documento& x) {
                        return x.statoFiscale == kStampato;
                    });
            }
            if (*comanda)
                s.delConto =
                    d.select().where(d.comandaId.equals(**comanda)).orderBy({d.id.asc()}).get(c);
            return s;
        },
        std::move(onResult), std::move(onError));
}

DocumentoVista ContoRepo::caricaDocumento(Conn& c, qint64 documentoId) {
    const Documenti& d = _db.documenti();
    DocumentoVista v;
    v.documento = d.select().where(d.id.equals(documentoId)).getSingle(c);

    const DocumentoRighe& dr = _db.documentoRighe();
    v.righe = dr.select().where(dr.documentoId.equals(documentoId)).orderBy({dr.id.asc()}).get(c);

    // By payment id: the printers send the last payment with the remaining amount.
    const DocumentoPagamenti& dp = _db.documentoPagamenti();
    const ModalitaPagamentoTable& mp = _db.modalitaPagamento();
    for (const JoinedRow& row : dp.select()
                                    .join(mp, mp.id.equalsColumn(dp.modalitaId))
                                    .where(dp.documentoId.equals(documentoId))
                                    .orderBy({dp.id.asc()})
                                    .getJoined(c)) {
        v.pagamenti.append({row.read(dp), row.read(mp)});
    }

    if (v.documento.documentoRifId)
        v.rif = d.select().where(d.id.equals(*v.documento.documentoRifId)).getOptional(c);
    if (v.documento.statoFiscale == kAnnullato) {
        const QList<Documento> annulli =
            d.select()
                .where(d.documentoRifId.equals(documentoId) && d.tipo.equals(kAnnullo))
                .orderBy({d.id.asc()})
                .limit(1)
                .get(c);
        if (!annulli.isEmpty()) v.annullo = annulli.first();
    }

    std::optional<qint64> comandaId = v.documento.comandaId;
    if (!comandaId && v.rif) comandaId = v.rif->comandaId;
    if (comandaId) {
        v.comanda = _repo.caricaComanda(c, *comandaId);
        if (v.comanda->tavolo) v.tavoloNome = v.comanda->tavolo->descrizione;
    }
    return v;
}

WatchHandle* ContoRepo::documentiDel(QObject* owner, const QString& giorno,
                                     OnResult<QList<DocumentoElenco>> onResult, OnError onError) {
    return _db.watch<QList<DocumentoElenco>>(
        owner,
        {QStringLiteral("documenti"), QStringLiteral("documento_pagamenti"),
         QStringLiteral("modalita_pagamento"), QStringLiteral("comande"), QStringLiteral("tavoli")},
        [this, giorno](Conn& c) { return documentiDel(c, giorno); }, std::move(onResult),
        std::move(onError));
}

QList<DocumentoElenco> ContoRepo::documentiDel(Conn& c, const QString& giorno) {
    // The payment names come in payment-id order from their own statement:
    // this SQLite's group_concat takes no ORDER BY.
    QHash<qint64, QStringList> nomi;
    for (const SqlRow& row :
         c.select(QStringLiteral("SELECT p.documento_id AS documento_id, m.descrizione AS nome "
                                 "FROM documento_pagamenti p "
                                 "JOIN modalita_pagamento m ON m.id = p.modalita_id "
                                 "JOIN documenti d ON d.id = p.documento_id "
                                 "WHERE d.data_contabile = ? ORDER BY p.id"),
                  {giorno})) {
        nomi[row.value(QStringLiteral("documento_id")).toLongLong()]
            << row.value(QStringLiteral("nome")).toString();
    }

    // An annul document has no order: it takes the voided receipt's.
    const Documenti& d = _db.documenti();
    QList<DocumentoElenco> elenco;
    for (const SqlRow& row : c.select(
             QStringLiteral("SELECT d.*, t.descrizione AS tavolo_nome "
                            "FROM documenti d "
                            "LEFT JOIN documenti r ON r.id = d.documento_rif_id "
                            "LEFT JOIN comande c ON c.id = COALESCE(d.comanda_id, r.comanda_id) "
                            "LEFT JOIN tavoli t ON t.id = c.tavolo_id "
                            "WHERE d.data_contabile = ? "
                            "ORDER BY d.emesso_il DESC, d.id DESC"),
             {giorno})) {
        DocumentoElenco e;
        e.documento = d.map(row);
        const QVariant tavolo = row.value(QStringLiteral("tavolo_nome"));
        if (!isSqlNull(tavolo)) e.tavoloNome = tavolo.toString();
        e.pagamentiNomi = nomi.value(e.documento.id).join(QStringLiteral(" · "));
        elenco << e;
    }
    return elenco;
}

QFuture<QList<DocumentoInterrotto>> ContoRepo::documentiInterrotti() {
    return _db.run([this](Conn& c) { return documentiInterrotti(c); });
}

QList<DocumentoInterrotto> ContoRepo::documentiInterrotti(Conn& c) {
    // Through the open orders (their partial index) and each one's documents:
    // never the whole history. A print is only ever interrupted on an order
    // still open, since only its recording closes it.
    QList<DocumentoInterrotto> out;
    for (const SqlRow& r :
         c.select(QStringLiteral("SELECT d.id, d.tipo, d.totale_cent, t.descrizione AS tavolo "
                                 "FROM comande co JOIN documenti d ON d.comanda_id = co.id "
                                 "LEFT JOIN tavoli t ON t.id = co.tavolo_id "
                                 "WHERE co.stato IN ('APERTA', 'PRECONTO') AND d.stato_fiscale = ? "
                                 "AND d.rt_errore = ? ORDER BY d.id"),
                  {kErrore, kStampaInterrotta})) {
        DocumentoInterrotto d;
        d.id = r.value(QStringLiteral("id")).toLongLong();
        d.tipo = r.value(QStringLiteral("tipo")).toString();
        d.totaleCent = r.value(QStringLiteral("totale_cent")).toLongLong();
        const QVariant tavolo = r.value(QStringLiteral("tavolo"));
        if (!tavolo.isNull()) d.tavoloNome = tavolo.toString();
        out.append(d);
    }
    return out;
}

}  // namespace tavolex
