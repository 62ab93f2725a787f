/*
 * Drives the order page through its widgets at tablet and phone sizes and compares what they show
 * with rows written to a database. A typical test fills an order through `repo`, opens its page
 * with `apri`, then looks widgets up again by name, text or row id. Writes reach an open page
 * asynchronously, so a check that follows one waits with `attendi` first. The bill is not opened
 * for real: `rotte` records the request and supplies the answer. Two tests open no page: one feeds
 * hand-made data to the panel and the phone bar, the other calls the text helpers directly.
 */
#include "screens/comanda/comanda_screen.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QtMath>

#include "comanda/prova_comanda.h"
#include "data/codici.h"
#include "harness/schermo.h"
#include "screens/comanda/pannello_conto.h"
#include "screens/comanda/riga_tile.h"
#include "screens/comanda/telefono.h"
#include "ui/barra_avvisi.h"
#include "ui/colori_kit.h"
#include "ui/etichetta_adattata.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/theme.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

class ComandaScreenTest : public ProvaComanda {};

// Gives the text of the named label, or else of the named button. When neither exists it returns a
// marker holding the name, so with "totale" missing the comparison fails showing "<totale
// assente>" instead of dereferencing a null pointer.
QString testo(const QWidget* radice, const QString& nome) {
    if (auto* l = trova<QLabel>(radice, nome)) return l->text();
    if (auto* b = trova<QAbstractButton>(radice, nome)) return b->text();
    return QStringLiteral("<%1 assente>").arg(nome);
}

}  // namespace

// Holds the database worker to freeze the page in its first load, then makes a later load fail. In
// both states the progress indicator must be visible and the panel hidden, because a total from an
// order that can no longer be read would mislead the waiter.
TEST_F(ComandaScreenTest, ShowsOnlyTheProgressIndicatorWithoutOrderDataEvenAfterAFailedLoad) {
    const qint64 id = await(repo->apriComanda(2, 5));
    // The worker is held, so the first load cannot finish.
    auto via = fermaDatabase();
    schermo = crea(id);
    nav().push(schermo);
    ASSERT_TRUE(mostra(finestra.get()));
    // Twenty rounds of the event loop give the page every chance to show the panel too early; a
    // single check right after showing it could pass before anything had run.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(trova(schermo, "progresso")->isVisible());
    EXPECT_FALSE(pannello()->isVisible());
    // Releases the worker. Until this call no database work completes, so nothing above it may
    // wait on the repository.
    via->set_value();
    ASSERT_TRUE(attendi([&] { return caricata(); }));
    EXPECT_FALSE(trova(schermo, "progresso")->isVisible());

    // The order vanishes under the page: the next load fails, and the stale
    // order is hidden until a good one arrives.
    eseguiSql(s().db(), QStringLiteral("UPDATE comande SET id = 999 WHERE id = ?"), {id});
    // The raw SQL above does not tell the page that data changed. Opening an unrelated counter
    // order through the repository does, and the reload it causes is the one that no longer finds
    // the order. The same trick after the id is restored brings the page back.
    await(repo->apriComanda(0));
    ASSERT_TRUE(attendi([&] { return trova(schermo, "progresso")->isVisible(); }));
    EXPECT_FALSE(pannello()->isVisible());
    eseguiSql(s().db(), QStringLiteral("UPDATE comande SET id = ? WHERE id = 999"), {id});
    await(repo->apriComanda(0));
    ASSERT_TRUE(attendi([&] { return caricata(); }));
    EXPECT_EQ(testo(schermo, "titolo_conto"), "Tavolo 5");
}

