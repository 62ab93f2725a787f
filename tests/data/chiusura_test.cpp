#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "data/analisi_fixture.h"
#include "db/select.h"
#include "fiscale/registro_rt.h"

using namespace tavolex;
using namespace tavolex::test;

namespace {

struct ChiusuraGiornata : AnalisiFixture {
    Giornata g = giornata();

    ChiusuraGiornata() {
        // Two open bills with rows, one empty order.
        const qint64 tavolo = await(zelto.apriComanda(2, 1));
        await(zelto.aggiungiVoceLibera(tavolo, QStringLiteral("Pane"), 200, 1));
        const qint64 banco = await(zelto.apriComanda(0));
        await(zelto.aggiungiVoceLibera(banco, QStringLiteral("Caffè"), 150, 1));
        await(zelto.apriComanda(2, 2));
    }

    Chiusura chiusura(qint64 id) {
        return sql([&](Conn& c) {
            const Chiusure& ch = db.chiusure();
            return ch.select().where(ch.id.equals(id)).getSingle(c);
        });
    }
    QList<Chiusura> chiusure() {
        return sql([&](Conn& c) {
            const Chiusure& ch = db.chiusure();
            return ch.select().orderBy({ch.id.asc()}).get(c);
        });
    }
    std::optional<qint64> chiusuraDi(qint64 documento) {
        return sql([&](Conn& c) {
            const Documenti& d = db.documenti();
            return d.select().where(d.id.equals(documento)).getSingle(c).chiusuraId;
        });
    }
};

TEST_F(ChiusuraGiornata, StateBeforeTheClose) {
    const StatoChiusura s = await(analisi.statoChiusura());
    // Open: 31 May (27,00), lunch, invoice, night, return (counted
    // negative, no covers), 16:00. The void counts apart.
    EXPECT_EQ(s.documenti, 6);
    EXPECT_EQ(s.fatture, 1);
    EXPECT_EQ(s.totaleCent, 2700 + 6500 + 7500 + 2250 - 1850 + 1100);
    EXPECT_EQ(s.coperti, 2 + 2 + 4 + 3 + 1);
    EXPECT_EQ(s.nonEmessi, 1);
    EXPECT_EQ(s.contiAperti, 2);
    ASSERT_TRUE(s.ultima);
    EXPECT_EQ(s.ultima->id, g.chiusuraPrecedente);
    EXPECT_EQ(s.annulliCent, 3300);

    // Nor one whose closing was sent and not proven: the close checks it on
    // the printer first, and never says both of one document.
    sql([&](Conn& c) {
        const Documenti& d = db.documenti();
        d.updateWhere(c, DocumentiCompanion{.rtDataOra = "2026-06-01T15:00:00"},
                      d.statoFiscale.isIn(QList<QString>{kDaStampare, kErrore}));
        return 0;
    });
    EXPECT_EQ(await(analisi.statoChiusura()).nonEmessi, 0);
    sql([&](Conn& c) {
        const Documenti& d = db.documenti();
        d.updateWhere(c, DocumentiCompanion{.rtDataOra = Value<QString>::null()},
                      d.statoFiscale.isIn(QList<QString>{kDaStampare, kErrore}));
        return 0;
    });
    EXPECT_EQ(await(analisi.statoChiusura()).nonEmessi, 1);

    // A kept document is not left out: the close settles it on the printer.
    sql([&](Conn& c) {
        const Documenti& d = db.documenti();
        d.updateWhere(c, DocumentiCompanion{.rtErrore = kScontrinoSostituito},
                      d.statoFiscale.isIn(QList<QString>{kDaStampare, kErrore}));
        return 0;
    });
    EXPECT_EQ(await(analisi.statoChiusura()).nonEmessi, 0);
}

TEST_F(ChiusuraGiornata, RecordSummaryAndLinks) {
    // 02:00 of 2 June closes business day 1 June.
    const qint64 id = await(analisi.registraChiusura(212, 18100));

    const Chiusura r = chiusura(id);
    EXPECT_EQ(r.uuid.size(), 36);
    EXPECT_EQ(r.dataContabile, QStringLiteral("2026-06-01"));
    EXPECT_EQ(r.eseguitaIl, QStringLiteral("2026-06-02T02:00:00"));
    EXPECT_EQ(r.rtNumeroZ, 212);
    EXPECT_EQ(r.esito, QStringLiteral("OK"));
    EXPECT_EQ(r.totaleAppCent, 18200);
    EXPECT_EQ(r.totaleRtCent, 18100);
    EXPECT_EQ(r.numDocumenti, 6);
    EXPECT_EQ(r.coperti, 12);
    EXPECT_EQ(r.rtRisposta, std::nullopt);
    EXPECT_EQ(r.backupIl, std::nullopt);
    // Rows at 10 %: 32,00 + 0 + 44,00 + 14,00 - 16,00 (return) + 3,00 + 22,00,
    // plus the covers 5,00 + 10,00 + 2,50 + 5,00 (not the return's), less the
    // invoice's 4,00 discount, which its cover's department at 10 % carries.
    // Rows at 22 %: 28,00 + 11,00 + 15,00 + 5,50.
    // The night's cover has no rate: 0, after the rows' rates. Payments net of
    // change, the return's taken off.
    EXPECT_EQ(r.riepilogoJson,
              QStringLiteral("{\"documenti\":6,\"fatture\":1,\"iva\":["
                             "{\"aliquota_bp\":1000,\"lordo_cent\":11750},"
                             "{\"aliquota_bp\":2200,\"lordo_cent\":5950},"
                             "{\"aliquota_bp\":0,\"lordo_cent\":750}],"
                             "\"pagamenti\":[{\"modalita\":\"Contanti\",\"cent\":12100},"
                             "{\"modalita\":\"Carta\",\"cent\":6100}]}"));

    // Linked: every printed receipt, invoice and return of any day, and the
    // void. Left: the voided receipt, the one still to print, and the one an
    // earlier close took.
    for (qint64 doc : {g.ieri, g.pranzo, g.fattura, g.notte, g.reso, g.cena, g.annullo})
        EXPECT_EQ(chiusuraDi(doc), id) << doc;
    EXPECT_EQ(chiusuraDi(g.annullato), std::nullopt);
    EXPECT_EQ(chiusuraDi(g.daStampare), std::nullopt);
    EXPECT_EQ(chiusuraDi(g.chiuso), g.chiusuraPrecedente);

    const StatoChiusura dopo = await(analisi.statoChiusura());
    EXPECT_EQ(dopo.documenti, 0);
    EXPECT_EQ(dopo.totaleCent, 0);
    EXPECT_EQ(dopo.annulliCent, 0);
    EXPECT_EQ(dopo.nonEmessi, 1);
    EXPECT_EQ(dopo.ultima, r);
}

TEST(ScontoPerAliquota, TheDiscountFallsOnTheRatesAsThePrinterTakesIt) {
    struct Caso {
        const char* nome;
        QList<LordoReparto> voci;
        qint64 sconto;
        qint64 reparto;
        QList<std::pair<qint64, qint64>> quote;
    };
    const QList<Caso> casi = {
        {"no discount", {{1000, 1, 3700}}, 0, 1, {}},
        {"its department covers it", {{1000, 1, 3700}, {2200, 2, 2800}}, 213, 1, {{1000, 213}}},
        {"the whole department", {{1000, 1, 300}, {2200, 2, 2200}}, 300, 1, {{1000, 300}}},
        {"department 0 is sent as 1", {{1000, 1, 500}, {2200, 2, 500}}, 100, 0, {{1000, 100}}},
        {"two rates in the department",
         {{1000, 1, 1000}, {2200, 1, 3000}, {400, 3, 5000}},
         400,
         1,
         {{1000, 100}, {2200, 300}}},
        {"one rate in two departments, the other's department",
         {{1000, 1, 600}, {1000, 3, 400}, {2200, 2, 1000}},
         500,
         2,
         {{2200, 500}}},
        {"department absent: the largest", {{2200, 2, 1500}}, 150, 1, {{2200, 150}}},
        {"department too small: the largest",
         {{1000, 1, 300}, {2200, 2, 2200}},
         350,
         1,
         {{2200, 350}}},
        {"the largest department's two rates",
         {{1000, 1, 300}, {1000, 2, 1000}, {2200, 2, 3000}},
         400,
         1,
         {{1000, 100}, {2200, 300}}},
        {"none holds it: rates merged across departments",
         {{1000, 1, 100}, {2200, 2, 100}, {1000, 3, 200}},
         300,
         1,
         {{1000, 225}, {2200, 75}}},
        // Shared by ascending department, listed by first entry.
        {"rounded, the last department takes the remainder",
         {{400, 3, 50}, {1000, 1, 50}, {2200, 2, 50}},
         100,
         9,
         {{400, 33}, {1000, 33}, {2200, 34}}},
        // Each share rounded alone would give the first six 1 and the last -2.
        {"no share below 0 nor above its gross",
         {{100, 1, 1},
          {200, 2, 1},
          {300, 3, 1},
          {400, 4, 1},
          {500, 5, 1},
          {600, 6, 1},
          {700, 7, 2}},
         4,
         9,
         {{100, 1}, {300, 1}, {500, 1}, {700, 1}}},
        {"a rate without gross takes nothing",
         {{1000, 1, 0}, {400, 3, -200}, {2200, 2, 1000}},
         100,
         1,
         {{2200, 100}}},
        {"nothing to take it from", {{1000, 1, 0}}, 100, 1, {}},
        {"amounts whose product needs more than 64 bits",
         {{1000, 1, 4'000'000'000'000}, {2200, 2, 6'000'000'000'000}},
         7'000'000'000'000,
         3,
         {{1000, 2'800'000'000'000}, {2200, 4'200'000'000'000}}},
    };
    for (const Caso& k : casi)
        EXPECT_EQ(scontoPerAliquota(k.voci, k.sconto, k.reparto), k.quote) << k.nome;
}

TEST_F(AnalisiFixture, TheVatSummaryOfACloseAddsUpToItsTakings) {
    // 7,13 € of discounts on documents of two rates: on the cover's
    // department, on a receipt without it, on one where it is too small
    // (the largest department takes it).
    documento({.emesso = ora(2026, 6, 1, 13),
               .coperti = 2,
               .scontoCent = 213,
               .righe = {{kRisotto, "Risotto all'Amarone", 2, 1600, 3200},
                         {kLugana, "Lugana", 1, 2800, 2800, 2200}},
               .pagamenti = {{kContanti, 6287}}});
    documento({.emesso = ora(2026, 6, 1, 18),
               .scontoCent = 150,
               .righe = {{kSpritz, "Spritz", 3, 500, 1500, 2200}},
               .pagamenti = {{kCarta, 1350}}});
    documento(
        {.tipo = QStringLiteral("FATTURA"),
         .emesso = ora(2026, 6, 1, 21),
         .scontoCent = 350,
         .righe = {{kCaffe, "Caffè", 2, 150, 300}, {kLugana, "Lugana", 4, 550, 2200, 2200, 1}},
         .pagamenti = {{kCarta, 2150}}});
    documento({.emesso = ora(2026, 6, 1, 22),
               .coperti = 1,
               .righe = {{kTiramisu, "Tiramisù", 1, 700, 700}},
               .pagamenti = {{kContanti, 950}}});

    const qint64 id = await(analisi.registraChiusura(1, std::nullopt));
    const Chiusura r = sql([&](Conn& c) {
        const Chiusure& ch = db.chiusure();
        return ch.select().where(ch.id.equals(id)).getSingle(c);
    });
    // 10 %: 5,00 + 32,00 - 2,13 + 3,00 + 2,50 + 7,00;
    // 22 %: 28,00 + 15,00 - 1,50 + 22,00 - 3,50.
    const QJsonArray iva = QJsonDocument::fromJson(r.riepilogoJson.toUtf8())["iva"].toArray();
    ASSERT_EQ(iva.size(), 2);
    EXPECT_EQ(iva[0]["aliquota_bp"].toInteger(), 1000);
    EXPECT_EQ(iva[0]["lordo_cent"].toInteger(), 4737);
    EXPECT_EQ(iva[1]["aliquota_bp"].toInteger(), 2200);
    EXPECT_EQ(iva[1]["lordo_cent"].toInteger(), 6000);
    EXPECT_EQ(r.totaleAppCent, 6287 + 1350 + 2150 + 950);
    EXPECT_EQ(iva[0]["lordo_cent"].toInteger() + iva[1]["lordo_cent"].toInteger(), r.totaleAppCent);
}

TEST_F(ChiusuraGiornata, ADocumentProvenAfterItsClosuresRecordGoesToThatRecord) {
    // Every printed document of closure 212, recorded; then a receipt voided
    // (it still counts where it was), and the one still to print proven
    // printed in closure 212 only now.
    eseguiSql(db, QStringLiteral("UPDATE documenti SET rt_numero_z = 212 WHERE chiusura_id IS "
                                 "NULL AND stato_fiscale = 'STAMPATO'"));
    const qint64 id = await(analisi.registraChiusura(212, 18100));
    const Chiusura prima = chiusura(id);
    ASSERT_EQ(prima.totaleAppCent, 18200);
    await(conto.registraAnnullo(g.cena, false));
    clock->set(ora(2026, 6, 2, 9, 15));
    await(conto.segnaStampato(g.daStampare, 9, 212));

    EXPECT_EQ(chiusuraDi(g.daStampare), id);
    const Chiusura r = chiusura(id);
    EXPECT_EQ(r.numDocumenti, 7);
    EXPECT_EQ(r.totaleAppCent, 18200 + 700);
    EXPECT_EQ(r.coperti, 12);
    EXPECT_EQ(r.totaleRtCent, 18100);
    EXPECT_EQ(r.rtNumeroZ, 212);
    // Named as the other lines of a record name a document: as on paper.
    EXPECT_EQ(r.rtRisposta,
              "AGGIUNTO DOPO: SCONTRINO N. 0212-0009, BANCO, 7,00 €, 02/06 09:15 IL "
              "2026-06-02T09:15:00");
    EXPECT_EQ(r.riepilogoJson,
              QStringLiteral("{\"documenti\":7,\"fatture\":1,\"iva\":["
                             "{\"aliquota_bp\":1000,\"lordo_cent\":12450},"
                             "{\"aliquota_bp\":2200,\"lordo_cent\":5950},"
                             "{\"aliquota_bp\":0,\"lordo_cent\":750}],"
                             "\"pagamenti\":[{\"modalita\":\"Contanti\",\"cent\":12800},"
                             "{\"modalita\":\"Carta\",\"cent\":6100}]}"));

    // The next close holds the void and nothing of closure 212.
    const Chiusura seguente = chiusura(await(analisi.registraChiusura(213, std::nullopt)));
    EXPECT_EQ(seguente.numDocumenti, 0);
    EXPECT_EQ(seguente.totaleAppCent, 0);

    // Once the printer's count restarted (a record after it with a lower
    // number), a document of closure 212 is no longer that record's.
    await(analisi.registraChiusura(3, std::nullopt));
    const qint64 altro = documento({.emesso = ora(2026, 6, 2, 1),
                                    .stato = QStringLiteral("DA_STAMPARE"),
                                    .righe = {{kCaffe, "Caffè", 1, 150, 150}},
                                    .pagamenti = {{kContanti, 150}}});
    await(conto.segnaStampato(altro, 4, 212));
    EXPECT_EQ(chiusuraDi(altro), std::nullopt);
    EXPECT_EQ(chiusura(id).numDocumenti, 7);
}

TEST_F(ChiusuraGiornata, TheClosesOwnRecordTakesNothingPrintedAfterItsZ) {
    // Every printed document of closure 212; the close's Z goes out, and
    // before its record is written two bills print: one read in closure
    // 213, one stored with no closure, its closing journalled after the Z.
    eseguiSql(db, QStringLiteral("UPDATE documenti SET rt_numero_z = 212 WHERE chiusura_id IS "
                                 "NULL AND stato_fiscale = 'STAMPATO'"));
    await(conto.logRt(QStringLiteral("2002"), QStringLiteral("OK"), QStringLiteral("2002")));
    await(conto.segnaStampato(g.daStampare, 1, 213));
    const qint64 senzaZ = documento({.emesso = ora(2026, 6, 2, 1),
                                     .stato = QStringLiteral("DA_STAMPARE"),
                                     .righe = {{kCaffe, "Caffè", 1, 150, 150}},
                                     .pagamenti = {{kContanti, 150}}});
    await(
        conto.logRt(QStringLiteral("3013"), QStringLiteral("OK"), QStringLiteral("3013"), senzaZ));
    await(conto.segnaStampato(senzaZ, 2));

    const qint64 id = await(analisi.registraChiusura(212, 18100));
    const Chiusura r = chiusura(id);
    EXPECT_EQ(r.numDocumenti, 6);
    EXPECT_EQ(r.totaleAppCent, 18200);
    EXPECT_EQ(chiusuraDi(g.cena), id);
    EXPECT_EQ(chiusuraDi(g.daStampare), std::nullopt);
    EXPECT_EQ(chiusuraDi(senzaZ), std::nullopt);

    // The next close takes both.
    const qint64 poi = await(analisi.registraChiusura(213, std::nullopt));
    EXPECT_EQ(chiusura(poi).numDocumenti, 2);
    EXPECT_EQ(chiusura(poi).totaleAppCent, 700 + 150);
    EXPECT_EQ(chiusuraDi(senzaZ), poi);
}

TEST_F(ChiusuraGiornata, AReceiptVoidedInALaterClosureIsOnBothRecords) {
    // Every printed document of closure 212; the Z made at the printer's
    // keys, a receipt voided in 213 before that Z was recorded.
    eseguiSql(db, QStringLiteral("UPDATE documenti SET rt_numero_z = 212 WHERE chiusura_id IS "
                                 "NULL AND stato_fiscale = 'STAMPATO'"));
    await(conto.registraAnnullo(g.cena, false, 213));
    const std::optional<qint64> z212 =
        await(analisi.registraChiusuraPersa(212, std::nullopt, 0, std::nullopt));
    ASSERT_TRUE(z212);
    // Printed in 212: its record holds it as it was.
    EXPECT_EQ(chiusuraDi(g.cena), *z212);
    EXPECT_EQ(chiusura(*z212).numDocumenti, 6);
    EXPECT_EQ(chiusura(*z212).totaleAppCent, 18200);

    // The void lies in 213: that record holds it and names what it voided.
    const Chiusura seguente = chiusura(await(analisi.registraChiusura(213, std::nullopt)));
    EXPECT_EQ(seguente.numDocumenti, 0);
    const QString nome = sql([&](Conn& c) { return analisi.nominaDocumento(c, g.cena); });
    EXPECT_TRUE(nome.startsWith("SCONTRINO ")) << nome.toStdString();
    EXPECT_TRUE(nome.endsWith(", ANNULLATO")) << nome.toStdString();
    EXPECT_EQ(seguente.rtRisposta, kAnnulloDi.arg(nome).arg(212));
}

TEST_F(ChiusuraGiornata, ADocumentNoReadingPlacedIsNamedOnTheNextRecordHoweverOld) {
    // Marked as placed nowhere, then voided, then 600 journal rows of other
    // sales before the close.
    await(conto.logRt(kChiusuraNonAccertata, QStringLiteral("OK"), QStringLiteral("211 212"),
                      g.cena));
    await(conto.registraAnnullo(g.cena, false, 212));
    eseguiSql(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < 600) INSERT INTO rt_log (eseguito_il, comando, "
                                 "risposta, esito) SELECT '2026-06-01T22:00:00', '1104', "
                                 "'021100000000', 'OK' FROM n"));
    const SenzaChiusura senza = sql([&](Conn& c) { return senzaChiusuraDi(c, g.cena, 211, 212); });
    EXPECT_TRUE(senza.annullato);
    const QString riga = rigaSenzaChiusura(senza);
    EXPECT_TRUE(riga.contains(", ANNULLATO, TRA LE CHIUSURE 211 E 212")) << riga.toStdString();
    const StatoChiusura stato = await(analisi.statoChiusura());
    EXPECT_EQ(stato.senzaChiusura, 1);
    EXPECT_EQ(stato.senza, QList<SenzaChiusura>{senza});

