// The fault sweep: every exchange of a receipt, an invoice and a void is run
// again with the link cut after each byte in turn, with silence, an "ERR"
// reply, empty replies and the link cut before and after the printer carries
// the command out, at each command; after every run the outcome must agree
// with what the printer double really did, so the user is never told "not
// issued" for a document that is on paper, nor "issued" for one that is not.
// A document not issued is then issued again as the user's retry does it:
// the printer must end with exactly one valid fiscal receipt for the sale,
// equal to the bill, whose number is the one stored.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>

#include "doubles/custom_double.h"
#include "doubles/epson_double.h"
#include "doubles/taglio_proxy.h"
#include "fiscale/stampa_fiscale_fixture.h"
#include "fiscale/tempi_guasti.h"

namespace tavolex::test {
namespace {

bool nonEmesso(EsitoRt e) {
    return e == EsitoRt::errore || e == EsitoRt::nonRaggiungibile;
}

// What differs between the two makes in the sweep.
struct Epson {
    using Doppio = EpsonDouble;
    static constexpr const char* nome = "Epson";
    static QString modello() { return QStringLiteral("EPSON"); }
    static EpsonDouble::Iniezione silenzio() { return {EpsonDouble::Guasto::silenzio}; }
    static EpsonDouble::Iniezione rifiuto() { return {EpsonDouble::Guasto::err}; }
    // The link cut before the printer carries the command out, and after.
    static std::vector<EpsonDouble::Iniezione> tagli() {
        return {{EpsonDouble::Guasto::chiudiInerte}, {EpsonDouble::Guasto::chiudi}};
    }
    // Empty replies: to a command the printer carried out, and to one it did not.
    static std::vector<EpsonDouble::Iniezione> vuote() {
        return {{EpsonDouble::Guasto::vuota}, {EpsonDouble::Guasto::vuotaInerte}};
    }
    // The command whose reply gives the closure number.
    static QString contatori() { return QStringLiteral("20502700"); }
    // The number an invoice takes: the counter read before it.
    static int numeroFattura(int primaDelDocumento) { return primaDelDocumento; }
    // Only the commands that got a reply are journaled.
    static constexpr bool giornaleTutti = false;
    // After a cut the printer is gone for the rest of the operation.
    static constexpr TaglioProxy::Dopo dopo = TaglioProxy::Dopo::rifiuta;
    // A cut link is a failed run: the closure number is always read.
    static constexpr bool zDaRispostaTagliata = false;
    static void inAttesa(EpsonDouble&) {}
    // A retry never voids on this make: it proves by the counters instead.
    static constexpr bool annullaNelRecupero = false;
};

struct Custom {
    using Doppio = CustomDouble;
    static constexpr const char* nome = "Custom";
    static QString modello() { return QStringLiteral("CUSTOM"); }
    static CustomDouble::Iniezione silenzio() { return {CustomDouble::Guasto::silenzio}; }
    static CustomDouble::Iniezione rifiuto() { return {CustomDouble::Guasto::err, "ERR"}; }
    // The link cut before the printer carries the command out, and after.
    static std::vector<CustomDouble::Iniezione> tagli() {
        return {{CustomDouble::Guasto::chiudiInerte}, {CustomDouble::Guasto::chiudi}};
    }
    // An empty reply to a command the printer did not carry out.
    static std::vector<CustomDouble::Iniezione> vuote() { return {{CustomDouble::Guasto::err}}; }
    static QString contatori() { return QStringLiteral("1104"); }
    // The number the closing reply gives: the counter after it.
    static int numeroFattura(int primaDelDocumento) { return primaDelDocumento + 1; }
    // Every command of a list is journaled, the unsent ones with an empty reply.
    static constexpr bool giornaleTutti = true;
    // The client reconnects after a cut, as it does when the printer closed.
    static constexpr TaglioProxy::Dopo dopo = TaglioProxy::Dopo::libero;
    // A reply ends when the connection closes: a counters reply cut short
    // of its 4 digits gives no closure number.
    static constexpr bool zDaRispostaTagliata = true;
    // The printer tells the document it holds open, as a recovery reads it.
    static void inAttesa(CustomDouble& rt) { rt.simulaStato(); }
    // A retry voids an incomplete receipt it finds open: its last step,
    // the third void command, decides.
    static constexpr bool annullaNelRecupero = true;
};

// Prints the runs a sweep made and the time they took.
struct Cronometro {
    const std::chrono::steady_clock::time_point inizio = std::chrono::steady_clock::now();
    void stampa(const char* marca, const char* cosa, int giri) const {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - inizio)
                            .count();
        std::cout << "fault sweep, " << marca << " " << cosa << ": " << giri << " runs in " << ms
                  << " ms\n";
    }
};

template <class Marca>
struct Sweep : StampaFiscaleFixture {
    typename Marca::Doppio rt;
    TaglioProxy proxy{rt.porta()};
    StampaFiscale veloce{conto, tempiSweep(300ms)};
    StampaFiscale paziente{conto, tempiSweep(60s)};
    // The service of the current runs.
    StampaFiscale* servizio = &paziente;
    int giri = 0;
    // The command of the learnt exchange that this run's fault hits, if any.
    QString colpito;
    std::optional<ModalitaPagamento> contanti;
    const QDateTime data{QDate(2026, 6, 1), QTime(14, 3), Qt::LocalTime};

