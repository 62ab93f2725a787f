/*
 * Runs a small HTTP or HTTPS server on a loopback port, in a thread of its own, and answers
 * requests with the reply the test has set. The constructor blocks on a promise until the port is
 * known. After that the sockets belong to the server thread, while the recorded requests, the
 * current reply and the count of held replies are shared with the test under one mutex. A request
 * goes from accogli through leggiRichiesta to rispondi, or into a list of held replies that
 * rilascia empties by posting a call to the server thread. A condition variable wakes tests that
 * wait for requests.
 */
#include "doubles/vies_double.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <future>
#include <stdexcept>

#include "doubles/http_locale.h"

namespace tavolex::test {

namespace {

// No connection outlives this, whatever the test does.
constexpr std::chrono::milliseconds tenutaMassima{10000};
// Bounds both the bytes buffered for a connection and the body length accepted from its header.
constexpr qsizetype richiestaMassima = 64 * 1024;

QByteArray compatto(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// An empty path yields empty bytes, so plain HTTP needs no files. A named file that cannot be
// opened throws in the caller's thread, before the server thread exists.
QByteArray leggiFile(const QString& percorso) {
    if (percorso.isEmpty()) return {};
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("test certificate or key missing");
    return f.readAll();
}

// Per-connection reading state.
struct Lettura {
    QByteArray dati;
    // Set once the request is recorded; bytes that arrive later cause no second answer.
    bool completa = false;
};

}  // namespace

// The QThread object itself belongs to the thread that constructs the double, while the server and
// its sockets are made inside run() and belong to the new one. Work for the sockets therefore has
// to be posted through contesto, not called directly.
class ViesDouble::Filo : public QThread {
public:
    Filo(ViesDouble& d, QByteArray certificato, QByteArray chiave)
        : _d(d), _certificato(std::move(certificato)), _chiave(std::move(chiave)) {
        // Checked here so that a bad pair throws in the test's thread instead of surfacing later
        // as a failed handshake. The key is parsed as RSA.
        if (_d._trasporto == Trasporto::Tls && (QSslCertificate(_certificato, QSsl::Pem).isNull() ||
                                                QSslKey(_chiave, QSsl::Rsa, QSsl::Pem).isNull())) {
            throw std::runtime_error("the TLS double needs a certificate and its key");
        }
    }

    // Fulfilled once by run(): with the listening port, or with 0 when listen() fails.
    std::promise<quint16> pronto;

protected:
    void run() override {
        // Created inside run() so that it has this thread's affinity and its signals are handled
        // by exec() below. Leaving run() destroys it together with the sockets it still owns.
        std::unique_ptr<QTcpServer> server;
        if (_d._trasporto == Trasporto::Tls) {
            auto ssl = std::make_unique<QSslServer>();
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.setLocalCertificate(QSslCertificate(_certificato, QSsl::Pem));
            conf.setPrivateKey(QSslKey(_chiave, QSsl::Rsa, QSsl::Pem));
            conf.setPeerVerifyMode(QSslSocket::VerifyNone);
            ssl->setSslConfiguration(conf);
            ssl->setHandshakeTimeout(2000);
            server = std::move(ssl);
        } else {
            server = std::make_unique<QTcpServer>();
        }
        if (!server->listen(QHostAddress::LocalHost, 0)) {
            pronto.set_value(0);
            return;
        }
        QTcpServer* s = server.get();
        // One signal may stand for several queued connections, hence the loop in the handler. With
        // QSslServer a connection becomes pending only after its handshake.
        QObject::connect(s, &QTcpServer::pendingConnectionAvailable, s, [this, s] {
            while (s->hasPendingConnections()) accogli(s->nextPendingConnection());
        });
        // Published before the promise is fulfilled, so rilascia() already finds a target when the
        // constructor returns.
        contesto = s;
        pronto.set_value(s->serverPort());
        exec();
        contesto = nullptr;
    }

public:
    // Lives in the double's thread while it serves.
    std::atomic<QObject*> contesto = nullptr;