    const Chiusura r = chiusura(await(analisi.registraChiusura(212, std::nullopt)));
    EXPECT_TRUE(r.rtRisposta.value_or("").split('\n').contains(riga))
        << r.rtRisposta.value_or("").toStdString();
    EXPECT_EQ(chiusuraDi(g.cena), std::nullopt);
    // Named once.
    EXPECT_EQ(await(analisi.statoChiusura()).senzaChiusura, 0);
    const Chiusura poi = chiusura(await(analisi.registraChiusura(213, std::nullopt)));
    EXPECT_FALSE(poi.rtRisposta.value_or("").contains(kSenzaChiusura));
}

TEST_F(ChiusuraGiornata, LaterClosesOfOneBusinessDayAreNumbered) {
    struct Caso {
        QDateTime ora;
        const char* giorno;
    };
    const QList<Caso> casi = {
        {ora(2026, 6, 2, 2), "2026-06-01"},
        {ora(2026, 6, 2, 3), "2026-06-01#2"},
        {ora(2026, 6, 2, 4, 59), "2026-06-01#3"},
        {ora(2026, 6, 2, 5), "2026-06-02"},
    };
    for (const Caso& k : casi) {
        clock->set(k.ora);
        const Chiusura r = chiusura(await(analisi.registraChiusura(std::nullopt, std::nullopt)));
        EXPECT_EQ(r.dataContabile, QLatin1String(k.giorno));
    }
    // The later ones find nothing open.
    const Chiusura vuota = chiusure().last();
    EXPECT_EQ(vuota.numDocumenti, 0);
    EXPECT_EQ(vuota.totaleAppCent, 0);
    EXPECT_EQ(vuota.coperti, 0);
    EXPECT_EQ(vuota.rtNumeroZ, std::nullopt);
    EXPECT_EQ(vuota.totaleRtCent, std::nullopt);
    EXPECT_EQ(vuota.riepilogoJson,
              QStringLiteral("{\"documenti\":0,\"fatture\":0,\"iva\":[],\"pagamenti\":[]}"));
}

