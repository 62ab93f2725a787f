// The cashier-model sweep: a seeded cashier plays sales of both kinds on
// several tables against a printer double of either make, at the level of
// the services and repositories the bill and the archive call. Faults hit a
// random command of any attempt (sometimes the retry's recovery too) or of a
// day close (sometimes one of its voids); after
// each failure the cashier does at random what the program offers, and
// answers every question truthfully from the double's state; after
// "Chiudi" the bill may come again with its payment changed or a line added.
// Then the faults stop and every sale is settled; the printer must then hold
// exactly the database's printed documents, one per sale (paid as stored,
// where the double keeps payments), every promised void made, and no sale
// may need more than two fault-free attempts, besides one for each void the
// cashier is asked to make at the printer's keys. Beside the printer, the
// order: what stands on paper for it never exceeds its total, no sale has
// two invoices, no receipt a counter proved printed is voided while its bill
// stays the same, none a printed row holds is voided, and an order whose
// sales were all issued owes nothing.
//
// Each round runs on a fresh database and double, seeded by its own number:
// TAVOLEX_CASSA_SEME replays a run (its first round takes that seed, the
// next ones the following numbers), TAVOLEX_CASSA_GIRI sets the rounds;
// TAVOLEX_CASSA_GIORNALE adds the printer journal to a failed round's report.
//
// TAVOLEX_CASSA_SCENARI lists the families played beside the plain one,
// comma-separated ("tutti": every one); without it, kScenariPredefiniti. A
// seed replays a round with the same families only:
//   pagamenti  a document's payments and an invoice's customer are compared
//              with the database's, not only kind, total and numbers;
//   doppi      a second fault in the same attempt;
//   bugie      wrong answers: "No" about a document whose closing a counter
//              read before it proves, or about a Z the printer made (a
//              counter read since beats it), and anywhere a wrong "Sì" or a
//              wrong word about an incomplete receipt or a void, which the
//              invariant then follows (see Giro::verifica);
//   modifiche  after "Chiudi" a line added to the order or the invoice's
//              customer changed before the bill again;
//   quote      bills split in shares, each share a sale of its own;
//   tastiera   daily closures made at the printer's keys, also before the
//              program's first close and in the night after a kill (the
//              print then answered at the restart as the paper tells);
//   messaggi   a message that asks the cashier to act at the printer, once
//              acted on, is followed by an attempt that issues (or that
//              records another document of the order standing on paper);
//   arresti    the program killed at a random command of an attempt or of a
//              day close (a child process), then either answer at the
//              restart; shares too;
//   conservati what an order owes across its documents: the archive's
//              re-issue of every unissued document of an order, kept ones
//              included, in any order (an invoice whose closing was cut
//              made again while the printer is off); a share's closing lost
//              and another share issued first, answered truthfully or with
//              a wrong "No"; a share killed at its closing (with arresti);
//              daily closures at the keys more often; on the Epson, a list
//              after an unread receipt counter, and a share's closing left
//              unanswered (or denied) while another order's invoice prints;
//              on the Custom, a list stopped by a refused end of payments,
//              then the archive's re-issue (with arresti: the retry killed
//              at its recovery's closing of that body, closures at the keys
//              in the night).
//   rifatte    a share's receipt whose closing's reply is lost, left
//              unanswered, a daily closure at the printer's keys, then the
//              share made again as an invoice and the other shares after it.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/analisi_repo.h"
#include "data/conto_in_verifica.h"
#include "doubles/custom_double.h"
#include "doubles/epson_double.h"
#include "esiti/emissione.h"
#include "fiscale/epson_receipt_builder.h"
#include "fiscale/registro_epson.h"
#include "fiscale/registro_rt.h"
#include "fiscale/stampa_fiscale_fixture.h"
#include "fiscale/tempi_guasti.h"
#include "giornale/comandi_custom.h"
#include "util/euro.h"

namespace tavolex::test {
namespace {

// A loopback port nothing listens on: the printer off.
constexpr quint16 kPortaChiusa = 1;

// Programs the `arresti` family killed in this run.
int uccisi = 0;

// About a minute on two cores in a debug build.
constexpr int kGiriPredefiniti = 90;

// Every family but the kills, which spawn a program each and cost the most:
// they run on demand (`tutti`).
constexpr const char* kScenariPredefiniti =
    "pagamenti,doppi,bugie,modifiche,quote,tastiera,messaggi,conservati,rifatte";

struct Scenari {
    bool pagamenti = false;
    bool doppi = false;
    bool bugie = false;
    bool modifiche = false;
    bool quote = false;
    bool tastiera = false;
    bool messaggi = false;
    bool arresti = false;
    bool conservati = false;
    bool rifatte = false;

    static Scenari daAmbiente() {
        const QByteArray ambiente = qgetenv("TAVOLEX_CASSA_SCENARI");
        const QString testo = qEnvironmentVariableIsSet("TAVOLEX_CASSA_SCENARI")
                                  ? QString::fromUtf8(ambiente)
                                  : QString::fromLatin1(kScenariPredefiniti);
        Scenari s;
        for (const QString& nome : testo.split(QChar(','), Qt::SkipEmptyParts)) {
            const QString n = nome.trimmed();
            const bool tutti = n == QStringLiteral("tutti");
            bool noto = tutti;
            for (auto [chiave, campo] : {std::pair{"pagamenti", &Scenari::pagamenti},
                                         {"doppi", &Scenari::doppi},
                                         {"bugie", &Scenari::bugie},
                                         {"modifiche", &Scenari::modifiche},
                                         {"quote", &Scenari::quote},
                                         {"tastiera", &Scenari::tastiera},
                                         {"messaggi", &Scenari::messaggi},
                                         {"arresti", &Scenari::arresti},
                                         {"conservati", &Scenari::conservati},
                                         {"rifatte", &Scenari::rifatte}}) {
                if (!tutti && n != QLatin1String(chiave)) continue;
                s.*campo = true;
                noto = true;
            }
            if (!noto)
                ADD_FAILURE() << "unknown family in TAVOLEX_CASSA_SCENARI: " << n.toStdString();
        }
        return s;
    }
};

// A fault of the sweep: its name for the trace, and whether it waits for a
// limit (a reply that never comes).
template <class Iniezione>
struct Guasto {
    const char* nome;
    Iniezione iniezione;
    bool silenzio = false;
    // The printer carried the command out.
    bool eseguito = false;
};

struct Epson {
    using Doppio = EpsonDouble;
    using G = EpsonDouble::Guasto;
    static constexpr const char* nome = "Epson";
    static QString modello() { return QStringLiteral("EPSON"); }
    static void prepara(EpsonDouble&) {}
    static std::vector<Guasto<EpsonDouble::Iniezione>> guasti() {
        return {{"link cut before the command", {G::chiudiInerte}},
                {"link cut after the command", {G::chiudi}, false, true},
                {"reply lost", {G::silenzio}, true, true},
                {"refused", {G::err}},
                {"empty reply, carried out", {G::vuota}, false, true},
                {"empty reply, not carried out", {G::vuotaInerte}}};
    }
    // A void at the printer's keyboard.
    static void annullaAMano(EpsonDouble& rt, int z, int numero) { rt.segnaAnnullato(z, numero); }
    // A command carried out whose reply never comes: the program is killed waiting.
    static EpsonDouble::Iniezione attesa() { return {G::silenzio}; }
    // The Epson gives no day total.
    static std::optional<qint64> totaleZ(const EpsonDouble&, int) { return std::nullopt; }
    // The command that closes and numbers a document.
    static bool chiude(const QString& comando, bool) { return comando == QStringLiteral("108701"); }
    // A payment line of a receipt's body.
    static bool paga(const QString& comando) { return comando.startsWith(QStringLiteral("1084")); }
    static QString chiusura(bool) { return QStringLiteral("108701"); }
    // The commands of a void: its check, then its line.
    static QStringList annullo() {
        return {QStringLiteral("92052"), QStringLiteral("10780110101VOID")};
    }
    static QList<registro::Voce> aperte(const QList<RtLog>& righe,
                                        const registro::Stampati& stampati) {
        return registro::epson::aperte(righe, stampati);
    }
    static constexpr int comandiTipici = 10;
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
                {"link cut after the command", {G::chiudi}, false, true},
                {"reply lost", {G::silenzio}, true, true},
                {"reply never came, not carried out", {G::silenzioInerte}, true},
                {"refused", {G::err, "ERR"}},
                {"frame refused (NAK)", {G::nak}},
                {"empty reply", {G::err, ""}},
                {"lower-case error", {G::err, "err 05"}}};
    }
    static void annullaAMano(CustomDouble& rt, int z, int numero) { rt.annullaAMano(z, numero); }
    static CustomDouble::Iniezione attesa() { return {G::silenzio}; }
    // The day's total a closure the program made held, as the printer tells it.
    static std::optional<qint64> totaleZ(const CustomDouble& rt, int z) { return rt.totaleZ(z); }
    static bool chiude(const QString& comando, bool fattura) {
        return comando == chiusura(fattura);
    }
    static bool paga(const QString& comando) { return comando.startsWith(QStringLiteral("3007")); }
    static QString chiusura(bool fattura) {
        return fattura ? QStringLiteral("71043R") : QStringLiteral("3013");
    }
    // The steps of a void: its check, its preparation and the void itself.
    static QStringList annullo() { return {QStringLiteral("7101A")}; }
    static QList<registro::Voce> aperte(const QList<RtLog>& righe,
                                        const registro::Stampati& stampati) {
        return registro::aperte(righe, stampati);
    }
    static constexpr int comandiTipici = 18;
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
    // An invoice's customer: 0 or 1.
    int cliente = 0;
    // A share of a split bill ("1/3"): its total is its amount.
    std::optional<QString> quota;
    // Recorded printed by a wrong "Sì, è uscito": the user's word.
    bool perParola = false;
    // A message asked the cashier to act at the printer, and the cashier did.
    std::optional<QString> atto;
    // A replaced invoice of it, proven printed, was recorded as it was and
    // the bill made again for what is left: its documents together are the
    // sale.
    bool rifatta = false;
    // The stored document the bill and the archive print.
    std::optional<qint64> documento;
    bool emessa = false;
    int tentativiSenzaGuasti = 0;
    // Voids at the printer's keys the fault-free attempts asked for: each
    // is an act of the cashier's with an attempt of its own.
    int annulliAMano = 0;
    QStringList messaggiSenzaGuasti;
    // How many times its bill changed (payment, a line, the customer).
    int cambi = 0;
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
    // Its closure when the printer holds it (numbers repeat after a closure
    // made at the keys).
    struct Promessa {
        qint64 numero;
        std::optional<int> z;
        QString messaggio;
    };
    std::vector<Promessa> promessi;
    // Sales whose incomplete receipts a message said would be voided.
    std::set<int> senzaIncompleti;
    // Incomplete receipts a wrong answer leaves standing: closure and number.
    std::set<std::pair<int, int>> lasciati;
    const Scenari sc;
    qint64 clienti[2] = {0, 0};
    // The closures made at the printer's keys: no record holds them.
    std::set<int> zAMano;

