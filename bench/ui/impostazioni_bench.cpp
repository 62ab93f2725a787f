// The settings page with every card: from its construction to its first
// frame on the window (the cards still waiting for their data), and to the
// frame where every card shows its data. The first frame must come within
// 100 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>

#include "screens/impostazioni/dati_locale.h"
#include "screens/impostazioni/impostazioni_screen.h"
#include "screens/impostazioni/preconto.h"
#include "screens/impostazioni/stampanti.h"
#include "servizi/servizi.h"
#include "ui/navigatore.h"
#include "ui/strati.h"

using namespace tavolex;
using namespace tavolex::ui;

namespace {

// The program's services over a database with the first data, its printers
// pointed at loopback (nothing is pressed, so nothing connects anyway).
struct Banco {
    QTemporaryDir cartella;
    std::unique_ptr<Servizi> servizi;
    std::unique_ptr<FinestraPrincipale> finestra;

    Banco() {
        ServiziConfig config;
        config.posizione =
            DbLocation::inFolder(cartella.filePath(QStringLiteral("Documenti")), QDir::tempPath());
        servizi = std::make_unique<Servizi>(config);
        servizi->db()
            .run([](Conn& c) {
                c.execute(QStringLiteral("UPDATE stampanti SET ip = '127.0.0.1', porta = 9"));
                c.execute(QStringLiteral("UPDATE azienda SET rt_ip = '127.0.0.1', rt_porta = 9"));
            })
            .waitForFinished();
        finestra = std::make_unique<FinestraPrincipale>();
        finestra->resize(1280, 720);
        finestra->navigatore()->push(new QWidget);
        finestra->show();
        QCoreApplication::processEvents();
    }
    ~Banco() {
        finestra.reset();
        servizi->db().run([](Conn&) {}).waitForFinished();
        servizi.reset();
    }

    ImpostazioniScreen* apri() {
        auto* pagina = new ImpostazioniScreen(
            {servizi->conto(), servizi->stampaFiscale(), servizi->stampaCucina(), servizi->clock(),
             servizi->repo(), servizi->operatori(), servizi->sessione(), *finestra->navigatore()});
        finestra->navigatore()->push(pagina);
        return pagina;
    }
    void chiudi() {
        finestra->navigatore()->popToFirst();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

// Made at first use and gone with the application, before its widgets' toolkit.
Banco& banco() {
    static Banco* b = [] {
        auto* nuovo = new Banco;
        qAddPostRoutine([] { delete b; });
        return nuovo;
    }();
    return *b;
}

bool tuttoCaricato(ImpostazioniScreen* p) {
    auto* fiscale = p->findChild<_StampanteFiscale*>();
    auto* comande = p->findChild<_StampantiComande*>();
    return p->findChild<_DatiLocale*>()->caricato() && p->findChild<_Preconto*>()->caricato() &&
           fiscale->scheda() != nullptr && comande->scheda(1) != nullptr;
}

// The window painted into an image, as its next frame would be.
void fotogramma(QImage& tela) {
    tela.fill(Qt::white);
    QPainter p(&tela);
    banco().finestra->render(&p);
}

void BM_ImpostazioniPrimoFotogramma(benchmark::State& state) {
    Banco& b = banco();
    QImage tela(b.finestra->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ImpostazioniScreen* p = b.apri();
        fotogramma(tela);
        benchmark::DoNotOptimize(p);
        state.PauseTiming();
        // Let its reads land before the page goes, as a user would.
        while (!tuttoCaricato(p)) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        b.chiudi();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImpostazioniPrimoFotogramma)->Unit(benchmark::kMillisecond);

void BM_ImpostazioniTutteLeSchede(benchmark::State& state) {
    Banco& b = banco();
    QImage tela(b.finestra->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        ImpostazioniScreen* p = b.apri();
        while (!tuttoCaricato(p)) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        fotogramma(tela);
        state.PauseTiming();
        b.chiudi();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImpostazioniTutteLeSchede)->Unit(benchmark::kMillisecond);

}  // namespace
