#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "db/database.h"
#include "util/fine_programma.h"

namespace tavolex {

class AnalisiRepo;
class BackupCloud;

// What an update does on the device itself: the copy of the data before the
// download, and handing over to the installer.
// Thread-safety: called by the update service from its own worker thread,
// never from the database worker.
class AzioniDispositivo {
public:
    virtual ~AzioniDispositivo() = default;

    // A local copy of the database and, when the cloud backup is configured,
    // its upload. Throws when the local copy could not be made.
    virtual void copiaDati() = 0;
    // Starts the installer and, once it runs, closes the database and ends the
    // program. Throws when the installer could not be started.
    virtual void installa(const QString& installatore) = 0;
};

// The installer's arguments: silent, no questions, no restart, and it closes
// the running program itself.
inline const QStringList kArgomentiInstallatore{
    QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
    QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")};

// The device actions of the running program.
// Thread-safety: as AzioniDispositivo; the functions it is given are called on
// the update service's worker thread.
class AzioniDispositivoReali final : public AzioniDispositivo {
public:
    // The process starter and the ending are injectable so a test never starts
    // or ends anything.
    struct Processi {
        // Starts a program detached and answers whether it started.
        std::function<bool(const QString& programma, const QStringList& argomenti)> avvia;
        // Ends the program with the exit code (the program's own way out).
        FineProgramma termina;

        // The system's process starter; `fine` the program's way out (by
        // default the end of the main thread's event loop).
        static Processi sistema(FineProgramma fine = fineCicloEventi());
    };

    // `posizione` gives the Documents folder of the local copies.
    AzioniDispositivoReali(TavolexDb& db, AnalisiRepo& analisi, BackupCloud& cloud,
                           DbLocation posizione = DbLocation::platform(),
                           Processi processi = Processi::sistema());

    void copiaDati() override;
    void installa(const QString& installatore) override;

private:
    TavolexDb& _db;
    AnalisiRepo& _analisi;
    BackupCloud& _cloud;
    DbLocation _posizione;
    Processi _processi;
};

}  // namespace tavolex
