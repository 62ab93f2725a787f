/*
 * Checks the record types and table objects of the schema: write records (the Companion types),
 * row records, and the tables that validate and read them. A write record's field is absent, a
 * given NULL or a given value, and much of the code here tests that these three stay apart in
 * validation, text, equality, copying and the column map. Table::read() turns an SqlRow, keyed by
 * column name, into a row record, and toCompanion() turns that back into a write record. Tests
 * that need no stored data use s(), and the others run statements through SchemaDb.
 */
#include <gtest/gtest.h>

#include <concepts>

#include "db/database.h"
#include "schema_fixture.h"

using namespace tavolex;
using tavolex::test::SchemaDb;

namespace {

// Table definitions for tests that only validate, read or print, where no connection is passed.
const TavolexDbSchema& s() {
    return TavolexDbSchema::standalone();
}

// Both reasons are compared word for word with the message, so a change of wording must be made
// here as well.
const QString kNotNullable =
    "This column is not nullable and doesn't have a default value. Null fields thus can't be "
    "inserted.";
const QString kRequired = "This value was required, but isn't present";

// The failure lines of an integrity check, or an empty list when it passes.
template <class Table, class Record>
QStringList failures(const Table& table, const Record& record, bool isInsert) {
    // Turns the message back into one entry per failed column. It also checks the frame around
    // them: a prefix that quotes the record's own text, and a newline at the end.
    try {
        table.validateIntegrity(record, isInsert);
        return {};
    } catch (const IntegrityError& e) {
        const QString prefix =
            "Sorry, " + record.toString() + " cannot be used for that because: \n";
        EXPECT_TRUE(e.message().startsWith(prefix)) << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith("\n"));
        QStringList lines = e.message().mid(prefix.size()).split('\n');
        // The message ends in a newline, so splitting "• uuid: a\n• coperti: b\n" gives three
        // parts, the last one empty. That one is dropped and two remain.
        lines.removeLast();
        return lines;
    }
}

// Builds one expected line, such as "• uuid: This value was required, but isn't present". The name
// is the record's field name (costoCopertoCent), not the SQL column name (costo_coperto_cent).
QString line(const char* field, const QString& reason) {
    return QStringLiteral("• ") + QLatin1String(field) + ": " + reason;
}

// A complete, readable row with NULL in the three optional columns. Each call returns a new one,
// so a test can change or remove a single key without affecting the others.
SqlRow comandaRow() {
    return SqlRow{{"id", qint64(1)},
                  {"uuid", "u-1"},
                  {"tavolo_id", QVariant()},
                  {"coperti", qint64(2)},
                  {"costo_coperto_cent", qint64(250)},
                  {"stato", "APERTA"},
                  {"aperta_il", "2031-01-01T12:00:00"},
                  {"chiusa_il", QVariant()},
                  {"nota", QVariant()},
                  {"operatore", "Anna"}};
}

}  // namespace

// Spells out the whole message instead of using failures() and line(), so a change in the record
// text, the frame or the reason shows up here. Although all fields are absent, only uuid is
// reported: the others may be left out of an insert.
TEST(IntegrityCheck, ExactMessage) {
    const ComandeCompanion record;
    try {
        s().comande().validateIntegrity(record, true);
        FAIL() << "accepted";
    } catch (const IntegrityError& e) {
        EXPECT_EQ(e.message(),
                  "Sorry, ComandeCompanion(id: Value.absent(), uuid: Value.absent(), tavoloId: "
                  "Value.absent(), coperti: Value.absent(), costoCopertoCent: Value.absent(), "
                  "stato: Value.absent(), apertaIl: Value.absent(), chiusaIl: Value.absent(), "
                  "nota: Value.absent(), operatore: Value.absent()) cannot be used for that "
                  "because: \n• uuid: This value was required, but isn't present\n");
    }
}

