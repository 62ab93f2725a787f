#include "fiscale/sostituite_rt.h"

#include "fiscale/registro_rt.h"
#include "fiscale/stampa_fiscale.h"
#include "util/euro.h"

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

namespace {

// "la fattura n. 10 intestata a Rossi Srl", with its total when told.
QString laFattura(const DocumentoVista& fattura, std::optional<qint64> numero, bool totale) {
    QString cliente;
    try {
        cliente = StampaFiscale::_cliente(fattura.documento.clienteJson).ragioneSociale.trimmed();
    } catch (const std::exception&) {
    }
    QString quale = QStringLiteral("la fattura");
    if (numero) quale += QStringLiteral(" n. %1").arg(*numero);
    if (!cliente.isEmpty()) quale += QStringLiteral(" intestata a ") + cliente;
    if (totale)
        quale += QStringLiteral(" da ") + euro(fattura.documento.totaleCent) + QStringLiteral(" €");
    return quale;
}

}  // namespace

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
        // The day close: recorded; no document is being issued.
        _conto.registraSostituita(sostituita, numero, voce.z, std::nullopt).waitForFinished();
        return std::nullopt;
    }
    const DocumentoVista fattura = _conto.caricaDocumento(sostituita).result();
    // The document issued now was computed without it: where the two sell
    // the same rows it is dropped, and the bill made again from what is left.
    if (!_conto.registraSostituita(sostituita, numero, voce.z, *id).result()) return std::nullopt;
    const QString quale = laFattura(fattura, numero, false);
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

RisultatoRt StampaFiscale::_chiediSostituita(const registro::Voce& voce, qint64 id) {
    const DocumentoVista fattura = _conto.caricaDocumento(*voce.documentoId).result();
    const QString testo =
        QStringLiteral(
            "Un tentativo precedente di questo conto ha mandato alla stampante fiscale ") +
        laFattura(fattura, std::nullopt, true) +
        QStringLiteral(
            ", e i contatori della stampante non possono più dire se è uscita: "
            "guardala sul giornale della stampante. Questo documento non è stato "
            "stampato.");
    _segnaErrore(id, testo);
    RisultatoRt r{EsitoRt::incerto, testo, {}, {}, DubbioRt::fatturaSostituita};
    r.zIncompleto = voce.z;
    r.chiaveIncompleto = registro::chiaveVoce(voce);
    return r;
}

}  // namespace tavolex
