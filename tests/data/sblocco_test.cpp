#include "data/sblocco.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "support/scripted_random.h"

namespace tavolex {
namespace {

// A test key and prefix of the configured shapes (48 hex characters, 18
// characters). The replies below were worked out apart from this code.
const ChiaveSblocco kProva{"0123456789abcdef0123456789abcdef0123456789abcdef",
                           "TEST:PROVA-CODICE."};

TEST(Sblocco, RepliesFollowTheKeyedDigest) {
    const struct {
        const char* richiesta;
        const char* risposta;
    } casi[] = {
        // The digest's first byte is 0xc7: its top bit must be dropped
        // (with it: "049854"); the key read as 24 decoded bytes would give
        // "723589", a truncation at the offset of the last nibble "919028".
        {"123456", "566206"},
        {"000000", "193876"},
        {"999999", "701291"},
        // Replies below 100,000 keep their leading zeros.
        {"000034", "008782"},
        {"000036", "092502"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(Sblocco::codice(QString::fromLatin1(c.richiesta), kProva),
                  QString::fromLatin1(c.risposta))
            << c.richiesta;
}

TEST(Sblocco, RequestSeparatorsDoNotChangeTheReply) {
    for (const char* richiesta : {"123 456", "123-456", " 12.34.56 "})
        EXPECT_EQ(Sblocco::codice(QString::fromLatin1(richiesta), kProva), "566206") << richiesta;
}

TEST(Sblocco, TypedReplyKeepsOnlyAsciiDigits) {
    const struct {
        QString risposta;
        bool giusta;
    } casi[] = {
        {"566206", true},
        {"566 206", true},
        {"566-206", true},
        {" 566 - 206\n", true},
        {"566207", false},
        {"56620", false},
        {"5662060", false},
        {"", false},
        {"abc def", false},
        // Digits of other scripts are not the reply's digits.
        {QStringLiteral("５６６２０６"), false},
        {QStringLiteral("٥٦٦٢٠٦"), false},
        {QStringLiteral("566٢٠٦"), false},
    };
    for (const auto& c : casi)
        EXPECT_EQ(Sblocco::verifica("123 456", c.risposta, kProva), c.giusta)
            << c.risposta.toStdString();
}

TEST(Sblocco, ReadableFormSplitsOnlySixCharacters) {
    EXPECT_EQ(Sblocco::leggibile("012345"), "012 345");
    EXPECT_EQ(Sblocco::leggibile("abcdef"), "abc def");
    for (const char* altro : {"", "12345", "1234567", "123 456"})
        EXPECT_EQ(Sblocco::leggibile(QString::fromLatin1(altro)), QString::fromLatin1(altro));
}

TEST(Sblocco, RequestIsSixDigitsOfAUniformDraw) {
    test::ScriptedRandom random;
    random.script({42, 999999, 0});
    EXPECT_EQ(Sblocco::nuovaRichiesta(random), "000042");
    EXPECT_EQ(random.lastBound(), 1000000u);
    EXPECT_EQ(Sblocco::nuovaRichiesta(random), "999999");
    EXPECT_EQ(Sblocco::nuovaRichiesta(random), "000000");
}

TEST(Sblocco, BuildKeyHasTheConfiguredShape) {
    const ChiaveSblocco chiave = ChiaveSblocco::diCostruzione();
    EXPECT_TRUE(
        QRegularExpression("^[0-9a-f]{48}$").match(QString::fromLatin1(chiave.chiave)).hasMatch());
    EXPECT_EQ(chiave.prefisso.size(), 18);
    EXPECT_TRUE(QRegularExpression("^\\d{6}$").match(Sblocco::codice("123456")).hasMatch());
}

}  // namespace
}  // namespace tavolex
