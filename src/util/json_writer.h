#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace tavolex {

// A JSON string literal: quotes, backslashes and control characters escaped
// (\b \f \n \r \t, else \u00xx), every other character kept as it is, so
// non-ASCII text stays readable UTF-8. A lone surrogate is written as \uxxxx
// so the text stays valid UTF-8.
QString jsonString(const QString& text);

// A compact JSON object whose members keep the order in which they are added
// (QJsonObject sorts its keys). No blanks anywhere; keys are not checked for
// duplicates.
//
//   JsonObjectWriter()
//       .text("nome", riga.nome)     // std::optional: empty gives null
//       .integer("totale", 4650)
//       .toString();                 // {"nome":"…","totale":4650}
class JsonObjectWriter {
public:
    JsonObjectWriter& text(const QString& key, const std::optional<QString>& value);
    JsonObjectWriter& integer(const QString& key, std::optional<qint64> value);
    JsonObjectWriter& boolean(const QString& key, bool value);
    JsonObjectWriter& null(const QString& key);
    // A value that is already JSON text (a nested object or array), taken as it is.
    JsonObjectWriter& raw(const QString& key, const QString& json);

    QString toString() const;

private:
    void key(const QString& key);

    QString _body;
};

// A JSON value read back as text: strings as they are, numbers in their
// shortest exact form, arrays and objects as compact JSON, null (and an
// absent value) as `seNullo`.
QString testoJson(const QJsonValue& valore, const QString& seNullo = {});

// The JSON document of a reply body or a stored text; none when the bytes are
// not valid UTF-8 throughout or not JSON.
std::optional<QJsonDocument> documentoJson(const QByteArray& utf8);

}  // namespace tavolex
