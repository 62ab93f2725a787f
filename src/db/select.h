#pragma once

#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "db/conn.h"
#include "db/errors.h"
#include "db/expr.h"
#include "db/table.h"

namespace tavolex {

// What a typed select asks for; built by Select<T>.
struct SelectSpec {
    const TableInfo* table = nullptr;
    struct Join {
        const TableInfo* table;
        Expr on;
    };
    QList<Join> joins;
    std::optional<Expr> where;
    QList<OrderTerm> orderBy;
    std::optional<qint64> limit;
    std::optional<qint64> offset;
};

// Runs a select and calls onRow with each result row by position: the main
// table's columns first, then each joined table's, in join order. Without
// joins each column is named by its SQL name; with joins by its table's
// aliased name, a full stop and the SQL name ("comande"."id" AS "comande.id").
void runSelect(Conn& conn, const SelectSpec& query,
               const std::function<void(const RowView&)>& onRow);

// Where each table of a joined select starts in its rows.
class JoinLayout {
public:
    explicit JoinLayout(const SelectSpec& query);
    // DbError when the table is not part of the select.
    int offsetOf(const TableInfo& table) const;
    const QStringList& names() const { return _names; }

private:
    QList<std::pair<QString, int>> _offsets;  // aliased name, first column
    QStringList _names;
};

// One result row of a joined select; reads the row record of any table of
// the join.
class JoinedRow {
public:
    JoinedRow(std::shared_ptr<const JoinLayout> layout, QVariantList values)
        : _layout(std::move(layout)), _values(std::move(values)) {}
    template <class Table>
    typename Table::Row read(const Table& table) const {
        return Table::readAt(RowView(_values, _layout->names()), _layout->offsetOf(table));
    }
    // Column name -> value, as SQL text rows are.
    SqlRow row() const;

private:
    std::shared_ptr<const JoinLayout> _layout;
    QVariantList _values;
};

// A typed select on one table object (and the tables joined to it).
//
//   const auto& c = db.comande();
//   QList<Comanda> aperte = c.select()
//                               .where(c.stato.isInCodes({Codici::aperta, Codici::preconto}))
//                               .orderBy({c.apertaIl.asc()})
//                               .get(conn);
//
// Thread-safety: built on any thread, run only with the worker's Conn.
template <class Table>
class Select {
public:
    using Row = typename Table::Row;

    explicit Select(const Table& table) { _spec.table = &table; }

    Select& where(const Expr& condition) {
        _spec.where = condition;
        return *this;
    }
    Select& orderBy(const QList<OrderTerm>& terms) {
        _spec.orderBy = terms;
        return *this;
    }
    Select& limit(qint64 count, std::optional<qint64> offset = std::nullopt) {
        _spec.limit = count;
        _spec.offset = offset;
        return *this;
    }
    // An inner join; `other` must outlive the select.
    Select& join(const TableInfo& other, const Expr& on) {
        _spec.joins.append(SelectSpec::Join{&other, on});
        return *this;
    }

    // The tables this select reads, for watching it.
    QSet<QString> tablesRead() const {
        QSet<QString> tables{_spec.table->actualName()};
        for (const auto& j : _spec.joins) tables.insert(j.table->actualName());
        return tables;
    }

    // All rows of this select's own table.
    QList<Row> get(Conn& conn) const {
        QList<Row> out;
        runSelect(conn, _spec, [&out](const RowView& r) { out.append(Table::readAt(r)); });
        return out;
    }
    // At most one row: empty when none, DbError when more than one.
    std::optional<Row> getOptional(Conn& conn) const {
        std::optional<Row> found;
        runSelect(conn, _spec, [&found](const RowView& r) {
            if (found) throw DbError(QStringLiteral("expected at most one row, got more"));
            found = Table::readAt(r);
        });
        return found;
    }
    // Exactly one row, else DbError.
    Row getSingle(Conn& conn) const {
        std::optional<Row> found;
        qsizetype count = 0;
        runSelect(conn, _spec, [&](const RowView& r) {
            if (++count == 1) found = Table::readAt(r);
        });
        if (count != 1)
            throw DbError(QStringLiteral("expected exactly one row, got %1").arg(count));
        return *found;
    }
    // The rows of a joined select, each read per table.
    QList<JoinedRow> getJoined(Conn& conn) const {
        QList<JoinedRow> out;
        std::shared_ptr<const JoinLayout> layout = std::make_shared<JoinLayout>(_spec);
        runSelect(conn, _spec, [&](const RowView& r) {
            QVariantList values;
            values.reserve(r.columnCount());
            for (int i = 0; i < r.columnCount(); ++i) values << r.value(i);
            out.append(JoinedRow(layout, std::move(values)));
        });
        return out;
    }

private:
    SelectSpec _spec;
};

}  // namespace tavolex