TEST(IntegrityCheck, GivenNullAbsentInsertAndUpdate) {
    struct Case {
        const char* name;
        ComandeCompanion record;
        // Decides whether absent required columns count as failures. An update may leave them out,
        // since it changes only what is given.
        bool isInsert;
        QStringList expected;
    };
    // A given NULL is checked on both insert and update, an absent required field on insert only.
    // So {.coperti = std::nullopt} fails twice as an insert, for uuid and coperti, while the
    // update case fails for coperti alone.
    const Case cases[] = {
        {"plain record without uuid, insert", {}, true, {line("uuid", kRequired)}},
        {"plain record without uuid, update", {.coperti = 3}, false, {}},
        {"given NULL coperti, insert",
         {.coperti = std::nullopt},
         true,
         {line("uuid", kRequired), line("coperti", kNotNullable)}},
        {"given NULL coperti, update",
         {.uuid = "u", .coperti = std::nullopt},
         false,
         {line("coperti", kNotNullable)}},
        // A required column given NULL reports NULL, not a missing value.
        {"given NULL uuid, insert", {.uuid = std::nullopt}, true, {line("uuid", kNotNullable)}},
        {"given NULL nota", {.uuid = "u", .nota = std::nullopt}, true, {}},
        {"given NULL key", {.id = std::nullopt, .uuid = "u"}, true, {line("id", kNotNullable)}},
        {"insert form", ComandeCompanion::insert("u"), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failures(s().comande(), c.record, c.isInsert), c.expected);
    }
}

TEST(IntegrityCheck, EveryFailedColumnInColumnOrder) {
    // The NULL quantita is listed between descrizione and prezzoCent, so failures follow the order
    // of the columns and are not grouped by reason.
    EXPECT_EQ(failures(s().comandaRighe(), ComandaRigheCompanion{.quantita = std::nullopt}, true),
              (QStringList{line("comandaId", kRequired), line("descrizione", kRequired),
                           line("quantita", kNotNullable), line("prezzoCent", kRequired),
                           line("aliquotaBp", kRequired), line("repartoRt", kRequired)}));
    // A nullable text key requires nothing.
    EXPECT_EQ(failures(s().impostazioni(), ImpostazioniCompanion{.chiave = std::nullopt}, true),
              QStringList{});
    // Giving only the optional ordine does not satisfy the two required columns, and ordine itself
    // is not reported.
    EXPECT_EQ(failures(s().modalitaPagamento(), ModalitaPagamentoCompanion{.ordine = 1}, true),
              (QStringList{line("descrizione", kRequired), line("tipoRt", kRequired)}));
}

// The insert lacks uuid and the update gives NULL for stato, so both are refused by the integrity
// check. The table is empty anyway, so for the update the evidence is the exception and the empty
// report list, not the row count.
TEST(IntegrityCheck, RefusedWriteSendsAndReportsNothing) {
    SchemaDb db;
    EXPECT_THROW(db.s.comande().insert(db.c(), ComandeCompanion{.coperti = 2}), IntegrityError);
    EXPECT_THROW(db.s.comande().updateAll(db.c(), ComandeCompanion{.stato = std::nullopt}),
                 IntegrityError);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM comande").toInt(), 0);
    EXPECT_TRUE(db.reported.isEmpty());
}

TEST(WriteRecordText, CredentialsAreHidden) {
    const OperatoriCompanion op{.nome = "Anna", .pinHash = "a1b2c3", .sale = "d4e5f6"};
    // A hidden field prints as bare ***, without the Value(...) wrapper that nome has. The other
    // fields are absent and say so.
    EXPECT_EQ(op.toString(),
              "OperatoriCompanion(id: Value.absent(), nome: Value(Anna), pinHash: ***, sale: ***, "
              "responsabile: Value.absent(), puoSconti: Value.absent(), puoAnnulli: "
              "Value.absent(), puoChiusura: Value.absent(), puoGestione: Value.absent(), attivo: "
              "Value.absent(), creatoIl: Value.absent())");
    const QString azienda = AziendaCompanion{.licenza = "segreta"}.toString();
    EXPECT_TRUE(azienda.contains("licenza: ***"));
    EXPECT_FALSE(azienda.contains("segreta"));
    // Not even the integrity message shows them.
    try {
        // nome is missing, so the check fails and its message quotes the record. The hiding
        // therefore has to happen in the record's own text, which the message reuses.
        s().operatori().validateIntegrity(OperatoriCompanion{.pinHash = "a1b2c3", .sale = "d4"},
                                          true);
        FAIL();
    } catch (const IntegrityError& e) {
        EXPECT_FALSE(e.message().contains("a1b2c3"));
        EXPECT_TRUE(e.message().contains("• nome: " + kRequired));
    }
}

