#include "ui/asincrono.h"

#include "ui/barra_avvisi.h"

namespace tavolex::ui {

Q_LOGGING_CATEGORY(logUi, "tavolex.ui")

void registraErrore(const QString& cosa, const Errore& errore) {
    qCWarning(logUi).noquote() << cosa << "non riuscito:" << errore.testo();
}

void registraErrore(const QString& cosa, std::exception_ptr eccezione) {
    registraErrore(cosa, Errore(std::move(eccezione)));
}

void mostraErrore(QWidget* widget, const Errore& errore) {
    if (errore.perUtente()) {
        if (Navigatore* n = Navigatore::di(widget)) {
            n->avvisi()->errore(errore.testo());
            return;
        }
    }
    registraErrore(
        widget != nullptr ? widget->metaObject()->className() : QStringLiteral("schermo"), errore);
}

std::shared_ptr<void> Occupato::prendi() {
    if (_attivo) return {};
    _attivo = true;
    Q_EMIT cambiato(true);
    QPointer<Occupato> guardia(this);
    // Any non-null address: the hold owns nothing, its deleter lowers the flag.
    return std::shared_ptr<void>(static_cast<void*>(this), [guardia](void*) {
        if (guardia == nullptr) return;
        guardia->_attivo = false;
        Q_EMIT guardia->cambiato(false);
    });
}

}  // namespace tavolex::ui
