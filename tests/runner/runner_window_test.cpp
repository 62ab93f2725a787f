#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "percorsi_prova.h"
#include "support/processo.h"

// The program started as a child on a display of its own, from a
// folder laid out as the deliverable: the runner and data/app.so beside it,
// here a stand-in application library that reports what it sees.

namespace {

struct Esito : tavolex::test::EsitoProcesso {
    // The native facts of the window, from the first report (`volta` 0, at
    // the engine's first frame) or the second (1, once it shows).
    QStringList nativa(int volta) const {
        QStringList scelti;
        int inizio = -1;
        for (const QString& r : valori(QStringLiteral("NATIVA"))) {
            if (r.startsWith(QStringLiteral("xwininfo:"))) ++inizio;
            if (inizio == volta) scelti << r;
        }
        return scelti;
    }
};

// A program folder: the runner, and `libreria` (if any) as data/app.so.
class Cartella {
public:
    explicit Cartella(const QString& libreria) {
        programma_ = dir_.filePath(QStringLiteral("tavolex_zelto_app"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(TAVOLEX_PROGRAMMA), programma_));
        if (!libreria.isEmpty()) {
            EXPECT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("data")));
            EXPECT_TRUE(QFile::copy(libreria, dir_.filePath(QStringLiteral("data/app.so"))));
        }
    }

    Esito avvia(const QString& comando) const {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
            Esito e;
            e.errori = QStringLiteral("Xvfb is missing: scripts/setup installs it");
            return e;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir_.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("TAVOLEX_STUB"), comando);
        // The program's own exit code, whatever the display's clean-up does.
        return {tavolex::test::eseguiProcesso(
            QStringLiteral("bash"), {QStringLiteral(TAVOLEX_SCHERMO_VIRTUALE), programma_}, env)};
    }

private:
    QTemporaryDir dir_;
    QString programma_;
};

}  // namespace

TEST(RunnerWindow, ShowsTheTitledWindowOnlyAfterTheFirstFrameAndEndsWithZeroWhenClosed) {
    const Cartella cartella(QStringLiteral(TAVOLEX_STUB_APP));
    const Esito e = cartella.avvia(QStringLiteral("chiudi"));
    ASSERT_EQ(e.codice, 0) << e.testo();

    // The first frame is drawn while the window is still unmapped.
    EXPECT_EQ(e.valore("PRIMO_DISEGNO"), "visibile=no") << e.testo();
    EXPECT_TRUE(e.nativa(0).contains("Map State: IsUnMapped")) << e.testo();

    EXPECT_EQ(e.valore("MOSTRATA"), "TAVOLEX Zelto 1280x720");
    // The root fills the view, which fills the window.
    EXPECT_EQ(e.valore("RADICE"), "1280x720");
    const QStringList mostrata = e.nativa(1);
    ASSERT_FALSE(mostrata.isEmpty()) << e.testo();
    EXPECT_TRUE(mostrata.first().endsWith("\"TAVOLEX Zelto\"")) << e.testo();
    for (const char* fatto : {"Absolute upper-left X:  10", "Absolute upper-left Y:  10",
                              "Width: 1280", "Height: 720", "Map State: IsViewable"}) {
        EXPECT_TRUE(mostrata.contains(fatto)) << fatto << '\n' << e.testo();
    }
}

TEST(RunnerWindow, TheCodeTheApplicationAsksForIsTheProgramsExitCode) {
    const Cartella cartella(QStringLiteral(TAVOLEX_STUB_APP));
    const Esito e = cartella.avvia(QStringLiteral("codice=7"));
    EXPECT_EQ(e.codice, 7) << e.testo();
    EXPECT_EQ(e.valore("MOSTRATA"), "TAVOLEX Zelto 1280x720");
}

// The URL launcher is registered; it refuses whatever is not a web address
// (no test opens one).
TEST(RunnerWindow, TheUrlLauncherPlugInIsRegistered) {
    const Cartella cartella(QStringLiteral(TAVOLEX_STUB_APP));
    const Esito e = cartella.avvia(QStringLiteral("plugin"));
    ASSERT_EQ(e.codice, 0) << e.testo();
    EXPECT_EQ(e.valore("PLUGIN vuoto"), "0");
    EXPECT_EQ(e.valore("PLUGIN file"), "0");
    EXPECT_EQ(e.valore("PLUGIN metodo"), "0");
    EXPECT_EQ(e.valore("PLUGIN nessuno"), "-1");
}

// No library, a library without the entry, a root that fails: exit 1 at
// once, one line on standard error, the window never shown.
TEST(RunnerWindow, WithoutTheEngineOrItsViewTheProgramEndsWithOneAndNeverShows) {
    struct Caso {
        const char* nome;
        QString libreria;
        QString comando;
        QString errore;
    };
    const Caso casi[] = {
        {"no library", QString(), QString(), QStringLiteral("data/app.so")},
        {"no entry", QStringLiteral(TAVOLEX_STUB_SENZA_ENTRATA), QString(),
         QStringLiteral("manca tavolex_zelto_main")},
        {"root fails", QStringLiteral(TAVOLEX_STUB_APP), QStringLiteral("radice_fallisce"),
         QStringLiteral("l'applicazione non è partita (codice 2)")},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const Cartella cartella(c.libreria);
        const Esito e = cartella.avvia(c.comando);
        EXPECT_EQ(e.codice, 1) << e.testo();
        EXPECT_TRUE(e.errori.contains(c.errore)) << e.testo();
        EXPECT_TRUE(e.valore("PRIMO_DISEGNO").isEmpty()) << e.testo();
        EXPECT_TRUE(e.valore("MOSTRATA").isEmpty()) << e.testo();
    }
}
