#!/usr/bin/env python3
"""Consistency check of schema.json, the input of the C++ schema generator.

Builds every table's create statement the way the database object does, runs
all entities in creation order on an in-memory SQLite database and compares
the result with the description. Standard library only.

Usage: check_schema.py [path/to/schema.json]
"""

import json
import os
import sqlite3
import sys

# Number of columns of each table.
EXPECTED_COLUMN_COUNTS = {
    "codici_iva": 6,
    "azienda": 18,
    "impostazioni": 2,
    "modalita_pagamento": 6,
    "operatori": 11,
    "stampanti": 6,
    "sale": 5,
    "tavoli": 8,
    "coperto_settimana": 3,
    "clienti": 14,
    "categorie": 9,
    "prodotti": 14,
    "prodotti_allergeni": 2,
    "scelte": 4,
    "scelte_opzioni": 5,
    "prodotti_scelte": 2,
    "vini": 14,
    "comande": 10,
    "chiusure": 13,
    "documenti": 28,
    "movimenti_magazzino": 9,
    "variazioni": 6,
    "comanda_righe": 19,
    "documento_righe": 12,
    "documento_pagamenti": 5,
    "rt_log": 7,
}

# Columns a new row must give, in column order.
EXPECTED_REQUIRED = {
    "codici_iva": ["aliquota_bp", "descrizione", "reparto_rt"],
    "azienda": ["ragione_sociale"],
    "impostazioni": [],
    "modalita_pagamento": ["descrizione", "tipo_rt"],
    "operatori": ["nome", "pin_hash", "sale"],
    "stampanti": ["descrizione", "ip"],
    "sale": ["descrizione"],
    "tavoli": ["sala_id", "descrizione"],
    "coperto_settimana": [],
    "clienti": ["uuid", "ragione_sociale"],
    "categorie": ["descrizione"],
    "prodotti": ["uuid", "categoria_id", "descrizione", "iva_id"],
    "prodotti_allergeni": ["prodotto_id", "allergene_id"],
    "scelte": ["descrizione"],
    "scelte_opzioni": ["scelta_id", "descrizione"],
    "prodotti_scelte": ["prodotto_id", "scelta_id"],
    "vini": [],
    "comande": ["uuid"],
    "chiusure": ["uuid", "data_contabile", "eseguita_il", "esito",
                 "totale_app_cent", "num_documenti", "coperti",
                 "riepilogo_json"],
    "documenti": ["uuid", "numero", "anno", "emesso_il", "data_contabile",
                  "totale_cent"],
    "movimenti_magazzino": ["uuid", "prodotto_id", "tipo", "quantita"],
    "variazioni": ["descrizione"],
    "comanda_righe": ["comanda_id", "descrizione", "prezzo_cent",
                      "aliquota_bp", "reparto_rt"],
    "documento_righe": ["documento_id", "descrizione", "quantita",
                        "prezzo_cent", "importo_cent", "aliquota_bp",
                        "reparto_rt"],
    "documento_pagamenti": ["documento_id", "modalita_id", "importo_cent"],
    "rt_log": ["comando", "esito"],
}

# Number of table-level constraints; every other table has none.
EXPECTED_TABLE_CONSTRAINTS = {
    "clienti": 1,
    "prodotti_allergeni": 1,
    "prodotti_scelte": 1,
    "documenti": 2,
}

# The only tables without an integer primary key keep SQLite's rowid.
EXPECTED_ROWID_TABLES = {"impostazioni", "prodotti_allergeni", "prodotti_scelte"}
EXPECTED_NO_COMPANION = {"codici_iva", "variazioni"}

TOP_KEYS = ["schemaVersion", "tables", "indexes", "ownIndexes", "views", "triggers",
            "order", "propagation"]
TABLE_KEYS = ["name", "class", "row", "companion", "getter", "hasRowid",
              "primaryKey", "columns", "tableConstraints"]
TABLE_COLUMN_KEYS = ["name", "field", "type", "constraint"]
VIEW_KEYS = ["name", "class", "row", "getter", "sql", "reads", "columns"]
VIEW_COLUMN_KEYS = ["name", "field", "type", "nullable"]
INDEX_KEYS = ["getter", "name", "sql"]
RULE_KEYS = ["kind", "table", "alsoKind", "alsoTable"]
KINDS = {"insert", "update", "delete"}
TYPES = {"INTEGER", "TEXT", "REAL"}

failures = []


def check(cond, message):
    if not cond:
        failures.append(message)
    return cond


def lower_camel(sql_name):
    parts = sql_name.split("_")
    return parts[0] + "".join(p[:1].upper() + p[1:] for p in parts[1:])


