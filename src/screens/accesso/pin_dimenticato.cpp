/*
 * Runs the forgotten-PIN dialog in two phases that share one column, one message line and one row
 * of buttons. The first phase checks the typed reply against the current request code and the key.
 * A right reply starts an asynchronous read of the active managers: a single one gets a new PIN
 * straight away, otherwise the second phase lists them and a tap picks one. The new PIN is stored,
 * shown by mostraPin, and the dialog closes after that. One busy flag keeps the steps from
 * overlapping, and a separate switch controls whether the overlay may be dismissed.
 */
#include "screens/accesso/pin_dimenticato.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "data/operatori_repo.h"
#include "screens/accesso/mostra_pin.h"
#include "screens/accesso/pezzi_accesso.h"
#include "ui/asincrono.h"
#include "ui/colori_kit.h"
#include "ui/icone.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"
#include "ui/tocco.h"

namespace tavolex::ui {

namespace {

// The unlock code, read out over the phone.
constexpr Testo kCifreCodice{40};

const QString kNonValido = QStringLiteral("Codice di sblocco non valido.");
// The text says three times: it must agree with the limit tested in _sblocca.
const QString kTreVolte = QStringLiteral(
    "Codice sbagliato tre volte: il codice richiesta è cambiato, rileggilo all'assistenza.");
const QString kNessuno = QStringLiteral("Non ci sono responsabili attivi.");

// One manager in the second phase: a key icon and the name in bold.
class RigaResponsabile : public QAbstractButton {
public:
    RigaResponsabile(const QString& nome, QWidget* parent) : QAbstractButton(parent) {
        setText(nome);
        setAccessibleName(nome);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(52);
        QFont f = font();
        f.setPixelSize(Testo::evidenza.px);
        f.setBold(true);
        setFont(f);
    }
    // The name starts at 52 and stops 12 before the right edge, so it needs 64 besides its own
    // width; 72 leaves 8 to spare. A narrower row elides the name.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 72, 52}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        disegnaRiquadro(p, rect(), 12, isDown() ? QColor(C.petrolioVelo) : colori::bianco(),
                        QColor(C.linea));
        disegnaIcona(p, QRectF(14, (height() - 24) / 2.0, 24, 24), Icona::key, QColor(C.petrolio));
        p.setPen(QColor(coloreTesto));
        p.setFont(font());
        const QRect testo = rect().adjusted(52, 0, -12, 0);
        p.drawText(testo, Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text(), Qt::ElideRight, testo.width()));
    }
};

}  // namespace

