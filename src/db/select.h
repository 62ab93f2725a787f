#pragma once

#include <QList>
#include <QSet>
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

// Runs a select. Without joins each column is named by its SQL name; with
// joins by its table's aliased name, a full stop and the SQL name
// ("comande"."id" AS "comande.id"), so each table reads with its prefix.
QList<SqlRow> runSelect(Conn& conn, const SelectSpec& query);

// One result row of a joined select; reads the row record of any table of
// the join.
class JoinedRow {
public:
    explicit JoinedRow(SqlRow row) : _row(std::move(row)) {}
    template <class Table>
    typename Table::Row read(const Table& table) const {
        return Table::read(_row, table.aliasedName());
    }
    const SqlRow& row() const { return _row; }

private:
    SqlRow _row;
};

// A typed select on one table object (and the tables joined to it).
//
//   const auto& c = db.comande();
//   QList<Comanda> aperte = c.select()
//                               .where(c.stato.isInCodes({Codici::aperta, Codici::preconto}))
//                               .orderBy({c.apertaIl.asc()})
//                               .get(conn);
template <class Table>
class Select {
public:
    using Row = typename Table::Row;

    explicit Select(const Table& table) : _table(table) { _spec.table = &table; }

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
        for (const SqlRow& r : runSelect(conn, _spec)) out.append(readOwn(r));
        return out;
    }
    // At most one row: empty when none, DbError when more than one.
    std::optional<Row> getOptional(Conn& conn) const {
        const QList<SqlRow> rows = runSelect(conn, _spec);
        if (rows.size() > 1) throw DbError(QStringLiteral("expected at most one row, got more"));
        if (rows.isEmpty()) return std::nullopt;
        return readOwn(rows.first());
    }
    // Exactly one row, else DbError.
    Row getSingle(Conn& conn) const {
        const QList<SqlRow> rows = runSelect(conn, _spec);
        if (rows.size() != 1)
            throw DbError(QStringLiteral("expected exactly one row, got %1").arg(rows.size()));
        return readOwn(rows.first());
    }
    // The rows of a joined select, each read per table.
    QList<JoinedRow> getJoined(Conn& conn) const {
        QList<JoinedRow> out;
        for (const SqlRow& r : runSelect(conn, _spec)) out.append(JoinedRow(r));
        return out;
    }

private:
    Row readOwn(const SqlRow& r) const {
        return Table::read(r, _spec.joins.isEmpty() ? QString() : _table.aliasedName());
    }

    const Table& _table;
    SelectSpec _spec;
};

}  // namespace tavolex
