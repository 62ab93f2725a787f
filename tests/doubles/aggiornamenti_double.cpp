#include "doubles/aggiornamenti_double.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <future>
#include <stdexcept>

#include "doubles/http_locale.h"

namespace tavolex::test {

namespace {

// No connection outlives this, whatever the test does.
constexpr std::chrono::milliseconds tenutaMassima{20000};
constexpr qsizetype richiestaMassima = 64 * 1024;
// Keep at most this much queued in the socket: the body is made as it goes.
constexpr qint64 codaMassima = 256 * 1024;

// One connection's exchange: the request, then the body sent chunk by chunk.
struct Scambio {
    QByteArray letti;
    bool risposto = false;
    AggiornamentiDouble::Installatore installatore;
    qint64 inviati = 0;
    qint64 fine = 0;
    bool inAttesa = false;
};

}  // namespace

class AggiornamentiDouble::Filo : public QThread {
public:
    explicit Filo(AggiornamentiDouble& d) : _d(d) {}

    std::promise<quint16> pronto;

protected:
    void run() override {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            pronto.set_value(0);
            return;
        }
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
            while (server.hasPendingConnections()) accogli(server.nextPendingConnection());
        });
        pronto.set_value(server.serverPort());
        exec();
    }

private:
    void accogli(QTcpSocket* sock) {
        _d._connessioni.segui(sock, tenutaMassima);
        auto s = std::make_shared<Scambio>();
        QObject::connect(sock, &QIODevice::readyRead, sock, [this, sock, s] { leggi(sock, s); });
        QObject::connect(sock, &QIODevice::bytesWritten, sock, [this, sock, s] {
            if (s->risposto && !s->inAttesa) continua(sock, s);
        });
    }

    void leggi(QTcpSocket* sock, const std::shared_ptr<Scambio>& s) {
        s->letti += sock->readAll();
        if (s->risposto) return;
        if (s->letti.size() > richiestaMassima) {
            sock->abort();
            return;
        }
        const std::optional<TestaHttp> testa = testaHttp(s->letti);
        if (!testa) return;
        s->risposto = true;
        const QByteArray& percorso = testa->percorso;
        Feed feed;
        {
            std::lock_guard lock(_d._mutex);
            _d._richieste.push_back(percorso);
            feed = _d._feed;
            s->installatore = _d._installatore;
        }
        if (percorso == percorsoFeed) {
            rispondi(sock, feed.stato, feed.corpo);
        } else if (percorso == percorsoInstallatore) {
            iniziaInstallatore(sock, s);
        } else {
            rispondi(sock, 404, "{}");
        }
    }

    static void rispondi(QTcpSocket* sock, int stato, const QByteArray& corpo) {
        sock->write(testaRisposta(stato, "application/json", corpo.size()) + corpo);
        sock->disconnectFromHost();
    }

    void iniziaInstallatore(QTcpSocket* sock, const std::shared_ptr<Scambio>& s) {
        const Installatore& i = s->installatore;
        if (i.stato != 200) {
            rispondi(sock, i.stato, "non qui");
            return;
        }
        sock->write(
            testaRisposta(200, "application/octet-stream",
                          i.conLunghezza ? std::optional<qint64>(i.dimensione) : std::nullopt));
        s->fine = i.dimensione;
        if (i.silenzioDopo >= 0) s->fine = qMin(s->fine, i.silenzioDopo);
        if (i.taglioDopo >= 0) s->fine = qMin(s->fine, i.taglioDopo);
        manda(sock, s);
    }

    // The next chunk, at once or after the interval.
    void continua(QTcpSocket* sock, const std::shared_ptr<Scambio>& s) {
        if (sock->bytesToWrite() > codaMassima) return;
        if (s->inviati >= s->fine) {
            finisci(sock, s);
            return;
        }
        if (s->installatore.intervallo.count() > 0) {
            s->inAttesa = true;
            QTimer::singleShot(s->installatore.intervallo, sock, [this, sock, s] {
                s->inAttesa = false;
                manda(sock, s);
            });
            return;
        }
        manda(sock, s);
    }

    void manda(QTcpSocket* sock, const std::shared_ptr<Scambio>& s) {
        if (s->inviati >= s->fine) {
            finisci(sock, s);
            return;
        }
        const qint64 n = qMin(s->installatore.pezzo, s->fine - s->inviati);
        sock->write(byteInstallatore(s->inviati, n));
        s->inviati += n;
    }

    void finisci(QTcpSocket* sock, const std::shared_ptr<Scambio>& s) {
        const Installatore& i = s->installatore;
        // Gone silent: the connection stays open until the client gives up.
        if (i.silenzioDopo >= 0 && s->inviati >= i.silenzioDopo &&
            (i.taglioDopo < 0 || i.silenzioDopo < i.taglioDopo))
            return;
        if (sock->bytesToWrite() > 0) return;
        sock->disconnectFromHost();
    }

    AggiornamentiDouble& _d;
};

