#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

#include "data/aggiornamenti.h"
#include "doubles/aggiornamenti_double.h"
#include "doubles/azioni_dispositivo_finte.h"
#include "support/pump.h"
#include "support/test_db.h"
#include "util/clock.h"

namespace tavolex::test {

// The update service over a temporary database, the device-action fake and
// the update double, as build 17 of version 1.0.13. Time limits are short so
// a stall ends quickly; tests of one limit shorten it further.
class AggiornamentiTest : public ::testing::Test {
protected:
    static constexpr qint64 kBuild = 17;

    AggiornamentiTest() {
        tempi.connessioneControllo = std::chrono::milliseconds(3000);
        tempi.aperturaControllo = std::chrono::milliseconds(3000);
        tempi.rispostaControllo = std::chrono::milliseconds(3000);
        tempi.connessioneDownload = std::chrono::milliseconds(3000);
        tempi.aperturaDownload = std::chrono::milliseconds(3000);
        tempi.rispostaDownload = std::chrono::milliseconds(3000);
        tempi.pausaDownload = std::chrono::milliseconds(3000);
    }

    ~AggiornamentiTest() override {
        // The service first: it waits for its threads before the double goes.
        servizio.reset();
    }

    Aggiornamenti& crea(const QString& server = {}) {
        ConfigAggiornamenti config;
        config.server = server.isEmpty() ? feedDouble.server() : server;
        config.cartellaTemp = temp.path();
        config.clock = clock;
        config.tempi = tempi;
        servizio = std::make_unique<Aggiornamenti>(*t.db, azioni, kBuild, QStringLiteral("1.0.13"),
                                                   config);
        notifiche = 0;
        QObject::connect(servizio.get(), &Aggiornamenti::cambiato, [this] { ++notifiche; });
        return *servizio;
    }

    // A "windows" entry with the double's installer of that size and its digest.
    QJsonObject voce(qint64 build, qint64 dimensione = 1000) const {
        return feedDouble.voce(build, dimensione);
    }

    void impostazione(const QString& chiave, const QString& valore) {
        impostaSql(*t.db, chiave, valore);
    }
    std::optional<QString> letta(const QString& chiave) { return impostazioneSql(*t.db, chiave); }

    void documentoDaStampare() {
        eseguiSql(*t.db,
                  "INSERT INTO documenti (uuid, numero, anno, emesso_il, data_contabile, "
                  "totale_cent, stato_fiscale) VALUES ('d1', 1, 2026, '2026-12-14T12:00:00', "
                  "'2026-12-14', 1000, 'DA_STAMPARE')");
    }

    // The service knows the double's version (build 18) through a check.
    void conosceVersione(qint64 dimensione = 1000, std::optional<QString> sha = std::nullopt) {
        QJsonObject v = voce(18, dimensione);
        if (sha) v["sha256"] = *sha;
        feedDouble.rispondiFeed(v);
        ASSERT_TRUE(await(servizio->controlla()));
        ASSERT_EQ(servizio->fase(), FaseAggiornamento::disponibile);
    }

    QString fileAtteso() const {
        return QDir(temp.path()).filePath("TavolexZelto_Setup_1.0.14.exe");
    }

    TempDb t;
    QTemporaryDir temp;
    std::shared_ptr<FixedClock> clock =
        std::make_shared<FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(15, 30, 5)));
    std::shared_ptr<AzioniDispositivoFinte> azioni = std::make_shared<AzioniDispositivoFinte>();
    AggiornamentiDouble feedDouble;
    TempiAggiornamento tempi;
    std::unique_ptr<Aggiornamenti> servizio;
    int notifiche = 0;
};

}  // namespace tavolex::test
