/*
 * Starts the background work in a fixed order: finish a pending restore, load the update service,
 * then run the update check and the automatic backup at once and again at each period. AvvioSfondo
 * holds the order and the timers, while ServiziSfondoReali creates and owns the two services
 * behind them. Startup failures reach the future returned by avvia; failures of the periodic jobs
 * are only logged. The helper poi carries each step back to the context object's thread.
 */
#include "servizi/avvio_sfondo.h"

#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPromise>
#include <exception>
#include <memory>
#include <utility>

#include "data/aggiornamenti_dispositivo.h"
#include "servizi/globali.h"
#include "db/errors.h"

#if defined(_WIN32)
#include <windows.h>

#include <vector>
#endif

#ifndef TAVOLEX_VERSIONE_PRODOTTO
#error "TAVOLEX_VERSIONE_PRODOTTO comes from the build"
#endif

namespace tavolex {

namespace {

Q_LOGGING_CATEGORY(logSfondo, "tavolex.sfondo")

void registra(const char* cosa, std::exception_ptr eccezione) {
    qCWarning(logSfondo).noquote() << cosa << Errore(std::move(eccezione)).testo();
}

// Continues `futuro` on the context's thread; its failure goes to `suErrore`.
template <class T, class Ok, class Ko>
void poi(QObject* contesto, QFuture<T> futuro, Ok suValore, Ko suErrore) {
    // A child of the context: if the context is destroyed first, the watcher goes with it and
    // neither callback runs.
    auto* osservatore = new QFutureWatcher<T>(contesto);
    QObject::connect(
        osservatore, &QFutureWatcherBase::finished, contesto,
        [osservatore, suValore = std::move(suValore), suErrore = std::move(suErrore)]() mutable {
            // Deferred, because the watcher is still emitting the signal that runs this code.
            osservatore->deleteLater();
            try {
                // The future has already finished, so this does not block; it is called because it
                // rethrows a stored exception. The result is not read, which lets the same code
                // serve void and bool. A future cancelled without an exception counts as success.
                osservatore->future().waitForFinished();
            } catch (...) {
                suErrore(std::current_exception());
                return;
            }
            suValore();
        });
    // Set after connecting, so the finished signal cannot be missed, even for a future that is
    // already complete.
    osservatore->setFuture(std::move(futuro));
}

// A job nobody waits for: neither what it throws nor its future's failure
// may end the program.
template <class T>
void senzaAttendere(QObject* contesto, const char* nome, const std::function<QFuture<T>()>& job) {
    // The catch covers a job that throws before it returns a future; a later failure arrives
    // through poi. The name is kept as a bare pointer until then, so it must be a string that
    // lives on, such as a literal.
    try {
        poi(
            contesto, job(), [] {}, [nome](std::exception_ptr e) { registra(nome, e); });
    } catch (...) {
        registra(nome, std::current_exception());
    }
}

#if defined(_WIN32)
// ProductVersion of this executable's version resource, empty when it has none.
QString versioneRisorsa() {
    wchar_t percorso[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, percorso, static_cast<DWORD>(std::size(percorso)));
    // 0 means the call failed; a result equal to the buffer's size means the path was cut.
    if (n == 0 || n >= std::size(percorso)) return {};
    DWORD handle = 0;
    const DWORD dimensione = GetFileVersionInfoSizeW(percorso, &handle);
    if (dimensione == 0) return {};
    std::vector<char> dati(dimensione);
    if (!GetFileVersionInfoW(percorso, 0, dimensione, dati.data())) return {};
    struct Traduzione {
        WORD lingua;
        WORD codepage;
    };
    // VerQueryValueW returns pointers into dati, so the buffer must outlive every use of them.
    Traduzione* traduzioni = nullptr;
    UINT lunghezza = 0;
    if (!VerQueryValueW(dati.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&traduzioni), &lunghezza) ||
        lunghezza < sizeof(Traduzione)) {
        return {};
    }
    // The key is built from the first translation listed, each number as four hex digits padded
    // with zeros: language 0x0409 with code page 0x04b0 gives
    // \StringFileInfo\040904b0\ProductVersion.
    const QString chiave = QStringLiteral("\\StringFileInfo\\%1%2\\ProductVersion")
                               .arg(traduzioni[0].lingua, 4, 16, QLatin1Char('0'))
                               .arg(traduzioni[0].codepage, 4, 16, QLatin1Char('0'));
    wchar_t* valore = nullptr;
    if (!VerQueryValueW(dati.data(), reinterpret_cast<const wchar_t*>(chiave.utf16()),
                        reinterpret_cast<void**>(&valore), &lunghezza) ||
        lunghezza == 0) {
        return {};
    }
    return QString::fromWCharArray(valore).trimmed();
}
#endif

}  // namespace

// On Windows the executable's own resource wins; the version set by the build serves when that is
// empty, and on other platforms.
QString versioneProdotto() {
#if defined(_WIN32)
    const QString risorsa = versioneRisorsa();
    if (!risorsa.isEmpty()) return risorsa;
#endif
    return QStringLiteral(TAVOLEX_VERSIONE_PRODOTTO);
}

