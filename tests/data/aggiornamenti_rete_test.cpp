/*
 * Runs the update service against a loopback server double: feed checks first, then downloads,
 * installs and the query plans they use. A test scripts the double's answer, builds the service
 * with crea(), waits on its futures and compares the phase, the message, the stored settings, the
 * file and the fake's counters. The time limits and the server address go into the configuration
 * when the service is built, so a test has to change them before crea(). A download needs a
 * version learnt from an earlier check, without which scarica() does nothing.
 */
#include <QCryptographicHash>
#include <QDirIterator>
#include <QHostAddress>
#include <QJsonDocument>
#include <QTcpServer>

#include "data/aggiornamenti_fixture.h"
#include "doubles/loopback.h"
#include "support/query_plans.h"

using namespace tavolex;
using namespace tavolex::test;
using namespace std::chrono_literals;

namespace {

// These are compared letter by letter with errore(), so a change of wording in the service has to
// be repeated here.
const QString msgDocumento = "C'è un documento in stampa sulla RT: riprova quando è finito.";
const QString msgCopia =
    "Non riesco a salvare la copia dei dati: non aggiorno. Controlla lo spazio libero e riprova.";
const QString msgNonDisponibile =
    "Il file della versione nuova non è disponibile: riprova più tardi.";
const QString msgNonIntegro = "Il file scaricato non è integro: non lo installo. Riprova.";
const QString msgInterrotto = "Il download si è interrotto: controlla la connessione e riprova.";

// Counts the requests for exactly this path. A result of 0 for the installer's path proves that
// the service stopped before asking for the file, which the phase alone would not show.
int richiesteDi(const AggiornamentiDouble& d, const QByteArray& percorso) {
    int n = 0;
    for (const QByteArray& p : d.richieste()) n += p == percorso ? 1 : 0;
    return n;
}

// ---- controlla ----

using Controlla = AggiornamentiTest;

TEST_F(Controlla, varianteDelFeed) {
    // The setting holds the version as json() writes it, not the bytes of the feed, so the
    // expected text takes the same way through daJson().
    const QString stored18 = [&] { return VersioneOnline::daJson(voce(18))->json(); }();
    QJsonObject min20 = voce(18);
    min20["build_minima"] = 20;
    QJsonObject senzaUrl = voce(18);
    senzaUrl.remove("url");
    QJsonObject ostile = voce(18);
    ostile["versione"] = "..\\..\\Windows\\evil";

    // letto is the answer of controlla(). It is true for a 200 with well-formed JSON even when no
    // version can be used, as with {} or [1,2]; the stored version then becomes an empty text.
    // With a 404, a 500 or broken JSON it is false and nothing is written.
    struct Caso {
        const char* nome;
        AggiornamentiDouble::Feed feed;
        bool letto;
        // What "aggiornamento_ultima" holds after the check (none: not written).
        std::optional<QString> ultima;
        FaseAggiornamento fase;
    };
    // Wraps an entry the way the feed publishes it, as the "windows" member of an object, with
    // status 200.
    auto json = [](const QJsonObject& windows) {
        return AggiornamentiDouble::Feed{
            200, QJsonDocument(QJsonObject{{"windows", windows}}).toJson(QJsonDocument::Compact)};
    };
    const Caso casi[] = {
        {"404", {404, R"({"windows":{}})"}, false, {}, FaseAggiornamento::nessuna},
        {"500 senza corpo", {500, ""}, false, {}, FaseAggiornamento::nessuna},
        {"JSON rotto", {200, R"({"windows":)"}, false, {}, FaseAggiornamento::nessuna},
        {"UTF-8 non valido",
         {200, "{\"windows\":{\"versione\":\"1.0.\xff\"}}"},
         false,
         {},
         FaseAggiornamento::nessuna},
        {"oggetto vuoto", {200, "{}"}, true, "", FaseAggiornamento::nessuna},
        {"non un oggetto", {200, "[1,2]"}, true, "", FaseAggiornamento::nessuna},
        {"membro mancante", json(senzaUrl), true, "", FaseAggiornamento::nessuna},
        {"versione ostile", json(ostile), true, "", FaseAggiornamento::nessuna},
        {"stessa build", json(voce(17)), true, VersioneOnline::daJson(voce(17))->json(),
         FaseAggiornamento::nessuna},
        {"più nuova", json(voce(18)), true, stored18, FaseAggiornamento::disponibile},
        {"minima più alta", json(min20), true, VersioneOnline::daJson(min20)->json(),
         FaseAggiornamento::disponibile},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // The cases share one database. Without this, a version stored by one case would still be
        // there in the next, and a check that writes nothing would seem to have written it.
        eseguiSql(*t.db, "DELETE FROM impostazioni WHERE chiave LIKE 'aggiornamento_%'");
        Aggiornamenti& a = crea();
        await(a.carica());
        // The notice of carica() arrives through the event loop. Waiting for it here keeps it
        // apart from the one of the check, so that a count of 2 below can only mean that the check
        // sent its own.
        ASSERT_TRUE(pumpUntil([&] { return notifiche == 1; }));
        feedDouble.rispondiFeed(c.feed);

        EXPECT_EQ(await(a.controlla()), c.letto);
        EXPECT_EQ(letta("aggiornamento_ultima"), c.ultima);
        EXPECT_EQ(a.fase(), c.fase);
        // The mandatory flag is only set at start.
        EXPECT_FALSE(a.obbligatorio());
        if (c.letto) {
            EXPECT_EQ(letta("aggiornamento_controllo"), "2026-12-14T15:30:05");
            EXPECT_EQ(a.ultimoControllo(), clock->now());
            EXPECT_TRUE(pumpUntil([&] { return notifiche == 2; }));
        } else {
            EXPECT_FALSE(letta("aggiornamento_controllo"));
            EXPECT_FALSE(a.ultimoControllo());
            // Gives a notice that was queued by mistake the chance to arrive before the count is
            // read; without it the test would pass too early.
            QCoreApplication::processEvents();
            EXPECT_EQ(notifiche, 1);
        }
    }
}

// An answer that cannot be read says nothing about versions, so the known one, its phase and its
// stored text all stay. A readable answer without a version is different: {} clears the version.
TEST_F(Controlla, unFeedRottoNonCancellaLaVersioneNota) {
    Aggiornamenti& a = crea();
    conosceVersione();
    const std::optional<QString> prima = letta("aggiornamento_ultima");
    feedDouble.rispondiFeed({200, "<html>manutenzione</html>"});
    EXPECT_FALSE(await(a.controlla()));
    EXPECT_EQ(a.online()->build, 18);
    EXPECT_EQ(a.fase(), FaseAggiornamento::disponibile);
    EXPECT_EQ(letta("aggiornamento_ultima"), prima);

    // A feed that no longer publishes a newer build takes the phase back.
    feedDouble.rispondiFeed({200, "{}"});
    EXPECT_TRUE(await(a.controlla()));
    EXPECT_FALSE(a.online());
    EXPECT_EQ(a.fase(), FaseAggiornamento::nessuna);
}

// With build 17 running, a minimum of 18 makes the update mandatory, but only carica() draws that
// conclusion, from the version the check stored. A check during work therefore never locks the
// running program.
TEST_F(Controlla, laMinimaDiventaObbligatoriaAllaPartenzaSuccessiva) {
    QJsonObject v = voce(18);
    v["build_minima"] = 18;
    feedDouble.rispondiFeed(v);
    Aggiornamenti& a = crea();
    ASSERT_TRUE(await(a.controlla()));
    EXPECT_FALSE(a.obbligatorio());
    // crea() replaces the service and destroys the previous one, so the reference a is no longer
    // valid after this line and the new service is read through servizio.
    await(crea().carica());
    EXPECT_TRUE(servizio->obbligatorio());
}

// The ftp address carries the double's own port, the text after the last colon. If the service
// ignored the scheme and connected anyway, the double would have a request to show.
TEST_F(Controlla, indirizziRifiutatiSenzaConnettersi) {
    for (const QString& server : {QStringLiteral("file:///tmp"),
                                  "ftp://127.0.0.1:" + feedDouble.server().section(':', -1)}) {
        SCOPED_TRACE(server.toStdString());
        EXPECT_FALSE(await(crea(server).controlla()));
    }
    EXPECT_TRUE(feedDouble.richieste().empty());
}

// A closed port and a server that stays silent must both end as a failed check, with false and not
// with an exception.
TEST_F(Controlla, serverChiusoOMuto) {
    EXPECT_FALSE(await(crea("http://127.0.0.1:" + QString::number(portaChiusa())).controlla()));

    // Accepts and never answers: the response limit ends it.
    QTcpServer muto;
    ASSERT_TRUE(muto.listen(QHostAddress::LocalHost, 0));
    // Set before crea(), which copies the limits. The check should end after about 300 ms; the
    // 10000 ms below only keep a check that hangs from blocking the test run.
    tempi.rispostaControllo = 300ms;
    Aggiornamenti& a = crea("http://127.0.0.1:" + QString::number(muto.serverPort()));
    QFuture<bool> f = a.controlla();
    ASSERT_TRUE(pumpUntil([&] { return f.isFinished(); }, 10000));
    EXPECT_FALSE(f.result());
}

// ---- scarica ----

using Scarica = AggiornamentiTest;

// scarica() looks for waiting documents when it is called, so one inserted after the check still
// counts. Both the copy count and the installer requests stay at 0, which fixes the order: printer
// first, then copy, then network.
TEST_F(Scarica, unDocumentoInStampaBloccaPrimaDellaCopia) {
    Aggiornamenti& a = crea();
    conosceVersione();
    documentoDaStampare();
    await(a.scarica());
    EXPECT_EQ(a.fase(), FaseAggiornamento::errore);
    EXPECT_EQ(a.errore(), msgDocumento);
    EXPECT_EQ(azioni->copie(), 0);
    EXPECT_EQ(richiesteDi(feedDouble, AggiornamentiDouble::percorsoInstallatore), 0);
}

// No data copy, no download: the failure is reported before the installer is requested. The second
// half shows that the error phase is not a dead end, since the version is still known and a
// successful download clears the message.
TEST_F(Scarica, unaCopiaFallitaFermaLAggiornamento) {
    Aggiornamenti& a = crea();
    conosceVersione();
    azioni->copiaFallisce(true);
    await(a.scarica());
    EXPECT_EQ(a.fase(), FaseAggiornamento::errore);
    EXPECT_EQ(a.errore(), msgCopia);
    EXPECT_EQ(richiesteDi(feedDouble, AggiornamentiDouble::percorsoInstallatore), 0);

    // From the error phase the way on is a new download.
    azioni->copiaFallisce(false);
    feedDouble.serviInstallatore({.dimensione = 1000});
    await(a.scarica());
    EXPECT_EQ(a.fase(), FaseAggiornamento::pronta);
    EXPECT_FALSE(a.errore());
}

// Without a known version the call ends normally and leaves the phase alone; not even the data
// copy is made.
TEST_F(Scarica, senzaVersioneNonFaNulla) {
    Aggiornamenti& a = crea();
    await(a.carica());
    await(a.scarica());
    EXPECT_EQ(a.fase(), FaseAggiornamento::nessuna);
    EXPECT_EQ(azioni->copie(), 0);
}

TEST_F(Scarica, riuscitoLasciaIlFileVerificatoNellaCartellaTemporanea) {
    // In pieces of 32768 bytes this is 9 full ones and a last one of 12295, so the end of the file
    // does not fall on a piece boundary. The interval between pieces leaves time for progress to
    // be seen on the way.
    const qint64 dimensione = 300 * 1024 + 7;
    feedDouble.serviInstallatore({.dimensione = dimensione, .pezzo = 32 * 1024, .intervallo = 5ms});
    Aggiornamenti& a = crea();
    conosceVersione(dimensione);

    struct Visto {
        FaseAggiornamento fase;
        double progresso;
        qint64 ricevuti;
    };
    std::vector<Visto> visti;
    // Each notice records the state as a listener would read it at that moment, which may already
    // be later than the change that caused the notice.
    QObject::connect(&a, &Aggiornamenti::cambiato, [&] {
        visti.push_back({a.fase(), a.progresso(), a.ricevuti()});
    });
    QFuture<void> f = a.scarica();
    ASSERT_TRUE(pumpUntil([&] { return f.isFinished(); }, 20000));
    f.waitForFinished();
    // The future can finish while the last notices are still queued; they have to be delivered
    // before visti is examined.
    QCoreApplication::processEvents();

    EXPECT_EQ(a.fase(), FaseAggiornamento::pronta);
    EXPECT_FALSE(a.errore());
    EXPECT_EQ(a.installatore(), fileAtteso());
    EXPECT_EQ(a.ricevuti(), dimensione);
    EXPECT_DOUBLE_EQ(a.progresso(), 1.0);
    EXPECT_EQ(azioni->copie(), 1);
    const QByteArray scaricato = contenutoFile(fileAtteso());
    EXPECT_EQ(scaricato, AggiornamentiDouble::byteInstallatore(0, dimensione));

    // Copy, download, one notice per chunk, ready; progress only grows.
    ASSERT_GE(visti.size(), 4u);
    EXPECT_EQ(visti.front().fase, FaseAggiornamento::copia);
    EXPECT_EQ(visti.back().fase, FaseAggiornamento::pronta);
    bool scaricaVista = false;
    // Starts at 1 because each entry is compared with the one before. Equal values are allowed,
    // since a change of phase also sends a notice without new bytes.
    for (std::size_t i = 1; i < visti.size(); ++i) {
        scaricaVista = scaricaVista || visti[i].fase == FaseAggiornamento::scarica;
        EXPECT_GE(visti[i].progresso, visti[i - 1].progresso);
        EXPECT_GE(visti[i].ricevuti, visti[i - 1].ricevuti);
        EXPECT_LE(visti[i].progresso, 1.0);
    }
    EXPECT_TRUE(scaricaVista);
    // At least two notices strictly between 0 and 1 show that progress is reported while the file
    // arrives, not only at its start and end.
    const auto intermedi = std::count_if(visti.begin(), visti.end(), [&](const Visto& v) {
        return v.progresso > 0.0 && v.progresso < 1.0;
    });
    EXPECT_GE(intermedi, 2);

    // Ready: installing hands the file to the device actions.
    await(a.installa());
    EXPECT_EQ(azioni->installati(), QStringList{fileAtteso()});
}

// The length sent by the server wins over the feed's size: 65536 of 65536 gives 1.0 although the
// feed says 262144. Without it the feed's 131072 gives 0.5, and with neither the progress stays at
// 0 instead of dividing by zero. The feed's size is used for display only, as a wrong one still
// ends in pronta.
TEST_F(Scarica, progressoDallaLunghezzaODallaDimensioneDelFeed) {
    struct Caso {
        const char* nome;
        bool conLunghezza;
        qint64 byteFeed;
        double progresso;
    };
    const qint64 dimensione = 64 * 1024;
    const Caso casi[] = {
        {"Content-Length", true, 4 * dimensione, 1.0},
        {"dimensione del feed", false, 2 * dimensione, 0.5},
        {"nessuna delle due", false, 0, 0.0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        feedDouble.serviInstallatore(
            {.dimensione = dimensione, .conLunghezza = c.conLunghezza, .pezzo = 8 * 1024});
        // The entry is made for the real size so that its digest matches; only the announced size
        // is then replaced.
        QJsonObject v = voce(18, dimensione);
        v["byte"] = c.byteFeed;
        feedDouble.rispondiFeed(v);
        Aggiornamenti& a = crea();
        ASSERT_TRUE(await(a.controlla()));
        await(a.scarica());
        EXPECT_EQ(a.fase(), FaseAggiornamento::pronta);
        EXPECT_EQ(a.ricevuti(), dimensione);
        EXPECT_DOUBLE_EQ(a.progresso(), c.progresso);
    }
}

// 25 pieces of 16 KiB at 40 ms each take about a second, long enough to cancel after the first
// bytes have arrived. A cancel is not an error: the phase goes back to disponibile without a
// message, and the version can be downloaded again.
TEST_F(Scarica, annullatoAlPezzoSuccessivo) {
    const qint64 dimensione = 400 * 1024;
    feedDouble.serviInstallatore(
        {.dimensione = dimensione, .pezzo = 16 * 1024, .intervallo = 40ms});
    Aggiornamenti& a = crea();
    conosceVersione(dimensione);
    QFuture<void> f = a.scarica();
    ASSERT_TRUE(pumpUntil([&] { return a.ricevuti() > 0; }, 10000));
    EXPECT_TRUE(a.annulla());
    ASSERT_TRUE(pumpUntil([&] { return f.isFinished(); }, 10000));
    f.waitForFinished();

    EXPECT_EQ(a.fase(), FaseAggiornamento::disponibile);
    EXPECT_FALSE(a.errore());
    EXPECT_FALSE(a.installatore());
    // The partial file stays; the chunk that met the cancel was not written.
    EXPECT_TRUE(QFileInfo::exists(fileAtteso()));
    EXPECT_EQ(QFileInfo(fileAtteso()).size(), a.ricevuti());
    EXPECT_LT(a.ricevuti(), dimensione);
    EXPECT_TRUE(feedDouble.attendiChiusure(5s));

    // A new download starts afresh.
    feedDouble.serviInstallatore({.dimensione = dimensione});
    await(a.scarica());
    EXPECT_EQ(a.fase(), FaseAggiornamento::pronta);
    EXPECT_EQ(a.ricevuti(), dimensione);
}

// The second call answers with a future that is already finished and does not join the first
// download. The counters show that it made neither another copy nor another request.
TEST_F(Scarica, unSecondoAvvioDuranteIlDownloadEIgnorato) {
    const qint64 dimensione = 64 * 1024;
    feedDouble.serviInstallatore({.dimensione = dimensione, .pezzo = 8 * 1024, .intervallo = 20ms});
    Aggiornamenti& a = crea();
    conosceVersione(dimensione);
    QFuture<void> primo = a.scarica();
    QFuture<void> secondo = a.scarica();
    EXPECT_TRUE(secondo.isFinished());
    // Blocks this thread without running its event loop. The download must therefore complete
    // without help from it, and the phase must be up to date as soon as the future finishes.
    primo.waitForFinished();
    EXPECT_EQ(a.fase(), FaseAggiornamento::pronta);
    EXPECT_EQ(azioni->copie(), 1);
    EXPECT_EQ(richiesteDi(feedDouble, AggiornamentiDouble::percorsoInstallatore), 1);
}

// The message depends on what the service can know. With a Content-Length, a cut at 20000 of 65536
// bytes is seen as an interruption; without one it looks like a normal end, and only the digest
// tells that bytes are lacking. A 404 never creates the file.
TEST_F(Scarica, downloadInterrotti) {
    const qint64 dimensione = 64 * 1024;
    struct Caso {
        const char* nome;
        AggiornamentiDouble::Installatore installatore;
        QString messaggio;
        // The partial file stays (interrupted) or is deleted (not intact).
        bool fileRimane;
    };
    const Caso casi[] = {
        {"pausa oltre il limite",
         {.dimensione = dimensione, .pezzo = 4096, .silenzioDopo = 8192},
         msgInterrotto,
         true},
        {"tagliato con Content-Length",
         {.dimensione = dimensione, .pezzo = 4096, .taglioDopo = 20000},
         msgInterrotto,
         true},
        {"tagliato senza Content-Length",
         {.dimensione = dimensione, .conLunghezza = false, .pezzo = 4096, .taglioDopo = 20000},
         msgNonIntegro,
         false},
        {"non disponibile", {.stato = 404}, msgNonDisponibile, false},
    };
    // Shorter than the fixture's limit, so that the silence after 8192 bytes ends the first case
    // quickly.
    tempi.pausaDownload = 400ms;
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // An interrupted case leaves its partial file under the same name, which would spoil the
        // check of fileRimane in the cases that expect none.
        QFile::remove(fileAtteso());
        feedDouble.serviInstallatore(c.installatore);
        Aggiornamenti& a = crea();
        conosceVersione(dimensione);
        await(a.scarica());
        EXPECT_EQ(a.fase(), FaseAggiornamento::errore);
        EXPECT_EQ(a.errore(), c.messaggio);
        EXPECT_FALSE(a.installatore());
        EXPECT_EQ(QFileInfo::exists(fileAtteso()), c.fileRimane);
        // Nothing to install after a failure.
        await(a.installa());
        EXPECT_TRUE(azioni->installati().isEmpty());
    }
}

// Both downloads use the same path, so after the second one the file there is no longer the one
// that was verified. The service has to forget the installer it had ready, or installa() would
// start a truncated file.
TEST_F(Scarica, unNuovoDownloadFallitoNonLasciaInstallareIlVecchioFile) {
    const qint64 dimensione = 64 * 1024;
    feedDouble.serviInstallatore({.dimensione = dimensione});
    Aggiornamenti& a = crea();
    conosceVersione(dimensione);
    await(a.scarica());
    ASSERT_EQ(a.fase(), FaseAggiornamento::pronta);

    // Downloading again rewrites the same file, and this time it is cut short.
    feedDouble.serviInstallatore({.dimensione = dimensione, .pezzo = 4096, .taglioDopo = 20000});
    await(a.scarica());
    EXPECT_EQ(a.fase(), FaseAggiornamento::errore);
    EXPECT_FALSE(a.installatore());
    await(a.installa());
    EXPECT_TRUE(azioni->installati().isEmpty());
}

// The future carries the exception to the caller, and the phase becomes errore with no message,
// because none of the texts fits. The copy count of 0 shows that the database is needed before the
// copy starts.
TEST_F(Scarica, unGuastoInattesoPassaAlChiamanteSenzaBloccareLaFase) {
    Aggiornamenti& a = crea();
    conosceVersione();
    // The database is gone: not a failure of the download, so it reaches the caller.
    await(t.db->close());
    EXPECT_THROW(await(a.scarica()), DbError);
    // The phase does not stay in copia, where every later download would be ignored.
    EXPECT_EQ(a.fase(), FaseAggiornamento::errore);
    EXPECT_FALSE(a.errore());
    EXPECT_EQ(azioni->copie(), 0);
}

TEST_F(Scarica, digestSbagliatoOAssenteCancellaIlFile) {
    const qint64 dimensione = 10000;
    // A well-formed digest of other content (an installer one byte shorter), an empty one and a
    // malformed one. None may count as a match, and a missing digest does not mean that the check
    // is skipped.
    for (const QString& sha : {AggiornamentiDouble::sha256Installatore(dimensione - 1), QString(),
                               QStringLiteral("zz")}) {
        SCOPED_TRACE(sha.toStdString());
        feedDouble.serviInstallatore({.dimensione = dimensione});
        Aggiornamenti& a = crea();
        conosceVersione(dimensione, sha);
        await(a.scarica());
        EXPECT_EQ(a.fase(), FaseAggiornamento::errore);
        EXPECT_EQ(a.errore(), msgNonIntegro);
        EXPECT_FALSE(QFileInfo::exists(fileAtteso()));
        // The whole file has arrived, so the refusal comes from the digest and not from the
        // transfer.
        EXPECT_EQ(a.ricevuti(), dimensione);
    }
}

// The service is built by hand here because crea() would use the fixture's folder. With the folder
// one level inside genitore, a version such as ../evil would leave its file where the test can
// find it.
TEST_F(Scarica, unaVersioneOstileNonScriveFuoriDallaCartellaTemporanea) {
    // A temporary folder inside a parent the test watches.
    QTemporaryDir genitore;
    const QString cartella = QDir(genitore.path()).filePath("temp");
    ASSERT_TRUE(QDir().mkpath(cartella));
    ConfigAggiornamenti config;
    config.server = feedDouble.server();
    config.cartellaTemp = cartella;
    config.clock = clock;
    config.tempi = tempi;
    Aggiornamenti a(*t.db, azioni, kBuild, "1.0.13", config);

    feedDouble.serviInstallatore({.dimensione = 1000});
    for (const char* versione : {"../evil", "..\\evil", "sub/evil", "1.0.14\n"}) {
        QJsonObject v = voce(18);
        v["versione"] = versione;
        feedDouble.rispondiFeed(v);
        // The check succeeds since the feed is valid JSON, but the version is dropped, so
        // scarica() has nothing to work on.
        EXPECT_TRUE(await(a.controlla())) << versione;
        EXPECT_FALSE(a.online()) << versione;
        await(a.scarica());
    }
    EXPECT_EQ(richiesteDi(feedDouble, AggiornamentiDouble::percorsoInstallatore), 0);
    EXPECT_EQ(azioni->copie(), 0);
    // Searches the parent and all its subfolders, hidden files included, so a file inside the
    // temporary folder would fail the test too. it.next() is evaluated only when the expectation
    // fails.
    QDirIterator it(genitore.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
}

// 16 pieces at 20 ms each keep the download running while the check is made. The feed no longer
// offers a version, which would normally set the phase to nessuna; during a download the phase
// belongs to the download.
TEST_F(Scarica, ilControlloDuranteIlDownloadNonCambiaLaFase) {
    const qint64 dimensione = 64 * 1024;
    feedDouble.serviInstallatore({.dimensione = dimensione, .pezzo = 4096, .intervallo = 20ms});
    Aggiornamenti& a = crea();
    conosceVersione(dimensione);
    QFuture<void> f = a.scarica();
    ASSERT_TRUE(pumpUntil([&] { return a.fase() == FaseAggiornamento::scarica; }, 10000));
    feedDouble.rispondiFeed({200, "{}"});
    EXPECT_TRUE(await(a.controlla()));
    EXPECT_EQ(a.fase(), FaseAggiornamento::scarica);
    f.waitForFinished();
    // The download goes on with the version it started with.
    EXPECT_EQ(a.fase(), FaseAggiornamento::pronta);
}

// ---- installa ----

TEST_F(Scarica, installaFallitoMostraIlMessaggio) {
    // installa() acts only on a verified file, hence the full download first. When the start
    // fails, the message also names the host where the version can be fetched by hand, here the
    // loopback address without its port.
    feedDouble.serviInstallatore({.dimensione = 1000});
    Aggiornamenti& a = crea();
    conosceVersione();
    await(a.scarica());
    ASSERT_EQ(a.fase(), FaseAggiornamento::pronta);
    azioni->installaFallisce(true);
    await(a.installa());
    EXPECT_EQ(a.fase(), FaseAggiornamento::errore);
    EXPECT_EQ(a.errore(),
              "Non riesco ad avviare l'installazione: riprova, o scarica la versione nuova da "
              "127.0.0.1.");
}

// ---- Query plans ----

TEST_F(Scarica, nessunaLetturaDellIntaStoria) {
    // Created before the service so that the statements of the start, the check and the download
    // are all recorded; it is stopped before the results are read. The waiting document makes
    // scarica() end right after its query.
    PianiRegistrati piani;
    feedDouble.serviInstallatore({.dimensione = 1000});
    Aggiornamenti& a = crea();
    await(a.carica());
    conosceVersione();
    documentoDaStampare();
    await(a.scarica());
    EXPECT_EQ(a.errore(), msgDocumento);
    piani.ferma();
    // A document waits for the printer only while it prints: that range of the
    // state index holds a handful of rows, never the history.
    const QStringList letture = piani.letture(
        {{"WHERE stato_fiscale = 'DA_STAMPARE'", "documents waiting for the printer"}});
    EXPECT_TRUE(letture.isEmpty()) << letture.join('\n').toStdString();
    // Proves that the accepted query really ran, and only once. Otherwise the empty list above
    // could simply mean that nothing was recorded.
    EXPECT_EQ(piani.quanti("stato_fiscale = 'DA_STAMPARE'"), 1);
}

}  // namespace