    Sweep() {
        puntaA(proxy.porta(), Marca::modello());
        rt.impostaZ(41);
        Marca::inAttesa(rt);
        // Thousands of small documents: no need to wait for the disk in a test.
        eseguiSql(db, "PRAGMA synchronous = OFF");
        eseguiSql(db, "PRAGMA journal_mode = MEMORY");
    }

    // A counter receipt of one line paid in cash, written in one job; `altra`:
    // another sale's, in the same run.
    qint64 scontrino(bool altra = false) {
        if (!contanti) contanti = modalita(1);
        return sql([&](Conn& c) {
            const qint64 o = db.comande().insert(
                c, ComandeCompanion::insert(QString(altra ? "a-%1" : "s-%1").arg(giri),
                                            {.stato = kAperta, .apertaIl = "2026-06-01T13:00:00"}));
            db.comandaRighe().insert(c, ComandaRigheCompanion::insert(o, "Pizza", 800, 1000, 1));
            return conto.creaDocumento(
                c, {.comandaId = o, .pagamenti = {{*contanti, 800, 0}}, .tipo = kCommerciale},
                QStringLiteral("Anna"));
        });
    }

    // The printer may still be reading what a closed connection carried to it
    // when the service has given up on that connection: the printer's
    // commands and counters are read once the relay and the double have
    // served every connection to its end.
    // A fault the run did not reach (an earlier command overran its limit)
    // must not hit the next run.
    void finito() {
        ASSERT_TRUE(proxy.attendiFine());
        ASSERT_TRUE(rt.attendiFine());
        rt.togliGuasti();
    }

    // The journal must follow what the printer received, in order, each row
    // with its reply's outcome.
    void giornaleCoerente(qint64 id, const QStringList& ricevuti) {
        const QList<RtLog> log = giornale(id);
        // An empty reply: a command never sent ("OK", as stored), or one
        // whose reply was lost, journalled as not answered.
        for (const RtLog& riga : log) {
            if (riga.risposta.value_or(QString()).isEmpty()) {
                EXPECT_THAT(riga.esito.toStdString(), testing::AnyOf("OK", "TIMEOUT"));
            } else {
                EXPECT_EQ(riga.esito, StampaFiscale::esitoDocumento(*riga.risposta));
            }
        }
        if (Marca::giornaleTutti) {
            // Every command the printer received is journaled in order; the
            // others (cut off, or left unsent after a stop) carry no reply of
            // the printer: the empty text or one of the client's own texts.
            qsizetype j = 0;
            for (const RtLog& riga : log) {
                if (j < ricevuti.size() && riga.comando == ricevuti[j]) {
                    ++j;
                    continue;
                }
                const QString r = riga.risposta.value_or(QString());
                EXPECT_TRUE(r.isEmpty() || r.startsWith(QStringLiteral("ERR_")))
                    << riga.comando.toStdString() << " → " << r.toStdString();
            }
            EXPECT_EQ(j, ricevuti.size()) << ricevuti.join(' ').toStdString();
            return;
        }
        // The rows follow what the printer received; the command the link
        // failed on may have reached it or not, its row with no reply.
        ASSERT_LE(log.size(), ricevuti.size() + 1);
        EXPECT_GE(log.size(), ricevuti.size());
        for (qsizetype i = 0; i < ricevuti.size(); ++i) EXPECT_EQ(log[i].comando, ricevuti[i]);
        if (log.size() > ricevuti.size()) {
            EXPECT_EQ(log.last().risposta.value_or(QString()), QString());
        }
    }

