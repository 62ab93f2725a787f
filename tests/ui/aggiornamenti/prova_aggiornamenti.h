#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/tavolex_zelto_app.h"
#include "data/aggiornamenti.h"
#include "doubles/aggiornamenti_double.h"
#include "doubles/azioni_dispositivo_finte.h"
#include "harness/prova_servizi.h"
#include "screens/aggiornamenti/servizi_aggiornamento.h"
#include "support/test_db.h"
#include "ui/navigatore.h"
#include "ui/rotte.h"

namespace tavolex::test {

// The update screens over the program's services, the update service as
// build 17 of version 1.0.13, the update double on 127.0.0.1 for the feed and
// the installer, and device actions that only record (nothing installs and
// nothing ends). Time limits are short so a stall ends quickly.
class ProvaAggiornamenti : public ProvaServizi {
protected:
    static constexpr qint64 kBuild = 17;

    void TearDown() override {
        rilasciaCopia();
        if (app) {
            app->navigatore()->popToFirst();
            eliminaRimandati();
            app.reset();
            eliminaRimandati();
        }
        if (finestra) {
            finestra->navigatore()->popToFirst();
            eliminaRimandati();
        }
        finestra.reset();
        eliminaRimandati();
        // After the screens, before the database: it waits for its threads.
        servizio.reset();
        ProvaServizi::TearDown();
    }

    // A "windows" entry of version 1.0.14 with the double's installer.
    QJsonObject voce(qint64 build, qint64 dimensione = 1000, qint64 minima = 0) const {
        QJsonObject v = feedDouble.voce(build, dimensione);
        v["build_minima"] = minima;
        v["data"] = "2026-03-05";
        return v;
    }

    // The service, loaded from a cached feed entry (none: nothing known).
    Aggiornamenti& crea(const std::optional<QJsonObject>& conosciuta = std::nullopt,
                        const QString& server = {}) {
        if (conosciuta) {
            impostaSql(s().db(), QStringLiteral("aggiornamento_ultima"),
                       VersioneOnline::daJson(*conosciuta)->json());
        }
        ConfigAggiornamenti config;
        config.server = server.isEmpty() ? feedDouble.server() : server;
        config.cartellaTemp = temp.path();
        config.clock = orologio;
        TempiAggiornamento tempi;
        for (auto* t : {&tempi.connessioneControllo, &tempi.aperturaControllo,
                        &tempi.rispostaControllo, &tempi.connessioneDownload,
                        &tempi.aperturaDownload, &tempi.rispostaDownload, &tempi.pausaDownload})
            *t = std::chrono::milliseconds(3000);
        config.tempi = tempi;
        servizio = std::make_unique<Aggiornamenti>(s().db(), azioni, kBuild,
                                                   QStringLiteral("1.0.13"), config);
        EXPECT_TRUE(attendiFuturo(servizio->carica()));
        return *servizio;
    }

    ui::ServiziAggiornamento servizi() {
        return {.aggiornamenti = *servizio,
                .repo = s().repo(),
                .permesso =
                    [this](Permesso p, ui::Navigatore& dove) {
                        permessiChiesti.append(p);
                        doveChiesto = &dove;
                        return QtFuture::makeReadyFuture(concedi);
                    },
                .chiusura =
                    [this](ui::Navigatore&) {
                        ++chiusureAperte;
                        return paginaSegnaposto(QStringLiteral("Chiusura finta"), true);
                    },
                .clock = orologio};
    }

    // The root window over the services and the update service, as the
    // program builds it.
    TavolexZeltoApp& apriApp() {
        app = std::make_unique<TavolexZeltoApp>(s(), *pendenti, false, nullptr, nullptr,
                                                FineProgramma{}, servizio.get());
        app->resize(finestra->size());
        EXPECT_TRUE(mostra(app.get()));
        return *app;
    }

    // Lets a page just pushed lay itself out, so a click lands where it shows.
    static void disponi() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    // The shown button with that text, or null.
    static QAbstractButton* tasto(QWidget* dove, const QString& testo) {
        for (QWidget* w : conTesto(dove, testo)) {
            if (auto* b = qobject_cast<QAbstractButton*>(w); b != nullptr && b->isVisible()) return b;
        }
        return nullptr;
    }

    // The data copy waits until rilasciaCopia (bounded), so the copy phase can be seen.
    void trattieniCopia() {
        azioni->primaDellaCopia([this] {
            std::unique_lock lock(_mutexCopia);
            _cvCopia.wait_for(lock, std::chrono::seconds(10), [this] { return _copiaLibera; });
        });
    }
    void rilasciaCopia() {
        {
            std::lock_guard lock(_mutexCopia);
            _copiaLibera = true;
        }
        _cvCopia.notify_all();
    }

    AggiornamentiDouble feedDouble;
    QTemporaryDir temp;
    std::shared_ptr<AzioniDispositivoFinte> azioni = std::make_shared<AzioniDispositivoFinte>();
    std::unique_ptr<Aggiornamenti> servizio;
    std::unique_ptr<TavolexZeltoApp> app;
    ui::Navigatore* doveChiesto = nullptr;
    int chiusureAperte = 0;

private:
    std::mutex _mutexCopia;
    std::condition_variable _cvCopia;
    bool _copiaLibera = false;
};

}  // namespace tavolex::test
