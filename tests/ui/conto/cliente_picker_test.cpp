/*
 * Drives the customer picker and the customer card through a real window, a test database and a
 * loopback VIES, and checks what staff see against what is stored. A helper opens a dialog and
 * hands back its future; the test then types and taps, waits on a visible state, and compares the
 * future's result with a fresh read of the table. The fixture finds the open dialog anew on each
 * call, so a null picker or card means that it has closed. Lookups and saves finish later than the
 * tap that starts them, so tests wait for them before asserting. The field checks and the write
 * record are plain functions and are tested without a window.
 */
#include "screens/conto/cliente_picker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <chrono>

#include "doubles/vies_double.h"
#include "harness/prova_servizi.h"
#include "harness/schermo.h"
#include "screens/conto/scheda_cliente.h"
#include "support/test_db.h"
#include "ui/barra_avvisi.h"
#include "ui/campo_ricerca.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/widgets.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;
using namespace std::chrono_literals;

namespace {

// Numbers whose check digit is right, and one whose is not.
const QString kPivaGiusta = QStringLiteral("01234567897");
const QString kAltraPiva = QStringLiteral("12345678903");
// The check digit follows the Luhn scheme. For 0123456789 the digits in odd places add up to
// 0+2+4+6+8 = 20, the others doubled and reduced by 9 when above 9 give 2+6+1+5+9 = 23; 43 needs 7
// to reach a multiple of ten. So 01234567897 is right and the same number ending in 0 is wrong.
const QString kPivaSbagliata = QStringLiteral("01234567890");

// The picker and the card over the first data, VIES answered by the
// loopback double.
class ClientePickerTest : public ProvaServizi {
protected:
    // Copies the double's address and the timeouts into the services' configuration. Both members
    // are already built when SetUp runs, and a derived fixture that wants other timeouts must
    // change tempi before it calls this.
    void configura(ServiziConfig& config) override {
        config.servizioVies = vies.indirizzo();
        config.tempiVies = tempi;
    }
    void SetUp() override {
        // The harness sets up first: the page and the window used below belong to it.
        ProvaServizi::SetUp();
        pagina(base = new QWidget);
        ASSERT_TRUE(mostra(finestra.get()));
    }

    // Made anew at each call, so it refers to the services and the navigator as they are at that
    // moment.
    ServiziCliente servizi() { return {s().conto(), s().vies(), nav()}; }

    // Returns the future without waiting for it, so the test can act on the open dialog and check
    // that nothing was answered yet. EXPECT is used because gtest's ASSERT macros need a function
    // returning void.
    QFuture<std::optional<Cliente>> apriPicker() {
        auto futuro = scegliCliente(base, servizi());
        EXPECT_NE(picker(), nullptr);
        return futuro;
    }
    // Without a customer the card is for a new one; with one it edits that record. The difference
    // matters for VIES too: only the card for a new customer starts a lookup by itself.
    QFuture<std::optional<Cliente>> apriScheda(const std::optional<Cliente>& cliente = {}) {
        auto futuro = _SchedaCliente::apri(nav(), servizi(), cliente);
        EXPECT_NE(scheda(), nullptr);
        return futuro;
    }
    // A closed dialog's widget can still be among the window's children, so each one found counts
    // only while its overlay is still shown. Tests rely on this to read null as "closed" and to
    // reach the second picker after a first one.
    _SceltaCliente* picker() const {
        for (auto* p : finestra->findChildren<_SceltaCliente*>()) {
            if (ancoraMostrata(Sovrapposizione::di(p))) return p;
        }
        return nullptr;
    }
    // Same search as for the picker. The two can be open together, the card over the picker, and
    // each is found by its own type.
    _SchedaCliente* scheda() const {
        for (auto* p : finestra->findChildren<_SchedaCliente*>()) {
            if (ancoraMostrata(Sovrapposizione::di(p))) return p;
        }
        return nullptr;
    }

    // The names the list shows, top first; "-" for the empty line, none
    // before the first answer.
    QStringList mostrati() const {
        // No picker gives the same empty list as a picker still waiting for its first answer. A
        // test that must tell them apart checks picker() itself.
        if (picker() == nullptr) return {};
        QWidget* vuoto = trova(picker(), "nessun_cliente");
        // The empty line is looked at before the list, so "no customers found" stays distinct from
        // "nothing answered yet".
        if (vuoto != nullptr && vuoto->isVisible()) return {QStringLiteral("-")};
        ElencoClienti* elenco = picker()->elenco();
        if (!elenco->isVisible()) return {};
        QStringList nomi;
        for (RigaCliente* r : elenco->righe()) nomi << r->text();
        return nomi;
    }
    bool attendiElenco(const QStringList& nomi) {
        // The wait ends at the first match or at its time limit. The comparison is then made again
        // with EXPECT_EQ, so a failure prints both lists instead of a bare false, and the test
        // goes on.
        const bool ok = attendi([&] { return mostrati() == nomi; });
        EXPECT_EQ(mostrati(), nomi);
        return ok;
    }
    // Finds a row by its exact name, the first one if two are equal, and null if there is none. It
    // needs an open picker, and the tests call it after attendiElenco so that the rows are there.
    RigaCliente* riga(const QString& nome) const {
        for (RigaCliente* r : picker()->elenco()->righe()) {
            if (r->text() == nome) return r;
        }
        return nullptr;
    }

    // Saves straight through the service, without the card: nothing is trimmed, put in capitals or
    // checked, which lets tests store inactive customers and numbers the card would question.
    // Returns the new row's id.
    qint64 nuovoCliente(const QString& nome, std::optional<QString> piva,
                        std::optional<QString> cf = {}, std::optional<QString> citta = {},
                        qint64 attivo = 1) {
        ClientiCompanion r;
        r.ragioneSociale = nome;
        r.partitaIva = piva;
        r.codiceFiscale = cf;
        r.citta = citta;
        r.attivo = attivo;
        return await(s().conto().salvaCliente(r, std::nullopt));
    }
    // Reads the whole table with no filter, inactive rows included, so its size shows whether a
    // save inserted, updated or did nothing.
    QList<Cliente> tuttiIClienti() {
        TavolexDb* db = &s().db();
        return await(db->run([db](Conn& c) { return db->clienti().select().get(c); }));
    }
    // A fresh read by id, used as the truth against which a future's result is compared.
    Cliente clienteDb(qint64 id) { return await(s().conto().cliente(id)); }

    // Fills the card's fields, each through its own text.
    void compila(const QMap<QString, QString>& valori) {
        // QMap runs in key order, not in the order written: {"ragione", "piva"} sets piva first,
        // then ragione. On a new customer's card a valid number under "piva" starts a lookup at
        // that moment, before the later keys are filled in.
        for (auto it = valori.cbegin(); it != valori.cend(); ++it) {
            scheda()->campo(it.key())->setText(it.value());
        }
    }
    // Gives the error line under a field, or an empty string when it is hidden. A key without an
    // error label gives an empty string as well, so a mistyped key would pass a check for "no
    // error".
    QString erroreSotto(const QString& chiave) const {
        auto* l = trova<QLabel>(scheda(), "errore_" + chiave);
        return l != nullptr && l->isVisible() ? l->text() : QString();
    }
    // The checks have run when this returns, so error lines can be read at once. A save that
    // passes them ends later: wait for the card's future.
    void salva() { clicca(trovaTesto(scheda(), "Salva e usa")); }
    // Waits only until the card is not busy, which is also true before a lookup has begun. Check
    // occupato() or the double's requests first, or this may return without any lookup having run.
    bool attendiVies() {
        return attendi([&] { return scheda() != nullptr && !scheda()->occupato(); }, 10000);
    }
    QString avviso() { return nav().avvisi()->testo(); }

