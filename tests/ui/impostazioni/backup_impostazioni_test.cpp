// The cloud-backup card on the settings page, against the loopback backup
// double: the address stored as the first step of both actions, the upload
// and its outcome, the restore up to the staged copy and the program's end,
// and who may do what.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include "app/rotte_app.h"
#include "doubles/backup_double.h"
#include "doubles/loopback.h"
#include "esiti/esiti.h"
#include "esiti/ripristino_cloud.h"
#include "impostazioni/impostazioni_fixture.h"
#include "screens/impostazioni/backup_formati.h"
#include "screens/impostazioni/backup_impostazioni.h"
#include "screens/impostazioni/scelta_backup.h"
#include "ui/barra_avvisi.h"
#include "ui/colori_kit.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;
using namespace std::chrono_literals;

namespace {

// The double is built with this licence and `configura` stores it, so both sides of a request
// speak of the same one.
const QString kLicenza = QStringLiteral("LIC-PROVA-1");
const QString kRifiutoIndirizzo =
    QStringLiteral("L'indirizzo del server comincia con https:// (o http://).");
const QString kNessunBackup =
    QStringLiteral("Sul server non ci sono ancora backup di questo locale.");
const QString kTestoPronto =
    QStringLiteral("Per completarlo TAVOLEX Zelto si chiude: riaprilo e trovi i dati del backup.");

// A copy held by the double; its size is its bytes' count.
BackupDouble::Copia copia(const QString& nome, const QByteArray& gzip, const QString& motivo = {},
                          const QString& creato = {},
                          std::optional<QString> giornata = std::nullopt) {
    // An empty `creato` leaves the double's own creation time in place; the chooser test counts on
    // that default and reads it as 01/03/2026 11:00 in Rome. `giornata` stays unset unless given,
    // which drops that piece from the row's detail.
    BackupDouble::Copia c;
    c.nome = nome;
    c.gzip = gzip;
    c.motivo = motivo;
    if (!creato.isEmpty()) c.creato = creato;
    c.giornata = std::move(giornata);
    return c;
}

// Month and year are fixed, so a case names just day, hour and minute. The result is in the
// process's local zone, which the harness's main sets to Europe/Rome before the tests run.
QDateTime locale(int giorno, int ora, int minuto) {
    return QDateTime(QDate(2026, 3, giorno), QTime(ora, minuto), Qt::LocalTime);
}

// Pure formatting, with no window or database. Seconds are cut and not rounded, so 23:59:59 stays
// 23:59 and does not roll into the next day, and an invalid date-time gives an empty text instead
// of a made-up date.
TEST(FormatiBackup, TimesSizesAndReasonsAsTheCardWritesThem) {
    EXPECT_EQ(dataOraBackup(locale(5, 9, 7)), "05/03/2026 09:07");
    EXPECT_EQ(dataOraBackup(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))), "31/12/2026 23:59");
    EXPECT_EQ(dataOraBackup(QDateTime()), "");

    // Halves go up; just under a half goes down.
    const std::pair<qint64, qint64> kb[] = {{0, 0},          {511, 0},  {512, 1},  {1023, 1},
                                            {1535, 1},       {1536, 2}, {2559, 2}, {2560, 3},
                                            {1048576, 1024}, {-512, 0}, {-513, -1}};
    // 1536 bytes are 1.5 KB and give 2, while 1535 gives 1. The negative pair fixes the direction:
    // -512 is -0.5 and goes up to 0, -513 goes down to -1. Adding 512 and dividing with C++'s
    // truncating division would give 0 for -513, so the last pair fails if the rounding is
    // rewritten that way.
    for (const auto& [byte, attesi] : kb) EXPECT_EQ(kbBackup(byte), attesi) << byte;

    // Two reasons have words of their own. The others tried here, an update and an empty reason,
    // fall back to "fatto a mano", so a reason the card does not know still gives a readable row.
    const std::pair<const char*, const char*> motivi[] = {{"chiusura", "dopo la chiusura"},
                                                          {"automatico", "automatico"},
                                                          {"manuale", "fatto a mano"},
                                                          {"aggiornamento", "fatto a mano"},
                                                          {"", "fatto a mano"}};
    for (const auto& [motivo, testo] : motivi)
        EXPECT_EQ(motivoBackup(QString::fromUtf8(motivo)), QString::fromUtf8(testo)) << motivo;

    BackupRemoto remoto{.nome = "a",
                        .dimensione = 1536,
                        .creato = locale(13, 23, 40),
                        .motivo = "chiusura",
                        .giornata = QStringLiteral("2026-03-13")};
    // The 1536 bytes show as 2 KB through the same rounding as above. Below, with `giornata`
    // reset, the middle piece goes together with its separator, and 100 bytes show as 0 KB.
    EXPECT_EQ(dettaglioBackup(remoto), "dopo la chiusura · giornata 2026-03-13 · 2 KB");
    remoto.motivo = QStringLiteral("aggiornamento");
    remoto.giornata.reset();
    remoto.dimensione = 100;
    EXPECT_EQ(dettaglioBackup(remoto), "fatto a mano · 0 KB");
}

