// The Epson in the ledger: what an earlier attempt left unproven on the
// printer, settled by the same counting and table as the Custom's, against
// the Epson double. Every case ends with one document per sale on the
// printer, equal to its bill with its payments, and nothing standing that
// the database does not hold.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "data/analisi_repo.h"
#include "doubles/epson_double.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/registro_epson.h"
#include "fiscale/stampa_fiscale_fixture.h"
#include "support/pump.h"
#include "support/riga_giornale.h"

namespace tavolex::test {
namespace {

using G = EpsonDouble::Guasto;

struct RegistroEpson : StampaFiscaleFixture {
    EpsonDouble rt;

    RegistroEpson() {
        puntaA(rt.porta());
        rt.impostaZ(41);
        rt.impostaDocumento(6);
    }

    // A bill of one line at 17.00 at the table, paid by the given methods
    // (cents each), on the order `comanda` (a new one when none).
    qint64 conto1(std::vector<std::pair<qint64, qint64>> pagamenti,
                  std::optional<qint64> comanda = std::nullopt, qint64 tavolo = 3) {
        if (!comanda) {
            comanda = ordine(tavolo);
            riga(*comanda, QStringLiteral("Cena"), 1700);
        }
        QList<PagamentoConto> p;
        for (const auto& [m, cent] : pagamenti) p.append({modalita(m), cent, 0});
        return documento({.comandaId = *comanda, .pagamenti = p, .tipo = kCommerciale});
    }

    // A bill of 17.00 paid cash on a new order at table 3, its closing
    // carried out and its reply lost.
    qint64 chiusoPerso() {
        const qint64 comanda = ordine(3);
        riga(comanda, QStringLiteral("Cena"), 1700);
        const qint64 id = conto1({{1, 1700}}, comanda);
        rt.iniettaSu("108701", {G::silenzio});
        EXPECT_EQ(emetti(id).esito, EsitoRt::incerto);
        EXPECT_TRUE(rt.attendiFine());
        return id;
    }

    // The bill again, a closing of it standing: it takes that, printing no
    // line; then the printer's documents not voided, from the `da`-th on.
    std::vector<EpsonDouble::Chiuso> prendeQuelloCheSta(qint64 id, std::size_t da = 0) {
        const qsizetype inizio = rt.comandi().size();
        const RisultatoRt r = emetti(id);
        EXPECT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
        EXPECT_TRUE(rt.attendiFine());
        EXPECT_TRUE(rt.comandi().mid(inizio).filter(QRegularExpression("^1080")).isEmpty());
        return validi(da);
    }

    // The printer's documents not voided (from here or at its keys), from
    // the `da`-th closed on.
    std::vector<EpsonDouble::Chiuso> validi(std::size_t da = 0) {
        std::vector<EpsonDouble::Chiuso> v;
        const auto chiusi = rt.chiusi();
        for (std::size_t i = da; i < chiusi.size(); ++i)
            if (!chiusi[i].annullato && !rt.annullato(chiusi[i].numeroZ, chiusi[i].numero))
                v.push_back(chiusi[i]);
        return v;
    }

