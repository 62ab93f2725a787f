#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

#include "data/aggiornamenti_fixture.h"

using namespace tavolex;
using namespace tavolex::test;

namespace {

// The resident memory of this process in kB (Linux), or -1.
qint64 residente() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& riga : f.readAll().split('\n')) {
        if (riga.startsWith("VmRSS:"))
            return riga.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

using Memoria = AggiornamentiTest;

// A 100 MB installer goes to its file and its digest chunk by chunk: the
// memory of the process stays where it was.
TEST_F(Memoria, unInstallatoreDa100MBNonStaInMemoria) {
    constexpr qint64 dimensione = 100LL * 1024 * 1024;
    tempi.pausaDownload = std::chrono::milliseconds(20000);
    feedDouble.serviInstallatore({.dimensione = dimensione, .pezzo = 64 * 1024});
    Aggiornamenti& a = crea();
    conosceVersione(dimensione);

    const qint64 prima = residente();
    if (prima < 0) GTEST_SKIP() << "no /proc/self/status here";
    qint64 picco = prima;
    QElapsedTimer tempo;
    tempo.start();
    QFuture<void> f = a.scarica();
    ASSERT_TRUE(pumpUntil(
        [&] {
            picco = qMax(picco, residente());
            return f.isFinished();
        },
        240000));
    f.waitForFinished();

    EXPECT_EQ(a.fase(), FaseAggiornamento::pronta);
    EXPECT_EQ(a.ricevuti(), dimensione);
    EXPECT_EQ(QFileInfo(fileAtteso()).size(), dimensione);
    const double mb = double(picco - prima) / 1024.0;
    std::printf("[ figure ] 100 MB installer: resident memory grew by %.1f MB at most, %lld ms\n",
                mb, static_cast<long long>(tempo.elapsed()));
#if !defined(__SANITIZE_ADDRESS__)
    // Freed chunks wait in AddressSanitizer's quarantine, so only a plain build
    // shows the true figure.
    EXPECT_LT(mb, 32.0);
#endif
}

}  // namespace
