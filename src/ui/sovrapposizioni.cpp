/*
 * Draws a veil with a card on it that holds the caller's content, and turns taps, keys and size
 * changes into closing or refitting that card. posiziona does the fitting: it asks the subclass's
 * geometriaCarta for a rectangle, which is measured through misuraCarta, and that records the
 * width on offer so the content's minimum can be cut to it. A tap outside, a back key and chiudiDi
 * all end in chiudi, which leaves the closing to the navigator.
 */
#include "ui/sovrapposizioni.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/colori_kit.h"
#include "ui/domanda.h"
#include "ui/gesto_indietro.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"

namespace tavolex::ui {

namespace {

// The card: a rounded shape painted in a colour read at each paint.
class Carta : public QWidget {
public:
    Carta(QWidget* parent, int raggio, bool tuttiGliAngoli)
        : QWidget(parent), _raggio(raggio), _tutti(tuttiGliAngoli) {}

    std::function<QColor()> sfondo = &colori::carta;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath forma;
        const QRectF r = rect();
        if (_tutti) {
            forma.addRoundedRect(r, _raggio, _raggio);
        } else {
            // Square bottom corners: the sheet sits on the window's edge.
            forma.addRoundedRect(r.adjusted(0, 0, 0, _raggio), _raggio, _raggio);
            // The rounded shape is made one radius taller than the card and then cut to it: with a
            // height of 300 and a radius of 20 it reaches 320, so the bottom curves fall in the
            // strip cut off.
            forma = forma.intersected([&] {
                QPainterPath taglio;
                taglio.addRect(r);
                return taglio;
            }());
        }
        p.fillPath(forma, sfondo());
    }

private:
    int _raggio;
    bool _tutti;
};

QWidget* primoCampo(QWidget* radice) {
    for (QWidget* w : radice->findChildren<QWidget*>()) {
        // Visibility is asked relative to the root, so a field counts even while the root is not
        // on screen yet. The input method attribute sets text fields apart from buttons.
        if (w->isVisibleTo(radice) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            w->testAttribute(Qt::WA_InputMethodEnabled)) {
            return w;
        }
    }
    return nullptr;
}

}  // namespace

// The layout is created on _carta, so the class must keep _carta declared before _layoutCarta:
// members are initialised in the order of their declaration.
Sovrapposizione::Sovrapposizione(QWidget* contenuto, int raggio, bool tuttiGliAngoli)
    : _carta(new Carta(this, raggio, tuttiGliAngoli)),
      _layoutCarta(new QVBoxLayout(_carta)),
      _contenuto(contenuto) {
    setFocusPolicy(Qt::StrongFocus);
    _carta->setObjectName(tuttiGliAngoli ? QStringLiteral("dialogo") : QStringLiteral("foglio"));
    _layoutCarta->setContentsMargins(margini::foglio);
    if (_contenuto != nullptr) _layoutCarta->addWidget(_contenuto);
    _carta->installEventFilter(this);
}

void Sovrapposizione::setImbottitura(int px) {
    _layoutCarta->setContentsMargins(margini::uguali(px));
    posiziona();
}

void Sovrapposizione::setSfondo(std::function<QColor()> sfondo) {
    static_cast<Carta*>(_carta)->sfondo = std::move(sfondo);
    _carta->update();
}

void Sovrapposizione::chiudi(QVariant risultato) {
    if (Navigatore* n = Navigatore::di(this)) n->chiudi(this, std::move(risultato));
}

Sovrapposizione* Sovrapposizione::di(const QWidget* dentro) {
    for (const QWidget* w = dentro; w != nullptr; w = w->parentWidget()) {
        if (auto* s = qobject_cast<const Sovrapposizione*>(w)) {
            return const_cast<Sovrapposizione*>(s);
        }
    }
    return nullptr;
}

void Sovrapposizione::chiudiDi(const QWidget* dentro, QVariant risultato) {
    if (Sovrapposizione* s = di(dentro)) s->chiudi(std::move(risultato));
}

void Sovrapposizione::prendiFuoco() {
    const QWidget* attivo = QApplication::focusWidget();
    // Focus already inside the card stays where it is. An overlay holding the focus itself is not
    // its own ancestor, so it still goes on to look for a field.
    if (attivo != nullptr && isAncestorOf(attivo)) return;
    QWidget* campo = _fuocoAlCampo ? primoCampo(this) : nullptr;
    (campo != nullptr ? campo : this)->setFocus(Qt::OtherFocusReason);
}

QSize Sovrapposizione::misuraCarta(int larghezzaMassima, int altezzaMassima) const {
    _larghezzaMassima = larghezzaMassima;
    // The lower bound is cut to the room too, so it never exceeds the upper one, as std::clamp
    // requires. A hint of 900 with a minimum of 880 in a room of 720 gives 720.
    const int larghezza = std::clamp(_carta->sizeHint().width(),
                                     std::min(_carta->minimumSizeHint().width(), larghezzaMassima),
                                     std::max(0, larghezzaMassima));
    const int altezza = _layoutCarta->hasHeightForWidth()
                            ? _layoutCarta->totalHeightForWidth(larghezza)
                            : _carta->sizeHint().height();
    return {larghezza, std::clamp(altezza, 0, std::max(0, altezzaMassima))};
}

