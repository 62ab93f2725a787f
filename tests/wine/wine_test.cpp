#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "percorsi_prova.h"
#include "support/processo.h"

// The Windows runner, cross-built with mingw-w64, run under Wine over the
// stand-in engine: what the runner asked of the engine and how the main
// window looked at each call come from the stand-in's log, the rest from the
// exit codes and from the Win32 test program's reports. The whole test runs
// on one virtual display with one private prefix and one Wine server.

using tavolex::test::EsitoProcesso;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

const QString kRunner = QStringLiteral(TAVOLEX_WINDOWS_RUNNER);
const QString kPersonalize =
    QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");

QProcessEnvironment ambienteWine() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), QStringLiteral(TAVOLEX_WINE_PREFIX));
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    // A fresh prefix would otherwise ask to install Mono and Gecko, and wait.
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
    return env;
}

EsitoProcesso wine(const QStringList& argomenti) {
    return tavolex::test::eseguiProcesso(QStringLiteral("wine"), argomenti, ambienteWine());
}

void registro(const QStringList& argomenti) {
    const EsitoProcesso e = wine(QStringList{QStringLiteral("reg")} + argomenti);
    ASSERT_EQ(e.codice, 0) << e.testo();
}

void dpi(int valore) {
    registro({"add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD", "/d",
              QString::number(valore), "/f"});
}