TEST_F(ChiusuraGiornata, AFailedCloseLeavesNoRecordAndLinksNothing) {
    eseguiSql(db, QStringLiteral("CREATE TRIGGER blocca AFTER UPDATE OF chiusura_id ON documenti "
                                 "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"));
    EXPECT_THROW(await(analisi.registraChiusura(212, std::nullopt)), DbError);
    EXPECT_EQ(chiusure().size(), 1);
    for (qint64 doc : {g.ieri, g.pranzo, g.reso, g.annullo})
        EXPECT_EQ(chiusuraDi(doc), std::nullopt) << doc;
}

TEST_F(ChiusuraGiornata, BackupTimeIsStampedOnTheRecord) {
    const qint64 id = await(analisi.registraChiusura(212, std::nullopt));
    clock->set(ora(2026, 6, 2, 2, 1));
    await(analisi.segnaBackup(id));
    EXPECT_EQ(chiusura(id).backupIl, QStringLiteral("2026-06-02T02:01:00"));
    // A missing record changes nothing.
    await(analisi.segnaBackup(id + 100));
    EXPECT_EQ(chiusure().size(), 2);
    EXPECT_EQ(chiusura(g.chiusuraPrecedente).backupIl, std::nullopt);
}

TEST_F(ChiusuraGiornata, LiveStateFollowsTheClose) {
    QList<StatoChiusura> stati;
    analisi.statoChiusuraLive(owner.get(), [&](const StatoChiusura& s) { stati << s; });
    ASSERT_TRUE(pumpUntil([&] { return stati.size() == 1; }));
    EXPECT_EQ(stati.last().documenti, 6);

    const qint64 id = await(analisi.registraChiusura(212, std::nullopt));
    ASSERT_TRUE(pumpUntil([&] { return stati.size() == 2; }));
    EXPECT_EQ(stati.last().documenti, 0);
    ASSERT_TRUE(stati.last().ultima);
    EXPECT_EQ(stati.last().ultima->id, id);
}

