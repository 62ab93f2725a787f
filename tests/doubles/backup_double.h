#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "doubles/connessioni.h"

namespace tavolex::test {

// A stand-in for the maker's backup service on 127.0.0.1 (ephemeral port), served
// from its own thread so a test may block on a future. Upload, list and download
// under "/api/tavolex-zelto/backup/", each checking the credential header; one
// request per connection, closed after its answer or after a bounded hold.
// A second listener stands for another origin that a redirect may point to.
class BackupDouble {
public:
    static inline const QByteArray percorso = "/api/tavolex-zelto/backup/";
    static inline const QByteArray intestazioneLicenza = "x-tavolex-zelto-licenza";

    // An answer that replaces the routes for the next requests.
    struct Guasto {
        int stato = 200;
        QByteArray corpo;
        QByteArray location;
        // Wait this long before the status line.
        std::chrono::milliseconds ritardo{0};
        // Read the request, then close without answering.
        bool chiudi = false;
    };

    static Guasto json(const QByteArray& corpo, int stato = 200);
    static Guasto successoFalso(const std::optional<QString>& errore);
    static Guasto lento(std::chrono::milliseconds ritardo);
    static Guasto chiusura();
    // A redirect to the same path on the other origin.
    Guasto rinvioAltrove() const;

    // One copy held by the double.
    struct Copia {
        QString nome;
        QByteArray gzip;
        QString motivo;
        QString creato = QStringLiteral("2026-03-01T10:00:00Z");
        std::optional<QString> giornata;
    };

    // What the double received.
    struct Richiesta {
        QByteArray metodo;
        QByteArray percorso;
        QMap<QByteArray, QByteArray> intestazioni;  // names in lower case
        QByteArray corpo;                           // empty when not kept
        qint64 lunghezza = 0;
    };

    explicit BackupDouble(QString licenza);
    ~BackupDouble();
    BackupDouble(const BackupDouble&) = delete;
    BackupDouble& operator=(const BackupDouble&) = delete;

    // The server address to configure ("http://127.0.0.1:port").
    QString indirizzo() const;
    QString indirizzoAltrove() const;

    void guasto(std::optional<Guasto> g);
    void aggiungi(const Copia& copia);
    std::vector<Copia> copie() const;
    // Upload bodies are counted, not kept (large uploads).
    void conservaCorpi(bool si);

    // While on, every request to the main origin is read and recorded, then
    // held unanswered until rilascia (or the connection's bounded hold).
    void trattieni(bool si);
    // Answers the held requests as usual, and holds no more.
    void rilascia();
    int trattenute() const;

    std::vector<Richiesta> richieste() const;
    std::vector<Richiesta> richiesteAltrove() const;
    bool attendiChiusure(std::chrono::milliseconds limite) const;

private:
    class Filo;
    friend class Filo;

    QString _licenza;
    quint16 _porta = 0;
    quint16 _portaAltrove = 0;
    mutable std::mutex _mutex;
    std::optional<Guasto> _guasto;
    std::vector<Copia> _copie;
    bool _conserva = true;
    bool _trattieni = false;
    std::vector<std::function<void()>> _trattenute;
    std::vector<Richiesta> _richieste;
    std::vector<Richiesta> _altrove;
    ConnessioniAperte _connessioni;
    std::unique_ptr<Filo> _filo;
};

}  // namespace tavolex::test
