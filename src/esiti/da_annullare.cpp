/*
 * Reads the fiscal printer's journal through the repository to tell which receipts still stand on
 * the printer and which closure it last had open, and words the first for the operator. The list
 * comes from a chain of asynchronous reads: the company's settings pick the ledger, then come the
 * recent journal rows, then which of their documents were printed, and the last step filters the
 * open entries. A failure at any step fails the future the caller already holds.
 */
#include "esiti/da_annullare.h"

#include <QStringList>

#include "fiscale/registro_epson.h"
#include "fiscale/stampa_fiscale.h"
#include "ui/asincrono.h"

namespace tavolex::esiti {

using namespace ui;

QFuture<QList<registro::Voce>> scontriniDaAnnullare(ContoRepo& conto, QObject* contesto) {
    auto p = nuovaPromessa<QList<registro::Voce>>();
    ContoRepo* c = &conto;
    // The rows must be read before the printed set, because the documents to look up are drawn
    // from them; either ledger then needs both.
    const auto leggi = [p, c, contesto](bool epson) {
        dopoSempre(
            contesto, c->giornaleRecente(registro::kRigheLette),
            [p, c, contesto, epson](const QList<RtLog>& righe) {
                dopoSempre(
                    contesto, c->stampati(registro::documenti(righe)),
                    [p, righe, epson](const registro::Stampati& stampati) {
                        // Each make's journal is read by its own ledger.
                        const QList<registro::Voce> aperte =
                            epson ? registro::epson::aperte(righe, stampati)
                                  : registro::aperte(righe, stampati);
                        QList<registro::Voce> voci;
                        for (const registro::Voce& v : aperte) {
                            // A receipt proven standing: a recovery's partial,
                            // or the closing of a document since discarded.
                            // One whose document is still to print is that
                            // document's own attempt.
                            const bool parziale = v.tipo == registro::Voce::Tipo::parziale;
                            // An open entry that is no partial and has documentoId 12 is left out
                            // here, while the same entry without a document is kept.
                            if (v.fattura || v.prova != recupero::Prova::mosso) continue;
                            if (parziale || !v.documentoId) voci << v;
                        }
                        rispondi(p, voci);
                    },
                    fallisce(p));
            },
            fallisce(p));
    };
    dopoSempre(
        contesto, conto.azienda(),
        [leggi](const std::optional<Azienda>& azienda) {
            // Settings that give no printer address count as not Epson, so the general ledger
            // reads the journal.
            const std::optional<IndirizzoRt> ind = StampaFiscale::indirizzoDa(azienda);
            leggi(ind && ind->epson);
        },
        fallisce(p));
    return p->future();
}

QFuture<std::optional<qint64>> chiusuraLetta(ContoRepo& conto, QObject* contesto) {
    auto p = nuovaPromessa<std::optional<qint64>>();
    dopoSempre(
        contesto, conto.giornaleRecente(registro::kRigheLette),
        [p](const QList<RtLog>& righe) { rispondi(p, registro::chiusuraLetta(righe)); },
        fallisce(p));
    return p->future();
}

QString testoDaAnnullare(const QList<registro::Voce>& voci) {
    if (voci.isEmpty()) return {};
    QStringList nomi;
    for (const registro::Voce& v : voci) {
        // Number 8 in closure 42 gives "n. 8 della chiusura 42"; with neither value the receipt is
        // called "senza numero".
        QString nome = v.numero ? QStringLiteral("n. ") + QString::number(*v.numero)
                                : QStringLiteral("senza numero");
        if (v.z) nome += QStringLiteral(" della chiusura ") + QString::number(*v.z);
        nomi << nome;
    }
    return (voci.size() == 1
                ? QStringLiteral("Sulla stampante fiscale resta da annullare lo scontrino "
                                 "incompleto ")
                : QStringLiteral("Sulla stampante fiscale restano da annullare gli scontrini "
                                 "incompleti ")) +
           nomi.join(QStringLiteral(", ")) +
           (voci.size() == 1 ? QStringLiteral(" di un tentativo precedente: lo annullo")
                             : QStringLiteral(" di tentativi precedenti: li annullo")) +
           QStringLiteral(" prima di stampare il documento.");
}

}  // namespace tavolex::esiti
