/*
 * Converts database values into integer, real and text fields, and writes records out as readable
 * text or JSON. RowReader gets its source at construction: a named row, whose values go through
 * toInteger, toReal or toText, or a positional view, where matching storage kinds skip the
 * QVariant. The mandatory reads call the optional ones and throw DbError on an empty result.
 * TextForm and JsonForm append one entry per add call, in call order, with overloads choosing the
 * spelling by type, and done returns the closed text.
 */
#include "db/record_forms.h"

#include <cmath>
#include <limits>

namespace tavolex::records {

// The type the value arrives with decides the conversion. NULL gives nullopt, while text that is
// no whole number throws instead of turning into 0.
std::optional<qint64> toInteger(const QVariant& v) {
    if (isSqlNull(v)) return std::nullopt;
    switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::Bool:
            return v.toLongLong();
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
            return static_cast<qint64>(v.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float: {
            // Truncated toward zero, like SQLite's CAST.
            const double d = std::trunc(v.toDouble());
            // NaN has to go first: it compares false with both limits below and would reach the
            // cast, which is undefined for it.
            if (std::isnan(d)) throw DbError(QStringLiteral("not an integer: NaN"));
            // As a double this limit rounds up to 2^63, so >= also stops the first value a qint64
            // cannot hold. Casting beyond either end would be undefined, so 1e19 gives the largest
            // qint64.
            if (d >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
            if (d <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
            return static_cast<qint64>(d);
        }
        default: {
            const QString text = v.toString().trimmed();
            bool ok = false;
            // The whole trimmed text must be a decimal integer: " 42 " gives 42, but "4.2" and an
            // empty text leave ok false and throw.
            const qint64 n = text.toLongLong(&ok);
            if (!ok) throw DbError(QStringLiteral("not an integer: \"%1\"").arg(text));
            return n;
        }
    }
}

std::optional<double> toReal(const QVariant& v) {
    if (isSqlNull(v)) return std::nullopt;
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::Bool:
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
            return v.toDouble();
        default: {
            const QString text = v.toString().trimmed();
            bool ok = false;
            const double d = text.toDouble(&ok);
            if (!ok) throw DbError(QStringLiteral("not a number: \"%1\"").arg(text));
            return d;
        }
    }
}

namespace {

// SQLite's own text of a REAL ("3.0", "0.5", "1.0e+20").
QString realText(double d) {
    // Fifteen significant digits hide the binary remainder: 0.1 + 0.2 prints as 0.3.
    QString s = QString::number(d, 'g', 15);
    // A whole number such as 3.0 prints as "3" and gets ".0", so that it still reads as a real.
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) &&
        !s.contains(QLatin1String("inf")) && !s.contains(QLatin1String("nan")))
        s += QLatin1String(".0");
    return s;
}

}  // namespace

// Reals go through realText, so a 3.0 met in a text field reads "3.0" rather than "3". Blob bytes
// are taken as UTF-8.
std::optional<QString> toText(const QVariant& v) {
    if (isSqlNull(v)) return std::nullopt;
    switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return realText(v.toDouble());
        case QMetaType::QByteArray:
            return QString::fromUtf8(v.toByteArray());
        default:
            return v.toString();
    }
}

// The prefix is stored with its dot, so prefix "p" and column "id" look up "p.id"; an empty prefix
// leaves the bare column name. The row is kept by pointer and must outlive the reader.
RowReader::RowReader(const SqlRow& row, const QString& prefix, const char* recordName)
    : _row(&row),
      _prefix(prefix.isEmpty() ? QString() : prefix + QLatin1Char('.')),
      _recordName(recordName) {}

RowReader::RowReader(const RowView& row, int offset, const char* recordName)
    : _view(&row), _offset(offset), _recordName(recordName) {}

QVariant RowReader::named(const char* column) const {
    return _row->value(_prefix + QLatin1String(column));
}

