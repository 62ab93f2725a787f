#pragma once

#include <QStringList>
#include <QVariant>

#include "db/conn.h"

namespace tavolex::test {

// A value as text: NULL as "NULL", a REAL with its decimal point, so that a
// REAL column stored from an integer literal shows as such.
inline QString show(const QVariant& v) {
    if (isSqlNull(v)) return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'f', 1);
    return v.toString();
}

// The chosen columns of every result row, one "a|b|c" line per row, so that a
// whole table compares in one assertion with a readable difference.
inline QStringList rows(Conn& c, const QString& sql, const QStringList& columns) {
    QStringList out;
    for (const SqlRow& row : c.select(sql)) {
        QStringList fields;
        for (const QString& col : columns) fields << show(row.value(col));
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

}  // namespace tavolex::test
