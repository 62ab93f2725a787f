// The cashier-model sweep: a seeded cashier plays sales of both kinds on
// several tables against a printer double of either make, at the level of
// the services and repositories the bill and the archive call. Faults hit a
// random command of any attempt (sometimes the retry's recovery too); after
// each failure the cashier does at random what the program offers, and
// answers every question truthfully from the double's state; after
// "Chiudi" the bill may come again with its payment changed or a line added.
// Then the faults stop and every sale is settled; the printer must then hold
// exactly the database's printed documents, one per sale (paid as stored,
// where the double keeps payments), every promised void made, and no sale
// may need more than two fault-free attempts.
//
// Each round runs on a fresh database and double, seeded by its own number:
// TAVOLEX_CASSA_SEME replays a run (its first round takes that seed, the
// next ones the following numbers), TAVOLEX_CASSA_GIRI sets the rounds.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "data/analisi_repo.h"
#include "doubles/custom_double.h"
#include "doubles/epson_double.h"
#include "esiti/emissione.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/stampa_fiscale_fixture.h"
#include "fiscale/tempi_guasti.h"
#include "util/euro.h"

namespace tavolex::test {
namespace {

// About a minute on two cores in a debug build.
constexpr int kGiriPredefiniti = 90;

// A fault of the sweep: its name for the trace, and whether it waits for a
// limit (a reply that never comes).
template <class Iniezione>
struct Guasto {
    const char* nome;
    Iniezione iniezione;
    bool silenzio = false;
};

struct Epson {
    using Doppio = EpsonDouble;
    using G = EpsonDouble::Guasto;
    static constexpr const char* nome = "Epson";
    static QString modello() { return QStringLiteral("EPSON"); }
    static void prepara(EpsonDouble&) {}
    static std::vector<Guasto<EpsonDouble::Iniezione>> guasti() {
        return {{"link cut before the command", {G::chiudiInerte}},
                {"link cut after the command", {G::chiudi}},
                {"reply lost", {G::silenzio}, true},
                {"refused", {G::err}},
                {"empty reply, carried out", {G::vuota}},
                {"empty reply, not carried out", {G::vuotaInerte}}};
    }
    // A void at the printer's keyboard.
    static void annullaAMano(EpsonDouble& rt, int z, int numero) { rt.segnaAnnullato(z, numero); }
    static constexpr int comandiTipici = 10;
    // The double keeps each document's payments.
    static constexpr bool pagamenti = true;
};

struct Custom {
    using Doppio = CustomDouble;
    using G = CustomDouble::Guasto;
    static constexpr const char* nome = "Custom";
    static QString modello() { return QStringLiteral("CUSTOM"); }
    // The printer tells the document it holds open, as a recovery reads it.
    static void prepara(CustomDouble& rt) { rt.simulaStato(); }
    static std::vector<Guasto<CustomDouble::Iniezione>> guasti() {
        return {{"link cut before the command", {G::chiudiInerte}},
                {"link cut after the command", {G::chiudi}},
                {"reply lost", {G::silenzio}, true},
                {"reply never came, not carried out", {G::silenzioInerte}, true},
                {"refused", {G::err, "ERR"}},
                {"empty reply", {G::err, ""}},
                {"lower-case error", {G::err, "err 05"}}};
    }
    static void annullaAMano(CustomDouble& rt, int z, int numero) { rt.annullaAMano(z, numero); }
    static constexpr int comandiTipici = 18;
    static constexpr bool pagamenti = false;
};

// One sale: an order of its own whose total is unique in the round. Its
// first line costs 700 cents plus the sale's number and every other line
// whole tens of euros, so a receipt closed with only some of its lines (an
// incomplete one) is told by its cents, and never equals any sale's total.
struct Vendita {
    int numero = 0;
    qint64 comanda = 0;
    bool fattura = false;
    qint64 totale = 0;
    std::optional<qint64> tavolo;
    int pagamento = 0;
    // The stored document the bill and the archive print.
    std::optional<qint64> documento;
    bool emessa = false;
    int tentativiSenzaGuasti = 0;
    QStringList messaggiSenzaGuasti;
};

template <class Marca>
struct Giro : StampaFiscaleFixture {
    using Chiuso = typename Marca::Doppio::Chiuso;

