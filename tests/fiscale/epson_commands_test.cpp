/*
 * Checks, with no printer or socket, the text sent to an Epson fiscal printer and the values read
 * back from its replies. Sales, discounts, whole receipts, the closing and the void lines are
 * compared character by character, so a field that changes width or order fails here. The parsers
 * are fed replies with a wrong length, header or digit and must answer nothing instead of a guess.
 * The last tests do the same for the invoice's client rows and for voiding, where the printer's
 * serial is put together from two replies.
 */
#include <gtest/gtest.h>

#include "fiscale/annullo_rt.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/fattura_epson.h"

namespace tavolex {
namespace {

using B = EpsonReceiptBuilder;

// The nineteen digits after the name are the quantity in thousandths (7), the unit price in cents
// (9), the department (2) and a final 1. Two pizzas for 1000 divide evenly and go out as 0002000
// at 500; three do not, so the line becomes one unit at 1000 with X3 before the name.
TEST(EpsonComandi, righeDiVenditaPerQuantita) {
    struct Caso {
        qint64 importo;
        QString descrizione;
        int reparto;
        double quantita;
        QString atteso;
    };
    // 1/3 rounds to 333 thousandths and shows as X0.333. Quantities 0 and 0.0004 come to no
    // thousandths at all and go out as one plain unit, while 0.001 still divides and gives a unit
    // price of 1000000 cents. Departments are held between 1 and 99: 0 becomes 01, 150 becomes 99.
    const Caso casi[] = {
        {1000, "Pizza", 2, 2, "108001PIZZA0002000000000500021"},
        {1000, "Pizza", 2, 3, "108001X3 PIZZA0001000000001000021"},
        {750, "Vino", 1, 0.5, "108001VINO0000500000001500011"},
        {1000, "Birra", 1, 1.5, "108001X1.5 BIRRA0001000000001000011"},
        {1000, "Acqua", 1, 1.0 / 3, "108001X0.333 ACQUA0001000000001000011"},
        {1000, "Acqua", 1, 1, "108001ACQUA0001000000001000011"},
        {1000, "Zero", 1, 0, "108001ZERO0001000000001000011"},
        {1000, "Poco", 1, 0.0004, "108001POCO0001000000001000011"},
        {1000, "Mezzo", 1, 0.001, "108001MEZZO0000001001000000011"},
        {1000, "Rep", 0, 1, "108001REP0001000000001000011"},
        {1000, "Rep", 150, 1, "108001REP0001000000001000991"},
        // A quantity too large for the 7-digit field goes out as one unit.
        {20000000, "Tanti", 1, 10000, "108001X10000 TANTI0001000020000000011"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(B::cmdVendita(c.importo, c.descrizione, c.reparto, c.quantita), c.atteso)
            << c.descrizione.toStdString() << " " << c.quantita;
}

TEST(EpsonComandi, descrizioniNormalizzate) {
    EXPECT_EQ(B::_descr(QStringLiteral("  perché  "), 38), "PERCHE");
    EXPECT_EQ(B::_descr(QStringLiteral("àáâä èéêë ìíîï òóôö ùúûü ñ ç"), 38),
              "AAAA EEEE IIII OOOO UUUU N C");
    // Characters with no plain counterpart are dropped; a name left with nothing becomes a dash,
    // so the field is not empty.
    EXPECT_EQ(B::_descr(QStringLiteral("€€→"), 38), "-");
    EXPECT_EQ(B::_descr(QString(), 38), "-");
    EXPECT_EQ(B::_descr(QString(50, QChar('a')), 38), QString(38, QChar('A')));
    EXPECT_EQ(B::_descr(QStringLiteral("Caffè"), 38), "CAFFE");
    // A discount carries no quantity: 9 digits of amount, a 1, the department in 2 digits, a final
    // 1. The department has the same 1 to 99 range as on a sales line.
    EXPECT_EQ(B::cmdSconto(250, 0), "108301SCONTO0000002501011");
    EXPECT_EQ(B::cmdSconto(250, 100), "108301SCONTO0000002501991");
}

TEST(EpsonComandi, scontrinoCompleto) {
    ScontrinoEpson s;
    s.coperti = 2;
    // The charge for all the covers together: 400 for 2 goes out as quantity 0002000 at 200.
    s.copertoCent = 400;
    s.copertoReparto = 0;
    s.righe = {{"Margherita", 1, 800, 1}, {"Acqua", 3, 500, 2}};
    s.sconti = {{1, 100}};
    // The two blank entries in the middle come out as one line holding a single space.
    s.piede = {"Grazie", "", "   ", "omaggio caffè"};
    // The third value picks the digits after the 9-digit amount: 1 gives 0 and 00, 3 gives 2 and
    // 01, 51 gives 5 and 03, each followed by a final 1.
    s.pagamenti = {{"Contanti", 1000, 1}, {"Bancomat", 600, 3}, {"Non riscosso", 0, 51}};
    const QStringList atteso{
        "108801",
        "108501",
        "108001COPERTI0002000000000200011",
        "108001MARGHERITA0001000000000800011",
        "108001X3 ACQUA0001000000000500021",
        "108301SCONTO0000001001011",
        "10780140001GRAZIE",
        "10780140001 ",
        "10780140001OMAGGIO CAFFE",
        "108401CONTANTI0000010000001",
        "108401BANCOMAT0000006002011",
        "108401NON RISCOSSO0000000005031",
        "108701",
    };
    EXPECT_EQ(B::buildScontrino(s), atteso);

    ScontrinoEpson unico;
    unico.righe = {{"Pane", 1, 150, 1}};
    // The description is cut at 20 characters, and this sole payment goes out with amount zero,
    // not 150.
    unico.pagamenti = {{"Una descrizione lunghissima", 150, 1}};
    unico.coperti = 2;  // no cover charge: no covers line
    EXPECT_EQ(B::buildScontrino(unico),
              (QStringList{"108801", "108501", "108001PANE0001000000000150011",
                           "108401UNA DESCRIZIONE LUNG0000000000001", "108701"}));
}

TEST(EpsonComandi, chiusuraEAnnullo) {
    // The closure count is read first, because 300101 changes it.
    EXPECT_EQ(B::buildChiusura(), (QStringList{"20502700", "300101"}));
    const QDateTime data(QDate(2026, 3, 7), QTime(21, 15));
    // Both numbers are padded to 4 digits, the serial is trimmed and the time of day is not used.
    const QString riga = B::cmdApriAnnullo(12, data, 345, QStringLiteral(" 99MEX012345 "));
    EXPECT_EQ(riga, QStringLiteral("10780110101") +
                        QStringLiteral("VOID 0012 0345 07032026 99MEX012345").leftJustified(46));
    EXPECT_EQ(riga.size(), 11 + 46);
    // The order is reversed from the void line: the serial and date come first, then 0345, and 12
    // goes last.
    EXPECT_EQ(AnnulloRt::verificaEpson(12, data, 345, "99MEX012345"),
              "9205299MEX0123450703202603450012");
    // Numbers that do not fit 4 digits are held at the ends of the range: 10000 becomes 9999 and
    // -3 becomes 0000.
    EXPECT_EQ(AnnulloRt::verificaEpson(10000, data, -3, "99MEX012345"),
              "9205299MEX0123450703202600009999");
}

TEST(EpsonComandi, lettureDelleRisposte) {
    // 19 characters, so that nine counter digits bring the trimmed reply to the 28 a reading must
    // have.
    const QString z28 = QStringLiteral("2050") + QString(15, QChar('x'));
    EXPECT_EQ(B::parseZCount(z28 + "000000000"), 0);
    EXPECT_EQ(B::parseZCount(" " + z28 + "000000123 "), 123);
    EXPECT_EQ(B::parseZCount(z28 + "00000012"), std::nullopt);  // 27 characters
    EXPECT_EQ(B::parseZCount(z28 + "0000001x3"), std::nullopt);
    EXPECT_EQ(B::parseZCount("ERR" + z28 + "000000123"), std::nullopt);

    // The number is the 4 digits after 107001, less one when the character after them is 1: 0042
    // then 1 gives 41, 0042 then 0 gives 42. The result stops at zero, as 0000 then 1 shows, and a
    // reply too short to hold that character gives nothing.
    EXPECT_EQ(B::parseDocNumber("107001004210000"), 41);
    EXPECT_EQ(B::parseDocNumber("10700100001"), 0);
    EXPECT_EQ(B::parseDocNumber("10700100420"), 42);
    EXPECT_EQ(B::parseDocNumber("1070010042"), std::nullopt);
    EXPECT_EQ(B::parseDocNumber("10700100x21"), std::nullopt);
    EXPECT_EQ(B::parseDocNumber("20700100421"), std::nullopt);

    // Only the start of the trimmed reply counts, in upper or lower case.
    EXPECT_TRUE(B::isError("  err 12"));
    EXPECT_TRUE(B::isError("ERROR"));
    EXPECT_FALSE(B::isError("1087 ERR"));
    EXPECT_FALSE(B::isError(""));
}

TEST(EpsonComandi, numeroFattura) {
    struct Caso {
        QString risposta;
        std::optional<int> atteso;
    };
    const QString c19(19, QChar('0'));
    // The length decides the width of the number: 23 or 34 characters hold 4 digits, 24 or 35 hold
    // 5. A leading 4225 is dropped only when the length is not yet one of these; otherwise invoice
    // number 4225 itself would be lost.
    const Caso casi[] = {
        {"0012" + c19, 12},                       // 23
        {"00123" + c19, 123},                     // 24
        {"0012" + c19 + QString(11, 'x'), 12},    // 34
        {"00123" + c19 + QString(11, 'x'), 123},  // 35
        {"4225" + QString("0077") + c19, 77},     // 27 → prefix dropped → 23
        {"4225" + QString(19, '9'), 4225},        // already 23: kept
        {"0012", std::nullopt},
        {"x012" + c19, std::nullopt},
        {"", std::nullopt},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(FatturaEpson::numeroDaParametri(c.risposta), c.atteso)
            << c.risposta.toStdString();
}

TEST(EpsonComandi, righeDelCliente) {
    ClienteFattura c;
    c.ragioneSociale = QStringLiteral(" Trattoria Già Più ");
    c.indirizzo = QStringLiteral("Via Roma 1");
    c.cap = QStringLiteral("00100");
    c.citta = QStringLiteral("Roma");
    c.provincia = QStringLiteral("RM");
    c.partitaIva = QStringLiteral(" 01234567890 ");
    c.codiceFiscale = QStringLiteral("RSSMRA80A01H501U");
    c.codiceSdi = QStringLiteral("ABC1234");
    const QStringList righe = FatturaEpson::righeCliente(c);
    // codiceSdi is filled in too, yet the list stops at five rows and ends with the codice
    // fiscale.
    ASSERT_EQ(righe.size(), 5);
    EXPECT_EQ(righe[0],
              "107801601"
              "01" +
                  QStringLiteral("Trattoria Gia Piu").leftJustified(46));
    EXPECT_EQ(righe[2],
              "107801603"
              "01" +
                  QStringLiteral("00100 Roma (RM)").leftJustified(46));
    EXPECT_EQ(righe[3],
              "107801604"
              "01" +
                  QStringLiteral("P.IVA 01234567890").leftJustified(46));
    EXPECT_EQ(righe[4],
              "107801605"
              "01" +
                  QStringLiteral("C.F. RSSMRA80A01H501U").leftJustified(46));

    ClienteFattura d;
    d.ragioneSociale = "";
    d.indirizzo = "  ";
    d.provincia = "MI";
    d.codiceSdi = "0000000";
    // Blank fields use up no row number, so the province alone lands in row 01.
    EXPECT_EQ(FatturaEpson::righeCliente(d), QStringList{"107801601"
                                                         "01" +
                                                         QStringLiteral("(MI)").leftJustified(46)});
    d.codiceSdi = "X";
    EXPECT_EQ(FatturaEpson::righeCliente(d).size(), 2);

    // Unlike _descr, this keeps the case and drops Ä and Ñ. Trimming happens before the dropping,
    // which is why a space is left at the end.
    EXPECT_EQ(FatturaEpson::_testo(QStringLiteral(" Èé àò ÄÑ ")), "Ee ao ");
    EXPECT_EQ(FatturaEpson::_testo(QString(60, 'q')), QString(46, 'q'));
}

TEST(EpsonComandi, letturaDellAnnullo) {
    // The fifth character is the state: 0 and 1 give no reason, 2 to 6 have a text of their own,
    // and 9 gets the general text with the digit in it.
    EXPECT_EQ(AnnulloRt::motivoEpson("92050"), std::nullopt);
    EXPECT_EQ(AnnulloRt::motivoEpson(" 92051xx"), std::nullopt);
    EXPECT_EQ(AnnulloRt::motivoEpson("92052"),
              "la stampante fiscale non trova un documento con questo numero, chiusura e data");
    EXPECT_EQ(AnnulloRt::motivoEpson("92053"), QStringLiteral("il documento ha già un reso"));
    EXPECT_EQ(AnnulloRt::motivoEpson("92054"), QStringLiteral("il documento è già annullato"));
    EXPECT_EQ(AnnulloRt::motivoEpson("92055"), QStringLiteral("il documento indicato è un reso"));
    EXPECT_EQ(AnnulloRt::motivoEpson("92056"),
              QStringLiteral("il documento indicato è già un annullo"));
    EXPECT_EQ(AnnulloRt::motivoEpson("92059"),
              QStringLiteral("la stampante fiscale dice che non si può annullare (stato 9)"));
    EXPECT_EQ(AnnulloRt::motivoEpson("9205"), std::nullopt);
    EXPECT_EQ(AnnulloRt::motivoEpson("ERR 92054"), std::nullopt);

    // The sixth character must be 1 for the void to count as done; a reply without it counts as
    // not done.
    EXPECT_TRUE(AnnulloRt::eseguitoEpson("107851"));
    EXPECT_FALSE(AnnulloRt::eseguitoEpson("107850"));
    EXPECT_FALSE(AnnulloRt::eseguitoEpson("10785"));
    EXPECT_FALSE(AnnulloRt::eseguitoEpson("1078x9"));
    EXPECT_FALSE(AnnulloRt::eseguitoEpson("ERR199"));

    // With the first six characters of both replies removed, the serial is the last two of the
    // ten, the single one from the first reply, the seventh and eighth, then the first six: 89, 9,
    // 67, 012345.
    EXPECT_EQ(AnnulloRt::serialeEpson("1138019", "3217010123456789"), "89967012345");
    EXPECT_EQ(AnnulloRt::serialeEpson("113801X", "321701ABCDEFGHIJ"), "IJXGHABCDEF");
    EXPECT_EQ(AnnulloRt::serialeEpson("113801", "321701ABCDEFGHIJ"), std::nullopt);
    EXPECT_EQ(AnnulloRt::serialeEpson("113801X", "321701ABCDEFGHI"), std::nullopt);
    EXPECT_EQ(AnnulloRt::serialeEpson("ERR801X", "321701ABCDEFGHIJ"), std::nullopt);
}

}  // namespace
}  // namespace tavolex