    // Generous limits, so that a slow machine doesn't turn an ordinary answer into a timeout; the
    // 300 ms replies used below stay far inside them.
    ViesTempi tempi{5s, 5s, 5s, 5s};
    // gtest builds a new fixture for each test, so the count of requests starts at zero in each.
    // Inside a test it keeps growing, which is why loops compare it with a count taken earlier.
    ViesDouble vies;
    // The page the picker is opened from; set in SetUp and handed to the harness there.
    QWidget* base = nullptr;
};

}  // namespace

// ---- The picker

TEST_F(ClientePickerTest, AnEmptyTableOffersOnlyANewCustomer) {
    // An empty table is an answer of its own: first nothing is shown, then the empty line. The
    // future stays open throughout, since only a choice or a closing finishes it.
    auto futuro = apriPicker();
    // Nothing before the first answer.
    EXPECT_EQ(mostrati(), QStringList());
    EXPECT_NE(trovaTesto(picker(), "Cliente per la fattura"), nullptr);
    // The search field has the focus as soon as the dialog opens, so staff can type without a tap.
    EXPECT_EQ(QApplication::focusWidget(), picker()->campoRicerca());
    EXPECT_EQ(picker()->campoRicerca()->placeholderText(),
              "Ragione sociale, P.IVA o codice fiscale");
    attendiElenco({"-"});
    EXPECT_EQ(trova<QLabel>(picker(), "nessun_cliente")->text(),
              "Nessun cliente. Creane uno nuovo.");
    // The cast checks the kind of button as well as its text. It stops the test on null, because
    // the height is read from it next.
    auto* nuovo = qobject_cast<BottonePieno*>(trovaTesto(picker(), "Nuovo cliente"));
    ASSERT_NE(nuovo, nullptr);
    EXPECT_EQ(nuovo->height(), 52);
    // The dialog is 560 × 560 on a tablet.
    EXPECT_EQ(Sovrapposizione::di(picker())->carta()->size(), QSize(560, 560));
    EXPECT_FALSE(futuro.isFinished());
}

// Customers are stored as Verdi, Bianchi, Rossi, so the expected Bianchi, Rossi, Verdi can't come
// from the order of insertion.
TEST_F(ClientePickerTest, ListsActiveCustomersByNameAndSearchesNameVatNumberAndTaxCode) {
    nuovoCliente("Verdi Snc", kAltraPiva, {}, "Torino");
    nuovoCliente("Bianchi Srl", kPivaGiusta, "01234567897", "Milano");
    nuovoCliente("Rossi Mario", {}, "RSSMRA80A01H501U");
    nuovoCliente("Archiviato Spa", "11111111111", {}, {}, 0);
    auto futuro = apriPicker();
    attendiElenco({"Bianchi Srl", "Rossi Mario", "Verdi Snc"});
    EXPECT_EQ(riga("Bianchi Srl")->dettagli(), "P.IVA 01234567897 · CF 01234567897 · Milano");
    // Without a VAT number only the tax code (and the town when there is one).
    EXPECT_EQ(riga("Rossi Mario")->dettagli(), "CF RSSMRA80A01H501U");
    EXPECT_EQ(riga("Verdi Snc")->dettagli(), "P.IVA 12345678903 · Torino");
    EXPECT_NE(riga("Verdi Snc")->pulsanteModifica()->toolTip(), QString());
    EXPECT_EQ(riga("Verdi Snc")->pulsanteModifica()->toolTip(), "Modifica cliente");

    // Each case replaces the text of the one before, with no reset between them. "4567" finds
    // 0123(4567)897 and 123(4567)8903 but not Rossi, who has no VAT number; "11111" would match
    // only the archived customer, so it must give the empty line.
    const struct {
        const char* testo;
        QStringList nomi;
    } casi[] = {
        {"ross", {"Rossi Mario"}},               // inside the name, any case
        {"  verdi ", {"Verdi Snc"}},             // trimmed
        {"4567", {"Bianchi Srl", "Verdi Snc"}},  // inside the VAT number
        {"H501", {"Rossi Mario"}},               // inside the tax code
        {"11111", {"-"}},                        // inactive customers never show
        {"nessuno", {"-"}},
        {"", {"Bianchi Srl", "Rossi Mario", "Verdi Snc"}},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.testo);
        picker()->campoRicerca()->setText(QString::fromUtf8(caso.testo));
        // cerca() gives the text as typed, blanks included: "  verdi " comes back whole although
        // the search itself ignores the outer blanks.
        EXPECT_EQ(picker()->cerca(), QString::fromUtf8(caso.testo));
        attendiElenco(caso.nomi);
    }

    // Typed one key at a time, each key a new search: only the last one shows.
    picker()->campoRicerca()->setFocus();
    scrivi(finestra.get(), "bia");
    attendiElenco({"Bianchi Srl"});
    // The list is already right here, so it is read again after the database and the event queue
    // had their turn. A late answer to "b" or "bi" that replaced the last one would show up now.
    attendiDatabase();
    QCoreApplication::processEvents();
    EXPECT_EQ(mostrati(), QStringList{"Bianchi Srl"});
    EXPECT_FALSE(futuro.isFinished());
}

TEST_F(ClientePickerTest, FollowsTheDatabaseWhileOpen) {
    nuovoCliente("Bianchi Srl", kPivaGiusta);
    // The future isn't needed: the test only watches the list, and letting go of the future leaves
    // the dialog open.
    apriPicker();
    attendiElenco({"Bianchi Srl"});
    // Saved elsewhere (another device, the card of another screen).
    nuovoCliente("Azzurri Sas", kAltraPiva);
    attendiElenco({"Azzurri Sas", "Bianchi Srl"});
    // The search text must stay in force when the table changes. "azz" drops Bianchi, and the
    // customer saved next enters the filtered list without the text being touched; "Azzurri Sas"
    // sorts before "Azzurrini Srl" because a blank comes before "n".
    picker()->campoRicerca()->setText("azz");
    attendiElenco({"Azzurri Sas"});
    nuovoCliente("Azzurrini Srl", "22222222222");
    attendiElenco({"Azzurri Sas", "Azzurrini Srl"});
}

// Goes through the ways the picker's future ends: a choice gives the customer, while the close
// button, a tap outside and a page that has gone give an empty optional. The future finishes in
// each case, so a caller waiting on it is never left hanging.
TEST_F(ClientePickerTest, ATapChoosesTheCustomerAndClosingAnswersNothing) {
    const qint64 id = nuovoCliente("Bianchi Srl", kPivaGiusta, {}, "Milano");
    nuovoCliente("Verdi Snc", kAltraPiva);

    auto scelta = apriPicker();
    attendiElenco({"Bianchi Srl", "Verdi Snc"});
    // The tap lands near the row's left edge, because the row also holds the edit button, which
    // opens the card instead of choosing.
    clicca(riga("Bianchi Srl"), QPoint(40, 20));
    ASSERT_TRUE(attendiFuturo(scelta));
    ASSERT_TRUE(scelta.result().has_value());
    // The whole record is compared, so the answer must carry all the stored fields and not just
    // the name the row shows.
    EXPECT_EQ(*scelta.result(), clienteDb(id));
    EXPECT_EQ(picker(), nullptr);

    auto chiusa = apriPicker();
    attendiElenco({"Bianchi Srl", "Verdi Snc"});
    auto* chiudi = trova(picker(), "Chiudi");
    ASSERT_NE(chiudi, nullptr);
    EXPECT_EQ(chiudi->toolTip(), "Chiudi");
    clicca(chiudi);
    ASSERT_TRUE(attendiFuturo(chiusa));
    EXPECT_FALSE(chiusa.result().has_value());

    // A tap outside the dialog.
    auto fuori = apriPicker();
    cliccaFinestra(finestra.get(), QPoint(8, 8));
    ASSERT_TRUE(attendiFuturo(fuori));
    EXPECT_FALSE(fuori.result().has_value());

    // A page no longer shown opens nothing.
    auto* andata = new QWidget;
    nav().push(andata);
    nav().chiudi(andata);
    auto nessuna = scegliCliente(andata, servizi());
    // No wait here: the future must come back already finished, as no dialog exists that could
    // finish it later.
    EXPECT_TRUE(nessuna.isFinished());
    EXPECT_FALSE(nessuna.result().has_value());
}