// Holds the chain the card hangs from: `cloud` works on the services' database, `ripristino` on
// `cloud` and the navigation, and the page is handed both. They are built in that order by
// `preparaCloud` and taken down from the other end in `TearDown`. A test normally calls
// `configura`, fills the double, then `apriScheda`, because the card reads the stored values when
// it opens.
class BackupImpostazioniTest : public ImpostazioniFixture {
protected:
    void TearDown() override {
        // The owner of the restore's end goes first, so a notice closed by the
        // teardown does not open again; then the page, then the service.
        ripristino.reset();
        // A test may end with no window made. When there is one, the page is popped, its deferred
        // deletion carried out and the pending database work waited for, so that nothing still
        // refers to `cloud` when it is reset below.
        if (finestra) {
            nav().popToFirst();
            eliminaRimandati();
            attendiDatabase();
        }
        cloud.reset();
        ImpostazioniFixture::TearDown();
    }

    // The service over the test's Documents folder and the double; stored
    // with the credential when `configurato`.
    void preparaCloud(BackupCloudTempi tempi = {2000ms, 2000ms, 5000ms}) {
        // Calling this again replaces both the service and the restore's owner. It must therefore
        // come before `apriScheda`, since an open page has been handed the earlier pair.
        cloud = std::make_unique<BackupCloud>(s().db(), orologio,
                                              DbLocation::inFolder(documenti(), temp.path()),
                                              QStringLiteral("cassa"), tempi);
        // `dbDaChiudere` is read here and nowhere else, so a test that wants another database
        // closed must set it before the first call that gets here, `configura` included. The
        // callback records the exit code in `fini` instead of ending the process, which would take
        // the test run with it.
        ripristino = std::make_unique<esiti::RipristinoCloud>(
            *cloud, dbDaChiudere ? *dbDaChiudere : s().db(), nav(),
            [this](int codice) { fini << codice; });
    }
    void configura(const QString& url) {
        // Keeps a service already prepared with other timings. The address goes in through the
        // service and not through the card, and storing it sends no request: tests that check the
        // double's list after this call find it empty.
        if (!cloud) preparaCloud();
        await(cloud->salvaConfigurazione(url, kLicenza));
    }
    void configura() { configura(doppio.indirizzo()); }

    // The settings page with the card, pushed above a first page, once the
    // card has read what is stored.
    BackupImpostazioni* apriScheda(bool attendiLettura = true) {
        if (!cloud) preparaCloud();
        // `popToFirst` leaves the bottom page standing. Without a plain widget there the settings
        // page would itself be the first, and tests could not close it. The check on the count
        // keeps a second opening in one test from adding another.
        if (nav().pagine() == 0) pagina(new QWidget);
        ServiziImpostazioni servizi = this->servizi();
        servizi.backup.emplace(ServiziBackup{*cloud, s().sessione(), *ripristino, nav()});
        schermo = new ImpostazioniScreen(std::move(servizi));
        nav().push(schermo);
        EXPECT_TRUE(mostra(finestra.get()));
        scheda = schermo->findChild<BackupImpostazioni*>();
        // With `attendiLettura` false the card comes back before its reads are over, for tests
        // that hold the database and look at it in that state. Waiting here would then run into
        // the timeout.
        if (scheda != nullptr && attendiLettura) {
            EXPECT_TRUE(attendi([&] { return scheda->letta(); }));
            vedi(scheda);
        }
        return scheda;
    }

    // A press on one of the card's buttons, and the wait until its job is over.
    void premiEAttendi(QWidget* bottone, int ms = 8000) {
        // The wait works because the card turns busy within the tap itself; if it did so later,
        // the condition would be met at once, before the job began. The default 8000 ms is longer
        // than the 5000 ms the service is given by default, so a timeout of the service shows as
        // its message and not as a failed wait.
        tocca(bottone);
        ASSERT_TRUE(attendi([&] { return !scheda->occupata(); }, ms));
        QCoreApplication::processEvents();
    }

