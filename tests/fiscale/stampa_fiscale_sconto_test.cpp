// Where a bill's discount lands: the departments the printer takes it off
// and the rates the day close takes it off must tell the same story, on
// both makes, to the cent.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "data/analisi_repo.h"
#include "doubles/custom_double.h"
#include "doubles/epson_double.h"
#include "fiscale/stampa_fiscale_fixture.h"

namespace tavolex::test {
namespace {

// What the printer was told, by department: its sales and its discounts.
struct Reparti {
    // Cents before any discount.
    std::map<int, qint64> vendite;
    // Discounts as positive cents. A department without one has no entry, so a bill with no
    // discount compares equal to an empty map.
    std::map<int, qint64> sconti;
};

// Sale lines are read from the end, because the description before the numbers varies in length: 7
// + 9 + 2 + 1 digits make the 19 counted back. The discount has a fixed text, so it is read from
// the front.
Reparti repartiEpson(const QStringList& comandi) {
    Reparti r;
    for (const QString& c : comandi) {
        if (c.startsWith(QLatin1String("108001"))) {
            // … quantity (7, thousandths), unit price (9), department (2), "1".
            const qint64 quantita = c.mid(c.size() - 19, 7).toLongLong();
            const qint64 prezzo = c.mid(c.size() - 12, 9).toLongLong();
            // Multiplies before dividing, to stay exact in integers: 250 × 2000 / 1000 is 500.
            r.vendite[c.mid(c.size() - 3, 2).toInt()] += prezzo * quantita / 1000;
        } else if (c.startsWith(QLatin1String("108301SCONTO"))) {
            r.sconti[c.mid(22, 2).toInt()] += c.mid(12, 9).toLongLong();
        }
    }
    return r;
}

// Sales and discounts share the 3101 command, and its fifth character tells them apart: 3 is a
// discount. The last nine digits are taken as the line's whole amount, with no quantity to
// multiply.
Reparti repartiCustom(const QStringList& comandi) {
    Reparti r;
    for (const QString& c : comandi) {
        if (!c.startsWith(QLatin1String("3101"))) continue;
        const int reparto = c.mid(5, 2).toInt();
        const qint64 importo = c.right(9).toLongLong();
        (c.at(4) == QChar('3') ? r.sconti : r.vendite)[reparto] += importo;
    }
    return r;
}

// Both printers live through the whole test, so their command lists grow from case to case; puntaA
// chooses which one the service talks to.
struct ScontoFiscale : StampaFiscaleFixture {
    AnalisiRepo analisi{db, clock};
    EpsonDouble epson;
    CustomDouble custom;

