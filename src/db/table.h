#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "db/column_def.h"
#include "db/conn.h"
#include "db/errors.h"
#include "db/expr.h"

// The typed SQL layer, in short. Every table has a generated table object
// (db.comande(), with one typed column per field), a row record (Comanda) and,
// when the program writes it, a write record (ComandeCompanion) whose fields
// are each absent, given NULL or given a value (Value<T>). Statements run on
// the database worker with the job's Conn; identifiers come from the
// metadata and every value is bound. Inserts, upserts and updates run the
// integrity check first (IntegrityError); every typed write reports
// (table, kind) for the watched queries; SQL text reports nothing.
//
//   db.run([&db](Conn& conn) {
//       const Comande& c = db.comande();
//       const qint64 id = c.insert(conn, ComandeCompanion::insert(uuid, {.tavoloId = 7,
//                                                                        .coperti = 2}));
//       QList<Comanda> aperte = c.select()
//                                   .where(c.stato.isInCodes({Codici::aperta, Codici::preconto}) &&
//                                          c.tavoloId.isNotNull())
//                                   .orderBy({c.apertaIl.asc()})
//                                   .get(conn);
//       std::optional<Comanda> una = c.select().where(c.id.equals(id)).getOptional(conn);
//       c.updateWhere(conn, ComandeCompanion{.stato = "PRECONTO"}, c.id.equals(id));
//       db.impostazioni().insertOnConflictUpdate(conn, {.chiave = "k", .valore = "v"});
//       const Tavoli& t = db.tavoli();
//       const auto rows = c.select().join(t, t.id.equalsColumn(c.tavoloId)).getJoined(conn);
//       for (const JoinedRow& r : rows) qDebug() << r.read(c).id << r.read(t).descrizione;
//       return c.deleteWhere(conn, c.id.equals(id));  // rows deleted
//   });
//
// Several statements that belong together go in conn.transaction([&] { … }).
// Rows of SQL text are read with the table's reader: db.prodotti().map(row).

namespace tavolex {

class TavolexDb;

// Column name -> value, in column order; NULL is an invalid QVariant.
using ColumnMap = QList<std::pair<QString, QVariant>>;

// A write record that failed the integrity check; nothing was sent to SQLite.
class IntegrityError : public DbError {
public:
    using DbError::DbError;
};

enum class EntityKind { Table, Index, View, Trigger };

// One of the 48 schema entities, as the creation of a new file runs them.
class SchemaEntity {
public:
    virtual ~SchemaEntity() = default;
    virtual EntityKind kind() const = 0;
    virtual QString sqlName() const = 0;
    virtual QString createStatement() const = 0;
};

// An index or a trigger: nothing but its create statement, run unchanged.
class SqlDefinition final : public SchemaEntity {
public:
    SqlDefinition(EntityKind kind, QString name, QString sql)
        : _kind(kind), _name(std::move(name)), _sql(std::move(sql)) {}
    EntityKind kind() const override { return _kind; }
    QString sqlName() const override { return _name; }
    QString createStatement() const override { return _sql; }

private:
    EntityKind _kind;
    QString _name;
    QString _sql;
};

struct ColumnSpec {
    const char* name;
    const char* field;
    SqlType type;
    const char* constraint;
};

// The base of every generated table object: metadata, the create statement,
// the integrity check and the untyped cores of the typed statements.
// Thread-safety: immutable once made, readable from any thread; its
// statements run only with the worker's Conn.
class TableInfo : public SchemaEntity {
public:
    EntityKind kind() const override { return EntityKind::Table; }
    QString sqlName() const override { return _actualName; }
    // "CREATE TABLE IF NOT EXISTS "name" (col defs, table constraints);"
    // under the aliased name.
    QString createStatement() const override;

    const QString& actualName() const { return _actualName; }
    const QString& aliasedName() const { return _aliasedName; }
    bool isAlias() const { return _aliasedName != _actualName; }
    TavolexDb* database() const { return _db; }

    // In column order, each belonging to the aliased name.
    const QList<ColumnDef>& columns() const { return _columns; }
    // By field name (lower camel case); nullptr when there is none.
    const ColumnDef* column(const QString& field) const;
    const ColumnDef* columnByName(const QString& sqlName) const;
    QList<ColumnDef> primaryKey() const;
    const QStringList& tableConstraints() const { return _tableConstraints; }
    // "aliased"."col" AS "col", … for a select on this table alone; made
    // once, since selects by key run all the time.
    const QString& plainSelectList() const { return _plainSelectList; }
    // "actual" or "actual" AS "alias", for a FROM or an UPDATE.
    QString fromSql() const;

    // Refuses, with IntegrityError, a given NULL where the column may not
    // hold NULL and, for an insert, a column a new row must give.
    // The record's text form is made only when the check fails.
    void checkIntegrity(const ColumnMap& values, const std::function<QString()>& recordText,
                        bool isInsert) const;

    // Deletes the rows matching the condition; answers the rows deleted.
    qint64 deleteWhere(Conn& conn, const Expr& where) const;
    qint64 deleteAll(Conn& conn) const;

    // Same class, same aliased name, same database instance.
    bool operator==(const TableInfo& other) const;

protected:
    TableInfo(TavolexDb* db, const QString& actualName, const QString& alias,
              std::initializer_list<ColumnSpec> columns, const QStringList& primaryKey,
              const QStringList& tableConstraints);

    const ColumnDef& columnAt(int index) const { return _columns.at(index); }

    using RecordText = std::function<QString()>;
    qint64 insertValues(Conn& conn, const ColumnMap& values, const RecordText& recordText) const;
    void upsertValues(Conn& conn, const ColumnMap& values, const RecordText& recordText) const;
    qint64 updateValues(Conn& conn, const ColumnMap& values, const RecordText& recordText,
                        const Expr* where) const;

private:
    TavolexDb* _db;
    QString _actualName;
    QString _aliasedName;
    QList<ColumnDef> _columns;
    QStringList _primaryKey;
    QStringList _tableConstraints;
    QString _plainSelectList;
};

size_t qHash(const TableInfo& table, size_t seed = 0);

// The base of every generated view object.
// Thread-safety: immutable once made, readable from any thread.
class ViewInfo : public SchemaEntity {
public:
    EntityKind kind() const override { return EntityKind::View; }
    QString sqlName() const override { return _name; }
    QString createStatement() const override { return _sql; }

    const QString& name() const { return _name; }
    TavolexDb* database() const { return _db; }
    const QList<ColumnDef>& columns() const { return _columns; }
    const ColumnDef* column(const QString& field) const;
    // The tables whose writes change the view's rows.
    const QStringList& tablesRead() const { return _tablesRead; }

protected:
    struct ViewColumnSpec {
        const char* name;
        const char* field;
        SqlType type;
        bool nullable;
    };
    ViewInfo(TavolexDb* db, const QString& name, const QString& sql,
             std::initializer_list<ViewColumnSpec> columns, const QStringList& tablesRead);

private:
    TavolexDb* _db;
    QString _name;
    QString _sql;
    QList<ColumnDef> _columns;
    QStringList _tablesRead;
};

// A slot filled at its first use, from any thread.
template <class T>
class Lazy {
public:
    template <class Make>
    const T& get(Make&& make) const {
        std::call_once(_once, [&] { _object = make(); });
        return *_object;
    }

private:
    mutable std::once_flag _once;
    mutable std::unique_ptr<T> _object;
};

}  // namespace tavolex
