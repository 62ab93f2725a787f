/*
 * Checks the arithmetic and the texts of the payment page as plain functions, with no window or
 * database. Amounts are whole cents in qint64, and an empty optional means "nothing given", which
 * is kept apart from zero throughout. The tests follow an amount along its way: keys become text,
 * text becomes cents, cents become a payment with change, and the sums left decide what the main
 * button says and whether it can be pressed. Most tests are tables of inputs and expected results,
 * so a new case is usually one more row.
 */
#include "screens/conto/calcoli_conto.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tavolex;
namespace c = tavolex::ui::conto;

namespace {

// The typed text after a sequence of keys, from nothing.
QString digita(const QStringList& tasti) {
    // Each key is applied to the text the previous one left, so a refused key shows as unchanged
    // text and the keys after it still count.
    QString testo;
    for (const QString& t : tasti) testo = c::_tasto(testo, t);
    return testo;
}

}  // namespace

TEST(CalcoliConto, KeysKeepDigitsOneCommaEightCharactersAndTwoDecimals) {
    // A leading zero gives way to a digit but stays before a comma, and a comma typed first gets
    // its zero. In the row with 1 to 8, a comma and 1, the 8 is refused as an eighth whole digit,
    // the comma then fits as the eighth character, and the last 1 is refused as a ninth. A key
    // that is neither a single digit, the comma nor the delete key changes nothing.
    const struct {
        QStringList tasti;
        QString atteso;
    } casi[] = {
        {{"0", "5"}, "5"},
        {{","}, "0,"},
        {{"1", ",", "2", "5", "7"}, "1,25"},
        {{"1", ",", ","}, "1,"},
        {{"1", ",", "2", ",", "3"}, "1,23"},
        {{"0", "0"}, "0"},
        {{"0", ",", "0", "5"}, "0,05"},
        // Seven digits and the comma make 8 characters; no digit after that.
        {{"1", "2", "3", "4", "5", "6", "7", ",", "8"}, "1234567,"},
        // Eight whole digits are above what the printer carries: refused.
        {{"9", "9", "9", "9", "9", "9", "9"}, "9999999"},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "1234567"},
        {{"1", "0", "0", "0", "0", "0", "0", "0"}, "1000000"},
        {{"1", "2", "3", "4", "5", "6", "7", "8", ",", "1"}, "1234567,"},
        {{c::kCancella}, ""},
        {{"1", ",", "5", c::kCancella, c::kCancella}, "1"},
        {{"4", "x"}, "4"},
        {{"4", "12"}, "4"},
    };
    for (const auto& caso : casi) {
        EXPECT_EQ(digita(caso.tasti), caso.atteso) << caso.tasti.join(' ').toStdString();
    }
}

TEST(CalcoliConto, TypedAmountReadsStrictlyAndEmptyMeansNothing) {
    // A trailing comma is accepted because the keypad passes through it: "5," is 500. "0," is a
    // typed zero, not an empty amount, and the two lead to different payments. 10000000 euro would
    // be 1,000,000,000 cents, one above the largest accepted amount, so it gives none.
    const struct {
        QString testo;
        std::optional<qint64> cent;
    } casi[] = {
        {"", std::nullopt},
        {"5", 500},
        {"5,", 500},
        {"0,", 0},
        {"1,25", 125},
        {"0,05", 5},
        {"9999999", 999999900},
        {"10000000", std::nullopt},
    };
    for (const auto& caso : casi) {
        EXPECT_EQ(c::_inputCent(caso.testo), caso.cent) << caso.testo.toStdString();
    }
}