// Opens the card twice over the same picker. Cancelling must return to the picker with its search
// and list intact; saving must finish the picker's own future, with no further tap on the row.
TEST_F(ClientePickerTest, EditingFromThePickerAnswersTheSavedCustomer) {
    const qint64 id = nuovoCliente("Bianchi Srl", kPivaGiusta, {}, "Milano");
    nuovoCliente("Verdi Snc", kAltraPiva);
    auto scelta = apriPicker();
    // "hi S" runs across the blank in "Bianchi Srl" and isn't in "Verdi Snc", so the search takes
    // inner blanks as they are.
    picker()->campoRicerca()->setText("hi S");
    attendiElenco({"Bianchi Srl"});

    // A card answering nothing leaves the picker as it was.
    clicca(riga("Bianchi Srl")->pulsanteModifica());
    ASSERT_NE(scheda(), nullptr);
    EXPECT_NE(trovaTesto(scheda(), "Modifica cliente"), nullptr);
    EXPECT_EQ(scheda()->campo("piva")->text(), kPivaGiusta);
    EXPECT_EQ(scheda()->campo("citta")->text(), "Milano");
    // A field stored as null is shown as empty text.
    EXPECT_EQ(scheda()->campo("cf")->text(), "");
    clicca(trovaTesto(scheda(), "Annulla"));
    // The card may take a moment to go after the tap, so its absence is waited for before the
    // picker is looked at.
    ASSERT_TRUE(attendi([&] { return scheda() == nullptr; }));
    EXPECT_NE(picker(), nullptr);
    EXPECT_EQ(picker()->cerca(), "hi S");
    EXPECT_EQ(mostrati(), QStringList{"Bianchi Srl"});
    EXPECT_FALSE(scelta.isFinished());

    // An edit saved: the picker closes at once with the customer as stored.
    clicca(riga("Bianchi Srl")->pulsanteModifica());
    // Untidy on purpose: "  Monza " must be stored as "Monza" and "mb" as "MB", so the answer has
    // to be the record read back and not the text in the fields.
    compila({{"citta", "  Monza "}, {"provincia", "mb"}, {"pec", "bianchi@pec.it"}});
    salva();
    ASSERT_TRUE(attendiFuturo(scelta));
    ASSERT_TRUE(scelta.result().has_value());
    const Cliente salvato = clienteDb(id);
    EXPECT_EQ(*scelta.result(), salvato);
    EXPECT_EQ(salvato.citta, "Monza");
    EXPECT_EQ(salvato.provincia, "MB");
    // A PEC and no SDI code: none is stored.
    EXPECT_EQ(salvato.codiceSdi, std::nullopt);
    // Still two rows: the save updated Bianchi and added none.
    EXPECT_EQ(tuttiIClienti().size(), 2);
    EXPECT_EQ(picker(), nullptr);
}

// The same path from the picker's other button, on an empty table: the card's save finishes the
// picker's future with the row just inserted.
TEST_F(ClientePickerTest, ANewCustomerFromThePickerIsAtOnceTheChosenOne) {
    auto scelta = apriPicker();
    attendiElenco({"-"});
    clicca(trovaTesto(picker(), "Nuovo cliente"));
    ASSERT_NE(scheda(), nullptr);
    EXPECT_NE(trovaTesto(scheda(), "Nuovo cliente"), nullptr);
    compila({{"ragione", " Gialli Srl "}, {"cf", "gllmra80a01h501u"}, {"sdi", "abc1234"}});
    salva();
    ASSERT_TRUE(attendiFuturo(scelta));
    ASSERT_TRUE(scelta.result().has_value());
    const QList<Cliente> clienti = tuttiIClienti();
    ASSERT_EQ(clienti.size(), 1);
    EXPECT_EQ(*scelta.result(), clienti.first());
    EXPECT_EQ(clienti.first().ragioneSociale, "Gialli Srl");
    EXPECT_EQ(clienti.first().codiceFiscale, "GLLMRA80A01H501U");
    EXPECT_EQ(clienti.first().codiceSdi, "ABC1234");
    EXPECT_EQ(clienti.first().partitaIva, std::nullopt);
    // Country, active flag and uuid aren't on the card and recordCliente leaves them absent, so
    // these values are filled in when the row is saved. A uuid in text form has 36 characters: 32
    // hex digits and four hyphens.
    EXPECT_EQ(clienti.first().nazione, "IT");
    EXPECT_EQ(clienti.first().attivo, 1);
    EXPECT_EQ(clienti.first().uuid.size(), 36);
}

// ---- The card's checks and its write record

TEST(ControllaCliente, EachFieldRefusesAndAcceptsAsTheTableSays) {
    // A set of texts without faults. Each case overwrites or adds one key, so any error found must
    // come from that key.
    const QMap<QString, QString> valido{{"ragione", "Rossi"}, {"piva", kPivaGiusta}};
    // Near misses chosen for one reason each. "0123 456789" has eleven characters, but one is a
    // blank; "2O100" has five, but one is the letter O; "IT01234567897" is a right number with its
    // country prefix. Blanks at the ends are forgiven, blanks inside a VAT number aren't, although
    // the VIES lookup removes them.
    const struct {
        const char* chiave;
        const char* testo;
        const char* errore;  // "" when accepted
    } casi[] = {
        {"ragione", "", "Obbligatoria"},
        {"ragione", "   ", "Obbligatoria"},
        {"ragione", " R ", ""},
        {"piva", "0123456789", "11 cifre"},
        {"piva", "012345678901", "11 cifre"},
        {"piva", "IT01234567897", "11 cifre"},
        {"piva", "0123456789a", "11 cifre"},
        {"piva", "0123 456789", "11 cifre"},
        {"piva", " 01234567890 ", ""},  // the check digit is not checked here
        {"cf", "RSSMRA80A01H501", "16 caratteri (o 11 cifre)"},
        {"cf", "RSSMRA80A01H501UX", "16 caratteri (o 11 cifre)"},
        {"cf", "1234567890", "16 caratteri (o 11 cifre)"},
        {"cf", "RSSMRA80A01H501U", ""},
        {"cf", "01234567897", ""},
        {"cf", "  ", ""},
        {"cap", "2010", "5 cifre"},
        {"cap", "20100a", "5 cifre"},
        {"cap", "2O100", "5 cifre"},
        {"cap", " 20100 ", ""},
        {"provincia", "M", "2 lettere"},
        {"provincia", "MIL", "2 lettere"},
        {"provincia", " mi ", ""},
        {"sdi", "ABC123", "7 caratteri"},
        {"sdi", "ABC12345", "7 caratteri"},
        {"sdi", "abc1234", ""},
        // Not checked at all.
        {"indirizzo", "", ""},
        {"citta", "x", ""},
        {"pec", "non una mail", ""},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(std::string(caso.chiave) + " = '" + caso.testo + "'");
        QMap<QString, QString> testi = valido;
        testi.insert(caso.chiave, caso.testo);
        // The result maps a field's key to its message and holds only fields with a fault, so an
        // empty map means the card may be saved.
        const QMap<QString, QString> errori = controllaCliente(testi);
        if (*caso.errore == 0) {
            EXPECT_TRUE(errori.isEmpty()) << errori.values().join(", ").toStdString();
        } else {
            // Comparing the whole map also proves that one wrong field puts no message under
            // another.
            EXPECT_EQ(errori, (QMap<QString, QString>{{caso.chiave, caso.errore}}));
        }
    }
    // Neither VAT number nor tax code: the message sits under the VAT number.
    EXPECT_EQ(controllaCliente({{"ragione", "Rossi"}, {"piva", " "}, {"cf", ""}}),
              (QMap<QString, QString>{{"piva", "P.IVA o codice fiscale"}}));
    // A tax code alone is enough.
    EXPECT_TRUE(controllaCliente({{"ragione", "Rossi"}, {"cf", "RSSMRA80A01H501U"}}).isEmpty());
    // Every refusal at once (a tax code, even a wrong one, stands for the VAT number).
    EXPECT_EQ(
        controllaCliente({{"cf", "X"}, {"cap", "1"}, {"provincia", "X"}, {"sdi", "X"}}).keys(),
        (QStringList{"cap", "cf", "provincia", "ragione", "sdi"}));
    // A tax code excuses an absent VAT number, not a wrong one: "1" is still refused for its
    // length. QMap gives its keys sorted, hence the alphabetical order expected here.
    EXPECT_EQ(controllaCliente({{"piva", "1"}, {"cf", "X"}}).keys(),
              (QStringList{"cf", "piva", "ragione"}));
}

