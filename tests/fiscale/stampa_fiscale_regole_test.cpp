// The fiscal service's pure rules: the printer address, the lines of a
// document, its footer and customer, and the readings of maintenance replies.
#include <gtest/gtest.h>

#include "fiscale/stampa_fiscale.h"

namespace tavolex {
namespace {

// Tests the StampaFiscale functions that turn plain values into plain values, calling them
// directly with no printer and no database. Three small builders (azienda, riga, vista) set a few
// fields and leave the rest at their defaults; linee then reduces a printed document to pairs that
// one assertion can compare. The expected texts and codes are written out in full, so changing a
// word or a digit of the output breaks a test here. The tests share no state and need no order.
Azienda azienda(std::optional<QString> ip, std::optional<qint64> porta,
                const QString& modello = QStringLiteral("EPSON")) {
    Azienda a;
    a.rtIp = std::move(ip);
    a.rtPorta = porta;
    a.rtModello = modello;
    return a;
}

// A missing or blank IP gives no address at all, while a bad port only falls back: null, 0, -1 and
// 70000 become 9100, but the limits 1 and 65535 are kept. The IP is trimmed. The flag is true only
// for the exact text EPSON, so "epson" and an empty model give false.
TEST(StampaFiscaleRegole, thePrinterAddressOfTheCompanyRow) {
    struct Caso {
        std::optional<Azienda> azienda;
        std::optional<IndirizzoRt> atteso;
    };
    const Caso casi[] = {
        {std::nullopt, std::nullopt},
        {azienda(std::nullopt, 9100), std::nullopt},
        {azienda(QStringLiteral("   "), 9100), std::nullopt},
        {azienda(QStringLiteral(" 127.0.0.1 "), std::nullopt),
         IndirizzoRt{true, "127.0.0.1", 9100}},
        {azienda(QStringLiteral("127.0.0.1"), 9101), IndirizzoRt{true, "127.0.0.1", 9101}},
        {azienda(QStringLiteral("127.0.0.1"), 0), IndirizzoRt{true, "127.0.0.1", 9100}},
        {azienda(QStringLiteral("127.0.0.1"), 70000), IndirizzoRt{true, "127.0.0.1", 9100}},
        {azienda(QStringLiteral("127.0.0.1"), -1), IndirizzoRt{true, "127.0.0.1", 9100}},
        {azienda(QStringLiteral("127.0.0.1"), 1, "CUSTOM"), IndirizzoRt{false, "127.0.0.1", 1}},
        {azienda(QStringLiteral("127.0.0.1"), 65535, ""), IndirizzoRt{false, "127.0.0.1", 65535}},
        {azienda(QStringLiteral("127.0.0.1"), 9100, "epson"),
         IndirizzoRt{false, "127.0.0.1", 9100}},
    };
    for (const Caso& c : casi) EXPECT_EQ(StampaFiscale::indirizzoDa(c.azienda), c.atteso);
}

// The amount is the whole line's, in cents, not the unit price: two pizzas at 8,00 € are passed as
// 1600. By default a line sits in department 1 at 1000 basis points, which is 10 %.
RigaDocumento riga(const QString& descrizione, double quantita, qint64 importo, qint64 reparto = 1,
                   qint64 aliquota = 1000) {
    RigaDocumento r;
    r.descrizione = descrizione;
    r.quantita = quantita;
    r.importoCent = importo;
    r.repartoRt = reparto;
    r.aliquotaBp = aliquota;
    return r;
}

// The number 12 and year 2026 are fixed because the footer tests expect "DOC. N. 12/2026". A quota
// given here changes how the lines are printed and what the footer lists.
DocumentoVista vista(QList<RigaDocumento> righe, std::optional<QString> quota = std::nullopt) {
    DocumentoVista v;
    v.documento.numero = 12;
    v.documento.anno = 2026;
    v.documento.quota = std::move(quota);
    v.righe = std::move(righe);
    return v;
}

// Keeps the order of the lines, so comparing the result also checks their sequence.
std::vector<std::pair<QString, qint64>> linee(const FiscaleDocumento& f) {
    std::vector<std::pair<QString, qint64>> l;
    for (const FiscalRiga& r : f.righe) l.emplace_back(r.descrizione, r.reparto);
    return l;
}

// A gift is a line with amount 0: the Caffè disappears and three lines become two. The covers
// travel in fields of their own, and 750 is the total for all 3, not the price of one.
TEST(StampaFiscaleRegole, itemLinesSkipGiftsAndKeepTheCovers) {
    DocumentoVista v = vista({riga("Pizza", 2, 1600), riga("Caffè", 1, 0), riga("Acqua", 1, 250)});
    v.documento.coperti = 3;
    v.documento.totaleCopertoCent = 750;
    const FiscaleDocumento f = StampaFiscale::_perRt(v);
    EXPECT_EQ(f.coperti, 3);
    EXPECT_EQ(f.copertoCent, 750);
    ASSERT_EQ(f.righe.size(), 2u);
    EXPECT_EQ(f.righe[0].quantita, 2);
    EXPECT_EQ(f.righe[0].importo, 1600);
    EXPECT_EQ(f.righe[1].descrizione, "Acqua");
}

TEST(StampaFiscaleRegole, aQuotaIsOneLinePerDepartmentWithTheCoverInItsOwn) {
    using L = std::vector<std::pair<QString, qint64>>;
    // One department: no rate in the text.
    EXPECT_EQ(linee(StampaFiscale::_perRt(vista({riga("a", 1, 500), riga("b", 1, 300)}, "2/3"))),
              (L{{"QUOTA 2/3 CONTO", 1}}));
    // Departments in ascending order; 550 basis points read 5.50.
    DocumentoVista v = vista({riga("vino", 1, 900, 3, 2200), riga("pane", 0.5, 100, 1, 550)});
    // No item is sold in department 2, so the cover has to produce a line there by itself. The
    // view has no quota text, but half a "pane" is enough to print it by department, under the
    // SALDO wording.
    v.documento.totaleCopertoCent = 400;
    v.documento.copertoRepartoRt = 2;
    v.documento.copertoAliquotaBp = 1000;
    v.documento.coperti = 2;
    const FiscaleDocumento f = StampaFiscale::_perRt(v);
    EXPECT_EQ(
        linee(f),
        (L{{"SALDO CONTO IVA 5.50%", 1}, {"SALDO CONTO IVA 10%", 2}, {"SALDO CONTO IVA 22%", 3}}));
    EXPECT_EQ(f.righe[1].importo, 400);
    // The half portion is already in the amount, so the department line counts as one piece.
    EXPECT_EQ(f.righe[0].quantita, 1);
    // The cover's 400 cents are now inside a line; leaving them in the cover fields too would
    // charge them twice.
    EXPECT_EQ(f.coperti, 0);
    EXPECT_EQ(f.copertoCent, 0);
    // The cover in a department of its own, at its rate, or department 1 at 0 when unknown.
    DocumentoVista senza = vista({riga("x", 1, 100, 2, 2200)}, kLibera);
    senza.documento.totaleCopertoCent = 200;
    EXPECT_EQ(linee(StampaFiscale::_perRt(senza)),
              (L{{"QUOTA CONTO IVA 0%", 1}, {"QUOTA CONTO IVA 22%", 2}}));
}

TEST(StampaFiscaleRegole, theFooterListsGiftsTheTableAndTheNumber) {
    QList<RigaDocumento> otto;
    for (int i = 1; i <= 8; ++i) otto << riga(QStringLiteral("dolce %1").arg(i), 1, 0);
    DocumentoVista v = vista(otto);
    v.tavoloNome = QStringLiteral("5");
    QStringList piede = StampaFiscale::_piede(v);
    // Eight gifts all fit: 8 lines, then the table and the number, make 10.
    EXPECT_EQ(piede.size(), 10);
    EXPECT_EQ(piede[0], "OMAGGIO 1 dolce 1");
    EXPECT_EQ(piede[8], "TAVOLO: 5");
    EXPECT_EQ(piede[9], "DOC. N. 12/2026");

    // The gifts never take more than eight lines. With nine of them, seven are listed and the
    // eighth line counts the other 2. The "reso" has quantity 0 and is not counted, or the line
    // would say 3.
    v.righe << riga("caffè", 1.5, 0) << riga("reso", 0, 0);
    piede = StampaFiscale::_piede(v);
    EXPECT_EQ(piede.mid(6), (QStringList{"OMAGGIO 1 dolce 7", "E ALTRI 2 OMAGGI", "TAVOLO: 5",
                                         "DOC. N. 12/2026"}));

    // A quota prints no gift, a counter sale no table.
    EXPECT_EQ(StampaFiscale::_piede(vista(otto, "1/2")), QStringList{"DOC. N. 12/2026"});
}

// ELETTRONICO and TICKET share code 3. Results are compared by position, so the payments must also
// keep their order.
TEST(StampaFiscaleRegole, paymentCodesByFiscalClass) {
    DocumentoVista v;
    const std::pair<QString, int> classi[] = {
        {"CONTANTI", 1}, {"ELETTRONICO", 3}, {"TICKET", 3}, {"NON_RISCOSSO", 51}};
    for (const auto& [classe, codice] : classi) {
        PagamentoDocumento p;
        p.importoCent = 1000;
        ModalitaPagamento m;
        m.descrizione = classe;
        m.tipoRt = classe;
        v.pagamenti.append({p, m});
    }
    const std::vector<FiscalPagamento> pagamenti = StampaFiscale::_pagamenti(v);
    // Stops the test on a wrong size, since the loop below indexes four elements.
    ASSERT_EQ(pagamenti.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(pagamenti[i].tipo, classi[i].second);
}

TEST(StampaFiscaleRegole, theCustomerSnapshotFillsTheInvoiceBlock) {
    const ClienteFattura vuoto = StampaFiscale::_cliente(std::nullopt);
    EXPECT_EQ(vuoto.ragioneSociale, "");
    EXPECT_EQ(vuoto.nazione, "IT");
    EXPECT_EQ(vuoto.pec, std::nullopt);
    // A JSON null acts like a missing key: the name becomes empty and the country IT. Only pec
    // stays optional, with nullopt when absent.
    const ClienteFattura c = StampaFiscale::_cliente(QStringLiteral(
        "{\"ragione_sociale\":null,\"partita_iva\":\"0123\",\"nazione\":null,\"pec\":\"a@b\"}"));
    EXPECT_EQ(c.ragioneSociale, "");
    EXPECT_EQ(c.partitaIva, "0123");
    EXPECT_EQ(c.nazione, "IT");
    EXPECT_EQ(c.pec, "a@b");
    // Broken JSON, an array and a bare number are refused, and so is a valid object whose cap is a
    // number instead of a string.
    for (const char* rotto : {"{", "[]", "3", "{\"cap\":20100}"})
        EXPECT_THROW(StampaFiscale::_cliente(QString::fromLatin1(rotto)), std::runtime_error)
            << rotto;
}

TEST(StampaFiscaleRegole, journalOutcomeOfADocumentCommand) {
    EXPECT_EQ(StampaFiscale::esitoDocumento("ERR_TIMEOUT"), "TIMEOUT");
    EXPECT_EQ(StampaFiscale::esitoDocumento("ERR_IO"), "ERRORE");
    // A refusal is one whatever the case of its letters, as the client reads it.
    EXPECT_EQ(StampaFiscale::esitoDocumento("err 12"), "ERRORE");
    EXPECT_EQ(StampaFiscale::esitoDocumento(""), "OK");
    EXPECT_EQ(testo(EsitoRt::nonRaggiungibile), "EsitoRt.nonRaggiungibile");
    // Pins the numeric values, so reordering the enumerators fails here.
    EXPECT_EQ(int(EsitoRt::ok), 0);
    EXPECT_EQ(int(EsitoRt::incerto), 3);
}

TEST(StampaFiscaleRegole, dailyTotalsFromThe1004Reply) {
    // Four digits of count, then nine of cents: 0012 and 000045000 read as 12 and 45000.
    const QString base = "0012000045000";
    EXPECT_EQ(StampaFiscale::totaliDa1004(base), (TotaliRt{12, 45000}));
    // A second block of the same shape is added to the first: 12 + 3 and 45000 + 1500.
    EXPECT_EQ(StampaFiscale::totaliDa1004(base + "0003000001500"), (TotaliRt{15, 46500}));
    // An unreadable count in the second block adds 0 while its amount still counts; in the first
    // block it voids the whole reading, as the cases below show.
    EXPECT_EQ(StampaFiscale::totaliDa1004(base + "xxxx000001500"), (TotaliRt{12, 46500}));
    EXPECT_EQ(StampaFiscale::totaliDa1004("  " + base + "  "), (TotaliRt{12, 45000}));
    for (const QString& r :
         {QString("001200004500"), QString("ERR0000045000"), QString("00x2000045000"), QString()})
        EXPECT_EQ(StampaFiscale::totaliDa1004(r), std::nullopt) << r.toStdString();
}

// The digits are day, month, year, hour and minute, two each. The leading 1001 may be there or
// not, separators are ignored, and nine digits are too few.
TEST(StampaFiscaleRegole, printerDateAndTimeFromThe1001Reply) {
    const QDateTime marzo(QDate(2025, 3, 1), QTime(14, 30), Qt::LocalTime);
    EXPECT_EQ(StampaFiscale::da1001("10010103251430"), marzo);
    EXPECT_EQ(StampaFiscale::da1001("0103251430"), marzo);
    EXPECT_EQ(StampaFiscale::da1001(" 01/03/25 14:30 "), marzo);
    EXPECT_EQ(StampaFiscale::da1001("010325143"), std::nullopt);
    EXPECT_EQ(StampaFiscale::da1001("3202251430"), std::nullopt);  // no 32nd of February
}

// The number is found after ERR in either case, past a space, leading zeros or text in front: "ERR
// 054" is read as 54.
TEST(StampaFiscaleRegole, dateAndTimeRefusalsByErrorNumber) {
    EXPECT_EQ(StampaFiscale::erroreDataOra("ERR 054"),
              "La stampante fiscale cambia data e ora solo con la giornata chiusa: ci sono "
              "scontrini dopo l'ultima chiusura. Fai la chiusura giornaliera e poi reimposta "
              "l'ora. (ERR54)");
    EXPECT_EQ(StampaFiscale::erroreDataOra("err22"),
              "Data non accettata: non può essere prima dell'ultima chiusura o dell'ultimo "
              "scontrino. (ERR22)");
    EXPECT_TRUE(StampaFiscale::erroreDataOra("xERR21").endsWith("(ERR21)"));
    EXPECT_TRUE(StampaFiscale::erroreDataOra("ERR57").endsWith("(ERR57)"));
    EXPECT_EQ(StampaFiscale::erroreDataOra("ERR_TIMEOUT"),
              "La stampante fiscale ha rifiutato il comando (ERR_TIMEOUT).");
    // So long a number ends in the general refusal, which quotes the reply whole, as for a reply
    // with no number.
    EXPECT_EQ(StampaFiscale::erroreDataOra("ERR 99999999999999"),
              "La stampante fiscale ha rifiutato il comando (ERR 99999999999999).");
}

// The two digits before the text are its length after trimming, replacing and cutting. The second
// note has 17 characters as typed and 15 as sent, so a length taken earlier would not match the
// text.
TEST(StampaFiscaleRegole, theOutOfServiceNoteIsNormalisedBeforeItsLengthIsTaken) {
    EXPECT_EQ(StampaFiscale::comandoFuoriServizio(1, "00600", "  Memoria piena  "),
              "6402100600"
              "13Memoria piena");
    // Accents become plain letters in their own case; the euro sign goes.
    EXPECT_EQ(StampaFiscale::comandoFuoriServizio(3, "00601", "Perché è guasta €"),
              "6402300601"
              "15Perche e guasta");
    // Sixty letters are cut to 50, and the length says 50.
    const QString lunga = QString(60, QChar(u'à'));
    EXPECT_EQ(StampaFiscale::comandoFuoriServizio(2, "00601", lunga),
              "6402200601"
              "50" +
                  QString(50, QChar('a')));
}

}  // namespace
}  // namespace tavolex