def is_required(column):
    c = column["constraint"]
    return "NOT NULL" in c and "DEFAULT" not in c and "PRIMARY KEY" not in c


def create_table_sql(table):
    defs = []
    for col in table["columns"]:
        d = '"%s" %s' % (col["name"], col["type"])
        if col["constraint"]:
            d += " " + col["constraint"]
        defs.append(d)
    body = ", ".join(defs)
    for tc in table["tableConstraints"]:
        body += ", " + tc
    return 'CREATE TABLE IF NOT EXISTS "%s" (%s);' % (table["name"], body)


def check_structure(schema):
    check(list(schema.keys()) == TOP_KEYS, "top-level keys or their order")
    check(schema["schemaVersion"] == 9, "schemaVersion is not 9")
    tables, indexes = schema["tables"], schema["indexes"]
    views, triggers = schema["views"], schema["triggers"]
    order, rules = schema["order"], schema["propagation"]
    check(len(tables) == 26, "expected 26 tables, got %d" % len(tables))
    check(len(indexes) == 13, "expected 13 indexes, got %d" % len(indexes))
    check(len(views) == 6, "expected 6 views, got %d" % len(views))
    check(len(triggers) == 3, "expected 3 triggers, got %d" % len(triggers))
    check(len(order) == 48, "expected 48 entities in order, got %d" % len(order))
    check(len(rules) == 14, "expected 14 propagation rules, got %d" % len(rules))

    getters = ([t["getter"] for t in tables] + [i["getter"] for i in indexes]
               + [v["getter"] for v in views] + [t["getter"] for t in triggers])
    check(len(getters) == len(set(getters)), "duplicate getter among entities")
    for g in order:
        check(order.count(g) == 1, "getter %s appears %d times in order" % (g, order.count(g)))
        check(g in getters, "getter %s in order names no entity" % g)
    check(set(order) == set(getters), "order and entities differ: %s"
          % sorted(set(order) ^ set(getters)))
    # Each kind keeps its creation order; views then triggers come last.
    for kind, entities in (("table", tables), ("index", indexes),
                           ("view", views), ("trigger", triggers)):
        mine = [e["getter"] for e in entities]
        check([g for g in order if g in mine] == mine,
              "%s entries are not in creation order" % kind)
    view_getters = [v["getter"] for v in views]
    trigger_getters = [t["getter"] for t in triggers]
    check(order[-9:] == view_getters + trigger_getters,
          "views then triggers must close the order")

    table_names = [t["name"] for t in tables]
    check(len(set(table_names)) == 26, "duplicate table name")
    check(set(table_names) == set(EXPECTED_COLUMN_COUNTS),
          "table names differ from the expected set: %s"
          % sorted(set(table_names) ^ set(EXPECTED_COLUMN_COUNTS)))
    total = 0
    for t in tables:
        name = t["name"]
        check(list(t.keys()) == TABLE_KEYS, "%s: keys or their order" % name)
        cols = t["columns"]
        total += len(cols)
        check(len(cols) == EXPECTED_COLUMN_COUNTS.get(name),
              "%s: %d columns, expected %s" % (name, len(cols), EXPECTED_COLUMN_COUNTS.get(name)))
        col_names = [c["name"] for c in cols]
        check(len(set(col_names)) == len(col_names), "%s: duplicate column" % name)
        for c in cols:
            check(list(c.keys()) == TABLE_COLUMN_KEYS, "%s.%s: keys or their order" % (name, c["name"]))
            check(c["type"] in TYPES, "%s.%s: type %s" % (name, c["name"], c["type"]))
            check(c["field"] == lower_camel(c["name"]), "%s.%s: field %s" % (name, c["name"], c["field"]))
            check(c["constraint"] == c["constraint"].strip(), "%s.%s: constraint has outer blanks" % (name, c["name"]))
        required = [c["name"] for c in cols if is_required(c)]
        check(required == EXPECTED_REQUIRED.get(name),
              "%s: required at insert %s, expected %s" % (name, required, EXPECTED_REQUIRED.get(name)))
        check(all(p in col_names for p in t["primaryKey"]) and t["primaryKey"],
              "%s: primary key %s" % (name, t["primaryKey"]))
        check(len(t["tableConstraints"]) == EXPECTED_TABLE_CONSTRAINTS.get(name, 0),
              "%s: %d table constraints" % (name, len(t["tableConstraints"])))
        check(t["hasRowid"] == (name in EXPECTED_ROWID_TABLES), "%s: hasRowid" % name)
        check((t["companion"] is None) == (name in EXPECTED_NO_COMPANION), "%s: companion" % name)
        if len(t["primaryKey"]) == 1 and not t["hasRowid"]:
            pk = next(c for c in cols if c["name"] == t["primaryKey"][0])
            check(pk["type"] == "INTEGER" and pk["constraint"].startswith("PRIMARY KEY"),
                  "%s: integer primary key expected" % name)
    check(total == 238, "expected 238 table columns, got %d" % total)

    for i in indexes:
        check(list(i.keys()) == INDEX_KEYS, "index %s: keys" % i["name"])
        check(i["sql"].startswith(("CREATE INDEX %s ON " % i["name"],
                                   "CREATE UNIQUE INDEX %s ON " % i["name"])),
              "index %s: statement does not create it" % i["name"])
        check("IF NOT EXISTS" not in i["sql"], "index %s: IF NOT EXISTS" % i["name"])
    # Our own indexes on child keys: made at every opening, outside the
    # versioned schema, so they never enter the creation order.
    own = schema["ownIndexes"]
    check(len(own) == 9, "expected 9 own indexes, got %d" % len(own))
    for i in own:
        check(list(i.keys()) == INDEX_KEYS, "own index %s: keys" % i["name"])
        check(i["sql"].startswith("CREATE INDEX IF NOT EXISTS %s ON " % i["name"]),
              "own index %s: statement does not create it if missing" % i["name"])
        check(i["getter"] not in getters, "own index %s: getter taken" % i["name"])
    for tr in triggers:
        check(list(tr.keys()) == INDEX_KEYS, "trigger %s: keys" % tr["name"])
        check(tr["sql"].startswith("CREATE TRIGGER %s " % tr["name"]),
              "trigger %s: statement does not create it" % tr["name"])
    for v in views:
        check(list(v.keys()) == VIEW_KEYS, "view %s: keys" % v["name"])
        check(v["sql"].startswith("CREATE VIEW %s AS " % v["name"]),
              "view %s: statement does not create it" % v["name"])
        check(len(v["reads"]) == len(set(v["reads"])) and v["reads"], "view %s: reads" % v["name"])
        for r in v["reads"]:
            check(r in table_names, "view %s reads unknown table %s" % (v["name"], r))
        for c in v["columns"]:
            check(list(c.keys()) == VIEW_COLUMN_KEYS, "view %s.%s: keys" % (v["name"], c["name"]))
            check(c["type"] in TYPES, "view %s.%s: type" % (v["name"], c["name"]))
            check(isinstance(c["nullable"], bool), "view %s.%s: nullable" % (v["name"], c["name"]))
            check(c["field"] == lower_camel(c["name"]), "view %s.%s: field" % (v["name"], c["name"]))
    for n, r in enumerate(rules, 1):
        check(list(r.keys()) == RULE_KEYS, "rule %d: keys" % n)
        check(r["kind"] in KINDS and r["alsoKind"] in KINDS, "rule %d: kinds" % n)
        check(r["table"] in table_names and r["alsoTable"] in table_names, "rule %d: tables" % n)

    # The view over documenti repeats the table's columns, then segno.
    docs = next((t for t in tables if t["name"] == "documenti"), None)
    valid = next((v for v in views if v["name"] == "v_documenti_validi"), None)
    if docs and valid:
        expected = [(c["name"], c["field"], c["type"], not (c["constraint"].startswith("PRIMARY KEY")
                                                              or "NOT NULL" in c["constraint"]))
                    for c in docs["columns"]] + [("segno", "segno", "INTEGER", False)]
        got = [(c["name"], c["field"], c["type"], c["nullable"]) for c in valid["columns"]]
        check(got == expected, "v_documenti_validi columns do not mirror documenti")


