/*
 * Shows the sign-in page and leads it through four steps: creating the first responsible operator,
 * showing the new PIN, choosing a name and typing a PIN. Steps change through _vaiA, which sets
 * _passo and has _costruisciPasso replace the card's body. _scelto, _ripresa and _unico are read
 * while the PIN body is built, so they must be set before that call. At the start _concludiScelta
 * waits for both the operators' list and the operator left by a lock, then may skip the names. A
 * one-second timer and the resizes refresh the current step without changing it.
 */
#include "screens/accesso/accesso_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "screens/accesso/mostra_pin.h"
#include "screens/accesso/pannello_accesso.h"
#include "screens/accesso/pezzi_accesso.h"
#include "screens/accesso/pin_dimenticato.h"
#include "screens/accesso/tastierino_pin.h"
#include "screens/aggiornamenti/striscia_aggiornamento.h"
#include "ui/asincrono.h"
#include "ui/colori_kit.h"
#include "ui/gesto_indietro.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/theme.h"
#include "ui/tocco.h"

namespace tavolex::ui {

namespace {

// The new PIN, in digits to be read from a step away.
constexpr Testo kCifrePinNuovo{44};

QString ruolo(const Operatore& operatore) {
    return operatore.responsabile == 1 ? QStringLiteral("Responsabile")
                                       : QStringLiteral("Operatore");
}

// One operator of the name grid: initials, name and role; 1.2 times as wide
// as high.
class TesseraOperatore : public QAbstractButton {
public:
    // The name is stored as the button's text, which paintEvent reads back for both the initials
    // and the name line; the role has no place in QAbstractButton and is kept apart.
    TesseraOperatore(const Operatore& operatore, QWidget* parent)
        : QAbstractButton(parent), _ruolo(ruolo(operatore)) {
        setText(operatore.nome);
        setAccessibleName(operatore.nome);
        setAccessibleDescription(_ruolo);
        setCursor(Qt::PointingHandCursor);
        QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Qt layouts ask for heightForWidth only when the size policy carries this flag, so
        // without it the tiles would lose their proportions as the columns widen.
        politica.setHeightForWidth(true);
        setSizePolicy(politica);
        setMinimumWidth(96);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int larghezza) const override {
        // The hinted width of 156 gives 156 / 1.2 = 130, the height in sizeHint: the two must
        // change together.
        return static_cast<int>(std::lround(larghezza / 1.2));
    }
    QSize sizeHint() const override { return {156, 130}; }

protected:
    // QAbstractButton draws nothing by itself, so the pressed state shows only through the fill
    // chosen here.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        disegnaRiquadro(p, rect(), 16, isDown() ? QColor(C.petrolioVelo) : colori::bianco(),
                        QColor(C.linea));
        // Centres a block of 94 pixels: 44 for the initials, 10 of gap, 22 for the name and 18 for
        // the role. In a tile 130 high the block starts at 18, the name at 72 and the role at 90 +
        // 4 = 94. The offsets 54 and 76 used below are sums of these heights and must follow any
        // change to them.
        const double alto = (height() - (44 + 10 + 22 + 18)) / 2.0;
        disegnaIniziali(p, QPointF(width() / 2.0, alto + 22), AccessoScreen::_iniziali(text()));
        QFont f = font();
        f.setPixelSize(Testo::evidenza.px);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(coloreTesto));
        const QRectF nome(8, alto + 54, width() - 16, 22);
        p.drawText(nome, Qt::AlignCenter,
                   QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(nome.width())));
        f.setPixelSize(Testo::didascalia.px);
        f.setBold(false);
        p.setFont(f);
        p.setPen(QColor(coloreTestoSecondario));
        p.drawText(QRectF(8, alto + 76, width() - 16, 18), Qt::AlignCenter, _ruolo);
    }

private:
    QString _ruolo;
};

}  // namespace

