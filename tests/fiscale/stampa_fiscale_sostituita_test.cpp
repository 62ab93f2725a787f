// The fiscal service against both makes' doubles: an invoice whose closing
// reached the printer is kept when its bill is made again, and recorded as it
// was once the printer's counters prove it printed.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <functional>

#include "data/analisi_repo.h"
#include "doubles/custom_double.h"
#include "doubles/epson_double.h"
#include "fiscale/stampa_fiscale_fixture.h"

namespace tavolex::test {
namespace {

using G = CustomDouble::Guasto;

const QString kBianchi = QStringLiteral(
    "{\"ragione_sociale\":\"Bianchi Spa\",\"partita_iva\":\"09876543210\",\"indirizzo\":\"Via "
    "Po 2\",\"cap\":\"10100\",\"citta\":\"Torino\",\"provincia\":\"TO\",\"nazione\":\"IT\"}");

// A 20.00 bill at table 1 in two shares of 10.00.
template <typename F>
struct QuotaPersa {
    F& f;
    // At the counter, several bills stay open side by side.
    std::optional<qint64> tavolo = 1;
    qint64 comanda = f.ordine(tavolo);

    qint64 quota(const QString& k, qint64 modo) {
        return f.documento({.comandaId = comanda,
                            .quota = k,
                            .pagamenti = {{f.modalita(modo), 1000, 0}},
                            .importoQuota = 1000,
                            .tipo = kCommerciale});
    }

