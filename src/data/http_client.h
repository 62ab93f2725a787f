#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

namespace tavolex {

// Time limits of one HTTP exchange, each for its own phase. An absent limit
// does not apply.
struct HttpTempi {
    // Establishing the connection (TCP, and TLS for https), from the start.
    std::chrono::milliseconds connessione{10000};
    // Opening the request (connected and sent), from the start.
    std::chrono::milliseconds apertura{15000};
    // From the request going out to the first reply headers.
    std::chrono::milliseconds risposta{30000};
    // The whole body, from the reply headers.
    std::optional<std::chrono::milliseconds> corpo;
    // The longest silence between two chunks of the body.
    std::optional<std::chrono::milliseconds> pausa;
};

// One request. The address must be https, or plain http on a loopback host.
struct HttpRichiesta {
    QByteArray metodo = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> intestazioni;
    // The body: these bytes, or (when set) read from this device, which must stay
    // open and unread until the exchange ends. Sizes are sent as Content-Length.
    QByteArray corpo;
    QIODevice* sorgente = nullptr;
    HttpTempi tempi;
    // A larger body stops the exchange (kept in memory, or handed to ricevi).
    std::optional<qint64> corpoMassimo;
    // The TLS trust to use; the system's default with peer verification when absent.
    std::optional<QSslConfiguration> tls;
    // When set, each chunk of a 2xx reply is handed here instead of being kept, with
    // the announced size (-1 when unknown); answering false stops the exchange.
    // Other replies are kept in memory as usual.
    std::function<bool(const QByteArray& pezzo, qint64 attesi)> ricevi;
};

// How one exchange ended.
struct HttpRisposta {
    // Why the exchange stopped before it ended by itself.
    enum class Interruzione {
        Nessuna,
        // The connection limit passed before the connection was up.
        Connessione,
        // A later phase limit passed.
        Tempo,
        // The body grew over corpoMassimo.
        TroppoGrande,
        // ricevi answered false.
        Annullata,
    };

    Interruzione interruzione = Interruzione::Nessuna;
    // Qt's failure of the exchange (NoError when it completed).
    QNetworkReply::NetworkError errore = QNetworkReply::NoError;
    QString testoErrore;
    // The HTTP status, when the server answered with one.
    std::optional<int> stato;
    // The body, unless handed to ricevi.
    QByteArray corpo;
    // The connection was up (TLS established, or the request sent on plain http).
    bool connesso = false;

    // The server answered (a status is there), whatever Qt reported for it.
    bool risposto() const { return stato.has_value(); }
};

// Whether the address may be used: https, or plain http on a loopback host.
bool indirizzoHttpAmmesso(const QUrl& url);

// Runs one exchange on the calling thread (a local event loop), with its own
// client closed on every path. Redirects are followed only within the same
// origin (scheme, host, port), so headers never travel elsewhere and https never
// falls to http. Throws std::invalid_argument for an address not admitted.
HttpRisposta eseguiHttp(const HttpRichiesta& richiesta);

}  // namespace tavolex
