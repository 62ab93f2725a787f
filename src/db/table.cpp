/*
 * Turns a table's column metadata into SQL text and runs the untyped insert, upsert, update and
 * delete behind the typed table objects. Inserts, upserts and updates check the values against the
 * columns, build the names and the parameter list in one loop so that each ? meets its value,
 * execute, and then report the table and the kind of write. Deletes carry no values and skip the
 * check. These statements and reports use the actual table name, while columns are qualified with
 * the aliased one, so updates and deletes declare the alias through fromSql.
 */
#include "db/table.h"

#include <typeinfo>

namespace tavolex {

namespace {

const QString kNotNullable = QStringLiteral(
    "This column is not nullable and doesn't have a default value. Null fields thus can't be "
    "inserted.");
const QString kRequired = QStringLiteral("This value was required, but isn't present");

// The pointer leads into `values` and lasts no longer than that map. nullptr means the column was
// not given at all, which differs from a pointer to a null QVariant, a given NULL.
const QVariant* find(const ColumnMap& values, const QString& name) {
    for (const auto& [key, value] : values)
        if (key == name) return &value;
    return nullptr;
}

// A count of 3 gives "?, ?, ?"; 0 gives an empty string, which insertValues and upsertValues avoid
// by handling an empty map first.
QString placeholders(qsizetype count) {
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i) marks << QStringLiteral("?");
    return marks.join(QLatin1String(", "));
}

}  // namespace

TableInfo::TableInfo(TavolexDb* db, const QString& actualName, const QString& alias,
                     std::initializer_list<ColumnSpec> columns, const QStringList& primaryKey,
                     const QStringList& tableConstraints)
    : _db(db),
      _actualName(actualName),
      _aliasedName(alias.isEmpty() ? actualName : alias),
      _primaryKey(primaryKey),
      _tableConstraints(tableConstraints) {
    _columns.reserve(static_cast<qsizetype>(columns.size()));
    // Columns are qualified with the aliased name, so a condition built from them fits only a
    // statement that declares that alias.
    for (const ColumnSpec& c : columns)
        _columns << ColumnDef::tableColumn(QLatin1String(c.name), _aliasedName,
                                           QLatin1String(c.field), c.type,
                                           QLatin1String(c.constraint));
    QStringList list;
    for (const ColumnDef& c : _columns)
        list << c.qualifiedName() + QStringLiteral(" AS ") + quoteIdentifier(c.name());
    _plainSelectList = list.join(QLatin1String(", "));
}

// Using the aliased name lets an alias of a table create a second table with the same columns, as
// the rebuild in the upgrade steps does.
QString TableInfo::createStatement() const {
    QStringList parts;
    for (const ColumnDef& c : _columns) parts << c.definitionSql();
    parts << _tableConstraints;
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoteIdentifier(_aliasedName) +
           QStringLiteral(" (") + parts.join(QLatin1String(", ")) + QStringLiteral(");");
}

// The pointer leads into this table's own column list, so it must not outlive the table object.
const ColumnDef* TableInfo::column(const QString& field) const {
    for (const ColumnDef& c : _columns)
        if (c.field() == field) return &c;
    return nullptr;
}

const ColumnDef* TableInfo::columnByName(const QString& sqlName) const {
    for (const ColumnDef& c : _columns)
        if (c.name() == sqlName) return &c;
    return nullptr;
}

QList<ColumnDef> TableInfo::primaryKey() const {
    QList<ColumnDef> key;
    for (const QString& name : _primaryKey)
        if (const ColumnDef* c = columnByName(name)) key << *c;
    return key;
}

bool TableInfo::operator==(const TableInfo& other) const {
    return typeid(*this) == typeid(other) && _aliasedName == other._aliasedName && _db == other._db;
}

// The class is left out of the hash, so tables of two classes may collide; operator== then tells
// them apart.
size_t qHash(const TableInfo& table, size_t seed) {
    return qHashMulti(seed, table.aliasedName(), table.actualName(),
                      reinterpret_cast<quintptr>(table.database()));
}

void TableInfo::checkIntegrity(const ColumnMap& values, const std::function<QString()>& recordText,
                               bool isInsert) const {
    // Failures are gathered over all columns before throwing, so one error lists every problem. A
    // given NULL is checked for inserts and updates alike; an absent column counts only for an
    // insert, since an update leaves it as it is.
    QString failures;
    for (const ColumnDef& c : _columns) {
        const QVariant* given = find(values, c.name());
        if (given) {
            if (isSqlNull(*given) && !c.nullable())
                failures += QStringLiteral("• ") + c.field() + QStringLiteral(": ") + kNotNullable +
                            QLatin1Char('\n');
        } else if (isInsert && c.requiredAtInsert()) {
            failures += QStringLiteral("• ") + c.field() + QStringLiteral(": ") + kRequired +
                        QLatin1Char('\n');
        }
    }
    if (failures.isEmpty()) return;
    throw IntegrityError(QStringLiteral("Sorry, ") + recordText() +
                         QStringLiteral(" cannot be used for that because: ") + QLatin1Char('\n') +
                         failures);
}

QString TableInfo::fromSql() const {
    QString sql = quoteIdentifier(_actualName);
    if (isAlias()) sql += QStringLiteral(" AS ") + quoteIdentifier(_aliasedName);
    return sql;
}