TEST_F(ChiusuraGiornata, LiveStateCountsABillFromItsFirstRow) {
    QList<StatoChiusura> stati;
    analisi.statoChiusuraLive(owner.get(), [&](const StatoChiusura& s) { stati << s; });
    ASSERT_TRUE(pumpUntil([&] { return !stati.isEmpty(); }));
    EXPECT_EQ(stati.last().contiAperti, 2);
    // Opened empty, it is no open bill yet; its first row makes it one.
    const qint64 nuovo = await(zelto.apriComanda(0));
    await(zelto.aggiungiVoceLibera(nuovo, QStringLiteral("Caffè"), 150, 1));
    ASSERT_TRUE(pumpUntil([&] { return stati.last().contiAperti == 3; }));
}

}  // namespace

namespace {

// A reading of the closure counter after a Z recorded on the cashier's word,
// with the closures it shows made.
struct LetturaDopo {
    const char* nome;
    bool epson;
    qint64 fatte;
};

QString lettura(bool epson) {
    return epson ? QStringLiteral("20502700") : QStringLiteral("1104");
}

QString risposta(bool epson, qint64 fatte) {
    if (epson)
        return QStringLiteral("20502700") + QString(11, QLatin1Char('0')) +
               QStringLiteral("%1").arg(fatte, 9, 10, QLatin1Char('0'));
    return QStringLiteral("%1").arg(fatte, 4, 10, QLatin1Char('0')) + QStringLiteral("00060000");
}

struct ZSullaParola : ChiusuraGiornata, testing::WithParamInterface<LetturaDopo> {
    QList<Chiusura> conZ(qint64 z) {
        QList<Chiusura> trovate;
        for (const Chiusura& c : chiusure())
            if (c.rtNumeroZ == z) trovate << c;
        return trovate;
    }
};

}  // namespace