    typename Marca::Doppio rt;
    StampaFiscale veloce{conto, tempiSweep(std::chrono::milliseconds(300))};
    StampaFiscale paziente{conto, tempiSweep(std::chrono::seconds(60))};
    AnalisiRepo analisi{db, clock};
    std::mt19937 caso;
    QStringList traccia;
    QStringList difetti;
    std::vector<std::unique_ptr<Vendita>> vendite;
    bool guasti = true;
    int tentativiConGuasti = 0;
    int lunghezza = Marca::comandiTipici;
    // A void some message said the next attempt makes: the receipt's number.
    std::vector<std::pair<qint64, QString>> promessi;
    // Sales whose incomplete receipts a message said would be voided.
    std::set<int> senzaIncompleti;
    qint64 cliente = 0;

    explicit Giro(unsigned seme) : caso(seme) {
        puntaA(rt.porta(), Marca::modello());
        rt.impostaZ(41);
        Marca::prepara(rt);
        eseguiSql(db, "PRAGMA synchronous = OFF");
        eseguiSql(db, "PRAGMA journal_mode = MEMORY");
        cliente = sql([&](Conn& c) {
            return db.clienti().insert(
                c,
                ClientiCompanion::insert(QStringLiteral("cli-cassa"), QStringLiteral("Rossi Srl"),
                                         {.partitaIva = QStringLiteral("01234567890")}));
        });
    }
    void TestBody() override {}

    int a(int n) { return int(caso() % unsigned(n)); }
    bool moneta(int su = 2) { return a(su) == 0; }
    void nota(const QString& riga) { traccia << riga; }
    void difetto(const QString& testo) {
        difetti << testo;
        nota(QStringLiteral("  !! ") + testo);
    }

    static QString nome(const Vendita& v) {
        return QStringLiteral("sale %1 (%2 %3 €, %4)")
            .arg(v.numero)
            .arg(v.fattura ? QStringLiteral("invoice") : QStringLiteral("receipt"))
            .arg(euro(v.totale))
            .arg(v.tavolo ? QStringLiteral("table %1").arg(*v.tavolo) : QStringLiteral("counter"));
    }

    // ---- The double's state, as the cashier reads it on paper ----

    // Only receipts are voided; the Custom double marks every document of
    // the voided number, an invoice of that number too.
    bool inPiedi(const Chiuso& c) const { return c.fattura || !rt.annullato(c.numeroZ, c.numero); }
    static QString descrivi(const Chiuso& c) {
        return QStringLiteral("%1 n. %2 (closure %3, %4 €%5)")
            .arg(c.fattura ? QStringLiteral("invoice") : QStringLiteral("receipt"))
            .arg(c.fattura ? *c.fattura : c.numero)
            .arg(c.numeroZ)
            .arg(euro(c.totaleCent))
            .arg(c.annullato ? QStringLiteral(", voided") : QString());
    }
    // A document with the sale's first line: its whole one or an incomplete one.
    static bool diVendita(const Chiuso& c, const Vendita& v) {
        return c.totaleCent % 1000 == 700 + v.numero;
    }
    static bool incompletoDi(const Chiuso& c, const Vendita& v) {
        return c.totaleCent != v.totale && diVendita(c, v);
    }
    static bool interoDi(const Chiuso& c, const Vendita& v) {
        return c.totaleCent == v.totale && c.fattura.has_value() == v.fattura;
    }
    // The last receipt of that number (numbers never repeat on a double).
    // A receipt the database holds printed: by its number, or by its total
    // when it was stored without one.
    bool registrato(const Chiuso& c) {
        const QList<Documento> stampati = sql([&](Conn& conn) {
            const Documenti& d = db.documenti();
            return d.select().where(d.statoFiscale.equals(kStampato)).get(conn);
        });
        return std::any_of(stampati.begin(), stampati.end(), [&](const Documento& d) {
            return d.tipo == kCommerciale &&
                   (d.rtNumeroDoc ? *d.rtNumeroDoc == c.numero : d.totaleCent == c.totaleCent);
        });
    }
    std::optional<Chiuso> scontrino(qint64 numero) const {
        std::optional<Chiuso> trovato;
        for (const Chiuso& c : rt.chiusi())
            if (!c.fattura && c.numero == numero) trovato = c;
        return trovato;
    }

