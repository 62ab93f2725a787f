// The bill page's document: the receipt or invoice switch with the invoice's
// customer, the issue (handed to the application's Emissione, which outlives
// the page), what follows a document, and closing a settled order.
#include "esiti/emissione.h"
#include "screens/conto/cliente_picker.h"
#include "screens/conto/conto_screen.h"
#include "screens/conto/documento.h"
#include "ui/asincrono.h"
#include "ui/navigatore.h"
#include "util/euro.h"

namespace tavolex::ui {

using namespace conto;

QWidget* ContoScreen::_tipoDocumento() {
    _documento = new TipoDocumento([this](bool fattura) { _scegliTipo(fattura); },
                                   [this] { _scegliCliente(); });
    _documento->imposta(_fattura, _cliente);
    return _documento;
}

void ContoScreen::_scegliTipo(bool fattura) {
    // The customer stays when going back to a receipt: a receipt is issued
    // without it, and "Fattura" shows it again.
    _fattura = fattura;
    _ridisegna();
    if (fattura && !_cliente) _scegliCliente();
}

void ContoScreen::_scegliCliente() {
    dopo(this, scegliCliente(this, {_servizi.conto, _servizi.vies, _servizi.navigatore}),
         [this](const std::optional<Cliente>& cliente) {
             if (!cliente) return;
             _cliente = cliente;
             _ridisegna();
         });
}

void ContoScreen::_emetti(const Residuo& residuo, qint64 daPagare) {
    if (!_modalitaScelta) return;
    std::shared_ptr<void> presa = _occupato->prendi();
    if (!presa) return;
    const Corrente p = conto::_corrente(conto::_rimanente(daPagare, _pagamenti),
                                        conto::_inputCent(_digitato), _contanti());
    NuovoDocumento nuovo;
    nuovo.comandaId = _comandaId;
    if (_fattura && _cliente) {
        nuovo.clienteId = _cliente->id;
        nuovo.clienteJson = ContoRepo::clienteJson(*_cliente);
    }
    if (_split) nuovo.coperti = _copertiScelti;
    nuovo.quota = conto::_etichettaQuota(_posizioneQuota);
    nuovo.pagamenti = _pagamenti;
    if (p.applicato > 0) nuovo.pagamenti.append(PagamentoConto{*_modalitaScelta, p.applicato, p.resto});
    nuovo.importoQuota = conto::_quotaCent(residuo.totaleCent(), _posizioneQuota, _importoLibero);
    nuovo.scontoCent = _scontoCent;
    if (_split) nuovo.selezione = _selezione;
    nuovo.tipo = _fattura ? QStringLiteral("FATTURA") : QStringLiteral("COMMERCIALE");
    dopo(
        this, _servizi.emissione.emetti(this, nuovo),
        [this, presa, resto = p.resto](const std::optional<DocumentoEmesso>& emesso) {
            // Not issued: the page keeps its part, payments and typed amount.
            if (emesso) _fatto(resto, emesso->numero, presa);
        },
        [](const Errore& e) {
            // Only when the application is closing: every outcome is shown there.
            registraErrore(QStringLiteral("emissione"), e);
        });
}

void ContoScreen::_fatto(qint64 restoCent, std::optional<qint64> numero,
                         std::shared_ptr<void> presa) {
    auto dopoIlResto = [this, numero, presa] {
        dopo(this, _servizi.conto.residuo(_comandaId), [this, numero, presa](const Residuo& r) {
            QString testo = _fattura ? QStringLiteral("Fattura") : QStringLiteral("Scontrino");
            if (numero) testo += QStringLiteral(" n. ") + QString::number(*numero);
            testo += QStringLiteral(" emesso");
            const qint64 resta = r.totaleCent();
            if (resta > 0) {
                // The page follows the order again, with the state reset below.
                _residuoFermo.reset();
                _azzeraPagamenti();
                _split = false;
                _selezione.clear();
                _copertiScelti = 0;
                _importoLibero.reset();
                _fattura = false;
                _cliente.reset();
                if (_posizioneQuota) {
                    const auto [i, n] = *_posizioneQuota;
                    _posizioneQuota = i + 1 <= n ? std::optional<PosizioneQuota>({i + 1, n})
                                                 : std::nullopt;
                }
                _ridisegna();
                _avviso(testo + QStringLiteral(" · da pagare ancora ") + euro(resta) +
                        QStringLiteral(" €"));
                return;
            }
            _avviso(testo + QStringLiteral(", tavolo libero."));
            _servizi.navigatore.chiudi(this, true);
        });
    };
    if (restoCent <= 0) return dopoIlResto();
    dopo(this, apriResto(_servizi.navigatore, restoCent),
         [dopoIlResto](const QVariant&) { dopoIlResto(); });
}

void ContoScreen::_chiudiSaldato() {
    // A refusal (the remainder grew since the last redraw) shows in the snack
    // bar and the page stays open.
    dopo(this, _servizi.conto.chiudiSaldato(_comandaId), [this] {
        _avviso(QStringLiteral("Conto chiuso senza scontrino, tavolo libero."));
        _servizi.navigatore.chiudi(this, true);
    });
}

}  // namespace tavolex::ui