// Three states matter in the record: a value is written, null clears the column, and absent leaves
// the column as it is on an update. The SDI code has three outcomes: the typed code in capitals,
// null when only a PEC is given, and seven zeros when neither is.
TEST(RecordCliente, TrimsUpperCasesAndAppliesTheSdiRule) {
    const ClientiCompanion r = recordCliente({{"ragione", " Rossi "},
                                              {"piva", " 01234567897 "},
                                              {"cf", " rssmra80a01h501u "},
                                              {"indirizzo", "  "},
                                              {"cap", "20100"},
                                              {"citta", " Milano"},
                                              {"provincia", "mi"},
                                              {"sdi", ""},
                                              {"pec", ""}});
    EXPECT_EQ(r.ragioneSociale, Value<QString>("Rossi"));
    EXPECT_EQ(r.partitaIva, Value<QString>(kPivaGiusta));
    EXPECT_EQ(r.codiceFiscale, Value<QString>("RSSMRA80A01H501U"));
    // Emptied fields are given as null, so an update clears them.
    EXPECT_TRUE(r.indirizzo.isNull());
    EXPECT_EQ(r.cap, Value<QString>("20100"));
    EXPECT_EQ(r.citta, Value<QString>("Milano"));
    EXPECT_EQ(r.provincia, Value<QString>("MI"));
    EXPECT_TRUE(r.pec.isNull());
    // Neither SDI nor PEC: the tax drawer's code.
    EXPECT_EQ(r.codiceSdi, Value<QString>("0000000"));
    // What the card never gives.
    EXPECT_TRUE(r.id.isAbsent());
    EXPECT_TRUE(r.uuid.isAbsent());
    EXPECT_TRUE(r.nazione.isAbsent());
    EXPECT_TRUE(r.email.isAbsent());
    EXPECT_TRUE(r.attivo.isAbsent());

    // A PEC and no SDI code: no SDI code.
    const ClientiCompanion conPec = recordCliente({{"ragione", "R"}, {"pec", " r@pec.it "}});
    EXPECT_TRUE(conPec.codiceSdi.isNull());
    EXPECT_EQ(conPec.pec, Value<QString>("r@pec.it"));
    // A typed SDI code, in capitals, beside a PEC.
    const ClientiCompanion conSdi =
        recordCliente({{"ragione", "R"}, {"sdi", " abc1234 "}, {"pec", "r@pec.it"}});
    EXPECT_EQ(conSdi.codiceSdi, Value<QString>("ABC1234"));
}

// Follows one card from its first faults to a good save. Error lines appear only on a save and are
// withdrawn while typing, each judged against its own message.
TEST_F(ClientePickerTest, ChecksRunOnSaveShowUnderTheirFieldsAndGoOnceMended) {
    auto futuro = apriScheda();
    // Typing a wrong postcode shows nothing yet.
    compila({{"cap", "123"}});
    EXPECT_EQ(erroreSotto("cap"), "");
    // "123" is now judged, together with the fields left empty. The tax code gets no line of its
    // own: the message about the missing pair sits under the VAT number alone.
    salva();
    EXPECT_EQ(erroreSotto("piva"), "P.IVA o codice fiscale");
    EXPECT_EQ(erroreSotto("ragione"), "Obbligatoria");
    EXPECT_EQ(erroreSotto("cap"), "5 cifre");
    EXPECT_EQ(erroreSotto("cf"), "");
    salvaSchermata(finestra.get(), "scheda_cliente_errori");
    finestra->resize(400, 800);
    salvaSchermata(finestra.get(), "scheda_cliente_errori_telefono");
    // Checked at phone width, where the fields have the least room: no control may be smaller than
    // the size the harness asks of a touch target.
    EXPECT_EQ(bersagliPiccoli(scheda()), QList<QWidget*>());
    finestra->resize(1280, 720);

    // A line goes as soon as what is typed mends it; a new fault waits for
    // the save, and a line still true stays.
    compila({{"piva", "123"}});
    EXPECT_EQ(erroreSotto("piva"), "");
    EXPECT_EQ(erroreSotto("ragione"), "Obbligatoria");
    EXPECT_EQ(erroreSotto("cap"), "5 cifre");
    // Emptying the VAT number brings the old fault back, yet its line doesn't return by itself.
    // "2010" has four digits, so the message under the postcode is still true and remains.
    compila({{"piva", ""}, {"cap", "2010"}});
    EXPECT_EQ(erroreSotto("piva"), "");
    EXPECT_EQ(erroreSotto("cap"), "5 cifre");

    // A tax code alone is enough.
    compila({{"cf", "rssmra80a01h501u"}, {"ragione", "Rossi Mario"}, {"cap", "20100"}});
    EXPECT_EQ(erroreSotto("ragione"), "");
    EXPECT_EQ(erroreSotto("cap"), "");
    salvaSchermata(finestra.get(), "scheda_cliente_errori_ritirati");
    salva();
    ASSERT_TRUE(attendiFuturo(futuro));
    ASSERT_TRUE(futuro.result().has_value());
    EXPECT_EQ(futuro.result()->codiceFiscale, "RSSMRA80A01H501U");
    // Neither an SDI code nor a PEC was typed, so the seven zeros are stored.
    EXPECT_EQ(futuro.result()->codiceSdi, "0000000");
    EXPECT_EQ(futuro.result()->partitaIva, std::nullopt);
    EXPECT_EQ(tuttiIClienti().size(), 1);
}

// One bad field is enough to stop the write, even with the name and the VAT number in order.
TEST_F(ClientePickerTest, RefusedChecksSaveNothing) {
    auto futuro = apriScheda();
    compila({{"ragione", "Rossi"}, {"piva", kPivaGiusta}, {"sdi", "123"}});
    attendiDatabase();
    salva();
    EXPECT_EQ(erroreSotto("sdi"), "7 caratteri");
    // Gives a save started by mistake the time to reach the table and answer; without this the two
    // checks below could pass simply by being early.
    attendiDatabase();
    QCoreApplication::processEvents();
    EXPECT_FALSE(futuro.isFinished());
    EXPECT_EQ(tuttiIClienti().size(), 0);
}