// Builds the fixed frame once: the venue panel on the left, and on the right the header above a
// scrolling column with the update strip and the card. Only the card's content changes afterwards.
// The first step is read from _servizi, the member, because the parameter has already been moved
// from.
AccessoScreen::AccessoScreen(ServiziAccesso servizi, QWidget* parent)
    : QWidget(parent),
      _servizi(std::move(servizi)),
      _passo(_servizi.sessione.ciSono() ? _Passo::nomi : _Passo::primo),
      _locale(new PannelloAccesso(_servizi.repo, _servizi.conto, this)) {
    setObjectName(QStringLiteral("accesso"));

    auto* riga = new QHBoxLayout(this);
    riga->setContentsMargins(0, 0, 0, 0);
    riga->setSpacing(0);
    riga->addWidget(_locale->pannello());

    auto* destra = new QWidget(this);
    auto* colonnaDestra = new QVBoxLayout(destra);
    colonnaDestra->setContentsMargins(0, 0, 0, 0);
    colonnaDestra->setSpacing(0);
    colonnaDestra->addWidget(_locale->intestazione());

    _scorrimento = new QScrollArea(destra);
    _scorrimento->setFrameShape(QFrame::NoFrame);
    _scorrimento->setWidgetResizable(true);
    _scorrimento->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scorrimento->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scorrimentoTouch(_scorrimento);
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it with everything inside.
    auto* interno = new QWidget;
    auto* verticale = new QVBoxLayout(interno);
    verticale->setContentsMargins(spazio::largo, spazio::ampio, spazio::largo, spazio::ampio);
    verticale->addStretch(1);
    auto* centro = new QHBoxLayout;
    centro->addStretch(1);
    auto* colonna = new QWidget(interno);
    colonna->setMaximumWidth(520);
    auto* strati = new QVBoxLayout(colonna);
    strati->setContentsMargins(0, 0, 0, 0);
    strati->setSpacing(spazio::medio);
    _striscia = new StrisciaAggiornamento(_servizi.aggiornamento, _servizi.navigatore, colonna);
    strati->addWidget(_striscia);
    // A white card with a thin border in the wide layout only.
    _carta = new Sfondo(
        [this](QPainter& p, const QRect& r) {
            // _compatto is read at each painting, not captured, so a change of layout needs only
            // an update of the card to add or drop the border.
            if (!_compatto) disegnaRiquadro(p, r, 20, colori::bianco(), QColor(C.linea));
        },
        colonna);
    _layoutCarta = new QVBoxLayout(_carta);
    // Provisional margins: the first _aggiornaLayout replaces them with 4 or 28.
    _layoutCarta->setContentsMargins(margini::uguali(spazio::stretto));
    strati->addWidget(_carta);
    // The weight of 100 against 1 and 1 gives the column nearly the whole width until it reaches
    // its limit of 520; beyond that the two stretches share the rest and keep it centred.
    centro->addWidget(colonna, 100);
    centro->addStretch(1);
    verticale->addLayout(centro);
    verticale->addStretch(1);
    _scorrimento->setWidget(interno);
    // setWidget turns the fill on: the page's own background shows through.
    interno->setAutoFillBackground(false);
    _scorrimento->viewport()->setAutoFillBackground(false);
    colonnaDestra->addWidget(_scorrimento, 1);
    riga->addWidget(destra, 1);

    // The list is observed rather than read once, so each arrival redraws the names. The pending
    // choice is concluded first: if it moves to the PIN, the step check finds another step and the
    // grid is left alone.
    _operatori = new Osservazione<QList<Operatore>>(this);
    _servizi.operatori.tutti(_operatori, _operatori->suValore(), _operatori->suErrore());
    connect(_operatori, &OsservazioneBase::arrivata, this, [this] {
        _concludiScelta();
        if (_passo == _Passo::nomi) _riempiGriglia();
    });
    // Back on a PIN pad goes back to the names, as "Non sei tu?" does.
    new GestoIndietro(this, [this] {
        // With a single active operator there is no other name to go back to, so the gesture does
        // nothing, just as the "Non sei tu?" button is left out.
        if (_passo == _Passo::pin && !_unico) _nonSeiTu();
    });
    _orologio.setInterval(1000);
    connect(&_orologio, &QTimer::timeout, this, &AccessoScreen::tic);
    _orologio.start();

    // Without operators there is nobody to resume or to pick, and the page stays on the welcome
    // step until the responsible is saved.
    if (_servizi.sessione.ciSono()) _scegliPasso();
    _costruisciPasso();
    _aggiornaLayout();
    // Called once by hand, so the clock is right at once and not after the timer's first second.
    tic();
}

AccessoScreen::~AccessoScreen() {
    _orologio.stop();
}

int AccessoScreen::contiAperti() const {
    return _locale->contiAperti();
}