// Builds one order holding the row states the panel tells apart: sent, called, unsent, gift,
// changed price, paid option, free item. It then checks headings, rows, tools and footer against
// it. The last argument of `aggiungi` before the options is the course, which decides the heading
// a row falls under.
TEST_F(ComandaScreenTest, PanelShowsEachCourseStateAndEachRowState) {
    const qint64 id = await(repo->apriComanda(2, 5));
    const qint64 antipasto = aggiungi(id, 1, 1);
    const qint64 sopressa = aggiungi(id, 2, 1);
    const qint64 bigoli = aggiungi(id, 5, 2);
    const qint64 risotto = aggiungi(id, 6, 2);
    const qint64 sceltaId =
        await(s().listino().salvaScelta(true, QStringLiteral("Cottura"), std::nullopt,
                                        {{QStringLiteral("Al sangue"), std::nullopt, 0},
                                         {QStringLiteral("Media"), std::nullopt, 150}},
                                        {15}));
    // The choice is read back because the row takes an option as stored. The two asserts stop the
    // test before `opzioni[1]` is used on a wrong or empty list; that entry is "Media", which adds
    // 150 cents.
    const QList<SceltaCompleta> scelte = await(s().listino().scelteDelProdotto(15));
    ASSERT_EQ(scelte.size(), 1);
    ASSERT_EQ(scelte[0].scelta.id, sceltaId);
    const qint64 tagliata = aggiungi(id, 15, 3, {scelte[0].opzioni[1]});
    await(repo->alternaVariazione(tagliata, variazione(QStringLiteral("+ tartufo"), 300)));
    const qint64 tiramisu = aggiungi(id, 19, 4);
    await(repo->alternaVariazione(tiramisu, variazione(QStringLiteral("senza glutine"), 0)));
    // A gift keeps its price on its own row, 7,00, but must drop out of the order's total checked
    // further down.
    await(repo->omaggio(tiramisu, 1));
    const qint64 acqua = await(repo->aggiungiVoceLibera(id, QStringLiteral("Acqua"), 200, 1));
    await(repo->impostaNota(risotto, QStringLiteral("senza sale")));
    await(repo->cambiaPrezzo(risotto, 1400));
    inviata(antipasto, "20:05");
    chiamata(antipasto, "20:20");
    inviata(bigoli, "20:05");
    inviata(risotto, "20:12");
    apri(id);

    EXPECT_EQ(testo(schermo, "titolo_conto"), "Tavolo 5");
    EXPECT_EQ(testo(schermo, "aperto_alle"), "aperto alle 20:30 · Mario");
    EXPECT_EQ(testo(schermo, "coperti"), "2");
    EXPECT_NE(trovaTesto(schermo, "Sposta"), nullptr);

    struct Uscita {
        qint64 giro;
        const char* stato;
        QRgb colore;
    };
    // The expected heading for each course. A call outranks sending, so course 1 shows 20:20 and
    // not 20:05. Course 2 was sent in two goes, 20:05 and 20:12, and shows the later. Courses 3
    // and 4 have no stamp at all.
    const Uscita uscite[] = {
        {1, "In marcia 20:20", colori::kSuccesso},  // one row still unsent
        {2, "Inviata 20:12", C.petrolio},
        {3, "Da inviare", colori::kNuovo},
        {4, "Da inviare", colori::kNuovo},
    };
    const QList<TitoloUscita*> titoli = pannello()->titoli();
    // Has to be an assert: the loop below indexes four headings whatever the list holds.
    ASSERT_EQ(titoli.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(uscite[i].giro);
        EXPECT_EQ(titoli[i]->giro(), uscite[i].giro);
        EXPECT_EQ(titoli[i]->testoStato(), uscite[i].stato);
        EXPECT_NE(trovaTesto(titoli[i], QStringLiteral("%1ª USCITA").arg(uscite[i].giro)), nullptr);
        // With no send in progress a course can be called in any state, even when none of its rows
        // has been sent.
        EXPECT_TRUE(titoli[i]->pulsanteMarcia()->isEnabled());
        EXPECT_EQ(trovaTesto(titoli[i], uscite[i].stato)->palette().color(QPalette::WindowText),
                  QColor::fromRgba(uscite[i].colore));
    }

    struct Riga {
        qint64 id;
        const char* quantita;
        const char* dettagli;
        const char* importo;
        bool nuova;
        bool omaggio;
        const char* parlato;  // what a screen reader hears after the name
    };
    // Expected text and flags for each row. The amount includes the extras: the tagliata's 26,50
    // is 22,00 for the dish plus 1,50 for "Media" and 3,00 for the truffle. The spoken description
    // repeats quantity and details and adds "omaggio", which the visible details do not contain.
    const Riga righe[] = {
        {antipasto, "1×", "", "12,00", false, false, "1×"},
        {sopressa, "1×", "", "9,00", true, false, "1×"},
        {acqua, "1×", "", "2,00", true, false, "1×"},
        {bigoli, "1×", "", "14,00", false, false, "1×"},
        {risotto, "1×", "prezzo cambiato, era 16,00 · “senza sale”", "14,00", false, false,
         "1× · prezzo cambiato, era 16,00 · “senza sale”"},
        {tagliata, "1×", "Media 1,50 · + tartufo 3,00", "26,50", true, false,
         "1× · Media 1,50 · + tartufo 3,00"},
        {tiramisu, "1×", "senza glutine", "7,00", true, true, "1× · senza glutine · omaggio"},
    };
    // Rows are grouped by course and keep the order of entry within it. The water was entered
    // last, but as it belongs to course 1 it comes before the bigoli of course 2.
    QList<qint64> ordine;
    for (RigaTile* t : pannello()->tiles()) ordine << t->rigaId();
    EXPECT_EQ(ordine,
              (QList<qint64>{antipasto, sopressa, acqua, bigoli, risotto, tagliata, tiramisu}));
    for (const Riga& r : righe) {
        SCOPED_TRACE(r.id);
        RigaTile* t = tile(r.id);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->testoQuantita(), r.quantita);
        EXPECT_EQ(t->testoDettagli(), r.dettagli);
        EXPECT_EQ(t->testoImporto(), r.importo);
        EXPECT_EQ(t->property("nuova").toBool(), r.nuova);
        EXPECT_EQ(t->property("omaggio").toBool(), r.omaggio);
        EXPECT_EQ(t->accessibleDescription(), QString::fromUtf8(r.parlato));
        // A freshly opened page has no row selected; the loop below relies on that, since a tap on
        // a selected row would close its tools.
        EXPECT_FALSE(t->property("scelta").toBool());
    }

    // The tools each row offers when selected.
    struct Strumenti {
        qint64 id;
        const char* dono;
        bool prezzo;
        bool varianti;
        bool allergeni;
    };
    // Which tools are visible depends on the row. A gift hides the price tool and offers to undo
    // the gift; a free item has no allergens to show. The tiramisu is unsent like the tagliata yet
    // has no "Varianti", so being unsent is not enough for that tool.
    const Strumenti strumenti[] = {
        {tagliata, "Omaggio", true, true, true},  // unsent, with an option
        {risotto, "Omaggio", true, false, true},  // sent
        {tiramisu, "Togli omaggio", false, false, true},
        {acqua, "Omaggio", true, false, false},  // free item
    };
    for (const Strumenti& s : strumenti) {
        SCOPED_TRACE(s.id);
        tocca(s.id);
        RigaTile* t = tile(s.id);
        ASSERT_TRUE(t->scelta());
        QWidget* w = t->strumenti();
        ASSERT_TRUE(w != nullptr && w->isVisible());
        EXPECT_NE(trovaTesto(w, s.dono), nullptr);
        EXPECT_EQ(trovaTesto(w, "Prezzo")->isVisible(), s.prezzo);
        EXPECT_EQ(trovaTesto(w, "Varianti")->isVisible(), s.varianti);
        EXPECT_EQ(trovaTesto(w, "Allergeni")->isVisible(), s.allergeni);
        // The four round buttons work as a picker for the course: just the one matching the row's
        // current course is checked, so the tagliata has 3 checked and 1, 2 and 4 clear.
        for (int n = 1; n <= 4; ++n) {
            auto* tondo = trova<QAbstractButton>(w, QStringLiteral("Uscita %1").arg(n));
            ASSERT_NE(tondo, nullptr);
            EXPECT_EQ(tondo->isChecked(), t->riga().riga.giro == n);
        }
    }

    // Footer: the cover line, no payment yet, the total and the send control.
    EXPECT_EQ(trova<QAbstractButton>(schermo, "riga_coperto")->text(), "Coperto 2 × 2,50");
    EXPECT_FALSE(trova(schermo, "gia_pagato")->isVisible());
    EXPECT_EQ(testo(schermo, "etichetta_totale"), "Totale");
    // The rows without the gift make 12,00 + 9,00 + 2,00 + 14,00 + 14,00 + 26,50 = 77,50, and two
    // covers at 2,50 add 5,00, giving 82,50.
    EXPECT_EQ(testo(schermo, "totale"), "82,50 €");
    // The gift still has to be cooked, so it counts as new along with the sopressa, the water and
    // the tagliata: four rows.
    EXPECT_EQ(testo(schermo, "invia"), "Invia in cucina · 4 nuovi");
    EXPECT_TRUE(trova(schermo, "invia")->isEnabled());
    EXPECT_FALSE(trova(schermo, "reinvia")->isVisible());
    EXPECT_TRUE(trovaTesto(schermo, "Preconto")->isEnabled());
    EXPECT_TRUE(trovaTesto(schermo, "Conto")->isEnabled());

    ASSERT_TRUE(attendi([&] { return ferma(tile(acqua)); }));
    salvaSchermata(schermo, "comanda_tablet");
}