qint64 TableInfo::insertValues(Conn& conn, const ColumnMap& values,
                               const RecordText& recordText) const {
    checkIntegrity(values, recordText, true);
    QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(_actualName);
    QVariantList params;
    // SQLite has no form with empty column and value lists, so a row made of defaults alone needs
    // its own syntax.
    if (values.isEmpty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QStringList names;
        for (const auto& [name, value] : values) {
            names << quoteIdentifier(name);
            params << value;
        }
        sql += QStringLiteral(" (") + names.join(QLatin1String(", ")) +
               QStringLiteral(") VALUES (") + placeholders(params.size()) + QLatin1Char(')');
    }
    conn.execute(sql, params);
    // Read straight after the insert, because a later insert on the same connection would replace
    // it.
    const qint64 key = conn.lastInsertRowId();
    conn.reportWrite(_actualName, WriteKind::Insert);
    return key;
}

void TableInfo::upsertValues(Conn& conn, const ColumnMap& values,
                             const RecordText& recordText) const {
    if (values.isEmpty()) {
        // Nothing to set on a conflict: a plain insert of the defaults.
        insertValues(conn, values, recordText);
        return;
    }
    // Checked as an insert even if the row turns out to exist, because which of the two happens is
    // known only once SQLite runs the statement.
    checkIntegrity(values, recordText, true);
    QStringList names;
    QStringList sets;
    QVariantList params;
    for (const auto& [name, value] : values) {
        names << quoteIdentifier(name);
        sets << quoteIdentifier(name) + QStringLiteral(" = ?");
        params << value;
    }
    QStringList key;
    for (const QString& name : _primaryKey) key << quoteIdentifier(name);
    // Only a clash on the primary key turns into an update; a clash on another unique constraint
    // still fails.
    const QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(_actualName) +
                        QStringLiteral(" (") + names.join(QLatin1String(", ")) +
                        QStringLiteral(") VALUES (") + placeholders(params.size()) +
                        QStringLiteral(") ON CONFLICT(") + key.join(QLatin1String(", ")) +
                        QStringLiteral(") DO UPDATE SET ") + sets.join(QLatin1String(", "));
    // Every value is bound twice, first for VALUES and then for SET: columns a and b give four
    // marks and the list a, b, a, b.
    conn.execute(sql, params + params);
    // Either an insert or an update happened.
    conn.reportWrites(WriteSet{TableWrite{_actualName, WriteKind::Insert},
                               TableWrite{_actualName, WriteKind::Update}});
}

// A null `where` updates every row of the table.
qint64 TableInfo::updateValues(Conn& conn, const ColumnMap& values, const RecordText& recordText,
                               const Expr* where) const {
    checkIntegrity(values, recordText, false);
    // An UPDATE with an empty SET list is not valid SQL, so nothing is run or reported.
    if (values.isEmpty()) return 0;
    QStringList sets;
    QVariantList params;
    for (const auto& [name, value] : values) {
        sets << quoteIdentifier(name) + QStringLiteral(" = ?");
        params << value;
    }
    // The alias is declared here so that the qualified columns in the condition resolve. The SET
    // names stay bare, as SQLite takes no table prefix there.
    QString sql = QStringLiteral("UPDATE ") + fromSql() + QStringLiteral(" SET ") +
                  sets.join(QLatin1String(", "));
    if (where) {
        // The condition's parameters go after the SET values, in the order their marks appear in
        // the text.
        sql += QStringLiteral(" WHERE ") + where->sql();
        params += where->params();
    }
    conn.execute(sql, params);
    const qint64 changed = conn.changes();
    // Reported even when no row matched.
    conn.reportWrite(_actualName, WriteKind::Update);
    return changed;
}

qint64 TableInfo::deleteWhere(Conn& conn, const Expr& where) const {
    conn.execute(
        QStringLiteral("DELETE FROM ") + fromSql() + QStringLiteral(" WHERE ") + where.sql(),
        where.params());
    const qint64 changed = conn.changes();
    conn.reportWrite(_actualName, WriteKind::Delete);
    return changed;
}

qint64 TableInfo::deleteAll(Conn& conn) const {
    conn.execute(QStringLiteral("DELETE FROM ") + fromSql());
    const qint64 changed = conn.changes();
    conn.reportWrite(_actualName, WriteKind::Delete);
    return changed;
}

ViewInfo::ViewInfo(TavolexDb* db, const QString& name, const QString& sql,
                   std::initializer_list<ViewColumnSpec> columns, const QStringList& tablesRead)
    : _db(db), _name(name), _sql(sql), _tablesRead(tablesRead) {
    _columns.reserve(static_cast<qsizetype>(columns.size()));
    // A view has no alias, so its columns are qualified with its own name, and each is told
    // directly whether it may be NULL instead of through a constraint text.
    for (const ViewColumnSpec& c : columns)
        _columns << ColumnDef::viewColumn(QLatin1String(c.name), _name, QLatin1String(c.field),
                                          c.type, c.nullable);
}

const ColumnDef* ViewInfo::column(const QString& field) const {
    for (const ColumnDef& c : _columns)
        if (c.field() == field) return &c;
    return nullptr;
}

}  // namespace tavolex
