// The day-close box against the fiscal-printer doubles and the backup double:
// the printer's totals, each outcome of the Z report, the record and its
// copies, and the close that goes on when its box or section has gone.
#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <algorithm>

#include "doubles/epson_double.h"
#include "doubles/loopback.h"
#include "esiti/emissione.h"
#include "fiscale/custom_rt_client.h"
#include "fiscale/registro_rt.h"
#include "prova_analisi.h"
#include "screens/analisi/analisi_screen.h"
#include "screens/analisi/riquadro_chiusura.h"
#include "ui/widgets.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;
using namespace std::chrono_literals;
using G = CustomDouble::Guasto;

namespace {

const QString kUscita = QStringLiteral("La chiusura è uscita?");

// The figures of the open confirmation, as announced.
QString cifreConferma(QWidget* dialogo) {
    auto* l =
        dialogo != nullptr ? trova<QLabel>(dialogo, QStringLiteral("cifre_chiusura")) : nullptr;
    if (l == nullptr) return {};
    return l->accessibleName().isEmpty() ? l->text() : l->accessibleName();
}
const QString kIncerto = QStringLiteral(
    "La comunicazione con la stampante fiscale si è interrotta durante la chiusura. Guarda la "
    "stampante: se il rapporto di chiusura è uscito registralo come eseguito.");

class ChiusuraTest : public ProvaAnalisi {
protected:
    // Saturday 14 March 2026, 20:30: business day 14 March.
    QDateTime oggiAlle(int h, int m = 0) { return QDateTime(QDate(2026, 3, 14), QTime(h, m)); }

    SoloChiusura* apriSolo() {
        auto* pagina = new SoloChiusura({s().analisi(), *chiusura}, nav());
        nav().push(pagina);
        EXPECT_TRUE(mostra(finestra.get()));
        EXPECT_TRUE(attendi([&] { return pagina->riquadro()->box()->isVisible(); }));
        return pagina;
    }
    analisi_screen::Chiusura* box(SoloChiusura* pagina) { return pagina->riquadro()->box(); }
    QString testoDi(QWidget* radice, const QString& nome) {
        auto* l = trova<QLabel>(radice, nome);
        return l != nullptr && l->isVisible() ? l->text() : QString();
    }
    QString statoDi(QWidget* radice, const QString& nome) {
        auto* s = trova<analisi_screen::Stato>(radice, nome);
        return s != nullptr && s->isVisible() ? s->testo() : QString();
    }
    // The 1004 reply of a printer that has `documenti` receipts for `cent`.
    void totaliStampante(int documenti, qint64 cent) {
        rt.rispondi(QStringLiteral("1004"), QStringLiteral("%1%2")
                                                .arg(documenti, 4, 10, QLatin1Char('0'))
                                                .arg(cent, 9, 10, QLatin1Char('0'))
                                                .toLatin1());
    }
    // The report's reply lost, and the closure counter read after it not
    // given: the reading before it answers, so the Z goes out. With a record
    // to count from, or a Z said not made and read by nothing since, the
    // close first reads the counter once more (for a Z made at the printer's
    // keys, or made after all). `fatta` false: the printer refuses the Z with
    // the same reply.
    void zSenzaRisposta(CustomDouble& stampante, bool rilettura = false, bool fatta = true) {
        if (fatta)
            stampante.rispondi(QStringLiteral("2002"), "ERR_IO");
        else
            stampante.iniettaSu(QStringLiteral("2002"), {G::err, "ERR_IO"});
        stampante.iniettaSu(QStringLiteral("1104"), {G::err, "ERR_IO"},
                            chiusure().isEmpty() && !rilettura ? 2 : 3);
    }
    // Waits for the close's "Chiusura non eseguita".
    bool attendiNonEseguita() {
        return attendi(
            [&] {
                return dialogo() != nullptr &&
                       trovaTesto(dialogo(), QStringLiteral("Chiusura non eseguita")) != nullptr;
            },
            15000);
    }
    // "Esegui chiusura" once the box offers it again (a close before it
    // has ended), then the confirmation's "Esegui chiusura Z".
    void esegui(QWidget* radice) {
        ASSERT_TRUE(attendi([&] {
            QWidget* b = trovaTesto(radice, QStringLiteral("Esegui chiusura"));
            return b != nullptr && b->isVisible() && b->isEnabled();
        }));
        tocca(trovaTesto(radice, QStringLiteral("Esegui chiusura")));
        ASSERT_TRUE(
            rispondi(QStringLiteral("Chiusura giornaliera"), QStringLiteral("Esegui chiusura Z")));
    }
    // The closure the printer gave the document.
    void diChiusura(qint64 documento, int z) {
        eseguiSql(s().db(), QStringLiteral("UPDATE documenti SET rt_numero_z = %1 WHERE id = %2")
                                .arg(z)
                                .arg(documento));
    }
    // Runs the close from a new box up to the record of Z `z` made before it,
    // told first; its text, or nothing when it never came.
    QString registrataPrima(int z) {
        esegui(apriSolo());
        const QString titolo = QStringLiteral("Chiusura n. %1 registrata").arg(z);
        if (!attendi([&] { return dialogo() != nullptr && trovaTesto(dialogo(), titolo); }))
            return {};
        return testoDialogo();
    }
    // No record yet: receipt `a` of closure 42, Z 42 made at the printer's
    // keys, receipt `b` of closure 43.
    template <class Doppio>
    std::pair<qint64, qint64> unaAiTastiTraDue(Doppio& stampante) {
        stampante.impostaZ(41);
        const qint64 a = documento(oggiAlle(13), 2500);
        diChiusura(a, 42);
        EXPECT_TRUE(stampante.chiusuraAMano());
        const qint64 b = documento(oggiAlle(20), 4000);
        diChiusura(b, 43);
        return {a, b};
    }
    // The counter unread when the close looks for Zs made apart, its own Z
    // uncertain and answered "Sì": Z 42 and Z 43 each get their own record,
    // never one holding both days. Z 42 is proven either before the close
    // (a document stored in closure 43), and told first, or by the reading
    // just before the close's own Z.
    void zIncertaDopoUnaAiTasti(qint64 a, qint64 b, bool dettaPrima, bool sullaParola = false) {
        if (dettaPrima) {
            ASSERT_FALSE(registrataPrima(42).isEmpty());
            clicca(trovaTesto(dialogo(), "OK"));
        } else {
            esegui(apriSolo());
        }
        ASSERT_TRUE(rispondi(kUscita, QStringLiteral("Sì, è uscita"))) << testoDialogo().toStdString();
        const auto [titolo, testo] = finale();
        EXPECT_EQ(titolo, sullaParola ? "Chiusura n. 43 registrata sulla tua risposta"
                                      : "Chiusura n. 43 eseguita");
        QStringList visti;
        for (const Chiusura& c : chiusure())
            visti << QStringLiteral("Z %1: %2 · %3 · %4")
                         .arg(c.rtNumeroZ.value_or(0))
                         .arg(c.numDocumenti)
                         .arg(c.totaleAppCent)
                         .arg(c.rtRisposta.value_or(QStringLiteral("-")));
        const QString nota43 = sullaParola ? kSuRisposta.arg(rigaZ()) : QStringLiteral("-");
        EXPECT_EQ(visti,
                  (QStringList{"Z 42: 1 · 2500 · " + kCifreProgramma, "Z 43: 1 · 4000 · " + nota43}));
        const QList<Chiusura> fatte = chiusure();
        ASSERT_EQ(fatte.size(), 2);
        EXPECT_EQ((std::pair{chiusuraDi(a), chiusuraDi(b)}),
                  (std::pair{std::optional(fatte[0].id), std::optional(fatte[1].id)}));
        EXPECT_TRUE(await(s().stampaFiscale().chiusurePerse()).isEmpty());
    }
    // The dialog on top, every target a finger's size, saved at a tablet's
    // and a phone's size as `nome`.
    void aDueMisure(const QString& nome) {
        for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
            finestra->resize(misura);
            EXPECT_TRUE(bersagliPiccoli(dialogo()).isEmpty());
            salvaSchermata(finestra.get(), nome + QStringLiteral("_%1").arg(misura.width()));
        }
        finestra->resize(1280, 720);
    }
    // The journal row of the last Z sent.
    qint64 rigaZ() {
        return await(s().db().run([](Conn& c) {
            return c
                .select(QStringLiteral(
                    "SELECT MAX(id) AS id FROM rt_log WHERE comando IN ('2002', '300101')"))
                .value(0)
                .value(QStringLiteral("id"))
                .toLongLong();
        }));
    }
    // Waits for the final dialog and answers "OK"; its title and text.
    // A lost Z 42 recorded on the cashier's "Sì", no counter read: told as
    // standing on that answer, then read.
    void leggiZ42SullaParola() {
        ASSERT_TRUE(attendi([&] {
            return testoDialogo().startsWith(
                "Hai risposto che la stampante ha fatto la chiusura n. 42, ma nessun contatore "
                "della stampante lo conferma: l'ho registrata sulla tua risposta");
        })) << testoDialogo().toStdString();
        ASSERT_TRUE(rispondi("Chiusura n. 42 registrata sulla tua risposta", "OK"));
    }
    std::pair<QString, QString> finale() {
        std::pair<QString, QString> visto;
        const bool arrivato = attendi(
            [&] {
                if (dialogo() == nullptr) return false;
                auto* t = trova<QLabel>(dialogo(), QStringLiteral("titolo_dialogo"));
                if (t == nullptr) return false;
                if (!t->text().startsWith(QStringLiteral("Chiusura n. ")) &&
                    t->text() != QStringLiteral("Chiusura registrata"))
                    return false;
                visto = {t->text(), testoDialogo()};
                return true;
            },
            10000);
        EXPECT_TRUE(arrivato);
        if (arrivato) clicca(trovaTesto(dialogo(), QStringLiteral("OK")));
        return visto;
    }
};

}  // namespace

