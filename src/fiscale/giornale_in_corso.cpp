/*
 * Keeps the database journal in step with what is sent to the fiscal printer. The constructor
 * writes one row per command before sending, and rispondi or concludi later fill in the replies
 * through _scrivi. Every write that touches rows also runs segnaChiusura in the same transaction,
 * so the document's mark follows its journal. inviaGiornalato is the whole sequence for one list
 * of commands.
 */
#include "fiscale/giornale_in_corso.h"

#include <algorithm>
#include "data/codici.h"
#include "data/conto_repo.h"

#include "fiscale/custom_rt_client.h"
#include "fiscale/registro_epson.h"
#include "fiscale/registro_rt.h"
#include "fiscale/stampa_fiscale.h"

namespace tavolex {

void segnaChiusura(ContoRepo& conto, Conn& c, std::optional<qint64> documentoId) {
    if (!documentoId) return;
    const QList<RtLog> righe = conto.giornaleDocumento(c, *documentoId).righe;
    const Documenti& d = conto.db().documenti();
    const std::optional<Documento> doc = d.select().where(d.id.equals(*documentoId)).getOptional(c);
    if (!doc) return;
    const bool fattura = doc->tipo == kFattura;
    // Only what is still open and may be this document's print: a closing
    // voided since, proven never carried out, of the other kind, or a receipt
    // the cashier said stands as an earlier sale's (to void) no longer keeps it.
    QList<registro::Voce> voci = registro::aperte(righe, {});
    voci << registro::epson::aperte(righe, {});
    // The result is passed on even when false, so each call judges the document afresh from its
    // current rows.
    conto.segnaChiusuraInviata(
        c, *documentoId, std::any_of(voci.begin(), voci.end(), [&](const registro::Voce& v) {
            return (v.tipo == registro::Voce::Tipo::chiusura || v.intero) &&
                   v.documentoId == documentoId &&
                   v.prova != recupero::Prova::fermo && v.fattura == fattura &&
                   !(v.perRisposta && !v.fattura);
        }));
}

GiornaleInCorso::GiornaleInCorso(ContoRepo& conto, const QStringList& comandi,
                                 std::optional<qint64> documentoId)
    : _conto(conto), _documentoId(documentoId) {
    if (comandi.isEmpty()) return;
    // result() blocks until the worker has finished, so the rows are written before the caller can
    // send anything; it also keeps the captured reference to conto valid.
    _righe = conto.db()
                 .run([&conto, comandi, documentoId](Conn& c) {
                     // The ids follow the order of the commands: index i in _righe is command i,
                     // which rispondi and concludi rely on to match replies to rows.
                     QList<qint64> ids;
                     c.transaction([&] {
                         // No reply yet: the same row as a reply that never came.
                         for (const QString& comando : comandi)
                             ids << conto.logRt(c, comando, QStringLiteral("TIMEOUT"), std::nullopt,
                                                documentoId);
                         segnaChiusura(conto, c, documentoId);
                     });
                     return ids;
                 })
                 .result();
}

void GiornaleInCorso::rispondi(qsizetype da, const QStringList& risposte) {
    _scrivi(_righe.mid(da, risposte.size()), risposte, {});
}

// With five commands and three replies, rows 0 to 2 are updated and rows 3 and 4 deleted; with no
// replies every row goes.
void GiornaleInCorso::concludi(const QStringList& risposte) {
    _scrivi(_righe.mid(0, risposte.size()), risposte, _righe.mid(risposte.size()));
}

void GiornaleInCorso::_scrivi(const QList<qint64>& righe, const QStringList& risposte,
                              const QList<qint64>& scartate) {
    if (righe.isEmpty() && scartate.isEmpty()) return;
    TavolexDb& db = _conto.db();
    ContoRepo& conto = _conto;
    const std::optional<qint64> documentoId = _documentoId;
    db.run([&db, &conto, documentoId, righe, risposte, scartate](Conn& c) {
          const RtLogTable& l = db.rtLog();
          c.transaction([&] {
              // The loop runs over the rows, so risposte must hold at least as many entries;
              // surplus replies are ignored.
              for (qsizetype i = 0; i < righe.size(); ++i) {
                  const QString& r = risposte.at(i);
                  const QString esito =
                      r.isEmpty() ? QStringLiteral("TIMEOUT") : StampaFiscale::esitoDocumento(r);
                  l.updateWhere(c, RtLogCompanion{.risposta = r, .esito = esito},
                                l.id.equals(righe.at(i)));
              }
              for (const qint64 id : scartate) l.deleteWhere(c, l.id.equals(id));
              // Comes after the updates and deletions because the ledger is read from these rows:
              // a reply just stored can change whether a closing still counts as open.
              segnaChiusura(conto, c, documentoId);
          });
      }).waitForFinished();
}

QStringList inviaGiornalato(ContoRepo& conto, CustomRtSessione& sessione,
                            const QStringList& comandi, std::optional<qint64> documentoId) {
    // Must precede run: if the program stops during sending, the rows remain as TIMEOUT.
    GiornaleInCorso giornale(conto, comandi, documentoId);
    const QStringList risposte = sessione.run(comandi, false);
    giornale.rispondi(0, risposte);
    return risposte;
}

}  // namespace tavolex
