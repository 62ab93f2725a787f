/*
 * Checks the VIES lookup for Italian VAT numbers, together with the check-digit test and the
 * parsing of the address text. Lookups go to a double on the loopback interface: a test sets the
 * reply, calls cerca, then checks either the data in the future or the message of the
 * ViesException it carries, and often the request the double received. The time limits are handed
 * to the client when it is built, and short ones keep a stalled lookup from holding up the run.
 * The service's real address is parsed but not contacted.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QSslCertificate>
#include <QSslKey>
#include <QUrl>

#include "data/vies.h"
#include "doubles/loopback.h"
#include "doubles/vies_double.h"
#include "percorsi_prova.h"

// Readable failures for texts.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace tavolex {
// Reaches the TLS context the client builds, to check what it trusts.
struct ViesInterno {
    static QSslConfiguration contesto() { return Vies::_contesto(); }
};
}  // namespace tavolex

using namespace tavolex;
using namespace std::chrono_literals;
using tavolex::test::ViesDouble;

namespace {

// Texts are compared word for word. This one covers a connection that is refused or runs into the
// connection limit.
const QString nonRaggiungibile =
    "VIES non raggiungibile: controlla la connessione a internet o compila a mano.";
// For the limits on opening, on waiting for the headers and on reading the body.
const QString nonRisponde = "VIES non risponde: riprova tra poco o compila a mano.";
const QString tlsFallita =
    "Connessione sicura con VIES non riuscita: controlla data e ora del dispositivo.";
// For a peer that doesn't speak HTTP and for a redirect that never ends.
const QString comunicazione =
    "Errore di comunicazione con VIES: riprova tra poco o compila a mano.";
// For a body that is too large, badly encoded or not a JSON object.
const QString nonValida = "Risposta di VIES non valida: riprova tra poco o compila a mano.";

// Short limits, so a lookup that stalls by mistake ends quickly.
ViesTempi tempiBrevi() {
    // In order: connection, opening, wait for the reply, body. The later tests rely on these
    // positions when they shorten a single one.
    return ViesTempi{2000ms, 2000ms, 2000ms, 2000ms};
}

// The message of a failed lookup, or a marker when it did not fail.
QString messaggio(QFuture<DatiVies> futuro) {
    // The future rethrows what the lookup threw. Only ViesException is caught, so an exception of
    // another type fails the test instead of passing for a message.
    try {
        futuro.waitForFinished();
        futuro.result();
    } catch (const ViesException& e) {
        return e.messaggio();
    }
    return QStringLiteral("<nessun errore>");
}

QString fileDiProva(const char* nome) {
    return QStringLiteral(TAVOLEX_SOURCE_DIR "/tests/doubles/") + QString::fromLatin1(nome);
}

}  // namespace

// The check is the Luhn sum: every second digit is doubled, less 9 if above 9. For 0123456789 that
// gives 20 + 23 = 43, so 7 brings it to 50; eleven zeros sum to 0 and pass as well.
TEST(PivaValida, CheckDigitAndNormalisation) {
    struct Caso {
        const char* testo;
        bool attesa;
    };
    // 1234567890 sums to 47, so its check digit is 3.
    const Caso casi[] = {
        {"12345678903", true},
        {"IT 12345678903", true},
        {"it12345678903", true},
        {" 123 456\t789 03 ", true},
        {"12345A678B903", true},   // letters inside are dropped before counting
        {"IT-12345678903", true},  // so is punctuation
        {"01234567897", true},
        {"00000000000", true},
        {"12345678904", false},  // wrong check digit
        {"12345678900", false},
        {"1234567890", false},    // 10 digits
        {"123456789031", false},  // 12 digits
        {"IT1234567890", false},  // the IT is not a digit
        {"", false},
        {"IT", false},
        // Only ASCII digits count.
        {"\xef\xbc\x91\xef\xbc\x92\xef\xbc\x93\xef\xbc\x94\xef\xbc\x95\xef\xbc\x96\xef\xbc\x97"
         "\xef\xbc\x98\xef\xbc\x99\xef\xbc\x90\xef\xbc\x93",
         false},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(pivaValida(QString::fromUtf8(c.testo)), c.attesa) << c.testo;
    }
}

// The last line is split only if an earlier line exists and it starts with five digits and a
// space. A final two-letter word becomes the province, in capitals, provided a town is left before
// it: "00100 MI" gives the town MI and no province. When the split fails, all lines are joined
// with commas and the other fields stay empty.
TEST(IndirizzoItaliano, SplitsTheLastLine) {
    struct Caso {
        std::optional<QString> testo;
        IndirizzoItaliano attesa;
    };
    const auto no = std::nullopt;
    const Caso casi[] = {
        {std::nullopt, {no, no, no, no}},
        {"", {no, no, no, no}},
        {" \r\n \n", {no, no, no, no}},
        {"VIA ROMA 1\n00100 ROMA RM", {"VIA ROMA 1", "00100", "ROMA", "RM"}},
        {"VIA ROMA 1\nROMA", {"VIA ROMA 1, ROMA", no, no, no}},
        // A single line is never split.
        {"VIA ROMA 1 00100 ROMA", {"VIA ROMA 1 00100 ROMA", no, no, no}},
        {"  VIA ROMA 1  ", {"VIA ROMA 1", no, no, no}},
        {"VIA DANTE 2\n20100 MILANO", {"VIA DANTE 2", "20100", "MILANO", no}},
        {"VIA DANTE 2\n20100 SAN DONATO MILANESE MI",
         {"VIA DANTE 2", "20100", "SAN DONATO MILANESE", "MI"}},
        {"VIA DANTE 2\n20100 san donato mi", {"VIA DANTE 2", "20100", "san donato", "MI"}},
        {"CORSO ITALIA 3\r\n\r\n  SCALA B  \r\r\n10121   TORINO   TO  ",
         {"CORSO ITALIA 3, SCALA B", "10121", "TORINO", "TO"}},
        {"VIA ROMA 1\n0010 ROMA RM", {"VIA ROMA 1, 0010 ROMA RM", no, no, no}},
        {"VIA ROMA 1\n00100ROMA", {"VIA ROMA 1, 00100ROMA", no, no, no}},
        {"VIA ROMA 1\n00100 MI", {"VIA ROMA 1", "00100", "MI", no}},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(Vies::indirizzoItaliano(c.testo), c.attesa)
            << c.testo.value_or("<null>").toStdString();
    }
}

TEST(Vies, Address) {
    const QUrl url(Vies::servizioVies);
    EXPECT_EQ(url.scheme(), "https");
    EXPECT_EQ(url.host(), "ec.europa.eu");
    EXPECT_EQ(url.path(), "/taxation_customs/vies/rest-api/check-vat-number");

    const ViesTempi standard;
    EXPECT_EQ(standard.connessione, 10s);
    EXPECT_EQ(standard.apertura, 15s);
    EXPECT_EQ(standard.risposta, 25s);

    // Plain http is accepted here because the host is a loopback address; the list below shows it
    // refused for another host.
    EXPECT_NO_THROW(Vies("http://127.0.0.1:1/x"));
    EXPECT_NO_THROW(Vies("http://[::1]:1/x"));
    EXPECT_NO_THROW(Vies("https://127.0.0.1:1/x"));
    // Each of these fails when the client is built, before a lookup could start: a scheme not
    // allowed for the host, no scheme or no host.
    for (const char* cattivo : {"http://example.com/x", "ftp://127.0.0.1/x", "127.0.0.1:80", "",
                                "https:///x", "file:///etc/hosts"}) {
        EXPECT_THROW(Vies{QString::fromLatin1(cattivo)}, std::invalid_argument) << cattivo;
    }
}

TEST(Vies, TrustsSystemRootsAndGlobalSignR46) {
    const QList<QSslCertificate> radici = ViesInterno::contesto().caCertificates();
    const QList<QSslCertificate> sistema = QSslConfiguration::systemCaCertificates();
    const auto r46 = std::find_if(radici.begin(), radici.end(), [](const QSslCertificate& c) {
        return c.subjectInfo(QSslCertificate::CommonName).contains("GlobalSign Root R46");
    });
    ASSERT_NE(r46, radici.end());
    // The name alone could belong to another certificate; expiry and key length pin down the one
    // expected.
    EXPECT_EQ(r46->expiryDate(), QDateTime(QDate(2046, 3, 20), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(r46->publicKey().length(), 4096);
    // The system store stays trusted (listing it switches off on-demand loading).
    ASSERT_FALSE(sistema.isEmpty());
    const QSet<QSslCertificate> fidati(radici.begin(), radici.end());
    for (const QSslCertificate& c : sistema) EXPECT_TRUE(fidati.contains(c));
    EXPECT_EQ(ViesInterno::contesto().peerVerifyMode(), QSslSocket::VerifyPeer);
}

TEST(Vies, PostsTheNormalisedNumberAndReadsAValidReply) {
    ViesDouble doppio;
    doppio.rispondi(ViesDouble::valida("---", "VIA ROMA 1\n00100 ROMA RM"));
    const Vies client(doppio.indirizzo(), tempiBrevi());

    // By the Luhn sum this number would need to end in 7, yet the request goes out: cerca
    // normalises the number but doesn't test its check digit.
    const DatiVies dati = client.cerca("it-01234567890").result();
    EXPECT_EQ(dati, (DatiVies{true, std::nullopt, "VIA ROMA 1", "00100", "ROMA", "RM"}));

    const auto richieste = doppio.richieste();
    ASSERT_EQ(richieste.size(), 1u);
    EXPECT_EQ(richieste[0].metodo, "POST");
    EXPECT_EQ(richieste[0].percorso, ViesDouble::percorsoServizio);
    EXPECT_EQ(richieste[0].tipo.toLower().replace(" ", ""), "application/json;charset=utf-8");
    // Compared byte for byte, so member order and the absence of spaces count too.
    EXPECT_EQ(richieste[0].corpo, R"({"countryCode":"IT","vatNumber":"01234567890"})");
    EXPECT_TRUE(doppio.attendiChiusure(1s));
}

TEST(Vies, NormalisesForTheRequest) {
    ViesDouble doppio;
    doppio.rispondi(ViesDouble::nonValida());
    const Vies client(doppio.indirizzo(), tempiBrevi());
    // Letters other than a leading IT are kept; everything outside A-Z and 0-9 goes.
    const std::pair<const char*, const char*> casi[] = {
        {" IT 012 345 678 90 ", "01234567890"},
        {"IT.0123456789a", "0123456789A"},
        {"itit0123", "IT0123"},
        {"0123it", "0123IT"},
    };
    // Set once, the double's reply serves every lookup in the loop; back() is the request just
    // made.
    for (const auto& [testo, atteso] : casi) {
        EXPECT_EQ(client.cerca(testo).result(), DatiVies{});
        const QByteArray corpo = doppio.richieste().back().corpo;
        EXPECT_EQ(corpo, R"({"countryCode":"IT","vatNumber":")" + QByteArray(atteso) + R"("})")
            << testo;
    }
}

TEST(Vies, ReadsRepliesWhateverTheStatus) {
    ViesDouble doppio;
    const Vies client(doppio.indirizzo(), tempiBrevi());
    struct Caso {
        const char* nome;
        ViesDouble::Risposta risposta;
        DatiVies attesa;
    };
    const auto no = std::nullopt;
    // A boolean valid is enough for an answer, even under status 500. Names and addresses that are
    // not text, or are just dashes, count as no data.
    const Caso casi[] = {
        {"not valid", ViesDouble::nonValida(), {false, no, no, no, no, no}},
        {"trimmed name, one-line address",
         ViesDouble::valida("  ROSSI SRL  ", "VIA ROMA 1 00100 ROMA"),
         {true, "ROSSI SRL", "VIA ROMA 1 00100 ROMA", no, no, no}},
        {"dashes are no data", ViesDouble::valida("-", " --- "), {true, no, no, no, no, no}},
        {"non-text members",
         ViesDouble::json(R"({"valid":true,"name":42,"address":null})"),
         {true, no, no, no, no, no}},
        {"error status, well-formed body",
         ViesDouble::json(R"({"valid":false,"name":"BIANCHI"})", 500),
         {false, "BIANCHI", no, no, no, no}},
    };
    for (const Caso& c : casi) {
        doppio.rispondi(c.risposta);
        EXPECT_EQ(client.cerca("01234567897").result(), c.attesa) << c.nome;
    }
}

TEST(Vies, EachFailureHasItsMessage) {
    ViesDouble doppio;
    const Vies client(doppio.indirizzo(), tempiBrevi());

    // The double redirects to its own address, so each hop gets another 307 until the client gives
    // up.
    ViesDouble::Risposta giro;
    giro.stato = 307;
    giro.location = doppio.indirizzo().toLatin1();
    ViesDouble::Risposta nonHttp;
    nonHttp.grezza = "SSH-2.0-OpenSSH_9.2\r\n\r\n";
    ViesDouble::Risposta grande = ViesDouble::json("[" + QByteArray(2 * 1024 * 1024, ' ') + "]");

    struct Caso {
        const char* nome;
        ViesDouble::Risposta risposta;
        QString attesa;
    };
    const QString altroErrore =
        "VIES non risponde adesso (MS_MAX_CONCURRENT_REQ): riprova tra "
        "poco o compila a mano.";
    // The word errore takes the place of the code when the reply holds none.
    const QString senzaCodice =
        "VIES non risponde adesso (errore): riprova tra poco o compila a "
        "mano.";
    // The code is read from the error member of an object in errorWrappers: INVALID_INPUT has its
    // own text, others are quoted, even the number 7. As a bare string in the list it is not taken
    // for a code.
    const Caso casi[] = {
        {"invalid input", ViesDouble::errori("INVALID_INPUT"), "Partita IVA non valida."},
        {"invalid input, status 400",
         ViesDouble::json(R"({"errorWrappers":[{"error":"INVALID_INPUT"}]})", 400),
         "Partita IVA non valida."},
        {"other code", ViesDouble::errori("MS_MAX_CONCURRENT_REQ"), altroErrore},
        {"other code, status 500",
         ViesDouble::json(R"({"errorWrappers":[{"error":"MS_MAX_CONCURRENT_REQ"}]})", 500),
         altroErrore},
        {"empty object", ViesDouble::json("{}"), senzaCodice},
        {"valid as text", ViesDouble::json(R"({"valid":"true"})"), senzaCodice},
        {"empty error list", ViesDouble::json(R"({"errorWrappers":[]})"), senzaCodice},
        {"null code", ViesDouble::json(R"({"errorWrappers":[{"error":null}]})"), senzaCodice},
        {"element not an object", ViesDouble::json(R"({"errorWrappers":["INVALID_INPUT"]})"),
         senzaCodice},
        {"numeric code", ViesDouble::json(R"({"errorWrappers":[{"error":7}]})"),
         "VIES non risponde adesso (7): riprova tra poco o compila a mano."},
        {"not json", ViesDouble::json("<html>Service unavailable</html>", 503), nonValida},
        {"json array", ViesDouble::json(R"([{"valid":true}])"), nonValida},
        {"json text", ViesDouble::json(R"("valid")"), nonValida},
        {"empty body", ViesDouble::json(""), nonValida},
        {"bad utf-8", ViesDouble::json("{\"valid\":true,\"name\":\"CAFF\xc3\x28\"}"), nonValida},
        {"oversized body", grande, nonValida},
        {"not http", nonHttp, comunicazione},
        {"redirect loop", giro, comunicazione},
    };
    // One client serves every case, so a failed lookup must leave it fit for the next.
    for (const Caso& c : casi) {
        doppio.rispondi(c.risposta);
        EXPECT_EQ(messaggio(client.cerca("01234567897")), c.attesa) << c.nome;
        // The client leaves no connection open, whatever went wrong.
        EXPECT_TRUE(doppio.attendiChiusure(1s)) << c.nome;
    }
}

TEST(Vies, ReplyTimeLimits) {
    ViesDouble doppio;
    ViesDouble::Risposta silenzio;
    silenzio.silenzio = true;
    // The headers arrive but the body stays incomplete, so the lookup gets past the reply limit
    // and stalls in the body.
    ViesDouble::Risposta troncata = ViesDouble::valida("ROSSI SRL", "VIA ROMA 1");
    troncata.corpoTroncato = true;
    // Each case gets a short limit only for the phase it stalls in, so a limit that
    // never started would show as the connection limit instead.
    struct Caso {
        const char* nome;
        ViesDouble::Risposta risposta;
        ViesTempi tempi;
    };
    // The third limit covers the wait for headers, the fourth the body. In the first case 3000 ms
    // of delay meets a 200 ms limit.
    const Caso casi[] = {
        {"slow headers", ViesDouble::lenta(3000ms), {2000ms, 2000ms, 200ms, 2000ms}},
        {"never answers", silenzio, {2000ms, 2000ms, 200ms, 2000ms}},
        {"stalled body", troncata, {2000ms, 2000ms, 2000ms, 200ms}},
    };
    for (const Caso& c : casi) {
        doppio.rispondi(c.risposta);
        const Vies client(doppio.indirizzo(), c.tempi);
        EXPECT_EQ(messaggio(client.cerca("01234567897")), nonRisponde) << c.nome;
        EXPECT_TRUE(doppio.attendiChiusure(1s)) << c.nome;
    }
}

TEST(Vies, RefusedConnectionIsUnreachable) {
    const Vies client(QStringLiteral("http://127.0.0.1:%1/x").arg(test::portaChiusa()),
                      tempiBrevi());
    EXPECT_EQ(messaggio(client.cerca("01234567897")), nonRaggiungibile);
}

TEST(Vies, ConnectionAndOpeningLimits) {
    // The double speaks plain TCP and stays silent, so a TLS client never completes its
    // connection.
    ViesDouble doppio;
    ViesDouble::Risposta silenzio;
    silenzio.silenzio = true;
    doppio.rispondi(silenzio);

    // The TCP connection is accepted, but the handshake gets no answer. With the connection limit
    // shortest, the lookup ends as unreachable.
    const Vies connessioneBreve(doppio.indirizzo("https"),
                                ViesTempi{200ms, 2000ms, 2000ms, 2000ms});
    EXPECT_EQ(messaggio(connessioneBreve.cerca("01234567897")), nonRaggiungibile);
    EXPECT_TRUE(doppio.attendiChiusure(1s));

    // Same stall with the opening limit shortest: the message changes to the one for no answer, so
    // both limits are running during the handshake.
    const Vies aperturaBreve(doppio.indirizzo("https"), ViesTempi{2000ms, 200ms, 2000ms, 2000ms});
    EXPECT_EQ(messaggio(aperturaBreve.cerca("01234567897")), nonRisponde);
    EXPECT_TRUE(doppio.attendiChiusure(1s));
    // Both lookups did reach the double, one connection each, so the stall was in the handshake
    // and nothing was retried.
    EXPECT_EQ(doppio.connessioniAccettate(), 2);
    EXPECT_TRUE(doppio.richieste().empty());
}

TEST(Vies, UntrustedCertificateFailsTheHandshake) {
    // The self-signed certificate chains to none of the trusted roots, so the handshake has to
    // fail, and with its own message rather than the unreachable one.
    ViesDouble doppio(ViesDouble::Trasporto::Tls,
                      fileDiProva("test_only_self_signed_127.0.0.1.crt"),
                      fileDiProva("test_only_self_signed_127.0.0.1.key"));
    doppio.rispondi(ViesDouble::valida("ROSSI SRL", "VIA ROMA 1"));
    const Vies client(doppio.indirizzo(), tempiBrevi());
    EXPECT_EQ(messaggio(client.cerca("01234567897")), tlsFallita);
    // Nothing was sent over the untrusted channel.
    EXPECT_TRUE(doppio.richieste().empty());
}