TEST_F(ClientePickerTest, AnEditClearsEmptiedFieldsAndKeepsWhatTheCardNeverGives) {
    // Stored through the service because it needs an e-mail, which the card doesn't offer. That
    // value shows whether an edit leaves alone the columns it doesn't give.
    ClientiCompanion r;
    r.ragioneSociale = "Bianchi Srl";
    r.partitaIva = kPivaGiusta;
    r.indirizzo = "Via Roma 1";
    r.cap = "20100";
    r.citta = "Milano";
    r.provincia = "MI";
    r.codiceSdi = "ABCDEFG";
    r.email = "info@bianchi.it";
    r.nazione = "IT";
    const qint64 id = await(s().conto().salvaCliente(r, std::nullopt));
    // Read back before the edit, so that the uuid given at the first save is known for the
    // comparison.
    const Cliente prima = clienteDb(id);

    auto futuro = apriScheda(prima);
    // A lone blank counts as empty. With the SDI code removed and no PEC, "ABCDEFG" becomes the
    // seven zeros and not null.
    compila({{"indirizzo", " "}, {"cap", ""}, {"sdi", ""}, {"pec", ""}});
    salva();
    ASSERT_TRUE(attendiFuturo(futuro));
    ASSERT_TRUE(futuro.result().has_value());
    const Cliente letto = clienteDb(id);
    // The future carries the row as it is after the update, untouched columns included.
    EXPECT_EQ(*futuro.result(), letto);
    EXPECT_EQ(letto.indirizzo, std::nullopt);
    EXPECT_EQ(letto.cap, std::nullopt);
    EXPECT_EQ(letto.codiceSdi, "0000000");
    EXPECT_EQ(letto.citta, "Milano");
    EXPECT_EQ(letto.uuid, prima.uuid);
    EXPECT_EQ(letto.email, "info@bianchi.it");
    EXPECT_EQ(tuttiIClienti().size(), 1);
}

TEST_F(ClientePickerTest, AFailedSaveKeepsTheCardOpenWithWhatWasTyped) {
    TavolexDb* db = &s().db();
    // The trigger makes SQLite itself refuse each insert into clienti, so the error travels the
    // same way as a real one, from the statement up to the card.
    await(db->run([](Conn& c) {
        c.execute(
            QStringLiteral("CREATE TRIGGER rifiuta BEFORE INSERT ON clienti "
                           "BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"));
    }));
    auto futuro = apriScheda();
    compila({{"ragione", "Rossi"}, {"piva", kPivaGiusta}});
    attendiDatabase();
    salva();
    // The label is looked up once and kept through the wait, which relies on the card staying open
    // after the failure.
    auto* errore = trova<QLabel>(scheda(), "errore_scheda");
    ASSERT_TRUE(attendi([&] { return errore->isVisible(); }));
    // Staff see the general message, not the trigger's "disco pieno". It appears on the card
    // itself, so the snack bar stays empty.
    EXPECT_EQ(errore->text(), kErroreGenerico);
    EXPECT_EQ(errore->palette().color(QPalette::WindowText), QColor::fromRgba(0xFFB3261E));
    EXPECT_EQ(scheda()->campo("ragione")->text(), "Rossi");
    EXPECT_FALSE(futuro.isFinished());
    EXPECT_EQ(avviso(), QString());

    // Once the database takes it, the same card saves it, once.
    await(db->run([](Conn& c) { c.execute(QStringLiteral("DROP TRIGGER rifiuta")); }));
    // A second tap must work, so the failed attempt can't leave the card locked. The single row at
    // the end shows that the first attempt stored nothing.
    salva();
    ASSERT_TRUE(attendiFuturo(futuro));
    ASSERT_TRUE(futuro.result().has_value());
    EXPECT_EQ(futuro.result()->ragioneSociale, "Rossi");
    EXPECT_EQ(tuttiIClienti().size(), 1);
}

// ---- VIES

TEST_F(ClientePickerTest, TypingAValidNumberLooksItUpOnceAndFillsTheFields) {
    vies.rispondi(ViesDouble::valida("ROSSI SRL", "VIA ROMA 1\n00100 ROMA RM"));
    auto futuro = apriScheda();
    compila({{"ragione", "Scritto a mano"}, {"sdi", "ABC1234"}, {"pec", "a@pec.it"}});
    scheda()->campo("piva")->setFocus();
    // One key at a time, as staff type. The ten shorter texts on the way must send nothing, so
    // exactly one request is expected.
    for (const QChar c : kPivaGiusta) scrivi(finestra.get(), QString(c));
    ASSERT_TRUE(attendi([&] { return !vies.richieste().empty(); }));
    ASSERT_TRUE(attendiVies());
    ASSERT_EQ(vies.richieste().size(), 1u);
    EXPECT_TRUE(vies.richieste().front().corpo.contains("01234567897"));
    // The answer overwrites the name typed by hand. Its address is split at the line break: "VIA
    // ROMA 1" is the street, and "00100 ROMA RM" gives postcode, town and province.
    EXPECT_EQ(scheda()->campo("ragione")->text(), "ROSSI SRL");
    EXPECT_EQ(scheda()->campo("indirizzo")->text(), "VIA ROMA 1");
    EXPECT_EQ(scheda()->campo("cap")->text(), "00100");
    EXPECT_EQ(scheda()->campo("citta")->text(), "ROMA");
    EXPECT_EQ(scheda()->campo("provincia")->text(), "RM");
    // VIES gives neither the SDI code nor the PEC, so what was typed there stays.
    EXPECT_EQ(scheda()->campo("sdi")->text(), "ABC1234");
    EXPECT_EQ(scheda()->campo("pec")->text(), "a@pec.it");
    EXPECT_EQ(scheda()->messaggio(),
              "Dati presi da VIES: controllali e aggiungi codice SDI o PEC.");
    EXPECT_TRUE(scheda()->successo());
    auto* messaggio = trova<QLabel>(scheda(), "messaggio_vies");
    EXPECT_EQ(messaggio->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF1E6B47));
    salvaSchermata(finestra.get(), "scheda_cliente_vies_successo");
    finestra->resize(400, 800);
    salvaSchermata(finestra.get(), "scheda_cliente_vies_successo_telefono");
    finestra->resize(1280, 720);

    // The same number again, typed anew: no second automatic lookup.
    premi(finestra.get(), Qt::Key_Backspace);
    scrivi(finestra.get(), "7");
    EXPECT_FALSE(scheda()->occupato());
    // The button always can.
    clicca(trova(scheda(), "cerca_vies"));
    // Waits for the second request to arrive before waiting for the card to be idle, as the card
    // is idle before the tap too.
    ASSERT_TRUE(attendi([&] { return vies.richieste().size() == 2u; }));
    ASSERT_TRUE(attendiVies());
    EXPECT_EQ(vies.richieste().size(), 2u);

    // A valid number written with blanks is looked up without them.
    scheda()->campo("piva")->setText("123 456 789 03");
    // Unlike the retyped number above, this one hasn't been looked up on this card, so it starts
    // by itself.
    ASSERT_TRUE(attendiVies());
    ASSERT_EQ(vies.richieste().size(), 3u);
    EXPECT_TRUE(vies.richieste().back().corpo.contains("12345678903"));
    EXPECT_FALSE(futuro.isFinished());
}

