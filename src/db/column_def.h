#pragma once

#include <QString>
#include <optional>

namespace tavolex {

enum class SqlType { Integer, Text, Real };

QString sqlTypeName(SqlType type);

// What a column's constraint text says about NULL, the primary key and the
// default, read outside parentheses and quotes (so a CHECK (… IS NOT NULL)
// says nothing about the column itself).
struct ConstraintFlags {
    bool notNull = false;
    bool primaryKey = false;
    std::optional<QString> defaultSql;
};
ConstraintFlags parseConstraint(const QString& constraint);

// One column of a table or a view.
// Thread-safety: a value; copy it freely across threads.
class ColumnDef {
public:
    ColumnDef() = default;

    // A table column. Nullable, required-at-insert and the default are
    // derived from the constraint text: a column may hold NULL unless the
    // text says NOT NULL or it is an INTEGER PRIMARY KEY; a new row must give
    // it exactly when the text says NOT NULL and neither DEFAULT nor
    // PRIMARY KEY.
    static ColumnDef tableColumn(const QString& name, const QString& tableName,
                                 const QString& field, SqlType type, const QString& constraint);
    // A view column: no constraint text, nothing required at insert.
    static ColumnDef viewColumn(const QString& name, const QString& viewName, const QString& field,
                                SqlType type, bool nullable);

    const QString& name() const { return _name; }
    // The owning table's aliased name (or the view's name).
    const QString& tableName() const { return _tableName; }
    const QString& field() const { return _field; }
    SqlType type() const { return _type; }
    bool nullable() const { return _nullable; }
    bool requiredAtInsert() const { return _required; }
    const QString& constraint() const { return _constraint; }
    const std::optional<QString>& defaultSql() const { return _default; }

    // `"name" TYPE constraint`: the column's part of the create statement,
    // also used by ALTER TABLE … ADD COLUMN.
    QString definitionSql() const;
    // `"table"."name"`, as conditions and select lists name it.
    QString qualifiedName() const;

    bool operator==(const ColumnDef& o) const = default;

private:
    QString _name;
    QString _tableName;
    QString _field;
    SqlType _type = SqlType::Integer;
    bool _nullable = true;
    bool _required = false;
    QString _constraint;
    std::optional<QString> _default;
};

// An SQL identifier in double quotes (embedded quotes doubled).
QString quoteIdentifier(const QString& name);

}  // namespace tavolex
