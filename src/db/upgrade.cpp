#include "db/upgrade.h"

#include <optional>

#include "db/database_g.h"

namespace tavolex {

namespace {

// Where the rebuilt categories are built before they take the old name.
const QString kRebuildName = QStringLiteral("categorie_ricostruita");

bool isOn(Conn& conn, const QString& pragma) {
    const auto rows = conn.select(QStringLiteral("PRAGMA %1").arg(pragma));
    return !rows.isEmpty() && rows.first().first().toLongLong() != 0;
}

}  // namespace

void UpgradeSteps::run(int from, int /*to*/) {
    if (from < 2) {
        // Only rows still holding one of the two listed values change; any other setting is kept.
        _conn.execute(
            QStringLiteral("UPDATE stampanti SET ip = '192.168.1.179' WHERE ip IN ('192.168.1.50', "
                           "'192.168.1.51')"));
        // The port is overwritten together with the address, but only in rows that have no address
        // yet.
        _conn.execute(QStringLiteral(
            "UPDATE azienda SET rt_ip = '192.168.1.200', rt_porta = 9100 WHERE rt_ip IS NULL"));
    }
    if (from < 3) {
        addColumn(_schema.documenti(), QStringLiteral("quota"));
        addColumn(_schema.documentoRighe(), QStringLiteral("comandaRigaId"));
    }
    if (from < 4) {
        // stampa_comanda is listed as new, so it is left out of the copy and takes its column
        // default. A tipo of 'CUCINA' becomes 'FOOD', 'VINI' becomes 'BEVERAGE', and other values
        // pass through unchanged.
        rebuildTable(_schema.categorie(), _schema.categorie().alias(kRebuildName),
                     {QStringLiteral("stampa_comanda")},
                     {{QStringLiteral("tipo"),
                       QStringLiteral("CASE tipo WHEN 'CUCINA' THEN 'FOOD' WHEN 'VINI' THEN "
                                      "'BEVERAGE' ELSE tipo END")}});
    }
    if (from < 5) addColumn(_schema.comandaRighe(), QStringLiteral("marciaIl"));
    if (from < 6) _copertoSettimanale();
    if (from < 7) {
        createTable(_schema.scelte());
        createTable(_schema.scelteOpzioni());
        // Comes after the tables of this step, because SQLite can only index a table that exists.
        _conn.execute(_schema.ixOpzioniScelta().createStatement());
        createTable(_schema.prodottiAllergeni());
        createTable(_schema.prodottiScelte());
        // Altering a missing table would fail and stop the upgrade, so a file without it skips the
        // column.
        if (_esiste(QStringLiteral("prodotti")))
            addColumn(_schema.prodotti(), QStringLiteral("ingredienti"));
        if (_esiste(QStringLiteral("comanda_righe"))) {
            addColumn(_schema.comandaRighe(), QStringLiteral("prezzoOriginaleCent"));
            addColumn(_schema.comandaRighe(), QStringLiteral("opzioneId"));
        }
    }
    if (from < 8) {
        createTable(_schema.operatori());
        if (_esiste(QStringLiteral("documenti")))
            addColumn(_schema.documenti(), QStringLiteral("operatore"));
    }
    // The check takes the column's SQL name, while addColumn takes the field name, hence the two
    // spellings.
    if (from < 9) {
        // A file that went through the rebuild above already has it.
        if (_esiste(QStringLiteral("categorie")) &&
            !_haColonna(QStringLiteral("categorie"), QStringLiteral("stampa_comanda")))
            addColumn(_schema.categorie(), QStringLiteral("stampaComanda"));
    }
}

// Only real tables count; a view of the same name gives false.
bool UpgradeSteps::_esiste(const QString& table) {
    return !_conn
                .select(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                       "name = ?"),
                        {table})
                .isEmpty();
}

bool UpgradeSteps::_haColonna(const QString& table, const QString& column) {
    return !_conn
                .select(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"),
                        {table, column})
                .isEmpty();
}