// Changes covers and payments under an open page and follows the footer through the sums: 30,00
// for the single row, 37,50 once three covers at 2,50 are added, 27,50 after 10,00 has been paid.
TEST_F(ComandaScreenTest, FooterFollowsCoversAndWhatWasPaid) {
    const qint64 id = await(repo->apriComanda(0, 7));
    const qint64 riga = await(repo->aggiungiVoceLibera(id, QStringLiteral("Menu"), 3000, 1));
    inviata(riga, "20:10");
    apri(id);
    // No covers: no cover line; everything sent: "Reinvia in cucina".
    EXPECT_FALSE(trova(schermo, "riga_coperto")->isVisible());
    EXPECT_EQ(testo(schermo, "totale"), "30,00 €");
    EXPECT_FALSE(trova(schermo, "invia")->isVisible());
    EXPECT_TRUE(trova(schermo, "reinvia")->isVisible());
    EXPECT_TRUE(trova(schermo, "reinvia")->isEnabled());

    await(repo->setCoperti(id, 3));
    ASSERT_TRUE(attendi([&] { return trova(schermo, "riga_coperto")->isVisible(); }));
    EXPECT_EQ(trova<QAbstractButton>(schermo, "riga_coperto")->text(), "Coperto 3 × 2,50");
    EXPECT_EQ(testo(schermo, "totale"), "37,50 €");
    EXPECT_EQ(testo(schermo, "coperti"), "3");

    // A partial payment changes the meaning of the big figure. From here it is what remains to be
    // paid, so its caption must change together with the number.
    pagato(id, 1000);
    ASSERT_TRUE(attendi([&] { return trova(schermo, "gia_pagato")->isVisible(); }));
    EXPECT_EQ(testo(schermo, "gia_pagato"), "−10,00");
    EXPECT_NE(trovaTesto(schermo, "Già pagato (split / quote)"), nullptr);
    EXPECT_EQ(testo(schermo, "etichetta_totale"), "Da pagare");
    EXPECT_EQ(testo(schermo, "totale"), "27,50 €");
}

