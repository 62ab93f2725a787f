#include "ui/tocco.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScroller>
#include <QWheelEvent>
#include <algorithm>

namespace tavolex::ui {

void bersaglioMinimo(QWidget* widget) {
    widget->setMinimumSize(std::max(widget->minimumWidth(), kBersaglioMinimo),
                           std::max(widget->minimumHeight(), kBersaglioMinimo));
}

void scorrimentoTouch(QAbstractScrollArea* area) {
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
}

namespace {

// The combo box the widget belongs to (itself or an ancestor in its window),
// or null. The open list is a window of its own, so it never answers.
QComboBox* tendinaDi(QWidget* widget) {
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* tendina = qobject_cast<QComboBox*>(w)) return tendina;
        if (w->isWindow()) break;
    }
    return nullptr;
}

// Hands the turn to the nearest scroll area around the drop-down that can
// still scroll that way; true when one did.
bool scorriIntorno(QComboBox* tendina, const QWheelEvent& rotella) {
    for (QWidget* w = tendina->parentWidget(); w != nullptr && !w->isWindow();
         w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        if (area == nullptr) continue;
        QWidget* vista = area->viewport();
        QWheelEvent copia(vista->mapFromGlobal(rotella.globalPosition()), rotella.globalPosition(),
                          rotella.pixelDelta(), rotella.angleDelta(), rotella.buttons(),
                          rotella.modifiers(), rotella.phase(), rotella.inverted(),
                          rotella.source(), rotella.pointingDevice());
        QCoreApplication::sendEvent(vista, &copia);
        if (copia.isAccepted()) return true;
    }
    return false;
}

class RotellaAllaPagina : public QObject {
public:
    explicit RotellaAllaPagina(QObject* proprietario) : QObject(proprietario) {
        qApp->installEventFilter(this);
    }
    ~RotellaAllaPagina() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override {
        if (event->type() != QEvent::Wheel || !oggetto->isWidgetType()) return false;
        QComboBox* tendina = tendinaDi(static_cast<QWidget*>(oggetto));
        if (tendina == nullptr) return false;
        auto* rotella = static_cast<QWheelEvent*>(event);
        // Ignored when nothing around scrolled, so a real turn still travels
        // up to the parents as any unused one does.
        rotella->setAccepted(scorriIntorno(tendina, *rotella));
        return true;
    }
};

}  // namespace

void rotellaScorreLaPagina(QObject* proprietario) {
    new RotellaAllaPagina(proprietario);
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
