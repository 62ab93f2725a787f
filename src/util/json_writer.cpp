/*
 * Writes JSON text by hand and reads JSON back through Qt. JsonObjectWriter grows one body string:
 * each adder calls key for the comma, name and colon, then appends its value, and toString adds
 * the braces. In the other direction documentoJson parses bytes and testoJson turns one value into
 * text.
 */
#include "util/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>

namespace tavolex {

namespace {

void appendUnicodeEscape(QString& out, char16_t unit) {
    static const char hex[] = "0123456789abcdef";
    out += QLatin1String("\\u");
    for (int shift = 12; shift >= 0; shift -= 4) out += QLatin1Char(hex[(unit >> shift) & 0xF]);
}

// The two-character escape JSON has for a character, or none.
const char* shortEscape(char16_t u) {
    switch (u) {
        case u'"':
            return "\\\"";
        case u'\\':
            return "\\\\";
        case u'\b':
            return "\\b";
        case u'\f':
            return "\\f";
        case u'\n':
            return "\\n";
        case u'\r':
            return "\\r";
        case u'\t':
            return "\\t";
        default:
            return nullptr;
    }
}

}  // namespace

QString jsonString(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (const char* escape = shortEscape(u)) {
            out += QLatin1String(escape);
            continue;
        }
        if (u < 0x20) {
            appendUnicodeEscape(out, u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < n &&
                   QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += text.at(i);
            // Steps over the low half as well; left for the next round, it would be escaped as a
            // lone surrogate.
            out += text.at(++i);
        } else if (QChar::isSurrogate(u)) {
            appendUnicodeEscape(out, u);
        } else {
            out += QChar(u);
        }
    }
    out += QLatin1Char('"');
    return out;
}

// An empty body marks the first member, which takes no comma. Every adder must append exactly one
// value after this call.
void JsonObjectWriter::key(const QString& key) {
    if (!_body.isEmpty()) _body += QLatin1Char(',');
    _body += jsonString(key);
    _body += QLatin1Char(':');
}

JsonObjectWriter& JsonObjectWriter::text(const QString& k, const std::optional<QString>& value) {
    key(k);
    _body += value ? jsonString(*value) : QStringLiteral("null");
    return *this;
}

JsonObjectWriter& JsonObjectWriter::integer(const QString& k, std::optional<qint64> value) {
    key(k);
    _body += value ? QString::number(*value) : QStringLiteral("null");
    return *this;
}

JsonObjectWriter& JsonObjectWriter::boolean(const QString& k, bool value) {
    key(k);
    _body += value ? QStringLiteral("true") : QStringLiteral("false");
    return *this;
}

JsonObjectWriter& JsonObjectWriter::null(const QString& k) {
    key(k);
    _body += QStringLiteral("null");
    return *this;
}

// The text goes in unchecked and unescaped, so it must be one complete JSON value.
JsonObjectWriter& JsonObjectWriter::raw(const QString& k, const QString& json) {
    key(k);
    _body += json;
    return *this;
}

// The body stays as it is, so members can still be added afterwards. With none the result is {}.
QString JsonObjectWriter::toString() const {
    return QLatin1Char('{') + _body + QLatin1Char('}');
}

QString testoJson(const QJsonValue& valore, const QString& seNullo) {
    switch (valore.type()) {
        case QJsonValue::String:
            return valore.toString();
        case QJsonValue::Bool:
            return valore.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double: {
            const double d = valore.toDouble();
            // toInteger gives 0 for a number that is not whole, so 1.5 fails the comparison and is
            // written with up to 17 significant digits, enough to read back the same double. 3.0
            // passes and gives "3".
            const qint64 intero = valore.toInteger();
            return static_cast<double>(intero) == d ? QString::number(intero)
                                                    : QString::number(d, 'g', 17);
        }
        case QJsonValue::Array:
            return QString::fromUtf8(
                QJsonDocument(valore.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(
                QJsonDocument(valore.toObject()).toJson(QJsonDocument::Compact));
        default:
            return seNullo;
    }
}

std::optional<QJsonDocument> documentoJson(const QByteArray& utf8) {
    // Stateless makes a sequence cut off at the end an error instead of holding it back for more
    // input.
    QStringDecoder decodifica(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result becomes a QString, so hasError has to be asked after
    // this line.
    const QString testo = decodifica.decode(utf8);
    if (decodifica.hasError()) return std::nullopt;
    QJsonParseError errore{};
    QJsonDocument doc = QJsonDocument::fromJson(testo.toUtf8(), &errore);
    if (errore.error != QJsonParseError::NoError) return std::nullopt;
    return doc;
}

}  // namespace tavolex