TEST_F(ChiusuraTest, TheBoxShowsTheStateAndThePrintersTotals) {
    struct Caso {
        const char* nome;
        qint64 annulli;
        qint64 stampante;
        const char* rigaStato;
    };
    const Caso casi[] = {
        {"through voids", 5000, 105000,
         "I totali coincidono: la stampante conta anche gli scontrini annullati (50,00 €)"},
        {"not matching", 0, 99000, "I totali non coincidono"},
        {"matching", 0, 100000, "I totali coincidono · 0 documenti da stampare"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        eseguiSql(s().db(), QStringLiteral("UPDATE documenti SET chiusura_id = NULL, "
                                           "stato_fiscale = 'ANNULLATO'"));
        documento(oggiAlle(13), 60000);
        documento(oggiAlle(20), 40000, QStringLiteral("FATTURA"));
        if (c.annulli > 0) documento(oggiAlle(14), c.annulli, QStringLiteral("ANNULLO"));
        totaliStampante(3, c.stampante);

        SoloChiusura* pagina = apriSolo();
        ASSERT_TRUE(
            attendi([&] { return testoDi(pagina, "documenti_da_chiudere") == "2 (1 fattura)"; }));
        EXPECT_EQ(testoDi(pagina, "totale_app"), "1.000,00 €");
        EXPECT_EQ(testoDi(pagina, "ultima_chiusura"), "Nessuna chiusura registrata");
        EXPECT_EQ(statoDi(pagina, "stato_chiusura"), "");
        ASSERT_TRUE(visibile(trovaTesto(pagina, "Verifica")));

        clicca(trovaTesto(pagina, "Verifica"));
        ASSERT_TRUE(attendi([&] { return box(pagina)->tentato(); }));
        EXPECT_EQ(testoDi(pagina, "totale_rt"), euro(c.stampante) + " €");
        EXPECT_FALSE(visibile(trovaTesto(pagina, "Verifica")));
        EXPECT_EQ(statoDi(pagina, "stato_chiusura"), QString::fromUtf8(c.rigaStato));

        // A new state keeps the reading.
        documento(oggiAlle(20, 15), 0, QStringLiteral("COMMERCIALE"), QStringLiteral("ERRORE"));
        ASSERT_TRUE(
            attendi([&] { return statoDi(pagina, "stato_chiusura") == "1 documento non emesso"; }));
        EXPECT_EQ(testoDi(pagina, "totale_rt"), euro(c.stampante) + " €");
        nav().popToFirst();
        eliminaRimandati();
    }
    // Each reading asked the printer its totals once.
    EXPECT_EQ(rt.comandi().count(QStringLiteral("1004")), 3);
}

TEST_F(ChiusuraTest, AnEpsonPrinterGivesNoTotalsAndTheCloseStillRuns) {
    EpsonDouble epson;
    puntaFiscale(epson.porta(), QStringLiteral("EPSON"));
    const qint64 doc = documento(oggiAlle(13), 2500);
    SoloChiusura* pagina = apriSolo();
    clicca(trovaTesto(pagina, "Verifica"));
    ASSERT_TRUE(attendi([&] { return box(pagina)->tentato(); }));
    EXPECT_EQ(testoDi(pagina, "totale_rt"), "non disponibile");
    EXPECT_EQ(statoDi(pagina, "stato_chiusura"), "");

    esegui(pagina);
    const auto [titolo, testo] = finale();
    EXPECT_EQ(titolo, QStringLiteral("Chiusura n. %1 eseguita").arg(epson.z()));
    EXPECT_EQ(testo, "1 documento · 25,00 €.\nBackup del database salvato sul dispositivo.");
    ASSERT_EQ(chiusure().size(), 1);
    EXPECT_EQ(chiusure().first().totaleRtCent, std::nullopt);
    EXPECT_EQ(chiusuraDi(doc), chiusure().first().id);
}

TEST_F(ChiusuraTest, AConfirmedCloseIsRecordedLinkedCopiedAndReported) {
    const qint64 a = documento(oggiAlle(13), 60000, "COMMERCIALE", "STAMPATO", 2);
    const qint64 b = documento(oggiAlle(20), 40000);
    totaliStampante(2, 100000);
    SoloChiusura* pagina = apriSolo();
    clicca(trovaTesto(pagina, "Verifica"));
    ASSERT_TRUE(attendi([&] { return box(pagina)->tentato(); }));

    esegui(pagina);
    const auto [titolo, testo] = finale();
    EXPECT_EQ(titolo, "Chiusura n. 42 eseguita");
    EXPECT_EQ(testo, "2 documenti · 1.000,00 €.\nBackup del database salvato sul dispositivo.");
    EXPECT_FALSE(chiusura->occupata());
    EXPECT_EQ(rt.comandi().mid(rt.comandi().lastIndexOf("2002")), (QStringList{"2002", "1104"}));

    const QList<Chiusura> fatte = chiusure();
    ASSERT_EQ(fatte.size(), 1);
    EXPECT_EQ(fatte[0].rtNumeroZ, 42);
    EXPECT_EQ(fatte[0].dataContabile, "2026-03-14");
    EXPECT_EQ(fatte[0].totaleAppCent, 100000);
    EXPECT_EQ(fatte[0].totaleRtCent, 100000);
    EXPECT_EQ(fatte[0].numDocumenti, 2);
    EXPECT_EQ(fatte[0].coperti, 2);
    EXPECT_EQ(fatte[0].backupIl, "2026-03-14T20:30:00");
    EXPECT_EQ(chiusuraDi(a), fatte[0].id);
    EXPECT_EQ(chiusuraDi(b), fatte[0].id);
    EXPECT_EQ(copie(), QStringList{"tavolex_zelto_20260314_203000.sqlite"});

    // The live state follows: nothing to close, the new last close, and
    // "Verifica" again.
    ASSERT_TRUE(attendi([&] { return testoDi(pagina, "documenti_da_chiudere") == "0"; }));
    EXPECT_EQ(testoDi(pagina, "ultima_chiusura"), "Ultima chiusura n. 42 · 14/03 20:30");
    EXPECT_TRUE(visibile(trovaTesto(pagina, "Verifica")));
    EXPECT_FALSE(box(pagina)->tentato());
}

TEST_F(ChiusuraTest, ThePrintersRefusalsRecordNothing) {
    struct Caso {
        const char* nome;
        bool chiusa;
        QByteArray risposta;
        const char* messaggio;
    };
    const Caso casi[] = {
        {"refused", false, "ERR 9", "La stampante fiscale ha rifiutato la chiusura (ERR 9)."},
        {"bridge down", false, "ERR_BRIDGE",
         "La stampante fiscale non risponde. Nessuna chiusura eseguita."},
        {"unreachable", true, {}, "La stampante fiscale (127.0.0.1) non risponde."},
    };
    documento(oggiAlle(13), 2500);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        CustomDouble stampante;
        // Refused: the printer closes nothing.
        stampante.iniettaSu(QStringLiteral("2002"), {G::err, c.risposta});
        puntaFiscale(c.chiusa ? portaChiusa() : stampante.porta(), QStringLiteral("CUSTOM"));
        SoloChiusura* pagina = apriSolo();
        esegui(pagina);
        ASSERT_TRUE(attendiNonEseguita());
        EXPECT_EQ(testoDialogo(), QString::fromUtf8(c.messaggio));
        clicca(trovaTesto(dialogo(), QStringLiteral("OK")));
        EXPECT_FALSE(chiusura->occupata());
        EXPECT_TRUE(chiusure().isEmpty());
        nav().popToFirst();
        eliminaRimandati();
    }
}

// The closure count before the Z refused or unreadable: the Z would have no
// number to be recorded by, so none goes out, and the box says why; nothing
// is asked and nothing recorded.
TEST_F(ChiusuraTest, AClosureCountNotGivenBeforeTheReportSendsNoReport) {
    using GE = EpsonDouble::Guasto;
    struct Caso {
        const char* nome;
        bool epson;
        QByteArray risposta;  // the Custom's
        GE guasto;            // the Epson's
        const char* detta;
    };
    const Caso casi[] = {
        {"Custom refused", false, "ERR12", {}, "1104 → ERR12"},
        {"Custom too few digits", false, "004", {}, "1104 → 004"},
        {"Epson refused", true, {}, GE::err, "20502700 → ERR"},
        {"Epson empty", true, {}, GE::vuota, "20502700 → nessuna risposta"},
    };
    const qint64 doc = documento(oggiAlle(13), 2500);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        CustomDouble custom;
        EpsonDouble epson;
        if (c.epson) {
            epson.impostaZ(41);
            epson.iniettaSu(QStringLiteral("20502700"), {c.guasto});
            puntaFiscale(epson.porta(), QStringLiteral("EPSON"));
        } else {
            custom.impostaZ(41);
            custom.iniettaSu(QStringLiteral("1104"), {G::err, c.risposta});
            puntaFiscale(custom.porta(), QStringLiteral("CUSTOM"));
        }
        SoloChiusura* pagina = apriSolo();
        esegui(pagina);
        ASSERT_TRUE(attendiNonEseguita());
        EXPECT_EQ(testoDialogo(), "La stampante fiscale non ha dato il contatore delle chiusure (" +
                                      QString::fromUtf8(c.detta) +
                                      "): la chiusura non è stata eseguita. Riprova tra poco.");
        EXPECT_EQ(trovaTesto(dialogo(), kUscita), nullptr);
        if (&c == &casi[0])
            for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
                finestra->resize(misura);
                EXPECT_TRUE(bersagliPiccoli(dialogo()).isEmpty());
                salvaSchermata(finestra.get(),
                               QStringLiteral("chiusura_senza_contatore_%1").arg(misura.width()));
            }
        finestra->resize(1280, 720);
        clicca(trovaTesto(dialogo(), QStringLiteral("OK")));
        ASSERT_TRUE(attendi([&] { return dialogo() == nullptr && !chiusura->occupata(); }));
        ASSERT_TRUE(c.epson ? epson.attendiFine() : custom.attendiFine());
        EXPECT_FALSE((c.epson ? epson.comandi() : custom.comandi())
                         .contains(c.epson ? QStringLiteral("300101") : QStringLiteral("2002")));
        EXPECT_EQ(c.epson ? epson.z() : custom.z(), 41);
        EXPECT_TRUE(chiusure().isEmpty());
        EXPECT_EQ(chiusuraDi(doc), std::nullopt);
        EXPECT_EQ(testoDi(pagina, "ultima_chiusura"), "Nessuna chiusura registrata");
        nav().popToFirst();
        eliminaRimandati();
    }
}

TEST_F(ChiusuraTest, AnUncertainReportIsRecordedOnlyWhenItCameOut) {
    const qint64 doc = documento(oggiAlle(13), 2500);
    zSenzaRisposta(rt, false, false);
    SoloChiusura* pagina = apriSolo();

    esegui(pagina);
    ASSERT_TRUE(
        attendi([&] { return dialogo() != nullptr && trovaTesto(dialogo(), kUscita); }, 10000));
    EXPECT_EQ(testoDialogo(), kIncerto);
    EXPECT_EQ(rt.comandi().mid(rt.comandi().indexOf("1104")),
              (QStringList{"1104", "1004", "2002", "1104"}));
    // It cannot be dismissed; the close stays busy meanwhile.
    EXPECT_FALSE(dialogo()->chiudibile());
    EXPECT_TRUE(chiusura->occupata());
    ASSERT_TRUE(rispondi(kUscita, QStringLiteral("Non è uscita")));
    EXPECT_FALSE(chiusura->occupata());
    EXPECT_TRUE(chiusure().isEmpty());

    zSenzaRisposta(rt, true);
    esegui(pagina);
    ASSERT_TRUE(rispondi(kUscita, QStringLiteral("Sì, è uscita")));
    const auto [titolo, testo] = finale();
    // Its closure is the one the counter read just before it gave.
    EXPECT_EQ(titolo, "Chiusura n. 42 eseguita");
    EXPECT_EQ(testo, "1 documento · 25,00 €.\nBackup del database salvato sul dispositivo.");
    ASSERT_EQ(chiusure().size(), 1);
    EXPECT_EQ(chiusure().first().rtNumeroZ, 42);
    EXPECT_EQ(chiusuraDi(doc), chiusure().first().id);
}