TEST(RowRecordText, CredentialsAreHiddenInTextAndJson) {
    // Fields not set here keep their defaults, which is why responsabile appears as 0 in both
    // forms below.
    const Operatore op{.id = 3, .nome = "Anna", .pinHash = "a1b2c3", .sale = "d4e5f6"};
    EXPECT_TRUE(op.toString().startsWith(
        "Operatore(id: 3, nome: Anna, pinHash: ***, sale: ***, responsabile: 0"))
        << op.toString().toStdString();
    // JSON uses the SQL column names, so the hidden field is pin_hash here and pinHash in the text
    // form.
    EXPECT_TRUE(op.toJson().startsWith(
        R"({"id":3,"nome":"Anna","pin_hash":"***","sale":"***","responsabile":0)"))
        << op.toJson().toStdString();
    // An empty licence is hidden too, like a given NULL in a write record.
    for (const std::optional<QString>& licenza :
         {std::optional<QString>("segreta"), std::optional<QString>()}) {
        const Azienda azienda{.ragioneSociale = "Trattoria", .licenza = licenza};
        SCOPED_TRACE(azienda.toString().toStdString());
        // The output is the same with and without a licence, so it does not even tell whether one
        // is set.
        EXPECT_TRUE(azienda.toString().contains("licenza: ***"));
        EXPECT_TRUE(azienda.toJson().contains(R"("licenza":"***")"));
        EXPECT_TRUE(azienda.toString().contains("ragioneSociale: Trattoria"));
    }
    // Searches the complete output for the raw values, which would also catch one that turned up
    // under another field.
    for (const QString& form :
         {op.toString(), op.toJson(), Azienda{.licenza = QString("segreta")}.toString(),
          Azienda{.licenza = QString("segreta")}.toJson()}) {
        EXPECT_FALSE(form.contains("a1b2c3") || form.contains("d4e5f6") || form.contains("segreta"))
            << form.toStdString();
    }
}

TEST(WriteRecordText, AbsentGivenNullAndRowid) {
    // rowid is an extra field of this write record and is treated like a column: it appears in the
    // text and in the column map once it is given.
    const ImpostazioniCompanion rec{.chiave = "k", .valore = std::nullopt, .rowid = 9};
    EXPECT_EQ(rec.toString(),
              "ImpostazioniCompanion(chiave: Value(k), valore: Value(null), rowid: Value(9))");
    // The map holds the given fields only, in field order. A given NULL is an entry with a NULL
    // value, so a write can set the column to NULL, whereas an absent field has no entry at all.
    const ColumnMap m = rec.columnMap();
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0].first, "chiave");
    EXPECT_EQ(m[1].first, "valore");
    EXPECT_TRUE(isSqlNull(m[1].second));
    EXPECT_EQ(m[2].first, "rowid");
    EXPECT_EQ(m[2].second.toLongLong(), 9);
    EXPECT_TRUE(ImpostazioniCompanion{}.columnMap().isEmpty());
}

