/*
 * Pins down, character by character, the commands that the receipt, invoice and cancellation
 * builders produce. No connection is involved: each case passes plain values or a filled struct to
 * a static function and compares the text or list it returns. Text normalising is tested first
 * because the names, descriptions and footers in the later expected strings appear in its output
 * form. The negative-total and split-discount tests feed the same receipt to both receipt
 * builders. Amounts are whole cents, written as nine zero-padded digits.
 */
#include <gtest/gtest.h>

#include <limits>

#include "db/errors.h"
#include "fiscale/annullo_rt.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/fattura_rt.h"
#include "fiscale/fiscal_receipt_builder.h"

namespace tavolex {
namespace {

using B = FiscalReceiptBuilder;

TEST(CustomComandi, testoNormalizzatoEDiLarghezzaFissa) {
    // Accents fold to the base letter, while symbols and control characters vanish without leaving
    // a space. In the fifth case the arrow goes but the spaces on either side stay, giving two
    // before OK; the outer blanks are trimmed.
    const std::pair<QString, QString> normalizzati[] = {
        {"perché", "PERCHE"},
        {"würstel", "WURSTEL"},
        {"piña colada", "PINA COLADA"},
        {"àáâä èéêë ìíîï òóôö ùúûü ñ ç", "AAAA EEEE IIII OOOO UUUU N C"},
        {"  Caffè €2,50 → ok  ", "CAFFE 2,50  OK"},
        {"riga\tcon\ncontrollo", "RIGACONCONTROLLO"},
        {"", ""},
    };
    for (const auto& [testo, atteso] : normalizzati)
        EXPECT_EQ(B::_normalizeAscii(testo), atteso) << testo.toStdString();

    // The width applies after normalising: two euro signs leave nothing, so the result is four
    // spaces. Longer text is cut, here after 32 characters.
    EXPECT_EQ(B::_padFixedAscii("tè", 5), "TE   ");
    EXPECT_EQ(B::_padFixedAscii("Tagliata di manzo con rucola e grana", 32),
              "TAGLIATA DI MANZO CON RUCOLA E G");
    EXPECT_EQ(B::_padFixedAscii("€€", 4), "    ");
}

TEST(CustomComandi, righeConQuantitaRepartoELarghezza) {
    struct Caso {
        const char* nome;
        double quantita;
        int reparto;
        QString atteso;
    };
    // Five letters and 27 spaces make the fixed 32-character description.
    const QString testo = QStringLiteral("PIZZA") + QString(27, QChar(' '));
    // Quantities are rounded and held to 1 through 999, with NaN counted as 1. Departments are
    // held to 1 through 9, so 12 gives 09 while 0 and -4 give 01. The 36 after the department
    // equals the 32 text characters plus the four taken by the quantity and its space.
    const Caso casi[] = {
        {"due porzioni", 2, 1, "310110136  2 " + testo + "000001800"},
        {"mezza arrotonda a 1", 0.5, 1, "310110136  1 " + testo + "000001800"},
        {"2.5 arrotonda via dallo zero", 2.5, 1, "310110136  3 " + testo + "000001800"},
        {"zero diventa 1", 0, 1, "310110136  1 " + testo + "000001800"},
        {"negativa diventa 1", -3, 1, "310110136  1 " + testo + "000001800"},
        {"non numero diventa 1", std::numeric_limits<double>::quiet_NaN(), 1,
         "310110136  1 " + testo + "000001800"},
        // Three characters: larger quantities stop at 999, the amount stays whole.
        {"999 entra", 999, 1, "310110136999 " + testo + "000001800"},
        {"1500 fermata a 999", 1500, 1, "310110136999 " + testo + "000001800"},
        {"infinita fermata a 999", std::numeric_limits<double>::infinity(), 1,
         "310110136999 " + testo + "000001800"},
        {"reparto sopra 9", 2, 12, "310110936  2 " + testo + "000001800"},
        {"reparto sotto 1", 2, 0, "310110136  2 " + testo + "000001800"},
        {"reparto negativo", 2, -4, "310110136  2 " + testo + "000001800"},
    };
    for (const Caso& c : casi) {
        // The amount is not multiplied: 1800 stays 000001800 at quantity 2 as at 999, so callers
        // pass the total of the line.
        const QString r = B::_buildRigaReparto(1800, 32, "Pizza", "1", c.reparto, c.quantita);
        EXPECT_EQ(r, c.atteso) << c.nome;
        // The sum is 54 for each case; a fourth quantity digit would shift the description and the
        // amount.
        EXPECT_EQ(r.size(), 4 + 1 + 2 + 2 + 3 + 1 + 32 + 9) << c.nome;
    }

    // The description here is 18 characters wide, so the length reads 22. Below it, department 15
    // is limited to 9 for discounts too.
    EXPECT_EQ(B::cmdCoperti(250, 3, 4), "310110422  3 COPERTI           000000250");
    EXPECT_EQ(B::cmdSconto(99, 15), "310130936  1 SCONTO" + QString(26, QChar(' ')) + "000000099");
}

TEST(CustomComandi, pagamenti) {
    // Payment codes are held to 1 through 99, so 0 becomes 01 and 150 becomes 99. The description
    // is cut or padded to 22 characters.
    const std::tuple<qint64, QString, int, QString> casi[] = {
        {2000, "Contanti", 1, "3007010022CONTANTI              000002000"},
        {1500, "Buono pasto", 3, "3007030022BUONO PASTO           000001500"},
        {700, "Non riscosso", 51, "3007510022NON RISCOSSO          000000700"},
        {100, "x", 0, "3007010022X                     000000100"},
        {100, "x", 150, "3007990022X                     000000100"},
        {100, "Carta di credito aziendale", 3, "3007030022CARTA DI CREDITO AZIEN000000100"},
    };
    for (const auto& [importo, descrizione, codice, atteso] : casi)
        EXPECT_EQ(B::cmdPagamento(importo, descrizione, codice), atteso) << atteso.toStdString();
}

TEST(CustomComandi, scontrinoSenzaCopertiNeScontoEPiediVuoti) {
    ScontrinoFiscale s;
    s.coperti = 2;  // covers without a price give no line
    s.copertoCent = 0;
    s.righe = {{"Caffè", 2, 240, 3}};
    // A zero discount must add neither its own command nor the 3003 that precedes one.
    s.sconti = {{1, 0}};
    s.pagamenti = {{"Contanti", 500, 1}};
    // Blank footer lines disappear; the last is trimmed, then padded to 32.
    s.piede = {"", "   ", "  Tavolo: 4  "};
    EXPECT_EQ(B::buildScontrino(s),
              (QStringList{"310110336  2 CAFFE" + QString(27, QChar(' ')) + "000000240",
                           "3007010022CONTANTI              000000500", "3011",
                           "3012132TAVOLO: 4" + QString(23, QChar(' ')), "3013"}));

    s.righe.clear();
    s.pagamenti.clear();
    s.piede.clear();
    // Even an empty receipt yields the two closing commands.
    EXPECT_EQ(B::buildScontrino(s), (QStringList{"3011", "3013"}));
}

// Both builders share the total check: each case runs through both.
TEST(ComandiRt, totaleNegativoRifiutatoDaEntrambiICostruttori) {
    struct Caso {
        int coperti;
        qint64 copertoCent;
        qint64 riga;
        qint64 sconto;
        qint64 scontoAZero;  // the discount that brings the total to exactly 0
        QString euro;
    };
    // In the second case one cover at 200 plus a 100 line makes 300; a discount of 1301 leaves
    // -1001 cents, shown as -10.01. A discount of 300 leaves exactly zero.
    const Caso casi[] = {
        {0, 0, 150, 151, 150, "-0.01"},
        {1, 200, 100, 1301, 300, "-10.01"},
        // A cover charge without covers is no part of the total.
        {0, 500, 100, 101, 100, "-0.01"},
    };
    using Costruttore = QStringList (*)(const ScontrinoFiscale&);
    for (const Costruttore costruisci :
         {&FiscalReceiptBuilder::buildScontrino, &EpsonReceiptBuilder::buildScontrino}) {
        for (const Caso& c : casi) {
            SCOPED_TRACE(testing::Message() << "sconto " << c.sconto);
            ScontrinoFiscale s;
            s.coperti = c.coperti;
            s.copertoCent = c.copertoCent;
            s.righe = {{"Pane", 1, c.riga, 1}};
            s.sconti = {{1, c.sconto}};
            // Caught by hand instead of with EXPECT_THROW because the message and its formatted
            // amount are checked too.
            try {
                costruisci(s);
                ADD_FAILURE() << "accettato";
            } catch (const Rifiuto& r) {
                EXPECT_EQ(r.messaggio(), QStringLiteral("Totale scontrino negativo (€ ") + c.euro +
                                             QStringLiteral("): impossibile emettere la "
                                                            "ricevuta fiscale."));
            }
            s.sconti = {{1, c.scontoAZero}};
            // Zero is the boundary: the builders refuse only totals below it.
            EXPECT_NO_THROW(costruisci(s));
        }
    }
}

// A discount on two departments: one discount command per department on
// each make, in the order given, a zero line left out; the total counts them all.
TEST(ComandiRt, unoScontoPerRepartoSuEntrambiICostruttori) {
    ScontrinoFiscale s;
    s.righe = {{"Pane", 1, 300, 1}, {"Vino", 1, 200, 2}};
    s.pagamenti = {{"Contanti", 100, 1}};
    // Lines of 500 less 250 and 150 leave 100, the amount paid. Department 3 has a zero discount
    // and must leave no trace.
    s.sconti = {{1, 250}, {3, 0}, {2, 150}};
    const QStringList custom = FiscalReceiptBuilder::buildScontrino(s);
    // The two item lines come first, then each discount with its own 3003 before it.
    EXPECT_EQ(custom.mid(2, 4),
              (QStringList{"3003", B::cmdSconto(250, 1), "3003", B::cmdSconto(150, 2)}));
    EXPECT_EQ(custom.at(6), "3007010022CONTANTI              000000100");
    const QStringList epson = EpsonReceiptBuilder::buildScontrino(s);
    EXPECT_EQ(epson.mid(4, 2),
              (QStringList{"108301SCONTO0000002501011", "108301SCONTO0000001501021"}));
    EXPECT_TRUE(epson.at(6).startsWith("108401")) << epson.at(6).toStdString();

    // The discounts add up to 501 against lines of 500. Neither exceeds 500 alone, so the check
    // has to sum them.
    s.sconti = {{1, 300}, {2, 201}};
    for (const auto costruisci :
         {&FiscalReceiptBuilder::buildScontrino, &EpsonReceiptBuilder::buildScontrino})
        EXPECT_THROW(costruisci(s), Rifiuto);
}

TEST(CustomComandi, campiDelClienteDellaFattura) {
    ClienteFattura c;
    c.ragioneSociale = QStringLiteral("Trattoria Già Bella di Nicolò e figli S.r.l. unip.");
    c.indirizzo = QStringLiteral("Via Roma 1");
    c.citta = QStringLiteral("Forlì");
    c.provincia = QStringLiteral("fc");
    c.cap = QStringLiteral("47121");
    c.codiceFiscale = QStringLiteral("  ");
    c.partitaIva = QStringLiteral("01234567890");
    c.codiceSdi = QStringLiteral("abc1234");
    c.pec = QStringLiteral("");
    // Each entry is 7100, a two-digit field number, a two-digit length and the text. The name is
    // cut at 30 characters, which keeps the blank after NICOLO. Fields 06 and 09 are missing
    // because their values are blank, and 03 holds IT although the test never sets the country.
    EXPECT_EQ(FatturaRt::datiCliente(c),
              (QStringList{"71000030TRATTORIA GIA BELLA DI NICOLO ", "71000110VIA ROMA 1",
                           "71000205FORLI", "71000302IT", "71000402FC",
                           "71000505"
                           "47121",
                           "71000711"
                           "01234567890",
                           "71000807ABC1234"}));

    ClienteFattura minimo;
    minimo.ragioneSociale = QStringLiteral("   ");
    // Cleared explicitly, since an untouched country would add field 03 as above.
    minimo.nazione = QString();
    minimo.pec = QStringLiteral("Fatture@PEC.it");
    EXPECT_EQ(FatturaRt::datiCliente(minimo), QStringList{"71000914FATTURE@PEC.IT"});

    EXPECT_EQ(FatturaRt::_campo("03", "Italia", 2), "71000302IT");
    // The trailing blank is removed before the length is taken, hence 16 and not 17.
    EXPECT_EQ(FatturaRt::_campo("06", "rssmra80a01h501u ", 16),
              "710006"
              "16RSSMRA80A01H501U");
}

TEST(CustomComandi, numeroDellaFatturaDallaRisposta) {
    // The number is the run of digits that ends the trimmed reply. "0000" is a valid 0, distinct
    // from no number; "12 X" does not end in digits, and a value too large for int gives none.
    const std::pair<QString, std::optional<int>> casi[] = {
        {"71043R 0012 ", 12}, {"71043R0007\r\n", 7},    {"0000", 0},
        {"abc 42", 42},       {"71043R", std::nullopt}, {"12 X", std::nullopt},
        {"", std::nullopt},   {"   ", std::nullopt},    {"n 99999999999999999999", std::nullopt},
    };
    for (const auto& [risposta, atteso] : casi)
        EXPECT_EQ(FatturaRt::numeroDaRisposta(risposta), atteso) << risposta.toStdString();
}

TEST(CustomComandi, passiDellAnnullo) {
    const QDateTime data(QDate(2025, 1, 1), QTime(21, 30));
    // After 7101A come the number 0012, then 0007, the day, month and two-digit year 010125, and
    // the final 9. The time of day does not appear.
    EXPECT_EQ(AnnulloRt::custom(12, data, 7, 9), "7101A001200070101259");
    // Out-of-range values are limited to four digits: 12345 becomes 9999 and -3 becomes 0000. The
    // date 251231 shows the order day, month, year.
    EXPECT_EQ(AnnulloRt::custom(12345, QDateTime(QDate(2031, 12, 25), QTime(0, 5)), -3, 1),
              "7101A999900002512311");
    EXPECT_EQ(AnnulloRt::_q(45), "0045");
    EXPECT_EQ(AnnulloRt::_d(5), "05");
    EXPECT_EQ(AnnulloRt::_d(2000 % 100), "00");
}

}  // namespace
}  // namespace tavolex
