#include "ui/resto_del_tocco.h"

#include <QApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <optional>

#include "ui/filtro_unico.h"
#include "ui/tocco.h"

namespace tavolex::ui {

namespace {

// Sees every left press and release on its way to the widget under the
// finger, before the widget does. Stamps are the events' own, so a double tap
// is measured as the platform measured it, however long the program took in
// between.
class RestoDelTocco : public QObject {
public:
    static RestoDelTocco& istanza() { return filtroUnico<RestoDelTocco>(); }

    void chiusa(const QWidget* voce, QWidget* strato) {
        if (_toccato == nullptr || (voce != _toccato && !voce->isAncestorOf(_toccato))) return;
        _strato = strato;
        _dal = _tempo;
        // Gone under a finger still down: its release is the card's too.
        if (_giu) prendi(_tempo);
    }

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseMove:
                break;
            default:
                return false;
        }
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (event->type() != QEvent::MouseMove && mouse->button() != Qt::LeftButton) return false;
        const bool pressione = event->type() == QEvent::MouseButtonPress ||
                               event->type() == QEvent::MouseButtonDblClick;
        // A press reaches the window before the widget under it, and the
        // application gives that widget the focus before its filters see the
        // press there: a press to take is taken at the window, so it moves
        // nothing. The rest of the gesture is seen at the widgets, as ever.
        if (oggetto->isWindowType()) {
            if (!pressione) return false;
            if (_prendi && mouse->timestamp() == _preso) return prendiEvento(*mouse);
            QWidget* sotto = sottoIlDito(static_cast<QWindow*>(oggetto), mouse->position());
            if (sotto == nullptr || !_dal) return false;
            if (!secondoTocco(sotto, *mouse)) return false;
            prendi(mouse->timestamp());
            return prendiEvento(*mouse);
        }
        if (!oggetto->isWidgetType()) return false;
        // A new press while taking one means its release never came here.
        if (_prendi && pressione && mouse->timestamp() != _preso) _prendi = false;
        if (_prendi) {
            if (event->type() == QEvent::MouseButtonRelease) {
                _prendi = false;
                // The closing tap itself: a second one counts from its end.
                if (_dal) _dal = mouse->timestamp();
            }
            event->accept();
            return true;
        }
        // The second press of a double click may come as the double click
        // alone.
        if (pressione) return premuto(static_cast<QWidget*>(oggetto), *mouse);
        if (event->type() == QEvent::MouseButtonRelease) {
            _giu = false;
            _tempo = mouse->timestamp();
        }
        return false;
    }

private:
    friend RestoDelTocco& filtroUnico<RestoDelTocco>();
    explicit RestoDelTocco(QObject* parent) : QObject(parent) {}

    void prendi(quint64 pressione) {
        _prendi = true;
        _preso = pressione;
    }

    static bool prendiEvento(QMouseEvent& mouse) {
        mouse.accept();
        return true;
    }

    // The widget a press at `punto` of the window goes to.
    static QWidget* sottoIlDito(const QWindow* finestra, const QPointF& punto) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->windowHandle() != finestra) continue;
            QWidget* figlio = w->childAt(punto.toPoint());
            return figlio != nullptr ? figlio : w;
        }
        return nullptr;
    }

    // Whether the press is the second tap of a double tap whose first closed
    // a card: in the layer the card lay over, within the double-click
    // interval and a finger's reach of the first. Asked once per press.
    bool secondoTocco(const QWidget* sotto, const QMouseEvent& mouse) {
        const quint64 da = *_dal;
        const bool nelloStrato =
            _strato != nullptr && (sotto == _strato || _strato->isAncestorOf(sotto));
        const bool presto =
            mouse.timestamp() >= da &&
            mouse.timestamp() - da <= static_cast<quint64>(QApplication::doubleClickInterval());
        _dal.reset();
        _strato = nullptr;
        return nelloStrato && presto && vicino(mouse);
    }

    bool premuto(QWidget* sotto, QMouseEvent& mouse) {
        // The same press on its way up to a parent: its first widget counts.
        if (_giu && mouse.timestamp() == _tempo) return false;
        if (_dal && secondoTocco(sotto, mouse)) {
            prendi(mouse.timestamp());
            return prendiEvento(mouse);
        }
        _toccato = sotto;
        _giu = true;
        _tempo = mouse.timestamp();
        _punto = mouse.globalPosition();
        return false;
    }

    // Within a finger's reach of the closing tap's press, whatever the
    // device says of a double click: a quick tap further off is a tap of its
    // own, on another control.
    bool vicino(const QMouseEvent& mouse) const {
        return QLineF(mouse.globalPosition(), _punto).length() <= kScartoDoppioTocco;
    }

    // The widget the last left press went to, where on the screen it was
    // pressed, and the stamp of that press or of its release.
    QPointer<QWidget> _toccato;
    QPointF _punto;
    quint64 _tempo = 0;
    bool _giu = false;
    // Set when a card closed on a tap: the layer it lay over and the stamp
    // the next tap's interval counts from.
    QPointer<QWidget> _strato;
    std::optional<quint64> _dal;
    // Taking every event up to the release of the gesture pressed at `_preso`.
    bool _prendi = false;
    quint64 _preso = 0;
};

}  // namespace

void osservaTocchi() {
    RestoDelTocco::istanza();
}

void chiusaConTocco(const QWidget* voce, QWidget* strato) {
    RestoDelTocco::istanza().chiusa(voce, strato);
}

}  // namespace tavolex::ui
