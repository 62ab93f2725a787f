/*
 * Shows the update page as a fixed frame (title bar when optional, scroll area, white box) whose
 * box holds one view at a time. Every change the service reports reaches _segui, which boils the
 * service's state down to a key: the same key only refreshes the progress pieces, a different one
 * makes _costruisci swap the view. The buttons never touch the view themselves; they call the
 * service, a prompt or the navigator, and the page follows when the service signals again. The
 * count of open bills is taken once and kept in the page, so a rebuilt offer can show it straight
 * away.
 */
#include "screens/aggiornamenti/aggiornamento_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "screens/aggiornamenti/pezzi_aggiornamento.h"
#include "screens/aggiornamenti/testi_aggiornamento.h"
#include "ui/asincrono.h"
#include "ui/barra_progresso.h"
#include "ui/barra_titolo.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/osservazione.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"

namespace tavolex::ui {

using aggiornamento::Info;

namespace {

constexpr int kLarghezzaMassima = 520;
constexpr int kAltezzaTasto = 48;
constexpr int kSopraTasti = spazio::largo;

// Used by the two views that come after the copy phase: the download proper and the ready state.
const QString kCopiaSalvata = QStringLiteral("✓ Copia dei dati salvata");

}  // namespace

// The frame is built once and only the content of _scatola changes later. The navigator is kept by
// reference, so it has to outlive the page. The closing _segui() fills the box at once, since the
// signal connected just before it tells only of later changes.
AggiornamentoScreen::AggiornamentoScreen(ServiziAggiornamento servizi, Navigatore& navigatore,
                                         bool obbligatorio, QWidget* parent)
    : QWidget(parent),
      _servizi(std::move(servizi)),
      _navigatore(navigatore),
      _obbligatorio(obbligatorio) {
    setObjectName(obbligatorio ? QStringLiteral("aggiornamento_obbligatorio")
                               : QStringLiteral("aggiornamento"));
    auto* pagina = new QVBoxLayout(this);
    pagina->setContentsMargins(0, 0, 0, 0);
    pagina->setSpacing(0);
    // The mandatory page has no way out: no bar, and so no Escape either.
    if (!_obbligatorio) {
        pagina->addWidget(new BarraTitolo(
            QStringLiteral("Aggiornamento"), [this] { chiudiPagina(_navigatore, this); }, this,
            Testo::titoloScheda));
    }

    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("area_aggiornamento"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scorrimentoTouch(area);
    auto* tela = new QWidget;
    auto* verticale = new QVBoxLayout(tela);
    verticale->setContentsMargins(margini::scheda);
    verticale->addStretch(1);
    auto* centro = new QHBoxLayout;
    centro->addStretch(1);
    auto* scatola = new Sfondo([](QPainter& p, const QRect& r) {
        // The half-pixel inset keeps the outline within the box: one 100 px wide is drawn from 0.5
        // to 99.5.
        disegnaRiquadro(p, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 18, colori::bianco(),
                        QColor::fromRgba(C.linea));
    });
    scatola->setObjectName(QStringLiteral("scatola_aggiornamento"));
    scatola->setMaximumWidth(kLarghezzaMassima);
    _scatola = new QVBoxLayout(scatola);
    _scatola->setContentsMargins(margini::foglio);
    _scatola->setSpacing(0);
    // Against the two side stretches of 1, a stretch of 1000 gives the box nearly the whole row
    // until it meets its maximum width; past that the sides share the rest and keep it centred. In
    // a row of 400 px it gets about 399; in one of 1000 px it stops at 520, with 240 on each side.
    centro->addWidget(scatola, 1000);
    centro->addStretch(1);
    verticale->addLayout(centro);
    verticale->addStretch(1);
    area->setWidget(tela);
    // Has to follow setWidget, which turns the canvas's background filling on. With the canvas or
    // the viewport filled, the page colour painted by paintEvent would be hidden around the box.
    tela->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    pagina->addWidget(area, 1);

    connect(&_servizi.aggiornamenti, &Aggiornamenti::cambiato, this, &AggiornamentoScreen::_segui);
    _segui();
}

void AggiornamentoScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor::fromRgba(C.fondo));
}

