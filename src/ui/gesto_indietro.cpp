#include "ui/gesto_indietro.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <utility>

#include "ui/navigatore.h"

namespace tavolex::ui {

GestoIndietro::GestoIndietro(QWidget* pagina, std::function<void()> indietro)
    : QObject(pagina), _pagina(pagina), _indietro(std::move(indietro)) {
    pagina->installEventFilter(this);
    segui();
}

void GestoIndietro::segui() {
    // Keys nobody took, and keys sent while nothing has the focus, end at the
    // window: the gesture listens there. The page may move to a window later.
    QWidget* finestra = _pagina->window();
    if (finestra == _finestra) return;
    if (_finestra != nullptr && _finestra != _pagina) _finestra->removeEventFilter(this);
    _finestra = finestra;
    if (finestra != _pagina) finestra->installEventFilter(this);
}

bool GestoIndietro::attivo() const {
    if (!_pagina->isVisible() || !_pagina->isEnabled() || !ancoraMostrata(_pagina)) return false;
    const Navigatore* n = Navigatore::di(_pagina);
    return n != nullptr && n->inCima() == _pagina;
}

bool GestoIndietro::eventFilter(QObject* oggetto, QEvent* event) {
    if (oggetto == _pagina) {
        if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) segui();
        return false;
    }
    if (oggetto != _finestra) return false;
    bool indietro = false;
    if (event->type() == QEvent::KeyPress) {
        indietro = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    } else if (event->type() == QEvent::MouseButtonPress) {
        indietro = static_cast<QMouseEvent*>(event)->button() == Qt::BackButton;
    }
    if (!indietro || !attivo()) return false;
    event->accept();
    if (_indietro) _indietro();
    return true;
}

}  // namespace tavolex::ui
