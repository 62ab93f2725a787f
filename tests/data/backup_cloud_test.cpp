// Cloud backup against the loopback double: configuration, upload, the
// automatic schedule, the list, and the restore staged and swapped in on real
// files in a temporary Documents folder.
#include <sqlite3.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

#include "data/backup_cloud.h"
#include "doubles/backup_double.h"
#include "doubles/loopback.h"
#include "support/query_plans.h"
#include "support/test_db.h"
#include "util/euro.h"

// Readable failures for texts (defined beside the VIES tests).
void PrintTo(const QString& s, std::ostream* os);

using namespace tavolex;
using namespace tavolex::test;
using namespace std::chrono_literals;

namespace {

const QString kLicenza = QStringLiteral("LIC-2026-XYZ");
const QString msgConfigurazione = QStringLiteral(
    "Backup cloud non configurato: imposta l'indirizzo del server e la licenza del backup.");
const QString msgIndirizzo =
    QStringLiteral("L'indirizzo del server comincia con https:// (o http://).");
const QString msgRovinato = QStringLiteral("Il backup scaricato è rovinato.");
const QString msgNonRisponde = QStringLiteral("Il server del backup non risponde.");
const QString msgNonRaggiungibile =
    QStringLiteral("Server del backup non raggiungibile: controlla la connessione a internet.");

// Makes a gzip stream in one deflate call. The window value 31 is the 32 KiB window (15) plus 16,
// which asks zlib for a gzip wrapper. The buffer is sized by deflateBound, so Z_FINISH can
// complete at once; avail_out then holds the unused tail, which is cut off: with 1000 bytes of
// room and 700 left over, 300 stay.
QByteArray gzip(const QByteArray& dati) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray fuori(static_cast<qsizetype>(deflateBound(&z, dati.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dati.constData()));
    z.avail_in = static_cast<uInt>(dati.size());
    z.next_out = reinterpret_cast<Bytef*>(fuori.data());
    z.avail_out = static_cast<uInt>(fuori.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    fuori.resize(fuori.size() - z.avail_out);
    deflateEnd(&z);
    return fuori;
}

// Inflates in pieces of 64 KiB, since the unpacked size is not known beforehand. The loop runs
// while zlib answers Z_OK; a complete stream ends it with Z_STREAM_END, while truncated or damaged
// input ends it with an error code and fails the expectation after it.
QByteArray gunzip(const QByteArray& dati) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, 31), Z_OK);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dati.constData()));
    z.avail_in = static_cast<uInt>(dati.size());
    QByteArray fuori;
    QByteArray pezzo(64 * 1024, '\0');
    int esito = Z_OK;
    while (esito == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(pezzo.data());
        z.avail_out = static_cast<uInt>(pezzo.size());
        esito = inflate(&z, Z_NO_FLUSH);
        fuori += pezzo.left(pezzo.size() - z.avail_out);
    }
    EXPECT_EQ(esito, Z_STREAM_END);
    inflateEnd(&z);
    return fuori;
}

// Uses EXPECT because ASSERT needs a function returning void. A file that cannot be opened marks
// the test as failed and gives empty bytes.
QByteArray leggi(const QString& percorso) {
    QFile f(percorso);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << percorso.toStdString();
    return f.readAll();
}

void scrivi(const QString& percorso, const QByteArray& dati) {
    QFile f(percorso);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(dati);
}

// A one-table SQLite file with the given user version, as bytes.
QByteArray sqliteConVersione(const QString& cartella, int versione) {
    const QString percorso = QDir(cartella).filePath(QStringLiteral("v%1.sqlite").arg(versione));
    QFile::remove(percorso);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(percorso.toUtf8().constData(), &db), SQLITE_OK);
    const QByteArray sql =
        "CREATE TABLE t(x); INSERT INTO t VALUES ('riga'); PRAGMA user_version = " +
        QByteArray::number(versione) + ";";
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Read after sqlite3_close, so the file is complete, and then removed, because several tests
    // expect the temporary folder to be empty.
    const QByteArray byte = leggi(percorso);
    QFile::remove(percorso);
    return byte;
}