// The order of the tests matters. With no version online the answer is Vista::ultima whatever the
// phase, so the views chosen further down can count on chiave.online holding a value. A phase not
// tested here keeps the starting Vista::offerta.
void AggiornamentoScreen::_segui() {
    const Aggiornamenti& a = _servizi.aggiornamenti;
    Chiave chiave{Vista::offerta, a.fase(), a.online(), a.errore()};
    if (!chiave.online) {
        chiave.vista = Vista::ultima;
    } else if (chiave.fase == FaseAggiornamento::copia ||
               chiave.fase == FaseAggiornamento::scarica) {
        // Two phases share this view, yet they still differ in the key: passing from copia to
        // scarica rebuilds the box, which is how the title changes and the amount line appears.
        chiave.vista = Vista::scarica;
    } else if (chiave.fase == FaseAggiornamento::pronta) {
        chiave.vista = Vista::pronta;
    } else if (chiave.fase == FaseAggiornamento::errore) {
        chiave.vista = Vista::errore;
    }
    // _chiave is empty until the first build, so the call from the constructor never matches and
    // goes on to build.
    if (chiave == _chiave) {
        // A chunk: only the bar and the amount move.
        _mostraProgresso();
        return;
    }
    _costruisci(chiave);
}

void AggiornamentoScreen::_costruisci(const Chiave& chiave) {
    _chiave = chiave;
    _vista = chiave.vista;
    ++_costruzioni;
    // Cleared before the new view is made, because the old one lives on until its deferred
    // deletion: a pointer left over would let _mostraProgresso or _mostraConti write into a view
    // already dismissed. The builders below set again the ones they use.
    _barra = nullptr;
    _ricevuti = nullptr;
    _avvisoConti = nullptr;
    if (_contenuto) {
        // Never deleted at once: the tap that led here may still be on its way.
        _contenuto->hide();
        _scatola->removeWidget(_contenuto);
        _contenuto->deleteLater();
    }
    switch (chiave.vista) {
        case Vista::ultima: {
            auto* testo = etichetta(QStringLiteral("Hai già l'ultima versione."), Testo::evidenza);
            aCapo(testo);
            _contenuto = testo;
            break;
        }
        case Vista::offerta:
            _contenuto = _offerta(*chiave.online);
            break;
        case Vista::scarica:
            _contenuto = _scarica(*chiave.online, chiave.fase);
            break;
        case Vista::pronta:
            _contenuto = _pronta();
            break;
        case Vista::errore:
            _contenuto = _errore(chiave.errore);
            break;
    }
    _scatola->addWidget(_contenuto);
    // Fills the new bar and amount line from the service's present numbers; otherwise they would
    // stay blank until the next signal.
    _mostraProgresso();
}

QWidget* AggiornamentoScreen::_titolo(const QString& testo) {
    auto* l = etichettaTitolo(testo, Testo::titoloTelefono);
    aCapo(l);
    return l;
}

// The button for not going on now, shared by the offer, ready and failure views. The mandatory
// page cannot be put off, so there it leads to the daily closing instead of leaving the page.
QWidget* AggiornamentoScreen::_tastoDopo() {
    if (_obbligatorio) {
        return new BottoneBordo(
            QStringLiteral("Chiusura giornaliera"), [this] { _chiusura(); }, kAltezzaTasto);
    }
    return new BottoneBordo(
        QStringLiteral("Più tardi"), [this] { chiudiPagina(_navigatore, this); }, kAltezzaTasto);
}

QWidget* AggiornamentoScreen::_offerta(const VersioneOnline& online) {
    auto* vista = new QWidget;
    vista->setObjectName(QStringLiteral("vista_offerta"));
    auto* c = new QVBoxLayout(vista);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(spazio::normale);
    if (_obbligatorio) {
        c->addWidget(_titolo(QStringLiteral("Serve l'aggiornamento")));
        c->addWidget(aggiornamento::rigaGrigia(
            QStringLiteral("Questa versione ha un problema che va corretto: per continuare "
                           "aggiorna alla ") +
            online.versione + QLatin1Char('.')));
    } else {
        c->addWidget(_titolo(QStringLiteral("TAVOLEX Zelto ") + online.versione));
        c->addWidget(aggiornamento::rigaGrigia(
            aggiornamento::fatti(_servizi.aggiornamenti.versione(), online)));
    }
    // The layout already puts spazio::normale between two widgets, so only the difference is added
    // and the gap comes to spazio::medio in all. The spacing before the buttons is worked out the
    // same way and totals kSopraTasti.
    c->addSpacing(spazio::medio - spazio::normale);
    c->addWidget(aggiornamento::novita(online.novita));
    _avvisoConti = new Info(QString(), Info::Aspetto::avviso);
    _avvisoConti->setObjectName(QStringLiteral("avviso_conti"));
    c->addWidget(_avvisoConti);
    c->addWidget(new Info(QStringLiteral("Prima di installare salvo una copia dei dati.")));
    c->addSpacing(kSopraTasti - spazio::normale);
    c->addWidget(aggiornamento::tasti({_tastoDopo(), new BottonePieno(
                                                         QStringLiteral("Aggiorna"), std::nullopt,
                                                         [this] { _aggiorna(); }, kAltezzaTasto)}));
    // First shows what is already known, which on a rebuilt offer may be the finished count, then
    // asks for the count if nobody has yet. When the lists arrive, the count calls _mostraConti by
    // itself.
    _mostraConti();
    _contaConti();
    return vista;
}

