#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace tavolex::test {

// A ticket printer on 127.0.0.1 (ephemeral port), served from its own thread:
// it keeps the bytes of each connection until the peer closes it and never
// answers. Stopping it leaves a port with no listener, still held by the
// double so that nothing else starts listening there.
class EscposDouble {
public:
    EscposDouble();
    ~EscposDouble();
    EscposDouble(const EscposDouble&) = delete;
    EscposDouble& operator=(const EscposDouble&) = delete;

    quint16 porta() const { return _porta; }
    // Stops listening; later connections are refused.
    void ferma();
    // Bytes sent to each new connection, as a printer reporting its status
    // does; the sender is expected never to read them.
    void stato(const QByteArray& byte);

    // The bytes of each closed connection, in arrival order.
    std::vector<QByteArray> fogli() const;
    // Waits, at most for the given time, until this many sheets have arrived.
    bool attendiFogli(std::size_t quanti, std::chrono::milliseconds limite) const;

    // The sheet as lines of text (code page 437 read back) and commands as
    // "[ESC a 1]"; text before a command without its line feed shows as
    // "<text>", an unknown byte as "[?XX]".
    static QStringList decodifica(const QByteArray& foglio);

private:
    void _servi(int ascolto, std::promise<void>* pronto);

    quint16 _porta = 0;
    int _riserva = -1;
    std::atomic<bool> _fine{false};
    mutable std::mutex _mutex;
    mutable std::condition_variable _cambio;
    std::vector<QByteArray> _fogli;
    QByteArray _stato;
    std::thread _filo;
};

}  // namespace tavolex::test
