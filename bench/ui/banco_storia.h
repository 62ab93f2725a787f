#pragma once

// What a screen benchmark over a year of history keeps: the program's
// services over a copy of the 50,000-receipt history (its printers pointed at
// the loopback before anything could print), the pending work, a navigator at
// 1280 × 720 and the canvas a frame is painted on.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <functional>
#include <memory>

#include "../bench_support.h"
#include "../history.h"
#include "pittura.h"
#include "servizi/servizi.h"
#include "ui/navigatore.h"
#include "ui/pendenti.h"

namespace tavolex::bench {

struct BancoStoria {
    std::unique_ptr<HistoryDb> storia;
    std::unique_ptr<Servizi> servizi;
    std::unique_ptr<ui::Pendenti> pendenti;
    std::unique_ptr<ui::Navigatore> navigatore;
    QImage tela;
    ServiziConfig config;

    // `prepara` adds to the file what the benchmark needs, before the services open it.
    explicit BancoStoria(const std::function<void(Conn&)>& prepara = {}) {
        storia = std::make_unique<HistoryDb>(50000);
        await(storia->db->run([&](Conn& c) {
            c.execute(QStringLiteral("UPDATE stampanti SET ip = '127.0.0.1'"));
            c.execute(QStringLiteral("UPDATE azienda SET rt_ip = '127.0.0.1'"));
            if (prepara) prepara(c);
        }));
        await(storia->db->close());
        storia->db.reset();
        config.posizione = DbLocation::inFolder(storia->dir.filePath(QStringLiteral("Documenti")),
                                                QDir::tempPath());
        config.clock = serviceClock();
        servizi = std::make_unique<Servizi>(config);
        pendenti = std::make_unique<ui::Pendenti>();
        navigatore = std::make_unique<ui::Navigatore>();
        navigatore->resize(1280, 720);
    }

    ~BancoStoria() {
        navigatore.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pendenti.reset();
        await(servizi->db().run([](Conn&) {}));
        servizi.reset();
    }

    BancoStoria(const BancoStoria&) = delete;
    BancoStoria& operator=(const BancoStoria&) = delete;

    // Waits, off the clock, until every job posted so far has run on the worker.
    void worker() { await(servizi->db().run([](Conn&) {})); }

    // UI-thread time of delivering what the worker answered and painting the screen.
    qint64 consegnaEDipingi(QWidget& schermo) {
        QElapsedTimer t;
        t.start();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        dipingi(schermo, tela);
        return t.nsecsElapsed();
    }
};

}  // namespace tavolex::bench
