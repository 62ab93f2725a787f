#include <gtest/gtest.h>

#include <QString>

#include "ui/palette_zelto.h"

using tavolex::ui::hslDa;
using tavolex::ui::PaletteZelto;
using tavolex::ui::rgbDa;

namespace {

std::string hex(QRgb c) {
    return QStringLiteral("%1").arg(c, 8, 16, QLatin1Char('0')).toUpper().toStdString();
}

void confronta(const PaletteZelto& atteso, const PaletteZelto& ottenuto, const char* caso) {
    const std::pair<const char*, QRgb PaletteZelto::*> campi[] = {
        {"petrolio", &PaletteZelto::petrolio},
        {"notte", &PaletteZelto::notte},
        {"grigioMenu", &PaletteZelto::grigioMenu},
        {"petrolioVelo", &PaletteZelto::petrolioVelo},
        {"fondo", &PaletteZelto::fondo},
        {"fondoScuro", &PaletteZelto::fondoScuro},
        {"linea", &PaletteZelto::linea}};
    for (const auto& [nome, campo] : campi) {
        EXPECT_EQ(hex(ottenuto.*campo), hex(atteso.*campo)) << caso << " " << nome;
    }
}

}  // namespace

// Expected colours worked out apart from this code (the standard library HLS
// conversions, channels rounded half up, the same contrast loop).
TEST(PaletteDaColore, DerivesTheSevenColoursFromOne) {
    struct Caso {
        const char* nome;
        QRgb ingresso;
        PaletteZelto attesa;
    };
    const Caso casi[] = {
        // Mid-dark teal, the fallback colour: the accent darkens 7 steps.
        {"saturated teal",
         0xFF2A9D8F,
         {0xFF228175, 0xFF11453F, 0xFFCBEBE7, 0xFFF2FCFB, 0xFFF2FAF9, 0xFFEAF6F4, 0xFFD6EBE9}},
        // Dark navy: already readable, the accent is the input itself.
        {"dark",
         0xFF0B1D3A,
         {0xFF0B1D3A, 0xFF112545, 0xFFCBD8EB, 0xFFF2F6FC, 0xFFF2F5FA, 0xFFEAEEF6, 0xFFD6DEEB}},
        // Light khaki: lightness capped at 0.52, then 23 steps down.
        {"light",
         0xFFF0E68C,
         {0xFF837711, 0xFF454011, 0xFFEBE8CB, 0xFFFCFBF2, 0xFFFAF9F2, 0xFFF6F5EA, 0xFFEBE9D6}},
        // Grey: grey tints, but the very light tint keeps saturation 0.1.
        {"grey",
         0xFF808080,
         {0xFF767676, 0xFF2B2B2B, 0xFFDBDBDB, 0xFFF8F7F7, 0xFFF6F6F6, 0xFFF0F0F0, 0xFFE0E0E0}},
        {"pure red",
         0xFFFF0000,
         {0xFFEB0000, 0xFF451111, 0xFFEBCBCB, 0xFFFCF2F2, 0xFFFAF2F2, 0xFFF6EAEA, 0xFFEBD6D6}},
        // Yellow reads badly on white: the longest walk down (26 steps).
        {"pure yellow",
         0xFFFFFF00,
         {0xFF7A7A00, 0xFF454511, 0xFFEBEBCB, 0xFFFCFCF2, 0xFFFAFAF2, 0xFFF6F6EA, 0xFFEBEBD6}},
        // Lightness 0.069, below the loop's floor: kept as it is.
        {"near black",
         0xFF14110F,
         {0xFF14110F, 0xFF332A24, 0xFFE0DAD7, 0xFFF9F7F5, 0xFFF7F6F5, 0xFFF1EFEE, 0xFFE3E0DD}},
        // Saturation 0.07 and 0.056: raised to the floor of 0.08.
        {"almost white",
         0xFFF2F2F0,
         {0xFF767665, 0xFF303027, 0xFFDEDED9, 0xFFF9F9F6, 0xFFF7F7F5, 0xFFF1F1EF, 0xFFE2E2DF}},
        {"blue grey",
         0xFF7A8088,
         {0xFF6D7580, 0xFF272B30, 0xFFD9DBDE, 0xFFF6F7F9, 0xFFF5F6F7, 0xFFEFF0F1, 0xFFDFE0E2}},
        // The loop's last step: lightness 0.4765 gives 4.496:1 (one step
        // short of 4.5), 0.4665 gives 4.638:1 and stops.
        {"one step",
         0xFFD4451F,
         {0xFFD0441E, 0xFF451C11, 0xFFEBD2CB, 0xFFFCF4F2, 0xFFFAF4F2, 0xFFF6ECEA, 0xFFEBDAD6}},
        {"spring green",
         0xFF00FF7F,
         {0xFF008542, 0xFF11452B, 0xFFCBEBDB, 0xFFF2FCF7, 0xFFF2FAF6, 0xFFEAF6F0, 0xFFD6EBE0}},
    };
    for (const Caso& c : casi) confronta(c.attesa, PaletteZelto::daColore(c.ingresso), c.nome);
}

TEST(PaletteDaColore, IgnoresTheInputAlpha) {
    EXPECT_EQ(PaletteZelto::daColore(0x402A9D8F), PaletteZelto::daColore(0xFF2A9D8F));
}

TEST(Hsl, StandardConversionsRoundHalfUp) {
    struct Caso {
        QRgb rgb;
        double h, s, l;
    };
    const Caso casi[] = {
        {0xFF000000, 0, 0, 0},
        {0xFFFFFFFF, 0, 0, 1},
        {0xFFFF0000, 0, 1, 0.5},
        {0xFF00FF00, 120, 1, 0.5},
        {0xFF0000FF, 240, 1, 0.5},
        {0xFFFF00FF, 300, 1, 0.5},
        {0xFF21498F, 218.1818, 0.625, 0.345098},
    };
    for (const Caso& c : casi) {
        const auto hsl = hslDa(c.rgb);
        EXPECT_NEAR(hsl.h, c.h, 1e-4) << hex(c.rgb);
        EXPECT_NEAR(hsl.s, c.s, 1e-4) << hex(c.rgb);
        EXPECT_NEAR(hsl.l, c.l, 1e-4) << hex(c.rgb);
    }
    // 0.5 × 255 = 127.5 rounds up to 128, where a truncation or a round to
    // even gives 127 and 128 apart.
    EXPECT_EQ(hex(rgbDa({0, 0, 0.5})), hex(0xFF808080));
    EXPECT_EQ(hex(rgbDa({0, 1, 0.25})), hex(0xFF800000));
    // Every 8-bit grey and a spread of colours come back unchanged.
    for (int v = 0; v < 256; ++v) EXPECT_EQ(rgbDa(hslDa(qRgb(v, v, v))), qRgb(v, v, v)) << v;
    for (QRgb c : {0xFF21498Fu, 0xFFD4451Fu, 0xFF2A9D8Fu, 0xFF0B1D3Au, 0xFFF0E68Cu, 0xFF123456u}) {
        EXPECT_EQ(hex(rgbDa(hslDa(c))), hex(c));
    }
}