    // ---- Sales ----

    Vendita& nuovaVendita() {
        auto v = std::make_unique<Vendita>();
        v->numero = int(vendite.size()) + 1;
        v->fattura = moneta(3);
        // Tables 1 to 4 hold one open order each; later sales at the counter.
        if (v->numero <= 4 && !moneta(4)) v->tavolo = v->numero;
        v->comanda = ordine(v->tavolo);
        v->totale = 700 + v->numero;
        riga(v->comanda, QStringLiteral("Pizza %1").arg(v->numero), v->totale);
        const int altre = 1 + a(2);
        for (int i = 0; i < altre; ++i) {
            const qint64 prezzo = 1000 * (1 + a(3));
            riga(v->comanda, i == 0 ? QStringLiteral("Vino") : QStringLiteral("Dolce"), prezzo);
            v->totale += prezzo;
        }
        v->pagamento = a(3);
        vendite.push_back(std::move(v));
        return *vendite.back();
    }

    // The bill's payment: cash, card, or half by card and the rest cash with change.
    NuovoDocumento nuovo(const Vendita& v) {
        NuovoDocumento n{.comandaId = v.comanda, .tipo = v.fattura ? kFattura : kCommerciale};
        switch (v.pagamento) {
            case 0:
                n.pagamenti = {{modalita(1), v.totale, 0}};
                break;
            case 1:
                n.pagamenti = {{modalita(2), v.totale, 0}};
                break;
            default:
                n.pagamenti = {{modalita(2), v.totale / 2, 0},
                               {modalita(1), v.totale - v.totale / 2, 500}};
                break;
        }
        if (v.fattura) {
            n.clienteId = cliente;
            n.clienteJson = QStringLiteral(
                "{\"ragione_sociale\":\"Rossi Srl\",\"partita_iva\":\"01234567890\","
                "\"codice_fiscale\":null,\"indirizzo\":\"Via Roma 1\",\"cap\":\"20100\","
                "\"citta\":\"Milano\",\"provincia\":\"MI\",\"nazione\":\"IT\",\"codice_sdi\":"
                "\"ABC1234\",\"pec\":null}");
        }
        return n;
    }

    // ---- One attempt on the printer ----

    RisultatoRt tentativo(Vendita& v, bool riprova) {
        const qsizetype inizio = rt.comandi().size();
        StampaFiscale* servizio = &paziente;
        std::optional<int> colpito;
        QString guasto;
        if (guasti && !moneta(4)) {
            const auto tutti = Marca::guasti();
            const auto& g = tutti.at(std::size_t(a(int(tutti.size()))));
            // A retry's first commands are its recovery.
            const int n = 1 + (riprova && moneta() ? a(6) : a(lunghezza + 2));
            rt.inietta(int(inizio) + n, g.iniezione);
            if (g.silenzio) servizio = &veloce;
            colpito = n;
            guasto = QString::fromLatin1(g.nome);
        }
        const RisultatoRt r = await(servizio->emetti(*v.documento));
        const QString stato = doc(*v.documento).statoFiscale;
        if ((r.esito == EsitoRt::ok) != (stato == kStampato))
            difetto(QStringLiteral("outcome %1 with the document stored %2")
                        .arg(testo(r.esito), stato));
        if (!rt.attendiFine()) difetto(QStringLiteral("the double still serves a connection"));
        rt.togliGuasti();
        const QStringList inviati = rt.comandi().mid(inizio);
        if (!colpito) lunghezza = std::max(lunghezza, int(inviati.size()));
        if (guasti) {
            ++tentativiConGuasti;
        } else {
            ++v.tentativiSenzaGuasti;
            v.messaggiSenzaGuasti << r.messaggio;
        }
        QString riga = QStringLiteral("  attempt on doc %1, %2 commands")
                           .arg(*v.documento)
                           .arg(inviati.size());
        if (colpito)
            riga += QStringLiteral("; fault '%1' at command %2 (%3)")
                        .arg(guasto)
                        .arg(*colpito)
                        .arg(*colpito <= inviati.size() ? inviati.at(*colpito - 1).left(12)
                                                        : QStringLiteral("not reached"));
        nota(riga);
        static const char* dubbi[] = {"receipt", "invoice", "recovery's void",
                                      "incomplete receipt"};
        nota(QStringLiteral("    → %1%2: %3")
                 .arg(testo(r.esito))
                 .arg(r.esito == EsitoRt::incerto
                          ? QStringLiteral(" about the ") + dubbi[int(r.dubbio)] +
                                (r.numeroIncompleto
                                     ? QStringLiteral(" n. %1").arg(*r.numeroIncompleto)
                                     : QString())
                          : QString())
                 .arg(r.messaggio));
        return r;
    }