AggiornamentiDouble::AggiornamentiDouble() : _filo(std::make_unique<Filo>(*this)) {
    std::future<quint16> porta = _filo->pronto.get_future();
    _filo->start();
    _porta = porta.get();
    if (_porta == 0) {
        _filo->wait();
        throw std::runtime_error("the update double cannot listen on 127.0.0.1");
    }
}

AggiornamentiDouble::~AggiornamentiDouble() {
    _filo->quit();
    _filo->wait();
}

QString AggiornamentiDouble::server() const {
    return QStringLiteral("http://127.0.0.1:") + QString::number(_porta);
}

QString AggiornamentiDouble::urlInstallatore() const {
    return server() + QString::fromLatin1(percorsoInstallatore);
}

QJsonObject AggiornamentiDouble::voce(qint64 build, qint64 dimensione) const {
    return QJsonObject{{"versione", "1.0.14"},
                       {"build", build},
                       {"url", urlInstallatore()},
                       {"sha256", sha256Installatore(dimensione)},
                       {"byte", dimensione},
                       {"data", "2026-12-01"},
                       {"novita", QJsonArray{"Conti più veloci", "Stampa corretta"}}};
}

void AggiornamentiDouble::rispondiFeed(const Feed& feed) {
    std::lock_guard lock(_mutex);
    _feed = feed;
}

void AggiornamentiDouble::rispondiFeed(const QJsonObject& windows) {
    rispondiFeed(Feed{200, QJsonDocument(QJsonObject{{QStringLiteral("windows"), windows}})
                               .toJson(QJsonDocument::Compact)});
}

void AggiornamentiDouble::serviInstallatore(const Installatore& installatore) {
    std::lock_guard lock(_mutex);
    _installatore = installatore;
}

QByteArray AggiornamentiDouble::byteInstallatore(qint64 da, qint64 quanti) {
    // A fixed pseudo-random block of odd length, repeated: quick to make, and
    // no chunk boundary lines up with it.
    static const QByteArray modello = [] {
        QByteArray b(1024 * 1024 + 7, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (char& c : b) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = static_cast<char>(x & 0xFF);
        }
        return b;
    }();
    QByteArray b;
    b.reserve(quanti);
    qint64 p = da % modello.size();
    while (b.size() < quanti) {
        const qint64 n = qMin<qint64>(quanti - b.size(), modello.size() - p);
        b.append(modello.constData() + p, n);
        p = 0;
    }
    return b;
}

QString AggiornamentiDouble::sha256Installatore(qint64 dimensione) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    constexpr qint64 passo = 1024 * 1024;
    for (qint64 da = 0; da < dimensione; da += passo)
        h.addData(byteInstallatore(da, qMin(passo, dimensione - da)));
    return QString::fromLatin1(h.result().toHex());
}

std::vector<QByteArray> AggiornamentiDouble::richieste() const {
    std::lock_guard lock(_mutex);
    return _richieste;
}

bool AggiornamentiDouble::attendiChiusure(std::chrono::milliseconds limite) const {
    return _connessioni.attendiChiusure(limite);
}

}  // namespace tavolex::test