    // In the double's thread.
    void liberaTrattenute() {
        std::vector<std::pair<QPointer<QTcpSocket>, Risposta>> trattenute;
        // The list is emptied and the count zeroed before any reply goes out, so a client that has
        // its answer is no longer counted as held.
        trattenute.swap(_trattenute);
        {
            std::lock_guard lock(_d._mutex);
            _d._trattenute = 0;
        }
        for (auto& [sock, risposta] : trattenute) {
            // The QPointer turns null if the socket was destroyed while its answer was held.
            if (sock.isNull()) continue;
            risposta.trattenuta = false;
            rispondi(sock, risposta);
        }
    }

private:
    void accogli(QTcpSocket* sock) {
        _d._connessioni.segui(sock, tenutaMassima);
        // Owned by the lambda below, so the state lasts as long as the socket's connection to it.
        auto stato = std::make_shared<Lettura>();
        QObject::connect(sock, &QIODevice::readyRead, sock,
                         [this, sock, stato] { leggiRichiesta(sock, *stato); });
    }

    void leggiRichiesta(QTcpSocket* sock, Lettura& stato) {
        stato.dati += sock->readAll();
        if (stato.completa) return;
        if (stato.dati.size() > richiestaMassima) {
            sock->abort();
            return;
        }
        const std::optional<TestaHttp> testa = testaHttp(stato.dati);
        // The header is not whole yet; the next readyRead tries again on the longer buffer.
        if (!testa) return;
        // A missing or unreadable length converts to 0, so a request without a body is complete at
        // the end of its header. A length of -5 becomes 0 and 100000 becomes 65536.
        const qsizetype lunghezza = qBound<qsizetype>(
            0, testa->intestazioni.value("content-length").toLongLong(), richiestaMassima);
        if (stato.dati.size() < testa->inizioCorpo + lunghezza) return;
        stato.completa = true;
        const Richiesta r{testa->metodo, testa->percorso, testa->intestazioni.value("content-type"),
                          stato.dati.mid(testa->inizioCorpo, lunghezza)};
        Risposta risposta;
        {
            // Recording the request and copying the reply under one lock means a concurrent
            // ViesDouble::rispondi() affects this request wholly or not at all.
            std::lock_guard lock(_d._mutex);
            _d._richieste.push_back(r);
            risposta = _d._risposta;
        }
        if (risposta.trattenuta) {
            // This list is touched only in the server thread and needs no lock; the counter that
            // tests read does.
            _trattenute.emplace_back(sock, risposta);
            std::lock_guard lock(_d._mutex);
            ++_d._trattenute;
        } else {
            rispondi(sock, risposta);
        }
        _d._cambio.notify_all();
    }

    // silenzio wins over the other fields: nothing is written and the socket stays open.
    static void rispondi(QTcpSocket* sock, const Risposta& r) {
        if (r.silenzio) return;
        // Captures the reply by value because a delayed call runs after the caller's reference has
        // gone. With sock as the timer's context, the call is dropped if the socket is destroyed
        // first.
        auto invia = [sock, r] {
            if (!r.grezza.isEmpty()) {
                sock->write(r.grezza);
                sock->disconnectFromHost();
                return;
            }
            // A truncated 20-byte body is announced as 120, so the client keeps waiting for 100
            // bytes that do not come.
            const qint64 annunciata = r.corpo.size() + (r.corpoTroncato ? 100 : 0);
            sock->write(testaRisposta(r.stato, r.tipo, annunciata, r.location) + r.corpo);
            // A truncated body is held open until the client gives up (or the hold ends).
            if (!r.corpoTroncato) sock->disconnectFromHost();
        };
        if (r.ritardo.count() > 0) {
            QTimer::singleShot(r.ritardo, sock, invia);
        } else {
            invia();
        }
    }