TEST_F(ChiusuraTest, WarningsNeverBlockAndCancellingSendsNothing) {
    documento(oggiAlle(12), 0, QStringLiteral("COMMERCIALE"), QStringLiteral("ERRORE"));
    documento(oggiAlle(12, 5), 0, QStringLiteral("COMMERCIALE"), QStringLiteral("DA_STAMPARE"));
    const qint64 conto = await(s().repo().apriComanda(2, 1));
    await(s().repo().aggiungiVoceLibera(conto, QStringLiteral("Pane"), 200, 1));
    totaliStampante(0, 500);
    SoloChiusura* pagina = apriSolo();
    ASSERT_TRUE(
        attendi([&] { return statoDi(pagina, "conti_aperti") == "1 conto ancora aperto"; }));
    EXPECT_EQ(statoDi(pagina, "stato_chiusura"), "2 documenti non emessi");

    // Cancelled, then dismissed: the printer is not asked for a Z report.
    for (bool annulla : {true, false}) {
        clicca(trovaTesto(pagina, QStringLiteral("Esegui chiusura")));
        ASSERT_TRUE(attendi(
            [&] { return dialogo() != nullptr && trovaTesto(dialogo(), "Chiusura giornaliera"); }));
        EXPECT_NE(trovaTesto(dialogo(), "0 documenti · 0,00 €"), nullptr);
        for (const char* avviso :
             {"2 documenti non emessi non entrano nella chiusura.", "Un conto è ancora aperto.",
              "Il totale della stampante (5,00 €) è diverso da quello di TAVOLEX Zelto (0,00 €).",
              "Nessun documento da chiudere: la chiusura sarà a zero."})
            EXPECT_NE(trovaTesto(dialogo(), QString::fromUtf8(avviso)), nullptr) << avviso;
        if (annulla)
            clicca(trovaTesto(dialogo(), QStringLiteral("Annulla")));
        else
            premi(finestra.get(), Qt::Key_Escape);
        ASSERT_TRUE(attendi([&] { return dialogo() == nullptr; }));
    }
    EXPECT_FALSE(rt.comandi().contains(QStringLiteral("2002")));

    // Confirmed: a close at zero.
    esegui(pagina);
    const auto [titolo, testo] = finale();
    EXPECT_EQ(titolo, "Chiusura n. 42 eseguita");
    ASSERT_EQ(chiusure().size(), 1);
    EXPECT_EQ(chiusure().first().numDocumenti, 0);
}

// A day of eight-digit takings: on a phone and a tablet the confirmation
// keeps each amount on one line with its euro sign. A bill refused before any
// byte reached the printer is "not issued", with no blame on the printer.
TEST_F(ChiusuraTest, TheConfirmationKeepsAmountsWithTheirSignAndBlamesNoPrinter) {
    documento(oggiAlle(12), 999999999);
    documento(oggiAlle(13), 999999999);
    documento(oggiAlle(14), 1000000000, QStringLiteral("COMMERCIALE"), QStringLiteral("ERRORE"));
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        SoloChiusura* pagina = apriSolo();
        ASSERT_TRUE(attendi([&] { return testoDi(pagina, "documenti_da_chiudere") == "2"; }));
        tocca(trovaTesto(pagina, QStringLiteral("Esegui chiusura")));
        ASSERT_TRUE(attendi(
            [&] { return dialogo() != nullptr && trovaTesto(dialogo(), "Chiusura giornaliera"); }));
        EXPECT_NE(trovaTesto(dialogo(), "1 documento non emesso non entra nella chiusura."),
                  nullptr);
        EXPECT_NE(trovaTesto(dialogo(), "2 documenti · 19.999.999,98 €"), nullptr);
        auto* cifre = trova<QLabel>(dialogo(), "cifre_chiusura");
        ASSERT_NE(cifre, nullptr);
        attendiDatabase();
        QList<const QLabel*> etichette{cifre};
        for (const QLabel* l : dialogo()->findChildren<QLabel*>()) {
            if (l->isVisible() && l->text().contains(QStringLiteral("\u20AC"))) etichette << l;
        }
        for (const QLabel* l : etichette) {
            for (const QString& r : righeDi(l)) {
                EXPECT_FALSE(r.startsWith(QStringLiteral("\u20AC"))) << r.toStdString();
            }
        }
        salvaSchermata(finestra.get(),
                       QStringLiteral("chiusura_conferma_otto_cifre_%1").arg(misura.width()));
        clicca(trovaTesto(dialogo(), QStringLiteral("Annulla")));
        ASSERT_TRUE(attendi([&] { return dialogo() == nullptr; }));
        nav().popToFirst();
        eliminaRimandati();
    }
}

// One of each is written in the singular: the box's status line and figures
// and the confirmation, on a tablet and on a phone.
TEST_F(ChiusuraTest, OneDocumentOfEachReadsInTheSingular) {
    documento(oggiAlle(13), 2500, QStringLiteral("FATTURA"));
    documento(oggiAlle(14), 800, QStringLiteral("COMMERCIALE"), QStringLiteral("ERRORE"));
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        SoloChiusura* pagina = apriSolo();
        ASSERT_TRUE(
            attendi([&] { return testoDi(pagina, "documenti_da_chiudere") == "1 (1 fattura)"; }));
        EXPECT_EQ(statoDi(pagina, "stato_chiusura"), "1 documento non emesso");
        salvaSchermata(finestra.get(),
                       QStringLiteral("chiusura_singolare_%1x800").arg(misura.width()));
        tocca(trovaTesto(pagina, QStringLiteral("Esegui chiusura")));
        ASSERT_TRUE(attendi(
            [&] { return dialogo() != nullptr && trovaTesto(dialogo(), "Chiusura giornaliera"); }));
        EXPECT_NE(trovaTesto(dialogo(), "1 documento · 25,00 €"), nullptr);
        EXPECT_NE(trovaTesto(dialogo(), "1 documento non emesso non entra nella chiusura."),
                  nullptr);
        clicca(trovaTesto(dialogo(), QStringLiteral("Annulla")));
        ASSERT_TRUE(attendi([&] { return dialogo() == nullptr; }));
        nav().popToFirst();
        eliminaRimandati();
    }
}

TEST_F(ChiusuraTest, TheCloudCopyFollowsItsConfigurationAndAFailedCopyKeepsTheClose) {
    struct Caso {
        const char* nome;
        bool configurata;
        std::optional<BackupDouble::Guasto> guasto;
        bool cartellaRotta;
        QString messaggio;
    };
    const QString locale = QStringLiteral("Backup del database salvato sul dispositivo.");
    const Caso casi[] = {
        {"cloud not configured", false, std::nullopt, false, locale},
        {"cloud sent", true, std::nullopt, false,
         locale + "\nCopia inviata anche al backup in cloud."},
        {"cloud failing", true, BackupDouble::successoFalso(QStringLiteral("Spazio esaurito.")),
         false,
         locale + "\nBackup in cloud non riuscito: Spazio esaurito. (riprova da solo più tardi)."},
        {"local copy failing", true, std::nullopt, true,
         "Backup non riuscito: non riesco a creare la cartella " +
             QDir::toNativeSeparators(QDir(documenti()).filePath("backup_tavolex_zelto")) + "."},
    };
    int fatte = 0;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.configurata) configuraCloud();
        cloud.guasto(c.guasto);
        if (c.cartellaRotta) {
            QDir(cartellaCopie()).removeRecursively();
            QFile file(cartellaCopie());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const std::size_t richiestePrima = cloud.richieste().size();
        documento(oggiAlle(13), 2500);
        orologio->set(orologio->now().addSecs(60));
        SoloChiusura* pagina = apriSolo();
        esegui(pagina);
        const auto [titolo, testo] = finale();
        EXPECT_EQ(titolo, QStringLiteral("Chiusura n. %1 eseguita").arg(42 + fatte));
        EXPECT_EQ(testo, "1 documento · 25,00 €.\n" + c.messaggio);
        ++fatte;
        // The close is recorded whatever happened to its copies.
        ASSERT_EQ(chiusure().size(), fatte);
        EXPECT_EQ(chiusure().last().backupIl.has_value(), !c.cartellaRotta);
        const auto richieste = cloud.richieste();
        if (c.configurata && !c.cartellaRotta) {
            ASSERT_GT(richieste.size(), richiestePrima);
            EXPECT_TRUE(richieste.back().percorso.contains("motivo=chiusura"))
                << richieste.back().percorso.toStdString();
        } else {
            EXPECT_EQ(richieste.size(), richiestePrima);
        }
        nav().popToFirst();
        eliminaRimandati();
    }
}

TEST_F(ChiusuraTest, AFailedRecordAfterAPrintedReportSaysSoAndRecordsOnRetry) {
    const qint64 doc = documento(oggiAlle(13), 2500);
    eseguiSql(s().db(), QStringLiteral("CREATE TRIGGER blocca BEFORE INSERT ON chiusure "
                                       "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"));
    SoloChiusura* pagina = apriSolo();
    esegui(pagina);
    const QString titolo = QStringLiteral("Chiusura non registrata");
    ASSERT_TRUE(
        attendi([&] { return dialogo() != nullptr && trovaTesto(dialogo(), titolo); }, 10000));
    EXPECT_EQ(testoDialogo(),
              "La stampante ha chiuso la giornata (chiusura n. 42) ma la chiusura non è stata "
              "registrata: Operazione non riuscita: riprova.");
    // No second Z report while the first is not recorded.
    EXPECT_TRUE(chiusura->occupata());
    EXPECT_FALSE(trovaTesto(pagina, QStringLiteral("Esegui chiusura"))->isVisible());

    eseguiSql(s().db(), QStringLiteral("DROP TRIGGER blocca"));
    ASSERT_TRUE(rispondi(titolo, QStringLiteral("Riprova")));
    const auto [fine, testo] = finale();
    EXPECT_EQ(fine, "Chiusura n. 42 eseguita");
    ASSERT_EQ(chiusure().size(), 1);
    EXPECT_EQ(chiusure().first().rtNumeroZ, 42);
    EXPECT_EQ(chiusuraDi(doc), chiusure().first().id);
    EXPECT_EQ(rt.comandi().count(QStringLiteral("2002")), 1);
}

TEST_F(ChiusuraTest, TheSectionLeftDuringTheReportStillRecordsAndAsks) {
    for (bool incerto : {false, true}) {
        SCOPED_TRACE(incerto);
        const qint64 doc = documento(oggiAlle(13), 2500);
        CustomDouble stampante;
        stampante.impostaZ(41);
        puntaFiscale(stampante.porta(), QStringLiteral("CUSTOM"));
        // Totals that match: the box reads nothing more before the close.
        stampante.rispondi(QStringLiteral("1004"), "0001000002500");
        if (incerto) {
            zSenzaRisposta(stampante);
        } else {
            // The report's reply waits: the section goes meanwhile.
            stampante.iniettaSu(QStringLiteral("2002"), {G::trattenuta});
        }
        QPointer<AnalisiScreen> sezione = new AnalisiScreen({s().analisi(), *chiusura, nav()});
        nav().push(sezione);
        ASSERT_TRUE(mostra(finestra.get()));
        ASSERT_TRUE(
            attendi([&] { return sezione->box() != nullptr && sezione->box()->isVisible(); }));
        esegui(sezione);
        ASSERT_TRUE(attendi([&] {
            return chiusura->occupata() && stampante.comandi().contains(QStringLiteral("2002"));
        }));
        nav().popToFirst();
        eliminaRimandati();
        EXPECT_FALSE(nav().contiene(sezione));
        if (!incerto) {
            ASSERT_TRUE(attendi([&] { return stampante.trattenute() == 1; }));
            stampante.rilascia();
        }

        if (incerto) {
            ASSERT_TRUE(rispondi(kUscita, QStringLiteral("Sì, è uscita")));
        }
        const auto [titolo, testo] = finale();
        // The uncertain one too: the counter read just before it gave its closure.
        EXPECT_EQ(titolo, QStringLiteral("Chiusura n. 42 eseguita"));
        ASSERT_FALSE(chiusure().isEmpty());
        EXPECT_EQ(chiusuraDi(doc), chiusure().last().id);
        orologio->set(orologio->now().addSecs(60));
    }
}

