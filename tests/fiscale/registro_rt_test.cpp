// What the Custom printer still owes, read from journals written by several
// sales' attempts: the items left open and what the rows after them prove.
#include <gtest/gtest.h>

#include "fiscale/registro_rt.h"
#include "support/riga_giornale.h"

namespace tavolex::registro {
namespace {

using recupero::Prova;

// A journal written row by row, ids in order.
struct Giornale {
    QList<RtLog> righe;
    Giornale& riga(const QString& comando, const QString& risposta,
                   std::optional<qint64> documento = 1) {
        righe << test::rigaGiornale(righe.size() + 1, comando, risposta, documento);
        return *this;
    }
    // A row written before its command went out and never answered: the
    // program stopped there.
    Giornale& senzaRisposta(const QString& comando) {
        righe << test::rigaGiornale(righe.size() + 1, comando, std::nullopt, 1);
        return *this;
    }
    // A receipt counter reading, as "1003" answers it.
    Giornale& numero(qint64 n, std::optional<qint64> documento = 1) {
        return riga("1003", QString(56, '0') + QString::number(n).rightJustified(4, '0'),
                    documento);
    }
    // The counters read again on a reconnect, as an attempt reads them: the
    // closure (41 made), then the receipt counter.
    Giornale& letto(qint64 n, std::optional<qint64> documento = 1) {
        return riga("1104", "004100000000", documento).numero(n, documento);
    }
    // A recovery closes the body left open: the counter read before it, then
    // the closure's counters; the number read after it is lost.
    Giornale& parzialeSenzaNumero(qint64 prima) {
        return numero(prima)
            .riga("3013", "3013")
            .riga("1104", "004100070000")
            .riga("1003", "ERR_IO");
    }
    // A recovery closes the body left open with no closure read before it;
    // the readings after it are lost, and the closure is read only by a
    // later attempt.
    Giornale& lettoPoi(qint64 prima) {
        return numero(prima)
            .riga("3013", "3013")
            .riga("1104", "ERR_IO")
            .riga("1003", "ERR_IO")
            .riga("1012", "0")
            .riga("1104", "004100000000");
    }
    // Another sale's whole receipt, its counter read before its list.
    Giornale& vendita(qint64 prima, qint64 documento) {
        numero(prima, documento).riga("1104", "004100000000", documento);
        riga("3101 riga", "3101", documento).riga("3013", "3013", documento);
        return numero(prima + 1, documento);
    }
};

TEST(RegistroRt, whatTheRowsAfterAPartialProve) {
    struct Caso {
        const char* nome;
        Giornale giornale;
        Stampati stampati;
        // Of the first item: none when nothing is open.
        std::optional<Prova> prova;
        std::optional<qint64> numero;
        bool leggibile = false;
        std::optional<qint64> z = 42;
    };
    const Caso casi[] = {
        {"nothing read since: the printer read now proves it",
         Giornale{}.parzialeSenzaNumero(7),
         {},
         Prova::ignoto,
         std::nullopt,
         true},
        {"read on a reconnect, moved by one: standing, to void",
         Giornale{}.parzialeSenzaNumero(7).riga("1104", "004100080000").numero(8),
         {},
         Prova::mosso,
         8},
        {"its closure read right after it is its own, whatever was read before",
         Giornale{}
             .riga("1104", "004000070000")
             .numero(7)
             .riga("3013", "3013")
             .riga("1104", "004100000000")
             .numero(8),
         {},
         Prova::mosso,
         8},
        {"closed by an invoice's attempt, the invoice held printed: a receipt, still to void",
         Giornale{}
             .riga("7102300000", "7102")
             .riga("71020", "7102")
             .parzialeSenzaNumero(7)
             .letto(8),
         {{1, std::nullopt}},
         Prova::mosso,
         8},
        {"none read before it, unchanged at a later reading: the count may have restarted "
         "at the printer's keys, so the paper tells",
         Giornale{}.lettoPoi(7).numero(7),
         {},
         Prova::ignoto,
         std::nullopt,
         false,
         std::nullopt},
        {"stopped at it, none read before it, unchanged at the start, and the next recovery "
         "finds its body still open past the payments: it closed nothing, and that "
         "recovery's closing is the body's",
         Giornale{}
             .numero(0)
             .senzaRisposta("3013")
             .riga("1104", "004100000000")
             .numero(0)
             .riga("1012", "5")
             .riga("1021", "00")
             .numero(0)
             .riga("3013", "3013")
             .riga("1104", "004100010000")
             .numero(1),
         {},
         Prova::mosso,
         1},
        {"the same with a body of lines only, which the keys can leave: the paper tells",
         Giornale{}
             .numero(0)
             .senzaRisposta("3013")
             .riga("1104", "004100000000")
             .numero(0)
             .riga("1012", "1")
             .riga("1021", "00")
             .numero(0)
             .riga("3011", "3011")
             .riga("3013", "3013")
             .riga("1104", "004100010000")
             .numero(1),
         {},
         Prova::ignoto,
         std::nullopt,
         false,
         std::nullopt},
        {"none read before it, moved at a later reading: standing, its closure unknown",
         Giornale{}.lettoPoi(7).numero(8),
         {},
         Prova::mosso,
         8,
         false,
         std::nullopt},
        {"read unchanged: it closed nothing",
         Giornale{}.parzialeSenzaNumero(7).letto(7),
         {},
         std::nullopt,
         std::nullopt},
        {"a close at the printer's keys before the next reading: only the paper tells, and "
         "the closure read after it is not the receipt's",
         Giornale{}
             .riga("1104", "004100070000")
             .numero(7)
             .riga("3013", "3013")
             .riga("1104", "ERR_IO")
             .riga("1003", "ERR_IO")
             .riga("1012", "0")
             .riga("1104", "004200000000")
             .numero(7),
         {},
         Prova::ignoto,
         std::nullopt,
         false,
         std::nullopt},
        {"read by another sale after its own receipt: that receipt counted",
         Giornale{}.parzialeSenzaNumero(7).vendita(8, 2),
         {{2, 9}},
         Prova::mosso,
         8},
        {"a void made in between is a numbered document too",
         Giornale{}.parzialeSenzaNumero(7).riga("7101A004100050106261", "1", 3).letto(9, 3),
         {},
         Prova::mosso,
         8},
        {"a reading that moved by more: someone printed at the keys",
         Giornale{}.parzialeSenzaNumero(7).letto(10),
         {},
         Prova::ignoto,
         std::nullopt,
         false},
        {"a day close in between: no counter can prove it",
         Giornale{}.parzialeSenzaNumero(7).riga("2002", "20020042").numero(8),
         {},
         Prova::ignoto,
         std::nullopt,
         false},
        {"a closure made at the keys since, read after it: the count started again",
         Giornale{}.parzialeSenzaNumero(7).riga("1104", "004200000000").numero(7),
         {},
         Prova::ignoto,
         std::nullopt,
         false},
        {"the same, a receipt of the new day reading as the next number",
         Giornale{}.parzialeSenzaNumero(0).riga("1104", "004200000000").numero(1),
         {},
         Prova::ignoto,
         std::nullopt,
         false},
        {"the user said it is on the printer",
         Giornale{}.parzialeSenzaNumero(7).riga("2002", "20020042").riga(kRispostaIncompleto, kSi),
         {},
         Prova::mosso,
         8},
        {"the user said it is not",
         Giornale{}.parzialeSenzaNumero(7).riga("2002", "20020042").riga(kRispostaIncompleto, "NO"),
         {},
         std::nullopt,
         std::nullopt},
        {"its void proven: settled",
         Giornale{}.parzialeSenzaNumero(7).letto(8).riga("7101A004200080106261", "1"),
         {},
         std::nullopt,
         std::nullopt},
        {"taken as its document's print",
         Giornale{}.parzialeSenzaNumero(7).letto(8),
         {{1, 8}},
         std::nullopt,
         std::nullopt},
        {"confirmed by the user as its document's print",
         Giornale{}.parzialeSenzaNumero(7),
         {{1, std::nullopt}},
         std::nullopt,
         std::nullopt},
        {"its document printed after it by a list of its own, held without a number (\"Sì\" "
         "after a stopped print): still to void",
         Giornale{}.parzialeSenzaNumero(7).letto(8).riga("7101A004200080106261", "").vendita(9, 1),
         {{1, std::nullopt}},
         Prova::mosso,
         8},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QList<Voce> voci = aperte(c.giornale.righe, c.stampati);
        if (!c.prova) {
            EXPECT_TRUE(voci.isEmpty());
            continue;
        }
        ASSERT_FALSE(voci.isEmpty());
        const Voce& v = voci.first();
        EXPECT_EQ(v.tipo, Voce::Tipo::parziale);
        EXPECT_EQ(v.prova, *c.prova);
        EXPECT_EQ(v.numero, c.numero);
        EXPECT_EQ(v.z, c.z);
        EXPECT_EQ(v.leggibile, c.leggibile);
    }
}

TEST(RegistroRt, aCountMovedByEveryClosingThatMayHaveNumberedProvesThemAll) {
    // An item closed on counter 7, then the rows since (each a closing that
    // numbered, one that may have, or a day close), then a reading.
    using E = Effetto;
    const struct {
        const char* riga;
        std::vector<E> dopo;
        qint64 letto;
        Prova prova;
        bool leggibile;
    } casi[] = {
        {"nothing since, moved by one", {}, 8, Prova::mosso, false},
        {"nothing since, unchanged", {}, 7, Prova::fermo, false},
        {"one that may have numbered, moved by both", {E::forse}, 9, Prova::mosso, false},
        {"one that may have numbered, moved by one", {E::forse}, 8, Prova::ignoto, false},
        {"two that may have, one that did, moved by all",
         {E::forse, E::numera, E::forse},
         11,
         Prova::mosso,
         false},
        {"two that may have, moved by two", {E::forse, E::forse}, 9, Prova::ignoto, false},
        {"a day close since, moved by two", {E::forse, E::azzera}, 9, Prova::ignoto, false},
        {"a day close alone, moved by one", {E::azzera}, 8, Prova::ignoto, false},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.riga);
        Voce v;
        v.prima = 7;
        Conteggio k{0, true};
        for (const E e : caso.dopo) conta(v, k, std::nullopt, e);
        conta(v, k, caso.letto, E::nulla);
        finisci(v, k);
        EXPECT_EQ(v.prova, caso.prova);
        EXPECT_EQ(v.leggibile, caso.leggibile);
    }
}

TEST(RegistroRt, aListsClosingStaysOpenUntilItsDocumentIsHeldPrinted) {
    // A receipt's list whose closing reply was lost, its document discarded
    // since (its rows detached), then another sale's reading.
    Giornale g;
    g.numero(7, std::nullopt).riga("1104", "004100070000", std::nullopt);
    g.riga("3101 riga", "3101", std::nullopt).riga("3013", "", std::nullopt);
    const QList<Voce> ignota = aperte(g.righe, {});
    ASSERT_EQ(ignota.size(), 1);
    EXPECT_EQ(ignota.first().tipo, Voce::Tipo::chiusura);
    EXPECT_EQ(ignota.first().documentoId, std::nullopt);
    EXPECT_EQ(ignota.first().prova, Prova::ignoto);
    EXPECT_TRUE(ignota.first().leggibile);
    EXPECT_EQ(ignota.first().lista, (QStringList{"3101 riga", "3013"}));
    // Read on its own, the count waits for the closure read next: a close
    // at the printer's keys in between would have restarted it.
    g.numero(8, 2);
    EXPECT_EQ(aperte(g.righe, {}).value(0).prova, Prova::ignoto);
    EXPECT_TRUE(aperte(g.righe, {}).value(0).leggibile);
    g.riga("1104", "004100000000", 2);
    const QList<Voce> provata = aperte(g.righe, {});
    ASSERT_EQ(provata.size(), 1);
    EXPECT_EQ(provata.first().prova, Prova::mosso);
    EXPECT_EQ(provata.first().numero, 8);
    // The closure read next shows a close at the printer's keys: the count
    // read on its own before it ("unchanged", as the close restarted it at
    // 7 receipts made since) proves nothing; only the paper tells.
    Giornale riavviato;
    riavviato.numero(7, std::nullopt).riga("1104", "004100070000", std::nullopt);
    riavviato.riga("3101 riga", "3101", std::nullopt).riga("3013", "", std::nullopt);
    riavviato.numero(7, 2).riga("1104", "004200000000", 2);
    const QList<Voce> ignotaDopo = aperte(riavviato.righe, {});
    ASSERT_EQ(ignotaDopo.size(), 1);
    EXPECT_EQ(ignotaDopo.first().prova, Prova::ignoto);
    EXPECT_TRUE(ignotaDopo.first().chiusaAiTasti);

    // Acknowledged but not recorded: standing until a printed row holds it.
    Giornale h;
    h.numero(7).riga("1104", "004100070000").riga("3101 riga", "3101").riga("3013", "3013");
    EXPECT_EQ(aperte(h.righe, {}).value(0).prova, Prova::mosso);
    EXPECT_EQ(aperte(h.righe, {}).value(0).numero, 8);
    EXPECT_TRUE(aperte(h.righe, {{1, std::nullopt}}).isEmpty());

    // The counter before it refused: closed, its number unknown.
    Giornale senza;
    senza.riga("1003", "ERR12").riga("1104", "004100070000").riga("3101 riga", "3101");
    senza.riga("3013", "3013");
    const QList<Voce> ignoto = aperte(senza.righe, {});
    ASSERT_EQ(ignoto.size(), 1);
    EXPECT_EQ(ignoto.first().prova, Prova::mosso);
    EXPECT_EQ(ignoto.first().numero, std::nullopt);
}

TEST(RegistroRt, anInvoicesClosingIsSentOnlyAfterAnAcknowledgedRow) {
    // A list is journalled whole: the rows after a failure were never sent.
    const auto fattura = [](const QString& rispostaPrima, const QString& risposta) {
        Giornale g;
        g.riga("7102300000", "7102").riga("3013", rispostaPrima).riga("71043R", risposta);
        return fatturaChiusaInviata(g.righe);
    };
    EXPECT_FALSE(fattura("", ""));
    EXPECT_FALSE(fattura("ERR_TIMEOUT", ""));
    EXPECT_TRUE(fattura("3013", ""));
    EXPECT_TRUE(fattura("3013", "71040012"));
    // A recovery's closing after the invoice state it read.
    Giornale recupero;
    recupero.riga("1021", "04").riga("71043R", "");
    EXPECT_TRUE(fatturaChiusaInviata(recupero.righe));
}

// Answers and acts name the receipt they are about: each settles only that
// receipt, whatever was asked in between, and a counter's proof outweighs them.
TEST(RegistroRt, answersAndActsSettleOnlyTheReceiptTheyName) {
    // Two partials no counter can prove: n. 8 of closure 42, then, after a
    // day close, n. 4 of closure 43.
    const auto due = [] {
        Giornale g;
        g.parzialeSenzaNumero(7).riga("2002", "20020042");
        g.numero(3).riga("3013", "3013").riga("1104", "004200040000").riga("1003", "ERR_IO");
        return g.riga("2002", "20020043");
    };
    const auto numeri = [](const QList<Voce>& voci) {
        QList<std::pair<qint64, bool>> n;
        for (const Voce& v : voci) n << std::pair{v.prima.value_or(0) + 1, v.prova == Prova::mosso};
        return n;
    };
    using N = QList<std::pair<qint64, bool>>;
    {
        SCOPED_TRACE("asked about n. 4 first: the answer goes to it, not to the oldest");
        Giornale g = due();
        g.riga(kRispostaIncompleto + " 00430004", kSi, 2);
        EXPECT_EQ(numeri(aperte(g.righe, {})), (N{{8, false}, {4, true}}));
        const QList<Voce> voci = aperte(g.righe, {});
        EXPECT_EQ(chiaveVoce(voci.at(0)), "00420008");
        EXPECT_EQ(rigaChiave(kRispostaIncompleto, voci.at(1)), "SCONTRINO INCOMPLETO 00430004");
    }
    {
        SCOPED_TRACE("\"No\" about n. 8 ends n. 8 only");
        Giornale g = due();
        g.riga(kRispostaIncompleto + " 00420008", "NO", 2);
        EXPECT_EQ(numeri(aperte(g.righe, {})), (N{{4, false}}));
    }
    {
        SCOPED_TRACE("the last answer about a receipt holds");
        Giornale g = due();
        g.riga(kRispostaIncompleto + " 00420008", "NO")
            .riga(kRispostaIncompleto + " 00420008", kSi);
        EXPECT_EQ(numeri(aperte(g.righe, {})), (N{{8, true}, {4, false}}));
    }
    {
        SCOPED_TRACE("a receipt a counter proves not numbered: a \"Sì\" does not make it stand");
        Giornale g;
        g.parzialeSenzaNumero(7).letto(7).riga(kRispostaIncompleto + " 00420008", kSi);
        EXPECT_TRUE(aperte(g.righe, {}).isEmpty());
    }
    {
        SCOPED_TRACE("a void at the keys of a receipt whose closure no reading gives: settled");
        Giornale g;
        g.riga("1104", "004100000000").numero(7).riga("3013", "3013").riga("1104", "ERR_IO");
        g.numero(8);
        ASSERT_EQ(aperte(g.righe, {}).size(), 1);
        EXPECT_EQ(chiaveVoce(aperte(g.righe, {}).first()), "R3");
        g.riga(kAnnullatoAMano + " R3", "OK");
        // Its closure is read again first: given, the void check decides.
        EXPECT_EQ(aperte(g.righe, {}).size(), 1);
        Giornale letta = g;
        letta.riga("1104", "004100000000");
        ASSERT_EQ(aperte(letta.righe, {}).size(), 1);
        EXPECT_EQ(aperte(letta.righe, {}).first().z, 42);
        EXPECT_TRUE(aperte(letta.righe, {}).first().annullatoAMano);
        g.riga("1104", "ERR_IO");
        EXPECT_TRUE(aperte(g.righe, {}).isEmpty());
    }
}

// An answer or an act about a receipt whose closure is unknown names its
// journal row: never another bill's receipt of the same number.
TEST(RegistroRt, anActAboutAReceiptWhoseClosureIsUnknownNamesItAlone) {
    // Bill 2's receipt n. 1 of closure 42, its reply lost, proven by another
    // sale's reading; a close at the printer's keys; bill 1's partial, whose
    // counter read 0 before it and whose closure only the paper tells.
    Giornale g;
    g.numero(0, 2).riga("1104", "004100000000", 2).riga("3101 riga", "3101", 2);
    g.riga("3013", "", 2).letto(1, 3);
    g.numero(0).riga("3013", "3013").riga("1104", "ERR_IO").riga("1003", "ERR_IO");
    g.riga("1104", "004200000000", 3);
    const auto voce = [&](const QList<Voce>& voci, qint64 documento) {
        for (const Voce& v : voci)
            if (v.documentoId == documento) return v;
        ADD_FAILURE() << "no item of document " << documento;
        return Voce{};
    };
    const Voce parziale = voce(aperte(g.righe, {}), 1);
    EXPECT_EQ(parziale.z, std::nullopt);
    EXPECT_EQ(chiaveVoce(parziale), QStringLiteral("R%1").arg(parziale.riga));
    g.riga(rigaChiave(kRispostaIncompleto, parziale), kSi);
    ASSERT_EQ(voce(aperte(g.righe, {}), 1).numero, 1);
    {
        SCOPED_TRACE("\"L'ho annullato\" for the partial");
        Giornale atto = g;
        atto.riga(rigaChiave(kAnnullatoAMano, voce(aperte(g.righe, {}), 1)), "OK");
        const QList<Voce> voci = aperte(atto.righe, {});
        EXPECT_TRUE(voce(voci, 1).annullatoAMano);
        EXPECT_FALSE(voce(voci, 2).annullatoAMano);
        EXPECT_EQ(voce(voci, 2).numero, 1);
        EXPECT_EQ(voce(voci, 2).z, 42);
    }
    {
        SCOPED_TRACE("a row keyed by the number alone, as written before");
        Giornale atto = g;
        atto.riga(kAnnullatoAMano + " 00000001", "OK");
        const QList<Voce> voci = aperte(atto.righe, {});
        EXPECT_TRUE(voce(voci, 1).annullatoAMano);
        EXPECT_FALSE(voce(voci, 2).annullatoAMano);
    }
    {
        SCOPED_TRACE("an act about bill 2's receipt leaves the partial alone");
        Giornale atto = g;
        atto.riga(rigaChiave(kAnnullatoAMano, voce(aperte(g.righe, {}), 2)), "OK");
        const QList<Voce> voci = aperte(atto.righe, {});
        EXPECT_FALSE(voce(voci, 1).annullatoAMano);
        EXPECT_TRUE(voce(voci, 2).annullatoAMano);
    }
}

// A void check the printer refuses ("2": voided already, or a return on it)
// proves the receipt voided only after a void of ours that may have printed
// (its last step's reply lost) or one made at the printer's keys; otherwise
// the receipt stands, still to void, and no step of a void is taken as begun.
TEST(RegistroRt, aRefusedVoidCheckSettlesAReceiptOnlyAfterAVoidMayHaveBeenMade) {
    const QString data = QStringLiteral("010626");
    const QString verifica = "7101A00420008" + data + "9";
    struct Caso {
        const char* nome;
        QList<std::pair<QString, QString>> prima;
        bool chiuso;
    };
    const Caso casi[] = {
        {"nothing before the check", {}, false},
        {"a check found it, then the void's last step lost its reply",
         {{verifica, "1"}, {"7101A00420008" + data + "0", "1"}, {"7101A00420008" + data + "1", ""}},
         true},
        {"voided at the printer's keys", {{kAnnullatoAMano + " 00420008", "OK"}}, true},
        {"an earlier check refused too", {{verifica, "2"}}, false},
        {"a void of another receipt", {{"7101A00420005" + data + "1", ""}}, false},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Giornale g;
        g.parzialeSenzaNumero(7).letto(8);
        for (const auto& [comando, risposta] : caso.prima) g.riga(comando, risposta);
        g.riga(verifica, "2");
        const QList<Voce> voci = aperte(g.righe, {});
        if (caso.chiuso) {
            EXPECT_TRUE(voci.isEmpty());
            continue;
        }
        ASSERT_EQ(voci.size(), 1);
        EXPECT_EQ(voci.first().numero, 8);
        EXPECT_EQ(voci.first().z, 42);
        EXPECT_FALSE(voci.first().annulloIniziato);
    }
}

// A void check that finds no such receipt: settled when only an answer said
// it stands; where a counter proved it numbered, its closure is wrong and is
// taken again from a reading after the check, never as settled.
TEST(RegistroRt, aCheckFindingNoneOfAProvenReceiptDropsItsClosure) {
    const QString data = QStringLiteral("010626");
    Giornale provato;
    provato.parzialeSenzaNumero(7).letto(8);
    provato.riga("7101A00420008" + data + "9", "0");
    ASSERT_EQ(aperte(provato.righe, {}).size(), 1);
    EXPECT_EQ(aperte(provato.righe, {}).first().numero, 8);
    EXPECT_EQ(aperte(provato.righe, {}).first().z, std::nullopt);
    // The same closure read again: still unknown.
    provato.riga("1104", "004100000000");
    EXPECT_EQ(aperte(provato.righe, {}).first().z, std::nullopt);
    // Another one: the check is made in it.
    provato.riga("1104", "004000000000");
    EXPECT_EQ(aperte(provato.righe, {}).first().z, 41);
    provato.riga("7101A00410008" + data + "1", "1");
    EXPECT_TRUE(aperte(provato.righe, {}).isEmpty());

    // A day close journalled since: a closure read after it is never the
    // receipt's, before or after the check.
    for (const bool primaDellaVerifica : {false, true}) {
        SCOPED_TRACE(primaDellaVerifica ? "close before the check" : "close after the check");
        Giornale chiusa;
        chiusa.parzialeSenzaNumero(7).letto(8);
        if (primaDellaVerifica) chiusa.riga("2002", "20020042");
        chiusa.riga("7101A00420008" + data + "9", "0");
        if (!primaDellaVerifica) chiusa.riga("2002", "20020042");
        chiusa.riga("1104", "004200000000");
        ASSERT_EQ(aperte(chiusa.righe, {}).size(), 1);
        EXPECT_EQ(aperte(chiusa.righe, {}).first().z, std::nullopt);
    }

    Giornale risposta;
    risposta.parzialeSenzaNumero(7).riga("2002", "20020042");
    risposta.riga(kRispostaIncompleto + " 00420008", kSi);
    ASSERT_EQ(aperte(risposta.righe, {}).size(), 1);
    risposta.riga("7101A00420008" + data + "9", "0");
    EXPECT_TRUE(aperte(risposta.righe, {}).isEmpty());
}

// A list whose own reading before it failed: the count is the last reading
// that succeeded before it, when nothing may have numbered in between.
TEST(RegistroRt, aFailedReadingBeforeAListTakesTheLastOneThatSucceeded) {
    const auto lista = [](Giornale& g) {
        g.riga("1003", "0").riga("1104", "004100070000").riga("3101 riga", "3101");
        g.riga("3013", "");
    };
    Giornale g;
    g.vendita(6, 2).riga("1012", "0", std::nullopt);
    lista(g);
    ASSERT_EQ(aperte(g.righe, {{2, 7}}).size(), 1);
    EXPECT_EQ(aperte(g.righe, {{2, 7}}).first().prima, 7);
    EXPECT_TRUE(aperte(g.righe, {{2, 7}}).first().leggibile);
    g.letto(7);
    EXPECT_TRUE(aperte(g.righe, {{2, 7}}).isEmpty());

    // A void in between may have numbered: no count.
    Giornale annullo;
    annullo.vendita(6, 2).riga("7101A004100030106261", "", 3);
    lista(annullo);
    ASSERT_EQ(aperte(annullo.righe, {{2, 7}}).size(), 1);
    EXPECT_EQ(aperte(annullo.righe, {{2, 7}}).first().prima, std::nullopt);
}

// A list stops at its first reply that failed: its later rows, journalled with
// an empty reply, never went out, and an abort numbers nothing, so the count
// before a later closing reaches back across them.
TEST(RegistroRt, theRowsOfAListAfterItsFailureNumberNothing) {
    const auto fatture = [](qint64 n) {
        return QStringLiteral("0003000008106") + QString::number(n).rightJustified(4, '0') +
               QStringLiteral("000000000");
    };
    Giornale g;
    g.riga("1004", fatture(0)).riga("1104", "004100030000").riga("7102300000", "7102");
    g.riga("71000009ROSSI SRL", "").riga("3101 riga", "").riga("3013", "").riga("71043R", "");
    g.riga("71020", "7102");
    // The next attempt: its reading before the list fails, its closing's reply is lost.
    g.riga("1012", "0").riga("1021", "00").riga("1004", "").riga("1104", "004100030000");
    g.riga("7102300000", "7102").riga("71000009ROSSI SRL", "7100").riga("3101 riga", "3101");
    g.riga("3013", "3013").riga("71043R", "");
    const QList<Voce> voci = aperte(g.righe, {});
    ASSERT_EQ(voci.size(), 1);
    EXPECT_EQ(voci.first().riga, g.righe.size());
    EXPECT_EQ(voci.first().prima, 0);
    EXPECT_TRUE(voci.first().leggibile);
    g.riga("1104", "004100030000").riga("1004", fatture(1));
    EXPECT_EQ(aperte(g.righe, {}).value(0).prova, Prova::mosso);

    // A receipt's list cut at a line: its closing never went out.
    Giornale r;
    r.numero(7).riga("1104", "004100070000").riga("3101 riga", "").riga("3013", "");
    r.riga("1003", "");
    r.riga("1003", "ERR12").riga("1104", "004100070000").riga("3101 riga", "3101");
    r.riga("3013", "");
    ASSERT_EQ(aperte(r.righe, {}).size(), 1);
    EXPECT_EQ(aperte(r.righe, {}).first().prima, 7);

    // The failed row itself may have gone out: a closing cut there counts as maybe.
    Giornale c;
    c.numero(7).riga("1104", "004100070000").riga("3101 riga", "3101").riga("3013", "");
    c.riga("1003", "");
    c.riga("1003", "ERR12", 2).riga("1104", "004100070000", 2).riga("3101 riga", "3101", 2);
    c.riga("3013", "", 2);
    const QList<Voce> due = aperte(c.righe, {});
    ASSERT_EQ(due.size(), 2);
    EXPECT_EQ(due.last().prima, std::nullopt);
}

TEST(RegistroRt, aPartialOfAKeptInvoicesDocumentIsAnItemOfItsOwn) {
    // The replaced invoice's document also left a receipt body a recovery
    // closed, which the counter read after it proves never numbered: kept or
    // not, that document's partial is settled, never an item asked for ever.
    const Giornale g =
        Giornale{}.numero(1).riga("3013", "3013").riga("1104", "004100010000").numero(1);
    for (const QSet<qint64>& sostituite : {QSet<qint64>{}, QSet<qint64>{1}}) {
        SCOPED_TRACE(sostituite.size());
        EXPECT_TRUE(aperte(g.righe, {}, sostituite).isEmpty());
    }
}

// A body another sale's recovery closed is the document's whose list left
// it open: its own once every sale row of that list was acknowledged, so
// that document takes it while it still sells the same. A partial one stays
// the closer's, to void.
TEST(RegistroRt, aBodyAnotherSaleClosesIsTheDocumentsWhoseListLeftItOpen) {
    struct Caso {
        const char* nome;
        // The reply to the list's second sale row.
        QString riga;
        Stampati stampati;
        std::optional<qint64> documento;
        bool intero = false;
        // The document of the attempt that closed it: none once discarded.
        std::optional<qint64> chi = 2;
        // The list's rows past the rows read, the body recorded taken.
        bool oltre = false;
    };
    const Caso casi[] = {
        {"every sale row acknowledged, a footer line refused", "3101", {}, 1, true},
        {"the same, the closing attempt's document discarded since", "3101", {}, 1, true, {}},
        {"the same, its document since recorded with that number", "3101", {{1, 7}}, {}, false},
        {"a sale row never acknowledged", "", {}, 2, false},
        {"its list past the rows read, taken with that number", "3101", {{1, 7}, {2, 8}}, {}, false,
         2, true},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        Giornale g;
        g.numero(6).riga("1104", "004100060000").riga("3101 riga", "3101");
        g.riga("3101 altra", caso.riga);
        if (!caso.riga.isEmpty()) g.riga("3012132DOC. N. 1", "err 05");
        // The next sale's attempt: the state, then the body closed and proven.
        g.riga("1012", "5", caso.chi).riga("1021", "00", caso.chi).numero(6, caso.chi);
        g.riga("3013", "3013", caso.chi).riga("1104", "004100070000", caso.chi).numero(7, caso.chi);
        if (caso.oltre) {
            g.riga(kCorpoPreso + QStringLiteral(" R%1").arg(g.righe.at(g.righe.size() - 3).id), "")
                .vendita(7, 2);
            g.righe.remove(0, 5);
        }
        const QList<Voce> voci = aperte(g.righe, caso.stampati);
        if (!caso.documento) {
            EXPECT_TRUE(voci.isEmpty());
            continue;
        }
        ASSERT_EQ(voci.size(), 1);
        EXPECT_EQ(voci[0].tipo, Voce::Tipo::parziale);
        EXPECT_EQ(voci[0].documentoId, caso.documento);
        EXPECT_EQ(voci[0].intero, caso.intero);
        EXPECT_EQ(voci[0].prova, Prova::mosso);
        EXPECT_EQ(voci[0].numero, 7);
        EXPECT_EQ(voci[0].z, 42);
    }
}

// The closure the journal last read open, either make, a Z the program sent
// since counted whether it was made or not: what the void dialog holds a
// typed closure against.
TEST(RegistroRt, theClosureLastReadOpenCountsTheZsSentSince) {
    const QString epson41 = QStringLiteral("2050270000000000000000000041");
    struct Caso {
        const char* nome;
        Giornale giornale;
        std::optional<qint64> aperta;
    };
    const Caso casi[] = {
        {"nessuna lettura", Giornale().numero(7).riga("3013", "3013"), std::nullopt},
        {"Custom", Giornale().letto(7).riga("3013", "3013"), 42},
        {"Epson", Giornale().riga("20502700", epson41), 42},
        {"una Z dopo la lettura", Giornale().letto(7).riga("2002", "2002", std::nullopt), 43},
        {"una Z Epson dopo la lettura",
         Giornale().riga("20502700", epson41).riga("300101", "300101", std::nullopt), 43},
        {"letta di nuovo dopo la Z",
         Giornale().letto(7).riga("2002", "2002").riga("1104", "004200000000"), 43},
        {"una lettura fallita non conta",
         Giornale().letto(7).riga("1104", "ERR_IO").riga("20502700", "ERR"), 42},
        {"una Z prima di ogni lettura",
         Giornale().riga("2002", "2002").riga("1104", "004100000000"), 42},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(chiusuraLetta(c.giornale.righe), c.aperta);
    }
}

}  // namespace
}  // namespace tavolex::registro
