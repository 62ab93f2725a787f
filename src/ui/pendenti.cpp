#include "ui/pendenti.h"

#include <QDeadlineTimer>
#include <QThread>

namespace tavolex::ui {

Pendenti::Pendenti(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("pendenti"));
}

Pendenti::~Pendenti() {
    // No watcher may call back into a half-destroyed object: from here on the
    // steps are taken from the list in order, and the steps they start join it.
    _chiusura = true;
    for (QObject* figlio : children()) figlio->disconnect(this);
    while (!_voci.isEmpty()) {
        const std::shared_ptr<Voce> voce = _voci.takeFirst();
        // Database and printer jobs finish on their own threads; a future
        // that only the UI thread could answer never will from here.
        const QDeadlineTimer scadenza(kAttesaMassimaMs);
        while (!voce->finito() && !scadenza.hasExpired()) QThread::msleep(1);
        if (!voce->finito()) {
            qCWarning(logUi).noquote() << "lavoro in sospeso non concluso alla chiusura";
            continue;
        }
        voce->consegna();
    }
}

void Pendenti::_aggiungi(const std::shared_ptr<Voce>& voce) {
    _voci.append(voce);
}

void Pendenti::_esegui(const std::shared_ptr<Voce>& voce) {
    if (!_voci.removeOne(voce)) return;
    voce->consegna();
}

}  // namespace tavolex::ui
