#include "fiscale/stampa_fiscale.h"

namespace tavolex {

// Until the Custom client is in, a Custom printer reads as one that does not answer.

bool StampaFiscale::_pingCustom(const IndirizzoRt&) {
    return false;
}

QStringList StampaFiscale::_runCustom(const IndirizzoRt&, const QStringList& comandi, bool) {
    QStringList risposte;
    for (qsizetype i = 0; i < comandi.size(); ++i)
        risposte << (i == 0 ? QStringLiteral("ERR_BRIDGE_MISSING") : QString());
    return risposte;
}

RisultatoRt StampaFiscale::_emettiCustom(const IndirizzoRt& ind, const DocumentoVista& vista) {
    _segnaErrore(vista.documento.id, QStringLiteral("RT non raggiungibile"));
    return {EsitoRt::nonRaggiungibile,
            QStringLiteral("La stampante fiscale (") + ind.ip +
                QStringLiteral(") non risponde. Controlla che sia accesa e collegata alla rete, "
                               "poi riprova."),
            {},
            {}};
}

RisultatoRt StampaFiscale::_annullaCustom(qint64, const IndirizzoRt& ind, qint64, qint64,
                                          const QDateTime&) {
    return {EsitoRt::nonRaggiungibile,
            QStringLiteral("La stampante fiscale (") + ind.ip +
                QStringLiteral(") non risponde. Nessun annullo fatto."),
            {},
            {}};
}

RisultatoRt StampaFiscale::_chiusuraCustom(const IndirizzoRt& ind) {
    return {EsitoRt::nonRaggiungibile,
            QStringLiteral("La stampante fiscale (") + ind.ip + QStringLiteral(") non risponde."),
            {},
            {}};
}

}  // namespace tavolex
