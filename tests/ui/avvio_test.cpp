#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include <sqlite3.h>

#include "app/avvio.h"
#include "app/tavolex_zelto_app.h"
#include "screens/accesso/blocco_app.h"
#include "screens/aggiornamenti/blocco_aggiornamento.h"
#include "screens/shell/shell.h"
#include "support/test_db.h"
#include "ui/navigatore.h"
#include "ui/navigatore_radice.h"
#include "ui/strati.h"
#include "ui/theme.h"

using namespace tavolex;
using tavolex::test::await;
using tavolex::test::contenutoFile;

namespace {

// A start-up over a temporary Documents folder that records its failure
// message instead of showing a box; it gives no process-wide names.
struct AvvioProva {
    QTemporaryDir dir;
    QList<ErroreAvvio> errori;
    std::optional<Avvio> avvio;

    QString documenti() const { return dir.filePath(QStringLiteral("Documenti")); }
    QString fileDb() const { return QDir(documenti()).filePath(TavolexDb::fileName); }

    AvvioConfig config() {
        AvvioConfig c;
        c.servizi.pubblica = false;
        c.servizi.posizione = DbLocation::inFolder(documenti(), QDir::tempPath());
        c.mostraErrore = [this](const ErroreAvvio& e) { errori.append(e); };
        // The update check at start asks loopback, where nothing answers.
        c.sfondo.aggiornamenti.server = QStringLiteral("http://127.0.0.1:9");
        c.sfondo.aggiornamenti.cartellaTemp = dir.path();
        return c;
    }

    // Starts and waits for the outcome: true when the window is up.
    bool avvia() {
        avvio.emplace(config());
        QSignalSpy pronta(&*avvio, &Avvio::pronta);
        QSignalSpy fallita(&*avvio, &Avvio::fallita);
        avvio->avvia();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !pronta.isEmpty() || !fallita.isEmpty(); }, 15000));
        return !pronta.isEmpty();
    }
};

}  // namespace

TEST(Avvio, OpensTheRootWindowOverTheLoadedSession) {
    AvvioProva p;
    ASSERT_TRUE(p.avvia());
    EXPECT_TRUE(p.errori.isEmpty());
    TavolexZeltoApp* app = p.avvio->app();
    ASSERT_NE(app, nullptr);
    ASSERT_NE(p.avvio->servizi(), nullptr);
    EXPECT_TRUE(p.avvio->servizi()->sessione().caricato());
    EXPECT_TRUE(QFile::exists(p.fileDb()));

    EXPECT_TRUE(app->isVisible());
    EXPECT_EQ(app->windowTitle(), "TAVOLEX Zelto");
    EXPECT_EQ(app->size(), QSize(1280, 720));
    EXPECT_EQ(QLocale().name(), "it_IT");
    // The navigator with the main frame as its first page, the lock layer
    // over it and the update gate, passing through, over both.
    ui::Strati* strati = app->strati();
    EXPECT_EQ(strati->strato(ui::Strati::Livello::app), app->navigatore());
    EXPECT_EQ(app->navigatore()->pagine(), 1);
    EXPECT_EQ(app->navigatore()->paginaInCima(), app->shell());
    EXPECT_EQ(strati->strato(ui::Strati::Livello::blocco), app->bloccoApp());
    EXPECT_EQ(strati->strato(ui::Strati::Livello::aggiornamento), app->bloccoAggiornamento());
    EXPECT_TRUE(app->bloccoAggiornamento()->isHidden());
    EXPECT_FALSE(strati->coperto(ui::Strati::Livello::blocco));
}

// The lock layer covers the application while nobody may use it: on a new
// file (no operator yet) and whenever nobody is logged in.
TEST(Avvio, TheCoverFollowsTheSession) {
    AvvioProva p;
    ASSERT_TRUE(p.avvia());
    Servizi& s = *p.avvio->servizi();
    QWidget* blocco = p.avvio->app()->bloccoApp();
    QWidget* navigatore = p.avvio->app()->navigatore();
    EXPECT_TRUE(blocco->isVisible());
    EXPECT_FALSE(navigatore->isEnabled());

    const OperatoreSalvato anna = await(s.operatori().salva("Anna", true, {}));
    auto aggiorna = s.sessione().aggiorna(anna.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return aggiorna.isFinished(); }, 5000));
    EXPECT_FALSE(blocco->isVisible());
    EXPECT_TRUE(navigatore->isEnabled());

    s.sessione().blocca();
    EXPECT_TRUE(blocco->isVisible());
    EXPECT_FALSE(navigatore->isEnabled());
}

