// A kitchen ticket of 30 rows built and delivered to a printer stand-in on
// 127.0.0.1, one connection per sheet as in production.
#include <benchmark/benchmark.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "stampa/stampa_cucina.h"

using namespace tavolex;

namespace {

// Accepts each connection and reads it until the sender closes.
class Pozzo {
public:
    // The server is created inside the thread because a Qt socket must be used from the thread
    // that owns it. Port 0 lets the system pick a free port, and the constructor blocks on the
    // future until that number arrives, so porta() is already valid when the constructor returns.
    Pozzo() {
        std::promise<quint16> pronto;
        std::future<quint16> porta = pronto.get_future();
        _filo = std::thread([this, &pronto] {
            QTcpServer server;
            server.listen(QHostAddress::LocalHost, 0);
            pronto.set_value(server.serverPort());
            while (!_fine) {
                // The thread runs no event loop, so these blocking waits drive the sockets. The 20
                // ms limit lets the loop look at _fine again when nobody connects.
                if (!server.waitForNewConnection(20)) continue;
                std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
                // At most 500 waits of 10 ms, so a sender that stays connected but silent holds
                // the thread for about 5 seconds, not forever.
                for (int i = 0; s && i < 500 && s->state() == QAbstractSocket::ConnectedState;
                     ++i) {
                    s->waitForReadyRead(10);
                    s->readAll();
                }
            }
        });
        _porta = porta.get();
    }
    // The flag must be set before the join, or the loop would not end. Destroying a thread that is
    // still joinable would terminate the program.
    ~Pozzo() {
        _fine = true;
        _filo.join();
    }
    quint16 porta() const { return _porta; }

private:
    std::atomic<bool> _fine{false};
    quint16 _porta = 0;
    std::thread _filo;
};

void BM_Ticket30RigheConsegnato(benchmark::State& state) {
    Pozzo pozzo;
    ComandaVista vista;
    vista.comanda = Comanda{.id = 1, .coperti = 4};
    vista.tavolo = Tavolo{.id = 5, .descrizione = QStringLiteral("5")};
    TicketCucina ticket;
    ticket.stampante = Stampante{.id = 1,
                                 .descrizione = QStringLiteral("Cucina"),
                                 .ip = QStringLiteral("127.0.0.1"),
                                 .porta = pozzo.porta(),
                                 .caratteri = 42,
                                 .attivo = 1};
    // The rows vary in a fixed pattern: ten for each giro from 1 to 3, a child row on 8 of them
    // (0, 4 ... 28) and a note on 6 (0, 5 ... 25), with rows 0 and 20 carrying both.
    for (qint64 i = 0; i < 30; ++i) {
        RigaVista r{
            .riga = RigaComanda{.id = i + 1,
                                .descrizione = QStringLiteral("Tagliatelle al ragù %1").arg(i),
                                .quantita = 2,
                                .giro = 1 + i % 3},
            .figli = {}};
        if (i % 4 == 0) r.figli = {RigaComanda{.descrizione = QStringLiteral("senza parmigiano")}};
        if (i % 5 == 0) r.riga.nota = QStringLiteral("ben cotta");
        ticket.righe << r;
    }
    const QDateTime ora(QDate(2025, 5, 14), QTime(20, 0));
    for (auto _ : state) {
        // Built again on each pass, so the measured time covers both composing the bytes and
        // delivering them.
        const QByteArray byte =
            StampaCucina::_ticket(vista, ticket, 42, QStringLiteral("Anna"), ora);
        if (!StampaCucina::_manda(ticket.stampante->ip, ticket.stampante->porta, byte))
            state.SkipWithError("not delivered");
    }
}
BENCHMARK(BM_Ticket30RigheConsegnato)->Unit(benchmark::kMillisecond);

}  // namespace