    QLabel* riga(const char* nome) const { return trova<QLabel>(scheda, nome); }
    // The line's text when it is shown, else "<nascosta>".
    QString testo(const char* nome) const {
        // `isVisible` is also false when a parent is hidden, so this tells what is on screen and
        // not just the label's own flag. The marker keeps a hidden or missing line apart from a
        // visible one with empty text.
        QLabel* l = trova<QLabel>(scheda, nome);
        if (l == nullptr || !l->isVisible()) return QStringLiteral("<nascosta>");
        return l->text();
    }
    QString url() {
        // Reads the setting straight from the database, so a test can tell what was stored from
        // what the field shows; the two differ after a refused address or one with trailing
        // slashes.
        return impostazioneSql(s().db(), QStringLiteral("backup_cloud_url")).value_or("");
    }
    QStringList staged() {
        // Built in a fixed order, the copy and then its JSON, so a test can compare the whole list
        // and also notice when just one of the two is there.
        QStringList f;
        for (const QString& n : {BackupCloud::fileRipristino, BackupCloud::fileRipristinoJson})
            if (QFile::exists(QDir(documenti()).filePath(n))) f << n;
        return f;
    }
    // The chooser, once it is open.
    QWidget* sceltaAperta() {
        // A null return means the chooser did not open in time. Callers have to check it before
        // using the widget.
        if (!attendi([&] { return trova(finestra.get(), "scelta_backup") != nullptr; }))
            return nullptr;
        return trova(finestra.get(), "scelta_backup");
    }
    QList<_RigaBackup*> righe() {
        // An empty list stands for a chooser that did not open, so callers check the size before
        // indexing.
        QWidget* s = sceltaAperta();
        return s ? s->findChildren<_RigaBackup*>() : QList<_RigaBackup*>();
    }
    // Presses "Ripristina…" and picks the copy at `indice` in the chooser.
    void scegliCopia(int indice) {
        // Leaves the confirmation open and unanswered; `conferma` is the next step. A fatal
        // assertion in here returns from this helper alone, and the test goes on to its next line.
        tocca(scheda->ripristina());
        const QList<_RigaBackup*> r = righe();
        ASSERT_GT(r.size(), indice);
        // Pressed as a button: the list scrolls by finger (see `tocca`).
        r.at(indice)->click();
        ASSERT_TRUE(attendi([&] { return trova(finestra.get(), "conferma_titolo") != nullptr; }));
    }
    // Answers the open confirmation.
    void conferma(bool si) {
        // The button is looked for inside the topmost overlay, so a label on the page underneath
        // cannot be matched by mistake.
        QWidget* dialogo = nav().inCima();
        QWidget* b =
            trovaTesto(dialogo, si ? QStringLiteral("Ripristina") : QStringLiteral("Annulla"));
        ASSERT_NE(b, nullptr);
        clicca(b);
        QCoreApplication::processEvents();
    }
    // A real copy of this database, uploaded to the double as the service makes them.
    void caricaCopiaVera() {
        // Needs `configura` first, as the service sends to the stored address. The upload also
        // records itself as the last one; that setting is cleared so the card opens as on a till
        // that has not sent anything. The request stays in the double's list, so a test that
        // counts requests must allow for it.
        await(cloud->invia(QStringLiteral("manuale")));
        impostaSql(s().db(), QStringLiteral("backup_cloud_ultimo"), std::nullopt);
    }
    // A new active operator, with the right to restore or not.
    OperatoreSalvato nuovoOperatore(const QString& nome, bool responsabile) {
        // The session is refreshed after the save so that it takes the new operator into account
        // before anyone enters.
        const OperatoreSalvato o = await(s().operatori().salva(nome, responsabile, {}));
        EXPECT_TRUE(attendiFuturo(s().sessione().aggiorna()));
        return o;
    }
    bool entra(const OperatoreSalvato& o) {
        // `o.pin` is dereferenced unchecked, so the operator must be one that carries a PIN, such
        // as those `nuovoOperatore` returns.
        auto f = s().sessione().entraCome(o.id, *o.pin);
        return attendiFuturo(f) && f.result();
    }

    BackupDouble doppio{kLicenza};
    QTemporaryDir temp;
    // Null means the services' own database. A test that presses the notice's button sets another
    // one here, because the press closes it.
    TavolexDb* dbDaChiudere = nullptr;
    std::unique_ptr<BackupCloud> cloud;
    std::unique_ptr<esiti::RipristinoCloud> ripristino;
    // Owned by the page. It dangles once the page has been popped and deleted, so a test that does
    // this must call `apriScheda` again before using it.
    BackupImpostazioni* scheda = nullptr;
    // Exit codes in the order received; empty means that nothing has asked the program to end.
    QList<int> fini;
};

