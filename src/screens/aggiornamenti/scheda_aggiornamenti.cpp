/*
 * Keeps a settings card in step with the update service by funnelling refreshes through one
 * method, _segui, which rereads the service and rewrites the labels and buttons. It runs once at
 * the end of the constructor, then on the service's change signal and on that of the busy marker
 * _controllo. Pressing the search button goes through _cercaOra, which takes the busy marker,
 * starts a check and reports its outcome in the navigator's notice bar. The news rows are rebuilt
 * only when the offer differs from the one remembered in _mostrata.
 */
#include "screens/aggiornamenti/scheda_aggiornamenti.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "screens/aggiornamenti/pezzi_aggiornamento.h"
#include "screens/aggiornamenti/testi_aggiornamento.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/riga_a_capo.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

constexpr int kAltezzaTasto = 48;

QLabel* nome(const QString& testo) {
    return etichetta(testo, Testo::secondario, colori::kTestoSecondario);
}

// Made with no text, because _segui writes it; wrapping lets a long value grow downwards in its
// grid column.
QLabel* valore() {
    auto* l = etichetta(QString(), Testo::corpo, QFont::DemiBold);
    aCapo(l);
    return l;
}

}  // namespace

SchedaAggiornamenti::SchedaAggiornamenti(ServiziAggiornamento servizi, Navigatore& navigatore,
                                         QWidget* parent)
    : QWidget(parent),
      _servizi(std::move(servizi)),
      _navigatore(navigatore),
      _controllo(new Occupato(this)) {
    setObjectName(QStringLiteral("scheda_aggiornamenti"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::normale);

    auto* righe = new QGridLayout;
    righe->setContentsMargins(0, 0, 0, 0);
    righe->setHorizontalSpacing(spazio::largo);
    righe->setVerticalSpacing(spazio::normale);
    _versione = valore();
    _versione->setObjectName(QStringLiteral("versione_installata"));
    _ultimo = valore();
    _ultimo->setObjectName(QStringLiteral("ultimo_controllo"));
    righe->addWidget(nome(QStringLiteral("Versione installata")), 0, 0);
    righe->addWidget(_versione, 0, 1);
    righe->addWidget(nome(QStringLiteral("Ultimo controllo")), 1, 0);
    righe->addWidget(_ultimo, 1, 1);
    _nomeDisponibile = nome(QStringLiteral("Disponibile"));
    _versioneDisponibile = valore();
    _versioneDisponibile->setObjectName(QStringLiteral("versione_disponibile"));
    righe->addWidget(_nomeDisponibile, 2, 0);
    righe->addWidget(_versioneDisponibile, 2, 1);
    righe->setColumnStretch(1, 1);
    colonna->addLayout(righe);

    _disponibile = new QWidget(this);
    _disponibile->setObjectName(QStringLiteral("disponibile"));
    _layoutDisponibile = new QVBoxLayout(_disponibile);
    _layoutDisponibile->setContentsMargins(0, 0, 0, 0);
    _layoutDisponibile->setSpacing(0);
    colonna->addWidget(_disponibile);

    colonna->addSpacing(spazio::comodo - spazio::normale);
    // 8 pixels apart, onto a second line when the card is narrow.
    auto* tasti = new QWidget(this);
    auto* riga = new RigaACapo(tasti, spazio::normale, spazio::normale);
    _cerca = new BottoneBordo(
        QStringLiteral("Cerca aggiornamenti"), [this] { _cercaOra(); }, kAltezzaTasto);
    // The button's action points at the card's own copy of the services. The constructor's
    // argument has been moved from and ends with the constructor, so a reference to it would
    // dangle by the time of a press.
    ServiziAggiornamento* s = &_servizi;
    _aggiorna = new BottonePieno(
        QStringLiteral("Aggiorna"), std::nullopt, [this, s] { apriAggiornamento(_navigatore, *s); },
        kAltezzaTasto);
    riga->addWidget(_cerca);
    riga->addWidget(_aggiorna);
    colonna->addWidget(tasti);

    // Both signals lead to the same refresh, since a published version changes the labels and a
    // running check changes the search button. The direct call after them fills the labels, which
    // are still empty here.
    connect(&_servizi.aggiornamenti, &Aggiornamenti::cambiato, this, &SchedaAggiornamenti::_segui);
    connect(_controllo, &Occupato::cambiato, this, &SchedaAggiornamenti::_segui);
    _segui();
}

bool SchedaAggiornamenti::inControllo() const {
    return _controllo->attivo();
}

void SchedaAggiornamenti::_segui() {
    const Aggiornamenti& a = _servizi.aggiornamenti;
    _versione->setText(a.versione());
    _ultimo->setText(aggiornamento::quando(a.ultimoControllo(), _servizi.clock->now()));
    const bool nuova = aggiornamento::nuova(a);
    // A published version that is not newer counts as no offer. With build 12 installed and build
    // 12 online, this stays empty and the third row, the news and the update button are all
    // hidden.
    const std::optional<VersioneOnline> online = nuova ? a.online() : std::nullopt;
    if (online != _mostrata) {
        _mostrata = online;
        // takeAt hands the layout item over to the caller, so it is deleted here. The item does
        // not own its widget, which is deleted separately, once control is back in the event loop.
        while (QLayoutItem* voce = _layoutDisponibile->takeAt(0)) {
            if (QWidget* w = voce->widget()) w->deleteLater();
            delete voce;
        }
        _versioneDisponibile->setText(online ? online->versione : QString());
        if (online) _layoutDisponibile->addWidget(aggiornamento::novita(online->novita));
    }
    _nomeDisponibile->setVisible(online.has_value());
    _versioneDisponibile->setVisible(online.has_value());
    _disponibile->setVisible(online.has_value());
    _aggiorna->setVisible(nuova);
    _cerca->setEnabled(!_controllo->attivo());
}

void SchedaAggiornamenti::_cercaOra() {
    // A press that arrives while a check is running gets no token and starts nothing.
    auto presa = _controllo->prendi();
    if (!presa) return;
    // The captured copy of the token keeps the card busy after this method has returned. It is
    // given back first thing when the check ends, whether it succeeded or not.
    dopo(this, _servizi.aggiornamenti.controlla(), [this, presa](bool riuscito) mutable {
        presa.reset();
        const Aggiornamenti& a = _servizi.aggiornamenti;
        QString testo;
        if (!riuscito) {
            testo = a.sito() + QStringLiteral(" non risponde: riprova più tardi.");
        } else if (aggiornamento::nuova(a)) {
            // nuova is true only with an online version present, so online() can be dereferenced
            // here.
            testo = QStringLiteral("È disponibile la versione ") + a.online()->versione +
                    QLatin1Char('.');
        } else {
            testo = QStringLiteral("Hai già l'ultima versione.");
        }
        _navigatore.avvisi()->mostra(testo);
    });
}

}  // namespace tavolex::ui