QString AccessoScreen::_quandoChiusura(const std::optional<QString>& chiusura,
                                       const QDateTime& adesso) {
    return PannelloAccesso::quandoChiusura(chiusura, adesso);
}

// Takes the first letter of the first two words, whatever the spaces around them: "anna maria
// rossi" gives "AM", "luca" gives "L", and a blank name gives an empty text.
QString AccessoScreen::_iniziali(const QString& nome) {
    static const QRegularExpression spazi(QStringLiteral("\\s+"));
    const QStringList parole = nome.trimmed().split(spazi, Qt::SkipEmptyParts);
    QString iniziali;
    for (qsizetype i = 0; i < parole.size() && i < 2; ++i) iniziali += parole[i].left(1);
    return iniziali.toUpper();
}

// Runs each second on every step. The pad exists only on the PIN step, hence the check; refreshing
// it makes it ask again for the texts that depend on time.
void AccessoScreen::tic() {
    _locale->tic(_servizi.clock->now());
    if (_tastierino) _tastierino->aggiorna();
}

void AccessoScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _aggiornaLayout();
}

void AccessoScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(C.fondo));
}

// The panel follows every resize at 32% of the width, while the rest is touched only when the page
// crosses kLarghezzaAmpia. Rebuilding the grid at each pixel of a resize would destroy and
// recreate all its tiles.
void AccessoScreen::_aggiornaLayout() {
    const bool compatto = width() < kLarghezzaAmpia;
    const int larghezzaPannello = static_cast<int>(std::lround(width() * 0.32));
    _locale->pannello()->setFixedWidth(larghezzaPannello);
    _locale->adattaMarchio(larghezzaPannello);
    // _layoutFatto forces the first pass through even when the computed value equals the initial
    // _compatto; otherwise the panel, header and margins would stay as the constructor left them.
    const bool cambiato = compatto != _compatto || !_layoutFatto;
    _layoutFatto = true;
    _compatto = compatto;
    if (!cambiato) return;
    _locale->pannello()->setVisible(!compatto);
    _locale->intestazione()->setVisible(compatto);
    const int margine = compatto ? 4 : 28;
    _layoutCarta->setContentsMargins(margine, margine, margine, margine);
    _carta->update();
    // The number of columns depends on _compatto, so the tiles have to be placed again.
    if (_passo == _Passo::nomi) _riempiGriglia();
}

// Gives an empty list both before the first reading and when nobody is active; a caller that must
// tell the two apart checks pronta() first, as _concludiScelta does.
QList<Operatore> AccessoScreen::_attivi() const {
    QList<Operatore> attivi;
    if (!_operatori->valore()) return attivi;
    for (const Operatore& o : *_operatori->valore()) {
        if (o.attivo == 1) attivi.append(o);
    }
    return attivi;
}

// Starts the choice of the first step. _bloccatoLetto has two levels: empty outside means the
// operator is still being read, full outside but empty inside means that there is none to resume.
void AccessoScreen::_scegliPasso() {
    _sceltaInAttesa = true;
    const std::optional<Operatore>& bloccato = _servizi.sessione.bloccato();
    if (!bloccato) {
        _bloccatoLetto = std::optional<Operatore>();
        return;
    }
    // The operator is read again by id instead of using the session's copy, because it may have
    // been renamed or deactivated since the lock.
    dopo(
        this, _servizi.operatori.daId(bloccato->id),
        [this](const std::optional<Operatore>& letto) {
            _bloccatoLetto = letto;
            _concludiScelta();
        },
        [this](const Errore& e) {
            // Without the remembered operator the usual rules choose.
            registraErrore(QStringLiteral("operatore bloccato"), e);
            _bloccatoLetto = std::optional<Operatore>();
            _concludiScelta();
        });
}

void AccessoScreen::_concludiScelta() {
    // Called by both readings, in whichever order they end: the earlier one finds the other
    // missing and returns, the later one goes on.
    if (!_sceltaInAttesa || !_bloccatoLetto || !_operatori->pronta()) return;
    // The choice is made once. Later arrivals of the list then refresh the names but cannot push
    // to a PIN someone who is still looking at them.
    _sceltaInAttesa = false;
    const QList<Operatore> attivi = _attivi();
    _unico = attivi.size() == 1;
    // Someone already tapped a name: their choice stands.
    if (_passo != _Passo::nomi) return;
    const std::optional<Operatore>& letto = *_bloccatoLetto;
    // A locked operator comes first if still active, even among many. Failing that, a single
    // active operator goes straight to the PIN, while two or more, or none, stay on the names.
    if (letto && letto->attivo == 1) {
        _scelto = letto;
        _ripresa = true;
    } else if (_unico) {
        _scelto = attivi.first();
    } else {
        return;
    }
    _vaiA(_Passo::pin);
}