// The status line has its room before any message: one that comes while the
// staff type (the lookup starts on the eleventh digit) moves no field under
// their fingers, at either size, the longest of them shown whole.
TEST_F(ClientePickerTest, AVIESMessageMovesNoField) {
    const QStringList chiavi{"ragione", "indirizzo", "cap", "citta", "provincia", "sdi", "pec"};
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        // The double holds this answer until rilascia(), so the fields can be measured while the
        // lookup is surely still running.
        vies.rispondi(ViesDouble::inAttesa());
        auto futuro = apriScheda();
        // Positions are taken relative to the form inside the scroll area. Scrolling to the
        // focused field then doesn't count as a move; only a change of layout does.
        auto* modulo = trova<QScrollArea>(scheda(), "area_modulo")->widget();
        const auto posti = [&] {
            // Pending layout work is settled first, or the rectangles could be those from before
            // the message came.
            assestaGeometria(finestra.get());
            QList<QRect> r;
            for (const QString& chiave : chiavi) {
                QWidget* campo = scheda()->campo(chiave);
                r << QRect(campo->mapTo(modulo, QPoint(0, 0)), campo->size());
            }
            return r;
        };
        const QList<QRect> prima = posti();
        scheda()->campo("piva")->setFocus();
        scrivi(finestra.get(), kPivaGiusta);
        ASSERT_TRUE(scheda()->occupato());
        EXPECT_EQ(scheda()->messaggio(), "Cerco la partita IVA su VIES…");
        EXPECT_EQ(posti(), prima);
        // The request must have reached the double before it is released, otherwise there would be
        // no held answer to let go.
        ASSERT_TRUE(attendi([&] { return vies.trattenute() == 1; }));
        vies.rilascia();
        ASSERT_TRUE(attendiVies());
        EXPECT_TRUE(scheda()->successo());
        EXPECT_EQ(posti(), prima);
        salvaSchermata(finestra.get(), QStringLiteral("scheda_cliente_vies_posti_%1x%2")
                                           .arg(misura.width())
                                           .arg(misura.height()));
        // The longest of the card's messages.
        vies.rispondi(ViesDouble::nonValida());
        // Counted before the tap because the requests of the earlier size are still in the list.
        const std::size_t richieste = vies.richieste().size();
        clicca(trova(scheda(), "cerca_vies"));
        ASSERT_TRUE(attendi([&] { return vies.richieste().size() > richieste; }));
        ASSERT_TRUE(attendiVies());
        EXPECT_EQ(scheda()->messaggio(),
                  "Per VIES questa partita IVA non è attiva: controlla il numero o compila a "
                  "mano.");
        EXPECT_EQ(posti(), prima);
        EXPECT_TRUE(testoIntero(trova<QLabel>(scheda(), "messaggio_vies")));
        // Gone with a change of the number: nothing moves back either.
        scheda()->campo("piva")->setFocus();
        // Puts the cursor after the last digit without selecting, so Backspace removes one digit
        // and not the whole number.
        scheda()->campo("piva")->end(false);
        premi(finestra.get(), Qt::Key_Backspace);
        EXPECT_EQ(scheda()->messaggio(), std::nullopt);
        EXPECT_EQ(posti(), prima);
        clicca(trovaTesto(scheda(), "Annulla"));
        ASSERT_TRUE(attendiFuturo(futuro));
    }
}

// The check digit is verified on the card before anything is sent. Typing stays silent about a
// wrong one, while the button says so at once; in both cases the double must receive nothing.
TEST_F(ClientePickerTest, AWrongCheckDigitIsNeverSent) {
    auto futuro = apriScheda();
    scheda()->campo("piva")->setFocus();
    scrivi(finestra.get(), kPivaSbagliata);
    EXPECT_FALSE(scheda()->occupato());
    EXPECT_EQ(scheda()->messaggio(), std::nullopt);
    EXPECT_EQ(trova(scheda(), "stato_vies")->isVisible(), false);
    clicca(trova(scheda(), "cerca_vies"));
    EXPECT_EQ(scheda()->messaggio(), "Partita IVA non valida: controlla le 11 cifre.");
    EXPECT_FALSE(scheda()->successo());
    auto* messaggio = trova<QLabel>(scheda(), "messaggio_vies");
    EXPECT_TRUE(messaggio->isVisible());
    EXPECT_EQ(messaggio->palette().color(QPalette::WindowText), QColor::fromRgba(0xFF5B6470));
    salvaSchermata(finestra.get(), "scheda_cliente_vies_info");
    finestra->resize(400, 800);
    salvaSchermata(finestra.get(), "scheda_cliente_vies_info_telefono");
    finestra->resize(1280, 720);
    // "IT" and eleven digits: thirteen characters, no automatic lookup.
    scheda()->campo("piva")->setText("IT" + kPivaGiusta);
    EXPECT_FALSE(scheda()->occupato());
    // Gives a request started by mistake time to go out. The count covers the whole test: the
    // typing, the button and the prefixed number.
    attendiDatabase();
    QCoreApplication::processEvents();
    EXPECT_EQ(vies.richieste().size(), 0u);
}

// An answer overwrites the name and address, so on a stored customer it comes only when asked for:
// a valid new number leaves the card idle until the button is tapped.
TEST_F(ClientePickerTest, AnExistingCustomerIsLookedUpOnlyByTheButton) {
    vies.rispondi(ViesDouble::valida("ROSSI SRL", "VIA ROMA 1\n00100 ROMA RM"));
    const qint64 id = nuovoCliente("Bianchi Srl", kAltraPiva);
    auto futuro = apriScheda(clienteDb(id));
    scheda()->campo("piva")->setText(kPivaGiusta);
    EXPECT_FALSE(scheda()->occupato());
    clicca(trova(scheda(), "cerca_vies"));
    ASSERT_TRUE(attendi([&] { return !vies.richieste().empty(); }));
    ASSERT_TRUE(attendiVies());
    EXPECT_EQ(vies.richieste().size(), 1u);
    EXPECT_EQ(scheda()->campo("ragione")->text(), "ROSSI SRL");
}

// The status line speaks of the number in the field: any change of the
// number clears it, so no message stays beside a number it is not about.
TEST_F(ClientePickerTest, TheStatusLineFollowsTheNumberInTheField) {
    vies.rispondi(ViesDouble::valida("ROSSI SRL", "VIA ROMA 1\n00100 ROMA RM"));
    // Selects the old number and types over it, so the card sees each shorter text in between, as
    // it does when staff correct a number.
    const auto riscrivi = [&](const QString& piva) {
        QLineEdit* campo = scheda()->campo("piva");
        campo->setFocus();
        campo->selectAll();
        scrivi(finestra.get(), piva);
    };
    // The same steps on both kinds of card. The new one looks the number up first and so has a
    // success message to lose; the existing one starts with no message.
    for (const bool esistente : {false, true}) {
        SCOPED_TRACE(esistente ? "an existing customer" : "a new customer");
        // The existing customer is stored with the other valid number, so typing kPivaGiusta is a
        // real change there too.
        auto futuro = esistente ? apriScheda(clienteDb(nuovoCliente("Bianchi Srl", kAltraPiva)))
                                : apriScheda();
        const std::size_t richieste = vies.richieste().size();
        if (!esistente) {
            riscrivi(kPivaGiusta);
            ASSERT_TRUE(attendiVies());
            ASSERT_TRUE(scheda()->successo());
        }
        // A wrong digit: the success is not about this number.
        riscrivi(kPivaSbagliata);
        EXPECT_EQ(scheda()->messaggio(), std::nullopt);
        EXPECT_FALSE(trova(scheda(), "stato_vies")->isVisible());
        clicca(trova(scheda(), "cerca_vies"));
        EXPECT_EQ(scheda()->messaggio(), "Partita IVA non valida: controlla le 11 cifre.");
        // The valid number typed again (already looked up, so no new lookup):
        // the refusal goes with the number it was about.
        riscrivi(kPivaGiusta);
        EXPECT_FALSE(scheda()->occupato());
        EXPECT_EQ(scheda()->messaggio(), std::nullopt);
        EXPECT_FALSE(trova(scheda(), "stato_vies")->isVisible());
        // The new card sent one request, at the first typing; the existing one sent none, as
        // typing never starts a lookup there and the button refused the wrong digit.
        EXPECT_EQ(vies.richieste().size(), richieste + (esistente ? 0u : 1u));
        clicca(trovaTesto(scheda(), "Annulla"));
        ASSERT_TRUE(attendiFuturo(futuro));
    }

    // Typed over while a lookup runs: its answer is not about the number shown.
    vies.rispondi(ViesDouble::lenta(300ms));
    auto futuro = apriScheda();
    // The slow reply leaves the lookup running while the number changes. When it comes, the card
    // goes idle but shows no message, since the number in the field is another.
    scheda()->campo("piva")->setText(kPivaGiusta);
    ASSERT_TRUE(scheda()->occupato());
    scheda()->campo("piva")->setText(kAltraPiva);
    ASSERT_TRUE(attendiVies());
    EXPECT_EQ(scheda()->messaggio(), std::nullopt);
    EXPECT_FALSE(trova(scheda(), "stato_vies")->isVisible());
}

