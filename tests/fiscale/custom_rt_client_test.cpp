/*
 * Drives the printer client against a double over real loopback sockets and checks both ends: the
 * reply texts the client returns, and the commands, sequence numbers and connections the double
 * saw. Faults are injected by the position of the received command they affect. Printer and
 * connection failures come back as texts in the result list, which keeps one entry per command
 * even for those not sent. The expected frames are also compared byte by byte with no connection
 * at all. Tests build their own double, so sequences and counters start fresh.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "doubles/custom_double.h"
#include "doubles/loopback.h"
#include "fiscale/custom_rt_client.h"
#include "fiscale/fiscal_receipt_builder.h"

namespace tavolex {
namespace {

using namespace std::chrono_literals;
using test::CustomDouble;
using Guasto = CustomDouble::Guasto;
using Orologio = std::chrono::steady_clock;
using test::portaChiusa;

const QString locale = QStringLiteral("127.0.0.1");

// Short limits so a failing wait costs little; the quiet that ends a reply is
// long enough for a loaded machine to deliver one write whole.
TempiCustom tempiBrevi(std::chrono::milliseconds quiete = 100ms) {
    // The last value is the quiet that ends a reply, the only one a caller can vary here.
    return {300ms, 1000ms, 1000ms, 2000ms, quiete};
}

std::chrono::milliseconds trascorso(Orologio::time_point da) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Orologio::now() - da);
}

QByteArray frame(const char* corpo, const char* somma) {
    // The control bytes stay in separate literals because a hex escape would swallow hex digits
    // written straight after it.
    return QByteArray("\x02") + corpo + somma + "\x03";
}

TEST(CustomRtClient, ilMomentoPrimaDelPrimoByteVieneUnaVoltaSoloSeLaConnessioneSiApre) {
    CustomDouble stampante;
    std::vector<qsizetype> ricevutiAllora;
    // Notes how many commands the printer has received when the callback runs; a 0 shows that
    // nothing had been sent yet.
    const auto segna = [&] { ricevutiAllora.push_back(stampante.comandi().size()); };
    const CustomRtClient client(tempiBrevi());
    EXPECT_EQ(client.run(locale, portaChiusa(), {"1013"}, true, segna),
              QStringList{CustomRtSessione::erroreConnessione});
    EXPECT_TRUE(ricevutiAllora.empty());
    client.run(locale, stampante.porta(), {"1012", "1021"}, false, segna);
    // Two commands still leave a single entry, so the callback runs once per run and not once per
    // command.
    EXPECT_EQ(ricevutiAllora, std::vector<qsizetype>{0});
}

TEST(CustomProto, framiAlByte) {
    // The first frame of a connection sending 1013: sequence 00, checksum 41.
    EXPECT_EQ(CustomProto::build(0, "1013"), frame("0001013", "41"));
    // The body is the two-digit sequence, a 0 and the command. The checksum is the sum of its
    // character codes modulo 100: seven digits give 7 x 48 = 336, plus 14 for the digits of
    // 0703013 makes 350, hence 50.
    EXPECT_EQ(CustomProto::build(7, "3013"), frame("0703013", "50"));
    EXPECT_EQ(CustomProto::build(99, "1104"), frame("9901104", "60"));
}

TEST(CustomRtClient, unoScontrinoArrivaConFramiESequenzeEsatti) {
    ScontrinoFiscale s;
    s.coperti = 2;
    s.copertoCent = 400;
    // Departments 0 for the cover charge and the discount come out as 1, and 12 comes out as 9.
    // The blank footer line is dropped, which leaves ten commands.
    s.copertoReparto = 0;
    s.righe = {{"Margherita", 1, 800, 1}, {"Acqua naturale", 3, 500, 12}};
    s.sconti = {{0, 100}};
    s.pagamenti = {{"Contanti", 2000, 1}, {"Bancomat", 300, 3}};
    s.piede = {"Grazie e arrivederci", "  "};
    const QStringList comandi = FiscalReceiptBuilder::buildScontrino(s);

    const std::pair<const char*, const char*> attesi[] = {
        {"000310110122  2 COPERTI           000000400", "55"},
        {"010310110136  1 MARGHERITA                      000000800", "22"},
        {"020310110936  3 ACQUA NATURALE                  000000500", "61"},
        {"0303003", "45"},
        {"040310130136  1 SCONTO                          000000100", "78"},
        {"0503007010022CONTANTI              000002000", "34"},
        {"0603007030022BANCOMAT              000000300", "11"},
        {"0703011", "48"},
        {"0803012132GRAZIE E ARRIVEDERCI            ", "83"},
        {"0903013", "52"},
    };
    // A fatal check, because the loop below indexes attesi by the size of comandi.
    ASSERT_EQ(comandi.size(), qsizetype(std::size(attesi)));
    for (int i = 0; i < comandi.size(); ++i)
        EXPECT_EQ(CustomProto::build(i, comandi[i]), frame(attesi[i].first, attesi[i].second)) << i;

    CustomDouble stampante;
    const QStringList risposte =
        CustomRtClient(tempiBrevi()).run(locale, stampante.porta(), comandi);
    EXPECT_EQ(stampante.comandi(), comandi);
    EXPECT_TRUE(stampante.violazioni().isEmpty())
        << stampante.violazioni().join('\n').toStdString();
    // The client must acknowledge every reply, so the two counts match.
    EXPECT_EQ(stampante.ackRicevuti(), comandi.size());
    EXPECT_EQ(risposte.last(), QStringLiteral("3013"));
    EXPECT_EQ(stampante.documento(), 1);
}

TEST(CustomRtClient, laSequenzaDopo99RipartedaUnoMaiZero) {
    CustomDouble stampante;
    QStringList comandi;
    // 102 commands reach two frames past the wrap: 99 is followed by 01, because 00 belongs only
    // to the first frame of a connection.
    for (int i = 0; i < 102; ++i) comandi << QStringLiteral("1013");
    // Each reply ends only after the quiet, so 102 of them take about 3 seconds at 30 ms and would
    // take about 10 at the default 100 ms.
    const QStringList risposte =
        CustomRtClient(tempiBrevi(30ms)).run(locale, stampante.porta(), comandi);
    const QStringList seq = stampante.sequenze();
    ASSERT_EQ(seq.size(), 102);
    EXPECT_EQ(seq[0], "00");
    EXPECT_EQ(seq[99], "99");
    EXPECT_EQ(seq[100], "01");
    EXPECT_EQ(seq[101], "02");
    EXPECT_TRUE(stampante.violazioni().isEmpty())
        << stampante.violazioni().join('\n').toStdString();
    EXPECT_EQ(stampante.connessioni(), 1);
    EXPECT_EQ(risposte.count(QStringLiteral("1013")), 102);
}

TEST(CustomRtClient, risposteDellaStampanteComeTesti) {
    struct Caso {
        const char* nome;
        CustomDouble::Iniezione guasto;
        QString attesa;
    };
    // The position of the NAK decides: before the ACK it is a refusal, after it the byte is kept
    // as reply text. A close without any byte gives an empty text, while a reset gives ERR_IO.
    const Caso casi[] = {
        {"NAK prima dell'ACK", {Guasto::nak}, "ERR_NACK"},
        {"NAK dopo l'ACK fa parte della risposta",
         {Guasto::nakDopoAck},
         "\x15"
         "1104"},
        {"testo d'errore della stampante", {Guasto::err, "ERR 05"}, "ERR 05"},
        {"byte senza ACK", {Guasto::senzaAck}, "1104"},
        {"risposta a pezzi vicini", {Guasto::spezzata, {}, 20ms}, "1104"},
        {"chiusura senza byte", {Guasto::chiudi}, ""},
        {"connessione azzerata", {Guasto::reset}, "ERR_IO"},
    };
    for (const Caso& c : casi) {
        CustomDouble stampante;
        stampante.rispondi("1104", "1104");
        stampante.inietta(1, c.guasto);
        // The quiet of 500 ms is far longer than the 20 ms between the two pieces, so they are
        // joined into one reply.
        const QStringList r =
            CustomRtClient(tempiBrevi(500ms)).run(locale, stampante.porta(), {"1104"});
        EXPECT_EQ(r, QStringList{c.attesa}) << c.nome;
        EXPECT_TRUE(stampante.violazioni().isEmpty()) << c.nome;
    }
}

TEST(CustomRtClient, unaPausaOltreLaQuieteChiudeLaRisposta) {
    CustomDouble stampante;
    stampante.rispondi("1104", "11041104");
    // The other half comes far later than a loaded machine is ever late, and
    // before the reply's own limit.
    stampante.inietta(1, {Guasto::spezzata, {}, 8000ms});
    // With a 30 ms quiet and a 20 second overall limit, only the quiet can end the reply before
    // the second half is due at 8 seconds.
    TempiCustom tempi = tempiBrevi(30ms);
    tempi.attesa = 20000ms;
    const auto inizio = Orologio::now();
    const QStringList r = CustomRtClient(tempi).run(locale, stampante.porta(), {"1104"});
    // Just the first half of 11041104 is returned, and the time check below shows that the client
    // did not wait for the rest.
    EXPECT_EQ(r, QStringList{"1104"});
    EXPECT_LT(trascorso(inizio), 8000ms);
}

TEST(CustomRtClient, silenzioETempoScaduto) {
    for (const bool stopOnError : {true, false}) {
        CustomDouble stampante;
        stampante.inietta(1, {Guasto::silenzio});
        TempiCustom tempi = tempiBrevi();
        // Shortened because the silent command has to use up this whole limit.
        tempi.attesa = 300ms;
        const auto inizio = Orologio::now();
        const QStringList r = CustomRtClient(tempi).run(locale, stampante.porta(),
                                                        {"1104", "1012", "1021"}, stopOnError);
        EXPECT_GE(trascorso(inizio), 300ms);
        if (stopOnError) {
            // Unsent commands keep their places as empty texts, and the double confirms that only
            // the first one arrived.
            EXPECT_EQ(r, (QStringList{"ERR_TIMEOUT", "", ""}));
            EXPECT_EQ(stampante.comandi(), QStringList{"1104"});
        } else {
            // Without the stop, the two commands after the timeout are still sent and get their
            // ordinary replies.
            EXPECT_EQ(r, (QStringList{"ERR_TIMEOUT", "0", "00"}));
            EXPECT_EQ(stampante.comandi(), (QStringList{"1104", "1012", "1021"}));
        }
    }
}

TEST(CustomRtClient, unErroreFermaLaListaSoloConStopOnError) {
    CustomDouble stampante;
    // The leading blanks and lower case show that an error is recognised regardless of both, while
    // the text is returned unchanged.
    stampante.inietta(1, {Guasto::err, "  err 12"});
    CustomRtClient client(tempiBrevi());
    EXPECT_EQ(client.run(locale, stampante.porta(), {"3011", "3013"}),
              (QStringList{"  err 12", ""}));
    // The injected fault belongs to the first command received, so this run gets normal replies to
    // both.
    EXPECT_EQ(client.run(locale, stampante.porta(), {"3011", "3013"}, false),
              (QStringList{"3011", "3013"}));
}

TEST(CustomRtClient, dopoUnaChiusuraLaSessioneRiapreDaZero) {
    // Both faults hit the second command: one closes without replying, so its text is empty, the
    // other closes after the reply 00 has gone out.
    for (const Guasto g : {Guasto::chiudi, Guasto::chiudiDopo}) {
        CustomDouble stampante;
        stampante.inietta(2, {g});
        // Whether each list's last reply was ended by the closing.
        std::vector<bool> chiuse;
        const QStringList r = CustomRtClient(tempiBrevi())
                                  .sessione(locale, stampante.porta(), [&](CustomRtSessione& s) {
                                      QStringList tutte = s.run({"1012", "1021"});
                                      chiuse.push_back(s.ultimaChiusa());
                                      // The session reconnects by itself for this list, and its
                                      // sequence starts again at 00 as on any new connection.
                                      tutte += s.run({"1013", "3013"});
                                      chiuse.push_back(s.ultimaChiusa());
                                      return tutte;
                                  });
        EXPECT_EQ(chiuse, (std::vector<bool>{true, false}));
        // No document in progress.
        EXPECT_EQ(r[0], "0");
        EXPECT_EQ(r[1], g == Guasto::chiudi ? "" : "00");
        EXPECT_EQ(r.mid(2), (QStringList{"1013", "3013"}));
        EXPECT_EQ(stampante.connessioni(), 2);
        EXPECT_EQ(stampante.sequenze(), (QStringList{"00", "01", "00", "01"}));
        EXPECT_TRUE(stampante.violazioni().isEmpty())
            << stampante.violazioni().join('\n').toStdString();
    }
}

TEST(CustomRtClient, byteTardiviPrimaDiUnInvio) {
    struct Caso {
        QByteArray tardivi;
        QStringList risposte;
        QStringList inviati;
    };
    // Bytes that came after a reply ended: an "ERR" among them answers the next
    // command, which is not sent; anything else is dropped.
    const Caso casi[] = {
        {"\x06 ERR 31\r\n", {"0", "ERR 31", ""}, {"1012"}},
        {" err\x06", {"0", "err", ""}, {"1012"}},
        {"  OK\x06", {"0", "00", "1104"}, {"1012", "1021", "1104"}},
    };
    for (const Caso& c : casi) {
        CustomDouble stampante;
        stampante.rispondi("1104", "1104");
        // The bytes leave 300 ms later, well past the 30 ms quiet, so the first list has normally
        // returned by then.
        stampante.inietta(1, {Guasto::tardiva, c.tardivi, 300ms});
        const QStringList r =
            CustomRtClient(tempiBrevi(30ms))
                .sessione(locale, stampante.porta(), [&](CustomRtSessione& s) {
                    QStringList tutte = s.run({"1012"});
                    // Bounded wait for the late bytes to have gone out.
                    const auto limite = Orologio::now() + 5s;
                    // Without this wait the second list could start before the late bytes exist,
                    // and the case would test nothing.
                    while (stampante.tardiviScritti() == 0 && Orologio::now() < limite)
                        std::this_thread::sleep_for(5ms);
                    tutte += s.run({"1021", "1104"});
                    return tutte;
                });
        EXPECT_EQ(r, c.risposte) << c.tardivi.toStdString();
        EXPECT_EQ(stampante.comandi(), c.inviati) << c.tardivi.toStdString();
        // Late bytes, error or not, do not make the client reconnect.
        EXPECT_EQ(stampante.connessioni(), 1);
    }
}

TEST(CustomRtClient, senzaConnessione) {
    CustomDouble stampante;
    // Closing after the first command forces the session to open a new connection for the next
    // list, which fails once listening has stopped below.
    stampante.inietta(1, {Guasto::chiudi});
    CustomRtClient client(tempiBrevi());
    const QStringList r = client.sessione(locale, stampante.porta(), [&](CustomRtSessione& s) {
        QStringList tutte = s.run({"1012"});
        stampante.fermaAscolto();
        tutte += s.run({"1021", "1104"});
        // Without the stop each command reports the missing connection itself; with it, the second
        // one is left empty.
        tutte += s.run({"1021", "1104"}, false);
        return tutte;
    });
    EXPECT_EQ(
        r, (QStringList{"", "ERR_BRIDGE_MISSING", "", "ERR_BRIDGE_MISSING", "ERR_BRIDGE_MISSING"}));
    EXPECT_FALSE(client.ping(locale, stampante.porta()));

    EXPECT_EQ(client.run(locale, portaChiusa(), {"1104", "1003"}),
              (QStringList{"ERR_BRIDGE_MISSING", ""}));
}

TEST(CustomRtClient, pingESessione) {
    CustomDouble stampante;
    CustomRtClient client(tempiBrevi());
    EXPECT_TRUE(client.ping(locale, stampante.porta()));
    EXPECT_FALSE(client.ping(locale, portaChiusa()));

    // The body's error passes through and the connection is closed all the same:
    // the next session starts again at 00 on a new connection.
    EXPECT_THROW(client.sessione(locale, stampante.porta(),
                                 [](CustomRtSessione& s) -> int {
                                     s.run({"1012"});
                                     throw std::runtime_error("corpo");
                                 }),
                 std::runtime_error);
    // The reply count passes through sessione, which returns whatever the body returns.
    EXPECT_EQ(client.sessione(locale, stampante.porta(),
                              [](CustomRtSessione& s) { return s.run({"1021"}).size(); }),
              1);
    // Only the two sessions appear here, so a ping sends no numbered command.
    EXPECT_EQ(stampante.sequenze(), (QStringList{"00", "00"}));
    // The successful ping accounts for one connection and the two sessions for the others.
    EXPECT_GE(stampante.connessioni(), 3);
}

}  // namespace
}  // namespace tavolex
