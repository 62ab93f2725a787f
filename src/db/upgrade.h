#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "db/conn.h"

namespace tavolex {

class TableInfo;
class TavolexDbSchema;

// Brings a file of an older schema to the current one. Each step runs when
// the stored version is below its number, in ascending order; the caller
// holds the transaction that also writes the new version, so a failing step
// leaves the file as it was.
// Thread-safety: only with the worker's Conn, inside the opening.
class UpgradeSteps {
public:
    UpgradeSteps(Conn& conn, const TavolexDbSchema& schema) : _conn(conn), _schema(schema) {}

    // Uses only the stored version: `to` is always the current one.
    void run(int from, int to);

private:
    bool _esiste(const QString& table);
    bool _haColonna(const QString& table, const QString& column);
    void _copertoSettimanale();

    void createTable(const TableInfo& table);
    void addColumn(const TableInfo& table, const QString& field);
    void dropTable(const QString& name);
    // Brings an existing table to its current definition, keeping its rows:
    // built as `rebuilt` (the table under a temporary name), then renamed;
    // `transforms` gives an SQL expression for chosen columns, `newColumns`
    // take their defaults.
    void rebuildTable(const TableInfo& table, const TableInfo& rebuilt,
                      const QStringList& newColumns,
                      const QList<std::pair<QString, QString>>& transforms);

    Conn& _conn;
    const TavolexDbSchema& _schema;
};

}  // namespace tavolex