// A file that is not a database: one message, the services and the lock
// released before it is shown, the file left as it was.
TEST(Avvio, AFileThatIsNotADatabaseStopsTheStartWithOneMessage) {
    AvvioProva p;
    ASSERT_TRUE(QDir().mkpath(p.documenti()));
    const QByteArray contenuto = "Lista della spesa: pane, vino, olio.\n";
    {
        QFile f(p.fileDb());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
    }

    EXPECT_FALSE(p.avvia());
    ASSERT_EQ(p.errori.size(), 1);
    EXPECT_EQ(p.errori[0].testo, "TAVOLEX Zelto non può partire: il database non si apre.");
    EXPECT_TRUE(p.errori[0].dettaglio.contains(QDir::toNativeSeparators(p.fileDb())))
        << p.errori[0].dettaglio.toStdString();
    EXPECT_EQ(p.avvio->servizi(), nullptr);
    EXPECT_EQ(p.avvio->app(), nullptr);
    EXPECT_EQ(contenutoFile(p.fileDb()), contenuto);
    EXPECT_EQ(QDir(p.documenti()).entryList(QDir::Files), QStringList{TavolexDb::fileName});
}

// What the platform gives for a database file it may not write: SQLite opens
// it read-only. Set apart from the file's permissions, which do not bind the
// administrator. The default VFS while it lives.
class FileSolaLettura {
public:
    FileSolaLettura() {
        _base = sqlite3_vfs_find(nullptr);
        _vfs = *_base;
        _vfs.zName = "sola_lettura";
        _vfs.xOpen = apri;
        sqlite3_vfs_register(&_vfs, 1);
    }
    ~FileSolaLettura() {
        sqlite3_vfs_unregister(&_vfs);
        sqlite3_vfs_register(_base, 1);
    }
    FileSolaLettura(const FileSolaLettura&) = delete;
    FileSolaLettura& operator=(const FileSolaLettura&) = delete;

private:
    static int apri(sqlite3_vfs*, const char* nome, sqlite3_file* file, int flags, int* fuori) {
        if (nome != nullptr && (flags & SQLITE_OPEN_MAIN_DB) != 0 &&
            QFile::decodeName(nome).endsWith(TavolexDb::fileName))
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        return _base->xOpen(_base, nome, file, flags, fuori);
    }

    static inline sqlite3_vfs* _base = nullptr;
    sqlite3_vfs _vfs{};
};

// A database file that cannot be written stops the start with its own
// message, before anything is written to it.
TEST(Avvio, AReadOnlyDatabaseFileStopsTheStartAndStaysAsItWas) {
    AvvioProva p;
    ASSERT_TRUE(p.avvia());
    p.avvio.reset();
    const QByteArray contenuto = contenutoFile(p.fileDb());
    const QStringList file = QDir(p.documenti()).entryList(QDir::Files);
    const QFile::Permissions permessi = QFile::permissions(p.fileDb());
    ASSERT_TRUE(QFile::setPermissions(p.fileDb(), QFile::ReadOwner | QFile::ReadUser));

    {
        FileSolaLettura solaLettura;
        EXPECT_FALSE(p.avvia());
    }
    ASSERT_EQ(p.errori.size(), 1);
    EXPECT_EQ(p.errori[0].testo,
              "TAVOLEX Zelto non può partire: il file del database è in sola lettura. Togli la "
              "sola lettura dal file e riapri il programma.");
    EXPECT_EQ(p.errori[0].dettaglio, "File: " + QDir::toNativeSeparators(p.fileDb()));
    EXPECT_EQ(p.avvio->servizi(), nullptr);
    EXPECT_EQ(contenutoFile(p.fileDb()), contenuto);
    EXPECT_EQ(QDir(p.documenti()).entryList(QDir::Files), file);

    // Writable again, it starts.
    ASSERT_TRUE(QFile::setPermissions(p.fileDb(), permessi));
    p.errori.clear();
    EXPECT_TRUE(p.avvia());
    EXPECT_TRUE(p.errori.isEmpty());
}

