/*
 * Checks what the schema says about itself without opening a database: column flags derived from
 * SQL constraint text, generated definitions, primary keys, view columns and the ordered
 * propagation rules. Most tests read the object returned by TavolexDbSchema::standalone(); the
 * parser test feeds strings straight to parseConstraint, and the rules test calls a static
 * function. Expected values are literal SQL names and texts, so changing a column, its constraint
 * or the order of declaration has to be mirrored here.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

#include "db/database.h"

using namespace tavolex;

namespace {

// The tests keep pointers to tables and columns reached through this reference, so the object
// behind it has to outlive each test.
const TavolexDbSchema& schema() {
    return TavolexDbSchema::standalone();
}

// Scans the entities for a table with this SQL name. The kind is compared before the downcast, so
// an index, view or trigger of the same name is never cast to TableInfo. An unknown name gives
// nullptr, which callers assert on before use.
const TableInfo* table(const QString& name) {
    for (const SchemaEntity* e : schema().allEntities())
        if (e->kind() == EntityKind::Table && e->sqlName() == name)
            return static_cast<const TableInfo*>(e);
    return nullptr;
}

}  // namespace

// Nullable, required at insert and the default, derived from the constraint
// text, for the columns where the rule is easy to get wrong.
TEST(ColumnFlags, DerivedFromTheConstraintText) {
    struct Case {
        const char* table;
        const char* column;
        bool nullable;
        bool required;
        // Holds the default as SQL text, quotes and parentheses included. An empty optional means
        // no default at all, which differs from a default of "0".
        std::optional<QString> defaultSql;
    };
    const QString now = "(strftime('%Y-%m-%dT%H:%M:%S', 'now', 'localtime'))";
    // An INTEGER PRIMARY KEY such as comande.id is neither nullable nor required, because SQLite
    // assigns the value when it is left out. impostazioni.chiave is a TEXT PRIMARY KEY without NOT
    // NULL, and SQLite accepts NULL there, hence nullable. comande.uuid is NOT NULL without a
    // default, so an insert must give it; comande.stato is NOT NULL too, but its default 'APERTA'
    // makes it optional.
    const Case cases[] = {
        {"comande", "id", false, false, {}},
        {"coperto_settimana", "giorno", false, false, {}},
        {"vini", "prodotto_id", false, false, {}},
        {"azienda", "id", false, false, {}},
        {"impostazioni", "chiave", true, false, {}},
        {"comande", "uuid", false, true, {}},
        {"comande", "tavolo_id", true, false, {}},
        {"comande", "stato", false, false, QString("'APERTA'")},
        {"comande", "aperta_il", false, false, now},
        {"rt_log", "eseguito_il", false, false,
         QString("(strftime('%Y-%m-%dT%H:%M:%f', 'now', 'localtime'))")},
        {"tavoli", "forma", false, false, QString("0")},
        {"tavoli", "pos_x", false, false, QString("0")},
        {"stampanti", "porta", false, false, QString("9100")},
        {"clienti", "nazione", false, false, QString("'IT'")},
        {"chiusure", "esito", false, true, {}},
        {"chiusure", "data_contabile", false, true, {}},
        {"movimenti_magazzino", "quantita", false, true, {}},
        {"scelte_opzioni", "prezzo_cent", false, false, QString("0")},
        {"prodotti_allergeni", "prodotto_id", false, true, {}},
        {"comanda_righe", "opzione_id", true, false, {}},
        {"comanda_righe", "quantita", false, false, QString("1")},
        {"documento_righe", "quantita", false, true, {}},
        {"vini", "scorta_minima", false, false, QString("0")},
        {"vini", "gradazione", true, false, {}},
        {"codici_iva", "natura", true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        const TableInfo* t = table(c.table);
        // ASSERT leaves the whole test, so the rows after a missing table go unchecked; going on
        // would dereference a null pointer.
        ASSERT_NE(t, nullptr);
        // columnByName takes the SQL name, such as "tavolo_id", while column(), used further down,
        // takes the camel-case field name.
        const ColumnDef* col = t->columnByName(c.column);
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(col->nullable(), c.nullable);
        EXPECT_EQ(col->requiredAtInsert(), c.required);
        EXPECT_EQ(col->defaultSql(), c.defaultSql);
    }
}

TEST(ColumnFlags, ConstraintTextOutsideParenthesesAndQuotesOnly) {
    struct Case {
        const char* constraint;
        bool notNull;
        bool primaryKey;
        std::optional<QString> defaultSql;
    };
    // Keywords count only at the top level of the text: NOT NULL inside a CHECK or a string
    // literal must not set the flag. The default ends where its value ends, so "DEFAULT -1 CHECK
    // (x > -5)" yields "-1". The other rows cover a keyword directly after a closing parenthesis,
    // lower case, and a doubled quote that does not end the literal.
    const Case cases[] = {
        {"", false, false, {}},
        {"CHECK (x IS NOT NULL)", false, false, {}},
        {"DEFAULT 'NOT NULL'", false, false, QString("'NOT NULL'")},
        {"NOT NULL DEFAULT -1 CHECK (x > -5)", true, false, QString("-1")},
        {"PRIMARY KEY REFERENCES prodotti(id)ON DELETE CASCADE", false, true, {}},
        {"not null default 0", true, false, QString("0")},
        {"DEFAULT 'l''uno'", false, false, QString("'l''uno'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.constraint);
        const ConstraintFlags f = parseConstraint(c.constraint);
        EXPECT_EQ(f.notNull, c.notNull);
        EXPECT_EQ(f.primaryKey, c.primaryKey);
        EXPECT_EQ(f.defaultSql, c.defaultSql);
    }
}

// The columns a new row must give, table by table, as every table's
// description states them.
TEST(ColumnFlags, RequiredColumnsOfEveryTable) {
    // Each inner list follows the column order of its table, since the comparison below is
    // sensitive to order. An empty list means that no column is reported as required.
    const QList<std::pair<QString, QStringList>> expected = {
        {"codici_iva", {"aliquota_bp", "descrizione", "reparto_rt"}},
        {"azienda", {"ragione_sociale"}},
        {"impostazioni", {}},
        {"modalita_pagamento", {"descrizione", "tipo_rt"}},
        {"operatori", {"nome", "pin_hash", "sale"}},
        {"stampanti", {"descrizione", "ip"}},
        {"sale", {"descrizione"}},
        {"tavoli", {"sala_id", "descrizione"}},
        {"coperto_settimana", {}},
        {"clienti", {"uuid", "ragione_sociale"}},
        {"categorie", {"descrizione"}},
        {"prodotti", {"uuid", "categoria_id", "descrizione", "iva_id"}},
        {"prodotti_allergeni", {"prodotto_id", "allergene_id"}},
        {"scelte", {"descrizione"}},
        {"scelte_opzioni", {"scelta_id", "descrizione"}},
        {"prodotti_scelte", {"prodotto_id", "scelta_id"}},
        {"vini", {}},
        {"comande", {"uuid"}},
        {"chiusure",
         {"uuid", "data_contabile", "eseguita_il", "esito", "totale_app_cent", "num_documenti",
          "coperti", "riepilogo_json"}},
        {"documenti", {"uuid", "numero", "anno", "emesso_il", "data_contabile", "totale_cent"}},
        {"movimenti_magazzino", {"uuid", "prodotto_id", "tipo", "quantita"}},
        {"variazioni", {"descrizione"}},
        {"comanda_righe",
         {"comanda_id", "descrizione", "prezzo_cent", "aliquota_bp", "reparto_rt"}},
        {"documento_righe",
         {"documento_id", "descrizione", "quantita", "prezzo_cent", "importo_cent", "aliquota_bp",
          "reparto_rt"}},
        {"documento_pagamenti", {"documento_id", "modalita_id", "importo_cent"}},
        {"rt_log", {"comando", "esito"}},
    };
    // Guards the length of the list above and does not count the tables in the schema;
    // SchemaEntities does that and expects 26 as well.
    ASSERT_EQ(expected.size(), 26);
    for (const auto& [name, columns] : expected) {
        SCOPED_TRACE(name.toStdString());
        const TableInfo* t = table(name);
        ASSERT_NE(t, nullptr);
        QStringList required;
        for (const ColumnDef& c : t->columns())
            if (c.requiredAtInsert()) required << c.name();
        EXPECT_EQ(required, columns);
    }
}

TEST(ColumnFlags, DefinitionAndQualifiedName) {
    const ColumnDef* stato = schema().comande().column("stato");
    ASSERT_NE(stato, nullptr);
    EXPECT_EQ(stato->definitionSql(),
              "\"stato\" TEXT NOT NULL DEFAULT 'APERTA' CHECK (stato IN ('APERTA', 'PRECONTO', "
              "'CHIUSA', 'ANNULLATA'))");
    // A column without a constraint ends after its type, with no trailing space.
    EXPECT_EQ(schema().comande().column("nota")->definitionSql(), "\"nota\" TEXT");
    EXPECT_EQ(stato->qualifiedName(), "\"comande\".\"stato\"");
    // The column is read in the same full expression that makes the alias, so the pointer is not
    // kept beyond the alias's lifetime.
    EXPECT_EQ(schema().comande().alias("c").column("stato")->qualifiedName(), "\"c\".\"stato\"");
    EXPECT_EQ(stato->field(), "stato");
    EXPECT_EQ(schema().comandaRighe().column("prezzoOriginaleCent")->name(),
              "prezzo_originale_cent");
    // An unknown field name gives a null pointer, not an error, so a misspelt name shows up only
    // when the result is checked.
    EXPECT_EQ(schema().comande().column("nonEsiste"), nullptr);
}

TEST(ColumnFlags, PrimaryKeysAndTableConstraints) {
    // Reduces the columns to their names and keeps their order, which matters for a composite key.
    auto names = [](const QList<ColumnDef>& cols) {
        QStringList out;
        for (const ColumnDef& c : cols) out << c.name();
        return out;
    };
    EXPECT_EQ(names(schema().comande().primaryKey()), QStringList{"id"});
    EXPECT_EQ(names(schema().impostazioni().primaryKey()), QStringList{"chiave"});
    // This key comes from a table-level PRIMARY KEY clause, whereas comande and impostazioni
    // declare theirs on the column itself.
    EXPECT_EQ(names(schema().prodottiAllergeni().primaryKey()),
              (QStringList{"prodotto_id", "allergene_id"}));
    EXPECT_EQ(names(schema().vini().primaryKey()), QStringList{"prodotto_id"});
    // The clauses are compared as exact text, spacing included, as in "OR(cliente_id".
    EXPECT_EQ(schema().documenti().tableConstraints(),
              (QStringList{"UNIQUE(anno, numero, tipo)",
                           "CHECK(tipo <> 'FATTURA' OR(cliente_id IS NOT NULL AND cliente_json IS "
                           "NOT NULL))"}));
    // Only table-level clauses are listed: the UNIQUE on comande.uuid belongs to its column and
    // does not appear here.
    EXPECT_TRUE(schema().comande().tableConstraints().isEmpty());
}

TEST(ColumnFlags, ViewsDeclareTheirColumnsAndTablesRead) {
    const VGiacenze& g = schema().vGiacenze();
    EXPECT_EQ(g.columns().size(), 7);
    // The constraint text of giacenza is empty, which parseConstraint reads as not NOT NULL, yet
    // the column is expected to be non-nullable. Nullability of a view column therefore cannot
    // come from that text alone.
    EXPECT_FALSE(g.column("giacenza")->nullable());
    EXPECT_EQ(g.column("giacenza")->type(), SqlType::Real);
    EXPECT_TRUE(g.column("produttore")->nullable());
    EXPECT_TRUE(g.column("giacenza")->constraint().isEmpty());
    EXPECT_EQ(g.tablesRead(), (QStringList{"prodotti", "vini", "movimenti_magazzino"}));
    EXPECT_EQ(schema().vDocumentiValidi().columns().size(), 29);
    EXPECT_EQ(schema().vIncassoPagamento().tablesRead(),
              (QStringList{"documenti", "documento_pagamenti", "modalita_pagamento"}));
}

TEST(ColumnFlags, PropagationRulesInOrder) {
    const QList<PropagationRule>& rules = TavolexDbSchema::propagationRules();
    // Must stop the test on a mismatch, because the lines below index up to rules[13].
    ASSERT_EQ(rules.size(), 14);
    // The positions are part of the expectation, so inserting or moving a rule means renumbering
    // these checks. Rule 0 corresponds to the ON DELETE CASCADE from prodotti_allergeni to
    // prodotti.
    EXPECT_EQ(rules[0].table, "prodotti");
    EXPECT_EQ(rules[0].kind, WriteKind::Delete);
    EXPECT_EQ(rules[0].alsoTable, "prodotti_allergeni");
    EXPECT_EQ(rules[7].table, "scelte_opzioni");
    EXPECT_EQ(rules[7].alsoKind, WriteKind::Update);
    EXPECT_EQ(rules[7].alsoTable, "comanda_righe");
    // The two kinds can differ within one rule: here an update of documenti is paired with an
    // insert into movimenti_magazzino.
    EXPECT_EQ(rules[13].table, "documenti");
    EXPECT_EQ(rules[13].kind, WriteKind::Update);
    EXPECT_EQ(rules[13].alsoKind, WriteKind::Insert);
    EXPECT_EQ(rules[13].alsoTable, "movimenti_magazzino");
}
