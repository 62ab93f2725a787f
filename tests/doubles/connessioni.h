#pragma once

#include <QTcpSocket>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tavolex::test {

// The connections a double accepted and still holds open, so a test can check
// that the client closed every one of them.
// Thread-safety: segui on the double's thread; the rest from any thread.
class ConnessioniAperte {
public:
    // Counts the socket as open until it disconnects, then deletes it; a socket
    // held longer than `tenuta` is aborted, whatever the test does.
    void segui(QTcpSocket* sock, std::chrono::milliseconds tenuta);
    int accettate() const;
    // Waits, at most for the given time, until no accepted connection is open.
    bool attendiChiusure(std::chrono::milliseconds limite) const;

private:
    mutable std::mutex _mutex;
    mutable std::condition_variable _cambio;
    int _accettate = 0;
    int _aperte = 0;
};

}  // namespace tavolex::test