// Serves both working phases. During copia the bar has no value, there is no amount line and
// "Annulla" is disabled; during scarica all three come to life. The mandatory page leaves out
// "Continua a lavorare", as there is nothing to go back to.
QWidget* AggiornamentoScreen::_scarica(const VersioneOnline& online, FaseAggiornamento fase) {
    const bool scarica = fase == FaseAggiornamento::scarica;
    auto* vista = new QWidget;
    vista->setObjectName(QStringLiteral("vista_scarica"));
    auto* c = new QVBoxLayout(vista);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(spazio::normale);
    c->addWidget(_titolo(scarica ? QStringLiteral("Scarico la versione ") + online.versione
                                 : QStringLiteral("Salvo una copia dei dati")));
    c->addWidget(aggiornamento::rigaGrigia(
        QStringLiteral("Puoi continuare a lavorare: ti avviso quando è pronta.")));
    if (scarica) c->addWidget(new Info(kCopiaSalvata));
    _barra = new BarraProgresso(10);
    c->addWidget(_barra);
    if (scarica) {
        _ricevuti = aggiornamento::rigaGrigia({});
        _ricevuti->setObjectName(QStringLiteral("ricevuti"));
        c->addWidget(_ricevuti);
    }
    QList<QWidget*> bottoni;
    if (!_obbligatorio) {
        bottoni << new BottoneBordo(
            QStringLiteral("Continua a lavorare"), [this] { chiudiPagina(_navigatore, this); },
            kAltezzaTasto);
    }
    Aggiornamenti* servizio = &_servizi.aggiornamenti;
    auto* annulla = new BottoneBordo(
        QStringLiteral("Annulla"), [servizio] { servizio->annulla(); }, kAltezzaTasto);
    annulla->setEnabled(scarica);
    bottoni << annulla;
    c->addSpacing(kSopraTasti - spazio::normale);
    c->addWidget(aggiornamento::tasti(bottoni));
    return vista;
}

// The statements about the file, its fingerprint and the copy are not tested here: they rest on
// the service being in the pronta phase, so they must be revised if that phase ever comes to mean
// something else.
QWidget* AggiornamentoScreen::_pronta() {
    auto* vista = new QWidget;
    vista->setObjectName(QStringLiteral("vista_pronta"));
    auto* c = new QVBoxLayout(vista);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(spazio::normale);
    c->addWidget(_titolo(QStringLiteral("Pronta da installare")));
    c->addSpacing(spazio::stretto - spazio::normale);
    c->addWidget(aggiornamento::rigaGrigia(QStringLiteral("File controllato: arriva da ") +
                                           _servizi.aggiornamenti.sito() +
                                           QStringLiteral(" ed è integro.")));
    c->addWidget(new Info(kCopiaSalvata));
    c->addWidget(new Info(QStringLiteral("✓ Impronta del file corretta")));
    c->addWidget(aggiornamento::rigaGrigia(
        QStringLiteral("L'app si chiude, si aggiorna e si riapre da sola.")));
    c->addSpacing(kSopraTasti - spazio::normale);
    c->addWidget(aggiornamento::tasti(
        {_tastoDopo(),
         new BottonePieno(
             QStringLiteral("Installa adesso"), std::nullopt,
             [this] { dopo(this, _servizi.aggiornamenti.installa(), [] {}); }, kAltezzaTasto)}));
    return vista;
}

// Without a message from the service a general one is shown. "Riprova" takes the same road as
// "Aggiorna", so the permission is asked for again.
QWidget* AggiornamentoScreen::_errore(const std::optional<QString>& errore) {
    auto* vista = new QWidget;
    vista->setObjectName(QStringLiteral("vista_errore"));
    auto* c = new QVBoxLayout(vista);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(spazio::normale);
    c->addWidget(_titolo(QStringLiteral("Aggiornamento non riuscito")));
    c->addSpacing(spazio::medio - spazio::normale);
    c->addWidget(new Info(errore.value_or(QStringLiteral("Qualcosa non è andato: riprova.")),
                          Info::Aspetto::errore));
    c->addWidget(aggiornamento::rigaGrigia(
        QStringLiteral("Non è cambiato nulla: TAVOLEX Zelto resta alla versione ") +
        _servizi.aggiornamenti.versione() + QLatin1Char('.')));
    c->addSpacing(kSopraTasti - spazio::normale);
    c->addWidget(aggiornamento::tasti({_tastoDopo(), new BottonePieno(
                                                         QStringLiteral("Riprova"), std::nullopt,
                                                         [this] { _aggiorna(); }, kAltezzaTasto)}));
    return vista;
}

