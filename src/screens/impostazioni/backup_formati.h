#pragma once

#include <QDateTime>
#include <QString>

#include "data/backup_cloud.h"

// How the cloud-backup card writes times, sizes and reasons.
namespace tavolex::ui {

// "dd/MM/yyyy HH:mm" of a local time; empty when the time is not valid.
QString dataOraBackup(const QDateTime& quando);
// Bytes as whole KB (1,024 bytes), halves upward.
qint64 kbBackup(qint64 byte);
// Why a copy was made, as the chooser says it.
QString motivoBackup(const QString& motivo);
// The chooser's line under a copy's time: reason, business day when known,
// size, joined by " · ".
QString dettaglioBackup(const BackupRemoto& copia);

}  // namespace tavolex::ui
