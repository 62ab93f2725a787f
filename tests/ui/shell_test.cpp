/*
 * Checks the application frame that holds the sections: which navigation is shown at which size,
 * how a change of section passes through a permission, what the operator item does, and which
 * section is left after an unlock. The fixture puts a Shell in a main window and gives it a
 * permission callback that records each request. Tests click navigation items, then read the
 * section, the selection, the navigator's entries and the recorded requests. The last two tests
 * use the real prompt and lock layer instead, and the very last the whole program window. Replaced
 * screens are deleted later, so deferred deletions are run before a test checks what is gone.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/tavolex_zelto_app.h"
#include "data/operatori_repo.h"
#include "harness/prova_servizi.h"
#include "harness/rotte_finte.h"
#include "screens/accesso/blocco_app.h"
#include "screens/accesso/permesso_prompt.h"
#include "screens/shell/shell.h"
#include "screens/shell/voce_menu.h"
#include "support/scripted_random.h"
#include "support/test_db.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/strati.h"
#include "ui/transizione.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// An absent name and an empty one both give an empty text. Nine letters are the longest that stay
// whole: a cut name is itself nine characters, eight and the ellipsis, so cutting at nine would
// gain nothing. The length is taken after trimming, which is why "  Margherit  " is not cut.
TEST(BreveTest, ShortNamesWholeLongOnesCutToEightAndAnEllipsis) {
    struct Caso {
        std::optional<QString> nome;
        QString atteso;
    };
    const Caso casi[] = {
        {std::nullopt, ""},
        {"", ""},
        {"Anna", "Anna"},
        {"Margherit", "Margherit"},      // 9: whole
        {"Margherita", "Margheri…"},     // 10: cut
        {"  Margherit  ", "Margherit"},  // trimmed first
        {"Giovanni Battista", "Giovanni…"},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(breve(c.nome), c.atteso) << c.nome.value_or("<none>").toStdString();
}

// Analisi needs a different permission from the other two guarded sections, so an operator may
// enter one and be stopped at the other.
TEST(SezioneTest, OnlyTheManagementSectionsAskAPermission) {
    EXPECT_EQ(permessoDi(Sezione::sala), std::nullopt);
    EXPECT_EQ(permessoDi(Sezione::listino), Permesso::gestione);
    EXPECT_EQ(permessoDi(Sezione::cantina), Permesso::gestione);
    EXPECT_EQ(permessoDi(Sezione::analisi), Permesso::chiusura);
    EXPECT_EQ(permessoDi(Sezione::documenti), std::nullopt);
}

// The frame over a real session, in the kit's window, with a permission
// prompt that behaves as the real one: yes at once when the session allows,
// else a dialog whose "Annulla" says no and "Consenti" (a PIN accepted) yes.
class ShellTest : public ProvaServizi {
protected:
    // The base set-up comes first, since the session is reached through its services. The load is
    // waited for, so a test starts from a loaded session.
    void SetUp() override {
        ProvaServizi::SetUp();
        attendiFuturo(sessione().carica());
    }

    // Saves an operator and returns the new id. The random value is scripted before the save and
    // becomes the PIN; the counter makes it differ from call to call: 1037, then 1074, then 1111.
    qint64 operatore(const QString& nome, bool responsabile, QSet<Permesso> permessi = {}) {
        random->script({1000 + static_cast<quint32>(++_pin) * 37});
        return await(operatori().salva(nome, responsabile, {.permessi = std::move(permessi)})).id;
    }
    // Logs in by id, without a PIN screen, after logging out whoever was in. A failed assertion
    // here leaves just this helper, and the calling test goes on.
    void entra(qint64 id) {
        sessione().esci();
        ASSERT_TRUE(attendiFuturo(sessione().aggiorna(id)));
        ASSERT_TRUE(sessione().operatore().has_value());
    }

    QFuture<bool> permesso(Permesso p) {
        // Recorded before the session is consulted, so a request granted at once is in the list
        // too. Tests can thus tell "asked and allowed" from "not asked".
        chiesti << p;
        if (sessione().puo(p)) return QtFuture::makeReadyFuture(true);
        auto* contenuto = new QWidget;
        auto* colonna = new QVBoxLayout(contenuto);
        colonna->addWidget(new QLabel(etichetta(p), contenuto));
        auto* annulla = new QPushButton("Annulla", contenuto);
        auto* consenti = new QPushButton("Consenti", contenuto);
        colonna->addWidget(annulla);
        colonna->addWidget(consenti);
        auto* dialogo = new Dialogo(contenuto);
        // The dialog is the context of both connections, so they end with it and the captured
        // pointer is not used after its deletion.
        QObject::connect(annulla, &QPushButton::clicked, dialogo,
                         [dialogo] { dialogo->chiudi(false); });
        QObject::connect(consenti, &QPushButton::clicked, dialogo,
                         [dialogo] { dialogo->chiudi(true); });
        // The future carries the value given to chiudi(). A dialog dismissed without an answer
        // gives an invalid QVariant, which toBool() turns into false, so dismissal counts as a
        // refusal.
        return nav().apri(dialogo).then([](const QVariant& v) { return v.toBool(); });
    }

    // Each call replaces the fixture's window, so a shell or an item obtained from an earlier call
    // must not be used afterwards. The callback captures the fixture and so shares its list of
    // requests.
    Shell* apri(QSize misura) {
        finestra = std::make_unique<FinestraPrincipale>();
        finestra->resize(misura);
        auto* shell = new Shell(
            {sessione(), *finestra->navigatore(), [this](Permesso p) { return permesso(p); }},
            rotte);
        finestra->navigatore()->push(shell);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(mostra(finestra.get()));
        return shell;
    }

    // The navigation's item with that label, among those shown.
    QAbstractButton* voce(const QString& testo) const {
        // The same text may stand in other widgets, such as a label, so those that are not
        // navigation items are passed over. A null result means that no such item is shown, and
        // tests rely on it to check for absence.
        for (QWidget* w : conTesto(finestra.get(), testo)) {
            if (auto* b = qobject_cast<VoceMenu*>(w)) return b;
        }
        return nullptr;
    }
    // Labels of the checked items, hidden ones left out, so a navigation that exists but is not on
    // screen does not count. The result is a list so that two items checked at once would show up
    // as a failure.
    QStringList selezionate() const {
        QStringList fuori;
        for (VoceMenu* v : finestra->findChildren<VoceMenu*>()) {
            if (v->isVisible() && v->isChecked()) fuori << v->text();
        }
        return fuori;
    }
    OperatoriRepo& operatori() const { return s().operatori(); }
    Sessione& sessione() const { return s().sessione(); }

    // A second name for the base fixture's generator, not another one: values scripted through it
    // are those that casuale delivers.
    std::shared_ptr<ScriptedRandom>& random = casuale;
    // Requests in the order they came, repeats kept. It is not emptied by apri(), so a test that
    // opens several windows clears it itself where the count matters.
    QList<Permesso> chiesti;
    // How many times the "banco" route was opened, repeats included.
    int banchi() const { return static_cast<int>(rotte.aperte.count(QStringLiteral("banco"))); }

private:
    // Number of operators saved through operatore(). It starts from zero in each test, as the
    // framework builds a new fixture for each.
    int _pin = 0;
};

TEST_F(ShellTest, RailOnATabletBarOnAPhoneAndTheSwitchKeepsTheSection) {
    const qint64 anna = operatore("Anna", true);
    entra(anna);
    struct Caso {
        QSize misura;
        bool tablet;
        QString documenti;
    };
    for (const Caso& c :
         {Caso{{1280, 720}, true, "Documenti"}, Caso{{1024, 600}, true, "Documenti"},
          Caso{{400, 800}, false, "Docum."}}) {
        SCOPED_TRACE(c.misura.width());
        Shell* shell = apri(c.misura);
        EXPECT_EQ(shell->tablet(), c.tablet);
        // A navigation may be absent or merely hidden; either counts as not shown. The null check
        // comes first because the second lookup is dereferenced.
        EXPECT_EQ(trova(shell, "rail") != nullptr && trova(shell, "rail")->isVisible(), c.tablet);
        EXPECT_EQ(trova(shell, "barra") != nullptr && trova(shell, "barra")->isVisible(),
                  !c.tablet);
        for (const QString& testo : {QString("Sala"), QString("Banco"), QString("Listino"),
                                     QString("Cantina"), QString("Analisi"), c.documenti}) {
            EXPECT_NE(voce(testo), nullptr) << testo.toStdString();
        }
        // The rail keeps "Impost." below the operator; the phone's last item is the operator.
        EXPECT_EQ(voce("Impost.") != nullptr, c.tablet);
        ASSERT_NE(voce("Anna"), nullptr);
        // The operator item is whole inside the window, however short it is.
        const QRect anna(voce("Anna")->mapTo(finestra.get(), QPoint()), voce("Anna")->size());
        EXPECT_TRUE(finestra->rect().contains(anna));
        EXPECT_EQ(selezionate(), QStringList{"Sala"});
        EXPECT_NE(trova(shell, "segnaposto_sala"), nullptr);
        EXPECT_TRUE(bersagliPiccoli(shell).isEmpty());
        salvaSchermata(finestra.get(),
                       QString("shell_%1x%2").arg(c.misura.width()).arg(c.misura.height()));
    }

    // Documenti needs nothing; the bar stays and only its selection moves
    // (so it can fade); flipping the window keeps the section and its screen.
    QPointer<QAbstractButton> sala = voce("Sala");
    // The loop ended with the 400x800 window, so the short label is the one on screen.
    clicca(voce("Docum."));
    // The pointer would be null if the change of section had deleted the item.
    ASSERT_FALSE(sala.isNull());
    EXPECT_FALSE(sala->isChecked());
    EXPECT_TRUE(voce("Docum.")->isChecked());
    Shell* shell = qobject_cast<Shell*>(nav().paginaInCima());
    ASSERT_NE(shell, nullptr);
    ASSERT_EQ(shell->sezione(), Sezione::documenti);
    QPointer<QWidget> schermo = shell->schermo();
    finestra->resize(1280, 720);
    ASSERT_TRUE(attendi([&] { return shell->tablet(); }));
    // Deferred deletions are run before the comparison: a screen thrown away by the switch of
    // layout would be gone by then, its pointer null, and the check on schermo() would fail.
    eliminaRimandati();
    EXPECT_TRUE(trova(shell, "rail")->isVisible());
    EXPECT_EQ(shell->sezione(), Sezione::documenti);
    EXPECT_EQ(shell->schermo(), schermo.data());
    EXPECT_EQ(selezionate(), QStringList{"Documenti"});
    EXPECT_TRUE(chiesti.isEmpty());
}

TEST_F(ShellTest, AnOperatorWithoutThePermissionIsPromptedAndAnnullaKeepsTheSection) {
    operatore("Anna", true);
    // Bruno's one right is sconti, while Listino asks for gestione and Analisi for chiusura, so
    // both lead to the prompt.
    entra(operatore("Bruno", false, {Permesso::sconti}));
    Shell* shell = apri({1280, 720});
    // Kept as a guarded pointer for two opposite checks: after the refusal it must still be the
    // shell's screen, and after the permitted change it must have become null.
    QPointer<QWidget> sala = shell->schermo();

    clicca(voce("Listino"));
    ASSERT_EQ(chiesti, QList{Permesso::gestione});
    auto* dialogo = qobject_cast<Dialogo*>(nav().inCima());
    ASSERT_NE(dialogo, nullptr);
    EXPECT_NE(trovaTesto(dialogo, etichetta(Permesso::gestione)), nullptr);
    clicca(trovaTesto(dialogo, "Annulla"));
    eliminaRimandati();
    EXPECT_EQ(nav().voci(), 1);
    EXPECT_EQ(shell->sezione(), Sezione::sala);
    EXPECT_EQ(shell->schermo(), sala.data());
    EXPECT_EQ(selezionate(), QStringList{"Sala"});

    // Allowed this time: the room screen goes, the new one is built fresh.
    clicca(voce("Analisi"));
    ASSERT_EQ(chiesti.last(), Permesso::chiusura);
    clicca(trovaTesto(nav().inCima(), "Consenti"));
    ASSERT_TRUE(attendi([&] { return shell->sezione() == Sezione::analisi; }));
    eliminaRimandati();
    EXPECT_TRUE(sala.isNull());
    EXPECT_NE(trova(shell, "segnaposto_analisi"), nullptr);
    EXPECT_EQ(selezionate(), QStringList{"Analisi"});

    // The current section again asks nothing; a section without a permission neither.
    const qsizetype prima = chiesti.size();
    clicca(voce("Analisi"));
    clicca(voce("Documenti"));
    EXPECT_EQ(chiesti.size(), prima);
    EXPECT_EQ(shell->sezione(), Sezione::documenti);
    EXPECT_EQ(nav().voci(), 1);
}

TEST_F(ShellTest, AManagerEntersEverySectionWithoutADialog) {
    entra(operatore("Anna", true));
    Shell* shell = apri({1280, 720});
    for (const auto& [testo, sezione] :
         {std::pair{"Listino", Sezione::listino}, std::pair{"Cantina", Sezione::cantina},
          std::pair{"Analisi", Sezione::analisi}}) {
        clicca(voce(testo));
        // Even a permission granted at once answers through a future, so the change of section is
        // waited for instead of being read straight after the click.
        ASSERT_TRUE(attendi([&] { return shell->sezione() == sezione; })) << testo;
        EXPECT_EQ(nav().voci(), 1);
        EXPECT_EQ(selezionate(), QStringList{testo});
    }
    // A manager is still asked for through the callback, once for each guarded section; the
    // session says yes, so no dialog opens.
    EXPECT_EQ(chiesti, (QList{Permesso::gestione, Permesso::gestione, Permesso::chiusura}));
}

TEST_F(ShellTest, BancoStartsTheCounterSaleAndIsNeverSelected) {
    for (QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        // The routes belong to the fixture and outlive the window, so the count from the first
        // size must not carry over to the second.
        rotte.aperte.clear();
        Shell* shell = apri(misura);
        // One of the two labels for Documenti is missing at each size. Its round skips the section
        // click but still presses "Banco", so three rounds give three openings, whichever label is
        // shown.
        for (const char* sezione : {"Sala", "Documenti", "Docum."}) {
            if (QAbstractButton* b = voce(sezione)) clicca(b);
            const Sezione prima = shell->sezione();
            clicca(voce("Banco"));
            EXPECT_FALSE(voce("Banco")->isChecked());
            EXPECT_EQ(shell->sezione(), prima);
        }
        EXPECT_EQ(banchi(), 3);
        EXPECT_FALSE(selezionate().contains("Banco"));
    }
}

TEST_F(ShellTest, WithoutOperatorsThereIsNoOperatorItemAndTheSettingsAreDirect) {
    for (QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        // Cleared for each window, so that the comparison below sees one request and not the two
        // of both rounds.
        chiesti.clear();
        Shell* shell = apri(misura);
        EXPECT_EQ(trova(shell, "operatore"), nullptr);
        // No operators: the permission is yes at once and the page opens.
        clicca(voce("Impost."));
        ASSERT_TRUE(attendi([&] { return nav().pagine() == 2; }));
        EXPECT_EQ(chiesti, QList{Permesso::gestione});
        EXPECT_NE(trova(nav().paginaInCima(), "segnaposto_impostazioni"), nullptr);
        clicca(trovaTesto(nav().paginaInCima(), "Indietro"));
        EXPECT_EQ(nav().pagine(), 1);
    }

    // The first operator appears in the item at once, through the session.
    const qint64 id = operatore("Margherita", true);
    // The loop left the 400x800 window open. "Margherita" has ten letters, so the item shows the
    // first eight and an ellipsis, and in the phone's bar it takes the place of "Impost.".
    ASSERT_TRUE(attendiFuturo(sessione().aggiorna(id)));
    EXPECT_NE(voce("Margheri…"), nullptr);
    EXPECT_EQ(voce("Impost."), nullptr);
}

TEST_F(ShellTest, TheOperatorSheetOnAPhone) {
    const qint64 anna = operatore("Anna", true);
    entra(operatore("Bruno", false));
    apri({400, 800});

    clicca(voce("Bruno"));
    auto* foglio = qobject_cast<FoglioInferiore*>(nav().inCima());
    ASSERT_NE(foglio, nullptr);
    EXPECT_EQ(trova<QLabel>(foglio, "nomeOperatore")->text(), "Bruno");
    EXPECT_EQ(trova<QLabel>(foglio, "ruoloOperatore")->text(), "Operatore");
    EXPECT_NE(trovaTesto(foglio, "Cambia operatore"), nullptr);
    salvaSchermata(finestra.get(), "shell_foglio_operatore_400x800");

    // "Impostazioni": the sheet closes, then the prompt; refused, nothing opens.
    clicca(trovaTesto(foglio, "Impostazioni"));
    // The request is already there when the click returns; the dialog, and no longer the sheet, is
    // then the top entry.
    ASSERT_EQ(chiesti, QList{Permesso::gestione});
    ASSERT_NE(qobject_cast<Dialogo*>(nav().inCima()), nullptr);
    clicca(trovaTesto(nav().inCima(), "Annulla"));
    eliminaRimandati();
    EXPECT_EQ(nav().voci(), 1);

    // A manager: "Responsabile", and the settings open without a dialog.
    entra(anna);
    clicca(voce("Anna"));
    // The sheet is fetched again: the first one was closed and its deferred deletion has been run,
    // so the old pointer is dead.
    foglio = qobject_cast<FoglioInferiore*>(nav().inCima());
    ASSERT_NE(foglio, nullptr);
    EXPECT_EQ(trova<QLabel>(foglio, "ruoloOperatore")->text(), "Responsabile");
    clicca(trovaTesto(foglio, "Impostazioni"));
    ASSERT_TRUE(attendi([&] { return nav().pagine() == 2; }));
    // Two pages and two entries together mean that the sheet is gone and nothing but the settings
    // page lies over the frame.
    EXPECT_EQ(nav().voci(), 2);
}

TEST_F(ShellTest, CambiaOperatoreLogsOutAndClosesNoPage) {
    const qint64 anna = operatore("Anna", true);
    entra(anna);
    Shell* shell = apri({400, 800});
    clicca(voce("Anna"));
    ASSERT_NE(qobject_cast<FoglioInferiore*>(nav().inCima()), nullptr);
    clicca(trovaTesto(nav().inCima(), "Cambia operatore"));
    eliminaRimandati();
    EXPECT_EQ(nav().voci(), 1);
    EXPECT_FALSE(sessione().operatore().has_value());
    // Operators exist and nobody is logged in, which is enough for daFermare() to be true. This
    // test installs no lock layer in the window, so the frame can still be inspected.
    EXPECT_TRUE(sessione().daFermare());
    // The item follows: nobody is logged in, so no name.
    ASSERT_NE(trova(shell, "operatore"), nullptr);
    // Unlike the case with no operators at all, the item stays in place and just loses its text.
    EXPECT_EQ(qobject_cast<QAbstractButton*>(trova(shell, "operatore"))->text(), "");

    // On the rail the lock item does it directly; a page open above stays open.
    entra(anna);
    finestra->resize(1280, 720);
    ASSERT_TRUE(attendi([&] { return shell->tablet(); }));
    // With a page pushed over the frame, the logout is called on the shell itself. Two pages
    // afterwards show that it popped nothing.
    nav().push(paginaSegnaposto("Pagina"));
    shell->cambiaOperatore();
    EXPECT_EQ(nav().pagine(), 2);
    EXPECT_TRUE(sessione().daFermare());
}

// In the program's layers, with the real permission prompt and lock layer.
TEST_F(ShellTest, TheRealPromptAndTheLockLayerAroundTheFrame) {
    // The scripted values become the PINs in the order of the saves: 4821 for Anna and 5930 for
    // Bruno. Anna's is typed further down.
    random->script({4821});
    await(operatori().salva("Anna", true));
    random->script({5930});
    const qint64 bruno = await(operatori().salva("Bruno", false)).id;
    entra(bruno);

    finestra = std::make_unique<FinestraPrincipale>();
    finestra->resize(400, 800);
    PromptPermesso prompt(sessione(), operatori(), nav(), orologio);
    // The page factory ignores the navigator it gets and returns the provisional page; the last
    // callback does nothing with the function it is handed.
    auto* blocco = new BloccoApp(
        sessione(), nav(), [](Navigatore&) { return BloccoApp::paginaProvvisoria(); },
        [](QObject*, std::function<void()>) {});
    finestra->strati()->imposta(Strati::Livello::blocco, blocco);
    auto* shell =
        new Shell({sessione(), nav(), [&prompt](Permesso p) { return prompt.permesso(p); }}, rotte);
    nav().push(shell);
    ASSERT_TRUE(mostra(finestra.get()));

    clicca(voce("Listino"));
    ASSERT_NE(trova(finestra.get(), "tastierino_pin"), nullptr);
    clicca(trovaTesto(finestra.get(), "Annulla"));
    ASSERT_TRUE(attendi([&] { return nav().voci() == 1; }));
    EXPECT_EQ(shell->sezione(), Sezione::sala);

    // A manager's PIN allows this one switch; Bruno stays logged in.
    clicca(voce("Listino"));
    ASSERT_NE(trova(finestra.get(), "tastierino_pin"), nullptr);
    // The digits alone are enough: nothing is pressed to confirm after the fourth.
    scrivi(finestra.get(), "4821");
    ASSERT_TRUE(attendi([&] { return shell->sezione() == Sezione::listino; }));
    EXPECT_EQ(sessione().operatore()->id, bruno);

    // "Cambia operatore": the cover comes up over the frame, which stays on its section.
    clicca(voce("Bruno"));
    clicca(trovaTesto(nav().inCima(), "Cambia operatore"));
    // Logging out is what raises the lock; the test does not call the layer. The first check reads
    // the layer's own state, the second that the application's layer is covered by it.
    EXPECT_TRUE(blocco->bloccata());
    EXPECT_TRUE(finestra->strati()->coperto(Strati::Livello::app));
    eliminaRimandati();
    EXPECT_EQ(nav().voci(), 1);
    EXPECT_EQ(shell->sezione(), Sezione::listino);
    // The window is a fixture member and would outlive the local prompt, which the shell's
    // callback holds by reference, so it is destroyed while the prompt still exists.
    finestra.reset();
}

// In the program's own window: after an unlock the section stays only for an
// operator who may enter it. Anna (a manager) enters each guarded section,
// then leaves it by "Cambia operatore" or by the idle lock; Carla holds both
// rights, Bruno none; whoever unlocks again finds their own section.
TEST_F(ShellTest, AfterAnUnlockTheSectionStaysOnlyForAnOperatorWhoMayEnterIt) {
    // Nothing may reach the first data's printers on the restaurant's network.
    eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET ip = '127.0.0.1', porta = 9"));
    await(s().conto().salvaRt(QStringLiteral("127.0.0.1"), QStringLiteral("CUSTOM"), 9));
    random->script({4821});
    // The saved records are kept whole, not just their ids, because the logins below start from
    // them and Anna's PIN is typed again near the end.
    const OperatoreSalvato anna = await(operatori().salva("Anna", true));
    random->script({5930});
    const OperatoreSalvato bruno = await(operatori().salva("Bruno", false));
    random->script({6047});
    const OperatoreSalvato carla = await(
        operatori().salva("Carla", false, {.permessi = {Permesso::gestione, Permesso::chiusura}}));
    // SetUp loaded the session before these three operators existed, so it is loaded again.
    ASSERT_TRUE(attendiFuturo(sessione().carica()));

    // The selection moves at once, so a screenshot shows where it ends.
    Transizione::setDurata(0);
    // The duration is a static setting and would stay at zero for later tests. A destructor puts
    // it back on every way out, including the return made by a failed ASSERT.
    const struct Ripristina {
        ~Ripristina() { Transizione::setDurata(Transizione::kDurata); }
    } ripristina;

    struct Caso {
        QString voce;
        Sezione sezione;
        Cambio via;
        // Points to one of the three local records above, so a comparison with &anna tells who the
        // case is about.
        const OperatoreSalvato* chi;
        bool resta;
    };
    QList<Caso> casi;
    // Three sections, two ways of leaving and three operators give 18 cases, gone through once for
    // each window size. Bruno is the one for whom the section must not stay.
    for (const auto& [voce, sezione] :
         {std::pair{"Listino", Sezione::listino}, std::pair{"Cantina", Sezione::cantina},
          std::pair{"Analisi", Sezione::analisi}}) {
        for (const Cambio via : {Cambio::cambiaOperatore, Cambio::inattivita}) {
            casi.append({voce, sezione, via, &bruno, false});
            casi.append({voce, sezione, via, &carla, true});
            casi.append({voce, sezione, via, &anna, true});
        }
    }

    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        TavolexZeltoApp* app = finestraProgramma(misura);
        sessione().esci();
        accedi(anna);
        Shell* shell = app->shell();
        for (const Caso& c : casi) {
            SCOPED_TRACE(testing::Message()
                         << misura.width() << " " << c.voce.toStdString() << " "
                         << (c.via == Cambio::cambiaOperatore ? "cambia operatore" : "inattività")
                         << " " << c.chi->id);
            // Each case starts with Anna on the guarded section, while the one before may have
            // ended with Bruno or Carla. The read of the id relies on the previous case having
            // left somebody logged in.
            if (sessione().operatore()->id != anna.id) {
                sessione().esci();
                accedi(anna);
            }
            // When the previous case kept this section, the click falls on the current one,
            // changes nothing, and the wait ends at once.
            clicca(voce(c.voce));
            ASSERT_TRUE(attendi([&] { return shell->sezione() == c.sezione; }));
            lasciaA(c.via, *c.chi);
            // A fatal assertion inside lasciaA() returns from that helper alone, so the test has
            // to stop itself here.
            if (HasFatalFailure()) return;
            EXPECT_EQ(shell->sezione(), c.resta ? c.sezione : Sezione::sala);
            EXPECT_EQ(selezionate(), QStringList{c.resta ? c.voce : QStringLiteral("Sala")});
            EXPECT_EQ(nav().voci(), 1);
            // Two pictures for each size: Carla gives "con_diritto" and Bruno "senza_diritto".
            if (c.sezione == Sezione::analisi && c.via == Cambio::inattivita && c.chi != &anna) {
                salvaSchermata(finestra.get(), QString("shell_sblocco_%1_%2x%3")
                                                   .arg(c.resta ? "con_diritto" : "senza_diritto")
                                                   .arg(misura.width())
                                                   .arg(misura.height()));
            }
            // From here on the case is Bruno's. His refused prompt leaves the frame on Sala, where
            // the unlock had put it.
            if (c.resta) continue;
            // Whoever has no right is asked for a PIN on the way in, as ever.
            clicca(voce(c.voce));
            ASSERT_EQ(nav().inCima()->objectName(), "dialogo_permesso");
            clicca(trovaTesto(nav().inCima(), "Annulla"));
            eliminaRimandati();
            EXPECT_EQ(shell->sezione(), Sezione::sala);
        }

        // Let in by a manager's PIN, the same operator finds the section again.
        sessione().esci();
        // The last case left Anna on Analisi, so Bruno's login must bring the frame back to Sala
        // by itself before he asks to enter.
        accedi(bruno);
        ASSERT_EQ(shell->sezione(), Sezione::sala);
        clicca(voce("Analisi"));
        ASSERT_EQ(nav().inCima()->objectName(), "dialogo_permesso");
        // An absent PIN would type nothing, and the wait below would then fail instead of passing
        // by chance.
        scrivi(finestra.get(), anna.pin.value_or(QString()));
        ASSERT_TRUE(attendi([&] { return shell->sezione() == Sezione::analisi; }));
        sessione().blocca();
        accedi(bruno);
        // Bruno still lacks the right. What differs from the cases above is who was on the section
        // when it locked: there it was Anna, here it is Bruno himself, so it stays.
        EXPECT_EQ(shell->sezione(), Sezione::analisi);
    }
    finestra.reset();
}

}  // namespace
