/*
 * Carries bytes to and from a fiscal printer over one non-blocking TCP socket. The first part
 * gives Winsock and POSIX the same few names, so the code after it is written once for both.
 * Opening, writing and reading each turn their time limit into one absolute deadline on entry and
 * wait through attendiEvento, so retries and partial transfers share that limit instead of
 * renewing it. The framing at the end only builds bytes and touches no socket.
 */
#include "fiscale/rt_socket.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace tavolex {

namespace {

#ifdef _WIN32
using Handle = SOCKET;
constexpr Handle invalido = INVALID_SOCKET;
int ultimoErrore() {
    return WSAGetLastError();
}
// A non-blocking connect that has merely started reports an error too: Winsock gives
// WSAEWOULDBLOCK where POSIX gives EINPROGRESS.
bool inCorso(int e) {
    return e == WSAEWOULDBLOCK || e == WSAEINPROGRESS;
}
bool daRiprovare(int e) {
    return e == WSAEWOULDBLOCK || e == WSAEINTR;
}
void chiudi(Handle h) {
    closesocket(h);
}
int attendi(pollfd* p, int ms) {
    return WSAPoll(p, 1, ms);
}
QString testoErrore(int e) {
    return QStringLiteral("errore di rete %1").arg(e);
}
void avviaRete() {
    // A function's static is initialised once even when several worker threads connect together,
    // so WSAStartup runs a single time.
    static const bool avviata = [] {
        WSADATA dati;
        return WSAStartup(MAKEWORD(2, 2), &dati) == 0;
    }();
    (void)avviata;
}
bool nonBloccante(Handle h) {
    u_long si = 1;
    return ioctlsocket(h, FIONBIO, &si) == 0;
}
constexpr int flagInvio = 0;
#else
using Handle = int;
constexpr Handle invalido = -1;
int ultimoErrore() {
    return errno;
}
bool inCorso(int e) {
    return e == EINPROGRESS;
}
bool daRiprovare(int e) {
    return e == EAGAIN || e == EWOULDBLOCK || e == EINTR;
}
void chiudi(Handle h) {
    ::close(h);
}
int attendi(pollfd* p, int ms) {
    return ::poll(p, 1, ms);
}
QString testoErrore(int e) {
    return QString::fromLocal8Bit(std::strerror(e));
}
void avviaRete() {}
bool nonBloccante(Handle h) {
    const int flag = fcntl(h, F_GETFL, 0);
    return flag >= 0 && fcntl(h, F_SETFL, flag | O_NONBLOCK) == 0;
}
// Without this flag, writing to a connection the peer has closed would raise SIGPIPE and by
// default end the whole program; with it send just fails.
constexpr int flagInvio = MSG_NOSIGNAL;
#endif

using Orologio = std::chrono::steady_clock;

// Milliseconds left to the deadline, rounded up so a wait never ends early.
int restanti(Orologio::time_point scadenza) {
    const auto resto = scadenza - Orologio::now();
    if (resto <= Orologio::duration::zero()) return 0;
    // With 0.4 ms left this gives 1; cutting it to 0 would make attendiEvento spin until the
    // deadline.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(resto).count();
    // The cap keeps the count within an int. A longer wait is simply resumed by the loop in
    // attendiEvento.
    return ms > 1'000'000'000 ? 1'000'000'000 : int(ms);
}

// Waits for the event until the deadline: 1 ready, 0 expired, -1 failed.
int attendiEvento(Handle h, short evento, Orologio::time_point scadenza, int& errore) {
    for (;;) {
        pollfd p{};
        p.fd = h;
        p.events = evento;
        const int ms = restanti(scadenza);
        const int n = attendi(&p, ms);
        // A hang-up or a socket error also counts as ready: the getsockopt, send or recv that
        // follows brings out the real error.
        if (n > 0) return 1;
        if (n == 0) {
            // A wait can end before the deadline, when it was capped or the clocks differ
            // slightly, so the deadline decides and not poll's zero.
            if (Orologio::now() >= scadenza) return 0;
            continue;
        }
        errore = ultimoErrore();
        // A wait interrupted by a signal starts again with only the time still left.
        if (errore != EINTR) return -1;
    }
}

}  // namespace