TEST_P(ZSullaParola, StandsUntilACounterSpeaksAndNeverLeavesTwoRecordsOfOneZ) {
    // The close read 211 made, sent its Z and lost the reply; the re-read
    // refused, the cashier said "Sì": Z 212 recorded on the word.
    const bool epson = GetParam().epson;
    eseguiSql(db, QStringLiteral("UPDATE documenti SET rt_numero_z = 212 WHERE chiusura_id IS "
                                 "NULL AND stato_fiscale = 'STAMPATO'"));
    await(conto.logRt(lettura(epson), QStringLiteral("OK"), risposta(epson, 211)));
    await(conto.logRt(epson ? QStringLiteral("300101") : QStringLiteral("2002"),
                      QStringLiteral("ERRORE"), QStringLiteral("ERR_IO")));
    await(conto.logRt(lettura(epson), QStringLiteral("ERRORE"), QStringLiteral("ERR_IO")));
    const qint64 primo = await(analisi.registraChiusura(212, std::nullopt, true));
    ASSERT_EQ(chiusura(primo).numDocumenti, 6);

    // The next day a sale reads the counter, then prints.
    clock->set(ora(2026, 6, 2, 13));
    const bool fatta = GetParam().fatte >= 212;
    const qint64 vendita = documento({.emesso = ora(2026, 6, 2, 13),
                                      .stato = QStringLiteral("DA_STAMPARE"),
                                      .righe = {{kCaffe, "Caffè", 1, 150, 150}},
                                      .pagamenti = {{kContanti, 150}}});
    await(conto.logRt(lettura(epson), QStringLiteral("OK"), risposta(epson, GetParam().fatte),
                      vendita));
    await(conto.segnaStampato(vendita, 1, GetParam().fatte + 1));
    // Never filed under a Z made before it.
    EXPECT_EQ(chiusuraDi(vendita), std::nullopt);

    const Chiusura prima = chiusura(primo);
    if (fatta) {
        EXPECT_EQ(prima.rtNumeroZ, 212);
        EXPECT_EQ(prima.numDocumenti, 6);
        EXPECT_TRUE(prima.rtRisposta->endsWith("PROVATA DAL CONTATORE IL 2026-06-02T13:00:00"));
        EXPECT_EQ(chiusuraDi(g.cena), primo);
    } else {
        EXPECT_EQ(prima.rtNumeroZ, std::nullopt);
        EXPECT_EQ(prima.numDocumenti, 0);
        EXPECT_EQ(prima.totaleAppCent, 0);
        EXPECT_TRUE(prima.rtRisposta->endsWith(
            "RIAPERTA IL 2026-06-02T13:00:00: LA Z 212 NON RISULTA FATTA, IL CONTATORE LA "
            "MOSTRA APERTA\nPRIMA DELLA RIAPERTURA: 6 DOCUMENTI, 182,00 €"));
        // What it stood for and held, for the close that tells it.
        EXPECT_EQ(AnalisiRepo::riapertura(prima), (Riapertura{212, 6, 18200}));
        EXPECT_EQ(chiusuraDi(g.cena), std::nullopt);
    }
    // A reopened record is never the last close: the one before it is.
    const std::optional<Chiusura> ultima = await(analisi.statoChiusura()).ultima;
    ASSERT_TRUE(ultima);
    EXPECT_EQ(ultima->id, fatta ? primo : g.chiusuraPrecedente);
    EXPECT_EQ(await(zelto.ultimaChiusura()),
              fatta ? prima.eseguitaIl : QStringLiteral("2026-05-30T23:50:00"));

    // The evening's close: its Z is the next one the printer makes.
    clock->set(ora(2026, 6, 2, 23));
    const qint64 z = fatta ? 213 : 212;
    const qint64 secondo = await(analisi.registraChiusura(z, std::nullopt));
    const Chiusura dopo = chiusura(secondo);
    EXPECT_EQ(conZ(212).size(), 1);
    EXPECT_EQ(chiusuraDi(vendita), secondo);
    if (fatta) {
        EXPECT_EQ(dopo.numDocumenti, 1);
        EXPECT_EQ(dopo.rtRisposta, std::nullopt);
        return;
    }
    // Every document of closure 212 in the one record of Z 212, a note on both.
    EXPECT_EQ(dopo.numDocumenti, 7);
    EXPECT_EQ(chiusuraDi(g.cena), secondo);
    EXPECT_EQ(dopo.rtRisposta, "COMPRENDE I DOCUMENTI DELLA CHIUSURA RIAPERTA DEL 2026-06-01");
    EXPECT_TRUE(chiusura(primo).rtRisposta->endsWith(
        "I SUOI DOCUMENTI SONO NELLA CHIUSURA DEL 2026-06-02"));
    EXPECT_EQ(chiusura(primo).numDocumenti, 0);
}

