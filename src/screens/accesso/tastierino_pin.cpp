#include "screens/accesso/tastierino_pin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "ui/asincrono.h"
#include "ui/colori_kit.h"
#include "ui/icone.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/theme.h"
#include "util/conteggio.h"

namespace tavolex::ui {

namespace {

const QString kCancella = QStringLiteral("⌫");
constexpr int kDiametro = 18;
constexpr int kDistanza = 18;

// One key of the pad: white with a thin border and a bold digit, or the
// borderless backspace icon. Never takes the focus, so the pad keeps the keys.
class Tasto : public QAbstractButton {
public:
    Tasto(const QString& testo, QWidget* parent) : QAbstractButton(parent) {
        setText(testo);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(76, 64);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(testo == kCancella ? QStringLiteral("Cancella") : testo);
        QFont f = font();
        f.setPixelSize(Testo::titoloPagina.px);
        f.setBold(true);
        setFont(f);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (text() == kCancella) {
            if (isDown()) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor::fromRgba(C.fondoScuro));
                p.drawRoundedRect(r, 14, 14);
            }
            disegnaIcona(p, r.adjusted(22, 18, -22, -18), Icona::backspace, colori::testo());
            return;
        }
        p.setPen(QPen(QColor::fromRgba(C.linea), 1));
        p.setBrush(isDown() ? QColor::fromRgba(C.fondoScuro) : colori::bianco());
        p.drawRoundedRect(r, 14, 14);
        p.setPen(colori::testo());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The four dots: filled for the digits typed, red while the last check failed.
class Punti : public QWidget {
public:
    explicit Punti(const TastierinoPin* pad, QWidget* parent) : QWidget(parent), _pad(pad) {
        setObjectName(QStringLiteral("punti_pin"));
        setFixedSize(TastierinoPin::cifre * kDiametro + (TastierinoPin::cifre - 1) * kDistanza + 4,
                     kDiametro + 4);
    }

    QRect punto(int i) const { return {2 + i * (kDiametro + kDistanza), 2, kDiametro, kDiametro}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colore = _pad->errato() ? colori::errore() : QColor::fromRgba(C.petrolio);
        for (int i = 0; i < TastierinoPin::cifre; ++i) {
            const bool pieno = i < _pad->pin().size();
            p.setPen(QPen(colore, 2));
            p.setBrush(pieno ? QBrush(colore) : QBrush(Qt::NoBrush));
            p.drawEllipse(QRectF(punto(i)).adjusted(1, 1, -1, -1));
        }
    }

private:
    const TastierinoPin* _pad;
};

}  // namespace

TastierinoPin::TastierinoPin(ParametriTastierino parametri, QWidget* parent)
    : QWidget(parent), _parametri(std::move(parametri)), _navigatore(_parametri.navigatore) {
    setObjectName(QStringLiteral("tastierino_pin"));
    if (_navigatore) {
        connect(_navigatore, &Navigatore::cambiato, this, &TastierinoPin::_suNavigatore);
    }
    setFocusPolicy(Qt::StrongFocus);
    // Its own height whatever room it is given: the keys stay together.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    if (_parametri.titolo) {
        auto* titolo = new QLabel(*_parametri.titolo, this);
        titolo->setObjectName(QStringLiteral("titolo_pin"));
        const StileTitolo stile = ui::titolo(Testo::titoloTelefono);
        titolo->setFont(stile.font);
        titolo->setAlignment(Qt::AlignCenter);
        titolo->setWordWrap(true);
        colonna->addWidget(titolo);
        colonna->addSpacing(spazio::ridotto);
    }
    if (_parametri.sottotitolo) {
        auto* sotto = new QLabel(*_parametri.sottotitolo, this);
        sotto->setObjectName(QStringLiteral("sottotitolo_pin"));
        QFont f = sotto->font();
        f.setPixelSize(Testo::corpo.px);
        f.setWeight(QFont::DemiBold);
        sotto->setFont(f);
        QPalette pal = sotto->palette();
        pal.setColor(QPalette::WindowText, QColor::fromRgba(coloreTestoSecondario));
        sotto->setPalette(pal);
        sotto->setAlignment(Qt::AlignCenter);
        sotto->setWordWrap(true);
        colonna->addWidget(sotto);
    }
    if (_parametri.titolo || _parametri.sottotitolo) colonna->addSpacing(spazio::ampio);

    _punti = new Punti(this, this);
    colonna->addWidget(_punti, 0, Qt::AlignHCenter);
    colonna->addSpacing(spazio::normale);

    _messaggio = new QLabel(this);
    _messaggio->setObjectName(QStringLiteral("messaggio_pin"));
    _messaggio->setFixedHeight(30);
    _messaggio->setAlignment(Qt::AlignCenter);
    QFont f = _messaggio->font();
    f.setBold(true);
    _messaggio->setFont(f);
    QPalette pal = _messaggio->palette();
    pal.setColor(QPalette::WindowText, colori::errore());
    _messaggio->setPalette(pal);
    colonna->addWidget(_messaggio);
    colonna->addSpacing(spazio::normale);