TEST_F(BackupImpostazioniTest, OpensWithWhatIsStoredAndStaysInertUntilItHasRead) {
    // Nothing stored: an empty field and the line of no backup yet.
    apriScheda();
    ASSERT_NE(scheda, nullptr);
    EXPECT_TRUE(schermo->sezione(SezioneImpostazioni::backup)->isAncestorOf(scheda));
    EXPECT_EQ(scheda->indirizzo()->text(), "");
    EXPECT_EQ(scheda->indirizzo()->placeholderText(), "https://…");
    EXPECT_FALSE(scheda->indirizzo()->isReadOnly());
    EXPECT_EQ(testo("ultimo_backup"), "Nessun backup in cloud ancora.");
    EXPECT_EQ(testo("errore_backup"), "<nascosta>");
    EXPECT_EQ(testo("messaggio_backup"), "<nascosta>");
    // No active operator: anybody restores.
    EXPECT_TRUE(scheda->ripristina()->isEnabled());
    EXPECT_EQ(testo("solo_responsabile"), "<nascosta>");
    nav().popToFirst();
    eliminaRimandati();

    // An address, a last upload and a last failure stored. While the reads
    // wait, nothing can be pressed: a store now would clear the address.
    configura(QStringLiteral("https://backup.example.com"));
    impostaSql(s().db(), QStringLiteral("backup_cloud_ultimo"),
               QStringLiteral("2026-03-13T22:15:00"));
    impostaSql(s().db(), QStringLiteral("backup_cloud_errore"),
               QStringLiteral("Il server ha risposto 503."));
    auto via = fermaDatabase();
    apriScheda(false);
    EXPECT_FALSE(scheda->letta());
    EXPECT_FALSE(scheda->backupAdesso()->isEnabled());
    EXPECT_FALSE(scheda->ripristina()->isEnabled());
    EXPECT_TRUE(scheda->indirizzo()->isReadOnly());
    EXPECT_EQ(testo("ultimo_backup"), "<nascosta>");
    // Lets the held database go on. The card's reads were queued behind it, so they finish from
    // here, and the wait below sees `letta` turn true.
    via->set_value();
    ASSERT_TRUE(attendi([&] { return scheda->letta(); }));
    EXPECT_EQ(scheda->indirizzo()->text(), "https://backup.example.com");
    // The stored time has no zone and is shown unshifted, 22:15 as 22:15. Times from the server
    // end in Z and are moved to local time.
    EXPECT_EQ(testo("ultimo_backup"), "Ultimo backup in cloud: 13/03/2026 22:15");
    EXPECT_EQ(testo("errore_backup"), "Ultimo tentativo non riuscito: Il server ha risposto 503.");
    EXPECT_EQ(riga("errore_backup")->palette().color(QPalette::WindowText), colori::errore());
    EXPECT_TRUE(scheda->backupAdesso()->isEnabled());
    // Opening the card and reading the settings must not contact the server, even with an address
    // stored.
    EXPECT_TRUE(doppio.richieste().empty());
}

TEST_F(BackupImpostazioniTest, ARefusedAddressStopsBothActionsBeforeAnyRequest) {
    configura();
    apriScheda();
    scheda->indirizzo()->setText(QStringLiteral("backup.example.com"));
    // Both buttons go through the same loop because storing the address is the first step of each.
    // A refusal keeps the typed text for correction and leaves the earlier stored address alone.
    for (QWidget* bottone : {static_cast<QWidget*>(scheda->backupAdesso()),
                             static_cast<QWidget*>(scheda->ripristina())}) {
        premiEAttendi(bottone);
        EXPECT_EQ(scheda->messaggio(), kRifiutoIndirizzo);
        EXPECT_EQ(testo("messaggio_backup"), kRifiutoIndirizzo);
        EXPECT_EQ(scheda->indirizzo()->text(), "backup.example.com");
        EXPECT_EQ(url(), doppio.indirizzo());
    }
    // Work still queued on the database could lead to a late request; the check on the double
    // comes after it has run.
    attendiDatabase();
    EXPECT_TRUE(doppio.richieste().empty());
    EXPECT_FALSE(trova(finestra.get(), "scelta_backup"));
}

TEST_F(BackupImpostazioniTest,
       ABackupNowStoresTheAddressWithoutSlashesAndShowsTheSizeAndTheNewState) {
    configura(QStringLiteral("https://vecchio.example.com"));
    impostaSql(s().db(), QStringLiteral("backup_cloud_errore"),
               QStringLiteral("Il server del backup non risponde."));
    apriScheda();
    ASSERT_EQ(testo("errore_backup"),
              "Ultimo tentativo non riuscito: Il server del backup non risponde.");
    // The server reports the copy at 1,536 bytes.
    doppio.guasto(BackupDouble::json(
        R"({"success":true,"backup":{"nome":"c1","dimensione":1536,"creato":"2026-03-14T19:30:00Z"}})"));
    // Two slashes, to show that more than one is removed. The stored value equals the bare
    // address, while the field keeps what was typed.
    const QString scritto = doppio.indirizzo() + QStringLiteral("//");
    scheda->indirizzo()->setText(scritto);
    // A plain tap, not `premiEAttendi`, because the busy state has to be seen between the press
    // and the answer. Both buttons are off then, so a restore cannot start during an upload.
    tocca(scheda->backupAdesso());
    EXPECT_TRUE(scheda->occupata());
    EXPECT_TRUE(scheda->backupAdesso()->inAttesa());
    EXPECT_FALSE(scheda->backupAdesso()->isEnabled());
    EXPECT_FALSE(scheda->ripristina()->isEnabled());
    ASSERT_TRUE(attendi([&] { return !scheda->occupata(); }, 8000));

    EXPECT_EQ(testo("messaggio_backup"), "Backup inviato (2 KB).");
    // The time comes from the server's reply and not from the till's clock: 19:30 UTC is 20:30 in
    // Rome on 14 March, before summer time starts.
    EXPECT_EQ(testo("ultimo_backup"), "Ultimo backup in cloud: 14/03/2026 20:30");
    EXPECT_EQ(testo("errore_backup"), "<nascosta>");
    EXPECT_FALSE(scheda->backupAdesso()->inAttesa());
    EXPECT_TRUE(scheda->backupAdesso()->isEnabled());
    EXPECT_EQ(url(), doppio.indirizzo());
    EXPECT_EQ(scheda->indirizzo()->text(), scritto);
    const auto richieste = doppio.richieste();
    ASSERT_EQ(richieste.size(), 1u);
    EXPECT_EQ(richieste[0].metodo, "POST");
    EXPECT_TRUE(richieste[0].percorso.contains("motivo=manuale")) << richieste[0].percorso.data();
}