TEST_F(ChiusuraTest, OneCloseAtATimeForEveryBox) {
    documento(oggiAlle(13), 2500);
    // The reading's first answer waits for the test, however slow the machine.
    rt.inietta(1, {G::trattenuta});
    SoloChiusura* pagina = apriSolo();
    clicca(trovaTesto(pagina, "Verifica"));
    ASSERT_TRUE(chiusura->occupata());
    // Another box shown meanwhile sees the reading running.
    auto* altro = new RiquadroChiusura({s().analisi(), *chiusura}, nav());
    altro->resize(420, 340);
    altro->show();
    ASSERT_TRUE(attendi([&] { return altro->box()->isVisible(); }));
    EXPECT_FALSE(trova(altro, "esegui_chiusura")->isVisible());
    EXPECT_TRUE(trova(altro, "anello_chiusura")->isVisible());
    EXPECT_FALSE(chiusura->esegui(&nav(), std::nullopt));
    ASSERT_TRUE(attendi([&] { return rt.trattenute() == 1; }));
    rt.rilascia();
    ASSERT_TRUE(attendi([&] { return !chiusura->occupata(); }));
    EXPECT_TRUE(trova(altro, "esegui_chiusura")->isVisible());
    delete altro;
}

namespace {

// A receipt an earlier bill left on the printer, met by the day close: the
// bill's first attempt is cut on its payment, leaving the receipt open, and
// its retry closes it and loses what `persa` reads, twice; then a close at
// the printer's own keys restarts the count, so no reading proves it.
class ChiusuraSuScontrino : public ChiusuraTest {
protected:
    void SetUp() override {
        ChiusuraTest::SetUp();
        rt.simulaStato();
        rt.impostaDocumento(6);
    }

    // The receipt left, n. `numero` of closure `z`, by the bill `id`; `volta`:
    // the retry's reading of `persa` lost first.
    void lasciato(const QString& persa, int volta) {
        const QList<RtLog> prima = await(s().conto().giornaleRecente(1));
        daRiga = prima.isEmpty() ? 0 : prima.last().id;
        chiusePrima = chiusure().size();
        const qint64 o = await(s().repo().apriComanda(0, std::nullopt));
        await(s().repo().aggiungiVoceLibera(o, QStringLiteral("Pizza"), 1200, 1));
        const ModalitaPagamento contanti =
            await(s().db().run([this](Conn& c) { return s().conto().modalita(c).first(); }));
        id = await(s().conto().creaDocumento(
            {.comandaId = o, .pagamenti = {{contanti, 1200, 0}}, .tipo = "COMMERCIALE"}));
        numero = rt.documento() + 1;
        z = rt.z() + 1;
        rt.iniettaSu(QStringLiteral("3007"), {G::chiudi});
        EXPECT_NE(await(s().stampaFiscale().emetti(id)).esito, EsitoRt::ok);
        ASSERT_TRUE(rt.attendiFine());
        rt.togliGuasti();
        // The second fault waits for the first to fire.
        rt.iniettaSu(persa, {G::err, "ERR_IO"}, volta);
        rt.iniettaSu(persa, {G::err, "ERR_IO"}, volta);
        EXPECT_NE(await(s().stampaFiscale().emetti(id)).esito, EsitoRt::ok);
        ASSERT_TRUE(rt.attendiFine());
        rt.togliGuasti();
        ASSERT_EQ(rt.documento(), numero);
        ASSERT_TRUE(rt.chiusuraAMano());
    }

    std::optional<Documento> documentoDi(qint64 documento) {
        return await(s().db().run([this, documento](Conn& c) {
            const Documenti& d = s().db().documenti();
            return d.select().where(d.id.equals(documento)).getOptional(c);
        }));
    }
    // What a case's close starts from: the bill's table, the records, the
    // printer's last closure and its commands so far.
    struct Avvio {
        QString tavolo;
        qsizetype chiusePrima = 0;
        int zPrima = 0;
        qsizetype inizio = 0;
    };
    // Opens a box and confirms its close. A close at the keys after a
    // recorded one is recorded first, under its own closure, and told.
    Avvio eseguiDopoAiTasti() {
        Avvio a{*await(s().conto().caricaDocumento(id)).tavoloNome, chiusure().size(), rt.z()};
        SoloChiusura* pagina = apriSolo();
        a.inizio = rt.comandi().size();
        esegui(pagina);
        if (a.chiusePrima > 0) {
            EXPECT_TRUE(
                rispondi(QStringLiteral("Chiusura n. %1 registrata").arg(a.zPrima), "OK"));
            ++a.chiusePrima;
        }
        return a;
    }
    // The journal's rows of answers and acts, as "command → reply".
    QStringList risposte() {
        QStringList r;
        for (const RtLog& riga : await(s().conto().giornaleRecente(registro::kRigheLette)))
            if (riga.id > daRiga && (riga.comando.startsWith(registro::kRispostaIncompleto) ||
                                     riga.comando.startsWith(registro::kAnnullatoAMano))) {
                EXPECT_EQ(riga.documentoId, std::nullopt);
                r << riga.comando + QStringLiteral(" → ") + riga.risposta.value_or(QString());
            }
        return r;
    }
    QString chiave() const {
        return QStringLiteral("%1%2").arg(z, 4, 10, QChar('0')).arg(numero, 4, 10, QChar('0'));
    }
    // The close's "Chiusura non eseguita", its text, answered "OK".
    QString nonEseguita() {
        if (!attendiNonEseguita()) return {};
        const QString testo = testoDialogo();
        clicca(trovaTesto(dialogo(), QStringLiteral("OK")));
        attendi([&] { return !chiusura->occupata() && dialogo() == nullptr; });
        return testo;
    }
    // The close that follows, its commands from the `inizio`-th: made, after
    // the partial's void when `annullo`, with no void of it otherwise.
    void chiude(qsizetype inizio, bool annullo) {
        const auto [titolo, testo] = finale();
        EXPECT_EQ(titolo, QStringLiteral("Chiusura n. %1 eseguita").arg(z + 1))
            << testo.toStdString();
        ASSERT_TRUE(rt.attendiFine());
        const QStringList inviati = rt.comandi().mid(inizio);
        const qsizetype vuoto = inviati.indexOf(QRegularExpression(
            QStringLiteral("^7101A\\d{4}%1\\d{6}1$").arg(numero, 4, 10, QChar('0'))));
        EXPECT_EQ(vuoto >= 0, annullo) << inviati.join(' ').toStdString();
        if (annullo) {
            EXPECT_EQ(inviati.at(vuoto).mid(5, 8), chiave());
            EXPECT_LT(vuoto, inviati.indexOf(QStringLiteral("2002")));
        }
        // With no record before, the void of a receipt of closure `z` shows
        // the program printed there: the Z at the keys that closed it gets
        // its own record too.
        const bool aiTasti = annullo && chiusePrima == 0;
        const QList<Chiusura> fatte = chiusure();
        EXPECT_EQ(fatte.size(), chiusePrima + (aiTasti ? 2 : 1));
        if (aiTasti) {
            EXPECT_TRUE(std::any_of(fatte.cbegin(), fatte.cend(),
                                    [&](const Chiusura& c) { return c.rtNumeroZ == z; }));
        }
    }

    qint64 id = 0;
    int numero = 0;
    int z = 0;
    // The journal's last row and the closes recorded before the case.
    qint64 daRiga = 0;
    qsizetype chiusePrima = 0;
};

}  // namespace

// Nothing read can prove whether the partial took its number: the close asks
// about that receipt, each answer is journalled by its key, and the next
// close voids it ("Sì") or leaves it ("No"), then closes.
TEST_F(ChiusuraSuScontrino, ThePartialNoCounterProvesIsAskedAboutAndTheNextCloseGoesOn) {
    for (const bool suo : {true, false}) {
        SCOPED_TRACE(suo ? "yes" : "no");
        lasciato(QStringLiteral("1003"), 2);
        SoloChiusura* pagina = apriSolo();
        const qsizetype inizio = rt.comandi().size();
        esegui(pagina);
        // The close at the keys follows a recorded one: recorded first,
        // under its own closure.
        if (chiusePrima > 0) {
            ASSERT_TRUE(rispondi(QStringLiteral("Chiusura n. %1 registrata").arg(z), "OK"));
            ++chiusePrima;
        }
        const QString titolo =
            QStringLiteral("Lo scontrino n. %1 della chiusura %2 è uscito incompleto?")
                .arg(numero)
                .arg(z);
        ASSERT_TRUE(attendi([&] { return dialogo() && trovaTesto(dialogo(), titolo); }, 15000));
        EXPECT_TRUE(testoDialogo().contains(
            QStringLiteral("Se è stato numerato è lo scontrino n. %1 della chiusura %2")
                .arg(numero)
                .arg(z)))
            << testoDialogo().toStdString();
        EXPECT_NE(trovaTesto(dialogo(), esiti::kSiIncompleto), nullptr);
        EXPECT_NE(trovaTesto(dialogo(), esiti::kNoIncompleto), nullptr);
        EXPECT_FALSE(dialogo()->chiudibile());
        EXPECT_TRUE(chiusura->occupata());
        if (suo) aDueMisure(QStringLiteral("chiusura_scontrino_incompleto"));
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_FALSE(rt.comandi().mid(inizio).contains(QStringLiteral("2002")));

        clicca(trovaTesto(dialogo(), suo ? esiti::kSiIncompleto : esiti::kNoIncompleto));
        EXPECT_EQ(nonEseguita(),
                  suo ? QStringLiteral("Lo scontrino incompleto n. %1 della chiusura %2 resta da "
                                       "annullare: lo annullo prima della chiusura. La chiusura "
                                       "non è stata eseguita: riprova.")
                            .arg(numero)
                            .arg(z)
                      : QStringLiteral("Lo scontrino n. %1 della chiusura %2 non è uscito: non "
                                       "c'è nulla da annullare. La chiusura non è stata eseguita: "
                                       "riprova.")
                            .arg(numero)
                            .arg(z));
        EXPECT_EQ(risposte(), QStringList{registro::kRispostaIncompleto + ' ' + chiave() +
                                          (suo ? " → SI" : " → NO")});
        EXPECT_EQ(chiusure().size(), chiusePrima);

        const qsizetype poi = rt.comandi().size();
        esegui(pagina);
        chiude(poi, suo);
        EXPECT_EQ(rt.annullato(z, numero), suo);
        // The bill's own attempt has nothing left to settle.
        EXPECT_EQ(await(s().stampaFiscale().emetti(id)).esito, EsitoRt::ok);
        nav().popToFirst();
        eliminaRimandati();
        orologio->set(orologio->now().addSecs(60));
    }
}

