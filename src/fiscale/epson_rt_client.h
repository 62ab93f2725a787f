#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "fiscale/rt_socket.h"

namespace tavolex {

// A failure of the link to a fiscal printer; its text is shown and stored as it is.
class ErroreRt : public std::runtime_error {
public:
    enum class Tipo { connessione, tempo, chiusura, io };
    ErroreRt(Tipo tipo, const QString& testo)
        : std::runtime_error(testo.toStdString()), _tipo(tipo), _testo(testo) {}
    Tipo tipo() const { return _tipo; }
    const QString& testo() const { return _testo; }

private:
    Tipo _tipo;
    QString _testo;
};

// Time limits of the Epson link; tests shorten them.
struct TempiEpson {
    std::chrono::milliseconds ping{1500};
    std::chrono::milliseconds connessione{5000};
    std::chrono::milliseconds attesa{90000};
};

// The Epson fiscal printer's framed protocol over TCP. Blocking: call it from
// a worker thread, never from the UI thread. Each session is one connection.
class EpsonRtClient {
public:
    struct Esito {
        std::optional<ErroreRt> errore;  // what ended the session early
        QStringList risposte;            // in command order
    };
    // Sends one command and answers its reply; throws ErroreRt.
    using Invia = std::function<QString(const QString&)>;

    explicit EpsonRtClient(TempiEpson tempi = {}) : _tempi(tempi) {}

    bool ping(const QString& ip, quint16 porta) const;
    // Throws ErroreRt (connessione) when the connection does not open. The
    // run stops at an error reply, and after a reply that `ferma` tells with
    // its command's position (none: never). `primaDelComando` is called
    // before each command goes out, with its position and the replies so far.
    Esito run(const QString& ip, quint16 porta, const QStringList& comandi,
              std::optional<std::chrono::milliseconds> attesa = std::nullopt,
              const PrimaDelPrimoByte& primaDelPrimoByte = {},
              const std::function<bool(qsizetype, const QString&)>& ferma = {},
              const std::function<void(qsizetype, const QStringList&)>& primaDelComando = {}) const;
    // Runs the body over one connection; the connection is closed on every path.
    void sessione(const QString& ip, quint16 porta, const std::function<void(const Invia&)>& corpo,
                  const PrimaDelPrimoByte& primaDelPrimoByte = {}) const;

    // STX + sequence + "E" + command + checksum + ETX.
    static QByteArray frame(int sequenza, const QString& comando);

    static inline const QString nessunaRisposta =
        QStringLiteral("Nessuna risposta dalla stampante Epson");
    static inline const QString connessioneChiusa =
        QStringLiteral("Connessione chiusa dalla stampante Epson");

private:
    class _Sessione;
    TempiEpson _tempi;
};

}  // namespace tavolex