    // The document printed, equal to the one standing: number, closure,
    // total and, in order, the payments' kinds and amounts (the last one is
    // what was left to pay, as the printer fills it in).
    void uguale(qint64 id, const EpsonDouble::Chiuso& c) {
        const Documento d = doc(id);
        EXPECT_EQ(d.statoFiscale, kStampato);
        EXPECT_EQ(d.rtNumeroDoc, c.numero);
        EXPECT_EQ(d.rtNumeroZ, c.numeroZ);
        EXPECT_EQ(d.totaleCent, c.totaleCent);
        const std::vector<EpsonDouble::Chiuso::Pagamento> pagati = sql([&](Conn& conn) {
            std::vector<EpsonDouble::Chiuso::Pagamento> v;
            for (const auto& row :
                 conn.select(QStringLiteral("SELECT m.tipo_rt AS tipo, p.importo_cent AS cent "
                                            "FROM documento_pagamenti p JOIN modalita_pagamento m "
                                            "ON m.id = p.modalita_id WHERE p.documento_id = %1 "
                                            "ORDER BY p.id")
                                 .arg(id))) {
                const QString t = row.value(QStringLiteral("tipo")).toString();
                v.push_back({t == QStringLiteral("CONTANTI")       ? 1
                             : t == QStringLiteral("NON_RISCOSSO") ? 51
                                                                   : 3,
                             row.value(QStringLiteral("cent")).toLongLong()});
            }
            return v;
        });
        ASSERT_EQ(c.pagamenti.size(), pagati.size());
        for (std::size_t i = 0; i < pagati.size(); ++i) {
            EXPECT_EQ(c.pagamenti[i].tipo, pagati[i].tipo) << i;
            if (i + 1 < pagati.size()) {
                EXPECT_EQ(c.pagamenti[i].importo, pagati[i].importo) << i;
            }
        }
    }
};

// A list whose own count was lost takes the count an earlier list read only
// where the closure it read is the one read with that count: after a close
// at the printer's keys that count restarted, and the receipt's number is
// left to the readings after it.
TEST(RegistroEpsonGiornale, aCountReadBeforeACloseNeverNumbersAReceiptAfterIt) {
    namespace ep = registro::epson;
    for (const bool aiTasti : {false, true}) {
        SCOPED_TRACE(aiTasti ? "a close at the keys between" : "no close between");
        QList<RtLog> righe;
        const auto lista = [&](qint64 documento, const QString& z, const QString& verifica,
                               const QString& fine) {
            for (const auto& [c, r] : {std::pair{ep::kZ, z},
                                       {ep::kAbbandona, QStringLiteral("108800")},
                                       {ep::kVerifica, verifica},
                                       {ep::kApri, QStringLiteral("108500")},
                                       {QStringLiteral("108001PIZZA"), QStringLiteral("108000")},
                                       {QStringLiteral("108401CONTANTI"), QStringLiteral("108400")},
                                       {ep::kFine, fine}})
                righe << rigaGiornale(righe.size() + 1, c, r, documento);
        };
        // Receipt n. 7 of closure 42, its count read after it.
        lista(1, "2050270000000000000000000041", "107001000710000", "108700");
        righe << rigaGiornale(righe.size() + 1, ep::kVerifica, "107001000810000", 1);
        // The next list reads closure 43 after a close at the keys; its
        // count and its closing's reply are lost.
        lista(2,
              aiTasti ? QStringLiteral("2050270000000000000000000042")
                      : QStringLiteral("2050270000000000000000000041"),
              QString(), QString());
        const QList<registro::Voce> voci = ep::aperte(righe, {{1, 7}});
        ASSERT_EQ(voci.size(), 1);
        EXPECT_EQ(voci.first().prima, aiTasti ? std::nullopt : std::optional<qint64>(7));
        EXPECT_EQ(ep::contatoreNoto(righe.mid(0, 8), false, aiTasti ? 43 : 42),
                  aiTasti ? std::nullopt : std::optional<qint64>(7));
    }
}

// The replies so far are journalled before a closing goes out: a program
// stopped inside a body leaves a closing that never went out, which neither
// is an item nor hides the count of a closing before it.
TEST(RegistroEpsonGiornale, aClosingAfterAnUnansweredBodyNeverWentOut) {
    namespace ep = registro::epson;
    QList<RtLog> righe;
    const auto riga = [&](const QString& comando, std::optional<QString> risposta,
                          qint64 documento) {
        righe << rigaGiornale(righe.size() + 1, comando, risposta, documento);
    };
    const auto lista = [&](qint64 documento, std::optional<QString> verifica,
                           std::optional<QString> corpo, std::optional<QString> fine) {
        riga(ep::kZ, corpo ? std::optional<QString>("2050270000000000000000000041") : corpo,
             documento);
        riga(ep::kAbbandona, corpo ? std::optional<QString>("108800") : corpo, documento);
        riga(ep::kVerifica, verifica, documento);
        riga(ep::kApri, corpo, documento);
        riga(QStringLiteral("108001PIZZA"), corpo, documento);
        riga(QStringLiteral("108401CONTANTI"), corpo, documento);
        riga(ep::kFine, fine, documento);
    };
    // Its closing's reply lost after the body was answered: an item, counted from 7.
    lista(3, QStringLiteral("107001000810000"), QStringLiteral("108000"), QString());
    // Another sale stopped inside its body: every row unanswered.
    lista(4, std::nullopt, std::nullopt, std::nullopt);
    QList<registro::Voce> voci = ep::aperte(righe, {});
    ASSERT_EQ(voci.size(), 1);
    EXPECT_EQ(voci.first().documentoId, 3);
    EXPECT_EQ(voci.first().prima, 7);
    EXPECT_TRUE(voci.first().leggibile);
    // The next reading moved by one: the closing went out, receipt n. 8.
    riga(ep::kZ, QStringLiteral("2050270000000000000000000041"), 3);
    riga(ep::kAbbandona, QStringLiteral("108800"), 3);
    riga(ep::kVerifica, QStringLiteral("107001000910000"), 3);
    voci = ep::aperte(righe, {});
    ASSERT_EQ(voci.size(), 1);
    EXPECT_EQ(voci.first().prova, recupero::Prova::mosso);
    EXPECT_EQ(voci.first().numero, 8);
}

TEST(RegistroEpsonGiornale, aCountMovedByEveryClosingSinceProvesTheReceipt) {
    // A receipt's closing reply lost (next number 2), then a void of another
    // receipt whose reply was lost: the receipts' count, read by the next
    // sale, moved by both, so both numbered and the receipt is n. 2.
    // Invoices are numbered apart: one between, whatever its closing's reply,
    // leaves the receipts' count as it was, and never hides the receipt.
    namespace ep = registro::epson;
    const QString z = QStringLiteral("2050270000000000000000000041");
    struct Caso {
        const char* nome;
        bool fattura;   // the document between is an invoice, else a void
        QString fine;   // its closing's reply
        QString letto;  // the next sale's reading
    };
    const Caso casi[] = {
        {"a void between, its reply lost, moved by both", false, "", "107001000410000"},
        {"an invoice between, answered, moved by the receipt alone", true, "108700",
         "107001000310000"},
        {"an invoice between, its reply lost, moved by the receipt alone", true, "",
         "107001000310000"},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QList<RtLog> righe;
        const auto riga = [&](const QString& comando, const QString& risposta, qint64 documento) {
            righe << rigaGiornale(righe.size() + 1, comando, risposta, documento);
        };
        for (const auto& [c, r] : {std::pair{ep::kZ, z},
                                   {ep::kAbbandona, "108800"},
                                   {ep::kVerifica, "107001000210000"},
                                   {ep::kApri, "108500"},
                                   {"108001PIZZA", "108000"},
                                   {"108401CONTANTI", "108400"},
                                   {ep::kFine, ""}})
            riga(c, r, 2);
        if (caso.fattura) {
            for (const auto& [c, r] : {std::pair{ep::kZ, z},
                                       {ep::kFatture, "422500010000000000000000000"},
                                       {ep::kAbbandona, "108800"},
                                       {"10890100000", "108900"},
                                       {"108001VINO", "108000"},
                                       {"108401CARTA", "108400"},
                                       {ep::kFine, caso.fine}})
                riga(c, r, 3);
        } else {
            riga(ep::kAnnullo + "0041 0001 01062026 99MEY012345", caso.fine, 3);
        }
        QList<registro::Voce> voci = ep::aperte(righe, {{3, std::nullopt}});
        ASSERT_EQ(voci.size(), 1);
        EXPECT_EQ(voci.first().prova, recupero::Prova::ignoto);
        // Only the closing that may have numbered keeps the count from proving it.
        EXPECT_EQ(voci.first().leggibile, caso.fattura);
        for (const auto& [c, r] :
             {std::pair{ep::kZ, z}, {ep::kAbbandona, "108800"}, {ep::kVerifica, caso.letto}})
            riga(c, r, 4);
        voci = ep::aperte(righe, {{3, std::nullopt}});
        ASSERT_EQ(voci.size(), 1);
        EXPECT_EQ(voci.first().documentoId, 2);
        EXPECT_EQ(voci.first().prova, recupero::Prova::mosso);
        EXPECT_EQ(voci.first().numero, 2);
    }
}

TEST(RegistroEpsonGiornale, aClosureReadOnlyAfterTheFactIsTakenOnlyWhereNoCloseCanLieBetween) {
    // An earlier sale read closure 42; a receipt's closure reading before its
    // list answered empty, its closing's reply lost. A later reading gives
    // its closure only right after its closing, or where it still reads the
    // closure read before it: otherwise a close at the printer's keys may
    // lie between, and a void by that closure could hit another receipt.
    namespace ep = registro::epson;
    const QString z42 = QStringLiteral("2050270000000000000000000041");
    const QString z43 = QStringLiteral("2050270000000000000000000042");
    struct Caso {
        const char* nome;
        bool prima;  // closure 42 read by an earlier sale
        std::vector<std::pair<QString, QString>> dopo;
        std::optional<qint64> z;
        qint64 documento = 3;  // of the rows after it
        // Past the closure read before, such a close did happen: only the
        // paper tells whether the count moved for this receipt.
        bool provato = true;
    };
    const Caso casi[] = {
        {"read right after, in its own attempt",
         true,
         {{ep::kVerifica, "107001000910000"}, {ep::kZ, z43}},
         43,
         2},
        {"read later, moved past the one read before",
         true,
         {{ep::kZ, z43}, {ep::kAbbandona, "108800"}, {ep::kVerifica, "107001000910000"}},
         std::nullopt,
         3,
         false},
        {"read later, the one read before",
         true,
         {{ep::kZ, z42}, {ep::kAbbandona, "108800"}, {ep::kVerifica, "107001000910000"}},
         42},
        {"read later, none read before",
         false,
         {{ep::kZ, z42}, {ep::kAbbandona, "108800"}, {ep::kVerifica, "107001000910000"}},
         std::nullopt},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        QList<RtLog> righe;
        const auto riga = [&](const QString& comando, const QString& risposta, qint64 documento) {
            righe << rigaGiornale(righe.size() + 1, comando, risposta, documento);
        };
        if (caso.prima)
            for (const auto& [c, r] : {std::pair{ep::kZ, z42},
                                       {ep::kAbbandona, "108800"},
                                       {ep::kVerifica, "107001000710000"}})
                riga(c, r, 1);
        for (const auto& [c, r] : {std::pair{ep::kZ, QString()},
                                   {ep::kAbbandona, "108800"},
                                   {ep::kVerifica, "107001000810000"},
                                   {ep::kApri, "108500"},
                                   {"108001PIZZA", "108000"},
                                   {"108401CONTANTI", "108400"},
                                   {ep::kFine, ""}})
            riga(c, r, 2);
        for (const auto& [c, r] : caso.dopo) riga(c, r, caso.documento);
        const QList<registro::Voce> voci = ep::aperte(righe, {});
        ASSERT_EQ(voci.size(), 1);
        EXPECT_EQ(voci.first().prova,
                  caso.provato ? recupero::Prova::mosso : recupero::Prova::ignoto);
        EXPECT_EQ(voci.first().numero, caso.provato ? std::optional<qint64>(8) : std::nullopt);
        EXPECT_EQ(voci.first().z, caso.z);
    }
}

TEST_F(RegistroEpson, aPaymentAnsweredEmptyNeverLetsTheClosingGoOut) {
    // Carried out or not, the payment's empty reply stops the list before
    // its closing; the next attempt aborts the open body and prints it whole.
    struct Caso {
        const char* nome;
        int volta;
        G guasto;
    };
    for (const Caso& caso : {Caso{"first payment, carried out", 1, G::vuota},
                             Caso{"first payment, not carried out", 1, G::vuotaInerte},
                             Caso{"last payment, carried out", 2, G::vuota},
                             Caso{"last payment, not carried out", 2, G::vuotaInerte}}) {
        SCOPED_TRACE(caso.nome);
        const std::size_t prima = rt.chiusi().size();
        const qint64 id = conto1({{2, 1000}, {1, 700}});
        rt.iniettaSu("108401", {caso.guasto}, caso.volta);
        const qsizetype inizio = rt.comandi().size();
        const RisultatoRt r = emetti(id);
        EXPECT_EQ(r.esito, EsitoRt::errore) << r.messaggio.toStdString();
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_FALSE(rt.comandi().mid(inizio).contains(QStringLiteral("108701")));
        EXPECT_EQ(rt.chiusi().size(), prima);
        rt.togliGuasti();

        ASSERT_EQ(emetti(id).esito, EsitoRt::ok);
        ASSERT_TRUE(rt.attendiFine());
        const auto v = validi(prima);
        ASSERT_EQ(v.size(), 1u);
        uguale(id, v[0]);
    }
}

TEST_F(RegistroEpson, aRefusedReadingAfterAWrongNoStopsAndTheNextAttemptTakesTheDocument) {
    // The closing carried out and its reply lost; "Non è uscito: riprova";
    // the reading of the counter refused: nothing prints. The next attempt
    // reads it moved and takes the document standing.
    for (const bool fattura : {false, true}) {
        SCOPED_TRACE(fattura ? "invoice" : "receipt");
        const std::size_t prima = rt.chiusi().size();
        const qint64 id = fattura ? fatturaTipo() : conto1({{1, 1700}});
        rt.iniettaSu("108701", {G::silenzio});
        ASSERT_EQ(emetti(id).esito, EsitoRt::incerto);
        ASSERT_TRUE(rt.attendiFine());
        ASSERT_EQ(rt.chiusi().size(), prima + 1);
        rt.iniettaSu(fattura ? "4225" : "107001", {G::sostituita, 0, "ERR01"});
        const qsizetype inizio = rt.comandi().size();
        const RisultatoRt rifiutata = emetti(id);
        EXPECT_EQ(rifiutata.esito, EsitoRt::errore) << rifiutata.messaggio.toStdString();
        EXPECT_FALSE(rifiutata.messaggio.contains("non risponde"));
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_TRUE(rt.comandi().mid(inizio).filter(QRegularExpression("^1080")).isEmpty());
        EXPECT_EQ(rt.chiusi().size(), prima + 1);
        rt.togliGuasti();

        const qsizetype poi = rt.comandi().size();
        const RisultatoRt r = emetti(id);
        ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_TRUE(rt.comandi().mid(poi).filter(QRegularExpression("^1080")).isEmpty());
        const auto v = validi(prima);
        ASSERT_EQ(v.size(), 1u);
        if (fattura) {
            EXPECT_EQ(doc(id).rtNumeroDoc, v[0].fattura);
        } else {
            uguale(id, v[0]);
        }
    }
}

TEST_F(RegistroEpson, theBillAgainVoidsTheStandingReceiptUnlessItSellsTheSame) {
    // The closing carried out and its reply lost; then the bill again, with
    // or without "Chiudi" first, as it was or changed. What stands and is
    // not the bill is voided before the bill's first line.
    struct Caso {
        const char* nome;
        bool chiudi;
        bool rigaAggiunta;
        bool carta;  // paid by card instead of cash
        bool preso;  // the standing receipt is the bill's
    };
    for (const Caso& caso : {Caso{"Chiudi, a line added", true, true, false, false},
                             Caso{"Chiudi, cash to card", true, false, true, false},
                             Caso{"again, cash to card", false, false, true, false},
                             Caso{"again, a line added", false, true, false, false},
                             Caso{"again, the same", false, false, false, true}}) {
        SCOPED_TRACE(caso.nome);
        const std::size_t prima = rt.chiusi().size();
        const qint64 id = chiusoPerso();
        const qint64 comanda = *doc(id).comandaId;
        ASSERT_EQ(rt.chiusi().size(), prima + 1);
        const int numero = rt.chiusi().back().numero;
        if (caso.chiudi) await(conto.scartaNonStampati(comanda));
        if (caso.rigaAggiunta) riga(comanda, QStringLiteral("Caffè"), 150);
        const qint64 totale = caso.rigaAggiunta ? 1850 : 1700;
        const qint64 nuovo = conto1({{caso.carta ? 2 : 1, totale}}, comanda);

        const qsizetype inizio = rt.comandi().size();
        const RisultatoRt r = emetti(nuovo);
        ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
        ASSERT_TRUE(rt.attendiFine());
        const QStringList inviati = rt.comandi().mid(inizio);
        const qsizetype annullo = inviati.indexOf(QRegularExpression("10780110101VOID.*"));
        const qsizetype riga1 = inviati.indexOf(QRegularExpression("1080.*"));
        EXPECT_EQ(riga1 < 0, caso.preso);
        EXPECT_EQ(annullo < 0, caso.preso);
        if (!caso.preso) {
            EXPECT_LT(annullo, riga1);
        }
        EXPECT_EQ(rt.annullato(42, numero), !caso.preso);
        const auto v = validi(prima);
        ASSERT_EQ(v.size(), 1u);
        uguale(nuovo, v[0]);
        await(conto.scartaNonStampati(comanda));
    }
}

TEST_F(RegistroEpson, aCloseAtTheKeysThenTheBillChangedAsksAboutTheEarlierReceiptNeverTakesIt) {
    // The closing carried out, its reply lost; a close at the printer's
    // keys; the bill made again paid by card. No counter proves the earlier
    // receipt and it is not this bill's: asked about, "Sì" voids it before
    // the bill prints, "No" (the cashier's word) prints the bill.
    for (const bool si : {true, false}) {
        SCOPED_TRACE(si ? "Sì" : "No");
        const qint64 id = chiusoPerso();
        const qint64 comanda = *doc(id).comandaId;
        rt.togliGuasti();
        await(conto.segnaErrore(id, kStampaNonAvvenuta));
        const EpsonDouble::Chiuso prima = rt.chiusi().back();
        ASSERT_TRUE(rt.chiusuraAMano());
        const std::size_t chiusi = validi().size();
        const qint64 nuovo = conto1({{2, 1700}}, comanda);

        const RisultatoRt r = emetti(nuovo);
        ASSERT_TRUE(rt.attendiFine());
        ASSERT_EQ(r.esito, EsitoRt::incerto) << r.messaggio.toStdString();
        EXPECT_EQ(r.dubbio, DubbioRt::scontrinoPrecedente);
        EXPECT_EQ(r.numeroIncompleto, prima.numero);
        EXPECT_EQ(r.zIncompleto, prima.numeroZ);
        EXPECT_TRUE(r.messaggio.contains(QStringLiteral("Se è uscito è lo scontrino n. %1 della "
                                                        "chiusura %2")
                                             .arg(prima.numero)
                                             .arg(prima.numeroZ)))
            << r.messaggio.toStdString();
        EXPECT_EQ(validi().size(), chiusi);

        await(StampaFiscale::registraIncompleto(conto, nuovo, r, si, kStampaNonAvvenuta));
        const RisultatoRt dopo = emetti(nuovo);
        ASSERT_TRUE(rt.attendiFine());
        ASSERT_EQ(dopo.esito, EsitoRt::ok) << dopo.messaggio.toStdString();
        EXPECT_EQ(rt.annullato(prima.numeroZ, prima.numero), si);
        const auto v = validi();
        ASSERT_EQ(v.size(), chiusi + (si ? 0 : 1));
        uguale(nuovo, v.back());
        await(conto.scartaNonStampati(comanda));
    }
}

TEST_F(RegistroEpson, aYesAboutTheEarlierReceiptStandsWhenTheNextReadingFailsAgain) {
    // As above, the count from 0, so after the close it reads as if nothing
    // had printed, and the closure reading refused on every attempt: each
    // attempt could still prove the earlier receipt by reading. Once the
    // cashier said it stands, the next attempt whose reading fails again
    // voids it before the bill prints, never asking again.
    rt.impostaDocumento(0);
    const qint64 id = chiusoPerso();
    rt.togliGuasti();
    await(conto.segnaErrore(id, kStampaNonAvvenuta));
    const EpsonDouble::Chiuso prima = rt.chiusi().back();
    ASSERT_TRUE(rt.chiusuraAMano());
    const std::size_t chiusi = validi().size();
    const qint64 nuovo = conto1({{2, 1700}}, *doc(id).comandaId);

    rt.iniettaSu("20502700", {G::err});
    const RisultatoRt r = emetti(nuovo);
    ASSERT_TRUE(rt.attendiFine());
    ASSERT_EQ(r.esito, EsitoRt::incerto) << r.messaggio.toStdString();
    ASSERT_EQ(r.dubbio, DubbioRt::scontrinoPrecedente);
    EXPECT_EQ(r.numeroIncompleto, prima.numero);
    await(StampaFiscale::registraIncompleto(conto, nuovo, r, true, kStampaNonAvvenuta));

    rt.iniettaSu("20502700", {G::err});
    const RisultatoRt dopo = emetti(nuovo);
    ASSERT_TRUE(rt.attendiFine());
    ASSERT_EQ(dopo.esito, EsitoRt::ok) << dopo.messaggio.toStdString();
    EXPECT_TRUE(rt.annullato(prima.numeroZ, prima.numero));
    const auto v = validi();
    ASSERT_EQ(v.size(), chiusi);
    uguale(nuovo, v.back());
}

TEST_F(RegistroEpson, anotherSaleBetweenProvesTheStandingReceipt) {
    // The bill's closing carried out, its reply lost; another table's sale
    // prints; the bill again takes what stands, proven by the other sale's
    // readings, whether or not the cashier said it did not come out.
    const qint64 id = conto1({{1, 1700}});
    rt.iniettaSu("108701", {G::silenzio});
    ASSERT_EQ(emetti(id).esito, EsitoRt::incerto);
    ASSERT_TRUE(rt.attendiFine());
    await(conto.segnaErrore(id, kStampaNonAvvenuta));
    const qint64 altro = conto1({{2, 1700}}, std::nullopt, 5);
    ASSERT_EQ(emetti(altro).esito, EsitoRt::ok);
    ASSERT_TRUE(rt.attendiFine());

    const auto v = prendeQuelloCheSta(id);
    ASSERT_EQ(v.size(), 2u);
    uguale(id, v[0]);
    uguale(altro, v[1]);
}

TEST_F(RegistroEpson, aClosingWhoseReplyWasLostIsJournalledAsNotAnswered) {
    const qint64 id = chiusoPerso();
    const QList<RtLog> righe = giornale(id);
    ASSERT_FALSE(righe.isEmpty());
    EXPECT_EQ(righe.last().comando, QStringLiteral("108701"));
    EXPECT_EQ(righe.last().risposta, QString());
    EXPECT_EQ(righe.last().esito, QStringLiteral("TIMEOUT"));
}

TEST_F(RegistroEpson, aCloseAtTheKeysSaysTheCountRestartedNeverThatItWasNotGiven) {
    // The closing carried out, its reply lost; a close at the printer's keys;
    // the bill again: the printer gives its count, but the close restarted
    // it, and the question says so.
    const qint64 id = chiusoPerso();
    rt.togliGuasti();
    ASSERT_TRUE(rt.chiusuraAMano());
    const RisultatoRt r = emetti(id);
    ASSERT_TRUE(rt.attendiFine());
    ASSERT_EQ(r.esito, EsitoRt::incerto) << r.messaggio.toStdString();
    EXPECT_EQ(r.messaggio, kTestoConteggioRiavviato);
}

TEST_F(RegistroEpson, anInvoiceBetweenNeverHidesTheStandingReceipt) {
    // A share's receipt closes, its reply lost; its question left unanswered,
    // or answered with a wrong "Non è uscito"; another order's invoice
    // prints. The share issued again: the receipt counter moved by its
    // closing alone (invoices are numbered apart), the sale is the same, so
    // it takes the receipt standing and prints nothing.
    for (const bool no : {false, true}) {
        SCOPED_TRACE(no ? "a wrong No" : "unanswered");
        const std::size_t prima = rt.chiusi().size();
        const qint64 comanda = ordine(no ? 4 : 3);
        riga(comanda, QStringLiteral("Cena"), 1700);
        const qint64 id = documento({.comandaId = comanda,
                                     .quota = QStringLiteral("1/2"),
                                     .pagamenti = {{modalita(1), 850, 0}},
                                     .importoQuota = 850,
                                     .tipo = kCommerciale});
        rt.iniettaSu("108701", {G::silenzio});
        ASSERT_EQ(emetti(id).esito, EsitoRt::incerto);
        ASSERT_TRUE(rt.attendiFine());
        rt.togliGuasti();
        ASSERT_EQ(rt.chiusi().size(), prima + 1);
        if (no) await(conto.segnaErrore(id, kStampaNonAvvenuta));
        const qint64 fattura = fatturaTipo();
        ASSERT_EQ(emetti(fattura).esito, EsitoRt::ok);
        ASSERT_TRUE(rt.attendiFine());

        const auto v = prendeQuelloCheSta(id, prima);
        ASSERT_EQ(v.size(), 2u);
        uguale(id, v[0]);
        EXPECT_EQ(doc(fattura).rtNumeroDoc, v[1].fattura);
    }
}

TEST_F(RegistroEpson, aClosingWhoseReplyWasLostCountsForTheDocumentsAfterIt) {
    // A receipt's closing carried out, its reply lost, the cashier's "Sì";
    // another bill's reading before its list answered empty and its closing
    // not carried out. That bill's counter before is no earlier reading: the
    // first closing may have numbered since, and it did.
    const qint64 primo = conto1({{1, 1700}});
    rt.iniettaSu("108701", {G::silenzio});
    ASSERT_EQ(emetti(primo).esito, EsitoRt::incerto);
    ASSERT_TRUE(rt.attendiFine());
    await(conto.segnaStampato(primo));
    ASSERT_EQ(rt.chiusi().size(), 1u);

    const qint64 altro = conto1({{2, 1700}}, std::nullopt, 5);
    rt.iniettaSu("107001", {G::vuota});
    rt.iniettaSu("108701", {G::vuotaInerte});
    ASSERT_EQ(emetti(altro).esito, EsitoRt::errore);
    ASSERT_TRUE(rt.attendiFine());
    ASSERT_EQ(rt.chiusi().size(), 1u);
    rt.togliGuasti();

    const RisultatoRt r = emetti(altro);
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    const auto v = validi();
    ASSERT_EQ(v.size(), 2u);
    uguale(altro, v[1]);
}

TEST_F(RegistroEpson, aClosureUnreadBeforeTheReceiptIsReadAgainAfterIt) {
    rt.iniettaSu("20502700", {G::vuota});
    const qint64 id = conto1({{1, 1700}});
    ASSERT_EQ(emetti(id).esito, EsitoRt::ok);
    ASSERT_TRUE(rt.attendiFine());
    const auto v = validi();
    ASSERT_EQ(v.size(), 1u);
    uguale(id, v[0]);
}

TEST_F(RegistroEpson, aReceiptToVoidAtThePrinterIsSettledByTheCashiersActNotAskedForEver) {
    // The bill's closing carried out, its reply lost, its closure never
    // readable; "Chiudi", a line added, the bill again: the receipt standing
    // cannot be voided from here, and the cashier is asked to void it at the
    // printer. Asked again until the act is told; "L'ho annullato" then has
    // the next attempt check it and print the bill once.
    const qint64 comanda = ordine(3);
    riga(comanda, QStringLiteral("Cena"), 1700);
    const qint64 id = conto1({{1, 1700}}, comanda);
    rt.iniettaSu("20502700", {G::vuota});
    rt.iniettaSu("108701", {G::silenzio});
    ASSERT_EQ(emetti(id).esito, EsitoRt::incerto);
    ASSERT_TRUE(rt.attendiFine());
    // Its closure refused to the next two attempts' readings.
    rt.iniettaSu("20502700", {G::err});
    rt.iniettaSu("20502700", {G::err});
    ASSERT_EQ(rt.chiusi().size(), 1u);
    const DocumentoChiuso prima = rt.chiusi().back();
    await(conto.scartaNonStampati(comanda));
    riga(comanda, QStringLiteral("Caffè"), 150);
    const qint64 nuovo = conto1({{1, 1850}}, comanda);

    RisultatoRt r;
    for (int volta = 0; volta < 2; ++volta) {
        r = emetti(nuovo);
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_EQ(r.esito, EsitoRt::errore) << r.messaggio.toStdString();
        EXPECT_EQ(r.dubbio, DubbioRt::annulloAMano) << r.messaggio.toStdString();
        EXPECT_TRUE(r.messaggio.contains(QStringLiteral("L'ho annullato")));
        EXPECT_EQ(r.numeroIncompleto, prima.numero);
    }
    rt.segnaAnnullato(prima.numeroZ, prima.numero);
    await(StampaFiscale::registraAnnulloAMano(conto, nuovo, r));
    // The closure readable again: the void check finds it voided.
    rt.togliGuasti();

    const RisultatoRt fatto = emetti(nuovo);
    ASSERT_EQ(fatto.esito, EsitoRt::ok) << fatto.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    const auto v = validi();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].totaleCent, 1850);
    EXPECT_EQ(doc(nuovo).statoFiscale, kStampato);
}

