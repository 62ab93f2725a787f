/*
 * Checks the writing of JSON text by hand-written expectations and by reading it back with Qt's
 * own parser, and then the reading of JSON bodies. jsonString is tested alone first, since the
 * object writer's texts and keys need the same escapes. The exact comparisons fix order and
 * spacing, which a parser would not notice; the read-back shows that the result is valid JSON with
 * the same values.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

#include "util/json_writer.h"

namespace tavolex {
namespace {

TEST(JsonString, EscapesExactlyWhatJsonRequires) {
    const struct {
        QString input;
        const char* expected;  // UTF-8
    } cases[] = {
        {QString(), R"("")"},
        {"Trattoria", R"("Trattoria")"},
        {R"(Bar "Da Gino")", R"("Bar \"Da Gino\"")"},
        {R"(C:\conti\2025)", R"("C:\\conti\\2025")"},
        {"a/b", R"("a/b")"},
        {"riga1\nriga2\r\tfine", R"("riga1\nriga2\r\tfine")"},
        {QStringLiteral("\b\f"), R"("\b\f")"},
        {QString(QChar(0x00)) + QChar(0x01) + QChar(0x1F), R"("\u0000\u0001\u001f")"},
        {QString(QChar(0x7F)), "\"\x7F\""},
        {QString::fromUtf8("Caffè Città Ω €"), "\"Caffè Città Ω €\""},
        {QString::fromUtf8("vino 🍷"), "\"vino 🍷\""},
        {QString(QChar(0x2028)), "\"\u2028\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jsonString(c.input).toUtf8(), QByteArray(c.expected)) << c.expected;
    }
}

TEST(JsonString, ReadsBackUnchangedForEveryCharacterClass) {
    QString every;
    // Appended one character at a time so that U+0000 is part of the text; a reader or writer that
    // stops at a zero would return it shortened.
    for (char16_t u = 0; u < 0x80; ++u) every += QChar(u);
    every += QString::fromUtf8("àèéìòù ÀÉ ß ñ € 日本 🍷");
    const QString json = JsonObjectWriter().text("t", every).toString();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(doc.object().value("t").toString(), every);
}

TEST(JsonString, LoneSurrogateStaysValidUtf8) {
    const QString lone = QStringLiteral("a") + QChar(char16_t(0xD83C)) + QStringLiteral("b");
    const QString json = jsonString(lone);
    EXPECT_EQ(json, QStringLiteral(R"("a\ud83cb")"));
    EXPECT_EQ(QString::fromUtf8(json.toUtf8()), json);
}

TEST(JsonObjectWriter, KeepsInsertionOrderWithoutBlanks) {
    EXPECT_EQ(JsonObjectWriter().toString(), "{}");
    // The key "zeta" comes before "alfa" to show that keys are not sorted, as QJsonObject would
    // do. An absent value is written as null and its key is kept. What is given to raw goes in
    // without quotes or escapes, so it must be JSON already.
    const QString json = JsonObjectWriter()
                             .text("zeta", QStringLiteral("z"))
                             .text("alfa", std::nullopt)
                             .integer("numero", -42)
                             .integer("vuoto", std::nullopt)
                             .boolean("si", true)
                             .boolean("no", false)
                             .null("niente")
                             .raw("annidato", JsonObjectWriter().integer("b", 1).toString())
                             .text("chiave \"strana\"", QStringLiteral("x"))
                             .toString();
    EXPECT_EQ(json, R"({"zeta":"z","alfa":null,"numero":-42,"vuoto":null,"si":true,"no":false,)"
                    R"("niente":null,"annidato":{"b":1},"chiave \"strana\"":"x"})");
    const QJsonObject back = QJsonDocument::fromJson(json.toUtf8()).object();
    EXPECT_EQ(back.value("zeta").toString(), "z");
    EXPECT_TRUE(back.value("alfa").isNull());
    EXPECT_EQ(back.value("numero").toInteger(), -42);
    EXPECT_EQ(back.value("annidato").toObject().value("b").toInt(), 1);
    EXPECT_EQ(back.value("chiave \"strana\"").toString(), "x");
}

// 0xC3 opens a two-byte sequence, and 0x28 cannot continue it. Such a body must be refused as a
// whole, not read with a replacement character in the name.
TEST(DocumentoJson, ReadsOnlyValidUtf8Json) {
    const struct {
        QByteArray corpo;
        bool letto;
    } cases[] = {
        {R"({"nome":"Caffè"})", true},
        {"[1,2]", true},
        // A broken sequence inside a string, and one outside any string.
        {"{\"nome\":\"CAFF\xc3\x28\"}", false},
        {"{\"nome\":\"x\"}\xff", false},
        {"", false},
        {"{\"nome\":", false},
    };
    for (const auto& c : cases) {
        // Shown in hex because some of the bodies are not valid UTF-8 and would garble the
        // message.
        EXPECT_EQ(documentoJson(c.corpo).has_value(), c.letto) << c.corpo.toHex().constData();
    }
    EXPECT_EQ(documentoJson(R"({"nome":"Caffè"})")->object().value("nome").toString(),
              QString::fromUtf8("Caffè"));
}

}  // namespace
}  // namespace tavolex
