#include "ui/pendenti.h"

#include <QDeadlineTimer>
#include <QThread>
#include <algorithm>

namespace tavolex::ui {

QString luogo(const std::source_location& dove) {
    const QString file = QString::fromUtf8(dove.file_name());
    const qsizetype barra = std::max(file.lastIndexOf(u'/'), file.lastIndexOf(u'\\'));
    return file.mid(barra + 1) + u':' + QString::number(dove.line());
}

Pendenti::Pendenti(QObject* parent, int attesaMassimaMs)
    : QObject(parent), _attesaMassimaMs(attesaMassimaMs) {
    setObjectName(QStringLiteral("pendenti"));
}

Pendenti::~Pendenti() {
    // No watcher may call back into a half-destroyed object: from here on the
    // steps are taken from the list in order, and the steps they start join it.
    _chiusura = true;
    for (QObject* figlio : children()) figlio->disconnect(this);
    while (!_voci.isEmpty()) {
        // The first step whose future has finished, not simply the first: a
        // flow's outer step waits for inner steps that joined the list after
        // it. Database and printer jobs finish on their own threads; a future
        // that only the UI thread could answer never will from here.
        const QDeadlineTimer scadenza(_attesaMassimaMs);
        qsizetype pronta = -1;
        while (pronta < 0 && !scadenza.hasExpired()) {
            for (qsizetype i = 0; i < _voci.size() && pronta < 0; ++i) {
                if (_voci.at(i)->finito()) pronta = i;
            }
            if (pronta < 0) QThread::msleep(1);
        }
        if (pronta < 0) {
            // Nothing moved for the whole wait: what is left will not finish.
            for (const std::shared_ptr<Voce>& voce : std::as_const(_voci)) {
                qCWarning(logUi).noquote()
                    << "lavoro in sospeso non concluso alla chiusura:" << voce->luogo;
            }
            _voci.clear();
            break;
        }
        const std::shared_ptr<Voce> voce = _voci.takeAt(pronta);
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
