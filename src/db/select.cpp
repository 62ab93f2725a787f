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

QList<SqlRow> runSelect(Conn& conn, const SelectSpec& spec) {
    const bool joined = !spec.joins.isEmpty();
    QString selectList;
    if (joined) {
        QStringList columns;
        auto addColumns = [&](const TableInfo& t) {
            for (const ColumnDef& c : t.columns())
                columns << c.qualifiedName() + QStringLiteral(" AS ") +
                               quoteIdentifier(t.aliasedName() + QLatin1Char('.') + c.name());
        };
        addColumns(*spec.table);
        for (const auto& j : spec.joins) addColumns(*j.table);
        selectList = columns.join(QLatin1String(", "));
    } else {
        selectList = spec.table->plainSelectList();
    }

    QString sql = QStringLiteral("SELECT ") + selectList + QStringLiteral(" FROM ") +
                  fromSql(*spec.table);
    QVariantList params;
    for (const auto& j : spec.joins) {
        sql += QStringLiteral(" INNER JOIN ") + fromSql(*j.table) + QStringLiteral(" ON ") +
               j.on.sql();
        params += j.on.params();
    }
    if (spec.where) {
        sql += QStringLiteral(" WHERE ") + spec.where->sql();
        params += spec.where->params();
    }
    if (!spec.orderBy.isEmpty()) {
        QStringList terms;
        for (const OrderTerm& t : spec.orderBy) terms << t.sql;
        sql += QStringLiteral(" ORDER BY ") + terms.join(QLatin1String(", "));
    }
    if (spec.limit) {
        sql += QStringLiteral(" LIMIT ?");
        params << QVariant(*spec.limit);
        if (spec.offset) {
            sql += QStringLiteral(" OFFSET ?");
            params << QVariant(*spec.offset);
        }
    }
    return conn.select(sql, params);
}

}  // namespace tavolex