    // ---- The answers, mirrored from the bill's and the archive's dialogs ----

    // "Lo scontrino è uscito?" / "La fattura è uscita?": "Sì" records it
    // printed, "No" not printed (Emissione::_chiediDocumento).
    bool rispondiDocumento(Vendita& v) {
        bool uscito = false;
        for (const Chiuso& c : rt.chiusi())
            if (inPiedi(c) && interoDi(c, v)) uscito = true;
        nota(uscito ? QStringLiteral("    cashier: ") + esiti::kSiUscito
                    : QStringLiteral("    cashier: no, it did not come out"));
        if (uscito) {
            await(conto.segnaStampato(*v.documento));
        } else {
            await(conto.segnaErrore(*v.documento, kStampaNonAvvenuta));
        }
        return uscito;
    }

    // The question about an incomplete receipt: a retry's void of it, or the
    // number it took. Both answers record the document not printed
    // (Emissione::_chiediAnnullo); answers the text the failure then shows.
    QString rispondiIncompleto(Vendita& v, const RisultatoRt& r) {
        const std::optional<qint64> numero = r.numeroIncompleto;
        const std::optional<Chiuso> c = numero ? scontrino(*numero) : std::nullopt;
        if (r.dubbio == DubbioRt::scontrinoIncompleto) {
            const bool suo = c && diVendita(*c, v);
            nota(QStringLiteral("    cashier: ") +
                 (suo ? esiti::kSiIncompleto : esiti::kNoIncompleto) +
                 (c ? QStringLiteral(" (the printer's ") + descrivi(*c) + ')'
                    : QStringLiteral(" (no such receipt)")));
            const QString dopo = esiti::testoDopoIncompleto(numero, suo);
            await(StampaFiscale::registraIncompleto(conto, *v.documento, suo, dopo));
            if (suo) promessi.emplace_back(*numero, dopo);
            return dopo;
        }
        const bool annullato = c && !inPiedi(*c);
        nota(QStringLiteral("    cashier: the void %1").arg(annullato ? "came out" : "did not"));
        const QString dopo = esiti::testoDopoAnnulloDelRecupero(numero, annullato);
        await(conto.segnaErrore(*v.documento, dopo));
        if (!annullato) {
            if (numero) {
                promessi.emplace_back(*numero, dopo);
            } else {
                senzaIncompleti.insert(v.numero);
            }
        }
        return dopo;
    }