    // Share 1/2 paid by `modo` 1, its closing's reply lost, a wrong "No".
    qint64 primaQuota(const char* chiusura) {
        f.riga(comanda, QStringLiteral("Menù pranzo"), 1000, 2);
        const qint64 a = quota(QStringLiteral("1/2"), 1);
        const auto prima = f.validi().size();
        f.rt.iniettaSu(chiusura, {F::Guasto::chiudi});
        EXPECT_EQ(f.emetti(a).esito, EsitoRt::incerto);
        EXPECT_TRUE(f.rt.attendiFine());
        f.rt.togliGuasti();
        await(f.conto.segnaErrore(a, kStampaNonAvvenuta));
        EXPECT_EQ(f.validi().size(), prima + 1);
        return a;
    }
};

// Share 1/2 closes on the printer and its reply is lost (`chiusura`: the
// make's closing command); a wrong "No" leaves it to issue. Share 2/2 is made next: the printer's
// counters prove share 1/2 printed, so it is that share's print, never voided, whatever the answer.
template <typename F>
void laQuotaProvataEDiQuellaQuota(F& f, const char* chiusura) {
    QuotaPersa<F> q{f};
    const qint64 comanda = q.comanda;
    const auto quota = [&](const QString& k, qint64 modo) { return q.quota(k, modo); };
    const qint64 a = q.primaQuota(chiusura);
    ASSERT_FALSE(::testing::Test::HasFailure());

    // Kept with its payment while share 2/2 is made.
    const qint64 b = quota(QStringLiteral("2/2"), 2);
    ASSERT_TRUE(f.esiste(a));
    EXPECT_EQ(f.doc(a).rtErrore, kScontrinoSostituito);

    qint64 ultimo = b;
    const RisultatoRt r = f.emetti(b);
    ASSERT_TRUE(f.rt.attendiFine());
    const DocumentoVista primo = await(f.conto.caricaDocumento(a));
    EXPECT_EQ(primo.documento.statoFiscale, kStampato);
    EXPECT_EQ(primo.documento.quota, QStringLiteral("1/2"));
    ASSERT_TRUE(primo.documento.rtNumeroDoc.has_value());
    EXPECT_EQ(*primo.documento.rtNumeroDoc, f.validi()[0].numero);
    ASSERT_EQ(primo.pagamenti.size(), 1);
    EXPECT_EQ(primo.pagamenti[0].first.modalitaId, f.modalita(1).id);
    if (r.esito != EsitoRt::ok) {
        // Named to the cashier, who makes the rest again.
        EXPECT_TRUE(r.daRifare) << r.messaggio.toStdString();
        EXPECT_TRUE(r.messaggio.contains(
            QStringLiteral("lo scontrino n. %1 della quota 1/2").arg(*primo.documento.rtNumeroDoc)))
            << r.messaggio.toStdString();
        ultimo = quota(QStringLiteral("2/2"), 2);
        const RisultatoRt fine = f.emetti(ultimo);
        ASSERT_EQ(fine.esito, EsitoRt::ok) << fine.messaggio.toStdString();
        ASSERT_TRUE(f.rt.attendiFine());
    }
    EXPECT_EQ(f.doc(ultimo).statoFiscale, kStampato);
    // Two receipts of 10.00 on paper, none voided; the order paid and closed.
    for (const auto& c : f.rt.chiusi()) EXPECT_FALSE(c.annullato);
    ASSERT_EQ(f.validi().size(), 2u);
    EXPECT_EQ(f.validi()[0].totaleCent, 1000);
    EXPECT_EQ(f.validi()[1].totaleCent, 1000);
    EXPECT_EQ(await(f.conto.residuo(comanda)).totaleCent(), 0);
}

// As above, but share 1/2 is made again paid otherwise before share 2/2: its
// journal and its mark pass to the new document, kept when share 2/2 is made.
// The receipt standing is no longer what that document sells (its payment
// changed): share 2/2 never records it as that share's print with the new
// payment, and prints; share 1/2 made again voids it and prints anew.
template <typename F>
void laQuotaRifattaAltrimentiNonSiRegistra(F& f, const char* chiusura) {
    QuotaPersa<F> q{f};
    const qint64 comanda = q.comanda;
    const auto quota = [&](const QString& k, qint64 modo) { return q.quota(k, modo); };
    q.primaQuota(chiusura);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const qint64 numeroA = f.validi()[0].numero;

    const qint64 a2 = quota(QStringLiteral("1/2"), 2);
    const qint64 b = quota(QStringLiteral("2/2"), 2);
    ASSERT_TRUE(f.esiste(a2));
    EXPECT_EQ(f.doc(a2).rtErrore, kScontrinoSostituito);
    const RisultatoRt r = f.emetti(b);
    ASSERT_TRUE(f.rt.attendiFine());
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    EXPECT_NE(f.doc(a2).statoFiscale, kStampato);
    ASSERT_EQ(f.validi().size(), 2u);

    const qint64 a3 = quota(QStringLiteral("1/2"), 2);
    const RisultatoRt fine = f.emetti(a3);
    ASSERT_TRUE(f.rt.attendiFine());
    ASSERT_EQ(fine.esito, EsitoRt::ok) << fine.messaggio.toStdString();
    // On paper: share 1/2 paid as the database holds it, the first one voided.
    ASSERT_EQ(f.validi().size(), 2u);
    for (const auto& c : f.rt.chiusi())
        if (c.numero == numeroA) {
            EXPECT_TRUE(c.annullato);
        }
    const DocumentoVista primo = await(f.conto.caricaDocumento(a3));
    EXPECT_EQ(primo.documento.statoFiscale, kStampato);
    ASSERT_EQ(primo.pagamenti.size(), 1);
    EXPECT_EQ(primo.pagamenti[0].first.modalitaId, f.modalita(2).id);
    EXPECT_EQ(await(f.conto.residuo(comanda)).totaleCent(), 0);
}

// How the day close's void of a receipt goes: made at once, its reply lost
// (the close stops; the next one checks it), or refused (voided at the keys,
// "L'ho annullato", and the next close checks it).
enum class AnnulloAllaChiusura { fatto, perso, rifiutato };

// The commands of one make the day close's void and its Z are seen by.
struct ComandiAnnullo {
    // The command that voids (the step that prints the void).
    std::function<bool(const QString&)> annulla;
    QString z;
    // Puts the fault on the void: its reply lost, or its refusal.
    std::function<void(AnnulloAllaChiusura)> guasta;
};

// Share 1/2 closes on the printer, its reply lost and a wrong "No"; share 1/2
// is made again paid otherwise, so the receipt standing is no print of it.
// It is kept when share 2/2 is made and printed (`tenuta`), else still to
// print. The day close voids that receipt before its Z, never leaving it
// under a Z no record holds it in; the document gives way (kept) or loses
// its mark (still to print), and share 1/2 then prints once, nothing voided.
template <typename F>
void laChiusuraAnnullaLoScontrinoNonSuo(F& f, const char* chiusura, bool tenuta,
                                        AnnulloAllaChiusura annullo, const ComandiAnnullo& cmd,
                                        const std::function<void(int, int)>& annullaAiTasti) {
    // The receipts standing on paper, a void at the keys counted.
    const auto stanno = [&] {
        std::size_t n = 0;
        for (const auto& c : f.rt.chiusi())
            n += !c.annullato && !f.rt.annullato(c.numeroZ, c.numero);
        return n;
    };
    QuotaPersa<F> q{f, std::nullopt};
    const auto prima = stanno();
    q.primaQuota(chiusura);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const int numeroA = f.validi().back().numero;
    const int zA = f.validi().back().numeroZ;
    const qint64 a2 = q.quota(QStringLiteral("1/2"), 2);
    if (tenuta) {
        const qint64 b = q.quota(QStringLiteral("2/2"), 2);
        ASSERT_EQ(f.doc(a2).rtErrore, kScontrinoSostituito);
        ASSERT_EQ(f.emetti(b).esito, EsitoRt::ok);
        ASSERT_TRUE(f.rt.attendiFine());
    }
    ASSERT_EQ(stanno(), prima + (tenuta ? 2u : 1u));
    // The confirmation counts it among the receipts the close voids once a
    // counter proved it (share 2/2's attempt); before that, among those it
    // checks on the printer.
    const SospesiRt sospesi = await(f.stampa.sospesi());
    EXPECT_EQ(sospesi.daAnnullare, tenuta ? 1 : 0);
    EXPECT_EQ(sospesi.documenti, tenuta ? 0 : 1);
    // Named by share, bill and amount.
    EXPECT_EQ(sospesi.nomiDocumenti,
              tenuta ? QStringList{}
                     : QStringList{"lo scontrino della quota 1/2 di un conto al banco (10,00 €)"});

    const auto z = f.rt.z();
    const qsizetype inviati = f.rt.comandi().size();
    if (annullo != AnnulloAllaChiusura::fatto) cmd.guasta(annullo);
    RisultatoRt r = await(f.stampa.chiusuraZ());
    ASSERT_TRUE(f.rt.attendiFine());
    f.rt.togliGuasti();
    if (annullo != AnnulloAllaChiusura::fatto) {
        // The close stops before its Z and says which receipt.
        EXPECT_EQ(f.rt.z(), z);
        EXPECT_TRUE(r.messaggio.contains(QStringLiteral("chiusura non è stata eseguita")))
            << r.messaggio.toStdString();
        if (annullo == AnnulloAllaChiusura::perso) {
            ASSERT_EQ(r.esito, EsitoRt::incerto) << r.messaggio.toStdString();
            EXPECT_EQ(r.dubbio, DubbioRt::annulloDelRecupero);
        } else {
            ASSERT_EQ(r.esito, EsitoRt::errore) << r.messaggio.toStdString();
            ASSERT_EQ(r.dubbio, DubbioRt::annulloAMano);
            EXPECT_EQ(r.numeroIncompleto, numeroA);
            // A whole receipt, named by its closure and number.
            EXPECT_TRUE(r.messaggio.contains(QString::number(zA)) &&
                        r.messaggio.contains(QString::number(numeroA)))
                << r.messaggio.toStdString();
            EXPECT_FALSE(r.messaggio.contains(QStringLiteral("incompleto")))
                << r.messaggio.toStdString();
            annullaAiTasti(zA, numeroA);
            await(StampaFiscale::registraAnnulloAMano(f.conto, std::nullopt, r));
        }
        r = await(f.stampa.chiusuraZ());
        ASSERT_TRUE(f.rt.attendiFine());
    }
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    EXPECT_EQ(f.rt.z(), z + 1);
    EXPECT_TRUE(f.rt.annullato(zA, numeroA));
    if (annullo != AnnulloAllaChiusura::rifiutato) {
        // Voided on the printer before the Z went out.
        const QStringList comandi = f.rt.comandi().mid(inviati);
        const auto vuoto = std::find_if(comandi.begin(), comandi.end(), cmd.annulla);
        const auto fine = std::find(comandi.begin(), comandi.end(), cmd.z);
        EXPECT_NE(vuoto, comandi.end());
        EXPECT_LT(vuoto - comandi.begin(), fine - comandi.begin());
    }
    if (tenuta) {
        EXPECT_FALSE(f.esiste(a2));
    } else {
        ASSERT_TRUE(f.esiste(a2));
        EXPECT_NE(f.doc(a2).statoFiscale, kStampato);
        EXPECT_FALSE(f.doc(a2).rtDataOra.has_value());
    }

    // Nothing of it stands: share 1/2 prints once, nothing more voided.
    const qint64 ultima = tenuta ? q.quota(QStringLiteral("1/2"), 2) : a2;
    const RisultatoRt fine = f.emetti(ultima);
    ASSERT_TRUE(f.rt.attendiFine());
    ASSERT_EQ(fine.esito, EsitoRt::ok) << fine.messaggio.toStdString();
    EXPECT_EQ(f.doc(ultima).statoFiscale, kStampato);
    ASSERT_EQ(stanno(), prima + (tenuta ? 2u : 1u));
    EXPECT_EQ(f.validi().back().totaleCent, 1000);
    EXPECT_EQ(await(f.conto.residuo(q.comanda)).totaleCent(), tenuta ? 0 : 1000);
}

template <typename F>
void ogniAnnulloAllaChiusura(F& f, const char* chiusura, const ComandiAnnullo& cmd,
                             const std::function<void(int, int)>& annullaAiTasti) {
    using A = AnnulloAllaChiusura;
    for (const bool tenuta : {true, false})
        for (const A annullo : {A::fatto, A::perso, A::rifiutato}) {
            SCOPED_TRACE(::testing::Message()
                         << (tenuta ? "kept" : "still to print") << ", void " << int(annullo));
            laChiusuraAnnullaLoScontrinoNonSuo(f, chiusura, tenuta, annullo, cmd, annullaAiTasti);
            if (::testing::Test::HasFatalFailure()) return;
        }
}

// As above, kept, but a close at the printer's keys came after its closing,
// so no counter proves it: the day close asks, saying it voids the receipt
// if it came out (its bill now differs), and on "Sì" voids it before its Z.
template <typename F>
void laChiusuraChiedeDelloScontrinoNonSuo(F& f, const char* chiusura) {
    QuotaPersa<F> q{f, std::nullopt};
    q.primaQuota(chiusura);
    ASSERT_FALSE(::testing::Test::HasFailure());
    const int numeroA = f.validi().back().numero;
    const int zA = f.validi().back().numeroZ;
    const qint64 a2 = q.quota(QStringLiteral("1/2"), 2);
    q.quota(QStringLiteral("2/2"), 2);
    ASSERT_EQ(f.doc(a2).rtErrore, kScontrinoSostituito);
    ASSERT_TRUE(f.rt.chiusuraAMano());
    const auto z = f.rt.z();

    const RisultatoRt r = await(f.stampa.chiusuraZ());
    ASSERT_TRUE(f.rt.attendiFine());
    ASSERT_EQ(r.esito, EsitoRt::incerto) << r.messaggio.toStdString();
    EXPECT_EQ(r.dubbio, DubbioRt::fatturaSostituita);
    EXPECT_TRUE(r.scontrinoSostituito);
    EXPECT_TRUE(r.messaggio.endsWith(
        QStringLiteral("Il conto ora è diverso: se è uscito lo annullo, se non è uscito lo "
                       "scarto; poi faccio la chiusura.")))
        << r.messaggio.toStdString();
    EXPECT_EQ(f.rt.z(), z);

    await(StampaFiscale::registraIncompleto(f.conto, std::nullopt, r, true, {}));
    const RisultatoRt fatta = await(f.stampa.chiusuraZ());
    ASSERT_TRUE(f.rt.attendiFine());
    ASSERT_EQ(fatta.esito, EsitoRt::ok) << fatta.messaggio.toStdString();
    EXPECT_EQ(f.rt.z(), z + 1);
    EXPECT_TRUE(f.rt.annullato(zA, numeroA));
    EXPECT_FALSE(f.esiste(a2));
}

// That receipt, printed in its closure and voided by the day close in the
// next one, is held by no row: the journal alone tells it. Both records
// name it, the one of its own closure and the one its void lies in.
template <typename F>
void loScontrinoNonSuoStaInEntrambiIRecord(F& f, const char* chiusura) {
    laChiusuraChiedeDelloScontrinoNonSuo(f, chiusura);
    if (::testing::Test::HasFatalFailure()) return;
    std::optional<DocumentoChiuso> annullato;
    for (const DocumentoChiuso& d : f.rt.chiusi())
        if (d.annullato) annullato = d;
    ASSERT_TRUE(annullato);
    const int fatta = f.rt.z();
    ASSERT_EQ(fatta, annullato->numeroZ + 1);
    AnalisiRepo analisi{f.db, f.clock};
    await(analisi.registraChiusura(fatta, std::nullopt));

    const QString nome =
        kScontrinoSenzaDocumento.arg(QStringLiteral("%1-%2")
                                         .arg(annullato->numeroZ, 4, 10, QLatin1Char('0'))
                                         .arg(annullato->numero, 4, 10, QLatin1Char('0')));
    const auto righe = [&](int z) {
        const QList<Chiusura> record = f.sql([&](Conn& c) {
            const Chiusure& ch = f.db.chiusure();
            return ch.select().where(ch.rtNumeroZ.equals(qint64(z))).get(c);
        });
        EXPECT_EQ(record.size(), 1) << "Z " << z;
        return record.isEmpty() ? QStringList()
                                : record.first().rtRisposta.value_or(QString()).split('\n');
    };
    EXPECT_TRUE(righe(annullato->numeroZ).contains(kAnnullatoDopo.arg(nome).arg(fatta)))
        << righe(annullato->numeroZ).join(" | ").toStdString();
    EXPECT_TRUE(righe(fatta).contains(kAnnulloDi.arg(nome).arg(annullato->numeroZ)))
        << righe(fatta).join(" | ").toStdString();
}

// A receipt of 17.00 at a table closes on the printer, its reply lost, and
// nobody answers "did it come out?"; then a close at the printer's keys: no
// counter proves it any more. The day close makes no Z over it: it asks, as
// the receipt's own attempt would, naming the bill and the amount. "Sì"
// records it printed in the closure it came out in, the cashier's "No"
// leaves it to issue, and either way the close then goes on, asking nothing
// more.
template <typename F>
void laChiusuraChiedeDelDocumentoSenzaRisposta(F& f, const char* chiusura) {
    for (const bool si : {true, false}) {
        SCOPED_TRACE(si ? "Sì" : "No");
        const qint64 id = f.scontrinoTipo(si ? 1 : 2);
        f.rt.iniettaSu(chiusura, {F::Guasto::chiudi});
        ASSERT_EQ(f.emetti(id).esito, EsitoRt::incerto);
        ASSERT_TRUE(f.rt.attendiFine());
        f.rt.togliGuasti();
        const int zSuo = f.validi().back().numeroZ;
        ASSERT_TRUE(f.rt.chiusuraAMano());
        const auto z = f.rt.z();

        const RisultatoRt r = await(f.stampa.chiusuraZ());
        ASSERT_TRUE(f.rt.attendiFine());
        ASSERT_EQ(r.esito, EsitoRt::incerto) << r.messaggio.toStdString();
        EXPECT_EQ(f.rt.z(), z);
        EXPECT_EQ(r.dubbio, DubbioRt::scontrino);
        EXPECT_EQ(r.documentoIncerto, id);
        EXPECT_FALSE(r.chiaveIncompleto.isEmpty());
        EXPECT_TRUE(r.messaggio.startsWith(QStringLiteral(
            "Un tentativo precedente del conto del tavolo %1 ha mandato alla stampante fiscale "
            "lo scontrino da 17,00 €, e i contatori della stampante non possono più dire se è "
            "uscito")
                                               .arg(si ? 1 : 2)))
            << r.messaggio.toStdString();
        EXPECT_NE(f.doc(id).statoFiscale, kStampato);

        if (si)
            await(f.stampa.uscito(id));
        else
            await(StampaFiscale::registraIncompleto(f.conto, id, r, false, kStampaNonAvvenuta));
        const RisultatoRt fatta = await(f.stampa.chiusuraZ());
        ASSERT_TRUE(f.rt.attendiFine());
        ASSERT_EQ(fatta.esito, EsitoRt::ok) << fatta.messaggio.toStdString();
        EXPECT_EQ(f.rt.z(), z + 1);
        const Documento d = f.doc(id);
        if (si) {
            EXPECT_EQ(d.statoFiscale, kStampato);
            EXPECT_EQ(d.rtNumeroZ, zSuo);
        } else {
            EXPECT_NE(d.statoFiscale, kStampato);
            EXPECT_EQ(d.rtErrore, kStampaNonAvvenuta);
        }
    }
}

// Share 1/2's first closing never carried out (the link cut before it), then
// its retry's closing carried out and its reply lost, a wrong "No". Share 2/2
// made next keeps share 1/2, and the first closing, proven not carried out,
// never lets it go while the retry's still stands: share 1/2 is recorded as
// printed, never voided.
template <typename F>
void laSecondaChiusuraTieneLaQuota(F& f, const char* chiusura) {
    QuotaPersa<F> q{f};
    f.riga(q.comanda, QStringLiteral("Menù pranzo"), 1000, 2);
    const qint64 a = q.quota(QStringLiteral("1/2"), 1);
    f.rt.iniettaSu(chiusura, {F::Guasto::chiudiInerte});
    EXPECT_NE(f.emetti(a).esito, EsitoRt::ok);
    ASSERT_TRUE(f.rt.attendiFine());
    f.rt.togliGuasti();
    ASSERT_EQ(f.validi().size(), 0u);
    f.rt.iniettaSu(chiusura, {F::Guasto::chiudi});
    ASSERT_EQ(f.emetti(a).esito, EsitoRt::incerto);
    ASSERT_TRUE(f.rt.attendiFine());
    f.rt.togliGuasti();
    await(f.conto.segnaErrore(a, kStampaNonAvvenuta));
    ASSERT_EQ(f.validi().size(), 1u);

    const qint64 b = q.quota(QStringLiteral("2/2"), 2);
    EXPECT_EQ(f.doc(a).rtErrore, kScontrinoSostituito);
    RisultatoRt r = f.emetti(b);
    ASSERT_TRUE(f.rt.attendiFine());
    ASSERT_TRUE(f.esiste(a));
    EXPECT_EQ(f.doc(a).statoFiscale, kStampato);
    if (r.esito != EsitoRt::ok) {
        EXPECT_TRUE(r.daRifare) << r.messaggio.toStdString();
        r = f.emetti(q.quota(QStringLiteral("2/2"), 2));
        ASSERT_TRUE(f.rt.attendiFine());
    }
    EXPECT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    for (const auto& c : f.rt.chiusi()) EXPECT_FALSE(c.annullato);
    EXPECT_EQ(f.validi().size(), 2u);
    EXPECT_EQ(await(f.conto.residuo(q.comanda)).totaleCent(), 0);
}

// Rossi's invoice of 15.00 at the counter: its closing cut (carried out when
// `uscita`, not otherwise; `chiusura`: the make's closing command), the bill
// made again for Bianchi, then a close at the printer's keys: no counter
// proves the kept invoice any more. The program's day close, met by no
// attempt of its order since, asks about it before its Z, which does not go
// out; the truthful answer settles it and the close goes on: "Sì" records it
// printed, to enter this closure (the bill made again dropped), "No" lets it
// go, the bill made again left to issue. Nothing prints again either way.
template <typename F>
void laChiusuraChiedeDellaTenuta(F& f, const char* chiusura) {
    for (const bool uscita : {true, false}) {
        SCOPED_TRACE(uscita ? "Sì" : "No");
        const qint64 id = f.fatturaTipo();
        f.rt.iniettaSu(chiusura, {uscita ? F::Guasto::chiudi : F::Guasto::chiudiInerte});
        ASSERT_EQ(f.emetti(id).esito, EsitoRt::incerto);
        ASSERT_TRUE(f.rt.attendiFine());
        f.rt.togliGuasti();
        await(f.conto.segnaErrore(id, kStampaNonAvvenuta));
        const Documento prima = f.doc(id);
        const qint64 rifatta = f.documento({.comandaId = *prima.comandaId,
                                            .clienteId = prima.clienteId,
                                            .clienteJson = kBianchi,
                                            .pagamenti = {{f.modalita(1), 1500, 0}},
                                            .tipo = kFattura});
        ASSERT_EQ(f.doc(id).rtErrore, kFatturaSostituita);
        // The invoice left open cleared at the keys, as the printer asks
        // before its close.
        if (!uscita) f.sgombraAiTasti();
        ASSERT_TRUE(f.rt.chiusuraAMano());
        const auto chiusi = f.validi().size();
        const qint64 z = f.rt.z();

        const RisultatoRt r = await(f.stampa.chiusuraZ());
        ASSERT_TRUE(f.rt.attendiFine());
        ASSERT_EQ(r.esito, EsitoRt::incerto) << r.messaggio.toStdString();
        EXPECT_EQ(r.dubbio, DubbioRt::fatturaSostituita);
        EXPECT_FALSE(r.scontrinoSostituito);
        EXPECT_FALSE(r.chiaveIncompleto.isEmpty());
        EXPECT_EQ(r.messaggio,
                  "Un tentativo precedente di un conto al banco ha mandato alla stampante fiscale "
                  "la fattura intestata a Rossi Srl da 15,00 €, e i contatori della stampante non "
                  "possono più dire se è uscita: guardala sul giornale della stampante. Se è "
                  "uscita la registro ed entra in questa chiusura, se non è uscita la scarto; poi "
                  "faccio la chiusura.");
        EXPECT_EQ(f.rt.z(), z);
        EXPECT_EQ(f.doc(id).rtErrore, kFatturaSostituita);

        await(StampaFiscale::registraIncompleto(f.conto, std::nullopt, r, uscita, {}));
        const RisultatoRt fatta = await(f.stampa.chiusuraZ());
        ASSERT_TRUE(f.rt.attendiFine());
        ASSERT_EQ(fatta.esito, EsitoRt::ok) << fatta.messaggio.toStdString();
        EXPECT_EQ(f.rt.z(), z + 1);
        EXPECT_EQ(f.validi().size(), chiusi);
        if (uscita) {
            const Documento stampata = f.doc(id);
            EXPECT_EQ(stampata.statoFiscale, kStampato);
            EXPECT_EQ(stampata.clienteJson, prima.clienteJson);
            EXPECT_FALSE(f.esiste(rifatta));
            EXPECT_TRUE(fatta.registrate.contains(
                QStringLiteral("di Rossi Srl di un conto al banco (15,00 €) è uscita")))
                << fatta.registrate.toStdString();
            EXPECT_EQ(await(f.conto.residuo(*prima.comandaId)).totaleCent(), 0);
        } else {
            EXPECT_FALSE(f.esiste(id));
            EXPECT_EQ(f.doc(rifatta).statoFiscale, kDaStampare);
            // Given way: its bill still owes it, and the cashier hears so.
            EXPECT_EQ(fatta.registrate,
                      "La fattura di Rossi Srl di un conto al banco (15,00 €) non è uscita: il "
                      "conto al banco va ancora emesso (15,00 €).");
            await(f.conto.scartaNonStampati(*prima.comandaId));
        }
    }
}

struct Sostituita : StampaFiscaleFixture {
    using Guasto = G;
    CustomDouble rt;
    Sostituita() {
        puntaA(rt.porta(), "CUSTOM");
        rt.simulaStato();
        rt.impostaZ(41);
        rt.impostaDocumento(6);
        rt.impostaFattura(9);
    }