INSTANTIATE_TEST_SUITE_P(
    LeDueMarche, ZSullaParola,
    testing::Values(LetturaDopo{"CustomNonFatta", false, 211}, LetturaDopo{"CustomFatta", false, 212},
                    LetturaDopo{"EpsonNonFatta", true, 211}, LetturaDopo{"EpsonFatta", true, 212}),
    [](const testing::TestParamInfo<LetturaDopo>& info) { return std::string(info.param.nome); });

namespace {

// No record yet: the count of closures begins where the program's own
// readings show it first acting on the printer.
struct PrimaChiusura : AnalisiFixture {
    QStringList zRegistrate() {
        return sql([&](Conn& c) {
            const Chiusure& ch = db.chiusure();
            QStringList z;
            for (const Chiusura& r : ch.select().orderBy({ch.id.asc()}).get(c))
                z << QStringLiteral("Z %1: %2").arg(r.rtNumeroZ.value_or(0)).arg(r.numDocumenti);
            return z;
        });
    }
    qint64 vendita(const QString& stato = QStringLiteral("STAMPATO")) {
        return documento({.emesso = ora(2026, 6, 1, 13),
                          .stato = stato,
                          .righe = {{kCaffe, "Caffè", 1, 150, 150}},
                          .pagamenti = {{kContanti, 150}}});
    }
    // A journal row, under `documento` or under none.
    void riga(const char* comando, const char* esito, const char* risposta,
              std::optional<qint64> documento) {
        await(conto.logRt(QString::fromUtf8(comando), QString::fromUtf8(esito),
                          QString::fromUtf8(risposta), documento));
    }
    // The cashier's void at the keys named by the closing's row `chiusa`,
    // then the sale `d` printed in closure 43, which the close ends.
    void annullatoAManoPoiChiusura43(qint64 chiusa, qint64 d) {
        await(conto.logRt(registro::kAnnullatoAMano + QStringLiteral(" R%1").arg(chiusa),
                          QStringLiteral("OK"), QStringLiteral("OK"), d));
        riga("1104", "OK", "004200000000", d);
        riga("3013", "OK", "3013", d);
        diChiusura(d, 43);
        await(analisi.registraChiusura(43, std::nullopt));
    }
    void diChiusura(qint64 documento, qint64 z) {
        eseguiSql(db, QStringLiteral("UPDATE documenti SET rt_numero_z = %1 WHERE id = %2")
                          .arg(z)
                          .arg(documento));
    }
};

}  // namespace

TEST_F(PrimaChiusura, ABodyTheRecoveryVoidedInAClosureGivesThatClosureItsRecord) {
    // An earlier sale's attempt read closure 41 and printed nothing (its
    // closing refused); Z 41 made at the keys. The recovery of the next
    // sale's attempt closed an open body in closure 42 and voided it, its
    // readings journalled under the sale; Z 42 made at the printer's keys;
    // the sale printed in closure 43, which the close ends.
    const qint64 nulla = vendita(QStringLiteral("ERRORE"));
    riga("1104", "OK", "004000060000", nulla);
    riga("3013", "ERRORE", "ERR_IO", nulla);
    const qint64 d = vendita();
    riga("1104", "OK", "004100060000", d);
    riga("3013", "OK", "3013", d);
    riga("7101A004200011812269", "OK", "1", nulla);
    riga("7101A004200011812260", "TIMEOUT", "", nulla);
    riga("7101A004200011812261", "OK", "1", d);
    riga("1104", "OK", "004200060000", d);
    riga("3013", "OK", "3013", d);
    diChiusura(d, 43);
    await(analisi.registraChiusura(43, std::nullopt));
    EXPECT_EQ(zRegistrate(), (QStringList{"Z 42: 0", "Z 43: 1"}));
}