TEST(CalcoliConto, CurrentPaymentGivesChangeOnlyForCash) {
    // The expected values are the part paid, the change and the sum handed over. 5000 in cash
    // against 3250 pays 3250 and gives back 1750; by another method the same 5000 is cut to 3250.
    // With nothing typed the whole rest is paid, while a typed 0 pays nothing.
    const struct {
        qint64 rimanente;
        std::optional<qint64> digitato;
        bool contanti;
        c::Corrente atteso;
    } casi[] = {
        {3250, 5000, true, {3250, 1750, 5000}},
        {3250, 5000, false, {3250, 0, 3250}},
        {3250, 2000, true, {2000, 0, 2000}},
        {3250, 2000, false, {2000, 0, 2000}},
        {3250, std::nullopt, true, {3250, 0, 3250}},
        {3250, 3250, true, {3250, 0, 3250}},
        {3250, 0, true, {0, 0, 0}},
        {0, std::nullopt, false, {0, 0, 0}},
    };
    for (const auto& caso : casi) {
        // In a failure message -1 stands for no typed amount, since 0 is a real case.
        EXPECT_EQ(c::_corrente(caso.rimanente, caso.digitato, caso.contanti), caso.atteso)
            << caso.rimanente << " " << caso.digitato.value_or(-1) << " " << caso.contanti;
    }
    const ModalitaPagamento carta{.id = 2, .descrizione = "Carta"};
    EXPECT_EQ(c::_rimanente(3250, {{carta, 2000, 0}, {carta, 250, 0}}), 1000);
    // The rest is allowed to go below zero and is not cut to 0, so payments above the part due
    // stay visible; the main button test has a case that relies on it.
    EXPECT_EQ(c::_rimanente(1000, {{carta, 2000, 0}}), -1000);
}

