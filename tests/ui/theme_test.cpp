/*
 * Checks how the application gets its look, from a colour typed as text to the pixels on screen. A
 * key and an optional colour select a palette, which becomes the global C; the theme's style sheet
 * and Qt palette are built from C, and custom widgets read it when they paint. Since C is shared
 * by the whole process, tests that apply or assign a palette run in a fixture that puts it back.
 * Tests about fonts, icons and painted windows register the bundled resources first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "harness/schermo.h"
#include "percorsi_prova.h"
#include "ui/icone.h"
#include "ui/risorse.h"
#include "ui/theme.h"

using namespace tavolex::ui;

namespace {

std::string hex(QRgb c) {
    // Padded to eight digits so that the alpha and leading zeros show: 0xFF00FF7F prints as
    // "FF00FF7F".
    return QStringLiteral("%1").arg(c, 8, 16, QLatin1Char('0')).toUpper().toStdString();
}

// Every test leaves the process palette as it found it.
class ConPalette : public ::testing::Test {
protected:
    void TearDown() override { C = _prima; }

private:
    // Copied when the fixture is built, before the test body runs; googletest builds a fresh
    // fixture for each test.
    PaletteZelto _prima = C;
};

}  // namespace

TEST(ColoreDaHex, AcceptsOnlyHashAndSixHexDigits) {
    struct Caso {
        std::optional<QString> testo;
        std::optional<QRgb> colore;
    };
    // White space around the text is trimmed, but inside it is refused, and so is a second line
    // after a good first one. The result is fully opaque: "#2a9d8f" gives 0xFF2A9D8F. Eight digits
    // are not read as alpha plus colour.
    const Caso casi[] = {
        {QStringLiteral("#2a9d8f"), 0xFF2A9D8F},
        {QStringLiteral("#2A9D8F"), 0xFF2A9D8F},
        {QStringLiteral("  #00ff7F\t\n"), 0xFF00FF7F},
        {QStringLiteral("#000000"), 0xFF000000},
        {QStringLiteral("#FFFFFF"), 0xFFFFFFFF},
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("2a9d8f"), std::nullopt},
        {QStringLiteral("#2a9d8"), std::nullopt},
        {QStringLiteral("#2a9d8f0"), std::nullopt},
        {QStringLiteral("#2a9d8g"), std::nullopt},
        {QStringLiteral("#ff2a9d8f"), std::nullopt},
        {QStringLiteral("# 2a9d8f"), std::nullopt},
        {QStringLiteral("#2a9d8f\n#000000"), std::nullopt},
        {QStringLiteral("0x2a9d8f"), std::nullopt},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(Aspetto::coloreDaHex(c.testo), c.colore)
            << c.testo.value_or("<none>").toStdString();
    }
}

TEST(PaletteDa, ChoosesByKey) {
    struct Caso {
        QString chiave;
        std::optional<QString> colore;
        PaletteZelto attesa;
    };
    // Keys match by exact case, so "BLU" and "Radoruderu" are unknown and end on blu, the
    // fallback. The colour counts only for "personalizzato": "verde" with "#123456" is still blu.
    // A custom key with a bad or absent colour derives its palette from 0xFF2A9D8F.
    const Caso casi[] = {
        {"radoruderu", std::nullopt, paletteRadoruderu},
        {"radoruderu", QStringLiteral("#123456"), paletteRadoruderu},
        {"blu", std::nullopt, paletteBlu},
        {"verde", QStringLiteral("#123456"), paletteBlu},
        {"", std::nullopt, paletteBlu},
        {"BLU", std::nullopt, paletteBlu},
        {"Radoruderu", std::nullopt, paletteBlu},
        {"personalizzato", QStringLiteral("#D4451F"), PaletteZelto::daColore(0xFFD4451F)},
        {"personalizzato", QStringLiteral(" #123456 "), PaletteZelto::daColore(0xFF123456)},
        {"personalizzato", QStringLiteral("rosso"), PaletteZelto::daColore(0xFF2A9D8F)},
        {"personalizzato", std::nullopt, PaletteZelto::daColore(0xFF2A9D8F)},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(Aspetto::paletteDa(c.chiave, c.colore), c.attesa)
            << c.chiave.toStdString() << " " << c.colore.value_or("<none>").toStdString();
    }
}

TEST_F(ConPalette, StartsWithBlu) {
    // A local object and not Aspetto::istanza(), so changes made by other tests cannot show in its
    // version or key.
    Aspetto aspetto;
    EXPECT_EQ(aspetto.versione(), 0);
    EXPECT_EQ(aspetto.chiave(), "blu");
    EXPECT_EQ(aspetto.colorePersonalizzato(), std::nullopt);
    EXPECT_EQ(C, paletteBlu);
}

TEST_F(ConPalette, ApplicaCountsOnlyRealChanges) {
    struct Passo {
        std::optional<QString> chiave;
        std::optional<QString> colore;
        int versione;  // after the step
        QString chiaveCorrente;
        std::optional<QString> coloreCorrente;
        PaletteZelto palette;
    };
    const auto teal = PaletteZelto::daColore(0xFF2A9D8F);
    const auto rosso = PaletteZelto::daColore(0xFFD4451F);
    const auto navy = PaletteZelto::daColore(0xFF0B1D3A);
    // The rows are one sequence applied to one object, and each expects the state left by the rows
    // before it. They cannot be reordered, and a row added in the middle may shift the versions
    // after it. The last row ends at version 6, after six real changes.
    const Passo passi[] = {
        // An unknown key, or none, while on "blu": nothing.
        {QStringLiteral("verde"), std::nullopt, 0, "blu", std::nullopt, paletteBlu},
        {std::nullopt, std::nullopt, 0, "blu", std::nullopt, paletteBlu},
        // Same key, not custom: nothing, and the colour text is not taken.
        {QStringLiteral("blu"), QStringLiteral("#d4451f"), 0, "blu", std::nullopt, paletteBlu},
        {QStringLiteral("radoruderu"), std::nullopt, 1, "radoruderu", std::nullopt,
         paletteRadoruderu},
        {QStringLiteral("radoruderu"), std::nullopt, 1, "radoruderu", std::nullopt,
         paletteRadoruderu},
        // Custom with no valid colour ever given: derived from the fallback.
        {QStringLiteral("personalizzato"), QStringLiteral("rosso"), 2, "personalizzato",
         std::nullopt, teal},
        // Stored trimmed and in lower case.
        {QStringLiteral("personalizzato"), QStringLiteral(" #D4451F "), 3, "personalizzato",
         QStringLiteral("#d4451f"), rosso},
        // The same colour, in other letters, again: nothing.
        {QStringLiteral("personalizzato"), QStringLiteral("#d4451f"), 3, "personalizzato",
         QStringLiteral("#d4451f"), rosso},
        {QStringLiteral("personalizzato"), QStringLiteral("#D4451f"), 3, "personalizzato",
         QStringLiteral("#d4451f"), rosso},
        // Not a colour: the previous custom colour stays, so nothing changes.
        {QStringLiteral("personalizzato"), QStringLiteral("#d4451"), 3, "personalizzato",
         QStringLiteral("#d4451f"), rosso},
        {QStringLiteral("personalizzato"), QStringLiteral("#0B1D3A"), 4, "personalizzato",
         QStringLiteral("#0b1d3a"), navy},
        // An unknown key leaves custom for blu, keeping the custom colour.
        {QStringLiteral("PERSONALIZZATO"), std::nullopt, 5, "blu", QStringLiteral("#0b1d3a"),
         paletteBlu},
        // Back to custom with no colour: the kept one is used again.
        {QStringLiteral("personalizzato"), std::nullopt, 6, "personalizzato",
         QStringLiteral("#0b1d3a"), navy},
    };
    Aspetto aspetto;
    QSignalSpy avvisi(&aspetto, &Aspetto::versioneChanged);
    int passo = 0;
    for (const Passo& p : passi) {
        aspetto.applica(p.chiave, p.colore);
        SCOPED_TRACE(testing::Message() << "step " << passo++);
        EXPECT_EQ(aspetto.versione(), p.versione);
        EXPECT_EQ(aspetto.chiave(), p.chiaveCorrente);
        EXPECT_EQ(aspetto.colorePersonalizzato(), p.coloreCorrente);
        EXPECT_EQ(C, p.palette);
        // One signal for each new version and none for a step without effect, so the two counts
        // stay equal. This is fatal because a wrong count would repeat in the later steps.
        ASSERT_EQ(avvisi.count(), p.versione);
        // Before the first real change the spy is empty, and last() on an empty list is not
        // allowed.
        if (!avvisi.isEmpty()) {
            EXPECT_EQ(avvisi.last().value(0).toInt(), p.versione);
        }
    }
}

TEST_F(ConPalette, ThemeIsBuiltFromTheCurrentPalette) {
    for (const PaletteZelto& palette :
         {paletteBlu, paletteRadoruderu, PaletteZelto::daColore(0xFF00FF7F)}) {
        // temaTavolex takes no argument and reads C, so the palette must be in place before the
        // call.
        C = palette;
        const Tema tema = temaTavolex();
        for (QRgb colore :
             {C.petrolio, C.notte, C.grigioMenu, C.petrolioVelo, C.fondo, C.fondoScuro, C.linea}) {
            // name() writes "#rrggbb" without the alpha, the form looked for in the sheet; the
            // letters may be in either case.
            EXPECT_TRUE(tema.foglioStile.contains(QColor(colore).name(), Qt::CaseInsensitive))
                << hex(colore);
        }
        // No placeholder left over, and no font in the sheet to override headings.
        EXPECT_FALSE(tema.foglioStile.contains('%'));
        EXPECT_FALSE(tema.foglioStile.contains("font"));
        EXPECT_EQ(tema.palette.color(QPalette::Window).rgba(), C.fondo);
        EXPECT_EQ(tema.palette.color(QPalette::Highlight).rgba(), C.petrolio);
        // Fields and buttons stay white and text keeps coloreTesto under all three palettes; of
        // the roles checked here, only Window and Highlight follow C.
        EXPECT_EQ(tema.palette.color(QPalette::Base).rgba(), 0xFFFFFFFFu);
        EXPECT_EQ(tema.palette.color(QPalette::Button).rgba(), 0xFFFFFFFFu);
        for (auto ruolo : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
            EXPECT_EQ(tema.palette.color(QPalette::Active, ruolo).rgba(), coloreTesto);
        }
    }
}

TEST(Titolo, BricolageBoldAtPixelSize) {
    ASSERT_TRUE(registraRisorse());
    const StileTitolo t = titolo(22);
    EXPECT_EQ(t.font.family(), "Bricolage Grotesque");
    EXPECT_EQ(t.font.pixelSize(), 22);
    EXPECT_EQ(t.colore.rgba(), coloreTesto);
    // The line height is 1.1 times the pixel size: 22 gives 24.2.
    EXPECT_DOUBLE_EQ(t.altezzaRiga, 24.2);
    // QFont only repeats the family it was asked for. QFontInfo tells which font was really
    // matched, so it would reveal a substitute used in place of a missing file.
    EXPECT_EQ(QFontInfo(t.font).family(), "Bricolage Grotesque");
    EXPECT_EQ(QFontInfo(t.font).weight(), QFont::Bold);
    // The second argument replaces the default text colour.
    EXPECT_EQ(titolo(30, 0xFFFFFFFF).colore.rgba(), 0xFFFFFFFFu);
}

TEST(Font, BundledFamiliesAndWeightsAreRegistered) {
    ASSERT_TRUE(registraRisorse());
    ASSERT_TRUE(registraRisorse());  // a second call is harmless
    struct Caso {
        QString famiglia;
        QFont::Weight peso;
    };
    for (const Caso& c : {Caso{"Figtree", QFont::Normal}, Caso{"Figtree", QFont::DemiBold},
                          Caso{"Figtree", QFont::Bold}, Caso{"Bricolage Grotesque", QFont::Bold}}) {
        QFont font(c.famiglia);
        font.setWeight(c.peso);
        font.setPixelSize(14);
        // Qt picks the closest match without complaint when a weight is missing, so family and
        // weight are read from the matched font and not from the request.
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), c.famiglia);
        EXPECT_EQ(info.weight(), c.peso) << c.famiglia.toStdString();
        EXPECT_EQ(info.pixelSize(), 14);
    }
    // The licences travel with the fonts.
    for (const char* licenza :
         {"assets/fonts/OFL-Figtree.txt", "assets/fonts/OFL-BricolageGrotesque.txt",
          "assets/icons/LICENSE-Apache-2.0.txt"}) {
        // Looked up in the source tree, not among the compiled resources.
        EXPECT_TRUE(QFile::exists(QStringLiteral(TAVOLEX_SOURCE_DIR "/") + licenza)) << licenza;
    }
}

TEST(Icone, EveryGlyphIsInTheBundledFont) {
    ASSERT_TRUE(registraRisorse());
    QFile file(QStringLiteral(":/icons/MaterialIcons-Regular.ttf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A raw font built from the file's bytes has no fallback, so a glyph that some other installed
    // font could supply does not count as present.
    const QRawFont font(file.readAll(), 24);
    ASSERT_TRUE(font.isValid());
    EXPECT_EQ(font.familyName(), "Material Icons");

    QSet<QString> nomi;
    QSet<char32_t> codici;
    for (const VoceIcona& voce : vociIcone()) {
        EXPECT_TRUE(font.supportsCharacter(voce.codice)) << voce.nome;
        // The glyph has ink: a missing one would draw as an empty box or nothing.
        const auto glifi = font.glyphIndexesForString(testoIcona(voce.icona));
        // One glyph for each icon text, and fatal because glifi[0] is read next. Index 0 is the
        // font's own "missing glyph", which is why it is refused below.
        ASSERT_EQ(glifi.size(), 1) << voce.nome;
        EXPECT_NE(glifi[0], 0u) << voce.nome;
        EXPECT_FALSE(font.pathForGlyph(glifi[0]).isEmpty()) << voce.nome;
        // A repeated name or code point would point to a row copied and not changed; the sets hold
        // what the earlier rows used.
        EXPECT_FALSE(nomi.contains(voce.nome)) << voce.nome;
        EXPECT_FALSE(codici.contains(voce.codice)) << voce.nome;
        nomi.insert(voce.nome);
        codici.insert(voce.codice);
    }
    // Every icon of the enum is in the table.
    EXPECT_EQ(nomi.size(), static_cast<int>(Icona::expandMore) + 1);
    EXPECT_EQ(QFontInfo(fontIcone(24)).family(), "Material Icons");
}

TEST(Italiano, LocaleAndStandardTexts) {
    installaItaliano();
    // QLocale() returns the default locale of the process, so this shows that the call changed it
    // for code that names no locale.
    EXPECT_EQ(QLocale().name(), "it_IT");
    // Italian separators: a point for thousands and a comma for decimals.
    EXPECT_EQ(QLocale().toString(1234.5, 'f', 2), "1.234,50");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annulla");
}

namespace {

// Paints its fill from C at every paint, as every custom widget must.
class Tessera : public QWidget {
public:
    using QWidget::QWidget;
    // Raised at each paint, including those caused by grab(), so a test can tell that a repaint
    // took place.
    int disegni = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++disegni;
        QPainter p(this);
        p.fillRect(rect(), QColor(C.petrolio));
        disegnaIcona(p, QRectF(0, 0, 24, 24), Icona::lock, QColor(C.grigioMenu));
    }
};

QRgb pixel(QWidget& w, QPoint punto) {
    // grab() renders the widget anew, so this shows the current colours even if the window on
    // screen has not been repainted.
    return w.grab().toImage().pixel(punto);
}

}  // namespace

TEST_F(ConPalette, PaletteChangeRepaintsEveryWindow) {
    ASSERT_TRUE(registraRisorse());
    installaTema();
    auto& aspetto = Aspetto::istanza();
    // The shared instance may hold another palette from an earlier test in the process, so the
    // starting point is set explicitly.
    aspetto.applica(QStringLiteral("blu"), std::nullopt);

    QMainWindow pagina;
    auto* centro = new QWidget;
    auto* colonna = new QVBoxLayout(centro);
    auto* tessera = new Tessera;
    tessera->setFixedSize(120, 80);
    colonna->addWidget(tessera);
    colonna->addWidget(new QLineEdit);
    colonna->addStretch();
    pagina.setCentralWidget(centro);
    pagina.resize(400, 300);
    pagina.show();
    // A second top-level window stands for an open dialog or the lock layer.
    QMainWindow sopra;
    sopra.resize(200, 100);
    sopra.show();

    // In the 120x80 tile, (100, 60) is plain fill, well away from the 24x24 icon in the corner. In
    // the 400x300 window, (390, 290) is bare background near the bottom right corner.
    const QPoint inTessera = tessera->mapTo(&pagina, QPoint(100, 60));
    const QPoint fondoPagina(390, 290);
    EXPECT_EQ(hex(pixel(pagina, inTessera)), hex(paletteBlu.petrolio));
    EXPECT_EQ(hex(pixel(pagina, fondoPagina)), hex(paletteBlu.fondo));
    EXPECT_EQ(hex(pixel(sopra, {100, 50})), hex(paletteBlu.fondo));

    // The window on screen repaints by itself, without anyone grabbing it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pagina));
    // Paints still waiting are worked off first; otherwise one of them could raise the count after
    // it is noted and pass for the repaint under test.
    QCoreApplication::processEvents();
    const int disegniPrima = tessera->disegni;
    aspetto.applica(QStringLiteral("radoruderu"), std::nullopt);
    // Waits on the counter alone. Calling pixel() here would itself paint the tile and hide a
    // window that does not refresh.
    EXPECT_TRUE(tavolex::test::attendi([&] { return tessera->disegni > disegniPrima; }));
    EXPECT_EQ(hex(pixel(pagina, inTessera)), hex(paletteRadoruderu.petrolio));
    EXPECT_EQ(hex(pixel(pagina, fondoPagina)), hex(paletteRadoruderu.fondo));
    EXPECT_EQ(hex(pixel(sopra, {100, 50})), hex(paletteRadoruderu.fondo));
    // The sheet and the Qt palette belong to the application, so both must have been replaced and
    // not just the painted colours.
    EXPECT_TRUE(qApp->styleSheet().contains(QColor(paletteRadoruderu.linea).name()));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight).rgba(),
              paletteRadoruderu.petrolio);

    // Going from one changed palette to a custom one shows that the update works again, and for
    // derived colours too.
    aspetto.applica(QStringLiteral("personalizzato"), QStringLiteral("#00ff7f"));
    const auto verde = PaletteZelto::daColore(0xFF00FF7F);
    EXPECT_EQ(hex(pixel(pagina, inTessera)), hex(verde.petrolio));
    EXPECT_EQ(hex(pixel(sopra, {100, 50})), hex(verde.fondo));

    // The fixture restores only C. The shared instance keeps its own key, so without this line it
    // would still say "personalizzato" while C is back to its earlier value.
    aspetto.applica(QStringLiteral("blu"), std::nullopt);
}

TEST(Tema, DefaultFontIsFigtree14px) {
    ASSERT_TRUE(registraRisorse());
    installaTema();
    EXPECT_EQ(QApplication::font().family(), "Figtree");
    EXPECT_EQ(QApplication::font().pixelSize(), 14);
    // A label made after the theme is installed and given no font of its own, so it shows what
    // ordinary widgets inherit.
    QLabel etichetta(QStringLiteral("Sala"));
    // Read through QFontInfo, so the label must really resolve to the bundled family and not just
    // ask for it.
    EXPECT_EQ(QFontInfo(etichetta.font()).family(), "Figtree");
    EXPECT_EQ(QFontInfo(etichetta.font()).pixelSize(), 14);
}