// One running program per database: a second start finds the lock and
// leaves without touching anything.
TEST(Avvio, ASecondProgramOnTheSameFileStopsAtTheLock) {
    AvvioProva p;
    ASSERT_TRUE(QDir().mkpath(p.documenti()));
    QLockFile primo(Avvio::fileBlocco(p.config().servizi.posizione));
    ASSERT_TRUE(primo.tryLock(0));

    EXPECT_FALSE(p.avvia());
    ASSERT_EQ(p.errori.size(), 1);
    EXPECT_EQ(p.errori[0].testo,
              "TAVOLEX Zelto è già aperto su questo computer: usa la finestra già aperta.");
    EXPECT_EQ(p.avvio->servizi(), nullptr);
    EXPECT_FALSE(QFile::exists(p.fileDb()));

    // Once the first program is gone the next one starts.
    primo.unlock();
    p.errori.clear();
    EXPECT_TRUE(p.avvia());
    EXPECT_TRUE(p.errori.isEmpty());
}

// An order page left empty when the program was stopped keeps no table
// taken: the next start cancels such orders before the room shows, and only
// those.
TEST(Avvio, TheNextStartCancelsTheOrdersLeftEmpty) {
    AvvioProva p;
    ASSERT_TRUE(p.avvia());
    ZeltoRepo& zelto = p.avvio->servizi()->repo();
    const qint64 vuota = await(zelto.apriComanda(2, 1));
    const qint64 piena = await(zelto.apriComanda(3, 2));
    const qint64 bancoVuoto = await(zelto.apriComanda(0));
    await(zelto.aggiungiVoceLibera(piena, QStringLiteral("Vino della casa"), 1200, 1));
    p.avvio.reset();

    ASSERT_TRUE(p.avvia());
    TavolexDb& db = p.avvio->servizi()->db();
    const auto stato = [&db](qint64 id) {
        return await(db.run([id](Conn& c) {
            return c.select(QStringLiteral("SELECT stato FROM comande WHERE id = ?"), {id})
                .first()
                .value(QStringLiteral("stato"))
                .toString();
        }));
    };
    EXPECT_EQ(stato(vuota), "ANNULLATA");
    EXPECT_EQ(stato(bancoVuoto), "ANNULLATA");
    EXPECT_EQ(stato(piena), "APERTA");
}

// A palette change reaches the window at once, the access cover over it
// included (its corner is the dark side panel of the wide layout).
TEST(Avvio, APaletteChangeRepaintsTheCoverToo) {
    AvvioProva p;
    ASSERT_TRUE(p.avvia());
    QWidget* copertura = p.avvio->app()->bloccoApp();
    ASSERT_TRUE(copertura->isVisible());
    auto fondo = [copertura] { return copertura->grab().toImage().pixel(5, 5); };
    EXPECT_EQ(fondo(), ui::paletteBlu.notte);

    ui::Aspetto::istanza().applica(QStringLiteral("radoruderu"), std::nullopt);
    EXPECT_EQ(fondo(), ui::paletteRadoruderu.notte);
    ui::Aspetto::istanza().applica(QStringLiteral("blu"), std::nullopt);
    EXPECT_EQ(fondo(), ui::paletteBlu.notte);
}

// The only test of this executable that gives the process-wide names, as the
// program does: the services and the root navigator, withdrawn at the end.
TEST(Avvio, TheProgramsStartGivesTheGlobalNames) {
    AvvioProva p;
    AvvioConfig config = p.config();
    config.servizi.pubblica = true;
    {
        Avvio avvio(config);
        QSignalSpy pronta(&avvio, &Avvio::pronta);
        avvio.avvia();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pronta.isEmpty(); }, 15000));
        EXPECT_EQ(&ui::navigatore.get(), avvio.app()->navigatore());
        EXPECT_EQ(&repo.get(), &avvio.servizi()->repo());
        EXPECT_EQ(&sessione.get(), &avvio.servizi()->sessione());
    }
    EXPECT_EQ(test::erroreLogico([] { ui::navigatore.get(); }), "navigatore");
    EXPECT_EQ(test::erroreLogico([] { repo.get(); }), "repo");
}