// Each row holds an answer, the message and success flag it must produce, and the name and town
// left in the fields. A field that VIES answers with "---" counts as not given and keeps its typed
// text.
TEST_F(ClientePickerTest, EachVIESAnswerSetsItsStatusAndKeepsWhatVIESDidNotGive) {
    const auto errore = [](const char* codice) { return ViesDouble::errori(codice); };
    const struct {
        const char* nome;
        ViesDouble::Risposta risposta;
        QString messaggio;
        bool successo;
        QString ragione;
        QString citta;
    } casi[] = {
        {"valid with a name only", ViesDouble::valida("ROSSI SRL", "---"),
         "Dati presi da VIES: controllali e aggiungi codice SDI o PEC.", true, "ROSSI SRL",
         "Bergamo"},
        {"valid without a name", ViesDouble::valida("---", "VIA ROMA 1\n00100 ROMA RM"),
         "Partita IVA attiva, ma VIES non dà nome e indirizzo: compilali a mano.", false,
         "Scritto a mano", "ROMA"},
        {"not active", ViesDouble::nonValida(),
         "Per VIES questa partita IVA non è attiva: controlla il numero o compila a mano.", false,
         "Scritto a mano", "Bergamo"},
        {"invalid input", errore("INVALID_INPUT"), "Partita IVA non valida.", false,
         "Scritto a mano", "Bergamo"},
        {"service unavailable", errore("MS_UNAVAILABLE"),
         "VIES non risponde adesso (MS_UNAVAILABLE): riprova tra poco o compila a mano.", false,
         "Scritto a mano", "Bergamo"},
        {"not JSON", ViesDouble::json("<html>", 200),
         "Risposta di VIES non valida: riprova tra poco o compila a mano.", false, "Scritto a mano",
         "Bergamo"},
        {"HTTP error", ViesDouble::json("", 500), "", false, "Scritto a mano", "Bergamo"},
    };
    for (const auto& caso : casi) {
        SCOPED_TRACE(caso.nome);
        vies.rispondi(caso.risposta);
        // A new card for each case: a card doesn't look up the same number twice by itself, so one
        // card couldn't serve them all.
        auto futuro = apriScheda();
        // Filled in before the number, so the typed name and town are in place when the answer
        // arrives and can be seen to survive or be replaced.
        compila({{"ragione", "Scritto a mano"}, {"citta", "Bergamo"}});
        scheda()->campo("piva")->setText(kPivaGiusta);
        ASSERT_TRUE(scheda()->occupato());
        ASSERT_TRUE(attendiVies());
        // An empty message in the table means that the exact text isn't pinned down. The HTTP
        // error row then only has to have left the "searching" text behind, without success and
        // with both fields kept.
        if (!caso.messaggio.isEmpty()) {
            EXPECT_EQ(scheda()->messaggio(), caso.messaggio);
        }
        EXPECT_NE(scheda()->messaggio(), "Cerco la partita IVA su VIES…");
        EXPECT_EQ(scheda()->successo(), caso.successo);
        EXPECT_EQ(scheda()->campo("ragione")->text(), caso.ragione);
        EXPECT_EQ(scheda()->campo("citta")->text(), caso.citta);
        EXPECT_TRUE(trova(scheda(), "cerca_vies")->isVisible());
        // Nothing goes to the snack bar: the status line is the lookup's place.
        EXPECT_EQ(avviso(), QString());
        clicca(trovaTesto(scheda(), "Annulla"));
        ASSERT_TRUE(attendiFuturo(futuro));
    }
}

TEST_F(ClientePickerTest, TheSpinnerStandsInForTheButtonWhileALookupRuns) {
    // The answer waits for the test, however slow the machine.
    vies.rispondi(ViesDouble::inAttesa());
    auto futuro = apriScheda();
    scheda()->campo("piva")->setText(kPivaGiusta);
    // The spinner is waited for, as it needn't be visible the instant the card turns busy.
    ASSERT_TRUE(attendi([&] { return trova(scheda(), "vies_in_corso")->isVisible(); }));
    EXPECT_FALSE(trova(scheda(), "cerca_vies")->isVisible());
    EXPECT_EQ(scheda()->messaggio(), "Cerco la partita IVA su VIES…");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    salvaSchermata(finestra.get(), "scheda_cliente_vies_in_corso");
    finestra->resize(400, 800);
    salvaSchermata(finestra.get(), "scheda_cliente_vies_in_corso_telefono");
    finestra->resize(1280, 720);
    // No second lookup while one runs, even for another valid number.
    scheda()->campo("piva")->setText(kAltraPiva);
    // Exactly one held request, and still one at the end: the change of number neither sent a
    // second one nor queued it for later.
    ASSERT_TRUE(attendi([&] { return vies.trattenute() == 1; }));
    vies.rilascia();
    ASSERT_TRUE(attendiVies());
    EXPECT_FALSE(trova(scheda(), "vies_in_corso")->isVisible());
    EXPECT_TRUE(trova(scheda(), "cerca_vies")->isVisible());
    EXPECT_EQ(vies.richieste().size(), 1u);
    EXPECT_EQ(scheda()->campo("ragione")->text(), "ROSSI SRL");
}

TEST_F(ClientePickerTest, ACardClosedMidLookupIsLeftAlone) {
    vies.rispondi(ViesDouble::lenta(300ms));
    auto scelta = apriPicker();
    attendiElenco({"-"});
    clicca(trovaTesto(picker(), "Nuovo cliente"));
    ASSERT_NE(scheda(), nullptr);
    // QPointer turns null when the card is deleted, so the test can go on asking about it after
    // the tap on "Annulla".
    QPointer<_SchedaCliente> chiusa = scheda();
    chiusa->campo("piva")->setText(kPivaGiusta);
    ASSERT_TRUE(chiusa->occupato());
    clicca(trovaTesto(chiusa, "Annulla"));
    // Makes sure the request really went out. A card closed before it was sent would pass without
    // testing a late answer.
    ASSERT_TRUE(vies.attendiRichieste(1, 5s));
    ASSERT_TRUE(vies.attendiChiusure(5s));
    // The lookup's answer arrives after the card went: nothing shows.
    attendi([&] { return chiusa.isNull(); }, 1000);
    eliminaRimandati();
    EXPECT_EQ(scheda(), nullptr);
    // The picker under the card is untouched: still open, its future still pending, and no notice
    // shown.
    EXPECT_NE(picker(), nullptr);
    EXPECT_EQ(avviso(), QString());
    EXPECT_FALSE(scelta.isFinished());
}