TEST(RowReader, Conversions) {
    struct Case {
        const char* name;
        QVariant value;
        qint64 coperti;
    };
    // INTEGER: an integer unchanged, a real truncated toward zero, a text as
    // the integer it spells.
    const Case ints[] = {{"integer", qint64(7), 7},
                         {"real 2.9", 2.9, 2},
                         {"real -2.9", -2.9, -2},
                         {"text 5", "5", 5},
                         {"text -12", "-12", -12}};
    for (const Case& c : ints) {
        SCOPED_TRACE(c.name);
        SqlRow row = comandaRow();
        row["coperti"] = c.value;
        EXPECT_EQ(Comande::read(row).coperti, c.coperti);
    }
    SqlRow row = comandaRow();
    // A text that spells no integer is an error, not a silent 0.
    row["coperti"] = "abc";
    EXPECT_THROW(Comande::read(row), DbError);

    // TEXT: the value's text.
    row = comandaRow();
    row["uuid"] = qint64(5);
    // A real read into a text field becomes its decimal text, here "0.5".
    row["nota"] = 0.5;
    const Comanda c = Comande::read(row);
    EXPECT_EQ(c.uuid, "5");
    EXPECT_EQ(c.nota, QString("0.5"));

    // REAL: an integer widened.
    const Tavolo t = Tavoli::read(SqlRow{{"id", qint64(1)},
                                         {"sala_id", qint64(1)},
                                         {"descrizione", "T1"},
                                         {"pos_x", qint64(3)},
                                         {"pos_y", 4.5},
                                         {"forma", qint64(0)},
                                         {"attivo", qint64(1)},
                                         {"extra", "ignored"}});
    // The integer 3 arrives as 3.0, and the key "extra", which matches no column, is ignored
    // without an error.
    EXPECT_EQ(t.posX, 3.0);
    EXPECT_EQ(t.posY, 4.5);
    // A missing key is NULL: empty for an optional field.
    EXPECT_EQ(t.coperti, std::nullopt);
}

// A key missing from the row counts as NULL. Removing stato therefore fails just as a NULL coperti
// does, while nota may be missing because its field is optional.
TEST(RowReader, NullIntoFieldThatMayNotBeEmptyFails) {
    SqlRow row = comandaRow();
    row["coperti"] = QVariant();
    EXPECT_THROW(Comande::read(row), DbError);
    row = comandaRow();
    row.remove("stato");
    EXPECT_THROW(Comande::read(row), DbError);
    row = comandaRow();
    row.remove("nota");
    EXPECT_NO_THROW(Comande::read(row));
}

namespace {

// Every column of the table read alone as NULL: the read fails exactly when
// the column definition says the column may not hold NULL.
template <class Table>
void readerAgreesWithColumnDefinitions(const Table& table) {
    // Names the table in failure output, since one test runs this for many tables.
    SCOPED_TRACE(table.actualName().toStdString());
    SqlRow full;
    for (const ColumnDef& c : table.columns()) {
        // Each column gets a value of its own type, so that no conversion can fail and NULL is the
        // only thing tested below.
        switch (c.type()) {
            case SqlType::Integer:
                full.insert(c.name(), qint64(1));
                break;
            case SqlType::Real:
                full.insert(c.name(), 1.5);
                break;
            case SqlType::Text:
                full.insert(c.name(), QStringLiteral("x"));
                break;
        }
    }
    // The full row must be readable first. Otherwise a failure in the loop could not be blamed on
    // the removed column.
    EXPECT_NO_THROW(Table::read(full));
    for (const ColumnDef& c : table.columns()) {
        SqlRow row = full;
        // Removing the key stands for NULL, because the reader treats a missing key that way.
        row.remove(c.name());
        bool failed = false;
        try {
            Table::read(row);
        } catch (const DbError&) {
            failed = true;
        }
        // Works in both directions: a field that is optional although its column is NOT NULL fails
        // here, and so does a mandatory field for a nullable column.
        EXPECT_EQ(failed, !c.nullable()) << c.name().toStdString();
    }
}

}  // namespace