void AccessoScreen::_vaiA(_Passo passo) {
    _passo = passo;
    _costruisciPasso();
}

void AccessoScreen::_costruisciPasso() {
    if (_corpo) {
        // It may be the sender of the tap that got here.
        _layoutCarta->removeWidget(_corpo);
        _corpo->hide();
        _corpo->deleteLater();
    }
    // The old pad goes away with the old body, and tic would still reach it through this pointer.
    // It is cleared before the builders run because only _passoPin sets it again.
    _tastierino = nullptr;
    switch (_passo) {
        case _Passo::primo:
            _corpo = _passoPrimo();
            break;
        case _Passo::pinNuovo:
            _corpo = _passoPinNuovo();
            break;
        case _Passo::nomi:
            _corpo = _passoNomi();
            break;
        case _Passo::pin:
            _corpo = _passoPin();
            break;
    }
    _layoutCarta->addWidget(_corpo);
    _corpo->show();
    _daiFuoco();
}

// The two pointers tell which step is shown: the name field belongs to the first step and is
// cleared by the other builders, the pad to the PIN step. On the remaining steps both are null and
// the focus is not moved.
void AccessoScreen::_daiFuoco() {
    if (_campoNome) _campoNome->setFocus();
    if (_tastierino) _tastierino->setFocus();
}

void AccessoScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Deferred: the window takes its own focus decisions while showing.
    QTimer::singleShot(0, this, &AccessoScreen::_daiFuoco);
}

QWidget* AccessoScreen::_passoPrimo() {
    auto* corpo = new QWidget(_carta);
    corpo->setObjectName(QStringLiteral("passo_primo"));
    auto* colonna = new QVBoxLayout(corpo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::comodo);
    auto* benvenuto =
        etichettaTitolo(QStringLiteral("Benvenuto in TAVOLEX Zelto"), Testo::titoloPagina, corpo);
    benvenuto->setWordWrap(true);
    colonna->addWidget(benvenuto);
    auto* spiega = etichetta(
        QStringLiteral("Crea il responsabile: è chi gestisce operatori, listino e impostazioni."),
        Testo::corpo, QFont::Normal, corpo);
    spiega->setWordWrap(true);
    colora(spiega, [] { return QColor(coloreTestoSecondario); });
    colonna->addWidget(spiega);
    colonna->addSpacing(spazio::normale);
    colonna->addWidget(
        etichetta(QStringLiteral("Il tuo nome"), Testo::secondario, QFont::DemiBold, corpo));
    _campoNome = new QLineEdit(corpo);
    _campoNome->setObjectName(QStringLiteral("nome_responsabile"));
    _campoNome->setAccessibleName(QStringLiteral("Il tuo nome"));
    _campoNome->setMaxLength(40);
    _campoNome->setMinimumHeight(48);
    colonna->addWidget(_campoNome);
    _etichettaErrore = etichetta({}, Testo::secondario, QFont::Bold, corpo);
    _etichettaErrore->setObjectName(QStringLiteral("errore_nome"));
    _etichettaErrore->setWordWrap(true);
    colora(_etichettaErrore, [] { return colori::errore(); });
    _etichettaErrore->hide();
    colonna->addWidget(_etichettaErrore);
    colonna->addSpacing(spazio::ridotto);
    _continua =
        new PulsanteAccento(QStringLiteral("Continua"), PulsanteAccento::Tipo::pieno, corpo);
    colonna->addWidget(_continua);

    connect(_campoNome, &QLineEdit::textChanged, this, &AccessoScreen::_aggiornaPrimo);
    // Enter creates whatever the field holds: the repository names what is wrong.
    connect(_campoNome, &QLineEdit::returnPressed, this, &AccessoScreen::_creaResponsabile);
    connect(_continua, &QAbstractButton::clicked, this, &AccessoScreen::_creaResponsabile);
    _aggiornaPrimo();
    return corpo;
}

