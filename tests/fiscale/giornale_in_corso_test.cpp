// Every command in the journal as it is sent: a program stopped while the
// printer holds a command's reply leaves that command in the journal with no
// reply, which the ledger reads as possibly carried out and proves by the
// counters. The double holds the reply; the journal is read meanwhile, as a
// program stopped at that moment would leave it.
#include <gtest/gtest.h>

#include <functional>

#include "data/analisi_repo.h"
#include "doubles/custom_double.h"
#include "doubles/epson_double.h"
#include "doubles/loopback.h"
#include "fiscale/registro_rt.h"
#include "fiscale/stampa_fiscale_fixture.h"
#include "support/pump.h"

namespace tavolex::test {
namespace {

// Long enough that a held reply is never given up while the test reads.
TempiStampaFiscale tempiLunghi() {
    TempiStampaFiscale t = tempiBrevi();
    t.custom.attesa = 20s;
    t.epson.attesa = 20s;
    return t;
}

// The row of the last command beginning with the prefix.
std::optional<RtLog> ultima(const QList<RtLog>& righe, const QString& prefisso) {
    for (qsizetype i = righe.size() - 1; i >= 0; --i)
        if (righe.at(i).comando.startsWith(prefisso)) return righe.at(i);
    return std::nullopt;
}

bool senzaRisposta(const RtLog& riga) {
    return riga.risposta.value_or(QString()).isEmpty();
}

struct GiornaleCustom : StampaFiscaleFixture {
    CustomDouble rt;
    StampaFiscale lenta{conto, tempiLunghi()};
    GiornaleCustom() {
        puntaA(rt.porta(), "CUSTOM");
        rt.impostaZ(41);
        rt.impostaDocumento(6);
        rt.impostaFattura(9);
    }

    // The journal and the ledger's open items as a program stopped now leaves them.
    struct Fermo {
        QList<RtLog> righe;
        QList<registro::Voce> voci;
    };
    // Issues the document with the printer holding its closing's reply and
    // answers what stood meanwhile; the document is then issued.
    Fermo fermoAllaChiusura(qint64 id, const QString& chiusura) {
        rt.iniettaSu(chiusura, {CustomDouble::Guasto::trattenuta});
        QFuture<RisultatoRt> esito = lenta.emetti(id);
        EXPECT_TRUE(pumpUntil([&] { return rt.trattenute() > 0; }));
        Fermo f;
        f.righe = giornale();
        f.voci = registro::aperte(f.righe, conto.stampati(registro::documenti(f.righe)).result());
        rt.rilascia();
        EXPECT_EQ(await(esito).esito, EsitoRt::ok);
        return f;
    }
};

TEST_F(GiornaleCustom, aClosingThePrinterHoldsIsJournalledAndTheLedgerProvesItByTheCounter) {
    struct Caso {
        const char* nome;
        bool fattura;
        QString chiusura;
        // The counter its closing moves, read before it: the receipt's
        // number, the day's invoices.
        qint64 prima;
    };
    for (const Caso& caso :
         {Caso{"receipt", false, "3013", 6}, Caso{"invoice", true, "71043R", 0}}) {
        SCOPED_TRACE(caso.nome);
        const qint64 id = caso.fattura ? fatturaTipo() : scontrinoTipo(std::nullopt);
        const Fermo fermo = fermoAllaChiusura(id, caso.chiusura);
        const std::optional<RtLog> chiusura = ultima(fermo.righe, caso.chiusura);
        ASSERT_TRUE(chiusura);
        EXPECT_TRUE(senzaRisposta(*chiusura));
        EXPECT_EQ(chiusura->documentoId, id);
        // The body's replies are in before the closing goes out.
        const QList<registro::Voce>& voci = fermo.voci;
        ASSERT_EQ(voci.size(), 1);
        EXPECT_EQ(voci[0].tipo, registro::Voce::Tipo::chiusura);
        EXPECT_EQ(voci[0].documentoId, id);
        EXPECT_EQ(voci[0].prima, caso.prima);
        EXPECT_TRUE(voci[0].leggibile);
        EXPECT_EQ(voci[0].lista.last(), caso.chiusura);
        // Once the reply came, the row holds it.
        EXPECT_FALSE(senzaRisposta(*ultima(giornale(id), caso.chiusura)));
        const QList<RtLog> dopo = giornale();
        EXPECT_TRUE(
            registro::aperte(dopo, conto.stampati(registro::documenti(dopo)).result()).isEmpty());
    }
}

TEST_F(GiornaleCustom, aVoidStepAndARecoveryClosingAreJournalledBeforeTheirReply) {
    {
        SCOPED_TRACE("the void's third step");
        const qint64 id = scontrinoTipo();
        await(conto.segnaStampato(id, 7, 12));
        const QDateTime data{QDate(2025, 1, 1), QTime(12, 0), Qt::LocalTime};
        rt.iniettaSu(QStringLiteral("7101A"), {CustomDouble::Guasto::trattenuta}, 3);
        QFuture<RisultatoRt> esito = lenta.annulla(id, 12, data, 7, false);
        ASSERT_TRUE(pumpUntil([&] { return rt.trattenute() > 0; }));
        const std::optional<RtLog> passo = ultima(giornale(id), QStringLiteral("7101A"));
        ASSERT_TRUE(passo);
        EXPECT_EQ(passo->comando.at(19), QChar('1'));
        EXPECT_TRUE(senzaRisposta(*passo));
        rt.rilascia();
        EXPECT_EQ(await(esito).esito, EsitoRt::ok);
    }
    {
        SCOPED_TRACE("a recovery closing a body left open");
        rt.simulaStato();
        // A line's reply lost leaves the receipt's body open on the printer.
        rt.iniettaSu(QStringLiteral("3101"), {CustomDouble::Guasto::silenzio}, 2);
        const qint64 id = scontrinoTipo(std::nullopt);
        EXPECT_EQ(await(stampa.emetti(id)).esito, EsitoRt::errore);
        rt.togliGuasti();
        rt.iniettaSu(QStringLiteral("3013"), {CustomDouble::Guasto::trattenuta});
        QFuture<RisultatoRt> esito = lenta.emetti(id);
        ASSERT_TRUE(pumpUntil([&] { return rt.trattenute() > 0; }));
        const QList<RtLog> righe = giornale(id);
        ASSERT_GE(righe.size(), 2);
        EXPECT_EQ(righe.last().comando, QStringLiteral("3013"));
        EXPECT_TRUE(senzaRisposta(righe.last()));
        // The counter read before it, then the end of the payments if still due.
        QStringList prima{righe.at(righe.size() - 2).comando};
        if (prima[0] == QStringLiteral("3011")) prima << righe.at(righe.size() - 3).comando;
        EXPECT_EQ(prima.last(), QStringLiteral("1003"));
        rt.rilascia();
        await(esito);
    }
}

// A program stopped while the printer held one of its commands: the journal
// and the document as it left them, then the next start against the printer
// as it stands.
template <class Doppio>
struct Stop : StampaFiscaleFixture {
    std::optional<Doppio> rt{std::in_place};
    StampaFiscale lenta{conto, tempiLunghi()};
    qint64 id = 0;
    const QString modello;

    explicit Stop(const QString& m) : modello(m) { accendi(6); }

    // The printer (again), its last receipt numbered `documento`.
    void accendi(int documento) {
        rt.emplace();
        puntaA(rt->porta(), modello);
        rt->impostaZ(41);
        rt->impostaDocumento(documento);
    }

    // Issues a receipt at the counter and stops the program once the printer
    // holds the command: the journal rows written so far and the document's
    // stored error are put back as they were at that moment.
    void fermaSu(const QString& prefisso, int volta = 1,
                 std::optional<qint64> documento = std::nullopt) {
        id = documento ? *documento : scontrinoTipo(std::nullopt);
        rt->iniettaSu(prefisso, {Doppio::Guasto::trattenuta}, volta);
        QFuture<RisultatoRt> esito = lenta.emetti(id);
        ASSERT_TRUE(pumpUntil([&] { return rt->trattenute() > 0; }));
        const QList<RtLog> righe = giornale();
        rt.reset();
        await(esito);
        rimetti(righe);
        sql([&](Conn& c) {
            c.execute(QStringLiteral("UPDATE documenti SET rt_errore = ? WHERE id = ?"),
                      {kStampaInterrotta, id});
            return 0;
        });
        ASSERT_EQ(doc(id).statoFiscale, kErrore);
    }

    // The make's Z command.
    QString comandoZ() const {
        return modello == QStringLiteral("EPSON") ? QStringLiteral("300101")
                                                  : QStringLiteral("2002");
    }

    // Runs the day close and stops the program once the printer holds its
    // Z (or the first command beginning with `su`): the journal is put back
    // as it was at that moment. Answers it.
    QList<RtLog> fermaChiusura(const std::optional<QString>& su = std::nullopt) {
        rt->iniettaSu(su.value_or(comandoZ()), {Doppio::Guasto::trattenuta});
        QFuture<RisultatoRt> esito = lenta.chiusuraZ();
        EXPECT_TRUE(pumpUntil([&] { return rt->trattenute() > 0; }));
        const QList<RtLog> righe = giornale();
        rt.reset();
        await(esito);
        rimetti(righe);
        return righe;
    }