// The partial proven numbered whose closure no reading gives (a close at the
// printer's keys came between): the close asks the cashier to void it there
// and offers "L'ho annullato", which journals the act by its key and goes on
// with the close, voiding nothing again. "Chiudi" journals nothing.
TEST_F(ChiusuraSuScontrino, AReceiptToVoidAtTheKeysOffersLhoAnnullatoAndTheNextCloseGoesOn) {
    lasciato(QStringLiteral("1104"), 1);
    SoloChiusura* pagina = apriSolo();
    const auto chiede = [&] {
        esegui(pagina);
        return attendi([&] { return dialogo() && trovaTesto(dialogo(), esiti::kLhoAnnullato); },
                       15000);
    };
    ASSERT_TRUE(chiede());
    EXPECT_NE(trovaTesto(dialogo(), QStringLiteral("Chiusura non eseguita")), nullptr);
    EXPECT_NE(trovaTesto(dialogo(), QStringLiteral("Chiudi")), nullptr);
    EXPECT_TRUE(testoDialogo().contains(QStringLiteral("n. %1").arg(numero)))
        << testoDialogo().toStdString();
    EXPECT_TRUE(testoDialogo().contains(QStringLiteral("Annullalo dalla stampante")))
        << testoDialogo().toStdString();
    EXPECT_FALSE(chiusura->occupata());
    // The till does not lock on the close's question; answered, it may.
    EXPECT_TRUE(s().sessione().trattenuta());
    aDueMisure(QStringLiteral("chiusura_annulla_a_mano"));
    clicca(trovaTesto(dialogo(), QStringLiteral("Chiudi")));
    ASSERT_TRUE(attendi([&] { return dialogo() == nullptr; }));
    EXPECT_FALSE(s().sessione().trattenuta());
    attendiDatabase();
    EXPECT_TRUE(risposte().isEmpty());
    EXPECT_TRUE(chiusure().isEmpty());

    // Voided at the keys, and said so: the act is journalled by its key (no
    // closure read gives one) and the close goes on at once.
    ASSERT_TRUE(chiede());
    ASSERT_TRUE(rt.attendiFine());
    rt.annullaAMano(z, numero);
    const qsizetype inizio = rt.comandi().size();
    EXPECT_TRUE(s().sessione().trattenuta());
    clicca(trovaTesto(dialogo(), esiti::kLhoAnnullato));
    // The act shows the program printed in closure `z`: the close at the
    // keys that ended it is recorded first, under its own closure, and told.
    ASSERT_TRUE(rispondi(QStringLiteral("Chiusura n. %1 registrata").arg(z), "OK"));
    ++chiusePrima;
    chiude(inizio, false);
    // Let go once the close's last message is up, which a busy machine may
    // show a little after the record.
    EXPECT_TRUE(attendi([&] { return !s().sessione().trattenuta(); }));
    // Its closure unknown: named by its journal row, never by its number alone.
    ASSERT_EQ(risposte().size(), 1);
    EXPECT_TRUE(QRegularExpression("^" + registro::kAnnullatoAMano + " R[0-9]+ → OK$")
                    .match(risposte().first())
                    .hasMatch())
        << risposte().first().toStdString();
    EXPECT_TRUE(rt.annullato(z, numero));
}

namespace {

const QString kRossi = QStringLiteral(
    "{\"ragione_sociale\":\"Rossi Srl\",\"partita_iva\":\"01234567890\",\"indirizzo\":"
    "\"Via Roma 1\",\"cap\":\"20100\",\"citta\":\"Milano\",\"provincia\":\"MI\","
    "\"nazione\":\"IT\"}");
const QString kBianchi = QStringLiteral(
    "{\"ragione_sociale\":\"Bianchi Spa\",\"partita_iva\":\"09876543210\",\"indirizzo\":"
    "\"Via Po 2\",\"cap\":\"10100\",\"citta\":\"Torino\",\"provincia\":\"TO\","
    "\"nazione\":\"IT\"}");

// An invoice an earlier attempt sent, kept: Rossi's of 15,00 at a table, its
// closing cut (carried out or not), "Non è uscita"; the bill made again for
// Bianchi, never issued; then a close at the printer's own keys, so no
// counter proves the kept invoice any more and no attempt of its order came.
class ChiusuraSuTenuta : public ChiusuraSuScontrino {
protected:
    void SetUp() override {
        ChiusuraSuScontrino::SetUp();
        rt.impostaFattura(9);
    }

    void tenuta(qint64 tavolo, bool uscita) {
        const QList<RtLog> prima = await(s().conto().giornaleRecente(1));
        daRiga = prima.isEmpty() ? 0 : prima.last().id;
        const qint64 o = await(s().repo().apriComanda(0, tavolo));
        await(s().repo().aggiungiVoceLibera(o, QStringLiteral("Menù pranzo"), 1500, 1));
        const ModalitaPagamento contanti =
            await(s().db().run([this](Conn& c) { return s().conto().modalita(c).first(); }));
        const qint64 cliente = await(s().db().run([this, o](Conn& c) {
            return s().db().clienti().insert(
                c, ClientiCompanion::insert(QStringLiteral("rossi-%1").arg(o),
                                            QStringLiteral("Rossi Srl"),
                                            {.partitaIva = "01234567890"}));
        }));
        const auto fattura = [&](const QString& json) {
            return await(s().conto().creaDocumento({.comandaId = o,
                                                    .clienteId = cliente,
                                                    .clienteJson = json,
                                                    .pagamenti = {{contanti, 1500, 0}},
                                                    .tipo = "FATTURA"}));
        };
        id = fattura(kRossi);
        rt.iniettaSu(QStringLiteral("71043R"), {uscita ? G::chiudi : G::chiudiInerte});
        EXPECT_EQ(await(s().stampaFiscale().emetti(id)).esito, EsitoRt::incerto);
        ASSERT_TRUE(rt.attendiFine());
        rt.togliGuasti();
        await(s().conto().segnaErrore(id, kStampaNonAvvenuta));
        rifatta = fattura(kBianchi);
        ASSERT_EQ(documentoDi(id)->rtErrore, kFatturaSostituita);
        // One never carried out stays open: the cashier aborts it at the
        // keys before the printer's own close.
        if (!uscita) CustomRtClient{}.run(QStringLiteral("127.0.0.1"), rt.porta(), {"71020"});
        ASSERT_TRUE(rt.chiusuraAMano());
    }

    qint64 rifatta = 0;
};

}  // namespace

// The day close meets the kept invoice before its Z: it asks about it by
// kind, customer, total and table, sends no Z until answered, journals the
// answer by the item's key and goes on at once: "Sì" records it printed in
// this closure (named once, the bill made again dropped), "No" lets it go.
TEST_F(ChiusuraSuTenuta, AKeptInvoiceNoCounterProvesIsAskedAboutAndTheCloseGoesOn) {
    for (const bool uscita : {true, false}) {
        SCOPED_TRACE(uscita ? "Sì" : "No");
        tenuta(uscita ? 1 : 2, uscita);
        Avvio a = eseguiDopoAiTasti();
        ASSERT_FALSE(HasFailure());
        const QString titolo = QStringLiteral("È uscita la fattura di un tentativo precedente?");
        ASSERT_TRUE(attendi([&] { return dialogo() && trovaTesto(dialogo(), titolo); }, 15000));
        EXPECT_EQ(testoDialogo(),
                  QStringLiteral("Un tentativo precedente del conto del tavolo ") + a.tavolo +
                      QStringLiteral(
                          " ha mandato alla stampante fiscale la fattura intestata a Rossi Srl da "
                          "15,00 €, e i contatori della stampante non possono più dire se è "
                          "uscita: guardala sul giornale della stampante. Se è uscita la registro "
                          "ed entra in questa chiusura, se non è uscita la scarto; poi faccio la "
                          "chiusura."));
        EXPECT_NE(trovaTesto(dialogo(), esiti::kNonUscita), nullptr);
        EXPECT_FALSE(dialogo()->chiudibile());
        EXPECT_TRUE(chiusura->occupata());
        if (uscita) aDueMisure(QStringLiteral("chiusura_documento_tenuto"));
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_FALSE(rt.comandi().mid(a.inizio).contains(QStringLiteral("2002")));

        // The titles of the dialogs on top, in order.
        QStringList inCima;
        const auto conn = QObject::connect(&nav(), &Navigatore::cambiato, [&] {
            auto* t = dialogo() != nullptr
                          ? trova<QLabel>(dialogo(), QStringLiteral("titolo_dialogo"))
                          : nullptr;
            if (t != nullptr && (inCima.isEmpty() || inCima.last() != t->text()))
                inCima << t->text();
        });
        clicca(trovaTesto(dialogo(), uscita ? esiti::kSiUscita : esiti::kNonUscita));
        // What became of it is told first, and alone: the final dialog waits
        // until it is read, the record and its copy made meanwhile. Let go,
        // its table still owes it after the Z.
        ASSERT_TRUE(attendi(
            [&] { return dialogo() && trovaTesto(dialogo(), esiti::kRegistrataAltrove); }));
        const QString esito =
            uscita ? QStringLiteral("è uscita: l'ho registrata; il tavolo è chiuso.")
                   : QStringLiteral("non è uscita: il conto del tavolo %1 va ancora emesso "
                                    "(15,00 €).")
                         .arg(a.tavolo);
        EXPECT_EQ(testoDialogo(),
                  QStringLiteral("La fattura di Rossi Srl del tavolo %1 (15,00 €) %2")
                      .arg(a.tavolo, esito));
        ASSERT_TRUE(attendi(
            [&] { return !chiusure().isEmpty() && chiusure().last().backupIl.has_value(); }));
        EXPECT_TRUE(trovaTesto(dialogo(), esiti::kRegistrataAltrove));
        clicca(trovaTesto(dialogo(), QStringLiteral("OK")));
        const auto [titoloFinale, testo] = finale();
        QObject::disconnect(conn);
        // Never one drawn over the other.
        EXPECT_EQ(inCima.indexOf(esiti::kRegistrataAltrove, inCima.indexOf(titoloFinale)), -1)
            << inCima.join(" | ").toStdString();
        EXPECT_EQ(titoloFinale, QStringLiteral("Chiusura n. %1 eseguita").arg(a.zPrima + 1))
            << testo.toStdString();
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_EQ(rt.comandi().mid(a.inizio).count(QStringLiteral("2002")), 1);
        // Printed, it was closed before the close at the keys, which then
        // has its own record with it (the first evening: none before).
        ASSERT_EQ(chiusure().size(), a.chiusePrima + (uscita ? 2 : 1));
        ASSERT_EQ(risposte().size(), 1);
        EXPECT_TRUE(risposte().first().startsWith(registro::kRispostaIncompleto + ' '));
        EXPECT_TRUE(risposte().first().endsWith(uscita ? " → SI" : " → NO"));
        if (uscita) {
            // Recorded as it was, in the closure it was printed in, and named once.
            const Chiusura sua = chiusure().at(chiusure().size() - 2);
            EXPECT_EQ(sua.rtNumeroZ, a.zPrima);
            EXPECT_EQ(chiusuraDi(id), sua.id);
            EXPECT_EQ(documentoDi(id)->clienteJson, kRossi);
            EXPECT_FALSE(documentoDi(rifatta).has_value());
        } else {
            EXPECT_FALSE(documentoDi(id).has_value());
            EXPECT_EQ(documentoDi(rifatta)->statoFiscale, QStringLiteral("DA_STAMPARE"));
        }
        ASSERT_TRUE(attendi([&] { return dialogo() == nullptr && !chiusura->occupata(); }));
        nav().popToFirst();
        eliminaRimandati();
        orologio->set(orologio->now().addSecs(60));
    }
}

