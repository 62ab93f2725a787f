/*
 * Builds one SELECT from a SelectSpec and hands its rows to a callback. JoinLayout works out at
 * which result column each table starts and what the columns are called, and JoinedRow pairs those
 * names with values. JoinLayout and the joined select list both take their tables from tablesOf,
 * so offsets and columns agree.
 */
#include "db/select.h"

#include <QStringList>

namespace tavolex {

namespace {

// The tables of a select in the order their columns come.
QList<const TableInfo*> tablesOf(const SelectSpec& query) {
    QList<const TableInfo*> tables{query.table};
    for (const auto& j : query.joins) tables << j.table;
    return tables;
}

QString joinedName(const TableInfo& t, const ColumnDef& c) {
    return t.aliasedName() + QLatin1Char('.') + c.name();
}

}  // namespace

JoinLayout::JoinLayout(const SelectSpec& query) {
    for (const TableInfo* t : tablesOf(query)) {
        // The count of names so far is the offset: after a first table of 5 columns the second
        // starts at 5.
        _offsets.append({t->aliasedName(), static_cast<int>(_names.size())});
        for (const ColumnDef& c : t->columns()) _names << joinedName(*t, c);
    }
}

int JoinLayout::offsetOf(const TableInfo& table) const {
    // Aliased names are compared, so one table joined twice under two aliases gets two offsets.
    for (const auto& [name, offset] : _offsets)
        if (name == table.aliasedName()) return offset;
    throw DbError(
        QStringLiteral("the table %1 is not part of this select").arg(table.aliasedName()));
}

SqlRow JoinedRow::row() const {
    SqlRow row;
    for (qsizetype i = 0; i < _values.size(); ++i)
        row.insert(_layout->names().at(i), _values.at(i));
    return row;
}

void runSelect(Conn& conn, const SelectSpec& query,
               const std::function<void(const RowView&)>& onRow) {
    QString selectList;
    if (query.joins.isEmpty()) {
        selectList = query.table->plainSelectList();
    } else {
        QStringList columns;
        for (const TableInfo* t : tablesOf(query))
            for (const ColumnDef& c : t->columns())
                columns << c.qualifiedName() + QStringLiteral(" AS ") +
                               quoteIdentifier(joinedName(*t, c));
        selectList = columns.join(QLatin1String(", "));
    }

    QString sql =
        QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") + query.table->fromSql();
    // Parameters are appended in the order their ? marks appear in the text: joins, WHERE, LIMIT,
    // OFFSET. Moving a clause means moving its parameters too.
    QVariantList params;
    for (const auto& j : query.joins) {
        sql += QStringLiteral(" INNER JOIN ") + j.table->fromSql() + QStringLiteral(" ON ") +
               j.on.sql();
        params += j.on.params();
    }
    if (query.where) {
        sql += QStringLiteral(" WHERE ") + query.where->sql();
        params += query.where->params();
    }
    if (!query.orderBy.isEmpty()) {
        QStringList terms;
        for (const OrderTerm& t : query.orderBy) terms << t.sql;
        sql += QStringLiteral(" ORDER BY ") + terms.join(QLatin1String(", "));
    }
    if (query.limit) {
        sql += QStringLiteral(" LIMIT ?");
        params << QVariant(*query.limit);
        // SQLite knows OFFSET only as part of LIMIT, so an offset without a limit is not used.
        if (query.offset) {
            sql += QStringLiteral(" OFFSET ?");
            params << QVariant(*query.offset);
        }
    }
    conn.forEachRowView(sql, params, onRow);
}

}  // namespace tavolex
