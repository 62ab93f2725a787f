/*
 * Relays bytes between clients and a printer double, cutting the link at a chosen byte. One thread
 * polls the listener and both ends of every pair, and passes what it reads to the opposite end.
 * The test arms the cut and reads its outcome under the mutex that the thread holds while
 * relaying.
 */
#include "doubles/taglio_proxy.h"

#include "doubles/loopback.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavolex::test {

TaglioProxy::TaglioProxy(quint16 destinazione) : _destinazione(destinazione) {
    _ascolto = ascoltoLocale(_porta);
    _thread = std::thread([this] { servi(); });
}

TaglioProxy::~TaglioProxy() {
    _fermo = true;
    _thread.join();
    for (Coppia& c : _coppie) chiudi(c);
    ::close(_ascolto);
}

// Pairs already open stay open, and their next bytes count from zero too.
void TaglioProxy::arma(std::optional<qint64> byte, Dopo dopo) {
    std::lock_guard lock(_mutex);
    _limite = byte;
    _dopo = dopo;
    _passati = 0;
    _tagliato = false;
    _diNetto = true;
}

qint64 TaglioProxy::passati() const {
    std::lock_guard lock(_mutex);
    return _passati;
}

bool TaglioProxy::tagliato() const {
    std::lock_guard lock(_mutex);
    return _tagliato;
}

bool TaglioProxy::tagliatoDiNetto() const {
    std::lock_guard lock(_mutex);
    return _diNetto;
}

bool TaglioProxy::attendiFine(std::chrono::milliseconds limite) {
    std::unique_lock lock(_mutex);
    // Accepting a connection and adding its pair happen under this same lock, so no connection is
    // missed between the two checks.
    return _giro.wait_for(lock, limite,
                          [this] { return _coppie.empty() && !daAccettare(_ascolto); });
}

void TaglioProxy::chiudi(Coppia& c) {
    if (c.cliente >= 0) ::close(c.cliente);
    if (c.stampante >= 0) ::close(c.stampante);
    c.cliente = c.stampante = -1;
}

bool TaglioProxy::inoltra(Coppia& c, bool daCliente) {
    char buffer[4096];
    const int da = daCliente ? c.cliente : c.stampante;
    const int a = daCliente ? c.stampante : c.cliente;
    const auto n = ::recv(da, buffer, sizeof(buffer), 0);
    if (n <= 0) return false;
    qsizetype k = n;
    bool taglia = false;
    if (_limite) {
        const qint64 resto = *_limite - _passati;
        // Reaching the limit exactly also cuts. With limit 10 and 8 passed, a block of 5 forwards
        // 2 and drops 3; limit 0 cuts at the first data and forwards none.
        if (resto <= k) {
            k = qsizetype(resto < 0 ? 0 : resto);
            taglia = true;
        }
    }
    _passati += k;
    if (!taglia) {
        scriviTutto(a, QByteArray(buffer, k));
        return true;
    }
    // The kernel holds the last bytes until the closing for at most its
    // minimum retransmission time (200 ms); a relay held up longer may have
    // let them out alone.
    const auto prima = std::chrono::steady_clock::now();
    // This closes the descriptor, so its field is then set to -1; otherwise `chiudi` would close
    // the same number twice.
    scriviEChiudi(a, QByteArray(buffer, k));
    _diNetto = std::chrono::steady_clock::now() - prima < std::chrono::milliseconds(100);
    (daCliente ? c.stampante : c.cliente) = -1;
    _tagliato = true;
    // The cut happens once per arming; with `libero`, later connections are relayed whole.
    _limite.reset();
    return false;
}

void TaglioProxy::servi() {
    while (!_fermo) {
        std::vector<pollfd> attesa;
        attesa.push_back({_ascolto, POLLIN, 0});
        {
            // The descriptors are copied so that the poll runs without the lock and the test's
            // calls are not held up by it.
            std::lock_guard lock(_mutex);
            for (const Coppia& c : _coppie) {
                attesa.push_back({c.cliente, POLLIN, 0});
                attesa.push_back({c.stampante, POLLIN, 0});
            }
        }
        if (::poll(attesa.data(), nfds_t(attesa.size()), 10) <= 0) continue;
        std::lock_guard lock(_mutex);
        if (attesa[0].revents & POLLIN) {
            const int fd = accettaLocale(_ascolto);
            if (fd >= 0) {
                const bool rifiuta = _tagliato && _dopo == Dopo::rifiuta;
                const int su = rifiuta ? -1 : connettiLocale(_destinazione);
                if (su < 0)
                    ::close(fd);
                else
                    _coppie.push_back({fd, su});
            }
        }
        for (std::size_t i = 1; i < attesa.size(); ++i) {
            if (!(attesa[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            // Searched by descriptor because an earlier event of this turn may have erased the
            // pair; its other end then matches nothing.
            for (auto it = _coppie.begin(); it != _coppie.end(); ++it) {
                const bool daCliente = it->cliente == attesa[i].fd;
                if (!daCliente && it->stampante != attesa[i].fd) continue;
                if (!inoltra(*it, daCliente)) {
                    chiudi(*it);
                    _coppie.erase(it);
                }
                // Erasing invalidates the iterator, so the search must stop here.
                break;
            }
        }
        _giro.notify_all();
    }
}

}  // namespace tavolex::test
