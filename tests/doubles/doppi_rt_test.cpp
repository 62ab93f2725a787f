// The fiscal printer doubles themselves, spoken to over raw frames: what a
// command answers and whether it is carried out, on its own and with a fault.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "doubles/custom_double.h"
#include "doubles/epson_double.h"
#include "doubles/loopback.h"

namespace tavolex::test {
namespace {

using namespace std::chrono_literals;

constexpr char stx = 0x02;
constexpr char etx = 0x03;
constexpr char ack = 0x06;

// Bytes that arrive within `quiete` of each other, at most `limite` in all: a
// reply is one write of the double, so the quiet only ends it.
QByteArray leggi(int fd, std::chrono::milliseconds quiete, std::chrono::milliseconds limite) {
    QByteArray dati;
    const auto fine = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fine) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, int(quiete.count())) <= 0) {
            if (!dati.isEmpty()) break;
            continue;
        }
        char buffer[1024];
        const auto n = ::recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) break;
        dati.append(buffer, n);
    }
    return dati;
}

// One connection to a double: each command framed with the make's kind
// character and sequence, the raw bytes of the answer read back.
class Cliente {
public:
    Cliente(quint16 porta, char tipo, int primo)
        : _fd(connettiLocale(porta)), _tipo(tipo), _seq(primo) {}
    ~Cliente() {
        if (_fd >= 0) ::close(_fd);
    }
    Cliente(const Cliente&) = delete;
    Cliente& operator=(const Cliente&) = delete;
    bool aperto() const { return _fd >= 0; }

protected:
    QByteArray scambia(const QString& comando) {
        const QByteArray corpo =
            QByteArray::number(_seq).rightJustified(2, '0') + _tipo + comando.toLatin1();
        _seq = _seq == 99 ? 1 : _seq + 1;
        int somma = 0;
        for (const char b : corpo) somma += static_cast<unsigned char>(b);
        scriviTutto(_fd,
                    stx + corpo + QByteArray::number(somma % 100).rightJustified(2, '0') + etx);
        return leggi(_fd, 80ms, 10000ms);
    }
    int _fd;

private:
    char _tipo;
    int _seq;
};

// The Custom: the reply after the ACK, which is answered; "NAK" for a NAK.
class ClienteCustom : public Cliente {
public:
    explicit ClienteCustom(quint16 porta) : Cliente(porta, '0', 0) {}
    QByteArray invia(const QString& comando) {
        QByteArray r = scambia(comando);
        if (r.startsWith(0x15)) return "NAK";
        if (r.startsWith(ack)) {
            scriviTutto(_fd, QByteArray(1, ack));
            r.remove(0, 1);
        }
        return r;
    }
};

// The Epson: the reply unframed.
class ClienteEpson : public Cliente {
public:
    explicit ClienteEpson(quint16 porta) : Cliente(porta, 'E', 1) {}
    QByteArray invia(const QString& comando) {
        const QByteArray r = scambia(comando);
        const qsizetype inizio = r.indexOf(stx);
        const qsizetype fine = r.indexOf(etx, inizio);
        if (inizio < 0 || fine < 0) return {};
        const QByteArray contenuto = r.mid(inizio + 1, fine - inizio - 1);
        return contenuto.size() < 5 ? QByteArray() : contenuto.mid(3, contenuto.size() - 5);
    }
};

const QString kRiga =
    QStringLiteral("3101101361  1") + QString(32, QChar('P')) + QStringLiteral("000001200");
const QString kContanti =
    QStringLiteral("3007010022") + QString(22, QChar('C')) + QStringLiteral("000001200");

TEST(DoppioCustom, aWholeReceiptIsNumbered) {
    CustomDouble rt;
    ClienteCustom c(rt.porta());
    ASSERT_TRUE(c.aperto());
    for (const QString& comando :
         {QStringLiteral("1104"), kRiga, kContanti, QStringLiteral("3011"), QStringLiteral("3013")})
        c.invia(comando);
    const QByteArray r1003 = c.invia(QStringLiteral("1003"));
    ASSERT_GE(r1003.size(), 60);
    EXPECT_EQ(r1003.mid(56, 4), "0001");
    ASSERT_EQ(rt.chiusi().size(), 1u);
    EXPECT_EQ(rt.chiusi()[0].totaleCent, 1200);
    EXPECT_TRUE(rt.violazioni().isEmpty()) << rt.violazioni().join('\n').toStdString();
}

