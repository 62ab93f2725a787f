#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <chrono>
#include <memory>
#include <optional>

#include "db/database.h"
#include "db/errors.h"
#include "util/clock.h"

namespace tavolex {

// One copy held by the backup service.
struct BackupRemoto {
    QString nome;
    qint64 dimensione = 0;
    // Local time.
    QDateTime creato;
    QString motivo;
    std::optional<QString> giornata;

    bool operator==(const BackupRemoto&) const = default;
};

// What the backup card shows: the last successful upload and the last failure.
struct StatoBackupCloud {
    std::optional<QDateTime> ultimo;
    std::optional<QString> errore;

    bool operator==(const StatoBackupCloud&) const = default;
};

// The backup credential and the server address.
struct ConfigurazioneBackup {
    QString licenza;
    QString url;

    bool operator==(const ConfigurazioneBackup&) const = default;
};

// A failure of the service, the network or the check of a downloaded copy; the
// message is the Italian text to show unchanged.
class BackupCloudException : public MessaggioUtente {
public:
    using MessaggioUtente::MessaggioUtente;
};

// Time limits of one request to the service. Tests inject short ones.
struct BackupCloudTempi {
    std::chrono::milliseconds connessione{10000};
    std::chrono::milliseconds apertura{15000};
    // From the request sent to the reply's first headers; the body itself has no limit.
    std::chrono::milliseconds risposta{180000};
};

// Copies of the database on the maker's backup service: upload, list, and the
// restore staged beside the database and swapped in at the next start.
// Thread-safety: the QFuture operations from any thread (the network work runs
// on the service's own pool, the settings on the database worker); the static
// ones from any thread; the Conn& overloads only inside a job on the worker.
// The destructor waits for the requests in flight.
class BackupCloud {
public:
    static inline const QString fileRipristino = QStringLiteral("tavolex_zelto.sqlite.ripristino");
    static inline const QString fileRipristinoJson =
        QStringLiteral("tavolex_zelto.sqlite.ripristino.json");
    static inline const QString fileImpostazioniPortate =
        QStringLiteral("tavolex_zelto_backup_cloud.json");
    static inline const QString prefissoPrimaDelRipristino =
        QStringLiteral("tavolex_zelto_prima_del_ripristino_");

    // `posizione` gives the Documents and temporary folders (the database's own),
    // `dispositivo` the computer's host name sent with each upload.
    BackupCloud(TavolexDb& db, std::shared_ptr<Clock> clock = systemClock(),
                DbLocation posizione = DbLocation::platform(), QString dispositivo = {},
                BackupCloudTempi tempi = {});
    ~BackupCloud();
    BackupCloud(const BackupCloud&) = delete;
    BackupCloud& operator=(const BackupCloud&) = delete;

    // The user's Documents folder, where the database and the restore files live.
    static QString cartellaDatabase();

    // (credential, address) when both are non-blank after trimming.
    QFuture<std::optional<ConfigurazioneBackup>> configurazione();
    // Both as stored, trimmed, "" when absent.
    QFuture<ConfigurazioneBackup> configurazioneScritta();
    // Refuses an address of the wrong form; no credential keeps the stored one.
    QFuture<void> salvaConfigurazione(const QString& url,
                                      const std::optional<QString>& licenza = std::nullopt);
    QFuture<StatoBackupCloud> stato();
    // Uploads a copy of the live database, or `file` (never deleted), recording
    // the attempt and its outcome at `ora` (each at its own time when absent).
    QFuture<BackupRemoto> invia(const QString& motivo,
                                const std::optional<QString>& file = std::nullopt,
                                const std::optional<QDateTime>& ora = std::nullopt);
    // The periodic upload: due 20 h after the last success and 1 h after the last
    // attempt; a BackupCloudException is swallowed (it is recorded).
    QFuture<void> automatico();
    // The service's copies, in its order.
    QFuture<QList<BackupRemoto>> elenco();
    // Downloads, checks and stages a copy for the next start.
    QFuture<void> preparaRipristino(const QString& nome);
    // Writes back the settings carried over a restore, then deletes their file;
    // never fails.
    QFuture<void> completaRipristino();

    // Passes when the bytes begin a database of this system with a known version.
    static void controllaDatabase(const QByteArray& byte);
    // Swaps a staged restore in, before the database is opened; the replaced
    // database (and its side files) keep a dated name. Answers whether it swapped.
    // A refused rename throws std::runtime_error.
    static bool applicaRipristino(const QString& cartella, const Clock& clock = SystemClock());

    // ---- Inside a running job ----

    std::optional<ConfigurazioneBackup> configurazione(Conn& c);
    ConfigurazioneBackup configurazioneScritta(Conn& c);
    void salvaConfigurazione(Conn& c, const QString& url, const std::optional<QString>& licenza);
    StatoBackupCloud stato(Conn& c);
    void completaRipristino(Conn& c);

private:
    BackupRemoto _invia(const QString& motivo, const std::optional<QString>& file,
                        const std::optional<QDateTime>& ora);
    void _automatico();
    QList<BackupRemoto> _elenco();
    void _preparaRipristino(const QString& nome);

    // The configuration, refused when missing or unusable.
    ConfigurazioneBackup _configurazioneRichiesta();
    void _scriviImpostazione(const QString& chiave, const std::optional<QString>& valore);

    TavolexDb& _db;
    std::shared_ptr<Clock> _clock;
    DbLocation _posizione;
    QString _dispositivo;
    BackupCloudTempi _tempi;
    // Requests block on their own event loop; keep them off the global pool.
    std::unique_ptr<QThreadPool> _pool;
};

}  // namespace tavolex
