#include "data/aggiornamenti_dispositivo.h"

#include <QDir>
#include <QProcess>

#include "data/analisi_repo.h"
#include "data/backup_cloud.h"

namespace tavolex {

AzioniDispositivoReali::Processi AzioniDispositivoReali::Processi::sistema(FineProgramma fine) {
    Processi p;
    p.avvia = [](const QString& programma, const QStringList& argomenti) {
        // Answers once the process has started (or failed to).
        return QProcess::startDetached(programma, argomenti);
    };
    // The database is already closed when it is called.
    p.termina = std::move(fine);
    return p;
}

AzioniDispositivoReali::AzioniDispositivoReali(TavolexDb& db, AnalisiRepo& analisi,
                                               BackupCloud& cloud, DbLocation posizione,
                                               Processi processi)
    : _db(db),
      _analisi(analisi),
      _cloud(cloud),
      _posizione(std::move(posizione)),
      _processi(std::move(processi)) {}

void AzioniDispositivoReali::copiaDati() {
    const QString copia = _analisi.backup(AnalisiRepo::cartellaBackup(_posizione)).result();
    if (!_cloud.configurazione().result()) return;
    try {
        _cloud.invia(QStringLiteral("aggiornamento"), copia).result();
    } catch (const BackupCloudException&) {
        // Recorded by the cloud service; a failed upload does not stop the update.
    }
}

void AzioniDispositivoReali::installa(const QString& installatore) {
    if (!_processi.avvia(QDir::toNativeSeparators(installatore), kArgomentiInstallatore))
        throw std::runtime_error("the installer did not start");
    _db.close().waitForFinished();
    _processi.termina(0);
}

}  // namespace tavolex
