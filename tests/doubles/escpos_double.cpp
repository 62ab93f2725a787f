/*
 * Plays a network ticket printer for tests. Its thread serves one connection at a time, gathers
 * bytes until the peer disconnects or the deadline passes, and stores them as one sheet. The
 * sheets and the status bytes are shared with the test under one mutex, and storing a sheet wakes
 * whoever waits for a count. The decoder is independent of all this and works on any byte array.
 */
#include "doubles/escpos_double.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <future>
#include <memory>
#include <unistd.h>

#include "doubles/loopback.h"

namespace tavolex::test {

EscposDouble::EscposDouble() {
    const int ascolto = ascoltoLocale(_porta, 50, &_riserva);
    std::promise<void> pronto;
    std::future<void> avviato = pronto.get_future();
    _filo = std::thread([this, ascolto, &pronto] { _servi(ascolto, &pronto); });
    // Blocks until the thread has tried to hand the descriptor to its server; the promise is set
    // whether or not that worked.
    avviato.get();
}

EscposDouble::~EscposDouble() {
    ferma();
    ::close(_riserva);
}

void EscposDouble::ferma() {
    _fine = true;
    // The destructor calls this again after a test already has, and joining a thread twice would
    // throw.
    if (_filo.joinable()) _filo.join();
}

void EscposDouble::_servi(int ascolto, std::promise<void>* pronto) {
    QTcpServer server;
    const bool preso = server.setSocketDescriptor(ascolto);
    pronto->set_value();
    if (!preso) {
        ::close(ascolto);
        return;
    }
    // The flag is read only between connections, so stopping may first wait for the current one to
    // end or reach its deadline.
    while (!_fine) {
        if (!server.waitForNewConnection(20)) continue;
        std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
        if (!s) continue;
        QByteArray stato;
        {
            std::lock_guard lock(_mutex);
            stato = _stato;
        }
        if (!stato.isEmpty()) {
            s->write(stato);
            s->waitForBytesWritten(1000);
        }
        QByteArray byte;
        // A sender that never closes is cut off after a bounded wait.
        QDeadlineTimer scadenza(5000);
        while (!scadenza.hasExpired()) {
            s->waitForReadyRead(20);
            byte += s->readAll();
            if (s->state() != QAbstractSocket::ConnectedState) break;
        }
        // Bytes that came in together with the disconnection are still buffered once the loop has
        // ended.
        byte += s->readAll();
        {
            std::lock_guard lock(_mutex);
            _fogli.push_back(byte);
        }
        _cambio.notify_all();
    }
}

void EscposDouble::stato(const QByteArray& byte) {
    std::lock_guard lock(_mutex);
    _stato = byte;
}

std::vector<QByteArray> EscposDouble::fogli() const {
    std::lock_guard lock(_mutex);
    return _fogli;
}

bool EscposDouble::attendiFogli(std::size_t quanti, std::chrono::milliseconds limite) const {
    std::unique_lock lock(_mutex);
    // Counts every sheet since construction, not since this call, so sheets already stored satisfy
    // it at once.
    return _cambio.wait_for(lock, limite, [&] { return _fogli.size() >= quanti; });
}

namespace {

QChar daCp437(unsigned char b) {
    static const char16_t alti[128] = {
        0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0,   0xE5,   0xE7,  0xEA, 0xEB, 0xE8, 0xEF,
        0xEE, 0xEC, 0xC4, 0xC5, 0xC9, 0xE6,   0xC6,   0xF4,  0xF6, 0xF2, 0xFB, 0xF9,
        0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5,   0x20A7, 0x192, 0xE1, 0xED, 0xF3, 0xFA,
        0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x2310, 0xAC,   0xBD,  0xBC, 0xA1, 0xAB, 0xBB};
    if (b < 128) return QChar(b);
    // Only bytes 128 to 175 use the table: 130 reads `alti[2]`, 0xE9. Higher ones go to the
    // switch, and those not listed there become U+FFFD.
    const char16_t u = b - 128 < 48 ? alti[b - 128] : 0;
    if (u) return QChar(u);
    switch (b) {
        case 225:
            return QChar(0xDF);
        case 230:
            return QChar(0xB5);
        case 241:
            return QChar(0xB1);
        case 246:
            return QChar(0xF7);
        case 248:
            return QChar(0xB0);
        case 250:
            return QChar(0xB7);
        case 253:
            return QChar(0xB2);
        default:
            return QChar(u'\uFFFD');
    }
}

}  // namespace

QStringList EscposDouble::decodifica(const QByteArray& foglio) {
    QStringList out;
    QString riga;
    const auto chiudiTesto = [&] {
        if (!riga.isEmpty()) out << u'<' + riga + u'>';
        riga.clear();
    };
    const auto comando = [&](const QString& nome) {
        chiudiTesto();
        out << u'[' + nome + u']';
    };
    const auto byte = [&](qsizetype i) {
        // Past the end it gives 256, which no byte equals, so a cut command is never misread; a
        // missing parameter shows as 256.
        return i < foglio.size() ? static_cast<unsigned char>(foglio.at(i)) : 256u;
    };
    for (qsizetype i = 0; i < foglio.size(); ++i) {
        const unsigned b = byte(i);
        if (b == 0x1B && byte(i + 1) == 0x40) {
            comando(QStringLiteral("ESC @"));
            i += 1;
        } else if (b == 0x1B && (byte(i + 1) == 'a' || byte(i + 1) == 'M' || byte(i + 1) == 'E' ||
                                 byte(i + 1) == 'J' || byte(i + 1) == 'd')) {
            comando(QStringLiteral("ESC %1 %2").arg(QChar(char(byte(i + 1)))).arg(byte(i + 2)));
            i += 2;
        } else if (b == 0x1D && byte(i + 1) == '!') {
            comando(QStringLiteral("GS ! %1").arg(byte(i + 2)));
            i += 2;
        } else if (b == 0x1D && byte(i + 1) == 'V') {
            comando(QStringLiteral("GS V %1 %2").arg(byte(i + 2)).arg(byte(i + 3)));
            i += 3;
        } else if (b == '\n') {
            // An empty line is kept as an empty string, unlike in `chiudiTesto`, so blank feeds
            // stay visible.
            out << riga;
            riga.clear();
        } else if (b < 32 || b == 127) {
            // Only this byte is consumed. ESC, 't', 0 therefore gives "[?1b]", "<t>", "[?00]".
            comando(QStringLiteral("?%1").arg(b, 2, 16, QChar(u'0')));
        } else {
            riga += daCp437(static_cast<unsigned char>(b));
        }
    }
    chiudiTesto();
    return out;
}

}  // namespace tavolex::test
