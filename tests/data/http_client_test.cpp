// The shared HTTP helper's own promises, beyond what the VIES tests drive: the
// address rule, the body sink, the size bound and the gap between chunks.
#include <gtest/gtest.h>

#include <QBuffer>

#include "data/http_client.h"
#include "doubles/vies_double.h"

using namespace tavolex;
using namespace std::chrono_literals;
using tavolex::test::ViesDouble;

namespace {

HttpRichiesta richiestaA(const QString& url) {
    HttpRichiesta r;
    r.url = QUrl(url);
    // The last limit is the gap between chunks; it stays unset here, so only the test that sets it
    // can trip it.
    r.tempi = HttpTempi{2000ms, 2000ms, 2000ms, 2000ms, std::nullopt};
    return r;
}

}  // namespace

TEST(HttpClient, AdmitsHttpsAndLoopbackHttpOnly) {
    const std::pair<const char*, bool> casi[] = {
        {"https://example.com/x", true}, {"https://127.0.0.1:1/x", true},
        {"http://127.0.0.1:1/x", true},  {"http://[::1]:1/x", true},
        {"http://example.com/x", false}, {"http://192.168.1.200/x", false},
        {"ftp://127.0.0.1/x", false},    {"file:///etc/hosts", false},
        {"https:///x", false},           {"", false},
    };
    for (const auto& [url, ammesso] : casi) {
        EXPECT_EQ(indirizzoHttpAmmesso(QUrl(QString::fromLatin1(url))), ammesso) << url;
    }
    // A refused address surfaces as an exception, not as an interruption in the reply, so callers
    // handle the two separately.
    EXPECT_THROW(eseguiHttp(richiestaA("http://example.com/x")), std::invalid_argument);
}

TEST(HttpClient, ReadsStatusAndBodyOfAnErrorReply) {
    ViesDouble doppio;
    doppio.rispondi(ViesDouble::json(R"({"error":"no"})", 500));
    // An HTTP 500 is still a complete exchange: status and body come back and the interruption
    // stays Nessuna.
    const HttpRisposta r = eseguiHttp(richiestaA(doppio.indirizzo()));
    EXPECT_EQ(r.stato, 500);
    EXPECT_EQ(r.corpo, R"({"error":"no"})");
    EXPECT_EQ(r.interruzione, HttpRisposta::Interruzione::Nessuna);
    EXPECT_TRUE(doppio.attendiChiusure(1s));
}

TEST(HttpClient, SendsABodyFromADevice) {
    ViesDouble doppio;
    doppio.rispondi(ViesDouble::json("{}"));
    QByteArray dati(32 * 1024, 'x');
    // QBuffer works on dati without owning it, and the request holds only a pointer to the buffer,
    // so both must outlive the call.
    QBuffer sorgente(&dati);
    ASSERT_TRUE(sorgente.open(QIODevice::ReadOnly));
    HttpRichiesta r = richiestaA(doppio.indirizzo());
    r.metodo = "POST";
    r.sorgente = &sorgente;
    r.intestazioni = {{"X-Prova", "1"}};
    EXPECT_EQ(eseguiHttp(r).stato, 200);
    // ASSERT rather than EXPECT, because the next lines index the first request.
    ASSERT_EQ(doppio.richieste().size(), 1u);
    EXPECT_EQ(doppio.richieste()[0].metodo, "POST");
    EXPECT_EQ(doppio.richieste()[0].corpo, dati);
}

TEST(HttpClient, SinkTakesTheBodyAndMayStopIt) {
    ViesDouble doppio;
    const QByteArray corpo = "[" + QByteArray(100 * 1024, ' ') + "]";
    doppio.rispondi(ViesDouble::json(corpo));

    QByteArray preso;
    qint64 annunciati = 0;
    HttpRichiesta r = richiestaA(doppio.indirizzo());
    r.ricevi = [&](const QByteArray& pezzo, qint64 attesi) {
        // The body may come in several pieces, so they are appended; the announced size must end
        // up as the whole 102402 bytes, 100 * 1024 spaces plus two brackets.
        preso += pezzo;
        annunciati = attesi;
        return true;
    };
    const HttpRisposta intera = eseguiHttp(r);
    EXPECT_EQ(intera.interruzione, HttpRisposta::Interruzione::Nessuna);
    EXPECT_EQ(preso, corpo);
    EXPECT_EQ(annunciati, corpo.size());
    EXPECT_TRUE(intera.corpo.isEmpty());

    r.ricevi = [](const QByteArray&, qint64) { return false; };
    EXPECT_EQ(eseguiHttp(r).interruzione, HttpRisposta::Interruzione::Annullata);
    EXPECT_TRUE(doppio.attendiChiusure(1s));

    // An error reply stays in memory for its message, whatever the sink.
    doppio.rispondi(ViesDouble::json(R"({"error":"x"})", 404));
    // The first run left its body here; without clearing it, the final check could not show that
    // the sink got nothing.
    preso.clear();
    r.ricevi = [&](const QByteArray& pezzo, qint64) {
        preso += pezzo;
        return true;
    };
    const HttpRisposta errore = eseguiHttp(r);
    EXPECT_EQ(errore.corpo, R"({"error":"x"})");
    EXPECT_TRUE(preso.isEmpty());
}

TEST(HttpClient, BoundsTheBodyAndTheGapBetweenChunks) {
    ViesDouble doppio;
    doppio.rispondi(ViesDouble::json(QByteArray(4096, ' ')));
    HttpRichiesta grande = richiestaA(doppio.indirizzo());
    // 4096 bytes against a bound of 1000 must end as TroppoGrande.
    grande.corpoMassimo = 1000;
    EXPECT_EQ(eseguiHttp(grande).interruzione, HttpRisposta::Interruzione::TroppoGrande);

    // A body that stops halfway: only the gap limit is short.
    ViesDouble::Risposta troncata = ViesDouble::json("{}");
    troncata.corpoTroncato = true;
    doppio.rispondi(troncata);
    HttpRichiesta ferma = richiestaA(doppio.indirizzo());
    ferma.tempi = HttpTempi{2000ms, 2000ms, 2000ms, std::nullopt, 200ms};
    const HttpRisposta r = eseguiHttp(ferma);
    EXPECT_EQ(r.interruzione, HttpRisposta::Interruzione::Tempo);
    // The status arrived before the body stalled, so 200 alone does not mean a whole reply;
    // interruzione has to be checked too.
    EXPECT_EQ(r.stato, 200);
    EXPECT_TRUE(doppio.attendiChiusure(1s));
}
