/*
 * Tallies the sockets a double accepts against those still open, under one mutex. A disconnect
 * lowers the open count and wakes whoever waits in attendiChiusure for it to reach zero.
 */
#include "doubles/connessioni.h"

#include <QTimer>
#include <memory>

namespace tavolex::test {

void ConnessioniAperte::segui(QTcpSocket* sock, std::chrono::milliseconds tenuta) {
    {
        std::lock_guard lock(_mutex);
        ++_accettate;
        ++_aperte;
    }
    auto chiusa = std::make_shared<bool>(false);
    // The socket is the timer's context object, so deleting it also cancels the pending abort.
    QTimer::singleShot(tenuta, sock, [sock] { sock->abort(); });
    QObject::connect(sock, &QAbstractSocket::disconnected, sock, [this, sock, chiusa] {
        if (*chiusa) return;
        *chiusa = true;
        {
            std::lock_guard lock(_mutex);
            --_aperte;
        }
        _cambio.notify_all();
        sock->deleteLater();
    });
}

int ConnessioniAperte::accettate() const {
    std::lock_guard lock(_mutex);
    return _accettate;
}

bool ConnessioniAperte::attendiChiusure(std::chrono::milliseconds limite) const {
    std::unique_lock lock(_mutex);
    return _cambio.wait_for(lock, limite, [this] { return _aperte == 0; });
}

}  // namespace tavolex::test