// What the printer does in the cases the fiscal flows build on: a refused
// closing keeps the body open, a Z aborts it and numbers again from 1, a void
// takes a number of its own and leaves the Z's total.
TEST(DoppioCustom, aRefusedClosingTheZAndAVoid) {
    using G = CustomDouble::Guasto;
    for (const G guasto : {G::nak, G::err}) {
        SCOPED_TRACE(int(guasto));
        CustomDouble rt;
        rt.impostaZ(11);
        rt.iniettaSu(QStringLiteral("3013"), {guasto, "ERR30"});
        ClienteCustom c(rt.porta());
        for (const QString& comando : {kRiga, kContanti, QStringLiteral("3011")}) c.invia(comando);
        EXPECT_NE(c.invia(QStringLiteral("3013")), "3013");
        EXPECT_TRUE(rt.chiusi().empty());
        EXPECT_EQ(c.invia(QStringLiteral("1012")), "5");
        EXPECT_EQ(c.invia(QStringLiteral("1021")), "00");
        // Closed on a second try, then voided: the void is document 2.
        EXPECT_EQ(c.invia(QStringLiteral("3013")), "3013");
        ASSERT_EQ(rt.chiusi().size(), 1u);
        EXPECT_EQ(c.invia(QStringLiteral("1012")), "0");
        for (const char flag : {'9', '0', '1'})
            EXPECT_EQ(c.invia(QStringLiteral("7101A00120001") +
                              QDate::currentDate().toString("ddMMyy") + QChar(flag)),
                      "1");
        EXPECT_EQ(c.invia(QStringLiteral("1003")).mid(56, 4), "0002");
        // A body left open goes with the Z; the next closure numbers from 1.
        c.invia(kRiga);
        EXPECT_EQ(c.invia(QStringLiteral("1012")), "1");
        c.invia(QStringLiteral("2002"));
        EXPECT_EQ(c.invia(QStringLiteral("1012")), "0");
        EXPECT_EQ(c.invia(QStringLiteral("1104")).left(4), "0012");
        EXPECT_EQ(rt.totaleZ(12), 0);
        for (const QString& comando :
             {kRiga, kContanti, QStringLiteral("3011"), QStringLiteral("3013")})
            c.invia(comando);
        EXPECT_EQ(c.invia(QStringLiteral("1003")).mid(56, 4), "0001");
        EXPECT_EQ(rt.chiusi().back().numeroZ, 13);
    }
}

TEST(DoppioCustom, anOpenInvoiceAndTheRecovery) {
    CustomDouble rt;
    ClienteCustom c(rt.porta());
    c.invia(QStringLiteral("7102300000"));
    EXPECT_EQ(c.invia(QStringLiteral("1012")), "0");
    EXPECT_EQ(c.invia(QStringLiteral("1021")), "04");
    c.invia(QStringLiteral("71020"));
    EXPECT_EQ(c.invia(QStringLiteral("1021")), "00");
    // An invoice left open is aborted by the Z too.
    c.invia(QStringLiteral("7102300000"));
    c.invia(kRiga);
    c.invia(QStringLiteral("2002"));
    EXPECT_EQ(c.invia(QStringLiteral("1021")), "00");
    EXPECT_EQ(c.invia(QStringLiteral("71043R")), "ERR04");
    EXPECT_TRUE(rt.chiusi().empty());
}

// A scripted reply that is the printer's own error is a refusal like an
// injected one: nothing is carried out. The client's link texts ("ERR_IO"…)
// stand for a reply lost after the command acted.
TEST(DoppioCustom, aScriptedPrinterErrorCarriesNothingOut) {
    CustomDouble rt;
    rt.rispondi(QStringLiteral("3007"), "err 12");
    rt.rispondi(QStringLiteral("3013"), "ERR30");
    rt.rispondi(QStringLiteral("2002"), "ERR_IO");
    ClienteCustom c(rt.porta());
    // Each command and the reply it gets, in order.
    const std::pair<QString, QByteArray> scambi[] = {
        {kRiga, "3101"},    {kContanti, "err 12"}, {QStringLiteral("1012"), "1"},
        {"3011", "3011"},   {"3013", "ERR30"},     {QStringLiteral("1012"), "5"},
        {"2002", "ERR_IO"}, {"1012", "0"},         {"1104", "000100000000"},
    };
    for (const auto& [comando, risposta] : scambi)
        EXPECT_EQ(c.invia(comando), risposta) << comando.toStdString();
    EXPECT_TRUE(rt.chiusi().empty());
}