TEST_F(RegistroEpson, theDayCloseRecordsAKeptReceiptItProvesBeforeItsOwnClose) {
    // The closing carried out, its reply lost; "Chiudi"; the order's
    // documents discarded: the receipt, whose closing may have gone out, is
    // kept. The last moment a counter proves it: the day close records it
    // as the bill's print before "300101", never voids it.
    const qint64 id = chiusoPerso();
    const qint64 comanda = *doc(id).comandaId;
    ASSERT_EQ(rt.chiusi().size(), 1u);
    const DocumentoChiuso standing = rt.chiusi().back();
    await(conto.scartaNonStampati(comanda));
    ASSERT_EQ(doc(id).rtErrore, kScontrinoSostituito);

    const qsizetype inizio = rt.comandi().size();
    const RisultatoRt r = await(stampa.chiusuraZ());
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_TRUE(rt.comandi().mid(inizio).filter(QRegularExpression("^10780110101VOID")).isEmpty());
    EXPECT_FALSE(rt.annullato(standing.numeroZ, standing.numero));
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_EQ(doc(id).rtNumeroDoc, standing.numero);
    EXPECT_EQ(await(conto.residuo(comanda)).totaleCent(), 0);
    EXPECT_TRUE(
        r.registrate.contains(QStringLiteral("Lo scontrino n. %1 del tavolo").arg(standing.numero)))
        << r.registrate.toStdString();
    ASSERT_EQ(validi().size(), 1u);
}