// A program folder: the runner, the stand-in engine, the plug-in and the
// Win32 test program side by side, the stand-in told what to do.
class Cartella {
public:
    explicit Cartella(const QString& istruzioni = {}) {
        for (const char* file : {"tavolex_zelto_app.exe", "tavolex_engine.dll",
                                 "url_launcher_plugin.dll", "runner_win32_test.exe"}) {
            EXPECT_TRUE(QFile::copy(QDir(kRunner).filePath(file), _dir.filePath(file))) << file;
        }
        QFile f(_dir.filePath(QStringLiteral("stand_in.txt")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(istruzioni.toUtf8());
    }

    QString file(const QString& nome) const { return _dir.filePath(nome); }
    // The same path as the Windows side sees it.
    QString windows(const QString& nome) const {
        return QStringLiteral("Z:") + QDir::toNativeSeparators(file(nome)).replace('/', '\\');
    }

    EsitoProcesso programma(const QStringList& argomenti = {}) const {
        return wine(QStringList{file(QStringLiteral("tavolex_zelto_app.exe"))} + argomenti);
    }
    EsitoProcesso prova(const QStringList& argomenti) const {
        return wine(QStringList{file(QStringLiteral("runner_win32_test.exe"))} + argomenti);
    }

    QStringList log() const {
        QFile f(file(QStringLiteral("stand_in.log")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).remove('\r').split('\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir _dir;
};

// The lines of the log that record the call, which starts them.
QStringList chiamate(const QStringList& log, const QString& chiamata) {
    QStringList trovate;
    for (const QString& riga : log)
        if (riga.startsWith(chiamata)) trovate << riga;
    return trovate;
}

class Wine : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        // Made once in the build folder; a fresh one takes some seconds.
        if (!QFile::exists(QStringLiteral(TAVOLEX_WINE_PREFIX "/system.reg"))) {
            const EsitoProcesso e = tavolex::test::eseguiProcesso(
                QStringLiteral("wineboot"), {QStringLiteral("-i")}, ambienteWine());
            ASSERT_EQ(e.codice, 0) << e.testo();
        }
        // One server for every run, instead of one started and stopped per run.
        tavolex::test::eseguiProcesso(QStringLiteral("wineserver"), {QStringLiteral("-p")},
                                      ambienteWine());
    }
    static void TearDownTestSuite() {
        tavolex::test::eseguiProcesso(QStringLiteral("wineserver"), {QStringLiteral("-k")},
                                      ambienteWine());
    }
};

// The window as the runner leaves it between its calls to the engine: hidden
// until the first frame, shown from it on.
void attendiFinestra(const QStringList& log, const QString& rettangolo) {
    bool primoFrame = false;
    for (const QString& riga : log) {
        if (riga.startsWith(QStringLiteral("GetDpiForMonitor"))) {
            EXPECT_TRUE(riga.endsWith(QStringLiteral("| main none"))) << riga.toStdString();
            continue;
        }
        if (riga.startsWith(QStringLiteral("frame shown"))) primoFrame = true;
        // Then the window closes: destroyed, and hidden on the way.
        if (riga.startsWith(QStringLiteral("HandleTopLevelWindowProc 0x0002"))) break;
        const QString attesa = QStringLiteral("main \"TAVOLEX Zelto\" %1 visible=%2")
                                   .arg(rettangolo)
                                   .arg(primoFrame ? 1 : 0);
        EXPECT_TRUE(riga.endsWith(attesa))
            << riga.toStdString() << "\nexpected " << attesa.toStdString();
    }
    EXPECT_TRUE(primoFrame) << log.join('\n').toStdString();
}

}  // namespace

TEST_F(Wine, At96DpiTheWindowIsAt10With1280x720AndShowsOnlyOnTheFirstFrame) {
    dpi(96);
    const Cartella c(QStringLiteral("dpi=96\nclose_after_first_frame=1\n"));
    const EsitoProcesso e = c.programma({QStringLiteral("uno"), QStringLiteral("caffè ☕")});
    ASSERT_EQ(e.codice, 0) << e.testo() << c.log().join('\n').toStdString();
    const QStringList log = c.log();
    attendiFinestra(log, QStringLiteral("10,10 1280x720"));

    EXPECT_EQ(chiamate(log, "GetDpiForMonitor").value(0),
              "GetDpiForMonitor monitor=set -> 96 | main none");
    const QString creazione = chiamate(log, "ViewControllerCreate ").value(0);
    EXPECT_TRUE(
        creazione.contains("assets=data\\assets icu=data\\icudtl.dat library=data\\app.so entry=[] "
                           "arguments=[uno],[caffè ☕] settings=0,0"))
        << creazione.toStdString();
    // The engine made its view hidden: the runner shows it with the window.
    EXPECT_TRUE(chiamate(log, "frame shown").value(0).startsWith("frame shown, view visible=1 |"))
        << log.join('\n').toStdString();
    // The plug-in registered itself through its registrar.
    EXPECT_EQ(chiamate(log, "GetRegistrarForPlugin url_launcher").size(), 1);
    EXPECT_EQ(chiamate(log, "PluginRegistrarSetMethodHandler set").size(), 1);
    EXPECT_EQ(chiamate(log, "ViewControllerDestroy").size(), 1);
}

TEST_F(Wine, At120DpiTheWindowIsAt12With1600x900) {
    dpi(120);
    const Cartella c(QStringLiteral("dpi=120\nclose_after_first_frame=1\n"));
    const EsitoProcesso e = c.programma();
    dpi(96);
    ASSERT_EQ(e.codice, 0) << e.testo();
    attendiFinestra(c.log(), QStringLiteral("12,12 1600x900"));
}

// The user is told in a message box, the main window gone by then; the
// stand-in reads it and answers OK.
TEST_F(Wine, WithoutTheEngineOrItsViewTheProgramSaysWhyAndEndsWithOneNeverShowing) {
    const std::pair<const char*, QString> casi[] = {
        {"engine", "il file dell'applicazione manca o non si può leggere."},
        {"view", "l'applicazione non si è avviata."},
    };
    for (const auto& [rifiuto, perche] : casi) {
        SCOPED_TRACE(rifiuto);
        const Cartella c(QStringLiteral("refuse=%1\n").arg(rifiuto));
        const EsitoProcesso e = c.programma();
        EXPECT_EQ(e.codice, 1) << e.testo();
        const QStringList log = c.log();
        EXPECT_TRUE(chiamate(log, "frame").isEmpty()) << log.join('\n').toStdString();
        EXPECT_TRUE(chiamate(log, "SetNextFrameCallback").isEmpty());
        for (const QString& riga : log)
            EXPECT_FALSE(riga.endsWith("visible=1")) << riga.toStdString();
        EXPECT_EQ(chiamate(log, "message box"),
                  QStringList{"message box \"TAVOLEX Zelto\" TAVOLEX Zelto non può partire: " +
                              perche + "\\n\\nFile: " + c.windows("data/app.so") +
                              "\\n\\nReinstalla TAVOLEX Zelto; se non basta, chiama "
                              "l'assistenza. | main none"})
            << log.join('\n').toStdString();
    }
}

TEST_F(Wine, TheCodeTheApplicationAskedForIsReturnedAfterTheLoop) {
    const Cartella c(QStringLiteral("close_after_first_frame=1\nexit_code=5\n"));
    EXPECT_EQ(c.programma().codice, 5);
}

// The engine sees the main window's messages first; a font change reaches it
// and reloads its fonts.
TEST_F(Wine, AFontChangeReachesTheEngine) {
    const Cartella c(QStringLiteral("font_change=1\nclose_after_first_frame=1\n"));
    ASSERT_EQ(c.programma().codice, 0);
    QStringList eventi;
    for (const QString& riga : c.log()) {
        if (riga.startsWith("HandleTopLevelWindowProc 0x001d") ||
            riga.startsWith("ReloadSystemFonts"))
            eventi << riga.section(' ', 0, 1);
    }
    EXPECT_EQ(eventi, (QStringList{"HandleTopLevelWindowProc 0x001d", "ReloadSystemFonts |"}));
}

TEST_F(Wine, TheWin32PiecesPassTheirOwnChecks) {
    const Cartella c;
    const EsitoProcesso e = c.prova({QStringLiteral("unit")});
    EXPECT_EQ(e.codice, 0) << e.testo();
    for (const char* controllo :
         {"absent text", "empty text", "non-ASCII text", "lone surrogate",
          "no class before a window", "two windows open", "one class for two windows",
          "created hidden", "class kept while a window object lives",
          "closed window forgets its handle", "class unregistered after the last teardown",
          "registered again", "WM_DPICHANGED applies the suggested rectangle",
          "content fills the window", "WM_SIZE keeps the content filling"}) {
        EXPECT_TRUE(e.righe.contains(QStringLiteral("OK ") + controllo)) << controllo << '\n'
                                                                         << e.testo();
    }
}

TEST_F(Wine, EntryArgumentsAreUtf8InOrderWithoutTheProgramPath) {
    const Cartella c;
    const EsitoProcesso e = c.prova({QStringLiteral("arguments"), QStringLiteral("caffè ☕"),
                                     QString(), QStringLiteral("due parole")});
    ASSERT_EQ(e.codice, 0) << e.testo();
    // The test program's own mode is the first of them.
    EXPECT_EQ(e.valori("ARGOMENTO"), (QStringList{"[" + QByteArray("arguments").toHex() + "]",
                                                  "[" + QByteArray("caffè ☕").toHex() + "]", "[]",
                                                  "[" + QByteArray("due parole").toHex() + "]"}));
}

TEST_F(Wine, TheTitleBarFollowsTheUsersTheme) {
    struct Caso {
        const char* valore;
        const char* barra;
    };
    for (const Caso& caso : {Caso{"0", "scura"}, Caso{"1", "chiara"}, Caso{nullptr, "invariato"}}) {
        SCOPED_TRACE(caso.barra);
        if (caso.valore != nullptr) {
            registro({"add", kPersonalize, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d",
                      caso.valore, "/f"});
        } else {
            wine({"reg", "delete", kPersonalize, "/v", "AppsUseLightTheme", "/f"});
        }
        const Cartella c;
        const EsitoProcesso e = c.prova({QStringLiteral("theme")});
        ASSERT_EQ(e.codice, 0) << e.testo();
        const QString attributo = caso.valore != nullptr ? " attributo=20" : " attributo=0";
        EXPECT_EQ(e.valore("BARRA"), caso.barra + attributo);
        EXPECT_EQ(e.valore("DI_NUOVO"), caso.barra);
    }
    // Not a DWORD: left alone too.
    registro({"add", kPersonalize, "/v", "AppsUseLightTheme", "/t", "REG_SZ", "/d", "0", "/f"});
    const Cartella c;
    EXPECT_EQ(c.prova({QStringLiteral("theme")}).valore("BARRA"), "invariato attributo=0");
    wine({"reg", "delete", kPersonalize, "/v", "AppsUseLightTheme", "/f"});
}

TEST_F(Wine, TheProgramCarriesItsVersionBlockManifestAndIcon) {
    const Cartella c;
    const EsitoProcesso e =
        c.prova({QStringLiteral("resources"), c.windows(QStringLiteral("tavolex_zelto_app.exe"))});
    ASSERT_EQ(e.codice, 0) << e.testo();
    EXPECT_EQ(e.valore("TRADUZIONE"), "040904b0");
    EXPECT_EQ(
        e.valori("VERSIONE"),
        (QStringList{"ProductVersion=1.0.13+17", "FileVersion=1.0.13+17",
                     "ProductName=TAVOLEX Zelto", "FileDescription=TAVOLEX Zelto",
                     "InternalName=tavolex_zelto_app", "OriginalFilename=tavolex_zelto_app.exe"}));
    EXPECT_EQ(e.valore("NUMERI"), "1.0.13.17");
    EXPECT_EQ(e.valori("MANIFESTO"),
              (QStringList{"level=\"asInvoker\" sì", "uiAccess=\"false\" sì", ">PerMonitorV2< sì",
                           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a} sì"}));
    EXPECT_EQ(e.valore("ICONA"), "16x32 24x32 32x32 48x32 64x32 128x32 256x32");
}
