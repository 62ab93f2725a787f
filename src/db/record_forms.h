#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <optional>

#include "db/conn.h"
#include "db/table.h"
#include "db/value.h"

// Helpers of the generated records: reading a result row, the column maps,
// the text and JSON forms and the hashes. Not meant for repositories.
namespace tavolex::records {

// Reads the columns of one record from a result row, converting each value
// to the field's type: by name (SQL text rows, where a missing key counts as
// NULL) or by position (the typed selects: the record's columns in column
// order from an offset on). A NULL for a field that may not be empty fails
// the whole read with DbError. Each call names the column both ways.
// Thread-safety: used within one read, on the thread doing it.
class RowReader {
public:
    RowReader(const SqlRow& row, const QString& prefix, const char* recordName);
    RowReader(const RowView& row, int offset, const char* recordName);

    qint64 integer(int index, const char* column) const;
    std::optional<qint64> optInteger(int index, const char* column) const;
    double real(int index, const char* column) const;
    std::optional<double> optReal(int index, const char* column) const;
    QString text(int index, const char* column) const;
    std::optional<QString> optText(int index, const char* column) const;

private:
    QVariant named(const char* column) const;
    [[noreturn]] void nullFor(int index, const char* column) const;

    const SqlRow* _row = nullptr;
    const RowView* _view = nullptr;
    int _offset = 0;
    QString _prefix;
    const char* _recordName;
};

// Conversions of the row reader, usable on their own.
std::optional<qint64> toInteger(const QVariant& v);
std::optional<double> toReal(const QVariant& v);
std::optional<QString> toText(const QVariant& v);

// "Class(field: value, …)". Empty fields show as null, absent write-record
// fields as Value.absent(), given ones as Value(…).
class TextForm {
public:
    explicit TextForm(const char* className);
    TextForm& add(const char* field, qint64 v);
    TextForm& add(const char* field, double v);
    TextForm& add(const char* field, const QString& v);
    TextForm& add(const char* field, const std::optional<qint64>& v);
    TextForm& add(const char* field, const std::optional<double>& v);
    TextForm& add(const char* field, const std::optional<QString>& v);
    TextForm& add(const char* field, const Value<qint64>& v);
    TextForm& add(const char* field, const Value<double>& v);
    TextForm& add(const char* field, const Value<QString>& v);
    // A credential: a given value, and a row's value even when empty, show as *** only.
    TextForm& addSecret(const char* field, const Value<QString>& v);
    TextForm& addSecret(const char* field, const QString& v);
    TextForm& addSecret(const char* field, const std::optional<QString>& v);
    QString done() const;

private:
    void entry(const char* field, const QString& shown);
    QString _text;
    bool _first = true;
};

// {"column":value,…} in column order (QJsonObject would sort the keys).
class JsonForm {
public:
    JsonForm& add(const char* column, qint64 v);
    JsonForm& add(const char* column, double v);
    JsonForm& add(const char* column, const QString& v);
    JsonForm& add(const char* column, const std::optional<qint64>& v);
    JsonForm& add(const char* column, const std::optional<double>& v);
    JsonForm& add(const char* column, const std::optional<QString>& v);
    // A credential shows as "***", so the form can go to a log.
    JsonForm& addSecret(const char* column, const QString& v);
    JsonForm& addSecret(const char* column, const std::optional<QString>& v);
    QString done() const;

private:
    void entry(const char* column, const QString& json);
    QString _text;
};

// Column maps: of a row, every non-empty field; of a write record, every
// given field (a given NULL as an invalid QVariant).
inline void addIfPresent(ColumnMap& m, const char* column, qint64 v) {
    m.append({QLatin1String(column), QVariant(v)});
}
inline void addIfPresent(ColumnMap& m, const char* column, double v) {
    m.append({QLatin1String(column), QVariant(v)});
}
inline void addIfPresent(ColumnMap& m, const char* column, const QString& v) {
    m.append({QLatin1String(column), QVariant(v)});
}
template <class T>
void addIfPresent(ColumnMap& m, const char* column, const std::optional<T>& v) {
    if (v) addIfPresent(m, column, *v);
}
template <class T>
void addIfGiven(ColumnMap& m, const char* column, const Value<T>& v) {
    if (v.isGiven()) m.append({QLatin1String(column), v.toSql()});
}

inline size_t combine(size_t seed, size_t h) {
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
inline size_t hashOf(qint64 v) {
    return ::qHash(v);
}
inline size_t hashOf(double v) {
    return ::qHash(v);
}
inline size_t hashOf(const QString& v) {
    return ::qHash(v);
}
template <class T>
size_t hashOf(const std::optional<T>& v) {
    return v ? combine(1, hashOf(*v)) : 0;
}
template <class T>
size_t hashOf(const Value<T>& v) {
    return v.isAbsent() ? 0 : combine(2, hashOf(v.optional()));
}

}  // namespace tavolex::records
