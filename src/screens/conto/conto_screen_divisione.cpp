// The bill page's ways of dividing the bill and its discount: each control
// changes the division state in one step and clears what belonged to the
// previous part, then redraws; the part itself is ContoRepo::calcolaParte's.
#include "screens/conto/conto_screen.h"
#include "screens/conto/divisione.h"
#include "ui/asincrono.h"
#include "util/euro.h"

namespace tavolex::ui {

using namespace conto;

void ContoScreen::_alternaSplit() {
    _split = !_split;
    _selezione.clear();
    _copertiScelti = 0;
    _posizioneQuota.reset();
    _importoLibero.reset();
    _azzeraPagamenti();
    _ridisegna();
}

void ContoScreen::_quota(const Residuo& residuo) {
    if (_posizioneQuota || _importoLibero) {
        _posizioneQuota.reset();
        _importoLibero.reset();
        _azzeraPagamenti();
        _ridisegna();
        return;
    }
    // Compared with the remainder of the redraw whose button was pressed.
    const qint64 totale = residuo.totaleCent();
    dopo(this, chiediQuota(_servizi.navigatore, totale),
         [this, totale](const std::optional<RispostaQuota>& risposta) {
             if (!risposta) return;
             if (risposta->cent && *risposta->cent >= totale) {
                 _avviso(QStringLiteral("L'importo copre tutto il conto: si paga il conto intero."));
                 return;
             }
             _split = false;
             _selezione.clear();
             _azzeraPagamenti();
             _posizioneQuota = risposta->n ? std::optional<PosizioneQuota>({1, *risposta->n})
                                           : std::nullopt;
             _importoLibero = risposta->n ? std::nullopt : risposta->cent;
             _ridisegna();
         });
}

void ContoScreen::_scegli(const RigaComanda& riga, double quantita) {
    if (quantita > kTolleranza) {
        _selezione.insert(riga.id, quantita);
    } else {
        _selezione.remove(riga.id);
    }
    _azzeraPagamenti();
    _ridisegna();
}

void ContoScreen::_scegliCoperti(qint64 coperti) {
    _copertiScelti = coperti;
    _azzeraPagamenti();
    _ridisegna();
}

void ContoScreen::_sconto(qint64 totale) {
    dopo(this, _servizi.permesso(Permesso::sconti), [this, totale](bool concesso) {
        if (!concesso) return;
        dopo(this, chiediSconto(_servizi.navigatore, totale),
             [this, totale](const std::optional<qint64>& sconto) {
                 if (!sconto) return;
                 if (*sconto > totale) {
                     _avviso(QStringLiteral("Lo sconto non può superare il totale."));
                     return;
                 }
                 // A new discount empties the payments and the typed amount.
                 _pagamenti.clear();
                 _digitato.clear();
                 _scontoCent = *sconto;
                 _ridisegna();
             });
    });
}

}  // namespace tavolex::ui
