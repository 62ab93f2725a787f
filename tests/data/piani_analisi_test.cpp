// The analysis reads only the days it has not kept; the day close reads the
// documents still open and the open orders, which their partial indexes hold
// apart, and nothing more.
#include <gtest/gtest.h>

#include "data/analisi_fixture.h"
#include "data/luogo_giornale.h"
#include "support/query_plans.h"

#include <QDir>

using namespace tavolex;
using namespace tavolex::test;

namespace {

// The statements allowed to read a growing table whole, each with its reason.
const QList<Permesso> kPermessi = {
    {"\"stato_fiscale\" IN ('DA_STAMPARE', 'ERRORE')",
     "documents still to print or in error: a handful at any time"},
    {"FROM \"chiusure\" ORDER BY \"chiusure\".\"id\" DESC LIMIT",
     "the last close: one row from the end of the key"},
};

struct PianiAnalisi : AnalisiFixture {};

TEST_F(PianiAnalisi, OnlyTheDayCloseReadsTheHistory) {
    // The opening and the fixture run before the observer.
    const Giornata g = giornata();
    // A receipt read before and after its closing, and one no reading placed.
    for (const auto& [comando, risposta] :
         QList<std::pair<QString, QString>>{{"1104", "021100000000"},
                                            {"3101 riga", "3101"},
                                            {"3013", ""},
                                            {"1104", "021200000000"},
                                            {"1003", QString(56, '0') + "0000"},
                                            // A void the journal alone holds.
                                            {"7101A021100071812261", "1"},
                                            {"1104", "021200000000"}})
        await(conto.logRt(comando, QStringLiteral("OK"), risposta, g.ieri));
    await(conto.logRt(kChiusuraNonAccertata, QStringLiteral("OK"), QStringLiteral("211 212"),
                      g.pranzo));
    const QString cartella =
        AnalisiRepo::cartellaBackup(DbLocation::inFolder(t.documents(), QDir::tempPath()));

    PianiRegistrati piani;
    analisi.analisiLive(owner.get(), Periodo::oggi, [](const Analisi&) {});
    analisi.statoChiusuraLive(owner.get(), [](const StatoChiusura&) {});
    for (Periodo p : {Periodo::oggi, Periodo::settimana, Periodo::mese, Periodo::anno})
        await(analisi.analisi(p));
    EXPECT_EQ(await(db.run([&](Conn& c) { return luogo::diDocumento(c, db, g.ieri); })),
              (luogo::Luogo{212, 212}));
    const qint64 id = await(analisi.registraChiusura(212, 18100));
    // A Z made at the printer's keys, recorded with the closure's documents.
    await(analisi.registraChiusuraPersa(213, std::nullopt, 0, std::nullopt));
    await(analisi.segnaBackup(id));
    await(analisi.backup(cartella));
    settle(db);
    piani.ferma();

    QSet<QString> usati;
    const QStringList letture = piani.letture(kPermessi, &usati);
    EXPECT_TRUE(letture.isEmpty()) << letture.join("\n\n").toStdString();
    EXPECT_GE(piani.quanti(QStringLiteral("WITH v AS")), 3);
    // The discounted documents and their rows, for the VAT summary.
    EXPECT_GE(piani.quanti(QStringLiteral("d.sconto_cent > 0")), 2);
    for (const Permesso& ok : kPermessi)
        EXPECT_TRUE(usati.contains(QLatin1String(ok.frammento))) << ok.frammento;
}

}  // namespace
