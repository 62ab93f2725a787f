#include "fiscale/sostituite_rt.h"

#include "fiscale/registro_rt.h"
#include "fiscale/stampa_fiscale.h"

namespace tavolex {

Sostituite::Sostituite(ContoRepo& conto, std::optional<qint64> corrente)
    : _conto(conto), _id(corrente) {
    // A kept invoice of the same order and share may be this bill's own.
    if (_id) _corrente = _conto.caricaDocumento(*_id).result().documento;
}

QSet<qint64> Sostituite::leggi(const QList<qint64>& ids) {
    _tenute = _conto.sostituite(ids).result();
    const QList<qint64> chiavi = _tenute.keys();
    return QSet<qint64>(chiavi.begin(), chiavi.end());
}

recupero::Contesto Sostituite::contesto(const registro::Voce& v, bool uguale, bool letto) const {
    const auto tenuta =
        v.documentoId && v.documentoId != _id ? _tenute.constFind(*v.documentoId) : _tenute.cend();
    const bool sostituita = tenuta != _tenute.cend();
    return recupero::Contesto{_id && v.documentoId == _id, uguale, letto, sostituita,
                              sostituita && _corrente &&
                                  tenuta->comandaId == _corrente->comandaId &&
                                  tenuta->quota == _corrente->quota};
}

std::optional<RisultatoRt> StampaFiscale::_passoSostituita(recupero::Passo passo,
                                                           const registro::Voce& voce,
                                                           std::optional<qint64> id,
                                                           std::optional<qint64> numero) {
    using recupero::Passo;
    const qint64 sostituita = *voce.documentoId;
    if (passo == Passo::riprendi || passo == Passo::lasciaSostituita) {
        _conto.lasciaSostituita(sostituita, passo == Passo::riprendi ? id : std::nullopt)
            .waitForFinished();
        return std::nullopt;
    }
    if (!id) {
        // The day close: recorded, nothing of it to drop.
        _conto.registraSostituita(sostituita, numero, voce.z, std::nullopt).waitForFinished();
        return std::nullopt;
    }
    const DocumentoVista fattura = _conto.caricaDocumento(sostituita).result();
    // The document issued now was computed without it: where the two sell
    // the same rows it is dropped, and the bill made again from what is left.
    if (!_conto.registraSostituita(sostituita, numero, voce.z, *id).result()) return std::nullopt;
    QString cliente;
    try {
        cliente = _cliente(fattura.documento.clienteJson).ragioneSociale.trimmed();
    } catch (const std::exception&) {
    }
    QString quale = QStringLiteral("la fattura");
    if (numero) quale += QStringLiteral(" n. %1").arg(*numero);
    if (!cliente.isEmpty()) quale += QStringLiteral(" intestata a ") + cliente;
    RisultatoRt r{
        EsitoRt::errore,
        QStringLiteral("Sulla stampante fiscale è già uscita ") + quale +
            QStringLiteral(", da un tentativo precedente di questo conto: l'ho registrata come è "
                           "stata stampata. Questo documento non è stato emesso: rifai il conto "
                           "per quello che resta da pagare."),
        numero, voce.z};
    r.daRifare = true;
    return r;
}

}  // namespace tavolex
