/*
 * Checks an Italian VAT number's check digit locally and looks numbers up in VIES. A lookup passes
 * from cerca to _cercaOra on the object's own thread pool, carrying copies of the address and
 * timeouts, so a running job reads nothing from the object. _cercaOra posts a small JSON request,
 * then sorts the outcome in a fixed order: interruption, network error, JSON shape, the "valid"
 * flag, and last the name and address. Failures of the lookup become a ViesException whose Italian
 * text suits the cause. The address text is split into street, postcode, city and province where
 * its layout allows.
 */
#include "data/vies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QSslCertificate>
#include <QThreadPool>
#include <QUrl>
#include <memory>

#include "data/http_client.h"
#include "util/json_writer.h"
#include "util/sul_pool.h"

namespace tavolex {

namespace {

// GlobalSign Root R46 (RSA 4096, 2019-03-20 to 2046-03-20): the VIES host's chain ends in it,
// and some systems' root stores lack it.
constexpr char globalSignRootR46[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIFWjCCA0KgAwIBAgISEdK7udcjGJ5AXwqdLdDfJWfRMA0GCSqGSIb3DQEBDAUA\n"
    "MEYxCzAJBgNVBAYTAkJFMRkwFwYDVQQKExBHbG9iYWxTaWduIG52LXNhMRwwGgYD\n"
    "VQQDExNHbG9iYWxTaWduIFJvb3QgUjQ2MB4XDTE5MDMyMDAwMDAwMFoXDTQ2MDMy\n"
    "MDAwMDAwMFowRjELMAkGA1UEBhMCQkUxGTAXBgNVBAoTEEdsb2JhbFNpZ24gbnYt\n"
    "c2ExHDAaBgNVBAMTE0dsb2JhbFNpZ24gUm9vdCBSNDYwggIiMA0GCSqGSIb3DQEB\n"
    "AQUAA4ICDwAwggIKAoICAQCsrHQy6LNl5brtQyYdpokNRbopiLKkHWPd08EsCVeJ\n"
    "OaFV6Wc0dwxu5FUdUiXSE2te4R2pt32JMl8Nnp8semNgQB+msLZ4j5lUlghYruQG\n"
    "vGIFAha/r6gjA7aUD7xubMLL1aa7DOn2wQL7Id5m3RerdELv8HQvJfTqa1VbkNud\n"
    "316HCkD7rRlr+/fKYIje2sGP1q7Vf9Q8g+7XFkyDRTNrJ9CG0Bwta/OrffGFqfUo\n"
    "0q3v84RLHIf8E6M6cqJaESvWJ3En7YEtbWaBkoe0G1h6zD8K+kZPTXhc+CtI4wSE\n"
    "y132tGqzZfxCnlEmIyDLPRT5ge1lFgBPGmSXZgjPjHvjK8Cd+RTyG/FWaha/LIWF\n"
    "zXg4mutCagI0GIMXTpRW+LaCtfOW3T3zvn8gdz57GSNrLNRyc0NXfeD412lPFzYE\n"
    "+cCQYDdF3uYM2HSNrpyibXRdQr4G9dlkbgIQrImwTDsHTUB+JMWKmIJ5jqSngiCN\n"
    "I/onccnfxkF0oE32kRbcRoxfKWMxWXEM2G/CtjJ9++ZdU6Z+Ffy7dXxd7Pj2Fxzs\n"
    "x2sZy/N78CsHpdlseVR2bJ0cpm4O6XkMqCNqo98bMDGfsVR7/mrLZqrcZdCinkqa\n"
    "ByFrgY/bxFn63iLABJzjqls2k+g9vXqhnQt2sQvHnf3PmKgGwvgqo6GDoLclcqUC\n"
    "4wIDAQABo0IwQDAOBgNVHQ8BAf8EBAMCAYYwDwYDVR0TAQH/BAUwAwEB/zAdBgNV\n"
    "HQ4EFgQUA1yrc4GHqMywptWU4jaWSf8FmSwwDQYJKoZIhvcNAQEMBQADggIBAHx4\n"
    "7PYCLLtbfpIrXTncvtgdokIzTfnvpCo7RGkerNlFo048p9gkUbJUHJNOxO97k4Vg\n"
    "JuoJSOD1u8fpaNK7ajFxzHmuEajwmf3lH7wvqMxX63bEIaZHU1VNaL8FpO7XJqti\n"
    "2kM3S+LGteWygxk6x9PbTZ4IevPuzz5i+6zoYMzRx6Fcg0XERczzF2sUyQQCPtIk\n"
    "pnnpHs6i58FZFZ8d4kuaPp92CC1r2LpXFNqD6v6MVenQTqnMdzGxRBF6XLE+0xRF\n"
    "FRhiJBPSy03OXIPBNvIQtQ6IbbjhVp+J3pZmOUdkLG5NrmJ7v2B0GbhWrJKsFjLt\n"
    "rWhV/pi60zTe9Mlhww6G9kuEYO4Ne7UyWHmRVSyBQ7N0H3qqJZ4d16GLuc1CLgSk\n"
    "ZoNNiTW2bKg2SnkheCLQQrzRQDGQob4Ez8pn7fXwgNNgyYMqIgXQBztSvwyeqiv5\n"
    "u+YfjyW6hY0XHgL+XVAEV8/+LbzvXMAaq7afJMbfc2hIkCwU9D9SGuTSyxTDYWnP\n"
    "4vkYxboznxSjBF25cfe1lNj2M8FawTSLfJvdkzrnE6JwYZ+vj+vYxXX4M2bUdGc6\n"
    "N3ec592kD3ZDZopD8p/7DEJ4Y9HiD2971KE9dJeFt0g5QdYg/NA6s/rob8SKunE3\n"
    "vouXsXgxT7PntgMTzlSdriVZzH81Xwj3QEUxeCp6\n"
    "-----END CERTIFICATE-----\n";

const QString msgNonRaggiungibile =
    QStringLiteral("VIES non raggiungibile: controlla la connessione a internet o compila a mano.");
const QString msgNonRisponde =
    QStringLiteral("VIES non risponde: riprova tra poco o compila a mano.");
const QString msgTls = QStringLiteral(
    "Connessione sicura con VIES non riuscita: controlla data e ora del dispositivo.");
const QString msgProtocollo =
    QStringLiteral("Errore di comunicazione con VIES: riprova tra poco o compila a mano.");
const QString msgMalformata =
    QStringLiteral("Risposta di VIES non valida: riprova tra poco o compila a mano.");

// A reply body larger than this is not a VIES answer; stop reading instead of filling memory.
constexpr qsizetype corpoMassimo = 1024 * 1024;

bool cifra(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Whitespace goes first so that a prefix typed as " i t 123" is still recognised at the start.
// After one leading IT is removed, whatever is not an ASCII digit is dropped, so "IT 123.456"
// gives "123456".
QString _soloCifre(const QString& testo) {
    QString compatto;
    for (const QChar c : testo.toUpper()) {
        if (!c.isSpace()) compatto += c;
    }
    if (compatto.startsWith(u"IT")) compatto.remove(0, 2);
    QString cifre;
    for (const QChar c : compatto) {
        if (cifra(c)) cifre += c;
    }
    return cifre;
}

// HTTP status errors: the reply still carries a body worth reading.
bool erroreDiStato(QNetworkReply::NetworkError e) {
    // These are Qt's error numbers, not HTTP statuses: a 404 arrives as 203 and a 500 as 401. The
    // two named values lie outside the ranges and stand for statuses 400 and 407.
    const int n = static_cast<int>(e);
    return (n >= 201 && n <= 299) || (n >= 401 && n <= 499) ||
           e == QNetworkReply::ProtocolInvalidOperationError ||
           e == QNetworkReply::ProxyAuthenticationRequiredError;
}

// Called only when no HTTP status came back. handshakeInCorso matters for one case alone, a
// connection closed by the other side.
QString messaggioDi(QNetworkReply::NetworkError e, bool handshakeInCorso) {
    switch (e) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::UnknownProxyError:
            return msgNonRaggiungibile;
        case QNetworkReply::SslHandshakeFailedError:
            return msgTls;
        case QNetworkReply::RemoteHostClosedError:
            // Closed before the secure channel was up: the handshake did not succeed.
            return handshakeInCorso ? msgTls : msgProtocollo;
        default:
            return msgProtocollo;
    }
}

}  // namespace

// Works on the digits alone, so prefix, spaces and punctuation do not matter, but exactly 11
// digits must remain. For 12345678903 the first ten add up to 47 after doubling every second one,
// and the check digit is 10 - 7 = 3, which matches. This shows that the number is well formed, not
// that it is registered.
bool pivaValida(const QString& testo) {
    const QString cifre = _soloCifre(testo);
    if (cifre.size() != 11) return false;
    int somma = 0;
    for (int i = 0; i < 10; ++i) {
        int d = cifre[i].unicode() - u'0';
        if (i % 2 == 1) {
            d *= 2;
            // Taking away 9 equals adding the two digits of the doubled value: 8 becomes 16, then
            // 7.
            if (d > 9) d -= 9;
        }
        somma += d;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
    const int controllo = (10 - somma % 10) % 10;
    return cifre[10].unicode() - u'0' == controllo;
}

Vies::Vies(const QString& servizio, ViesTempi tempi)
    : _servizio(servizio), _tempi(tempi), _pool(std::make_unique<QThreadPool>()) {
    // Two lookups can run at once; a third waits for a free thread.
    _pool->setMaxThreadCount(2);
    _pool->setObjectName(QStringLiteral("vies"));
    // Tested once here, since each lookup reuses this same text. A refused address means no object
    // is created at all.
    if (!indirizzoHttpAmmesso(QUrl(servizio, QUrl::StrictMode))) {
        throw std::invalid_argument("VIES address must be https (or http on a loopback host)");
    }
}

Vies::~Vies() {
    // Nothing is cancelled: destruction blocks until the lookups already handed to the pool have
    // ended.
    _pool->waitForDone();
}

QFuture<DatiVies> Vies::cerca(const QString& testo) const {
    // The address, timeouts and text are captured by value and `this` is not, so the job depends
    // on no member.
    return sulPool<DatiVies>(*_pool, [servizio = _servizio, tempi = _tempi, testo] {
        return _cercaOra(servizio, tempi, testo);
    });
}

DatiVies Vies::_cercaOra(const QString& servizio, const ViesTempi& tempi, const QString& testo) {
    QString numero;
    // Unlike _soloCifre, this keeps letters: "IT 123-45x" is sent as "12345X". A mistyped letter
    // thus reaches VIES instead of vanishing and turning the text into a different number. Length
    // and check digit are not tested here; pivaValida does that separately.
    for (const QChar c : testo.toUpper()) {
        if ((c >= u'A' && c <= u'Z') || cifra(c)) numero += c;
    }
    if (numero.startsWith(u"IT")) numero.remove(0, 2);
    const QByteArray corpoRichiesta =
        QJsonDocument(QJsonObject{{QStringLiteral("countryCode"), QStringLiteral("IT")},
                                  {QStringLiteral("vatNumber"), numero}})
            .toJson(QJsonDocument::Compact);

    // Decides two things below: whether a TLS configuration is attached, and whether a connection
    // that closes early can be blamed on the handshake.
    const bool sicuro = QUrl(servizio).scheme().toLower() == u"https";
    HttpRichiesta richiesta;
    richiesta.metodo = "POST";
    richiesta.url = QUrl(servizio);
    richiesta.intestazioni = {{"Content-Type", "application/json; charset=utf-8"}};
    richiesta.corpo = corpoRichiesta;
    richiesta.tempi =
        HttpTempi{tempi.connessione, tempi.apertura, tempi.risposta, tempi.corpo, std::nullopt};
    richiesta.corpoMassimo = corpoMassimo;
    if (sicuro) richiesta.tls = _contesto();
    const HttpRisposta risposta = eseguiHttp(richiesta);
    const QByteArray& corpo = risposta.corpo;

    using Interruzione = HttpRisposta::Interruzione;
    // Each interruption throws, so the code after the switch deals only with requests that were
    // not cut short. An oversized body gets the same message as an unreadable one.
    switch (risposta.interruzione) {
        case Interruzione::Connessione:
            throw ViesException(msgNonRaggiungibile);
        case Interruzione::Tempo:
            throw ViesException(msgNonRisponde);
        case Interruzione::TroppoGrande:
        case Interruzione::Annullata:
            throw ViesException(msgMalformata);
        case Interruzione::Nessuna:
            break;
    }
    if (risposta.errore != QNetworkReply::NoError) {
        // An HTTP error status still carries a body to read. Any other failure after the
        // server answered (a redirect that went wrong, a cut body) is an HTTP-level one.
        if (!risposta.risposto()) {
            // Over plain http there is no handshake, so a connection closed early counts as a
            // communication error there.
            throw ViesException(messaggioDi(risposta.errore, sicuro && !risposta.connesso));
        }
        // The status can be dereferenced because risposto() was tested just above. A 500 with a
        // body goes on to the JSON step, while a 200 cut off halfway or a failed redirect stops
        // here.
        if (!(*risposta.stato >= 400 && erroreDiStato(risposta.errore))) {
            throw ViesException(msgProtocollo);
        }
    }

    const std::optional<QJsonDocument> doc = documentoJson(corpo);
    if (!doc || !doc->isObject()) throw ViesException(msgMalformata);
    const QJsonObject oggetto = doc->object();
    const QJsonValue valida = oggetto.value(QStringLiteral("valid"));
    // From here the HTTP status no longer matters. "valid": false is a normal answer and is
    // returned as data; only a missing or non-boolean flag makes the object an error report.
    if (!valida.isBool()) throw ViesException(_errore(oggetto));

    // _dato has already turned blanks and dashes into an empty optional, for which every part of
    // the address comes back empty.
    const IndirizzoItaliano indirizzo =
        indirizzoItaliano(_dato(oggetto.value(QStringLiteral("address"))));
    return DatiVies{valida.toBool(),     _dato(oggetto.value(QStringLiteral("name"))),
                    indirizzo.indirizzo, indirizzo.cap,
                    indirizzo.citta,     indirizzo.provincia};
}

// "VIA ROMA 1\n20121 MILANO MI" becomes street "VIA ROMA 1", postcode "20121", city "MILANO" and
// province "MI". When the last line does not fit the pattern, no text is discarded: all lines are
// joined into the street field.
IndirizzoItaliano Vies::indirizzoItaliano(const std::optional<QString>& indirizzo) {
    static const QRegularExpression aCapo(QStringLiteral("[\\r\\n]+"));
    // The city is matched lazily so that a final two-letter word can go to the province group; a
    // greedy match would give the city "MILANO MI". The province is optional, so "00100 ROMA"
    // matches too.
    static const QRegularExpression ultimaRiga(
        QStringLiteral("^(\\d{5})\\s+(.+?)(?:\\s+([A-Za-z]{2}))?$"));

    QStringList righe;
    for (const QString& riga : indirizzo.value_or(QString()).split(aCapo)) {
        const QString pulita = riga.trimmed();
        if (!pulita.isEmpty()) righe.append(pulita);
    }
    if (righe.isEmpty()) return {};
    // A lone line is kept whole as the street, even if it looks like postcode and city.
    if (righe.size() == 1) return {righe.first(), std::nullopt, std::nullopt, std::nullopt};

    const QRegularExpressionMatch m = ultimaRiga.match(righe.last());
    if (!m.hasMatch()) return {righe.join(u", "), std::nullopt, std::nullopt, std::nullopt};
    std::optional<QString> provincia;
    // Tested so that a line without a province gives an empty optional rather than an empty
    // string.
    if (m.hasCaptured(3)) provincia = m.captured(3).toUpper();
    // Everything above the last line belongs to the street, so three lines give the first two
    // joined by a comma.
    return {righe.first(righe.size() - 1).join(u", "), m.captured(1), m.captured(2), provincia};
}

// Reads the first entry of errorWrappers only, testing each level's type so that an unexpected
// shape falls back to the word "errore" in the message. INVALID_INPUT gets its own text because
// trying again would not help; another code, such as MS_UNAVAILABLE, is shown in brackets.
QString Vies::_errore(const QJsonObject& risposta) {
    std::optional<QString> codice;
    const QJsonValue involucri = risposta.value(QStringLiteral("errorWrappers"));
    if (involucri.isArray() && !involucri.toArray().isEmpty()) {
        const QJsonValue primo = involucri.toArray().first();
        if (primo.isObject()) {
            const QJsonValue errore = primo.toObject().value(QStringLiteral("error"));
            if (!errore.isNull() && !errore.isUndefined()) codice = testoJson(errore);
        }
    }
    if (codice == u"INVALID_INPUT") return QStringLiteral("Partita IVA non valida.");
    return QStringLiteral("VIES non risponde adesso (") +
           codice.value_or(QStringLiteral("errore")) +
           QStringLiteral("): riprova tra poco o compila a mano.");
}

// Dashes stand for a value that was not supplied, so they count as absent, like blank text and
// anything that is not a string.
std::optional<QString> Vies::_dato(const QJsonValue& valore) {
    if (!valore.isString()) return std::nullopt;
    const QString testo = valore.toString().trimmed();
    if (testo.isEmpty() || testo == u"-" || testo == u"---") return std::nullopt;
    return testo;
}

// Builds a separate configuration for an https lookup: the configured roots, the system's and the
// built-in one. The application's default configuration is left unchanged.
QSslConfiguration Vies::_contesto() {
    QSslConfiguration contesto = QSslConfiguration::defaultConfiguration();
    // Setting the CA list switches off on-demand loading of the system store, so the
    // system roots are listed explicitly.
    QList<QSslCertificate> radici = contesto.caCertificates();
    // The set answers whether a root is already listed, while the list keeps the order; a root
    // found in both sources is added once.
    QSet<QSslCertificate> presenti(radici.begin(), radici.end());
    for (const QSslCertificate& c : QSslConfiguration::systemCaCertificates()) {
        if (!presenti.contains(c)) {
            presenti.insert(c);
            radici.append(c);
        }
    }
    const QList<QSslCertificate> extra = QSslCertificate::fromData(globalSignRootR46, QSsl::Pem);
    // A constant that does not parse is a programming error, so it raises std::logic_error rather
    // than a ViesException that would blame the connection.
    if (extra.size() != 1 || extra.first().isNull()) {
        throw std::logic_error("the built-in GlobalSign Root R46 certificate does not parse");
    }
    // Already trusted by the system: nothing to add.
    if (!presenti.contains(extra.first())) radici.append(extra.first());
    contesto.setCaCertificates(radici);
    // A server whose chain does not end in one of these roots fails the handshake, and the request
    // gets no answer.
    contesto.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return contesto;
}

}  // namespace tavolex