TEST_F(BackupImpostazioniTest, EveryFailedUploadShowsItsMessageBoldAndInTheRedLine) {
    configura();
    // Of the three timings just the last is shorter than the 1500 ms of the slow answer below, so
    // that case has to end through the upload's limit. Set before the page opens, since the call
    // replaces the service.
    preparaCloud({2000ms, 2000ms, 500ms});
    apriScheda();
    // `prefisso` asks for the start of the message plus at least one more character, for an error
    // whose tail comes from the network layer and is not fixed. An empty `indirizzo` means the
    // double's own address.
    struct Caso {
        const char* nome;
        std::optional<BackupDouble::Guasto> guasto;
        QString attesa;
        bool prefisso = false;
        QString indirizzo{};
    };
    const Caso casi[] = {
        {"the service's own text", BackupDouble::successoFalso("Spazio esaurito."),
         "Spazio esaurito."},
        {"a status without text", BackupDouble::json("<html>busy</html>", 503),
         "Il server ha risposto 503."},
        {"no answer in time", BackupDouble::lento(1500ms), "Il server del backup non risponde."},
        {"closed without an answer", BackupDouble::chiusura(),
         "Errore di comunicazione con il server: ", true},
        {"nobody listening", std::nullopt,
         "Server del backup non raggiungibile: controlla la connessione a internet.", false,
         QStringLiteral("http://127.0.0.1:%1").arg(portaChiusa())},
    };
    for (const Caso& c : casi) {
        // An empty `guasto` clears the one of the round before. The address is written afresh each
        // round too, as the cases do not all use the same one.
        doppio.guasto(c.guasto);
        scheda->indirizzo()->setText(c.indirizzo.isEmpty() ? doppio.indirizzo() : c.indirizzo);
        premiEAttendi(scheda->backupAdesso());
        const QString m = scheda->messaggio().value_or(QString());
        if (c.prefisso) {
            EXPECT_TRUE(m.startsWith(c.attesa) && m.size() > c.attesa.size())
                << c.nome << ": " << m.toStdString();
        } else {
            EXPECT_EQ(m, c.attesa) << c.nome;
        }
        EXPECT_EQ(testo("messaggio_backup"), m) << c.nome;
        EXPECT_EQ(riga("messaggio_backup")->font().bold(), true) << c.nome;
        // A failure shows twice: as the outcome of this press, and as the last failed attempt, the
        // line that also appears when a stored failure is read at opening. The line of the last
        // good upload stays as it was.
        EXPECT_EQ(testo("errore_backup"), QStringLiteral("Ultimo tentativo non riuscito: ") + m)
            << c.nome;
        EXPECT_EQ(testo("ultimo_backup"), "Nessun backup in cloud ancora.") << c.nome;
        EXPECT_TRUE(scheda->backupAdesso()->isEnabled()) << c.nome;
        EXPECT_FALSE(scheda->backupAdesso()->inAttesa()) << c.nome;
    }
}

TEST_F(BackupImpostazioniTest, AReplyOfAnUnexpectedShapeIsNotTheCardsAndLeavesItUsable) {
    configura();
    apriScheda();
    // The reply says success, but `backup` is an array where an object is expected. It is thus
    // neither a result nor a refusal with a text to show, and the card must still leave its busy
    // state.
    doppio.guasto(BackupDouble::json(R"({"success":true,"backup":[]})"));
    premiEAttendi(scheda->backupAdesso());
    // Not the service's refusal: the kit's generic text, the card's line untouched.
    EXPECT_EQ(nav().avvisi()->testo(), kErroreGenerico);
    EXPECT_EQ(scheda->messaggio(), std::nullopt);
    EXPECT_TRUE(scheda->backupAdesso()->isEnabled());
    EXPECT_TRUE(scheda->ripristina()->isEnabled());
}

