#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

#include "fiscale/rt_socket.h"
#include "giornale/risposte_rt.h"

namespace tavolex {

// Time limits of the Custom link; tests shorten them.
struct TempiCustom {
    std::chrono::milliseconds ping{800};
    std::chrono::milliseconds connessione{5000};
    std::chrono::milliseconds invio{5000};
    std::chrono::milliseconds attesa{90000};
    // Quiet after the last byte that ends a reply.
    std::chrono::milliseconds quiete{50};
};

// The frames of the Custom protocol.
class CustomProto {
public:
    // STX + sequence (2 digits) + "0" + command + checksum (2 digits) + ETX.
    static QByteArray build(int sequenza, const QString& comando);
};

// One session with the Custom fiscal printer: lists of commands sent one after
// another over the same connection, reopened when the printer closed it. Link
// failures never raise: each becomes a reply text beginning with "ERR".
// Blocking: use it from a worker thread, never from the UI thread.
class CustomRtSessione {
public:
    CustomRtSessione(QString ip, quint16 porta, TempiCustom tempi,
                     PrimaDelPrimoByte primaDelPrimoByte = {});
    ~CustomRtSessione();
    CustomRtSessione(const CustomRtSessione&) = delete;
    CustomRtSessione& operator=(const CustomRtSessione&) = delete;

    // One reply per command, in order; after a failure with `stopOnError`
    // the commands left are not sent and answer the empty text.
    QStringList run(const QStringList& comandi, bool stopOnError = true);
    void _chiudi();
    // Whether the last reply was ended by the connection closing rather than
    // by the quiet after it: it may have been cut anywhere.
    bool ultimaChiusa() const { return _ultimaChiusa; }

    static inline const QString erroreTempo = QStringLiteral("ERR_TIMEOUT");
    static inline const QString erroreNak = QStringLiteral("ERR_NACK");
    static inline const QString erroreConnessione = QStringLiteral("ERR_BRIDGE_MISSING");
    static inline const QString erroreIo = QStringLiteral("ERR_IO");
    // The link failure a reply reports, read back from the client's own
    // texts; none for anything the printer answered.
    static std::optional<GuastoLink> guasto(const QString& risposta);

private:
    class _Session;
    QString _ip;
    quint16 _porta;
    TempiCustom _tempi;
    PrimaDelPrimoByte _primaDelPrimoByte;
    std::unique_ptr<_Session> _connessione;
    bool _ultimaChiusa = false;
};

// The Custom fiscal printer's client: a reach check, a run of commands and a session.
class CustomRtClient {
public:
    explicit CustomRtClient(TempiCustom tempi = {}) : _tempi(tempi) {}

    // True when a connection opens in time; it is closed at once.
    bool ping(const QString& ip, quint16 porta) const;
    QStringList run(const QString& ip, quint16 porta, const QStringList& comandi,
                    bool stopOnError = true, const PrimaDelPrimoByte& primaDelPrimoByte = {}) const;

    // Runs the body with a new session and answers its result; the session's
    // connection is closed on every path, also when the body throws.
    template <typename Corpo>
    auto sessione(const QString& ip, quint16 porta, Corpo&& corpo,
                  const PrimaDelPrimoByte& primaDelPrimoByte = {}) const {
        CustomRtSessione s(ip, porta, _tempi, primaDelPrimoByte);
        return corpo(s);
    }

private:
    TempiCustom _tempi;
};

}  // namespace tavolex