    // The cashier aborts the invoice left open at the printer's keys: the
    // program journals nothing of it.
    void sgombraAiTasti() { CustomRtClient{}.run(kLoopback, rt.porta(), {"71020"}); }

    std::vector<CustomDouble::Chiuso> validi() const {
        std::vector<CustomDouble::Chiuso> v;
        for (const auto& c : rt.chiusi())
            if (!c.annullato) v.push_back(c);
        return v;
    }

    bool esiste(qint64 id) {
        return sql([&](Conn& c) {
            const Documenti& d = db.documenti();
            return d.select().where(d.id.equals(id)).getOptional(c).has_value();
        });
    }

    // The attempt of `id` asks about Rossi's kept invoice of 15.00 and
    // prints nothing; the cashier answers; the next attempt's outcome.
    RisultatoRt chiestaLaTenuta(qint64 id, bool uscita) {
        const std::size_t chiusiPrima = rt.chiusi().size();
        const RisultatoRt r = emetti(id);
        EXPECT_TRUE(rt.attendiFine());
        EXPECT_EQ(r.esito, EsitoRt::incerto) << r.messaggio.toStdString();
        EXPECT_EQ(r.dubbio, DubbioRt::fatturaSostituita);
        EXPECT_TRUE(r.messaggio.contains(QStringLiteral("intestata a Rossi Srl da 15,00 €")))
            << r.messaggio.toStdString();
        EXPECT_EQ(rt.chiusi().size(), chiusiPrima);
        await(StampaFiscale::registraIncompleto(conto, id, r, uscita, {}));
        const RisultatoRt dopo = emetti(id);
        EXPECT_TRUE(rt.attendiFine());
        return dopo;
    }