// In positional mode the message takes the name from the result itself, so a wrong offset shows up
// as an unexpected column.
void RowReader::nullFor(int index, const char* column) const {
    const QString name = _view ? _view->name(_offset + index) : _prefix + QLatin1String(column);
    throw DbError(QStringLiteral("%1: the column %2 holds NULL but the field may not be empty")
                      .arg(QLatin1String(_recordName), name));
}

// By position, the common kinds are taken straight from the row; any other
// goes through the same conversion as a value read by name.

qint64 RowReader::integer(int index, const char* column) const {
    const auto v = optInteger(index, column);
    // nullFor does not return, so the dereference below has a value.
    if (!v) nullFor(index, column);
    return *v;
}

// With offset 5, index 2 reads result column 7. A real or text value falls to the default branch,
// so 2.0 still reads as 2.
std::optional<qint64> RowReader::optInteger(int index, const char* column) const {
    if (!_view) return toInteger(named(column));
    const int i = _offset + index;
    switch (_view->kind(i)) {
        case RowView::Kind::Null:
            return std::nullopt;
        case RowView::Kind::Integer:
            return _view->integer(i);
        default:
            return toInteger(_view->value(i));
    }
}

double RowReader::real(int index, const char* column) const {
    const auto v = optReal(index, column);
    if (!v) nullFor(index, column);
    return *v;
}

std::optional<double> RowReader::optReal(int index, const char* column) const {
    if (!_view) return toReal(named(column));
    const int i = _offset + index;
    switch (_view->kind(i)) {
        case RowView::Kind::Null:
            return std::nullopt;
        case RowView::Kind::Integer:
            return static_cast<double>(_view->integer(i));
        case RowView::Kind::Real:
            return _view->real(i);
        default:
            return toReal(_view->value(i));
    }
}

QString RowReader::text(int index, const char* column) const {
    const auto v = optText(index, column);
    if (!v) nullFor(index, column);
    return *v;
}

std::optional<QString> RowReader::optText(int index, const char* column) const {
    if (!_view) return toText(named(column));
    const int i = _offset + index;
    switch (_view->kind(i)) {
        case RowView::Kind::Null:
            return std::nullopt;
        case RowView::Kind::Text:
            return _view->text(i);
        default:
            return toText(_view->value(i));
    }
}

TextForm::TextForm(const char* className) : _text(QLatin1String(className) + QLatin1Char('(')) {}

// _first is needed because _text already holds the class name and bracket, so emptiness cannot
// tell the first entry.
void TextForm::entry(const char* field, const QString& shown) {
    if (!_first) _text += QLatin1String(", ");
    _first = false;
    _text += QLatin1String(field) + QLatin1String(": ") + shown;
}

namespace {

QString shown(qint64 v) {
    return QString::number(v);
}
// No ".0" is added here, unlike in JSON: 3.0 shows as 3.
QString shown(double v) {
    return QString::number(v, 'g', 15);
}
QString shown(const QString& v) {
    return v;
}
// The plain overloads must stand above the templates: for qint64 and double, a template finds only
// the functions declared before it.
template <class T>
QString shown(const std::optional<T>& v) {
    return v ? shown(*v) : QStringLiteral("null");
}
// A given NULL shows as Value(null), which keeps it apart from an absent field.
template <class T>
QString shown(const Value<T>& v) {
    return v.isAbsent() ? QStringLiteral("Value.absent()")
                        : QStringLiteral("Value(") + shown(v.optional()) + QLatin1Char(')');
}

QString jsonText(const QString& v) {
    QString out = QStringLiteral("\"");
    for (const QChar c : v) {
        switch (c.unicode()) {
            case '"':
                out += QLatin1String("\\\"");
                break;
            case '\\':
                out += QLatin1String("\\\\");
                break;
            case '\n':
                out += QLatin1String("\\n");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            case '\t':
                out += QLatin1String("\\t");
                break;
            default:
                if (c.unicode() < 0x20)
                    out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                else
                    out += c;
        }
    }
    return out + QLatin1Char('"');
}
QString json(qint64 v) {
    return QString::number(v);
}
QString json(double v) {
    // JSON has no infinity or NaN, so they become null.
    if (!std::isfinite(v)) return QStringLiteral("null");
    return realText(v);
}
QString json(const QString& v) {
    return jsonText(v);
}
template <class T>
QString json(const std::optional<T>& v) {
    return v ? json(*v) : QStringLiteral("null");
}

}  // namespace

