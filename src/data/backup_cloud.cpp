/*
 * Keeps backups of the application's SQLite database on a remote service and brings one back. An
 * upload takes a snapshot, gzips it to a temporary file and posts it; the times of the last
 * attempt and the last success and the last error stay in the settings, where the automatic upload
 * reads whether it is due. A restore has three stages: _preparaRipristino downloads, checks and
 * stages a database with this installation's settings, applicaRipristino swaps the files before
 * the database is opened, and completaRipristino writes the settings into the restored one.
 * Network jobs run on the class's own pool and wait for database jobs; the overloads taking a Conn
 * run inside one.
 */
#include "data/backup_cloud.h"

#include <sqlite3.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>
#include <array>
#include <chrono>
#include <stdexcept>

#include "data/http_client.h"
#include "data/impostazioni.h"
#include "util/euro.h"
#include "util/json_writer.h"
#include "util/sul_pool.h"

namespace tavolex {

namespace {

const QString kChiaveUrl = QStringLiteral("backup_cloud_url");
// This key and the next two name both a row in the settings and a field of the staged JSON file.
// _preparaRipristino writes them and completaRipristino reads them, so a changed name loses the
// values of a restore already staged.
const QString kChiaveTentativo = QStringLiteral("backup_cloud_tentativo");
const QString kChiaveUltimo = QStringLiteral("backup_cloud_ultimo");
const QString kChiaveErrore = QStringLiteral("backup_cloud_errore");
const QByteArray kIntestazioneLicenza = "X-Tavolex-Zelto-Licenza";
// Starts and ends with "/": indirizzoPulito strips the slashes it would double, and richiestaDi
// appends a query or a backup name straight after it.
const QByteArray kPercorso = "/api/tavolex-zelto/backup/";

// These texts reach the user through BackupCloudException, and a failed upload also stores its
// text under kChiaveErrore. Local or unexpected failures use std::runtime_error with an English
// text instead and are not stored.
const QString msgConfigurazione = QStringLiteral(
    "Backup cloud non configurato: imposta l'indirizzo del server e la licenza del backup.");
const QString msgIndirizzo =
    QStringLiteral("L'indirizzo del server comincia con https:// (o http://).");
const QString msgIndirizzoNonSicuro =
    QStringLiteral("L'indirizzo del server deve cominciare con https://.");
const QString msgLicenza = QStringLiteral("La licenza del backup contiene caratteri non validi.");
const QString msgNonRaggiungibile =
    QStringLiteral("Server del backup non raggiungibile: controlla la connessione a internet.");
const QString msgNonRisponde = QStringLiteral("Il server del backup non risponde.");
const QString msgComunicazione = QStringLiteral("Errore di comunicazione con il server: ");
const QString msgRovinato = QStringLiteral("Il backup scaricato è rovinato.");
const QString msgNonDatabase = QStringLiteral("Il backup non contiene un database.");
const QString msgNonNostro = QStringLiteral("Il backup non è un database di TAVOLEX Zelto.");
const QString msgPiuNuovo = QStringLiteral(
    "Il backup viene da una versione più nuova di TAVOLEX Zelto: aggiorna prima l'app.");

// A JSON answer of the service larger than this is not one.
constexpr qint64 rispostaMassima = 16 * 1024 * 1024;
// Files are copied, compressed and expanded in pieces of 256 KiB, so memory use does not grow with
// the database.
constexpr qint64 pezzoFile = 256 * 1024;
constexpr int livelloGzip = 6;

// SQLite finds these files by appending the suffix to the full database name, so they have to be
// renamed or removed together with it.
const QString sideSuffixes[] = {QStringLiteral("-wal"), QStringLiteral("-shm"),
                                QStringLiteral("-journal")};

// Wall-clock microseconds, used to give each temporary file a name of its own, since several jobs
// may run at once on the pool.
qint64 microsecondi() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Removes a file when present, quietly: used on the clean-up paths.
void rimuovi(const QString& percorso) {
    if (!percorso.isEmpty() && QFileInfo::exists(percorso)) QFile::remove(percorso);
}

// Deletes the files it names when it goes out of scope, on every path.
class FileTemporanei {
public:
    FileTemporanei() = default;
    FileTemporanei(const FileTemporanei&) = delete;
    FileTemporanei& operator=(const FileTemporanei&) = delete;
    ~FileTemporanei() {
        for (const QString& f : _file) rimuovi(f);
    }
    // Register a path before creating the file: a half-written file is then removed too, and a
    // path that never came to exist is skipped. The returned reference lasts until the next
    // append, so callers copy it.
    const QString& aggiungi(const QString& f) {
        _file.append(f);
        return _file.last();
    }

private:
    QStringList _file;
};

// The licence is sent as an HTTP header value, where a carriage return or line feed would end the
// header. The category test also catches the controls above 0x7f, such as U+0085.
bool haControlli(const QString& testo) {
    for (const QChar c : testo) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control) {
            return true;
        }
    }
    return false;
}

// An address trimmed and without trailing "/".
QString indirizzoPulito(const QString& url) {
    QString pulito = url.trimmed();
    while (pulito.endsWith(u'/')) pulito.chop(1);
    return pulito;
}

