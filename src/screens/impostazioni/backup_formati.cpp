/*
 * Turns a backup's time, size and reason into the short Italian texts shown to the user.
 */
#include "screens/impostazioni/backup_formati.h"

#include <QStringList>

namespace tavolex::ui {

QString dataOraBackup(const QDateTime& quando) {
    if (!quando.isValid()) return {};
    return quando.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

qint64 kbBackup(qint64 byte) {
    // Floor of (byte + 512) / 1024, so a half rounds up on either side of 0.
    const qint64 n = byte + 512;
    // Division truncates toward zero, so a negative remainder needs one less: 1536 bytes give 2,
    // 1535 give 1, and -513 gives 0, corrected to -1.
    qint64 kb = n / 1024;
    if (n % 1024 < 0) --kb;
    return kb;
}

QString motivoBackup(const QString& motivo) {
    if (motivo == QLatin1String("chiusura")) return QStringLiteral("dopo la chiusura");
    if (motivo == QLatin1String("automatico")) return QStringLiteral("automatico");
    // Any other reason lands here, including the "manuale" the card sends.
    return QStringLiteral("fatto a mano");
}

QString dettaglioBackup(const BackupRemoto& copia) {
    QStringList parti{motivoBackup(copia.motivo)};
    if (copia.giornata) parti << QStringLiteral("giornata ") + *copia.giornata;
    parti << QString::number(kbBackup(copia.dimensione)) + QStringLiteral(" KB");
    return parti.join(QStringLiteral(" · "));
}

}  // namespace tavolex::ui