    // What a failure's message asks of the cashier at the printer, and what
    // it promises the next attempt does.
    void leggiMessaggio(Vendita& v, const QString& messaggio) {
        if (messaggio.contains(QStringLiteral("lo annullo")) ||
            messaggio.contains(QStringLiteral("verrà annullato")))
            senzaIncompleti.insert(v.numero);
        if (!messaggio.contains(QStringLiteral("Annullalo dalla stampante"))) return;
        static const QRegularExpression numeri(QStringLiteral("chiusura (\\d+), numero (\\d+)"));
        const QRegularExpressionMatch m = numeri.match(messaggio);
        std::vector<Chiuso> daAnnullare;
        if (m.hasMatch()) {
            const int z = m.captured(1).toInt();
            const int n = m.captured(2).toInt();
            std::optional<Chiuso> trovato;
            for (const Chiuso& c : rt.chiusi())
                if (!c.fattura && c.numeroZ == z && c.numero == n) trovato = c;
            if (!trovato) {
                difetto(QStringLiteral("a message asks to void receipt %1/%2, not on the printer")
                            .arg(z)
                            .arg(n));
                return;
            }
            if (inPiedi(*trovato) && registrato(*trovato)) {
                difetto(QStringLiteral("a message asks to void the printer's %1, a printed "
                                       "document")
                            .arg(descrivi(*trovato)));
                return;
            }
            if (inPiedi(*trovato)) daAnnullare.push_back(*trovato);
        } else {
            // No number: the cashier voids the last receipt on paper that no
            // printed document holds.
            const auto chiusi = rt.chiusi();
            for (auto it = chiusi.rbegin(); it != chiusi.rend(); ++it)
                if (!it->fattura && inPiedi(*it) && !registrato(*it)) {
                    daAnnullare.push_back(*it);
                    break;
                }
        }
        if (daAnnullare.empty()) nota(QStringLiteral("    cashier: nothing to void by hand"));
        for (const Chiuso& c : daAnnullare) {
            nota(QStringLiteral("    cashier voids by hand the ") + descrivi(c));
            Marca::annullaAMano(rt, c.numeroZ, c.numero);
        }
    }

    // ---- The cashier's actions ----

    // The bill's button (Emissione::emetti): stores the document, which
    // discards the order's unprinted ones, then prints it; "Riprova" and
    // "Non è uscito: riprova" print the same document again. True once the
    // document came out; false when the cashier closed the failure.
    bool dalConto(Vendita& v, bool altroPagamento, bool rigaAggiunta = false) {
        if (altroPagamento) v.pagamento = (v.pagamento + 1 + a(2)) % 3;
        // Whole tens of euros: the first line's cents still tell the sale.
        if (rigaAggiunta) {
            const qint64 prezzo = 1000 * (1 + a(3));
            riga(v.comanda, QStringLiteral("Caffè"), prezzo);
            v.totale += prezzo;
            nota(QStringLiteral("%1: a line added to the order").arg(nome(v)));
        }
        v.documento = await(conto.creaDocumento(nuovo(v)));
        nota(QStringLiteral("%1: the bill's button, payment %2 → doc %3")
                 .arg(nome(v))
                 .arg(v.pagamento)
                 .arg(*v.documento));
        bool riprova = false;
        for (;;) {
            if (guasti ? tentativiConGuasti >= 40 : v.tentativiSenzaGuasti >= 6) return false;
            const RisultatoRt r = tentativo(v, riprova);
            riprova = true;
            QString messaggio = r.messaggio;
            if (r.esito == EsitoRt::ok) return v.emessa = true;
            if (r.esito == EsitoRt::incerto) {
                if (!esiti::sulloScontrinoIncompleto(r)) {
                    if (rispondiDocumento(v)) return v.emessa = true;
                    continue;
                }
                messaggio = rispondiIncompleto(v, r);
            }
            if (esiti::oltreIlLimite(r)) {
                difetto(QStringLiteral("refused as too large"));
                return false;
            }
            leggiMessaggio(v, messaggio);
            if (moneta()) {
                nota(QStringLiteral("    cashier: Riprova"));
                continue;
            }
            nota(QStringLiteral("    cashier: Chiudi"));
            return false;
        }
    }

