/*
 * Checks the local backup of the database: where the copy goes, that it opens as a complete
 * database, which older copies are dropped and what a failed attempt leaves behind. The fixture
 * stores one document first, so a live count of 1 is the baseline. The tests then call backup(),
 * list the folder with file() and read the copy through a separate SQLite handle. The expected
 * copy name holds one fixed second, so two backups in the same test aim at the same file.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>

#include "data/analisi_fixture.h"

using namespace tavolex;
using namespace tavolex::test;

namespace {

// Opens a copy on its own and answers the result of one single-value query.
QString leggiCopia(const QString& file, const char* query) {
    // Read-only mode does not create a file, so a missing copy gives an empty string and not a
    // fresh empty database.
    sqlite3* h = nullptr;
    QString valore;
    if (sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        // sqlite3_column_text turns integers into text, so counts are compared as strings.
        // fromUtf8 copies the text before finalize frees it.
        if (sqlite3_prepare_v2(h, query, -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            valore = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    // Needed after a failed open too, since SQLite usually hands out a handle even then; a null
    // handle is accepted.
    sqlite3_close_v2(h);
    return valore;
}

// An unreadable file and an empty one both give an empty array, so compare only with known
// non-empty bytes.
QByteArray contenuto(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed assertion returns from this helper only; the calling test goes on with the failure
// recorded. The parent folder must exist, as QFile does not create it.
void scrivi(const QString& file, const QByteArray& dati = "vecchia copia") {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dati);
}

struct BackupLocale : AnalisiFixture {
    QString cartella;

    BackupLocale() {
        cartella =
            AnalisiRepo::cartellaBackup(DbLocation::inFolder(t.documents(), QDir::tempPath()));
        // The database exists before any copy is made.
        documento({.emesso = ora(2026, 6, 1, 13),
                   .righe = {{kRisotto, "Risotto all'Amarone", 1, 1600, 1600}},
                   .pagamenti = {{kContanti, 1600}}});
    }

    // Folders are listed too, so a leftover of either kind shows up in the comparisons.
    QStringList file() const {
        return QDir(cartella).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                        QDir::Name);
    }
    qint64 documentiVivi() {
        return sql([](Conn& c) {
            return c.select(QStringLiteral("SELECT COUNT(*) AS n FROM documenti"))
                .first()
                .value(QStringLiteral("n"))
                .toLongLong();
        });
    }
};

TEST_F(BackupLocale, TheCopyIsACompleteDatabaseInTheDocumentsFolder) {
    EXPECT_EQ(cartella, QDir(t.documents()).filePath(QStringLiteral("backup_tavolex_zelto")));
    const QString copia = await(analisi.backup(cartella));
    EXPECT_EQ(copia,
              QDir(cartella).filePath(QStringLiteral("tavolex_zelto_20260602_020000.sqlite")));
    // Also proves that no partial file stays next to the copy.
    EXPECT_EQ(file(), QStringList{QStringLiteral("tavolex_zelto_20260602_020000.sqlite")});

    EXPECT_EQ(leggiCopia(copia, "PRAGMA integrity_check"), QStringLiteral("ok"));
    EXPECT_EQ(leggiCopia(copia, "PRAGMA user_version"), QStringLiteral("9"));
    EXPECT_EQ(leggiCopia(copia, "SELECT COUNT(*) FROM documenti"),
              QString::number(documentiVivi()));
    EXPECT_EQ(leggiCopia(copia, "SELECT descrizione FROM documento_righe"),
              QStringLiteral("Risotto all'Amarone"));
}

TEST_F(BackupLocale, OnlyTheThirtyNewestCopiesStay) {
    ASSERT_TRUE(QDir().mkpath(cartella));
    // 31 older copies, one a day from 1 May; the new one makes 32.
    QStringList vecchie;
    for (int giorno = 1; giorno <= 31; ++giorno) {
        // Two-digit days make name order the same as date order.
        vecchie << QStringLiteral("tavolex_zelto_202605%1_230000.sqlite")
                       .arg(giorno, 2, 10, QLatin1Char('0'));
        scrivi(QDir(cartella).filePath(vecchie.last()));
    }
    // Neither a file of another kind nor a folder takes part.
    scrivi(QDir(cartella).filePath(QStringLiteral("leggimi.txt")));
    ASSERT_TRUE(QDir(cartella).mkdir(QStringLiteral("archivio.sqlite")));

    await(analisi.backup(cartella));

    // 32 copies against a limit of 30: 1 and 2 May go, 29 old ones stay and the new one makes 30.
    QStringList attesi = vecchie.mid(2);
    attesi << QStringLiteral("archivio.sqlite") << QStringLiteral("leggimi.txt")
           << QStringLiteral("tavolex_zelto_20260602_020000.sqlite");
    attesi.sort();
    EXPECT_EQ(file(), attesi);
}

TEST_F(BackupLocale, ASecondCopyInTheSameSecondReplacesTheFirst) {
    const QString prima = await(analisi.backup(cartella));
    documento({.emesso = ora(2026, 6, 1, 14),
               .righe = {{kCaffe, "Caffè", 1, 150, 150}},
               .pagamenti = {{kContanti, 150}}});
    // Same second, same name: the second run has to overwrite, and the count of 2 shows that the
    // file holds the later state.
    const QString seconda = await(analisi.backup(cartella));
    EXPECT_EQ(seconda, prima);
    EXPECT_EQ(file(), QStringList{QStringLiteral("tavolex_zelto_20260602_020000.sqlite")});
    EXPECT_EQ(leggiCopia(seconda, "SELECT COUNT(*) FROM documenti"), QStringLiteral("2"));
}

TEST_F(BackupLocale, AFailedCopyLeavesTheOlderCopiesAndTheDatabase) {
    const QString nome = QStringLiteral("tavolex_zelto_20260602_020000.sqlite");
    // prepara puts the obstacle in place, cartella is the target asked for, and messaggio is only
    // the start of the refusal. Inside the lambdas nome is the copy's file name, not this label.
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        QString cartella;
        const char* messaggio;
    };
    const QString altrove = QDir(t.documents()).filePath(QStringLiteral("occupata"));
    const QList<Caso> casi = {
        {"the folder's place holds a file", [&] { scrivi(altrove); },
         QDir(altrove).filePath(QStringLiteral("copie")), "non riesco a creare la cartella "},
        // The copy is written first under its name plus ".parziale": a
        // folder there makes the copy itself fail, as a full disk would.
        {"the copy cannot be written",
         [&] { QDir(cartella).mkpath(nome + QStringLiteral(".parziale/x")); }, cartella,
         "non riesco a scrivere la copia in "},
        // A copy of the same name that cannot be removed, as a locked file.
        {"the target cannot be replaced",
         [&] { QDir(cartella).mkpath(nome + QStringLiteral("/x")); }, cartella,
         "non riesco a sostituire la copia "},
    };
    ASSERT_TRUE(QDir().mkpath(cartella));
    const QString vecchia =
        QDir(cartella).filePath(QStringLiteral("tavolex_zelto_20260601_020000.sqlite"));
    scrivi(vecchia);
    for (const Caso& k : casi) {
        k.prepara();
        // Taken after prepara, so the obstacle is part of the expected list and a leftover partial
        // file would stand out.
        const QStringList prima = file();
        const QString messaggio = messaggioRifiuto(analisi.backup(k.cartella));
        EXPECT_TRUE(messaggio.startsWith(QLatin1String(k.messaggio)))
            << k.nome << ": " << messaggio.toStdString();
        EXPECT_EQ(file(), prima) << k.nome;
        EXPECT_EQ(contenuto(vecchia), QByteArray("vecchia copia")) << k.nome;
        EXPECT_EQ(documentiVivi(), 1) << k.nome;
        // Clears both obstacles whichever case ran, so the next case fails for its own reason and
        // the last backup can succeed.
        QDir(QDir(cartella).filePath(nome + QStringLiteral(".parziale"))).removeRecursively();
        QDir(QDir(cartella).filePath(nome)).removeRecursively();
    }
    // Once the way is clear the copy is made.
    EXPECT_EQ(leggiCopia(await(analisi.backup(cartella)), "PRAGMA integrity_check"),
              QStringLiteral("ok"));
}

// Has a suite name of its own, since googletest does not allow TEST and TEST_F in one suite. An
// empty documents path is refused while the folder is worked out, before a backup is asked for.
TEST(BackupLocaleCartella, NoDocumentsFolderNoCopies) {
    try {
        AnalisiRepo::cartellaBackup(DbLocation::inFolder(QString(), QDir::tempPath()));
        FAIL() << "no refusal";
    } catch (const Rifiuto& r) {
        EXPECT_EQ(r.messaggio(), QStringLiteral("la cartella Documenti non è disponibile."));
    }
}

}  // namespace
