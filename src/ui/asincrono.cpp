#include "ui/asincrono.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

#include "ui/barra_avvisi.h"

namespace tavolex::ui {

Q_LOGGING_CATEGORY(logUi, "tavolex.ui")

void registraErrore(const QString& cosa, const Errore& errore) {
    qCWarning(logUi).noquote() << cosa << "non riuscito:" << errore.testo();
}

void registraErrore(const QString& cosa, std::exception_ptr eccezione) {
    registraErrore(cosa, Errore(std::move(eccezione)));
}

QString testoPerUtente(const QString& cosa, const Errore& errore) {
    if (errore.perUtente()) return errore.testo();
    registraErrore(cosa, errore);
    return kErroreGenerico;
}

void mostraErrore(QWidget* widget, const Errore& errore) {
    const QString cosa =
        widget != nullptr ? widget->metaObject()->className() : QStringLiteral("schermo");
    Navigatore* n = widget != nullptr ? Navigatore::di(widget) : nullptr;
    if (n == nullptr) {
        registraErrore(cosa, errore);
        return;
    }
    // Over the panel the widget lies in, where a page has several.
    n->avvisi()->errore(testoPerUtente(cosa, errore), widget);
}

void mostraErroreIn(QLabel* rigaErrore, const Errore& errore) {
    if (rigaErrore == nullptr) {
        registraErrore(QStringLiteral("scheda"), errore);
        return;
    }
    rigaErrore->setText(testoPerUtente(rigaErrore->window()->metaObject()->className(), errore));
    rigaErrore->show();
}

void senzaSaltoDelFuoco(const std::function<void()>& cambia) {
    QPointer<QAbstractButton> bottone = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (bottone != nullptr) bottone->clearFocus();
    cambia();
    // Not when something else took the keyboard meanwhile (a dialog opened).
    if (bottone == nullptr || QApplication::focusWidget() != nullptr) return;
    if (bottone->isEnabled() && bottone->isVisible()) {
        bottone->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Else the nearest holder that takes it, so the keys still reach the page
    // (its back key); a focus set so scrolls nothing.
    for (QWidget* w = bottone->parentWidget(); w != nullptr && !w->isWindow();
         w = w->parentWidget()) {
        if (w->focusPolicy() != Qt::NoFocus && w->isEnabled() && w->isVisible()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

std::shared_ptr<void> Occupato::prendi() {
    if (_attivo) return {};
    _attivo = true;
    senzaSaltoDelFuoco([this] { Q_EMIT cambiato(true); });
    QPointer<Occupato> guardia(this);
    // Any non-null address: the hold owns nothing, its deleter lowers the flag.
    return std::shared_ptr<void>(static_cast<void*>(this), [guardia](void*) {
        if (guardia == nullptr) return;
        guardia->_attivo = false;
        Q_EMIT guardia->cambiato(false);
    });
}

}  // namespace tavolex::ui