    // The archive's re-issue of the stored document (Emissione::riemetti):
    // one attempt; an uncertain outcome's "No" leaves it to issue again.
    bool dallArchivio(Vendita& v) {
        nota(QStringLiteral("%1: the archive's re-issue of doc %2").arg(nome(v)).arg(*v.documento));
        const RisultatoRt r = tentativo(v, true);
        if (r.esito == EsitoRt::ok) return v.emessa = true;
        if (r.esito == EsitoRt::incerto) {
            if (!esiti::sulloScontrinoIncompleto(r)) return v.emessa = rispondiDocumento(v);
            leggiMessaggio(v, rispondiIncompleto(v, r));
            return false;
        }
        leggiMessaggio(v, r.messaggio);
        return false;
    }

    // The day close (ChiusuraGiornaliera): the printer's totals, the Z
    // report, and its record when it was made (asked when uncertain).
    void chiusura() {
        const std::optional<TotaliRt> totali = await(paziente.totaliGiornalieri());
        const int z = rt.z();
        const RisultatoRt r = await(paziente.chiusuraZ());
        if (!rt.attendiFine()) difetto(QStringLiteral("the double still serves a connection"));
        nota(QStringLiteral("day close → %1: %2").arg(testo(r.esito), r.messaggio));
        const bool fatta = r.esito == EsitoRt::ok || (r.esito == EsitoRt::incerto && rt.z() != z);
        if (!fatta) return;
        (void)await(analisi.statoChiusura());
        (void)await(analisi.registraChiusura(
            r.esito == EsitoRt::ok ? r.numeroZ : std::nullopt,
            totali ? std::optional<qint64>(totali->totaleCent) : std::nullopt));
    }

    bool riemettibile(const Vendita& v) {
        if (!v.documento) return false;
        const Documento d = doc(*v.documento);
        return d.statoFiscale == kErrore || d.statoFiscale == kDaStampare;
    }

    // A pending sale, by one of the ways the program offers after "Chiudi".
    void dopoChiudi(Vendita& v, bool altreVendite) {
        if (moneta(6)) chiusura();
        switch (a(5)) {
            case 0:
                dalConto(v, false);
                return;
            case 1:
                dalConto(v, true);
                return;
            case 2:
                dalConto(v, moneta(), true);
                return;
            default:
                if (altreVendite) dalConto(nuovaVendita(), false);
                if (riemettibile(v)) {
                    dallArchivio(v);
                } else {
                    dalConto(v, false);
                }
                return;
        }
    }

    std::vector<Vendita*> sospese() {
        std::vector<Vendita*> out;
        for (const auto& v : vendite)
            if (!v->emessa) out.push_back(v.get());
        return out;
    }

    // ---- The round ----

    void gioca() {
        const int previste = 2 + a(3);
        const int limite = 3 + a(6);
        dalConto(nuovaVendita(), false);
        while (tentativiConGuasti < limite) {
            const auto aperte = sospese();
            if (aperte.empty()) {
                if (int(vendite.size()) >= previste) break;
                dalConto(nuovaVendita(), false);
                continue;
            }
            Vendita& v = *aperte.at(std::size_t(a(int(aperte.size()))));
            dopoChiudi(v, int(vendite.size()) < previste + 2);
        }

        nota(QStringLiteral("-- faults stop --"));
        guasti = false;
        auto aperte = sospese();
        std::shuffle(aperte.begin(), aperte.end(), caso);
        for (Vendita* v : aperte) {
            while (!v->emessa && v->tentativiSenzaGuasti < 6) {
                if (!v->documento || !riemettibile(*v) || moneta()) {
                    dalConto(*v, moneta(3));
                } else {
                    dallArchivio(*v);
                }
            }
            if (!v->emessa) {
                difetto(nome(*v) +
                        QStringLiteral(" not issued after %1 fault-free attempts: ")
                            .arg(v->tentativiSenzaGuasti) +
                        v->messaggiSenzaGuasti.join(QStringLiteral(" | ")));
            } else if (v->tentativiSenzaGuasti > 2) {
                difetto(
                    nome(*v) +
                    QStringLiteral(" took %1 fault-free attempts: ").arg(v->tentativiSenzaGuasti) +
                    v->messaggiSenzaGuasti.join(QStringLiteral(" | ")));
            }
        }
        verifica();
    }

