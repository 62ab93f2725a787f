/*
 * Builds the SQL that logs touched keys in temporary tables, and queries those tables. The texts
 * from tabella and innesco can be joined into the schema that assicura runs, with annota's
 * statement as a trigger body. Names and expressions are inserted unquoted, so callers must pass
 * valid SQL.
 */
#include "data/toccati.h"

namespace tavolex::toccati {

QString tabella(const QString& nome, const QString& tipo) {
    return QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") + nome + QStringLiteral(" (chiave ") +
           tipo +
           QStringLiteral(
               " PRIMARY KEY, versione INTEGER NOT NULL) WITHOUT ROWID;\n"
               "CREATE INDEX IF NOT EXISTS temp.ix_") +
           nome + QStringLiteral("_versione ON ") + nome + QStringLiteral(" (versione);\n");
}

// With stamps up to 4, touching a known key again moves its row to 5 instead of adding another.
// The WHERE is always present, as SQLite could otherwise read ON CONFLICT as a join's ON; a given
// origine must therefore already contain one.
QString annota(const QString& tabella, const QString& chiave, const QString& origine) {
    return QStringLiteral("INSERT INTO ") + tabella +
           QStringLiteral(" (chiave, versione) SELECT ") + chiave +
           QStringLiteral(", (SELECT COALESCE(MAX(versione), 0) + 1 FROM ") + tabella +
           QStringLiteral(") ") +
           (origine.isEmpty() ? QStringLiteral("WHERE ") : origine + QStringLiteral(" AND ")) +
           chiave +
           QStringLiteral(
               " IS NOT NULL ON CONFLICT (chiave) DO UPDATE SET versione = "
               "excluded.versione;");
}

QString innesco(const QString& nome, const QString& quando, const QString& corpo) {
    return QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS ") + nome + QLatin1Char(' ') + quando +
           QStringLiteral(" BEGIN ") + corpo + QStringLiteral(" END;\n");
}

bool presente(Conn& c, const QString& tabella) {
    return !c.select(QStringLiteral("SELECT 1 FROM sqlite_temp_master WHERE type = 'table' AND "
                                    "name = ?"),
                     {tabella})
                .isEmpty();
}

// False means logging starts only now, so earlier writes left no trace in the table.
bool assicura(Conn& c, const QString& tabella, const QString& schema) {
    if (presente(c, tabella)) return true;
    c.executeScript(schema);
    return false;
}

qint64 ultimaVersione(Conn& c, const QString& tabella) {
    return c.select(QStringLiteral("SELECT COALESCE(MAX(versione), 0) AS v FROM ") + tabella)
        .value(0)
        .value(QStringLiteral("v"))
        .toLongLong();
}

}  // namespace tavolex::toccati