TEST_F(PrimaChiusura, AReceiptNoReadingPlacedStartsTheCountAtTheLastClosureItMayLieIn) {
    // The first receipt closed with no reading before it and none of its
    // own after; the next sale's reading shows closure 43 open (so the
    // receipt lies in 43 at the latest), that sale refused; Z 43 at the
    // keys; a sale printed in closure 44, which the close ends.
    const qint64 primo = vendita();
    riga("1104", "TIMEOUT", "", primo);
    riga("3013", "OK", "3013", primo);
    const qint64 rifiutata = vendita(QStringLiteral("ERRORE"));
    riga("1104", "OK", "004200000000", rifiutata);
    riga("3013", "ERRORE", "ERR_IO", rifiutata);
    const qint64 d = vendita();
    riga("1104", "OK", "004300000000", d);
    riga("3013", "OK", "3013", d);
    diChiusura(d, 44);
    // As the look before the records names it: no reading bounds it from below.
    await(conto.logRt(kChiusuraNonAccertata, QStringLiteral("OK"), QStringLiteral("0 43"), primo));
    await(analisi.registraChiusura(44, std::nullopt));
    EXPECT_EQ(zRegistrate(), (QStringList{"Z 43: 0", "Z 44: 1"}));
    const QList<Chiusura> record = sql([&](Conn& c) { return db.chiusure().select().get(c); });
    ASSERT_FALSE(record.isEmpty());
    EXPECT_TRUE(record.first().rtRisposta.value_or(QString()).contains(
        QStringLiteral("SCONTRINO SENZA NUMERO LETTO, BANCO, 1,50 €, 01/06 13:00, "
                       "FINO ALLA CHIUSURA 43")))
        << record.first().rtRisposta.value_or(QString()).toStdString();
}

namespace {

// A void as the program's rows hold it: the command and reply, under the
// next sale or under none (a start's recovery).
struct AnnulloDelProgramma {
    const char* nome;
    const char* comando;
    const char* risposta;
    bool senzaDocumento;
};

struct PrimaChiusuraAnnullo : PrimaChiusura, testing::WithParamInterface<AnnulloDelProgramma> {};

}  // namespace

TEST_P(PrimaChiusuraAnnullo, CountsFromTheClosureOfTheReceiptItVoids) {
    // Receipt 1 of closure 42 voided by the program (or found voided, or
    // voided at the keys when the program named it) with no reading before
    // the void among its rows, Z 42 at the keys, a sale printed in closure
    // 43, which the close ends: the void names closure 42, which gets its
    // record.
    const AnnulloDelProgramma& caso = GetParam();
    const qint64 d = vendita();
    riga(caso.comando, "OK", caso.risposta,
         caso.senzaDocumento ? std::nullopt : std::optional<qint64>(d));
    riga("1104", "OK", "004200010000", d);
    riga("3013", "OK", "3013", d);
    diChiusura(d, 43);
    await(analisi.registraChiusura(43, std::nullopt));
    EXPECT_EQ(zRegistrate(), (QStringList{"Z 42: 0", "Z 43: 1"}));
}

INSTANTIATE_TEST_SUITE_P(
    LeDueMarche, PrimaChiusuraAnnullo,
    testing::Values(
        AnnulloDelProgramma{"CustomDellaVendita", "7101A004200011712261", "1", false},
        AnnulloDelProgramma{"CustomDelRecupero", "7101A004200011712261", "1", true},
        AnnulloDelProgramma{"CustomGiaFatto", "7101A004200011712269", "2", true},
        AnnulloDelProgramma{"EpsonDelRecupero", "10780110101VOID 0042 0001 17122026", "107851",
                            true},
        AnnulloDelProgramma{"EpsonGiaFatto", "92052899670123451712202600010042", "92054", true},
        AnnulloDelProgramma{"AiTasti", "SCONTRINO ANNULLATO A MANO 00420001", "OK", true}),
    [](const testing::TestParamInfo<AnnulloDelProgramma>& info) {
        return std::string(info.param.nome);
    });

TEST_F(PrimaChiusura, AVoidAtTheKeysNamedByItsClosingsRowCountsFromTheClosureReadAfterIt) {
    // A body closed in closure 42 (the reading right after its closing), its
    // number unread; the cashier voids it at the keys, named by that
    // closing's row; Z 42 at the keys; a sale printed in closure 43, which
    // the close ends.
    const qint64 nulla = vendita(QStringLiteral("ERRORE"));
    const qint64 chiusa = await(
        conto.logRt(QStringLiteral("3013"), QStringLiteral("TIMEOUT"), QString(), nulla));
    riga("1104", "OK", "004100010000", nulla);
    const qint64 d = vendita();
    annullatoAManoPoiChiusura43(chiusa, d);
    EXPECT_EQ(zRegistrate(), (QStringList{"Z 42: 0", "Z 43: 1"}));
}

namespace {

// Where the recovery that closed a body ran: in the next sale's attempt,
// its rows under that sale, or at a start, under none.
struct RecuperoChiuso {
    const char* nome;
    bool allAvvio;
};

struct PrimaChiusuraAnnulloAiTasti : PrimaChiusura, testing::WithParamInterface<RecuperoChiuso> {};

}  // namespace