// Brings button and error line in step with the field, _inCorso and _erroreNome. It is called on
// each keystroke and around a save; _campoNome also vouches for the other two widgets, which live
// in the same body.
void AccessoScreen::_aggiornaPrimo() {
    if (!_campoNome) return;
    _continua->setEnabled(!_campoNome->text().trimmed().isEmpty() && !_inCorso);
    _etichettaErrore->setText(_erroreNome);
    _etichettaErrore->setVisible(!_erroreNome.isEmpty());
}

void AccessoScreen::_creaResponsabile() {
    // Enter does not pass through the disabled button, so _inCorso is what stops a second press
    // from creating a second operator.
    if (_inCorso || !_campoNome) return;
    _inCorso = true;
    _erroreNome.clear();
    // Disabling a widget that has the focus makes Qt pass it to another one, so the change is
    // wrapped.
    senzaSaltoDelFuoco([this] { _aggiornaPrimo(); });
    const QString nome = _campoNome->text();
    dopo(
        this, _servizi.operatori.salva(nome, true),
        [this, nome](const OperatoreSalvato& salvato) {
            _inCorso = false;
            _nuovo = salvato;
            _nomeNuovo = nome;
            // _nuovo and _nomeNuovo are already set here, because the body of the next step reads
            // them as it is built.
            _vaiA(_Passo::pinNuovo);
        },
        [this](const Errore& e) {
            _inCorso = false;
            // Errors worded for the user go under the field, where the name can be corrected; the
            // others are shown by mostraErrore. _inCorso has to be false before _aggiornaPrimo, or
            // "Continua" would stay disabled.
            if (e.perUtente()) {
                _erroreNome = e.testo();
            } else {
                mostraErrore(this, e);
            }
            _aggiornaPrimo();
        });
}

QWidget* AccessoScreen::_passoPinNuovo() {
    _campoNome = nullptr;
    auto* corpo = new QWidget(_carta);
    corpo->setObjectName(QStringLiteral("passo_pin_nuovo"));
    auto* colonna = new QVBoxLayout(corpo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::comodo);
    const QString nome = _nomeNuovo.trimmed();
    // Only the first word is greeted: "Anna Rossi" becomes "Anna". The trim above matters, since a
    // leading space would make the first section empty.
    const QString primaParola = nome.section(QLatin1Char(' '), 0, 0);
    auto* titolo =
        etichettaTitolo(QStringLiteral("Il tuo PIN, ") + primaParola, Testo::titoloPagina, corpo);
    titolo->setWordWrap(true);
    colonna->addWidget(titolo);
    auto* spiega = etichetta(
        QStringLiteral("Ti servirà ogni volta che apri l'app. Segnalo ora: non si vedrà più."),
        Testo::corpo, QFont::Normal, corpo);
    spiega->setWordWrap(true);
    colonna->addWidget(spiega);
    auto* riquadro = new Sfondo(
        [](QPainter& p, const QRect& r) { disegnaRiquadro(p, r, 16, QColor(C.petrolioVelo)); },
        corpo);
    auto* dentro = new QVBoxLayout(riquadro);
    dentro->setContentsMargins(spazio::largo, spazio::ampio, spazio::largo, spazio::ampio);
    // The PIN comes from the result of the save held in _nuovo; with no PIN in it the box is drawn
    // with no digits.
    auto* cifre = etichettaTitolo(pinSpaziato(_nuovo && _nuovo->pin ? *_nuovo->pin : QString()),
                                  kCifrePinNuovo, corpo);
    cifre->setObjectName(QStringLiteral("pin_nuovo"));
    cifre->setAlignment(Qt::AlignCenter);
    colora(cifre, [] { return QColor(C.petrolio); });
    dentro->addWidget(cifre);
    colonna->addWidget(riquadro);
    colonna->addSpacing(spazio::ridotto);
    auto* entra = new PulsanteAccento(QStringLiteral("L'ho segnato, entra"),
                                      PulsanteAccento::Tipo::pieno, corpo);
    connect(entra, &QAbstractButton::clicked, this, [this, entra] {
        if (!_nuovo) return;
        senzaSaltoDelFuoco([entra] { entra->setEnabled(false); });
        // Success needs nothing here, while a failure enables the button again for another try.
        // `entra` is captured as a bare pointer, which holds because no path in this class
        // replaces the body of this step; a new way out of it would have to take care of that.
        dopo(
            this, _servizi.sessione.aggiorna(_nuovo->id), [] {},
            [this, entra](const Errore& e) {
                entra->setEnabled(true);
                mostraErrore(this, e);
            });
    });
    colonna->addWidget(entra);
    return corpo;
}