TEST(CalcoliConto, QuickAmountsAreTheFirstTwoStepsAboveWhatIsLeft) {
    // The rows fit rounding up to whole 5, 10, 50 and 100 euro, keeping the first two different
    // results above the amount. 1234 gives 1500 and 2000. 1000 is already a multiple of 5 and 10
    // euro, so it goes to 5000 and 10000. For 9999 all four steps meet at 10000, so one amount is
    // left, and 10000 itself has none.
    const struct {
        qint64 rimanente;
        QList<qint64> importi;
        QStringList etichette;
    } casi[] = {
        {1234, {1500, 2000}, {"15", "20"}},
        {1000, {5000, 10000}, {"50", "100"}},
        {100, {500, 1000}, {"5", "10"}},
        {12000, {15000, 20000}, {"150", "200"}},
        {1, {500, 1000}, {"5", "10"}},
        {9999, {10000}, {"100"}},
        {10000, {}, {}},
        {123456, {123500, 124000}, {"1.235", "1.240"}},
        {0, {}, {}},
        {-500, {}, {}},
    };
    for (const auto& caso : casi) {
        const QList<qint64> importi = c::_rapidi(caso.rimanente);
        EXPECT_EQ(importi, caso.importi) << caso.rimanente;
        QStringList etichette;
        for (qint64 m : importi) etichette << c::etichettaRapido(m);
        EXPECT_EQ(etichette, caso.etichette) << caso.rimanente;
    }
    // Never above the printers' limit, as the keypad.
    EXPECT_EQ(c::_rapidi(999'998'800), (QList<qint64>{999'999'000}));
    // The next step up would be 1,000,000,000, past the limit, so nothing is offered.
    EXPECT_EQ(c::_rapidi(999'999'999), QList<qint64>{});
    EXPECT_EQ(c::_rapidi(1'000'000'050), QList<qint64>{});
    // The quick label drops the cents and groups thousands with a dot, while testoImporto keeps
    // two decimals and no grouping.
    EXPECT_EQ(c::etichettaRapido(150000), "1.500");
    EXPECT_EQ(c::testoImporto(5000), "50,00");
    EXPECT_EQ(c::testoImporto(150000), "1500,00");
    EXPECT_EQ(c::testoImporto(5), "0,05");
}

TEST(CalcoliConto, EqualSharesRoundEachFromWhatIsLeftSoTheLastTakesTheRest) {
    // 100,00 in three: 33,33, then 33,34 of the 66,67 left, then the 33,33 left.
    qint64 resto = 10000;
    QList<qint64> quote;
    for (int i = 1; i <= 3; ++i) {
        const auto q = c::_quotaCent(resto, c::PosizioneQuota{i, 3}, std::nullopt);
        // Stops before the value is read, because reading an empty optional is undefined.
        ASSERT_TRUE(q);
        quote << *q;
        resto -= *q;
    }
    EXPECT_EQ(quote, (QList<qint64>{3333, 3334, 3333}));
    EXPECT_EQ(resto, 0);

    // A share is what is left divided by the shares still to pay, this one included, with halves
    // rounded up. For share 2 of 3, 9999 / 2 = 4999.5 gives 5000. For 1 of 12, 6 gives 0.5 and so
    // 1, but 1 gives 0. The last share divides by 1 and takes everything.
    const struct {
        qint64 totale;
        c::PosizioneQuota posizione;
        qint64 quota;
    } casi[] = {
        {10000, {1, 2}, 5000}, {10001, {1, 2}, 5001}, {5, {1, 2}, 3}, {1, {1, 12}, 0},
        {6, {1, 12}, 1},       {7, {12, 12}, 7},      {0, {1, 3}, 0}, {9999, {2, 3}, 5000},
    };
    for (const auto& caso : casi) {
        EXPECT_EQ(c::_quotaCent(caso.totale, caso.posizione, std::nullopt), caso.quota)
            << caso.totale << " " << caso.posizione.first << "/" << caso.posizione.second;
    }
    // Without a position the free amount is the share as it stands; without either there is no
    // share at all.
    EXPECT_EQ(c::_quotaCent(10000, std::nullopt, 2500), 2500);
    EXPECT_EQ(c::_quotaCent(10000, std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(c::_etichettaQuota(c::PosizioneQuota{1, 3}), "1/3");
    EXPECT_EQ(c::_etichettaQuota(c::PosizioneQuota{12, 12}), "12/12");
    EXPECT_EQ(c::_etichettaQuota(std::nullopt), std::nullopt);
}

TEST(CalcoliConto, DiscountsInPercentAndEuro) {
    // Results round half up: 10 % of 4555 is 455.5, so 456, and 0,4 % of 100 is 0. A euro discount
    // is not held to the total: 45,555 becomes 4556 against 4555, so the caller has to compare
    // them. Dots group thousands when a comma follows, but a lone dot as in "4.56" marks the
    // decimals. Signs, letters, exponents and empty text give none, unlike "0".
    const struct {
        QString testo;
        bool percento;
        qint64 totale;
        std::optional<qint64> sconto;
    } casi[] = {
        {"10", true, 4555, 456},
        {"10,5", true, 10000, 1050},
        {"100", true, 4555, 4555},
        {"33,33", true, 100, 33},
        {"0,5", true, 100, 1},
        {"0,4", true, 100, 0},
        {"0", true, 4555, 0},
        {"5", true, 0, 0},
        {"4,56", false, 4555, 456},
        {"45,555", false, 4555, 4556},
        {"0", false, 4555, 0},
        {"5,", false, 4555, 500},
        {"-1", true, 4555, std::nullopt},
        {"-1", false, 4555, std::nullopt},
        {"abc", false, 4555, std::nullopt},
        {"", true, 4555, std::nullopt},
        {"1e2", true, 4555, std::nullopt},
        // In euro, the printers' limit; the dot read as it is typed.
        {"9.999.999,99", false, 1'000'000'000, 999'999'999},
        {"10.000.000,00", false, 2'000'000'000, std::nullopt},
        {"4.56", false, 4555, 456},
    };
    for (const auto& caso : casi) {
        EXPECT_EQ(c::_scontoCent(caso.testo, caso.percento, caso.totale), caso.sconto)
            << caso.testo.toStdString() << (caso.percento ? " %" : " €");
    }
    // Far above 100 %: above the total, never wrapped round.
    EXPECT_EQ(c::_scontoCent("9999999,99", true, 4'000'000'000'000),
              std::numeric_limits<qint64>::max());
}

TEST(CalcoliConto, ModeTextsFollowTheirOrderOfPrecedence) {
    // What was already paid changes the label only when there is no split, position or free
    // amount: 1 cent turns "Totale" into "Da pagare", but 1200 paid leaves "Quota" as it is. The
    // plain bill has no heading, hence the empty first text.
    const struct {
        bool split;
        std::optional<c::PosizioneQuota> posizione;
        std::optional<qint64> libero;
        qint64 pagato;
        c::Modo modo;
    } casi[] = {
        {true,
         std::nullopt,
         std::nullopt,
         0,
         {"Split conto: scegli cosa paga questa persona", "Selezione"}},
        {false,
         c::PosizioneQuota{2, 3},
         std::nullopt,
         3333,
         {"Quota conto: uno scontrino per ogni quota", "Quota 2 di 3"}},
        {false, std::nullopt, std::nullopt, 0, {std::nullopt, "Totale"}},
        {false, std::nullopt, std::nullopt, 1, {std::nullopt, "Da pagare"}},
        {false, std::nullopt, 500, 0, {"Quota conto: importo libero", "Quota"}},
        {false, std::nullopt, 500, 1200, {"Quota conto: importo libero", "Quota"}},
    };
    for (const auto& caso : casi) {
        EXPECT_EQ(c::_modo(caso.split, caso.posizione, caso.libero, caso.pagato), caso.modo)
            << caso.modo.etichetta.toStdString();
    }
}

TEST(CalcoliConto, MainButtonStatesTopToBottom) {
    using T = c::TipoAzione;
    // Covers the rest exactly, with no change, which is what moves the button from adding a
    // payment to issuing.
    const c::Corrente esatto{3250, 0, 3250};
    // A payment below the rest adds, showing its own amount; one that covers it issues, showing
    // the part due. Nothing due leads to three outcomes: a split still waits for a selection, a
    // bill with 4555 left cannot issue, and a bill with nothing left can be closed. An invoice
    // also needs a customer, and the busy flag disables the button without changing its text.
    // Fields a row leaves out keep their defaults.
    const struct {
        c::DatiAzione dati;
        c::StatoAzione atteso;
    } casi[] = {
        {{.split = true, .daPagare = 0, .totaleResiduo = 5000},
         {T::scegli, "Scegli le voci da pagare", false}},
        {{.daPagare = 3250, .totaleResiduo = 3250, .rimanente = 3250, .corrente = {2000, 0, 2000}},
         {T::aggiungi, "Aggiungi pagamento · 20,00 €", true}},
        {{.daPagare = 3250, .totaleResiduo = 3250, .rimanente = 3250, .corrente = {0, 0, 0}},
         {T::aggiungi, "Aggiungi pagamento · 0,00 €", false}},
        {{.daPagare = 3250, .totaleResiduo = 3250, .rimanente = 3250, .corrente = esatto},
         {T::emetti, "Emetti scontrino · 32,50 €", true}},
        {{.daPagare = 3250,
          .totaleResiduo = 3250,
          .rimanente = 3250,
          .corrente = esatto,
          .fattura = true},
         {T::emetti, "Emetti fattura · 32,50 €", false}},
        {{.daPagare = 3250,
          .totaleResiduo = 3250,
          .rimanente = 3250,
          .corrente = esatto,
          .fattura = true,
          .cliente = true},
         {T::emetti, "Emetti fattura · 32,50 €", true}},
        {{.daPagare = 3334,
          .totaleResiduo = 6667,
          .rimanente = 3334,
          .corrente = {3334, 0, 3334},
          .posizione = c::PosizioneQuota{2, 3}},
         {T::emetti, "Emetti quota 2/3 · 33,34 €", true}},
        {{.daPagare = 3250,
          .totaleResiduo = 3250,
          .rimanente = 3250,
          .corrente = esatto,
          .occupato = true},
         {T::emetti, "Emetti scontrino · 32,50 €", false}},
        // A discount of the whole part: nothing to issue.
        {{.daPagare = 0, .totaleResiduo = 4555, .rimanente = 0, .corrente = {}},
         {T::emetti, "Emetti scontrino · 0,00 €", false}},
        // Payments above a part that shrank: never issued.
        {{.daPagare = 1000,
          .totaleResiduo = 1000,
          .rimanente = -1000,
          .corrente = {-1000, 0, -1000}},
         {T::emetti, "Emetti scontrino · 10,00 €", false}},
        {{.daPagare = 0, .totaleResiduo = 0},
         {T::chiudi, "Chiudi il conto · niente da pagare", true}},
        {{.daPagare = 0, .totaleResiduo = 0, .occupato = true},
         {T::chiudi, "Chiudi il conto · niente da pagare", false}},
    };
    for (const auto& caso : casi) {
        EXPECT_EQ(c::_statoAzione(caso.dati), caso.atteso) << caso.atteso.testo.toStdString();
    }
}
