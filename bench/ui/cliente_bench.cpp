// The customer picker over 2,000 customers: a new list handed to the picker
// (the whole list, or a search's few) and the picker painted, which must fit
// in one frame (16.7 ms) after the watched query's emission; and the whole
// keystroke: the key in the search field, the new watch's query on the
// database worker, its emission and the painted list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

#include "pittura.h"
#include "screens/conto/cliente_picker.h"
#include "servizi/servizi.h"
#include "ui/navigatore.h"

using namespace tavolex;
using namespace tavolex::ui;
using tavolex::bench::dipingi;

namespace {

constexpr int kClienti = 2000;

// The services over a database of their own holding 2,000 active customers.
// VIES points at a loopback address nothing listens on; nothing looks up.
struct Archivio {
    QTemporaryDir cartella;
    std::unique_ptr<Servizi> servizi;

    Archivio() {
        ServiziConfig config;
        config.posizione = DbLocation::inFolder(cartella.filePath(QStringLiteral("Documenti")),
                                                QDir::tempPath());
        config.servizioVies = QStringLiteral("http://127.0.0.1:9/vies");
        servizi = std::make_unique<Servizi>(config);
        ContoRepo* conto = &servizi->conto();
        servizi->db()
            .run([conto](Conn& c) {
                static const char* const tipi[] = {"Srl", "Snc", "Sas", "Spa"};
                static const char* const citta[] = {"Milano", "Bergamo", "Brescia", "Como"};
                for (int i = 0; i < kClienti; ++i) {
                    ClientiCompanion r;
                    r.ragioneSociale = QStringLiteral("Cliente %1 %2")
                                           .arg(i, 4, 10, QChar('0'))
                                           .arg(QString::fromLatin1(tipi[i % 4]));
                    r.partitaIva = QStringLiteral("%1").arg(10000000000LL + i * 7919LL);
                    r.citta = QString::fromLatin1(citta[i % 4]);
                    conto->salvaCliente(c, r, std::nullopt);
                }
            })
            .waitForFinished();
    }
    ~Archivio() {
        servizi->db().run([](Conn&) {}).waitForFinished();
        QCoreApplication::processEvents();
    }

    ServiziCliente perPicker() const { return {servizi->conto(), servizi->vies(), *navigatore}; }

    // Where the picker's dialogs would open; the benchmarks open none.
    std::unique_ptr<Navigatore> navigatore = std::make_unique<Navigatore>();
};

// Runs the event loop until the picker has shown a new answer.
void attendiMostrato(_SceltaCliente& picker) {
    bool mostrato = false;
    const auto connessione =
        QObject::connect(&picker, &_SceltaCliente::mostrato, [&mostrato] { mostrato = true; });
    while (!mostrato) QCoreApplication::processEvents(QEventLoop::AllEvents);
    QObject::disconnect(connessione);
}

// The picker as the dialog holds it, shown, its first answer in.
void pronto(_SceltaCliente& picker) {
    picker.resize(520, 520);
    picker.show();
    attendiMostrato(picker);
}

// An emission's new list, alternately the whole 2,000 and a search's 10,
// handed to the list and the picker painted.
void BM_ClientiEmissioneDisegno(benchmark::State& state) {
    Archivio archivio;
    _SceltaCliente picker(archivio.perPicker());
    pronto(picker);
    const QList<Cliente> tutti = picker.elenco()->clienti();
    QList<Cliente> pochi;
    for (const Cliente& c : tutti) {
        if (c.ragioneSociale.contains(QStringLiteral("01"))) pochi << c;
    }
    QImage tela(picker.size(), QImage::Format_ARGB32_Premultiplied);
    int giro = 0;
    for (auto _ : state) {
        picker.elenco()->imposta(giro++ % 2 ? tutti : pochi, true);
        dipingi(picker, tela);
    }
    state.counters["clienti"] = static_cast<double>(tutti.size());
    state.counters["pochi"] = static_cast<double>(pochi.size());
}
BENCHMARK(BM_ClientiEmissioneDisegno)->Unit(benchmark::kMillisecond);

// One keystroke in the search field to the painted list: a digit typed, then
// taken back, in turn, each a new watch over the 2,000 customers.
void BM_ClientiTastoFinoAlDisegno(benchmark::State& state) {
    Archivio archivio;
    _SceltaCliente picker(archivio.perPicker());
    pronto(picker);
    picker.campoRicerca()->setText(QStringLiteral("Cliente 1"));
    attendiMostrato(picker);
    QImage tela(picker.size(), QImage::Format_ARGB32_Premultiplied);
    QLineEdit* campo = picker.campoRicerca();
    int giro = 0;
    for (auto _ : state) {
        const bool scrive = giro++ % 2 == 0;
        QKeyEvent tasto(QEvent::KeyPress, scrive ? Qt::Key_5 : Qt::Key_Backspace, Qt::NoModifier,
                        scrive ? QStringLiteral("5") : QString());
        QApplication::sendEvent(campo, &tasto);
        attendiMostrato(picker);
        dipingi(picker, tela);
    }
    state.counters["mostrati"] = static_cast<double>(picker.elenco()->clienti().size());
}
BENCHMARK(BM_ClientiTastoFinoAlDisegno)->Unit(benchmark::kMillisecond);

}  // namespace
