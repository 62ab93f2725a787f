/*
 * Covers what needs no download: the rules for versions, file names and digests, the JSON form of
 * a version, the state carica() restores from the settings, and the real device actions. The text
 * json() writes is what the settings cache and carica() reads back, so the JSON tests and the
 * start tests describe two ends of one path. Tests of the start write the settings first and then
 * build the service. The device actions run on a real database and backup, with only the start and
 * the end of processes replaced by recorders.
 */
#include <QCryptographicHash>
#include <QJsonDocument>

#include "data/aggiornamenti_fixture.h"
#include "data/analisi_repo.h"
#include "data/backup_cloud.h"
#include "doubles/backup_double.h"

using namespace tavolex;
using namespace tavolex::test;

namespace {

TEST(AggiornamentiRegole, versioneInstallata) {
    struct Caso {
        const char* prodotto;
        const char* versione;
        qint64 build;
    };
    const Caso casi[] = {
        {"1.0.13+17", "1.0.13", 17}, {"1.0.13+abc", "1.0.13", 0}, {"1.0.13+", "1.0.13", 0},
        {"1.0.13", "1.0.13", 0},     {"2.1+17.5", "2.1", 0},
    };
    for (const Caso& c : casi) {
        const auto [versione, build] = Aggiornamenti::versioneInstallata(c.prodotto);
        EXPECT_EQ(versione, QString(c.versione)) << c.prodotto;
        EXPECT_EQ(build, c.build) << c.prodotto;
    }
}

// The version becomes part of a file name, so it must not be able to change the folder.
// Separators, a colon, white space, a final line break, accented letters and texts above 40
// characters are refused; dots, hyphens and underscores pass.
TEST(AggiornamentiRegole, ilFileDellInstallatoreRestaNellaCartellaTemporanea) {
    QTemporaryDir temp;
    // Brought to the same absolute, cleaned form that absolutePath() is compared in below.
    const QString cartella = QDir::cleanPath(QDir(temp.path()).absolutePath());
    struct Caso {
        QString versione;
        bool ammessa;
    };
    const Caso casi[] = {
        {"1.0.14", true},
        {"1.0.14-beta_2", true},
        {"..", true},  // "TavolexZelto_Setup_...exe": still one name in the folder
        {QString(40, u'9'), true},
        {QString(41, u'9'), false},
        {"", false},
        {"../../Windows/evil", false},
        {"..\\..\\evil", false},
        {"1.0/../../evil", false},
        {"C:evil", false},
        {"1.0.14\n", false},
        {"1.0.14 ", false},
        {"1.0.14\u00e8", false},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(Aggiornamenti::versioneAmmessa(c.versione), c.ammessa)
            << c.versione.toStdString();
        // Must have a value exactly when versioneAmmessa() agrees; if the two rules drifted apart,
        // a version could be accepted and then have no file, or the reverse.
        const std::optional<QString> file =
            Aggiornamenti::fileInstallatore(temp.path(), c.versione);
        ASSERT_EQ(file.has_value(), c.ammessa) << c.versione.toStdString();
        if (file) {
            EXPECT_EQ(QFileInfo(*file).absolutePath(), cartella);
            EXPECT_EQ(QFileInfo(*file).fileName(), "TavolexZelto_Setup_" + c.versione + ".exe");
        }
    }
    // Without a temporary folder there is no path, even for a permitted version.
    EXPECT_FALSE(Aggiornamenti::fileInstallatore({}, "1.0.14"));
}

// The digest is compared as hexadecimal text of full length, in either letter case. 63 of the 64
// digits or a space at one end are enough to fail, as nothing is trimmed or compared by prefix.
TEST(AggiornamentiRegole, unDigestVuotoOMalformatoNonCorrispondeMai) {
    const QByteArray digest = QCryptographicHash::hash("ciao", QCryptographicHash::Sha256);
    const QString hex = QString::fromLatin1(digest.toHex());
    EXPECT_TRUE(Aggiornamenti::digestCorrisponde(hex, digest));
    EXPECT_TRUE(Aggiornamenti::digestCorrisponde(hex.toUpper(), digest));
    EXPECT_FALSE(Aggiornamenti::digestCorrisponde({}, digest));
    // Two empty values are equal, yet they must not match: a feed without a digest would otherwise
    // approve a file whose digest could not be computed.
    EXPECT_FALSE(Aggiornamenti::digestCorrisponde({}, {}));
    EXPECT_FALSE(Aggiornamenti::digestCorrisponde(hex.left(63), digest));
    EXPECT_FALSE(Aggiornamenti::digestCorrisponde(hex + " ", digest));
    EXPECT_FALSE(Aggiornamenti::digestCorrisponde(" " + hex, digest));
    QString altro = hex;
    // Swaps the first digit for another valid one, so the text keeps its length and form and only
    // its value differs.
    altro[0] = altro[0] == u'0' ? u'1' : u'0';
    EXPECT_FALSE(Aggiornamenti::digestCorrisponde(altro, digest));
}

TEST(VersioneOnlineJson, membriInOrdineConIPredefinitiENumeriInteri) {
    // The members come in a different order, with a fractional type for the build and capital
    // letters in the digest. The result has a fixed order, whole numbers, a lower-case digest, and
    // 0 or an empty text for what is absent, so equal versions give equal texts. Items of novita
    // that are not text are turned into text.
    const std::optional<VersioneOnline> v = VersioneOnline::daJson(
        QJsonObject{{"novita", QJsonArray{"Più veloce", 3, true, QJsonValue()}},
                    {"url", "https://www.tavolex.it/s.exe"},
                    {"build", 18.0},
                    {"versione", "1.0.14"},
                    {"sha256", "ABCDEF"}});
    ASSERT_TRUE(v);
    EXPECT_EQ(
        v->json(),
        R"({"versione":"1.0.14","build":18,"build_minima":0,"url":"https://www.tavolex.it/s.exe",)"
        R"("sha256":"abcdef","byte":0,"data":"","novita":["Più veloce","3","true","null"]})");

    // What is cached reads back the same.
    EXPECT_EQ(VersioneOnline::daJson(QJsonDocument::fromJson(v->json().toUtf8()).object()), v);
}

// Each case is the valid entry with one member removed or replaced, or something that is not an
// object. A failure therefore points at a single rule.
TEST(VersioneOnlineJson, senzaVersioneUtilizzabile) {
    const QJsonObject buona{{"versione", "1.0.14"}, {"build", 18}, {"url", "https://x.it/s.exe"}};
    auto senza = [&](const char* membro) {
        QJsonObject o = buona;
        o.remove(membro);
        return o;
    };
    auto con = [&](const char* membro, const QJsonValue& valore) {
        QJsonObject o = buona;
        o[membro] = valore;
        return o;
    };
    // Checked first: if the base entry were itself refused, all the cases below would pass without
    // testing anything.
    ASSERT_TRUE(VersioneOnline::daJson(buona));
    // Required members are not converted: a build given as the text "18" or a version given as the
    // number 14 is refused. So are a number too large for an integer, a version unfit for a file
    // name and an address that is not https.
    const QJsonValue casi[] = {
        QJsonValue("non un oggetto"),
        QJsonArray{buona},
        senza("versione"),
        senza("build"),
        senza("url"),
        con("versione", ""),
        con("versione", 14),
        con("versione", "../../evil"),
        con("build", "18"),
        con("build", 1e300),
        con("url", ""),
        con("url", "http://www.tavolex.it/s.exe"),
        con("url", "file:///C:/s.exe"),
    };
    for (const QJsonValue& c : casi) {
        EXPECT_FALSE(VersioneOnline::daJson(c))
            << QJsonDocument(QJsonObject{{"v", c}}).toJson(QJsonDocument::Compact).toStdString();
    }
    // Optional members of the wrong kind count as absent.
    QJsonObject storta = buona;
    // Not converted either: the text "20" gives 0. Read as 20 it would make the update mandatory
    // on build 17. A wrong optional member does not cost the whole version.
    storta["build_minima"] = "20";
    storta["sha256"] = 5;
    storta["byte"] = "grande";
    storta["novita"] = "una riga";
    const std::optional<VersioneOnline> v = VersioneOnline::daJson(storta);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->buildMinima, 0);
    EXPECT_EQ(v->sha256, "");
    EXPECT_EQ(v->byte, 0);
    EXPECT_TRUE(v->novita.isEmpty());
}