def check_in_sqlite(schema):
    by_getter = {}
    for t in schema["tables"]:
        by_getter[t["getter"]] = ("table", create_table_sql(t))
    for kind, key in (("index", "indexes"), ("view", "views"), ("trigger", "triggers")):
        for e in schema[key]:
            by_getter[e["getter"]] = (kind, e["sql"])

    db = sqlite3.connect(":memory:")
    try:
        for g in schema["order"]:
            if g not in by_getter:
                continue
            kind, sql = by_getter[g]
            try:
                db.execute(sql)
            except sqlite3.Error as e:
                check(False, "%s %s failed: %s\n  %s" % (kind, g, e, sql))
        for i in schema["ownIndexes"]:
            try:
                db.execute(i["sql"])
            except sqlite3.Error as e:
                check(False, "own index %s failed: %s" % (i["name"], e))
        counts = dict(db.execute("SELECT type, COUNT(*) FROM sqlite_master "
                                 "WHERE name NOT LIKE 'sqlite_%' GROUP BY type"))
        for kind, n in (("table", 26), ("index", 22), ("view", 6), ("trigger", 3)):
            check(counts.get(kind, 0) == n, "sqlite_master holds %d %s(s), expected %d"
                  % (counts.get(kind, 0), kind, n))
        check(set(counts) <= {"table", "index", "view", "trigger"}, "unexpected sqlite_master types")

        for t in schema["tables"]:
            # SQLite keeps the text without IF NOT EXISTS and the semicolon.
            stored = db.execute("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?",
                                (t["name"],)).fetchone()
            expected = create_table_sql(t).replace(" IF NOT EXISTS", "", 1)[:-1]
            check(stored is not None and stored[0] == expected,
                  "%s: stored create text differs" % t["name"])
            info = db.execute('PRAGMA table_info("%s")' % t["name"]).fetchall()
            check([(r[1], r[2]) for r in info] == [(c["name"], c["type"]) for c in t["columns"]],
                  "%s: columns in SQLite differ" % t["name"])
            pk = [r[1] for r in sorted(info, key=lambda r: r[5]) if r[5] > 0]
            check(pk == t["primaryKey"], "%s: SQLite primary key %s" % (t["name"], pk))

        for v in schema["views"]:
            try:
                cur = db.execute('SELECT * FROM "%s" LIMIT 0' % v["name"])
                names = [d[0] for d in cur.description]
                check(names == [c["name"] for c in v["columns"]],
                      "view %s: columns %s, declared %s"
                      % (v["name"], names, [c["name"] for c in v["columns"]]))
            except sqlite3.Error as e:
                check(False, "view %s cannot be queried: %s" % (v["name"], e))
        if not failures:
            try:
                check_triggers(db)
            except sqlite3.Error as e:
                check(False, "stock triggers failed: %s" % e)
    finally:
        db.close()


