/*
 * Checks the bytes of printed sheets without sending them to a printer, from single characters up
 * to whole sheets. The lowest tests compare the normalised text and its code page bytes, the next
 * ones the lines that Foglio lays out, and the last ones complete sheets built by the underscore
 * functions of StampaCucina. Some sheets are compared byte for byte. The others pass through
 * EscposDouble::decodifica, which gives one entry for each text line and one bracketed entry for
 * each printer command. Dates are passed in, so the expected output is fixed.
 */
#include <gtest/gtest.h>

#include "data/zelto_repo.h"
#include "doubles/escpos_double.h"
#include "stampa/foglio.h"
#include "stampa/stampa_cucina.h"

namespace tavolex {
namespace {

// Control bytes are kept in hex apart from the text, because an escape such as \x1b inside a
// literal would swallow following letters that are also hex digits.
QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

// Each case gives the text, its normalised form and its bytes, so a failure shows which of the two
// steps went wrong. One character may become several: "€" turns into "EUR" and "È" into "E'", so
// widths have to be measured after normalising.
TEST(Codifica, NormalisesByCodePointAndWritesCodePage437) {
    struct Caso {
        QString testo;
        QString normale;
        QByteArray byte;
    };
    const QList<Caso> casi = {
        {u"àèéìòù"_qs, u"àèéìòù"_qs, hex("858a828d9597")},
        {u"È À"_qs, u"E' A'"_qs, "E' A'"},
        {u"Perché € 5…"_qs, u"Perché EUR 5..."_qs, QByteArray("Perch\x82 EUR 5...")},
        {u"°·ß²Ñ¿"_qs, u"°·ß²Ñ¿"_qs, hex("f8fae1fda5a8")},
        // "¬" is held back from the table on purpose.
        {u"¬"_qs, u"?"_qs, "?"},
        {u"‘a’ “b” – —"_qs, u"'a' \"b\" - -"_qs, "'a' \"b\" - -"},
        {u"a\u00a0b"_qs, u"a b"_qs, "a b"},
        // One emoji (a surrogate pair) is one "?", as is a Greek letter.
        {u"no 🍕 α"_qs, u"no ? ?"_qs, "no ? ?"},
        // A lone surrogate is one code unit.
        {QString(QChar(0xD83C)) + u"x"_qs, u"?x"_qs, "?x"},
        // A combining accent is its own code point.
        {u"e\u0301"_qs, u"e?"_qs, "e?"},
        {u"ËÏÃõ"_qs, u"EIAo"_qs, "EIAo"},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(normalizza(c.testo), c.normale) << c.testo.toStdString();
        EXPECT_EQ(codifica(c.testo), c.byte) << c.testo.toStdString();
    }
}

// Counts the characters from 0x80 to 0xFF that keep a byte of their own in the upper half of the
// code page.
TEST(Codifica, HoldsExactlyTheFiftyOneLatinCharacters) {
    int tenuti = 0;
    for (char16_t u = 0x80; u <= 0xFF; ++u) {
        const QByteArray b = codifica(QString(QChar(u)));
        // The size test drops replacements of two characters, such as "E'" for "È". The test for
        // 128 drops single ASCII replacements, such as "E" for "Ë" or "?" for "¬".
        if (b.size() == 1 && static_cast<unsigned char>(b.at(0)) >= 128) ++tenuti;
    }
    EXPECT_EQ(tenuti, 51);
}

// Closes the sheet and decodes it. Entry 0 is the reset command, so the first thing a test wrote
// is at index 1, and the last two entries are the feed and the cut.
QStringList righe(Foglio& f) {
    return test::EscposDouble::decodifica(f.fine());
}

// With 42 columns and a right text of 10, the left one has 42 - 10 - 1 = 31. Thus 31 letters stay
// whole, while 32 are cut to 28 plus "...", which again makes 31.
TEST(Foglio, RigaCutsTheLeftTextWhereTheRightOneBegins) {
    Foglio f(42);
    const QString destra(10, u'9');
    f.riga(QString(31, u'a'), destra);
    f.riga(QString(32, u'b'), destra);
    // "€" counts three columns once normalised.
    f.riga(u"Caffè"_qs, u"€ 1"_qs);
    // Too narrow for the cut: the line is still written.
    f.riga(u"lungo"_qs, u"12345"_qs, 7);
    // The total is printed at double width, so 42 columns hold only 21 characters: 6 for "TOTALE",
    // 7 spaces and 8 for the amount.
    f.totale(u"TOTALE"_qs, u"9,50 EUR"_qs);
    const QStringList r = righe(f);
    EXPECT_EQ(r.at(1), QString(31, u'a') + u' ' + destra);
    EXPECT_EQ(r.at(2), QString(28, u'b') + u"... "_qs + destra);
    EXPECT_EQ(r.at(3).size(), 42);
    EXPECT_TRUE(r.at(3).endsWith(u" EUR 1"));
    // Width 7 less 5 for the amount and 1 for the space leaves one column. The dots are written
    // all the same and the line grows to 9 characters: the amount is never shortened to fit.
    EXPECT_EQ(r.at(4), u"... 12345"_qs);
    EXPECT_EQ(r.mid(5, 5), (QStringList{u"[ESC E 1]"_qs, u"[GS ! 17]"_qs,
                                        u"TOTALE"_qs + QString(7, u' ') + u"9,50 EUR"_qs,
                                        u"[GS ! 0]"_qs, u"[ESC E 0]"_qs}));
    EXPECT_EQ(r.at(7).size(), 21);
}

// The third case mixes the kinds of missing data: a street of blanks gives no line, a missing city
// leaves "37100 (VR)", and an extra text that is present but empty still gives an empty line.
TEST(Foglio, HeaderPrintsOnlyWhatTheCompanyRowHolds) {
    struct Caso {
        Azienda azienda;
        QStringList attese;
    };
    const QStringList nome = {u"[ESC E 1]"_qs, u"[GS ! 1]"_qs, u"Da Mario"_qs, u"[GS ! 0]"_qs,
                              u"[ESC E 0]"_qs};
    const QList<Caso> casi = {
        {Azienda{.ragioneSociale = u"Da Mario"_qs}, nome},
        {Azienda{.ragioneSociale = u"Da Mario"_qs, .partitaIva = u"01234567890"_qs},
         nome + QStringList{u"P.IVA 01234567890"_qs}},
        {Azienda{.ragioneSociale = u"Da Mario"_qs,
                 .indirizzo = u"   "_qs,
                 .cap = u"37100"_qs,
                 .provincia = u"VR"_qs,
                 .intestazioneExtra = u""_qs},
         nome + QStringList{u"37100 (VR)"_qs, QString()}},
    };
    for (const Caso& c : casi) {
        Foglio f(42);
        f.intestazione(c.azienda);
        QStringList r = righe(f);
        // Starting at 1 skips the reset, and taking three entries fewer than the whole also leaves
        // out the closing feed and cut.
        EXPECT_EQ(r.mid(1, r.size() - 3), c.attese) << c.azienda.toString().toStdString();
    }
    // With no company row, the sheet holds just the reset, the feed and the cut.
    Foglio vuoto(42);
    vuoto.intestazione(std::nullopt);
    EXPECT_EQ(vuoto.fine(), hex("1b401b64041d564200"));
}

TEST(Foglio, DateReadsDayMonthYearHoursMinutes) {
    EXPECT_EQ(Foglio::data(QDateTime(QDate(2025, 3, 7), QTime(21, 5))), u"07/03/2025 21:05"_qs);
}

// The time given has 30 seconds, which the sheet drops. The accented letters are checked as raw
// bytes, since they are what shows on paper whether the code page is right.
TEST(Fogli, TestPrintIsByteExact) {
    const QByteArray atteso = hex("1b401b6101") + "TAVOLEX Zelto\nProva stampante Cucina\n20:05\n" +
                              "Accenti: " + hex("85208a2082208d20952097") + "\n" +
                              hex("1b64041d564200");
    EXPECT_EQ(StampaCucina::_prova(u"Cucina"_qs, QDateTime(QDate(2025, 3, 7), QTime(20, 5, 30))),
              atteso);
}

// The dish costs 2 x 12,00 and its priced child 2 x 1,00, so the parent line shows 26,00 and the
// child only its name. The child without a price has no line at all. The gift reads "omaggio" and
// adds nothing, and the covers add 2 x 2,50, hence 26,00 + 5,00 = 31,00.
TEST(Fogli, PreBillWithCompanyHeaderIsByteExact) {
    ComandaVista v;
    v.comanda = Comanda{.id = 7, .coperti = 2, .costoCopertoCent = 250, .stato = u"APERTA"_qs};
    v.tavolo = Tavolo{.id = 5, .descrizione = u"5"_qs};
    v.righe = {
        RigaVista{.riga = RigaComanda{.id = 1,
                                      .descrizione = u"Bigoli all'anatra"_qs,
                                      .quantita = 2,
                                      .prezzoCent = 1200},
                  .figli = {RigaComanda{.id = 2,
                                        .rigaPadreId = 1,
                                        .descrizione = u"+ grana"_qs,
                                        .quantita = 2,
                                        .prezzoCent = 100},
                            RigaComanda{.id = 3,
                                        .rigaPadreId = 1,
                                        .descrizione = u"senza sale"_qs,
                                        .quantita = 2}}},
        RigaVista{.riga = RigaComanda{.id = 4,
                                      .descrizione = u"Caffè"_qs,
                                      .quantita = 1,
                                      .prezzoCent = 150,
                                      .omaggio = 1},
                  .figli = {}},
    };
    const Azienda az{.ragioneSociale = u"Trattoria Già"_qs,
                     .partitaIva = u"01234567890"_qs,
                     .indirizzo = u"Via Roma 1"_qs,
                     .cap = u"37100"_qs,
                     .citta = u"Verona"_qs,
                     .provincia = u"VR"_qs};
    const QByteArray byte =
        StampaCucina::_preconto(v, az, 32, QDateTime(QDate(2025, 3, 7), QTime(21, 5)));
    const QByteArray linea = QByteArray(32, '-') + "\n";
    const QByteArray atteso =
        hex("1b40") + hex("1b6101") + hex("1b45011d2101") + "Trattoria Gi" + hex("85") + "\n" +
        hex("1d21001b4500") + "Via Roma 1\n37100 Verona (VR)\nP.IVA 01234567890\n" + "\n" +
        hex("1b45011d2111") + "PRECONTO\n" + hex("1d21001b4500") + "Tavolo 5 " + hex("fa") +
        " 2 coperti\n" + "07/03/2025 21:05\n" + hex("1b6100") + linea +
        "  2 Bigoli all'anatra      26,00\n" + "      + grana\n" + "  1 Caff" + hex("8a") +
        "                omaggio\n" + "  2 Coperto                 5,00\n" + linea +
        hex("1b45011d2111") + "TOTALE 31,00 EUR\n" + hex("1d21001b4500") + linea + hex("1b6101") +
        "Documento non fiscale\n" + hex("1b6100") + hex("1b64041d564200");
    EXPECT_EQ(byte, atteso) << byte.toHex().toStdString();
}

}  // namespace
}  // namespace tavolex

