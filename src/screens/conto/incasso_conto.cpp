/*
 * Keeps what has been entered towards a bill (the chosen method, the typed text and the partial
 * payments) and passes it to the widgets. A tap changes that state and calls _cambiato; the
 * amounts worked out with rimanente and corrente then come back through imposta, which writes the
 * widgets. The typed text stands for the amount received, and empty means nothing was typed. crea
 * has to run before imposta, and a method must have been chosen by then.
 */
#include "screens/conto/incasso_conto.h"

#include <utility>

#include "screens/conto/pagamento.h"
#include "ui/asincrono.h"
#include "ui/sovrapposizioni.h"
#include "ui/widgets.h"
#include "util/euro.h"

namespace tavolex::ui::conto {

IncassoConto::IncassoConto(Navigatore& navigatore, std::function<void()> cambiato,
                           QWidget* schermata)
    : QObject(schermata),
      _navigatore(navigatore),
      _cambiato(std::move(cambiato)),
      _schermata(schermata) {}

void IncassoConto::crea(int altezzaTile) {
    _griglia = new GrigliaPagamenti(altezzaTile,
                                    [this](const ModalitaPagamento& m) { _scegliModalita(m); });
    _riassunto = new Riassunto([this](int i) { _togli(i); });
    _pulsantiRapidi = new Rapidi([this] { _esatto(); }, [this](qint64 cent) { _importo(cent); });
    // Not made here, as they depend on the layout; cleared so that imposta does not write to those
    // of the previous one.
    _ricevuto = nullptr;
    _tastierino = nullptr;
    _bottoneTastierino = nullptr;
}

GrigliaPagamenti* IncassoConto::griglia() const {
    return _griglia;
}

Riassunto* IncassoConto::riassunto() const {
    return _riassunto;
}

Rapidi* IncassoConto::rapidi() const {
    return _pulsantiRapidi;
}

CasellaRicevuto* IncassoConto::ricevuto(QWidget* parent) {
    _ricevuto = new CasellaRicevuto(parent);
    return _ricevuto;
}

Tastierino* IncassoConto::tastierino(QWidget* parent) {
    _tastierino = new Tastierino([this](const QString& t) { _tasto(t); }, parent);
    return _tastierino;
}

BottoneBordo* IncassoConto::altroImporto() {
    _bottoneTastierino = new BottoneBordo(
        QStringLiteral("Altro importo"), Icona::dialpad, [this] { _apriTastierino(); }, 52);
    _bottoneTastierino->setObjectName(QStringLiteral("altro_importo"));
    return _bottoneTastierino;
}

void IncassoConto::chiudiFoglio() {
    if (_foglioTastierino) _foglioTastierino->chiudi();
}

void IncassoConto::scegliIniziale(const QList<ModalitaPagamento>& modalita) {
    // Once: later lists never move the selection.
    if (_modalitaScelta || modalita.isEmpty()) return;
    _modalitaScelta = modalita.first();
    for (const ModalitaPagamento& m : modalita) {
        // The first method marked 1 wins over the head of the list: with the marks 0, 1, 1 the
        // second is chosen.
        if (m.predefinita == 1) {
            _modalitaScelta = m;
            break;
        }
    }
}

bool IncassoConto::contanti() const {
    return _modalitaScelta && _modalitaScelta->tipoRt == QStringLiteral("CONTANTI");
}

qint64 IncassoConto::rimanente(qint64 daPagare) const {
    return _rimanente(daPagare, _pagamenti);
}

Corrente IncassoConto::corrente(qint64 rimanente) const {
    return _corrente(rimanente, _inputCent(_digitato), contanti());
}

void IncassoConto::imposta(const QList<ModalitaPagamento>& modalita, const Corrente& corrente,
                           qint64 rimanente) {
    // Needs a chosen method, so scegliIniziale must have seen a non-empty list: the optional is
    // read without a test.
    _griglia->imposta(modalita, _modalitaScelta->id);
    _riassunto->imposta(
        {_pagamenti, _modalitaScelta->descrizione, contanti(), corrente, rimanente});
    _pulsantiRapidi->imposta(_rapidi(rimanente));
    // With nothing typed the computed received amount is shown, and the flag tells the widgets
    // that it was not typed.
    const QString ricevuto = _digitato.isEmpty() ? euro(corrente.ricevuto) : _digitato;
    if (_ricevuto) _ricevuto->imposta(ricevuto, !_digitato.isEmpty());
    if (_pannelloTastierino) {
        _pannelloTastierino->imposta(ricevuto, !_digitato.isEmpty(), corrente, rimanente);
    }
    if (_bottoneTastierino) {
        _bottoneTastierino->setTesto(_digitato.isEmpty() ? QStringLiteral("Altro importo")
                                                         : QStringLiteral("Ricevuto: ") +
                                                               _digitato + QStringLiteral(" €"));
    }
}

void IncassoConto::aggiungiParziale(qint64 daPagare) {
    if (!_modalitaScelta) return;
    const Corrente p = corrente(rimanente(daPagare));
    // When there is nothing to apply no empty row is added, and the typed text stays.
    if (p.applicato <= 0) return;
    // Just the applied part is kept, with a change of 0. With 5000 cents to pay and 2000 applied,
    // 3000 are left for the next payment.
    _pagamenti.append(PagamentoConto{*_modalitaScelta, p.applicato, 0});
    _digitato.clear();
    _cambiato();
}

// Writes into the document and leaves _pagamenti as it was, so an issue that fails can be tried
// again from the same entry. A current payment that applies nothing is left out, while its change
// is still returned.
qint64 IncassoConto::completa(NuovoDocumento& nuovo, qint64 daPagare) const {
    const Corrente p = corrente(rimanente(daPagare));
    nuovo.pagamenti = _pagamenti;
    if (p.applicato > 0) {
        nuovo.pagamenti.append(PagamentoConto{*_modalitaScelta, p.applicato, p.resto});
    }
    return p.resto;
}

// The chosen method stays, and _cambiato is not called: the redraw is left to the caller.
void IncassoConto::azzera() {
    _pagamenti.clear();
    _digitato.clear();
}

void IncassoConto::_scegliModalita(const ModalitaPagamento& modalita) {
    _modalitaScelta = modalita;
    // Moving to a method that is not cash drops the typed amount; between cash methods it stays.
    if (modalita.tipoRt != QStringLiteral("CONTANTI")) _digitato.clear();
    _cambiato();
}

void IncassoConto::_tasto(const QString& tasto) {
    // The conto:: prefix picks the free function that edits the text; the bare name would find
    // this member.
    _digitato = conto::_tasto(_digitato, tasto);
    _cambiato();
}

void IncassoConto::_importo(qint64 cent) {
    // Stored as text, the same form the keypad works on, so further keys continue from it.
    _digitato = testoImporto(cent);
    _cambiato();
}

void IncassoConto::_esatto() {
    _digitato.clear();
    _cambiato();
}

void IncassoConto::_togli(int indice) {
    if (indice < 0 || indice >= _pagamenti.size()) return;
    // Only the list shortens: the typed amount and the discount stay.
    _pagamenti.removeAt(indice);
    _cambiato();
}

void IncassoConto::_apriTastierino() {
    // One sheet and one panel are tracked, so a tap while the sheet still exists opens no other.
    if (_foglioTastierino) return;
    auto* pannello = new PannelloTastierino([this](const QString& t) { _tasto(t); },
                                            [this] {
                                                // The panel is built before its sheet, so the sheet
                                                // is looked up at the tap, when the pointer has been
                                                // set.
                                                if (_foglioTastierino)
                                                    _foglioTastierino->chiudi(true);
                                            });
    // Set before the _cambiato call below, as imposta reaches the panel through this pointer.
    _pannelloTastierino = pannello;
    auto* foglio = foglioTastierino(pannello);
    _foglioTastierino = foglio;
    // Filled before it shows: the amount typed so far and what it leaves.
    _cambiato();
    dopo(_schermata, apriDialogo<bool>(_navigatore, foglio),
         [this](const std::optional<bool>&) { _cambiato(); });
}

}  // namespace tavolex::ui::conto