    // The documents the printer closed since `da` that no void cancelled.
    std::vector<typename Marca::Doppio::Chiuso> validi(std::size_t da) {
        std::vector<typename Marca::Doppio::Chiuso> v;
        const auto chiusi = rt.chiusi();
        for (std::size_t i = da; i < chiusi.size(); ++i)
            if (!chiusi[i].annullato) v.push_back(chiusi[i]);
        return v;
    }

    // One issue of a new document under a fault; checks every invariant.
    // The documents of the earlier runs are other sales on the same printer:
    // nothing this document's attempts do may void or claim one of them.
    void emissione(bool fattura, const std::function<void(int)>& guasto) {
        ++giri;
        const qint64 id = fattura ? fatturaTipo() : scontrino();
        const int fatturePrima = rt.fattura();
        const auto altri = rt.chiusi();
        const std::size_t chiusiPrima = altri.size();
        const qsizetype inizio = rt.comandi().size();
        colpito.clear();
        guasto(int(inizio));
        const RisultatoRt r = await(servizio->emetti(id));
        finito();
        // Invoices are numbered apart on the Custom printer: counted by the
        // double's journal of closed documents.
        const int chiusi = int(rt.chiusi().size() - chiusiPrima);
        SCOPED_TRACE(testo(r.esito).toStdString() + " " + r.messaggio.toStdString());

        ASSERT_LE(chiusi, 1);
        if (chiusi == 1) {
            EXPECT_FALSE(nonEmesso(r.esito));
        }
        const Documento d = doc(id);
        if (r.esito == EsitoRt::ok) {
            EXPECT_EQ(chiusi, 1);
            EXPECT_EQ(d.statoFiscale, kStampato);
            EXPECT_EQ(d.rtNumeroDoc, r.numeroDoc);
            EXPECT_EQ(d.rtNumeroZ, r.numeroZ);
            // A counters reply lost or cut short gives no closure number.
            const bool zPerso =
                colpito == Marca::contatori() || (Marca::zDaRispostaTagliata && proxy.tagliato());
            if (r.numeroZ || !zPerso) {
                EXPECT_EQ(r.numeroZ, rt.z() + 1);
            }
            // A number is stored only as the printer gave it (a cut reply gives
            // none), unless the cut bytes came alone and a quiet ended the reply.
            if (r.numeroDoc && proxy.tagliatoDiNetto()) {
                EXPECT_EQ(*r.numeroDoc,
                          fattura ? Marca::numeroFattura(fatturePrima) : rt.documento());
            }
        } else {
            EXPECT_EQ(d.statoFiscale, kErrore);
            EXPECT_TRUE(d.rtErrore.has_value());
        }
        giornaleCoerente(id, rt.comandi().mid(inizio));
        if (r.esito == EsitoRt::ok) {
            altriIntatti(altri);
            return;
        }

        // Issued again as the user's retry does it ("Riprova" after a refusal,
        // "Non è uscito: riprova" after an uncertain outcome): one valid
        // fiscal document for the sale, the bill's, whose numbers are stored.
        proxy.arma(std::nullopt);
        RisultatoRt ancora;
        // Another sale's document printed between this sale's attempts.
        std::optional<std::size_t> altra;
        const auto altraVendita = [&](bool comeQuesta) {
            rt.togliGuasti();
            const RisultatoRt r =
                await(paziente.emetti(comeQuesta && fattura ? fatturaTipo() : scontrino(true)));
            finito();
            ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
            altra = rt.chiusi().size() - 1;
        };
        if constexpr (Marca::annullaNelRecupero) {
            // Every other time an outcome was uncertain, another sale of the
            // same kind prints before the user tries again ("Non è uscito").
            if (r.esito == EsitoRt::incerto && giri % 8 == 1) altraVendita(true);
        }
        // The other sale's recovery closed this sale's whole body left open,
        // the counters proving it: this sale's print, nothing to retry.
        const bool preso = doc(id).statoFiscale == kStampato;
        if constexpr (Marca::annullaNelRecupero) {
            if (!preso) ancora = riprovaConSecondoGuasto(id);
            // Every other time a retry lost the counter after a closing of
            // the recovery and refused, another sale prints before the user
            // tries again.
            if (!preso && ancora.esito == EsitoRt::errore && giri % 8 == 7) altraVendita(false);
        }
        if (!preso && ancora.esito != EsitoRt::ok) {
            ancora = await(paziente.emetti(id));
            finito();
            ASSERT_EQ(ancora.esito, EsitoRt::ok) << ancora.messaggio.toStdString();
        }
        altriIntatti(altri);
        auto stampati = validi(chiusiPrima);
        if (altra) {
            ASSERT_FALSE(rt.chiusi()[*altra].annullato) << colpito.toStdString();
            const auto a = rt.chiusi()[*altra];
            std::erase_if(stampati, [&](const auto& c) {
                return c.numero == a.numero && c.fattura == a.fattura;
            });
        }
        ASSERT_EQ(stampati.size(), 1u) << colpito.toStdString();
        const Documento dopo = doc(id);
        EXPECT_EQ(dopo.statoFiscale, kStampato);
        EXPECT_EQ(stampati[0].totaleCent, dopo.totaleCent);
        EXPECT_EQ(stampati[0].fattura.has_value(), fattura);
        // The printer's own number, or none when the reply that carried it was lost.
        if (dopo.rtNumeroDoc) {
            EXPECT_EQ(dopo.rtNumeroDoc, fattura ? stampati[0].fattura : stampati[0].numero);
        }
        EXPECT_EQ(dopo.rtNumeroZ, stampati[0].numeroZ);
    }