QWidget* AccessoScreen::_passoNomi() {
    _campoNome = nullptr;
    auto* corpo = new QWidget(_carta);
    corpo->setObjectName(QStringLiteral("passo_nomi"));
    auto* colonna = new QVBoxLayout(corpo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::normale);
    colonna->addWidget(etichettaTitolo(QStringLiteral("Chi sei?"), Testo::titoloPagina, corpo));
    auto* spiega = etichetta(QStringLiteral("Tocca il tuo nome per entrare."), Testo::corpo,
                             QFont::Normal, corpo);
    colora(spiega, [] { return QColor(coloreTestoSecondario); });
    colonna->addWidget(spiega);
    colonna->addSpacing(spazio::normale);
    auto* griglia = new QWidget(corpo);
    griglia->setObjectName(QStringLiteral("griglia_operatori"));
    _griglia = new QGridLayout(griglia);
    _griglia->setContentsMargins(0, 0, 0, 0);
    _griglia->setSpacing(spazio::comodo);
    colonna->addWidget(griglia);
    colonna->addSpacing(spazio::stretto);
    colonna->addWidget(_linkPinDimenticato(corpo), 0, Qt::AlignHCenter);
    // Fills the grid with what has been read so far: before the first arrival it holds only empty
    // places, and the arrival fills it again.
    _riempiGriglia();
    return corpo;
}

int AccessoScreen::colonneGriglia() const {
    return _griglia ? _colonne : 0;
}

void AccessoScreen::_riempiGriglia() {
    if (!_griglia) return;
    // takeAt hands back the layout item but leaves its widget with the parent, so both are
    // disposed of. The widget is hidden first because deleteLater acts only at the next turn of
    // the event loop, and the old tiles would show among the new ones.
    while (QLayoutItem* voce = _griglia->takeAt(0)) {
        if (QWidget* w = voce->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete voce;
    }
    const int colonne = _compatto ? 2 : 3;
    // A grid that had three columns keeps their stretch unless it is reset.
    for (int c = 0; c < _colonne; ++c) _griglia->setColumnStretch(c, 0);
    _colonne = colonne;
    const QList<Operatore> attivi = _attivi();
    QWidget* contenitore = _griglia->parentWidget();
    for (qsizetype i = 0; i < attivi.size(); ++i) {
        auto* tessera = new TesseraOperatore(attivi[i], contenitore);
        // Each tile keeps its own copy of the operator, because `attivi` ends with this call while
        // the click comes later.
        const Operatore operatore = attivi[i];
        connect(tessera, &QAbstractButton::clicked, this, [this, operatore] {
            _scelto = operatore;
            // A name picked by hand is not a return from a lock, so the PIN step must not show the
            // note about the work left open.
            _ripresa = false;
            _vaiA(_Passo::pin);
        });
        // Places run row by row: with three columns, index 4 falls in row 1, column 1, counting
        // from zero.
        _griglia->addWidget(tessera, static_cast<int>(i / colonne), static_cast<int>(i % colonne));
    }
    // Empty places keep the columns equal when a row is not full.
    for (qsizetype i = attivi.size(); i < colonne || i % colonne != 0; ++i) {
        // Four operators in three columns leave places 4 and 5 to fill, three leave none, and an
        // empty list gets a whole first row, so a lone tile never stretches over the full width.
        auto* vuoto = new QWidget(contenitore);
        QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Preferred);
        politica.setRetainSizeWhenHidden(true);
        vuoto->setSizePolicy(politica);
        vuoto->setMinimumWidth(96);
        _griglia->addWidget(vuoto, static_cast<int>(i / colonne), static_cast<int>(i % colonne));
    }
    for (int c = 0; c < colonne; ++c) _griglia->setColumnStretch(c, 1);
}