TEST_F(BackupImpostazioniTest, AnEmptyListSaysSoAndOpensNothing) {
    configura();
    apriScheda();
    premiEAttendi(scheda->ripristina());
    EXPECT_EQ(testo("messaggio_backup"), kNessunBackup);
    EXPECT_FALSE(trova(finestra.get(), "scelta_backup"));
    // One GET, the list itself. With no copies there is nothing to choose, so the card answers
    // with a message and stops.
    const auto richieste = doppio.richieste();
    ASSERT_EQ(richieste.size(), 1u);
    EXPECT_EQ(richieste[0].metodo, "GET");
}

TEST_F(BackupImpostazioniTest, TheChooserListsTheCopiesAndCancellingAnyStepChangesNothing) {
    configura();
    doppio.aggiungi(copia(QStringLiteral("chiusura 13"), QByteArray(1536, 'x'),
                          QStringLiteral("chiusura"), QStringLiteral("2026-03-13T23:40:00Z"),
                          QStringLiteral("2026-03-13")));
    doppio.aggiungi(copia(QStringLiteral("prima dell'aggiornamento"), QByteArray(2560, 'y'),
                          QStringLiteral("aggiornamento")));
    doppio.aggiungi(copia(QStringLiteral("senza motivo"), QByteArray(100, 'z')));
    apriScheda();

    tocca(scheda->ripristina());
    const QList<_RigaBackup*> r = righe();
    ASSERT_EQ(r.size(), 3);
    // In the server's order; local times (Rome is UTC+1 in early March).
    EXPECT_EQ(r[0]->titolo(), "14/03/2026 00:40");
    // The title is in local time and the day of business is printed as sent: 23:40 UTC on the 13th
    // is 00:40 on the 14th, yet the row still says 2026-03-13. In the rows below, 2560 bytes are
    // exactly 2.5 KB and give 3, and 100 bytes give 0.
    EXPECT_EQ(r[0]->dettaglio(), "dopo la chiusura · giornata 2026-03-13 · 2 KB");
    EXPECT_EQ(r[1]->titolo(), "01/03/2026 11:00");
    EXPECT_EQ(r[1]->dettaglio(), "fatto a mano · 3 KB");
    EXPECT_EQ(r[2]->dettaglio(), "fatto a mano · 0 KB");
    // The job ends once the list is shown; an open chooser does not keep the card busy, so
    // cancelling has nothing to undo.
    EXPECT_FALSE(scheda->occupata());
    EXPECT_TRUE(bersagliPiccoli(sceltaAperta()).isEmpty());

    // "Annulla", then a tap beside the dialog, then the confirmation's "Annulla".
    clicca(trova(finestra.get(), "annulla_scelta_backup"));
    ASSERT_TRUE(attendi([&] { return trova(finestra.get(), "scelta_backup") == nullptr; }));
    tocca(scheda->ripristina());
    ASSERT_NE(sceltaAperta(), nullptr);
    // A point in the window's corner, outside the dialog, so the tap lands on the scrim.
    cliccaFinestra(finestra.get(), QPoint(5, 5));
    ASSERT_TRUE(attendi([&] { return trova(finestra.get(), "scelta_backup") == nullptr; }));
    scegliCopia(0);
    EXPECT_EQ(trova<QLabel>(finestra.get(), "conferma_titolo")->text(),
              "Ripristinare il backup del 14/03/2026 00:40?");
    EXPECT_EQ(trova<QLabel>(finestra.get(), "conferma_testo")->text(),
              "Il database di adesso viene sostituito da quello del backup: tutto quello che è "
              "stato fatto dopo (comande, scontrini, chiusure) si perde. Una copia del database di "
              "adesso resta sul dispositivo.");
    conferma(false);
    eliminaRimandati();
    attendiDatabase();

    EXPECT_EQ(scheda->messaggio(), std::nullopt);
    EXPECT_EQ(testo("messaggio_backup"), "<nascosta>");
    EXPECT_FALSE(scheda->occupata());
    EXPECT_EQ(nav().inCima(), schermo);
    // The requests made so far all went to the bare list path, so no copy was downloaded before
    // the confirmation was accepted.
    for (const auto& richiesta : doppio.richieste())
        EXPECT_EQ(richiesta.percorso, BackupDouble::percorso);
    EXPECT_TRUE(staged().isEmpty());
}

TEST_F(BackupImpostazioniTest, ADamagedCopyIsRefusedAndNothingIsStaged) {
    configura();
    doppio.aggiungi(copia(QStringLiteral("rotto"), "non sono un gzip"));
    apriScheda();
    scegliCopia(0);
    conferma(true);
    // The message tells that the refusal has arrived, the second wait that the card has released
    // its buttons, which the last check here relies on.
    ASSERT_TRUE(attendi([&] { return scheda->messaggio().has_value(); }, 8000));
    ASSERT_TRUE(attendi([&] { return !scheda->occupata(); }));
    EXPECT_EQ(testo("messaggio_backup"), "Il backup scaricato è rovinato.");
    EXPECT_TRUE(staged().isEmpty());
    attendiDatabase();
    EXPECT_EQ(ripristino->avviso(), nullptr);
    EXPECT_TRUE(fini.isEmpty());
    EXPECT_TRUE(scheda->ripristina()->isEnabled());
}