    // The payment methods the printer's document carried out, in order, are
    // the stored document's.
    void pagatoCome(const Vendita& v, const Documento& d, const Chiuso& c) {
        const QStringList nomi = sql([&](Conn& conn) {
            QStringList n;
            for (const auto& row : conn.select(
                     QStringLiteral("SELECT m.descrizione AS nome FROM documento_pagamenti p JOIN "
                                    "modalita_pagamento m ON m.id = p.modalita_id WHERE "
                                    "p.documento_id = %1 ORDER BY p.id")
                         .arg(d.id)))
                n << EpsonReceiptBuilder::_descr(row.value(QStringLiteral("nome")).toString(), 20);
            return n;
        });
        bool uguali = nomi.size() == c.pagamenti.size();
        for (qsizetype i = 0; uguali && i < nomi.size(); ++i)
            uguali = c.pagamenti.at(i).startsWith(nomi.at(i));
        if (!uguali)
            difetto(nome(v) + QStringLiteral(" paid on the printer by %1, stored as %2")
                                  .arg(c.pagamenti.join(QStringLiteral(" + ")),
                                       nomi.join(QStringLiteral(" + "))));
    }

    // The printer's documents standing equal the database's printed ones,
    // one per sale, with kind, total and the numbers stored; promises kept.
    void verifica() {
        const std::vector<Chiuso> chiusi = rt.chiusi();
        const QList<Documento> stampati = sql([&](Conn& c) {
            const Documenti& d = db.documenti();
            return d.select().where(d.statoFiscale.equals(kStampato)).get(c);
        });
        std::vector<Chiuso> inPiediOra;
        for (const Chiuso& c : chiusi)
            if (inPiedi(c)) inPiediOra.push_back(c);

        for (const auto& v : vendite) {
            std::vector<Documento> suoi;
            for (const Documento& d : stampati)
                if (d.comandaId == v->comanda) suoi.push_back(d);
            std::vector<Chiuso> carta;
            for (const Chiuso& c : inPiediOra)
                if (c.totaleCent == v->totale) carta.push_back(c);
            if (suoi.size() > 1) difetto(nome(*v) + QStringLiteral(" has two printed documents"));
            if (carta.size() > 1)
                difetto(nome(*v) + QStringLiteral(" stands twice on the printer"));
            if (v->emessa && suoi.empty())
                difetto(nome(*v) + QStringLiteral(" issued, with no printed document"));
            if (suoi.size() != carta.size()) {
                difetto(nome(*v) + QStringLiteral(" has %1 printed document(s) in the database "
                                                  "and %2 on the printer")
                                       .arg(suoi.size())
                                       .arg(carta.size()));
                continue;
            }
            if (suoi.empty()) continue;
            const Documento& d = suoi.front();
            const Chiuso& c = carta.front();
            if ((d.tipo == kFattura) != c.fattura.has_value())
                difetto(nome(*v) + QStringLiteral(" printed as the other kind: ") + descrivi(c));
            if (d.totaleCent != c.totaleCent)
                difetto(nome(*v) + QStringLiteral(" stored with total %1").arg(d.totaleCent));
            if (Marca::pagamenti) pagatoCome(*v, d, c);
            const qint64 numero = c.fattura ? *c.fattura : c.numero;
            if (d.rtNumeroDoc && *d.rtNumeroDoc != numero)
                difetto(nome(*v) + QStringLiteral(" stored with number %1, the printer's is %2")
                                       .arg(*d.rtNumeroDoc)
                                       .arg(numero));
            if (d.rtNumeroZ && *d.rtNumeroZ != c.numeroZ)
                difetto(nome(*v) + QStringLiteral(" stored with closure %1, the printer's is %2")
                                       .arg(*d.rtNumeroZ)
                                       .arg(c.numeroZ));
        }
        // Nothing else stands: no incomplete receipt, no document of nobody's.
        for (const Chiuso& c : inPiediOra) {
            const bool diUnaVendita =
                std::any_of(vendite.begin(), vendite.end(),
                            [&](const auto& v) { return c.totaleCent == v->totale; });
            if (!diUnaVendita)
                difetto(QStringLiteral("the printer's ") + descrivi(c) +
                        QStringLiteral(" stands, no sale's whole document"));
        }
        for (const auto& [numero, messaggio] : promessi) {
            const std::optional<Chiuso> c = scontrino(numero);
            if (!c || inPiedi(*c))
                difetto(QStringLiteral("receipt n. %1 not voided, promised by: ").arg(numero) +
                        messaggio);
        }
        for (const int n : senzaIncompleti)
            for (const Chiuso& c : inPiediOra)
                if (incompletoDi(c, *vendite.at(std::size_t(n - 1))))
                    difetto(QStringLiteral("sale %1's incomplete ").arg(n) + descrivi(c) +
                            QStringLiteral(" stands after a message promised its void"));
        if (!difetti.isEmpty()) {
            nota(QStringLiteral("printer:"));
            for (const Chiuso& c : chiusi) nota(QStringLiteral("  ") + descrivi(c));
            nota(QStringLiteral("database, printed:"));
            for (const Documento& d : stampati)
                nota(QStringLiteral("  doc %1 of order %2, %3 %4 €, n. %5, closure %6")
                         .arg(d.id)
                         .arg(d.comandaId.value_or(0))
                         .arg(d.tipo)
                         .arg(euro(d.totaleCent))
                         .arg(d.rtNumeroDoc ? QString::number(*d.rtNumeroDoc) : QStringLiteral("-"))
                         .arg(d.rtNumeroZ ? QString::number(*d.rtNumeroZ) : QStringLiteral("-")));
        }
        const QStringList violazioni = rt.violazioni();
        if (!violazioni.isEmpty())
            difetto(QStringLiteral("protocol violations: ") +
                    violazioni.join(QStringLiteral("; ")));
    }
};

// Plays one round; answers its trace when an invariant failed.
template <class Marca>
std::optional<QString> giro(unsigned seme) {
    Giro<Marca> g(seme);
    g.nota(QStringLiteral("round %1 on %2").arg(seme).arg(QLatin1String(Marca::nome)));
    try {
        g.gioca();
    } catch (const std::exception& e) {
        g.difetto(QStringLiteral("exception: ") + QString::fromStdString(e.what()));
    } catch (...) {
        g.difetto(QStringLiteral("exception"));
    }
    if (g.difetti.isEmpty()) return std::nullopt;
    return g.traccia.join('\n');
}

TEST(Cassa, aCashierModelLeavesThePrinterEqualToTheDatabase) {
    const QByteArray semeTesto = qgetenv("TAVOLEX_CASSA_SEME");
    const unsigned seme = semeTesto.isEmpty() ? std::random_device{}() : semeTesto.toUInt();
    const QByteArray giriTesto = qgetenv("TAVOLEX_CASSA_GIRI");
    const int giri = giriTesto.isEmpty() ? kGiriPredefiniti : giriTesto.toInt();
    const auto inizio = std::chrono::steady_clock::now();
    QStringList falliti;
    for (int i = 0; i < giri; ++i) {
        const unsigned s = seme + unsigned(i);
        // Each round's make by its own seed, so a replay of it alone agrees.
        const std::optional<QString> traccia = s % 2 ? giro<Custom>(s) : giro<Epson>(s);
        if (!traccia) continue;
        falliti << QString::number(s);
        ADD_FAILURE() << traccia->toStdString()
                      << "\nReplay this round with TAVOLEX_CASSA_SEME=" << s
                      << " TAVOLEX_CASSA_GIRI=1";
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - inizio)
                        .count();
    std::printf("cashier sweep: seed %u, %d rounds in %lld ms, %d failed%s%s\n", seme, giri,
                static_cast<long long>(ms), int(falliti.size()), falliti.isEmpty() ? "" : ": ",
                falliti.join(' ').toUtf8().constData());
}

}  // namespace
}  // namespace tavolex::test