// Opens an order without a table. The move control and the covers are still created, and the
// checks ask whether they are visible, not whether they exist. The order also starts without rows,
// which covers the empty state and the step out of it when the first row arrives.
TEST_F(ComandaScreenTest, ACounterOrderHasNeitherMoveNorCovers) {
    const qint64 id = await(repo->apriComanda(0));
    apri(id);
    EXPECT_EQ(testo(schermo, "titolo_conto"), "Banco");
    EXPECT_FALSE(trovaTesto(schermo, "Sposta")->isVisible());
    EXPECT_FALSE(trova(schermo, "coperti")->isVisible());
    // Without rows: the hint, no pre-bill or bill, a disabled send.
    EXPECT_TRUE(trovaTesto(schermo, "Tocca un piatto per aggiungerlo.")->isVisible());
    EXPECT_FALSE(trovaTesto(schermo, "Preconto")->isEnabled());
    EXPECT_FALSE(trovaTesto(schermo, "Conto")->isEnabled());
    EXPECT_EQ(testo(schermo, "invia"), "Invia in cucina");
    EXPECT_FALSE(trova(schermo, "invia")->isEnabled());

    // A row written elsewhere appears by itself.
    const qint64 riga = await(repo->aggiungiVoceLibera(id, QStringLiteral("Caffè"), 120, 1));
    ASSERT_TRUE(attendi([&] { return tile(riga) != nullptr; }));
    EXPECT_FALSE(trovaTesto(schermo, "Tocca un piatto per aggiungerlo.")->isVisible());
    EXPECT_TRUE(trovaTesto(schermo, "Conto")->isEnabled());
    EXPECT_EQ(testo(schermo, "invia"), "Invia in cucina · 1 nuovo");
}

// Checks what a send in progress locks: the course calls and the send control, while pre-bill and
// bill stay usable. The controls are read and not clicked, since the callbacks passed in are
// empty.
TEST_F(ComandaScreenTest, BusyDisablesCourseCallsAndSendButNotTheRest) {
    // The panel on its own: the busy flag comes from the kitchen actions.
    ComandaVista v;
    v.comanda.id = 1;
    v.comanda.coperti = 2;
    v.comanda.costoCopertoCent = 250;
    RigaVista r;
    r.riga.id = 10;
    r.riga.descrizione = QStringLiteral("Bigoli");
    r.riga.quantita = 1;
    r.riga.prezzoCent = 1400;
    r.riga.giro = 1;
    // The stamp makes the row a sent one, so the order has nothing new. That is what lets the test
    // tell the busy state, where "invia" is shown, from the idle one, where it is hidden.
    r.riga.stampataIl = QStringLiteral("2026-03-14T20:00:00");
    v.righe = {r};
    PannelloConto pannello(AzioniPannello{}, false);
    pannello.resize(420, 700);
    // The last argument is the busy flag; the one before it is the selected row, here none.
    pannello.imposta(v, std::nullopt, true);
    pannello.show();
    EXPECT_EQ(testo(&pannello, "invia"), "Invio in corso…");
    EXPECT_TRUE(trova(&pannello, "invia")->isVisible());
    EXPECT_FALSE(trova(&pannello, "invia")->isEnabled());
    EXPECT_FALSE(pannello.titoli().first()->pulsanteMarcia()->isEnabled());
    EXPECT_TRUE(trovaTesto(&pannello, "Preconto")->isEnabled());
    EXPECT_TRUE(trovaTesto(&pannello, "Conto")->isEnabled());

    // The same order without the flag: with nothing new to send, "invia" disappears and the course
    // can be called again.
    pannello.imposta(v, std::nullopt, false);
    EXPECT_FALSE(trova(&pannello, "invia")->isVisible());
    EXPECT_TRUE(pannello.titoli().first()->pulsanteMarcia()->isEnabled());

    // The phone bar takes the same flag but shows a shorter text.
    BarraTelefono barra({}, {});
    barra.imposta(v, true);
    barra.show();
    EXPECT_EQ(testo(&barra, "invia"), "Invio…");
    EXPECT_FALSE(trova(&barra, "invia")->isEnabled());
}

