#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "data/aggiornamenti.h"
#include "data/backup_cloud.h"
#include "db/database.h"
#include "util/clock.h"
#include "util/fine_programma.h"

namespace tavolex {

class AnalisiRepo;

// The running program's product version ("1.0.13+17"): its version resource
// on Windows, the build's constant elsewhere.
QString versioneProdotto();

// What the start-up drives once the database is open: the backup service and
// the update service. ServiziSfondoReali is built over the real ones; tests
// may pass fakes.
class ServiziSfondo {
public:
    virtual ~ServiziSfondo() = default;
    // Creates the backup service and writes back the settings carried over a
    // restore.
    virtual QFuture<void> completaRipristino() = 0;
    // Creates the update service for the installed version and loads it.
    virtual QFuture<void> caricaAggiornamenti(const QString& versione, qint64 build) = 0;
    // One update check.
    virtual QFuture<bool> controlla() = 0;
    // One automatic backup attempt.
    virtual QFuture<void> automatico() = 0;
};

// How often the two jobs run after their first run at start.
struct PeriodiSfondo {
    std::chrono::milliseconds controllo{std::chrono::seconds(21600)};
    std::chrono::milliseconds backup{std::chrono::seconds(3600)};
};

// The start-up steps after the session's first load: complete a restore, read
// the installed version, create and load the update service, then one update
// check and one backup attempt at once and each again at its period, for the
// life of this object. The jobs are not awaited; whatever they throw is
// logged and the next run goes on.
// Thread-safety: UI thread only.
class AvvioSfondo : public QObject {
    Q_OBJECT

public:
    explicit AvvioSfondo(ServiziSfondo& servizi, QString prodotto = versioneProdotto(),
                         PeriodiSfondo periodi = {}, QObject* parent = nullptr);

    // Ends when the update service is loaded and both jobs have started; fails
    // as the loading failed (no job starts then).
    QFuture<void> avvia();

    const QTimer& timerControllo() const { return _timerControllo; }
    const QTimer& timerBackup() const { return _timerBackup; }

private:
    void _avviaLavori();
    void _controlla();
    void _automatico();

    ServiziSfondo& _servizi;
    QString _prodotto;
    QTimer _timerControllo;
    QTimer _timerBackup;
};

// Where the background services work and whom they call. Production takes
// the defaults; tests point the folders at temporary ones and the backup
// service and the update feed at loopback doubles.
struct ConfigSfondo {
    DbLocation posizione = DbLocation::platform();
    std::shared_ptr<Clock> clock = systemClock();
    // The computer's name sent with each upload; empty: its host name.
    QString dispositivo{};
    BackupCloudTempi tempiBackup{};
    // The update feed's server (a build setting by default), the temporary
    // folder of the installer, the clock and the time limits.
    ConfigAggiornamenti aggiornamenti = ConfigAggiornamenti::sistema();
    // The update's device actions; by default the real ones.
    std::function<std::shared_ptr<AzioniDispositivo>(BackupCloud&)> azioni{};
    // How the real device actions end the program after the installer
    // started; none: the end of the main thread's event loop.
    FineProgramma fine{};
    // Gives backupCloud and aggiornamenti to their process-wide names; only
    // the start-up does, once per process.
    bool pubblica = false;
};

// The backup service and the update service, created in the start-up's order
// and owned here. Destroy it before the database and the analysis repository.
// Thread-safety: UI thread only.
class ServiziSfondoReali final : public ServiziSfondo {
public:
    ServiziSfondoReali(TavolexDb& db, AnalisiRepo& analisi, ConfigSfondo config = {});
    ~ServiziSfondoReali() override;
    ServiziSfondoReali(const ServiziSfondoReali&) = delete;
    ServiziSfondoReali& operator=(const ServiziSfondoReali&) = delete;

    // Null until their step has run.
    BackupCloud* backupCloud() const { return _backup.get(); }
    Aggiornamenti* aggiornamenti() const { return _aggiornamenti.get(); }

    QFuture<void> completaRipristino() override;
    QFuture<void> caricaAggiornamenti(const QString& versione, qint64 build) override;
    QFuture<bool> controlla() override;
    QFuture<void> automatico() override;

private:
    TavolexDb& _db;
    AnalisiRepo& _analisi;
    ConfigSfondo _config;
    std::unique_ptr<BackupCloud> _backup;
    // After the backup service: its device actions upload through it.
    std::unique_ptr<Aggiornamenti> _aggiornamenti;
};

}  // namespace tavolex
