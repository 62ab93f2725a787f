/*
 * Runs StampaCucina against the test database and loopback printers, and checks both what reaches
 * each printer and what is then recorded on the order's rows. A test adds rows, loads a fresh view
 * of the order, sends it, and reads back the sheets and the row marks. Printers are stopped or
 * switched off along the way to tell failed tickets from those that need no sending. The last
 * tests leave the database out and check the delivery of raw bytes over TCP.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>

#include "data/righe_fixture.h"
#include "doubles/custom_double.h"
#include "doubles/escpos_double.h"
#include "doubles/loopback.h"
#include "stampa/stampa_cucina.h"
#include "support/query_plans.h"

namespace tavolex {
namespace {

using test::await;
using test::EscposDouble;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// First data: category 1 prints on printer 1 "Cucina", category 6 on printer 2 "Bar".
constexpr qint64 kAntipasto = 1;
// This product belongs to category 6, whose printer one of the tests takes away and gives back.
constexpr qint64 kAcqua = 22;
// The longest wait for a sheet to arrive; a test goes on as soon as it is there.
constexpr auto kLimite = std::chrono::seconds(5);

// Shared ground of the database tests: one open order and a listening double for each of the two
// printers. The doubles are members, so they exist, and their ports are known, before SetUp writes
// those ports into the database. The service gets the fixture's clock, which is why the sheets can
// be compared with a fixed 20:00.
struct Stampa : test::RigheFixture {
    EscposDouble cucina;
    EscposDouble bar;
    StampaCucina stampa{repo, clock, std::chrono::milliseconds(1000)};
    qint64 ordine = 0;

    void SetUp() override {
        // Before anything can print: the first data point the printers at the LAN.
        // Every printer goes to loopback, the two the tests use to their doubles.
        sql("UPDATE stampanti SET ip = '127.0.0.1'");
        sql("UPDATE stampanti SET porta = ? WHERE id = 1", {cucina.porta()});
        sql("UPDATE stampanti SET porta = ? WHERE id = 2", {bar.porta()});
        // A fatal failure in SetUp keeps the test body from running, so nothing is printed if a
        // printer still points elsewhere.
        ASSERT_EQ(await(t.db->run([](Conn& c) {
                      return c.select("SELECT COUNT(*) AS n FROM stampanti WHERE ip <> '127.0.0.1'")
                          .first()
                          .value("n")
                          .toLongLong();
                  })),
                  0);
        // Sheets of this order read "Tavolo 5" and "3 coperti".
        ordine = await(repo.apriComanda(3, 5));
    }

    // Adds a row to the open order and returns its id, by which the tests later look up its
    // description and marks.
    qint64 aggiungi(qint64 prodottoId, qint64 giro = 1, const QList<OpzioneScelta>& scelte = {}) {
        return await(repo.aggiungiProdotto({.comandaId = ordine,
                                            .prodotto = prodotto(prodottoId),
                                            .giro = giro,
                                            .opzioni = scelte}));
    }

    // Loads the order anew at each call. The service works on the view it is handed, so this has
    // to be called after the rows are added.
    ComandaVista vista() { return await(repo.caricaComanda(ordine)); }
    // A row counts as sent once it has a print time, whether it was printed or had no active
    // printer to go to.
    bool inviata(qint64 rigaId) { return riga(rigaId).stampataIl.has_value(); }
    QString desc(qint64 rigaId) { return riga(rigaId).descrizione; }

    // Returns the decoded sheet number n, counted from 0, after waiting for n + 1 sheets to
    // arrive. If they don't come, the expectation fails and an empty list is returned, so the test
    // goes on without reading past the end.
    static QStringList foglio(const EscposDouble& d, std::size_t n) {
        EXPECT_TRUE(d.attendiFogli(n + 1, kLimite));
        const auto fogli = d.fogli();
        return n < fogli.size() ? EscposDouble::decodifica(fogli.at(n)) : QStringList();
    }

    // Reads the printer as it is now, with the port written by SetUp. The copy can be changed by a
    // test without touching the database.
    Stampante stampante(qint64 id) {
        return await(t.db->run([this, id](Conn& c) {
            const Stampanti& s = t.db->stampanti();
            return s.select().where(s.id.equals(id)).getSingle(c);
        }));
    }
};

// Commands around large text. The size byte 17 is 0x11, double width and double height, and
// kNormale undoes the two settings in reverse order.
const QStringList kGrande = {u"[ESC M 1]"_qs, u"[GS ! 17]"_qs};
const QStringList kNormale = {u"[GS ! 0]"_qs, u"[ESC M 0]"_qs};
const QStringList kFine = {u"[ESC d 4]"_qs, u"[GS V 66 0]"_qs};

// Course 2 is added before course 1, so the expected ticket proves that rows are ordered by course
// and not by when they were added. The free item has no printer: it appears on no sheet, yet it is
// marked as sent with the rest.
TEST_F(Stampa, TicketsSplitPerPrinterWithCoursesChildrenNotesAndCovers) {
    const QList<OpzioneScelta> salsa = opzioni("Salsa", {150});
    const qint64 secondo = aggiungi(kAntipasto, 2);
    await(repo.impostaNota(secondo, "senza glutine"));
    const qint64 primo = aggiungi(kAntipasto, 1, salsa);
    const qint64 acqua = aggiungi(kAcqua);
    const qint64 libera = await(repo.aggiungiVoceLibera(ordine, "Fuori menu", 900, 1));

    // The recording spans the send alone. It stops before the checks below run queries of their
    // own.
    test::PianiRegistrati piani;
    // The answer lists the printers that could not be reached, so an empty list means that every
    // ticket went out.
    EXPECT_THAT(await(stampa.invia(vista(), QString("Anna"))), IsEmpty());
    piani.ferma();
    EXPECT_THAT(piani.letture(), IsEmpty());

    const QString linea(42, u'-');
    QStringList atteso = {u"[ESC @]"_qs, u"[ESC a 1]"_qs};
    atteso << kGrande << u"Tavolo 5"_qs << kNormale << u"Cucina · 3 coperti"_qs
           << u"20:00 · Anna"_qs << u"[ESC a 0]"_qs << linea << u"1a USCITA"_qs << kGrande
           << u"1 "_qs + desc(primo) << kNormale << u"   > Salsa 1"_qs << u"[ESC J 40]"_qs
           << QString() << u"2a USCITA"_qs << kGrande << u"1 "_qs + desc(secondo) << kNormale
           << u"   ! senza glutine"_qs << u"[ESC J 40]"_qs << QString() << kFine;
    EXPECT_EQ(foglio(cucina, 0), atteso);
    const QStringList alBar = foglio(bar, 0);
    EXPECT_TRUE(alBar.contains(u"Bar · 3 coperti"_qs)) << alBar.join('|').toStdString();
    EXPECT_TRUE(alBar.contains(u"1 "_qs + desc(acqua)));
    for (qint64 id : {primo, secondo, acqua, libera}) EXPECT_TRUE(inviata(id)) << id;
    // One sheet for each printer and none for the free item.
    EXPECT_EQ(cucina.fogli().size() + bar.fogli().size(), 2u);
}

// Follows three kinds of row through two sends: one whose printer fails, one that gets printed,
// and one added while its category had no printer. Only the first stays unsent, and it is marked
// later, once its printer is switched off.
TEST_F(Stampa, OnlyTheRowsOfTicketsThatWentOutOrHaveNoActivePrinterAreMarked) {
    sql("UPDATE categorie SET stampante_id = NULL WHERE id = 6");
    const qint64 acquaSenza = aggiungi(kAcqua);
    const qint64 antipasto = aggiungi(kAntipasto);
    sql("UPDATE categorie SET stampante_id = 2 WHERE id = 6");
    const qint64 acqua = aggiungi(kAcqua);
    // The kitchen printer stops listening: its rows stay for the next try.
    cucina.ferma();
    EXPECT_EQ(await(stampa.invia(vista(), std::nullopt)), QStringList{u"Cucina"_qs});
    EXPECT_FALSE(inviata(antipasto));
    EXPECT_TRUE(inviata(acqua));
    EXPECT_TRUE(inviata(acquaSenza));

    // An inactive printer is never contacted; its rows count as sent.
    sql("UPDATE stampanti SET attivo = 0 WHERE id = 1");
    EXPECT_THAT(await(stampa.invia(vista(), std::nullopt)), IsEmpty());
    EXPECT_TRUE(inviata(antipasto));
    // Still one sheet: the drink marked by the first send is not printed again by the second.
    EXPECT_EQ(bar.fogli().size(), 1u);
}

// A program stopped between a ticket going out and its rows being marked
// leaves them unsent: the next send prints them again. A repeated ticket is
// the lesser harm than a dish the kitchen never sees.
TEST_F(Stampa, RowsPrintedButNotMarkedGoOutAgainAtTheNextSend) {
    const qint64 antipasto = aggiungi(kAntipasto);
    EXPECT_THAT(await(stampa.invia(vista(), std::nullopt)), IsEmpty());
    ASSERT_TRUE(inviata(antipasto));
    // Puts the row back as a stop before the marking would have left it.
    sql("UPDATE comanda_righe SET stampata_il = NULL WHERE id = ?", {antipasto});

    EXPECT_THAT(await(stampa.invia(vista(), std::nullopt)), IsEmpty());
    EXPECT_TRUE(foglio(cucina, 1).contains(u"1 "_qs + desc(antipasto)));
    EXPECT_TRUE(inviata(antipasto));
    EXPECT_EQ(cucina.fogli().size(), 2u);
}

// The result pairs the printers that failed with the number of tickets that went out. An order
// with nothing to reprint gives the empty result. Later, with the bar switched off, one ticket
// goes out and no failure is reported, because an inactive printer is passed over.
TEST_F(Stampa, ReprintMarksNothingAndSkipsInactivePrinters) {
    EXPECT_EQ(await(stampa.ristampa(vista(), std::nullopt)), EsitoStampa{});
    const qint64 antipasto = aggiungi(kAntipasto);
    aggiungi(kAcqua);
    await(stampa.invia(vista(), std::nullopt));
    const qint64 nuovo = aggiungi(kAntipasto);
    sql("UPDATE stampanti SET attivo = 0 WHERE id = 2");
    EXPECT_EQ(await(stampa.ristampa(vista(), std::nullopt)), (EsitoStampa{{}, 1}));
    const QStringList r = foglio(cucina, 1);
    // The first two entries are the reset and the centring, so the slice starts at the large
    // heading.
    EXPECT_EQ(r.mid(2, 4), (kGrande + QStringList{u"Tavolo 5"_qs, u"RISTAMPA"_qs}));
    EXPECT_TRUE(r.contains(u"1 "_qs + desc(antipasto)));
    // The row added after the send must stay unsent, or the next send would leave it out and the
    // kitchen would miss it.
    EXPECT_FALSE(inviata(nuovo));
    EXPECT_EQ(bar.fogli().size(), 1u);
}

// Course 2 holds a row already sent, a new one for the kitchen and a new one for the bar, which is
// down. The one ticket that goes out is enough to stamp the course as called. The bar's row stays
// unsent for the next send, and the row of course 1 is left alone.
TEST_F(Stampa, CourseCallPrintsTheWholeCourseAndMarksOnlyTheUnsentRows) {
    const qint64 inviato = aggiungi(kAntipasto, 2);
    await(stampa.invia(vista(), std::nullopt));
    const qint64 nuovo = aggiungi(kAntipasto, 2);
    const qint64 bevanda = aggiungi(kAcqua, 2);
    const qint64 altroGiro = aggiungi(kAntipasto, 1);

    bar.ferma();
    EXPECT_EQ(await(stampa.marcia(vista(), 2, QString("Luca"))), (EsitoStampa{{u"Bar"_qs}, 1}));
    const QStringList r = foglio(cucina, 1);
    EXPECT_EQ(r.mid(2, 4), (kGrande + QStringList{u"Tavolo 5"_qs, u"MARCIA 2a USCITA"_qs}));
    // Both rows are the same dish, so two equal lines show that the one sent earlier is printed
    // again beside the new one.
    EXPECT_EQ(r.count(u"1 "_qs + desc(inviato)), 2);
    EXPECT_TRUE(inviata(nuovo));
    EXPECT_FALSE(inviata(bevanda));
    EXPECT_FALSE(inviata(altroGiro));
    EXPECT_TRUE(riga(inviato).marciaIl.has_value());
    EXPECT_FALSE(riga(altroGiro).marciaIl.has_value());
}

// The counterpart of the call that got through in part: here no ticket goes out, so neither the
// print mark nor the call time is set, and the course can be called again.
TEST_F(Stampa, CourseCallWithNoTicketOutDoesNotStampTheCourse) {
    const qint64 antipasto = aggiungi(kAntipasto, 2);
    cucina.ferma();
    EXPECT_EQ(await(stampa.marcia(vista(), 2, std::nullopt)), (EsitoStampa{{u"Cucina"_qs}, 0}));
    EXPECT_FALSE(inviata(antipasto));
    EXPECT_FALSE(riga(antipasto).marciaIl.has_value());
}

// The caller chooses the printers here, so the one marked inactive gets the notice like the
// others, and only the stopped one is named in the answer. The last argument turns the heading
// from a change of table into a joining of tables.
TEST_F(Stampa, ChangeNoticeGoesToEveryGivenPrinter) {
    Stampante spenta = stampante(2);
    spenta.attivo = 0;
    // Stopped at once, it provides a port where nobody answers.
    EscposDouble muta;
    muta.ferma();
    const Stampante silenziosa{.id = 9,
                               .descrizione = u"Pizzeria"_qs,
                               .ip = u"127.0.0.1"_qs,
                               .porta = muta.porta(),
                               .caratteri = 42,
                               .attivo = 1};
    const CambioTavolo cambio{.da = Tavolo{.descrizione = u"5"_qs},
                              .a = Tavolo{.descrizione = u"12"_qs},
                              .salaDa = u"Sala interna"_qs,
                              .salaA = u"Dehors"_qs};
    EXPECT_EQ(
        await(stampa.avvisoCambioTavolo(ordine, cambio, {stampante(1), silenziosa, spenta}, true)),
        QStringList{u"Pizzeria"_qs});
    QStringList atteso = {u"[ESC @]"_qs, u"[ESC a 1]"_qs};
    atteso << kGrande << u"UNIONE TAVOLI"_qs << u"[ESC J 40]"_qs << u"[ESC a 0]"_qs << u"DA: 5"_qs
           << u"[ESC J 40]"_qs << u"A:  12"_qs << u"[ESC J 40]"_qs << u"[GS ! 0]"_qs
           << u"[ESC M 0]"_qs << u"da Sala interna a Dehors"_qs
           << u"Aperto alle 20:00 · 3 coperti"_qs << u"Stampato alle 20:00"_qs << kFine;
    EXPECT_EQ(foglio(cucina, 0), atteso);
    EXPECT_EQ(foglio(bar, 0), atteso);

    // Within one room no line names the rooms.
    const CambioTavolo stessa{cambio.da, cambio.a, u"Dehors"_qs, u"Dehors"_qs};
    EXPECT_THAT(await(stampa.avvisoCambioTavolo(ordine, stessa, {stampante(1)})), IsEmpty());
    const QStringList r = foglio(cucina, 1);
    EXPECT_TRUE(r.contains(u"CAMBIO TAVOLO"_qs));
    EXPECT_FALSE(r.contains(u"da Dehors a Dehors"_qs));
}

// The first row has a price but no amount, which makes it print as a gift. The figures agree:
// 10,00 for the dish and 5,00 for the covers, less 1,00 of discount, make the 14,00 paid. The
// customer's name and tax number are taken out of the JSON text.
TEST_F(Stampa, DocumentCopyShowsAGiftAndThePayments) {
    DocumentoVista d;
    d.documento =
        Documento{.tipo = u"SCONTRINO"_qs,
                  .emessoIl = u"2025-03-07T21:05:00"_qs,
                  .coperti = 2,
                  .totaleCopertoCent = 500,
                  .totaleCent = 1400,
                  .scontoCent = 100,
                  .clienteJson = u"{\"ragione_sociale\":\"Rossi srl\",\"partita_iva\":\"IT1\"}"_qs,
                  .rtNumeroDoc = 42};
    d.righe = {
        RigaDocumento{.descrizione = u"Tiramisù"_qs, .quantita = 1, .prezzoCent = 500},
        RigaDocumento{
            .descrizione = u"Bigoli"_qs, .quantita = 1, .prezzoCent = 1000, .importoCent = 1000}};
    d.pagamenti = {{PagamentoDocumento{.importoCent = 1400, .restoCent = 600},
                    ModalitaPagamento{.descrizione = u"Contanti"_qs}}};
    d.tavoloNome = u"5"_qs;
    EXPECT_TRUE(await(stampa.copiaDocumento(d, stampante(1))));
    const QStringList r = foglio(cucina, 0);
    const auto riga42 = [](const QString& sx, const QString& dx) {
        return sx.leftJustified(41 - dx.size()) + u' ' + dx;
    };
    // Looks for each line anywhere on the sheet, so the order of the lines is not checked.
    for (const QString& attesa :
         {u"COPIA NON FISCALE"_qs, nomeDocumento(d.documento) + u" n. 42"_qs,
          u"07/03/2025 21:05"_qs, u"Tavolo 5 · 2 coperti"_qs, u"Rossi srl"_qs, u"P.IVA IT1"_qs,
          riga42(u"  1 Tiramisù"_qs, u"omaggio"_qs), riga42(u"  1 Bigoli"_qs, u"10,00"_qs),
          riga42(u"  2 Coperto"_qs, u"5,00"_qs), riga42(u"Sconto"_qs, u"-1,00"_qs),
          riga42(u"Contanti"_qs, u"14,00"_qs), riga42(u"Resto"_qs, u"6,00"_qs),
          u"Copia non fiscale"_qs})
        EXPECT_TRUE(r.contains(attesa)) << attesa.toStdString() << "\n"
                                        << r.join('\n').toStdString();
}

// The call passes no company data, so "Il mio locale" on the sheet shows that the service reads it
// by itself. Both calls answer false once the kitchen printer has stopped.
TEST_F(Stampa, PreBillAndTestPrintAnswerWhetherTheSheetWentOut) {
    aggiungi(kAntipasto);
    EXPECT_TRUE(await(stampa.preconto(vista(), stampante(2))));
    const QStringList r = foglio(bar, 0);
    EXPECT_TRUE(r.contains(u"Il mio locale"_qs));
    EXPECT_TRUE(r.contains(u"PRECONTO"_qs));
    EXPECT_TRUE(await(stampa.prova(u"127.0.0.1"_qs, cucina.porta(), u"Cucina"_qs)));
    ASSERT_TRUE(cucina.attendiFogli(1, kLimite));
    // The test print takes its time from the fixture's clock, so the whole sheet can be compared
    // byte for byte.
    EXPECT_EQ(cucina.fogli().at(0), StampaCucina::_prova(u"Cucina"_qs, test::kSera));
    cucina.ferma();
    EXPECT_FALSE(await(stampa.prova(u"127.0.0.1"_qs, cucina.porta(), u"Cucina"_qs)));
    EXPECT_FALSE(await(stampa.preconto(vista(), stampante(1))));
}

}  // namespace
}  // namespace tavolex

namespace tavolex {
namespace {

// Closing a socket that still holds unread input can make TCP reset the connection, and the
// receiver may then lose data not yet read. The status bytes set up that case, and the sheet of
// 620002 bytes makes it likely that much is still on its way when the sender finishes.
TEST(Consegna, AWholeLongSheetArrivesAtAPrinterThatSentStatusBytes) {
    test::EscposDouble stampante;
    stampante.stato(QByteArray(64, '\x12'));
    QByteArray foglio = QByteArray("\x1b\x40", 2);
    for (int i = 0; i < 20000; ++i) foglio += "riga di prova del foglio lungo\n";
    EXPECT_TRUE(StampaCucina::_manda(u"127.0.0.1"_qs, stampante.porta(), foglio));
    ASSERT_TRUE(stampante.attendiFogli(1, std::chrono::seconds(5)));
    EXPECT_EQ(stampante.fogli().at(0), foglio);
    stampante.ferma();
    EXPECT_FALSE(StampaCucina::_manda(u"127.0.0.1"_qs, stampante.porta(), foglio));
}

// A port left by a stopped printer, or one where nothing listens, stays
// unanswered even when another server on the machine asks for that very port.
TEST(Consegna, AStoppedPrintersPortAnswersNoLaterListener) {
    test::EscposDouble stampante;
    stampante.ferma();
    test::CustomDouble fiscale;
    fiscale.fermaAscolto();
    // Three ways to get a port that nobody serves: a stopped printer, a fiscal double that no
    // longer listens, and a port reserved as closed.
    for (const quint16 porta : {stampante.porta(), fiscale.porta(), test::portaChiusa()}) {
        SCOPED_TRACE(porta);
        QTcpServer altro;
        // The port must still be held. Were this server able to take it, the connection below
        // would succeed, and tests that count on a dead printer would fail now and then.
        EXPECT_FALSE(altro.listen(QHostAddress::LocalHost, porta));
        EXPECT_FALSE(StampaCucina::_manda(u"127.0.0.1"_qs, porta, "\x1b\x40"));
    }
}

}  // namespace
}  // namespace tavolex
