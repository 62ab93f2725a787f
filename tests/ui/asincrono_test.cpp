/*
 * Checks how results of background work reach the user interface: on which thread, with which
 * message on failure, and what happens when the page or owner goes first. Most tests start a job
 * on the database thread, attach a continuation with dopo or dopoSempre and let the event loop run
 * until an effect shows. Work tied to a page is dropped with it, while work tied to a Pendenti is
 * still delivered, even from its destructor. Semaphores hold jobs back wherever the order of
 * closing and finishing matters. The last part covers observations of queries and dialogs with a
 * typed answer.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPromise>
#include <QSemaphore>
#include <QThread>
#include <mutex>

#include "harness/prova_servizi.h"
#include "support/test_db.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/navigatore.h"
#include "ui/osservazione.h"
#include "ui/pendenti.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Collects what the kit logs while it lives.
class Registro {
public:
    // Qt takes a plain function as message handler, so the running instance is kept in a static
    // pointer. There is room for one at a time: a second would take over the first one's messages.
    Registro() {
        std::lock_guard blocco(_mutex);
        _attivo = this;
        _prima = qInstallMessageHandler(&Registro::gestore);
    }
    // The earlier handler comes back first, then the pointer is cleared under the lock. A message
    // being written on another thread either finishes before the list is destroyed or finds null
    // and is dropped.
    ~Registro() {
        qInstallMessageHandler(_prima);
        std::lock_guard blocco(_mutex);
        _attivo = nullptr;
    }
    // Returns a copy made under the lock, because messages may be added from other threads while a
    // test reads.
    QStringList righe() const {
        std::lock_guard blocco(_mutex);
        return _righe;
    }

private:
    // Keeps only the tavolex.ui category, so that counts of lines are not upset by Qt's own
    // messages. The others are swallowed, not passed on to the earlier handler.
    static void gestore(QtMsgType, const QMessageLogContext& contesto, const QString& testo) {
        std::lock_guard blocco(_mutex);
        if (_attivo != nullptr && QByteArray(contesto.category) == "tavolex.ui") {
            _attivo->_righe << testo;
        }
    }
    static inline std::mutex _mutex;
    static inline Registro* _attivo = nullptr;
    QtMessageHandler _prima;
    QStringList _righe;
};

// Gives a future that has already failed when it is returned, for work that reports its error
// through the future instead of throwing on the call.
template <class T>
QFuture<T> fallito(std::exception_ptr e) {
    QPromise<T> p;
    p.start();
    p.setException(e);
    p.finish();
    return p.future();
}

// Puts the page under test on top of another one, so a test can pop it and have it destroyed while
// the navigator still has a page to show.
class AsincronoTest : public ProvaServizi {
protected:
    void SetUp() override {
        ProvaServizi::SetUp();
        pagina = new QLabel("pagina");
        nav().push(new QLabel("prima"));
        nav().push(pagina);
        ASSERT_TRUE(mostra(finestra.get()));
    }
    // Dangles once a test has popped the page and run the deferred deletions; nothing may use it
    // after that.
    QLabel* pagina = nullptr;
};

}  // namespace

TEST_F(AsincronoTest, AContinuationRunsOnTheUiThreadWithTheResult) {
    // Zero means not yet arrived, which is why the job returns something else.
    int valore = 0;
    QThread* thread = nullptr;
    auto f = s().db().run([](Conn&) { return 7; });
    dopo(pagina, f, [&](int v) {
        valore = v;
        thread = QThread::currentThread();
    });
    ASSERT_TRUE(attendi([&] { return valore != 0; }));
    EXPECT_EQ(valore, 7);
    EXPECT_EQ(thread, QThread::currentThread());

    bool fatto = false;
    dopo(pagina, s().db().run([](Conn&) {}), [&] { fatto = true; });
    EXPECT_TRUE(attendi([&] { return fatto; }));
}

TEST_F(AsincronoTest, ARefusalShowsAsItIsAndOtherFailuresAsAPlainMessageWithTheirTextLogged) {
    Registro registro;
    dopo(pagina, s().db().run([](Conn&) -> int { throw Rifiuto("Il tavolo 5 non c'è più."); }),
         [](int) {});
    ASSERT_TRUE(attendi([&] { return nav().avvisi()->isVisible(); }));
    EXPECT_EQ(nav().avvisi()->testo(), "Il tavolo 5 non c'è più.");
    EXPECT_EQ(nav().avvisi()->tipo(), BarraAvvisi::Tipo::errore);
    // Hidden again so that the next check for a visible bar cannot be met by this message.
    nav().avvisi()->nascondi();

    dopo(pagina, s().db().run([](Conn& c) { c.execute("SELECT * FROM tabella_assente"); }), [] {});
    ASSERT_TRUE(attendi([&] { return !registro.righe().isEmpty(); }));
    EXPECT_TRUE(registro.righe().first().contains("tabella_assente"))
        << registro.righe().first().toStdString();
    // The user never reads SQLite's text.
    ASSERT_TRUE(nav().avvisi()->isVisible());
    EXPECT_EQ(nav().avvisi()->testo(), kErroreGenerico);
    EXPECT_EQ(nav().avvisi()->tipo(), BarraAvvisi::Tipo::errore);
    nav().avvisi()->nascondi();

    // A continuation that throws is handled the same way.
    dopo(pagina, s().db().run([](Conn&) { return 1; }),
         [](int) { throw Rifiuto("Quantità non valida."); });
    ASSERT_TRUE(attendi([&] { return nav().avvisi()->isVisible(); }));
    EXPECT_EQ(nav().avvisi()->testo(), "Quantità non valida.");
}

TEST_F(AsincronoTest, AnApplicationLifetimeContinuationRunsAfterTheScreenClosed) {
    // Shared with the job, which waits on it in another thread and may still hold it when the
    // test's own copy goes. The job cannot finish until release, so the page is certainly gone
    // before there is a result.
    auto via = std::make_shared<QSemaphore>();
    auto f = s().db().run([via](Conn&) {
        via->acquire();
        return 5;
    });
    int dallaPagina = 0;
    int sempre = 0;
    // Two continuations on one future: this one belongs to the page and must be dropped with it,
    // the other belongs to pendenti and must still run.
    dopo(pagina, f, [&](int v) { dallaPagina = v; });
    ui::Pendenti pendenti;
    dopoSempre(&pendenti, f, [&](int v) { sempre = v; });
    nav().pop();
    eliminaRimandati();
    via->release();
    ASSERT_TRUE(attendi([&] { return sempre != 0; }));
    EXPECT_EQ(sempre, 5);
    EXPECT_EQ(dallaPagina, 0);
}

TEST_F(AsincronoTest, AFireAndForgetJobThatThrowsIsLoggedAndTheProgramGoesOn) {
    Registro registro;
    ui::Pendenti pendenti;
    // The three jobs cover a throw on the call itself, a failure that comes through the returned
    // future, and a success that must still run after both and log nothing, hence exactly two
    // lines.
    senzaAttendere(&pendenti, "controllo aggiornamenti",
                   []() -> void { throw std::runtime_error("rotto"); });
    senzaAttendere(&pendenti, "backup automatico", [] {
        return fallito<bool>(std::make_exception_ptr(DbError("disk I/O error")));
    });
    bool ancoraVivo = false;
    senzaAttendere(&pendenti, "ultimo", [&] { ancoraVivo = true; });
    ASSERT_TRUE(attendi([&] { return registro.righe().size() == 2; }));
    const QString tutto = registro.righe().join('\n');
    EXPECT_TRUE(tutto.contains("controllo aggiornamenti non riuscito: rotto"))
        << tutto.toStdString();
    EXPECT_TRUE(tutto.contains("backup automatico non riuscito: disk I/O error"))
        << tutto.toStdString();
    EXPECT_TRUE(ancoraVivo);
}

TEST_F(AsincronoTest, TheBusyFlagClearsOnEveryPath) {
    auto* occupato = new Occupato(pagina);
    QList<bool> cambi;
    QObject::connect(occupato, &Occupato::cambiato, [&](bool a) { cambi << a; });

    struct Caso {
        const char* nome;
        std::function<QFuture<int>()> lavoro;
        bool chiudiPagina;
    };
    const Caso casi[] = {
        {"riuscito", [&] { return s().db().run([](Conn&) { return 1; }); }, false},
        {"rifiutato", [&] { return s().db().run([](Conn&) -> int { throw Rifiuto("no"); }); },
         false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        cambi.clear();
        // The flag stays busy as long as any copy of this hold exists, and its release is what
        // clears it; no call sets it back by hand.
        auto presa = occupato->prendi();
        ASSERT_TRUE(presa);
        EXPECT_TRUE(occupato->attivo());
        // A second job of the same kind must not start.
        EXPECT_FALSE(occupato->prendi());
        bool finito = false;
        // Both continuations carry a copy of the hold, so the flag stays set until the job ends,
        // whichever way it ends.
        dopo(
            pagina, c.lavoro(), [presa, &finito](int) { finito = true; },
            [presa, &finito](const Errore&) { finito = true; });
        // Drops the test's own copy; with it the flag would still be busy at the check below.
        presa.reset();
        ASSERT_TRUE(attendi([&] { return finito; }));
        // A continuation not yet destroyed would keep its copy of the hold, so pending deletions
        // run before the flag is read.
        eliminaRimandati();
        EXPECT_FALSE(occupato->attivo());
        // Exactly one change each way: the refused second prendi must not announce anything.
        EXPECT_EQ(cambi, (QList<bool>{true, false}));
    }

    // A continuation dropped with its page drops its hold too, without
    // touching the dead flag.
    auto via = std::make_shared<QSemaphore>();
    auto lavoro = s().db().run([via](Conn&) {
        via->acquire();
        return 1;
    });
    // The hold lives only in this continuation. The flag is a child of the page, so both go in the
    // pop while the job is still blocked.
    dopo(pagina, lavoro, [presa = occupato->prendi()](int) {});
    nav().pop();
    eliminaRimandati();
    via->release();
    EXPECT_TRUE(attendiFuturo(lavoro));
}

TEST_F(AsincronoTest, AnObservationFollowsItsQueryAndEndsWithItsWidget) {
    test::eseguiSql(s().db(), "CREATE TABLE n (x INTEGER)");
    auto* conteggio = new Osservazione<qint64>(pagina);
    int arrivi = 0;
    QObject::connect(conteggio, &OsservazioneBase::arrivata, [&] { ++arrivi; });
    s().db().watch<qint64>(
        conteggio, {"n"},
        [](Conn& c) {
            return c.select("SELECT COUNT(*) AS k FROM n").first().value("k").toLongLong();
        },
        conteggio->suValore(), conteggio->suErrore());
    // An empty table also counts 0, so only pronta tells a result of 0 from no result yet.
    EXPECT_FALSE(conteggio->pronta());
    ASSERT_TRUE(attendi([&] { return conteggio->pronta(); }));
    EXPECT_EQ(conteggio->valore(), 0);

    auto inserisci = [&] {
        test::await(s().db().run([](Conn& c) {
            c.execute("INSERT INTO n VALUES (1)");
            // The observation follows the table by name, and this insert is raw SQL, so the write
            // is reported by hand to make the query run again.
            c.reportWrite("n", WriteKind::Insert);
        }));
    };
    inserisci();
    ASSERT_TRUE(attendi([&] { return conteggio->valore() == 1; }));

    // The widget goes: no more results, and nothing touches the dead object.
    const int prima = arrivi;
    nav().pop();
    eliminaRimandati();
    inserisci();
    // Lets the database finish what the insert set off; read earlier, the counter could be
    // unchanged merely because an emission was still on its way.
    test::settle(s().db());
    EXPECT_EQ(arrivi, prima);
}

TEST_F(AsincronoTest, AnObservationKeepsTheFailureOfAnEmission) {
    auto* o = new Osservazione<int>(pagina);
    s().db().watch<int>(
        o, {"x"}, [](Conn&) -> int { throw Rifiuto("Sala non trovata."); }, o->suValore(),
        o->suErrore());
    ASSERT_TRUE(attendi([&] { return o->errore().has_value(); }));
    EXPECT_FALSE(o->pronta());
    EXPECT_EQ(o->errore()->testo(), "Sala non trovata.");
    EXPECT_TRUE(o->errore()->perUtente());
}

TEST_F(AsincronoTest, AFutureOfNoValueCancelledUnansweredIsNoResultNeverSuccess) {
    bool riuscito = false;
    std::optional<QString> errore;
    QFuture<void> abbandonato;
    {
        QPromise<void> p;
        p.start();
        abbandonato = p.future();
    }  // dropped without finish: cancelled
    dopo(pagina, abbandonato, [&] { riuscito = true; },
         [&](const Errore& e) { errore = e.testo(); });
    // Ends on either outcome, so a wrong success fails at once and not after the whole timeout.
    ASSERT_TRUE(attendi([&] { return errore.has_value() || riuscito; }));
    EXPECT_FALSE(riuscito);
    EXPECT_EQ(*errore, "operazione annullata senza risultato");
}

TEST_F(AsincronoTest, PendingWorkFinishesWhenItsOwnerIsDestroyedFirst) {
    auto via = std::make_shared<QSemaphore>();
    auto lavoro = s().db().run([via](Conn&) {
        via->acquire();
        return 3;
    });
    QStringList passi;
    auto pendenti = std::make_unique<Pendenti>();
    // The steps use this plain pointer because unique_ptr's reset clears itself before it deletes:
    // during the destructor pendenti.get() is already null, though the object is still there.
    Pendenti* p = pendenti.get();
    dopoSempre(p, lavoro, [&, p](int v) {
        passi << QStringLiteral("primo %1").arg(v);
        // A step started by a step, while its owner is going, runs too.
        dopoSempre(p, s().db().run([](Conn&) { return 4; }),
                   [&](int w) { passi << QStringLiteral("secondo %1").arg(w); });
    });
    EXPECT_EQ(pendenti->inAttesa(), 1);
    // Released only just before the owner goes, so its destructor has to wait for the job, deliver
    // 3, and then wait again for the job which that step starts.
    via->release();
    pendenti.reset();  // no event loop ran in between
    EXPECT_EQ(passi, (QStringList{"primo 3", "secondo 4"}));
}

// A flow's outer step waits for an inner step that joined the list after it:
// the owner going first delivers the inner one, then the outer one.
TEST_F(AsincronoTest, PendingWorkFinishesANestedFlowWhenItsOwnerIsDestroyedFirst) {
    QStringList passi;
    auto pendenti = std::make_unique<Pendenti>();
    Pendenti* p = pendenti.get();
    auto flusso = nuovaPromessa<void>();
    dopoSempre(p, flusso->future(), [&] { passi << QStringLiteral("flusso"); });
    // This step holds the promise that the first one waits for. Waiting for the list strictly in
    // order would block on the first entry, which only this later one can finish.
    dopoSempre(p, s().db().run([](Conn&) { return 5; }), [&, flusso](int v) {
        passi << QStringLiteral("passo %1").arg(v);
        finisci(flusso);
    });
    EXPECT_EQ(pendenti->inAttesa(), 2);
    pendenti.reset();  // no event loop ran in between
    EXPECT_EQ(passi, (QStringList{"passo 5", "flusso"}));
}

// A step whose future never finishes is dropped after the wait, and the log
// names where it was handed over.
TEST_F(AsincronoTest, PendingWorkThatCannotFinishIsLoggedByWhereItCameFrom) {
    Registro registro;
    // The 50 sets a short limit to the wait in the destructor, since this future will not finish
    // before it.
    auto pendenti = std::make_unique<Pendenti>(nullptr, 50);
    auto mai = nuovaPromessa<void>();
    bool eseguito = false;
    // The log names the line of the dopoSempre call, so that call must stay on the very next line,
    // with nothing put in between.
    const int riga = __LINE__ + 1;
    dopoSempre(pendenti.get(), mai->future(), [&] { eseguito = true; });
    pendenti.reset();
    EXPECT_FALSE(eseguito);
    EXPECT_EQ(registro.righe(),
              QStringList{QStringLiteral("lavoro in sospeso non concluso alla chiusura: "
                                         "asincrono_test.cpp:%1")
                              .arg(riga)});
    finisci(mai);
}

TEST_F(AsincronoTest, AnObservationSkipsAnEqualValueAndIsStaleAfterAFailedEmission) {
    auto* o = new Osservazione<int>(pagina);
    int arrivi = 0;
    QObject::connect(o, &OsservazioneBase::arrivata, [&] { ++arrivi; });
    // The callbacks are called directly, without a database, so each emission is under the test's
    // control and the counter can be checked straight after it.
    const auto valore = o->suValore();
    const auto errore = o->suErrore();
    valore(5);
    valore(5);
    EXPECT_EQ(arrivi, 1);
    valore(6);
    EXPECT_EQ(arrivi, 2);

    errore(Errore(std::make_exception_ptr(DbError("disk I/O error"))));
    EXPECT_FALSE(o->pronta());
    // A failure marks the observation as not ready but keeps the last good value, 6, for whoever
    // still wants to show it.
    EXPECT_EQ(o->valore(), 6);
    // The same value after a failure is news: the screen shows it again.
    valore(6);
    EXPECT_TRUE(o->pronta());
    EXPECT_FALSE(o->errore().has_value());
    EXPECT_EQ(arrivi, 3);
}

TEST_F(AsincronoTest, ATypedDialogAnswersItsValueOrNone) {
    struct Caso {
        const char* nome;
        QVariant chiusura;
        std::optional<qint64> atteso;
    };
    // A 0 must come back as a value and not be taken for a dismissal, while an empty variant or
    // one holding text both give no answer.
    const Caso casi[] = {
        {"value", QVariant::fromValue<qint64>(42), 42},
        {"zero is a value", QVariant::fromValue<qint64>(0), 0},
        {"dismissed", QVariant(), std::nullopt},
        {"another type", QVariant(QStringLiteral("x")), std::nullopt},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        auto* dialogo = new Dialogo(new QLabel("scelta"));
        // The future is taken before the dialog closes, and the variant given to chiudi then
        // decides what it holds.
        QFuture<std::optional<qint64>> f = apriDialogo<qint64>(nav(), dialogo);
        dialogo->chiudi(c.chiusura);
        ASSERT_TRUE(attendiFuturo(f));
        EXPECT_EQ(f.result(), c.atteso);
    }
}