// Checks the helpers behind the course headings and the send button without opening a page.
TEST_F(ComandaScreenTest, CourseStateAndTheLatestStamp) {
    using S = std::optional<QString>;
    EXPECT_EQ(TitoloUscita::_ultima({}), std::nullopt);
    // Missing stamps are skipped and the position in the list does not matter: here the latest
    // sits between an empty entry and an earlier hour.
    EXPECT_EQ(TitoloUscita::_ultima({S{}, S{"2026-03-14T20:05:00"}, S{"2026-03-14T19:59:00"}}),
              S{"2026-03-14T20:05:00"});
    // Text order: the day before at a later hour is still earlier.
    EXPECT_EQ(TitoloUscita::_ultima({S{"2026-03-13T23:50:00"}, S{"2026-03-14T00:10:00"}}),
              S{"2026-03-14T00:10:00"});
    // The arguments are the busy flag and the number of new rows. Zero leaves the count out, one
    // takes the singular, and busy hides the count whatever it is.
    EXPECT_EQ(testoInvio(false, 0), "Invia in cucina");
    EXPECT_EQ(testoInvio(false, 1), "Invia in cucina · 1 nuovo");
    EXPECT_EQ(testoInvio(false, 2), "Invia in cucina · 2 nuovi");
    EXPECT_EQ(testoInvio(true, 2), "Invio in corso…");
}

// Follows one selection through opening, moving, clearing and surviving a data update, reading the
// tiles' grounds from real pixels along the way.
TEST_F(ComandaScreenTest, SelectingARowOpensItsToolsAndTheGroundsChange) {
    const qint64 id = await(repo->apriComanda(2, 3));
    const qint64 prima = aggiungi(id, 1, 1);
    const qint64 seconda = aggiungi(id, 5, 2);
    inviata(seconda, "20:00");
    apri(id);
    ASSERT_TRUE(attendi([&] { return ferma(tile(prima)) && ferma(tile(seconda)); }));
    // The unsent ground, and none for a sent row.
    EXPECT_EQ(pixel(tile(prima), QPoint(tile(prima)->width() / 2, 4)),
              QColor::fromRgba(colori::kNuovoFondo));
    EXPECT_EQ(pixel(tile(seconda), QPoint(tile(seconda)->width() / 2, 4)), colori::bianco());

    tocca(prima);
    EXPECT_EQ(schermo->rigaScelta(), prima);
    EXPECT_TRUE(tile(prima)->scelta());
    EXPECT_TRUE(tile(prima)->strumenti()->isVisible());
    // The tools open inside the tile itself, so a selected tile is taller than its plain row
    // height and must shrink back to exactly that height once another row is selected.
    EXPECT_GT(tile(prima)->height(), tile(prima)->altezzaRiga());
    ASSERT_TRUE(attendi([&] { return ferma(tile(prima)); }));
    // The selected ground inside its 2-pixel accent border.
    EXPECT_EQ(pixel(tile(prima), QPoint(tile(prima)->width() / 2, 1)),
              QColor::fromRgba(C.petrolio));
    // Six pixels down is past the 2-pixel border, so this reads the ground and not the accent line
    // sampled above.
    EXPECT_EQ(pixel(tile(prima), QPoint(tile(prima)->width() / 2, 6)),
              QColor::fromRgba(C.petrolioVelo));
    EXPECT_TRUE(bersagliPiccoli(schermo).isEmpty());
    salvaSchermata(schermo, "comanda_tablet_strumenti");

    // Another row moves the selection; the same row again clears it.
    tocca(seconda);
    EXPECT_EQ(schermo->rigaScelta(), seconda);
    EXPECT_FALSE(tile(prima)->scelta());
    EXPECT_FALSE(tile(prima)->strumenti()->isVisible());
    EXPECT_EQ(tile(prima)->height(), tile(prima)->altezzaRiga());
    tocca(seconda);
    EXPECT_EQ(schermo->rigaScelta(), std::nullopt);
    EXPECT_FALSE(tile(seconda)->scelta());

    // A tap between the tools does not close them.
    tocca(prima);
    RigaTile* t = tile(prima);
    // Four pixels in from the bottom right corner lies in the tools area of the opened tile but on
    // none of the buttons.
    clicca(t, QPoint(t->width() - 4, t->height() - 4));
    EXPECT_TRUE(tile(prima)->scelta());
    // An emission keeps the tiles and the selection.
    await(repo->aggiungiVoceLibera(id, QStringLiteral("Pane"), 100, 1));
    ASSERT_TRUE(attendi([&] { return pannello()->tiles().size() == 3; }));
    // The same object must still stand for the row. Were the tiles rebuilt at each update, `t`
    // would be left dangling and a row could vanish under the waiter's finger.
    EXPECT_EQ(tile(prima), t);
    EXPECT_TRUE(t->scelta());
}