// Only prepares the timers; nothing runs before avvia. The services are held by reference and must
// outlive this object.
AvvioSfondo::AvvioSfondo(ServiziSfondo& servizi, QString prodotto, PeriodiSfondo periodi,
                         QObject* parent)
    : QObject(parent), _servizi(servizi), _prodotto(std::move(prodotto)) {
    _timerControllo.setInterval(periodi.controllo);
    _timerBackup.setInterval(periodi.backup);
    connect(&_timerControllo, &QTimer::timeout, this, &AvvioSfondo::_controlla);
    connect(&_timerBackup, &QTimer::timeout, this, &AvvioSfondo::_automatico);
}

// Each step starts after the one before has succeeded. A failure anywhere ends the future with the
// exception and leaves the timers stopped. If this object is destroyed midway, the pending
// callbacks go with it and the future ends cancelled.
QFuture<void> AvvioSfondo::avvia() {
    auto promessa = std::make_shared<QPromise<void>>();
    promessa->start();
    auto fallisci = [promessa](std::exception_ptr e) {
        promessa->setException(e);
        promessa->finish();
    };
    try {
        poi(
            this, _servizi.completaRipristino(),
            [this, promessa, fallisci] {
                // This runs from the event loop, outside the outer try, so an exception must be
                // caught again here to reach the future.
                try {
                    const auto [versione, build] = Aggiornamenti::versioneInstallata(_prodotto);
                    poi(
                        this, _servizi.caricaAggiornamenti(versione, build),
                        [this, promessa] {
                            // The first runs are started before the future finishes, but their
                            // outcome is not awaited.
                            _avviaLavori();
                            promessa->finish();
                        },
                        fallisci);
                } catch (...) {
                    fallisci(std::current_exception());
                }
            },
            fallisci);
    } catch (...) {
        fallisci(std::current_exception());
    }
    return promessa->future();
}

void AvvioSfondo::_avviaLavori() {
    // The first run now, the next after a full period.
    _controlla();
    _timerControllo.start();
    _automatico();
    _timerBackup.start();
}

void AvvioSfondo::_controlla() {
    // The bool result is dropped; here the check matters only for its failure, which is logged.
    senzaAttendere<bool>(this, "controllo degli aggiornamenti",
                         [this] { return _servizi.controlla(); });
}

void AvvioSfondo::_automatico() {
    senzaAttendere<void>(this, "backup automatico", [this] { return _servizi.automatico(); });
}

ServiziSfondoReali::ServiziSfondoReali(TavolexDb& db, AnalisiRepo& analisi, ConfigSfondo config)
    : _db(db), _analisi(analisi), _config(std::move(config)) {}

ServiziSfondoReali::~ServiziSfondoReali() {
    // Withdrawn first, so the globals no longer lead to services that are being destroyed.
    if (_config.pubblica) {
        tavolex::aggiornamenti.ritira();
        tavolex::backupCloud.ritira();
    }
    // The update service waits for its threads; its actions use the backup service.
    _aggiornamenti.reset();
    _backup.reset();
}

QFuture<void> ServiziSfondoReali::completaRipristino() {
    // The backup service is created here and not in the constructor, so this must be the first
    // call: the other methods rely on it directly or through the update service.
    _backup = std::make_unique<BackupCloud>(_db, _config.clock, _config.posizione,
                                            _config.dispositivo, _config.tempiBackup);
    if (_config.pubblica) tavolex::backupCloud.imposta(*_backup);
    return _backup->completaRipristino();
}

QFuture<void> ServiziSfondoReali::caricaAggiornamenti(const QString& versione, qint64 build) {
    // Needs _backup from completaRipristino, since the actions refer to it. A factory in the
    // configuration replaces the real device actions, and fineCicloEventi() is the way to end the
    // program when none is configured.
    std::shared_ptr<AzioniDispositivo> azioni =
        _config.azioni ? _config.azioni(*_backup)
                       : std::make_shared<AzioniDispositivoReali>(
                             _db, _analisi, *_backup, _config.posizione,
                             AzioniDispositivoReali::Processi::sistema(
                                 _config.fine ? _config.fine : fineCicloEventi()));
    _aggiornamenti = std::make_unique<Aggiornamenti>(_db, std::move(azioni), build, versione,
                                                     _config.aggiornamenti);
    if (_config.pubblica) tavolex::aggiornamenti.imposta(*_aggiornamenti);
    return _aggiornamenti->carica();
}

QFuture<bool> ServiziSfondoReali::controlla() {
    // Valid once caricaAggiornamenti has created the service; AvvioSfondo ensures this by starting
    // its jobs after loading.
    return _aggiornamenti->controlla();
}

QFuture<void> ServiziSfondoReali::automatico() {
    return _backup->automatico();
}

}  // namespace tavolex