def check_triggers(db):
    """Runs the stock triggers once: SQLite checks trigger bodies only when they fire."""
    db.execute("PRAGMA foreign_keys = ON")
    db.executescript("""
        INSERT INTO codici_iva (id, aliquota_bp, descrizione, reparto_rt) VALUES (1, 2200, 'IVA 22', 1);
        INSERT INTO categorie (id, descrizione) VALUES (1, 'Vini');
        INSERT INTO prodotti (id, uuid, categoria_id, descrizione, iva_id) VALUES (1, 'u1', 1, 'Vino', 1);
        INSERT INTO vini (prodotto_id) VALUES (1);
        INSERT INTO documenti (id, uuid, tipo, numero, anno, emesso_il, data_contabile, totale_cent)
            VALUES (1, 'd1', 'COMMERCIALE', 1, 2024, '2024-05-01T12:00:00', '2024-05-01', 3000),
                   (2, 'd2', 'RESO', 1, 2024, '2024-05-01T13:00:00', '2024-05-01', 1000);
        INSERT INTO documento_righe (documento_id, prodotto_id, descrizione, quantita, prezzo_cent,
                                     importo_cent, aliquota_bp, reparto_rt, calice)
            VALUES (1, 1, 'Vino', 2, 1500, 3000, 2200, 1, 0),
                   (1, 1, 'Vino · calice', 1, 500, 500, 2200, 1, 1),
                   (2, 1, 'Vino', 1, 1000, 1000, 2200, 1, 0);
        UPDATE documenti SET stato_fiscale = 'STAMPATO';
        UPDATE documenti SET stato_fiscale = 'ANNULLATO' WHERE id = 1;
    """)
    moves = db.execute("SELECT documento_id, tipo, quantita, causale FROM movimenti_magazzino "
                       "ORDER BY id").fetchall()
    check(moves == [(1, "S", 2.0, "VENDITA"), (2, "C", 1.0, "STORNO"), (1, "C", 2.0, "STORNO")],
          "stock triggers wrote %s" % moves)


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "schema.json")
    with open(path, encoding="utf-8") as f:
        schema = json.load(f)
    check_structure(schema)
    check_in_sqlite(schema)
    if failures:
        for m in failures:
            print("FAIL: " + m)
        print("%d failure(s)" % len(failures))
        return 1
    print("schema OK: %d tables, %d indexes, %d views, %d triggers, %d entities, %d rules"
          % (len(schema["tables"]), len(schema["indexes"]), len(schema["views"]),
             len(schema["triggers"]), len(schema["order"]), len(schema["propagation"])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