// Replaces the time bands with one lunch and one dinner price per weekday, and keeps their hours
// as two settings. With a pranzo band at 200, no cena band and a coperto_cent of 150, all seven
// days get 200 and 150, and the dinner hours take the default.
void UpgradeSteps::_copertoSettimanale() {
    const CopertoSettimana& settimana = _schema.copertoSettimana();
    createTable(settimana);

    const QString fasceCoperto = QStringLiteral("fasce_coperto");
    const bool conFasce = _esiste(fasceCoperto);
    QList<SqlRow> fasce;
    if (conFasce) {
        // Only active bands not tied to a sala are carried over. The order by id makes the lowest
        // id win when two share a description.
        fasce = _conn.select(
            QStringLiteral("SELECT descrizione, ora_da, ora_a, prezzo_cent FROM fasce_coperto "
                           "WHERE sala_id IS NULL AND attivo = 1 ORDER BY id"));
    }
    // The match ignores case and outer spaces, so " Pranzo " is found as "pranzo".
    auto fascia = [&fasce](const QString& servizio) -> std::optional<SqlRow> {
        for (const SqlRow& f : fasce)
            if (f.value(QStringLiteral("descrizione")).toString().trimmed().toLower() == servizio)
                return f;
        return std::nullopt;
    };
    const std::optional<SqlRow> pranzo = fascia(QStringLiteral("pranzo"));
    const std::optional<SqlRow> cena = fascia(QStringLiteral("cena"));

    // Stays empty when the table, its row or the value is missing; the price then ends up as 0.
    std::optional<qint64> ripiego;
    if (_esiste(QStringLiteral("azienda"))) {
        const auto rows = _conn.select(QStringLiteral("SELECT coperto_cent FROM azienda"));
        if (!rows.isEmpty() && !isSqlNull(rows.first().value(QStringLiteral("coperto_cent"))))
            ripiego = rows.first().value(QStringLiteral("coperto_cent")).toLongLong();
    }
    // A band without a price falls back just like a missing band, although its hours are still
    // used below.
    auto prezzo = [&ripiego](const std::optional<SqlRow>& f) -> qint64 {
        if (f) {
            const QVariant p = f->value(QStringLiteral("prezzo_cent"));
            if (!isSqlNull(p)) return p.toLongLong();
        }
        return ripiego.value_or(0);
    };
    const qint64 pranzoCent = prezzo(pranzo);
    const qint64 cenaCent = prezzo(cena);
    for (qint64 giorno = 1; giorno <= 7; ++giorno) {
        settimana.insert(_conn,
                         CopertoSettimanaCompanion{
                             .giorno = giorno, .pranzoCent = pranzoCent, .cenaCent = cenaCent});
    }

    if (_esiste(QStringLiteral("impostazioni"))) {
        // Hours of 12:00 and 15:00 become "12:00-15:00", the same form as the defaults.
        auto finestra = [](const std::optional<SqlRow>& f, const QString& predefinita) {
            if (!f) return predefinita;
            return f->value(QStringLiteral("ora_da")).toString() + QLatin1Char('-') +
                   f->value(QStringLiteral("ora_a")).toString();
        };
        _conn.execute(QStringLiteral("INSERT OR REPLACE INTO impostazioni (chiave, valore) VALUES "
                                     "('coperto_pranzo', ?), ('coperto_cena', ?)"),
                      {finestra(pranzo, QStringLiteral("11:00-16:00")),
                       finestra(cena, QStringLiteral("18:00-02:00"))});
    }

    // Dropped last, once its prices and hours have been stored elsewhere.
    if (conFasce) dropTable(fasceCoperto);
}

// The statement says IF NOT EXISTS, so a table already in the file stays as it is, even if its
// columns differ.
void UpgradeSteps::createTable(const TableInfo& table) {
    _conn.execute(table.createStatement());
}

// `field` is the field name, not the SQL name, and an unknown one throws before any SQL runs.
// SQLite accepts a NOT NULL column here only if it has a default other than NULL.
void UpgradeSteps::addColumn(const TableInfo& table, const QString& field) {
    const ColumnDef* column = table.column(field);
    if (!column) throw DbError(QStringLiteral("no column %1 in %2").arg(field, table.actualName()));
    _conn.execute(QStringLiteral("ALTER TABLE ") + quoteIdentifier(table.actualName()) +
                  QStringLiteral(" ADD COLUMN ") + column->definitionSql() + QStringLiteral(";"));
}

void UpgradeSteps::dropTable(const QString& name) {
    _conn.execute(QStringLiteral("DROP TABLE IF EXISTS ") + quoteIdentifier(name) +
                  QStringLiteral(";"));
}

