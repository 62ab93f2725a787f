#pragma once

#include <QDateTime>
#include <QFuture>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "data/aggiornamenti_dispositivo.h"
#include "db/database.h"
#include "util/clock.h"

namespace tavolex {

// The newest Windows version as the maker's feed publishes it.
struct VersioneOnline {
    QString versione{};
    qint64 build = 0;
    // 0 when the feed gives none.
    qint64 buildMinima = 0;
    QString url{};
    // Lower-case hexadecimal; empty when the feed gives none.
    QString sha256{};
    // 0 when the feed gives none.
    qint64 byte = 0;
    // Empty when the feed gives none.
    QString data{};
    QStringList novita{};

    // The feed's "windows" entry (or the cached copy of it). None when a
    // required member is missing or of the wrong kind, when the version text
    // is not a plain name (it becomes part of a file name), or when the
    // installer address is not https (plain http only on a loopback host).
    // Optional members of the wrong kind count as absent.
    static std::optional<VersioneOnline> daJson(const QJsonValue& voce);
    // Compact JSON with the members in the feed's order and the defaults filled in.
    QString json() const;
    bool operator==(const VersioneOnline&) const = default;
};

enum class FaseAggiornamento { nessuna, disponibile, copia, scarica, pronta, errore };

// Time limits of the feed check and of the download. Tests inject short ones.
struct TempiAggiornamento {
    std::chrono::milliseconds connessioneControllo{10000};
    std::chrono::milliseconds aperturaControllo{15000};
    std::chrono::milliseconds rispostaControllo{30000};
    std::chrono::milliseconds connessioneDownload{15000};
    std::chrono::milliseconds aperturaDownload{20000};
    std::chrono::milliseconds rispostaDownload{30000};
    // The longest wait between two chunks of the installer.
    std::chrono::milliseconds pausaDownload{60000};
};

// Where the update service looks and writes. Production takes the defaults
// (the maker's server, the system's temporary folder).
struct ConfigAggiornamenti {
    // The maker's server (a build setting); the feed is under it at kPercorsoFeed.
    QString server = serverPredefinito();
    QString cartellaTemp{};
    std::shared_ptr<Clock> clock = systemClock();
    TempiAggiornamento tempi{};

    static ConfigAggiornamenti sistema();
    static QString serverPredefinito();
};

// The update service: the feed check, the cached newest version, the download
// with its digest check, and the hand-over to the installer. It never throws
// to the screens for network, file or feed failures: a check answers false, a
// download or an install ends in phase errore with the message to show.
// Thread-safety: created, destroyed and called on the UI thread; the getters
// from any thread. Checks and downloads run on the service's own threads;
// `cambiato` is always emitted on the thread the service lives on.
class Aggiornamenti : public QObject {
    Q_OBJECT

public:
    static inline const QString kPiattaforma = QStringLiteral("windows");
    static inline const QString kPercorsoFeed = QStringLiteral("/download/zelto-versione.json");

    Aggiornamenti(TavolexDb& db, std::shared_ptr<AzioniDispositivo> azioni, qint64 build,
                  const QString& versione,
                  ConfigAggiornamenti config = ConfigAggiornamenti::sistema(),
                  QObject* parent = nullptr);
    // Asks a running download to stop and waits for the service's threads.
    ~Aggiornamenti() override;

    // The version and build of a product version text such as "1.0.13+17";
    // a build that is not a whole number gives 0.
    static std::pair<QString, qint64> versioneInstallata(const QString& prodotto);
    // A version text that may become part of a file name.
    static bool versioneAmmessa(const QString& versione);
    // The installer's file in the temporary folder, or none when the version
    // text is not admitted or the path would leave the folder.
    static std::optional<QString> fileInstallatore(const QString& cartellaTemp,
                                                   const QString& versione);
    // An empty or malformed expected digest never matches.
    static bool digestCorrisponde(const QString& atteso, const QByteArray& calcolato);

    // Restores the cached state at start.
    QFuture<void> carica();
    // Reads the feed; true when an answer was read.
    QFuture<bool> controlla();
    // Copies the data, downloads the installer and checks its digest; ends when
    // the download has ended in any way (the phase tells how).
    QFuture<void> scarica();
    // The running download stops at its next chunk.
    bool annulla();
    // Hands over to the downloaded installer; without one it does nothing.
    QFuture<void> installa();
    void novitaViste();
    QFuture<qint64> documentiInStampa();

    const QString& versione() const { return _versione; }
    qint64 build() const { return _build; }
    std::optional<VersioneOnline> online() const;
    std::optional<QDateTime> ultimoControllo() const;
    FaseAggiornamento fase() const;
    double progresso() const;
    qint64 ricevuti() const;
    std::optional<QString> errore() const;
    std::optional<QString> installatore() const;
    bool obbligatorio() const;
    std::optional<QStringList> novita() const;
    // A newer build than the installed one is known.
    bool nuovaDisponibile() const;
    // The host name of the maker's update server, as the screens name it.
    QString sito() const { return _sito(); }

    // ---- Inside a running job ----

    // Reads the cached state and records the installed build as seen.
    void carica(Conn& c);
    qint64 documentiInStampa(Conn& c);

Q_SIGNALS:
    // Every change of phase, every check, the loading and every chunk.
    void cambiato();

private:
    // A download step failed; the message is the one to show.
    struct _ErroreAggiornamento {
        QString messaggio;
    };
    // The user asked the download to stop.
    struct _Annullato {};

    bool _controlla();
    void _scarica(const VersioneOnline& versione);
    // The installer streamed to its file and its digest; answers the checked file.
    QString _scaricaInstallatore(const VersioneOnline& versione);
    // Emits cambiato on the service's thread.
    void _notifica();
    bool _nuovaDisponibile() const;
    QString _sito() const;

    TavolexDb& _db;
    std::shared_ptr<AzioniDispositivo> _azioni;
    const qint64 _build;
    const QString _versione;
    const ConfigAggiornamenti _config;
    const QString _feed;

    mutable std::mutex _mutex;
    std::optional<VersioneOnline> _online;
    std::optional<QDateTime> _ultimoControllo;
    FaseAggiornamento _fase = FaseAggiornamento::nessuna;
    double _progresso = 0.0;
    qint64 _ricevuti = 0;
    std::optional<QString> _errore;
    std::optional<QString> _installatore;
    bool _obbligatorio = false;
    std::optional<QStringList> _novita;
    std::atomic<bool> _annulla{false};

    // Checks and downloads block on their own event loops; keep them off the
    // global pool.
    std::unique_ptr<QThreadPool> _pool;
};

}  // namespace tavolex
