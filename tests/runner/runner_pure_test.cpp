/*
 * Checks the runner's plain functions by calling them directly with literal inputs, so no window,
 * display or engine start is involved. Each test builds its own values and shares no state with
 * the others, so they can run in any order. Expected results are written out in full rather than
 * computed, which means a change in rounding, paths or wording has to be repeated here.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runner/engine_project.h"
#include "runner/geometry.h"
#include "runner/start_failure.h"
#include "runner/title_bar.h"
#include "runner/utils.h"

using namespace tavolex::runner;

TEST(RunnerGeometry, TheMainWindowScalesWithTheMonitorTruncatingTowardZero) {
    struct Caso {
        unsigned dpi;
        WindowRect atteso;
    };
    // The scale is dpi / 96, applied to position and size alike. At 120 DPI it is 1.25, so 10
    // becomes 12.5 and ends as 12; rounding to nearest would give 13 and fail.
    const Caso casi[] = {
        {96, {10, 10, 1280, 720}},
        {120, {12, 12, 1600, 900}},
        {144, {15, 15, 1920, 1080}},
        {168, {17, 17, 2240, 1260}},
        // 110 %: 11.458… and 1466.66… both go down.
        {110, {11, 11, 1466, 825}},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(ScaleToDpi({10, 10, 1280, 720}, c.dpi), c.atteso) << c.dpi << " DPI";
    }
    EXPECT_DOUBLE_EQ(ScaleForDpi(96), 1.0);
    EXPECT_DOUBLE_EQ(ScaleForDpi(144), 1.5);
}

TEST(RunnerArguments, AfterTheProgramPathInOrderWithTheirOwnCharacters) {
    // The empty argument in the middle must survive as an entry of its own, or "ultimo" would move
    // up one position.
    const char* argv[] = {"/opt/tavolex/tavolex_zelto_app", "--prova", "caffè ☕", "", "ultimo"};
    EXPECT_EQ(CollectEntryArguments(5, argv),
              (std::vector<std::string>{"--prova", "caffè ☕", "", "ultimo"}));

    const char* solo[] = {"/opt/tavolex/tavolex_zelto_app"};
    EXPECT_TRUE(CollectEntryArguments(1, solo).empty());
    // With a count of zero the null array must not be read.
    EXPECT_TRUE(CollectEntryArguments(0, nullptr).empty());
}

TEST(RunnerProject, TheDataFolderBesideTheProgramAndTheDefaultEntry) {
    const EngineProject progetto = EngineProject::FromDataFolder({"uno", "due"});
    const TavolexEngineProject& p = progetto.Get();
    EXPECT_EQ(p.struct_size, sizeof(TavolexEngineProject));
    EXPECT_STREQ(p.assets_path, "data/assets");
    EXPECT_STREQ(p.icu_data_path, "data/icudtl.dat");
    EXPECT_STREQ(p.application_library_path, "data/app.so");
    // EXPECT_STREQ tells a null pointer from an empty string, so this requires a real, empty text.
    EXPECT_STREQ(p.entry_point, "");
    EXPECT_EQ(p.setting_one, 0);
    EXPECT_EQ(p.setting_two, 0);
    // ASSERT ends the test on a wrong count, before the array is indexed below.
    ASSERT_EQ(p.entry_argument_count, 2);
    EXPECT_STREQ(p.entry_arguments[0], "uno");
    EXPECT_STREQ(p.entry_arguments[1], "due");

    // A copy points into its own texts, valid after the original is gone.
    auto* originale = new EngineProject(progetto);
    const EngineProject copia(*originale);
    delete originale;
    EXPECT_STREQ(copia.Get().application_library_path, "data/app.so");
    ASSERT_EQ(copia.Get().entry_argument_count, 2);
    EXPECT_STREQ(copia.Get().entry_arguments[1], "due");
    // Compares the addresses of the two pointer arrays, not their texts, which are equal.
    EXPECT_NE(copia.Get().entry_arguments, p.entry_arguments);
}

TEST(RunnerTitleBar, DarkExactlyWhenAppsUseLightThemeIsZero) {
    EXPECT_EQ(TitleBarForTheme(0u), TitleBar::dark);
    EXPECT_EQ(TitleBarForTheme(1u), TitleBar::light);
    EXPECT_EQ(TitleBarForTheme(2u), TitleBar::light);
    // Missing, or not a DWORD: the system's default stays.
    EXPECT_EQ(TitleBarForTheme(std::nullopt), TitleBar::unchanged);
}

TEST(RunnerStartFailure, TheMessageSaysWhatFailedAndNamesTheLibrary) {
    const std::wstring libreria = L"C:\\Programmi\\TAVOLEX Zelto\\data\\app.so";
    // The whole text is compared, line breaks included.
    EXPECT_EQ(StartFailureMessage(StartFailure::engine, libreria),
              L"TAVOLEX Zelto non può partire: il file dell'applicazione manca o non si può "
              L"leggere.\n\nFile: C:\\Programmi\\TAVOLEX Zelto\\data\\app.so\n\n"
              L"Reinstalla TAVOLEX Zelto; se non basta, chiama l'assistenza.");
    EXPECT_EQ(StartFailureMessage(StartFailure::view, libreria),
              L"TAVOLEX Zelto non può partire: l'applicazione non si è avviata.\n\nFile: "
              L"C:\\Programmi\\TAVOLEX Zelto\\data\\app.so\n\n"
              L"Reinstalla TAVOLEX Zelto; se non basta, chiama l'assistenza.");
}