void Sovrapposizione::posiziona() {
    if (_contenuto != nullptr) {
        // The content's minimum width is what it asks on a wide window; on a
        // narrower one it gives way, so the card never runs past the window
        // and takes that width back when the window widens again.
        if (_contenuto->minimumWidth() != _minimoDato) _minimoChiesto = _contenuto->minimumWidth();
        (void)geometriaCarta(size());
        // geometriaCarta has just run only to refresh _larghezzaMassima; the margins now come off
        // that room. With margins of 24 on each side and a content asking 880, a Dialogo in a
        // window 1000 wide has 920 to offer, so the minimum becomes 872; at 1280 it is 880 again.
        const QMargins m = _layoutCarta->contentsMargins();
        const int minimo =
            std::min(_minimoChiesto, std::max(0, _larghezzaMassima - m.left() - m.right()));
        // Kept so that the next pass does not mistake the card's own value for a new request by
        // the content.
        _minimoDato = minimo;
        if (_contenuto->minimumWidth() != minimo) _contenuto->setMinimumWidth(minimo);
    }
    _carta->setGeometry(geometriaCarta(size()));
}

void Sovrapposizione::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colori::velo());
}

void Sovrapposizione::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    posiziona();
}

// The press only records where it began. Press and release must both fall outside the card, so a
// drag from the card onto the veil, or the other way, closes nothing.
void Sovrapposizione::mousePressEvent(QMouseEvent* event) {
    _premutoFuori = !_carta->geometry().contains(event->position().toPoint());
    event->accept();
}

void Sovrapposizione::mouseReleaseEvent(QMouseEvent* event) {
    const bool fuori = !_carta->geometry().contains(event->position().toPoint());
    event->accept();
    if (_premutoFuori && fuori && _chiudibile) chiudi();
    _premutoFuori = false;
}

void Sovrapposizione::keyPressEvent(QKeyEvent* event) {
    // Taken even when it may not close: the page below must not go back.
    if (tastoIndietro(*event)) {
        event->accept();
        if (_chiudibile) chiudi();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Sovrapposizione::focusNextPrevChild(bool avanti) {
    // Tab goes round the card's own fields and never down to the page.
    QList<QWidget*> campi;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) campi.append(w);
    }
    if (campi.isEmpty()) return true;
    const qsizetype qui = campi.indexOf(QApplication::focusWidget());
    const qsizetype n = campi.size();
    // Going back adds n - 1 instead of subtracting one, so the remainder is never negative: with
    // three fields, back from 0 gives 2 and forward from 2 gives 0. A focus outside the list goes
    // to the first field in either direction.
    const qsizetype prossimo = qui < 0 ? 0 : (qui + (avanti ? 1 : n - 1)) % n;
    campi[prossimo]->setFocus(avanti ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool Sovrapposizione::eventFilter(QObject* oggetto, QEvent* event) {
    // The content grew or shrank (an error line appeared): fit the card again.
    if (oggetto == _carta && event->type() == QEvent::LayoutRequest) posiziona();
    return QWidget::eventFilter(oggetto, event);
}

Dialogo::Dialogo(QWidget* contenuto, int raggio) : Sovrapposizione(contenuto, raggio, true) {}

QRect Dialogo::geometriaCarta(QSize area) const {
    // In an area of 1280 by 720 the card may take up to 1200 by 672; one of 500 by 300 lands at
    // 390, 210.
    const int margineX = area.width() >= 600 ? 40 : 16;
    const int margineY = 24;
    const QSize misura = misuraCarta(area.width() - 2 * margineX, area.height() - 2 * margineY);
    return {(area.width() - misura.width()) / 2, (area.height() - misura.height()) / 2,
            misura.width(), misura.height()};
}

FoglioInferiore::FoglioInferiore(QWidget* contenuto, int raggio)
    : Sovrapposizione(contenuto, raggio, false) {}

QRect FoglioInferiore::geometriaCarta(QSize area) const {
    // In an area of 1000 by 720 the sheet is 640 wide at x 180 and at most 648 high; one 300 high
    // starts at y 420.
    const int larghezza = std::min(area.width(), 640);
    // Its width is the area's (up to 640), whatever the content asks.
    const QSize misura = misuraCarta(larghezza, area.height() * 9 / 10);
    return {(area.width() - larghezza) / 2, area.height() - misura.height(), larghezza,
            misura.height()};
}

QFuture<bool> chiediConferma(Navigatore& navigatore, const TestiConferma& testi) {
    return chiediDomanda(navigatore, {testi.titolo, testi.testo, testi.conferma, testi.annulla,
                                      true, testi.distruttiva})
        .then([](const std::optional<bool>& si) { return si.value_or(false); });
}

// Lets apriDialogo accept a number of another type, so an int 7 answers a dialog of qint64. Text
// that spells a number does not count, nor does an invalid value.
bool numerico(const QVariant& valore) {
    switch (valore.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            return true;
        default:
            return false;
    }
}

QFuture<QVariant> apriVoce(Navigatore& navigatore, Sovrapposizione* sovrapposizione) {
    return navigatore.apri(sovrapposizione);
}

}  // namespace tavolex::ui
