#include "screens/conto/documento_conto.h"

#include <utility>

#include "data/conto_in_verifica.h"
#include "esiti/dialoghi_chiusura.h"
#include "esiti/emissione.h"
#include "screens/conto/cliente_picker.h"
#include "screens/conto/documento.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "util/euro.h"

namespace tavolex::ui::conto {

namespace {

// How a closing message ends: a counter sale frees no table.
QString liberato(const Comanda& comanda) {
    return comanda.tavoloId ? QStringLiteral(", tavolo libero.") : QStringLiteral(".");
}

}  // namespace

DocumentoConto::DocumentoConto(qint64 comandaId, Servizi servizi, Risposte risposte,
                               QWidget* schermata)
    : QObject(schermata),
      _comandaId(comandaId),
      _servizi(servizi),
      _risposte(std::move(risposte)),
      _schermata(schermata) {}

TipoDocumento* DocumentoConto::crea() {
    _tipo = new TipoDocumento([this](bool fattura) { _scegliTipo(fattura); },
                              [this] { _scegliCliente(); });
    _tipo->imposta(_fattura, _cliente);
    return _tipo;
}

void DocumentoConto::imposta() {
    if (_tipo) _tipo->imposta(_fattura, _cliente);
}

void DocumentoConto::_scegliTipo(bool fattura) {
    // The customer stays when going back to a receipt: a receipt is issued
    // without it, and "Fattura" shows it again.
    _fattura = fattura;
    _risposte.cambiato();
    if (fattura && !_cliente) _scegliCliente();
}

void DocumentoConto::_scegliCliente() {
    dopo(_schermata,
         scegliCliente(_schermata, {_servizi.conto, _servizi.vies, _servizi.navigatore}),
         [this](const std::optional<Cliente>& cliente) {
             if (!cliente) return;
             _cliente = cliente;
             _risposte.cambiato();
         });
}

void DocumentoConto::emetti(NuovoDocumento nuovo, qint64 resto, qint64 residuoCent, bool tenuti,
                            std::shared_ptr<void> presa) {
    nuovo.comandaId = _comandaId;
    if (_fattura && _cliente) {
        nuovo.clienteId = _cliente->id;
        nuovo.clienteJson = ContoRepo::clienteJson(*_cliente);
    }
    nuovo.tipo = _fattura ? QStringLiteral("FATTURA") : QStringLiteral("COMMERCIALE");
    // What the attempt settled of kept documents when it issued nothing.
    auto saldate = std::make_shared<QString>();
    dopo(
        _schermata,
        _servizi.emissione.emetti(_schermata, nuovo,
                                  [saldate](const QString& testo) { *saldate = testo; }),
        [this, presa, resto, residuoCent, tenuti,
         saldate](const std::optional<esiti::DocumentoEmesso>& emesso) {
            if (emesso) return _fatto(resto, emesso->numero, emesso->registrate, presa);
            // Not issued: the page keeps its part, payments and typed amount,
            // unless what is left changed under it: a split of the old
            // remainder would sell the wrong part. A kept document its
            // attempt found printed may have paid the order: then it is
            // closed, and what became of it is part of the closing message,
            // as a dialog would go with the page.
            dopo(_schermata, residuoDelConto(_servizi.conto, _comandaId),
                 [this, residuoCent, tenuti, saldate](const Residuo& r) {
                     if (r.vista.comanda.stato == kChiusa && (tenuti || !saldate->isEmpty()))
                         return _chiuso(liberato(r.vista.comanda), _comandaId, *saldate);
                     if (!saldate->isEmpty())
                         (void)esiti::avvisa(_servizi.navigatore, esiti::kRegistrataAltrove,
                                             *saldate);
                     if (r.totaleCent() != residuoCent && _risposte.daCapo) _risposte.daCapo();
                 });
        },
        [](const Errore& e) {
            // Only when the application is closing: every outcome is shown there.
            registraErrore(QStringLiteral("emissione"), e);
        });
}

void DocumentoConto::_fatto(qint64 restoCent, std::optional<qint64> numero,
                            const QString& registrate, std::shared_ptr<void> presa) {
    // What became of a kept document the attempt settled is part of this
    // sale's own message: the page, and the order's page under it, may
    // close on it and would take a dialog with them.
    auto dopoIlResto = [this, numero, presa, registrate] {
        dopo(_schermata, residuoDelConto(_servizi.conto, _comandaId),
             [this, numero, presa, registrate](const Residuo& r) {
                 QString testo = _fattura ? QStringLiteral("Fattura") : QStringLiteral("Scontrino");
                 if (numero) testo += QStringLiteral(" n. ") + QString::number(*numero);
                 testo += _fattura ? QStringLiteral(" emessa") : QStringLiteral(" emesso");
                 const qint64 resta = r.totaleCent();
                 if (resta > 0) {
                     // The page follows the order again, with every part reset.
                     _fattura = false;
                     _cliente.reset();
                     _risposte.ricomincia();
                     return _avviso(testo + QStringLiteral(" · da pagare ancora ") + euro(resta) +
                                        QStringLiteral(" €"),
                                    registrate);
                 }
                 _avviso(testo + liberato(r.vista.comanda), registrate);
                 _servizi.navigatore.chiudi(_schermata, true);
             });
    };
    if (restoCent <= 0) return dopoIlResto();
    dopo(_schermata, apriResto(_servizi.navigatore, restoCent),
         [dopoIlResto](const std::optional<bool>&) { dopoIlResto(); });
}

void DocumentoConto::chiudiSaldato(const Residuo& residuo) {
    // A refusal (the remainder grew since the last redraw) shows in the snack
    // bar and the page stays open.
    const QString fine = liberato(residuo.vista.comanda);
    const qint64 comandaId = _comandaId;
    dopo(_schermata, _servizi.conto.chiudiSaldato(comandaId),
         [this, fine, comandaId] { _chiuso(fine, comandaId); });
}

void DocumentoConto::_chiuso(const QString& fine, qint64 comandaId, const QString& tenute) {
    // Paid by documents already on paper (an earlier attempt's invoice
    // recorded as printed): named, so nobody issues it again.
    dopo(_schermata, _servizi.conto.sulConto(comandaId),
         [this, fine, tenute](const QList<Documento>& stanno) {
             QStringList nomi;
             for (const Documento& d : stanno) {
                 if (d.statoFiscale != kStampato) continue;
                 QString nome = nomeDocumento(d);
                 if (d.rtNumeroDoc)
                     nome += QStringLiteral(" n. ") + QString::number(*d.rtNumeroDoc);
                 nomi << nome + QStringLiteral(" da ") + euro(d.totaleCent) + QStringLiteral(" €");
             }
             _avviso(nomi.isEmpty() ? QStringLiteral("Conto chiuso senza scontrino") + fine
                                    : QStringLiteral("Conto chiuso: già pagato da ") +
                                          nomi.join(QStringLiteral(", ")) + fine,
                    tenute);
             _servizi.navigatore.chiudi(_schermata, true);
         });
}

void DocumentoConto::_avviso(const QString& testo, const QString& tenute) {
    // A new message replaces the one shown; over the document's side.
    if (tenute.isEmpty())
        return _servizi.navigatore.avvisi()->mostra(testo, BarraAvvisi::Tipo::normale, _tipo);
    // Longer to read: it stays until its time is up or it is put away.
    const QString fine =
        testo.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ");
    const QString tutto =
        testo + fine + QString(tenute).replace(QLatin1Char('\n'), QLatin1Char(' '));
    _servizi.navigatore.avvisi()->mostra(tutto, BarraAvvisi::Azione{QStringLiteral("OK"), [] {}},
                                         kDurataTenute);
}

}  // namespace tavolex::ui::conto
