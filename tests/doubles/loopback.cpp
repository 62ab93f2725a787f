#include "doubles/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tavolex::test {

namespace {

// Binds a new socket to 127.0.0.1 at that port, an ephemeral one for 0; -1
// when it cannot. Sockets sharing a port must all be bound with `condivisa`.
// Without `riuso`, no later server can bind the port while the socket lives,
// even one that asks to reuse addresses.
int legaLocale(quint16& porta, bool riuso, bool condivisa) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int si = 1;
    if ((riuso && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &si, sizeof(si)) != 0) ||
        (condivisa && setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &si, sizeof(si)) != 0)) {
        ::close(fd);
        return -1;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(porta);
    socklen_t l = sizeof(a);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l) != 0) {
        ::close(fd);
        return -1;
    }
    porta = ntohs(a.sin_port);
    return fd;
}

void subito(int fd) {
    int si = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &si, sizeof(si));
}

}  // namespace

int ascoltoLocale(quint16& porta, int coda, int* riserva) {
    porta = 0;
    const int fd = legaLocale(porta, true, riserva != nullptr);
    if (fd < 0) throw std::runtime_error("bind");
    if (riserva != nullptr) {
        quint16 stessa = porta;
        *riserva = legaLocale(stessa, false, true);
        if (*riserva < 0) {
            ::close(fd);
            throw std::runtime_error("bind");
        }
    }
    if (::listen(fd, coda) != 0) {
        ::close(fd);
        if (riserva != nullptr) ::close(*riserva);
        throw std::runtime_error("listen");
    }
    return fd;
}

int accettaLocale(int ascolto) {
    const int fd = ::accept(ascolto, nullptr, nullptr);
    if (fd >= 0) subito(fd);
    return fd;
}

int connettiLocale(quint16 porta) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(porta);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0) {
        subito(fd);
        return fd;
    }
    ::close(fd);
    return -1;
}

quint16 portaChiusa() {
    quint16 porta = 0;
    // Left open on purpose: bound and never listening, it refuses connections.
    (void)legaLocale(porta, false, false);
    return porta;
}

void scriviTutto(int fd, const QByteArray& dati) {
    qsizetype inviati = 0;
    for (int giri = 0; inviati < dati.size() && giri < 1000; ++giri) {
        const auto n =
            ::send(fd, dati.constData() + inviati, size_t(dati.size() - inviati), MSG_NOSIGNAL);
        if (n <= 0) return;
        inviati += n;
    }
}

void scriviEChiudi(int fd, const QByteArray& dati) {
    // Unread bytes would turn the close into a reset, which drops the held ones.
    char scarto[4096];
    for (int giri = 0; giri < 1000 && ::recv(fd, scarto, sizeof(scarto), MSG_DONTWAIT) > 0; ++giri) {
    }
    int si = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_CORK, &si, sizeof(si));
    scriviTutto(fd, dati);
    ::close(fd);
}

bool daAccettare(int ascolto) {
    if (ascolto < 0) return false;
    pollfd p{ascolto, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

}  // namespace tavolex::test