TextForm& TextForm::add(const char* f, qint64 v) {
    // entry returns nothing; the comma operator then yields *this, which lets calls be chained.
    return entry(f, shown(v)), *this;
}
TextForm& TextForm::add(const char* f, double v) {
    return entry(f, shown(v)), *this;
}
TextForm& TextForm::add(const char* f, const QString& v) {
    return entry(f, shown(v)), *this;
}
TextForm& TextForm::add(const char* f, const std::optional<qint64>& v) {
    return entry(f, shown(v)), *this;
}
TextForm& TextForm::add(const char* f, const std::optional<double>& v) {
    return entry(f, shown(v)), *this;
}
TextForm& TextForm::add(const char* f, const std::optional<QString>& v) {
    return entry(f, shown(v)), *this;
}
TextForm& TextForm::add(const char* f, const Value<qint64>& v) {
    return entry(f, shown(v)), *this;
}
TextForm& TextForm::add(const char* f, const Value<double>& v) {
    return entry(f, shown(v)), *this;
}
TextForm& TextForm::add(const char* f, const Value<QString>& v) {
    return entry(f, shown(v)), *this;
}
TextForm& TextForm::addSecret(const char* f, const Value<QString>& v) {
    entry(f, v.isAbsent() ? shown(v) : QStringLiteral("***"));
    return *this;
}
TextForm& TextForm::addSecret(const char* f, const QString&) {
    return entry(f, QStringLiteral("***")), *this;
}
TextForm& TextForm::addSecret(const char* f, const std::optional<QString>&) {
    return entry(f, QStringLiteral("***")), *this;
}
QString TextForm::done() const {
    return _text + QLatin1Char(')');
}

// An empty _text means no brace yet: the first entry gives {"id":5 and the next ,"nome":"x". The
// name is quoted and escaped here, but value must already be JSON.
void JsonForm::entry(const char* column, const QString& value) {
    _text += (_text.isEmpty() ? QStringLiteral("{") : QStringLiteral(",")) +
             jsonText(QLatin1String(column)) + QLatin1Char(':') + value;
}
JsonForm& JsonForm::add(const char* c, qint64 v) {
    return entry(c, json(v)), *this;
}
JsonForm& JsonForm::add(const char* c, double v) {
    return entry(c, json(v)), *this;
}
JsonForm& JsonForm::add(const char* c, const QString& v) {
    return entry(c, json(v)), *this;
}
JsonForm& JsonForm::add(const char* c, const std::optional<qint64>& v) {
    return entry(c, json(v)), *this;
}
JsonForm& JsonForm::add(const char* c, const std::optional<double>& v) {
    return entry(c, json(v)), *this;
}
JsonForm& JsonForm::add(const char* c, const std::optional<QString>& v) {
    return entry(c, json(v)), *this;
}
JsonForm& JsonForm::addSecret(const char* c, const QString&) {
    // json puts the stars in quotes, without which the output would not parse.
    return entry(c, json(QStringLiteral("***"))), *this;
}
JsonForm& JsonForm::addSecret(const char* c, const std::optional<QString>&) {
    return entry(c, json(QStringLiteral("***"))), *this;
}
QString JsonForm::done() const {
    return _text.isEmpty() ? QStringLiteral("{}") : _text + QLatin1Char('}');
}

}  // namespace tavolex::records