// The tables are listed by hand, and the template type is deduced from each accessor. A table that
// is not listed here is not checked, so a new one needs its own line.
TEST(RowReader, OptionalFieldsFollowTheColumnDefinitions) {
    readerAgreesWithColumnDefinitions(s().codiciIva());
    readerAgreesWithColumnDefinitions(s().azienda());
    readerAgreesWithColumnDefinitions(s().impostazioni());
    readerAgreesWithColumnDefinitions(s().modalitaPagamento());
    readerAgreesWithColumnDefinitions(s().operatori());
    readerAgreesWithColumnDefinitions(s().stampanti());
    readerAgreesWithColumnDefinitions(s().sale());
    readerAgreesWithColumnDefinitions(s().tavoli());
    readerAgreesWithColumnDefinitions(s().copertoSettimana());
    readerAgreesWithColumnDefinitions(s().clienti());
    readerAgreesWithColumnDefinitions(s().categorie());
    readerAgreesWithColumnDefinitions(s().prodotti());
    readerAgreesWithColumnDefinitions(s().prodottiAllergeni());
    readerAgreesWithColumnDefinitions(s().scelte());
    readerAgreesWithColumnDefinitions(s().scelteOpzioni());
    readerAgreesWithColumnDefinitions(s().prodottiScelte());
    readerAgreesWithColumnDefinitions(s().vini());
    readerAgreesWithColumnDefinitions(s().comande());
    readerAgreesWithColumnDefinitions(s().chiusure());
    readerAgreesWithColumnDefinitions(s().documenti());
    readerAgreesWithColumnDefinitions(s().movimentiMagazzino());
    readerAgreesWithColumnDefinitions(s().variazioni());
    readerAgreesWithColumnDefinitions(s().comandaRighe());
    readerAgreesWithColumnDefinitions(s().documentoRighe());
    readerAgreesWithColumnDefinitions(s().documentoPagamenti());
    readerAgreesWithColumnDefinitions(s().rtLog());
}

TEST(RowReader, ValuesAsStoredBySqlite) {
    SchemaDb db;
    // The literals deliberately do not fit the columns. SQLite's type affinity turns 5 and 12 into
    // text and 32 and 7 into reals, but keeps 2.9 as a real in an integer column, because
    // converting it would lose the fraction. The reader then truncates it to 2.
    db.c().executeScript(
        "INSERT INTO sale (id, descrizione) VALUES (1, 'Sala');"
        "INSERT INTO tavoli (id, sala_id, descrizione, pos_x, pos_y) VALUES (1, 1, 'T1', 32, 7);"
        "INSERT INTO comande (id, uuid, coperti, nota) VALUES (1, 5, 2.9, 12);");
    const Comanda c = db.s.comande().select().getSingle(db.c());
    EXPECT_EQ(c.coperti, 2);
    EXPECT_EQ(c.uuid, "5");
    EXPECT_EQ(c.nota, QString("12"));
    const Tavolo t = db.s.tavoli().select().getSingle(db.c());
    EXPECT_EQ(t.posX, 32.0);
    EXPECT_EQ(t.posY, 7.0);
    // Reals keep a decimal part in JSON even when whole, so 32 is written as 32.0. The insert did
    // not name forma or attivo, so their 0 and 1 come from the column defaults.
    EXPECT_EQ(t.toJson(),
              "{\"id\":1,\"sala_id\":1,\"descrizione\":\"T1\",\"coperti\":null,\"pos_x\":32.0,"
              "\"pos_y\":7.0,\"forma\":0,\"attivo\":1}");
}

TEST(RowRecord, TextJsonAndColumnMap) {
    const Comanda c = Comande::read(comandaRow());
    // The text form uses field names and leaves strings unquoted; the JSON form below uses column
    // names. Both write empty fields as null.
    EXPECT_EQ(c.toString(),
              "Comanda(id: 1, uuid: u-1, tavoloId: null, coperti: 2, costoCopertoCent: 250, stato: "
              "APERTA, apertaIl: 2031-01-01T12:00:00, chiusaIl: null, nota: null, operatore: "
              "Anna)");
    EXPECT_EQ(c.toJson(),
              "{\"id\":1,\"uuid\":\"u-1\",\"tavolo_id\":null,\"coperti\":2,"
              "\"costo_coperto_cent\":250,\"stato\":\"APERTA\",\"aperta_il\":"
              "\"2031-01-01T12:00:00\",\"chiusa_il\":null,\"nota\":null,\"operatore\":\"Anna\"}");
    QStringList keys;
    // A row record's column map leaves out empty fields: of the ten columns, tavolo_id, chiusa_il
    // and nota are missing. toCompanion() differs, as it keeps them as given NULLs.
    for (const auto& [k, v] : c.columnMap()) keys << k;
    EXPECT_EQ(keys, (QStringList{"id", "uuid", "coperti", "costo_coperto_cent", "stato",
                                 "aperta_il", "operatore"}));
}