namespace {

// VIES that answers after the client stopped waiting.
class ClienteViesLentoTest : public ClientePickerTest {
protected:
    void configura(ServiziConfig& config) override {
        // Shortened before the base call, which copies tempi into the configuration; set
        // afterwards, the change would have no effect on the services.
        tempi.risposta = 200ms;
        ClientePickerTest::configura(config);
    }
};

}  // namespace

TEST_F(ClienteViesLentoTest, ASlowReplyShowsTheTimeOutMessage) {
    // The reply takes 1500 ms against a limit of 200 ms, a gap wide enough for the limit to win on
    // a slow machine too. The typed name must survive the timeout.
    vies.rispondi(ViesDouble::lenta(1500ms));
    auto futuro = apriScheda();
    compila({{"ragione", "Scritto a mano"}});
    scheda()->campo("piva")->setText(kPivaGiusta);
    ASSERT_TRUE(attendiVies());
    EXPECT_EQ(scheda()->messaggio(), "VIES non risponde: riprova tra poco o compila a mano.");
    EXPECT_FALSE(scheda()->successo());
    EXPECT_EQ(scheda()->campo("ragione")->text(), "Scritto a mano");
}

// ---- Looks

// The search hint shows whole on a phone too, in the focused field as the
// picker opens and once the focus left it: the field's font shrinks before
// the hint is cut, never below the caption's size.
TEST_F(ClientePickerTest, TheSearchHintShowsWholeOnAPhone) {
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        auto futuro = apriPicker();
        QLineEdit* cerca = picker()->campoRicerca();
        attendiDatabase();
        // The window active, as the program's is: the picker's field then
        // has the focus.
        ASSERT_TRUE(mostra(finestra.get()));
        cerca->setFocus();
        // The order of the passes matters: the first checks the focused field and ends by clearing
        // the focus, which sets up the second.
        for (const bool fuoco : {true, false}) {
            SCOPED_TRACE(fuoco);
            ASSERT_EQ(cerca->hasFocus(), fuoco);
            assestaGeometria(cerca);
            // elidedText returns its input unchanged when it fits the width, so equality means
            // that the hint isn't cut. Standard strings make a failure readable.
            EXPECT_EQ(
                cerca->fontMetrics()
                    .elidedText(cerca->placeholderText(), Qt::ElideRight, larghezzaTesto(*cerca))
                    .toStdString(),
                cerca->placeholderText().toStdString());
            EXPECT_GE(cerca->font().pixelSize(), Testo::didascalia.px);
            if (fuoco) {
                salvaSchermata(
                    finestra.get(),
                    QStringLiteral("cliente_picker_suggerimento_%1").arg(misura.width()));
                cerca->clearFocus();
            }
        }
        clicca(trova(picker(), "Chiudi"));
        ASSERT_TRUE(attendiFuturo(futuro));
    }
}

// An existing customer's card: its 11-digit VAT number shows whole beside or
// above the tax code, and a name longer than its field shows its start.
TEST_F(ClientePickerTest, TheVatNumberShowsWholeAndALongNameItsStart) {
    const QString nome = QStringLiteral(
        "Osteria del Ponte Vecchio di Mario Rossi e figli Srl, San Giovanni in Persiceto");
    const qint64 id = nuovoCliente(nome, kPivaGiusta, "RSSMRA80A01H501U");
    // Both widths are tried because the two numbers stand side by side or one above the other
    // depending on the room.
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        auto futuro = apriScheda(clienteDb(id));
        QLineEdit* piva = scheda()->campo("piva");
        QLineEdit* ragione = scheda()->campo("ragione");
        attendiDatabase();
        EXPECT_LE(piva->fontMetrics().horizontalAdvance(piva->text()), larghezzaTesto(*piva));
        // The VIES button stays at the field's end, clear of the digits.
        QWidget* cerca = trova(scheda(), "cerca_vies");
        ASSERT_NE(cerca, nullptr);
        // geometry() is in the parent's coordinates, so this compares like with like because the
        // button sits inside the field.
        EXPECT_TRUE(piva->rect().contains(cerca->geometry()));
        // A condition for the next checks: a name that fitted its field would show its start
        // anyway and prove nothing.
        ASSERT_GT(ragione->fontMetrics().horizontalAdvance(nome), larghezzaTesto(*ragione));
        // QLineEdit::setText leaves the cursor at the end and so scrolls a long text to its tail;
        // the card has to bring it back to 0.
        EXPECT_EQ(ragione->cursorPosition(), 0);
        // The cursor drawn in the field's first quarter confirms on screen that the text isn't
        // scrolled.
        EXPECT_LT(ragione->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(),
                  ragione->width() / 4);
        EXPECT_TRUE(bersagliPiccoli(scheda()).isEmpty());
        salvaSchermata(finestra.get(),
                       QStringLiteral("scheda_cliente_modifica_%1").arg(misura.width()));
        clicca(trovaTesto(scheda(), "Annulla"));
        ASSERT_TRUE(attendiFuturo(futuro));
    }
}

TEST_F(ClientePickerTest, Screenshots) {
    // The empty pictures come first, while the table has no rows; the customers added after this
    // loop stay for the rest of the test.
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        const QString suffisso = misura.width() < 600 ? "_telefono" : QString();
        auto vuoto = apriPicker();
        attendiElenco({"-"});
        // At least 32 pixels of the window's width stay free: at 400 the card may be 368 wide at
        // most.
        EXPECT_LE(Sovrapposizione::di(picker())->carta()->width(), misura.width() - 32);
        EXPECT_EQ(bersagliPiccoli(picker()), QList<QWidget*>());
        salvaSchermata(finestra.get(), "cliente_picker_vuoto" + suffisso);
        clicca(trova(picker(), "Chiudi"));
        ASSERT_TRUE(attendiFuturo(vuoto));
    }
    // A long name and a long second line must elide, not push the pencil out.
    nuovoCliente("Osteria del Ponte Vecchio di Mario Rossi e figli Srl", kPivaGiusta,
                 "RSSMRA80A01H501U", "San Giovanni in Persiceto");
    nuovoCliente("Bianchi Srl", kAltraPiva, {}, "Milano");
    // Names are padded to two digits, "Cliente 00" to "Cliente 11", so that they sort in number
    // order. Adding i to 10000000000 gives distinct eleven-digit numbers; their check digits don't
    // matter here, as these rows bypass the card.
    for (int i = 0; i < 12; ++i) {
        nuovoCliente(QStringLiteral("Cliente %1").arg(i, 2, 10, QChar('0')),
                     QStringLiteral("%1").arg(10000000000LL + i), {}, "Bologna");
    }
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        finestra->resize(misura);
        auto pieno = apriPicker();
        // Waits for more than four rows, so the picture shows a filled list and not the moment
        // before the first answer.
        ASSERT_TRUE(attendi([&] { return mostrati().size() > 4; }));
        EXPECT_EQ(bersagliPiccoli(picker()), QList<QWidget*>());
        salvaSchermata(finestra.get(),
                       misura.width() < 600 ? "cliente_picker_telefono" : "cliente_picker");
        clicca(trova(picker(), "Chiudi"));
        ASSERT_TRUE(attendiFuturo(pieno));
    }
}
