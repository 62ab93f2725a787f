#include "ui/tocco.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScroller>
#include <algorithm>

namespace tavolex::ui {

void bersaglioMinimo(QWidget* widget) {
    widget->setMinimumSize(std::max(widget->minimumWidth(), kBersaglioMinimo),
                           std::max(widget->minimumHeight(), kBersaglioMinimo));
}

void scorrimentoTouch(QAbstractScrollArea* area) {
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
}

BottoneSelezione::BottoneSelezione(const QString& testo, QWidget* parent)
    : QPushButton(testo, parent) {
    setCheckable(true);
    bersaglioMinimo(this);
}

PressioneLunga::PressioneLunga(QWidget* bersaglio, int durata)
    : QObject(bersaglio), _bersaglio(bersaglio) {
    _timer.setSingleShot(true);
    _timer.setInterval(durata);
    connect(&_timer, &QTimer::timeout, this, &PressioneLunga::scatta);
    bersaglio->installEventFilter(this);
}

void PressioneLunga::scatta() {
    _scattata = true;
    Q_EMIT lunga();
}

bool PressioneLunga::eventFilter(QObject* oggetto, QEvent* event) {
    if (oggetto != _bersaglio) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (m->button() == Qt::LeftButton) {
                _scattata = false;
                _inizio = m->position().toPoint();
                _timer.start();
            }
            break;
        }
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (_timer.isActive() && (m->position().toPoint() - _inizio).manhattanLength() >
                                         QApplication::startDragDistance()) {
                _timer.stop();
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            _timer.stop();
            if (_scattata) {
                _scattata = false;
                // The hold was the gesture: no click after it.
                if (auto* b = qobject_cast<QAbstractButton*>(_bersaglio)) b->setDown(false);
                return true;
            }
            break;
        case QEvent::Hide:
        case QEvent::EnabledChange:
            _timer.stop();
            _scattata = false;
            break;
        default:
            break;
    }
    return false;
}

void listaAMano(QScrollArea* area, QWidget* tela) {
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(false);
    area->setWidget(tela);
    // setWidget turns the filling on.
    tela->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    scorrimentoTouch(area);
}

}  // namespace tavolex::ui