TEST(RecordEquality, RowRecords) {
    const Comanda a = Comande::read(comandaRow());
    const Comanda b = Comande::read(comandaRow());
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    Comanda c = a;
    // An empty string is a value, so it must not equal a missing nota. The same goes for 0 against
    // a missing tavoloId below.
    c.nota = QString();
    EXPECT_NE(a, c);
    c = a;
    c.tavoloId = 0;
    EXPECT_NE(a, c);
    // Checked at compile time: the build stops if a row record becomes equality comparable with a
    // write record or with another table's row.
    static_assert(!std::equality_comparable_with<Comanda, ComandeCompanion>);
    static_assert(!std::equality_comparable_with<Comanda, RigaComanda>);
}

TEST(RecordEquality, WriteRecordsKeepGivenNullApartFromAbsent) {
    const ComandeCompanion absent{.uuid = "u"};
    const ComandeCompanion givenNull{.uuid = "u", .nota = std::nullopt};
    EXPECT_NE(absent, givenNull);
    // Unequal records may in general share a hash. This asks that the state of nota enters the
    // hash, so that this pair differs.
    EXPECT_NE(qHash(absent), qHash(givenNull));
    // std::nullopt and an empty std::optional<QString> are two ways to write the same given NULL,
    // so records built from either must be equal and hash alike.
    EXPECT_EQ(givenNull,
              (ComandeCompanion{.uuid = QString("u"), .nota = std::optional<QString>()}));
    EXPECT_EQ(qHash(givenNull),
              qHash(ComandeCompanion{.uuid = QString("u"), .nota = std::optional<QString>()}));
    // A given 0 is not the same as leaving the field out.
    EXPECT_NE(ComandeCompanion{.coperti = 0}, ComandeCompanion{});
}

TEST(RecordEquality, TableObjects) {
    EXPECT_TRUE(s().comande() == s().comande());
    // alias() returns a separate table object. The alias counts in equality and in the hash, while
    // actualName() still gives the real table.
    const Comande excluded = s().comande().alias("excluded");
    EXPECT_FALSE(s().comande() == excluded);
    EXPECT_TRUE(excluded == s().comande().alias("excluded"));
    EXPECT_EQ(qHash(excluded), qHash(s().comande().alias("excluded")));
    EXPECT_NE(qHash(excluded), qHash(s().comande()));
    EXPECT_EQ(excluded.actualName(), "comande");
    // Another class, or another database object, is another table object.
    const TableInfo& righe = s().comandaRighe();
    // The cast compares the two through their common base TableInfo, where the difference in class
    // has to be noticed at run time.
    EXPECT_FALSE(static_cast<const TableInfo&>(s().comande()) == righe);
    // No job is run on either object, so the folder names are never put to use.
    TavolexDb one(DbConnection{DbLocation::inFolder("unused", "unused")});
    TavolexDb two(DbConnection{DbLocation::inFolder("unused", "unused")});
    EXPECT_TRUE(one.comande() == one.comande());
    // Compares addresses: the accessor hands out the same object on each call rather than an equal
    // copy.
    EXPECT_EQ(&one.comande(), &one.comande());
    EXPECT_FALSE(one.comande() == two.comande());
    EXPECT_EQ(one.comande().database(), &one);
    // An alias keeps the link to the database object it was taken from.
    EXPECT_EQ(one.comande().alias("x").database(), &one);
}