// Builds the new table under a temporary name, copies the rows, drops the old table and renames
// the new one into its place. `newColumns` and the first half of each transform are SQL names; the
// second half is an SQL expression evaluated on the old row and pasted in as text.
void UpgradeSteps::rebuildTable(const TableInfo& table, const TableInfo& rebuilt,
                                const QStringList& newColumns,
                                const QList<std::pair<QString, QString>>& transforms) {
    const QString name = table.actualName();
    const QString temporary = rebuilt.aliasedName();

    // Dropping the old table with foreign keys enforced would check (or
    // cascade) every row that points to it. Enforcement cannot change inside
    // a transaction, and the opening keeps it off until the upgrade commits.
    const bool foreignKeys = isOn(_conn, QStringLiteral("foreign_keys"));
    const bool legacyAlter = isOn(_conn, QStringLiteral("legacy_alter_table"));
    if (foreignKeys) {
        if (_conn.transactionDepth() > 0)
            throw DbError(QStringLiteral("cannot rebuild %1 with foreign keys on").arg(name));
        _conn.execute(QStringLiteral("PRAGMA foreign_keys = OFF;"));
    }

    try {
        _conn.transaction([&] {
            // The table's own row and the automatic indexes (no statement)
            // come back with the new table itself.
            QStringList recreate;
            // Must be read before the drop, which removes the table's indexes and triggers along
            // with it.
            for (const SqlRow& e :
                 _conn.select(QStringLiteral(
                                  "SELECT type, name, sql FROM sqlite_master WHERE tbl_name = ?;"),
                              {name})) {
                const QString type = e.value(QStringLiteral("type")).toString();
                const QVariant sql = e.value(QStringLiteral("sql"));
                if (type == QLatin1String("table") || isSqlNull(sql)) continue;
                recreate << sql.toString();
            }

            // The create statement would silently accept an existing table, and the copied rows
            // would then mix with whatever it holds.
            if (_esiste(temporary))
                throw DbError(QStringLiteral("table %1 already exists").arg(temporary));
            _conn.execute(rebuilt.createStatement());

            QStringList into;
            QStringList from;
            // Both lists grow together so that each source expression lines up with its target
            // column. An ordinary column is copied by name; one with a transform takes the
            // expression instead.
            for (const ColumnDef& c : table.columns()) {
                if (newColumns.contains(c.name())) continue;
                into << quoteIdentifier(c.name());
                QString expression = quoteIdentifier(c.name());
                for (const auto& [column, sql] : transforms)
                    if (column == c.name()) expression = sql;
                from << expression;
            }
            // Passing all the texts in one arg call replaces the markers in a single pass, so a
            // percent sign inside an expression is not taken for a marker.
            _conn.execute(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4;")
                              .arg(quoteIdentifier(temporary), into.join(QLatin1String(", ")),
                                   from.join(QLatin1String(", ")), quoteIdentifier(name)));

            _conn.execute(QStringLiteral("DROP TABLE ") + quoteIdentifier(name) +
                          QStringLiteral(";"));

            // Legacy renaming leaves the statements that name the table alone,
            // so views and triggers elsewhere keep pointing at the old name.
            if (!legacyAlter) {
                try {
                    _conn.execute(QStringLiteral("pragma legacy_alter_table = 1;"));
                } catch (const DbError&) {
                    // Without legacy renaming, the rename could fail on a view that names the
                    // table just dropped. The views are therefore removed first and created again
                    // with the other statements.
                    for (const SqlRow& v : _conn.select(QStringLiteral(
                             "SELECT name, sql FROM sqlite_master WHERE type = 'view'"))) {
                        _conn.execute(QStringLiteral("DROP VIEW ") +
                                      quoteIdentifier(v.value(QStringLiteral("name")).toString()) +
                                      QStringLiteral(";"));
                        recreate << v.value(QStringLiteral("sql")).toString();
                    }
                }
            }
            _conn.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2;")
                              .arg(quoteIdentifier(temporary), quoteIdentifier(name)));
            if (!legacyAlter) _conn.execute(QStringLiteral("pragma legacy_alter_table = 0;"));

            // Runs after the rename, because these statements refer to the table by its final
            // name.
            for (const QString& sql : recreate) _conn.execute(sql);
        });
    } catch (...) {
        // The pragma lives outside the transaction: put it back on failure too.
        if (!legacyAlter) {
            // A second error here is swallowed so that the one that stopped the rebuild reaches
            // the caller.
            try {
                _conn.execute(QStringLiteral("pragma legacy_alter_table = 0;"));
            } catch (const DbError&) {
            }
        }
        if (foreignKeys) _conn.execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
        throw;
    }
    if (foreignKeys) _conn.execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
}

}  // namespace tavolex
