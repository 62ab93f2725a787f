#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <initializer_list>
#include <type_traits>

#include "db/column_def.h"
#include "db/sql_code.h"

namespace tavolex {

// A condition: SQL text whose identifiers come from column definitions and
// whose values are bound parameters, in order; only compile-time codes
// (SqlCode) appear as literals.
// Thread-safety: a value; copy it freely across threads.
class Expr {
public:
    Expr(QString sql, QVariantList params = {});

    const QString& sql() const { return _sql; }
    const QVariantList& params() const { return _params; }

    friend Expr operator&&(const Expr& a, const Expr& b);
    friend Expr operator||(const Expr& a, const Expr& b);
    friend Expr operator!(const Expr& a);

private:
    QString _sql;
    QVariantList _params;
};

// One term of an ORDER BY.
struct OrderTerm {
    QString sql;
};

// The untyped part of a typed column: its definition and what needs no value.
class ColumnRef {
public:
    explicit ColumnRef(ColumnDef def) : _def(std::move(def)) {}

    const ColumnDef& def() const { return _def; }
    QString qualifiedName() const { return _def.qualifiedName(); }

    Expr isNull() const;
    Expr isNotNull() const;
    // Column-to-column equality, for join conditions.
    Expr equalsColumn(const ColumnRef& other) const;
    OrderTerm asc() const;
    OrderTerm desc() const;

protected:
    Expr compare(const char* op, const QVariant& value) const;
    Expr in(const QVariantList& values) const;
    Expr equalsLiteral(SqlCode code) const;
    Expr inLiterals(std::initializer_list<SqlCode> codes) const;

private:
    ColumnDef _def;
};

// A column of a table object whose values are of type T (qint64, double or
// QString). Every value given here is bound, never written into the SQL.
template <class T>
class Column : public ColumnRef {
public:
    using ColumnRef::ColumnRef;
    using Type = T;

    Expr equals(const T& v) const { return compare("=", QVariant::fromValue(v)); }
    Expr notEquals(const T& v) const { return compare("<>", QVariant::fromValue(v)); }
    Expr lessThan(const T& v) const { return compare("<", QVariant::fromValue(v)); }
    Expr lessOrEqual(const T& v) const { return compare("<=", QVariant::fromValue(v)); }
    Expr greaterThan(const T& v) const { return compare(">", QVariant::fromValue(v)); }
    Expr greaterOrEqual(const T& v) const { return compare(">=", QVariant::fromValue(v)); }
    Expr isIn(const QList<T>& values) const {
        QVariantList list;
        list.reserve(values.size());
        for (const T& v : values) list << QVariant::fromValue(v);
        return in(list);
    }
    // Stored codes written into the SQL as literals, so that a partial index
    // whose WHERE names them can serve the query (a bound value hides them
    // from the planner). Use these only where the plan depends on it.
    Expr equalsCode(SqlCode code) const requires std::is_same_v<T, QString> {
        return equalsLiteral(code);
    }
    Expr isInCodes(std::initializer_list<SqlCode> codes) const requires std::is_same_v<T, QString> {
        return inLiterals(codes);
    }
    // A LIKE pattern, bound as a value (user text never becomes SQL).
    Expr like(const QString& pattern) const requires std::is_same_v<T, QString> {
        return compare("LIKE", pattern);
    }
};

}  // namespace tavolex
