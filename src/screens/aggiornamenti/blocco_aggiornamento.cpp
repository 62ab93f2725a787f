/*
 * Covers the window with the mandatory update page and puts two notices on the application's
 * navigator: update ready, and what is new. The two jobs run on separate paths: valuta, called at
 * construction and from outside, sees to the cover, while _cambio, run by the signals of the
 * service and the session, sees to the notices. _fase holds the last phase seen and _novitaAperta
 * tells whether the dialog is open, so that repeated signals do not repeat a notice.
 */
#include "screens/aggiornamenti/blocco_aggiornamento.h"

#include <QTimer>
#include <QVBoxLayout>

#include "screens/aggiornamenti/aggiornamento_screen.h"
#include "screens/aggiornamenti/pezzi_aggiornamento.h"
#include "screens/aggiornamenti/testi_aggiornamento.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"

namespace tavolex::ui {

BloccoAggiornamento::BloccoAggiornamento(std::optional<ServiziAggiornamento> servizi,
                                         Sessione& sessione, Navigatore& app, QWidget* parent)
    : QWidget(parent), _servizi(std::move(servizi)), _sessione(sessione), _app(&app) {
    setObjectName(QStringLiteral("bloccoAggiornamento"));
    hide();
    if (!_servizi) return;
    // Starting from the present phase means that an update already pronta at this point is not
    // announced; only a later move into that phase is.
    _fase = _servizi->aggiornamenti.fase();
    connect(&_servizi->aggiornamenti, &Aggiornamenti::cambiato, this,
            &BloccoAggiornamento::_cambio);
    connect(&_sessione, &Sessione::cambiato, this, &BloccoAggiornamento::_cambio);
    // Once after the first frame.
    QTimer::singleShot(0, this, &BloccoAggiornamento::_cambio);
    valuta();
}

void BloccoAggiornamento::valuta() {
    if (!_servizi || !aggiornamento::obbligatoria(_servizi->aggiornamenti)) return;
    // Made at the first need and reused afterwards, so a later call brings the same page back to
    // the front with its state intact.
    if (_copertura == nullptr) {
        _copertura = new Navigatore(this);
        _copertura->setObjectName(QStringLiteral("navigatore_aggiornamento"));
        _copertura->setGeometry(rect());
        _copertura->push(new AggiornamentoScreen(*_servizi, *_copertura, true));
    }
    show();
    raise();
}

void BloccoAggiornamento::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The cover is in no layout, so its size has to be followed by hand.
    if (_copertura) _copertura->setGeometry(rect());
}

void BloccoAggiornamento::_cambio() {
    if (!_servizi || _app == nullptr) return;
    Aggiornamenti& a = _servizi->aggiornamenti;
    const FaseAggiornamento fase = a.fase();
    // Only the passage counts: scarica then pronta shows the notice, while a second signal with
    // the phase still pronta does not.
    if (fase == FaseAggiornamento::pronta && _fase != FaseAggiornamento::pronta) {
        const std::optional<VersioneOnline> online = a.online();
        if (online) {
            // The button can be tapped long after this call has returned, so the action holds the
            // service alone and needs nothing of the gate.
            Aggiornamenti* servizio = &a;
            _app->avvisi()->mostra(
                QStringLiteral("TAVOLEX Zelto ") + online->versione +
                    QStringLiteral(" è pronta da installare."),
                BarraAvvisi::Azione{QStringLiteral("Installa"),
                                    [servizio] {
                                        senzaAttendere(servizio, QStringLiteral("installa"),
                                                       [servizio] { return servizio->installa(); });
                                    }},
                kDurataPronta);
        }
    }
    // Must stay after the comparison above, which would otherwise never see a change.
    _fase = fase;
    // Nothing is queued while the session holds the dialog back: the next signal of the session or
    // the service repeats the test.
    if (a.novita() && !_novitaAperta && !_sessione.daFermare()) _apriNovita();
}

void BloccoAggiornamento::_apriNovita() {
    Aggiornamenti& a = _servizi->aggiornamenti;
    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("novita_installate"));
    contenuto->setMinimumWidth(440);
    contenuto->setMaximumWidth(440);
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    auto* titolo =
        etichettaTitolo(QStringLiteral("TAVOLEX Zelto è aggiornata"), Testo::titoloScheda);
    aCapo(titolo);
    colonna->addWidget(titolo);
    colonna->addSpacing(spazio::medio);
    colonna->addWidget(
        aggiornamento::rigaGrigia(QStringLiteral("Ora hai la versione ") + a.versione() +
                                  QStringLiteral(". I tuoi dati e i conti aperti ci sono tutti.")));
    colonna->addSpacing(spazio::medio);
    colonna->addWidget(aggiornamento::novita(a.novita().value_or(QStringList())));
    colonna->addSpacing(spazio::ampio);
    auto* continua =
        new PulsanteAccento(QStringLiteral("Continua"), PulsanteAccento::Tipo::pieno, contenuto);
    colonna->addWidget(continua, 0, Qt::AlignRight);
    auto* dialogo = new Dialogo(contenuto);
    dialogo->setObjectName(QStringLiteral("dialogo_novita"));
    connect(continua, &QAbstractButton::clicked, dialogo, [dialogo] { dialogo->chiudi(true); });

    // Set before the dialog opens, so a signal arriving meanwhile cannot open a second one.
    _novitaAperta = true;
    Aggiornamenti* servizio = &a;
    QPointer<BloccoAggiornamento> guardia(this);
    // However it closes (its button, a tap outside, the lock layer), it was seen.
    dopoSempre(this, apriDialogo<bool>(*_app, dialogo),
               [guardia, servizio](const std::optional<bool>&) {
                   // The gate may be gone by the time the dialog closes; the flag is then skipped,
                   // but the service is still told.
                   if (guardia) guardia->_novitaAperta = false;
                   servizio->novitaViste();
               });
}

}  // namespace tavolex::ui
