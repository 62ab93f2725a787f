#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "doubles/connessioni.h"

namespace tavolex::test {

// A stand-in for the maker's update server on 127.0.0.1 (ephemeral port),
// served from its own thread so a test may block on the service's futures. It
// answers the feed at "/download/zelto-versione.json" and the installer at
// "/setup.exe"; every connection is closed after its answer, or after a
// bounded hold.
class AggiornamentiDouble {
public:
    struct Feed {
        int stato = 200;
        QByteArray corpo;
    };

    // How the installer is served. Its bytes are made up as they are sent
    // (see byteInstallatore), so even a large one never sits in memory.
    struct Installatore {
        int stato = 200;
        qint64 dimensione = 0;
        // Send Content-Length; without it the body ends when the connection closes.
        bool conLunghezza = true;
        qint64 pezzo = 16 * 1024;
        // Waited before each chunk after the first.
        std::chrono::milliseconds intervallo{0};
        // After this many bytes the double goes silent (and holds the connection).
        qint64 silenzioDopo = -1;
        // After this many bytes the double closes the connection.
        qint64 taglioDopo = -1;
    };

    static inline const QByteArray percorsoFeed = "/download/zelto-versione.json";
    static inline const QByteArray percorsoInstallatore = "/setup.exe";

    AggiornamentiDouble();
    ~AggiornamentiDouble();
    AggiornamentiDouble(const AggiornamentiDouble&) = delete;
    AggiornamentiDouble& operator=(const AggiornamentiDouble&) = delete;

    // "http://127.0.0.1:<port>": the server base the service is given.
    QString server() const;
    QString urlInstallatore() const;

    // A "windows" entry of version 1.0.14 with this double's installer of
    // that size, its digest, a date and two lines of news.
    QJsonObject voce(qint64 build, qint64 dimensione) const;

    void rispondiFeed(const Feed& feed);
    // A feed whose "windows" entry is the given object.
    void rispondiFeed(const QJsonObject& windows);
    void serviInstallatore(const Installatore& installatore);

    // The bytes of an installer of the given size, and their SHA-256 (lower-case hex).
    static QByteArray byteInstallatore(qint64 da, qint64 quanti);
    static QString sha256Installatore(qint64 dimensione);

    // The paths requested so far.
    std::vector<QByteArray> richieste() const;
    // Waits, at most for the given time, until no accepted connection is open.
    bool attendiChiusure(std::chrono::milliseconds limite) const;

private:
    class Filo;
    friend class Filo;

    quint16 _porta = 0;
    mutable std::mutex _mutex;
    Feed _feed;
    Installatore _installatore;
    std::vector<QByteArray> _richieste;
    ConnessioniAperte _connessioni;
    std::unique_ptr<Filo> _filo;
};

}  // namespace tavolex::test