    // A retry that meets a second fault, in turn: the decisive step of its
    // void of what an attempt left open, carried out with its reply lost or
    // not at all; the state reading refused (in lower case); the receipt
    // counter read after the recovery closed a body, lost. Nothing the user
    // does by hand: the next attempt settles what this one left.
    RisultatoRt riprovaConSecondoGuasto(qint64 id) {
        const int turno = giri % 4;
        const qsizetype da = rt.comandi().size();
        switch (turno) {
            case 0:
            case 2:
                rt.iniettaSu(QStringLiteral("7101A"),
                             {turno == 0 ? Marca::Doppio::Guasto::silenzio
                                         : Marca::Doppio::Guasto::silenzioInerte},
                             3);
                break;
            case 1:
                rt.iniettaSu(QStringLiteral("1012"), {Marca::Doppio::Guasto::err, "err 05"});
                break;
            default:
                rt.iniettaSu(QStringLiteral("1003"), {Marca::Doppio::Guasto::err, "ERR_IO"}, 2);
                break;
        }
        const RisultatoRt r = await(veloce.emetti(id));
        finito();
        const QStringList inviati = rt.comandi().mid(da);
        if (turno == 1) {
            // An unreadable state sends nothing.
            EXPECT_EQ(r.esito, EsitoRt::errore) << r.messaggio.toStdString();
            EXPECT_EQ(inviati, (QStringList{QStringLiteral("1012"), QStringLiteral("1021")}));
        }
        if ((turno == 0 || turno == 2) &&
            inviati.filter(QRegularExpression("^7101A")).size() >= 3) {
            // The void may have printed: the one question asks about the void.
            EXPECT_EQ(r.esito, EsitoRt::incerto) << r.messaggio.toStdString();
            EXPECT_EQ(r.dubbio, DubbioRt::annulloDelRecupero);
            EXPECT_TRUE(r.numeroIncompleto.has_value());
        }
        // Whatever happened, nothing of this sale is taken as printed
        // unless it is on the printer.
        if (r.esito != EsitoRt::ok) {
            EXPECT_NE(doc(id).statoFiscale, kStampato);
        }
        return r;
    }