    auto* griglia = new QGridLayout;
    griglia->setHorizontalSpacing(spazio::medio);
    griglia->setVerticalSpacing(spazio::medio);
    const QString tasti[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", {}, "0", kCancella};
    for (int i = 0; i < 12; ++i) {
        if (tasti[i].isEmpty()) continue;  // the blank place has no key
        auto* tasto = new Tasto(tasti[i], this);
        connect(tasto, &QAbstractButton::clicked, this, [this, t = tasti[i]] { premi(t); });
        griglia->addWidget(tasto, i / 3, i % 3);
    }
    auto* riga = new QHBoxLayout;
    riga->addStretch(1);
    riga->addLayout(griglia);
    riga->addStretch(1);
    colonna->addLayout(riga);

    // A countdown in the lock-out text moves, and its end is noticed.
    _rinfresco.setInterval(1000);
    connect(&_rinfresco, &QTimer::timeout, this, &TastierinoPin::aggiorna);
    if (_parametri.fermo) _rinfresco.start();
    aggiorna();
}

QString TastierinoPin::messaggio() const {
    return _messaggio->text();
}

QRect TastierinoPin::punto(int i) const {
    const QRect r = static_cast<const Punti*>(_punti)->punto(i);
    return r.translated(_punti->mapTo(this, QPoint(0, 0)));
}

std::optional<QString> testoFermo(int secondi) {
    if (secondi < 1) return std::nullopt;
    return QStringLiteral("Troppi PIN sbagliati: riprova tra ") +
           conteggio(secondi, QStringLiteral("secondo"), QStringLiteral("secondi"));
}

std::optional<QString> TastierinoPin::_testoFermo() const {
    return _parametri.fermo ? _parametri.fermo() : std::nullopt;
}

void TastierinoPin::aggiorna() {
    const std::optional<QString> fermo = _testoFermo();
    // A lock-out that ended leaves a fresh pad, not the failure that caused it.
    if (!fermo && _eraFermo) _errato = false;
    _eraFermo = fermo.has_value();

    QString testo;
    if (fermo) {
        testo = *fermo;
    } else if (_errato) {
        const std::optional<QString> errore =
            _parametri.errore ? _parametri.errore() : std::nullopt;
        testo = errore ? *errore : QStringLiteral("PIN non valido, riprova");
    }
    if (_messaggio->text() != testo) _messaggio->setText(testo);
    _punti->update();
}

void TastierinoPin::premi(const QString& tasto) {
    if (_inVerifica) return;
    if (_testoFermo()) {
        aggiorna();
        return;
    }
    if (tasto == kCancella) {
        _pin.chop(1);
    } else if (tasto.size() == 1 && tasto[0] >= u'0' && tasto[0] <= u'9') {
        if (_pin.size() >= cifre) return;  // after a success
        _pin += tasto;
        _errato = false;
        if (_pin.size() == cifre) _verifica();
    }
    aggiorna();
}

void TastierinoPin::_verifica() {
    _inVerifica = true;
    QFuture<bool> esito;
    try {
        esito = _parametri.verifica(_pin);
    } catch (...) {
        registraErrore(QStringLiteral("verifica del PIN"), std::current_exception());
        _esito(false);
        return;
    }
    // A check that ends after the pad was closed changes nothing.
    dopo(
        this, esito, [this](bool ok) { _esito(ok); },
        [this](const Errore& errore) {
            // Only a database failure gets here: the pad stays usable.
            registraErrore(QStringLiteral("verifica del PIN"), errore);
            _esito(false);
        });
}

void TastierinoPin::_esito(bool accettato) {
    _inVerifica = false;
    if (!accettato) {
        _errato = true;
        _pin.clear();
    }
    aggiorna();
    if (accettato) Q_EMIT this->accettato();
}

void TastierinoPin::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    qApp->installEventFilter(this);
    setFocus(Qt::OtherFocusReason);
    aggiorna();
}

void TastierinoPin::_suNavigatore() {
    // A dialog opened from the screen took the keys (its field, or the link
    // that opened it): once it is gone the pad has them again. Not while the
    // lock layer covers the pad, nor under another page or dialog.
    if (!_navigatore || !isVisible() || !isEnabled()) return;
    QWidget* cima = _navigatore->inCima();
    if (cima == nullptr || !(cima == this || cima->isAncestorOf(this))) return;
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
}

bool TastierinoPin::_prendi(const QKeyEvent* event) {
    const QString t = event->text();
    const bool cifra = t.size() == 1 && t[0] >= u'0' && t[0] <= u'9';
    if (!cifra && event->key() != Qt::Key_Backspace) return false;
    // A held key is one press; its repeats are not passed on either.
    if (!event->isAutoRepeat()) premi(cifra ? t : kCancella);
    return true;
}

void TastierinoPin::keyPressEvent(QKeyEvent* event) {
    if (_prendi(event)) {
        event->accept();
        return;
    }
    if (event->isAutoRepeat()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Escape, Enter, letters: the dialog or page around the pad decides.
    event->ignore();
}

void TastierinoPin::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    qApp->removeEventFilter(this);
}

bool TastierinoPin::_inCima() const {
    if (!isVisible() || !isEnabled()) return false;
    if (!_navigatore) return true;
    const QWidget* cima = _navigatore->inCima();
    return cima != nullptr && (cima == this || cima->isAncestorOf(this));
}

bool TastierinoPin::eventFilter(QObject* oggetto, QEvent* event) {
    // Keys sent to another widget of the window (or to the window itself,
    // when nothing has the focus): the focus is no condition for the pad.
    if (event->type() != QEvent::KeyPress || oggetto == this || !oggetto->isWidgetType()) {
        return QWidget::eventFilter(oggetto, event);
    }
    const auto* destinatario = static_cast<QWidget*>(oggetto);
    if (destinatario->window() != window() || !_inCima()) return false;
    // A text field of the same layer keeps what is typed into it.
    const QWidget* strato = _navigatore ? _navigatore->inCima() : window();
    if (destinatario->testAttribute(Qt::WA_InputMethodEnabled) &&
        (strato == destinatario || strato->isAncestorOf(destinatario))) {
        return false;
    }
    return _prendi(static_cast<QKeyEvent*>(event));
}

}  // namespace tavolex::ui