    // The invoice (n. 10, Rossi Srl, 15.00 cash) closes and its reply is
    // lost (`fatta`), or the closing is never carried out; the cashier
    // closes the question and the bill stays to issue.
    qint64 fatturaPersa(bool fatta) {
        const qint64 id = fatturaTipo();
        rt.iniettaSu("71043R", {fatta ? G::chiudi : G::chiudiInerte});
        EXPECT_EQ(emetti(id).esito, EsitoRt::incerto);
        EXPECT_TRUE(rt.attendiFine());
        rt.togliGuasti();
        EXPECT_EQ(rt.fattura(), fatta ? 10 : 9);
        await(conto.segnaErrore(id, kStampaNonAvvenuta));
        return id;
    }
};

TEST_F(Sostituita, aStandingInvoiceOfTheBillMadeAgainIsRecordedAsItWasAndTheRestIsIssued) {
    // The bill made again with a line added, with another customer, or
    // both: the invoice on the printer is Rossi's of 15.00, whatever the
    // new document says.
    struct Caso {
        const char* nome;
        bool riga;
        bool cliente;
    };
    for (const Caso caso :
         {Caso{"line", true, false}, Caso{"customer", false, true}, Caso{"both", true, true}}) {
        SCOPED_TRACE(caso.nome);
        rt.impostaFattura(9);
        const qint64 id = fatturaPersa(true);
        const Documento prima = doc(id);
        const qint64 comanda = *prima.comandaId;
        if (caso.riga) riga(comanda, QStringLiteral("Caffè"), 150);
        const qint64 nuovo = documento({.comandaId = comanda,
                                        .clienteId = prima.clienteId,
                                        .clienteJson = caso.cliente ? kBianchi : prima.clienteJson,
                                        .pagamenti = {{modalita(1), caso.riga ? 1650 : 1500, 0}},
                                        .tipo = kFattura});
        // Kept, with what it sold, until the printer tells.
        ASSERT_TRUE(esiste(id));
        EXPECT_EQ(doc(id).rtErrore, kFatturaSostituita);

        const qsizetype inizio = rt.comandi().size();
        const std::size_t chiusiPrima = rt.chiusi().size();
        const RisultatoRt r = emetti(nuovo);
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_EQ(r.esito, EsitoRt::errore);
        EXPECT_TRUE(r.daRifare);
        EXPECT_EQ(r.messaggio,
                  QStringLiteral(
                      "Sulla stampante fiscale è già uscita la fattura intestata a Rossi Srl (il "
                      "numero è sul giornale della stampante fiscale), da un tentativo precedente "
                      "di questo conto: l'ho registrata come è stata stampata. ") +
                      QString::fromUtf8(caso.riga ? "Questo documento non è stato emesso: rifai il "
                                              "conto per quello che resta da pagare."
                                            : "Questo documento non è stato emesso: il conto è "
                                              "già tutto pagato."));
        EXPECT_TRUE(rt.comandi().mid(inizio).filter(QRegularExpression("^(3101|7102)")).isEmpty());
        EXPECT_EQ(rt.chiusi().size(), chiusiPrima);

        // The database holds the printer's invoice: Rossi's, 15.00 cash.
        const DocumentoVista fattura = await(conto.caricaDocumento(id));
        EXPECT_EQ(fattura.documento.statoFiscale, kStampato);
        EXPECT_EQ(fattura.documento.clienteJson, prima.clienteJson);
        EXPECT_EQ(fattura.documento.totaleCent, validi().back().totaleCent);
        ASSERT_EQ(fattura.righe.size(), 1);
        EXPECT_EQ(fattura.righe[0].descrizione, "Menù pranzo");
        ASSERT_EQ(fattura.pagamenti.size(), 1);
        EXPECT_EQ(fattura.pagamenti[0].first.importoCent, 1500);
        EXPECT_FALSE(esiste(nuovo));

        // What is left is issued once; nothing is left when only the
        // customer changed.
        const Residuo resto = await(conto.residuo(comanda));
        EXPECT_EQ(resto.totaleCent(), caso.riga ? 150 : 0);
        if (caso.riga) {
            const qint64 ultimo = documento({.comandaId = comanda,
                                             .clienteId = prima.clienteId,
                                             .clienteJson = kBianchi,
                                             .pagamenti = {{modalita(1), 150, 0}},
                                             .tipo = kFattura});
            const RisultatoRt fine = emetti(ultimo);
            ASSERT_EQ(fine.esito, EsitoRt::ok) << fine.messaggio.toStdString();
            ASSERT_TRUE(rt.attendiFine());
            EXPECT_EQ(validi().back().totaleCent, 150);
            EXPECT_EQ(doc(ultimo).statoFiscale, kStampato);
        }
        EXPECT_EQ(
            sql([&](Conn& c) {
                return db.comande().select().where(db.comande().id.equals(comanda)).getSingle(c);
            }).stato,
            kChiusa);
        // One invoice per document, as the database holds them.
        EXPECT_EQ(validi().size(), chiusiPrima + (caso.riga ? 1 : 0));
    }
}

TEST_F(Sostituita, theSameShareMadeAgainIsPaidOnceByTheInvoiceThatStands) {
    // Share 1/2 of 30.00 invoiced to Rossi, cash; its closing carried out
    // and the reply lost. The same share made again paid by card still fits
    // what is left of the order, but that share is paid: the kept invoice is
    // recorded and the new one dropped; share 2/2 then prints the rest.
    const qint64 comanda = ordine(std::nullopt);
    riga(comanda, QStringLiteral("Menù pranzo"), 1500, 2);
    const qint64 cliente = sql([&](Conn& c) {
        return db.clienti().insert(
            c, ClientiCompanion::insert(QStringLiteral("cli-quota"), QStringLiteral("Rossi Srl"),
                                        {.partitaIva = QStringLiteral("01234567890")}));
    });
    const auto quota = [&](const QString& k, qint64 modo) {
        return documento(
            {.comandaId = comanda,
             .clienteId = cliente,
             .clienteJson = QStringLiteral(
                 "{\"ragione_sociale\":\"Rossi Srl\",\"partita_iva\":\"01234567890\"}"),
             .quota = k,
             .pagamenti = {{modalita(modo), 1500, 0}},
             .importoQuota = 1500,
             .tipo = kFattura});
    };
    const qint64 id = quota(QStringLiteral("1/2"), 1);
    rt.iniettaSu("71043R", {G::chiudi});
    ASSERT_EQ(emetti(id).esito, EsitoRt::incerto);
    ASSERT_TRUE(rt.attendiFine());
    rt.togliGuasti();
    await(conto.segnaErrore(id, kStampaNonAvvenuta));
    ASSERT_EQ(validi().size(), 1u);

    const qint64 nuovo = quota(QStringLiteral("1/2"), 2);
    ASSERT_EQ(doc(id).rtErrore, kFatturaSostituita);
    const RisultatoRt r = emetti(nuovo);
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_EQ(r.esito, EsitoRt::errore) << r.messaggio.toStdString();
    EXPECT_TRUE(r.daRifare);
    EXPECT_EQ(validi().size(), 1u);
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_FALSE(esiste(nuovo));
    EXPECT_EQ(await(conto.residuo(comanda)).totaleCent(), 1500);

    const qint64 seconda = quota(QStringLiteral("2/2"), 2);
    ASSERT_EQ(emetti(seconda).esito, EsitoRt::ok);
    ASSERT_TRUE(rt.attendiFine());
    ASSERT_EQ(validi().size(), 2u);
    EXPECT_EQ(validi().back().totaleCent, 1500);
    EXPECT_EQ(await(conto.residuo(comanda)).totaleCent(), 0);
}

TEST_F(Sostituita, anotherSharesReceiptTheCountersProveIsThatSharesPrintNeverVoided) {
    laQuotaProvataEDiQuellaQuota(*this, "3013");
}

TEST_F(Sostituita, aShareMadeAgainPaidOtherwiseIsNeverRecordedByAnotherShare) {
    laQuotaRifattaAltrimentiNonSiRegistra(*this, "3013");
}

TEST_F(Sostituita, theDayCloseVoidsAReceiptThatIsNoPrintOfItsDocumentBeforeItsZ) {
    ogniAnnulloAllaChiusura(
        *this, "3013",
        {[](const QString& c) { return c.startsWith("7101A") && c.size() > 19 && c.at(19) == '1'; },
         QStringLiteral("2002"),
         [&](AnnulloAllaChiusura a) {
             // The third step (the check, the preparation, the void).
             rt.iniettaSu("7101A",
                          a == AnnulloAllaChiusura::perso
                              ? CustomDouble::Iniezione{G::chiudi}
                              : CustomDouble::Iniezione{G::err, "ERR05"},
                          3);
         }},
        [&](int z, int n) { rt.annullaAMano(z, n); });
}

TEST_F(Sostituita, theDayCloseAsksAboutAReceiptNoCounterProvesAndVoidsItWhenItCameOut) {
    laChiusuraChiedeDelloScontrinoNonSuo(*this, "3013");
}

TEST_F(Sostituita, aReceiptOnlyTheJournalHoldsVoidedInTheNextClosureIsOnBothRecords) {
    loScontrinoNonSuoStaInEntrambiIRecord(*this, "3013");
}

TEST_F(Sostituita, theDayCloseAsksAboutADocumentNobodyAnsweredBeforeItsZ) {
    laChiusuraChiedeDelDocumentoSenzaRisposta(*this, "3013");
}

TEST_F(Sostituita, aKeptInvoiceIsNeverIssuedAgainFromTheArchive) {
    // Rossi's invoice: its closing cut before it was carried out, the
    // truthful "No"; made again with the address corrected, that attempt
    // cut too. The archive's "Riemetti" of the kept one sends nothing and
    // leaves it kept; the one made again prints once, the kept one given way.
    const qint64 id = fatturaPersa(false);
    const Documento prima = doc(id);
    const qint64 nuovo = documento({.comandaId = *prima.comandaId,
                                    .clienteId = prima.clienteId,
                                    .clienteJson = kBianchi,
                                    .pagamenti = {{modalita(1), 1500, 0}},
                                    .tipo = kFattura});
    ASSERT_EQ(doc(id).rtErrore, kFatturaSostituita);
    const qsizetype inizio = rt.comandi().size();
    const RisultatoRt r = emetti(id);
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_EQ(r.esito, EsitoRt::errore);
    EXPECT_TRUE(r.messaggio.startsWith(QStringLiteral("Questo documento è in verifica")))
        << r.messaggio.toStdString();
    EXPECT_TRUE(rt.comandi().mid(inizio).isEmpty());
    EXPECT_EQ(doc(id).rtErrore, kFatturaSostituita);

    const RisultatoRt dopo = emetti(nuovo);
    ASSERT_EQ(dopo.esito, EsitoRt::ok) << dopo.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_FALSE(esiste(id));
    ASSERT_EQ(validi().size(), 1u);
    EXPECT_EQ(validi()[0].totaleCent, 1500);
}

TEST_F(Sostituita, aKeptInvoiceNoCounterProvesIsAskedByWhicheverShareMeetsIt) {
    // Rossi's invoice closed, its reply lost; made again for Bianchi, then a
    // close at the printer's keys: nothing proves the kept invoice any more.
    // The bill paid in two receipts: the first share asks about the invoice
    // (it used to print, the invoice left "in verifica" for ever); "Sì"
    // records it and nothing more prints for the order, "No" lets it go and
    // the shares print.
    for (const bool uscita : {false, true}) {
        SCOPED_TRACE(uscita ? "Sì" : "No");
        rt.impostaFattura(9);
        const qint64 id = fatturaPersa(true);
        const Documento prima = doc(id);
        const qint64 comanda = *prima.comandaId;
        documento({.comandaId = comanda,
                   .clienteId = prima.clienteId,
                   .clienteJson = kBianchi,
                   .pagamenti = {{modalita(1), 1500, 0}},
                   .tipo = kFattura});
        ASSERT_TRUE(rt.chiusuraAMano());
        const std::size_t chiusiPrima = rt.chiusi().size();
        const auto quota = [&](const QString& k) {
            return documento({.comandaId = comanda,
                              .quota = k,
                              .pagamenti = {{modalita(1), 750, 0}},
                              .importoQuota = 750,
                              .tipo = kCommerciale});
        };
        const qint64 uno = quota(QStringLiteral("1/2"));
        ASSERT_EQ(doc(id).rtErrore, kFatturaSostituita);
        const RisultatoRt dopo = chiestaLaTenuta(uno, uscita);
        if (uscita) {
            EXPECT_EQ(dopo.esito, EsitoRt::errore) << dopo.messaggio.toStdString();
            EXPECT_EQ(doc(id).statoFiscale, kStampato);
            EXPECT_EQ(rt.chiusi().size(), chiusiPrima);
            EXPECT_EQ(await(conto.residuo(comanda)).totaleCent(), 0);
            continue;
        }
        ASSERT_EQ(dopo.esito, EsitoRt::ok) << dopo.messaggio.toStdString();
        EXPECT_FALSE(esiste(id));
        const qint64 due = quota(QStringLiteral("2/2"));
        ASSERT_EQ(emetti(due).esito, EsitoRt::ok);
        ASSERT_TRUE(rt.attendiFine());
        ASSERT_EQ(rt.chiusi().size(), chiusiPrima + 2);
        EXPECT_EQ(await(conto.residuo(comanda)).totaleCent(), 0);
    }
}

TEST_F(Sostituita, aKeptInvoiceNoCounterProvesIsAskedByTheDayCloseBeforeItsZ) {
    laChiusuraChiedeDellaTenuta(*this, "71043R");
}

TEST_F(Sostituita, anotherTablesReceiptRecordingTheKeptInvoiceDropsTheBillMadeAgain) {
    // Rossi's invoice closed and its reply lost; the bill made again waits in
    // the archive. Another table's receipt then proves the invoice printed:
    // the bill made again, computed without it, must not print a second one.
    const qint64 id = fatturaPersa(true);
    const Documento prima = doc(id);
    const qint64 rifatto = documento({.comandaId = *prima.comandaId,
                                      .clienteId = prima.clienteId,
                                      .clienteJson = prima.clienteJson,
                                      .pagamenti = {{modalita(2), 1500, 0}},
                                      .tipo = kFattura});
    ASSERT_EQ(doc(id).rtErrore, kFatturaSostituita);

    const qint64 altro = scontrinoTipo(2);
    const RisultatoRt r = emetti(altro);
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    // Named once to the cashier, with where it is found.
    EXPECT_EQ(r.registrate,
              "La fattura di Rossi Srl di un conto al banco (15,00 €) è uscita: l'ho registrata; "
              "il conto è chiuso.");
    EXPECT_EQ(doc(id).statoFiscale, kStampato);
    EXPECT_FALSE(esiste(rifatto));
    EXPECT_EQ(await(conto.residuo(*prima.comandaId)).totaleCent(), 0);

    // The archive's stale re-issue prints nothing.
    const qsizetype inizio = rt.comandi().size();
    EXPECT_EQ(emetti(rifatto).esito, EsitoRt::errore);
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_TRUE(rt.comandi().mid(inizio).isEmpty());
    EXPECT_EQ(validi().size(), 2u);
}

TEST_F(Sostituita, aKeptInvoiceNeverPrintedGivesWayToTheBillMadeAgain) {
    // Its closing never carried out: the invoice made again prints once,
    // with the line added, and the kept one is gone.
    const qint64 id = fatturaPersa(false);
    const Documento prima = doc(id);
    riga(*prima.comandaId, QStringLiteral("Caffè"), 150);
    const qint64 nuovo = documento({.comandaId = *prima.comandaId,
                                    .clienteId = prima.clienteId,
                                    .clienteJson = kBianchi,
                                    .pagamenti = {{modalita(1), 1650, 0}},
                                    .tipo = kFattura});
    const RisultatoRt r = emetti(nuovo);
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_FALSE(esiste(id));
    EXPECT_EQ(doc(nuovo).statoFiscale, kStampato);
    ASSERT_EQ(validi().size(), 1u);
    EXPECT_EQ(validi()[0].totaleCent, 1650);
}

TEST_F(Sostituita, theSameInvoiceMadeAgainIsTakenAsItStands) {
    const qint64 id = fatturaPersa(true);
    const Documento prima = doc(id);
    const qint64 nuovo = documento({.comandaId = *prima.comandaId,
                                    .clienteId = prima.clienteId,
                                    .clienteJson = prima.clienteJson,
                                    .pagamenti = {{modalita(1), 1500, 0}},
                                    .tipo = kFattura});
    const qsizetype inizio = rt.comandi().size();
    const RisultatoRt r = emetti(nuovo);
    ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
    ASSERT_TRUE(rt.attendiFine());
    EXPECT_TRUE(rt.comandi().mid(inizio).filter(QRegularExpression("^7102")).isEmpty());
    EXPECT_FALSE(esiste(id));
    EXPECT_EQ(doc(nuovo).statoFiscale, kStampato);
    EXPECT_EQ(validi().size(), 1u);
}

TEST_F(Sostituita, aKeptInvoiceNoCounterProvesIsAskedAboutAndTheAnswerSettlesIt) {
    // Rossi's invoice closed, its reply lost; a close at the printer's own
    // keys restarts the counts; the bill made again with a line added. Only
    // the paper tells: the question is about the kept invoice, not about
    // the document issued now. "Sì" records it as it was; "No" lets it go
    // and the bill prints whole.
    for (const bool uscita : {true, false}) {
        SCOPED_TRACE(uscita ? "Sì" : "No");
        rt.impostaFattura(9);
        const qint64 id = fatturaPersa(true);
        ASSERT_TRUE(rt.chiusuraAMano());
        const Documento prima = doc(id);
        const qint64 comanda = *prima.comandaId;
        riga(comanda, QStringLiteral("Caffè"), 150);
        const qint64 nuovo = documento({.comandaId = comanda,
                                        .clienteId = prima.clienteId,
                                        .clienteJson = kBianchi,
                                        .pagamenti = {{modalita(1), 1650, 0}},
                                        .tipo = kFattura});
        const std::size_t chiusiPrima = rt.chiusi().size();
        const RisultatoRt dopo = chiestaLaTenuta(nuovo, uscita);
        if (uscita) {
            EXPECT_EQ(dopo.esito, EsitoRt::errore) << dopo.messaggio.toStdString();
            EXPECT_TRUE(dopo.daRifare);
            EXPECT_EQ(doc(id).statoFiscale, kStampato);
            EXPECT_EQ(doc(id).clienteJson, prima.clienteJson);
            EXPECT_FALSE(esiste(nuovo));
            EXPECT_EQ(rt.chiusi().size(), chiusiPrima);
            EXPECT_EQ(await(conto.residuo(comanda)).totaleCent(), 150);
        } else {
            ASSERT_EQ(dopo.esito, EsitoRt::ok) << dopo.messaggio.toStdString();
            EXPECT_FALSE(esiste(id));
            EXPECT_EQ(doc(nuovo).statoFiscale, kStampato);
            ASSERT_EQ(rt.chiusi().size(), chiusiPrima + 1);
            EXPECT_EQ(rt.chiusi().back().totaleCent, 1650);
        }
        await(conto.scartaNonStampati(comanda));
    }
}

struct SostituitaEpson : StampaFiscaleFixture {
    using Guasto = EpsonDouble::Guasto;
    EpsonDouble rt;
    SostituitaEpson() {
        puntaA(rt.porta());
        rt.impostaZ(41);
        rt.impostaDocumento(6);
        rt.impostaFattura(9);
    }
    bool esiste(qint64 id) {
        return sql([&](Conn& c) {
            const Documenti& d = db.documenti();
            return d.select().where(d.id.equals(id)).getOptional(c).has_value();
        });
    }
    void sgombraAiTasti() { (void)EpsonRtClient{}.run(kLoopback, rt.porta(), {"108801"}); }