// Resizes the window from tablet to phone and back. Each layout has its own widgets, and those of
// the other one are gone, not hidden: `pannello()` is null on the phone and `barra()` on the
// tablet. The selection outlives both because the page holds it.
TEST_F(ComandaScreenTest, LayoutsFlipOnResizeKeepingTheState) {
    const qint64 id = await(repo->apriComanda(2, 4));
    const qint64 riga = aggiungi(id, 1, 1);
    apri(id);
    ASSERT_NE(pannello(), nullptr);
    EXPECT_EQ(pannello()->width(), 420);
    EXPECT_EQ(schermo->barra(), nullptr);
    tocca(riga);
    ASSERT_EQ(schermo->rigaScelta(), riga);

    telefono();
    ASSERT_TRUE(
        attendi([&] { return schermo->barra() != nullptr && schermo->barra()->isVisible(); }));
    EXPECT_EQ(pannello(), nullptr);
    EXPECT_EQ(schermo->rigaScelta(), riga);
    EXPECT_TRUE(bersagliPiccoli(schermo).isEmpty());
    salvaSchermata(schermo, "comanda_telefono");

    finestra->resize(1280, 720);
    ASSERT_TRUE(attendi([&] { return pannello() != nullptr && pannello()->isVisible(); }));
    EXPECT_EQ(schermo->barra(), nullptr);
    // The tile is looked up again, as this is a new panel that has to take the selection over from
    // the page.
    EXPECT_TRUE(tile(riga)->scelta());
}

// Runs the bar's summary and its two send buttons through orders with different numbers of sent
// and new rows, each on a freshly opened page.
TEST_F(ComandaScreenTest, PhoneBarSummarisesTheOrder) {
    telefono();
    struct Caso {
        int inviate;
        int nuove;
        qint64 coperti;
        const char* riepilogo;
        bool invia;  // the filled, enabled "Invia in cucina"
    };
    const Caso casi[] = {
        {1, 0, 2, "1 voce + coperto", false},
        {2, 1, 2, "3 voci + coperto · 1 nuovo", true},
        {0, 2, 0, "2 voci · 2 nuovi", true},
        {0, 0, 0, "0 voci", false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.riepilogo);
        // These are orders without a table, so each case can open one without finding a table
        // taken.
        const qint64 id = await(repo->apriComanda(c.coperti, std::nullopt));
        for (int i = 0; i < c.inviate + c.nuove; ++i) {
            // With a child: children are never counted.
            const qint64 r = aggiungi(id, 1 + i, 1);
            // The variation is stored as a child of the row. In the second case three rows with a
            // child each must still read "3 voci", not 6.
            await(repo->alternaVariazione(r, variazione(QStringLiteral("ben cotto"), 0)));
            if (i < c.inviate) inviata(r, "20:00");
        }
        apri(id);
        BarraTelefono* barra = schermo->barra();
        ASSERT_NE(barra, nullptr);
        EXPECT_EQ(barra->riepilogo(), c.riepilogo);
        // The same widget answers to the plain summary and to its name, although its own text
        // carries colour markup when there are new rows, as checked at the end of the test.
        EXPECT_EQ(trova(barra, c.riepilogo), trova(barra, "riepilogo"));
        // Sending again makes sense when something was sent and nothing is new: true for the first
        // case (1 sent, 0 new), false for the last, where an order without rows shows a disabled
        // "invia" instead.
        const bool reinvia = c.inviate > 0 && c.nuove == 0;
        EXPECT_EQ(trova(barra, "reinvia")->isVisible(), reinvia);
        EXPECT_EQ(trova(barra, "invia")->isVisible(), !reinvia);
        EXPECT_EQ(trova(barra, "invia")->isEnabled(), c.invia);
        EXPECT_TRUE(trovaTesto(barra, "Conto")->isEnabled());
        EXPECT_EQ(trovaTesto(barra, "Conto")->width(), 120);
        nav().chiudi(schermo);
        eliminaRimandati();
    }
    // The unsent count in brown, and the amount to pay.
    const qint64 id = await(repo->apriComanda(2, std::nullopt));
    aggiungi(id, 19, 1);
    apri(id);
    EXPECT_TRUE(trova<QLabel>(schermo->barra(), "riepilogo")
                    ->text()
                    .contains(QColor::fromRgba(colori::kNuovo).name()));
    // This is the tiramisu alone: on an order opened without a table the two covers add nothing to
    // the amount.
    EXPECT_EQ(schermo->barra()->importo(), "7,00 €");
}