// The address as a URL the client may use: https, or plain http on a loopback host.
bool indirizzoSicuro(const QString& url) {
    return indirizzoHttpAmmesso(QUrl(url, QUrl::StrictMode));
}

// Reads a stored ISO text as local wall-clock time: setTimeSpec keeps the digits and changes just
// their meaning, without converting. Missing or unreadable text gives nullopt, which the callers
// treat as "never happened".
std::optional<QDateTime> tempoLocale(const std::optional<QString>& testo) {
    if (!testo) return std::nullopt;
    QDateTime t = QDateTime::fromString(*testo, Qt::ISODate);
    if (!t.isValid()) return std::nullopt;
    t.setTimeSpec(Qt::LocalTime);
    return t;
}

// A stored time later than now is not a time that passed: it counts as absent.
std::optional<QDateTime> passato(const std::optional<QDateTime>& t, const QDateTime& ora) {
    // Without this, a clock set back after an upload would leave a time in the future, and
    // automatic uploads would stay blocked until the clock caught up with it.
    if (t && *t > ora) return std::nullopt;
    return t;
}

// Turns a failed exchange into the message for the user. It is also used for replies that did get
// a status but whose body was cut off.
BackupCloudException guastoDiRete(const HttpRisposta& r) {
    using Interruzione = HttpRisposta::Interruzione;
    // The client's own reason for stopping decides first. The Qt error is consulted just for
    // Annullata and Nessuna, which say nothing about the network.
    switch (r.interruzione) {
        case Interruzione::Connessione:
            return BackupCloudException(msgNonRaggiungibile);
        case Interruzione::Tempo:
            return BackupCloudException(msgNonRisponde);
        case Interruzione::TroppoGrande:
            return BackupCloudException(msgComunicazione +
                                        QStringLiteral("risposta troppo grande."));
        case Interruzione::Annullata:
        case Interruzione::Nessuna:
            break;
    }
    switch (r.errore) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
            return BackupCloudException(msgNonRaggiungibile);
        case QNetworkReply::TimeoutError:
        case QNetworkReply::ProxyTimeoutError:
            return BackupCloudException(msgNonRisponde);
        // Errors without a message of their own, such as a TLS failure, keep the client's text
        // after the common prefix.
        default:
            return BackupCloudException(msgComunicazione + r.testoErrore);
    }
}

// The service's error text of a reply body, or "Il server ha risposto N.".
QString testoErrore(const std::optional<QJsonObject>& oggetto, int stato) {
    // With no JSON object in the body and a status of 503, the result is "Il server ha risposto
    // 503."; an "error" that is not a string is ignored in the same way.
    if (oggetto) {
        const QJsonValue errore = oggetto->value(QStringLiteral("error"));
        if (errore.isString()) return errore.toString();
    }
    return QStringLiteral("Il server ha risposto %1.").arg(stato);
}

// A valid JSON array or an unreadable body both give nullopt, so callers have a single case to
// handle.
std::optional<QJsonObject> oggettoJson(const QByteArray& corpo) {
    const std::optional<QJsonDocument> doc = documentoJson(corpo);
    if (!doc || !doc->isObject()) return std::nullopt;
    return doc->object();
}

// A reply of an unexpected shape: not the service's failure, so not its exception.
[[noreturn]] void formaInattesa(const char* cosa) {
    throw std::runtime_error(std::string("backup service reply without a usable ") + cosa);
}

// Reads one backup entry. The name, size and creation time are required and a wrong type throws;
// the reason falls back to "manuale" and the day stays unset when absent, so entries without them
// can still be listed.
BackupRemoto backupDa(const QJsonValue& valore) {
    if (!valore.isObject()) formaInattesa("backup entry");
    const QJsonObject o = valore.toObject();
    const QJsonValue nome = o.value(QStringLiteral("nome"));
    const QJsonValue dimensione = o.value(QStringLiteral("dimensione"));
    const QJsonValue creato = o.value(QStringLiteral("creato"));
    if (!nome.isString() || !dimensione.isDouble() || !creato.isString()) {
        formaInattesa("backup entry");
    }
    const QDateTime quando = QDateTime::fromString(creato.toString(), Qt::ISODateWithMs);
    if (!quando.isValid()) formaInattesa("creation time");
    const QJsonValue motivo = o.value(QStringLiteral("motivo"));
    const QJsonValue giornata = o.value(QStringLiteral("giornata"));
    BackupRemoto b;
    b.nome = nome.toString();
    b.dimensione = static_cast<qint64>(dimensione.toDouble());
    // The service's time is converted to local time here, unlike in tempoLocale, where the stored
    // digits are already local.
    b.creato = quando.toLocalTime();
    b.motivo = motivo.isString() ? motivo.toString() : QStringLiteral("manuale");
    if (giornata.isString()) b.giornata = giornata.toString();
    return b;
}