TEST_P(PrimaChiusuraAnnulloAiTasti, CountsFromTheClosureTheRecoverysBodyWasOpenIn) {
    // A sale's list read closure 42 open, its closing unanswered; a
    // recovery closed that body (receipt 42-42) and read nothing after it;
    // Z 42 at the keys; the cashier voided the receipt at the keys in 43,
    // named by the recovery's closing; a sale printed in closure 43, which
    // the close ends.
    const std::optional<qint64> recupero =
        GetParam().allAvvio ? std::nullopt : std::optional<qint64>(vendita());
    const qint64 nulla = vendita(QStringLiteral("ERRORE"));
    riga("1104", "OK", "004100410000", nulla);
    riga("3101Caffe", "OK", "0", nulla);
    riga("3013", "TIMEOUT", "", nulla);
    riga("1012", "OK", "0005", recupero);
    riga("1003", "OK", qPrintable(QString(56, QLatin1Char('0')) + QStringLiteral("0041")),
         recupero);
    const qint64 chiusa =
        await(conto.logRt(QStringLiteral("3013"), QStringLiteral("TIMEOUT"), QString(), recupero));
    riga("1104", "TIMEOUT", "", recupero);
    const qint64 d = recupero ? *recupero : vendita();
    annullatoAManoPoiChiusura43(chiusa, d);
    EXPECT_EQ(zRegistrate(), (QStringList{"Z 42: 0", "Z 43: 1"}));
}

INSTANTIATE_TEST_SUITE_P(Custom, PrimaChiusuraAnnulloAiTasti,
                         testing::Values(RecuperoChiuso{"NellaVenditaDopo", false},
                                         RecuperoChiuso{"AllAvvio", true}),
                         [](const testing::TestParamInfo<RecuperoChiuso>& info) {
                             return std::string(info.param.nome);
                         });

namespace {

// The receipts count read beside the first closure reading that answered
// after a body's closing, and the records the close then writes.
struct ContoDopo {
    const char* nome;
    // The recovery's closing: answered, or its reply lost (the body then
    // shown closed, or not, by no state read before the reading).
    const char* stato;
    const char* risposta;
    const char* contati;
    QStringList registrate;
    // The first state read after that reading, by the next sale: none when
    // no such row.
    const char* statoDopo = nullptr;
};

struct PrimaChiusuraLettaDopo : PrimaChiusura, testing::WithParamInterface<ContoDopo> {};

}  // namespace

TEST_P(PrimaChiusuraLettaDopo, ANewClosureReadEmptyPutsTheBodyBeforeItsZ) {
    // A sale's attempt read no closure (every reading lost); a recovery
    // closed its body and read nothing after it; Z 42 at the keys; the next
    // reading shows closure 43 open, the receipts count beside it; the
    // cashier voided the receipt at the keys, named by the recovery's
    // closing; a sale printed in closure 43, which the close ends. An empty
    // 43 proves a body that closing closed lies before Z 42, which then gets
    // its record.
    const qint64 nulla = vendita(QStringLiteral("ERRORE"));
    riga("1104", "TIMEOUT", "", nulla);
    riga("3013", "TIMEOUT", "", nulla);
    riga("1012", "OK", "0003", nulla);
    riga("1003", "OK", qPrintable(QString(60, QLatin1Char('0'))), nulla);
    riga("3011", "OK", "3011", nulla);
    const qint64 chiusa = await(conto.logRt(QStringLiteral("3013"),
                                            QString::fromLatin1(GetParam().stato),
                                            QString::fromLatin1(GetParam().risposta), nulla));
    riga("1104", "TIMEOUT", "", nulla);
    const qint64 d = vendita();
    riga("1104", "OK", "004200000000", d);
    riga("1003", "OK", qPrintable(QString(56, QLatin1Char('0')) + GetParam().contati), d);
    if (GetParam().statoDopo) riga("1012", "OK", GetParam().statoDopo, d);
    annullatoAManoPoiChiusura43(chiusa, d);
    EXPECT_EQ(zRegistrate(), GetParam().registrate);
}

INSTANTIATE_TEST_SUITE_P(
    Custom, PrimaChiusuraLettaDopo,
    testing::Values(ContoDopo{"Vuota", "OK", "3013", "0000", {"Z 42: 0", "Z 43: 1"}},
                    ContoDopo{"ConUnoScontrino", "OK", "3013", "0001", {"Z 43: 1"}},
                    // Unanswered, and no state read shows the body closed
                    // by then: that closing may not be the one that
                    // numbered it.
                    ContoDopo{"ChiusuraSenzaRisposta", "TIMEOUT", "", "0000", {"Z 43: 1"}},
                    // The same, the next state read, after the reading,
                    // finding no receipt open: that closing closed it.
                    ContoDopo{"ChiusuraSenzaRispostaPoiNessunoAperto", "TIMEOUT", "", "0000",
                              {"Z 42: 0", "Z 43: 1"}, "0"},
                    // A body past its payments still open: it closed nothing.
                    ContoDopo{"ChiusuraSenzaRispostaPoiCorpoAperto", "TIMEOUT", "", "0000",
                              {"Z 43: 1"}, "5"}),
    [](const testing::TestParamInfo<ContoDopo>& info) { return std::string(info.param.nome); });

TEST_F(PrimaChiusura, AReceiptVoidedTwoClosuresLaterLeavesEveryZBetweenItsRecordEpson) {
    // A card receipt printed in closure 43, Zs 43 and 44 at the printer's
    // keys, the receipt voided in closure 45, which the close ends: Z 43's
    // record holds it as printed there.
    const qint64 r = vendita();
    await(conto.logRt(QStringLiteral("20502700"), QStringLiteral("OK"),
                      QStringLiteral("20502700") + QString(11, QLatin1Char('0')) +
                          QStringLiteral("000000042"),
                      r));
    await(conto.logRt(QStringLiteral("108701"), QStringLiteral("OK"), QStringLiteral("0"), r));
    diChiusura(r, 43);
    await(conto.registraAnnullo(r, false, 45));
    await(analisi.registraChiusura(45, std::nullopt));
    EXPECT_EQ(zRegistrate(), (QStringList{"Z 43: 1", "Z 44: 0", "Z 45: 0"}));
}