TEST(WriteRecordForms, InsertFormsAndPlainForms) {
    // Required columns are passed by position and the rest in a record. Where both name the same
    // column the positional argument wins, so uuid is "u-9" and not "ignored".
    const ComandeCompanion c = ComandeCompanion::insert(
        "u-9", {.uuid = "ignored", .tavoloId = std::nullopt, .coperti = 4});
    EXPECT_EQ(c.uuid.value(), "u-9");
    EXPECT_TRUE(c.tavoloId.isNull());
    EXPECT_EQ(c.coperti.value(), 4);
    EXPECT_TRUE(c.stato.isAbsent());
    EXPECT_TRUE(c.id.isAbsent());

    const SaleCompanion sala = SaleCompanion::insert("Veranda", {.ordine = 3});
    EXPECT_EQ(sala.descrizione.value(), "Veranda");
    EXPECT_EQ(sala.ordine.value(), 3);
    EXPECT_TRUE(sala.attivo.isAbsent());

    // Several of the positional arguments are bare integers, so swapping two of them would still
    // compile. The check below looks only at which columns are given, not at their values.
    const ComandaRigheCompanion riga =
        ComandaRigheCompanion::insert(1, "Acqua", 200, 1000, 2, {.giro = 2});
    QStringList keys;
    for (const auto& [k, v] : riga.columnMap()) keys << k;
    // quantita is not among the keys: it was not passed, so the insert form leaves it absent
    // instead of filling in a value.
    EXPECT_EQ(keys, (QStringList{"comanda_id", "descrizione", "prezzo_cent", "aliquota_bp",
                                 "reparto_rt", "giro"}));

    const ChiusureCompanion z =
        ChiusureCompanion::insert("u", "2031-01-01", "2031-01-01T23:00:00", "OK", 1000, 3, 4, "{}",
                                  {.rtNumeroZ = std::nullopt});
    // A NULL passed in the optional part stays a given NULL, while backupIl, which was not passed,
    // stays absent.
    EXPECT_TRUE(z.rtNumeroZ.isNull());
    EXPECT_TRUE(z.backupIl.isAbsent());
    const MovimentiMagazzinoCompanion m =
        MovimentiMagazzinoCompanion::insert("u", 1000, "C", 6.0, {.causale = "INVENTARIO"});
    EXPECT_EQ(m.quantita.value(), 6.0);
    EXPECT_EQ(m.causale.value(), "INVENTARIO");
}

TEST(WriteRecordForms, CopyWithReplacesOnlyWhatIsPassed) {
    const CategorieCompanion base{.descrizione = "Primi", .tipo = "FOOD", .stampanteId = 2};
    const CategorieCompanion ordered = base.copyWith({.ordine = 3});
    EXPECT_EQ(ordered.ordine.value(), 3);
    EXPECT_EQ(ordered.descrizione, base.descrizione);
    EXPECT_EQ(ordered.stampanteId, base.stampanteId);
    EXPECT_TRUE(ordered.id.isAbsent());
    // An argument can be not passed, passed as NULL, or passed as absent. Not passing a field
    // keeps the old value, whereas passing an explicit absent clears it. copyWith() therefore has
    // to tell "not passed" from "absent".
    EXPECT_TRUE(base.copyWith({.stampanteId = std::nullopt}).stampanteId.isNull());
    EXPECT_TRUE(base.copyWith({.tipo = Value<QString>::absent()}).tipo.isAbsent());
    EXPECT_EQ(base.copyWith({}), base);

    const ProdottiCompanion p =
        ProdottiCompanion{.descrizione = "Vino"}.copyWith({.uuid = "nuovo", .ordine = 4});
    // A field that was absent in the original can be filled in by the copy.
    EXPECT_EQ(p.uuid.value(), "nuovo");
    EXPECT_EQ(p.ordine.value(), 4);
    const ClientiCompanion cliente =
        ClientiCompanion{.ragioneSociale = "Rossi"}.copyWith({.uuid = "u"});
    EXPECT_EQ(cliente.uuid.value(), "u");
    EXPECT_TRUE(cliente.id.isAbsent());
}

