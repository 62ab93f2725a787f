#include "db/expr.h"

#include <QStringList>

namespace tavolex {

Expr::Expr(QString sql, QVariantList params) : _sql(std::move(sql)), _params(std::move(params)) {}

Expr operator&&(const Expr& a, const Expr& b) {
    return Expr(QStringLiteral("(%1) AND (%2)").arg(a._sql, b._sql), a._params + b._params);
}

Expr operator||(const Expr& a, const Expr& b) {
    return Expr(QStringLiteral("(%1) OR (%2)").arg(a._sql, b._sql), a._params + b._params);
}

Expr operator!(const Expr& a) {
    return Expr(QStringLiteral("NOT (%1)").arg(a._sql), a._params);
}

Expr ColumnRef::isNull() const {
    return Expr(qualifiedName() + QLatin1String(" IS NULL"));
}

Expr ColumnRef::isNotNull() const {
    return Expr(qualifiedName() + QLatin1String(" IS NOT NULL"));
}

Expr ColumnRef::equalsColumn(const ColumnRef& other) const {
    return Expr(qualifiedName() + QLatin1String(" = ") + other.qualifiedName());
}

OrderTerm ColumnRef::asc() const {
    return OrderTerm{qualifiedName() + QLatin1String(" ASC")};
}

OrderTerm ColumnRef::desc() const {
    return OrderTerm{qualifiedName() + QLatin1String(" DESC")};
}

Expr ColumnRef::compare(const char* op, const QVariant& value) const {
    return Expr(qualifiedName() + QLatin1Char(' ') + QLatin1String(op) + QLatin1String(" ?"),
                {value});
}

Expr ColumnRef::in(const QVariantList& values) const {
    // An empty list matches nothing.
    if (values.isEmpty()) return Expr(QStringLiteral("0"));
    QStringList marks;
    for (qsizetype i = 0; i < values.size(); ++i) marks << QStringLiteral("?");
    return Expr(qualifiedName() + QLatin1String(" IN (") + marks.join(QLatin1String(", ")) +
                    QLatin1Char(')'),
                values);
}

}  // namespace tavolex