TEST_F(BackupImpostazioniTest, AGoodCopyIsStagedAndOnlyTheNoticesButtonEndsTheProgram) {
    // The database the notice closes: one of its own, so the teardown still
    // has the services' one.
    TempDb daChiudere;
    // An empty job that must succeed now. The same call is expected to throw at the end, so the
    // failure there can be put down to the closing.
    await(daChiudere.db->run([](Conn&) {}));
    // Must come before `configura`, which builds the restore's owner and fixes which database it
    // closes.
    dbDaChiudere = daChiudere.db.get();
    configura();
    caricaCopiaVera();
    apriScheda();
    scegliCopia(0);
    conferma(true);
    ASSERT_TRUE(attendi([&] { return ripristino->avviso() != nullptr; }, 8000));
    EXPECT_EQ(staged(),
              QStringList({BackupCloud::fileRipristino, BackupCloud::fileRipristinoJson}));
    ASSERT_TRUE(attendi([&] { return !scheda->occupata(); }));
    EXPECT_EQ(scheda->messaggio(), std::nullopt);

    Sovrapposizione* avviso = ripristino->avviso();
    EXPECT_EQ(nav().inCima(), avviso);
    EXPECT_NE(trovaTesto(avviso, "Ripristino pronto"), nullptr);
    EXPECT_NE(trovaTesto(avviso, kTestoPronto), nullptr);
    // Neither the scrim nor Escape closes it.
    cliccaFinestra(finestra.get(), QPoint(5, 5));
    premi(finestra.get(), Qt::Key_Escape);
    attendiDatabase();
    EXPECT_EQ(nav().inCima(), avviso);
    EXPECT_TRUE(fini.isEmpty());

    clicca(trova(avviso, "chiudi_programma"));
    // The code arrives after the press, not within it. By then the database is closed, as the
    // throwing job below shows.
    ASSERT_TRUE(attendi([&] { return !fini.isEmpty(); }));
    EXPECT_EQ(fini, QList<int>({0}));
    EXPECT_TRUE(ripristino->inChiusura());
    EXPECT_THROW(await(daChiudere.db->run([](Conn&) {})), std::exception);
}

TEST_F(BackupImpostazioniTest,
       ARestoreLeftBehindStillEndsInTheNoticeWhichComesBackIfClosedFromOutside) {
    configura();
    caricaCopiaVera();
    apriScheda();
    scegliCopia(0);
    // The staging waits for the database; meanwhile the page goes.
    auto via = fermaDatabase();
    conferma(true);
    EXPECT_TRUE(scheda->occupata());
    // The card is deleted while its restore is still waiting, so `scheda` must not be used from
    // here on. The restore reaches its notice all the same because `ripristino`, not the card,
    // opens it.
    nav().popToFirst();
    eliminaRimandati();
    via->set_value();
    ASSERT_TRUE(attendi([&] { return ripristino->avviso() != nullptr; }, 8000));
    EXPECT_EQ(staged().size(), 2);
    EXPECT_EQ(nav().inCima(), ripristino->avviso());

    // The lock layer handing the window to another operator closes every
    // dialog: the notice opens again, since the program must not go on.
    Sovrapposizione* primo = ripristino->avviso();
    nav().popToFirst();
    // Being non-null is not enough, since the closed notice could still be the one reported. The
    // wait asks for a different one that is also on top.
    ASSERT_TRUE(attendi([&] {
        return ripristino->avviso() != nullptr && ripristino->avviso() != primo &&
               nav().inCima() == ripristino->avviso();
    }));
    EXPECT_TRUE(fini.isEmpty());
}

TEST_F(BackupImpostazioniTest, OnlyWhoMayRestoreChangesTheAddressOrRestores) {
    configura();
    const OperatoreSalvato anna = nuovoOperatore(QStringLiteral("Anna"), true);
    const OperatoreSalvato bruno = nuovoOperatore(QStringLiteral("Bruno"), false);
    ASSERT_TRUE(entra(bruno));
    apriScheda();
    EXPECT_FALSE(scheda->puoRipristinare());
    EXPECT_FALSE(scheda->ripristina()->isEnabled());
    EXPECT_TRUE(scheda->indirizzo()->isReadOnly());
    EXPECT_EQ(testo("solo_responsabile"), "Il ripristino lo fa un responsabile.");
    EXPECT_EQ(riga("solo_responsabile")->palette().color(QPalette::WindowText),
              QColor::fromRgba(colori::kTestoSecondario));
    // The backup itself is anybody's, to the address as it is stored.
    premiEAttendi(scheda->backupAdesso());
    // The upload succeeds although the address field is read-only for Bruno, and the stored
    // address is the same afterwards.
    ASSERT_TRUE(scheda->messaggio().has_value());
    EXPECT_TRUE(scheda->messaggio()->startsWith("Backup inviato ("))
        << scheda->messaggio()->toStdString();
    EXPECT_EQ(url(), doppio.indirizzo());
    EXPECT_FALSE(scheda->ripristina()->isEnabled());

    // At the session's notice the card weighs the right again.
    s().sessione().esci();
    ASSERT_TRUE(entra(anna));
    QCoreApplication::processEvents();
    EXPECT_TRUE(scheda->puoRipristinare());
    EXPECT_TRUE(scheda->ripristina()->isEnabled());
    EXPECT_FALSE(scheda->indirizzo()->isReadOnly());
    EXPECT_EQ(testo("solo_responsabile"), "<nascosta>");
}

