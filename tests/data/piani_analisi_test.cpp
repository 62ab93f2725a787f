// The analysis reads only its period; the day close reads the open documents,
// which no index holds apart, and nothing more.
#include <gtest/gtest.h>

#include "data/analisi_fixture.h"
#include "support/query_plans.h"

#include <QDir>

using namespace tavolex;
using namespace tavolex::test;

namespace {

// The statements allowed to read a growing table whole, each with its reason.
const QList<Permesso> kPermessi = {
    {"d.chiusura_id IS NULL",
     "the documents no close has taken: no index holds them apart, every printed document is "
     "looked at (the state, the close's summary)"},
    {"\"documenti\".\"chiusura_id\" IS NULL", "the close's link of the same documents"},
    {"\"stato_fiscale\" IN ('DA_STAMPARE', 'ERRORE')",
     "documents still to print or in error: a handful at any time"},
    {"FROM comande c WHERE c.stato IN",
     "open bills: no index holds the open orders without a table"},
    {"FROM \"chiusure\" ORDER BY \"chiusure\".\"id\" DESC LIMIT",
     "the last close: one row from the end of the key"},
};

struct PianiAnalisi : AnalisiFixture {};

TEST_F(PianiAnalisi, OnlyTheDayCloseReadsTheHistory) {
    // The opening and the fixture run before the observer.
    giornata();
    const QString cartella =
        AnalisiRepo::cartellaBackup(DbLocation::inFolder(t.documents(), QDir::tempPath()));

    PianiRegistrati piani;
    analisi.analisiLive(owner.get(), Periodo::oggi, [](const Analisi&) {});
    analisi.statoChiusuraLive(owner.get(), [](const StatoChiusura&) {});
    for (Periodo p : {Periodo::oggi, Periodo::settimana, Periodo::mese, Periodo::anno})
        await(analisi.analisi(p));
    const qint64 id = await(analisi.registraChiusura(212, 18100));
    await(analisi.segnaBackup(id));
    await(analisi.backup(cartella));
    settle(db);
    piani.ferma();

    QSet<QString> usati;
    const QStringList letture = piani.letture(kPermessi, &usati);
    EXPECT_TRUE(letture.isEmpty()) << letture.join("\n\n").toStdString();
    EXPECT_GE(piani.quanti(QStringLiteral("WITH v AS")), 3);
    for (const Permesso& ok : kPermessi)
        EXPECT_TRUE(usati.contains(QLatin1String(ok.frammento))) << ok.frammento;
}

}  // namespace
