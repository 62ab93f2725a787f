#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <optional>

#include "percorsi_prova.h"
#include "support/processo.h"
#include "support/test_db.h"

// The program run as a child process on a temporary HOME, as on a new
// machine: the watched twin (the runner's own code, the engine and
// data/app.so) reports what it shows and closes like a person would; the
// real program is started too.

using tavolex::test::contenutoFile;

namespace {

using Esito = tavolex::test::EsitoProcesso;

struct Casa {
    QTemporaryDir dir;

    QString documenti() const { return dir.filePath(QStringLiteral("Documents")); }
    QString fileDb() const {
        return QDir(documenti()).filePath(QStringLiteral("tavolex_zelto.sqlite"));
    }

    QProcessEnvironment ambiente() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    Esito esegui(const QString& programma, const QStringList& argomenti = {}) const {
        return tavolex::test::eseguiProcesso(programma, argomenti, ambiente());
    }
};

// Reads without ever creating or changing the file.
std::optional<qint64> numero(const QString& file, const char* sql) {
    sqlite3* db = nullptr;
    std::optional<qint64> risultato;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            risultato = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return risultato;
}

}  // namespace

TEST(Programma, StartsOnANewMachineThenAgainOnTheSameFile) {
    Casa casa;
    const Esito primo = casa.esegui(TAVOLEX_SONDA);
    ASSERT_EQ(primo.codice, 0) << primo.righe.join('\n').toStdString()
                               << primo.errori.toStdString();
    EXPECT_EQ(primo.valore("FINESTRA"), "TAVOLEX Zelto 1280x720");
    EXPECT_EQ(primo.valore("LOCALE"), "it_IT");
    // A new file has no operator: the access cover is up.
    EXPECT_EQ(primo.valore("COPERTURA"), "sì");
    // The window closed, the engine released the application before the
    // process ended: the services went in order and freed the file's lock.
    EXPECT_FALSE(QFile::exists(casa.fileDb() + ".lock"));

    EXPECT_EQ(numero(casa.fileDb(), "PRAGMA user_version"), 9);
    EXPECT_EQ(numero(casa.fileDb(), "SELECT COUNT(*) FROM azienda"), 1);
    EXPECT_EQ(numero(casa.fileDb(), "SELECT COUNT(*) FROM tavoli"), 13);
    const auto prodotti = numero(casa.fileDb(), "SELECT COUNT(*) FROM prodotti");
    ASSERT_TRUE(prodotti.has_value());
    EXPECT_GT(*prodotti, 0);

    // The same file again: opened, not created a second time.
    const Esito secondo = casa.esegui(TAVOLEX_SONDA);
    ASSERT_EQ(secondo.codice, 0) << secondo.errori.toStdString();
    EXPECT_EQ(secondo.valore("FINESTRA"), "TAVOLEX Zelto 1280x720");
    EXPECT_EQ(numero(casa.fileDb(), "PRAGMA user_version"), 9);
    EXPECT_EQ(numero(casa.fileDb(), "SELECT COUNT(*) FROM tavoli"), 13);
    EXPECT_EQ(numero(casa.fileDb(), "SELECT COUNT(*) FROM prodotti"), prodotti);
}

// Qt's own options on the command line must not change the program either.
TEST(Programma, IgnoresTheCommandLine) {
    Casa casa;
    const Esito e = casa.esegui(TAVOLEX_SONDA, {"-platform", "xcb", "-reverse", "-style", "windows",
                                                "--qwindowgeometry", "300x200", "qualcosa"});
    ASSERT_EQ(e.codice, 0) << e.errori.toStdString();
    EXPECT_EQ(e.valore("PIATTAFORMA"), "offscreen");
    EXPECT_EQ(e.valore("DIREZIONE"), "ltr");
    EXPECT_EQ(e.valore("FINESTRA"), "TAVOLEX Zelto 1280x720");
}

TEST(Programma, AFileThatIsNotADatabaseShowsOneMessageAndExitsWithOne) {
    Casa casa;
    ASSERT_TRUE(QDir().mkpath(casa.documenti()));
    const QByteArray contenuto = QByteArray("SQLite format 2\0 non proprio", 27).repeated(200);
    {
        QFile f(casa.fileDb());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
    }
    const Esito e = casa.esegui(TAVOLEX_SONDA);
    EXPECT_EQ(e.codice, 1) << e.righe.join('\n').toStdString();
    EXPECT_EQ(e.valore("MESSAGGIO"), "TAVOLEX Zelto non può partire: il database non si apre.");
    EXPECT_TRUE(e.valore("DETTAGLIO").contains("tavolex_zelto.sqlite"));
    EXPECT_TRUE(e.valore("FINESTRA").isEmpty());
    EXPECT_EQ(contenutoFile(casa.fileDb()), contenuto);
    EXPECT_EQ(QDir(casa.documenti()).entryList(QDir::Files), QStringList{"tavolex_zelto.sqlite"});
}

// The program itself, as scripts/run starts it: it finds data/app.so beside
// itself and creates the database; it stays open, so the test ends it.
TEST(Programma, TheRealProgramLoadsItsLibraryAndCreatesTheDatabase) {
    Casa casa;
    QProcess p;
    p.setProcessEnvironment(casa.ambiente());
    p.start(TAVOLEX_PROGRAMMA, QStringList{});
    ASSERT_TRUE(p.waitForStarted(10000));
    // The file is read only while no write is under way (no journal beside
    // it), and seldom: a reader's lock at the creation's commit would make
    // the program fail to create it, which is not what is tested here.
    const bool creato = QTest::qWaitFor(
        [&] {
            if (p.state() != QProcess::Running) return true;
            QThread::msleep(200);
            if (!QFileInfo::exists(casa.fileDb()) || QFileInfo(casa.fileDb()).size() == 0 ||
                QFileInfo::exists(casa.fileDb() + "-journal"))
                return false;
            return numero(casa.fileDb(), "SELECT COUNT(*) FROM azienda") == 1;
        },
        90000);
    const bool vivo = p.state() == QProcess::Running;
    p.kill();
    p.waitForFinished(5000);
    EXPECT_TRUE(creato);
    EXPECT_TRUE(vivo) << p.readAllStandardError().toStdString();
    EXPECT_EQ(numero(casa.fileDb(), "PRAGMA user_version"), 9);
}

// Without its library beside it the program says what is missing and ends.
TEST(Programma, WithoutItsLibraryTheProgramSaysSoAndExitsWithOne) {
    Casa casa;
    const QString copia = casa.dir.filePath(QStringLiteral("tavolex_zelto_app"));
    ASSERT_TRUE(QFile::copy(TAVOLEX_PROGRAMMA, copia));
    const Esito e = casa.esegui(copia);
    EXPECT_EQ(e.codice, 1);
    EXPECT_TRUE(e.errori.contains(QDir(casa.dir.path()).filePath("data/app.so")))
        << e.errori.toStdString();
    EXPECT_FALSE(QFile::exists(casa.fileDb()));
}
