/*
 * Holds which part of the bill is being paid and its discount, and turns taps on the list and the
 * division buttons into changes of that state. A tap handler first updates the fields and clears
 * what no longer applies, then calls _cambiata once, so the page never sees a half-changed state.
 * A split and a share are never on together: starting one clears the other. Dialog answers arrive
 * later through dopo, with the page as context, and are checked against the total captured at the
 * tap.
 */
#include "screens/conto/divisione_conto.h"

#include <utility>

#include "screens/conto/divisione.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "util/euro.h"

namespace tavolex::ui::conto {

DivisioneConto::DivisioneConto(Navigatore& navigatore, ChiediPermesso permesso, Vista vista,
                               std::function<void()> cambiata, QWidget* schermata)
    : QObject(schermata),
      _navigatore(navigatore),
      _permesso(std::move(permesso)),
      _vista(std::move(vista)),
      _cambiata(std::move(cambiata)),
      _schermata(schermata) {}

// Must run before imposta, which uses both widgets unchecked. The choices live in this object and
// not in the widgets, so a new layout shows them again at the next imposta.
void DivisioneConto::crea() {
    _lista = new ListaVoci([this](const RigaComanda& r, double q) { _scegli(r, q); },
                           [this](qint64 n) { _scegliCoperti(n); });
    _pulsanti = new PulsantiDivisione([this] { _alternaSplit(); },
                                      [this] {
                                          // The total is read at the tap, not when the button is
                                          // built. With no total the tap does nothing, not even
                                          // cancel a share.
                                          if (const auto totale = _vista.totaleResiduo())
                                              _quota(*totale);
                                      },
                                      [this] {
                                          if (const auto totale = _vista.totaleParte())
                                              _sconto(*totale);
                                      });
}

ListaVoci* DivisioneConto::lista() const {
    return _lista;
}

PulsantiDivisione* DivisioneConto::pulsanti() const {
    return _pulsanti;
}

// Covers and selection are passed only while splitting. A split with nothing chosen still passes
// an empty selection, which differs from passing none.
Parte DivisioneConto::parte(const Residuo& residuo) const {
    return ContoRepo::calcolaParte(
        residuo, _split ? std::optional<qint64>(_copertiScelti) : std::nullopt,
        _etichettaQuota(_posizioneQuota),
        _quotaCent(residuo.totaleCent(), _posizioneQuota, _importoLibero),
        _split ? std::optional<Selezione>(_selezione) : std::nullopt);
}

Modo DivisioneConto::modo(const Residuo& residuo) const {
    return _modo(_split, _posizioneQuota, _importoLibero, residuo.pagatoCent);
}

void DivisioneConto::imposta(const Residuo& residuo, const Parte& parte, bool conLista) {
    if (conLista) {
        _lista->imposta(_vociLista(residuo, parte, _split, _selezione, _copertiScelti));
    }
    _pulsanti->imposta(_split, _posizioneQuota || _importoLibero, _scontoCent);
}

// Uses the same helpers as parte, so with the same remainder the document carries the share that
// was shown.
void DivisioneConto::completa(NuovoDocumento& nuovo, const Residuo& residuo) const {
    if (_split) nuovo.coperti = _copertiScelti;
    nuovo.quota = _etichettaQuota(_posizioneQuota);
    nuovo.importoQuota = _quotaCent(residuo.totaleCent(), _posizioneQuota, _importoLibero);
    nuovo.scontoCent = _scontoCent;
    if (_split) nuovo.selezione = _selezione;
}

void DivisioneConto::dopoDocumento() {
    _split = false;
    _selezione.clear();
    _copertiScelti = 0;
    _importoLibero.reset();
    _scontoCent = 0;
    if (_posizioneQuota) {
        const auto [i, n] = *_posizioneQuota;
        // After 1 of 3 comes 2 of 3, then 3 of 3; the next would be 4, past n, so the shares end.
        _posizioneQuota = i + 1 <= n ? std::optional<PosizioneQuota>({i + 1, n}) : std::nullopt;
    }
}

void DivisioneConto::azzera() {
    dopoDocumento();
    // Needed after dopoDocumento, which only moves an equal share on to the next one.
    _posizioneQuota.reset();
}

void DivisioneConto::_alternaSplit() {
    _split = !_split;
    _selezione.clear();
    _copertiScelti = 0;
    _posizioneQuota.reset();
    _importoLibero.reset();
    _scontoCent = 0;
    _cambiata();
}

// Works as a toggle: with a share on, of either kind, the tap drops it without opening the dialog.
void DivisioneConto::_quota(qint64 totale) {
    if (_posizioneQuota || _importoLibero) {
        _posizioneQuota.reset();
        _importoLibero.reset();
        _scontoCent = 0;
        _cambiata();
        return;
    }
    // Compared with the remainder of the redraw whose button was pressed.
    dopo(
        _schermata, chiediQuota(_navigatore, totale),
        [this, totale](const std::optional<RispostaQuota>& risposta) {
            if (!risposta) return;
            // Only a free amount is compared. On a total of 3000 cents, 2999 is accepted and 3000
            // refused; a refusal leaves the current division, even a split, as it was.
            if (risposta->cent && *risposta->cent >= totale) {
                _avviso(QStringLiteral("L'importo copre tutto il conto: si paga il conto intero."));
                return;
            }
            _split = false;
            _selezione.clear();
            _scontoCent = 0;
            // Equal shares start from the first, so an answer of 4 gives 1 of 4. Exactly one of
            // position and free amount is set afterwards.
            _posizioneQuota =
                risposta->n ? std::optional<PosizioneQuota>({1, *risposta->n}) : std::nullopt;
            _importoLibero = risposta->n ? std::nullopt : risposta->cent;
            _cambiata();
        });
}

void DivisioneConto::_scegli(const RigaComanda& riga, double quantita) {
    // A quantity within the tolerance counts as zero, so the row leaves the selection instead of
    // staying with a tiny remnant.
    if (quantita > kTolleranza) {
        _selezione.insert(riga.id, quantita);
    } else {
        _selezione.remove(riga.id);
    }
    // The discount was checked against the total of the earlier part; kept, 500 cents could exceed
    // a part reduced to 300.
    _scontoCent = 0;
    _cambiata();
}

void DivisioneConto::_scegliCoperti(qint64 coperti) {
    _copertiScelti = coperti;
    _scontoCent = 0;
    _cambiata();
}

// Two waits in a row, permission and then dialog; the total stays that of the tap through both.
void DivisioneConto::_sconto(qint64 totale) {
    dopo(_schermata, _permesso(Permesso::sconti), [this, totale](bool concesso) {
        if (!concesso) return;
        dopo(_schermata, chiediSconto(_navigatore, totale),
             [this, totale](const std::optional<qint64>& sconto) {
                 if (!sconto) return;
                 // Unlike a share, a discount may equal the total: on 1200 cents, 1200 passes and
                 // 1201 is refused, leaving the earlier discount in place.
                 if (*sconto > totale) {
                     _avviso(QStringLiteral("Lo sconto non può superare il totale."));
                     return;
                 }
                 // A new discount empties the payments and the typed amount.
                 _scontoCent = *sconto;
                 _cambiata();
             });
    });
}

void DivisioneConto::_avviso(const QString& testo) {
    // A new message replaces the one shown; over the bill's panel.
    _navigatore.avvisi()->mostra(testo, BarraAvvisi::Tipo::normale, lista());
}

}  // namespace tavolex::ui::conto