    // The close's gross by rate, discounts taken off.
    std::map<qint64, qint64> ivaDellaChiusura() {
        // Records a real close and reads its stored summary back.
        const qint64 id = await(analisi.registraChiusura(std::nullopt, std::nullopt));
        const QString json = sql([&](Conn& c) {
            const Chiusure& ch = db.chiusure();
            return ch.select().where(ch.id.equals(id)).getSingle(c).riepilogoJson;
        });
        // Entries with the same rate are summed, to compare with totals by rate.
        std::map<qint64, qint64> iva;
        for (const QJsonValue v : QJsonDocument::fromJson(json.toUtf8())[u"iva"].toArray())
            iva[v[u"aliquota_bp"].toInteger()] += v[u"lordo_cent"].toInteger();
        return iva;
    }
};

// Each bill is printed, its commands are added up by department and turned into rates, and the
// result must equal the close's. In proportion, 1500 off sales of 800, 1200 and 500 gives 480, 720
// and 300. In the quota, two covers bring department 1 to 1300 against 1200, so 1400 splits into
// 728 and 672.
TEST_F(ScontoFiscale, thePrintersDepartmentsAndTheCloseAgreeOnTheDiscount) {
    struct Voce {
        const char* descrizione;
        qint64 prezzo;
        double quantita;
        qint64 reparto;
        qint64 aliquota;
    };
    struct Caso {
        const char* nome;
        qint64 coperti;
        QList<Voce> voci;
        qint64 sconto;
        // The discount lines, department → cents.
        std::map<int, qint64> sconti;
    };
    // The cover: 2,50 € in department 1 at 10 %.
    const QList<Caso> casi = {
        {"one rate, the cover's department empty",
         0,
         {{"Lugana", 2200, 1, 2, 2200}},
         100,
         {{2, 100}}},
        {"the cover's department holds it", 2, {{"Lugana", 2200, 1, 2, 2200}}, 300, {{1, 300}}},
        {"two rates, the cover's department too small: the largest",
         0,
         {{"Pizza", 800, 1, 1, 1000}, {"Lugana", 2200, 1, 2, 2200}},
         1000,
         {{2, 1000}}},
        {"larger than any one department: in proportion",
         0,
         {{"Pizza", 800, 1, 1, 1000}, {"Lugana", 600, 2, 2, 2200}, {"Pane", 250, 2, 3, 400}},
         1500,
         {{1, 480}, {2, 720}, {3, 300}}},
        // A part of a bottle makes the document a quota: one line per
        // department, the covers inside theirs.
        {"a quota, in proportion",
         2,
         {{"Pizza", 800, 1, 1, 1000}, {"Vino sfuso", 2400, 0.5, 2, 2200}},
         1400,
         {{1, 728}, {2, 672}}},
        {"no discount", 1, {{"Pizza", 800, 1, 1, 1000}}, 0, {}},
    };
    for (const bool suEpson : {true, false}) {
        if (suEpson)
            puntaA(epson.porta());
        else
            puntaA(custom.porta(), QStringLiteral("CUSTOM"));
        for (const Caso& k : casi) {
            SCOPED_TRACE(testing::Message() << (suEpson ? "Epson: " : "Custom: ") << k.nome);
            const qint64 o = ordine(std::nullopt, k.coperti, 250);
            // The commands carry departments only, so the rate of each is remembered here while
            // the bill is built.
            std::map<int, qint64> aliquotaDi;
            qint64 totale = k.coperti * 250 - k.sconto;
            for (const Voce& v : k.voci) {
                riga(o, v.descrizione, v.prezzo, v.quantita, v.reparto, v.aliquota);
                aliquotaDi[int(v.reparto)] = v.aliquota;
                // Half of 2400 adds 1200, rounded to whole cents like the stored total.
                totale += qRound64(v.prezzo * v.quantita);
            }
            const qint64 id = documento({.comandaId = o,
                                         .pagamenti = {{modalita(1), totale, 0}},
                                         .scontoCent = k.sconto,
                                         .tipo = kCommerciale});
            const Documento d = doc(id);
            // The payment above was made for this sum, so a different total would make the later
            // comparisons meaningless.
            ASSERT_EQ(d.totaleCent, totale);
            // Only with covers is their department expected among the sales; with no stored values
            // it is department 1 at rate 0.
            if (k.coperti > 0)
                aliquotaDi[int(d.copertoRepartoRt.value_or(1))] = d.copertoAliquotaBp.value_or(0);

            // Marks where this bill's commands begin, leaving out those of earlier cases.
            const qsizetype prima = suEpson ? epson.comandi().size() : custom.comandi().size();
            ASSERT_EQ(emetti(id).esito, EsitoRt::ok);
            const QStringList comandi = (suEpson ? epson.comandi() : custom.comandi()).mid(prima);
            const Reparti stampati = suEpson ? repartiEpson(comandi) : repartiCustom(comandi);
            EXPECT_EQ(stampati.sconti, k.sconti);

            std::map<qint64, qint64> perAliquota;
            for (const auto& [reparto, cent] : stampati.vendite) {
                // Without this check the lookup below would silently insert an unknown department
                // at rate 0.
                ASSERT_TRUE(aliquotaDi.count(reparto)) << "department " << reparto;
                // The printer never takes off more than a department sold.
                EXPECT_LE(stampati.sconti.count(reparto) ? stampati.sconti.at(reparto) : 0, cent)
                    << "department " << reparto;
                perAliquota[aliquotaDi[reparto]] += cent;
            }
            for (const auto& [reparto, cent] : stampati.sconti) {
                EXPECT_TRUE(stampati.vendite.count(reparto))
                    << "a discount where nothing was sold: department " << reparto;
                perAliquota[aliquotaDi[reparto]] -= cent;
            }
            // This closes the day for every case, so each summary must hold only the bill just
            // printed. The maps must match entry by entry, with no tolerance of a cent.
            EXPECT_EQ(ivaDellaChiusura(), perAliquota);
        }
    }
    // Checked once at the end, over the commands of all the cases.
    EXPECT_TRUE(epson.violazioni().isEmpty()) << epson.violazioni().join('\n').toStdString();
    EXPECT_TRUE(custom.violazioni().isEmpty()) << custom.violazioni().join('\n').toStdString();
}

}  // namespace
}  // namespace tavolex::test