TEST_F(RegistroEpson, anInvoiceLeftOpenOverADayCloseNeverCountsTheNextReceiptAsAnInvoice) {
    // An invoice left open on the printer, its journal never closing it or
    // with a closing that carried nothing out; the day close aborts it. A
    // receipt then closes, its reply lost, and another sale prints: that
    // receipt is counted as a receipt, taken by its bill, and the invoice
    // prints once. Each document closed stands held by one printed row, and
    // each Z's record holds the printer's closure.
    AnalisiRepo analisi{db, clock};
    // Long enough that a held reply is never given up while the test reads.
    TempiStampaFiscale tempi = tempiBrevi();
    tempi.epson.attesa = 20s;
    StampaFiscale lenta{conto, tempi};
    struct Caso {
        const char* nome;
        const char* comando;
        G guasto;
    };
    for (const Caso& caso :
         {Caso{"its closing refused", "108701", G::err},
          Caso{"its closing cut, not carried out", "108701", G::chiudiInerte},
          Caso{"a line refused, the list stopped", "1080", G::err},
          Caso{"the program stopped after its first line, settled at the start", "1080",
               G::trattenuta}}) {
        SCOPED_TRACE(caso.nome);
        const std::size_t prima = rt.chiusi().size();
        const qint64 fattura = fatturaTipo();
        rt.iniettaSu(caso.comando, {caso.guasto});
        if (caso.guasto == G::trattenuta) {
            // The whole list journalled, nothing answered; the program dies
            // there, the printer holding the one-line body open.
            QFuture<RisultatoRt> esito = lenta.emetti(fattura);
            ASSERT_TRUE(pumpUntil([&] { return rt.trattenute() > 0; }));
            const QList<RtLog> righe = giornale();
            rt.iniettaSu(QString(), {G::chiudiInerte});
            rt.rilascia();
            await(esito);
            ASSERT_TRUE(rt.attendiFine());
            rimetti(righe);
            sql([&](Conn& c) {
                c.execute(QStringLiteral("UPDATE documenti SET rt_errore = ? WHERE id = ?"),
                          {kStampaInterrotta, fattura});
                return 0;
            });
            rt.togliGuasti();
            EXPECT_FALSE(await(lenta.saldaInterrotto(fattura)));
            EXPECT_EQ(doc(fattura).rtErrore, kStampaNonAvvenuta);
        } else {
            EXPECT_NE(emetti(fattura).esito, EsitoRt::ok);
        }
        ASSERT_TRUE(rt.attendiFine());
        rt.togliGuasti();
        ASSERT_EQ(rt.chiusi().size(), prima);

        // The day close: its record holds the closure the printer made.
        const auto chiudi = [&](const QList<qint64>& documenti) {
            const RisultatoRt z = await(stampa.chiusuraZ());
            ASSERT_EQ(z.esito, EsitoRt::ok) << z.messaggio.toStdString();
            ASSERT_TRUE(rt.attendiFine());
            EXPECT_EQ(z.numeroZ, rt.z());
            const qint64 record = await(analisi.registraChiusura(z.numeroZ, z.totaleRtCent));
            const Chiusura c = sql([&](Conn& conn) {
                const Chiusure& ch = db.chiusure();
                return ch.select().where(ch.id.equals(record)).getSingle(conn);
            });
            EXPECT_EQ(c.rtNumeroZ, rt.z());
            EXPECT_EQ(c.numDocumenti, documenti.size());
            for (const qint64 d : documenti) EXPECT_EQ(doc(d).chiusuraId, record) << d;
        };
        chiudi({});
        EXPECT_EQ(rt.documento(), 0);

        const qint64 id = conto1({{1, 1700}});
        rt.iniettaSu("108701", {G::silenzio});
        ASSERT_EQ(emetti(id).esito, EsitoRt::incerto);
        ASSERT_TRUE(rt.attendiFine());
        rt.togliGuasti();
        ASSERT_EQ(rt.chiusi().size(), prima + 1);
        const qint64 altro = conto1({{2, 1700}}, std::nullopt, 5);
        ASSERT_EQ(emetti(altro).esito, EsitoRt::ok);
        ASSERT_TRUE(rt.attendiFine());

        const auto v = prendeQuelloCheSta(id, prima);
        ASSERT_EQ(v.size(), 2u);
        uguale(id, v[0]);
        EXPECT_EQ(v[0].numero, 1);
        uguale(altro, v[1]);
        EXPECT_EQ(v[1].numero, 2);
        const RisultatoRt r = emetti(fattura);
        ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
        ASSERT_TRUE(rt.attendiFine());
        const auto tutti = validi(prima);
        ASSERT_EQ(tutti.size(), 3u);
        ASSERT_TRUE(tutti[2].fattura.has_value());
        EXPECT_EQ(doc(fattura).rtNumeroDoc, tutti[2].fattura);
        EXPECT_EQ(doc(fattura).statoFiscale, kStampato);
        EXPECT_TRUE(rt.chiusureDegliAnnulli().empty());
        chiudi({id, altro, fattura});
    }
}

}  // namespace
}  // namespace tavolex::test