RtSocket::Apertura RtSocket::connetti(const QString& ip, quint16 porta,
                                      std::chrono::milliseconds limite) {
    avviaRete();
    const auto scadenza = Orologio::now() + limite;
    addrinfo suggerimento{};
    suggerimento.ai_family = AF_UNSPEC;
    suggerimento.ai_socktype = SOCK_STREAM;
    // Numeric only, so no name lookup can block outside the deadline.
    suggerimento.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* indirizzi = nullptr;
    const QByteArray host = ip.trimmed().toLatin1();
    const QByteArray servizio = QByteArray::number(porta);
    if (getaddrinfo(host.constData(), servizio.constData(), &suggerimento, &indirizzi) != 0 ||
        indirizzi == nullptr)
        return {nullptr, QStringLiteral("indirizzo non valido: ") + ip};
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> guardia(indirizzi, freeaddrinfo);

    const Handle h = ::socket(indirizzi->ai_family, SOCK_STREAM, IPPROTO_TCP);
    if (h == invalido) return {nullptr, testoErrore(ultimoErrore())};
    // This must come before connect, which would otherwise block for the system's own timeout and
    // ignore `limite`.
    if (!nonBloccante(h)) {
        // The error is read before closing, since the close may overwrite it.
        const int e = ultimoErrore();
        chiudi(h);
        return {nullptr, testoErrore(e)};
    }
    int errore = 0;
    if (::connect(h, indirizzi->ai_addr, int(indirizzi->ai_addrlen)) != 0) {
        errore = ultimoErrore();
        if (!inCorso(errore)) {
            chiudi(h);
            return {nullptr, testoErrore(errore)};
        }
        const int pronto = attendiEvento(h, POLLOUT, scadenza, errore);
        if (pronto == 0) {
            chiudi(h);
            return {nullptr, QStringLiteral("tempo scaduto per la connessione")};
        }
        if (pronto < 0) {
            chiudi(h);
            return {nullptr, testoErrore(errore)};
        }
        // Writable means only that the attempt has ended; SO_ERROR tells whether it succeeded, and
        // a refused connection shows up here.
        int esito = 0;
        socklen_t lunghezza = sizeof(esito);
        if (getsockopt(h, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&esito), &lunghezza) != 0)
            esito = ultimoErrore();
        if (esito != 0) {
            chiudi(h);
            return {nullptr, testoErrore(esito)};
        }
    }
    int si = 1;
    // Small frames leave at once instead of being held back to be joined with later ones. The
    // result is ignored because the connection works without it.
    setsockopt(h, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&si), sizeof(si));
    // From here the RtSocket owns the handle and its destructor closes it; every earlier return
    // had to close it by hand.
    return {std::unique_ptr<RtSocket>(new RtSocket(std::intptr_t(h))), QString()};
}

RtSocket::~RtSocket() {
    chiudi(Handle(_fd));
}

RtSocket::Esito RtSocket::scrivi(const QByteArray& dati, std::chrono::milliseconds limite,
                                 QString& errore) {
    const auto scadenza = Orologio::now() + limite;
    const Handle h = Handle(_fd);
    qsizetype inviati = 0;
    while (inviati < dati.size()) {
        const auto n = ::send(h, dati.constData() + inviati, int(dati.size() - inviati), flagInvio);
        if (n > 0) {
            // The system may take only part of the data: with 10 bytes to send and 6 taken, the
            // next round sends the last 4.
            inviati += n;
            continue;
        }
        int e = ultimoErrore();
        if (n < 0 && !daRiprovare(e)) {
            errore = testoErrore(e);
            return Esito::errore;
        }
        const int pronto = attendiEvento(h, POLLOUT, scadenza, e);
        // Part of the data may already have gone out, and the caller isn't told how much; `errore`
        // is left untouched.
        if (pronto == 0) return Esito::scaduto;
        if (pronto < 0) {
            errore = testoErrore(e);
            return Esito::errore;
        }
    }
    return Esito::ok;
}

RtSocket::Esito RtSocket::leggi(QByteArray& pezzo, std::chrono::milliseconds limite,
                                QString& errore) {
    const auto scadenza = Orologio::now() + limite;
    const Handle h = Handle(_fd);
    char buffer[4096];
    for (;;) {
        int e = 0;
        const int pronto = attendiEvento(h, POLLIN, scadenza, e);
        if (pronto == 0) return Esito::scaduto;
        if (pronto < 0) {
            errore = testoErrore(e);
            return Esito::errore;
        }
        const auto n = ::recv(h, buffer, int(sizeof(buffer)), 0);
        if (n > 0) {
            // Replaces what `pezzo` held with at most 4096 bytes. TCP keeps no message borders, so
            // a chunk may hold part of a reply or more than one, and the caller has to join and
            // split them.
            pezzo = QByteArray(buffer, qsizetype(n));
            return Esito::ok;
        }
        if (n == 0) return Esito::chiuso;
        e = ultimoErrore();
        if (!daRiprovare(e)) {
            errore = testoErrore(e);
            return Esito::errore;
        }
    }
}

QByteArray frameRt(int sequenza, char tipo, const QString& comando) {
    // Only the last two digits are kept: after 99, sequence 100 is sent as "00".
    QByteArray corpo = QByteArray::number(sequenza % 100).rightJustified(2, '0');
    corpo += tipo;
    corpo += comando.toLatin1();
    int somma = 0;
    // Summed as unsigned, or a character above 127 would count as negative where char is signed.
    // For sequence 1, kind 'N' and command "1104" the sum is 373, so the checksum is "73".
    for (const char c : corpo) somma += static_cast<unsigned char>(c);
    QByteArray f;
    f += char(0x02);
    f += corpo;
    f += QByteArray::number(somma % 100).rightJustified(2, '0');
    f += char(0x03);
    return f;
}

}  // namespace tavolex