    std::vector<EpsonDouble::Chiuso> validi() const {
        std::vector<EpsonDouble::Chiuso> v;
        for (const auto& c : rt.chiusi())
            if (!c.annullato) v.push_back(c);
        return v;
    }
};

TEST_F(SostituitaEpson, aKeptInvoiceIsRecordedAsItWasOrGivesWayByTheCounters) {
    // Rossi's invoice of 15.00: its closing carried out (or not) and the
    // link cut on it; the cashier closes the question, a line is added and
    // the bill made again for Bianchi. Printed, it is recorded as it was and
    // only the rest is issued; not printed, the bill prints once whole.
    using G = EpsonDouble::Guasto;
    for (const bool fatta : {true, false}) {
        SCOPED_TRACE(fatta ? "printed" : "not printed");
        const std::size_t prima = validi().size();
        const qint64 id = fatturaTipo();
        rt.iniettaSu("108701", {fatta ? G::chiudi : G::chiudiInerte});
        ASSERT_EQ(emetti(id).esito, EsitoRt::incerto);
        ASSERT_TRUE(rt.attendiFine());
        rt.togliGuasti();
        ASSERT_EQ(validi().size(), prima + (fatta ? 1 : 0));
        await(conto.segnaErrore(id, kStampaNonAvvenuta));
        const Documento vecchia = doc(id);
        const qint64 comanda = *vecchia.comandaId;
        riga(comanda, QStringLiteral("Caffè"), 150);
        const qint64 nuovo = documento({.comandaId = comanda,
                                        .clienteId = vecchia.clienteId,
                                        .clienteJson = kBianchi,
                                        .pagamenti = {{modalita(1), 1650, 0}},
                                        .tipo = kFattura});
        ASSERT_TRUE(esiste(id));
        EXPECT_EQ(doc(id).rtErrore, kFatturaSostituita);

        const RisultatoRt r = emetti(nuovo);
        ASSERT_TRUE(rt.attendiFine());
        if (!fatta) {
            ASSERT_EQ(r.esito, EsitoRt::ok) << r.messaggio.toStdString();
            EXPECT_FALSE(esiste(id));
            ASSERT_EQ(validi().size(), prima + 1);
            EXPECT_EQ(validi().back().totaleCent, 1650);
            continue;
        }
        EXPECT_EQ(r.esito, EsitoRt::errore);
        EXPECT_TRUE(r.daRifare);
        EXPECT_TRUE(r.messaggio.contains(QStringLiteral("intestata a Rossi Srl")))
            << r.messaggio.toStdString();
        EXPECT_EQ(validi().size(), prima + 1);
        const Documento stampata = doc(id);
        EXPECT_EQ(stampata.statoFiscale, kStampato);
        EXPECT_EQ(stampata.clienteJson, vecchia.clienteJson);
        EXPECT_EQ(stampata.rtNumeroDoc, validi().back().fattura);
        EXPECT_FALSE(esiste(nuovo));

        const qint64 resto = documento({.comandaId = comanda,
                                        .clienteId = vecchia.clienteId,
                                        .clienteJson = kBianchi,
                                        .pagamenti = {{modalita(1), 150, 0}},
                                        .tipo = kFattura});
        ASSERT_EQ(emetti(resto).esito, EsitoRt::ok);
        ASSERT_TRUE(rt.attendiFine());
        EXPECT_EQ(validi().size(), prima + 2);
        EXPECT_EQ(validi().back().totaleCent, 150);
    }
}

TEST_F(SostituitaEpson, aKeptInvoiceNoCounterProvesIsAskedByTheDayCloseBeforeItsZ) {
    laChiusuraChiedeDellaTenuta(*this, "108701");
}

TEST_F(SostituitaEpson, anotherSharesReceiptTheCountersProveIsThatSharesPrintNeverVoided) {
    laQuotaProvataEDiQuellaQuota(*this, "108701");
}

TEST_F(SostituitaEpson, aShareMadeAgainPaidOtherwiseIsNeverRecordedByAnotherShare) {
    laQuotaRifattaAltrimentiNonSiRegistra(*this, "108701");
}

TEST_F(SostituitaEpson, theDayCloseVoidsAReceiptThatIsNoPrintOfItsDocumentBeforeItsZ) {
    ogniAnnulloAllaChiusura(*this, "108701",
                            {[](const QString& c) { return c.startsWith("10780110101VOID "); },
                             QStringLiteral("300101"),
                             [&](AnnulloAllaChiusura a) {
                                 using GE = EpsonDouble::Guasto;
                                 rt.iniettaSu(
                                     "10780110101VOID ",
                                     {a == AnnulloAllaChiusura::perso ? GE::chiudi : GE::err});
                             }},
                            [&](int z, int n) { rt.segnaAnnullato(z, n); });
}

TEST_F(SostituitaEpson, theDayCloseAsksAboutAReceiptNoCounterProvesAndVoidsItWhenItCameOut) {
    laChiusuraChiedeDelloScontrinoNonSuo(*this, "108701");
}

TEST_F(SostituitaEpson, aReceiptOnlyTheJournalHoldsVoidedInTheNextClosureIsOnBothRecords) {
    loScontrinoNonSuoStaInEntrambiIRecord(*this, "108701");
}

TEST_F(SostituitaEpson, theDayCloseAsksAboutADocumentNobodyAnsweredBeforeItsZ) {
    laChiusuraChiedeDelDocumentoSenzaRisposta(*this, "108701");
}

TEST_F(SostituitaEpson, aKeptShareWhoseRetryClosedIsNeverLetGoByItsFirstClosing) {
    laSecondaChiusuraTieneLaQuota(*this, "108701");
}

}  // namespace
}  // namespace tavolex::test
