#include "ui/tocco.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScroller>
#include <QWheelEvent>
#include <algorithm>

#include "ui/colori_kit.h"
#include "ui/icone.h"
#include "ui/theme.h"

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

// An event filter over the whole application for as long as its owner lives.
class FiltroApplicazione : public QObject {
public:
    explicit FiltroApplicazione(QObject* proprietario) : QObject(proprietario) {
        qApp->installEventFilter(this);
    }
    ~FiltroApplicazione() override { qApp->removeEventFilter(this); }
};

class RotellaAllaPagina : public FiltroApplicazione {
public:
    using FiltroApplicazione::FiltroApplicazione;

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

// A combo box's list takes the release of any button as a choice, and a
// menu any button's on some platforms: the list would change a value that
// nobody chose.
class SoloSinistro : public FiltroApplicazione {
public:
    using FiltroApplicazione::FiltroApplicazione;

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseButtonRelease:
                return pulsante(oggetto, *static_cast<QMouseEvent*>(event));
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress:
                return tasto(*static_cast<QKeyEvent*>(event));
            default:
                return false;
        }
    }

private:
    bool pulsante(QObject* oggetto, const QMouseEvent& mouse) {
        if (mouse.button() == Qt::LeftButton || !oggetto->isWidgetType()) return false;
        // The release of a press that only closed the list belongs to it.
        if (mouse.type() == QEvent::MouseButtonRelease && mouse.button() == _chiuso) {
            _chiuso = Qt::NoButton;
            return true;
        }
        QWidget* popup = QApplication::activePopupWidget();
        const bool sopra =
            popup != nullptr && static_cast<QWidget*>(oggetto)->window() == popup &&
            popup->rect().contains(popup->mapFromGlobal(mouse.globalPosition().toPoint()));
        if (!sopra) {
            // A press outside closes the list as before, and is a new gesture.
            if (mouse.type() != QEvent::MouseButtonRelease) _chiuso = Qt::NoButton;
            return false;
        }
        if (mouse.type() != QEvent::MouseButtonRelease) {
            _chiuso = mouse.button();
            chiudi(popup);
        }
        return true;
    }

    static bool tasto(QKeyEvent& chiave) {
        QWidget* popup = QApplication::activePopupWidget();
        if (chiave.key() != Qt::Key_Back || popup == nullptr) return false;
        // Accepting the override keeps the page's own Back shortcut out.
        if (chiave.type() == QEvent::KeyPress) chiudi(popup);
        chiave.accept();
        return true;
    }

    static void chiudi(QWidget* popup) {
        // Closed from inside: nothing below gets the press again.
        const bool senzaReplica = popup->testAttribute(Qt::WA_NoMouseReplay);
        popup->setAttribute(Qt::WA_NoMouseReplay);
        if (auto* tendina = qobject_cast<QComboBox*>(popup->parentWidget())) {
            tendina->hidePopup();
        } else {
            popup->close();
        }
        popup->setAttribute(Qt::WA_NoMouseReplay, senzaReplica);
    }

    Qt::MouseButton _chiuso = Qt::NoButton;
};

// A line edit keeps its cursor at the end of a text set by the program, and
// shows the text around its cursor.
class InizioInVista : public FiltroApplicazione {
public:
    using FiltroApplicazione::FiltroApplicazione;

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override {
        if (event->type() != QEvent::Show || event->spontaneous()) return false;
        auto* campo = qobject_cast<QLineEdit*>(oggetto);
        if (campo != nullptr && !campo->hasFocus() && !campo->isModified()) {
            campo->setCursorPosition(0);
        }
        return false;
    }
};

}  // namespace

void rotellaScorreLaPagina(QObject* proprietario) {
    new RotellaAllaPagina(proprietario);
}

void soloSinistroSceglie(QObject* proprietario) {
    new SoloSinistro(proprietario);
}

void campiDallInizio(QObject* proprietario) {
    new InizioInVista(proprietario);
}

BottoneSelezione::BottoneSelezione(const QString& testo, QWidget* parent)
    : QPushButton(testo, parent) {
    setCheckable(true);
    bersaglioMinimo(this);
}

CasellaSpunta::CasellaSpunta(const QString& testo, QWidget* parent) : QCheckBox(testo, parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize CasellaSpunta::sizeHint() const {
    return {kRientro + fontMetrics().horizontalAdvance(text()) + 1,
            std::max(kBersaglioMinimo, fontMetrics().height())};
}

QSize CasellaSpunta::minimumSizeHint() const {
    return {std::max(kBersaglioMinimo, kRientro), sizeHint().height()};
}

void CasellaSpunta::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool attiva = isEnabled();
    const QColor accento =
        attiva ? QColor::fromRgba(C.petrolio) : QColor::fromRgba(colori::kBordoNeutro);
    const QRectF quadrato(1, (height() - kQuadrato) / 2.0, kQuadrato, kQuadrato);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(accento);
        p.drawRoundedRect(quadrato, 5, 5);
        disegnaIcona(p, quadrato.adjusted(2, 2, -2, -2), Icona::check, colori::bianco());
    } else {
        p.setPen(QPen(
            hasFocus() ? QColor::fromRgba(C.petrolio) : QColor::fromRgba(colori::kBordoLibero), 2));
        p.setBrush(colori::bianco());
        p.drawRoundedRect(quadrato.adjusted(1, 1, -1, -1), 4, 4);
    }
    p.setPen(attiva ? colori::testo() : colori::testoSecondario());
    const QRect testo = rect().adjusted(kRientro, 0, 0, 0);
    p.drawText(testo, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, testo.width()));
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
