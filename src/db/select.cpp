#include "db/select.h"

#include <QStringList>

namespace tavolex {

namespace {

QString fromSql(const TableInfo& t) {
    QString sql = quoteIdentifier(t.actualName());
    if (t.isAlias()) sql += QStringLiteral(" AS ") + quoteIdentifier(t.aliasedName());
    return sql;
}

}  // namespace

QList<SqlRow> runSelect(Conn& conn, const SelectSpec& query) {
    const bool joined = !query.joins.isEmpty();
    QString selectList;
    if (joined) {
        QStringList columns;
        auto addColumns = [&](const TableInfo& t) {
            for (const ColumnDef& c : t.columns())
                columns << c.qualifiedName() + QStringLiteral(" AS ") +
                               quoteIdentifier(t.aliasedName() + QLatin1Char('.') + c.name());
        };
        addColumns(*query.table);
        for (const auto& j : query.joins) addColumns(*j.table);
        selectList = columns.join(QLatin1String(", "));
    } else {
        selectList = query.table->plainSelectList();
    }

    QString sql = QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") +
                  fromSql(*query.table);
    QVariantList params;
    for (const auto& j : query.joins) {
        sql += QStringLiteral(" INNER JOIN ") + fromSql(*j.table) + QStringLiteral(" ON ") +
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
        if (query.offset) {
            sql += QStringLiteral(" OFFSET ?");
            params << QVariant(*query.offset);
        }
    }
    return conn.select(sql, params);
}

}  // namespace tavolex