// An eight-digit total shrinks on the phone's bar rather than lose its "€"
// off the edge; a short one keeps the full size. The sheet's total shows whole.
TEST_F(ComandaScreenTest, AnEightDigitTotalShowsWholeOnThePhone) {
    telefono();
    const qint64 id = await(repo->apriComanda(2, 5));
    // Ten rows at the highest price an entry takes, eight of them new.
    for (int i = 0; i < 10; ++i) {
        const qint64 r =
            await(repo->aggiungiVoceLibera(id, QStringLiteral("Magnum"), 999999999, 1));
        if (i < 2) inviata(r, "20:00");
    }
    // Ten rows at 9.999.999,99 make 99.999.999,90. Two covers at 2,50 would push that to
    // 100.000.004,90, one digit more than the case is about. The covers themselves stay, so the
    // summary still says "+ coperto".
    await(repo->setCostoCoperto(id, 0));
    apri(id);
    auto* importo = trova<EtichettaAdattata>(schermo->barra(), "importo_telefono");
    ASSERT_NE(importo, nullptr);
    // Layout must have settled before sizes are read; the font size and the edges below depend on
    // the final width.
    assestaGeometria(finestra.get());
    EXPECT_EQ(importo->text(), "99.999.999,90 €");
    EXPECT_TRUE(importo->intera());
    EXPECT_LT(importo->dimensione(), Testo::titoloPagina.px);
    EXPECT_LE(importo->mapTo(finestra.get(), QPoint(importo->width(), 0)).x(), 400);
    EXPECT_EQ(schermo->barra()->riepilogo(), "10 voci + coperto · 8 nuovi");
    salvaSchermata(finestra.get(), "comanda_totale_lungo_400x800");

    clicca(trovaTesto(schermo->barra(), "Conto"));
    ASSERT_TRUE(
        attendi([&] { return schermo->foglio() != nullptr && schermo->foglio()->pronto(); }));
    auto* totale = trova<QLabel>(schermo->foglio()->pannello(), "totale");
    ASSERT_NE(totale, nullptr);
    assestaGeometria(finestra.get());
    EXPECT_EQ(totale->text(), "99.999.999,90 €");
    // On the sheet the total is a plain label that does not shrink, so the test measures the text
    // against the room it has.
    EXPECT_LE(totale->fontMetrics().horizontalAdvance(totale->text()),
              totale->contentsRect().width());
    salvaSchermata(finestra.get(), "comanda_totale_lungo_foglio_400x800");
    schermo->foglio()->chiudi();
    nav().chiudi(schermo);
    eliminaRimandati();

    const qint64 corto = await(repo->apriComanda(2, 6));
    await(repo->aggiungiVoceLibera(corto, QStringLiteral("Acqua"), 250, 1));
    apri(corto);
    // The earlier pointer belonged to the bar of the closed page, so the label has to be fetched
    // again from the new one.
    importo = trova<EtichettaAdattata>(schermo->barra(), "importo_telefono");
    assestaGeometria(finestra.get());
    EXPECT_EQ(importo->dimensione(), Testo::titoloPagina.px);
    EXPECT_TRUE(importo->intera());
}

// Opens the sheet that stands in for the panel on a phone, checks that it follows both the
// selection and the data, and leaves it in two ways: by its back button, which returns to the
// page, and by "Conto", which goes on to the bill.
TEST_F(ComandaScreenTest, PhoneSheetHasItsOwnOrderAndBackClosesOnlyIt) {
    telefono();
    const qint64 id = await(repo->apriComanda(2, 6));
    const qint64 riga = aggiungi(id, 6, 2);
    apri(id);
    clicca(trovaTesto(schermo->barra(), "Conto"));
    FoglioConto* foglio = schermo->foglio();
    ASSERT_NE(foglio, nullptr);
    EXPECT_EQ(nav().inCima(), foglio);
    ASSERT_TRUE(attendi([&] { return foglio->pronto(); }));
    // The card takes 92 percent of the navigator's height, rounded down by the integer division:
    // 736 for a height of 800. Multiplying first matters, as 92 / 100 alone would be 0.
    EXPECT_EQ(foglio->carta()->height(), finestra->navigatore()->height() * 92 / 100);
    // The sheet's panel: the move control is a square icon.
    EXPECT_NE(trova(foglio, "Sposta o unisci il tavolo"), nullptr);
    EXPECT_EQ(trovaTesto(foglio, "Sposta"), nullptr);

    // A row tap toggles the page's selection and redraws the sheet.
    tocca(riga);
    EXPECT_EQ(schermo->rigaScelta(), riga);
    EXPECT_TRUE(tile(riga)->scelta());
    EXPECT_TRUE(bersagliPiccoli(foglio).isEmpty());
    ASSERT_TRUE(attendi([&] { return ferma(tile(riga)); }));
    salvaSchermata(schermo, "comanda_telefono_foglio");

    // A row written elsewhere reaches the sheet by itself.
    const qint64 altra = await(repo->aggiungiVoceLibera(id, QStringLiteral("Pane"), 100, 1));
    ASSERT_TRUE(attendi([&] { return tile(altra) != nullptr; }));

    clicca(trova(foglio, "Indietro"));
    eliminaRimandati();
    EXPECT_EQ(schermo->foglio(), nullptr);
    EXPECT_EQ(nav().inCima(), schermo);

    // "Conto" closes the sheet, then opens the bill.
    clicca(trovaTesto(schermo->barra(), "Conto"));
    // The first sheet is gone after the back button, so the pointer is taken anew before it is
    // used.
    foglio = schermo->foglio();
    ASSERT_TRUE(attendi([&] { return foglio->pronto(); }));
    clicca(trovaTesto(foglio, "Conto"));
    eliminaRimandati();
    // The comparison is with the whole list, so it also proves that nothing else was opened before
    // the bill.
    EXPECT_EQ(rotte.aperte, QStringList{QStringLiteral("conto %1").arg(id)});
    EXPECT_EQ(schermo->foglio(), nullptr);
    EXPECT_EQ(nav().inCima(), schermo);
}