    Giro(unsigned seme, Scenari scenari) : caso(seme), sc(scenari) {
        puntaA(rt.porta(), Marca::modello());
        rt.impostaZ(41);
        // The printer's own clock: the program's journal stamps its
        // exchanges, and so the dates a recovery's void names, by the machine's.
        rt.usaOrologio();
        Marca::prepara(rt);
        eseguiSql(db, "PRAGMA synchronous = OFF");
        // A killed child's transaction is rolled back from the journal file.
        if (!sc.arresti) eseguiSql(db, "PRAGMA journal_mode = MEMORY");
        for (int i = 0; i < 2; ++i)
            clienti[i] = sql([&](Conn& c) {
                return db.clienti().insert(
                    c, ClientiCompanion::insert(QStringLiteral("cli-cassa-%1").arg(i),
                                                kNomiClienti[i], {.partitaIva = kPartiteIva[i]}));
            });
    }
    static inline const QString kNomiClienti[2] = {QStringLiteral("Rossi Srl"),
                                                   QStringLiteral("Bianchi Spa")};
    static inline const QString kPartiteIva[2] = {QStringLiteral("01234567890"),
                                                  QStringLiteral("09876543210")};
    void TestBody() override {}

    int a(int n) { return int(caso() % unsigned(n)); }
    bool moneta(int su = 2) { return a(su) == 0; }
    void nota(const QString& riga) { traccia << riga; }
    void difetto(const QString& testo) {
        difetti << testo;
        nota(QStringLiteral("  !! ") + testo);
    }

    static QString nome(const Vendita& v) {
        return QStringLiteral("sale %1 (%2 %3 €, %4%5)")
            .arg(v.numero)
            .arg(v.fattura ? QStringLiteral("invoice to %1").arg(kNomiClienti[v.cliente])
                           : QStringLiteral("receipt"))
            .arg(euro(v.totale))
            .arg(v.tavolo ? QStringLiteral("table %1").arg(*v.tavolo) : QStringLiteral("counter"))
            .arg(v.quota ? QStringLiteral(", share %1 of order %2").arg(*v.quota).arg(v.comanda)
                         : QString());
    }

    // ---- The double's state, as the cashier reads it on paper ----