    ViesDouble& _d;
    QByteArray _certificato;
    QByteArray _chiave;
    std::vector<std::pair<QPointer<QTcpSocket>, Risposta>> _trattenute;
};

ViesDouble::Risposta ViesDouble::valida(const QByteArray& nome, const QByteArray& indirizzo) {
    Risposta r;
    r.corpo = compatto(QJsonObject{{"countryCode", "IT"},
                                   {"vatNumber", "01234567890"},
                                   {"requestDate", "2024-05-06T10:00:00.000Z"},
                                   {"valid", true},
                                   {"name", QString::fromUtf8(nome)},
                                   {"address", QString::fromUtf8(indirizzo)}});
    return r;
}

ViesDouble::Risposta ViesDouble::nonValida() {
    Risposta r;
    r.corpo = compatto(QJsonObject{{"countryCode", "IT"},
                                   {"vatNumber", "01234567890"},
                                   {"valid", false},
                                   {"name", "---"},
                                   {"address", "---"}});
    return r;
}

// The status stays at the default 200, so the failure shows only in the body.
ViesDouble::Risposta ViesDouble::errori(const QByteArray& codice) {
    Risposta r;
    r.corpo = compatto(QJsonObject{
        {"actionSucceed", false},
        {"errorWrappers",
         QJsonArray{QJsonObject{{"error", QString::fromUtf8(codice)}, {"message", "..."}}}}});
    return r;
}

ViesDouble::Risposta ViesDouble::json(const QByteArray& corpo, int stato) {
    Risposta r;
    r.stato = stato;
    r.corpo = corpo;
    return r;
}

ViesDouble::Risposta ViesDouble::lenta(std::chrono::milliseconds ritardo) {
    Risposta r = valida("ROSSI SRL", "VIA ROMA 1\n00100 ROMA RM");
    r.ritardo = ritardo;
    return r;
}

ViesDouble::Risposta ViesDouble::inAttesa() {
    Risposta r = valida("ROSSI SRL", "VIA ROMA 1\n00100 ROMA RM");
    r.trattenuta = true;
    return r;
}

ViesDouble::ViesDouble(Trasporto trasporto, const QString& certificato, const QString& chiave)
    : _trasporto(trasporto),
      _filo(std::make_unique<Filo>(*this, leggiFile(certificato), leggiFile(chiave))) {
    // The future is taken before start(), and get() then blocks until run() has reported. _filo is
    // the last member, so the mutex and lists the thread uses already exist.
    std::future<quint16> porta = _filo->pronto.get_future();
    _filo->start();
    _porta = porta.get();
    if (_porta == 0) {
        // The destructor does not run when a constructor throws, so the thread must be joined here
        // before _filo is destroyed.
        _filo->wait();
        throw std::runtime_error("the VIES double cannot listen on 127.0.0.1");
    }
}

ViesDouble::~ViesDouble() {
    // The thread uses this object's mutex and lists, so it has to end before they are destroyed.
    _filo->quit();
    _filo->wait();
}

QString ViesDouble::indirizzo(const QString& schema) const {
    return schema + QStringLiteral("://127.0.0.1:") + QString::number(_porta) +
           QString::fromLatin1(percorsoServizio);
}

QString ViesDouble::indirizzo() const {
    return indirizzo(_trasporto == Trasporto::Tls ? QStringLiteral("https")
                                                  : QStringLiteral("http"));
}

// Applies to requests completed from now on; answers already held keep the copy they took.
void ViesDouble::rispondi(const Risposta& risposta) {
    std::lock_guard lock(_mutex);
    _risposta = risposta;
}

// The call is queued to the server thread, so this may return before the held answers are written.
void ViesDouble::rilascia() {
    Filo* filo = _filo.get();
    if (QObject* contesto = filo->contesto.load())
        QMetaObject::invokeMethod(contesto, [filo] { filo->liberaTrattenute(); });
}

int ViesDouble::trattenute() const {
    std::lock_guard lock(_mutex);
    return _trattenute;
}

std::vector<ViesDouble::Richiesta> ViesDouble::richieste() const {
    std::lock_guard lock(_mutex);
    return _richieste;
}

int ViesDouble::connessioniAccettate() const {
    return _connessioni.accettate();
}

bool ViesDouble::attendiChiusure(std::chrono::milliseconds limite) const {
    return _connessioni.attendiChiusure(limite);
}

// Counts all requests since construction, and more than quante also satisfies it. Returns false if
// the limit passes first.
bool ViesDouble::attendiRichieste(std::size_t quante, std::chrono::milliseconds limite) const {
    std::unique_lock lock(_mutex);
    return _cambio.wait_for(lock, limite, [&] { return _richieste.size() >= quante; });
}

}  // namespace tavolex::test
