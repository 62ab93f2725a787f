#include "doubles/backup_double.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <future>
#include <stdexcept>

#include "doubles/http_locale.h"

namespace tavolex::test {

namespace {

// No connection outlives this, whatever the test does.
constexpr std::chrono::milliseconds tenutaMassima{20000};
constexpr qsizetype testaMassima = 64 * 1024;

QByteArray compatto(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QJsonObject voce(const BackupDouble::Copia& c) {
    QJsonObject o{
        {"nome", c.nome}, {"dimensione", static_cast<qint64>(c.gzip.size())}, {"creato", c.creato}};
    if (!c.motivo.isEmpty()) o.insert("motivo", c.motivo);
    if (c.giornata) o.insert("giornata", *c.giornata);
    return o;
}

struct Lettura {
    QByteArray dati;
    bool testa = false;
    bool completa = false;
    qint64 attesi = 0;
    qint64 ricevuti = 0;
    BackupDouble::Richiesta richiesta;
};

}  // namespace

class BackupDouble::Filo : public QThread {
public:
    explicit Filo(BackupDouble& d) : _d(d) {}

    std::promise<std::pair<quint16, quint16>> pronto;

protected:
    void run() override {
        QTcpServer principale;
        QTcpServer altrove;
        if (!principale.listen(QHostAddress::LocalHost, 0) ||
            !altrove.listen(QHostAddress::LocalHost, 0)) {
            pronto.set_value({0, 0});
            return;
        }
        for (QTcpServer* s : {&principale, &altrove}) {
            const bool secondo = s == &altrove;
            QObject::connect(s, &QTcpServer::pendingConnectionAvailable, s, [this, s, secondo] {
                while (s->hasPendingConnections()) accogli(s->nextPendingConnection(), secondo);
            });
        }
        contesto = &principale;
        pronto.set_value({principale.serverPort(), altrove.serverPort()});
        exec();
    }

public:
    // Lives in this thread while it runs: what the test sends here runs on it.
    QObject* contesto = nullptr;

private:
    void accogli(QTcpSocket* sock, bool altrove) {
        _d._connessioni.segui(sock, tenutaMassima);
        auto stato = std::make_shared<Lettura>();
        QObject::connect(sock, &QIODevice::readyRead, sock,
                         [this, sock, stato, altrove] { leggi(sock, *stato, altrove); });
    }

    void leggi(QTcpSocket* sock, Lettura& s, bool altrove) {
        const QByteArray arrivati = sock->readAll();
        if (s.completa) return;
        if (!s.testa) {
            s.dati += arrivati;
            const std::optional<TestaHttp> testa = testaHttp(s.dati);
            if (!testa) {
                if (s.dati.size() > testaMassima) sock->abort();
                return;
            }
            s.testa = true;
            s.richiesta.metodo = testa->metodo;
            s.richiesta.percorso = testa->percorso;
            s.richiesta.intestazioni = testa->intestazioni;
            s.attesi = s.richiesta.intestazioni.value("content-length").toLongLong();
            const QByteArray resto = s.dati.mid(testa->inizioCorpo);
            s.dati.clear();
            corpo(s, resto);
        } else {
            corpo(s, arrivati);
        }
        if (s.ricevuti < s.attesi) return;
        s.completa = true;
        s.richiesta.lunghezza = s.ricevuti;
        std::optional<Guasto> guasto;
        {
            std::lock_guard lock(_d._mutex);
            (altrove ? _d._altrove : _d._richieste).push_back(s.richiesta);
            guasto = _d._guasto;
            if (!altrove && _d._trattieni) {
                _d._trattenute.push_back(
                    [this, sock = QPointer<QTcpSocket>(sock), richiesta = s.richiesta] {
                        if (sock) instrada(sock, richiesta);
                    });
                return;
            }
        }
        if (altrove) {
            invia(sock, 200, compatto({{"success", true}, {"backup", QJsonArray()}}));
        } else if (guasto) {
            if (guasto->chiudi) {
                sock->disconnectFromHost();
                return;
            }
            auto rispondi = [this, sock, g = *guasto] {
                invia(sock, g.stato, g.corpo, g.location);
            };
            if (guasto->ritardo.count() > 0) {
                QTimer::singleShot(guasto->ritardo, sock, rispondi);
            } else {
                rispondi();
            }
        } else {
            instrada(sock, s.richiesta);
        }
    }

    void corpo(Lettura& s, const QByteArray& pezzo) {
        s.ricevuti += pezzo.size();
        bool conserva = false;
        {
            std::lock_guard lock(_d._mutex);
            conserva = _d._conserva;
        }
        if (conserva) s.richiesta.corpo += pezzo;
    }

