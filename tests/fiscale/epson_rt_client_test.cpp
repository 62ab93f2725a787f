/*
 * Drives EpsonRtClient over loopback TCP against a double that plays the printer; one test only
 * compares frame bytes. A session opens one connection, sends a command and waits for its reply
 * before sending the next. The double records the commands it received, the connections made to it
 * and any breach of the protocol it noticed. Faults are injected by command number, counted over
 * the double's whole life and not per session. The tests compare the replies, the error and those
 * records, and time the ping, connect, reply and deadline limits.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "doubles/epson_double.h"
#include "doubles/loopback.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/epson_rt_client.h"

namespace tavolex {
namespace {

using namespace std::chrono_literals;
using test::EpsonDouble;
using Orologio = std::chrono::steady_clock;
using test::portaChiusa;

const QString locale = QStringLiteral("127.0.0.1");

// Short limits so a failing wait costs milliseconds.
TempiEpson tempiBrevi() {
    // In order: the connect limit for ping, the connect limit for a session, and the wait for a
    // reply.
    return {200ms, 500ms, 2000ms};
}

// The client may read a reply that was already waiting before the double has
// taken its command: wait, bounded, for the double to catch up.
qsizetype comandiRicevuti(const EpsonDouble& stampante, qsizetype attesi) {
    const auto limite = Orologio::now() + 2s;
    // On a shortfall the loop gives up after two seconds and the real count is returned, so the
    // caller's comparison fails instead of hanging.
    while (stampante.comandi().size() < attesi && Orologio::now() < limite)
        std::this_thread::sleep_for(1ms);
    return stampante.comandi().size();
}

std::chrono::milliseconds trascorso(Orologio::time_point da) {
    // A steady clock ignores changes of the system time, and the cast cuts fractions off, so a
    // wait is not reported longer than it was.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Orologio::now() - da);
}

TEST(EpsonRtClient, framiDiUnoScontrinoAlByte) {
    // Each command with its two check digits: the sum of the bytes from the sequence number to the
    // command's end, modulo 100. For 20502700 sent as number 01 the bytes of 01E add up to 166 and
    // the command's to 400, so 566 gives 66.
    const std::pair<QString, QByteArray> attesi[] = {
        {"20502700", "66"},
        {"108801", "73"},
        {"108501", "71"},
        {"108001COPERTI0002000000000200011", "19"},
        {"108001MARGHERITA0001000000000800011", "31"},
        {"108001X3 ACQUA0001000000000500021", "24"},
        {"108301SCONTO0000001001011", "71"},
        {"10780140001GRAZIE", "73"},
        {"10780140001 ", "56"},
        {"108401CONTANTI0000010000001", "02"},
        {"108401NON RISCOSSO0000000005031", "98"},
        {"108701", "73"},
        {"107001", "66"},
        {"300101", "63"},
    };
    ScontrinoEpson s;
    s.coperti = 2;
    s.copertoCent = 400;
    s.righe = {{"Margherita", 1, 800, 1}, {"Acqua", 3, 500, 2}};
    s.sconti = {{1, 100}};
    s.piede = {"Grazie", "", "  "};
    // The 700 not collected still goes out with amount zero, as the matching row above shows.
    s.pagamenti = {{"Contanti", 1000, 1}, {"Non riscosso", 700, 51}};
    QStringList comandi = QStringList{"20502700"} + EpsonReceiptBuilder::buildScontrino(s);
    comandi << "107001"
            << "300101";
    // Must stop the test on a mismatch, because the loop below indexes attesi by the position in
    // comandi.
    ASSERT_EQ(comandi.size(), qsizetype(std::size(attesi)));
    for (int i = 0; i < comandi.size(); ++i) {
        EXPECT_EQ(comandi[i], attesi[i].first);
        const QByteArray seq = QByteArray::number(i + 1).rightJustified(2, '0');
        EXPECT_EQ(EpsonRtClient::frame(i + 1, comandi[i]),
                  "\x02" + seq + "E" + attesi[i].first.toLatin1() + attesi[i].second + "\x03");
    }
    // The highest sequence number: 99E1 adds up to 232, so the check digits are 32. The literal is
    // split after \x02 because a hex escape takes in every hex digit that follows it.
    EXPECT_EQ(EpsonRtClient::frame(99, "1"), QByteArray("\x02"
                                                        "99E1"
                                                        "32"
                                                        "\x03"));
}

TEST(EpsonRtClient, unoScontrinoInUnaSessione) {
    EpsonDouble stampante;
    stampante.impostaZ(41);
    // The receipt raises this counter by one, so the reading at the end must give 8, while the
    // closure count read at the start stays 41.
    stampante.impostaDocumento(7);
    ScontrinoEpson s;
    s.righe = {{"Pane", 1, 150, 1}};
    s.pagamenti = {{"Contanti", 150, 1}};
    const QStringList comandi =
        QStringList{"20502700"} + EpsonReceiptBuilder::buildScontrino(s) + QStringList{"107001"};
    const EpsonRtClient client(tempiBrevi());
    const EpsonRtClient::Esito esito = client.run(locale, stampante.porta(), comandi);
    EXPECT_FALSE(esito.errore);
    ASSERT_EQ(esito.risposte.size(), comandi.size());
    EXPECT_EQ(EpsonReceiptBuilder::parseZCount(esito.risposte.first()), 41);
    EXPECT_EQ(EpsonReceiptBuilder::parseDocNumber(esito.risposte.last()), 8);
    EXPECT_EQ(stampante.comandi(), comandi);
    EXPECT_EQ(stampante.connessioni(), 1);
    EXPECT_TRUE(stampante.violazioni().isEmpty())
        << stampante.violazioni().join('\n').toStdString();
}

TEST(EpsonRtClient, laSequenzaRicominciaDopo99) {
    EpsonDouble stampante;
    QStringList comandi;
    // The sequence field has two digits, so 101 commands are enough to go past its end and use two
    // numbers again.
    for (int i = 0; i < 101; ++i) comandi << QStringLiteral("1138%1").arg(i % 10);
    const EpsonRtClient::Esito esito =
        EpsonRtClient(tempiBrevi()).run(locale, stampante.porta(), comandi);
    EXPECT_FALSE(esito.errore);
    EXPECT_EQ(esito.risposte.size(), 101);
    EXPECT_EQ(stampante.comandi().size(), 101);
    // The double checks 01 … 99, 01, 02 on the same connection.
    EXPECT_TRUE(stampante.violazioni().isEmpty())
        << stampante.violazioni().join('\n').toStdString();
}

TEST(EpsonRtClient, unErroreFermaLaSessioneTranneDopo1087) {
    EpsonDouble stampante;
    // An error reply to 1087 does not stop the list, so the 107001 after it can still read the
    // document number. The error on the fourth command does stop it, and the fifth is never sent.
    stampante.rispondi("108701", " err 17");
    stampante.inietta(4, {EpsonDouble::Guasto::err});
    const QStringList comandi{"108801", "108701", "107001", "108401X0000000000001", "108701"};
    const EpsonRtClient::Esito esito =
        EpsonRtClient(tempiBrevi()).run(locale, stampante.porta(), comandi);
    // A printer's error text is a reply like the others: it is kept in risposte, and errore stays
    // empty.
    EXPECT_FALSE(esito.errore);
    EXPECT_EQ(esito.risposte, (QStringList{"108800", " err 17", "107001000110000", "ERR"}));
    EXPECT_EQ(stampante.comandi(), comandi.mid(0, 4));
}

TEST(EpsonRtClient, ilMomentoPrimaDelPrimoByteVieneUnaVoltaSoloSeLaConnessioneSiApre) {
    EpsonDouble stampante;
    std::vector<qsizetype> ricevutiAllora;
    // Notes how many commands the double had received when the client called it: 0 shows the call
    // came before the first byte.
    const auto segna = [&] { ricevutiAllora.push_back(stampante.comandi().size()); };
    const EpsonRtClient client(tempiBrevi());
    client.run(locale, stampante.porta(), {"108801", "108501"}, std::nullopt, segna);
    EXPECT_EQ(ricevutiAllora, std::vector<qsizetype>{0});
    client.sessione(
        locale, stampante.porta(), [](const EpsonRtClient::Invia& invia) { invia("108801"); },
        segna);
    // The second call sees the 2 commands of the first run and not the session's own.
    EXPECT_EQ(ricevutiAllora, (std::vector<qsizetype>{0, 2}));
    // With the connection refused, the call must not happen at all, so the size checked next stays
    // at two.
    EXPECT_THROW(client.run(locale, portaChiusa(), {"108801"}, std::nullopt, segna), ErroreRt);
    EXPECT_EQ(ricevutiAllora.size(), 2u);
}

TEST(EpsonRtClient, formeDiRispostaEGuasti) {
    struct Caso {
        const char* nome;
        EpsonDouble::Iniezione guasto;
        QStringList risposte;
        std::optional<ErroreRt::Tipo> errore;
        int inviati;
    };
    const QStringList cmd{"108801", "108501", "108701"};
    // The fault hits the second of three commands. A reply's content loses three bytes in front
    // and two check digits at the end, so 02EOK99 gives OK, and content of 4 or 5 bytes gives an
    // empty reply without ending the session. A second STX starts the frame over, which discards
    // the xx before it. A closed link or silence keeps the first reply and leaves the third
    // command unsent.
    const Caso casi[] = {
        {"vuota", {EpsonDouble::Guasto::vuota}, {"108800", "", "108700"}, std::nullopt, 3},
        {"rumore", {EpsonDouble::Guasto::rumore}, {"108800", "108500", "108700"}, std::nullopt, 3},
        {"spezzata",
         {EpsonDouble::Guasto::spezzata},
         {"108800", "108500", "108700"},
         std::nullopt,
         3},
        {"doppia lunga",
         {EpsonDouble::Guasto::doppia, 0, "ABCDE"},
         {"108800", "108500", "ABCDE"},
         std::nullopt,
         3},
        {"contenuto di 4 byte",
         {EpsonDouble::Guasto::grezza, 0,
          "\x02"
          "02E1\x03"},
         {"108800", "", "108700"},
         std::nullopt,
         3},
        {"contenuto di 5 byte",
         {EpsonDouble::Guasto::grezza, 0,
          "\x02"
          "02E12\x03"},
         {"108800", "", "108700"},
         std::nullopt,
         3},
        {"secondo STX",
         {EpsonDouble::Guasto::grezza, 0,
          "\x02"
          "xx\x02"
          "02EOK99\x03"},
         {"108800", "OK", "108700"},
         std::nullopt,
         3},
        {"chiusa", {EpsonDouble::Guasto::chiudi}, {"108800"}, ErroreRt::Tipo::chiusura, 2},
        {"chiusa a meta",
         {EpsonDouble::Guasto::chiudiDopoByte, 6},
         {"108800"},
         ErroreRt::Tipo::chiusura,
         2},
        {"silenzio", {EpsonDouble::Guasto::silenzio}, {"108800"}, ErroreRt::Tipo::tempo, 2},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // A new double for each case, so that command 2 is again the second one sent.
        EpsonDouble stampante;
        stampante.inietta(2, c.guasto);
        // The reply limit is cut to 300ms because the silent case has to wait all of it.
        const EpsonRtClient::Esito esito =
            EpsonRtClient({200ms, 500ms, 300ms}).run(locale, stampante.porta(), cmd);
        EXPECT_EQ(esito.risposte, c.risposte);
        // Has to be an ASSERT: the lines below read the optional.
        ASSERT_EQ(esito.errore.has_value(), c.errore.has_value());
        if (c.errore) {
            EXPECT_EQ(esito.errore->tipo(), *c.errore);
            if (*c.errore == ErroreRt::Tipo::chiusura) {
                EXPECT_EQ(esito.errore->testo(), "Connessione chiusa dalla stampante Epson");
            }
        }
        EXPECT_EQ(comandiRicevuti(stampante, c.inviati), c.inviati);
        // A fault must not make the client connect again and repeat commands the printer may have
        // carried out.
        EXPECT_EQ(stampante.connessioni(), 1);
        EXPECT_TRUE(stampante.violazioni().isEmpty());
    }
}

TEST(EpsonRtClient, leAtteseRispettanoILimiti) {
    EpsonDouble stampante;
    stampante.inietta(1, {EpsonDouble::Guasto::silenzio});
    const auto inizio = Orologio::now();
    // The reply's own limit lies far beyond the deadline.
    TempiEpson tempi = tempiBrevi();
    // With the reply limit at 30 seconds, only the 500ms deadline passed to run can end the wait
    // in time.
    tempi.attesa = 30000ms;
    const EpsonRtClient::Esito esito =
        EpsonRtClient(tempi).run(locale, stampante.porta(), {"321701"}, 500ms);
    const auto durata = trascorso(inizio);
    ASSERT_TRUE(esito.errore);
    EXPECT_EQ(esito.errore->tipo(), ErroreRt::Tipo::tempo);
    EXPECT_GE(durata, 500ms);
    // Well short of any other limit: a loaded machine may be late, never early.
    EXPECT_LT(durata, 15000ms);

    // A deadline already passed at the check gives the fixed text.
    stampante.inietta(2, {EpsonDouble::Guasto::silenzio});
    const EpsonRtClient::Esito subito =
        EpsonRtClient(tempiBrevi()).run(locale, stampante.porta(), {"321701"}, 0ms);
    ASSERT_TRUE(subito.errore);
    EXPECT_EQ(subito.errore->testo(), "Nessuna risposta dalla stampante Epson");
}

TEST(EpsonRtClient, pingEConnessioneMancata) {
    EpsonDouble stampante;
    const EpsonRtClient client(tempiBrevi());
    EXPECT_TRUE(client.ping(locale, stampante.porta()));
    const quint16 chiusa = portaChiusa();
    EXPECT_FALSE(client.ping(locale, chiusa));
    // Text that is not an address gives false, the same as a closed port, and no exception.
    EXPECT_FALSE(client.ping(QStringLiteral("non-un-indirizzo"), stampante.porta()));
    try {
        client.run(locale, chiusa, {"108801"});
        // Reached only if run returns, which would mean it took the refused connection for an open
        // one.
        FAIL() << "aperta";
    } catch (const ErroreRt& e) {
        EXPECT_EQ(e.tipo(), ErroreRt::Tipo::connessione);
    }
    bool eseguito = false;
    EXPECT_THROW(
        client.sessione(locale, chiusa, [&](const EpsonRtClient::Invia&) { eseguito = true; }),
        ErroreRt);
    // Without a connection the session's function is not called, so the caller's steps cannot
    // start.
    EXPECT_FALSE(eseguito);
}

// A listener whose queue is full: the connection never opens, so the connect
// limit is what ends the wait.
TEST(EpsonRtClient, ilLimiteDiConnessioneVieneRispettato) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    // The smallest queue, and nobody ever accepts from it, so the connections made below are
    // enough to fill it.
    ASSERT_EQ(::listen(fd, 0), 0);
    socklen_t l = sizeof(a);
    // The bind left the port at zero for the system to choose; this reads back the one it chose.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
    const quint16 porta = ntohs(a.sin_port);
    std::vector<int> riempitivi;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, so that connect returns at once even when the queue is already full.
        const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        // Kept open until both limits have been measured, then closed at the end.
        riempitivi.push_back(c);
    }
    // Limits far apart, so a late wake-up on a loaded machine still tells
    // which limit ended the wait.
    const EpsonRtClient client({100ms, 2000ms, 30000ms});
    auto inizio = Orologio::now();
    EXPECT_FALSE(client.ping(locale, porta));
    auto durata = trascorso(inizio);
    EXPECT_GE(durata, 100ms);
    // Staying under 2000ms shows that ping has a limit of its own and does not use the session's.
    EXPECT_LT(durata, 2000ms);
    inizio = Orologio::now();
    EXPECT_THROW(client.run(locale, porta, {"108801"}), ErroreRt);
    durata = trascorso(inizio);
    EXPECT_GE(durata, 2000ms);
    // Staying under 30000ms shows that the reply limit plays no part while the connection is still
    // opening.
    EXPECT_LT(durata, 30000ms);
    for (const int c : riempitivi) ::close(c);
    ::close(fd);
}

TEST(EpsonRtClient, sessionePassoPassoSenzaRiconnettersi) {
    EpsonDouble stampante;
    // The double will report this document as voided already, which is the 92054 expected below.
    // In the check command the two numbers come in the other order, 0034 and then 0012.
    stampante.segnaAnnullato(12, 34);
    const EpsonRtClient client(tempiBrevi());
    QStringList risposte;
    client.sessione(locale, stampante.porta(), [&](const EpsonRtClient::Invia& invia) {
        // The left side of << is evaluated first since C++17, so the three commands go out in the
        // order written.
        risposte << invia("113801") << invia("321701")
                 << invia(
                        "9205289967012345070320260034"
                        "0012");
    });
    EXPECT_EQ(risposte[0], "1138019");
    EXPECT_EQ(risposte[2], "92054");

    // The link dropped mid-session: later sends fail, the session never reopens.
    stampante.inietta(5, {EpsonDouble::Guasto::chiudi});
    QStringList errori;
    EXPECT_THROW(client.sessione(locale, stampante.porta(),
                                 [&](const EpsonRtClient::Invia& invia) {
                                     invia("108801");
                                     for (int i = 0; i < 2; ++i) {
                                         try {
                                             // The first round meets the closed link; the second
                                             // fails without reaching the printer, so the double's
                                             // total stays at 3 + 2 = 5.
                                             invia("108801");
                                         } catch (const ErroreRt& e) {
                                             errori << e.testo();
                                         }
                                     }
                                     // An exception from the caller's own function must come out
                                     // of sessione unchanged, not turned into an ErroreRt.
                                     throw std::runtime_error("fine");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(errori.size(), 2);
    EXPECT_EQ(errori.first(), "Connessione chiusa dalla stampante Epson");
    // One connection for each session: the sends after the drop opened no third.
    EXPECT_EQ(stampante.connessioni(), 2);
    EXPECT_EQ(stampante.comandi().size(), 5);
    EXPECT_TRUE(stampante.violazioni().isEmpty());
}

}  // namespace
}  // namespace tavolex
