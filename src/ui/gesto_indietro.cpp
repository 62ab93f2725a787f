#include "ui/gesto_indietro.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <utility>

#include "ui/navigatore.h"

namespace tavolex::ui {

namespace {

// Notes, for every key and mouse press, whether a pop-up was open when it
// first arrived. A key is offered to the shortcuts and then delivered with
// one stamp, and the pop-up may close in between; a press handed on after
// its pop-up closed keeps the stamp of the one that closed it.
class OsservaPopup : public QObject {
public:
    static OsservaPopup& istanza() {
        static QPointer<OsservaPopup> unico;
        if (unico == nullptr) {
            unico = new OsservaPopup(qApp);
            qApp->installEventFilter(unico);
        }
        return *unico;
    }

    bool tasto(quint64 tempo) const { return _tastoPopup == tempo; }
    bool tastoInCorso() const { return tasto(_ultimoTasto); }
    bool pressione(quint64 tempo) const { return _pressionePopup == tempo; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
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
                break;
            default:
                break;
        }
        return false;
    }

private:
    explicit OsservaPopup(QObject* parent) : QObject(parent) {}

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

void seguiPopup() {
    OsservaPopup::istanza();
}

GestoIndietro::GestoIndietro(QWidget* pagina, std::function<void()> indietro)
    : QObject(pagina), _pagina(pagina), _indietro(std::move(indietro)) {
    seguiPopup();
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
        const int tasto = static_cast<QKeyEvent*>(event)->key();
        indietro = tasto == Qt::Key_Escape || tasto == Qt::Key_Back;
    } else if (event->type() == QEvent::MouseButtonPress) {
        indietro = static_cast<QMouseEvent*>(event)->button() == Qt::BackButton;
    }
    if (!indietro || !attivo() || vaAlPopup(*static_cast<QInputEvent*>(event))) return false;
    event->accept();
    if (_indietro) _indietro();
    return true;
}

}  // namespace tavolex::ui