// Builds the PIN step from the choice already made: the note only after a lock, the way back to
// the names only when there is more than one active operator.
QWidget* AccessoScreen::_passoPin() {
    _campoNome = nullptr;
    auto* corpo = new QWidget(_carta);
    corpo->setObjectName(QStringLiteral("passo_pin"));
    auto* colonna = new QVBoxLayout(corpo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::medio);
    if (_ripresa) {
        auto* nota = notaAvviso(QStringLiteral("App bloccata: il tuo lavoro è rimasto dov'era."),
                                Testo::secondario, QFont::DemiBold, corpo);
        nota->setObjectName(QStringLiteral("nota_ripresa"));
        colonna->addWidget(nota);
    }
    // Falls back to a blank operator, so the body can be built even with no choice made.
    const Operatore scelto = _scelto.value_or(Operatore{});
    auto* chi = new QHBoxLayout;
    chi->setSpacing(spazio::medio);
    chi->addWidget(new AvatarIniziali(_iniziali(scelto.nome), corpo));
    auto* nomi = new QVBoxLayout;
    nomi->setSpacing(0);
    auto* nome = new EtichettaUnaRiga(scelto.nome, corpo);
    nome->setObjectName(QStringLiteral("nome_scelto"));
    QFont f = nome->font();
    f.setPixelSize(Testo::sottotitolo.px);
    f.setBold(true);
    nome->setFont(f);
    colora(nome, [] { return QColor(coloreTesto); });
    nomi->addWidget(nome);
    auto* ruoloScelto = etichetta(ruolo(scelto), Testo::didascalia, QFont::Normal, corpo);
    colora(ruoloScelto, [] { return QColor(coloreTestoSecondario); });
    nomi->addWidget(ruoloScelto);
    chi->addLayout(nomi, 1);
    if (!_unico) {
        auto* nonSeiTu =
            new PulsanteAccento(QStringLiteral("Non sei tu?"), PulsanteAccento::Tipo::testo, corpo);
        connect(nonSeiTu, &QAbstractButton::clicked, this, &AccessoScreen::_nonSeiTu);
        chi->addWidget(nonSeiTu);
    }
    colonna->addLayout(chi);
    _tastierino = _creaTastierino(corpo);
    colonna->addWidget(_tastierino, 0, Qt::AlignHCenter);
    colonna->addWidget(_linkPinDimenticato(corpo), 0, Qt::AlignHCenter);
    return corpo;
}

// Composed at the moment it is asked for, so it carries the session's current count: after two
// failed attempts it reads "2 di" followed by the maximum.
QString AccessoScreen::_errore() const {
    return QStringLiteral("PIN sbagliato: riprova (") +
           QString::number(_servizi.sessione.tentativi()) + QStringLiteral(" di ") +
           QString::number(FermoPin::tentativiMassimi) + QStringLiteral(")");
}

void AccessoScreen::_nonSeiTu() {
    // The session must forget the locked operator too: clearing only _scelto would leave it there,
    // to be proposed again by the next page that starts from the session.
    _servizi.sessione.dimenticaBloccato();
    _scelto.reset();
    _ripresa = false;
    _vaiA(_Passo::nomi);
}

// Shared by the names and PIN steps; each body gets its own link, deleted together with it.
QWidget* AccessoScreen::_linkPinDimenticato(QWidget* parent) {
    auto* link = new PulsanteAccento(QStringLiteral("PIN dimenticato?"),
                                     PulsanteAccento::Tipo::testo, parent);
    connect(link, &QAbstractButton::clicked, this, &AccessoScreen::_apriPinDimenticato);
    return link;
}

void AccessoScreen::_apriPinDimenticato() {
    _PinDimenticato::apri(_servizi.navigatore, _servizi.operatori, _servizi.chiave,
                          _servizi.casuale);
}

}  // namespace tavolex::ui

namespace tavolex::ui {

// The pad receives functions instead of ready texts, so the wait left and the attempts made are
// read from the session whenever it asks and not frozen at the time it was built. It does not
// compare the PIN itself: the check is left to the session.
TastierinoPin* AccessoScreen::_creaTastierino(QWidget* parent) {
    ParametriTastierino parametri;
    parametri.navigatore = &_servizi.navigatore;
    parametri.fermo = [this] { return testoFermo(_servizi.sessione.secondiFermo()); };
    parametri.errore = [this] { return std::optional<QString>(_errore()); };
    // The id is fixed when the pad is built, so a PIN is checked against the operator whose name
    // is shown above it, even if _scelto changes later. With no choice it is 0.
    const qint64 id = _scelto ? _scelto->id : 0;
    parametri.verifica = [this, id](const QString& pin) {
        return _servizi.sessione.entraCome(id, pin);
    };
    auto* pad = new TastierinoPin(std::move(parametri), parent);
    return pad;
}

}  // namespace tavolex::ui