// The bill answers whether it settled the order, and `contoChiuso` sets that answer. On false the
// waiter comes back to the same page; on true the page has nothing left to do and closes.
TEST_F(ComandaScreenTest, TheBillClosesThePageOnlyWhenItSettledTheOrder) {
    const qint64 id = await(repo->apriComanda(2, 8));
    aggiungi(id, 1, 1);
    apri(id);
    rotte.contoChiuso = false;
    clicca(trovaTesto(schermo, "Conto"));
    eliminaRimandati();
    EXPECT_TRUE(nav().contiene(schermo));
    rotte.contoChiuso = true;
    clicca(trovaTesto(schermo, "Conto"));
    ASSERT_TRUE(attendi([&] { return !nav().contiene(schermo); }));
    // Both taps reached the bill, so the first one did not keep the page open simply by doing
    // nothing.
    EXPECT_EQ(rotte.aperte.size(), 2);
}

// Tries each way of going back. With the sheet open Escape must close the sheet and leave the
// page; with nothing above it, the mouse button, Escape and the Back key must each close the page.
// The same order is reopened after every close.
TEST_F(ComandaScreenTest, BackGesturesCloseThePageOnlyWhenItIsOnTop) {
    const qint64 id = await(repo->apriComanda(2, 9));
    apri(id);
    // A sheet above: Escape is the sheet's.
    telefono();
    ASSERT_TRUE(
        attendi([&] { return schermo->barra() != nullptr && schermo->barra()->isVisible(); }));
    clicca(trovaTesto(schermo->barra(), "Conto"));
    ASSERT_NE(schermo->foglio(), nullptr);
    premi(finestra.get(), Qt::Key_Escape);
    eliminaRimandati();
    EXPECT_EQ(schermo->foglio(), nullptr);
    EXPECT_TRUE(nav().contiene(schermo));

    // The mouse's back button, then Escape, on the page itself.
    QTest::mouseClick(finestra->windowHandle(), Qt::BackButton, {}, QPoint(200, 200));
    QCoreApplication::processEvents();
    EXPECT_FALSE(nav().contiene(schermo));

    apri(id);
    premi(finestra.get(), Qt::Key_Escape);
    EXPECT_FALSE(nav().contiene(schermo));

    // The Back key, with no list open, leaves the page as the mouse's back
    // button does.
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        apri(id);
        premi(finestra.get(), Qt::Key_Back);
        EXPECT_FALSE(nav().contiene(schermo));
    }
}

// A note may run to hundreds of characters, and unbounded it would push the other rows out of the
// panel. The test compares the row's height under a one-line note with its height under one of 503
// characters (36 × 14, less the trailing space).
TEST_F(ComandaScreenTest, ALongNoteTakesAtMostThreeLinesOfItsRowOnBothLayouts) {
    const qint64 id = await(repo->apriComanda(2, 5));
    const qint64 riga = aggiungi(id, 6, 1);
    const QString breve = QStringLiteral("al dente");
    const QString lunga =
        QStringLiteral("ben cotto, senza sale, olio a parte ").repeated(14).trimmed();
    ASSERT_GE(lunga.size(), 500);
    apri(id);
    // The row's height with the note on one line, then with the long one.
    const auto altezza = [&](const QString& nota) {
        await(repo->impostaNota(riga, nota));
        EXPECT_TRUE(attendi([&] {
            RigaTile* t = tile(riga);
            return t != nullptr && t->testoDettagli().contains(nota) &&
                   t->height() == t->heightForWidth(t->width());
        }));
        return tile(riga)->height();
    };
    // The tablet comes first because the page was opened at that size; the second round shrinks
    // the window and measures the row in the sheet.
    for (const bool tablet : {true, false}) {
        SCOPED_TRACE(tablet ? "tablet" : "telefono");
        if (!tablet) {
            telefono();
            clicca(trovaTesto(schermo->barra(), "Conto"));
            ASSERT_NE(schermo->foglio(), nullptr);
            ASSERT_TRUE(attendi([&] { return schermo->foglio()->pronto(); }));
        }
        const int una = altezza(breve);
        const int tre = altezza(lunga);
        const qreal linea =
            QFontMetricsF(fontDa(tile(riga)->font(), 13, QFont::Normal)).lineSpacing();
        // Three lines against one means two extra line heights, with a pixel of slack for
        // rounding. With a spacing of 15,6 the growth must lie between 30 and 33 pixels. The lower
        // bound matters too: it catches a note cut after one or two lines.
        EXPECT_LE(tre, una + qCeil(2 * linea) + 1);
        EXPECT_GE(tre, una + qFloor(2 * linea) - 1);
        // Only the panel shortens it: what is read out and printed stays whole.
        EXPECT_TRUE(tile(riga)->accessibleDescription().contains(lunga));
        salvaSchermata(schermo,
                       tablet ? "comanda_nota_lunga_1280x720" : "comanda_nota_lunga_400x800");
    }
}
