/*
 * Builds SQL conditions as text paired with the values for its ? marks. Column methods make the
 * simple conditions and the operators join them, keeping the parameters in the order of their
 * marks, since they are positional. Compared values travel as parameters, while codes are written
 * into the text as quoted literals.
 */
#include "db/expr.h"

#include <QStringList>

namespace tavolex {

namespace {

// With no items the condition is 0, so its negation, NOT (0), holds for every row.
Expr inList(const QString& column, const QStringList& items, const QVariantList& params) {
    // An empty list matches nothing.
    if (items.isEmpty()) return Expr(QStringLiteral("0"));
    return Expr(
        column + QLatin1String(" IN (") + items.join(QLatin1String(", ")) + QLatin1Char(')'),
        params);
}

}  // namespace

Expr::Expr(QString sql, QVariantList params) : _sql(std::move(sql)), _params(std::move(params)) {}

Expr operator&&(const Expr& a, const Expr& b) {
    // The parentheses keep each operand whole: x OR y joined with z gives (x OR y) AND (z). Both
    // texts go through one arg call, so a %2 inside the first is not replaced by the second.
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
    QStringList marks;
    // One mark per value: three values give IN (?, ?, ?), so lists of different lengths make
    // different statement texts.
    for (qsizetype i = 0; i < values.size(); ++i) marks << QStringLiteral("?");
    return inList(qualifiedName(), marks, values);
}

QString SqlCode::sqlLiteral() const {
    QString text = toString();
    // Doubling keeps a quote inside the literal: a'b becomes 'a''b'.
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

Expr ColumnRef::equalsLiteral(SqlCode code) const {
    return Expr(qualifiedName() + QLatin1String(" = ") + code.sqlLiteral());
}

Expr ColumnRef::inLiterals(std::initializer_list<SqlCode> codes) const {
    QStringList literals;
    for (const SqlCode& code : codes) literals << code.sqlLiteral();
    return inList(qualifiedName(), literals, {});
}

}  // namespace tavolex