// The request code is drawn through the member _casuale, because the parameter has already been
// moved from. This relies on _casuale being declared before _richiesta in the class.
_PinDimenticato::_PinDimenticato(Navigatore& navigatore, OperatoriRepo& operatori,
                                 ChiaveSblocco chiave, std::shared_ptr<RandomSource> casuale,
                                 QWidget* parent)
    : QWidget(parent),
      _navigatore(navigatore),
      _operatori(operatori),
      _chiave(std::move(chiave)),
      _casuale(std::move(casuale)),
      _richiesta(Sblocco::nuovaRichiesta(*_casuale)) {
    setObjectName(QStringLiteral("pin_dimenticato"));
    setMinimumWidth(260);
    setMaximumWidth(440);
    _colonna = new QVBoxLayout(this);
    _colonna->setContentsMargins(0, 0, 0, 0);
    _colonna->setSpacing(spazio::medio);
    _colonna->addWidget(
        etichettaTitolo(QStringLiteral("PIN dimenticato"), Testo::titoloScheda, this));

    // Everything that belongs only to the first phase sits in this one widget, so a single hide
    // removes it. The message and the buttons stay outside because the second phase uses them too.
    _prima = new QWidget(this);
    auto* prima = new QVBoxLayout(_prima);
    prima->setContentsMargins(0, 0, 0, 0);
    prima->setSpacing(spazio::comodo);
    auto* spiega = etichetta(
        QStringLiteral("Se nessun responsabile ricorda il suo PIN, chiama l'assistenza e leggi "
                       "questo codice:"),
        Testo::corpo, QFont::Normal, _prima);
    spiega->setWordWrap(true);
    prima->addWidget(spiega);
    _codice = etichettaTitolo(Sblocco::leggibile(_richiesta), kCifreCodice, _prima);
    _codice->setObjectName(QStringLiteral("codice_richiesta"));
    _codice->setAlignment(Qt::AlignCenter);
    colora(_codice, [] { return QColor(C.petrolio); });
    prima->addWidget(_codice);
    prima->addWidget(
        etichetta(QStringLiteral("Codice di sblocco"), Testo::secondario, QFont::DemiBold, _prima));
    _risposta = new QLineEdit(_prima);
    _risposta->setObjectName(QStringLiteral("codice_sblocco"));
    _risposta->setAccessibleName(QStringLiteral("Codice di sblocco"));
    // No validator: the support may dictate the reply with blanks or dashes.
    _risposta->setInputMethodHints(Qt::ImhDigitsOnly);
    _risposta->setMinimumHeight(kBersaglioMinimo);
    QFont grande = _risposta->font();
    grande.setPixelSize(Testo::titoloSezione.px);
    _risposta->setFont(grande);
    connect(_risposta, &QLineEdit::returnPressed, this, &_PinDimenticato::_sblocca);
    prima->addWidget(_risposta);
    auto* nota = etichetta(QStringLiteral("Gli operatori che non sono responsabili chiedono il "
                                          "PIN nuovo al responsabile."),
                           Testo::didascalia, QFont::Normal, _prima);
    nota->setWordWrap(true);
    colora(nota, [] { return QColor(coloreTestoSecondario); });
    prima->addWidget(nota);
    _colonna->addWidget(_prima);

    _messaggio = etichetta({}, Testo::secondario, QFont::Bold, this);
    _messaggio->setObjectName(QStringLiteral("messaggio"));
    _messaggio->setWordWrap(true);
    colora(_messaggio, [] { return colori::errore(); });
    // Hidden while empty, so the layout keeps no room for it.
    _messaggio->hide();
    _colonna->addWidget(_messaggio);

    auto* azioni = new QHBoxLayout;
    azioni->setSpacing(spazio::normale);
    azioni->addStretch(1);
    auto* annulla =
        new PulsanteAccento(QStringLiteral("Annulla"), PulsanteAccento::Tipo::testo, this);
    connect(annulla, &QAbstractButton::clicked, this, [this] { Sovrapposizione::chiudiDi(this); });
    _sbloccaPulsante =
        new PulsanteAccento(QStringLiteral("Sblocca"), PulsanteAccento::Tipo::pieno, this);
    connect(_sbloccaPulsante, &QAbstractButton::clicked, this, &_PinDimenticato::_sblocca);
    azioni->addWidget(annulla);
    azioni->addWidget(_sbloccaPulsante);
    // The buttons that _occupato switches off together; the second phase adds its rows to this
    // list.
    _azioni = {annulla, _sbloccaPulsante};
    _colonna->addSpacing(spazio::stretto);
    _colonna->addLayout(azioni);
}

// The dialog's closing value is dropped: callers learn only that it has gone, not whether a PIN
// was given.
QFuture<void> _PinDimenticato::apri(Navigatore& navigatore, OperatoriRepo& operatori,
                                    ChiaveSblocco chiave, std::shared_ptr<RandomSource> casuale) {
    auto* contenuto =
        new _PinDimenticato(navigatore, operatori, std::move(chiave), std::move(casuale));
    return navigatore.apri(new Dialogo(contenuto)).then([](const QVariant&) {});
}

QSize _PinDimenticato::sizeHint() const {
    return {440, QWidget::sizeHint().height()};
}