// The clock: "1001" gives day to minute after its code; "2001" is refused
// while a document is open or after documents of the open closure, else
// confirmed by "0" after its code and read back by "1001".
TEST(DoppioCustom, theClockIsReadAndSet) {
    CustomDouble rt;
    ClienteCustom c(rt.porta());
    const QByteArray ora = c.invia(QStringLiteral("1001"));
    ASSERT_EQ(ora.size(), 14);
    const QDateTime letta =
        QDateTime::fromString(QString::fromLatin1(ora.mid(4)), "ddMMyyhhmm").addYears(100);
    EXPECT_LE(std::abs(letta.secsTo(QDateTime::currentDateTime())), 120) << ora.toStdString();
    c.invia(kRiga);
    EXPECT_EQ(c.invia(QStringLiteral("20010103251430")), "ERR21");
    for (const QString& comando : {kContanti, QStringLiteral("3011"), QStringLiteral("3013")})
        c.invia(comando);
    EXPECT_EQ(c.invia(QStringLiteral("20010103251430")), "ERR54");
    c.invia(QStringLiteral("2002"));
    EXPECT_EQ(c.invia(QStringLiteral("20010103251430")), "20010");
    EXPECT_EQ(c.invia(QStringLiteral("1001")).left(12), "100101032514");
}

const QString kVendita = QStringLiteral("108001PIZZA0001000000001200011");
const QString kPagamento = QStringLiteral("108401CONTANTI0000000000001");

TEST(DoppioEpson, aRefusedClosingTheZAndAVoid) {
    EpsonDouble rt;
    rt.impostaZ(11);
    rt.iniettaSu(QStringLiteral("108701"), {EpsonDouble::Guasto::err});
    ClienteEpson c(rt.porta());
    for (const QString& comando :
         {QStringLiteral("108801"), QStringLiteral("108501"), kVendita, kPagamento})
        c.invia(comando);
    EXPECT_EQ(c.invia(QStringLiteral("108701")), "ERR");
    EXPECT_EQ(c.invia(QStringLiteral("107001")).mid(6, 5), "00010");
    EXPECT_EQ(c.invia(QStringLiteral("108701")), "108700");
    EXPECT_EQ(c.invia(QStringLiteral("107001")).mid(6, 5), "00021");
    ASSERT_EQ(rt.chiusi().size(), 1u);
    EXPECT_EQ(rt.chiusi()[0].totaleCent, 1200);
    // The void names the receipt: closure 12, number 1, today.
    const QString data = QDate::currentDate().toString("ddMMyyyy");
    EXPECT_EQ(c.invia("92052" + EpsonDouble::seriale + data + "00010012"), "92050");
    EXPECT_EQ(c.invia("10780110101VOID 0012 0001 " + data + " " + EpsonDouble::seriale), "107851");
    EXPECT_EQ(c.invia(QStringLiteral("107001")).mid(6, 5), "00031");
    EXPECT_EQ(c.invia("92052" + EpsonDouble::seriale + data + "00010012"), "92054");
    // "108801" and the Z each abort a body left open; the Z numbers from 1.
    c.invia(QStringLiteral("108501"));
    c.invia(kVendita);
    c.invia(QStringLiteral("108801"));
    EXPECT_EQ(c.invia(QStringLiteral("107001")).mid(10, 1), "1");
    c.invia(QStringLiteral("108501"));
    c.invia(kVendita);
    c.invia(QStringLiteral("300101"));
    EXPECT_EQ(c.invia(QStringLiteral("107001")).mid(6, 5), "00011");
    EXPECT_EQ(c.invia(QStringLiteral("20502700")).right(9), "000000012");
    EXPECT_EQ(rt.chiusi().size(), 1u);
    EXPECT_TRUE(rt.violazioni().isEmpty()) << rt.violazioni().join('\n').toStdString();
}

}  // namespace
}  // namespace tavolex::test
