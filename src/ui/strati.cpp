/*
 * Stacks layers of the same size and lets input reach only those with no shown layer above them: a
 * covered layer is disabled, and gets its keyboard focus back once uncovered. imposta fills a
 * level; from then on a layer being shown, hidden or destroyed leads to aggiorna, which works out
 * the covering again. _strati and _fuochi share one index, the level, and the lowest level holds
 * the bottom layer.
 */
#include "ui/strati.h"

#include <QApplication>
#include <QToolTip>

#include "ui/navigatore.h"
#include "ui/tocco.h"

namespace tavolex::ui {

namespace {

void chiudiPopup() {
    // Menus, combo lists and tooltips are windows of their own: the cover
    // would not lie over them. Bounded: a popup may refuse to close.
    for (int i = 0; i < 16; ++i) {
        // Asked again at each turn, since closing one popup can leave the one beneath it active.
        QWidget* popup = QApplication::activePopupWidget();
        if (popup == nullptr) break;
        popup->close();
    }
    QToolTip::hideText();
}

}  // namespace

Strati::Strati(QWidget* parent) : QWidget(parent) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* ora) {
        // A focus that goes nowhere, as after the clearFocus in aggiorna, must not erase the
        // widget that ridaiFuoco will need.
        if (ora == nullptr) return;
        for (std::size_t i = 0; i < _strati.size(); ++i) {
            if (_strati[i] != nullptr && _strati[i]->isAncestorOf(ora)) _fuochi[i] = ora;
        }
    });
}

void Strati::imposta(Livello livello, QWidget* strato) {
    QPointer<QWidget>& posto = _strati[static_cast<int>(livello)];
    if (posto == strato) return;
    if (posto != nullptr) {
        // The old layer is let go before it is hidden, or its hide event would run aggiorna in the
        // middle of the exchange. The layers belong to this widget, so the replaced one is
        // deleted.
        disconnect(posto, nullptr, this, nullptr);
        posto->removeEventFilter(this);
        posto->hide();
        posto->deleteLater();
    }
    posto = strato;
    if (strato != nullptr) {
        strato->setParent(this);
        strato->setGeometry(rect());
        strato->installEventFilter(this);
        // A layer deleted by its owner uncovers; looked at once it is gone.
        connect(strato, &QObject::destroyed, this, [this] {
            QMetaObject::invokeMethod(this, &Strati::aggiorna, Qt::QueuedConnection);
        });
        // Shown unless its owner hid it on purpose (a lock layer while unlocked).
        const bool nascosto = strato->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                              strato->testAttribute(Qt::WA_WState_Hidden);
        if (!nascosto) strato->show();
    }
    aggiorna();
}

QWidget* Strati::strato(Livello livello) const {
    return _strati[static_cast<int>(livello)];
}

bool Strati::coperto(Livello livello) const {
    for (int i = static_cast<int>(livello) + 1; i < static_cast<int>(_strati.size()); ++i) {
        // isHidden tells the layer's own state, so a layer counts as covering even while the
        // window is not on screen.
        if (_strati[i] != nullptr && !_strati[i]->isHidden()) return true;
    }
    return false;
}

void Strati::aggiorna() {
    bool copertura = false;
    // Top down: each layer is covered when one above it shows.
    for (int i = static_cast<int>(_strati.size()) - 1; i >= 0; --i) {
        QWidget* s = _strati[i];
        if (s == nullptr) continue;
        // Only a change of state acts, so repeated calls neither close popups nor move the focus
        // again. When a top layer hides, copertura is still false at the layer below, which is
        // enabled again.
        if (copertura && s->isEnabled()) {
            chiudiPopup();
            if (QWidget* fuoco = QApplication::focusWidget();
                fuoco != nullptr && s->isAncestorOf(fuoco)) {
                fuoco->clearFocus();
            }
            s->setEnabled(false);
        } else if (!copertura && !s->isEnabled()) {
            s->setEnabled(true);
            // Comes after the enabling, because ridaiFuoco refuses a disabled widget.
            ridaiFuoco(static_cast<std::size_t>(i));
        }
        copertura = copertura || !s->isHidden();
    }
    // Raised from the lowest level to the highest, so the last one raised ends on top whatever
    // order the layers were set in.
    for (const QPointer<QWidget>& s : _strati) {
        if (s != nullptr) s->raise();
    }
    // Emitted at each run, even when no layer changed state.
    Q_EMIT coperturaCambiata();
}

void Strati::ridaiFuoco(std::size_t livello) {
    QWidget* strato = _strati[livello];
    QWidget* fuoco = _fuochi[livello];
    if (strato == nullptr || strato->isHidden() || fuoco == nullptr) return;
    if (QWidget* ora = QApplication::focusWidget(); ora != nullptr && strato->isAncestorOf(ora)) {
        return;
    }
    // Not a widget on its way out, nor one hidden under a later page.
    if (!strato->isAncestorOf(fuoco) || !ancoraMostrata(fuoco) || !fuoco->isVisible() ||
        !fuoco->isEnabled()) {
        return;
    }
    fuoco->setFocus(Qt::OtherFocusReason);
}

void Strati::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const QPointer<QWidget>& s : _strati) {
        // Hidden layers are resized too, so they already fit when shown.
        if (s != nullptr) s->setGeometry(rect());
    }
}

bool Strati::eventFilter(QObject* oggetto, QEvent* event) {
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        for (const QPointer<QWidget>& s : _strati) {
            if (s == oggetto) {
                aggiorna();
                break;
            }
        }
    }
    return QWidget::eventFilter(oggetto, event);
}

FinestraPrincipale::FinestraPrincipale(QWidget* parent)
    : QMainWindow(parent), _strati(new Strati(this)), _navigatore(new Navigatore) {
    setWindowTitle(QStringLiteral("TAVOLEX Zelto"));
    setGeometry(10, 10, 1280, 720);
    setCentralWidget(_strati);
    // The navigator is created without a parent; this call gives it one, and with it an owner.
    _strati->imposta(Strati::Livello::app, _navigatore);
    rotellaScorreLaPagina(this);
    soloSinistroSceglie(this);
    campiDallInizio(this);
}

}  // namespace tavolex::ui