// ---- carica ----

using Carica = AggiornamentiTest;

// The running build is 17. An update is offered when the stored build is higher, and is mandatory
// only when the minimum is above 17: 18 is, 17 is not. The news are shown when the stored version
// is the running one and the last build seen is a lower number, such as 16; a missing or
// unreadable number shows nothing.
TEST_F(Carica, statoRipristinatoDalleImpostazioni) {
    const QString v18 =
        R"({"versione":"1.0.14","build":18,"build_minima":0,"url":"https://x.it/s.exe","sha256":"","byte":0,"data":"","novita":["a"]})";
    const QString v18min18 =
        R"({"versione":"1.0.14","build":18,"build_minima":18,"url":"https://x.it/s.exe","novita":["a"]})";
    const QString v18min17 =
        R"({"versione":"1.0.14","build":18,"build_minima":17,"url":"https://x.it/s.exe"})";
    const QString v17 =
        R"({"versione":"1.0.13","build":17,"url":"https://x.it/s.exe","novita":["Novità 1","Novità 2"]})";
    const QString v16 =
        R"({"versione":"1.0.12","build":16,"url":"https://x.it/s.exe","novita":["x"]})";
    const QString ostile = R"({"versione":"../x","build":18,"url":"https://x.it/s.exe"})";

    struct Caso {
        const char* nome;
        std::optional<QString> ultima;
        std::optional<QString> vista;
        std::optional<qint64> buildOnline;
        FaseAggiornamento fase;
        bool obbligatorio;
        std::optional<QStringList> novita;
        // The build seen after the start. It is 17 in each row, because carica() records the
        // running build whatever it found.
        QString vistaDopo;
    };
    const Caso casi[] = {
        {"prima partenza", {}, {}, {}, FaseAggiornamento::nessuna, false, {}, "17"},
        {"ultima vuota", "", "17", {}, FaseAggiornamento::nessuna, false, {}, "17"},
        {"ultima non JSON", "{rotto", "17", {}, FaseAggiornamento::nessuna, false, {}, "17"},
        {"versione ostile", ostile, "17", {}, FaseAggiornamento::nessuna, false, {}, "17"},
        {"più nuova", v18, "17", 18, FaseAggiornamento::disponibile, false, {}, "17"},
        {"obbligatoria", v18min18, "17", 18, FaseAggiornamento::disponibile, true, {}, "17"},
        {"minima uguale", v18min17, "17", 18, FaseAggiornamento::disponibile, false, {}, "17"},
        {"appena aggiornata", v17, "16", 17, FaseAggiornamento::nessuna, false,
         QStringList{"Novità 1", "Novità 2"}, "17"},
        {"già vista", v17, "17", 17, FaseAggiornamento::nessuna, false, {}, "17"},
        {"vista assente", v17, {}, 17, FaseAggiornamento::nessuna, false, {}, "17"},
        {"vista non numero", v17, "sedici", 17, FaseAggiornamento::nessuna, false, {}, "17"},
        {"cache più vecchia", v16, "16", 16, FaseAggiornamento::nessuna, false, {}, "17"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // carica() writes the build seen, so without this the first-start case would not stay the
        // only one without it, and other rows would inherit settings from the case before.
        eseguiSql(*t.db, "DELETE FROM impostazioni WHERE chiave LIKE 'aggiornamento_%'");
        if (c.ultima) impostazione("aggiornamento_ultima", *c.ultima);
        if (c.vista) impostazione("aggiornamento_build_vista", *c.vista);
        Aggiornamenti& a = crea();
        notifiche = 0;
        await(a.carica());
        ASSERT_TRUE(pumpUntil([&] { return notifiche == 1; }));

        EXPECT_EQ(a.online().has_value(), c.buildOnline.has_value());
        if (c.buildOnline) {
            EXPECT_EQ(a.online()->build, *c.buildOnline);
        }
        EXPECT_EQ(a.fase(), c.fase);
        EXPECT_EQ(a.obbligatorio(), c.obbligatorio);
        EXPECT_EQ(a.novita(), c.novita);
        // nuovaDisponibile() has to agree with the phase, so it is checked against the same
        // expected value.
        EXPECT_EQ(a.nuovaDisponibile(), c.fase == FaseAggiornamento::disponibile);
        EXPECT_EQ(letta("aggiornamento_build_vista"), c.vistaDopo);
    }
}

// The start itself stores 17 as the build seen, so the news are not offered again at the next one.
// novitaViste() withdraws them from the service that is still running.
TEST_F(Carica, leNovitaSonoOfferteUnaVolta) {
    impostazione(
        "aggiornamento_ultima",
        R"({"versione":"1.0.13","build":17,"url":"https://x.it/s.exe","novita":["Nuovo"]})");
    impostazione("aggiornamento_build_vista", "16");
    await(crea().carica());
    EXPECT_EQ(servizio->novita(), QStringList{"Nuovo"});
    servizio->novitaViste();
    EXPECT_FALSE(servizio->novita());

    // The next start finds the build already seen.
    await(crea().carica());
    EXPECT_FALSE(servizio->novita());
}

// The time is read back in the format the check writes. A text that is no date gives no time at
// all instead of an error or an invalid date.
TEST_F(Carica, oraDellUltimoControllo) {
    impostazione("aggiornamento_controllo", "2026-12-01T08:05:09");
    await(crea().carica());
    EXPECT_EQ(servizio->ultimoControllo(), QDateTime(QDate(2026, 12, 1), QTime(8, 5, 9)));

    impostazione("aggiornamento_controllo", "ieri sera");
    await(crea().carica());
    EXPECT_FALSE(servizio->ultimoControllo());
}

// Called twice to show that the first call leaves nothing behind: no start, no error and no change
// of phase.
TEST_F(Carica, installaSenzaInstallatoreNonFaNulla) {
    Aggiornamenti& a = crea();
    await(a.carica());
    await(a.installa());
    await(a.installa());
    EXPECT_TRUE(azioni->installati().isEmpty());
    EXPECT_EQ(a.fase(), FaseAggiornamento::nessuna);
    EXPECT_FALSE(a.errore());
}

// A document in state ERRORE is not waiting for the printer, so the second insert leaves the count
// at 1.
TEST_F(Carica, documentiInStampaContaSoloQuelliDaStampare) {
    Aggiornamenti& a = crea();
    EXPECT_EQ(await(a.documentiInStampa()), 0);
    documentoDaStampare();
    eseguiSql(*t.db,
              "INSERT INTO documenti (uuid, numero, anno, emesso_il, data_contabile, "
              "totale_cent, stato_fiscale) VALUES ('d2', 2, 2026, '2026-12-14T12:00:00', "
              "'2026-12-14', 1000, 'ERRORE')");
    EXPECT_EQ(await(a.documentiInStampa()), 1);
}

// ---- The device actions of the running program ----

struct AzioniReali : ::testing::Test {
    struct Avvio {
        QString programma;
        QStringList argomenti;
    };

    // The lambdas reach the fixture through this and read avviaRiesce when they are called, so a
    // test can make the start fail by setting the field.
    AzioniReali() {
        processi.avvia = [this](const QString& programma, const QStringList& argomenti) {
            avvii.push_back({programma, argomenti});
            return avviaRiesce;
        };
        // Returns instead of ending the process, so the state of the database at that moment has
        // to be kept in a field for the test to read.
        processi.termina = [this](int codice) {
            // The database is already closed when the process is ended.
            dbChiusoAllaFine = messaggioDb().has_value();
            codici.push_back(codice);
        };
    }

    // Runs a trivial query to learn whether the database still answers: nothing means it is open,
    // a text is the message of the failure.
    std::optional<QString> messaggioDb() {
        try {
            await(t.db->run([](Conn& c) { c.select("SELECT 1"); }));
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return std::nullopt;
    }

    // Uses the same folders as the cloud service below, so both look for the local copies in the
    // same place.
    AzioniDispositivoReali crea() {
        return AzioniDispositivoReali(*t.db, analisi, cloud,
                                      DbLocation::inFolder(t.documents(), temp.path()), processi);
    }

    // Uploads of the local copy that reached the backup double.
    std::vector<BackupDouble::Richiesta> caricamenti() const {
        // Only POST requests count as uploads; other requests the cloud service may send are left
        // out.
        std::vector<BackupDouble::Richiesta> fatti;
        for (const BackupDouble::Richiesta& r : doppio.richieste()) {
            if (r.metodo == "POST") fatti.push_back(r);
        }
        return fatti;
    }

    // Declared first because analisi and cloud are built on its database. Members are destroyed in
    // reverse order, so both are gone before the database is.
    TempDb t;
    QTemporaryDir temp;
    // Shared by the repository and the cloud service. Its time also ends up in the name of the
    // local copy.
    std::shared_ptr<FixedClock> analisiOra =
        std::make_shared<FixedClock>(QDateTime(QDate(2026, 12, 14), QTime(15, 30, 5)));
    AnalisiRepo analisi{*t.db, analisiOra};
    BackupDouble doppio{QStringLiteral("LIC-1")};
    BackupCloud cloud{
        *t.db, analisiOra, DbLocation::inFolder(t.documents(), temp.path()),
        QStringLiteral("cassa"),
        BackupCloudTempi{std::chrono::milliseconds(2000), std::chrono::milliseconds(2000),
                         std::chrono::milliseconds(2000)}};
    AzioniDispositivoReali::Processi processi;
    std::vector<Avvio> avvii;
    std::vector<int> codici;
    bool avviaRiesce = true;
    bool dbChiusoAllaFine = false;
};

// The installer runs without questions and replaces the program's files, so the sequence matters:
// start it, close the database, then exit with code 0, once. The path is passed with the
// platform's own separators.
TEST_F(AzioniReali, installaConIQuattroArgomentiPoiChiudeEEsce) {
    AzioniDispositivoReali azioni = crea();
    const QString file = QDir(temp.path()).filePath("TavolexZelto_Setup_1.0.14.exe");
    azioni.installa(file);
    ASSERT_EQ(avvii.size(), 1u);
    EXPECT_EQ(avvii[0].programma, QDir::toNativeSeparators(file));
    EXPECT_EQ(avvii[0].argomenti, (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART",
                                               "/CLOSEAPPLICATIONS"}));
    EXPECT_EQ(codici, std::vector<int>{0});
    EXPECT_TRUE(dbChiusoAllaFine);
}

// When the start fails the exception comes before anything is closed: no exit is requested and the
// database still answers, so the program can go on working.
TEST_F(AzioniReali, unInstallatoreCheNonParteNonChiudeNulla) {
    avviaRiesce = false;
    AzioniDispositivoReali azioni = crea();
    EXPECT_ANY_THROW(azioni.installa(QDir(temp.path()).filePath("x.exe")));
    EXPECT_TRUE(codici.empty());
    EXPECT_FALSE(messaggioDb());
}

TEST_F(AzioniReali, copiaLocaleEPoiNelCloudSeConfigurato) {
    // The name is built from the clock: 14 December 2026 at 15:30:05 gives 20261214_153005.
    const QString locale =
        QDir(t.documents()).filePath("backup_tavolex_zelto/tavolex_zelto_20261214_153005.sqlite");
    // Without a cloud configuration: the local copy only.
    crea().copiaDati();
    EXPECT_TRUE(QFileInfo::exists(locale));
    EXPECT_TRUE(doppio.richieste().empty());

    await(cloud.salvaConfigurazione(doppio.indirizzo(), QStringLiteral("LIC-1")));
    // Moves the clock so that the second copy gets a name of its own, ending in 153006, and does
    // not collide with the first.
    analisiOra->advance(std::chrono::seconds(1));
    crea().copiaDati();
    ASSERT_EQ(caricamenti().size(), 1u);
    EXPECT_TRUE(caricamenti()[0].percorso.contains("motivo=aggiornamento"))
        << caricamenti()[0].percorso.toStdString();
    // The uploaded copy is the local one, which stays.
    EXPECT_TRUE(QFileInfo::exists(locale));

    // A cloud failure does not stop the update; it is recorded by the cloud service.
    doppio.guasto(BackupDouble::json(R"({"success":false,"error":"Spazio finito."})", 200));
    analisiOra->advance(std::chrono::seconds(1));
    EXPECT_NO_THROW(crea().copiaDati());
    EXPECT_EQ(await(cloud.stato()).errore, "Spazio finito.");
}

// The local copy is the condition for updating, unlike the cloud one, whose failure is tolerated:
// here the exception must reach the caller.
TEST_F(AzioniReali, senzaCopiaLocaleNonSiAggiorna) {
    // A file where the copies' folder should be: the local copy cannot be made.
    QDir().mkpath(t.documents());
    QFile blocco(QDir(t.documents()).filePath("backup_tavolex_zelto"));
    ASSERT_TRUE(blocco.open(QIODevice::WriteOnly));
    blocco.close();
    // The cloud is configured on purpose. Without this, the lack of requests would only show that
    // there was nowhere to upload to, not that the failed local copy stopped the upload.
    await(cloud.salvaConfigurazione(doppio.indirizzo(), QStringLiteral("LIC-1")));
    EXPECT_ANY_THROW(crea().copiaDati());
    EXPECT_TRUE(doppio.richieste().empty());
}

}  // namespace