    // A day close stopped during its Z, one receipt issued before it (its
    // closure 42), then the printer as `fatta` leaves it, with its Z made
    // or not; `spenta`: it does not answer.
    qint64 chiusuraFermata(bool fatta, bool spenta = false) {
        const qint64 prima = scontrinoTipo(std::nullopt);
        EXPECT_EQ(await(lenta.emetti(prima)).esito, EsitoRt::ok);
        const QList<RtLog> righe = fermaChiusura();
        // What was sent is known: the Z in the journal unanswered, after the
        // closure read before it, answered.
        EXPECT_GE(righe.size(), 2);
        EXPECT_EQ(righe.last().comando, comandoZ());
        EXPECT_TRUE(senzaRisposta(righe.last()));
        EXPECT_FALSE(senzaRisposta(righe.at(righe.size() - 2)));
        accendi(7);
        if (fatta) rt->impostaZ(42);
        if (spenta) rt.reset();
        return prima;
    }
};

struct Riavvio : Stop<CustomDouble> {
    Riavvio() : Stop(QStringLiteral("CUSTOM")) {}
};

TEST_F(Riavvio, aBodyTheStoppedRecoveryClosedIsProvenAtTheRestartBeforeAnyCloseAtTheKeys) {
    // An attempt cut inside its lines leaves the body open; the retry's
    // recovery closes it and the program stops waiting for the reply. The
    // restart reads the counter for that receipt: after a close at the
    // printer's keys no counter could prove it, and the bill then voids it
    // by its numbers before printing.
    rt->simulaStato();
    const qint64 conto1 = scontrinoTipo(std::nullopt);
    rt->iniettaSu(QStringLiteral("3101"), {CustomDouble::Guasto::chiudi}, 2);
    EXPECT_NE(await(lenta.emetti(conto1)).esito, EsitoRt::ok);
    ASSERT_TRUE(rt->attendiFine());
    rt->togliGuasti();
    fermaSu(QStringLiteral("3013"), 1, conto1);
    accendi(7);
    EXPECT_FALSE(await(lenta.saldaInterrotto(id)));
    EXPECT_EQ(doc(id).rtErrore, kStampaNonAvvenuta);
    rt->impostaZ(42);
    rt->impostaDocumento(0);

    const RisultatoRt r = await(lenta.emetti(id));
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    EXPECT_TRUE(rt->annullato(42, 7));
    EXPECT_EQ(rt->chiusi().size(), 1u);
}

// What the stopped attempt was issuing: the whole bill, a share, or a share
// of 29.02 in two departments (its first line 3.01) right after a day close
// the program made, so the body left open is the new closure's first
// receipt.
enum class Fermato { conto, quota, quotaDopoLaChiusura, quotaDopoUnaFatturaAperta };

// Stopped after its first line went out: the whole list journalled, nothing
// acknowledged, the printer holding that one-line body open (its last
// receipt numbered 6, closure 42; after the day close, none of closure 43).
// At the restart nothing of it can stand closed: the document is settled not
// printed.
void fermaDopoLaPrimaRiga(Riavvio& t, Fermato caso) {
    t.rimetti({});
    t.accendi(6);
    if (caso == Fermato::quotaDopoLaChiusura) {
        EXPECT_EQ(await(t.lenta.emetti(t.scontrinoTipo(5))).esito, EsitoRt::ok);
    }
    if (caso == Fermato::quotaDopoUnaFatturaAperta) {
        // Refused at its payments' end: the invoice stays open on the
        // printer, and the journal never closes it; the day close aborts it.
        t.rt->iniettaSu(QStringLiteral("3011"), {CustomDouble::Guasto::nak});
        EXPECT_EQ(await(t.lenta.emetti(t.fatturaTipo())).esito, EsitoRt::errore);
        t.rt->togliGuasti();
    }
    if (caso != Fermato::conto && caso != Fermato::quota) {
        EXPECT_EQ(await(t.lenta.chiusuraZ()).esito, EsitoRt::ok);
        EXPECT_EQ(t.rt->documento(), 0);
    }
    if (caso == Fermato::conto) {
        t.id = t.scontrinoTipo(std::nullopt);
    } else {
        const bool dueReparti = caso != Fermato::quota;
        const qint64 comanda = t.ordine(dueReparti ? 3 : 1);
        const qint64 importo = dueReparti ? 2902 : 1000;
        if (dueReparti) {
            t.riga(comanda, QStringLiteral("Caffè"), 301, 1, 1);
            t.riga(comanda, QStringLiteral("Menù pranzo"), 2601, 1, 2);
        } else {
            t.riga(comanda, QStringLiteral("Menù pranzo"), 1000, 2);
        }
        t.id = t.documento({.comandaId = comanda,
                            .quota = dueReparti ? QStringLiteral("1/1") : QStringLiteral("1/2"),
                            .pagamenti = {{t.modalita(1), importo, 0}},
                            .importoQuota = importo,
                            .tipo = kCommerciale});
    }
    t.rt->iniettaSu(QStringLiteral("3101"), {CustomDouble::Guasto::trattenuta});
    QFuture<RisultatoRt> esito = t.lenta.emetti(t.id);
    ASSERT_TRUE(pumpUntil([&] { return t.rt->trattenute() > 0; }));
    const QList<RtLog> righe = t.giornale();
    // The program dies there: nothing after that line reaches the printer.
    t.rt->iniettaSu(QString(), {CustomDouble::Guasto::chiudiInerte});
    t.rt->rilascia();
    await(esito);
    ASSERT_TRUE(t.rt->attendiFine());
    t.rt->togliGuasti();
    t.rimetti(righe);
    t.sql([&](Conn& c) {
        c.execute(QStringLiteral("UPDATE documenti SET rt_errore = ? WHERE id = ?"),
                  {kStampaInterrotta, t.id});
        return 0;
    });
    EXPECT_FALSE(await(t.lenta.saldaInterrotto(t.id)));
    EXPECT_EQ(t.doc(t.id).rtErrore, kStampaNonAvvenuta);
}

const char* nomeFermato(Fermato caso) {
    switch (caso) {
        case Fermato::conto:
            return "the whole bill";
        case Fermato::quota:
            return "a share";
        case Fermato::quotaDopoLaChiusura:
            return "a share of two departments after the program's day close";
        case Fermato::quotaDopoUnaFatturaAperta:
            return "the same after a day close over an invoice left open, the body's closing "
                   "reply lost";
    }
    return "";
}

// The receipts the printer holds that stand (not voided).
qsizetype inPiedi(const CustomDouble& rt) {
    const auto chiusi = rt.chiusi();
    return std::count_if(chiusi.begin(), chiusi.end(), [](const auto& c) { return !c.annullato; });
}

// The next issue (the bill's, or the archive's re-issue) closes that body in
// its recovery, the counters prove it numbered, and it is voided before
// anything of the sale prints: one receipt stands for the sale, equal to the
// bill, and the order is paid once.
TEST_F(Riavvio, aPartialBodyTheNextIssueClosesIsVoidedBeforeTheBillPrints) {
    struct Caso {
        Fermato fermato;
        // The body's closure and number, and the number the document takes
        // after the void's own.
        int z;
        int corpo;
        int numero;
        qint64 totale;
        // What the order still owes: the other share of a bill in two.
        qint64 resta;
        // The link cut right after the recovery's closing went out.
        bool chiusuraPersa = false;
    };
    const Caso casi[] = {
        {Fermato::conto, 42, 7, 9, 1700, 0},
        {Fermato::quota, 42, 7, 9, 1000, 1000},
        {Fermato::quotaDopoLaChiusura, 43, 1, 3, 2902, 0},
        {Fermato::quotaDopoUnaFatturaAperta, 43, 1, 3, 2902, 0, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(nomeFermato(c.fermato));
        fermaDopoLaPrimaRiga(*this, c.fermato);
        if (c.chiusuraPersa) rt->iniettaSu(QStringLiteral("3013"), {CustomDouble::Guasto::chiudi});
        const qsizetype inizio = rt->comandi().size();
        const auto primaDellaVendita = rt->chiusi().size();
        const RisultatoRt r = await(lenta.emetti(id));
        ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
        EXPECT_TRUE(rt->annullato(c.z, c.corpo));
        // Its void went out before the first line of the sale.
        const QStringList inviati = rt->comandi().mid(inizio);
        const auto annullo = std::find_if(inviati.begin(), inviati.end(), [](const QString& k) {
            return k.startsWith(QStringLiteral("7101A")) && k.endsWith(QLatin1Char('1'));
        });
        const auto riga = std::find_if(inviati.begin(), inviati.end(), [](const QString& k) {
            return k.startsWith(QStringLiteral("3101"));
        });
        EXPECT_LT(annullo - inviati.begin(), riga - inviati.begin());
        const auto chiusi = rt->chiusi();
        std::vector<DocumentoChiuso> inPiediOra;
        for (std::size_t k = primaDellaVendita; k < chiusi.size(); ++k)
            if (!chiusi[k].annullato) inPiediOra.push_back(chiusi[k]);
        ASSERT_EQ(inPiediOra.size(), 1u);
        EXPECT_EQ(inPiediOra[0].totaleCent, c.totale);
        EXPECT_EQ(inPiediOra[0].numero, c.numero);
        EXPECT_EQ(doc(id).rtNumeroDoc, c.numero);
        EXPECT_EQ(await(conto.residuo(*doc(id).comandaId)).totaleCent(), c.resta);
    }
}

// The same body, proven numbered, whose void check the printer refuses
// ("2": voided already, or a return on it). No void of it went out and
// nobody voided it at the keys: it still stands, so the bill is not printed
// over it; once the cashier voids it at the keys and says so, the next
// attempt takes the refusal as that void and prints the bill once.
TEST_F(Riavvio, aPartialBodyWhoseVoidIsRefusedIsNeverTakenAsVoided) {
    for (const Fermato caso : {Fermato::conto, Fermato::quota}) {
        SCOPED_TRACE(nomeFermato(caso));
        fermaDopoLaPrimaRiga(*this, caso);
        rt->rispondi(QStringLiteral("7101A"), "2");
        const RisultatoRt r = await(lenta.emetti(id));
        EXPECT_EQ(r.esito, EsitoRt::errore) << r.messaggio.toStdString();
        EXPECT_EQ(r.dubbio, DubbioRt::annulloAMano);
        EXPECT_EQ(rt->chiusi().size(), 1u);
        EXPECT_EQ(doc(id).statoFiscale, kErrore);
        // Asked again, the same: nothing prints over it.
        EXPECT_EQ(await(lenta.emetti(id)).esito, EsitoRt::errore);
        EXPECT_EQ(rt->chiusi().size(), 1u);

        rt->annullaAMano(42, 7);
        await(StampaFiscale::registraAnnulloAMano(conto, id, r));
        const RisultatoRt dopo = await(lenta.emetti(id));
        ASSERT_EQ(dopo.esito, EsitoRt::ok) << dopo.messaggio.toStdString();
        EXPECT_EQ(inPiedi(*rt), 1);
        EXPECT_EQ(doc(id).statoFiscale, kStampato);
    }
}

// Each receipt the printer holds, closed by whichever attempt, is held by
// one printed row of its own sale or voided: a closing refused and then made
// by the retry's recovery is one receipt, a paid body another sale's attempt
// closes is its own sale's print, and a partial body is voided before the
// share prints, whoever closed it. The day close voids none a row holds.
TEST_F(Riavvio, everyReceiptTheCountersProveIsHeldByOnePrintedRowOrVoided) {
    using G = CustomDouble::Guasto;
    struct Caso {
        const char* nome;
        // Plays the story on a fresh printer; gives the documents it issued.
        std::function<QList<qint64>()> storia;
        // The voids it takes: each of a receipt that is no sale's print.
        std::size_t annulli = 0;
    };
    const auto ok = [&](qint64 documento) {
        const RisultatoRt r = emetti(documento);
        EXPECT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
        EXPECT_TRUE(rt->attendiFine());
    };
    // A share stopped after its first line went out (the whole list
    // journalled, nothing acknowledged), settled at the start as not
    // printed, then issued again from the archive, the first of its closure.
    const auto quotaFermata = [&](bool aiTasti) {
        if (aiTasti) {
            EXPECT_TRUE(rt->chiusuraAMano());
        } else {
            EXPECT_EQ(await(stampa.chiusuraZ()).esito, EsitoRt::ok);
        }
        const qint64 comanda = ordine(aiTasti ? 2 : 1);
        riga(comanda, QStringLiteral("Menù pranzo"), 1000, 2);
        id = documento({.comandaId = comanda,
                        .quota = QStringLiteral("1/2"),
                        .pagamenti = {{modalita(1), 1000, 0}},
                        .importoQuota = 1000,
                        .tipo = kCommerciale});
        rt->iniettaSu(QStringLiteral("3101"), {G::trattenuta});
        QFuture<RisultatoRt> esito = lenta.emetti(id);
        EXPECT_TRUE(pumpUntil([&] { return rt->trattenute() > 0; }));
        const QList<RtLog> righe = giornale();
        rt->iniettaSu(QString(), {G::chiudiInerte});
        rt->rilascia();
        await(esito);
        EXPECT_TRUE(rt->attendiFine());
        rt->togliGuasti();
        rimetti(righe);
        sql([&](Conn& c) {
            c.execute(QStringLiteral("UPDATE documenti SET rt_errore = ? WHERE id = ?"),
                      {kStampaInterrotta, id});
            return 0;
        });
        EXPECT_FALSE(await(lenta.saldaInterrotto(id)));
        // The archive's re-issue.
        ok(id);
        return QList<qint64>{id};
    };
    // A receipt's closing refused, "Non è uscito: riprova" (true): the
    // retry's recovery closes the body and proves it, four more sales print,
    // then the day close.
    const auto chiusuraRifiutata = [&](CustomDouble::Iniezione rifiuto) {
        const qint64 a = scontrinoTipo(std::nullopt);
        rt->iniettaSu(QStringLiteral("3013"), rifiuto);
        EXPECT_EQ(emetti(a).esito, EsitoRt::incerto);
        EXPECT_TRUE(rt->attendiFine());
        await(conto.segnaErrore(a, kStampaNonAvvenuta));
        ok(a);
        QList<qint64> ids{a};
        for (int i = 0; i < 4; ++i) {
            ids << scontrinoTipo(std::nullopt);
            ok(ids.last());
        }
        const RisultatoRt z = await(stampa.chiusuraZ());
        EXPECT_EQ(z.esito, EsitoRt::ok) << z.messaggio.toStdString();
        return ids;
    };
    // A counter sale's footer line refused, its paid body left open; with
    // `cambiato` the cashier adds a line and makes its bill again; the next
    // sale's recovery closes that body, its reply lost; then the first bill
    // is issued again where it is still to print. With `poi` a line is added
    // to the first bill after that and the bill issues what it owes.
    const auto corpoChiusoDaAltri = [&](bool cambiato, bool poi = false) {
        qint64 a = scontrinoTipo(std::nullopt);
        rt->iniettaSu(QStringLiteral("3012"), {G::err, "err 05"});
        EXPECT_EQ(emetti(a).esito, EsitoRt::errore);
        EXPECT_TRUE(rt->attendiFine());
        rt->togliGuasti();
        if (cambiato) {
            const qint64 comanda = *doc(a).comandaId;
            riga(comanda, QStringLiteral("Caffè"), 500);
            a = documento({.comandaId = comanda,
                           .pagamenti = {{modalita(2), 1000, 0}, {modalita(1), 1200, 300}},
                           .scontoCent = 100,
                           .tipo = kCommerciale});
        }
        const qint64 b = scontrinoTipo(std::nullopt);
        rt->iniettaSu(QStringLiteral("3013"), {G::silenzio});
        const RisultatoRt r = emetti(b);
        EXPECT_TRUE(rt->attendiFine());
        rt->togliGuasti();
        // Still selling what that body sold, the first bill is paid by it.
        EXPECT_EQ(doc(a).statoFiscale == kStampato, !cambiato);
        if (r.esito != EsitoRt::ok) ok(b);
        if (doc(a).statoFiscale != kStampato) ok(a);
        QList<qint64> ids{a, b};
        if (poi) {
            const qint64 comanda = *doc(a).comandaId;
            riga(comanda, QStringLiteral("Caffè"), 500);
            // The body taken is paid: only the line added is owed.
            EXPECT_EQ(await(conto.residuo(comanda)).totaleCent(), 500);
            ids << documento({.comandaId = comanda,
                              .pagamenti = {{modalita(1), 500, 0}},
                              .tipo = kCommerciale});
            ok(ids.last());
            EXPECT_EQ(await(conto.residuo(comanda)).totaleCent(), 0);
        }
        const RisultatoRt z = await(stampa.chiusuraZ());
        EXPECT_EQ(z.esito, EsitoRt::ok) << z.messaggio.toStdString();
        return ids;
    };
    const Caso casi[] = {
        {"a closing's frame refused, the retry's recovery closes it, the day close after "
         "four sales",
         [&] { return chiusuraRifiutata({G::nak}); }, 0},
        {"the same with the closing answered by an error",
         [&] {
             return chiusuraRifiutata({G::err, "ERR05"});
         },
         0},
        {"a footer line refused, the next sale's recovery closes that paid body, reply lost",
         [&] { return corpoChiusoDaAltri(false); }, 0},
        {"the same, the first bill made again with a line more before the next sale",
         [&] { return corpoChiusoDaAltri(true); }, 1},
        {"the same, a line more on the first bill after the next sale, issued for what it owes",
         [&] { return corpoChiusoDaAltri(false, true); }, 0},
        {"a share stopped after its first line, settled at the start, a Z before it",
         [&] { return quotaFermata(false); }, 1},
        {"a share stopped after its first line, settled at the start, a Z at the keys before it",
         [&] { return quotaFermata(true); }, 1},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        rimetti({});
        accendi(42);
        rt->simulaStato();
        const QList<qint64> ids = caso.storia();
        const auto chiusi = rt->chiusi();
        // Only what was no sale's print is voided.
        EXPECT_EQ(rt->chiusureDegliAnnulli().size(), caso.annulli);
        // Each printed row's receipt stands, of its amount.
        for (const qint64 d : ids) {
            const Documento documento = doc(d);
            SCOPED_TRACE(d);
            ASSERT_EQ(documento.statoFiscale, kStampato);
            ASSERT_TRUE(documento.rtNumeroDoc && documento.rtNumeroZ);
            const auto suo = std::find_if(chiusi.begin(), chiusi.end(), [&](const auto& c) {
                return c.numeroZ == *documento.rtNumeroZ && c.numero == *documento.rtNumeroDoc;
            });
            ASSERT_NE(suo, chiusi.end());
            EXPECT_FALSE(suo->annullato);
            EXPECT_EQ(suo->totaleCent, documento.totaleCent);
        }
        // And nothing else stands.
        EXPECT_EQ(inPiedi(*rt), ids.size());
    }
}

// The same stop on the Epson: its list journalled before its first byte.
struct RiavvioEpson : Stop<EpsonDouble> {
    RiavvioEpson() : Stop(QStringLiteral("EPSON")) {}
};

TEST_F(Riavvio, aClosingThatNumberedIsRecordedWithItsNumberWithoutAQuestion) {
    fermaSu(QStringLiteral("3013"));
    accendi(7);
    EXPECT_FALSE(await(lenta.saldaInterrotto(id)));
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_EQ(doc(id).rtNumeroDoc, 7);
    EXPECT_EQ(doc(id).rtNumeroZ, 42);
    // Issued again, nothing more prints.
    EXPECT_EQ(await(lenta.emetti(id)).esito, EsitoRt::errore);
    EXPECT_TRUE(rt->chiusi().empty());
}

TEST_F(Riavvio, aClosingThatDidNotNumberIsNotIssuedAndTheNextIssuePrintsIt) {
    fermaSu(QStringLiteral("3013"));
    // Its closing went out: were its order made again, it would be kept.
    EXPECT_TRUE(doc(id).rtDataOra.has_value());
    accendi(6);
    EXPECT_FALSE(await(lenta.saldaInterrotto(id)));
    EXPECT_EQ(doc(id).statoFiscale, kErrore);
    EXPECT_EQ(doc(id).rtErrore, kStampaNonAvvenuta);
    // Proven never carried out: nothing of it stands, it gives way as any other.
    EXPECT_FALSE(doc(id).rtDataOra.has_value());
    EXPECT_EQ(await(lenta.emetti(id)).esito, EsitoRt::ok);
    EXPECT_EQ(rt->chiusi().size(), 1u);
}

TEST_F(Riavvio, stoppedInTheBodyNothingCanStandAndThePrinterIsNotRead) {
    fermaSu(QStringLiteral("3101"), 2);
    accendi(6);
    EXPECT_FALSE(await(lenta.saldaInterrotto(id)));
    EXPECT_EQ(doc(id).rtErrore, kStampaNonAvvenuta);
    EXPECT_TRUE(rt->comandi().isEmpty());
}

TEST_F(Riavvio, aCounterThatCannotBeReadLeavesTheQuestion) {
    fermaSu(QStringLiteral("3013"));
    accendi(7);
    rt->iniettaSu(QStringLiteral("1003"), {CustomDouble::Guasto::err, "ERR16"});
    EXPECT_TRUE(await(lenta.saldaInterrotto(id)));
    EXPECT_EQ(doc(id).rtErrore, kStampaInterrotta);
}

TEST_F(Riavvio, aWrongNoAtTheRestartIsOverruledByTheDayClosesCounter) {
    // The printer off at the restart: only the question, answered "No". The
    // day close is the last moment the counter proves the closing: numbered,
    // the document is recorded printed and the bill prints nothing more;
    // not numbered, it stays to print and prints once.
    for (const bool numerato : {true, false}) {
        SCOPED_TRACE(numerato ? "numbered" : "not numbered");
        fermaSu(QStringLiteral("3013"));
        EXPECT_TRUE(await(lenta.saldaInterrotto(id)));
        await(conto.segnaErrore(id, kStampaNonAvvenuta));
        accendi(numerato ? 7 : 6);
        ASSERT_EQ(await(lenta.chiusuraZ()).esito, EsitoRt::ok);
        EXPECT_EQ(doc(id).statoFiscale, numerato ? kStampato : kErrore);
        if (numerato) {
            EXPECT_EQ(doc(id).rtNumeroDoc, 7);
            EXPECT_EQ(doc(id).rtNumeroZ, 42);
        }
        EXPECT_EQ(await(lenta.emetti(id)).esito, numerato ? EsitoRt::errore : EsitoRt::ok);
        EXPECT_EQ(rt->chiusi().size(), numerato ? 0u : 1u);
        accendi(6);
    }
}

TEST_F(RiavvioEpson, theRestartSettlesTheClosingByTheCountersBeforeAnyQuestion) {
    fermaSu(QStringLiteral("108701"));
    accendi(7);
    EXPECT_FALSE(await(lenta.saldaInterrotto(id)));
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_EQ(doc(id).rtNumeroDoc, 7);
    EXPECT_EQ(doc(id).rtNumeroZ, 42);

    fermaSu(QStringLiteral("108701"));
    accendi(7);
    EXPECT_FALSE(await(lenta.saldaInterrotto(id)));
    EXPECT_EQ(doc(id).rtErrore, kStampaNonAvvenuta);
    EXPECT_EQ(await(lenta.emetti(id)).esito, EsitoRt::ok);
    EXPECT_EQ(rt->chiusi().size(), 1u);
}

// Another sale read closure 42 open; this receipt's list read no closure,
// its closing numbered and the program stopped; a Z at the printer's keys
// before the restart. Answers the other sale's document.
qint64 chiusoPrimaDiUnaZAiTasti(RiavvioEpson& t) {
    const qint64 prima = t.scontrinoTipo(std::nullopt);
    EXPECT_EQ(await(t.lenta.emetti(prima)).esito, EsitoRt::ok);
    t.rt->iniettaSu(QStringLiteral("20502700"), {EpsonDouble::Guasto::vuota});
    t.fermaSu(QStringLiteral("108701"));
    t.accendi(8);
    EXPECT_TRUE(t.rt->chiusuraAMano());
    return prima;
}

// The list's closure reading gave nothing, its closing numbered, the program
// stopped; a Z and a sale at the printer's keys before the restart. The
// closure read now is not its own: it keeps none, and the look before the
// records names it with the two it may lie in.
TEST_F(RiavvioEpson, aReceiptPrintedBeforeAZAndASaleAtTheKeysTakesNoClosureReadNow) {
    chiusoPrimaDiUnaZAiTasti(*this);
    rt->impostaDocumento(1);
    if (await(lenta.saldaInterrotto(id))) await(lenta.uscito(id));
    ASSERT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_EQ(doc(id).rtNumeroZ, std::nullopt);
    await(lenta.chiusurePerse());
    EXPECT_EQ(doc(id).rtNumeroZ, std::nullopt);
    const QList<RtLog> note = sql([&](Conn& c) {
        const RtLogTable& l = db.rtLog();
        return l.select()
            .where(l.documentoId.equals(id) && l.comando.equals(kChiusuraNonAccertata))
            .get(c);
    });
    ASSERT_EQ(note.size(), 1);
    EXPECT_EQ(note.first().risposta, QStringLiteral("42 43"));
}

// The same with no sale since the Z at the keys: the reading at the restart
// shows the new closure empty, so a receipt printed before it lies in the
// earlier one; the cashier's "Sì" files it there, and that Z's record holds it.
TEST_F(RiavvioEpson, aYesAfterAReadingThatShowsTheNewClosureEmptyFilesItInTheEarlierOne) {
    const qint64 prima = chiusoPrimaDiUnaZAiTasti(*this);
    if (await(lenta.saldaInterrotto(id))) await(lenta.uscito(id));
    ASSERT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_EQ(doc(id).rtNumeroZ, 42);

    AnalisiRepo analisi{db, clock};
    for (const ChiusuraPersa& p : await(lenta.chiusurePerse()))
        await(analisi.registraChiusuraPersa(p.numeroZ, p.totaleRtCent, p.riga, p.seguente));
    const Chiusure& ch = db.chiusure();
    const QList<Chiusura> fatte = sql([&](Conn& c) { return ch.select().get(c); });
    ASSERT_EQ(fatte.size(), 1);
    EXPECT_EQ(fatte.first().rtNumeroZ, 42);
    EXPECT_EQ(doc(id).chiusuraId, fatte.first().id);
    EXPECT_EQ(doc(prima).chiusuraId, fatte.first().id);
    EXPECT_EQ(fatte.first().numDocumenti, 2);
}

TEST_F(RiavvioEpson, aWrongNoAtTheRestartIsOverruledByTheDayClosesCounter) {
    fermaSu(QStringLiteral("108701"));
    EXPECT_TRUE(await(lenta.saldaInterrotto(id)));
    await(conto.segnaErrore(id, kStampaNonAvvenuta));
    accendi(7);
    ASSERT_EQ(await(lenta.chiusuraZ()).esito, EsitoRt::ok);
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_EQ(doc(id).rtNumeroDoc, 7);
    EXPECT_EQ(doc(id).rtNumeroZ, 42);
    EXPECT_EQ(await(lenta.emetti(id)).esito, EsitoRt::errore);
    EXPECT_TRUE(rt->chiusi().empty());
}

TEST_F(RiavvioEpson, aClosingProvenOfAnotherSaleOfTheDocumentIsNotItsPrint) {
    // The stopped list sold the bill as it was then; the document's payment
    // changed since (the bill made again, the journal passed to it). What the
    // counter proves closed is not this document's sale: not issued, and the
    // ledger settles what stands.
    fermaSu(QStringLiteral("108701"));
    accendi(7);
    const qint64 carta = modalita(2).id;
    sql([&](Conn& c) {
        c.execute(QStringLiteral("UPDATE documento_pagamenti SET modalita_id = ? WHERE "
                                 "documento_id = ?"),
                  {carta, id});
        return 0;
    });
    EXPECT_FALSE(await(lenta.saldaInterrotto(id)));
    EXPECT_EQ(doc(id).statoFiscale, kErrore);
    EXPECT_EQ(doc(id).rtErrore, kStampaNonAvvenuta);
}

struct GiornaleEpson : StampaFiscaleFixture {
    EpsonDouble rt;
    StampaFiscale lenta{conto, tempiLunghi()};
    GiornaleEpson() {
        puntaA(rt.porta());
        rt.impostaZ(41);
        rt.impostaDocumento(6);
        rt.impostaFattura(9);
    }
};

TEST_F(GiornaleEpson, theListIsJournalledBeforeItsFirstByteAndTheRowsNeverSentAreDropped) {
    {
        SCOPED_TRACE("the closing held");
        rt.iniettaSu(QStringLiteral("108701"), {EpsonDouble::Guasto::trattenuta});
        const qint64 id = scontrinoTipo();
        QFuture<RisultatoRt> esito = lenta.emetti(id);
        ASSERT_TRUE(pumpUntil([&] { return rt.trattenute() > 0; }));
        const std::optional<RtLog> chiusura = ultima(giornale(id), QStringLiteral("108701"));
        ASSERT_TRUE(chiusura);
        EXPECT_TRUE(senzaRisposta(*chiusura));
        EXPECT_EQ(doc(id).rtErrore, "Stampa interrotta: controlla se il documento è uscito.");
        rt.rilascia();
        EXPECT_EQ(await(esito).esito, EsitoRt::ok);
        EXPECT_FALSE(senzaRisposta(*ultima(giornale(id), QStringLiteral("108701"))));
    }
    {
        SCOPED_TRACE("a line refused: what was never sent is not in the journal");
        rt.iniettaSu(QStringLiteral("1080"), {EpsonDouble::Guasto::err});
        const qint64 id = scontrinoTipo(std::nullopt);
        EXPECT_EQ(await(stampa.emetti(id)).esito, EsitoRt::errore);
        const QList<RtLog> righe = giornale(id);
        const QStringList inviati = rt.comandi();
        ASSERT_FALSE(righe.isEmpty());
        EXPECT_EQ(righe.last().risposta, QStringLiteral("ERR"));
        EXPECT_FALSE(ultima(righe, QStringLiteral("108701")));
        EXPECT_EQ(righe.last().comando, inviati.last());
    }
}

}  // namespace
}  // namespace tavolex::test

namespace tavolex::test {
namespace {

// A Z the printer made while the program was stopped is recorded at the next
// start under its own closure, with the documents issued before it and the
// total read just before it; the next close records its own. Never two days
// in one record.
template <class Fixture>
void unaZPersaHaIlSuoRecord(Fixture& t, std::optional<qint64> totaleRt) {
    AnalisiRepo analisi{t.db, t.clock};
    const qint64 prima = t.chiusuraFermata(true);
    const QList<ChiusuraPersa> perse = await(t.lenta.chiusurePerse());
    ASSERT_EQ(perse.size(), 1);
    EXPECT_EQ(perse.first().numeroZ, 42);
    EXPECT_TRUE(perse.first().provata);
    EXPECT_EQ(perse.first().totaleRtCent, totaleRt);
    const std::optional<qint64> id = await(analisi.registraChiusuraPersa(
        perse.first().numeroZ, perse.first().totaleRtCent, perse.first().riga));
    ASSERT_TRUE(id);
    // Recorded once: neither looked for again nor recorded twice.
    EXPECT_TRUE(await(t.lenta.chiusurePerse()).isEmpty());
    EXPECT_FALSE(await(analisi.registraChiusuraPersa(42, totaleRt, perse.first().riga)));

    const qint64 dopo = t.scontrinoTipo(std::nullopt);
    ASSERT_EQ(await(t.lenta.emetti(dopo)).esito, EsitoRt::ok);
    const RisultatoRt z = await(t.lenta.chiusuraZ());
    ASSERT_EQ(z.esito, EsitoRt::ok) << z.messaggio.toStdString();
    EXPECT_EQ(z.numeroZ, 43);
    const qint64 prossima = await(analisi.registraChiusura(z.numeroZ, z.totaleRtCent));
    EXPECT_TRUE(await(t.lenta.chiusurePerse()).isEmpty());

    const auto chiusura = [&](qint64 c) {
        return t.sql([&](Conn& conn) {
            const Chiusure& ch = t.db.chiusure();
            return ch.select().where(ch.id.equals(c)).getSingle(conn);
        });
    };
    const Chiusura persa = chiusura(*id);
    EXPECT_EQ(persa.rtNumeroZ, 42);
    EXPECT_EQ(persa.numDocumenti, 1);
    EXPECT_EQ(persa.totaleAppCent, t.doc(prima).totaleCent);
    EXPECT_EQ(persa.totaleRtCent, totaleRt);
    EXPECT_EQ(persa.rtRisposta, totaleRt ? kCifreStampante : kCifreProgramma);
    EXPECT_EQ(t.doc(prima).chiusuraId, *id);
    const Chiusura nuova = chiusura(prossima);
    EXPECT_EQ(nuova.rtNumeroZ, 43);
    EXPECT_EQ(nuova.numDocumenti, 1);
    EXPECT_EQ(nuova.rtRisposta, std::nullopt);
    EXPECT_EQ(t.doc(dopo).chiusuraId, prossima);
}

TEST_F(Riavvio, aZMadeWhileTheProgramWasStoppedIsRecordedUnderItsOwnClosure) {
    unaZPersaHaIlSuoRecord(*this, 1700);
}

TEST_F(RiavvioEpson, aZMadeWhileTheProgramWasStoppedIsRecordedUnderItsOwnClosure) {
    unaZPersaHaIlSuoRecord(*this, std::nullopt);
}

TEST_F(RiavvioEpson, aCloseStoppedBeforeItsZWentOutLeavesNoZToRecordOrAskAbout) {
    // Stopped on the close's reading: the list's rows are in the journal,
    // the reading's unanswered, so its Z never went out. With no record yet
    // to compare with, nothing else could tell: it was asked about as made.
    const QList<RtLog> righe = fermaChiusura(QStringLiteral("20502700"));
    ASSERT_GE(righe.size(), 2);
    EXPECT_EQ(righe.last().comando, comandoZ());
    EXPECT_EQ(righe.at(righe.size() - 2).comando, QStringLiteral("20502700"));
    EXPECT_FALSE(righe.at(righe.size() - 2).risposta.has_value());
    accendi(7);
    for (int volta = 0; volta < 2; ++volta) {
        EXPECT_TRUE(await(lenta.chiusurePerse()).isEmpty());
        // The journal proves it: the printer is not read.
        EXPECT_TRUE(rt->comandi().isEmpty());
    }
    // The next close is the printer's first since, recorded as its own.
    const RisultatoRt z = await(lenta.chiusuraZ());
    ASSERT_EQ(z.esito, EsitoRt::ok) << z.messaggio.toStdString();
    EXPECT_EQ(z.numeroZ, 42);
}

// A Z made at the printer's own keys has no journal row: the closure counter
// read at the start or before a close, past the last record's closure, tells
// it, and it is recorded under its own closure with its own documents and the
// program's figures; the next close records its own. Never at the first
// start (no record to count from), never twice; one the printer did not show
// before the close (it did not answer then) is recorded by the close itself,
// before its own.
template <class Fixture>
void unaZAiTastiHaIlSuoRecord(Fixture& t) {
    AnalisiRepo analisi{t.db, t.clock};
    const auto emesso = [&] {
        const qint64 id = t.scontrinoTipo(std::nullopt);
        EXPECT_EQ(await(t.lenta.emetti(id)).esito, EsitoRt::ok);
        return id;
    };
    // Stored with no closure, as a receipt the cashier said came out.
    const auto senzaChiusura = [&](qint64 id) {
        t.sql([&](Conn& c) {
            c.execute(QStringLiteral("UPDATE documenti SET rt_numero_z = NULL WHERE id = ?"), {id});
            return 0;
        });
    };
    const auto chiusura = [&](qint64 id) {
        return t.sql([&](Conn& c) {
            const Chiusure& ch = t.db.chiusure();
            return ch.select().where(ch.id.equals(id)).getSingle(c);
        });
    };
    const auto tutte = [&] {
        return t.sql([&](Conn& c) { return t.db.chiusure().select().get(c); });
    };

    // The first start: closures the printer made before any record are not
    // counted, and the printer is not even read.
    ASSERT_TRUE(t.rt->chiusuraAMano());
    const int letti = t.rt->comandi().size();
    EXPECT_TRUE(await(t.lenta.chiusurePerse()).isEmpty());
    EXPECT_EQ(t.rt->comandi().size(), letti);
    const RisultatoRt z43 = await(t.lenta.chiusuraZ());
    ASSERT_EQ(z43.numeroZ, 43) << z43.messaggio.toStdString();
    await(analisi.registraChiusura(z43.numeroZ, z43.totaleRtCent));

    const qint64 a = emesso();
    const qint64 c = emesso();
    senzaChiusura(c);
    ASSERT_TRUE(t.rt->chiusuraAMano());
    const qint64 b = emesso();
    const qint64 d = emesso();
    senzaChiusura(d);
    const QList<ChiusuraPersa> perse = await(t.lenta.chiusurePerse());
    ASSERT_EQ(perse.size(), 1);
    const ChiusuraPersa& persa = perse.first();
    EXPECT_TRUE(persa.aiTasti());
    EXPECT_EQ(persa.numeroZ, 44);
    EXPECT_TRUE(persa.provata);
    EXPECT_EQ(persa.totaleRtCent, std::nullopt);
    ASSERT_TRUE(persa.seguente);
    const std::optional<qint64> id = await(analisi.registraChiusuraPersa(
        persa.numeroZ, persa.totaleRtCent, persa.riga, persa.seguente));
    ASSERT_TRUE(id);
    // Recorded once.
    EXPECT_TRUE(await(t.lenta.chiusurePerse()).isEmpty());
    EXPECT_FALSE(await(analisi.registraChiusuraPersa(persa.numeroZ, persa.totaleRtCent, persa.riga,
                                                     persa.seguente)));
    const Chiusura aiTasti = chiusura(*id);
    EXPECT_EQ(aiTasti.rtNumeroZ, 44);
    EXPECT_EQ(aiTasti.numDocumenti, 2);
    EXPECT_EQ(aiTasti.totaleAppCent, t.doc(a).totaleCent + t.doc(c).totaleCent);
    EXPECT_EQ(aiTasti.totaleRtCent, std::nullopt);
    EXPECT_EQ(aiTasti.rtRisposta, kCifreProgramma);
    EXPECT_EQ(t.doc(a).chiusuraId, *id);
    EXPECT_EQ(t.doc(c).chiusuraId, *id);

    const RisultatoRt z45 = await(t.lenta.chiusuraZ());
    ASSERT_EQ(z45.numeroZ, 45) << z45.messaggio.toStdString();
    const qint64 sua = await(analisi.registraChiusura(z45.numeroZ, z45.totaleRtCent));
    EXPECT_EQ(chiusura(sua).numDocumenti, 2);
    EXPECT_EQ(t.doc(b).chiusuraId, sua);
    EXPECT_EQ(t.doc(d).chiusuraId, sua);

    // The printer silent when the close looked: its own record comes after
    // one of the closure made at the keys.
    const qint64 e = emesso();
    ASSERT_TRUE(t.rt->chiusuraAMano());
    const qint64 f = emesso();
    t.puntaA(portaChiusa(), t.modello);
    EXPECT_TRUE(await(t.lenta.chiusurePerse()).isEmpty());
    t.puntaA(t.rt->porta(), t.modello);
    const RisultatoRt z47 = await(t.lenta.chiusuraZ());
    ASSERT_EQ(z47.numeroZ, 47) << z47.messaggio.toStdString();
    const qint64 ultima = await(analisi.registraChiusura(z47.numeroZ, z47.totaleRtCent));
    const QList<Chiusura> fatte = tutte();
    ASSERT_EQ(fatte.size(), 5);
    const Chiusura& z46 = fatte.at(3);
    EXPECT_EQ(z46.rtNumeroZ, 46);
    EXPECT_EQ(z46.numDocumenti, 1);
    EXPECT_EQ(z46.rtRisposta, kCifreProgramma);
    EXPECT_EQ(t.doc(e).chiusuraId, z46.id);
    EXPECT_EQ(chiusura(ultima).rtNumeroZ, 47);
    EXPECT_EQ(chiusura(ultima).numDocumenti, 1);
    EXPECT_EQ(t.doc(f).chiusuraId, ultima);
}

TEST_F(Riavvio, aZMadeAtThePrintersKeysIsRecordedUnderItsOwnClosure) {
    unaZAiTastiHaIlSuoRecord(*this);
}

TEST_F(RiavvioEpson, aZMadeAtThePrintersKeysIsRecordedUnderItsOwnClosure) {
    unaZAiTastiHaIlSuoRecord(*this);
}

// With no record yet, a Z sent and lost is the first record: a Z made at the
// keys after it is counted from it, and recorded after it.
template <class Fixture>
void dopoUnaZPersaUnaAiTasti(Fixture& t) {
    AnalisiRepo analisi{t.db, t.clock};
    t.chiusuraFermata(true);
    ASSERT_TRUE(t.rt->chiusuraAMano());
    const QList<ChiusuraPersa> perse = await(t.lenta.chiusurePerse());
    ASSERT_EQ(perse.size(), 2);
    EXPECT_FALSE(perse[0].aiTasti());
    EXPECT_EQ(perse[0].numeroZ, 42);
    EXPECT_TRUE(perse[1].aiTasti());
    EXPECT_EQ(perse[1].numeroZ, 43);
    for (const ChiusuraPersa& p : perse)
        EXPECT_TRUE(
            await(analisi.registraChiusuraPersa(p.numeroZ, p.totaleRtCent, p.riga, p.seguente)));
    EXPECT_TRUE(await(t.lenta.chiusurePerse()).isEmpty());
}

TEST_F(Riavvio, aZAtTheKeysAfterALostOneIsCountedFromIt) {
    dopoUnaZPersaUnaAiTasti(*this);
}

TEST_F(RiavvioEpson, aZAtTheKeysAfterALostOneIsCountedFromIt) {
    dopoUnaZPersaUnaAiTasti(*this);
}

TEST_F(Riavvio, aZNotMadeIsSettledAndOneNothingCanReadIsLeftToTheCashier) {
    // The printer off: nothing proves it, its closure known from the reading
    // before it; asked until answered.
    chiusuraFermata(true, true);
    for (int volta = 0; volta < 2; ++volta) {
        const QList<ChiusuraPersa> perse = await(lenta.chiusurePerse());
        ASSERT_EQ(perse.size(), 1);
        EXPECT_FALSE(perse.first().provata);
        EXPECT_EQ(perse.first().numeroZ, 42);
    }
    // The cashier's "No" settles it.
    await(StampaFiscale::registraChiusuraNonFatta(conto, await(lenta.chiusurePerse()).first()));
    EXPECT_TRUE(await(lenta.chiusurePerse()).isEmpty());

    // Not made, by the counter read now: settled, never recorded. A later Z
    // that moves the counter is not that one: made at the keys, past the
    // closure the receipts store, and read once.
    accendi(6);
    chiusuraFermata(false);
    EXPECT_TRUE(await(lenta.chiusurePerse()).isEmpty());
    rt->impostaZ(42);
    const int comandi = rt->comandi().size();
    const QList<ChiusuraPersa> dopo = await(lenta.chiusurePerse());
    ASSERT_EQ(dopo.size(), 1);
    EXPECT_TRUE(dopo.first().aiTasti());
    EXPECT_EQ(dopo.first().numeroZ, 42);
    EXPECT_EQ(rt->comandi().size(), comandi + 1);
}

}  // namespace
}  // namespace tavolex::test

namespace tavolex::test {
namespace {

template <class Fixture>
qint64 emessoDa(Fixture& t) {
    const qint64 id = t.scontrinoTipo(std::nullopt);
    EXPECT_EQ(await(t.lenta.emetti(id)).esito, EsitoRt::ok);
    return id;
}

template <class Fixture>
QList<Chiusura> tutteLeChiusure(Fixture& t) {
    return t.sql([&](Conn& c) {
        const Chiusure& ch = t.db.chiusure();
        return ch.select().orderBy({ch.id.asc()}).get(c);
    });
}

// Each record holds its own closure's receipt: Zs `z` and `z`+1, in order.
template <class Fixture>
void dueRecordCiascunoColSuo(Fixture& t, qint64 z, qint64 suo, qint64 seguente) {
    const QList<Chiusura> fatte = tutteLeChiusure(t);
    ASSERT_EQ(fatte.size(), 2);
    EXPECT_EQ(fatte[0].rtNumeroZ, z);
    EXPECT_EQ(fatte[0].numDocumenti, 1);
    EXPECT_EQ(fatte[0].totaleAppCent, t.doc(suo).totaleCent);
    EXPECT_EQ(t.doc(suo).chiusuraId, fatte[0].id);
    EXPECT_EQ(fatte[1].rtNumeroZ, z + 1);
    EXPECT_EQ(fatte[1].numDocumenti, 1);
    EXPECT_EQ(t.doc(seguente).chiusuraId, fatte[1].id);
}

// A fresh installation: a receipt of closure 42, the Z made at the printer's
// keys, a receipt of closure 43, the program's first close. Two records,
// each with its own receipt, never one holding both days: whether the look
// before the close finds the Z made at the keys, or the close's own record
// does (the printer silent when the look read it).
template <class Fixture>
void primaSeraZAiTasti(Fixture& t, bool silenziosa) {
    AnalisiRepo analisi{t.db, t.clock};
    const qint64 prima = emessoDa(t);
    ASSERT_TRUE(t.rt->chiusuraAMano());
    const qint64 dopo = emessoDa(t);
    ASSERT_EQ(t.doc(prima).rtNumeroZ, 42);
    ASSERT_EQ(t.doc(dopo).rtNumeroZ, 43);
    if (silenziosa) {
        t.puntaA(portaChiusa(), t.modello);
        EXPECT_TRUE(await(t.lenta.chiusurePerse()).isEmpty());
        t.puntaA(t.rt->porta(), t.modello);
    } else {
        const QList<ChiusuraPersa> perse = await(t.lenta.chiusurePerse());
        ASSERT_EQ(perse.size(), 1);
        EXPECT_TRUE(perse.first().aiTasti());
        EXPECT_EQ(perse.first().numeroZ, 42);
        EXPECT_TRUE(perse.first().provata);
        const ChiusuraPersa& p = perse.first();
        ASSERT_TRUE(
            await(analisi.registraChiusuraPersa(p.numeroZ, p.totaleRtCent, p.riga, p.seguente)));
    }
    const RisultatoRt z = await(t.lenta.chiusuraZ());
    ASSERT_EQ(z.numeroZ, 43) << z.messaggio.toStdString();
    await(analisi.registraChiusura(z.numeroZ, z.totaleRtCent));
    dueRecordCiascunoColSuo(t, 42, prima, dopo);
    EXPECT_EQ(tutteLeChiusure(t).first().rtRisposta, kCifreProgramma);
    EXPECT_TRUE(await(t.lenta.chiusurePerse()).isEmpty());
}

TEST_F(Riavvio, theFirstEveningsZAtTheKeysHasItsOwnRecord) {
    primaSeraZAiTasti(*this, false);
}

TEST_F(RiavvioEpson, theFirstEveningsZAtTheKeysHasItsOwnRecord) {
    primaSeraZAiTasti(*this, false);
}

TEST_F(Riavvio, theFirstEveningsZAtTheKeysUnseenBeforeTheCloseHasItsOwnRecord) {
    primaSeraZAiTasti(*this, true);
}

TEST_F(RiavvioEpson, theFirstEveningsZAtTheKeysUnseenBeforeTheCloseHasItsOwnRecord) {
    primaSeraZAiTasti(*this, true);
}

// The day close stopped once its Z went out, the printer off at the restart,
// the cashier's wrong "No"; a sale then reads the closure counter past it.
// The counter beats the answer: the Z is recorded under its own closure with
// its own receipt, from its own row, and the next close records its own.
template <class Fixture>
void unNoSmentitoDalContatore(Fixture& t) {
    AnalisiRepo analisi{t.db, t.clock};
    const qint64 prima = t.chiusuraFermata(true, true);
    const QList<ChiusuraPersa> chieste = await(t.lenta.chiusurePerse());
    ASSERT_EQ(chieste.size(), 1);
    EXPECT_FALSE(chieste.first().provata);
    await(StampaFiscale::registraChiusuraNonFatta(t.conto, chieste.first()));
    t.accendi(7);
    t.rt->impostaZ(42);
    const qint64 dopo = emessoDa(t);
    ASSERT_EQ(t.doc(dopo).rtNumeroZ, 43);
    const QList<ChiusuraPersa> perse = await(t.lenta.chiusurePerse());
    ASSERT_EQ(perse.size(), 1);
    const ChiusuraPersa& p = perse.first();
    EXPECT_EQ(p.riga, chieste.first().riga);
    EXPECT_EQ(p.numeroZ, 42);
    EXPECT_TRUE(p.provata);
    ASSERT_TRUE(
        await(analisi.registraChiusuraPersa(p.numeroZ, p.totaleRtCent, p.riga, p.seguente)));
    EXPECT_TRUE(await(t.lenta.chiusurePerse()).isEmpty());
    const RisultatoRt z = await(t.lenta.chiusuraZ());
    ASSERT_EQ(z.numeroZ, 43) << z.messaggio.toStdString();
    await(analisi.registraChiusura(z.numeroZ, z.totaleRtCent));
    dueRecordCiascunoColSuo(t, 42, prima, dopo);
}

TEST_F(Riavvio, aCounterThatShowsTheZMadeBeatsTheNoAnsweredEarlier) {
    unNoSmentitoDalContatore(*this);
}

TEST_F(RiavvioEpson, aCounterThatShowsTheZMadeBeatsTheNoAnsweredEarlier) {
    unNoSmentitoDalContatore(*this);
}

}  // namespace
}  // namespace tavolex::test

namespace tavolex::test {
namespace {

// A print cut by a kill, a Z made at the printer's keys that night, and the
// cashier's "Sì, è uscito" at the next start, before the Zs are looked for:
// the receipt is in the record of the Z made at the keys, never in the next
// close's. Stored with the closure its attempt read before its closing, or
// with none (as a mark without numbers leaves it).
template <class Fixture>
void unSiDopoUnaZAiTasti(Fixture& t, const QString& chiusura, bool letta) {
    AnalisiRepo analisi{t.db, t.clock};
    await(analisi.registraChiusura(41, std::nullopt));
    t.fermaSu(chiusura);
    const qint64 interrotto = t.id;
    t.accendi(7);
    ASSERT_TRUE(t.rt->chiusuraAMano());
    ASSERT_TRUE(await(t.lenta.saldaInterrotto(interrotto)));
    await(letta ? StampaFiscale::segnaUscito(t.conto, interrotto)
                : t.conto.segnaStampato(interrotto));
    ASSERT_EQ(t.doc(interrotto).statoFiscale, kStampato);
    EXPECT_EQ(t.doc(interrotto).rtNumeroZ, letta ? std::optional<qint64>(42) : std::nullopt);
    const QList<ChiusuraPersa> perse = await(t.lenta.chiusurePerse());
    ASSERT_EQ(perse.size(), 1);
    const ChiusuraPersa& p = perse.first();
    EXPECT_TRUE(p.aiTasti());
    ASSERT_TRUE(
        await(analisi.registraChiusuraPersa(p.numeroZ, p.totaleRtCent, p.riga, p.seguente)));
    const qint64 dopo = emessoDa(t);
    const RisultatoRt z = await(t.lenta.chiusuraZ());
    ASSERT_EQ(z.numeroZ, 43) << z.messaggio.toStdString();
    await(analisi.registraChiusura(z.numeroZ, z.totaleRtCent));
    QList<Chiusura> fatte = tutteLeChiusure(t);
    ASSERT_EQ(fatte.size(), 3);
    fatte.removeFirst();
    EXPECT_EQ(fatte[0].rtNumeroZ, 42);
    EXPECT_EQ(fatte[0].numDocumenti, 1);
    EXPECT_EQ(t.doc(interrotto).chiusuraId, fatte[0].id);
    EXPECT_EQ(fatte[1].rtNumeroZ, 43);
    EXPECT_EQ(fatte[1].numDocumenti, 1);
    EXPECT_EQ(t.doc(dopo).chiusuraId, fatte[1].id);
}

TEST_F(Riavvio, aLateYesAfterAZAtTheKeysFilesTheReceiptUnderThatZ) {
    unSiDopoUnaZAiTasti(*this, QStringLiteral("3013"), true);
}

TEST_F(RiavvioEpson, aLateYesAfterAZAtTheKeysFilesTheReceiptUnderThatZ) {
    unSiDopoUnaZAiTasti(*this, QStringLiteral("108701"), true);
}

TEST_F(Riavvio, aLateYesWithNoClosureReadAfterAZAtTheKeysFilesTheReceiptUnderThatZ) {
    unSiDopoUnaZAiTasti(*this, QStringLiteral("3013"), false);
}

TEST_F(RiavvioEpson, aLateYesWithNoClosureReadAfterAZAtTheKeysFilesTheReceiptUnderThatZ) {
    unSiDopoUnaZAiTasti(*this, QStringLiteral("108701"), false);
}

}  // namespace
}  // namespace tavolex::test

namespace tavolex::test {
namespace {

// The journal of a receipt whose closing went out twice: the first
// attempt's reading answered (closure 42), the second's lost, its closing's
// reply lost too.
template <class Fixture>
void letturaPersaPrimaDellaChiusura(Fixture& t, qint64 id, const QString& lettura,
                                    const QString& letta41, const QString& chiusura) {
    const auto riga = [&](qint64 n, const QString& c, const QString& r) {
        return RtLog{.id = n,
                     .documentoId = id,
                     .eseguitoIl = QStringLiteral("2026-12-17T12:00:00.000"),
                     .comando = c,
                     .risposta = r,
                     .esito = QStringLiteral("OK")};
    };
    t.rimetti({riga(1, lettura, letta41), riga(2, chiusura, QString()), riga(3, lettura, QString()),
               riga(4, chiusura, QStringLiteral("OK"))});
}

// A receipt's closing went out with no reply proving it, the closure reading
// just before it lost, an earlier attempt's reading of the same document
// answered: the cashier's "Sì" files it in that closure only when the
// closure read at the answer is the same; a Z made in between (at the
// printer's keys) leaves it with none, never a guess.
template <class Fixture>
void unSiConLaLetturaPersa(Fixture& t, const QString& lettura, const QString& letta41,
                           const QString& chiusura) {
    struct Caso {
        const char* nome;
        std::optional<int> zOra;  // none: the answer reads nothing
        std::optional<qint64> attesa;
        bool vuota = false;  // the Z at the keys, nothing printed since
    };
    const Caso casi[] = {
        {"same closure at the answer", 41, 42},
        {"a Z at the keys since", 42, std::nullopt},
        {"nothing read at the answer", std::nullopt, std::nullopt},
        {"a Z at the keys since, its new closure still empty", 42, 42, true},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        const qint64 id = t.scontrinoTipo(std::nullopt);
        letturaPersaPrimaDellaChiusura(t, id, lettura, letta41, chiusura);
        if (caso.vuota) {
            t.rt->impostaZ(41);
            ASSERT_TRUE(t.rt->chiusuraAMano());
            await(t.lenta.uscito(id));
        } else if (caso.zOra) {
            t.rt->impostaZ(*caso.zOra);
            await(t.lenta.uscito(id));
        } else {
            await(StampaFiscale::segnaUscito(t.conto, id));
        }
        ASSERT_EQ(t.doc(id).statoFiscale, kStampato);
        EXPECT_EQ(t.doc(id).rtNumeroZ, caso.attesa);
    }
}

TEST_F(Riavvio, aYesFilesTheReceiptInTheClosureAReadingAtTheAnswerProves) {
    unSiConLaLetturaPersa(*this, QStringLiteral("1104"), QStringLiteral("00410000000000"),
                          QStringLiteral("3013"));
}

TEST_F(RiavvioEpson, aYesFilesTheReceiptInTheClosureAReadingAtTheAnswerProves) {
    unSiConLaLetturaPersa(*this, QStringLiteral("20502700"),
                          QStringLiteral("2050270000000000000000000041"), QStringLiteral("108701"));
}

}  // namespace
}  // namespace tavolex::test

namespace tavolex::test {
namespace {

// Z 42 recorded, an empty closure 43 closed at the printer's keys, a receipt
// of closure 44, then the day close stopped once its Z 44 went out and the
// printer off at the restart. The reading before that Z proves 43 made: it
// is looked for without the printer, and listed before the Z sent; recorded
// in that order, or the Z sent alone (the cashier's "Sì"), every closure has
// its own record, 43's empty, with the program's figures.
template <class Fixture>
void unaChiusuraVuotaAiTastiPrimaDiUnaZPersa(Fixture& t, bool soloLaInviata) {
    AnalisiRepo analisi{t.db, t.clock};
    const qint64 prima = emessoDa(t);
    const RisultatoRt z42 = await(t.lenta.chiusuraZ());
    ASSERT_EQ(z42.numeroZ, 42) << z42.messaggio.toStdString();
    await(analisi.registraChiusura(z42.numeroZ, z42.totaleRtCent));
    ASSERT_TRUE(t.rt->chiusuraAMano());
    const qint64 dopo = emessoDa(t);
    ASSERT_EQ(t.doc(dopo).rtNumeroZ, 44);
    t.fermaChiusura();

    const QList<ChiusuraPersa> perse = await(t.lenta.chiusurePerse());
    if (!soloLaInviata) {
        ASSERT_EQ(perse.size(), 2);
        EXPECT_TRUE(perse[0].aiTasti());
        EXPECT_EQ(perse[0].numeroZ, 43);
        EXPECT_TRUE(perse[0].provata);
    }
    ASSERT_FALSE(perse.isEmpty());
    EXPECT_FALSE(perse.last().aiTasti());
    EXPECT_EQ(perse.last().numeroZ, 44);
    EXPECT_FALSE(perse.last().provata);
    for (const ChiusuraPersa& p : perse) {
        if (soloLaInviata && p.aiTasti()) continue;
        EXPECT_TRUE(
            await(analisi.registraChiusuraPersa(p.numeroZ, p.totaleRtCent, p.riga, p.seguente)));
    }

    const QList<Chiusura> fatte = tutteLeChiusure(t);
    ASSERT_EQ(fatte.size(), 3);
    EXPECT_EQ(fatte[0].rtNumeroZ, 42);
    EXPECT_EQ(t.doc(prima).chiusuraId, fatte[0].id);
    EXPECT_EQ(fatte[1].rtNumeroZ, 43);
    EXPECT_EQ(fatte[1].numDocumenti, 0);
    EXPECT_EQ(fatte[1].totaleAppCent, 0);
    EXPECT_EQ(fatte[1].totaleRtCent, std::nullopt);
    EXPECT_EQ(fatte[1].rtRisposta, kCifreProgramma);
    EXPECT_EQ(fatte[2].rtNumeroZ, 44);
    EXPECT_EQ(fatte[2].numDocumenti, 1);
    EXPECT_EQ(t.doc(dopo).chiusuraId, fatte[2].id);

    // The printer back, past both: nothing left to record.
    t.accendi(1);
    t.rt->impostaZ(44);
    EXPECT_TRUE(await(t.lenta.chiusurePerse()).isEmpty());
    EXPECT_EQ(tutteLeChiusure(t).size(), 3);
}

TEST_F(Riavvio, anEmptyClosureAtTheKeysBeforeALostZHasItsOwnRecord) {
    unaChiusuraVuotaAiTastiPrimaDiUnaZPersa(*this, false);
}

TEST_F(RiavvioEpson, anEmptyClosureAtTheKeysBeforeALostZHasItsOwnRecord) {
    unaChiusuraVuotaAiTastiPrimaDiUnaZPersa(*this, false);
}

TEST_F(Riavvio, aLostZRecordedAloneRecordsTheEmptyClosureBeforeIt) {
    unaChiusuraVuotaAiTastiPrimaDiUnaZPersa(*this, true);
}

TEST_F(RiavvioEpson, aLostZRecordedAloneRecordsTheEmptyClosureBeforeIt) {
    unaChiusuraVuotaAiTastiPrimaDiUnaZPersa(*this, true);
}

// An attempt stopped by a refused end of payments leaves its whole body open;
// the retry's recovery closes it (this bill's own receipt) and the program is
// stopped waiting for that closing's reply.
struct CorpoIntero : Riavvio {
    // The stop, on a printer of its own whose receipt counter reads `prima`.
    // `documento`: the receipt to issue, made on the fresh journal; the
    // bill's whole one when none.
    void fermaNelRecupero(int prima, const std::function<qint64()>& documento = {}) {
        rimetti({});
        accendi(prima);
        rt->simulaStato();
        const qint64 conto1 = documento ? documento() : scontrinoTipo(std::nullopt);
        rt->iniettaSu(QStringLiteral("3011"), {CustomDouble::Guasto::err, "ERR05"});
        ASSERT_EQ(await(lenta.emetti(conto1)).esito, EsitoRt::errore);
        ASSERT_TRUE(rt->attendiFine());
        rt->togliGuasti();
        fermaSu(QStringLiteral("3013"), 1, conto1);
    }
};

// At the restart the counters read then prove it this bill's print; after a
// close at the printer's keys no count read since proves anything (a count
// restarted by it may read as "unchanged"), and the cashier is asked, never
// told it did not print.
TEST_F(CorpoIntero, isTheBillsPrintOrAskedAboutAtTheRestart) {
    struct Caso {
        const char* nome;
        int prima;                     // the receipt counter read before the recovery's closing
        int zOra;                      // the closures the printer counts at the restart
        int documento;                 // its receipt counter then
        std::optional<bool> stampato;  // none: asked about
    };
    const Caso casi[] = {
        {"numbered, no close since", 6, 41, 7, true},
        {"not numbered, no close since", 6, 41, 6, false},
        {"two closes at the keys, the count back where it was", 0, 43, 0, std::nullopt},
        {"two closes at the keys", 6, 43, 0, std::nullopt},
    };
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.nome);
        fermaNelRecupero(caso.prima);
        accendi(caso.documento);
        rt->impostaZ(caso.zOra);
        EXPECT_EQ(await(lenta.saldaInterrotto(id)), !caso.stampato.has_value());
        if (!caso.stampato) {
            EXPECT_EQ(doc(id).rtErrore, kStampaInterrotta);
            continue;
        }
        EXPECT_EQ(doc(id).statoFiscale, *caso.stampato ? kStampato : kErrore);
        // Proven never numbered: nothing of it stands, it gives way as any other.
        if (!*caso.stampato) {
            EXPECT_FALSE(doc(id).rtDataOra.has_value());
        }
        if (*caso.stampato) {
            EXPECT_EQ(doc(id).rtNumeroDoc, 7);
            EXPECT_EQ(doc(id).rtNumeroZ, 42);
        }
        // Issued again: printed once in all, nothing voided.
        EXPECT_EQ(await(lenta.emetti(id)).esito, *caso.stampato ? EsitoRt::errore : EsitoRt::ok);
        EXPECT_EQ(rt->chiusi().size(), *caso.stampato ? 0u : 1u);
        EXPECT_FALSE(rt->annullato(42, 7));
    }
}

// The printer off at the restart and the cashier's wrong "No": the counter
// read by the bill's next attempt, or by the day close, proves the receipt
// numbered, and it is the bill's print, never voided for it.
TEST_F(CorpoIntero, aWrongNoAboutItIsOverruledByTheCounter) {
    for (const bool chiusura : {false, true}) {
        SCOPED_TRACE(chiusura ? "the day close" : "the bill again");
        fermaNelRecupero(6);
        EXPECT_TRUE(await(lenta.saldaInterrotto(id)));
        await(conto.segnaErrore(id, kStampaNonAvvenuta));
        accendi(7);
        if (chiusura)
            ASSERT_EQ(await(lenta.chiusuraZ()).esito, EsitoRt::ok);
        else
            ASSERT_EQ(await(lenta.emetti(id)).esito, EsitoRt::ok);
        EXPECT_EQ(doc(id).statoFiscale, kStampato);
        EXPECT_EQ(doc(id).rtNumeroDoc, 7);
        EXPECT_EQ(doc(id).rtNumeroZ, 42);
        EXPECT_TRUE(rt->chiusi().empty());
        EXPECT_FALSE(rt->annullato(42, 7));
    }
}

// A receipt answered printed with no reading proving its closure: the one
// read before its closing lost, an earlier reading of closure 42 answered;
// the reading at the answer lost or showing a Z made since. A Z at the
// printer's keys then closes 42, a sale goes into 43, the program's close
// makes Z 43. A later reading that proves its closure files it there; where
// no reading between its closing and the Z at the keys shows closure 42
// still open, nothing proves in which of the two it lies: it is in neither
// record, and the record written next says so. Never in Z 43's by default.
enum class DopoLaChiusura {
    rispostaNonLetta,        // the answer reads nothing, then the Z at the keys
    venditaLegge42,          // the same, a sale reading 42 before the Z
    zAiTastiPoiRisposta,     // the Z and a sale at the keys, then the answer reading 43
    zRegistrataPoiRisposta,  // the same, the Z at the keys recorded before the answer
};

template <class Fixture>
void unSiSenzaChiusuraProvata(Fixture& t, DopoLaChiusura caso, const QString& lettura,
                              const QString& letta41, const QString& chiusura,
                              qint64* documento = nullptr) {
    AnalisiRepo analisi{t.db, t.clock};
    await(analisi.registraChiusura(41, std::nullopt));
    const qint64 id = t.scontrinoTipo(std::nullopt);
    if (documento) *documento = id;
    letturaPersaPrimaDellaChiusura(t, id, lettura, letta41, chiusura);
    std::optional<qint64> inMezzo;
    const auto registraPerse = [&] {
        for (const ChiusuraPersa& p : await(t.lenta.chiusurePerse()))
            await(analisi.registraChiusuraPersa(p.numeroZ, p.totaleRtCent, p.riga, p.seguente));
    };
    const bool registrataPrima = caso == DopoLaChiusura::zRegistrataPoiRisposta;
    if (caso == DopoLaChiusura::zAiTastiPoiRisposta || registrataPrima) {
        ASSERT_TRUE(t.rt->chiusuraAMano());
        // A sale at the keys: the new closure read at the answer is not empty.
        t.rt->impostaDocumento(1);
        if (registrataPrima) registraPerse();
        await(t.lenta.uscito(id));
    } else {
        await(StampaFiscale::segnaUscito(t.conto, id));
        if (caso == DopoLaChiusura::venditaLegge42) inMezzo = emessoDa(t);
        ASSERT_TRUE(t.rt->chiusuraAMano());
    }
    ASSERT_EQ(t.doc(id).statoFiscale, kStampato);
    registraPerse();
    const qint64 dopo = emessoDa(t);
    const RisultatoRt z = await(t.lenta.chiusuraZ());
    ASSERT_EQ(z.numeroZ, 43) << z.messaggio.toStdString();
    // What the close tells the cashier: the documents its record names.
    const qint64 daDire = await(analisi.statoChiusura()).senzaChiusura;
    await(analisi.registraChiusura(z.numeroZ, z.totaleRtCent));
    EXPECT_EQ(daDire, registrataPrima ? 1 : 0);
    EXPECT_EQ(await(analisi.statoChiusura()).senzaChiusura, 0);

    const QList<Chiusura> fatte = tutteLeChiusure(t);
    ASSERT_EQ(fatte.size(), 3);
    EXPECT_EQ(fatte[1].rtNumeroZ, 42);
    EXPECT_EQ(fatte[2].rtNumeroZ, 43);
    EXPECT_EQ(fatte[2].numDocumenti, 1);
    EXPECT_EQ(t.doc(dopo).chiusuraId, fatte[2].id);
    const auto detta = [&](const Chiusura& r) {
        const SenzaChiusura s =
            await(t.conto.db().run([&](Conn& c) { return senzaChiusuraDi(c, id, 42, 43); }));
        return r.rtRisposta.value_or(QString()).contains(rigaSenzaChiusura(s));
    };
    if (inMezzo) {
        EXPECT_EQ(t.doc(id).rtNumeroZ, 42);
        EXPECT_EQ(t.doc(id).chiusuraId, fatte[1].id);
        EXPECT_EQ(t.doc(*inMezzo).chiusuraId, fatte[1].id);
        EXPECT_EQ(fatte[1].numDocumenti, 2);
        EXPECT_FALSE(detta(fatte[1]));
        return;
    }
    EXPECT_EQ(t.doc(id).rtNumeroZ, std::nullopt);
    EXPECT_EQ(t.doc(id).chiusuraId, std::nullopt);
    EXPECT_EQ(fatte[1].numDocumenti, 0);
    // Told once, on the first record written after it was known.
    EXPECT_NE(detta(fatte[1]), registrataPrima);
    EXPECT_EQ(detta(fatte[2]), registrataPrima);
}

struct SiSenzaChiusura : Riavvio, ::testing::WithParamInterface<DopoLaChiusura> {};
struct SiSenzaChiusuraEpson : RiavvioEpson, ::testing::WithParamInterface<DopoLaChiusura> {};

TEST_P(SiSenzaChiusura, isFiledOnlyInTheClosureAReadingProves) {
    unSiSenzaChiusuraProvata(*this, GetParam(), QStringLiteral("1104"),
                             QStringLiteral("00410000000000"), QStringLiteral("3013"));
}

TEST_P(SiSenzaChiusuraEpson, isFiledOnlyInTheClosureAReadingProves) {
    unSiSenzaChiusuraProvata(*this, GetParam(), QStringLiteral("20502700"),
                             QStringLiteral("2050270000000000000000000041"),
                             QStringLiteral("108701"));
}

const auto kDopoLaChiusura =
    ::testing::Values(DopoLaChiusura::rispostaNonLetta, DopoLaChiusura::venditaLegge42,
                      DopoLaChiusura::zAiTastiPoiRisposta, DopoLaChiusura::zRegistrataPoiRisposta);
const auto kNomeDopo = [](const ::testing::TestParamInfo<DopoLaChiusura>& i) {
    switch (i.param) {
        case DopoLaChiusura::rispostaNonLetta:
            return std::string("answerUnreadThenZAtTheKeys");
        case DopoLaChiusura::venditaLegge42:
            return std::string("aSaleReadsTheClosureBeforeTheZ");
        case DopoLaChiusura::zAiTastiPoiRisposta:
            return std::string("zAtTheKeysThenTheAnswer");
        case DopoLaChiusura::zRegistrataPoiRisposta:
            return std::string("zAtTheKeysRecordedThenTheAnswer");
    }
    return std::string();
};
INSTANTIATE_TEST_SUITE_P(Casi, SiSenzaChiusura, kDopoLaChiusura, kNomeDopo);
INSTANTIATE_TEST_SUITE_P(Casi, SiSenzaChiusuraEpson, kDopoLaChiusura, kNomeDopo);

// That receipt in neither record, voided from the archive under closure 42
// and the number on its paper: the void check finds it there, which places
// it. Z 42's record takes it, the next record names its void by that number,
// and nothing names it as placed nowhere any more.
template <class Fixture>
void unAnnulloLoColloca(Fixture& t, const QString& lettura, const QString& letta41,
                        const QString& chiusura) {
    qint64 id = 0;
    unSiSenzaChiusuraProvata(t, DopoLaChiusura::rispostaNonLetta, lettura, letta41, chiusura, &id);
    if (::testing::Test::HasFatalFailure()) return;
    // The number on its paper (the printer's last receipt of closure 42),
    // as the cashier types it.
    const int carta = 6;
    ASSERT_EQ(t.doc(id).rtNumeroZ, std::nullopt);

    const RisultatoRt r = await(t.lenta.annulla(id, 42, t.clock->now(), carta, false));
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    EXPECT_TRUE(t.rt->annullato(42, carta));
    EXPECT_EQ(t.doc(id).rtNumeroZ, 42);
    EXPECT_EQ(t.doc(id).rtNumeroDoc, carta);
    QList<Chiusura> fatte = tutteLeChiusure(t);
    ASSERT_EQ(fatte.size(), 3);
    EXPECT_EQ(t.doc(id).chiusuraId, fatte[1].id);
    EXPECT_EQ(fatte[1].numDocumenti, 1);
    EXPECT_EQ(fatte[1].totaleAppCent, t.doc(id).totaleCent);
    EXPECT_TRUE(fatte[1].rtRisposta.value_or(QString()).contains(
        QStringLiteral("AGGIUNTO DOPO: SCONTRINO N. 0042-%1,").arg(carta, 4, 10, QLatin1Char('0'))))
        << fatte[1].rtRisposta.value_or(QString()).toStdString();

    AnalisiRepo analisi{t.db, t.clock};
    EXPECT_EQ(await(analisi.statoChiusura()).senzaChiusura, 0);
    const RisultatoRt z = await(t.lenta.chiusuraZ());
    ASSERT_EQ(z.esito, EsitoRt::ok) << z.messaggio.toStdString();
    const Chiusura poi = t.sql([&](Conn& c) {
        const Chiusure& ch = t.db.chiusure();
        return ch.select()
            .where(ch.id.equals(analisi.registraChiusura(c, z.numeroZ, z.totaleRtCent, false)))
            .getSingle(c);
    });
    const QString nome = t.sql([&](Conn& c) { return analisi.nominaDocumento(c, id); });
    EXPECT_TRUE(nome.contains(QStringLiteral("N. 0042-%1").arg(carta, 4, 10, QLatin1Char('0'))))
        << nome.toStdString();
    EXPECT_EQ(poi.rtRisposta, kAnnulloDi.arg(nome).arg(42));
}

TEST_F(Riavvio, aVoidCheckThatFindsAReceiptPlacedNowherePlacesIt) {
    unAnnulloLoColloca(*this, QStringLiteral("1104"), QStringLiteral("00410000000000"),
                       QStringLiteral("3013"));
}

TEST_F(RiavvioEpson, aVoidCheckThatFindsAReceiptPlacedNowherePlacesIt) {
    unAnnulloLoColloca(*this, QStringLiteral("20502700"),
                       QStringLiteral("2050270000000000000000000041"), QStringLiteral("108701"));
}

// Still unsettled when another sale prints (the printer off at the restart,
// the question open or answered with a wrong "No"): that sale's counter
// reading proves it numbered, and it stays the bill's print, never voided;
// the bill's next attempt, or the day close, records it.
TEST_F(CorpoIntero, anotherSaleNeverVoidsIt) {
    for (const bool no : {false, true})
        for (const bool chiusura : {false, true}) {
            SCOPED_TRACE(::testing::Message() << (no ? "a wrong No" : "no answer") << ", then "
                                              << (chiusura ? "the day close" : "the bill again"));
            fermaNelRecupero(6);
            EXPECT_TRUE(await(lenta.saldaInterrotto(id)));
            if (no) await(conto.segnaErrore(id, kStampaNonAvvenuta));
            accendi(7);
            const qint64 altro = scontrinoTipo(std::nullopt);
            const RisultatoRt r = await(lenta.emetti(altro));
            ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
            EXPECT_FALSE(rt->annullato(42, 7));
            EXPECT_EQ(doc(altro).rtNumeroDoc, 8);
            if (chiusura) {
                ASSERT_EQ(await(lenta.chiusuraZ()).esito, EsitoRt::ok);
            } else {
                if (!no) await(conto.segnaErrore(id, kStampaNonAvvenuta));
                const RisultatoRt dopo = await(lenta.emetti(id));
                ASSERT_EQ(dopo.esito, EsitoRt::ok) << dopo.messaggio.toStdString();
            }
            EXPECT_FALSE(rt->annullato(42, 7));
            EXPECT_EQ(rt->chiusi().size(), 1u);
            EXPECT_EQ(doc(id).statoFiscale, kStampato);
            EXPECT_EQ(doc(id).rtNumeroDoc, 7);
            EXPECT_EQ(doc(id).rtNumeroZ, 42);
        }
}

// A share whose whole body the stopped recovery closed, the outcome asked
// about and a wrong "No" given, is kept when its order is made again as
// another share; the counters then prove it that share's print, never voided.
TEST_F(CorpoIntero, aShareMadeAgainKeepsItAndTheCountersMakeItThatSharesPrint) {
    qint64 comanda = 0;
    const auto quota = [&](const QString& k, qint64 modo) {
        return documento({.comandaId = comanda,
                          .quota = k,
                          .pagamenti = {{modalita(modo), 1000, 0}},
                          .importoQuota = 1000,
                          .tipo = kCommerciale});
    };
    fermaNelRecupero(6, [&] {
        comanda = ordine(1);
        riga(comanda, QStringLiteral("Menù pranzo"), 1000, 2);
        return quota(QStringLiteral("1/2"), 1);
    });
    const qint64 prima = id;
    EXPECT_TRUE(doc(prima).rtDataOra.has_value());
    EXPECT_TRUE(await(lenta.saldaInterrotto(prima)));
    await(conto.segnaErrore(prima, kStampaNonAvvenuta));

    qint64 seconda = quota(QStringLiteral("2/2"), 2);
    ASSERT_EQ(doc(prima).rtErrore, kScontrinoSostituito);
    accendi(7);
    // Recorded as share 1/2's print and named to the cashier; share 2/2,
    // which still fits what is left, prints on.
    const RisultatoRt fine = await(lenta.emetti(seconda));
    ASSERT_EQ(fine.esito, EsitoRt::ok) << fine.messaggio.toStdString();
    const QString& registrate = fine.registrate;
    EXPECT_TRUE(registrate.startsWith(QStringLiteral("Lo scontrino n. 7 della quota 1/2")))
        << registrate.toStdString();
    // Share 2/2, printing now, tells what is left.
    EXPECT_FALSE(registrate.contains(QStringLiteral("va ancora emesso")))
        << registrate.toStdString();
    EXPECT_EQ(doc(prima).statoFiscale, kStampato);
    EXPECT_EQ(doc(prima).rtNumeroDoc, 7);
    EXPECT_EQ(doc(prima).rtNumeroZ, 42);
    EXPECT_EQ(doc(seconda).statoFiscale, kStampato);
    EXPECT_FALSE(rt->annullato(42, 7));
    EXPECT_EQ(rt->chiusi().size(), 1u);
    EXPECT_EQ(await(conto.residuo(comanda)).totaleCent(), 0);
}

}  // namespace
}  // namespace tavolex::test