// One text column of a query on a database file opened read-only.
QStringList colonna(const QString& percorso, const char* sql) {
    sqlite3* db = nullptr;
    QStringList valori;
    EXPECT_EQ(sqlite3_open_v2(percorso.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* t = sqlite3_column_text(st, 0);
        // A NULL comes back as its own sign, so it cannot be mistaken for an empty text.
        valori << (t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QStringLiteral("∅"));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return valori;
}

// Turns the outcome of a call into a text to compare: the message of a BackupCloudException, or a
// fixed marker on success. Another exception, such as DbError, passes through and fails the test,
// so a local fault cannot pass for a service failure.
template <class T>
QString messaggio(QFuture<T> futuro) {
    try {
        await(std::move(futuro));
    } catch (const BackupCloudException& e) {
        return e.messaggio();
    }
    return QStringLiteral("<nessun errore>");
}

QDateTime locale(int giorno, int ora, int minuto = 0) {
    return QDateTime(QDate(2026, 3, giorno), QTime(ora, minuto), Qt::LocalTime);
}

// Members are built in the order written: temp needs the folder of t, and the service made in the
// constructor body needs the database, the clock and the folders. The service is released first,
// before the database it works on.
struct BackupCloudTest : ::testing::Test {
    TempDb t;
    BackupDouble doppio{kLicenza};
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(locale(10, 12));
    QString temp = t.dir.filePath(QStringLiteral("tmp"));
    std::unique_ptr<BackupCloud> cloud;

    BackupCloudTest() {
        QDir().mkpath(temp);
        QDir().mkpath(t.documents());
        cloud = nuovo(BackupCloudTempi{2000ms, 2000ms, 2000ms});
    }
    ~BackupCloudTest() override { cloud.reset(); }

    // The device name has a space and an ampersand, so the query of an upload shows whether it is
    // escaped. Tests pass their own time limits; the last of the three bounds the wait for an
    // answer.
    std::unique_ptr<BackupCloud> nuovo(BackupCloudTempi tempi) {
        return std::make_unique<BackupCloud>(*t.db, clock,
                                             DbLocation::inFolder(t.documents(), temp),
                                             QStringLiteral("cassa 1&2"), tempi);
    }

    void configura() { await(cloud->salvaConfigurazione(doppio.indirizzo(), kLicenza)); }

    std::optional<QString> impostazione(const QString& chiave) {
        return impostazioneSql(*t.db, chiave);
    }
    void imposta(const QString& chiave, const std::optional<QString>& valore) {
        impostaSql(*t.db, chiave, valore);
    }
    // The credential lives in the azienda row, not in impostazioni as the address does. A missing
    // row and a NULL column both give nullopt; an empty text would come back as such, so tests can
    // tell cleared from blank.
    std::optional<QString> licenzaScritta() {
        const QList<SqlRow> righe = await(t.db->run([](Conn& c) {
            return c.select(QStringLiteral("SELECT licenza FROM azienda WHERE id = 1"));
        }));
        const QVariant v = righe.value(0).value(QStringLiteral("licenza"));
        if (v.isNull()) return std::nullopt;
        return v.toString();
    }
    QStringList fileIn(const QString& cartella) {
        return QDir(cartella).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

}  // namespace

TEST_F(BackupCloudTest, SavesTheConfiguration) {
    await(cloud->salvaConfigurazione(QStringLiteral("  https://backup.example.com// "),
                                     QStringLiteral("  L1  ")));
    EXPECT_EQ(impostazione("backup_cloud_url"), "https://backup.example.com");
    EXPECT_EQ(licenzaScritta(), "L1");
    EXPECT_EQ(await(cloud->configurazione()),
              (ConfigurazioneBackup{"L1", "https://backup.example.com"}));

    // No credential keeps it; a blank one clears it, and the configuration goes off.
    await(cloud->salvaConfigurazione(QStringLiteral("http://127.0.0.1:9")));
    EXPECT_EQ(licenzaScritta(), "L1");
    await(cloud->salvaConfigurazione(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("  ")));
    EXPECT_EQ(licenzaScritta(), std::nullopt);
    EXPECT_EQ(await(cloud->configurazione()), std::nullopt);
    // configurazione() gives a value when address and credential are both there;
    // configurazioneScritta() gives what is stored, with an empty text for the missing half, here
    // the credential.
    EXPECT_EQ(await(cloud->configurazioneScritta()),
              (ConfigurazioneBackup{"", "http://127.0.0.1:9"}));

    // An empty address turns the configuration off.
    await(cloud->salvaConfigurazione(QStringLiteral(" / "), QStringLiteral("L2")));
    // The lone slash is trimmed down to nothing. The address is stored as an empty text rather
    // than removed, and the credential passed with it is still saved.
    EXPECT_EQ(impostazione("backup_cloud_url"), "");
    EXPECT_EQ(await(cloud->configurazione()), std::nullopt);
    EXPECT_EQ(await(cloud->configurazioneScritta()), (ConfigurazioneBackup{"L2", ""}));
}

TEST_F(BackupCloudTest, RefusesUnusableAddressesAndCredentials) {
    // Valid values go in first, so that each refused call can be shown to leave both of them as
    // they were.
    await(cloud->salvaConfigurazione(QStringLiteral("https://a.example"), QStringLiteral("L1")));
    const QString nonSicuro =
        QStringLiteral("L'indirizzo del server deve cominciare con https://.");
    const QString licenza = QStringLiteral("La licenza del backup contiene caratteri non validi.");
    struct Caso {
        const char* url;
        std::optional<QString> licenza;
        QString attesa;
    };
    const Caso casi[] = {
        {"backup.example.com", std::nullopt, msgIndirizzo},
        {"ftp://backup.example.com", std::nullopt, msgIndirizzo},
        {"https:// spazio", std::nullopt, msgIndirizzo},
        {"https:///percorso", std::nullopt, msgIndirizzo},
        // The credential would travel in clear.
        {"http://backup.example.com", std::nullopt, nonSicuro},
        {"https://b.example", QStringLiteral("L1\r\nX-Altro: 1"), licenza},
        {"https://b.example", QStringLiteral("L1\tL2"), licenza},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(messaggio(cloud->salvaConfigurazione(QString::fromUtf8(c.url), c.licenza)),
                  c.attesa)
            << c.url;
        // Nothing stored.
        EXPECT_EQ(await(cloud->configurazione()), (ConfigurazioneBackup{"L1", "https://a.example"}))
            << c.url;
    }
}

TEST_F(BackupCloudTest, WithoutConfigurationNothingIsSent) {
    // The address alone, with no credential: half a configuration counts as none.
    await(cloud->salvaConfigurazione(doppio.indirizzo()));
    EXPECT_EQ(messaggio(cloud->invia(QStringLiteral("manuale"))), msgConfigurazione);
    EXPECT_EQ(messaggio(cloud->elenco()), msgConfigurazione);
    EXPECT_EQ(messaggio(cloud->preparaRipristino(QStringLiteral("x"))), msgConfigurazione);
    EXPECT_NO_THROW(await(cloud->automatico()));
    // A credential stored by hand that would break the header is refused before sending.
    eseguiSql(*t.db, QStringLiteral("UPDATE azienda SET licenza = ? WHERE id = 1"),
              {QStringLiteral("L1\nX: y")});
    EXPECT_EQ(messaggio(cloud->elenco()),
              QStringLiteral("La licenza del backup contiene caratteri non validi."));
    EXPECT_TRUE(doppio.richieste().empty());
    // A call refused before sending is not an attempt; recording it would put off the automatic
    // backup by an hour once the configuration is complete.
    EXPECT_EQ(impostazione("backup_cloud_tentativo"), std::nullopt);
    EXPECT_EQ(impostazione("backup_cloud_errore"), std::nullopt);
}

TEST_F(BackupCloudTest, UploadsACompressedCopyWithItsQueryAndCredential) {
    configura();
    imposta("segno", "prima del backup");
    PianiRegistrati piani;

    // The time given here, 9 March 23:30, differs from the clock's 10 March 12:00, so the records
    // checked at the end show which of the two was used.
    const BackupRemoto creato =
        await(cloud->invia(QStringLiteral("chiusura & co"), std::nullopt, locale(9, 23, 30)));
    piani.ferma();
    EXPECT_TRUE(piani.letture().isEmpty()) << piani.letture().join('\n').toStdString();

    const auto richieste = doppio.richieste();
    ASSERT_EQ(richieste.size(), 1u);
    const BackupDouble::Richiesta& r = richieste[0];
    EXPECT_EQ(r.metodo, "POST");
    // Reason and device are percent-encoded: a bare ampersand would end the value and start
    // another parameter, so "chiusura & co" travels as chiusura%20%26%20co. The db9 at the end
    // matches the user_version 9 read from the received copy.
    EXPECT_EQ(r.percorso, BackupDouble::percorso +
                              "?motivo=chiusura%20%26%20co&dispositivo=cassa%201%262&versione=db9");
    EXPECT_EQ(r.intestazioni.value(BackupDouble::intestazioneLicenza), kLicenza.toUtf8());
    EXPECT_EQ(r.intestazioni.value("content-type"), "application/gzip");
    EXPECT_EQ(r.intestazioni.value("content-length").toLongLong(), r.corpo.size());

    // The body is a gzip of a consistent copy holding the live rows.
    const QString copia = QDir(temp).filePath(QStringLiteral("ricevuta.sqlite"));
    scrivi(copia, gunzip(r.corpo));
    EXPECT_EQ(colonna(copia, "SELECT valore FROM impostazioni WHERE chiave = 'segno'"),
              QStringList{"prima del backup"});
    EXPECT_EQ(colonna(copia, "PRAGMA user_version"), QStringList{"9"});
    QFile::remove(copia);

    EXPECT_EQ(creato.nome, doppio.copie().at(0).nome);
    EXPECT_EQ(creato.dimensione, r.corpo.size());
    EXPECT_EQ(creato.motivo, "chiusura & co");
    EXPECT_EQ(creato.giornata, "2026-03-01");
    EXPECT_EQ(creato.creato, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC).toLocalTime());

    // `ora` is both the attempt and the success; the temporary files are gone.
    EXPECT_EQ(impostazione("backup_cloud_tentativo"), "2026-03-09T23:30:00");
    EXPECT_EQ(impostazione("backup_cloud_ultimo"), "2026-03-09T23:30:00");
    EXPECT_EQ(impostazione("backup_cloud_errore"), std::nullopt);
    EXPECT_EQ(await(cloud->stato()), (StatoBackupCloud{locale(9, 23, 30), std::nullopt}));
    EXPECT_TRUE(fileIn(temp).isEmpty()) << fileIn(temp).join(' ').toStdString();
}

TEST_F(BackupCloudTest, UploadsTheCallersFileAndKeepsIt) {
    configura();
    const QString file = QDir(t.documents()).filePath(QStringLiteral("copia_locale.sqlite"));
    // Version 7 shows that the given file goes out as it is, byte for byte once unpacked, instead
    // of a fresh copy of the live database.
    const QByteArray contenuto = sqliteConVersione(temp, 7);
    scrivi(file, contenuto);
    imposta("backup_cloud_errore", "vecchio errore");

    await(cloud->invia(QStringLiteral("aggiornamento"), file));
    ASSERT_EQ(doppio.richieste().size(), 1u);
    EXPECT_EQ(gunzip(doppio.richieste()[0].corpo), contenuto);
    EXPECT_TRUE(QFileInfo::exists(file));
    // Without `ora`, each record takes the clock's time.
    EXPECT_EQ(impostazione("backup_cloud_tentativo"), "2026-03-10T12:00:00");
    EXPECT_EQ(impostazione("backup_cloud_ultimo"), "2026-03-10T12:00:00");
    EXPECT_EQ(impostazione("backup_cloud_errore"), std::nullopt);
    EXPECT_TRUE(fileIn(temp).isEmpty());
}

TEST_F(BackupCloudTest, EachServiceFailureIsRecordedWithItsMessage) {
    configura();
    // A known last success, which the failures must leave alone, since the automatic schedule
    // counts from it.
    imposta("backup_cloud_ultimo", "2026-03-01T08:00:00");
    const quint16 chiusa = test::portaChiusa();
    struct Caso {
        const char* nome;
        std::optional<BackupDouble::Guasto> guasto;
        QString attesa;
        bool prefisso = false;
    };
    // The service's own error text is used when the JSON has one, with status 500 as well as 200;
    // otherwise the message carries the status code. Status 200 is not enough for success: the
    // body must be JSON with success as a real boolean, so the text "true" is refused.
    const Caso casi[] = {
        {"not json, 503", BackupDouble::json("<html>busy</html>", 503),
         "Il server ha risposto 503."},
        {"500 with a JSON error", BackupDouble::json(R"({"error":"Disco pieno."})", 500),
         "Disco pieno."},
        {"not json, 200", BackupDouble::json("ok"), "Il server ha risposto 200."},
        {"success false with error", BackupDouble::successoFalso("Spazio esaurito."),
         "Spazio esaurito."},
        {"success false, no error", BackupDouble::successoFalso(std::nullopt),
         "Il server ha risposto 200."},
        {"success not a bool", BackupDouble::json(R"({"success":"true"})"),
         "Il server ha risposto 200."},
        {"late status line", BackupDouble::lento(1500ms), msgNonRisponde},
        {"closed without an answer", BackupDouble::chiusura(),
         "Errore di comunicazione con il server: ", true},
        {"redirect elsewhere", doppio.rinvioAltrove(), "Il server ha risposto 307."},
    };
    // Only the last limit is shortened: 500 ms against an answer that comes after 1500 ms gives
    // the "non risponde" message, while the other two limits keep their two seconds.
    cloud = nuovo(BackupCloudTempi{2000ms, 2000ms, 500ms});
    for (const Caso& c : casi) {
        doppio.guasto(c.guasto);
        // Gives each case its own attempt time, 12:01, 12:02 and so on, so a record left by the
        // case before cannot satisfy the check.
        clock->advance(1min);
        const QString m = messaggio(cloud->invia(QStringLiteral("manuale")));
        if (c.prefisso) {
            EXPECT_TRUE(m.startsWith(c.attesa) && m.size() > c.attesa.size())
                << c.nome << ": " << m.toStdString();
        } else {
            EXPECT_EQ(m, c.attesa) << c.nome;
        }
        EXPECT_EQ(impostazione("backup_cloud_errore"), m) << c.nome;
        EXPECT_EQ(impostazione("backup_cloud_tentativo"), adessoIso(clock->now())) << c.nome;
        EXPECT_EQ(impostazione("backup_cloud_ultimo"), "2026-03-01T08:00:00") << c.nome;
        EXPECT_TRUE(fileIn(temp).isEmpty()) << c.nome;
        EXPECT_TRUE(doppio.attendiChiusure(2s)) << c.nome;
        // The list reads replies the same way.
        EXPECT_EQ(messaggio(cloud->elenco()), m) << c.nome;
    }
    // The credential never reached the other origin.
    EXPECT_TRUE(doppio.richiesteAltrove().empty());

    doppio.guasto(std::nullopt);
    // Saving does not try the credential against the service; a wrong one shows at the first
    // upload.
    EXPECT_EQ(messaggio(cloud->salvaConfigurazione(doppio.indirizzo(), QStringLiteral("altra"))),
              "<nessun errore>");
    EXPECT_EQ(messaggio(cloud->invia(QStringLiteral("manuale"))), "Licenza non valida.");
    await(cloud->salvaConfigurazione(QStringLiteral("http://127.0.0.1:%1").arg(chiusa)));
    EXPECT_EQ(messaggio(cloud->invia(QStringLiteral("manuale"))), msgNonRaggiungibile);
    EXPECT_EQ(impostazione("backup_cloud_errore"), msgNonRaggiungibile);
}

TEST_F(BackupCloudTest, ACopyFailureIsNotRecorded) {
    configura();
    // The temporary folder is missing: VACUUM INTO cannot write there.
    QDir(temp).removeRecursively();
    EXPECT_THROW(await(cloud->invia(QStringLiteral("manuale"))), DbError);
    // The attempt is written before the copy is made, so it stays even when the copy fails.
    EXPECT_EQ(impostazione("backup_cloud_tentativo"), "2026-03-10T12:00:00");
    EXPECT_EQ(impostazione("backup_cloud_errore"), std::nullopt);
    EXPECT_TRUE(doppio.richieste().empty());
    // The periodic job lets it pass too, for its caller to log.
    imposta("backup_cloud_tentativo", std::nullopt);
    // The attempt had to be cleared just before: stamped with the clock's present time, it would
    // have made automatico() return without trying, and nothing would be thrown.
    EXPECT_THROW(await(cloud->automatico()), DbError);
    // A missing caller's file is a local failure as well.
    QDir().mkpath(temp);
    EXPECT_THROW(await(cloud->invia(QStringLiteral("chiusura"), t.dir.filePath("manca.sqlite"))),
                 std::runtime_error);
    EXPECT_EQ(impostazione("backup_cloud_errore"), std::nullopt);
}

TEST_F(BackupCloudTest, AutomaticUploadFollowsTheLastSuccessAndAttempt) {
    configura();
    // An upload is due when the last success is at least 20 hours old and the last attempt at
    // least one hour old. At 12:00, a success at 16:00 the day before is exactly 20 hours old and
    // qualifies, while one at 17:00 is 19 and does not; an attempt at 11:01 blocks, one at 11:00
    // does not. A missing or future time does not block, nor does an unreadable success, so a
    // clock set back cannot hold up the backups.
    struct Caso {
        const char* nome;
        std::optional<QString> ultimo;
        std::optional<QString> tentativo;
        bool carica;
    };
    // Now is 2026-03-10 12:00.
    const Caso casi[] = {
        {"never done", std::nullopt, std::nullopt, true},
        {"success 19 h ago", "2026-03-09T17:00:00", "2026-03-09T17:00:00", false},
        {"success 20 h ago", "2026-03-09T16:00:00", "2026-03-09T16:00:00", true},
        {"success 20 h ago, attempt 59 min ago", "2026-03-09T16:00:00", "2026-03-10T11:01:00",
         false},
        {"success 20 h ago, attempt 1 h ago", "2026-03-09T16:00:00", "2026-03-10T11:00:00", true},
        {"success in the future", "2026-03-11T09:00:00", std::nullopt, true},
        {"attempt in the future", "2026-03-09T10:00:00", "2026-03-10T12:00:01", true},
        {"unreadable success", "ieri", std::nullopt, true},
    };
    std::size_t inviate = 0;
    for (const Caso& c : casi) {
        imposta("backup_cloud_ultimo", c.ultimo);
        imposta("backup_cloud_tentativo", c.tentativo);
        await(cloud->automatico());
        if (c.carica) ++inviate;
        ASSERT_EQ(doppio.richieste().size(), inviate) << c.nome;
        if (c.carica) {
            EXPECT_EQ(impostazione("backup_cloud_ultimo"), "2026-03-10T12:00:00") << c.nome;
            EXPECT_TRUE(doppio.richieste().back().percorso.contains("motivo=automatico"));
        }
    }

    // A failure is swallowed and recorded; the next hour's attempt waits.
    imposta("backup_cloud_ultimo", std::nullopt);
    imposta("backup_cloud_tentativo", std::nullopt);
    doppio.guasto(BackupDouble::json("", 500));
    EXPECT_NO_THROW(await(cloud->automatico()));
    EXPECT_EQ(impostazione("backup_cloud_errore"), "Il server ha risposto 500.");
    EXPECT_EQ(impostazione("backup_cloud_tentativo"), "2026-03-10T12:00:00");
    EXPECT_EQ(impostazione("backup_cloud_ultimo"), std::nullopt);
    // The failure was at 12:00. At 12:59 nothing is sent, so the count has grown by the failed
    // request alone; at 13:00 the hour is full and another one goes out, as there is still no
    // success.
    clock->advance(59min);
    await(cloud->automatico());
    EXPECT_EQ(doppio.richieste().size(), inviate + 1);
    clock->advance(1min);
    await(cloud->automatico());
    EXPECT_EQ(doppio.richieste().size(), inviate + 2);
}

TEST_F(BackupCloudTest, ListsInTheServicesOrder) {
    configura();
    // Added newest first and against the alphabet, so sorting by name or by ascending date would
    // swap the two.
    doppio.aggiungi({"b.gz", "12345", "chiusura", "2026-03-02T21:30:00Z", "2026-03-02"});
    doppio.aggiungi({"a.gz", "1", "", "2026-03-01T10:00:00+01:00", std::nullopt});
    const QList<BackupRemoto> elenco = await(cloud->elenco());
    ASSERT_EQ(elenco.size(), 2);
    // The size is the stored length, 5 for "12345". 21:30 UTC is expected as 22:30, which holds
    // where local time is one hour ahead of UTC in early March; the +01:00 time of the second
    // entry stays 10:00 there.
    EXPECT_EQ(elenco[0],
              (BackupRemoto{"b.gz", 5, QDateTime(QDate(2026, 3, 2), QTime(22, 30), Qt::LocalTime),
                            "chiusura", "2026-03-02"}));
    EXPECT_EQ(elenco[1], (BackupRemoto{"a.gz", 1, locale(1, 10), "manuale", std::nullopt}));
    // Needed beside the comparison, since two QDateTime values are equal when they name the same
    // instant, whatever their time spec.
    EXPECT_EQ(elenco[1].creato.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(doppio.richieste().at(0).metodo, "GET");
    EXPECT_EQ(doppio.richieste().at(0).percorso, BackupDouble::percorso);
}

TEST(BackupCloudControllo, ChecksTheHeaderAndVersion) {
    // The signature ends in a NUL byte, which belongs to the 16 compared bytes; the explicit
    // length keeps it in. With the 84 zeros it makes the 100 bytes of a SQLite header.
    QByteArray base("SQLite format 3\0", 16);
    base.append(QByteArray(84, '\0'));
    auto conVersione = [&](quint32 v) {
        QByteArray b = base;
        // Writes user_version at offset 60, most significant byte first, as SQLite stores it. For
        // 9 the shifts 24, 16, 8 and 0 give 0, 0, 0, 9; for 0x80000001 they give 0x80, 0, 0, 1.
        for (int i = 0; i < 4; ++i) b[60 + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
        return b;
    };
    const QString nonDb = QStringLiteral("Il backup non contiene un database.");
    const QString nonNostro = QStringLiteral("Il backup non è un database di TAVOLEX Zelto.");
    const QString nuovo = QStringLiteral(
        "Il backup viene da una versione più nuova di TAVOLEX Zelto: aggiorna prima l'app.");
    QByteArray altraFirma = conVersione(9);
    altraFirma[15] = ' ';
    // The accepted range is 1 to 9, tested at both ends, with 0 and 10 just outside. The input of
    // 99 bytes is one short of a full header. An empty expected text means that no exception
    // comes.
    const std::pair<QByteArray, QString> casi[] = {
        {QByteArray(), nonDb},
        {conVersione(9).left(99), nonDb},
        {altraFirma, nonDb},
        {conVersione(0), nonNostro},
        {conVersione(1), {}},
        {conVersione(9), {}},
        {conVersione(10), nuovo},
        // Read unsigned: a huge version is newer, not negative.
        {conVersione(0x80000001u), nuovo},
    };
    for (const auto& [byte, attesa] : casi) {
        QString m;
        try {
            BackupCloud::controllaDatabase(byte);
        } catch (const BackupCloudException& e) {
            m = e.messaggio();
        }
        EXPECT_EQ(m, attesa) << byte.toHex().left(40).toStdString();
    }
}

TEST_F(BackupCloudTest, RefusesDamagedDownloadsAndStagesNothing) {
    configura();
    QByteArray rotto = sqliteConVersione(temp, 9);
    // A valid header over pages of garbage.
    rotto.append(QByteArray(8192, '\x5a'));
    // Starts at 100 to leave the header intact, version 9 included. A check of the header alone
    // would accept this file, so the damage has to be found in the pages themselves.
    for (qsizetype i = 100; i < rotto.size(); ++i) rotto[i] = static_cast<char>(i * 7);
    const QByteArray intero = gzip(sqliteConVersione(temp, 9));
    struct Caso {
        QString nome;
        QByteArray gzip;
        QString attesa;
    };
    const QList<Caso> casi = {
        {"non gzip", "questo non è gzip", msgRovinato},
        {"gzip troncato", intero.left(intero.size() / 2), msgRovinato},
        {"vuoto", "", msgRovinato},
        {"testo", gzip("solo testo, niente database"), "Il backup non contiene un database."},
        {"versione 0", gzip(sqliteConVersione(temp, 0)),
         "Il backup non è un database di TAVOLEX Zelto."},
        {"versione 10", gzip(sqliteConVersione(temp, 10)),
         "Il backup viene da una versione più nuova di TAVOLEX Zelto: aggiorna prima l'app."},
        {"pagine rovinate", gzip(rotto), msgRovinato},
    };
    for (const Caso& c : casi) {
        BackupDouble::Copia copia;
        copia.nome = c.nome;
        copia.gzip = c.gzip;
        doppio.aggiungi(copia);
        EXPECT_EQ(messaggio(cloud->preparaRipristino(c.nome)), c.attesa) << c.nome.toStdString();
        // Either file left here could be picked up at the next start, so a refused download must
        // leave neither.
        EXPECT_FALSE(QFileInfo::exists(QDir(t.documents()).filePath(BackupCloud::fileRipristino)));
        EXPECT_FALSE(
            QFileInfo::exists(QDir(t.documents()).filePath(BackupCloud::fileRipristinoJson)));
        EXPECT_TRUE(fileIn(temp).isEmpty()) << c.nome.toStdString();
    }
    // The service's own refusals.
    EXPECT_EQ(messaggio(cloud->preparaRipristino(QStringLiteral("manca"))), "Backup non trovato.");
    doppio.guasto(BackupDouble::json("<html/>", 502));
    EXPECT_EQ(messaggio(cloud->preparaRipristino(QStringLiteral("manca"))),
              "Il server ha risposto 502.");
    // A download failure is not an upload failure: nothing recorded.
    EXPECT_EQ(impostazione("backup_cloud_errore"), std::nullopt);
}

TEST_F(BackupCloudTest, RestoreRoundTripOnRealFiles) {
    const QDir documenti(t.documents());
    configura();
    imposta("segno", "nella copia");
    const BackupRemoto copia =
        await(cloud->invia(QStringLiteral("manuale"), std::nullopt, locale(9, 22)));

    // The installation moves on: other settings and rows after the copy.
    imposta("segno", "dopo la copia");
    imposta("backup_cloud_errore", "errore di oggi");
    // The clock moves on, but the carried attempt stays at 22:00 of the day before: listing and
    // preparing a restore do not count as attempts.
    clock->set(locale(10, 18, 45));
    ASSERT_EQ(await(cloud->elenco()).value(0).nome, copia.nome);
    // A name with "/" stays one path component.
    ASSERT_TRUE(copia.nome.contains('/') && copia.nome.contains(' '));

    await(cloud->preparaRipristino(copia.nome));
    EXPECT_EQ(doppio.richieste().back().percorso,
              BackupDouble::percorso + QUrl::toPercentEncoding(copia.nome));
    EXPECT_TRUE(doppio.richieste().back().percorso.contains("%2F"));
    // Compared byte for byte, so the compact form and the order of the members are fixed too. The
    // values are those of the running installation at this time, including the error written after
    // the copy was made.
    EXPECT_EQ(leggi(documenti.filePath(BackupCloud::fileRipristinoJson)),
              "{\"url\":\"" + doppio.indirizzo().toUtf8() + "\",\"licenza\":\"" +
                  kLicenza.toUtf8() +
                  "\",\"backup_cloud_ultimo\":\"2026-03-09T22:00:00\","
                  "\"backup_cloud_errore\":\"errore di oggi\","
                  "\"backup_cloud_tentativo\":\"2026-03-09T22:00:00\"}");
    EXPECT_TRUE(fileIn(temp).isEmpty());
    // The live database is untouched until the next start.
    EXPECT_EQ(impostazione("segno"), "dopo la copia");

    // The next start: the database is closed, with side files beside it.
    cloud.reset();
    await(t.db->close());
    scrivi(t.path() + "-wal", "wal");
    scrivi(t.path() + "-journal", "journal");
    const QByteArray vecchio = leggi(t.path());

    // The time of the start, not of the download, names the files set aside: 11 March 2026,
    // 07:05:00 gives 20260311070500.
    const FixedClock avvio(locale(11, 7, 5));
    ASSERT_TRUE(BackupCloud::applicaRipristino(t.documents(), avvio));
    const QString prima =
        documenti.filePath("tavolex_zelto_prima_del_ripristino_20260311070500.sqlite");
    EXPECT_EQ(leggi(prima), vecchio);
    EXPECT_EQ(leggi(prima + "-wal"), "wal");
    EXPECT_EQ(leggi(prima + "-journal"), "journal");
    // SQLite pairs side files with a database by name. Left in place, the old -wal or -journal
    // could be taken for that of the restored file and damage it.
    EXPECT_FALSE(QFileInfo::exists(t.path() + "-wal"));
    EXPECT_FALSE(QFileInfo::exists(t.path() + "-journal"));
    EXPECT_FALSE(QFileInfo::exists(documenti.filePath(BackupCloud::fileRipristino)));
    EXPECT_FALSE(QFileInfo::exists(documenti.filePath(BackupCloud::fileRipristinoJson)));
    // The settings file outlives the swap under another name: applicaRipristino() works on closed
    // files, and the values can be written only when the restored database is open.
    EXPECT_TRUE(QFileInfo::exists(documenti.filePath(BackupCloud::fileImpostazioniPortate)));
    // Nothing staged any more: a second start swaps nothing.
    EXPECT_FALSE(BackupCloud::applicaRipristino(t.documents(), avvio));

    // The restored database opens and gets the installation's settings back.
    t.reopen();
    cloud = nuovo(BackupCloudTempi{2000ms, 2000ms, 2000ms});
    EXPECT_EQ(impostazione("segno"), "nella copia");
    // Still the state of the copy: until completaRipristino() runs, the installation's own values
    // are not in the database, which is why the start-up calls it before its other steps.
    EXPECT_EQ(impostazione("backup_cloud_errore"), std::nullopt);
    await(cloud->completaRipristino());
    EXPECT_EQ(impostazione("backup_cloud_errore"), "errore di oggi");
    EXPECT_EQ(impostazione("backup_cloud_ultimo"), "2026-03-09T22:00:00");
    EXPECT_EQ(impostazione("backup_cloud_tentativo"), "2026-03-09T22:00:00");
    EXPECT_EQ(await(cloud->configurazione()), (ConfigurazioneBackup{kLicenza, doppio.indirizzo()}));
    EXPECT_FALSE(QFileInfo::exists(documenti.filePath(BackupCloud::fileImpostazioniPortate)));
}

TEST_F(BackupCloudTest, ApplyWithoutAStagedDatabase) {
    const QDir documenti(t.documents());
    imposta("segno", "vivo");
    await(t.db->close());
    // Settings without a staged database: nothing may be swapped, and the orphan is deleted so
    // that it cannot join a later restore.
    scrivi(documenti.filePath(BackupCloud::fileRipristinoJson), "{}");
    const QByteArray vivo = leggi(t.path());
    EXPECT_FALSE(BackupCloud::applicaRipristino(t.documents(), *clock));
    EXPECT_FALSE(QFileInfo::exists(documenti.filePath(BackupCloud::fileRipristinoJson)));
    EXPECT_EQ(leggi(t.path()), vivo);

    // A staged database on a first start (no database yet): stale side files go.
    QFile::remove(t.path());
    scrivi(t.path() + "-wal", "orfano");
    scrivi(documenti.filePath(BackupCloud::fileRipristino), vivo);
    // True although there was no database to set aside: the result tells whether a staged file was
    // put in place.
    EXPECT_TRUE(BackupCloud::applicaRipristino(t.documents(), *clock));
    EXPECT_EQ(leggi(t.path()), vivo);
    EXPECT_FALSE(QFileInfo::exists(t.path() + "-wal"));
    EXPECT_TRUE(documenti.entryList({"tavolex_zelto_prima_del_ripristino_*"}).isEmpty());
}

TEST_F(BackupCloudTest, CompletingNeverFailsAndAlwaysDeletesTheFile) {
    const QString portate = QDir(t.documents()).filePath(BackupCloud::fileImpostazioniPortate);
    await(
        cloud->salvaConfigurazione(QStringLiteral("https://vecchio.example"), QStringLiteral("V")));
    imposta("backup_cloud_errore", "prima");
    struct Caso {
        const char* nome;
        QByteArray json;
        std::optional<QString> url;
        std::optional<QString> licenza;
        std::optional<QString> errore;
    };
    // The cases share one database, each starting from what the one before left. The order
    // matters: the first two change nothing, and the empty object, which clears all three values,
    // comes last.
    const Caso casi[] = {
        {"not json", "{non json", "https://vecchio.example", "V", "prima"},
        // Stops at the address; the later settings are not written.
        {"address of the wrong form",
         R"({"url":"ftp://x","licenza":"N","backup_cloud_errore":"e"})", "https://vecchio.example",
         "V", "prima"},
        // Absent members clear what they name.
        {"empty object", "{}", "", std::nullopt, std::nullopt},
    };
    for (const Caso& c : casi) {
        scrivi(portate, c.json);
        EXPECT_NO_THROW(await(cloud->completaRipristino())) << c.nome;
        // Deleted after a failure too; a file that cannot be applied would otherwise be tried
        // again at the next start.
        EXPECT_FALSE(QFileInfo::exists(portate)) << c.nome;
        EXPECT_EQ(impostazione("backup_cloud_url"), c.url) << c.nome;
        EXPECT_EQ(licenzaScritta(), c.licenza) << c.nome;
        EXPECT_EQ(impostazione("backup_cloud_errore"), c.errore) << c.nome;
    }
    // No file: nothing happens.
    EXPECT_NO_THROW(await(cloud->completaRipristino()));
}