namespace {

// A receipt of 12,00 at a table whose closing went out, its reply lost, and
// nobody answered "did it come out?"; then a close at the printer's own
// keys, so no counter proves it any more.
class ChiusuraSuSospeso : public ChiusuraSuScontrino {
protected:
    void sospeso(qint64 tavolo) {
        const qint64 o = await(s().repo().apriComanda(0, tavolo));
        await(s().repo().aggiungiVoceLibera(o, QStringLiteral("Pizza"), 1200, 1));
        const ModalitaPagamento contanti =
            await(s().db().run([this](Conn& c) { return s().conto().modalita(c).first(); }));
        id = await(s().conto().creaDocumento(
            {.comandaId = o, .pagamenti = {{contanti, 1200, 0}}, .tipo = "COMMERCIALE"}));
        rt.iniettaSu(QStringLiteral("3013"), {G::chiudi});
        EXPECT_EQ(await(s().stampaFiscale().emetti(id)).esito, EsitoRt::incerto);
        ASSERT_TRUE(rt.attendiFine());
        rt.togliGuasti();
        ASSERT_TRUE(rt.chiusuraAMano());
    }
};

}  // namespace

// The day close meets it before its Z and asks the question its own attempt
// asks, naming the bill and the amount; no Z goes out until it is answered,
// and the close then goes on at once: "Sì" records it printed in the record
// of the closure it came out in, "No" leaves it to issue.
TEST_F(ChiusuraSuSospeso, ADocumentNobodyAnsweredIsAskedAboutBeforeTheZ) {
    for (const bool uscito : {true, false}) {
        SCOPED_TRACE(uscito ? "Sì" : "No");
        sospeso(uscito ? 1 : 2);
        Avvio a = eseguiDopoAiTasti();
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(attendi([&] { return dialogo() && trovaTesto(dialogo(), esiti::kUscito); },
                            15000));
        EXPECT_EQ(testoDialogo(),
                  QStringLiteral("Un tentativo precedente del conto del tavolo ") + a.tavolo +
                      QStringLiteral(
                          " ha mandato alla stampante fiscale lo scontrino da 12,00 €, e i "
                          "contatori della stampante non possono più dire se è uscito: guardalo "
                          "sul giornale della stampante. Se è uscito lo registro "
                          "come emesso, se non è uscito resta da emettere; poi faccio la "
                          "chiusura."));
        EXPECT_NE(trovaTesto(dialogo(), esiti::kNonUscitoSolo), nullptr);
        EXPECT_FALSE(dialogo()->chiudibile());
        if (uscito) aDueMisure(QStringLiteral("chiusura_documento_sospeso"));
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_FALSE(rt.comandi().mid(a.inizio).contains(QStringLiteral("2002")));

        clicca(trovaTesto(dialogo(), uscito ? esiti::kSiUscito : esiti::kNonUscitoSolo));
        // Recorded printed in a closure no record holds yet: that closure's
        // own record is made first, with it.
        if (uscito && a.chiusePrima == 0) {
            ASSERT_TRUE(rispondi(QStringLiteral("Chiusura n. %1 registrata").arg(a.zPrima), "OK"));
            ++a.chiusePrima;
        }
        const auto [titoloFinale, testo] = finale();
        EXPECT_EQ(titoloFinale, QStringLiteral("Chiusura n. %1 eseguita").arg(a.zPrima + 1))
            << testo.toStdString();
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_EQ(rt.comandi().mid(a.inizio).count(QStringLiteral("2002")), 1);
        const std::optional<Documento> d = documentoDi(id);
        ASSERT_TRUE(d.has_value());
        if (uscito) {
            // Printed before the close at the keys: that close's own record holds it.
            EXPECT_EQ(d->statoFiscale, QStringLiteral("STAMPATO"));
            EXPECT_EQ(d->rtNumeroZ, a.zPrima);
            ASSERT_EQ(chiusure().size(), a.chiusePrima + 1);
            const Chiusura sua = chiusure().at(chiusure().size() - 2);
            EXPECT_EQ(sua.rtNumeroZ, a.zPrima);
            EXPECT_EQ(chiusuraDi(id), sua.id);
        } else {
            EXPECT_EQ(d->statoFiscale, QStringLiteral("ERRORE"));
            EXPECT_EQ(d->rtErrore, kStampaNonAvvenuta);
            EXPECT_EQ(chiusure().size(), a.chiusePrima + 1);
        }
        ASSERT_TRUE(attendi([&] { return dialogo() == nullptr && !chiusura->occupata(); }));
        nav().popToFirst();
        eliminaRimandati();
        orologio->set(orologio->now().addSecs(60));
    }
}

namespace {

// The journal a program stopped during its Z leaves: the closure read before
// it (41 made), the day's total, and the Z sent, unanswered.
void zInviataSenzaRisposta(TavolexDb& db) {
    for (const auto& [comando, risposta] :
         std::initializer_list<std::pair<QString, std::optional<QString>>>{
             {QStringLiteral("1104"), QStringLiteral("004100060000")},
             {QStringLiteral("1004"), QStringLiteral("0001000002500")},
             {QStringLiteral("2002"), std::nullopt}})
        eseguiSql(db, QStringLiteral("INSERT INTO rt_log (comando, risposta, esito) VALUES ('%1', "
                                     "%2, 'OK')")
                          .arg(comando, risposta ? QLatin1Char('\'') + *risposta + QLatin1Char('\'')
                                                 : QStringLiteral("NULL")));
}

}  // namespace

TEST_F(ChiusuraTest, AZTheProgramNeverRecordedIsRecordedUnderItsOwnClosureBeforeTheClose) {
    // Z 42 made while the program was stopped: its receipt is its own; the
    // close then makes and records Z 43 with the receipt issued after it.
    const qint64 prima = documento(oggiAlle(13), 2500);
    zInviataSenzaRisposta(s().db());
    const qint64 dopo = documento(oggiAlle(20), 4000);
    diChiusura(dopo, 43);
    rt.impostaZ(42);
    ASSERT_EQ(registrataPrima(42),
              "La stampante ha fatto la chiusura n. 42 ma il programma non l'aveva registrata (si "
              "è chiuso durante la chiusura, o la risposta della stampante è andata persa). L'ho "
              "registrata ora con i documenti emessi prima di essa: 1 documento · 25,00 €. "
              "Totale della stampante: 25,00 €.");
    clicca(trovaTesto(dialogo(), "OK"));
    const auto [titolo, testo] = finale();
    EXPECT_EQ(titolo, "Chiusura n. 43 eseguita");
    const QList<Chiusura> fatte = chiusure();
    ASSERT_EQ(fatte.size(), 2);
    EXPECT_EQ(fatte[0].rtNumeroZ, 42);
    EXPECT_EQ(fatte[0].numDocumenti, 1);
    EXPECT_EQ(fatte[0].totaleRtCent, 2500);
    EXPECT_EQ(fatte[0].rtRisposta, kCifreStampante);
    EXPECT_EQ(fatte[1].rtNumeroZ, 43);
    EXPECT_EQ(fatte[1].numDocumenti, 1);
    EXPECT_EQ(chiusuraDi(prima), fatte[0].id);
    EXPECT_EQ(chiusuraDi(dopo), fatte[1].id);
}

TEST_F(ChiusuraTest, AZNothingCanReadIsAskedAboutAndOnlyTheAnswerRecordsIt) {
    documento(oggiAlle(13), 2500);
    zInviataSenzaRisposta(s().db());
    puntaFiscale(portaChiusa(), QStringLiteral("CUSTOM"));
    SoloChiusura* pagina = apriSolo();
    // Left unanswered: nothing recorded, no close.
    esegui(pagina);
    ASSERT_TRUE(attendi([&] {
        return dialogo() != nullptr &&
               trovaTesto(dialogo(), "La chiusura n. 42 è stata fatta sulla stampante?");
    }));
    premi(finestra.get(), Qt::Key_Escape);
    ASSERT_TRUE(rispondi("Chiusura non eseguita", "OK"));
    EXPECT_TRUE(chiusure().isEmpty());
    // "Sì": recorded under its closure; the close then finds no printer.
    esegui(pagina);
    ASSERT_TRUE(rispondi("La chiusura n. 42 è stata fatta sulla stampante?", "Sì, è stata fatta"));
    ASSERT_NO_FATAL_FAILURE(leggiZ42SullaParola());
    ASSERT_TRUE(rispondi("Chiusura non eseguita", "OK"));
    ASSERT_EQ(chiusure().size(), 1);
    EXPECT_EQ(chiusure().first().rtNumeroZ, 42);
    EXPECT_EQ(chiusure().first().numDocumenti, 1);
}

TEST_F(ChiusuraTest, AWrongNoIsBeatenByTheCounterOnceItAnswersAgain) {
    // Z 42 sent and unanswered, the printer silent when the close asks about
    // it; it answers again just as the cashier says "No", wrongly. The
    // counter then shows Z 42 made: it is recorded under its own closure
    // with the total read before it, and the close's Z 43 holds none of it.
    const qint64 prima = documento(oggiAlle(13), 2500);
    zInviataSenzaRisposta(s().db());
    rt.impostaZ(42);
    puntaFiscale(portaChiusa(), QStringLiteral("CUSTOM"));
    esegui(apriSolo());
    const QString domanda = QStringLiteral("La chiusura n. 42 è stata fatta sulla stampante?");
    ASSERT_TRUE(attendi([&] { return dialogo() != nullptr && trovaTesto(dialogo(), domanda); }));
    puntaFiscale(rt.porta(), QStringLiteral("CUSTOM"));
    ASSERT_TRUE(rispondi(domanda, QStringLiteral("No")));
    ASSERT_TRUE(rispondi(QStringLiteral("Chiusura n. 42 registrata"), QStringLiteral("OK")));
    EXPECT_EQ(finale().first, "Chiusura n. 43 eseguita");
    const QList<Chiusura> fatte = chiusure();
    ASSERT_EQ(fatte.size(), 2);
    EXPECT_EQ(fatte[0].rtNumeroZ, 42);
    EXPECT_EQ(fatte[0].totaleRtCent, 2500);
    EXPECT_EQ(chiusuraDi(prima), fatte[0].id);
    EXPECT_EQ(fatte[1].rtNumeroZ, 43);
    EXPECT_EQ(fatte[1].numDocumenti, 0);
}

