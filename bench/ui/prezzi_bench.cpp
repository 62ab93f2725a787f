// The price list with a category of 500 products, on a 1280 × 720 window:
// one character typed in the search (the new watched list read, delivered
// and the window painted) and one scroll step of the list (the rows that come
// into sight filled and the window painted). Each must fit in one frame
// (16.7 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "data/listino_repo.h"
#include "db/database.h"
#include "screens/listino/elenco_prodotti.h"
#include "screens/listino/listino_screen.h"
#include "ui/navigatore.h"
#include "ui/rotte.h"
#include "ui/strati.h"

using namespace tavolex;
using namespace tavolex::ui;

namespace {

constexpr int kProdotti = 500;

// Routes that open nothing: nothing here leaves the screen.
class NessunaRotta : public Rotte {
public:
    QFuture<void> apriComanda(qint64) override { return QtFuture::makeReadyFuture(); }
    QFuture<void> sostituisciComanda(QWidget*, qint64) override {
        return QtFuture::makeReadyFuture();
    }
    QFuture<bool> apriConto(qint64) override { return QtFuture::makeReadyFuture(false); }
    QFuture<void> apriBanco(QWidget*) override { return QtFuture::makeReadyFuture(); }
    QWidget* creaSezione(Sezione) override { return nullptr; }
    QWidget* creaImpostazioni() override { return nullptr; }
};

// A database of the first data with a first Food category of 500 products,
// and the price-list screen showing it in a window.
struct Listino500 {
    Listino500() {
        const QString documenti = cartella.filePath(QStringLiteral("Documenti"));
        QDir().mkpath(documenti);
        db = std::make_unique<TavolexDb>(
            DbConnection{DbLocation::inFolder(documenti, QDir::tempPath())},
            TavolexDb::defaultRules());
        repo = std::make_unique<ListinoRepo>(*db);
        db->run([](Conn& c) {
              c.transaction([&] {
                  c.execute(QStringLiteral("UPDATE categorie SET ordine = ordine + 1"));
                  c.execute(QStringLiteral(
                      "INSERT INTO categorie (id, descrizione, tipo, stampante_id, giro_default, "
                      "ordine) VALUES (100, 'Pizze', 'FOOD', 1, 2, 1)"));
                  for (int i = 0; i < kProdotti; ++i) {
                      c.execute(
                          QStringLiteral(
                              "INSERT INTO prodotti (uuid, categoria_id, descrizione, "
                              "descrizione_breve, prezzo_cent, iva_id, preferito, ordine) VALUES "
                              "(lower(hex(randomblob(16))), 100, ?, ?, ?, 1, ?, ?)"),
                          {QStringLiteral("Pizza speciale della casa n. %1")
                               .arg(i, 3, 10, QChar('0')),
                           QStringLiteral("Pizza %1").arg(i), 600 + 10 * i, i % 7 == 0 ? 1 : 0, i});
                  }
              });
          }).waitForFinished();
        finestra.resize(1280, 720);
        schermo = new ListinoScreen({*repo, *finestra.navigatore()}, rotte);
        finestra.navigatore()->push(schermo);
        finestra.show();
        attendi([&] { return elenco() != nullptr && elenco()->prodotti().size() == kProdotti; });
        tela = QImage(finestra.size(), QImage::Format_ARGB32_Premultiplied);
    }
    // The window (and the screen's watches with it) goes before the database.
    ~Listino500() {
        db->run([](Conn&) {}).waitForFinished();
    }

    ElencoListino* elenco() const {
        return schermo->findChild<ElencoListino*>(QStringLiteral("elenco_prodotti"));
    }
    // Runs the event loop until the condition holds; ten seconds at most.
    template <class Pred>
    static void attendi(Pred fatto) {
        QDeadlineTimer limite(10000);
        while (!fatto() && !limite.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!fatto()) std::abort();
    }
    // The window painted, as a frame would be.
    void dipingi() {
        tela.fill(Qt::white);
        QPainter p(&tela);
        finestra.render(&p);
        p.end();
        benchmark::DoNotOptimize(tela.bits());
    }

    QTemporaryDir cartella;
    std::unique_ptr<TavolexDb> db;
    std::unique_ptr<ListinoRepo> repo;
    NessunaRotta rotte;
    FinestraPrincipale finestra;
    ListinoScreen* schermo = nullptr;
    QImage tela;
};

// Typing one character into the search (and deleting it, every other
// round): the screen starts the watched list for the new text, the worker
// reads it, the list takes its 500 products and the window is painted.
void BM_PrezziRicercaUnCarattere(benchmark::State& state) {
    Listino500 banco;
    auto* campo = banco.schermo->findChild<QLineEdit*>(QStringLiteral("cerca"));
    ElencoListino* elenco = banco.elenco();
    int giro = 0;
    for (auto _ : state) {
        campo->setText(giro++ % 2 ? QStringLiteral("pizz") : QStringLiteral("pizza"));
        Listino500::attendi([&] { return elenco->prodotti().size() == kProdotti; });
        banco.dipingi();
    }
    state.counters["righe_vive"] = static_cast<double>(elenco->righe().size());
}
BENCHMARK(BM_PrezziRicercaUnCarattere)->Unit(benchmark::kMillisecond);

// One step of the list's scroll (120 px, a wheel notch) and the window
// painted; the list goes down to its end and starts again from the top.
void BM_PrezziPassoScorrimento(benchmark::State& state) {
    Listino500 banco;
    QScrollBar* barra = banco.elenco()->verticalScrollBar();
    for (auto _ : state) {
        const int prossimo = barra->value() + 120;
        barra->setValue(prossimo > barra->maximum() ? 0 : prossimo);
        banco.dipingi();
    }
    state.counters["righe_vive"] = static_cast<double>(banco.elenco()->righe().size());
}
BENCHMARK(BM_PrezziPassoScorrimento)->Unit(benchmark::kMillisecond);

}  // namespace
