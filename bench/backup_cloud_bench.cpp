// The cloud upload of a 200 MB database: the copy is compressed and sent a piece
// at a time, so the process's resident memory must stay well under 64 MB above
// what it was before the upload. The service is a loopback sink that counts the
// body and throws it away.
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <future>

#include "bench_support.h"
#include "data/backup_cloud.h"

namespace tavolex::bench {
namespace {

// Accepts one request at a time on 127.0.0.1, counts its body and answers a
// successful upload.
class Pozzo : public QThread {
public:
    std::promise<quint16> pronto;
    std::atomic<qint64> ricevuti{0};

protected:
    void run() override {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            pronto.set_value(0);
            return;
        }
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
            QTcpSocket* s = server.nextPendingConnection();
            auto testa = std::make_shared<QByteArray>();
            auto attesi = std::make_shared<qint64>(-1);
            auto letti = std::make_shared<qint64>(0);
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QTcpSocket::readyRead, s, [=, this] {
                QByteArray dati = s->readAll();
                if (*attesi < 0) {
                    *testa += dati;
                    const qsizetype fine = testa->indexOf("\r\n\r\n");
                    if (fine < 0) return;
                    const qsizetype campo = testa->toLower().indexOf("content-length:");
                    *attesi = testa->mid(campo + 15, testa->indexOf('\r', campo) - campo - 15)
                                  .trimmed()
                                  .toLongLong();
                    dati = testa->mid(fine + 4);
                    testa->clear();
                }
                *letti += dati.size();
                if (*letti < *attesi) return;
                ricevuti = *letti;
                const QByteArray corpo = R"({"success":true,"backup":{"nome":"b","dimensione":)" +
                                         QByteArray::number(*letti) +
                                         R"(,"creato":"2026-03-01T10:00:00Z"}})";
                s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                         QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" +
                         corpo);
                s->disconnectFromHost();
            });
        });
        pronto.set_value(server.serverPort());
        exec();
    }
};

void BM_BackupCloud200MB(benchmark::State& state) {
    BenchDb b;
    // Over 200 MB of rows that compress like real ones: half random, half repeated.
    await(b.db->run([](Conn& c) {
        c.execute(QStringLiteral("CREATE TABLE zavorra (testo TEXT)"));
        c.execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 256000) "
            "INSERT INTO zavorra SELECT hex(randomblob(200)) || printf('%.400c', 'x') FROM n"));
    }));
    const qint64 dimensione = QFileInfo(b.path()).size();

    Pozzo pozzo;
    auto porta = pozzo.pronto.get_future();
    pozzo.start();
    const quint16 p = porta.get();
    QTemporaryDir temp;
    BackupCloud cloud(*b.db, systemClock(),
                      DbLocation::inFolder(b.dir.filePath("Documenti"), temp.path()),
                      QStringLiteral("banco"));
    await(cloud.salvaConfigurazione(QStringLiteral("http://127.0.0.1:%1").arg(p),
                                    QStringLiteral("LICENZA-BENCH")));

    double piccoMB = 0;
    for (auto _ : state) {
        PiccoResidente picco;
        const BackupRemoto creato = await(cloud.invia(QStringLiteral("manuale")));
        piccoMB = picco.fine();
        benchmark::DoNotOptimize(creato);
    }
    pozzo.quit();
    pozzo.wait();
    state.counters["db_MB"] = static_cast<double>(dimensione) / (1024.0 * 1024.0);
    state.counters["gzip_MB"] = static_cast<double>(pozzo.ricevuti) / (1024.0 * 1024.0);
    state.counters["picco_sopra_base_MB"] = piccoMB;
}
BENCHMARK(BM_BackupCloud200MB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tavolex::bench