TEST_F(ChiusuraTest, AZMadeAtThePrintersKeysIsRecordedApartBeforeTheProgramsOwnClose) {
    // Z 41 recorded; the printer then makes Z 42 at its own keys and the
    // program's close makes Z 43: two records, each with its own documents
    // and figures, never one holding both days.
    rt.impostaZ(41);
    await(s().analisi().registraChiusura(41, std::nullopt));
    const qint64 prima = documento(oggiAlle(13), 2500);
    const qint64 dopo = documento(oggiAlle(20), 4000);
    diChiusura(prima, 42);
    diChiusura(dopo, 43);
    ASSERT_TRUE(rt.chiusuraAMano());
    ASSERT_EQ(registrataPrima(42),
              "La stampante ha fatto la chiusura n. 42 dai suoi tasti, senza il programma. L'ho "
              "registrata ora con i documenti emessi prima di essa: 1 documento · 25,00 €. Il "
              "totale della stampante di quella chiusura non si può leggere: le cifre registrate "
              "sono quelle del programma.");
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        finestra->resize(misura);
        EXPECT_TRUE(bersagliPiccoli(dialogo()).isEmpty());
        salvaSchermata(finestra.get(), QStringLiteral("chiusura_ai_tasti_%1").arg(misura.width()));
    }
    finestra->resize(1280, 720);
    clicca(trovaTesto(dialogo(), "OK"));
    const auto [titolo, testo] = finale();
    EXPECT_EQ(titolo, "Chiusura n. 43 eseguita");
    const QList<Chiusura> fatte = chiusure();
    ASSERT_EQ(fatte.size(), 3);
    EXPECT_EQ(fatte[1].rtNumeroZ, 42);
    EXPECT_EQ(fatte[1].numDocumenti, 1);
    EXPECT_EQ(fatte[1].totaleAppCent, 2500);
    EXPECT_EQ(fatte[1].totaleRtCent, std::nullopt);
    EXPECT_EQ(fatte[1].rtRisposta, kCifreProgramma);
    EXPECT_EQ(fatte[2].rtNumeroZ, 43);
    EXPECT_EQ(fatte[2].numDocumenti, 1);
    EXPECT_EQ(fatte[2].totaleAppCent, 4000);
    EXPECT_EQ(fatte[2].rtRisposta, std::nullopt);
    EXPECT_EQ(chiusuraDi(prima), fatte[1].id);
    EXPECT_EQ(chiusuraDi(dopo), fatte[2].id);
    // Told once: the next close finds nothing more to record apart.
    EXPECT_TRUE(await(s().stampaFiscale().chiusurePerse()).isEmpty());
}

TEST_F(ChiusuraTest, TotalsThatDifferAfterAZAtThePrintersKeysSayWhy) {
    // Z 41 recorded, a sale of closure 42, then Z 42 at the printer's keys:
    // the printer's totals start again from there. The box and the
    // confirmation say so, and that the close records Z 42 with its sale
    // first; cancelled, nothing is sent.
    rt.impostaZ(41);
    await(s().analisi().registraChiusura(41, std::nullopt));
    diChiusura(documento(oggiAlle(13), 2500), 42);
    ASSERT_TRUE(rt.chiusuraAMano());
    totaliStampante(0, 0);
    SoloChiusura* pagina = apriSolo();
    ASSERT_TRUE(attendi([&] { return testoDi(pagina, "totale_app") == "25,00 €"; }));
    clicca(trovaTesto(pagina, "Verifica"));
    // Once the closure is read, the box shows what the close's own record
    // takes: the sale goes into Z 42's.
    const QString riga = QStringLiteral(
        "La stampante ha fatto la chiusura n. 42 dai suoi tasti, non ancora registrata");
    ASSERT_TRUE(attendi([&] { return statoDi(pagina, "stato_chiusura") == riga; }))
        << statoDi(pagina, "stato_chiusura").toStdString();
    EXPECT_EQ(testoDi(pagina, "documenti_da_chiudere"), "0");
    EXPECT_EQ(testoDi(pagina, "totale_app"), "0,00 €");
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        finestra->resize(misura);
        salvaSchermata(finestra.get(),
                       QStringLiteral("chiusura_totali_ai_tasti_%1").arg(misura.width()));
    }
    finestra->resize(1280, 720);

    clicca(trovaTesto(pagina, QStringLiteral("Esegui chiusura")));
    ASSERT_TRUE(attendi(
        [&] { return dialogo() != nullptr && trovaTesto(dialogo(), "Chiusura giornaliera"); }));
    // Its own record takes nothing: the sale goes into Z 42's, as the
    // printer's total, counted from Z 42, says.
    EXPECT_EQ(cifreConferma(dialogo()), "0 documenti · 0,00 €");
    EXPECT_NE(trovaTesto(dialogo(),
                         "La stampante ha fatto la chiusura n. 42 dai suoi tasti: prima di questa "
                         "chiusura la registro con i suoi documenti."),
              nullptr)
        << testoDialogo().toStdString();
    clicca(trovaTesto(dialogo(), QStringLiteral("Annulla")));
    ASSERT_TRUE(attendi([&] { return dialogo() == nullptr; }));
    EXPECT_FALSE(rt.comandi().contains(QStringLiteral("2002")));
    EXPECT_EQ(chiusure().size(), 1);
}

TEST_F(ChiusuraTest, AnUncertainReportAnsweredSiAfterAZAtTheKeysIsRecordedApartCustom) {
    const auto [a, b] = unaAiTastiTraDue(rt);
    // The first look for Zs made apart unread (the document of closure 43
    // still proves Z 42, told first), then both readings after the Z: each
    // count below runs from the fault before it.
    rt.iniettaSu(QStringLiteral("1104"), {G::err, "ERR_IO"});
    rt.iniettaSu(QStringLiteral("1104"), {G::err, "ERR_IO"}, 3);
    rt.iniettaSu(QStringLiteral("1104"), {G::err, "ERR_IO"}, 3);
    rt.rispondi(QStringLiteral("2002"), "ERR_IO");
    zIncertaDopoUnaAiTasti(a, b, true, true);
    // The last reading, at the cashier's "Sì", refused too: recorded on the word.
    EXPECT_EQ(rt.comandi().mid(rt.comandi().indexOf("1104")).join(QLatin1Char(' ')),
              "1104 1104 1104 1004 2002 1104 1104 1104");
}

TEST_F(ChiusuraTest, AnUncertainReportAnsweredSiAfterAZAtTheKeysIsRecordedApartEpson) {
    using GE = EpsonDouble::Guasto;
    EpsonDouble epson;
    puntaFiscale(epson.porta(), QStringLiteral("EPSON"));
    const auto [a, b] = unaAiTastiTraDue(epson);
    // The box reads the closure counter first (the Epson gives no totals):
    // the faults fall on the close's own readings.
    epson.iniettaSu(QStringLiteral("20502700"), {GE::err}, 2);
    epson.iniettaSu(QStringLiteral("20502700"), {GE::err}, 3);
    epson.iniettaSu(QStringLiteral("300101"), {GE::chiudi});
    zIncertaDopoUnaAiTasti(a, b, false);
    EXPECT_EQ(epson.z(), 43);
}


// A receipt whose closing fell between a reading of closure 42 (another
// sale's) and one of 43: no reading places it, so no record takes it. The
// box, the confirmation, the record and the final dialog all say the same
// figures, and the final dialog names it as the cashier finds it on paper.
TEST_F(ChiusuraTest, TheBoxAndTheConfirmationPromiseWhatTheRecordTakes) {
    rt.impostaZ(42);
    const qint64 senza = documento(oggiAlle(13), 2600);
    const qint64 b = documento(oggiAlle(20), 2600);
    diChiusura(b, 43);
    for (const auto& [comando, risposta, doc] :
         std::initializer_list<std::tuple<QString, QString, std::optional<qint64>>>{
             {QStringLiteral("1104"), QStringLiteral("004100060000"), std::nullopt},
             {QStringLiteral("3013"), QStringLiteral("OK"), senza},
             {QStringLiteral("1104"), QStringLiteral("004200060000"), std::nullopt}})
        eseguiSql(s().db(), QStringLiteral("INSERT INTO rt_log (comando, risposta, esito, "
                                           "documento_id) VALUES ('%1', '%2', 'OK', %3)")
                                .arg(comando, risposta,
                                     doc ? QString::number(*doc) : QStringLiteral("NULL")));
    totaliStampante(1, 2600);

    SoloChiusura* pagina = apriSolo();
    ASSERT_TRUE(attendi([&] { return testoDi(pagina, "documenti_da_chiudere") == "1"; }))
        << testoDi(pagina, "documenti_da_chiudere").toStdString();
    EXPECT_EQ(testoDi(pagina, "totale_app"), "26,00 €");
    clicca(trovaTesto(pagina, "Verifica"));
    ASSERT_TRUE(attendi([&] { return box(pagina)->tentato(); }));
    EXPECT_EQ(statoDi(pagina, "stato_chiusura"), "I totali coincidono · 0 documenti da stampare");

    tocca(trovaTesto(pagina, QStringLiteral("Esegui chiusura")));
    ASSERT_TRUE(attendi([&] { return !cifreConferma(dialogo()).isEmpty(); }));
    EXPECT_EQ(cifreConferma(dialogo()), "1 documento · 26,00 €");
    aDueMisure(QStringLiteral("chiusura_conferma_promessa"));
    ASSERT_TRUE(
        rispondi(QStringLiteral("Chiusura giornaliera"), QStringLiteral("Esegui chiusura Z")));
    ASSERT_TRUE(attendi([&] {
        return dialogo() != nullptr && trovaTesto(dialogo(), "Chiusura n. 43 eseguita");
    }));
    aDueMisure(QStringLiteral("chiusura_finale_senza_chiusura"));
    const auto [titolo, testo] = finale();
    EXPECT_EQ(titolo, "Chiusura n. 43 eseguita");
    EXPECT_EQ(testo,
              "1 documento · 26,00 €.\nLo scontrino senza numero letto al banco (26,00 €, 14/03 "
              "13:00) non è in nessuna chiusura registrata: nessun contatore della stampante "
              "prova in quale chiusura è uscito, tra la chiusura n. 42 e la 43 (annotato come "
              "SENZA CHIUSURA ACCERTATA).\nBackup del database salvato sul dispositivo.");
    const QList<Chiusura> fatte = chiusure();
    ASSERT_EQ(fatte.size(), 1);
    EXPECT_EQ(fatte[0].numDocumenti, 1);
    EXPECT_EQ(fatte[0].totaleAppCent, 2600);
    EXPECT_EQ(chiusuraDi(senza), std::nullopt);
    EXPECT_EQ(fatte[0].rtRisposta,
              "SENZA CHIUSURA ACCERTATA: SCONTRINO SENZA NUMERO LETTO, BANCO, 26,00 €, 14/03 "
              "13:00, TRA LE CHIUSURE 42 E 43");
}

// A document proven printed in an earlier closure while the close runs goes
// to that closure's record; the final dialog says which record changed.
TEST_F(ChiusuraTest, TheFinalDialogSaysWhichEarlierRecordTheCloseChanged) {
    rt.impostaZ(42);
    const qint64 a = documento(oggiAlle(12), 2600);
    diChiusura(a, 42);
    await(s().analisi().registraChiusura(42, std::nullopt));
    const qint64 tardi = documento(oggiAlle(12, 30), 1125, "COMMERCIALE", "DA_STAMPARE");
    const qint64 b = documento(oggiAlle(20), 4000);
    diChiusura(b, 43);
    totaliStampante(1, 4000);

    SoloChiusura* pagina = apriSolo();
    clicca(trovaTesto(pagina, "Verifica"));
    ASSERT_TRUE(attendi([&] { return box(pagina)->tentato(); }));
    rt.iniettaSu(QStringLiteral("2002"), {G::trattenuta});
    esegui(pagina);
    ASSERT_TRUE(attendi([&] { return rt.trattenute() == 1; }, 15000));
    // What the close's settling does for a document its counters place in 42.
    await(s().conto().segnaStampato(tardi, 5, 42));
    rt.rilascia();
    const auto [titolo, testo] = finale();
    EXPECT_EQ(titolo, "Chiusura n. 43 eseguita");
    EXPECT_EQ(testo,
              "1 documento · 40,00 €.\nLa chiusura n. 42 ora ha 2 documenti · 37,25 €: un "
              "documento uscito in essa è stato registrato ora (prima 1 documento · 26,00 €).\n"
              "Backup del database salvato sul dispositivo.");
    EXPECT_EQ(chiusuraDi(tardi), chiusure().first().id);
}