    // Only receipts are voided; the Custom double marks every document of
    // the voided number, an invoice of that number too.
    bool inPiedi(const Chiuso& c) const { return c.fattura || !rt.annullato(c.numeroZ, c.numero); }
    static QString descrivi(const Chiuso& c) {
        QStringList pagati;
        for (const auto& p : c.pagamenti)
            pagati << QStringLiteral("%1:%2").arg(p.tipo).arg(p.importo);
        return QStringLiteral("%1 n. %2 (closure %3, %4 €%5; paid %6%7)")
            .arg(c.fattura ? QStringLiteral("invoice") : QStringLiteral("receipt"))
            .arg(c.fattura ? *c.fattura : c.numero)
            .arg(c.numeroZ)
            .arg(euro(c.totaleCent))
            .arg(c.annullato ? QStringLiteral(", voided") : QString())
            .arg(pagati.join(QChar(' ')))
            .arg(c.cliente.isEmpty() ? QString() : QStringLiteral("; to ") + c.cliente);
    }
    // A document with the sale's first line: its whole one or an incomplete one.
    static bool diVendita(const Chiuso& c, const Vendita& v) {
        return c.totaleCent % 1000 == 700 + v.numero;
    }
    // A recovery closing a body with every line but not every payment leaves
    // an incomplete one too: a whole document's payments cover its total.
    static bool pagato(const Chiuso& c) {
        qint64 somma = 0;
        for (const auto& p : c.pagamenti) somma += p.importo;
        return somma >= c.totaleCent;
    }
    static bool incompletoDi(const Chiuso& c, const Vendita& v) {
        return (c.totaleCent != v.totale || !pagato(c)) && diVendita(c, v);
    }
    static bool stessoTotale(const Chiuso& c, const Vendita& v) {
        return c.totaleCent == v.totale && pagato(c);
    }
    static bool interoDi(const Chiuso& c, const Vendita& v) {
        return stessoTotale(c, v) && c.fattura.has_value() == v.fattura;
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
                   (d.rtNumeroDoc
                        ? *d.rtNumeroDoc == c.numero && (!d.rtNumeroZ || *d.rtNumeroZ == c.numeroZ)
                        : d.totaleCent == c.totaleCent);
        });
    }
    // `z`: of that closure first, where the question names one (numbers
    // repeat after a closure at the keys).
    std::optional<Chiuso> scontrino(qint64 numero, std::optional<qint64> z = std::nullopt) const {
        std::optional<Chiuso> trovato;
        std::optional<Chiuso> diQuella;
        for (const Chiuso& c : rt.chiusi()) {
            if (c.fattura || c.numero != numero) continue;
            trovato = c;
            if (z && c.numeroZ == *z) diQuella = c;
        }
        return diQuella ? diQuella : trovato;
    }

    // A stored document; none once a later document of its order replaced it.
    std::optional<Documento> cerca(qint64 id) {
        const QList<Documento> trovati = sql([&](Conn& c) {
            const Documenti& d = db.documenti();
            return d.select().where(d.id.equals(id)).get(c);
        });
        if (trovati.isEmpty()) return std::nullopt;
        return trovati.front();
    }

    // ---- Sales ----

    // A bill split in two or three shares, each a sale of its own whose total
    // keeps the cents of its number; the order holds their sum.
    Vendita& quote() {
        const int n = 2 + a(2);
        const std::optional<qint64> tavolo = vendite.size() < 4 && !moneta(4)
                                                 ? std::optional<qint64>(vendite.size() + 1)
                                                 : std::nullopt;
        const qint64 comanda = ordine(tavolo);
        qint64 somma = 0;
        const std::size_t primo = vendite.size();
        for (int k = 1; k <= n; ++k) {
            auto v = std::make_unique<Vendita>();
            v->numero = int(vendite.size()) + 1;
            v->fattura = moneta(4);
            v->cliente = a(2);
            v->tavolo = tavolo;
            v->comanda = comanda;
            v->quota = QStringLiteral("%1/%2").arg(k).arg(n);
            v->totale = 700 + v->numero + 1000 * (1 + a(3));
            v->pagamento = a(3);
            somma += v->totale;
            vendite.push_back(std::move(v));
        }
        riga(comanda, QStringLiteral("Menù"), somma);
        return *vendite.at(primo);
    }

    // `fattura`: a sale of that kind, never split.
    Vendita& nuovaVendita(std::optional<bool> fattura = std::nullopt) {
        if (!fattura && (sc.quote || sc.arresti || sc.conservati) && moneta(sc.quote ? 4 : 3))
            return quote();
        auto v = std::make_unique<Vendita>();
        v->numero = int(vendite.size()) + 1;
        v->fattura = fattura ? *fattura : moneta(3);
        v->cliente = a(2);
        // Tables 1 to 4 hold one open order each; later sales at the counter.
        if (v->numero <= 4 && !moneta(4)) v->tavolo = v->numero;
        for (const auto& altra : vendite)
            if (v->tavolo && altra->tavolo == v->tavolo) v->tavolo.reset();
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
        if (v.quota) {
            n.quota = *v.quota;
            n.importoQuota = v.totale;
        }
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
            n.clienteId = clienti[v.cliente];
            n.clienteJson =
                QStringLiteral(
                    "{\"ragione_sociale\":\"%1\",\"partita_iva\":\"%2\","
                    "\"codice_fiscale\":null,\"indirizzo\":\"Via Roma 1\",\"cap\":\"20100\","
                    "\"citta\":\"Milano\",\"provincia\":\"MI\",\"nazione\":\"IT\",\"codice_sdi\":"
                    "\"ABC1234\",\"pec\":null}")
                    .arg(kNomiClienti[v.cliente], kPartiteIva[v.cliente]);
        }
        return n;
    }

    // ---- One attempt on the printer ----

    // The last attempt's faults: whether it had one only, on the command that
    // closes the document, carried out (a counter read before it proves it).
    bool provatoDalContatore = false;

    // Faults aimed at the next attempt instead of a random one: the first
    // command beginning with `prefisso` gets `iniezione`.
    struct Mirato {
        QString prefisso;
        typename Marca::Doppio::Iniezione iniezione;
        const char* nome;
        bool silenzio = false;
        bool eseguito = false;
    };
    std::vector<Mirato> mirati;
    // The reply to the closing lost: carried out, never answered.
    Mirato chiusuraPersa(const Vendita& v) {
        return {Marca::chiusura(v.fattura), Marca::attesa(), "reply lost", true, true};
    }
    // The next "did it come out?" gets a "No" also when it did; then the
    // retry finds the printer off and the cashier closes; or the program is
    // closed on the question instead.
    bool negaUscito = false;
    bool spentaDopoNo = false;
    bool senzaDomanda = false;
    // Receipts whose closing an attempt proved by a counter read before it:
    // the sale, and how often its bill had changed then. Voiding one is only right
    // when the bill has changed since (see verifica).
    struct Provato {
        int z;
        int numero;
        int vendita;
        int cambi;
    };
    std::vector<Provato> provati;
    void segnaProvato(const Vendita& v, std::size_t giaChiusi) {
        const std::vector<Chiuso> chiusi = rt.chiusi();
        for (std::size_t i = giaChiusi; i < chiusi.size(); ++i)
            if (!chiusi[i].fattura && interoDi(chiusi[i], v))
                provati.push_back({chiusi[i].numeroZ, chiusi[i].numero, v.numero, v.cambi});
    }

    RisultatoRt tentativo(Vendita& v, bool riprova) {
        const qsizetype inizio = rt.comandi().size();
        StampaFiscale* servizio = &paziente;
        std::optional<int> colpito;
        std::optional<int> secondo;
        QString guasto;
        QString guasto2;
        bool eseguito = false;
        const std::size_t giaChiusi = rt.chiusi().size();
        const std::vector<Mirato> mira = std::exchange(mirati, {});
        if (!mira.empty()) {
            QStringList nomi;
            for (const Mirato& m : mira) {
                rt.iniettaSu(m.prefisso, m.iniezione);
                if (m.silenzio) servizio = &veloce;
                nomi << QStringLiteral("%1 on %2").arg(QLatin1String(m.nome), m.prefisso);
            }
            guasto = nomi.join(QStringLiteral(", "));
            eseguito = mira.size() == 1 && mira.front().eseguito;
        } else if (guasti && !moneta(4)) {
            const auto tutti = Marca::guasti();
            const auto& g = tutti.at(std::size_t(a(int(tutti.size()))));
            // A retry's first commands are its recovery.
            const int n = 1 + (riprova && moneta() ? a(6) : a(lunghezza + 2));
            rt.inietta(int(inizio) + n, g.iniezione);
            if (g.silenzio) servizio = &veloce;
            colpito = n;
            guasto = QString::fromLatin1(g.nome);
            eseguito = g.eseguito;
            // A second fault further on, reached when the first one does not end the run.
            if (sc.doppi && moneta()) {
                const auto& h = tutti.at(std::size_t(a(int(tutti.size()))));
                secondo = n + 1 + a(lunghezza);
                rt.inietta(int(inizio) + *secondo, h.iniezione);
                if (h.silenzio) servizio = &veloce;
                guasto2 = QString::fromLatin1(h.nome);
            }
        }
        const RisultatoRt r = await(servizio->emetti(*v.documento));
        const std::optional<Documento> dopo = cerca(*v.documento);
        if (!dopo) {
            // Dropped: a replaced invoice of its bill, proven printed, was
            // recorded as it was, the sale's own or another share's of the
            // same order, which is then issued.
            if (!r.daRifare)
                difetto(QStringLiteral("doc %1 vanished: %2").arg(*v.documento).arg(r.messaggio));
            // Another share's invoice recorded: this sale is simply issued again.
            if (!accredita(v.comanda, &v) && !v.emessa) {
                v.rifatta = true;
                nota(QStringLiteral("    the bill is made again for what is left"));
            }
        }
        // Another order's kept invoice recorded in this attempt drops every
        // unprinted document of that order, computed without it.
        for (const auto& w : vendite) {
            if (w.get() == &v || !w->documento || w->emessa || suo(*w)) continue;
            nota(QStringLiteral("    doc %1 of %2 dropped").arg(*w->documento).arg(nome(*w)));
            w->documento.reset();
            if (!accredita(w->comanda, nullptr) && !w->emessa && !libere(w->comanda).empty()) {
                w->rifatta = true;
                nota(QStringLiteral("    its bill is made again for what is left"));
            }
        }
        emesse();
        const QString stato = dopo ? dopo->statoFiscale : QString();
        if ((r.esito == EsitoRt::ok) != (stato == kStampato))
            difetto(QStringLiteral("outcome %1 with the document stored %2")
                        .arg(testo(r.esito), stato));
        if (!rt.attendiFine()) difetto(QStringLiteral("the double still serves a connection"));
        rt.togliGuasti();
        const QStringList inviati = rt.comandi().mid(inizio);
        if (!mira.empty())
            for (qsizetype i = 0; i < inviati.size() && !colpito; ++i)
                if (inviati.at(i).startsWith(mira.front().prefisso)) colpito = int(i) + 1;
        if (!colpito && mira.empty()) lunghezza = std::max(lunghezza, int(inviati.size()));
        const bool secondoRaggiunto = secondo && *secondo <= inviati.size();
        // The attempt's own closing, right after its body's payment: a
        // recovery's closing of a body an earlier attempt left open may hold
        // payments the journal never saw acknowledged, and is voided then.
        provatoDalContatore = colpito && !secondoRaggiunto && eseguito &&
                              *colpito <= inviati.size() && *colpito >= 2 &&
                              Marca::chiude(inviati.at(*colpito - 1), v.fattura) &&
                              (v.fattura || Marca::paga(inviati.at(*colpito - 2)));
        if (provatoDalContatore) segnaProvato(v, giaChiusi);
        if (guasti) {
            ++tentativiConGuasti;
            // A fault here may leave the printer owing something new: the
            // message acted on promised nothing past this attempt.
            v.atto.reset();
        } else {
            ++v.tentativiSenzaGuasti;
            v.messaggiSenzaGuasti << r.messaggio;
            // Unless it recorded another document of the order standing on
            // paper, and the bill is made again for what is left.
            if (sc.messaggi && v.atto && r.esito != EsitoRt::ok && !r.daRifare)
                difetto(QStringLiteral("the cashier acted on \"%1\", and the next fault-free "
                                       "attempt did not issue: %2")
                            .arg(*v.atto, r.messaggio));
            v.atto.reset();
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
        if (secondo)
            riga += QStringLiteral(", fault '%1' at command %2 (%3)")
                        .arg(guasto2)
                        .arg(*secondo)
                        .arg(*secondo <= inviati.size() ? inviati.at(*secondo - 1).left(12)
                                                        : QStringLiteral("not reached"));
        nota(riga);
        static const char* dubbi[] = {
            "receipt",          "invoice",      "recovery's void", "incomplete receipt",
            "void at the keys", "kept invoice", "earlier receipt"};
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
    // With wrong answers, a "No" about a document that came out where a
    // counter read before its closing proves it, and a "Sì" about one that
    // did not come out anywhere (the user's word: see verifica).
    bool rispondiDocumento(Vendita& v, const RisultatoRt& r) {
        bool vero = false;
        for (const Chiuso& c : rt.chiusi())
            if (inPiedi(c) && interoDi(c, v)) vero = true;
        bool uscito = vero;
        if (sc.bugie && moneta(4) && (!vero || provatoDalContatore)) uscito = !vero;
        if (std::exchange(negaUscito, false)) uscito = false;
        nota((uscito ? QStringLiteral("    cashier: ") + esiti::kSiUscito
                     : QStringLiteral("    cashier: no, it did not come out")) +
             (uscito != vero ? QStringLiteral(" (wrong)") : QString()));
        if (uscito && !vero) v.perParola = true;
        if (!uscito && vero) nonProvato(*v.documento);
        if (uscito) {
            // The counters read at the answer may overrule it: the sale is owed again.
            if (await(paziente.uscito(*v.documento))) {
                nota(QStringLiteral("    the counters overrule the answer: owed again"));
                v.perParola = false;
                return false;
            }
        } else if (r.chiaveIncompleto.isEmpty()) {
            await(conto.segnaErrore(*v.documento, kStampaNonAvvenuta));
        } else {
            // The "No" names the closing it answers, as the app journals it.
            await(StampaFiscale::registraIncompleto(conto, *v.documento, r, false,
                                                    kStampaNonAvvenuta));
        }
        return uscito;
    }

    // The question about an incomplete receipt: a retry's void of it, or the
    // number it took. Both answers record the document not printed
    // (Emissione::_chiediAnnullo); answers the text the failure then shows.
    // `v`: the sale whose attempt met it, none for the day close.
    QString rispondiIncompleto(Vendita* v, const RisultatoRt& r) {
        const std::optional<qint64> numero = r.numeroIncompleto;
        std::optional<Chiuso> c = numero ? scontrino(*numero, r.zIncompleto) : std::nullopt;
        // An earlier receipt of the sale asked about with no number: the
        // one of the sale standing that no printed document holds.
        if (!numero && r.dubbio == DubbioRt::scontrinoPrecedente && v)
            for (const Chiuso& k : rt.chiusi())
                if (!k.fattura && diVendita(k, *v) && inPiedi(k) && !registrato(k)) c = k;
        if (r.dubbio == DubbioRt::fatturaSostituita) {
            // Asked about the document an earlier attempt of this order sent
            // (any share's, of the kind named): out when one of that kind with
            // the first line of a sale of the order stands that no printed
            // document of the database holds.
            const QList<Documento> fatture = sql([&](Conn& conn) {
                const Documenti& d = db.documenti();
                return d.select()
                    .where(d.statoFiscale.equals(kStampato) && d.tipo.equals(kFattura))
                    .get(conn);
            });
            const auto dellOrdine = [&](const Chiuso& f) {
                if (!v) return false;
                return std::any_of(vendite.begin(), vendite.end(), [&](const auto& w) {
                    return w->comanda == v->comanda && diVendita(f, *w);
                });
            };
            const auto chiusi = rt.chiusi();
            const bool vero = std::any_of(chiusi.begin(), chiusi.end(), [&](const Chiuso& f) {
                if (r.scontrinoSostituito)
                    return !f.fattura && dellOrdine(f) && inPiedi(f) && !registrato(f);
                return f.fattura && dellOrdine(f) &&
                       std::none_of(fatture.begin(), fatture.end(), [&](const Documento& d) {
                           return d.rtNumeroDoc ? *d.rtNumeroDoc == *f.fattura
                                                : d.totaleCent == f.totaleCent;
                       });
            });
            nota(QStringLiteral("    cashier: ") +
                 (vero ? QStringLiteral("yes") : QStringLiteral("no")) +
                 (r.scontrinoSostituito ? QStringLiteral(", about a kept receipt")
                                        : QStringLiteral(", about a kept invoice")));
            const QString dopo = esiti::testoDopoIncompleto(r, vero, v != nullptr);
            await(StampaFiscale::registraIncompleto(conto, v ? v->documento : std::nullopt, r, vero,
                                                    dopo));
            return dopo;
        }
        if (r.dubbio == DubbioRt::scontrinoIncompleto ||
            r.dubbio == DubbioRt::scontrinoPrecedente) {
            // Asked about that receipt, whichever bill: it is out when it
            // stands and no printed document holds it (a body a recovery
            // closed may hold every line and payment of its sale; an earlier
            // attempt's receipt sells what the sale sold then).
            const bool vero = c && inPiedi(*c) && !c->fattura && !registrato(*c);
            bool suo = vero;
            // A wrong word: an incomplete receipt on paper said not out (it
            // may then stand), or a receipt of nobody's whole document said
            // out and incomplete (its void is then owed).
            const bool diNessuno =
                c && std::none_of(vendite.begin(), vendite.end(),
                                  [&](const auto& w) { return interoDi(*c, *w); });
            if (sc.bugie && moneta(4) && (vero || diNessuno)) suo = !vero;
            if (vero && !suo) lasciati.insert({c->numeroZ, c->numero});
            nota(QStringLiteral("    cashier: ") +
                 (suo ? esiti::kSiIncompleto : esiti::kNoIncompleto) +
                 (suo != vero ? QStringLiteral(" (wrong)") : QString()) +
                 (c ? QStringLiteral(" (the printer's ") + descrivi(*c) + ')'
                    : QStringLiteral(" (no such receipt)")));
            const std::optional<qint64> documento = v ? v->documento : std::nullopt;
            const QString dopo = esiti::testoDopoIncompleto(r, suo, v != nullptr);
            await(StampaFiscale::registraIncompleto(conto, documento, r, suo, dopo));
            if (suo && numero)
                promessi.push_back({*numero, c ? std::optional(c->numeroZ) : std::nullopt, dopo});
            return dopo;
        }
        const bool vero = c && !inPiedi(*c);
        bool annullato = vero;
        // A wrong word: a void that did not come out said made leaves its receipt standing.
        if (sc.bugie && moneta(4)) annullato = !vero;
        if (annullato && !vero && c) lasciati.insert({c->numeroZ, c->numero});
        nota(QStringLiteral("    cashier: the void %1%2")
                 .arg(annullato ? "came out" : "did not")
                 .arg(annullato != vero ? " (wrong)" : ""));
        const QString dopo = esiti::testoDopoAnnulloDelRecupero(numero, annullato);
        await(conto.segnaErrore(*v->documento, dopo));
        if (!annullato) {
            if (numero) {
                promessi.push_back({*numero, c ? std::optional(c->numeroZ) : std::nullopt, dopo});
            } else {
                senzaIncompleti.insert(v->numero);
            }
        }
        return dopo;
    }

    // What a failure's message asks of the cashier at the printer, and what
    // it promises the next attempt does. `r`: an outcome asking the void at the printer's keys,
    // whose "L'ho annullato" the cashier taps once done.
    void leggiMessaggio(Vendita* v, const QString& messaggio, const RisultatoRt* r = nullptr) {
        if (v && (messaggio.contains(QStringLiteral("lo annullo")) ||
                  messaggio.contains(QStringLiteral("verrà annullato"))))
            senzaIncompleti.insert(v->numero);
        if (!messaggio.contains(QStringLiteral("Annullalo dalla stampante"))) return;
        if (v && !guasti) ++v->annulliAMano;
        const auto tocca = qScopeGuard([&] {
            if (!r || r->dubbio != DubbioRt::annulloAMano) return;
            nota(QStringLiteral("    cashier: ") + esiti::kLhoAnnullato);
            await(StampaFiscale::registraAnnulloAMano(conto, v ? v->documento : std::nullopt, *r));
        });
        // Named either way: "(chiusura 44, numero 1)" or "n. 1 della chiusura 44".
        static const QRegularExpression numeri(QStringLiteral("chiusura (\\d+), numero (\\d+)"));
        static const QRegularExpression numeroDella(
            QStringLiteral("scontrino n\\. (\\d+) della chiusura (\\d+)"));
        const QRegularExpressionMatch m = numeri.match(messaggio);
        const QRegularExpressionMatch d = numeroDella.match(messaggio);
        std::vector<Chiuso> daAnnullare;
        if (m.hasMatch() || d.hasMatch()) {
            const int z = m.hasMatch() ? m.captured(1).toInt() : d.captured(2).toInt();
            const int n = m.hasMatch() ? m.captured(2).toInt() : d.captured(1).toInt();
            std::optional<Chiuso> trovato;
            for (const Chiuso& c : rt.chiusi())
                if (!c.fattura && c.numeroZ == z && c.numero == n) trovato = c;
            if (!trovato) {
                difetto(QStringLiteral("a message asks to void receipt %1/%2, not on the printer")
                            .arg(z)
                            .arg(n));
                return;
            }
            // A document recorded printed by a wrong "Sì" may be the open
            // receipt a recovery closed and voids: the user's word.
            const bool perParola = std::any_of(vendite.begin(), vendite.end(), [&](const auto& w) {
                return w->perParola && diVendita(*trovato, *w);
            });
            if (inPiedi(*trovato) && registrato(*trovato) && !perParola) {
                difetto(QStringLiteral("a message asks to void the printer's %1, a printed "
                                       "document")
                            .arg(descrivi(*trovato)));
                return;
            }
            if (inPiedi(*trovato)) daAnnullare.push_back(*trovato);
        } else {
            // No closure: the cashier voids the last receipt on paper of the
            // number named, else the last one no printed document holds.
            const std::optional<qint64> numero = r ? r->numeroIncompleto : std::nullopt;
            const auto chiusi = rt.chiusi();
            for (auto it = chiusi.rbegin(); it != chiusi.rend(); ++it)
                if (!it->fattura && inPiedi(*it) && !registrato(*it) &&
                    (!numero || it->numero == *numero)) {
                    daAnnullare.push_back(*it);
                    break;
                }
        }
        if (daAnnullare.empty()) nota(QStringLiteral("    cashier: nothing to void by hand"));
        if (v) v->atto = messaggio;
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
    // A new document of the order discards the order's unprinted ones: the
    // other shares' too.
    // False when the bill refuses to make it (the order no longer owes it):
    // the cashier is told, and that counts as an attempt.
    bool crea(Vendita& v) {
        try {
            v.documento = await(conto.creaDocumento(nuovo(v)));
        } catch (const std::exception& e) {
            const QString messaggio = QString::fromStdString(e.what());
            nota(nome(v) + QStringLiteral(": the bill refuses: ") + messaggio);
            v.documento.reset();
            if (guasti) {
                ++tentativiConGuasti;
            } else {
                ++v.tentativiSenzaGuasti;
                v.messaggiSenzaGuasti << messaggio;
            }
            return false;
        }
        // Another share's document discarded with it; a replaced invoice kept
        // stays that sale's until the counters settle it.
        for (const auto& w : vendite)
            if (w.get() != &v && w->comanda == v.comanda && !w->emessa && !suo(*w))
                w->documento.reset();
        return true;
    }

    bool dalConto(Vendita& v, bool altroPagamento) {
        if (altroPagamento) {
            v.pagamento = (v.pagamento + 1 + a(2)) % 3;
            ++v.cambi;
        }
        if (!crea(v)) return false;
        nota(QStringLiteral("%1: the bill's button, payment %2 → doc %3")
                 .arg(nome(v))
                 .arg(v.pagamento)
                 .arg(*v.documento));
        // A share's closing whose reply is lost, answered truthfully, or with
        // a wrong "No" and a retry on the printer off, or straight after.
        if (sc.conservati && guasti && v.quota && mirati.empty() && moneta(3)) {
            mirati = {chiusuraPersa(v)};
            const int modo = a(3);
            negaUscito = modo > 0;
            spentaDopoNo = modo == 1;
        }
        const auto pulisci = qScopeGuard([&] { negaUscito = spentaDopoNo = senzaDomanda = false; });
        bool riprova = false;
        for (;;) {
            if (guasti ? tentativiConGuasti >= 40 : v.tentativiSenzaGuasti >= 6) return false;
            const RisultatoRt r = tentativo(v, riprova);
            riprova = true;
            QString messaggio = r.messaggio;
            if (r.esito == EsitoRt::ok || v.emessa) return v.emessa = true;
            if (r.esito == EsitoRt::incerto) {
                if (!esiti::sulloScontrinoIncompleto(r)) {
                    if (std::exchange(senzaDomanda, false)) {
                        nota(QStringLiteral("    the program is closed on the question"));
                        riavvia(false);
                        return v.emessa;
                    }
                    if (rispondiDocumento(v, r)) return v.emessa = true;
                    if (std::exchange(spentaDopoNo, false)) {
                        puntaA(kPortaChiusa, Marca::modello());
                        nota(QStringLiteral("    the printer is off"));
                        tentativo(v, true);
                        puntaA(rt.porta(), Marca::modello());
                        nota(QStringLiteral("    cashier: Chiudi"));
                        return v.emessa;
                    }
                    continue;
                }
                messaggio = rispondiIncompleto(&v, r);
            }
            if (esiti::oltreIlLimite(r)) {
                difetto(QStringLiteral("refused as too large"));
                return false;
            }
            leggiMessaggio(&v, messaggio, &r);
            // Its document gone, the dialog offers only "Chiudi": the bill is made again.
            if (!r.daRifare && moneta()) {
                nota(QStringLiteral("    cashier: Riprova"));
                continue;
            }
            nota(QStringLiteral("    cashier: Chiudi"));
            return false;
        }
    }

    // The child program (`cosa`: a document's id, or "Z" for the day close)
    // killed once the printer got its command `n` after `inizio`, or the
    // first one starting with `mira` (carried out, its reply held back):
    // whether it was killed, none when it did not start.
    std::optional<bool> nelFiglio(const QString& cosa, qsizetype inizio, int n,
                                  const std::optional<QString>& mira = std::nullopt) {
        if (mira) {
            rt.iniettaSu(*mira, Marca::attesa());
        } else {
            rt.inietta(int(inizio) + n, Marca::attesa());
        }
        const auto raggiunto = [&] {
            if (!mira) return rt.comandi().size() >= inizio + n;
            const QStringList inviati = rt.comandi().mid(inizio);
            return std::any_of(inviati.begin(), inviati.end(),
                               [&](const QString& c) { return c.startsWith(*mira); });
        };
        QProcess figlio;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVOLEX_CASSA_FIGLIO"), t.documents() + QChar('\n') + cosa);
        figlio.setProcessEnvironment(env);
        figlio.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        figlio.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=Cassa.DISABLED_figlio"),
                      QStringLiteral("--gtest_also_run_disabled_tests")});
        // No time bound: a busy machine may take long to start it, and a
        // start that failed answers at once.
        if (!figlio.waitForStarted(-1)) {
            difetto(QStringLiteral("the child process did not start: ") + figlio.errorString());
            return std::nullopt;
        }
        while (figlio.state() != QProcess::NotRunning && !raggiunto()) figlio.waitForFinished(5);
        const bool ucciso = figlio.state() != QProcess::NotRunning;
        if (ucciso) {
            ::kill(pid_t(figlio.processId()), SIGKILL);
            ++uccisi;
        }
        figlio.waitForFinished(-1);
        if (!rt.attendiFine()) difetto(QStringLiteral("the double still serves a connection"));
        rt.togliGuasti();
        return ucciso;
    }

    // The bill's button in a child process killed once the printer got a
    // random command (carried out, its reply held back); then the restart's
    // question about the interrupted document (Emissione::_chiediInterrotti),
    // answered either way: a wrong "Sì" is the user's word, a wrong "No"
    // leaves the counters to prove what came out.
    void arresto(Vendita& v) {
        if (!crea(v)) return;
        const qsizetype inizio = rt.comandi().size();
        const std::size_t giaChiusi = rt.chiusi().size();
        int n = 1 + a(lunghezza + 2);
        // A share killed at its closing, whose reply is held back.
        const std::optional<QString> mira = sc.conservati && v.quota && moneta()
                                                ? std::optional(Marca::chiusura(v.fattura))
                                                : std::nullopt;
        const std::optional<bool> ucciso =
            nelFiglio(QString::number(*v.documento), inizio, n, mira);
        if (!ucciso) return;
        ++tentativiConGuasti;
        const QStringList inviati = rt.comandi().mid(inizio);
        if (mira) {
            n = int(inviati.size()) + 1;
            for (qsizetype i = inviati.size() - 1; i >= 0; --i)
                if (inviati.at(i).startsWith(*mira)) n = int(i) + 1;
        }
        // Killed waiting for its closing's reply: the counter read before proves it.
        if (*ucciso && n >= 2 && n <= inviati.size() &&
            Marca::chiude(inviati.at(n - 1), v.fattura) &&
            (v.fattura || Marca::paga(inviati.at(n - 2))))
            segnaProvato(v, giaChiusi);
        nota(QStringLiteral("%1: the bill's button on doc %2, %3 at command %4 (%5)")
                 .arg(nome(v))
                 .arg(*v.documento)
                 .arg(*ucciso ? QStringLiteral("program killed") : QStringLiteral("ended before"))
                 .arg(n)
                 .arg(n <= inviati.size() ? inviati.at(n - 1).left(12) : QString()));
        // Its print may also have recorded another share's kept invoice.
        emesse();
        // The night's Z at the keys before the restart: no counter proves the
        // print any more, and the cashier's true word files it.
        const bool notte = *ucciso && sc.tastiera && moneta(3);
        if (notte) zAiTasti();
        riavvia(true, notte);
    }

    // The restart (Emissione::_chiediInterrotti): each interrupted document
    // settled by the counters, else asked about, answered either way unless
    // `risponde` is false (the cashier closes the question); with
    // `comeSullaCarta`, as the paper tells.
    void riavvia(bool risponde, bool comeSullaCarta = false) {
        const QList<DocumentoInterrotto> interrotti = await(conto.documentiInterrotti());
        for (const DocumentoInterrotto& d : interrotti) {
            Vendita* w = nullptr;
            for (const auto& x : vendite)
                if (x->documento == d.id) w = x.get();
            if (!w) {
                difetto(QStringLiteral("the restart asks about doc %1, no sale's").arg(d.id));
                continue;
            }
            // The restart settles by the counters first, as the program does;
            // with the printer off then only the question is left.
            // Unanswered, the restart finds the printer off: nothing settles it.
            const bool spenta = !risponde || moneta();
            if (spenta) puntaA(kPortaChiusa, Marca::modello());
            const bool daChiedere = await(paziente.saldaInterrotto(d.id));
            if (spenta) puntaA(rt.porta(), Marca::modello());
            if (!rt.attendiFine()) difetto(QStringLiteral("the double still serves a connection"));
            if (!daChiedere) {
                const bool stampato = doc(d.id).statoFiscale == kStampato;
                nota(QStringLiteral("  restart%3: doc %1 settled by the counters: %2")
                         .arg(d.id)
                         .arg(stampato ? QStringLiteral("printed") : QStringLiteral("not printed"))
                         .arg(spenta ? QStringLiteral(", the printer off") : QString()));
                if (stampato) w->emessa = true;
                continue;
            }
            if (!risponde) {
                nota(QStringLiteral("  restart: the question about doc %1 closed unanswered")
                         .arg(d.id));
                continue;
            }
            bool vero = false;
            for (const Chiuso& c : rt.chiusi())
                if (inPiedi(c) && interoDi(c, *w)) vero = true;
            const bool uscito = comeSullaCarta ? vero : moneta();
            nota(QStringLiteral("  restart%5: \"%1\" about doc %2: %3%4")
                     .arg(esiti::Emissione::testoInterrotto(d).section(QChar('\n'), 0, 0))
                     .arg(d.id)
                     .arg(uscito ? esiti::kSiUscito : QStringLiteral("No"))
                     .arg(uscito != vero ? QStringLiteral(" (wrong)") : QString())
                     .arg(spenta ? QStringLiteral(", the printer off") : QString()));
            if (uscito && !vero) w->perParola = true;
            if (!uscito && vero) nonProvato(d.id);
            if (uscito) {
                if (await(paziente.uscito(d.id))) {
                    nota(QStringLiteral("  the counters overrule the answer: owed again"));
                    w->perParola = false;
                } else {
                    w->emessa = true;
                }
            } else {
                await(conto.segnaErrore(d.id, kStampaNonAvvenuta));
            }
        }
        emesse();
    }

    // The archive's re-issue of the stored document (Emissione::riemetti):
    // one attempt; an uncertain outcome's "No" leaves it to issue again.
    bool dallArchivio(Vendita& v) {
        nota(QStringLiteral("%1: the archive's re-issue of doc %2").arg(nome(v)).arg(*v.documento));
        const RisultatoRt r = tentativo(v, true);
        if (r.esito == EsitoRt::ok || v.emessa) return v.emessa = true;
        if (r.esito == EsitoRt::incerto) {
            if (!esiti::sulloScontrinoIncompleto(r)) return v.emessa = rispondiDocumento(v, r);
            leggiMessaggio(&v, rispondiIncompleto(&v, r));
            return false;
        }
        leggiMessaggio(&v, r.messaggio, &r);
        return false;
    }

    // ---- What an order owes (`conservati`) ----

    // The archive's re-issue of each of the order's documents not issued
    // (in error or to print, a kept one too), in a random order: each is the
    // attempt of the sale whose number its cents carry, issued or not.
    void riemettiOrdine(qint64 comanda) {
        const QList<Documento> tutti = sql([&](Conn& c) {
            const Documenti& d = db.documenti();
            return d.select().where(d.comandaId.equals(comanda)).get(c);
        });
        std::vector<qint64> ids;
        for (const Documento& d : tutti)
            if (d.statoFiscale == kErrore || d.statoFiscale == kDaStampare) ids.push_back(d.id);
        std::shuffle(ids.begin(), ids.end(), caso);
        QStringList elenco;
        for (const qint64 id : ids) elenco << QString::number(id);
        nota(QStringLiteral("order %1: the archive re-issues every unissued document: %2")
                 .arg(comanda)
                 .arg(elenco.join(QStringLiteral(", "))));
        for (const qint64 id : ids) {
            const std::optional<Documento> d = cerca(id);
            if (!d || (d->statoFiscale != kErrore && d->statoFiscale != kDaStampare)) {
                nota(QStringLiteral("  doc %1 settled meanwhile").arg(id));
                continue;
            }
            Vendita* w = nullptr;
            for (const auto& x : vendite)
                if (x->comanda == comanda && d->totaleCent % 1000 == 700 + x->numero) w = x.get();
            if (!w) {
                nota(QStringLiteral("  doc %1 is no sale's whole document: left").arg(id));
                continue;
            }
            const std::optional<qint64> proprio = w->documento;
            w->documento = id;
            dallArchivio(*w);
            // Not printed: the sale's own document stays the one it had.
            if (proprio && proprio != id &&
                cerca(id).value_or(Documento{}).statoFiscale != kStampato) {
                w->documento = proprio;
                if (!suo(*w)) w->documento = id;
            }
            emesse();
        }
    }

    // An invoice (of the bill or a share) whose closing was cut before the
    // printer carried it out: "No" (true) and the retry finds the printer
    // off; the invoice made again (the first one kept while the printer
    // cannot tell) finds it off too; then the archive re-issues the order's
    // documents, the kept one among them, in any order.
    void fatturaConservata() {
        Vendita& v = moneta() ? nuovaVendita(true) : quote();
        v.fattura = true;
        mirati = {{Marca::chiusura(true), typename Marca::Doppio::Iniezione(Marca::G::chiudiInerte),
                   "link cut before the command", false, false}};
        spentaDopoNo = true;
        if (dalConto(v, false) || !crea(v)) return;
        nota(
            nome(v) +
            QStringLiteral(": the invoice made again → doc %1, the printer off").arg(*v.documento));
        puntaA(kPortaChiusa, Marca::modello());
        tentativo(v, false);
        puntaA(rt.porta(), Marca::modello());
        nota(QStringLiteral("    cashier: Chiudi"));
        riemettiOrdine(v.comanda);
    }

    // Epson: a list after an unread receipt counter ("107001" answered
    // empty) whose closing's reply is lost, denied by a wrong "No"; or a
    // share's receipt whose closing's reply is lost, its question unanswered
    // (the program closed on it) or denied, then another order's invoice
    // with no fault, then the share again from the bill or the archive.
    void casiEpson() {
        if constexpr (std::is_same_v<Marca, Epson>) {
            if (moneta()) {
                Vendita& v = nuovaVendita();
                nota(nome(v) + QStringLiteral(": the receipt counter before the list unread"));
                mirati = {{QStringLiteral("107001"),
                           {EpsonDouble::Guasto::vuota},
                           "empty reply",
                           false,
                           false},
                          chiusuraPersa(v)};
                negaUscito = true;
                dalConto(v, false);
                return;
            }
            Vendita& v = quote();
            v.fattura = false;
            mirati = {chiusuraPersa(v)};
            if (moneta()) {
                senzaDomanda = true;
            } else {
                negaUscito = spentaDopoNo = true;
            }
            dalConto(v, false);
            guasti = false;
            Vendita& f = nuovaVendita(true);
            nota(nome(f) + QStringLiteral(": another order's invoice, no fault"));
            dalConto(f, false);
            guasti = true;
            if (v.emessa) return;
            if (riemettibile(v) && moneta()) {
                dallArchivio(v);
            } else {
                dalConto(v, false);
            }
        }
    }

    // Custom: a list stopped by a refused end of payments ("3011"), its body
    // left open on the printer, then the archive's re-issue of the document
    // (or the bill again); the sales after it and the day close must leave
    // the receipt it takes standing.
    void casiCustom() {
        if constexpr (std::is_same_v<Marca, Custom>) {
            Vendita& v = nuovaVendita();
            nota(nome(v) + QStringLiteral(": the end of the payments refused"));
            mirati = {
                {comandi_custom::kFinePagamenti, {CustomDouble::Guasto::err, "err 05"}, "refused"}};
            dalConto(v, false);
            if (v.emessa) return;
            if (sc.arresti && moneta()) return arrestoNelRecupero(v);
            if (riemettibile(v)) {
                dallArchivio(v);
            } else {
                dalConto(v, false);
            }
        }
    }

    // The body the refused end of payments left open, closed by the next
    // attempt's recovery as the bill's whole receipt: the program killed
    // waiting for that closing's reply, none, one or two closures at the
    // printer's keys in the night, then the restart, answered as the paper
    // tells.
    void arrestoNelRecupero(Vendita& v) {
        const std::size_t giaChiusi = rt.chiusi().size();
        const std::optional<bool> ucciso =
            nelFiglio(QString::number(*v.documento), rt.comandi().size(), 0,
                      QString(comandi_custom::kChiudi));
        if (!ucciso) return;
        ++tentativiConGuasti;
        if (*ucciso) segnaProvato(v, giaChiusi);
        const int notti = *ucciso ? a(3) : 0;
        nota(QStringLiteral("%1: the bill's button on doc %2, %3 at the recovery's 3013, %4 "
                            "closures at the keys")
                 .arg(nome(v))
                 .arg(*v.documento)
                 .arg(*ucciso ? QStringLiteral("program killed") : QStringLiteral("ended before"))
                 .arg(notti));
        for (int i = 0; i < notti; ++i) zAiTasti();
        riavvia(true, notti > 0);
    }

    // The Zs sent and never recorded (ChiusuraGiornaliera::registraPerse, and
    // before a close): each the counters prove is recorded under its own
    // closure; one nothing can read is asked when `chiedere`, answered as the
    // paper tells, else left; so is each made at the keys past the last
    // record (the printer on: `accesa`). False when one is left.
    bool perse(bool chiedere, bool accesa = false) {
        const bool spenta = moneta(3) && !accesa;
        if (spenta) puntaA(kPortaChiusa, Marca::modello());
        const QList<ChiusuraPersa> lista = await(paziente.chiusurePerse());
        if (spenta) puntaA(rt.porta(), Marca::modello());
        if (!rt.attendiFine()) difetto(QStringLiteral("the double still serves a connection"));
        for (const ChiusuraPersa& p : lista) {
            const QString numero = p.numeroZ ? QString::number(*p.numeroZ) : QStringLiteral("?");
            if (!p.provata) {
                if (!chiedere) {
                    nota(
                        QStringLiteral("  Z %1 sent and unrecorded, unreadable%2: left")
                            .arg(numero, spenta ? QStringLiteral(", the printer off") : QString()));
                    return false;
                }
                // The paper: that closure made at the program's command. A
                // wrong "No" about one made, which a counter read since beats.
                const bool vero =
                    p.numeroZ && *p.numeroZ <= rt.z() && !zAMano.count(int(*p.numeroZ));
                const bool fatta = vero && !(sc.bugie && !accesa && moneta(3));
                nota(QStringLiteral("  \"La chiusura n. %1 è stata fatta sulla stampante?\" %2%3")
                         .arg(numero, fatta ? QStringLiteral("Sì") : QStringLiteral("No"),
                              fatta != vero ? QStringLiteral(" (wrong)") : QString()));
                if (!fatta) {
                    await(StampaFiscale::registraChiusuraNonFatta(conto, p));
                    continue;
                }
            }
            const std::optional<qint64> id =
                await(analisi.registraChiusuraPersa(p.numeroZ, p.totaleRtCent, p.riga, p.seguente));
            nota(QStringLiteral("  Z %1 %2: %3")
                     .arg(numero,
                          p.aiTasti() ? QStringLiteral("made at the keys")
                                      : QStringLiteral("sent and unrecorded"),
                          id ? QStringLiteral("recorded") : QStringLiteral("had a record")));
        }
        return true;
    }

    // The day close in a child process killed once the printer got a random
    // command of it (carried out, its reply held back); then the restart.
    void arrestoChiusura() {
        if (!perse(true)) return;
        const qsizetype inizio = rt.comandi().size();
        const int n = 1 + a(6);
        const std::optional<bool> ucciso = nelFiglio(QStringLiteral("Z"), inizio, n);
        if (!ucciso) return;
        const QStringList inviati = rt.comandi().mid(inizio);
        nota(QStringLiteral("the day close, %1 at command %2 (%3)")
                 .arg(*ucciso ? QStringLiteral("program killed") : QStringLiteral("ended before"))
                 .arg(n)
                 .arg(n <= inviati.size() ? inviati.at(n - 1).left(12) : QString()));
        // What its settling recorded, then the restart's look for its Z.
        emesse();
        (void)perse(false);
        // Ended by itself: the box would have recorded its Z.
        if (!*ucciso) (void)perse(true);
    }

    // The day close (ChiusuraGiornaliera): the printer's totals, what was
    // lost first, the Z report, and its record when it was made (asked when
    // uncertain), with the total read just before it where there is one.
    void chiusura() {
        const std::optional<TotaliRt> totali = await(paziente.totaliGiornalieri());
        if (!perse(true)) return;
        const int z = rt.z();
        // A fault on one of its commands too: the voids it makes for what the
        // printer owes, its readings, its Z.
        StampaFiscale* servizio = &paziente;
        QString guasto;
        if (guasti && moneta(3)) {
            const auto tutti = Marca::guasti();
            const auto& g = tutti.at(std::size_t(a(int(tutti.size()))));
            if (moneta()) {
                const QStringList passi = Marca::annullo();
                const QString& passo = passi.at(a(int(passi.size())));
                const int volta = 1 + a(3);
                rt.iniettaSu(passo, g.iniezione, volta);
                guasto = QStringLiteral(" (fault '%1' on void command %2, time %3)")
                             .arg(QLatin1String(g.nome), passo)
                             .arg(volta);
            } else {
                const int n = 1 + a(8);
                rt.inietta(int(rt.comandi().size()) + n, g.iniezione);
                guasto =
                    QStringLiteral(" (fault '%1' at command %2)").arg(QLatin1String(g.nome)).arg(n);
            }
            if (g.silenzio) servizio = &veloce;
        }
        const RisultatoRt r = await(servizio->chiusuraZ());
        if (!rt.attendiFine()) difetto(QStringLiteral("the double still serves a connection"));
        rt.togliGuasti();
        nota(QStringLiteral("day close%3 → %1: %2").arg(testo(r.esito), r.messaggio, guasto));
        emesse();
        // Stopped by what the printer owes, as the close's own flow asks it.
        if (r.esito == EsitoRt::incerto && r.dubbio == DubbioRt::scontrinoIncompleto)
            return leggiMessaggio(nullptr, rispondiIncompleto(nullptr, r));
        if (r.esito == EsitoRt::errore && r.dubbio == DubbioRt::annulloAMano)
            return leggiMessaggio(nullptr, r.messaggio, &r);
        // A void the settling made, uncertain: the next close checks it.
        if (r.esito == EsitoRt::incerto && r.dubbio == DubbioRt::annulloDelRecupero) return;
        const bool fatta = r.esito == EsitoRt::ok || (r.esito == EsitoRt::incerto && rt.z() != z);
        if (!fatta) return;
        // Made and uncertain: its closure is the one its own reading before
        // it gave, and the cashier's "Sì" records it there.
        if (r.esito == EsitoRt::incerto && r.numeroZ != rt.z())
            difetto(QStringLiteral("an uncertain Z %1 reported as closure %2")
                        .arg(rt.z())
                        .arg(r.numeroZ ? QString::number(*r.numeroZ) : QStringLiteral("none")));
        (void)await(analisi.statoChiusura());
        (void)await(
            analisi.registraChiusura(r.numeroZ, r.totaleRtCent ? r.totaleRtCent
                                                : totali ? std::optional<qint64>(totali->totaleCent)
                                                         : std::nullopt));
    }

    // Every Z the printer made at the program's command has exactly one
    // record (by its number where it has one), and so has each made at its
    // keys since the program first printed or voided (in a closure a
    // document of it stores, one it voided a receipt in or voided a receipt
    // of, or a Z of its own; past a record without number it may have none),
    // with the printer's total of that closure and only that closure's
    // documents; every printed row is in the record of the Z that closed its
    // closure on the printer.
    void verificaChiusure() {
        if (!perse(true, true)) difetto(QStringLiteral("a Z sent and unrecorded stays unreadable"));
        const QList<Chiusura> chiusure =
            sql([&](Conn& c) { return db.chiusure().select().get(c); });
        const QList<Documento> stampati = sql([&](Conn& c) {
            const Documenti& d = db.documenti();
            return d.select().where(d.statoFiscale.equals(kStampato)).get(c);
        });
        int fatte = 0;
        std::optional<qint64> primaStampata;
        for (int z = 42; z <= rt.z(); ++z) {
            if (zAMano.count(z)) continue;
            ++fatte;
            if (!primaStampata) primaStampata = z;
        }
        const auto prima = [&](qint64 z) {
            if (!primaStampata || z < *primaStampata) primaStampata = z;
        };
        for (const Documento& d : stampati)
            if (d.rtNumeroZ) prima(*d.rtNumeroZ);
        for (const int z : rt.chiusureDegliAnnulli()) prima(z);
        // A receipt voided at the keys too: only one the program named.
        for (const Chiuso& c : rt.chiusi())
            if (!c.fattura && rt.annullato(c.numeroZ, c.numero)) prima(c.numeroZ);
        bool senzaNumero = false;
        std::set<qint64> registrate;
        for (const Chiusura& c : chiusure) {
            senzaNumero = senzaNumero || !c.rtNumeroZ;
            if (!c.rtNumeroZ) continue;
            registrate.insert(*c.rtNumeroZ);
            if (zAMano.count(int(*c.rtNumeroZ))) ++fatte;
        }
        for (const int z : zAMano) {
            if (!primaStampata || z < *primaStampata) {
                if (registrate.count(z))
                    difetto(QStringLiteral("Z %1 made at the keys before the program printed "
                                           "recorded")
                                .arg(z));
            } else if (!senzaNumero && !registrate.count(z)) {
                difetto(QStringLiteral("Z %1 made at the keys has no record").arg(z));
            }
        }
        if (chiusure.size() != fatte)
            difetto(
                QStringLiteral("%1 close records for %2 Z made").arg(chiusure.size()).arg(fatte));
        std::map<qint64, int> perNumero;
        std::optional<qint64> massima;
        for (const Chiusura& c : chiusure) {
            if (!c.rtNumeroZ) continue;
            const qint64 n = *c.rtNumeroZ;
            if (++perNumero[n] > 1) difetto(QStringLiteral("Z %1 recorded twice").arg(n));
            if (n < 42 || n > rt.z())
                difetto(QStringLiteral("a record of Z %1 the printer never made").arg(n));
            if (c.totaleRtCent && c.totaleRtCent != Marca::totaleZ(rt, int(n)))
                difetto(QStringLiteral("Z %1 recorded with the printer's total %2, its own %3")
                            .arg(n)
                            .arg(euro(*c.totaleRtCent))
                            .arg(euro(Marca::totaleZ(rt, int(n)).value_or(-1))));
            if (!massima || n > *massima) massima = n;
        }
        // Each printed row's closure on the printer: the one it stores, else
        // that of the printer's document of its sale (a receipt the cashier
        // said came out is stored with none).
        for (const Documento& d : stampati) {
            if (d.tipo == kAnnullo) continue;
            std::optional<qint64> z = d.rtNumeroZ;
            if (!z) z = chiusuraSullaStampante(d);
            if (!z) continue;
            if (!d.chiusuraId) {
                if (massima && *z <= *massima && !senzaChiusuraDetta(d.id, *z, chiusure))
                    difetto(QStringLiteral("doc %1 of closure %2 is in no close record")
                                .arg(d.id)
                                .arg(*z));
                continue;
            }
            for (const Chiusura& c : chiusure)
                if (c.id == *d.chiusuraId && c.rtNumeroZ && *z != *c.rtNumeroZ)
                    difetto(QStringLiteral("doc %1 of closure %2 filed under Z %3")
                                .arg(d.id)
                                .arg(*z)
                                .arg(*c.rtNumeroZ));
        }
    }

    // A printed row no reading placed in its closure: in no record, and
    // named on one with the closures it may lie in, its own among them.
    bool senzaChiusuraDetta(qint64 documentoId, qint64 z, const QList<Chiusura>& chiusure) {
        const QList<RtLog> note = sql([&](Conn& c) {
            const RtLogTable& l = db.rtLog();
            return l.select()
                .where(l.documentoId.equals(documentoId) && l.comando.equals(kChiusuraNonAccertata))
                .get(c);
        });
        if (note.isEmpty()) return false;
        const QStringList tra = note.first().risposta.value_or(QString()).split(QLatin1Char(' '));
        if (z < tra.value(0).toLongLong() || z > tra.value(1).toLongLong())
            difetto(QStringLiteral("doc %1 of closure %2 said to lie between %3")
                        .arg(documentoId)
                        .arg(z)
                        .arg(tra.join(QStringLiteral(" and "))));
        const QString riga = rigaSenzaChiusura(sql([&](Conn& c) {
            return senzaChiusuraDi(c, documentoId, tra.value(0).toLongLong(),
                                   tra.value(1).toLongLong());
        }));
        if (std::none_of(chiusure.cbegin(), chiusure.cend(), [&](const Chiusura& c) {
                return c.rtRisposta.value_or(QString()).contains(riga);
            }))
            difetto(QStringLiteral("doc %1 in no record and named on none").arg(documentoId));
        return true;
    }

    // The closure of the one document standing on the printer for the sale
    // whose row this is, when its word is not a wrong one; none else.
    std::optional<qint64> chiusuraSullaStampante(const Documento& d) {
        const Vendita* v = nullptr;
        for (const auto& w : vendite)
            if (w->documento == d.id && !w->perParola && !w->rifatta) v = w.get();
        if (!v) return std::nullopt;
        std::optional<qint64> z;
        int trovati = 0;
        for (const Chiuso& c : rt.chiusi())
            if (inPiedi(c) && interoDi(c, *v)) {
                z = c.numeroZ;
                ++trovati;
            }
        return trovati == 1 ? z : std::nullopt;
    }

    // Sales whose document a settling recorded printed (a close's, or
    // another bill's for its kept invoice) are issued.
    // The order's printed documents no issued sale holds.
    QList<Documento> libere(qint64 comanda) {
        const QList<Documento> stampati = sql([&](Conn& c) {
            const Documenti& t = db.documenti();
            return t.select()
                .where(t.comandaId.equals(comanda) && t.statoFiscale.equals(kStampato))
                .get(c);
        });
        QList<Documento> out;
        for (const Documento& d : stampati)
            if (std::none_of(vendite.begin(), vendite.end(),
                             [&](const auto& x) { return x->emessa && x->documento == d.id; }))
                out << d;
        return out;
    }

    // A replaced invoice of the order, proven printed, was recorded as it
    // was: the pending sale of its total and share is issued by it. True when
    // a sale other than `propria` was.
    bool accredita(qint64 comanda, const Vendita* propria) {
        bool altrui = false;
        for (const auto& w : vendite) {
            if (w->comanda != comanda || w->emessa) continue;
            for (const Documento& d : libere(comanda)) {
                if (d.totaleCent != w->totale || d.quota != w->quota) continue;
                w->documento = d.id;
                w->emessa = true;
                if (w.get() != propria) altrui = true;
                break;
            }
        }
        return altrui;
    }

    void emesse() {
        for (const auto& v : vendite) {
            // A wrong "Sì" about a receipt whose body the program itself found
            // still open and closed is overruled: the sale is owed again.
            if (v->emessa && v->perParola && suo(*v) &&
                cerca(*v->documento)->rtErrore == kStampaNonAvvenuta) {
                nota(nome(*v) + QStringLiteral(": the cashier's word overruled, owed again"));
                v->emessa = v->perParola = false;
            }
            if (!v->emessa && suo(*v) && cerca(*v->documento)->statoFiscale == kStampato)
                v->emessa = true;
        }
        // A kept document of an order recorded printed (by a restart, the day
        // close, another order's attempt) issues the pending sale it prints.
        std::set<qint64> comande;
        for (const auto& x : vendite)
            if (!x->emessa) comande.insert(x->comanda);
        for (const qint64 comanda : comande) (void)accredita(comanda, nullptr);
    }

    // Whether the sale's document still stands as its own: an id of one
    // deleted may be another's since.
    bool suo(const Vendita& v) {
        if (!v.documento) return false;
        const std::optional<Documento> d = cerca(*v.documento);
        return d && d->comandaId == v.comanda && d->totaleCent % 1000 == 700 + v.numero;
    }

    // The closings (their journal rows) a wrong "No" was given about: a
    // counter proves them only once the program reads one.
    std::set<qint64> nonProvati;

    QList<registro::Voce> voci() {
        const QList<RtLog> righe = await(conto.giornaleRecente(registro::kRigheLette));
        return Marca::aperte(righe, await(conto.stampati(registro::documenti(righe))));
    }

    void nonProvato(qint64 documentoId) {
        for (const registro::Voce& v : voci())
            if (v.documentoId == documentoId && v.prova == recupero::Prova::ignoto)
                nonProvati.insert(v.riga);
    }

    // Whether such a closing still waits for its reading (its document may
    // since have been discarded): a closure at the printer's keys now would
    // restart the count and leave the word to decide.
    bool attendeProva() {
        std::set<qint64> ancora;
        for (const registro::Voce& v : voci())
            if (nonProvati.count(v.riga) && v.prova == recupero::Prova::ignoto)
                ancora.insert(v.riga);
        nonProvati = ancora;
        return !ancora.empty();
    }

    bool riemettibile(const Vendita& v) {
        if (!suo(v)) return false;
        const std::optional<Documento> d = cerca(*v.documento);
        // A kept one shows no "Riemetti": being checked on the printer; nor
        // one its order no longer owes by what is printed (another document
        // kept is settled by the re-issue first).
        return d && (d->statoFiscale == kErrore || d->statoFiscale == kDaStampare) &&
               !documentoTenuto(*d) && await(giaPagatoDaiStampati(conto, d->id)).stanno.isEmpty();
    }

    // A pending sale, by one of the ways the program offers after "Chiudi".
    void dopoChiudi(Vendita& v, bool altreVendite) {
        if (moneta(6)) {
            if (sc.arresti && moneta()) {
                arrestoChiusura();
            } else {
                chiusura();
            }
            // Its counter proved it printed before the close.
            if (v.emessa) return;
        }
        if (sc.arresti && moneta(4)) {
            arresto(v);
            return;
        }
        if (sc.conservati && moneta(3)) {
            // Another share of the order comes first.
            if (v.quota && moneta()) {
                for (const auto& w : vendite) {
                    if (w.get() == &v || w->comanda != v.comanda || w->emessa) continue;
                    nota(QStringLiteral("another share of order %1 comes first").arg(v.comanda));
                    dalConto(*w, false);
                    break;
                }
                if (v.emessa) return;
            }
            riemettiOrdine(v.comanda);
            if (v.emessa) return;
        }
        if ((sc.tastiera || sc.conservati) && moneta(sc.conservati ? 3 : 8) && !attendeProva())
            zAiTasti();
        // The bill changed before it is asked again: another customer for an
        // invoice, or a line added to the order (whole euros: its cents stay).
        if (sc.modifiche && !v.quota && moneta(3)) {
            ++v.cambi;
            if (v.fattura && moneta()) {
                v.cliente = 1 - v.cliente;
                nota(nome(v) + QStringLiteral(": the customer changed"));
            } else {
                const qint64 prezzo = 1000 * (1 + a(3));
                riga(v.comanda, QStringLiteral("Caffè"), prezzo);
                v.totale += prezzo;
                nota(nome(v) + QStringLiteral(": a line of %1 € added").arg(euro(prezzo)));
            }
            dalConto(v, moneta(3));
            return;
        }
        switch (a(4)) {
            case 0:
                dalConto(v, false);
                return;
            case 1:
                dalConto(v, true);
                return;
            default:
                if (altreVendite) dalConto(nuovaVendita(), false);
                // Its document may have been recorded meanwhile.
                if (v.emessa) return;
                if (riemettibile(v)) {
                    dallArchivio(v);
                } else {
                    dalConto(v, false);
                }
                return;
        }
    }

    void zAiTasti() {
        const bool fatta = rt.chiusuraAMano();
        if (fatta) zAMano.insert(rt.z());
        nota(QStringLiteral("the cashier makes a daily closure at the printer's keys%1")
                 .arg(fatta ? QString() : QStringLiteral(": refused, a document is open")));
    }

    // A share's receipt whose closing's reply is lost, the program closed on
    // the question; a closure at the printer's keys, so no counter proves it
    // any more; then the share made again as an invoice, and the order's
    // other shares after it.
    void quotaRifattaFattura() {
        Vendita& v = quote();
        v.fattura = false;
        mirati = {chiusuraPersa(v)};
        senzaDomanda = true;
        if (dalConto(v, false)) return;
        if (!attendeProva()) zAiTasti();
        if (v.emessa) return;
        v.fattura = true;
        ++v.cambi;
        nota(nome(v) + QStringLiteral(": the share made again as an invoice"));
        dalConto(v, false);
        for (const auto& w : vendite)
            if (w.get() != &v && w->comanda == v.comanda && !w->emessa) dalConto(*w, false);
    }

    void emettiNuova() {
        if (sc.rifatte && moneta(4)) return quotaRifattaFattura();
        if (sc.conservati && moneta(3)) {
            if (moneta()) return fatturaConservata();
            casiEpson();
            if constexpr (std::is_same_v<Marca, Epson>) return;
            if (moneta()) return casiCustom();
        }
        Vendita& v = nuovaVendita();
        if (sc.arresti && moneta(3)) {
            arresto(v);
        } else {
            dalConto(v, false);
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
        emettiNuova();
        // The owner's Z at the keys, as he always did, before the program's
        // first close.
        if (sc.tastiera && moneta(3) && !attendeProva()) zAiTasti();
        while (tentativiConGuasti < limite) {
            const auto aperte = sospese();
            if (aperte.empty()) {
                if (int(vendite.size()) >= previste) break;
                emettiNuova();
                continue;
            }
            Vendita& v = *aperte.at(std::size_t(a(int(aperte.size()))));
            dopoChiudi(v, int(vendite.size()) < previste + 2);
        }

        nota(QStringLiteral("-- faults stop --"));
        guasti = false;
        emesse();
        auto aperte = sospese();
        std::shuffle(aperte.begin(), aperte.end(), caso);
        // A sale another's attempt showed owed again is settled after them.
        for (std::size_t i = 0; i < aperte.size(); ++i) {
            Vendita* v = aperte.at(i);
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
            } else if (v->tentativiSenzaGuasti > 2 + v->annulliAMano) {
                difetto(
                    nome(*v) +
                    QStringLiteral(" took %1 fault-free attempts: ").arg(v->tentativiSenzaGuasti) +
                    v->messaggiSenzaGuasti.join(QStringLiteral(" | ")));
            }
            if (i + 1 < aperte.size()) continue;
            emesse();
            for (Vendita* w : sospese())
                if (std::find(aperte.begin(), aperte.end(), w) == aperte.end()) aperte.push_back(w);
        }
        verifica();
    }

    // A list of payments as both sides tell it: the last one's amount is what
    // was left to pay (change and the Epson's "0" alike).
    static std::vector<DocumentoChiuso::Pagamento> pareggiati(
        std::vector<DocumentoChiuso::Pagamento> p, qint64 totale) {
        if (p.empty()) return p;
        qint64 prima = 0;
        for (std::size_t i = 0; i + 1 < p.size(); ++i) prima += p[i].importo;
        p.back().importo = totale - prima;
        return p;
    }
    static QString descrivi(const std::vector<DocumentoChiuso::Pagamento>& p) {
        QStringList t;
        for (const auto& x : p) t << QStringLiteral("%1:%2").arg(x.tipo).arg(x.importo);
        return t.join(QChar(' '));
    }

    // The database's payments and customer against the printer's document.
    void confronta(const Vendita& v, const Documento& d, const Chiuso& c) {
        const DocumentoVista vista = await(conto.caricaDocumento(d.id));
        std::vector<DocumentoChiuso::Pagamento> pagati;
        for (const auto& [p, m] : vista.pagamenti)
            pagati.push_back({m.tipoRt == QStringLiteral("CONTANTI")       ? 1
                              : m.tipoRt == QStringLiteral("NON_RISCOSSO") ? 51
                                                                           : 3,
                              p.importoCent});
        const auto attesi = pareggiati(pagati, d.totaleCent);
        const auto stampati = pareggiati(c.pagamenti, c.totaleCent);
        if (attesi != stampati)
            difetto(nome(v) + QStringLiteral(" stored paid %1, the printer's %2")
                                  .arg(descrivi(attesi), descrivi(c)));
        if (!c.fattura) return;
        const QJsonObject o =
            QJsonDocument::fromJson(d.clienteJson.value_or(QString()).toUtf8()).object();
        const QString cliente = o.value(QStringLiteral("ragione_sociale")).toString() + QChar('|') +
                                o.value(QStringLiteral("partita_iva")).toString();
        // The printers print it in capitals.
        if (cliente.toUpper() != c.cliente.toUpper())
            difetto(nome(v) +
                    QStringLiteral(" stored to %1, the printer's %2").arg(cliente, descrivi(c)));
    }

    // What stands on paper for each order: never more than its total, and
    // at most one invoice for each sale (an incomplete receipt a wrong word
    // left standing is the cashier's).
    void ordini(const std::vector<Chiuso>& inPiediOra) {
        std::map<qint64, qint64> totale;
        std::map<qint64, qint64> suCarta;
        for (const auto& v : vendite) totale[v->comanda] += v->totale;
        for (const auto& v : vendite) {
            int fatture = 0;
            for (const Chiuso& c : inPiediOra) {
                if (!diVendita(c, *v) || lasciati.contains({c.numeroZ, c.numero})) continue;
                suCarta[v->comanda] += c.totaleCent;
                if (c.fattura) ++fatture;
            }
            if (fatture > 1)
                difetto(nome(*v) + QStringLiteral(" has %1 invoices on the printer").arg(fatture));
        }
        for (const auto& [comanda, somma] : suCarta)
            if (somma > totale[comanda])
                difetto(QStringLiteral("order %1 stands on paper for %2 €, its total is %3 €")
                            .arg(comanda)
                            .arg(euro(somma), euro(totale[comanda])));
    }

    // The printer's documents standing equal the database's printed ones,
    // one per sale, with kind, total and the numbers stored (with
    // `pagamenti`, payments and customer too); promises kept.
    //
    // A wrong answer, where no reading could prove the truth, moves the
    // invariant as the user's word does: a sale a wrong "Sì, è uscito"
    // recorded printed holds exactly one printed row and at most one
    // document of its own standing on paper (none, or the one the printer
    // closed by itself later), whose numbers and payments are not compared;
    // an incomplete receipt a wrong word kept from its void (called another
    // bill's, or its void said made) may stand. Every other invariant holds
    // as it is: a wrong "No" about a document a counter proves closed changes
    // nothing.
    void verifica() {
        verificaChiusure();
        const std::vector<Chiuso> chiusi = rt.chiusi();
        const QList<Documento> stampati = sql([&](Conn& c) {
            const Documenti& d = db.documenti();
            return d.select().where(d.statoFiscale.equals(kStampato)).get(c);
        });
        std::vector<Chiuso> inPiediOra;
        for (const Chiuso& c : chiusi)
            if (inPiedi(c)) inPiediOra.push_back(c);

        // The printer's documents a sale made again holds, by kind and number.
        std::set<std::pair<bool, qint64>> diRifatte;
        const auto numeroDi = [](const Chiuso& c) { return c.fattura ? *c.fattura : c.numero; };
        for (const auto& v : vendite) {
            if (v->rifatta) {
                // Its printed documents together are the sale, each standing
                // once on the printer as stored.
                qint64 somma = 0;
                for (const Documento& d : stampati) {
                    if (d.comandaId != v->comanda) continue;
                    somma += d.totaleCent;
                    // Stored without a number (its closing's reply lost): by its total.
                    std::vector<Chiuso> uguali;
                    for (const Chiuso& c : inPiediOra)
                        if ((d.tipo == kFattura) == c.fattura.has_value() &&
                            (!d.rtNumeroDoc || *d.rtNumeroDoc == numeroDi(c)) &&
                            d.totaleCent == c.totaleCent)
                            uguali.push_back(c);
                    if (uguali.size() != 1)
                        difetto(nome(*v) + QStringLiteral(", made again, has doc %1 standing "
                                                          "%2 time(s) on the printer")
                                               .arg(d.id)
                                               .arg(uguali.size()));
                    for (const Chiuso& c : uguali)
                        diRifatte.insert({c.fattura.has_value(), numeroDi(c)});
                }
                if (somma != v->totale)
                    difetto(nome(*v) + QStringLiteral(", made again, has printed documents of "
                                                      "%1 in all")
                                           .arg(somma));
                continue;
            }
            std::vector<Documento> suoi;
            for (const Documento& d : stampati)
                if (d.comandaId == v->comanda && d.totaleCent % 1000 == 700 + v->numero)
                    suoi.push_back(d);
            std::vector<Chiuso> carta;
            // A receipt a recovery closed whole stays by the cashier's wrong "No".
            for (const Chiuso& c : inPiediOra)
                if (v->perParola ? diVendita(c, *v)
                                 : stessoTotale(c, *v) &&
                                       (c.fattura || !lasciati.contains({c.numeroZ, c.numero})))
                    carta.push_back(c);
            if (v->perParola) {
                if (suoi.size() != 1 || carta.size() > 1)
                    difetto(nome(*v) + QStringLiteral(" recorded by the cashier's word has %1 "
                                                      "printed document(s) and %2 on the printer")
                                           .arg(suoi.size())
                                           .arg(carta.size()));
                continue;
            }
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
            const qint64 numero = c.fattura ? *c.fattura : c.numero;
            if (d.rtNumeroDoc && *d.rtNumeroDoc != numero)
                difetto(nome(*v) + QStringLiteral(" stored with number %1, the printer's is %2")
                                       .arg(*d.rtNumeroDoc)
                                       .arg(numero));
            if (d.rtNumeroZ && *d.rtNumeroZ != c.numeroZ)
                difetto(nome(*v) + QStringLiteral(" stored with closure %1, the printer's is %2")
                                       .arg(*d.rtNumeroZ)
                                       .arg(c.numeroZ));
            if (sc.pagamenti) confronta(*v, d, c);
        }
        // Nothing else stands: no incomplete receipt, no document of nobody's.
        for (const Chiuso& c : inPiediOra) {
            const bool diUnaVendita =
                lasciati.contains({c.numeroZ, c.numero}) ||
                diRifatte.contains({c.fattura.has_value(), numeroDi(c)}) ||
                std::any_of(vendite.begin(), vendite.end(), [&](const auto& v) {
                    return v->perParola ? diVendita(c, *v) : stessoTotale(c, *v);
                });
            if (!diUnaVendita)
                difetto(QStringLiteral("the printer's ") + descrivi(c) +
                        QStringLiteral(" stands, no sale's whole document"));
        }
        for (const auto& [numero, z, messaggio] : promessi) {
            std::optional<Chiuso> c = scontrino(numero);
            for (const Chiuso& k : chiusi)
                if (z && !k.fattura && k.numero == numero && k.numeroZ == *z) c = k;
            // Unless the bill came back to what it sells: then it is its print.
            if (!c || (inPiedi(*c) && !registrato(*c)))
                difetto(QStringLiteral("receipt n. %1 not voided, promised by: ").arg(numero) +
                        messaggio);
        }
        for (const int n : senzaIncompleti)
            for (const Chiuso& c : inPiediOra)
                if (incompletoDi(c, *vendite.at(std::size_t(n - 1))) &&
                    !lasciati.contains({c.numeroZ, c.numero}))
                    difetto(QStringLiteral("sale %1's incomplete ").arg(n) + descrivi(c) +
                            QStringLiteral(" stands after a message promised its void"));
        ordini(inPiediOra);
        // Every order whose sales were all issued owes nothing more.
        std::set<qint64> comande;
        for (const auto& v : vendite) comande.insert(v->comanda);
        for (const qint64 comanda : comande) {
            if (std::any_of(vendite.begin(), vendite.end(),
                            [&](const auto& v) { return v->comanda == comanda && !v->emessa; }))
                continue;
            const qint64 deve = await(conto.residuo(comanda)).totaleCent();
            if (deve != 0)
                difetto(QStringLiteral("order %1, every sale issued, still owes %2 €")
                            .arg(comanda)
                            .arg(euro(deve)));
        }
        // A receipt a printed row holds is what its table paid with.
        for (const Documento& d : stampati)
            if (d.tipo == kCommerciale && d.rtNumeroDoc && d.rtNumeroZ &&
                rt.annullato(int(*d.rtNumeroZ), int(*d.rtNumeroDoc)))
                difetto(QStringLiteral("doc %1 holds receipt n. %2 of closure %3, voided")
                            .arg(d.id)
                            .arg(*d.rtNumeroDoc)
                            .arg(*d.rtNumeroZ));
        for (const Provato& p : provati) {
            const Vendita& v = *vendite.at(std::size_t(p.vendita - 1));
            // Voided once its bill changed: the bill sold otherwise.
            if (rt.annullato(p.z, p.numero) && v.cambi == p.cambi)
                difetto(QStringLiteral("receipt n. %1 of closure %2, %3's print proven by a "
                                       "counter, is voided")
                            .arg(p.numero)
                            .arg(p.z)
                            .arg(nome(v)));
        }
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
            if (qEnvironmentVariableIsSet("TAVOLEX_CASSA_GIORNALE")) {
                nota(QStringLiteral("journal:"));
                for (const RtLog& r : await(conto.giornaleRecente(100000)))
                    nota(QStringLiteral("  R%1 doc %2: %3 → %4 (%5)")
                             .arg(r.id)
                             .arg(r.documentoId ? QString::number(*r.documentoId)
                                                : QStringLiteral("-"))
                             .arg(r.comando, r.risposta.value_or(QStringLiteral("∅")), r.esito));
            }
        }
        const QStringList violazioni = rt.violazioni();
        if (!violazioni.isEmpty())
            difetto(QStringLiteral("protocol violations: ") +
                    violazioni.join(QStringLiteral("; ")));
    }
};