// Compresses a file into another as gzip, a piece at a time.
void comprimi(const QString& da, const QString& a) {
    QFile in(da);
    QFile out(a);
    if (!in.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read the copy to upload: " +
                                 in.errorString().toStdString());
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write the compressed copy: " +
                                 out.errorString().toStdString());
    }
    // Zeroing the struct leaves the allocator fields null, which makes zlib use its own. It has no
    // destructor, so each exit after a successful init has to call deflateEnd.
    z_stream z{};
    // windowBits 31: the gzip framing.
    if (deflateInit2(&z, livelloGzip, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("gzip initialisation failed");
    }
    QByteArray dentro(pezzoFile, Qt::Uninitialized);
    QByteArray fuori(pezzoFile, Qt::Uninitialized);
    int esito = Z_OK;
    bool fine = false;
    while (!fine) {
        const qint64 letti = in.read(dentro.data(), dentro.size());
        if (letti < 0) {
            deflateEnd(&z);
            throw std::runtime_error("cannot read the copy to upload");
        }
        // A read of zero bytes is the end of the file and triggers one last round with Z_FINISH. A
        // 600 KiB file is read as 256, 256, 88 and 0 KiB, and the fourth round writes the gzip
        // trailer. An empty file still yields a valid gzip.
        fine = letti == 0;
        z.next_in = reinterpret_cast<Bytef*>(dentro.data());
        z.avail_in = static_cast<uInt>(letti);
        // A full output buffer means deflate may hold more, so it is called again until it leaves
        // room. When the buffer was filled exactly, the extra call can return Z_BUF_ERROR, which
        // is harmless; that is why just Z_STREAM_ERROR counts as a failure.
        do {
            z.next_out = reinterpret_cast<Bytef*>(fuori.data());
            z.avail_out = static_cast<uInt>(fuori.size());
            esito = deflate(&z, fine ? Z_FINISH : Z_NO_FLUSH);
            const qint64 prodotti = fuori.size() - z.avail_out;
            if (esito == Z_STREAM_ERROR || out.write(fuori.constData(), prodotti) != prodotti) {
                deflateEnd(&z);
                throw std::runtime_error("cannot write the compressed copy");
            }
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    // Z_STREAM_END proves that the trailer was produced. The flush brings out write errors still
    // hidden in QFile's buffer, before the caller reopens the file by name.
    if (esito != Z_STREAM_END || !out.flush()) {
        throw std::runtime_error("cannot write the compressed copy");
    }
}

// Decompresses a gzip file (one or more members) into another; data that are not
// gzip are a damaged copy.
void decomprimi(const QString& da, const QString& a) {
    QFile in(da);
    QFile out(a);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot open the downloaded copy");
    }
    // As in comprimi, the zeroed struct selects zlib's allocator and must be released by hand
    // before each throw. Window bits 31 accept the gzip framing alone, so a bare zlib stream is
    // refused.
    z_stream z{};
    if (inflateInit2(&z, 31) != Z_OK) throw std::runtime_error("gzip initialisation failed");
    QByteArray dentro(pezzoFile, Qt::Uninitialized);
    QByteArray fuori(pezzoFile, Qt::Uninitialized);
    bool finito = false;
    bool vuoto = true;
    for (;;) {
        const qint64 letti = in.read(dentro.data(), dentro.size());
        if (letti < 0) {
            inflateEnd(&z);
            throw std::runtime_error("cannot read the downloaded copy");
        }
        if (letti == 0) break;
        vuoto = false;
        z.next_in = reinterpret_cast<Bytef*>(dentro.data());
        z.avail_in = static_cast<uInt>(letti);
        while (z.avail_in > 0) {
            // inflateReset keeps the input position, so the new member starts at the byte after
            // the previous trailer. If those bytes are not a gzip header, the next inflate fails
            // and the copy is reported as damaged.
            if (finito) {
                // Another gzip member follows.
                inflateReset(&z);
                finito = false;
            }
            z.next_out = reinterpret_cast<Bytef*>(fuori.data());
            z.avail_out = static_cast<uInt>(fuori.size());
            const int esito = inflate(&z, Z_NO_FLUSH);
            // A checksum or length mismatch in the trailer also ends here, so damaged content is
            // caught even when it expands without trouble.
            if (esito != Z_OK && esito != Z_STREAM_END) {
                inflateEnd(&z);
                throw BackupCloudException(msgRovinato);
            }
            const qint64 prodotti = fuori.size() - z.avail_out;
            if (out.write(fuori.constData(), prodotti) != prodotti) {
                inflateEnd(&z);
                throw std::runtime_error("cannot write the downloaded copy");
            }
            if (esito == Z_STREAM_END) finito = true;
        }
    }
    inflateEnd(&z);
    // A download cut in the middle of a member never reaches Z_STREAM_END, so finito is still
    // false. Without this test a shortened database would pass as fully expanded.
    if (vuoto || !finito) throw BackupCloudException(msgRovinato);
    if (!out.flush()) throw std::runtime_error("cannot write the downloaded copy");
}

// SQLite's own check of every page of a database file, read-only.
bool integro(const QString& percorso) {
    sqlite3* db = nullptr;
    const QByteArray nome = QDir::toNativeSeparators(percorso).toUtf8();
    // Read-only mode also keeps SQLite from creating an empty database when the path is missing. A
    // failed open can still leave a handle, so the close below runs in either case; closing a null
    // handle does nothing.
    bool ok = sqlite3_open_v2(nome.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_stmt* st = nullptr;
        // A sound database answers with exactly one row, "ok". Problems come as rows of text, so
        // both the content of the first row and the absence of a second are required.
        ok = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
             sqlite3_step(st) == SQLITE_ROW &&
             QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok" &&
             sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return ok;
}

// Leaves the result to conferma: this function copies the bytes but does not commit them.
void copiaSalvata(const QString& da, QSaveFile& a) {
    QFile in(da);
    if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the checked copy");
    QByteArray pezzo(pezzoFile, Qt::Uninitialized);
    for (;;) {
        const qint64 letti = in.read(pezzo.data(), pezzo.size());
        if (letti < 0) throw std::runtime_error("cannot read the checked copy");
        if (letti == 0) break;
        // No throw is needed here: QSaveFile remembers a failed write and makes commit() fail, so
        // conferma reports it with the device's error text.
        if (a.write(pezzo.constData(), letti) != letti) break;
    }
}

// Until commit() succeeds, the data sit in a temporary file that QSaveFile discards, so a failure
// leaves any earlier file of that name as it was.
void conferma(QSaveFile& f, const QString& cosa) {
    // commit() flushes to disk before it takes the final name.
    if (!f.commit()) {
        throw std::runtime_error("cannot write " + cosa.toStdString() + ": " +
                                 f.errorString().toStdString());
    }
}

void rinomina(const QString& da, const QString& a) {
    // QFile::rename refuses to overwrite, so a target that may already exist has to be removed
    // first, as applicaRipristino does.
    if (!QFile::rename(da, a)) {
        throw std::runtime_error("cannot rename " + QDir::toNativeSeparators(da).toStdString() +
                                 " to " + QDir::toNativeSeparators(a).toStdString());
    }
}

}  // namespace

// The database is held by reference and has to outlive this object. An empty device name is
// replaced by the host name, which is sent with each upload.
BackupCloud::BackupCloud(TavolexDb& db, std::shared_ptr<Clock> clock, DbLocation posizione,
                         QString dispositivo, BackupCloudTempi tempi)
    : _db(db),
      _clock(std::move(clock)),
      _posizione(std::move(posizione)),
      _dispositivo(dispositivo.isEmpty() ? QSysInfo::machineHostName() : std::move(dispositivo)),
      _tempi(tempi),
      _pool(std::make_unique<QThreadPool>()) {
    // Jobs here block on the network and on database futures; a pool of their own keeps those
    // waits from using up threads of the global one.
    _pool->setMaxThreadCount(4);
    _pool->setObjectName(QStringLiteral("backup_cloud"));
}

BackupCloud::~BackupCloud() {
    // Queued and running jobs hold a bare this, so they have to end before the members go.
    // Destruction can therefore take as long as a running transfer.
    _pool->waitForDone();
}

QString BackupCloud::cartellaDatabase() {
    return DbLocation::platform().documentsFolder();
}

QFuture<std::optional<ConfigurazioneBackup>> BackupCloud::configurazione() {
    // The overload taking a Conn does the work, so code already inside a database job can call
    // that one directly without queuing another job.
    return _db.run([this](Conn& c) { return configurazione(c); });
}

QFuture<ConfigurazioneBackup> BackupCloud::configurazioneScritta() {
    return _db.run([this](Conn& c) { return configurazioneScritta(c); });
}

QFuture<void> BackupCloud::salvaConfigurazione(const QString& url,
                                               const std::optional<QString>& licenza) {
    return _db.run([this, url, licenza](Conn& c) { salvaConfigurazione(c, url, licenza); });
}

QFuture<StatoBackupCloud> BackupCloud::stato() {
    return _db.run([this](Conn& c) { return stato(c); });
}

QFuture<BackupRemoto> BackupCloud::invia(const QString& motivo, const std::optional<QString>& file,
                                         const std::optional<QDateTime>& ora) {
    // The arguments are captured by value: the job starts later, when the caller's references may
    // already be gone.
    return sulPool<BackupRemoto>(*_pool,
                                 [this, motivo, file, ora] { return _invia(motivo, file, ora); });
}

QFuture<void> BackupCloud::automatico() {
    return sulPool<void>(*_pool, [this] { _automatico(); });
}

QFuture<QList<BackupRemoto>> BackupCloud::elenco() {
    return sulPool<QList<BackupRemoto>>(*_pool, [this] { return _elenco(); });
}

QFuture<void> BackupCloud::preparaRipristino(const QString& nome) {
    return sulPool<void>(*_pool, [this, nome] { _preparaRipristino(nome); });
}

QFuture<void> BackupCloud::completaRipristino() {
    return _db.run([this](Conn& c) { completaRipristino(c); });
}

// ---- Inside a running job ----

void BackupCloud::_scriviImpostazione(const QString& chiave, const std::optional<QString>& valore) {
    // Blocks the calling pool thread until the value is stored, which keeps the order of the steps
    // in _invia, and passes on an exception of the database job.
    _db.run([this, chiave, valore](Conn& c) { scriviImpostazione(_db, c, chiave, valore); })
        .waitForFinished();
}

ConfigurazioneBackup BackupCloud::configurazioneScritta(Conn& c) {
    const AziendaTable& a = _db.azienda();
    // A missing row or a null licence leaves the licence empty. This version returns a half-filled
    // configuration as it is, which the restore needs in order to carry it over unchanged.
    const std::optional<Azienda> azienda = a.select().where(a.id.equals(1)).getOptional(c);
    ConfigurazioneBackup scritta;
    if (azienda && azienda->licenza) scritta.licenza = azienda->licenza->trimmed();
    scritta.url = leggiImpostazione(_db, c, kChiaveUrl).value_or(QString()).trimmed();
    return scritta;
}

std::optional<ConfigurazioneBackup> BackupCloud::configurazione(Conn& c) {
    const ConfigurazioneBackup scritta = configurazioneScritta(c);
    // Both values are needed to send a request, so one alone counts as not configured.
    if (scritta.licenza.isEmpty() || scritta.url.isEmpty()) return std::nullopt;
    return scritta;
}

void BackupCloud::salvaConfigurazione(Conn& c, const QString& url,
                                      const std::optional<QString>& licenza) {
    // Asks for a lower-case scheme followed by at least one character of a host. It gives the
    // message about the form of the address; whether plain http is allowed is decided by
    // indirizzoSicuro.
    static const QRegularExpression forma(QStringLiteral("^https?://[^\\s/]+"));
    const QString pulito = indirizzoPulito(url);
    // An empty address is accepted and stored, and that turns the backup off.
    if (!pulito.isEmpty()) {
        if (!forma.match(pulito).hasMatch()) throw BackupCloudException(msgIndirizzo);
        // The credential travels with every request: never in clear to another host.
        if (!indirizzoSicuro(pulito)) throw BackupCloudException(msgIndirizzoNonSicuro);
    }
    // A licenza of nullopt leaves the stored licence alone, while a blank one is a request to
    // clear it. For this reason the update below tests licenza and not nuova.
    std::optional<QString> nuova;
    if (licenza) {
        const QString l = licenza->trimmed();
        if (haControlli(l)) throw BackupCloudException(msgLicenza);
        if (!l.isEmpty()) nuova = l;
    }
    // The checks above throw before anything is written, and the transaction keeps the address and
    // the licence from being changed one without the other.
    c.transaction([&] {
        scriviImpostazione(_db, c, kChiaveUrl, pulito);
        if (licenza) {
            const AziendaTable& a = _db.azienda();
            a.updateWhere(c, AziendaCompanion{.licenza = nuova}, a.id.equals(1));
        }
    });
}

StatoBackupCloud BackupCloud::stato(Conn& c) {
    return StatoBackupCloud{tempoLocale(leggiImpostazione(_db, c, kChiaveUltimo)),
                            leggiImpostazione(_db, c, kChiaveErrore)};
}

void BackupCloud::completaRipristino(Conn& c) {
    // The restored database holds the settings it had when the backup was made, perhaps on another
    // machine. This file, put in place by applicaRipristino, brings back those of this
    // installation; without it there is nothing to do.
    const QString percorso = QDir(_posizione.documentsFolder()).filePath(fileImpostazioniPortate);
    if (!QFileInfo::exists(percorso)) return;
    try {
        QFile f(percorso);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("unreadable");
        const std::optional<QJsonObject> o = oggettoJson(f.readAll());
        if (!o) throw std::runtime_error("not a JSON object");
        auto testo = [&](const char* chiave) -> std::optional<QString> {
            const QJsonValue v = o->value(QLatin1String(chiave));
            if (!v.isString()) return std::nullopt;
            return v.toString();
        };
        // Runs before the times are written: if the address or licence is refused, it throws and
        // the loop below is skipped. A missing licence becomes an empty string and not nullopt, so
        // the licence from the backup does not stay in use.
        salvaConfigurazione(c, testo("url").value_or(QString()),
                            testo("licenza").value_or(QString()));
        for (const QString& chiave : {kChiaveUltimo, kChiaveErrore, kChiaveTentativo}) {
            // A field that is missing or null is passed on as nullopt, the same value _invia uses
            // to clear the error.
            scriviImpostazione(_db, c, chiave, testo(chiave.toLatin1().constData()));
        }
    } catch (...) {
        // Settings that cannot be read or stored are dropped; what was written stays.
    }
    // Removed after a failure too, so the carried settings are tried once and cannot overwrite
    // later changes at another start.
    QFile::remove(percorso);
}

// ---- Network work, on the service's pool ----

ConfigurazioneBackup BackupCloud::_configurazioneRichiesta() {
    // Waits for a database job, so this is called from pool threads and not from inside such a
    // job.
    const std::optional<ConfigurazioneBackup> conf =
        _db.run([this](Conn& c) { return configurazione(c); }).result();
    if (!conf) throw BackupCloudException(msgConfigurazione);
    // Repeats the checks of salvaConfigurazione because stored values need not have passed through
    // it: they may, for example, have come with a restored database.
    if (!indirizzoSicuro(conf->url)) throw BackupCloudException(msgIndirizzoNonSicuro);
    if (haControlli(conf->licenza)) throw BackupCloudException(msgLicenza);
    return *conf;
}

namespace {

HttpRichiesta richiestaDi(const ConfigurazioneBackup& conf, const BackupCloudTempi& tempi,
                          const QByteArray& coda) {
    HttpRichiesta r;
    // The tail arrives already percent-encoded and is joined to the encoded form of the address,
    // so a %2F in a backup name is not decoded into a path separator. An empty tail addresses the
    // list.
    r.url = QUrl::fromEncoded(QUrl(conf.url).toEncoded() + kPercorso + coda, QUrl::StrictMode);
    r.intestazioni = {{kIntestazioneLicenza, conf.licenza.toUtf8()}};
    r.tempi =
        HttpTempi{tempi.connessione, tempi.apertura, tempi.risposta, std::nullopt, std::nullopt};
    return r;
}

// The reply of an upload or a list: the object of a success, else the service's
// failure.
QJsonObject rispostaDi(const HttpRisposta& r) {
    if (!r.risposto()) throw guastoDiRete(r);
    const std::optional<QJsonObject> oggetto = oggettoJson(r.corpo);
    // Has to come before the status test: a body cut at the limit does not parse, and the user
    // would read "Il server ha risposto 200." instead of the real cause.
    if (r.interruzione == HttpRisposta::Interruzione::TroppoGrande) throw guastoDiRete(r);
    // A 200 is not enough. With success set to false and an error of "spazio esaurito", the
    // exception carries that text.
    if (*r.stato == 200 && oggetto &&
        oggetto->value(QStringLiteral("success")) == QJsonValue(true)) {
        return *oggetto;
    }
    throw BackupCloudException(testoErrore(oggetto, *r.stato));
}

}  // namespace

BackupRemoto BackupCloud::_invia(const QString& motivo, const std::optional<QString>& file,
                                 const std::optional<QDateTime>& ora) {
    // Stands outside the try block, so a missing or refused configuration is reported to the
    // caller but is not stored as an upload error or counted as an attempt.
    const ConfigurazioneBackup conf = _configurazioneRichiesta();
    // With ora given, the attempt and the success get that same time; otherwise the clock is read
    // at each call, so the success is dated after the upload.
    auto quando = [&] { return adessoIso(ora.value_or(_clock->now())); };
    // Stored before any work, so an attempt that fails or is interrupted still holds back the next
    // automatic one for an hour.
    _scriviImpostazione(kChiaveTentativo, quando());

    FileTemporanei temporanei;
    try {
        const QDir temp(_posizione.tempFolder());
        QString copia;
        if (file) {
            // A file supplied by the caller is not registered in temporanei and is therefore left
            // in place.
            copia = *file;
        } else {
            copia = temporanei.aggiungi(
                temp.filePath(QStringLiteral("tavolex_zelto_cloud_%1.sqlite").arg(microsecondi())));
            // VACUUM INTO writes a consistent snapshot while the database stays in use, and it
            // needs a target that does not exist or is empty, hence the new name. Waiting also
            // rethrows a failure of the job.
            _db.run([copia](Conn& c) { c.vacuumInto(QDir::toNativeSeparators(copia)); })
                .waitForFinished();
        }
        // Compressed to a file beside it, so a large database never sits in memory.
        const QString compresso = temporanei.aggiungi(
            temp.filePath(QStringLiteral("tavolex_zelto_cloud_%1.sqlite.gz").arg(microsecondi())));
        comprimi(copia, compresso);

        // Has to stay open until eseguiHttp returns, since the request reads from it. Declared
        // inside the try block, it is closed before temporanei deletes the file, which Windows
        // would refuse for an open one.
        QFile corpo(compresso);
        if (!corpo.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("cannot read the compressed copy");
        }
        // Encoding each value keeps a "&" inside it from starting a new parameter: "cassa & sala"
        // is sent as "cassa%20%26%20sala". The version is the schema number after "db".
        const QByteArray query =
            "?motivo=" + QUrl::toPercentEncoding(motivo) +
            "&dispositivo=" + QUrl::toPercentEncoding(_dispositivo) + "&versione=" +
            QUrl::toPercentEncoding(QStringLiteral("db%1").arg(TavolexDb::schemaVersion));
        HttpRichiesta r = richiestaDi(conf, _tempi, query);
        r.metodo = "POST";
        r.intestazioni.append(
            qMakePair(QByteArray("Content-Type"), QByteArray("application/gzip")));
        r.sorgente = &corpo;
        r.corpoMassimo = rispostaMassima;
        const QJsonObject risposta = rispostaDi(eseguiHttp(r));
        // A success without a usable entry throws std::runtime_error, so the upload is not
        // recorded as done.
        const BackupRemoto creato = backupDa(risposta.value(QStringLiteral("backup")));

        // Both values change in one job, and just after the service has confirmed the backup; the
        // old error is cleared so that it does not outlive the problem.
        _db.run([this, adesso = quando()](Conn& c) {
               scriviImpostazione(_db, c, kChiaveUltimo, adesso);
               scriviImpostazione(_db, c, kChiaveErrore, std::nullopt);
           })
            .waitForFinished();
        return creato;
    } catch (const BackupCloudException& e) {
        // Failures of the disk or the database are other exception types: they reach the caller
        // without replacing the stored error.
        _scriviImpostazione(kChiaveErrore, e.messaggio());
        throw;
    }
}

void BackupCloud::_automatico() {
    const QDateTime ora = _clock->now();
    struct Letti {
        bool configurato = false;
        std::optional<QString> ultimo;
        std::optional<QString> tentativo;
    };
    const Letti letti =
        _db.run([this](Conn& c) {
               // The three values are read in one database job, so the decision does not mix
               // settings from different moments.
               return Letti{configurazione(c).has_value(), leggiImpostazione(_db, c, kChiaveUltimo),
                            leggiImpostazione(_db, c, kChiaveTentativo)};
           })
            .result();
    if (!letti.configurato) return;
    const std::optional<QDateTime> ultimo = passato(tempoLocale(letti.ultimo), ora);
    const std::optional<QDateTime> tentativo = passato(tempoLocale(letti.tentativo), ora);
    using namespace std::chrono;
    // Due when the last success is at least 20 hours old and the last attempt at least 1 hour old.
    // With a success at 22:00, the next upload is possible from 18:00 the following day; if that
    // one fails at 18:00, calls are skipped until 19:00. A missing time counts as due.
    const bool dovuto =
        (!ultimo || ultimo->msecsTo(ora) >= duration_cast<milliseconds>(20h).count()) &&
        (!tentativo || tentativo->msecsTo(ora) >= duration_cast<milliseconds>(1h).count());
    if (!dovuto) return;
    try {
        // The same ora that passed the test is stored as attempt and success. Exceptions other
        // than BackupCloudException are not caught below and end up in the future returned by
        // automatico.
        _invia(QStringLiteral("automatico"), std::nullopt, ora);
    } catch (const BackupCloudException&) {
        // Already recorded for the backup card.
    }
}

QList<BackupRemoto> BackupCloud::_elenco() {
    const ConfigurazioneBackup conf = _configurazioneRichiesta();
    HttpRichiesta r = richiestaDi(conf, _tempi, {});
    r.corpoMassimo = rispostaMassima;
    const QJsonValue voci = rispostaDi(eseguiHttp(r)).value(QStringLiteral("backup"));
    // Here "backup" is an array, while the reply to an upload holds a single object under the same
    // name. An empty array gives an empty list; one malformed entry makes the whole call throw.
    if (!voci.isArray()) formaInattesa("backup list");
    QList<BackupRemoto> elenco;
    for (const QJsonValue& v : voci.toArray()) elenco.append(backupDa(v));
    return elenco;
}

// Downloads and checks a backup, then stages it in the documents folder. The live database is read
// for its settings but not replaced: that is left to applicaRipristino.
void BackupCloud::_preparaRipristino(const QString& nome) {
    const ConfigurazioneBackup conf = _configurazioneRichiesta();
    const QDir temp(_posizione.tempFolder());
    const QDir documenti(_posizione.documentsFolder());
    FileTemporanei temporanei;
    const QString scaricato = temporanei.aggiungi(
        temp.filePath(QStringLiteral("tavolex_zelto_ripristino_%1.gz").arg(microsecondi())));
    const QString database = temporanei.aggiungi(
        temp.filePath(QStringLiteral("tavolex_zelto_ripristino_%1.sqlite").arg(microsecondi())));

    {
        // The inner scope closes the file before decomprimi opens it by name.
        QFile destinazione(scaricato);
        if (!destinazione.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw std::runtime_error("cannot write the download: " +
                                     destinazione.errorString().toStdString());
        }
        bool scritto = true;
        // One path component: a "/" in the name is sent as %2F.
        HttpRichiesta r = richiestaDi(conf, _tempi, QUrl::toPercentEncoding(nome));
        // Returning false tells the client to stop. The flag is kept because a full disk would
        // otherwise look like a network failure, and for the same reason it is tested before the
        // reply.
        r.ricevi = [&](const QByteArray& pezzo, qint64) {
            scritto = destinazione.write(pezzo) == pezzo.size();
            return scritto;
        };
        const HttpRisposta risposta = eseguiHttp(r);
        if (!scritto) throw std::runtime_error("cannot write the download");
        if (!risposta.risposto()) throw guastoDiRete(risposta);
        if (*risposta.stato != 200) {
            throw BackupCloudException(testoErrore(oggettoJson(risposta.corpo), *risposta.stato));
        }
        // The server answered, but the body did not arrive whole.
        if (risposta.errore != QNetworkReply::NoError ||
            risposta.interruzione != HttpRisposta::Interruzione::Nessuna) {
            throw guastoDiRete(risposta);
        }
        if (!destinazione.flush()) throw std::runtime_error("cannot write the download");
    }

    decomprimi(scaricato, database);
    {
        QFile f(database);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read the download");
        // The header test needs 100 bytes and goes first: it rejects a foreign or newer database
        // with a precise message before integro reads through the whole file.
        controllaDatabase(f.read(100));
    }
    if (!integro(database)) throw BackupCloudException(msgRovinato);

    // The settings first: a staged database never goes without the installation's own.
    const auto [impostazioni, stato] =
        _db.run([this](Conn& c) {
               // Uses configurazioneScritta and not configurazione, so an address without a
               // licence, or the reverse, is carried over too. The order in the array matches
               // stato[0] to stato[2] below.
               return std::make_pair(configurazioneScritta(c),
                                     std::array<std::optional<QString>, 3>{
                                         leggiImpostazione(_db, c, kChiaveUltimo),
                                         leggiImpostazione(_db, c, kChiaveErrore),
                                         leggiImpostazione(_db, c, kChiaveTentativo)});
           })
            .result();
    QSaveFile json(documenti.filePath(fileRipristinoJson));
    if (!json.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("cannot write the staged settings");
    }
    // The result of the write is not tested here because a failed one makes the commit in conferma
    // fail.
    json.write(JsonObjectWriter()
                   .text(QStringLiteral("url"), impostazioni.url)
                   .text(QStringLiteral("licenza"), impostazioni.licenza)
                   .text(kChiaveUltimo, stato[0])
                   .text(kChiaveErrore, stato[1])
                   .text(kChiaveTentativo, stato[2])
                   .toString()
                   .toUtf8());
    conferma(json, fileRipristinoJson);

    // The presence of this file is what makes applicaRipristino act, so it is committed last. If
    // the program stops before that, the settings file is left alone and the next
    // applicaRipristino removes it.
    QSaveFile staged(documenti.filePath(fileRipristino));
    if (!staged.open(QIODevice::WriteOnly)) {
        throw std::runtime_error("cannot write the staged database");
    }
    copiaSalvata(database, staged);
    conferma(staged, fileRipristino);
}

// ---- Without a database ----

void BackupCloud::controllaDatabase(const QByteArray& byte) {
    // The length of 16 is given so that the closing zero byte is part of the comparison.
    static const QByteArray intestazione("SQLite format 3\0", 16);
    if (byte.size() < 100 || !byte.startsWith(intestazione)) {
        throw BackupCloudException(msgNonDatabase);
    }
    // The cast to quint8 matters where char is signed: a byte of 0xFF would otherwise widen to
    // 0xFFFFFFFF and spoil the combined number.
    const auto b = [&](int i) { return static_cast<quint32>(static_cast<quint8>(byte[i])); };
    // SQLite keeps user_version at offset 60, high byte first: bytes 0, 0, 1, 2 give 1 * 256 + 2 =
    // 258.
    const quint32 versione = (b(60) << 24) | (b(61) << 16) | (b(62) << 8) | b(63);
    // Zero is SQLite's default for a database that never set a version. Versions lower than the
    // current one pass this check.
    if (versione == 0) throw BackupCloudException(msgNonNostro);
    if (versione > static_cast<quint32>(TavolexDb::schemaVersion)) {
        throw BackupCloudException(msgPiuNuovo);
    }
}

// Puts a staged database in the place of the current one, which is kept under a dated name. It
// renames the database files, so it has to run before anything opens them. Returns false when
// nothing is staged.
bool BackupCloud::applicaRipristino(const QString& cartella, const Clock& clock) {
    const QDir dir(cartella);
    const QString ripristino = dir.filePath(fileRipristino);
    const QString json = dir.filePath(fileRipristinoJson);
    if (!QFileInfo::exists(ripristino)) {
        // Settings without a staged database come from a preparation that did not finish, and they
        // must not be paired with a later one.
        rimuovi(json);
        return false;
    }
    const QString database = dir.filePath(TavolexDb::fileName);
    if (QFileInfo::exists(database)) {
        // The separators are removed because a colon is not allowed in Windows file names; what
        // remains still sorts by time.
        const QString data = adessoIso(clock.now()).remove(u'-').remove(u':').remove(u'T');
        const QString prima = dir.filePath(prefissoPrimaDelRipristino + data + ".sqlite");
        // Tested before the first rename, so when it throws, the current and the staged database
        // are both where they were.
        if (QFileInfo::exists(prima)) {
            throw std::runtime_error("the kept database name is taken: " +
                                     QDir::toNativeSeparators(prima).toStdString());
        }
        rinomina(database, prima);
        // The journal and shared-memory files belong to the kept database.
        for (const QString& suffisso : sideSuffixes) {
            // A write-ahead log can hold committed data not yet in the main file, so it follows
            // the kept database under the new name. A stale file with the target name is removed
            // first because rinomina does not overwrite.
            if (QFileInfo::exists(database + suffisso)) {
                rimuovi(prima + suffisso);
                rinomina(database + suffisso, prima + suffisso);
            }
        }
    }
    // Side files without their database would be replayed into the restored one.
    for (const QString& suffisso : sideSuffixes) rimuovi(database + suffisso);
    // The staged file keeps its name until this point, so if an earlier rename fails, the next
    // call finds it again and can finish the restore.
    rinomina(ripristino, database);
    if (QFileInfo::exists(json)) {
        // The settings get a different name because a later call that finds no staged database
        // deletes fileRipristinoJson. Under this one they wait for completaRipristino, which runs
        // once the restored database is open.
        const QString portate = dir.filePath(fileImpostazioniPortate);
        rimuovi(portate);
        rinomina(json, portate);
    }
    return true;
}

}  // namespace tavolex
