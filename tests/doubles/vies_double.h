#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "doubles/connessioni.h"

namespace tavolex::test {

// A stand-in for the VIES service on 127.0.0.1 (ephemeral port), served from its own
// thread so a test may block on a lookup's future. One request per connection; every
// connection is closed by the double after its answer, or after a bounded hold.
class ViesDouble {
public:
    // What the next requests are answered with.
    struct Risposta {
        int stato = 200;
        QByteArray corpo;
        QByteArray tipo = "application/json";
        QByteArray location;  // sent as the Location header when not empty
        // Wait this long before the headers.
        std::chrono::milliseconds ritardo{0};
        // Read the request and never answer.
        bool silenzio = false;
        // Announce more body than is sent, then hold the connection.
        bool corpoTroncato = false;
        // Sent as is instead of an HTTP reply, then the connection is closed.
        QByteArray grezza;
        // Held until the test calls rilascia(), however slow the machine.
        bool trattenuta = false;
    };

    // What the double received.
    struct Richiesta {
        QByteArray metodo;
        QByteArray percorso;
        QByteArray tipo;
        QByteArray corpo;
    };

    enum class Trasporto { Http, Tls };

    static Risposta valida(const QByteArray& nome, const QByteArray& indirizzo);
    static Risposta nonValida();
    static Risposta errori(const QByteArray& codice);
    static Risposta json(const QByteArray& corpo, int stato = 200);
    static Risposta lenta(std::chrono::milliseconds ritardo);
    // A valid answer held until rilascia().
    static Risposta inAttesa();

    static inline const QByteArray percorsoServizio =
        "/taxation_customs/vies/rest-api/check-vat-number";

    // Tls serves with the given certificate and key files (PEM).
    explicit ViesDouble(Trasporto trasporto = Trasporto::Http, const QString& certificato = {},
                        const QString& chiave = {});
    ~ViesDouble();
    ViesDouble(const ViesDouble&) = delete;
    ViesDouble& operator=(const ViesDouble&) = delete;

    quint16 porta() const { return _porta; }
    // The service address on this double, with the given scheme.
    QString indirizzo(const QString& schema) const;
    // The service address with the scheme of the double's transport.
    QString indirizzo() const;

    void rispondi(const Risposta& risposta);
    // Sends the answers held so far.
    void rilascia();
    // Answers held now.
    int trattenute() const;
    std::vector<Richiesta> richieste() const;
    int connessioniAccettate() const;
    // Waits, at most for the given time, until no accepted connection is open.
    bool attendiChiusure(std::chrono::milliseconds limite) const;
    // Waits, at most for the given time, until this many requests have arrived.
    bool attendiRichieste(std::size_t quante, std::chrono::milliseconds limite) const;

private:
    class Filo;
    friend class Filo;

    Trasporto _trasporto;
    quint16 _porta = 0;
    mutable std::mutex _mutex;
    mutable std::condition_variable _cambio;
    Risposta _risposta;
    std::vector<Richiesta> _richieste;
    int _trattenute = 0;
    ConnessioniAperte _connessioni;
    std::unique_ptr<Filo> _filo;
};

}  // namespace tavolex::test