// Runs at every signal that leaves the key unchanged and after every build. Views without a bar or
// an amount line have left the pointers null, so nothing happens there. Outside scarica the bar is
// given no value rather than 0.
void AggiornamentoScreen::_mostraProgresso() {
    const Aggiornamenti& a = _servizi.aggiornamenti;
    const bool scarica = a.fase() == FaseAggiornamento::scarica;
    if (_barra) _barra->setValore(scarica ? std::optional<double>(a.progresso()) : std::nullopt);
    if (_ricevuti) {
        const std::optional<VersioneOnline> online = a.online();
        const QString testo = aggiornamento::ricevuti(a.ricevuti(), online ? online->byte : 0);
        if (_ricevuti->text() != testo) _ricevuti->setText(testo);
    }
}

void AggiornamentoScreen::_contaConti() {
    // Counted once per page, at the first offer, from the first value of each
    // list; later changes are not followed.
    if (_contiChiesti) return;
    // Set before the lists are asked for, so an offer rebuilt while they are on their way does not
    // start a second pair of observers.
    _contiChiesti = true;
    // Both observers are children of the page, so they go with it if it closes before the lists
    // arrive.
    auto* tavoli = new Osservazione<QList<TavoloStato>>(this);
    auto* banco = new Osservazione<QList<ContoBanco>>(this);
    _servizi.repo.tavoliAperti(tavoli, tavoli->suValore(), tavoli->suErrore());
    _servizi.repo.contiBancoAperti(banco, banco->suValore(), banco->suErrore());
    // Runs when either list arrives and goes on only once both are ready: 3 open tables and 2
    // counter bills give 5. The test on _contiAperti stops a further arrival from counting again,
    // since deleteLater leaves the observers alive until control is back in the event loop.
    auto conta = [this, tavoli, banco] {
        if (_contiAperti || !tavoli->pronta() || !banco->pronta()) return;
        _contiAperti = static_cast<int>(tavoli->valore()->size() + banco->valore()->size());
        _mostraConti();
        // Nothing more to follow.
        tavoli->deleteLater();
        banco->deleteLater();
    };
    connect(tavoli, &OsservazioneBase::arrivata, this, conta);
    connect(banco, &OsservazioneBase::arrivata, this, conta);
}

// The count may arrive when the offer has already given way to another view: the pointer is then
// null and the number waits in _contiAperti for the next offer. A count not yet made is treated as
// 0, and an empty text hides the notice.
void AggiornamentoScreen::_mostraConti() {
    if (!_avvisoConti) return;
    const QString testo = aggiornamento::contiAperti(_contiAperti.value_or(0));
    _avvisoConti->setTesto(testo);
    _avvisoConti->setVisible(!testo.isEmpty());
}

// Permission comes first, and a refusal leaves everything as it was. The result of the download is
// not used here: progress, success and failure reach the page as phases of the service.
void AggiornamentoScreen::_aggiorna() {
    dopo(this, _servizi.permesso(Permesso::gestione, _navigatore), [this](bool concesso) {
        if (!concesso) return;
        // The download is the service's: it goes on when the page is left.
        dopo(this, _servizi.aggiornamenti.scarica(), [] {});
    });
}

void AggiornamentoScreen::_chiusura() {
    // The permission prompt answers later, when the navigator may be gone, so it is watched and
    // tested again before the push. Where no closing page is supplied, a granted permission leads
    // nowhere.
    QPointer<Navigatore> dove(&_navigatore);
    dopo(this, _servizi.permesso(Permesso::chiusura, _navigatore), [this, dove](bool concesso) {
        if (!concesso || !dove || !_servizi.chiusura) return;
        dove->push(_servizi.chiusura(*dove));
    });
}

// Opens the optional form of the page. The value it closes with is dropped, so the caller learns
// only that the navigator's future has finished.
QFuture<void> apriAggiornamento(Navigatore& navigatore, const ServiziAggiornamento& servizi) {
    return navigatore.push(new AggiornamentoScreen(servizi, navigatore, false))
        .then([](const QVariant&) {});
}

}  // namespace tavolex::ui