TEST_F(BackupImpostazioniTest, TheRoutesGiveTheCardItsServicesOnlyWithTheBackgroundServices) {
    preparaCloud();
    // The two halves differ in whether `Esiti` is given the cloud service. Without it the page is
    // still made, just without the card.
    esiti::Esiti senzaCloud(s(), nav(), *pendenti);
    RotteApp senza(s(), nav(), permesso(), *pendenti, senzaCloud);
    // The page has no parent, so the pointer owns it. Being declared after the routes and services
    // it was made from, it is destroyed before them.
    const std::unique_ptr<QWidget> pagina1(senza.creaImpostazioni());
    EXPECT_EQ(pagina1->findChild<BackupImpostazioni*>(), nullptr);
    esiti::Esiti conCloud(s(), nav(), *pendenti, cloud.get(), [](int) {});
    RotteApp con(s(), nav(), permesso(), *pendenti, conCloud);
    const std::unique_ptr<QWidget> pagina2(con.creaImpostazioni());
    auto* card = pagina2->findChild<BackupImpostazioni*>();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(static_cast<ImpostazioniScreen*>(pagina2.get())
                    ->sezione(SezioneImpostazioni::backup)
                    ->isAncestorOf(card));
}

TEST_F(BackupImpostazioniTest, ScreenshotsOfTheCardTheChooserAndTheNotice) {
    configura();
    // Uploaded first so that it is row 0 of the chooser, the one restored below. The copy added
    // next is plain filler bytes and could not be staged.
    caricaCopiaVera();
    doppio.aggiungi(copia(QStringLiteral("chiusura 13"), QByteArray(1536, 'x'),
                          QStringLiteral("chiusura"), QStringLiteral("2026-03-13T23:40:00Z"),
                          QStringLiteral("2026-03-13")));
    apriScheda();
    salvaSchermata(finestra.get(), "backup_1280x720_pronta");

    // Busy: the store waits for the database.
    auto via = fermaDatabase();
    // The address cannot be stored while the database is held, so the waiting state lasts as long
    // as the screenshot needs.
    tocca(scheda->backupAdesso());
    EXPECT_TRUE(scheda->backupAdesso()->inAttesa());
    salvaSchermata(finestra.get(), "backup_1280x720_occupata");
    via->set_value();
    ASSERT_TRUE(attendi([&] { return !scheda->occupata(); }, 8000));

    doppio.guasto(BackupDouble::successoFalso("Licenza del backup non valida per questo locale."));
    premiEAttendi(scheda->backupAdesso());
    // Cleared so that the list asked for by the restore below gets a normal answer.
    doppio.guasto(std::nullopt);
    vedi(scheda);
    salvaSchermata(finestra.get(), "backup_1280x720_fallita");
    finestra->resize(400, 800);
    QCoreApplication::processEvents();
    vedi(scheda);
    EXPECT_TRUE(bersagliPiccoli(scheda).isEmpty());
    salvaSchermata(finestra.get(), "backup_400x800_fallita");

    tocca(scheda->ripristina());
    ASSERT_NE(sceltaAperta(), nullptr);
    salvaSchermata(finestra.get(), "backup_400x800_scelta");
    // The chooser stays open across the resize, so the same dialog is laid out at both widths.
    finestra->resize(1280, 720);
    QCoreApplication::processEvents();
    salvaSchermata(finestra.get(), "backup_1280x720_scelta");
    righe().at(0)->click();
    ASSERT_TRUE(attendi([&] { return trova(finestra.get(), "conferma_titolo") != nullptr; }));
    salvaSchermata(finestra.get(), "backup_1280x720_conferma");
    conferma(true);
    ASSERT_TRUE(attendi([&] { return ripristino->avviso() != nullptr; }, 8000));
    QCoreApplication::processEvents();
    // The notice's button is left alone here: `dbDaChiudere` is null in this test, so a press
    // would close the services' database before the teardown.
    salvaSchermata(finestra.get(), "backup_1280x720_ripristino_pronto");
    finestra->resize(400, 800);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bersagliPiccoli(ripristino->avviso()).isEmpty());
    salvaSchermata(finestra.get(), "backup_400x800_ripristino_pronto");
}

}  // namespace
