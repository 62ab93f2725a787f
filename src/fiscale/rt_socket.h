#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

namespace tavolex {

// Called by a printer session once, when its connection is open and just
// before its first byte is written: from that moment on the printer may act
// on what it receives. Either client's sessions take one.
using PrimaDelPrimoByte = std::function<void()>;

// A plain TCP connection to a fiscal printer whose every wait has a deadline
// (poll/WSAPoll), usable from any worker thread without an event loop.
// One owner; not shared between threads.
class RtSocket {
public:
    enum class Esito { ok, scaduto, chiuso, errore };

    struct Apertura {
        std::unique_ptr<RtSocket> socket;  // null when the connection did not open
        QString errore;
    };

    // Opens a connection to a numeric address within the time allowed.
    static Apertura connetti(const QString& ip, quint16 porta, std::chrono::milliseconds limite);

    ~RtSocket();
    RtSocket(const RtSocket&) = delete;
    RtSocket& operator=(const RtSocket&) = delete;

    // Writes all the bytes (one write when the system takes them whole).
    Esito scrivi(const QByteArray& dati, std::chrono::milliseconds limite, QString& errore);
    // Waits for the next chunk of bytes; `chiuso` when the peer ended the connection.
    Esito leggi(QByteArray& pezzo, std::chrono::milliseconds limite, QString& errore);

private:
    explicit RtSocket(std::intptr_t fd) : _fd(fd) {}
    std::intptr_t _fd;
};

// The frame both fiscal printers take: STX + sequence (2 digits) + kind +
// command + checksum (the sum of the character codes of sequence, kind and
// command, modulo 100, 2 digits) + ETX.
QByteArray frameRt(int sequenza, char tipo, const QString& comando);

}  // namespace tavolex
