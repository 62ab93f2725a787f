/*
 * Checks the calculations behind the documents screen against literal expected values: a day's
 * totals and their wording, what a document's type and fiscal state allow, day and time texts, the
 * parsing of a receipt number, and the choice and wording of what stands in for a document that
 * has disappeared. Most cases sit in a local table that a loop runs through, so a new rule is
 * usually one more row. Small builders make documents with just the fields a case needs and leave
 * the rest at their defaults. No window or database is involved. Amounts are whole cents.
 */
#include <gtest/gtest.h>

#include "data/codici.h"
#include "screens/documenti/calcoli_documenti.h"

namespace tavolex::test {
namespace {

using namespace ui::documenti;

// Callers pass returns and voids as positive cents too: the sign of an amount follows from the
// type, not from the stored total.
DocumentoElenco voce(const QString& tipo, const QString& stato, qint64 totale) {
    DocumentoElenco e;
    e.documento.tipo = tipo;
    e.documento.statoFiscale = stato;
    e.documento.totaleCent = totale;
    return e;
}

TEST(CalcoliDocumenti, theSummaryCountsPrintedTakingsAndSubtractsReturns) {
    // A printed receipt of 10,00, a printed return of 2,50, a void and the
    // receipt it voided: 2 documents and 7,50.
    const QList<DocumentoElenco> giorno = {
        voce(kCommerciale, kStampato, 1000), voce(kReso, kStampato, 250),
        voce(kAnnullo, kStampato, 1200), voce(kCommerciale, kAnnullato, 1200)};
    // The void is itself kStampato, so a check on the state alone would count 3 documents. Only
    // the type keeps it out, and kAnnullato keeps out the receipt it voided: 1000 - 250 = 750.
    const Riepilogo r = riepilogo(giorno);
    EXPECT_EQ(r, (Riepilogo{2, 750, 0}));
    EXPECT_EQ(r.testo(), QStringLiteral("2 documenti emessi · 7,50 €"));
    EXPECT_TRUE(r.parteRossa().isEmpty());

    struct Caso {
        QList<DocumentoElenco> voci;
        QString testo;
    };
    // Failed and still-to-print documents both count as not issued, and their amounts stay out of
    // the total: 800 printed beside 500 failed gives 8,00. Each of the two counts picks its own
    // singular or plural.
    const Caso casi[] = {
        {{}, "0 documenti emessi · 0,00 €"},
        {{voce(kFattura, kStampato, 1500)}, "1 documento emesso · 15,00 €"},
        {{voce(kCommerciale, kStampato, 800), voce(kCommerciale, kErrore, 500)},
         "1 documento emesso · 8,00 € · 1 non emesso"},
        {{voce(kCommerciale, kErrore, 500), voce(kFattura, kDaStampare, 700)},
         "0 documenti emessi · 0,00 € · 2 non emessi"},
        // Returns alone make a negative day.
        {{voce(kReso, kStampato, 300)}, "1 documento emesso · -3,00 €"},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(riepilogo(c.voci).testo(), c.testo);
    }
    // The part about failures carries its own leading separator, so the whole text can end right
    // after the amount when nothing failed.
    EXPECT_EQ(riepilogo({voce(kCommerciale, kErrore, 5)}).parteRossa(),
              QStringLiteral(" · 1 non emesso"));
}

TEST(CalcoliDocumenti, statesOfADocument) {
    struct Caso {
        QString tipo, stato;
        bool emesso, daRiemettere, incasso;
    };
    // Being issued and being takings differ only for the void: it is on paper but brings in no
    // money. A voided receipt is false in all three columns, so it is not offered for re-issue
    // either.
    const Caso casi[] = {
        {kCommerciale, kStampato, true, false, true},
        {kAnnullo, kStampato, true, false, false},
        {kCommerciale, kAnnullato, false, false, false},
        {kFattura, kErrore, false, true, false},
        {kReso, kDaStampare, false, true, false},
    };
    for (const Caso& c : casi) {
        Documento d;
        d.tipo = c.tipo;
        d.statoFiscale = c.stato;
        EXPECT_EQ(_emesso(d), c.emesso) << c.tipo.toStdString() << c.stato.toStdString();
        EXPECT_EQ(_daRiemettere(d), c.daRiemettere);
        EXPECT_EQ(_incasso(d), c.incasso);
    }
}

TEST(CalcoliDocumenti, dayKeysTimesAndLabels) {
    EXPECT_EQ(_chiave(QDate(2026, 3, 4)), QStringLiteral("2026-03-04"));
    // A year below 1000 is not padded to four digits.
    EXPECT_EQ(_chiave(QDate(999, 12, 31)), QStringLiteral("999-12-31"));
    EXPECT_EQ(_ora(QStringLiteral("2026-03-14T20:31:05")), QStringLiteral("20:31"));
    // One character short of HH:mm gives an empty text, not a cut time.
    EXPECT_EQ(_ora(QStringLiteral("2026-03-14T20:3")), QString());

    EXPECT_EQ(etichettaGiorno(QDate(2026, 3, 14), QDate(2026, 3, 14)),
              QStringLiteral("Oggi, sabato 14/03/2026"));
    // Across both daylight-saving changes one step is one calendar day.
    struct Caso {
        QDate da;
        QStringList attese;
    };
    const Caso casi[] = {
        {QDate(2026, 3, 28),
         {"sabato 28/03/2026", "domenica 29/03/2026", "lunedì 30/03/2026"}},
        {QDate(2026, 10, 24),
         {"sabato 24/10/2026", "domenica 25/10/2026", "lunedì 26/10/2026"}},
    };
    for (const Caso& c : casi) {
        QDate g = c.da;
        for (const QString& atteso : c.attese) {
            // "Today" is set far away in 2027 so that none of these days takes the "Oggi, "
            // prefix.
            EXPECT_EQ(etichettaGiorno(g, QDate(2027, 1, 1)), atteso);
            g = g.addDays(1);
        }
        // The loop above leaves g one day past the last label. From 28/03 it ends on 31/03, and
        // this step puts it on 30/03, where the backward walk starts.
        g = g.addDays(-1);
        for (auto it = c.attese.crbegin(); it != c.attese.crend(); ++it) {
            EXPECT_EQ(etichettaGiorno(g, QDate(2027, 1, 1)), *it);
            g = g.addDays(-1);
        }
    }
    const QStringList settimana = {"lunedì", "martedì", "mercoledì", "giovedì",
                                   "venerdì", "sabato",  "domenica"};
    // Days are numbered from 1 for Monday, as QDate::dayOfWeek() does, while the list starts at 0.
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(giornoSettimana(i), settimana[i - 1]);
}

TEST(CalcoliDocumenti, voidNumbersAreDigitsOnly) {
    struct Caso {
        const char* testo;
        qint64 numero;
    };
    // Blanks around the number and leading zeros are accepted. An inner blank, a sign, an exponent
    // or a decimal point makes the whole text 0, which here means "no number". The largest qint64
    // still passes.
    const Caso casi[] = {
        {"12", 12},   {" 7 ", 7},  {"0042", 42}, {"", 0},     {"  ", 0},   {"12a", 0},
        {"-3", 0},    {"+3", 0},   {"1e3", 0},   {"1 2", 0},  {"3.0", 0},
        // Past the integer's range: 0, never a wrapped number.
        {"99999999999999999999", 0},
        {"9223372036854775807", 9223372036854775807LL},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(numeroDa(QString::fromUtf8(c.testo)), c.numero) << c.testo;
    }
    // Digits of other scripts are not taken.
    EXPECT_EQ(numeroDa(QStringLiteral("٣")), 0);
}

TEST(CalcoliDocumenti, theReceiptDateComesFromThePrinterFirst) {
    Documento d;
    d.emessoIl = QStringLiteral("2026-03-14T20:30:00");
    // With no printer time the issue time decides. The two times used here fall on either side of
    // midnight, so taking the wrong one shows up as another day.
    EXPECT_EQ(dataScontrino(d), QDate(2026, 3, 14));
    d.rtDataOra = QStringLiteral("2026-03-15T00:10:00");
    EXPECT_EQ(dataScontrino(d), QDate(2026, 3, 15));
}

// An empty quota means a document that is not a share; numero is the printed number that the
// messages quote.
Documento del(qint64 id, const QString& tipo, const QString& stato,
              std::optional<QString> quota = std::nullopt,
              std::optional<qint64> numero = std::nullopt) {
    Documento d;
    d.id = id;
    d.tipo = tipo;
    d.statoFiscale = stato;
    d.quota = std::move(quota);
    d.rtNumeroDoc = numero;
    return d;
}

// What stands for a sale once its document is gone: the same share first,
// the newest; voided receipts and voids never; nothing when nothing stands.
TEST(CalcoliDocumenti, theHeirOfADocumentGone) {
    const Documento sparito = del(5, kFattura, kErrore);
    const Documento tenuta = del(3, kFattura, kStampato, std::nullopt, 20);
    const Documento quota = del(4, kCommerciale, kStampato, QStringLiteral("1/2"), 7);
    const Documento rifatto = del(6, kCommerciale, kDaStampare);
    const Documento annullato = del(7, kCommerciale, kAnnullato);
    struct Caso {
        const char* nome;
        QList<Documento> delConto;
        std::optional<qint64> erede;
    };
    // The document gone is id 5, without a share. Id 3 has no share either, so it wins over the
    // newer id 4, which is a "1/2" share. Between 3 and 6 the share is equal and the higher id
    // wins, although 6 is still to be printed.
    const Caso casi[] = {
        {"nothing left", {}, std::nullopt},
        {"the kept one recorded", {tenuta}, 3},
        {"the same share over a newer other share", {tenuta, quota}, 3},
        {"the newest of the same share", {tenuta, rifatto}, 6},
        {"another share when none of its own", {quota}, 4},
        {"a voided receipt never", {annullato}, std::nullopt},
        {"itself never", {sparito}, std::nullopt},
    };
    for (const Caso& c : casi) {
        const std::optional<Documento> e = erede(sparito, c.delConto);
        EXPECT_EQ(e ? std::optional<qint64>(e->id) : std::nullopt, c.erede) << c.nome;
    }
}

TEST(CalcoliDocumenti, whatHappenedToADocumentGone) {
    const Documento nuova = del(5, kFattura, kErrore);
    Documento tenuta = del(3, kFattura, kErrore);
    tenuta.rtErrore = kFatturaSostituita;
    // Same id as tenuta, in a later state. The list passed last holds the sale's documents as
    // known before, and comparing the two tells an invoice recorded just now from one that was
    // already printed.
    const Documento stampata = del(3, kFattura, kStampato, std::nullopt, 20);
    const Documento scontrino = del(8, kCommerciale, kStampato);
    const Documento nonEmesso = del(9, kCommerciale, kErrore);
    // Recorded now: it was kept, or unknown before.
    EXPECT_EQ(testoSparito(nuova, stampata, {tenuta, nuova}),
              QStringLiteral("La fattura n. 20 è stata registrata come stampata."));
    EXPECT_EQ(testoSparito(nonEmesso, scontrino, {}),
              QStringLiteral("Lo scontrino è stato registrato come stampato."));
    // Printed long before: the shown one was dropped.
    EXPECT_EQ(testoSparito(nuova, stampata, {stampata, nuova}),
              QStringLiteral("La fattura non emessa è stata scartata."));
    // With no heir the message can only speak of the document that was shown.
    EXPECT_EQ(testoSparito(nonEmesso, std::nullopt, {}),
              QStringLiteral("Lo scontrino non emesso è stato scartato."));
    // Both invoices are in kErrore; the words "in verifica" come from the kFatturaSostituita text
    // in rtErrore.
    EXPECT_EQ(testoSparito(tenuta, nuova, {tenuta, nuova}),
              QStringLiteral("La fattura in verifica non è uscita: è stata scartata."));
}

}  // namespace
}  // namespace tavolex::test