void _PinDimenticato::_sblocca() {
    // Enter in the field arrives here as well as the button. _sbloccati is tested for being set,
    // not for having entries, so an empty list of managers also stops a second run.
    if (_inCorso || _sbloccati) return;
    if (!Sblocco::verifica(_richiesta, _risposta->text(), _chiave)) {
        _risposta->clear();
        // Wrong replies one and two leave the request as it is; the third resets the count to 0
        // and changes the request, so errori() reads 1, 2, 0.
        ++_errori;
        if (_errori < 3) {
            _mostraMessaggio(kNonValido);
            return;
        }
        // Replies depend on the request: the old reply stops working here.
        _errori = 0;
        _richiesta = Sblocco::nuovaRichiesta(*_casuale);
        _codice->setText(Sblocco::leggibile(_richiesta));
        _mostraMessaggio(kTreVolte);
        return;
    }
    // Set before the managers are read, and taken back if that read fails.
    _accettata = true;
    _chiudibile(false);
    _occupato(true);
    _mostraMessaggio(std::nullopt);
    dopo(
        this, _operatori.responsabili(),
        [this](const QList<Operatore>& attivi) {
            // Must come before _nuovoPin, which returns at once while a step is running.
            _occupato(false);
            QList<Responsabile> responsabili;
            for (const Operatore& o : attivi) responsabili.append({o.id, o.nome});
            // With one manager there is nothing to choose. _sbloccati stays unset, so if the new
            // PIN is refused the first phase is still on screen and the reply can be sent again.
            if (responsabili.size() == 1) {
                _nuovoPin(responsabili.first(), true);
                return;
            }
            // Stored before _secondaFase, which dereferences it without a check.
            _sbloccati = responsabili;
            // With nobody to give a PIN to, nothing can be lost by closing.
            if (responsabili.isEmpty()) _chiudibile(true);
            _mostraMessaggio(responsabili.isEmpty() ? std::optional<QString>(kNessuno)
                                                    : std::nullopt);
            _secondaFase();
        },
        [this](const Errore& e) {
            // Back to the state before the reply: the request and the typed text were not touched,
            // so the same reply can be sent again.
            _occupato(false);
            _accettata = false;
            _chiudibile(true);
            mostraErrore(this, e);
        });
}

// Runs at most once, since _sblocca refuses to go on after _sbloccati is set; the rows are
// therefore never built twice.
void _PinDimenticato::_secondaFase() {
    _prima->hide();
    _sbloccaPulsante->hide();
    _seconda = new QWidget(this);
    auto* seconda = new QVBoxLayout(_seconda);
    seconda->setContentsMargins(0, 0, 0, 0);
    seconda->setSpacing(spazio::normale);
    auto* domanda = etichetta(QStringLiteral("Sbloccato. A quale responsabile do un PIN nuovo?"),
                              Testo::corpo, QFont::Normal, _seconda);
    domanda->setWordWrap(true);
    seconda->addWidget(domanda);
    for (const Responsabile& responsabile : *_sbloccati) {
        auto* riga = new RigaResponsabile(responsabile.nome, _seconda);
        // The manager is captured by value, because the click comes long after the loop has ended.
        connect(riga, &QAbstractButton::clicked, this,
                [this, responsabile] { _nuovoPin(responsabile, false); });
        seconda->addWidget(riga);
        _azioni.append(riga);
    }
    // The hidden first phase keeps its place in the column: the title is at 0 and _prima at 1, so
    // the rows go in at 2, above the message line.
    _colonna->insertWidget(_colonna->indexOf(_prima) + 1, _seconda);
}

// Stores a new PIN for the manager and shows it. After a success the busy state is not lifted, so
// no second PIN can be asked for from here while the first is on screen.
void _PinDimenticato::_nuovoPin(const Responsabile& responsabile, bool proprio) {
    if (_inCorso) return;
    _occupato(true);
    _chiudibile(false);
    dopo(
        this, _operatori.nuovoPin(responsabile.id),
        [this, nome = responsabile.nome, proprio](const QString& pin) {
            // Closing waits for mostraPin to finish, so this dialog stays underneath while the PIN
            // is being read.
            dopo(this, mostraPin(_navigatore, nome, pin, proprio),
                 [this] { Sovrapposizione::chiudiDi(this); });
        },
        [this](const Errore& e) {
            // A refused new PIN is not this dialog's to show: it stays open,
            // nothing was stored, and "Annulla" still closes it.
            registraErrore(QStringLiteral("PIN nuovo del responsabile"), e);
            _occupato(false);
        });
}

// No value both empties and hides the line; _sblocca uses this to remove an earlier refusal once
// the reply is right.
void _PinDimenticato::_mostraMessaggio(const std::optional<QString>& messaggio) {
    _messaggio->setText(messaggio.value_or(QString()));
    _messaggio->setVisible(messaggio.has_value());
}

void _PinDimenticato::_occupato(bool occupato) {
    // The flag backs up the disabled widgets: _sblocca and _nuovoPin test it themselves, whatever
    // called them.
    _inCorso = occupato;
    senzaSaltoDelFuoco([&] {
        for (QAbstractButton* b : _azioni) b->setEnabled(!occupato);
        _risposta->setEnabled(!occupato);
    });
}

void _PinDimenticato::_chiudibile(bool chiudibile) {
    // Does nothing when the widget is not inside an overlay.
    if (auto* s = Sovrapposizione::di(this)) s->setChiudibile(chiudibile);
}

}  // namespace tavolex::ui
