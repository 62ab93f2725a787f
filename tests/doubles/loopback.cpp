#include "doubles/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace tavolex::test {

namespace {

sockaddr_in indirizzo(quint16 porta) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(porta);
    return a;
}

// Binds to 127.0.0.1 on an ephemeral port and answers the port.
quint16 lega(int fd) {
    sockaddr_in a = indirizzo(0);
    socklen_t l = sizeof(a);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l) != 0)
        return 0;
    return ntohs(a.sin_port);
}

}  // namespace

int ascoltaLoopback(int coda, quint16& porta) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket");
    int si = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &si, sizeof(si));
    porta = lega(fd);
    if (porta == 0 || ::listen(fd, coda) != 0) {
        ::close(fd);
        throw std::runtime_error("bind");
    }
    return fd;
}

int connettiLoopback(quint16 porta) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = indirizzo(porta);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

quint16 portaChiusa() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const quint16 porta = lega(fd);
    ::close(fd);
    return porta;
}

}  // namespace tavolex::test