    // The other sales' documents: none voided, none added among them.
    void altriIntatti(const std::vector<typename Marca::Doppio::Chiuso>& altri) {
        const auto ora = rt.chiusi();
        ASSERT_GE(ora.size(), altri.size());
        for (std::size_t i = 0; i < altri.size(); ++i)
            EXPECT_EQ(ora[i].annullato, altri[i].annullato)
                << "another sale's document n. " << altri[i].numero << " " << colpito.toStdString();
    }

    // One void of a new printed receipt under a fault; checks every invariant.
    void annullo(bool, const std::function<void(int)>& guasto) {
        ++giri;
        const qint64 id = scontrino();
        const int numero = giri;
        await(conto.segnaStampato(id, numero, 42));
        // The receipt is on the printer: the printer refuses to void one it never numbered.
        rt.impostaDocumento(std::max(rt.documento(), numero));
        const qsizetype inizio = rt.comandi().size();
        guasto(int(inizio));
        const RisultatoRt r = await(servizio->annulla(id, 42, data, numero, false));
        finito();
        SCOPED_TRACE(testo(r.esito).toStdString() + " " + r.messaggio.toStdString());
        const bool fatto = rt.annullato(42, numero);
        if (fatto) {
            EXPECT_FALSE(nonEmesso(r.esito));
        }
        if (r.esito == EsitoRt::ok) {
            EXPECT_TRUE(fatto);
            EXPECT_EQ(doc(id).statoFiscale, kAnnullato);
            // The counters read after the void may be refused: then no number.
            if (r.numeroZ) {
                EXPECT_EQ(*r.numeroZ, rt.z() + 1);
            }
        } else {
            EXPECT_EQ(doc(id).statoFiscale, kStampato);
        }
        giornaleCoerente(id, rt.comandi().mid(inizio));
        if (nonEmesso(r.esito)) {
            proxy.arma(std::nullopt);
            const RisultatoRt ancora = await(paziente.annulla(id, 42, data, numero, false));
            finito();
            EXPECT_EQ(ancora.esito, EsitoRt::ok) << ancora.messaggio.toStdString();
            EXPECT_EQ(doc(id).statoFiscale, kAnnullato);
        }
    }

    // Learns the exchange once, then runs it with the cut after every byte
    // and with silence, a refusal and empty replies at every command; answers
    // the runs made.
    template <class Giro>
    int spazza(Giro giro, bool fattura = false) {
        proxy.arma(std::nullopt);
        // Another sale's receipt printed first on the same printer.
        emissione(false, [](int) {});
        const qsizetype inizio = rt.comandi().size();
        (this->*giro)(fattura, [](int) {});
        const qint64 byte = proxy.passati();
        const QStringList appresi = rt.comandi().mid(inizio);
        EXPECT_GT(byte, 0);
        for (qint64 p = 0; p < byte; ++p)
            (this->*giro)(fattura, [&](int) { proxy.arma(p, Marca::dopo); });
        const auto aOgniComando = [&](const auto& g) {
            for (int n = 1; n <= int(appresi.size()); ++n)
                (this->*giro)(fattura, [&](int da) {
                    proxy.arma(std::nullopt);
                    rt.inietta(da + n, g);
                    colpito = appresi.at(n - 1);
                });
        };
        servizio = &veloce;
        aOgniComando(Marca::silenzio());
        servizio = &paziente;
        aOgniComando(Marca::rifiuto());
        for (const auto& g : Marca::vuote()) aOgniComando(g);
        for (const auto& g : Marca::tagli()) aOgniComando(g);
        return giri;
    }
};

using Marche = ::testing::Types<Epson, Custom>;
TYPED_TEST_SUITE(Sweep, Marche);

TYPED_TEST(Sweep, receipt) {
    const Cronometro c;
    const int giri = this->spazza(&Sweep<TypeParam>::emissione);
    c.stampa(TypeParam::nome, "receipt", giri);
}

TYPED_TEST(Sweep, invoice) {
    const Cronometro c;
    const int giri = this->spazza(&Sweep<TypeParam>::emissione, true);
    c.stampa(TypeParam::nome, "invoice", giri);
}

TYPED_TEST(Sweep, receiptVoid) {
    const Cronometro c;
    const int giri = this->spazza(&Sweep<TypeParam>::annullo);
    c.stampa(TypeParam::nome, "void", giri);
}

}  // namespace
}  // namespace tavolex::test