TEST(WriteRecordForms, GiftCopyOfAnOrderRow) {
    // The row leaves out four columns: riga_padre_id, nota, uscita_il and opzione_id. They are
    // read as empty, and the assertions below follow them through the copies.
    const RigaComanda row = ComandaRighe::read(SqlRow{{"id", qint64(10)},
                                                      {"comanda_id", qint64(1)},
                                                      {"prodotto_id", qint64(3)},
                                                      {"descrizione", "Tiramisù"},
                                                      {"quantita", 3.0},
                                                      {"prezzo_cent", qint64(600)},
                                                      {"aliquota_bp", qint64(1000)},
                                                      {"reparto_rt", qint64(2)},
                                                      {"calice", qint64(0)},
                                                      {"giro", qint64(3)},
                                                      {"omaggio", qint64(0)},
                                                      {"stampata_il", "2031-01-01T20:00:00"},
                                                      {"marcia_il", "2031-01-01T20:30:00"},
                                                      {"prezzo_originale_cent", qint64(700)},
                                                      {"creata_il", "2031-01-01T19:00:00"}});
    const ComandaRigheCompanion all = row.toCompanion();
    // The row gave 15 keys, but all 19 columns are present here, as the four empty ones become
    // given NULLs.
    EXPECT_EQ(all.columnMap().size(), 19);
    EXPECT_EQ(all.id.value(), 10);
    EXPECT_TRUE(all.nota.isNull());
    EXPECT_TRUE(all.rigaPadreId.isNull());

    // This record's copyWith() takes the quantity as a separate first argument and drops the key,
    // so the copy can be inserted as a new row. Quantity goes from 3.0 to 1.0 and omaggio from 0
    // to 1; the rest is carried over.
    const ComandaRigheCompanion gift = all.copyWith(1.0, {.omaggio = 1});
    EXPECT_TRUE(gift.id.isAbsent());
    EXPECT_EQ(gift.quantita.value(), 1.0);
    EXPECT_EQ(gift.omaggio.value(), 1);
    EXPECT_TRUE(gift.rigaPadreId.isNull());
    // The three times are copied from the original row and not renewed.
    EXPECT_EQ(gift.creataIl.value(), "2031-01-01T19:00:00");
    EXPECT_EQ(gift.stampataIl.value(), "2031-01-01T20:00:00");
    EXPECT_EQ(gift.marciaIl.value(), "2031-01-01T20:30:00");
    EXPECT_TRUE(gift.uscitaIl.isNull());
    EXPECT_TRUE(gift.nota.isNull());
    EXPECT_EQ(gift.prezzoOriginaleCent.value(), 700);
    EXPECT_TRUE(gift.opzioneId.isNull());

    const ComandaRigheCompanion child = all.copyWith(1.0, {.rigaPadreId = 42});
    EXPECT_EQ(child.rigaPadreId.value(), 42);
    // Taken from the original row: the gift copy above did not change the record it was made from.
    EXPECT_EQ(child.omaggio.value(), 0);
    // The key is dropped even when the copied record gave one.
    EXPECT_TRUE(ComandaRigheCompanion{.id = 5}.copyWith(2.0).id.isAbsent());

    // Inserted, the copy keeps the row's own times and NULLs.
    SchemaDb db;
    // Creates what the copied row refers to, parents first: comanda 1, and prodotto 3, which in
    // turn needs categoria 1 and the codici_iva row 1.
    db.c().executeScript(
        "INSERT INTO comande (id, uuid) VALUES (1, 'c');"
        "INSERT INTO categorie (id, descrizione) VALUES (1, 'Dolci');"
        "INSERT INTO codici_iva (id, aliquota_bp, descrizione, reparto_rt) VALUES (1, 1000, "
        "'10', 2);"
        "INSERT INTO prodotti (id, uuid, categoria_id, descrizione, iva_id) VALUES (3, 'p', 1, "
        "'Tiramisù', 1);");
    const qint64 id = db.s.comandaRighe().insert(db.c(), gift);
    // Fetched by the id that insert() returned, because the copy itself carries none.
    const RigaComanda stored =
        db.s.comandaRighe().select().where(db.s.comandaRighe().id.equals(id)).getSingle(db.c());
    EXPECT_EQ(stored.creataIl, "2031-01-01T19:00:00");
    EXPECT_EQ(stored.nota, std::nullopt);
    EXPECT_EQ(stored.omaggio, 1);
    // The key was absent from the insert, so the row gets a new one instead of the original's 10.
    EXPECT_NE(stored.id, 10);
}
