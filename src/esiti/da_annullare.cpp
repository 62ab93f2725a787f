#include "esiti/da_annullare.h"

#include <QStringList>

#include "ui/asincrono.h"

namespace tavolex::esiti {

using namespace ui;

QFuture<QList<registro::Voce>> scontriniDaAnnullare(ContoRepo& conto, QObject* contesto) {
    auto p = nuovaPromessa<QList<registro::Voce>>();
    ContoRepo* c = &conto;
    dopoSempre(
        contesto, conto.giornaleRecente(registro::kRigheLette),
        [p, c, contesto](const QList<RtLog>& righe) {
            dopoSempre(
                contesto, c->stampati(registro::documenti(righe)),
                [p, righe](const registro::Stampati& stampati) {
                    QList<registro::Voce> voci;
                    for (const registro::Voce& v : registro::aperte(righe, stampati)) {
                        // A receipt proven standing: a recovery's partial, or
                        // the closing of a document since discarded.
                        const bool parziale = v.tipo == registro::Voce::Tipo::parziale;
                        if (v.fattura || v.prova != recupero::Prova::mosso) continue;
                        if (parziale || !v.documentoId) voci << v;
                    }
                    rispondi(p, voci);
                },
                fallisce(p));
        },
        fallisce(p));
    return p->future();
}

QString testoDaAnnullare(const QList<registro::Voce>& voci) {
    if (voci.isEmpty()) return {};
    QStringList nomi;
    for (const registro::Voce& v : voci) {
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