namespace tavolex {
namespace {

// Keeps the text lines, empty ones included, and drops the commands. A printed line that itself
// began with a bracket would be lost too.
QStringList testi(const QByteArray& byte) {
    QStringList out;
    for (const QString& r : test::EscposDouble::decodifica(byte))
        if (!r.startsWith(u'[')) out << r;
    return out;
}

// Builds the expected line of w columns with the right text at its end. Double-width totals pass
// 21, half of 42. A left text that is too long is not cut here, so it makes the comparison fail.
QString riga(const QString& sx, const QString& dx, int w = 42) {
    return sx.leftJustified(w - 1 - dx.size()) + u' ' + dx;
}

// The order has no table, so the sheet says "Banco", and with zero covers no cover line appears
// although a cover price is set. Once 4,00 of the 10,00 is paid, the single total gives way to
// three lines that end with the 6,00 left.
TEST(Fogli, PreBillEndsWithTheTotalOrWithWhatIsLeftToPay) {
    const QDateTime ora(QDate(2025, 3, 7), QTime(21, 5));
    ComandaVista banco;
    banco.comanda = Comanda{.id = 1, .coperti = 0, .costoCopertoCent = 250};
    banco.righe = {RigaVista{
        .riga = RigaComanda{.descrizione = u"Spritz"_qs, .quantita = 2, .prezzoCent = 500},
        .figli = {}}};
    const QString linea(42, u'-');
    const QStringList intero = testi(StampaCucina::_preconto(banco, std::nullopt, 42, ora));
    EXPECT_EQ(intero.mid(0, 3), (QStringList{QString(), u"PRECONTO"_qs, u"Banco"_qs}));
    EXPECT_EQ(intero.mid(5, 4), (QStringList{riga(u"  2 Spritz"_qs, u"10,00"_qs), linea,
                                             riga(u"TOTALE"_qs, u"10,00 EUR"_qs, 21), linea}));

    ComandaVista pagata = banco;
    pagata.pagatoCent = 400;
    const QStringList parte = testi(StampaCucina::_preconto(pagata, std::nullopt, 42, ora));
    EXPECT_EQ(parte.mid(7, 3),
              (QStringList{riga(u"Totale"_qs, u"10,00"_qs), riga(u"Già pagato"_qs, u"-4,00"_qs),
                           riga(u"DA PAGARE"_qs, u"6,00 EUR"_qs, 21)}));
}

// Unlike the pre-bill, the kitchen ticket states the covers even when they are zero. The quantity
// 1.5 is written with a decimal comma, and with no waiter's name the time stands alone.
TEST(Fogli, CounterKitchenTicketPrintsZeroCovers) {
    ComandaVista banco;
    banco.comanda = Comanda{.id = 1};
    const TicketCucina ticket{
        .stampante = Stampante{.descrizione = u"Bar"_qs, .caratteri = 32, .attivo = 1},
        .righe = {
            RigaVista{.riga = RigaComanda{.descrizione = u"Spritz"_qs, .quantita = 1.5, .giro = 1},
                      .figli = {}}}};
    const QStringList r = testi(StampaCucina::_ticket(banco, ticket, 32, std::nullopt,
                                                      QDateTime(QDate(2025, 3, 7), QTime(9, 3))));
    EXPECT_EQ(r, (QStringList{u"Banco"_qs, u"Bar · 0 coperti"_qs, u"09:03"_qs, QString(32, u'-'),
                              u"1a USCITA"_qs, u"1,5 Spritz"_qs, QString()}));
}

// The row "Menu" is not listed: one line for the share takes its place. It shows 25,00, which is
// the total of 20,00 with the discount of 5,00 added back, so the column still sums to the total.
TEST(Fogli, ShareCopyShowsOneLineBeforeTheDiscount) {
    DocumentoVista d;
    d.documento = Documento{.tipo = u"SCONTRINO"_qs,
                            .emessoIl = u"2025-03-07T21:05:00"_qs,
                            .totaleCent = 2000,
                            .scontoCent = 500,
                            .quota = u"1/2"_qs};
    d.righe = {RigaDocumento{
        .descrizione = u"Menu"_qs, .quantita = 0.5, .prezzoCent = 5000, .importoCent = 2500}};
    const QStringList r = testi(StampaCucina::_copia(d, std::nullopt, 42));
    const QString linea(42, u'-');
    const qsizetype i = r.indexOf(linea);
    // The header's length is not fixed here, so the rows are found from the first ruler. A missing
    // ruler gives -1 and must stop the test before the list is cut from there.
    ASSERT_GT(i, 0);
    EXPECT_EQ(r.mid(i, 5), (QStringList{linea, riga(u"Quota 1/2 conto"_qs, u"25,00"_qs),
                                        riga(u"Sconto"_qs, u"-5,00"_qs), linea,
                                        riga(u"TOTALE"_qs, u"20,00 EUR"_qs, 21)}));
}

}  // namespace
}  // namespace tavolex
