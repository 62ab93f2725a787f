#include "ui/gesto_indietro.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <utility>

#include "ui/filtro_unico.h"
#include "ui/navigatore.h"

namespace tavolex::ui {

namespace {

// Notes, for every key and mouse press, whether a pop-up was open when it
// first arrived. A key is offered to the shortcuts and then delivered with
// one stamp, and the pop-up may close in between; a press handed on after
// its pop-up closed keeps the stamp of the one that closed it.
// It also turns the mouse's back button into the Back key: it sees the press
// on its way to the widget under the pointer, after it noted the pop-up.
class OsservaPopup : public QObject {
public:
    static OsservaPopup& istanza() { return filtroUnico<OsservaPopup>(); }

    bool tasto(quint64 tempo) const { return _tastoPopup == tempo; }
    bool tastoInCorso() const { return tasto(_ultimoTasto); }
    bool pressione(quint64 tempo) const { return _pressionePopup == tempo; }

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override {
        const bool aperto = QApplication::activePopupWidget() != nullptr;
        switch (event->type()) {
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress:
                _ultimoTasto = static_cast<QKeyEvent*>(event)->timestamp();
                segna(_tastoPopup, _ultimoTasto, aperto);
                // A key is handled before the event loop runs again, and
                // keys sent by a program may share a stamp: the mark ends
                // there too.
                if (aperto && !_azzeramento) {
                    _azzeramento = true;
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            _azzeramento = false;
                            _tastoPopup.reset();
                        },
                        Qt::QueuedConnection);
                }
                break;
            case QEvent::MouseButtonPress:
                // Not ended by the event loop: the press handed on is posted.
                segna(_pressionePopup, static_cast<QMouseEvent*>(event)->timestamp(), aperto);
                return indietro(oggetto, *static_cast<QMouseEvent*>(event), aperto);
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseButtonRelease:
                // What follows a press taken here is nobody's either; the
                // second press of a double click went back already.
                if (static_cast<QMouseEvent*>(event)->button() == Qt::BackButton && _preso &&
                    oggetto->isWidgetType()) {
                    if (event->type() == QEvent::MouseButtonRelease) _preso = false;
                    event->accept();
                    return true;
                }
                return false;
            default:
                break;
        }
        return false;
    }

private:
    friend OsservaPopup& filtroUnico<OsservaPopup>();
    explicit OsservaPopup(QObject* parent) : QObject(parent) {}

    // The press comes first to the deepest widget under the pointer (a text
    // field would take it and move its cursor): it goes to the topmost entry
    // of that widget's navigator as the Back key instead, on its way up to
    // the window like any key nobody took.
    bool indietro(QObject* oggetto, QMouseEvent& mouse, bool aperto) {
        if (mouse.button() != Qt::BackButton || !oggetto->isWidgetType() || aperto ||
            pressione(mouse.timestamp())) {
            return false;
        }
        auto* sotto = static_cast<QWidget*>(oggetto);
        const Navigatore* navigatore = Navigatore::di(sotto);
        QWidget* voce = navigatore != nullptr ? navigatore->inCima() : nullptr;
        QPointer<QWidget> bersaglio = voce != nullptr ? voce : sotto;
        mouse.accept();
        _preso = true;
        QKeyEvent tasto(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
        tasto.setTimestamp(mouse.timestamp());
        QCoreApplication::sendEvent(bersaglio, &tasto);
        if (bersaglio != nullptr) {
            QKeyEvent lasciato(QEvent::KeyRelease, Qt::Key_Back, Qt::NoModifier);
            lasciato.setTimestamp(mouse.timestamp());
            QCoreApplication::sendEvent(bersaglio, &lasciato);
        }
        return true;
    }

    // A later event forgets an earlier pop-up's; the same event, seen again
    // on its way up or after its pop-up closed, keeps it.
    static void segna(std::optional<quint64>& popup, quint64 tempo, bool aperto) {
        if (aperto) {
            popup = tempo;
        } else if (popup != tempo) {
            popup.reset();
        }
    }

    quint64 _ultimoTasto = 0;
    std::optional<quint64> _tastoPopup;
    bool _azzeramento = false;
    std::optional<quint64> _pressionePopup;
    bool _preso = false;
};

}  // namespace

bool vaAlPopup(const QInputEvent& event) {
    const OsservaPopup& o = OsservaPopup::istanza();
    if (event.type() == QEvent::MouseButtonPress) return o.pressione(event.timestamp());
    return o.tasto(event.timestamp());
}

bool tastoAlPopup() {
    return OsservaPopup::istanza().tastoInCorso();
}

void seguiIndietro() {
    OsservaPopup::istanza();
}

bool tastoIndietro(const QKeyEvent& event) {
    return event.key() == Qt::Key_Escape || event.key() == Qt::Key_Back;
}

GestoIndietro::GestoIndietro(QWidget* pagina, std::function<void()> indietro)
    : QObject(pagina), _pagina(pagina), _indietro(std::move(indietro)) {
    seguiIndietro();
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
    // The mouse's back button arrives here as the Back key (seguiIndietro).
    if (event->type() != QEvent::KeyPress) return false;
    const auto* tasto = static_cast<QKeyEvent*>(event);
    if (!tastoIndietro(*tasto) || !attivo() || vaAlPopup(*tasto)) return false;
    event->accept();
    if (_indietro) _indietro();
    return true;
}

}  // namespace tavolex::ui
