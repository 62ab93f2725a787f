/*
 * Decides between tablet and phone from the shorter side of a window, and watches a widget's
 * window to signal when the answer flips. The watcher filters events of both the widget and its
 * current window: a resize triggers a new measure, while a show or a change of parent first looks
 * up the window again.
 */
#include "ui/tablet.h"

#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace tavolex::ui {

bool isTablet(QSize finestra) {
    // 1280 × 720 gives 720 and is a tablet; 800 × 480 gives 480 and is not, however wide.
    return std::min(finestra.width(), finestra.height()) >= 600;
}

bool isTablet(const QWidget* widget) {
    if (widget == nullptr) return false;
    const QWidget* finestra = widget->window();
    return isTablet(finestra != nullptr ? finestra->size() : widget->size());
}

// The first state is worked out here without a signal, so the owner reads tablet() once and then
// follows cambiato.
SegueTablet::SegueTablet(QWidget* widget)
    : QObject(widget), _widget(widget), _tablet(isTablet(widget)) {
    widget->installEventFilter(this);
    segui();
}

void SegueTablet::segui() {
    // The widget may move to another window (a page pushed later).
    QWidget* finestra = _widget->window();
    if (finestra == _finestra) return;
    // When the widget was its own window, the filter is the constructor's one and must stay.
    if (_finestra != nullptr && _finestra != _widget) _finestra->removeEventFilter(this);
    _finestra = finestra;
    if (finestra != _widget) finestra->installEventFilter(this);
}

void SegueTablet::verifica() {
    const bool tablet = isTablet(_widget);
    if (tablet == _tablet) return;
    // Stored before the signal, so a slot that calls tablet() already gets the new value.
    _tablet = tablet;
    Q_EMIT cambiato(tablet);
}

bool SegueTablet::eventFilter(QObject* oggetto, QEvent* event) {
    switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show:
            if (oggetto == _widget) segui();
            verifica();
            break;
        case QEvent::Resize:
            verifica();
            break;
        default:
            break;
    }
    // Events are only observed: returning true would keep them from the widget or its window.
    return false;
}

}  // namespace tavolex::ui
