/*
 * Checks the database's constraints, defaults, delete rules, triggers and views by running SQL
 * against one temporary file that all the tests share. The rows with ids from 901 on are loaded
 * once, before the first test; whatever a test writes after that is undone, because its
 * transaction ends by throwing Rollback. That is why cases can reuse the same ids and uuids and do
 * not depend on their order. Most tests are tables of Case values given to run(), which sends each
 * one through attempt() and compares the error text and the value of a check query. The last two
 * tests use inRollback() instead, since they need several steps and typed reads in one
 * transaction.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "db/database.h"
#include "schema_fixture.h"
#include "support/test_db.h"

using namespace tavolex;
using tavolex::test::await;
using tavolex::test::TempDb;

namespace {

// Rows of our own beside the first data, with keys from 901 on.
const char* const kFixture =
    "INSERT INTO sale (id, descrizione) VALUES (901, 'Sala prova');"
    "INSERT INTO tavoli (id, sala_id, descrizione) VALUES (901, 901, 'P1'), (902, 901, 'P2');"
    "INSERT INTO categorie (id, descrizione, tipo, stampante_id) VALUES (901, 'Prova', 'FOOD', 1);"
    "INSERT INTO prodotti (id, uuid, categoria_id, descrizione, prezzo_cent, iva_id) VALUES "
    "(901, 'p901', 901, 'Piatto', 1200, 1), (902, 'p902', 901, 'Vino prova', 2000, 2), "
    "(903, 'p903', 901, 'Senza scheda', 500, 1);"
    "INSERT INTO vini (prodotto_id, costo_acquisto_cent) VALUES (902, 800);"
    "INSERT INTO clienti (id, uuid, ragione_sociale, partita_iva) VALUES "
    "(901, 'c901', 'Rossi', '01234567890');"
    "INSERT INTO comande (id, uuid, tavolo_id) VALUES (901, 'o901', 901);"
    "INSERT INTO comanda_righe (id, comanda_id, prodotto_id, descrizione, prezzo_cent, "
    "aliquota_bp, reparto_rt) VALUES (901, 901, 901, 'Piatto', 1200, 1000, 1);"
    "INSERT INTO scelte (id, descrizione) VALUES (901, 'Cottura');"
    "INSERT INTO scelte_opzioni (id, scelta_id, descrizione) VALUES (901, 901, 'Al sangue');"
    "INSERT INTO comanda_righe (id, comanda_id, riga_padre_id, opzione_id, descrizione, "
    "prezzo_cent, aliquota_bp, reparto_rt) VALUES (902, 901, 901, 901, 'Al sangue', 0, 1000, 1);"
    "INSERT INTO prodotti_scelte (prodotto_id, scelta_id) VALUES (901, 901);"
    "INSERT INTO prodotti_allergeni (prodotto_id, allergene_id) VALUES (901, 1), (901, 7);"
    "INSERT INTO movimenti_magazzino (uuid, prodotto_id, tipo, quantita) VALUES "
    "('m901', 902, 'C', 12);"
    "INSERT INTO chiusure (id, uuid, data_contabile, eseguita_il, esito, totale_app_cent, "
    "num_documenti, coperti, riepilogo_json) VALUES (901, 'z901', '2031-02-01', "
    "'2031-02-01T23:00:00', 'OK', 0, 0, 0, '{}');";

// A printed receipt (901) with a line on order row 901 and a payment, and a
// log row on it.
const char* const kDocumento =
    "INSERT INTO documenti (id, uuid, comanda_id, numero, anno, emesso_il, data_contabile, "
    "totale_cent, stato_fiscale, chiusura_id) VALUES (901, 'd901', 901, 1, 2031, "
    "'2031-02-01T20:00:00', '2031-02-01', 1200, 'STAMPATO', 901);"
    "INSERT INTO documento_righe (id, documento_id, comanda_riga_id, prodotto_id, descrizione, "
    "quantita, prezzo_cent, importo_cent, aliquota_bp, reparto_rt) VALUES (901, 901, 901, 901, "
    "'Piatto', 1, 1200, 1200, 1000, 1);"
    "INSERT INTO documento_pagamenti (id, documento_id, modalita_id, importo_cent) VALUES "
    "(901, 901, 1, 1200);";

// The leading ^ has a second job: run() takes an expected value that begins with it as a pattern,
// not as plain text. The pattern ends right after the seconds, so 2031-02-01T20:00:00 matches,
// while a stamp with milliseconds or a zone suffix does not.
const char* const kTimestamp = "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$";

// Thrown out of a transaction callback to end it without a commit. It has a type of its own so
// that the handlers catch just this deliberate exit; a DbError passes them and reaches the test.
struct Rollback {};

// One row of a test table. The cases are filled in by position, so an accepted statement that also
// has a check needs an explicit {} in the error place; without it the check query would be taken
// for the expected error. Trailing fields that a case does not need are left off.
struct Case {
    const char* name;
    // Statements that prepare the state. They go through executeScript, so one entry may hold
    // several statements, as kDocumento and documento() do. They have to succeed: an error here is
    // not compared with the case's error.
    QStringList setup;
    // The single statement under test. Its DbError is the only one that becomes part of the
    // outcome.
    QString statement;
    // Empty: accepted; else a part of SQLite's message.
    QString error;
    // Query run after the statement in the same transaction, so it sees rows that are never
    // committed. Empty means that nothing is checked beyond the error.
    QString check = {};
    // Compared with the first column of the check's first row, turned to text: a count of 2 is
    // written "2". A value that starts with ^ is matched as a regular expression. An empty text is
    // a real expectation too when there is a check, as in the stock cases that expect no movement.
    QString expected = {};
};

// Compared with contains(), so what SQLite adds after these words, such as the name or text of the
// constraint, does not matter. Cases that must pin the column spell out a longer message instead.
const QString kCheck = QStringLiteral("CHECK constraint failed");
// SQLite names neither table nor column in this message. A case that expects it should leave just
// one broken reference, or it may pass because of another one.
const QString kFk = QStringLiteral("FOREIGN KEY constraint failed");
// SQLite uses the same words for a duplicate primary key, so this serves for keys and for unique
// columns alike.
const QString kUnique = QStringLiteral("UNIQUE constraint failed");

// The shared file: made by the creation rule (first data included) and opened
// with foreign keys on, as the program opens it.
class Conformance : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite. The rows are written without
    // a Rollback and so stay for all the tests, unlike what the tests themselves write.
    static void SetUpTestSuite() {
        file = new TempDb();
        // Foreign keys are already on here, so the script lists parents before children: room 901
        // before its tables, order 901 before its rows, option 901 before order row 902, which
        // refers to it. Keep that order when adding rows.
        await(file->db->run([](Conn& c) { c.executeScript(kFixture); }));
    }
    // The suite owns the file and frees it once, after the last test. Clearing the pointer keeps
    // it from holding the address of a deleted object.
    static void TearDownTestSuite() {
        delete file;
        file = nullptr;
    }

    // An empty error means that the statement was accepted. The check stays an invalid QVariant
    // when no query was given or no row came back, and its text is then empty. The queries wrap
    // nullable columns in ifnull(..., 'null') because joining a NULL with || would turn the whole
    // text into NULL.
    struct Outcome {
        QString error;
        QVariant check;
    };

    // Runs the statements in a transaction that is always rolled back; the
    // error of the last statement (empty when it passed) and the check's
    // value afterwards.
    static Outcome attempt(const QStringList& setup, const QString& statement,
                           const QString& check = {}) {
        // The three arguments are copied into the callback, so it does not lean on the lifetime of
        // the caller's references. The pointer to the file is static and needs no capture.
        return await(file->db->run([=](Conn& c) {
            Outcome out;
            try {
                // The inner callback writes into out by reference. That is plain memory, not
                // database state, so the result outlives the rollback.
                c.transaction([&] {
                    // Outside the inner try on purpose: if a setup statement fails, its DbError
                    // leaves the callback. Caught below, a broken setup could pass for the refusal
                    // that the case expects.
                    for (const QString& s : setup) c.executeScript(s);
                    try {
                        // A refused statement is undone on its own, since SQLite by default aborts
                        // the statement and keeps the transaction open; the check could still run
                        // after it. Foreign key errors must show up here. One deferred to the
                        // commit would go unseen, because this transaction never commits.
                        c.execute(statement);
                    } catch (const DbError& e) {
                        out.error = e.message();
                    }
                    if (!check.isEmpty()) {
                        const QList<SqlRow> rows = c.select(check);
                        // Only one value is kept, which is why the check queries join several
                        // columns or counts into a single text with ||.
                        out.check = rows.isEmpty() ? QVariant() : rows.first().first();
                    }
                    // Thrown after success as well as after a recorded error. A normal return
                    // would let the transaction commit, and the next case to insert, say, order
                    // 902 or uuid 'u' would fail on a duplicate.
                    throw Rollback{};
                });
            } catch (const Rollback&) {
            }
            return out;
        }));
    }

    // The free form of attempt(): runs body in one transaction, hands back its value and leaves no
    // rows behind. Errors are not recorded here, so a DbError from body leaves the callback. The
    // body must return a value, not void, and that value must not depend on rows that exist only
    // until the rollback.
    template <class F>
    static auto inRollback(F body) {
        return await(file->db->run([body](Conn& c) {
            using R = decltype(body(c));
            // An optional lets the result be declared before the transaction without asking that R
            // be default-constructible.
            std::optional<R> out;
            try {
                c.transaction([&] {
                    out = body(c);
                    // Must come after the assignment: the exit by exception would otherwise lose
                    // the result, and out would be empty when it is read below.
                    throw Rollback{};
                });
            } catch (const Rollback&) {
            }
            // Holds a value at this point, since Rollback is thrown only once out has been set and
            // other exceptions do not reach this line.
            return *out;
        }));
    }

    // Runs each case in its own rolled-back transaction and checks its
    // outcome.
    static void run(const QList<Case>& cases) {
        for (const Case& c : cases) {
            // All cases fail on the same few source lines, so the name in the trace is what tells
            // which one it was.
            SCOPED_TRACE(c.name);
            const Outcome o = attempt(c.setup, c.statement, c.check);
            // Acceptance needs a branch of its own: contains() with an empty text is true for any
            // message, so the other branch would let an unexpected error through.
            if (c.error.isEmpty()) {
                EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
            } else {
                EXPECT_TRUE(o.error.contains(c.error))
                    << "expected \"" << c.error.toStdString() << "\", got \""
                    << o.error.toStdString() << "\"";
            }
            // Reached even when the error comparison failed, because EXPECT does not stop the
            // loop. A single run therefore reports both mismatches and goes on to the remaining
            // cases.
            if (!c.check.isEmpty()) {
                // Patterns serve for values that differ from run to run, such as time stamps and
                // generated uuids. A plain expected value must therefore not begin with ^.
                if (c.expected.startsWith('^')) {
                    EXPECT_TRUE(QRegularExpression(c.expected).match(o.check.toString()).hasMatch())
                        << o.check.toString().toStdString();
                } else {
                    EXPECT_EQ(o.check.toString(), c.expected);
                }
            }
        }
    }

    // Static because the suite's setup and the helpers are static, and because GoogleTest builds a
    // new fixture object for each test while the file has to last through all of them.
    static TempDb* file;
};

// Null until SetUpTestSuite has run, so the helpers must not be called earlier, for example from a
// global initialiser.
TempDb* Conformance::file = nullptr;

}  // namespace

// The azienda cases first empty the table to control which id comes next. SQLite gives a row
// without an id the highest one plus 1, or 1 in an empty table. The first row thus gets 1 and
// passes, while a second gets 2 and meets the same CHECK as an explicit 2. The comparison of
// rt_modello is case-sensitive: EPSON is accepted and epson refused.
TEST_F(Conformance, BusinessAndConfigurationTables) {
    // The delete cases lean on rows loaded earlier: VAT code 1 is used by items 901 and 903,
    // printer 1 by category 901, and payment method 1 by the payment in kDocumento. Keep those
    // references if the fixture changes, or these deletes would succeed.
    const QList<Case> cases = {
        {"azienda: an id other than 1",
         {"DELETE FROM azienda"},
         "INSERT INTO azienda (id, ragione_sociale) VALUES (2, 'X')",
         kCheck},
        {"azienda: first row without id gets 1 and the defaults",
         {"DELETE FROM azienda"},
         "INSERT INTO azienda (ragione_sociale) VALUES ('X')",
         {},
         "SELECT id || '/' || rt_modello || '/' || coperto_cent FROM azienda",
         "1/CUSTOM/0"},
        {"azienda: aggiornato_il stamped",
         {"DELETE FROM azienda"},
         "INSERT INTO azienda (ragione_sociale) VALUES ('X')",
         {},
         "SELECT aggiornato_il FROM azienda",
         kTimestamp},
        {"azienda: a second row without id gets 2",
         {"DELETE FROM azienda", "INSERT INTO azienda (ragione_sociale) VALUES ('X')"},
         "INSERT INTO azienda (ragione_sociale) VALUES ('Y')",
         kCheck},
        {"azienda: rt_modello EPSON",
         {"DELETE FROM azienda"},
         "INSERT INTO azienda (ragione_sociale, rt_modello) VALUES ('X', 'EPSON')",
         {}},
        {"azienda: rt_modello outside the two",
         {"DELETE FROM azienda"},
         "INSERT INTO azienda (ragione_sociale, rt_modello) VALUES ('X', 'epson')",
         kCheck},
        {"azienda: missing VAT code",
         {"DELETE FROM azienda"},
         "INSERT INTO azienda (ragione_sociale, coperto_iva_id) VALUES ('X', 99)",
         kFk},
        {"codici_iva: a named code cannot be deleted",
         {},
         "DELETE FROM codici_iva WHERE id = 1",
         kFk},
        {"modalita_pagamento: lower-case kind",
         {},
         "INSERT INTO modalita_pagamento (descrizione, tipo_rt) VALUES ('x', 'contanti')",
         kCheck},
        {"modalita_pagamento: defaults",
         {},
         "INSERT INTO modalita_pagamento (id, descrizione, tipo_rt) VALUES (901, 'x', 'TICKET')",
         {},
         "SELECT predefinita || '/' || ordine || '/' || attivo FROM modalita_pagamento WHERE id "
         "= 901",
         "0/0/1"},
        {"modalita_pagamento: named by a payment",
         {kDocumento},
         "DELETE FROM modalita_pagamento WHERE id = 1",
         kFk},
        {"stampanti: defaults",
         {},
         "INSERT INTO stampanti (id, descrizione, ip) VALUES (901, 'P', '127.0.0.1')",
         {},
         "SELECT porta || '/' || caratteri || '/' || attivo FROM stampanti WHERE id = 901",
         "9100/42/1"},
        {"stampanti: named by a category", {}, "DELETE FROM stampanti WHERE id = 1", kFk},
        {"impostazioni: several NULL keys",
         {},
         "INSERT INTO impostazioni (chiave, valore) VALUES (NULL, 'a'), (NULL, 'b')",
         {},
         "SELECT COUNT(*) FROM impostazioni WHERE chiave IS NULL",
         "2"},
        {"impostazioni: a key once",
         {"INSERT INTO impostazioni VALUES ('k', 'a')"},
         "INSERT INTO impostazioni VALUES ('k', 'b')",
         kUnique},
        {"operatori: defaults",
         {},
         "INSERT INTO operatori (id, nome, pin_hash, sale) VALUES (901, 'Anna', 'h', 's')",
         {},
         "SELECT responsabile || puo_sconti || puo_annulli || puo_chiusura || puo_gestione || "
         "attivo || ' ' || creato_il FROM operatori WHERE id = 901",
         "^000001 \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"},
        {"operatori: the same name twice",
         {"INSERT INTO operatori (nome, pin_hash, sale) VALUES ('Anna', 'h', 's')"},
         "INSERT INTO operatori (nome, pin_hash, sale) VALUES ('Anna', 'h2', 's2')",
         {}},
        {"operatori: no salt",
         {},
         "INSERT INTO operatori (nome, pin_hash) VALUES ('Anna', 'h')",
         "NOT NULL constraint failed: operatori.sale"},
    };
    // Two results are easy to misread. Several NULL keys in impostazioni are accepted because
    // SQLite treats NULLs as distinct from each other, while 'k' twice is refused. For operatori,
    // "000001" is six flags in a row: five default to 0 and the last, attivo, to 1; the stamp
    // after it varies, hence the pattern.
    run(cases);
}

// Ranges are tested at both edges and one step outside: forma accepts 0 and 3 but not -1 and 4,
// giorno accepts 1 and 7 but not 0 and 8. In the table defaults, "0.0" for the positions beside
// "0" for forma also shows that the positions are stored as real numbers.
TEST_F(Conformance, RoomsTablesAndCoverPrices) {
    // The coperto_settimana cases clear the table first, so that they do not depend on days
    // already there. In the last one the seven days are taken and giorno is left out: the next
    // free key is 7 + 1 = 8, which the CHECK refuses instead of storing an eighth day.
    const QList<Case> cases = {
        {"tavoli: forma -1",
         {},
         "INSERT INTO tavoli (sala_id, descrizione, forma) VALUES (901, 'x', -1)",
         kCheck},
        {"tavoli: forma 4",
         {},
         "INSERT INTO tavoli (sala_id, descrizione, forma) VALUES (901, 'x', 4)",
         kCheck},
        {"tavoli: forma 0",
         {},
         "INSERT INTO tavoli (sala_id, descrizione, forma) VALUES (901, 'x', 0)",
         {}},
        {"tavoli: forma 3",
         {},
         "INSERT INTO tavoli (sala_id, descrizione, forma) VALUES (901, 'x', 3)",
         {}},
        {"tavoli: defaults",
         {},
         "INSERT INTO tavoli (id, sala_id, descrizione) VALUES (903, 901, 'x')",
         {},
         "SELECT forma || '/' || pos_x || '/' || pos_y || '/' || attivo || '/' || "
         "ifnull(coperti, 'null') FROM tavoli WHERE id = 903",
         "0/0.0/0.0/1/null"},
        {"tavoli: missing room",
         {},
         "INSERT INTO tavoli (sala_id, descrizione) VALUES (999, 'x')",
         kFk},
        {"sale: a room with tables cannot be deleted", {}, "DELETE FROM sale WHERE id = 901", kFk},
        {"sale: but it can be retired", {}, "UPDATE sale SET attivo = 0 WHERE id = 901", {}},
        {"coperto_settimana: giorno 0",
         {"DELETE FROM coperto_settimana"},
         "INSERT INTO coperto_settimana (giorno) VALUES (0)",
         kCheck},
        {"coperto_settimana: giorno 8",
         {"DELETE FROM coperto_settimana"},
         "INSERT INTO coperto_settimana (giorno) VALUES (8)",
         kCheck},
        {"coperto_settimana: giorno 1 and 7",
         {"DELETE FROM coperto_settimana"},
         "INSERT INTO coperto_settimana (giorno) VALUES (1), (7)",
         {}},
        {"coperto_settimana: a day twice",
         {"DELETE FROM coperto_settimana", "INSERT INTO coperto_settimana (giorno) VALUES (3)"},
         "INSERT INTO coperto_settimana (giorno) VALUES (3)",
         kUnique},
        {"coperto_settimana: no giorno on a full week takes 8",
         {"DELETE FROM coperto_settimana",
          "INSERT INTO coperto_settimana (giorno) VALUES (1), (2), (3), (4), (5), (6), (7)"},
         "INSERT INTO coperto_settimana (pranzo_cent) VALUES (300)",
         kCheck},
    };
    // Room 901 cannot be deleted because tables 901 and 902 stand in it. Setting attivo to 0
    // touches no reference and is the way that remains to take such a room out of use.
    run(cases);
}

// A customer needs a VAT number or a tax code, and only NULL counts as absent: an empty text is
// enough. The rule holds on updates too. Customer 901 has just a VAT number, so setting that one
// column to NULL leaves neither and is refused. The uuid is unique, the VAT number is not.
TEST_F(Conformance, CustomersCatalogueAndChoices) {
    // In the item defaults, the last "11" is attivo followed by the result of creato_il =
    // aggiornato_il. The two stamps agree because SQLite's current time does not move within one
    // statement. The case would fail if the columns were stamped in different formats or by
    // separate statements.
    const QList<Case> cases = {
        {"clienti: neither VAT number nor tax code",
         {},
         "INSERT INTO clienti (uuid, ragione_sociale) VALUES ('c1', 'X')",
         kCheck},
        {"clienti: tax code only",
         {},
         "INSERT INTO clienti (uuid, ragione_sociale, codice_fiscale) VALUES ('c1', 'X', 'RSS')",
         {},
         "SELECT nazione || '/' || attivo || '/' || ifnull(email, 'null') FROM clienti WHERE "
         "uuid = 'c1'",
         "IT/1/null"},
        {"clienti: an empty text counts as present",
         {},
         "INSERT INTO clienti (uuid, ragione_sociale, partita_iva) VALUES ('c1', 'X', '')",
         {}},
        {"clienti: an update that clears both",
         {},
         "UPDATE clienti SET partita_iva = NULL WHERE id = 901",
         kCheck},
        {"clienti: the same VAT number twice",
         {},
         "INSERT INTO clienti (uuid, ragione_sociale, partita_iva) VALUES ('c1', 'Y', "
         "'01234567890')",
         {}},
        {"clienti: a uuid twice",
         {},
         "INSERT INTO clienti (uuid, ragione_sociale, partita_iva) VALUES ('c901', 'Y', '1')",
         kUnique},
        {"categorie: CUCINA",
         {},
         "INSERT INTO categorie (descrizione, tipo) VALUES ('x', 'CUCINA')",
         kCheck},
        {"categorie: food",
         {},
         "INSERT INTO categorie (descrizione, tipo) VALUES ('x', 'food')",
         kCheck},
        {"categorie: SERVIZI and STORE",
         {},
         "INSERT INTO categorie (descrizione, tipo) VALUES ('x', 'SERVIZI'), ('y', 'STORE')",
         {}},
        {"categorie: defaults",
         {},
         "INSERT INTO categorie (id, descrizione) VALUES (902, 'x')",
         {},
         "SELECT tipo || '/' || giro_default || '/' || ordine || '/' || attivo || '/' || "
         "stampa_comanda || '/' || ifnull(stampante_id, 'null') || '/' || ifnull(colore_argb, "
         "'null') FROM categorie WHERE id = 902",
         "FOOD/1/0/1/1/null/null"},
        {"categorie: named by a free variation",
         {"INSERT INTO categorie (id, descrizione) VALUES (902, 'x')",
          "INSERT INTO variazioni (descrizione, categoria_id) VALUES ('Senza sale', 902)"},
         "DELETE FROM categorie WHERE id = 902",
         kFk},
        {"categorie: a category with items cannot be deleted",
         {},
         "DELETE FROM categorie WHERE id = 901",
         kFk},
        {"prodotti: defaults",
         {},
         "INSERT INTO prodotti (id, uuid, categoria_id, descrizione, iva_id) VALUES (904, 'u', "
         "901, 'x', 1)",
         {},
         "SELECT prezzo_cent || '/' || preferito || '/' || ordine || '/' || attivo || "
         "(creato_il = aggiornato_il) FROM prodotti WHERE id = 904",
         "0/0/0/11"},
        {"prodotti: missing category",
         {},
         "INSERT INTO prodotti (uuid, categoria_id, descrizione, iva_id) VALUES ('u', 999, 'x', 1)",
         kFk},
        {"prodotti: missing VAT code",
         {},
         "INSERT INTO prodotti (uuid, categoria_id, descrizione, iva_id) VALUES ('u', 901, 'x', "
         "99)",
         kFk},
        {"prodotti: a uuid twice",
         {},
         "INSERT INTO prodotti (uuid, categoria_id, descrizione, iva_id) VALUES ('p901', 901, 'x', "
         "1)",
         kUnique},
        {"prodotti: the same description twice",
         {},
         "INSERT INTO prodotti (uuid, categoria_id, descrizione, iva_id) VALUES ('u', 901, "
         "'Piatto', 1)",
         {}},
        {"prodotti: named by an order row",
         {"DELETE FROM prodotti_allergeni"},
         "DELETE FROM prodotti WHERE id = 901",
         kFk},
        {"prodotti_allergeni: allergen 0",
         {},
         "INSERT INTO prodotti_allergeni VALUES (903, 0)",
         kCheck},
        {"prodotti_allergeni: allergen 15",
         {},
         "INSERT INTO prodotti_allergeni VALUES (903, 15)",
         kCheck},
        {"prodotti_allergeni: allergens 1 and 14",
         {},
         "INSERT INTO prodotti_allergeni VALUES (903, 1), (903, 14)",
         {}},
        {"prodotti_allergeni: a pair twice",
         {},
         "INSERT INTO prodotti_allergeni VALUES (901, 7)",
         kUnique},
        {"prodotti: deleting an item takes its allergens, links, card and movements",
         {"INSERT INTO prodotti_allergeni VALUES (902, 3)",
          "INSERT INTO prodotti_scelte VALUES (902, 901)"},
         "DELETE FROM prodotti WHERE id = 902",
         {},
         "SELECT (SELECT COUNT(*) FROM prodotti_allergeni WHERE prodotto_id = 902) || "
         "(SELECT COUNT(*) FROM prodotti_scelte WHERE prodotto_id = 902) || "
         "(SELECT COUNT(*) FROM vini WHERE prodotto_id = 902) || "
         "(SELECT COUNT(*) FROM movimenti_magazzino WHERE prodotto_id = 902)",
         "0000"},
        {"scelte: defaults",
         {},
         "INSERT INTO scelte (id, descrizione) VALUES (902, 'x')",
         {},
         "SELECT ordine || '/' || attivo FROM scelte WHERE id = 902",
         "0/1"},
        {"scelte_opzioni: a negative supplement",
         {},
         "INSERT INTO scelte_opzioni (scelta_id, descrizione, prezzo_cent) VALUES (901, 'x', -1)",
         kCheck},
        {"scelte_opzioni: the supplement defaults to 0",
         {},
         "INSERT INTO scelte_opzioni (id, scelta_id, descrizione) VALUES (902, 901, 'x')",
         {},
         "SELECT prezzo_cent || '/' || ordine FROM scelte_opzioni WHERE id = 902",
         "0/0"},
        {"scelte_opzioni: missing choice",
         {},
         "INSERT INTO scelte_opzioni (scelta_id, descrizione) VALUES (999, 'x')",
         kFk},
        {"prodotti_scelte: a link twice",
         {},
         "INSERT INTO prodotti_scelte VALUES (901, 901)",
         kUnique},
        {"scelte: deleting a choice takes its options and links, order rows stay",
         {},
         "DELETE FROM scelte WHERE id = 901",
         {},
         "SELECT (SELECT COUNT(*) FROM scelte_opzioni WHERE scelta_id = 901) || "
         "(SELECT COUNT(*) FROM prodotti_scelte WHERE scelta_id = 901) || '/' || "
         "(SELECT descrizione || ':' || ifnull(opzione_id, 'null') FROM comanda_righe WHERE id = "
         "902)",
         "00/Al sangue:null"},
        {"vini: a card for a missing item", {}, "INSERT INTO vini (prodotto_id) VALUES (999)", kFk},
        {"vini: defaults",
         {},
         "INSERT INTO vini (prodotto_id) VALUES (903)",
         {},
         "SELECT solfiti || '/' || scorta_minima FROM vini WHERE prodotto_id = 903",
         "1/0.0"},
        {"vini: deleting a card keeps the movements",
         {},
         "DELETE FROM vini WHERE prodotto_id = 902",
         {},
         "SELECT COUNT(*) FROM movimenti_magazzino WHERE prodotto_id = 902",
         "1"},
    };
    // The delete cases separate three behaviours. Item 902 takes its dependents along; the setup
    // adds an allergen and a link, since the fixture gives it only a card and a movement, so that
    // no count is zero from the start. Choice 901 takes its option, and order row 902 then keeps
    // its text but loses opzione_id. A wine card goes alone: the movement belongs to the item, so
    // the count stays 1.
    run(cases);
}

// Order 901 is open on table 901, and the table cases play against it. APERTA and PRECONTO occupy
// a table, CHIUSA and ANNULLATA do not. Counter orders have a NULL table and so never collide. The
// limit also applies to updates: moving an order onto the table or reopening a closed one there
// fails just like an insert.
TEST_F(Conformance, OrdersAndTheOpenOrderIndex) {
    // %1 is the table id and %2 the state; the quotes around the state are already in the text.
    // The wrong-state cases use table 902, which has no order, so that the CHECK alone can refuse
    // them.
    const QString open = "INSERT INTO comande (uuid, tavolo_id, stato) VALUES ('o', %1, '%2')";
    // In the order row defaults, coalesce returns the first of eight columns that is not NULL, so
    // the final "null" shows at once that all eight are empty. A single new default among them
    // would appear there in its place.
    const QList<Case> cases = {
        {"defaults",
         {},
         "INSERT INTO comande (id, uuid) VALUES (902, 'o')",
         {},
         "SELECT stato || '/' || coperti || '/' || costo_coperto_cent || '/' || "
         "ifnull(tavolo_id, 'null') FROM comande WHERE id = 902",
         "APERTA/0/0/null"},
        {"aperta_il stamped",
         {},
         "INSERT INTO comande (id, uuid) VALUES (902, 'o')",
         {},
         "SELECT aperta_il FROM comande WHERE id = 902",
         kTimestamp},
        {"a state in lower case", {}, open.arg("902", "aperta"), kCheck},
        {"another state", {}, open.arg("902", "SOSPESA"), kCheck},
        {"a uuid twice", {}, "INSERT INTO comande (uuid) VALUES ('o901')", kUnique},
        {"a second open order on a table",
         {},
         open.arg("901", "APERTA"),
         "UNIQUE constraint failed: comande.tavolo_id"},
        {"a pre-billed order beside an open one",
         {},
         open.arg("901", "PRECONTO"),
         "UNIQUE constraint failed: comande.tavolo_id"},
        {"a closed order beside an open one", {}, open.arg("901", "CHIUSA"), {}},
        {"a cancelled order beside an open one", {}, open.arg("901", "ANNULLATA"), {}},
        {"open counter orders side by side",
         {"INSERT INTO comande (uuid, stato) VALUES ('b1', 'APERTA')"},
         "INSERT INTO comande (uuid, stato) VALUES ('b2', 'PRECONTO')",
         {}},
        {"an open order once the first is closed",
         {"UPDATE comande SET stato = 'CHIUSA' WHERE id = 901"},
         open.arg("901", "APERTA"),
         {}},
        {"moving an open order onto an occupied table",
         {"INSERT INTO comande (id, uuid, tavolo_id) VALUES (902, 'o', 902)"},
         "UPDATE comande SET tavolo_id = 901 WHERE id = 902",
         "UNIQUE constraint failed: comande.tavolo_id"},
        {"reopening a closed order on an occupied table",
         {"INSERT INTO comande (id, uuid, tavolo_id, stato) VALUES (902, 'o', 901, 'CHIUSA')"},
         "UPDATE comande SET stato = 'APERTA' WHERE id = 902",
         "UNIQUE constraint failed: comande.tavolo_id"},
        {"a missing table", {}, open.arg("999", "APERTA"), kFk},
        {"a table with an order cannot be deleted", {}, "DELETE FROM tavoli WHERE id = 901", kFk},
        {"order row defaults",
         {},
         "INSERT INTO comanda_righe (id, comanda_id, descrizione, prezzo_cent, aliquota_bp, "
         "reparto_rt) VALUES (903, 901, 'x', 100, 1000, 1)",
         {},
         "SELECT quantita || '/' || calice || '/' || giro || '/' || omaggio || '/' || "
         "coalesce(riga_padre_id, prodotto_id, nota, stampata_il, uscita_il, marcia_il, "
         "prezzo_originale_cent, opzione_id, 'null') FROM comanda_righe WHERE id = 903",
         "1.0/0/1/0/null"},
        {"order row creata_il stamped",
         {},
         "INSERT INTO comanda_righe (id, comanda_id, descrizione, prezzo_cent, aliquota_bp, "
         "reparto_rt) VALUES (903, 901, 'x', 100, 1000, 1)",
         {},
         "SELECT creata_il FROM comanda_righe WHERE id = 903",
         kTimestamp},
        {"deleting an order takes its rows and their children",
         {},
         "DELETE FROM comande WHERE id = 901",
         {},
         "SELECT COUNT(*) FROM comanda_righe WHERE id IN (901, 902)",
         "0"},
        {"deleting a top-level row takes its children",
         {},
         "DELETE FROM comanda_righe WHERE id = 901",
         {},
         "SELECT COUNT(*) FROM comanda_righe WHERE id = 902",
         "0"},
        {"deleting a child row keeps its parent",
         {},
         "DELETE FROM comanda_righe WHERE id = 902",
         {},
         "SELECT COUNT(*) FROM comanda_righe WHERE id = 901",
         "1"},
        {"deleting an option keeps the row without the reference",
         {},
         "DELETE FROM scelte_opzioni WHERE id = 901",
         {},
         "SELECT ifnull(opzione_id, 'null') FROM comanda_righe WHERE id = 902",
         "null"},
        {"a row for a missing order",
         {},
         "INSERT INTO comanda_righe (comanda_id, descrizione, prezzo_cent, aliquota_bp, "
         "reparto_rt) VALUES (999, 'x', 1, 1, 1)",
         kFk},
        {"an order that a document names cannot be deleted",
         {kDocumento},
         "DELETE FROM comande WHERE id = 901",
         kFk},
        {"deleting a billed row leaves the document line without it",
         {kDocumento},
         "DELETE FROM comanda_righe WHERE id = 901",
         {},
         "SELECT ifnull(comanda_riga_id, 'null') FROM documento_righe WHERE id = 901",
         "null"},
    };
    // Order row 902 is a child of row 901. Deleting the order or the parent removes the child,
    // while deleting the child leaves the parent. A document is treated differently at its two
    // references: it blocks the delete of the order it names, but its line survives the delete of
    // an order row with comanda_riga_id set to NULL.
    run(cases);
}

// Documents are numbered per kind and year: number 7 twice as COMMERCIALE in 2031 is refused, but
// 7 as RESO beside it is accepted. For the same reason the annul document can have number 1
// although the receipt in kDocumento has it too. Only an invoice must carry both the customer and
// the snapshot.
TEST_F(Conformance, DayClosesDocumentsAndTheJournal) {
    // The placeholders are uuid, kind, number, customer id and customer snapshot. The last two
    // have no quotes in the text, so that a case can pass NULL; a snapshot must therefore bring
    // its own quotes, as in "'{}'".
    const QString doc =
        "INSERT INTO documenti (uuid, tipo, numero, anno, emesso_il, data_contabile, totale_cent, "
        "cliente_id, cliente_json) VALUES ('%1', '%2', %3, 2031, '2031-02-02T20:00:00', "
        "'2031-02-02', 100, %4, %5)";
    // The business date of a day close is compared as text: '2031-02-01' again is a duplicate,
    // while '2031-02-01#2' is another key. This is what allows a second close on the same date.
    const QList<Case> cases = {
        {"chiusure: a business date twice",
         {},
         "INSERT INTO chiusure (uuid, data_contabile, eseguita_il, esito, totale_app_cent, "
         "num_documenti, coperti, riepilogo_json) VALUES ('z', '2031-02-01', 'x', 'OK', 0, 0, 0, "
         "'{}')",
         kUnique},
        {"chiusure: the repeat mark",
         {},
         "INSERT INTO chiusure (uuid, data_contabile, eseguita_il, esito, totale_app_cent, "
         "num_documenti, coperti, riepilogo_json) VALUES ('z', '2031-02-01#2', 'x', 'OK', 0, 0, "
         "0, '{}')",
         {}},
        {"chiusure: another outcome",
         {},
         "INSERT INTO chiusure (uuid, data_contabile, eseguita_il, esito, totale_app_cent, "
         "num_documenti, coperti, riepilogo_json) VALUES ('z', 'd', 'x', 'KO', 0, 0, 0, '{}')",
         kCheck},
        {"chiusure: named by a document", {kDocumento}, "DELETE FROM chiusure WHERE id = 901", kFk},
        {"documenti: an invoice without customer",
         {},
         doc.arg("u", "FATTURA", "1", "NULL", "NULL"),
         kCheck},
        {"documenti: an invoice without snapshot",
         {},
         doc.arg("u", "FATTURA", "1", "901", "NULL"),
         kCheck},
        {"documenti: an invoice with both", {}, doc.arg("u", "FATTURA", "1", "901", "'{}'"), {}},
        {"documenti: a receipt without customer",
         {},
         doc.arg("u1", "COMMERCIALE", "1", "NULL", "NULL"),
         {}},
        {"documenti: a return without customer",
         {},
         doc.arg("u1", "RESO", "1", "NULL", "NULL"),
         {}},
        {"documenti: a number twice in a kind and year",
         {doc.arg("u1", "COMMERCIALE", "7", "NULL", "NULL")},
         doc.arg("u2", "COMMERCIALE", "7", "NULL", "NULL"),
         kUnique},
        {"documenti: the same number in another kind",
         {doc.arg("u1", "COMMERCIALE", "7", "NULL", "NULL")},
         doc.arg("u2", "RESO", "7", "NULL", "NULL"),
         {}},
        {"documenti: another kind", {}, doc.arg("u", "SCONTRINO", "1", "NULL", "NULL"), kCheck},
        {"documenti: another state",
         {},
         "INSERT INTO documenti (uuid, numero, anno, emesso_il, data_contabile, totale_cent, "
         "stato_fiscale) VALUES ('u', 1, 2031, 'x', 'd', 0, 'STAMPATA')",
         kCheck},
        {"documenti: defaults",
         {},
         "INSERT INTO documenti (id, uuid, numero, anno, emesso_il, data_contabile, totale_cent) "
         "VALUES (902, 'u', 1, 2031, 'x', 'd', 0)",
         {},
         "SELECT tipo || '/' || stato_fiscale || '/' || coperti || coperto_cent || "
         "totale_coperto_cent || sconto_cent FROM documenti WHERE id = 902",
         "COMMERCIALE/DA_STAMPARE/0000"},
        {"documenti: deleting a document takes its lines and payments",
         {kDocumento},
         "DELETE FROM documenti WHERE id = 901",
         {},
         "SELECT (SELECT COUNT(*) FROM documento_righe WHERE documento_id = 901) || "
         "(SELECT COUNT(*) FROM documento_pagamenti WHERE documento_id = 901)",
         "00"},
        {"documenti: a document with journal rows cannot be deleted",
         {kDocumento, "INSERT INTO rt_log (documento_id, comando, esito) VALUES (901, 'x', 'OK')"},
         "DELETE FROM documenti WHERE id = 901",
         kFk},
        {"documenti: after detaching the journal it can",
         {kDocumento, "INSERT INTO rt_log (documento_id, comando, esito) VALUES (901, 'x', 'OK')",
          "UPDATE rt_log SET documento_id = NULL WHERE documento_id = 901"},
         "DELETE FROM documenti WHERE id = 901",
         {},
         "SELECT COUNT(*) FROM rt_log WHERE comando = 'x'",
         "1"},
        {"documenti: named by an annul document",
         {kDocumento,
          "INSERT INTO documenti (uuid, tipo, documento_rif_id, numero, anno, emesso_il, "
          "data_contabile, totale_cent, stato_fiscale) VALUES ('a', 'ANNULLO', 901, 1, 2031, "
          "'2031-02-01T21:00:00', '2031-02-01', 1200, 'STAMPATO')"},
         "DELETE FROM documenti WHERE id = 901",
         kFk},
        {"documenti: named by a stock movement",
         {kDocumento,
          "INSERT INTO movimenti_magazzino (uuid, prodotto_id, tipo, quantita, causale, "
          "documento_id) VALUES ('m', 902, 'S', 1, 'VENDITA', 901)"},
         "DELETE FROM documenti WHERE id = 901",
         kFk},
        {"clienti: named by an invoice",
         {doc.arg("u", "FATTURA", "1", "901", "'{}'")},
         "DELETE FROM clienti WHERE id = 901",
         kFk},
        {"prodotti: named by a document line only",
         {kDocumento,
          "INSERT INTO documento_righe (documento_id, prodotto_id, descrizione, quantita, "
          "prezzo_cent, importo_cent, aliquota_bp, reparto_rt) VALUES (901, 903, 'x', 1, 500, "
          "500, 1000, 1)"},
         "DELETE FROM prodotti WHERE id = 903",
         kFk},
        {"categorie: named by a document line only",
         {kDocumento, "INSERT INTO categorie (id, descrizione) VALUES (902, 'Solo righe')",
          "INSERT INTO documento_righe (documento_id, categoria_id, descrizione, quantita, "
          "prezzo_cent, importo_cent, aliquota_bp, reparto_rt) VALUES (901, 902, 'x', 1, 500, "
          "500, 1000, 1)"},
         "DELETE FROM categorie WHERE id = 902",
         kFk},
        {"documento_righe and documento_pagamenti: defaults",
         {kDocumento},
         "INSERT INTO documento_righe (id, documento_id, descrizione, quantita, prezzo_cent, "
         "importo_cent, aliquota_bp, reparto_rt) VALUES (902, 901, 'x', 0.5, 100, 50, 1000, 1)",
         {},
         "SELECT r.calice || '/' || p.resto_cent FROM documento_righe r, documento_pagamenti p "
         "WHERE r.id = 902 AND p.id = 901",
         "0/0"},
        {"documento_pagamenti: a missing method",
         {kDocumento},
         "INSERT INTO documento_pagamenti (documento_id, modalita_id, importo_cent) VALUES (901, "
         "99, 1)",
         kFk},
        {"rt_log: another outcome",
         {},
         "INSERT INTO rt_log (comando, esito) VALUES ('x', 'BOH')",
         kCheck},
        {"rt_log: no command",
         {},
         "INSERT INTO rt_log (comando, esito) VALUES (NULL, 'OK')",
         "NOT NULL constraint failed: rt_log.comando"},
        {"rt_log: stamped with milliseconds",
         {},
         "INSERT INTO rt_log (id, comando, esito) VALUES (901, 'x', 'TIMEOUT')",
         {},
         "SELECT eseguito_il FROM rt_log WHERE id = 901",
         "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"},
        {"movimenti: quantity 0",
         {},
         "INSERT INTO movimenti_magazzino (uuid, prodotto_id, tipo, quantita) VALUES ('m', 902, "
         "'C', 0)",
         kCheck},
        {"movimenti: another direction",
         {},
         "INSERT INTO movimenti_magazzino (uuid, prodotto_id, tipo, quantita) VALUES ('m', 902, "
         "'X', 1)",
         kCheck},
        {"movimenti: another reason",
         {},
         "INSERT INTO movimenti_magazzino (uuid, prodotto_id, tipo, quantita, causale) VALUES "
         "('m', 902, 'S', 1, 'FURTO')",
         kCheck},
        {"movimenti: defaults",
         {},
         "INSERT INTO movimenti_magazzino (id, uuid, prodotto_id, tipo, quantita) VALUES (902, "
         "'m', 902, 'S', 0.5)",
         {},
         "SELECT causale || ' ' || data FROM movimenti_magazzino WHERE id = 902",
         "^MANUALE \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"},
        {"movimenti: a missing item",
         {},
         "INSERT INTO movimenti_magazzino (uuid, prodotto_id, tipo, quantita) VALUES ('m', 999, "
         "'C', 1)",
         kFk},
    };
    // The cases named "only" isolate one reference. Item 903 is in no order row and category 902
    // is made in the setup, so nothing but the document line can block their delete. A journal row
    // blocks the delete of its document until its documento_id is set to NULL, and then it
    // outlives the document. The journal's stamp needs its own pattern because kTimestamp allows
    // no milliseconds.
    run(cases);
}

namespace {

// Document 910 of the given kind and state, with a bottle line of the wine
// with a card (2), a glass of it, a dish and a line without item.
QString documento(const QString& tipo, const QString& stato) {
    // Gives a script of two statements, meant for executeScript. Customer and snapshot are filled
    // in for all kinds, so that the same text also satisfies the rule for FATTURA. Of the four
    // lines only the first, 2 bottles with calice 0, should move stock; the others are there to be
    // ignored.
    return QStringLiteral(
               "INSERT INTO documenti (id, uuid, tipo, numero, anno, emesso_il, data_contabile, "
               "totale_cent, stato_fiscale, cliente_id, cliente_json) VALUES (910, 'd910', '%1', "
               "910, 2031, '2031-02-03T21:00:00', '2031-02-03', 5000, '%2', 901, '{}');"
               "INSERT INTO documento_righe (documento_id, prodotto_id, descrizione, quantita, "
               "prezzo_cent, importo_cent, aliquota_bp, reparto_rt, calice) VALUES "
               "(910, 902, 'Vino prova', 2, 2000, 4000, 2200, 2, 0),"
               "(910, 902, 'Vino prova · calice', 1, 500, 500, 2200, 2, 1),"
               "(910, 901, 'Piatto', 1, 1200, 1200, 1000, 1, 0),"
               "(910, NULL, 'Al sangue', 1, 0, 0, 1000, 1, 0);")
        .arg(tipo, stato);
}

// Names stato_fiscale in SET even when the value does not change, which is how the case that
// prints twice puts the trigger to the test.
const QString kSetStato = "UPDATE documenti SET stato_fiscale = '%1' WHERE id = 910";
// Gives the movements of document 910 as one text in order of id, for example
// "S:2.0:VENDITA,C:2.0:STORNO". The filter leaves out the fixture's load of 12, which names no
// document. Without ifnull, no movements would give NULL instead of an empty text, since
// group_concat over no rows is NULL.
const QString kMovements =
    "SELECT ifnull(group_concat(tipo || ':' || quantita || ':' || causale, ','), '') FROM "
    "(SELECT * FROM movimenti_magazzino WHERE documento_id = 910 ORDER BY id)";

}  // namespace

// The cases follow a document through its states. Reaching STAMPATO by an update unloads 2 bottles
// for a sale or loads them for a return; printing again adds nothing. Voiding a sale adds the
// opposite movement and keeps the first, so the stock goes 12 - 2 + 2 = 12. Voiding a return adds
// nothing.
TEST_F(Conformance, StockTriggers) {
    // Stock moves on the change of state, not on the insert: a document written directly as
    // STAMPATO has no movements, and the statement "SELECT 1" there only fills the place of a step
    // that does nothing. Voiding such a document gives no reversal either, although its item has a
    // card, because no sale movement was recorded to reverse.
    const QList<Case> cases = {
        {"a printed receipt unloads its bottles only",
         {documento("COMMERCIALE", "DA_STAMPARE")},
         kSetStato.arg("STAMPATO"),
         {},
         kMovements,
         "S:2.0:VENDITA"},
        {"an invoice printed after an error unloads once",
         {documento("FATTURA", "DA_STAMPARE"), kSetStato.arg("ERRORE")},
         kSetStato.arg("STAMPATO"),
         {},
         kMovements,
         "S:2.0:VENDITA"},
        {"printed again: nothing more",
         {documento("COMMERCIALE", "DA_STAMPARE"), kSetStato.arg("STAMPATO")},
         kSetStato.arg("STAMPATO"),
         {},
         kMovements,
         "S:2.0:VENDITA"},
        {"written directly as printed: nothing",
         {documento("COMMERCIALE", "STAMPATO")},
         "SELECT 1",
         {},
         kMovements,
         ""},
        {"an update that does not name the state: nothing",
         {documento("COMMERCIALE", "DA_STAMPARE")},
         "UPDATE documenti SET chiusura_id = 901, comanda_id = 901 WHERE id = 910",
         {},
         kMovements,
         ""},
        {"a voided receipt reverses its sales",
         {documento("COMMERCIALE", "DA_STAMPARE"), kSetStato.arg("STAMPATO")},
         kSetStato.arg("ANNULLATO"),
         {},
         kMovements,
         "S:2.0:VENDITA,C:2.0:STORNO"},
        {"voiding puts the stock back",
         {documento("COMMERCIALE", "DA_STAMPARE"), kSetStato.arg("STAMPATO")},
         kSetStato.arg("ANNULLATO"),
         {},
         "SELECT giacenza FROM v_giacenze WHERE prodotto_id = 902",
         "12"},
        {"a printed return loads its bottles back",
         {documento("RESO", "DA_STAMPARE")},
         kSetStato.arg("STAMPATO"),
         {},
         kMovements,
         "C:2.0:STORNO"},
        {"a voided return keeps its loads",
         {documento("RESO", "DA_STAMPARE"), kSetStato.arg("STAMPATO")},
         kSetStato.arg("ANNULLATO"),
         {},
         kMovements,
         "C:2.0:STORNO"},
        {"half a bottle unloads half",
         {documento("COMMERCIALE", "DA_STAMPARE"),
          "INSERT INTO documento_righe (documento_id, prodotto_id, descrizione, quantita, "
          "prezzo_cent, importo_cent, aliquota_bp, reparto_rt) VALUES (910, 902, 'Vino prova', "
          "0.5, 2000, 1000, 2200, 2)"},
         kSetStato.arg("STAMPATO"),
         {},
         kMovements,
         "S:2.0:VENDITA,S:0.5:VENDITA"},
        {"the trigger's uuid is 32 lower-case hex digits",
         {documento("COMMERCIALE", "DA_STAMPARE")},
         kSetStato.arg("STAMPATO"),
         {},
         "SELECT uuid FROM movimenti_magazzino WHERE documento_id = 910",
         "^[0-9a-f]{32}$"},
        {"an item whose card came after the sale: no reversal",
         {documento("COMMERCIALE", "STAMPATO")},
         kSetStato.arg("ANNULLATO"),
         {},
         kMovements,
         ""},
    };
    // Movements are made per line: the extra line of 0.5 gives a second entry next to 2.0 instead
    // of a sum of 2.5. The quantities read "2.0" because SQLite turns the real number to text,
    // whereas the stock is turned to text by QVariant and reads "12".
    run(cases);
}

// The typed update moves stock only when it gives the fiscal state.
TEST_F(Conformance, TypedDocumentUpdatesAndTheTriggers) {
    // Both snapshots are taken inside the one transaction, since the second depends on the state
    // left by the first update. They come back as plain strings and are compared after the
    // rollback.
    const auto [afterClose, afterPrint] = inRollback([](Conn& c) {
        const Documenti& d = file->db->documenti();
        c.executeScript(documento("COMMERCIALE", "DA_STAMPARE"));
        // Sets a field that has nothing to do with printing. An SQLite trigger bound to a column
        // goes by the columns named in SET, even if the value stays the same. The typed update
        // must therefore leave out the fields that were not given, or closing a day could set off
        // the stock triggers.
        d.updateWhere(c, DocumentiCompanion{.chiusuraId = 901}, d.id.equals(910));
        const QString closed = c.select(kMovements).first().first().toString();
        // Now the state is given, together with the printer's data, in one update. The result
        // should equal that of the plain SQL in StockTriggers: one unload, whatever other columns
        // travel along.
        d.updateWhere(c,
                      DocumentiCompanion{.statoFiscale = "STAMPATO",
                                         .rtMatricola = std::nullopt,
                                         .rtNumeroZ = 12,
                                         .rtNumeroDoc = std::nullopt,
                                         .rtDataOra = "2031-02-03T21:05:00",
                                         .rtErrore = std::nullopt},
                      d.id.equals(910));
        const QString printed = c.select(kMovements).first().first().toString();
        return std::make_pair(closed, printed);
    });
    // Still empty although the document has a bottle line, because its state has not been touched
    // yet.
    EXPECT_EQ(afterClose, "");
    EXPECT_EQ(afterPrint, "S:2.0:VENDITA");
}

TEST_F(Conformance, ViewExamples) {
    // The rows are collected in one transaction and examined after it has been rolled back, so the
    // checks below work on copies, not on the database.
    const auto results = inRollback([](Conn& c) {
        // The documents are inserted directly as STAMPATO, which makes no stock movements. The
        // bottle sold on document 920 thus does not lower the stock, and the sum expected below
        // comes only from the explicit loads and unloads.
        c.executeScript(
            // 2031-03-01: a receipt of 3000 for 2 covers and a return of 1000 for 1 cover,
            // in the same hour, paid cash 5000 with 1000 change and 1000 back.
            "INSERT INTO documenti (id, uuid, tipo, numero, anno, emesso_il, data_contabile, "
            "coperti, totale_coperto_cent, totale_cent, stato_fiscale) VALUES "
            "(920, 'v1', 'COMMERCIALE', 920, 2031, '2031-03-01T13:10:00', '2031-03-01', 2, 400, "
            "3000, 'STAMPATO'),"
            "(921, 'v2', 'RESO', 921, 2031, '2031-03-01T13:40:00', '2031-03-01', 1, 0, 1000, "
            "'STAMPATO');"
            "INSERT INTO documento_pagamenti (documento_id, modalita_id, importo_cent, "
            "resto_cent) VALUES (920, 1, 5000, 1000), (921, 1, 1000, 0);"
            "INSERT INTO documento_righe (documento_id, prodotto_id, categoria_id, descrizione, "
            "quantita, prezzo_cent, importo_cent, aliquota_bp, reparto_rt, calice) VALUES "
            "(920, 902, 901, 'Vino prova', 1, 2000, 2000, 2200, 2, 0),"
            "(920, 902, 901, 'Vino prova · calice', 2, 500, 1000, 2200, 2, 1),"
            "(920, NULL, NULL, 'Voce libera', 1, 0, 0, 1000, 1, 0);"
            // 2031-03-02: only documents that do not count.
            "INSERT INTO documenti (uuid, tipo, numero, anno, emesso_il, data_contabile, "
            "coperti, totale_cent, stato_fiscale, documento_rif_id) VALUES "
            "('n1', 'COMMERCIALE', 930, 2031, '2031-03-02T12:00:00', '2031-03-02', 1, 100, "
            "'DA_STAMPARE', NULL),"
            "('n2', 'COMMERCIALE', 931, 2031, '2031-03-02T12:00:00', '2031-03-02', 1, 100, "
            "'ERRORE', NULL),"
            "('n3', 'COMMERCIALE', 932, 2031, '2031-03-02T12:00:00', '2031-03-02', 1, 100, "
            "'ANNULLATO', NULL),"
            "('n4', 'ANNULLO', 933, 2031, '2031-03-02T12:00:00', '2031-03-02', 1, 100, "
            "'STAMPATO', 920);"
            // 2031-03-03: takings without covers.
            "INSERT INTO documenti (uuid, numero, anno, emesso_il, data_contabile, coperti, "
            "totale_cent, stato_fiscale) VALUES ('z1', 940, 2031, '2031-03-03T20:00:00', "
            "'2031-03-03', 0, 800, 'STAMPATO');"
            // Stock: a wine with loads of 12 (fixture) and 6 and an unload of 3, one without
            // movements and without cost.
            "INSERT INTO movimenti_magazzino (uuid, prodotto_id, tipo, quantita) VALUES "
            "('g1', 902, 'C', 6), ('g2', 902, 'S', 3);"
            "INSERT INTO vini (prodotto_id) VALUES (903);");
        QHash<QString, QList<SqlRow>> out;
        // The range covers just the three days written above, so that documents on other dates
        // cannot change the expected row counts.
        const QString where = " WHERE data_contabile BETWEEN '2031-03-01' AND '2031-03-03'";
        for (const char* view : {"v_documenti_validi", "v_fatturato_giorno", "v_venduto_prodotto",
                                 "v_incasso_pagamento", "v_incasso_ora"})
            out.insert(view, c.select("SELECT * FROM " + QLatin1String(view) + where +
                                      " ORDER BY data_contabile"));
        // Read apart from the loop because stock is selected by item, not by business date. Item
        // 901 is asked for although it has no wine card, to show that the view leaves it out.
        out.insert("v_giacenze",
                   c.select("SELECT * FROM v_giacenze WHERE prodotto_id IN (901, 902, 903) "
                            "ORDER BY prodotto_id"));
        return out;
    });

    // Nothing of 2031-03-02 counts, in any view.
    for (const QString view : {"v_documenti_validi", "v_fatturato_giorno", "v_venduto_prodotto",
                               "v_incasso_pagamento", "v_incasso_ora"})
        for (const SqlRow& r : results.value(view))
            EXPECT_NE(r.value("data_contabile").toString(), "2031-03-02") << view.toStdString();

    // Three rows remain: 920, 921 and the one of 2031-03-03. Of the four on 2031-03-02, three drop
    // out for their state and the fourth for its kind, ANNULLO, although it is printed.
    const QList<SqlRow> validi = results.value("v_documenti_validi");
    // ASSERT here and before the other indexed reads, since a wrong size must end the test before
    // an index runs past the end of the list.
    ASSERT_EQ(validi.size(), 3);
    const VDocumentiValidiData reso = VDocumentiValidi::read(validi[1]);
    EXPECT_EQ(reso.tipo, "RESO");
    // The sign with which a document enters the sums: a return takes away what a receipt adds.
    EXPECT_EQ(reso.segno, -1);
    EXPECT_EQ(VDocumentiValidi::read(validi[0]).segno, 1);

    const QList<SqlRow> fatturato = results.value("v_fatturato_giorno");
    ASSERT_EQ(fatturato.size(), 2);
    const VFatturatoGiornoData giorno = VFatturatoGiorno::read(fatturato[0]);
    EXPECT_EQ(giorno.dataContabile, "2031-03-01");
    // 3000 of the receipt less 1000 of the return.
    EXPECT_EQ(giorno.incassoCent, 2000);
    EXPECT_EQ(giorno.incassoCopertiCent, 400);
    // The return lowers takings and covers but is not counted as a document here; the hourly view
    // below counts both.
    EXPECT_EQ(giorno.documenti, 1);
    EXPECT_EQ(giorno.fatture, 0);
    EXPECT_EQ(giorno.coperti, 1);
    // Takings by remaining covers: 2000 / (2 - 1) = 2000. The cover charge of 400 is not taken off
    // first, which would give 1600.
    EXPECT_EQ(giorno.medioCopertoCent, 2000.0);
    const VFatturatoGiornoData senzaCoperti = VFatturatoGiorno::read(fatturato[1]);
    EXPECT_EQ(senzaCoperti.incassoCent, 800);
    // With 0 covers there is nothing to divide by, so the average is absent and not 0. Code that
    // shows it has to handle the empty value.
    EXPECT_EQ(senzaCoperti.medioCopertoCent, std::nullopt);

    // One row per hour with takings: 13 for the two documents of the first day and another for
    // 20:00 on the third. The receipt at 13:10 and the return at 13:40 fall together, 3000 - 1000
    // = 2000.
    const QList<SqlRow> ore = results.value("v_incasso_ora");
    ASSERT_EQ(ore.size(), 2);
    const VIncassoOraData ora = VIncassoOra::read(ore[0]);
    EXPECT_EQ(ora.ora, 13);
    EXPECT_EQ(ora.incassoCent, 2000);
    EXPECT_EQ(ora.documenti, 2);

    const QList<SqlRow> pagamenti = results.value("v_incasso_pagamento");
    // One row only: both payments of the first day use method 1, and the document of the third day
    // has no payment rows, so its 800 does not appear here.
    ASSERT_EQ(pagamenti.size(), 1);
    const VIncassoPagamentoData contanti = VIncassoPagamento::read(pagamenti[0]);
    EXPECT_EQ(contanti.modalita, "Contanti");
    EXPECT_EQ(contanti.tipoRt, "CONTANTI");
    // Worked out from the payment rows, not from the document totals: 5000 less 1000 change for
    // the receipt, less the 1000 paid back on the return, makes 3000. The change has to be taken
    // off, or the result would be 4000.
    EXPECT_EQ(contanti.importoCent, 4000 - 1000);

    // Each row becomes a text of item, description, calice and quantity. A missing item is written
    // "null" and a missing quantity -1, so an absent value shows up as a mismatch instead of
    // passing for a real one.
    QStringList venduto;
    for (const SqlRow& r : results.value("v_venduto_prodotto")) {
        const VVendutoProdottoData v = VVendutoProdotto::read(r);
        venduto << QStringLiteral("%1|%2|%3|%4")
                       .arg(v.prodottoId ? QString::number(*v.prodottoId) : "null", v.descrizione)
                       .arg(v.calice)
                       .arg(v.quantita.value_or(-1));
    }
    // Sorting makes the comparison independent of the order in which the view gives rows of the
    // same day. The glass comes before the bottle because after "Vino prova" a space sorts before
    // the bar.
    venduto.sort();
    // Glasses and bottles of the same item stay apart, 2 and 1, and the free line without an item
    // is kept rather than lost in a join.
    EXPECT_EQ(venduto, (QStringList{"902|Vino prova · calice|1|2", "902|Vino prova|0|1",
                                    "null|Voce libera|0|1"}));

    const QList<SqlRow> giacenze = results.value("v_giacenze");
    ASSERT_EQ(giacenze.size(), 2);  // 901 has no card
    const VGiacenzeData vino = VGiacenze::read(giacenze[0]);
    EXPECT_EQ(vino.prodottoId, 902);
    // Loads of 12 from the fixture and 6 from above, less the unload of 3.
    EXPECT_EQ(vino.giacenza, 15.0);
    // Selling price less purchase cost of wine 902, both from the fixture.
    EXPECT_EQ(vino.margineBottigliaCent, 2000 - 800);
    // Item 903 has a card but no movements. It must still give a row, with stock 0, so that a
    // newly added wine is listed.
    const VGiacenzeData senzaMovimenti = VGiacenze::read(giacenze[1]);
    // The view gives an integer 0: the reader widens it.
    EXPECT_EQ(giacenze[1].value("giacenza").typeId(), QMetaType::LongLong);
    EXPECT_EQ(senzaMovimenti.giacenza, 0.0);
    // No purchase cost was recorded, so nothing is taken off and the margin is the full price of
    // 500, not an empty value.
    EXPECT_EQ(senzaMovimenti.margineBottigliaCent, 500);
    EXPECT_EQ(senzaMovimenti.scortaMinima, 0.0);
}
