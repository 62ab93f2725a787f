/*
 * Finds, downloads and starts new versions of the program, and remembers the last answer of the
 * feed in the settings table. carica restores that answer at start-up, controlla refreshes it from
 * the network, scarica copies the data and fetches the installer, and installa starts the file
 * that passed the digest check. Network and installer work runs on the service's own pool,
 * database work through `_db`. The state that both the workers and the getters touch is guarded by
 * `_mutex`, and cambiato is emitted after the lock has been released.
 */
#include "data/aggiornamenti.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <cmath>

#include "data/http_client.h"
#include "data/impostazioni.h"
#include "util/euro.h"
#include "util/json_writer.h"
#include "util/sul_pool.h"

namespace tavolex {

namespace {

const QString kChiaveControllo = QStringLiteral("aggiornamento_controllo");
// Holds the one entry chosen for this platform, as written by VersioneOnline::json, not the whole
// feed.
const QString kChiaveUltima = QStringLiteral("aggiornamento_ultima");
const QString kChiaveBuildVista = QStringLiteral("aggiornamento_build_vista");

// Must match what adessoIso writes for the last check: carica drops a time it cannot parse in this
// form.
const QString kFormatoOra = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

const QString msgDocumentoInStampa =
    QStringLiteral("C'è un documento in stampa sulla RT: riprova quando è finito.");
const QString msgCopiaDati = QStringLiteral(
    "Non riesco a salvare la copia dei dati: non aggiorno. Controlla lo spazio libero e riprova.");
const QString msgNonDisponibile =
    QStringLiteral("Il file della versione nuova non è disponibile: riprova più tardi.");
const QString msgNonIntegro =
    QStringLiteral("Il file scaricato non è integro: non lo installo. Riprova.");
const QString msgInterrotto =
    QStringLiteral("Il download si è interrotto: controlla la connessione e riprova.");
// Ends with "da " and a space because installa appends the update server's host and a full stop.
const QString msgAvvio = QStringLiteral(
    "Non riesco ad avviare l'installazione: riprova, o scarica la versione nuova da ");

// A JSON number taken as a whole number (the fraction dropped); none for
// anything else or a number no integer holds exactly.
std::optional<qint64> intero(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    // 12.9 becomes 12 and -0.5 becomes 0. The range check below comes before the cast, since
    // converting a double that does not fit a qint64 is undefined.
    const double d = std::trunc(v.toDouble());
    constexpr double limite = 9007199254740992.0;  // 2^53
    if (!std::isfinite(d) || d > limite || d < -limite) return std::nullopt;
    return static_cast<qint64>(d);
}

// A feed larger than this is not the maker's feed.
constexpr qint64 kFeedMassimo = 1024 * 1024;

}  // namespace

// ---- VersioneOnline ----

std::optional<VersioneOnline> VersioneOnline::daJson(const QJsonValue& voce) {
    // Version, build and address are required, and one of the wrong type rejects the whole entry.
    // The other fields fall back to a default, so a feed that lacks them is still usable.
    if (!voce.isObject()) return std::nullopt;
    const QJsonObject o = voce.toObject();
    const QJsonValue versione = o.value(QStringLiteral("versione"));
    const std::optional<qint64> build = intero(o.value(QStringLiteral("build")));
    const QJsonValue url = o.value(QStringLiteral("url"));
    if (!versione.isString() || !build || !url.isString()) return std::nullopt;

    VersioneOnline v;
    v.versione = versione.toString();
    v.build = *build;
    v.url = url.toString();
    // The version later becomes part of a file name and the address is requested as it stands, so
    // both are checked here, for entries from the feed and for those read back from the settings
    // alike.
    if (!Aggiornamenti::versioneAmmessa(v.versione) || v.url.isEmpty() ||
        !indirizzoHttpAmmesso(QUrl(v.url, QUrl::StrictMode)))
        return std::nullopt;

    v.buildMinima = intero(o.value(QStringLiteral("build_minima"))).value_or(0);
    const QJsonValue sha = o.value(QStringLiteral("sha256"));
    if (sha.isString()) v.sha256 = sha.toString().toLower();
    // 0 stands for an unknown size: the download then shows progress only if the server announces
    // a length.
    v.byte = intero(o.value(QStringLiteral("byte"))).value_or(0);
    const QJsonValue data = o.value(QStringLiteral("data"));
    if (data.isString()) v.data = data.toString();
    const QJsonValue novita = o.value(QStringLiteral("novita"));
    if (novita.isArray()) {
        for (const QJsonValue& riga : novita.toArray())
            v.novita.append(testoJson(riga, QStringLiteral("null")));
    }
    return v;
}

// Writes the same keys that daJson reads, so a stored entry comes back through the same checks. A
// key renamed on one side only would lose its field at the next load.
QString VersioneOnline::json() const {
    QStringList righe;
    for (const QString& riga : novita) righe.append(jsonString(riga));
    return JsonObjectWriter()
        .text(QStringLiteral("versione"), versione)
        .integer(QStringLiteral("build"), build)
        .integer(QStringLiteral("build_minima"), buildMinima)
        .text(QStringLiteral("url"), url)
        .text(QStringLiteral("sha256"), sha256)
        .integer(QStringLiteral("byte"), byte)
        .text(QStringLiteral("data"), data)
        .raw(QStringLiteral("novita"),
             QLatin1Char('[') + righe.join(QLatin1Char(',')) + QLatin1Char(']'))
        .toString();
}

// ---- Configuration and pure rules ----

QString ConfigAggiornamenti::serverPredefinito() {
    // The macro must expand to a string literal, as QStringLiteral takes nothing else.
    return QStringLiteral(TAVOLEX_SERVER_AGGIORNAMENTI);
}

ConfigAggiornamenti ConfigAggiornamenti::sistema() {
    ConfigAggiornamenti c;
    c.cartellaTemp = QDir::tempPath();
    return c;
}

// Splits at the first plus sign: "2.4.1+37" gives "2.4.1" and 37. Without a plus, or with a tail
// that is not a whole number, the build is 0, so any online build above 0 counts as new.
std::pair<QString, qint64> Aggiornamenti::versioneInstallata(const QString& prodotto) {
    const qsizetype piu = prodotto.indexOf(QLatin1Char('+'));
    if (piu < 0) return {prodotto, 0};
    bool ok = false;
    const qint64 build = prodotto.mid(piu + 1).toLongLong(&ok, 10);
    return {prodotto.left(piu), ok ? build : 0};
}

bool Aggiornamenti::versioneAmmessa(const QString& versione) {
    // Anchored as a whole: a plain "$" would also match before a final newline.
    static const QRegularExpression ammessa(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Za-z._-]{1,40}")));
    return ammessa.match(versione).hasMatch();
}

// Answers the full path for the installer, or none if the folder is empty or the version is not
// allowed. Version "2.5.0" gives TavolexZelto_Setup_2.5.0.exe in that folder.
std::optional<QString> Aggiornamenti::fileInstallatore(const QString& cartellaTemp,
                                                       const QString& versione) {
    if (cartellaTemp.isEmpty() || !versioneAmmessa(versione)) return std::nullopt;
    const QDir cartella(cartellaTemp);
    const QString file = cartella.filePath(QStringLiteral("TavolexZelto_Setup_") + versione +
                                           QStringLiteral(".exe"));
    const QFileInfo info(file);
    if (info.fileName() == u"." || info.fileName() == u"..") return std::nullopt;
    // The file must sit directly in the given folder. Both sides are cleaned first, so a trailing
    // separator or a "." in the folder's path does not make equal folders look different.
    if (QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(cartella.absolutePath()))
        return std::nullopt;
    return QDir::cleanPath(info.absoluteFilePath());
}

bool Aggiornamenti::digestCorrisponde(const QString& atteso, const QByteArray& calcolato) {
    static const QRegularExpression esadecimale(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{64}")));
    // An expected value that is not exactly 64 hexadecimal digits matches nothing, so an entry
    // with a malformed digest can never be installed.
    if (!esadecimale.match(atteso).hasMatch()) return false;
    // toHex writes lower-case letters, hence the lowering of the expected side.
    return atteso.toLower().toLatin1() == calcolato.toHex();
}

// ---- The service ----

Aggiornamenti::Aggiornamenti(TavolexDb& db, std::shared_ptr<AzioniDispositivo> azioni, qint64 build,
                             const QString& versione, ConfigAggiornamenti config, QObject* parent)
    : QObject(parent),
      _db(db),
      _azioni(std::move(azioni)),
      _build(build),
      _versione(versione),
      _config(std::move(config)),
      _feed(_config.server + kPercorsoFeed),
      _pool(std::make_unique<QThreadPool>()) {
    // A check and a download may overlap.
    _pool->setMaxThreadCount(3);
    _pool->setObjectName(QStringLiteral("aggiornamenti"));
}

// The pool's tasks capture this object, so they must end before its members go. The flag makes a
// running download stop at its next chunk; a check under way is waited for until it finishes.
Aggiornamenti::~Aggiornamenti() {
    _annulla = true;
    _pool->waitForDone();
}

// Returns a copy taken under the lock, like the getters below, because workers may replace the
// value at any moment. Two getters called in a row may therefore describe two different states.
std::optional<VersioneOnline> Aggiornamenti::online() const {
    std::lock_guard lock(_mutex);
    return _online;
}

std::optional<QDateTime> Aggiornamenti::ultimoControllo() const {
    std::lock_guard lock(_mutex);
    return _ultimoControllo;
}

FaseAggiornamento Aggiornamenti::fase() const {
    std::lock_guard lock(_mutex);
    return _fase;
}

double Aggiornamenti::progresso() const {
    std::lock_guard lock(_mutex);
    return _progresso;
}

qint64 Aggiornamenti::ricevuti() const {
    std::lock_guard lock(_mutex);
    return _ricevuti;
}

std::optional<QString> Aggiornamenti::errore() const {
    std::lock_guard lock(_mutex);
    return _errore;
}

std::optional<QString> Aggiornamenti::installatore() const {
    std::lock_guard lock(_mutex);
    return _installatore;
}

bool Aggiornamenti::obbligatorio() const {
    std::lock_guard lock(_mutex);
    return _obbligatorio;
}

std::optional<QStringList> Aggiornamenti::novita() const {
    std::lock_guard lock(_mutex);
    return _novita;
}

bool Aggiornamenti::nuovaDisponibile() const {
    std::lock_guard lock(_mutex);
    return _nuovaDisponibile();
}

// Takes no lock itself: the caller must hold `_mutex`, as nuovaDisponibile and _controlla do.
// Equal builds are not new: with 40 installed, 41 is and 40 is not.
bool Aggiornamenti::_nuovaDisponibile() const {
    return _online && _online->build > _build;
}

// Call it with `_mutex` released: on the service's own thread the signal is emitted at once, and a
// slot may call the getters, which take the same lock. From a worker the emission is queued to the
// service's thread.
void Aggiornamenti::_notifica() {
    if (QThread::currentThread() == thread()) {
        Q_EMIT cambiato();
        return;
    }
    // Dropped with the service when it is gone before the event runs.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT cambiato(); }, Qt::QueuedConnection);
}

QString Aggiornamenti::_sito() const {
    return QUrl(_config.server).host();
}

// ---- carica ----

QFuture<void> Aggiornamenti::carica() {
    return _db.run([this](Conn& c) { carica(c); });
}

// Reads the three settings first and takes the lock only to publish the result, so the getters
// never wait for the database. A missing or unreadable setting counts as none and does not fail
// the load.
void Aggiornamenti::carica(Conn& c) {
    std::optional<VersioneOnline> versione;
    if (const std::optional<QString> ultima = leggiImpostazione(_db, c, kChiaveUltima)) {
        const std::optional<QJsonDocument> doc = documentoJson(ultima->toUtf8());
        if (doc && doc->isObject()) versione = VersioneOnline::daJson(doc->object());
    }

    std::optional<QDateTime> controllo;
    if (const std::optional<QString> testoOra = leggiImpostazione(_db, c, kChiaveControllo)) {
        const QDateTime ora = QDateTime::fromString(*testoOra, kFormatoOra);
        if (ora.isValid()) controllo = ora;
    }

    std::optional<qint64> vista;
    if (const std::optional<QString> testoVista = leggiImpostazione(_db, c, kChiaveBuildVista)) {
        bool ok = false;
        const qint64 v = testoVista->toLongLong(&ok, 10);
        if (ok) vista = v;
    }

    const bool nuova = versione && versione->build > _build;
    std::optional<QStringList> novita;
    // The news is shown once, at the first load after an update: last seen build 40, running build
    // 41 and a stored entry for build 41. A first start has no last seen build and shows none.
    if (vista && *vista < _build && versione && versione->build == _build)
        novita = versione->novita;
    // An absent value differs from any build, so the first start writes it too. It must follow the
    // comparison above, which needs the old value.
    if (vista != _build) scriviImpostazione(_db, c, kChiaveBuildVista, QString::number(_build));

    {
        std::lock_guard lock(_mutex);
        _online = versione;
        _ultimoControllo = controllo;
        // With build 40 installed and 42 online, a minimum of 41 makes the update mandatory and a
        // minimum of 40 does not. _controlla leaves this field alone, so a minimum found by a
        // check counts from the next load.
        _obbligatorio = nuova && versione->buildMinima > _build;
        if (nuova) _fase = FaseAggiornamento::disponibile;
        _novita = novita;
    }
    _notifica();
}

// ---- documentiInStampa ----

QFuture<qint64> Aggiornamenti::documentiInStampa() {
    return _db.run([this](Conn& c) { return documentiInStampa(c); });
}

qint64 Aggiornamenti::documentiInStampa(Conn& c) {
    // On ix_documenti_stato: only the documents waiting are looked at.
    return c
        .select(QStringLiteral("SELECT COUNT(*) AS n FROM documenti "
                               "WHERE stato_fiscale = 'DA_STAMPARE'"))
        .value(0)
        .value(QStringLiteral("n"))
        .toLongLong();
}

// ---- novitaViste, annulla ----

void Aggiornamenti::novitaViste() {
    {
        // Only the copy in memory needs clearing: carica has already stored the running build as
        // seen, so the next load does not bring the news back.
        std::lock_guard lock(_mutex);
        _novita.reset();
    }
    _notifica();
}

// Only raises a flag, which the download reads at each chunk. Raised while the data is being
// copied, it takes effect when the first chunk arrives; with no download running it does nothing,
// since scarica lowers it again.
bool Aggiornamenti::annulla() {
    _annulla = true;
    return true;
}

// ---- controlla ----

QFuture<bool> Aggiornamenti::controlla() {
    // False means the check did not complete and the state in memory is as before; true means the
    // feed was read, even if it offers nothing new.
    return sulPool<bool>(*_pool, [this] { return _controlla(); });
}

// ---- scarica ----

QFuture<void> Aggiornamenti::scarica() {
    std::optional<VersioneOnline> versione;
    {
        std::lock_guard lock(_mutex);
        // The test and the move to copia happen under one lock, so of two calls close together
        // only the first starts a download. The other gets a future that is already finished.
        if (!_online || _fase == FaseAggiornamento::copia || _fase == FaseAggiornamento::scarica)
            return QtFuture::makeReadyFuture();
        // The worker gets its own copy, so a check that replaces `_online` meanwhile cannot change
        // the address or digest of a download under way.
        versione = _online;
        _annulla = false;
        _errore.reset();
        // The new download rewrites the same file: the one checked before is gone,
        // and a half-written one must never be started.
        _installatore.reset();
        _progresso = 0.0;
        _ricevuti = 0;
        _fase = FaseAggiornamento::copia;
    }
    _notifica();
    return sulPool<void>(*_pool, [this, v = *versione] { _scarica(v); });
}

void Aggiornamenti::_scarica(const VersioneOnline& versione) {
    // Every way out of the download goes through here, which sets phase and message together so
    // that no reader sees one without the other. `_installatore` is touched only when a file is
    // given.
    auto termina = [this](FaseAggiornamento fase, std::optional<QString> messaggio,
                          std::optional<QString> file = std::nullopt) {
        {
            std::lock_guard lock(_mutex);
            _fase = fase;
            _errore = std::move(messaggio);
            if (file) _installatore = file;
        }
        _notifica();
    };
    try {
        // Blocks this pool thread until the database answers. It comes first, so that with a
        // fiscal document still waiting to be printed neither the copy nor the download begins.
        if (documentiInStampa().result() > 0) throw _ErroreAggiornamento{msgDocumentoInStampa};
        try {
            // Whatever the copy throws becomes one message for the user, and the download is not
            // started without a copy of the data.
            _azioni->copiaDati();
        } catch (...) {
            throw _ErroreAggiornamento{msgCopiaDati};
        }
        {
            std::lock_guard lock(_mutex);
            _fase = FaseAggiornamento::scarica;
        }
        _notifica();
        const QString file = _scaricaInstallatore(versione);
        termina(FaseAggiornamento::pronta, std::nullopt, file);
    } catch (const _Annullato&) {
        // Cancelling is not an error: no message is left and the version is offered again.
        termina(FaseAggiornamento::disponibile, std::nullopt);
    } catch (const _ErroreAggiornamento& e) {
        termina(FaseAggiornamento::errore, e.messaggio);
    } catch (...) {
        // Not a failure of the download itself: it goes on to the caller, but
        // the service must not stay in copia or scarica, or no download could
        // start again until the program restarts.
        termina(FaseAggiornamento::errore, std::nullopt);
        throw;
    }
}

// ---- the network half ----

bool Aggiornamenti::_controlla() {
    HttpRichiesta richiesta;
    richiesta.url = QUrl(_feed, QUrl::StrictMode);
    // An address that is not allowed ends the check before any request is made.
    if (!indirizzoHttpAmmesso(richiesta.url)) return false;
    const TempiAggiornamento& t = _config.tempi;
    richiesta.tempi = HttpTempi{t.connessioneControllo, t.aperturaControllo, t.rispostaControllo,
                                std::nullopt, std::nullopt};
    richiesta.corpoMassimo = kFeedMassimo;
    const HttpRisposta risposta = eseguiHttp(richiesta);
    // A reply counts only if it was not cut short, has status 200 and reports no network error.
    // Otherwise the last known version and time stay as they are.
    if (risposta.interruzione != HttpRisposta::Interruzione::Nessuna || risposta.stato != 200 ||
        risposta.errore != QNetworkReply::NoError)
        return false;

    const std::optional<QJsonDocument> doc = documentoJson(risposta.corpo);
    if (!doc) return false;

    std::optional<VersioneOnline> versione;
    // A readable feed with no valid entry for this platform still counts as a successful check:
    // `versione` stays empty and replaces the version known before.
    if (doc->isObject()) versione = VersioneOnline::daJson(doc->object().value(kPiattaforma));
    const QDateTime ora = _config.clock->now();
    try {
        // Time and version are stored in one transaction, so a restart never pairs a new time with
        // an old version. Memory is updated only afterwards, and a database failure leaves it
        // untouched.
        _db.run([this, ora, versione](Conn& c) {
               c.transaction([&] {
                   scriviImpostazione(_db, c, kChiaveControllo, adessoIso(ora));
                   scriviImpostazione(_db, c, kChiaveUltima,
                                      versione ? versione->json() : QStringLiteral(""));
               });
           })
            .waitForFinished();
    } catch (const DbError&) {
        return false;
    }

    {
        std::lock_guard lock(_mutex);
        _online = versione;
        _ultimoControllo = ora;
        // Only the two resting phases follow the check. A copy, a download, a finished installer
        // or an error keeps its phase, which the download and installation code manages.
        if (_fase == FaseAggiornamento::nessuna || _fase == FaseAggiornamento::disponibile)
            _fase =
                _nuovaDisponibile() ? FaseAggiornamento::disponibile : FaseAggiornamento::nessuna;
    }
    _notifica();
    return true;
}

// Returns the path only for a complete file whose digest matches; every other outcome is thrown
// for _scarica to turn into a phase and a message.
QString Aggiornamenti::_scaricaInstallatore(const VersioneOnline& versione) {
    HttpRichiesta richiesta;
    richiesta.url = QUrl(versione.url, QUrl::StrictMode);
    if (!indirizzoHttpAmmesso(richiesta.url)) throw _ErroreAggiornamento{msgNonDisponibile};
    const std::optional<QString> percorso =
        fileInstallatore(_config.cartellaTemp, versione.versione);
    if (!percorso) throw _ErroreAggiornamento{msgInterrotto};

    // Written and hashed chunk by chunk: the installer is never whole in memory.
    QFile file(*percorso);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    bool annullato = false;
    bool fileGuasto = false;
    // Opens the file at the first chunk, so a request that fails before any data leaves an earlier
    // file as it was. A failed opening is remembered and not tried again.
    auto apri = [&] {
        if (file.isOpen() || fileGuasto) return file.isOpen();
        fileGuasto = !file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        return !fileGuasto;
    };
    const TempiAggiornamento& t = _config.tempi;
    richiesta.tempi = HttpTempi{t.connessioneDownload, t.aperturaDownload, t.rispostaDownload,
                                std::nullopt, t.pausaDownload};
    richiesta.ricevi = [&](const QByteArray& pezzo, qint64 lunghezza) {
        // The reason for stopping is kept in a flag, because the checks after the request must
        // tell a cancellation from a disk failure.
        if (_annulla) {
            annullato = true;
            return false;
        }
        // A short write counts as a failure too, and the chunk is hashed only once written, so the
        // digest covers just the bytes handed to the file.
        if (!apri() || file.write(pezzo) != pezzo.size()) {
            fileGuasto = true;
            return false;
        }
        digest.addData(pezzo);
        // The server's length is preferred, then the feed's size. With no length, a feed size of
        // 80000000 and 20000000 bytes received, progress is 0.25; with neither known it stays at
        // 0.
        const qint64 attesi = lunghezza >= 1 ? lunghezza : versione.byte;
        {
            std::lock_guard lock(_mutex);
            _ricevuti += pezzo.size();
            if (attesi > 0) _progresso = qBound(0.0, double(_ricevuti) / double(attesi), 1.0);
        }
        _notifica();
        return true;
    };
    const HttpRisposta risposta = eseguiHttp(richiesta);
    // An empty installer still gets its (empty) file, and so its digest check.
    if (risposta.stato == 200 && risposta.errore == QNetworkReply::NoError) apri();
    // Flushing brings out a write error still hidden in the buffer, such as a full disk, before
    // the file is judged. A file never opened has nothing to flush.
    const bool scritto = !file.isOpen() || file.flush();
    file.close();

    // The order of these checks picks the message. A cancelled transfer could also look
    // interrupted, so it comes first; a 404 also reports a network error, so the status is tested
    // before the error.
    if (annullato) throw _Annullato{};
    if (risposta.stato && risposta.stato != 200) throw _ErroreAggiornamento{msgNonDisponibile};
    if (fileGuasto || !scritto || risposta.interruzione != HttpRisposta::Interruzione::Nessuna ||
        risposta.errore != QNetworkReply::NoError || !risposta.stato)
        throw _ErroreAggiornamento{msgInterrotto};
    if (!digestCorrisponde(versione.sha256, digest.result())) {
        // The file is already closed here, which Windows needs before it can be removed. A damaged
        // installer is thus not left in the folder.
        QFile::remove(*percorso);
        throw _ErroreAggiornamento{msgNonIntegro};
    }
    return *percorso;
}

// ---- installa ----

QFuture<void> Aggiornamenti::installa() {
    std::optional<QString> file = installatore();
    // No file means that no download has passed its digest check since the last scarica, so there
    // is nothing to start and the future is already finished.
    if (!file) return QtFuture::makeReadyFuture();
    return sulPool<void>(*_pool, [this, f = *file] {
        try {
            _azioni->installa(f);
        } catch (...) {
            {
                // `_installatore` is kept, so installa can be called again after a failed start
                // without a new download. The exception stops here and is reported through the
                // phase and the message.
                std::lock_guard lock(_mutex);
                _errore = msgAvvio + _sito() + QLatin1Char('.');
                _fase = FaseAggiornamento::errore;
            }
            _notifica();
        }
    });
}

}  // namespace tavolex