// Plays one round; answers its trace when an invariant failed.
template <class Marca>
std::optional<QString> giro(unsigned seme, Scenari scenari) {
    Giro<Marca> g(seme, scenari);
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

// The program the `arresti` family kills: the bill's print of one document,
// or the day close ("Z"), on the database of the round, in a process of its own.
TEST(Cassa, DISABLED_figlio) {
    const QStringList parti = QString::fromUtf8(qgetenv("TAVOLEX_CASSA_FIGLIO")).split(QChar('\n'));
    ASSERT_EQ(parti.size(), 2);
    TavolexDb db{DbConnection{DbLocation::inFolder(parti.at(0), QDir::tempPath())},
                 TavolexDb::defaultRules()};
    const auto orologio =
        std::make_shared<FixedClock>(QDateTime(QDate(2026, 6, 1), QTime(14, 3, 7), Qt::LocalTime));
    ZeltoRepo zelto{db, orologio};
    zelto.setOperatore(QStringLiteral("Anna"));
    ContoRepo conto{db, zelto, orologio};
    StampaFiscale stampa{conto, tempiSweep(std::chrono::seconds(60))};
    if (parti.at(1) == QStringLiteral("Z")) {
        (void)await(stampa.chiusuraZ());
        return;
    }
    (void)await(stampa.emetti(parti.at(1).toLongLong()));
}

TEST(Cassa, aCashierModelLeavesThePrinterEqualToTheDatabase) {
    const QByteArray semeTesto = qgetenv("TAVOLEX_CASSA_SEME");
    const unsigned seme = semeTesto.isEmpty() ? std::random_device{}() : semeTesto.toUInt();
    const QByteArray giriTesto = qgetenv("TAVOLEX_CASSA_GIRI");
    const int giri = giriTesto.isEmpty() ? kGiriPredefiniti : giriTesto.toInt();
    const Scenari scenari = Scenari::daAmbiente();
    const auto inizio = std::chrono::steady_clock::now();
    QStringList falliti;
    for (int i = 0; i < giri; ++i) {
        const unsigned s = seme + unsigned(i);
        // Each round's make by its own seed, so a replay of it alone agrees.
        const std::optional<QString> traccia =
            s % 2 ? giro<Custom>(s, scenari) : giro<Epson>(s, scenari);
        if (!traccia) continue;
        falliti << QString::number(s);
        ADD_FAILURE() << traccia->toStdString()
                      << "\nReplay this round with TAVOLEX_CASSA_SEME=" << s
                      << " TAVOLEX_CASSA_GIRI=1 TAVOLEX_CASSA_SCENARI="
                      << (qEnvironmentVariableIsSet("TAVOLEX_CASSA_SCENARI")
                              ? qgetenv("TAVOLEX_CASSA_SCENARI").constData()
                              : kScenariPredefiniti);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - inizio)
                        .count();
    std::printf("cashier sweep: seed %u, %d rounds in %lld ms, %d killed, %d failed%s%s\n", seme,
                giri, static_cast<long long>(ms), uccisi, int(falliti.size()),
                falliti.isEmpty() ? "" : ": ", falliti.join(' ').toUtf8().constData());
}

}  // namespace
}  // namespace tavolex::test