    void instrada(QTcpSocket* sock, const Richiesta& r) {
        if (r.intestazioni.value(intestazioneLicenza) != _d._licenza.toUtf8()) {
            invia(sock, 401, compatto({{"success", false}, {"error", "Licenza non valida."}}));
            return;
        }
        const QByteArray percorso = r.percorso.split('?').value(0);
        if (!percorso.startsWith(BackupDouble::percorso)) {
            invia(sock, 404, compatto({{"success", false}}));
            return;
        }
        const QByteArray nome = percorso.mid(BackupDouble::percorso.size());
        std::lock_guard lock(_d._mutex);
        if (r.metodo == "POST" && nome.isEmpty()) {
            const QUrl url = QUrl::fromEncoded("http://x" + r.percorso);
            Copia c;
            c.nome = QStringLiteral("copia %1/%2.sqlite.gz").arg(_d._copie.size() + 1).arg(2026);
            c.gzip = r.corpo;
            c.motivo = QUrlQuery(url).queryItemValue("motivo", QUrl::FullyDecoded);
            c.giornata = QStringLiteral("2026-03-01");
            _d._copie.push_back(c);
            QJsonObject v = voce(c);
            v.insert("dimensione", r.lunghezza);
            invia(sock, 200, compatto({{"success", true}, {"backup", v}}));
        } else if (r.metodo == "GET" && nome.isEmpty()) {
            QJsonArray elenco;
            for (const Copia& c : _d._copie) elenco.append(voce(c));
            invia(sock, 200, compatto({{"success", true}, {"backup", elenco}}));
        } else if (r.metodo == "GET") {
            const QString cercato = QUrl::fromPercentEncoding(nome);
            for (const Copia& c : _d._copie) {
                if (c.nome == cercato) {
                    invia(sock, 200, c.gzip, {}, "application/gzip");
                    return;
                }
            }
            invia(sock, 404, compatto({{"success", false}, {"error", "Backup non trovato."}}));
        } else {
            invia(sock, 405, compatto({{"success", false}}));
        }
    }

    static void invia(QTcpSocket* sock, int stato, const QByteArray& corpo,
                      const QByteArray& location = {},
                      const QByteArray& tipo = "application/json") {
        sock->write(testaRisposta(stato, tipo, corpo.size(), location) + corpo);
        sock->disconnectFromHost();
    }

    BackupDouble& _d;
};

BackupDouble::Guasto BackupDouble::json(const QByteArray& corpo, int stato) {
    Guasto g;
    g.stato = stato;
    g.corpo = corpo;
    return g;
}

BackupDouble::Guasto BackupDouble::successoFalso(const std::optional<QString>& errore) {
    QJsonObject o{{"success", false}};
    if (errore) o.insert("error", *errore);
    return json(compatto(o));
}

BackupDouble::Guasto BackupDouble::lento(std::chrono::milliseconds ritardo) {
    Guasto g = json(compatto({{"success", true}, {"backup", QJsonArray()}}));
    g.ritardo = ritardo;
    return g;
}

BackupDouble::Guasto BackupDouble::chiusura() {
    Guasto g;
    g.chiudi = true;
    return g;
}

BackupDouble::Guasto BackupDouble::rinvioAltrove() const {
    Guasto g;
    g.stato = 307;
    g.location = indirizzoAltrove().toLatin1() + percorso;
    return g;
}

BackupDouble::BackupDouble(QString licenza)
    : _licenza(std::move(licenza)), _filo(std::make_unique<Filo>(*this)) {
    auto porte = _filo->pronto.get_future();
    _filo->start();
    std::tie(_porta, _portaAltrove) = porte.get();
    if (_porta == 0) {
        _filo->wait();
        throw std::runtime_error("the backup double cannot listen on 127.0.0.1");
    }
}

BackupDouble::~BackupDouble() {
    _filo->quit();
    _filo->wait();
}

QString BackupDouble::indirizzo() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_porta);
}

QString BackupDouble::indirizzoAltrove() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_portaAltrove);
}

void BackupDouble::guasto(std::optional<Guasto> g) {
    std::lock_guard lock(_mutex);
    _guasto = std::move(g);
}

void BackupDouble::aggiungi(const Copia& copia) {
    std::lock_guard lock(_mutex);
    _copie.push_back(copia);
}

std::vector<BackupDouble::Copia> BackupDouble::copie() const {
    std::lock_guard lock(_mutex);
    return _copie;
}

void BackupDouble::conservaCorpi(bool si) {
    std::lock_guard lock(_mutex);
    _conserva = si;
}

void BackupDouble::trattieni(bool si) {
    std::lock_guard lock(_mutex);
    _trattieni = si;
}

void BackupDouble::rilascia() {
    std::vector<std::function<void()>> trattenute;
    {
        std::lock_guard lock(_mutex);
        _trattieni = false;
        trattenute.swap(_trattenute);
    }
    QMetaObject::invokeMethod(_filo->contesto, [trattenute = std::move(trattenute)] {
        for (const auto& rispondi : trattenute) rispondi();
    });
}

int BackupDouble::trattenute() const {
    std::lock_guard lock(_mutex);
    return int(_trattenute.size());
}

std::vector<BackupDouble::Richiesta> BackupDouble::richieste() const {
    std::lock_guard lock(_mutex);
    return _richieste;
}

std::vector<BackupDouble::Richiesta> BackupDouble::richiesteAltrove() const {
    std::lock_guard lock(_mutex);
    return _altrove;
}

bool BackupDouble::attendiChiusure(std::chrono::milliseconds limite) const {
    return _connessioni.attendiChiusure(limite);
}

}  // namespace tavolex::test