namespace {

// The next day: a sale printed by the printer, healthy again, and the
// evening's close; then each record by its Z, documents and notes.
class ZSullaParola : public ChiusuraTest {
protected:
    QDateTime domani(int h) { return QDateTime(QDate(2026, 3, 15), QTime(h, 0)); }

    // The sale of the next day: filed under no record before its close.
    qint64 venditaDiDomani() {
        orologio->set(domani(13));
        const qint64 id = documento(domani(13), 4000, "COMMERCIALE", "DA_STAMPARE");
        EXPECT_EQ(await(s().stampaFiscale().emetti(id)).esito, EsitoRt::ok);
        EXPECT_EQ(chiusuraDi(id), std::nullopt);
        return id;
    }
    QStringList visti() {
        QStringList righe;
        for (const Chiusura& c : chiusure())
            righe << QStringLiteral("Z %1: %2 · %3")
                         .arg(c.rtNumeroZ ? QString::number(*c.rtNumeroZ) : QStringLiteral("-"))
                         .arg(c.numDocumenti)
                         .arg(c.totaleAppCent);
        return righe;
    }
    // The close's final dialog when nothing read the counter since its Z:
    // the record stands on the answer, and says so.
    void finaleSullaParola42() {
        const auto [titolo, testo] = finale();
        EXPECT_EQ(titolo, "Chiusura n. 42 registrata sulla tua risposta");
        EXPECT_TRUE(testo.contains(
            "La stampante non ha confermato la chiusura n. 42: l'ho registrata sulla tua "
            "risposta."))
            << testo.toStdString();
    }
    // The evening's close makes the printer's one Z 42: one record of it,
    // with both days' documents; the record written on the word names it.
    void unaSolaZ42(SoloChiusura* pagina, qint64 ieri, qint64 oggi) {
        // Reopened by the sale: never shown as the last close, told once by
        // the close that takes its documents, with what it held.
        ASSERT_TRUE(attendi(
            [&] { return testoDi(pagina, "ultima_chiusura") == "Nessuna chiusura registrata"; }));
        orologio->set(domani(23));
        esegui(pagina);
        const auto [titolo, testo] = finale();
        EXPECT_EQ(titolo, "Chiusura n. 42 eseguita");
        EXPECT_EQ(testo.count("è stata riaperta"), 1) << testo.toStdString();
        EXPECT_TRUE(testo.contains(
            "La chiusura n. 42 del 14/03/2026 alle 20:30, registrata sulla tua risposta, è stata "
            "riaperta: il contatore della stampante la mostra ancora aperta, quindi non è stata "
            "fatta. Ora ha 0 documenti · 0,00 € (prima 1 documento · 25,00 €): i suoi documenti "
            "sono in questa chiusura."))
            << testo.toStdString();
        EXPECT_TRUE(attendi([&] {
            return testoDi(pagina, "ultima_chiusura").startsWith("Ultima chiusura n. 42 · 15/03");
        }));
        EXPECT_EQ(visti(), (QStringList{"Z -: 0 · 0", "Z 42: 2 · 6500"}));
        const QList<Chiusura> fatte = chiusure();
        ASSERT_EQ(fatte.size(), 2);
        EXPECT_EQ((std::pair{chiusuraDi(ieri), chiusuraDi(oggi)}),
                  (std::pair{std::optional(fatte[1].id), std::optional(fatte[1].id)}));
        EXPECT_TRUE(fatte[0].rtRisposta.value_or("").contains("LA Z 42 NON RISULTA FATTA"));
        EXPECT_TRUE(fatte[1].rtRisposta.value_or("").contains("CHIUSURA RIAPERTA DEL 2026-03-14"));
        EXPECT_TRUE(await(s().stampaFiscale().chiusurePerse()).isEmpty());
    }
};

}  // namespace

TEST_F(ZSullaParola, AWrongSiAboutTheClosesZIsReopenedByTheNextSaleCustom) {
    // Day 1: the Z refused (not carried out), every reading after it
    // refused, the cashier says "Sì" (wrong): recorded on the word.
    const qint64 ieri = documento(oggiAlle(13), 2500);
    rt.iniettaSu(QStringLiteral("2002"), {G::err, "ERR_IO"});
    // The second and third readings: one after the Z, one at the answer.
    rt.iniettaSu(QStringLiteral("1104"), {G::err, "ERR_IO"}, 2);
    rt.iniettaSu(QStringLiteral("1104"), {G::err, "ERR_IO"}, 2);
    SoloChiusura* pagina = apriSolo();
    esegui(pagina);
    ASSERT_TRUE(rispondi(kUscita, QStringLiteral("Sì, è uscita")));
    finaleSullaParola42();
    EXPECT_EQ(visti(), QStringList{"Z 42: 1 · 2500"});
    EXPECT_EQ(rt.z(), 41);
    const qint64 oggi = venditaDiDomani();
    unaSolaZ42(pagina, ieri, oggi);
}

// The program started again the next morning: its look for Zs made apart
// reads the closure counter, which shows closure 42 still open. The record
// written on the word is reopened there, and the start's own dialog names it
// in the close's words; the start after says nothing more of it.
TEST_F(ZSullaParola, AWrongSiReopenedAtTheStartIsNamedInTheStartsDialogOnce) {
    documento(oggiAlle(13), 2500);
    rt.iniettaSu(QStringLiteral("2002"), {G::err, "ERR_IO"});
    rt.iniettaSu(QStringLiteral("1104"), {G::err, "ERR_IO"}, 2);
    rt.iniettaSu(QStringLiteral("1104"), {G::err, "ERR_IO"}, 2);
    esegui(apriSolo());
    ASSERT_TRUE(rispondi(kUscita, QStringLiteral("Sì, è uscita")));
    finaleSullaParola42();
    ASSERT_TRUE(attendi([&] { return dialogo() == nullptr && !chiusura->occupata(); }));
    nav().popToFirst();
    eliminaRimandati();
    orologio->set(domani(9));

    const auto avvio = [&] {
        chiusura->registraPerse();
        return attendi([&] { return !chiusura->occupata() || dialogo() != nullptr; }, 15000);
    };
    ASSERT_TRUE(avvio());
    ASSERT_TRUE(attendiDialogo(QStringLiteral("Chiusura riaperta")));
    EXPECT_EQ(testoDialogo(),
              "La chiusura n. 42 del 14/03/2026 alle 20:30, registrata sulla tua risposta, è "
              "stata riaperta: il contatore della stampante la mostra ancora aperta, quindi non "
              "è stata fatta. Ora ha 0 documenti · 0,00 € (prima 1 documento · 25,00 €): i suoi "
              "documenti passano alla prossima chiusura.");
    aDueMisure(QStringLiteral("avvio_chiusura_riaperta"));
    ASSERT_TRUE(rispondi(QStringLiteral("Chiusura riaperta"), QStringLiteral("OK")));
    ASSERT_TRUE(attendi([&] { return !chiusura->occupata(); }));
    EXPECT_EQ(visti(), QStringList{"Z -: 0 · 0"});

    ASSERT_TRUE(avvio());
    ASSERT_TRUE(attendi([&] { return !chiusura->occupata(); }));
    attendiDatabase();
    EXPECT_EQ(dialogo(), nullptr) << testoDialogo().toStdString();
}

TEST_F(ZSullaParola, AWrongSiAboutALostZIsReopenedByTheNextSaleCustom) {
    // The close killed after its "2002", the printer unreachable at the
    // restart: "Sì, è stata fatta" (wrong) records Z 42 on the word.
    const qint64 ieri = documento(oggiAlle(13), 2500);
    zInviataSenzaRisposta(s().db());
    puntaFiscale(portaChiusa(), QStringLiteral("CUSTOM"));
    SoloChiusura* pagina = apriSolo();
    esegui(pagina);
    ASSERT_TRUE(rispondi("La chiusura n. 42 è stata fatta sulla stampante?", "Sì, è stata fatta"));
    ASSERT_NO_FATAL_FAILURE(leggiZ42SullaParola());
    ASSERT_TRUE(rispondi("Chiusura non eseguita", "OK"));
    EXPECT_EQ(visti(), QStringList{"Z 42: 1 · 2500"});
    puntaFiscale(rt.porta(), QStringLiteral("CUSTOM"));
    const qint64 oggi = venditaDiDomani();
    unaSolaZ42(pagina, ieri, oggi);
}

TEST_F(ZSullaParola, ASiTheCounterDisprovesAtOnceRecordsNothing) {
    // The re-read after the Z refused, the printer answering again when the
    // cashier says "Sì" (wrong): the counter shows closure 42 still open.
    documento(oggiAlle(13), 2500);
    rt.iniettaSu(QStringLiteral("2002"), {G::err, "ERR_IO"});
    rt.iniettaSu(QStringLiteral("1104"), {G::err, "ERR_IO"}, 2);
    esegui(apriSolo());
    ASSERT_TRUE(rispondi(kUscita, QStringLiteral("Sì, è uscita")));
    ASSERT_TRUE(attendiNonEseguita());
    EXPECT_EQ(testoDialogo(),
              "Il contatore della stampante fiscale mostra la chiusura n. 42 ancora aperta: non è "
              "stata fatta e non la registro. Riprova la chiusura.");
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        finestra->resize(misura);
        EXPECT_TRUE(bersagliPiccoli(dialogo()).isEmpty());
        salvaSchermata(finestra.get(), QStringLiteral("chiusura_z_non_fatta_%1").arg(misura.width()));
    }
    EXPECT_TRUE(chiusure().isEmpty());
    EXPECT_TRUE(await(s().stampaFiscale().chiusurePerse()).isEmpty());
}

TEST_F(ZSullaParola, AWrongSiAboutTheClosesZIsReopenedByTheNextSaleEpson) {
    using GE = EpsonDouble::Guasto;
    EpsonDouble epson;
    puntaFiscale(epson.porta(), QStringLiteral("EPSON"));
    epson.impostaZ(41);
    const qint64 ieri = documento(oggiAlle(13), 2500);
    epson.iniettaSu(QStringLiteral("300101"), {GE::chiudiInerte});
    epson.iniettaSu(QStringLiteral("20502700"), {GE::err}, 2);
    epson.iniettaSu(QStringLiteral("20502700"), {GE::err}, 2);
    SoloChiusura* pagina = apriSolo();
    esegui(pagina);
    ASSERT_TRUE(rispondi(kUscita, QStringLiteral("Sì, è uscita")));
    finaleSullaParola42();
    EXPECT_EQ(visti(), QStringList{"Z 42: 1 · 2500"});
    EXPECT_EQ(epson.z(), 41);
    const qint64 oggi = venditaDiDomani();
    unaSolaZ42(pagina, ieri, oggi);
    EXPECT_EQ(epson.z(), 42);
}
