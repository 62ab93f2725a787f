#include "screens/accesso/permesso_prompt.h"

#include <QPromise>
#include <QVBoxLayout>
#include <utility>

#include "screens/accesso/tastierino_pin.h"
#include "ui/asincrono.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"

namespace tavolex::ui {

namespace {

// Looks the PIN up and counts the outcome on the UI thread; the count is
// kept even when the dialog closes before the answer, so dismissing right
// after the fourth digit does not dodge the lock-out.
QFuture<bool> controlla(QObject* contesto, OperatoriRepo& operatori,
                        std::shared_ptr<FermoPin> fermo, Permesso permesso, const QString& pin) {
    if (fermo->secondiFermo() > 0) return QtFuture::makeReadyFuture(false);
    auto esito = std::make_shared<QPromise<bool>>();
    esito->start();
    dopoSempre(
        contesto, operatori.daPin(pin),
        [fermo, permesso, esito](const std::optional<Operatore>& operatore) {
            const bool concesso = operatore && concede(*operatore, permesso);
            if (concesso) {
                fermo->riuscito();
            } else {
                fermo->sbagliato();
            }
            esito->addResult(concesso);
            esito->finish();
        },
        [esito](const Errore& errore) {
            esito->setException(errore.eccezione());
            esito->finish();
        });
    return esito->future();
}

// The line under the title. Nobody logged in (the update page over the
// access screen) is nobody refused: the line says whose PIN opens it.
QString sottotitolo(const std::optional<Operatore>& operatore, Permesso permesso) {
    if (operatore)
        return operatore->nome +
               QStringLiteral(" non ha questo permesso:\nserve il PIN di chi ce l'ha.");
    switch (permesso) {
        case Permesso::sconti:
            return QStringLiteral("Serve il PIN di chi può fare sconti e omaggi.");
        case Permesso::annulli:
            return QStringLiteral("Serve il PIN di chi può fare annulli.");
        case Permesso::chiusura:
            return QStringLiteral("Serve il PIN di chi può fare la chiusura giornaliera.");
        case Permesso::gestione:
            break;
    }
    return QStringLiteral("Serve il PIN di chi gestisce listino, cantina, sala e impostazioni.");
}

}  // namespace

PromptPermesso::PromptPermesso(Sessione& sessione, OperatoriRepo& operatori, Navigatore& navigatore,
                               std::shared_ptr<Clock> clock)
    : _sessione(sessione),
      _operatori(operatori),
      _navigatore(navigatore),
      _fermo(std::make_shared<FermoPin>(std::move(clock))) {}

QFuture<bool> PromptPermesso::permesso(Permesso permesso) {
    return this->permesso(permesso, _navigatore);
}

QFuture<bool> PromptPermesso::permesso(Permesso permesso, Navigatore& dove) {
    // With operators and nobody logged in this asks too: the lock is never
    // bypassed from a page above it.
    if (_sessione.puo(permesso)) return QtFuture::makeReadyFuture(true);

    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("prompt_permesso"));
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(spazio::normale, spazio::normale, spazio::normale, 0);
    colonna->setSpacing(spazio::normale);

    OperatoriRepo& operatori = _operatori;
    std::shared_ptr<FermoPin> fermo = _fermo;
    // The count outlives the dialog: held by the navigator, not by it.
    Navigatore* contesto = &dove;
    auto* pad =
        new TastierinoPin({.titolo = etichetta(permesso),
                           .sottotitolo = sottotitolo(_sessione.operatore(), permesso),
                           .fermo = [fermo] { return testoFermo(fermo->secondiFermo()); },
                           .errore = {},
                           .verifica =
                               [contesto, &operatori, fermo, permesso](const QString& pin) {
                                   return controlla(contesto, operatori, fermo, permesso, pin);
                               },
                           .navigatore = &dove},
                          contenuto);
    colonna->addWidget(pad);

    auto* annulla =
        new PulsanteAccento(QStringLiteral("Annulla"), PulsanteAccento::Tipo::testo, contenuto);
    // The digits typed on the keyboard stay with the pad.
    annulla->setFocusPolicy(Qt::NoFocus);
    annulla->setMinimumWidth(120);
    colonna->addWidget(annulla, 0, Qt::AlignHCenter);

    auto* dialogo = new Dialogo(contenuto);
    dialogo->setObjectName(QStringLiteral("dialogo_permesso"));
    dialogo->setSfondo([] { return QColor::fromRgba(C.fondo); });
    QObject::connect(annulla, &QAbstractButton::clicked, dialogo,
                     [dialogo] { dialogo->chiudi(false); });
    QObject::connect(pad, &TastierinoPin::accettato, dialogo, [dialogo] { dialogo->chiudi(true); });
    return apriDialogo<bool>(dove, dialogo).then(
        [](const std::optional<bool>& si) { return si.value_or(false); });
}

}  // namespace tavolex::ui
