// The order page's actions that add products and change rows, started from
// the catalogue and the order panel and checked in the database.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QScrollBar>

#include "comanda/prova_comanda.h"
#include "harness/schermo.h"
#include "screens/accesso/permesso_prompt.h"
#include "screens/comanda/dialoghi_righe.h"
#include "screens/comanda/listino.h"
#include "screens/comanda/prodotti_listino.h"
#include "ui/barra_avvisi.h"
#include "ui/chip.h"
#include "ui/sovrapposizioni.h"
#include "util/euro.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Over the first data: favourites 1, 5, 6, 13, 19, 22, 23, 24; categories
// 1–7 with their default courses 1, 2, 3, 3, 4, 1, 1; the wine 1001 has a
// glass price (32,00, glass 6,00), the wine 1000 none.
class AzioniRigheTest : public ProvaComanda {
protected:
    // The other helpers search from here, so while a dialog is open they look inside it and not in
    // the page below. Once it closes, the same calls search the order page.
    QWidget* cima() const { return nav().inCima(); }
    // The window holds the first page and the order page, nothing above.
    bool niente() const { return nav().voci() == 2; }
    // The count rules out a match inside the order page itself, which is on top when just the two
    // base entries remain. On a phone the open sheet is a third entry, and there the name alone
    // tells a dialog apart.
    bool aperto(const QString& nome) const {
        return nav().voci() > 2 && trova(cima(), nome) != nullptr;
    }
    // Null when the text is not there and also when it belongs to something that is not a button,
    // such as a label. A test expecting null therefore says that no such button was found, not
    // that the text is missing.
    QAbstractButton* pulsante(const QString& testo) const {
        return qobject_cast<QAbstractButton*>(trovaTesto(cima(), testo));
    }
    // A failed ASSERT leaves this helper but not the test that called it, so callers still check
    // the outcome they want after the tap.
    void premiPulsante(const QString& testo) {
        QAbstractButton* b = pulsante(testo);
        ASSERT_NE(b, nullptr) << testo.toStdString();
        clicca(b);
    }
    QLineEdit* campo(const QString& nome) const { return trova<QLineEdit>(cima(), nome); }
    // Replaces the whole content at once. QLineEdit::setText emits textChanged but not textEdited,
    // so a dialog that listened to textEdited alone would not notice this input.
    void compila(const QString& nome, const QString& testo) {
        QLineEdit* c = campo(nome);
        ASSERT_NE(c, nullptr) << nome.toStdString();
        c->setText(testo);
    }
    // Relies on the naming rule that a dialog's title label is called like the dialog plus
    // "_titolo". A missing label gives an empty text, so the comparison fails with a readable
    // message instead of a crash.
    QString titoloDialogo(const QString& nome) const {
        auto* l = trova<QLabel>(cima(), nome + QStringLiteral("_titolo"));
        return l != nullptr ? l->text() : QString();
    }
    // Tests take an empty text to mean that no message is showing. Waiting for a non-empty one
    // proves something only if the previous message was hidden first.
    QString avviso() const { return nav().avvisi()->testo(); }
    // The row's whole tile lies in its list's sight, its colour change over.
    bool inVista(qint64 rigaId) const {
        // Looks in the sheet's panel when the sheet is open, otherwise in the page's own. The
        // tile's corner is mapped into the viewport and the whole rectangle must fit: in a
        // viewport 300 high, a tile 40 high starting at 280 is not in view.
        RigaTile* t = tile(rigaId);
        if (t == nullptr || !ferma(t)) return false;
        PannelloConto* p = schermo->foglio() ? schermo->foglio()->pannello() : pannello();
        QWidget* vista = p->elenco()->viewport();
        return vista->rect().contains(QRect(t->mapTo(vista, QPoint()), t->size()));
    }

    // ---- The catalogue
    ProdottoTile* tileProdotto(qint64 prodottoId) const {
        // The grid can hold tiles that are hidden, so a match on the id is not enough to be able
        // to tap it. Null means the product is not on show, for instance because another category
        // is chosen.
        for (ProdottoTile* t : schermo->listino()->griglia()->tiles()) {
            if (t->isVisible() && t->prodotto().prodotto.id == prodottoId) return t;
        }
        return nullptr;
    }
    // Looks the tile up again after the wait instead of keeping a pointer from it.
    void toccaProdotto(qint64 prodottoId) {
        ASSERT_TRUE(attendi([&] { return tileProdotto(prodottoId) != nullptr; }));
        clicca(tileProdotto(prodottoId));
    }
    // Chip 0 is "Preferiti", then the categories in order.
    void categoria(int indice) { clicca(schermo->listino()->chips().at(indice)); }

    // ---- The order panel
    // Opens the row's tools (selecting it) and taps the one named.
    void strumento(qint64 rigaId, const QString& nome) {
        // The tile must be at rest first, or the tap could land where it no longer is.
        ASSERT_TRUE(attendi([&] { return ferma(tile(rigaId)); }));
        // A row already chosen is not tapped again, so tests can use several tools on the same row
        // one after the other.
        if (schermo->rigaScelta() != rigaId) tocca(rigaId);
        ASSERT_TRUE(tile(rigaId)->scelta());
        // Searches this row's tools alone, because other rows have tools with the same names.
        QWidget* w = trovaTesto(tile(rigaId)->strumenti(), nome);
        ASSERT_NE(w, nullptr) << nome.toStdString();
        ASSERT_TRUE(w->isVisible()) << nome.toStdString();
        // Scrolls the page's own panel. The phone test, whose list lies in the sheet, has its own
        // lambda for the same job.
        mostraInArea(pannello()->elenco(), w, 0, 0);
        QCoreApplication::processEvents();
        clicca(w);
    }
    // False both for a tool that does not exist and for one that is hidden, since to the waiter
    // they are the same.
    bool haStrumento(qint64 rigaId, const QString& nome) const {
        QWidget* w = trovaTesto(tile(rigaId)->strumenti(), nome);
        return w != nullptr && w->isVisible();
    }

    // ---- The database
    ComandaVista ordine(qint64 id) { return await(repo->caricaComanda(id)); }
    // Reads the order from the database again at each attempt, so the condition sees what was
    // stored and not what the page shows. A condition that indexes a row, as in righe.at(0), needs
    // that row to exist before the wait starts.
    template <class P>
    bool attendiOrdine(qint64 id, P condizione) {
        return attendi([&] { return condizione(ordine(id)); });
    }
    // Waits for everything started so far: the order is then as it stays.
    void assestato() {
        // Delivering the result of one database job can start another, so a single round would not
        // cover a chain. Used mostly before checking that nothing happened, where there is no
        // change to wait for and an early check would pass for the wrong reason.
        for (int i = 0; i < 3; ++i) {
            attendiDatabase();
            QCoreApplication::processEvents();
        }
    }
    // The pointer refers into the order passed in. Calling it on a temporary, as in
    // riga(ordine(id), rigaId)->riga, works within that one statement, but the pointer must not be
    // kept beyond it. Null means that the row is not in the order.
    static const RigaVista* riga(const ComandaVista& v, qint64 rigaId) {
        for (const RigaVista& r : v.righe) {
            if (r.riga.id == rigaId) return &r;
        }
        return nullptr;
    }

    // A printed receipt paying `quantita` pieces of one row.
    void pagatoRiga(qint64 comandaId, qint64 rigaId, double quantita, qint64 cent) {
        pagato(comandaId, cent, Selezione{{rigaId, quantita}});
    }

    // A required choice "Cottura" linked to the given products.
    // Switches the cooking choice off in the price list, its options as stored.
    void spegniCottura(qint64 scelta) {
        // Reads the options back first so that they are saved again under their own ids. It takes
        // the first choice of product 13, so cottura must have linked one to that product
        // beforehand.
        QList<VoceOpzione> voci;
        const QList<SceltaCompleta> scelte = await(s().listino().scelteDelProdotto(13));
        for (const OpzioneScelta& o : scelte.at(0).opzioni) {
            voci.append({o.descrizione, o.id, o.prezzoCent});
        }
        // Passing the existing id updates that choice, where cottura passes none to create one;
        // the leading false is what switches it off.
        await(s().listino().salvaScelta(false, QStringLiteral("Cottura"), scelta, voci, {13}));
    }

    // Returns the id that spegniCottura needs later. "Media" is the one option with a price, 150
    // cents, which is why its button reads "Media +1,50" while the other two carry the bare name.
    qint64 cottura(const QSet<qint64>& prodotti) {
        return await(s().listino().salvaScelta(
            true, QStringLiteral("Cottura"), std::nullopt,
            {{QStringLiteral("Al sangue"), std::nullopt, 0},
             {QStringLiteral("Media"), std::nullopt, 150},
             {QStringLiteral("Ben cotta"), std::nullopt, 0}},
            prodotti));
    }
};

}  // namespace

TEST(PrezzoScontato, TakesThePercentageOffInWholeCentsHalfAwayFromZero) {
    // The halves are the cases to watch: 999 less 50% is 499.5 and gives 500, 1005 gives 502.5 and
    // so 503, and -1005 mirrors it at -503. Away from a half it is ordinary rounding: -999 less
    // 10% is -899.1, so -899.
    const struct {
        qint64 listino;
        int percento;
        qint64 atteso;
    } casi[] = {
        {1250, 20, 1000}, {1250, 10, 1125}, {1250, 50, 625}, {999, 50, 500},
        {1005, 50, 503},  {1, 50, 1},       {0, 10, 0},      {-1005, 50, -503},
        {-999, 10, -899},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(prezzoScontato(c.listino, c.percento), c.atteso)
            << c.listino << " −" << c.percento << "%";
    }
}

TEST_F(AzioniRigheTest, AWineAsksBottleOrGlassAndADismissedSheetAddsNothing) {
    const qint64 id = await(repo->apriComanda(2, 5));
    apri(id);
    // Chip 0 holds the favourites, so chip 7 is the seventh category. The wines used here are not
    // favourites and have no tile until it is chosen.
    categoria(7);

    toccaProdotto(1001);
    ASSERT_TRUE(attendi([&] { return aperto("scelta_vino"); }));
    EXPECT_NE(trovaTesto(cima(), "Valpolicella Ripasso Superiore"), nullptr);
    EXPECT_NE(pulsante("Bottiglia · 32,00"), nullptr);
    EXPECT_NE(pulsante("Calice · 6,00"), nullptr);
    EXPECT_TRUE(bersagliPiccoli(cima()).isEmpty());
    salvaSchermata(schermo, "righe_tablet_vino");
    premi(finestra.get(), Qt::Key_Escape);
    ASSERT_TRUE(attendi([&] { return niente(); }));
    // Without this wait the check for an empty order could run before a mistaken write had
    // arrived.
    assestato();
    EXPECT_TRUE(ordine(id).righe.isEmpty());

    toccaProdotto(1001);
    ASSERT_TRUE(attendi([&] { return aperto("scelta_vino"); }));
    premiPulsante("Calice · 6,00");
    ASSERT_TRUE(attendiOrdine(id, [](const ComandaVista& v) { return v.righe.size() == 1; }));
    const RigaComanda calice = ordine(id).righe.at(0).riga;
    EXPECT_EQ(calice.calice, 1);
    EXPECT_EQ(calice.prezzoCent, 600);
    EXPECT_TRUE(calice.descrizione.endsWith(" · calice")) << calice.descrizione.toStdString();
    // The page chooses the row just added. Waiting for that shows it has caught up with the
    // database before the next tap.
    ASSERT_TRUE(attendi([&] { return schermo->rigaScelta() == calice.id; }));

    toccaProdotto(1001);
    ASSERT_TRUE(attendi([&] { return aperto("scelta_vino"); }));
    premiPulsante("Bottiglia · 32,00");
    ASSERT_TRUE(attendiOrdine(id, [](const ComandaVista& v) { return v.righe.size() == 2; }));
    // The bottle does not merge with the glass of the same wine: they are separate rows, each with
    // its own price.
    const RigaComanda bottiglia = ordine(id).righe.at(1).riga;
    EXPECT_EQ(bottiglia.calice, 0);
    EXPECT_EQ(bottiglia.prezzoCent, 3200);
    ASSERT_TRUE(attendi([&] { return schermo->rigaScelta() == bottiglia.id; }));

    // Without a glass price there is no question.
    toccaProdotto(1000);
    ASSERT_TRUE(attendiOrdine(id, [](const ComandaVista& v) { return v.righe.size() == 3; }));
    EXPECT_EQ(ordine(id).righe.at(2).riga.prezzoCent, 6500);
    EXPECT_TRUE(niente());
}

TEST_F(AzioniRigheTest, TheSameProductMergesWhileUnsentAndTheCourseRuleHolds) {
    const qint64 id = await(repo->apriComanda(2, 5));
    apri(id);

    toccaProdotto(1);
    ASSERT_TRUE(attendiOrdine(id, [](const ComandaVista& v) { return v.righe.size() == 1; }));
    // The id is kept to show that the second tap raises the quantity of this very row, and does
    // not replace it with another holding two pieces.
    const qint64 prima = ordine(id).righe.at(0).riga.id;
    ASSERT_TRUE(attendi([&] { return schermo->rigaScelta() == prima; }));
    toccaProdotto(1);
    ASSERT_TRUE(attendiOrdine(
        id, [](const ComandaVista& v) { return v.righe.at(0).riga.quantita == 2; }));
    EXPECT_EQ(ordine(id).righe.size(), 1);
    EXPECT_EQ(schermo->rigaScelta(), prima);

    // Once sent, the same tap makes a new row.
    inviata(prima, "20:10");
    // The sent row already had its ticket in the kitchen, so the new piece needs an unsent row of
    // its own.
    toccaProdotto(1);
    ASSERT_TRUE(attendiOrdine(id, [](const ComandaVista& v) { return v.righe.size() == 2; }));
    const qint64 nuova = ordine(id).righe.at(1).riga.id;
    ASSERT_TRUE(attendi([&] { return schermo->rigaScelta() == nuova; }));
    EXPECT_EQ(ordine(id).righe.at(1).riga.quantita, 1);

    // The course: the category's default (Primi: 2), then the chosen one.
    toccaProdotto(5);
    ASSERT_TRUE(attendiOrdine(id, [](const ComandaVista& v) { return v.righe.size() == 3; }));
    EXPECT_EQ(ordine(id).righe.at(2).riga.giro, 2);
    // The chosen course overrides the category's default. The next tap on product 5 also makes a
    // second row, although the first is still unsent, because the two differ in course. Tapping
    // the same button again releases the choice.
    clicca(trova(schermo->listino(), "Uscita 3"));
    ASSERT_EQ(schermo->uscitaScelta(), 3);
    toccaProdotto(5);
    ASSERT_TRUE(attendiOrdine(id, [](const ComandaVista& v) { return v.righe.size() == 4; }));
    EXPECT_EQ(ordine(id).righe.at(3).riga.giro, 3);
    clicca(trova(schermo->listino(), "Uscita 3"));
    ASSERT_EQ(schermo->uscitaScelta(), std::nullopt);

    // A category no longer among the active ones: the first course.
    CategoriaDaSalvare dolci;
    // Saved with the same id and attivo false, so the category leaves the active ones while its
    // dishes stay in the price list.
    dolci.id = 5;
    dolci.descrizione = QStringLiteral("Dolci");
    dolci.tipo = QStringLiteral("FOOD");
    dolci.giroDefault = 4;
    dolci.stampanteId = 1;
    dolci.attivo = false;
    await(s().listino().salvaCategoria(dolci));
    // The chips drop from eight, favourites included, to seven. That is the sign that the page has
    // received the change; a tap before it could still use the old default course 4.
    ASSERT_TRUE(attendi([&] { return schermo->listino()->chips().size() == 7; }));
    // Tiramisù can still be tapped because it is a favourite and the page is showing the
    // favourites.
    toccaProdotto(19);
    ASSERT_TRUE(attendiOrdine(id, [](const ComandaVista& v) { return v.righe.size() == 5; }));
    EXPECT_EQ(ordine(id).righe.at(4).riga.giro, 1);
}

// The chooser opens in the tap's own frame from the choices the page keeps,
// with nothing to wait for (here the database worker is held up), and a
// quick tap on an option is kept: the row is written once the worker is free.
TEST_F(AzioniRigheTest, TheChooserOpensAtOnceAndAQuickTapOnAnOptionIsKept) {
    const qint64 scelta = cottura({13});
    const qint64 id = await(repo->apriComanda(2, 5));
    apri(id);
    ASSERT_TRUE(attendi([&] { return tileProdotto(13) != nullptr; }));
    // The choices must have reached the page before the worker is held, or the tap would have
    // nothing to open the chooser from.
    assestato();

    // From here until set_value no database job can finish, so whatever the page shows comes from
    // what it already holds.
    auto via = fermaDatabase();
    clicca(tileProdotto(13));
    // Checked without attendi on purpose: a chooser that opened a moment later would fail here.
    ASSERT_TRUE(aperto("chiedi_opzioni"));
    EXPECT_NE(trovaTesto(cima(), "Baccalà alla vicentina"), nullptr);
    // When adding a dish, the tap on the option is itself the confirmation and closes the chooser,
    // even though the row cannot be written yet.
    premiPulsante("Media +1,50");
    EXPECT_TRUE(niente());
    via->set_value();
    ASSERT_TRUE(attendiOrdine(id, [](const ComandaVista& v) { return v.righe.size() == 1; }));
    ASSERT_EQ(ordine(id).righe.at(0).figli.size(), 1);
    EXPECT_EQ(ordine(id).righe.at(0).figli.at(0).descrizione, "Media");

    // The choices kept follow the price list: switched off, the dish goes in
    // without a chooser.
    spegniCottura(scelta);
    // Lets the changed price list reach the page; otherwise the next tap could still open the
    // chooser.
    assestato();
    toccaProdotto(13);
    // Adds up pieces and not rows, so the check holds whether the plain dish joins an existing row
    // or makes a new one.
    ASSERT_TRUE(attendiOrdine(id, [](const ComandaVista& v) {
        double pezzi = 0;
        for (const RigaVista& r : v.righe) pezzi += r.riga.quantita;
        return pezzi == 2;
    }));
    EXPECT_TRUE(niente());
}

TEST_F(AzioniRigheTest, OptionsAreAskedOnAddingAndChangedLater) {
    // With a required choice linked to it, product 13 cannot go into the order until an option is
    // picked.
    const qint64 scelta = cottura({13});
    const qint64 id = await(repo->apriComanda(2, 5));
    apri(id);

    // Cancelling the chooser adds nothing.
    toccaProdotto(13);
    ASSERT_TRUE(attendi([&] { return aperto("chiedi_opzioni"); }));
    EXPECT_NE(trovaTesto(cima(), "Baccalà alla vicentina"), nullptr);
    premiPulsante("Annulla");
    ASSERT_TRUE(attendi([&] { return niente(); }));
    assestato();
    EXPECT_TRUE(ordine(id).righe.isEmpty());

    toccaProdotto(13);
    ASSERT_TRUE(attendi([&] { return aperto("chiedi_opzioni"); }));
    premiPulsante("Media +1,50");
    ASSERT_TRUE(attendiOrdine(id, [](const ComandaVista& v) { return v.righe.size() == 1; }));
    const RigaVista aggiunta = ordine(id).righe.at(0);
    // The chosen option is stored as a child of the dish's row, with its own price, and is not
    // added to the row's price.
    ASSERT_EQ(aggiunta.figli.size(), 1);
    EXPECT_EQ(aggiunta.figli.at(0).descrizione, "Media");
    EXPECT_EQ(aggiunta.figli.at(0).prezzoCent, 150);
    const qint64 rigaId = aggiunta.riga.id;

    // "Varianti" opens the chooser on the chosen option and saves the new one.
    strumento(rigaId, "Varianti");
    ASSERT_TRUE(attendi([&] { return aperto("chiedi_opzioni"); }));
    auto* media = qobject_cast<Chip*>(trovaTesto(cima(), "Media +1,50"));
    ASSERT_NE(media, nullptr);
    EXPECT_TRUE(media->isChecked());
    // On a row that exists already, the tap just moves the selection and "Salva" writes it, unlike
    // the chooser for a new dish, where one tap is enough.
    premiPulsante("Ben cotta");
    premiPulsante("Salva");
    ASSERT_TRUE(attendiOrdine(id, [](const ComandaVista& v) {
        // The old option must be replaced and not joined by the new one, hence the check on the
        // number of children as well.
        return v.righe.at(0).figli.size() == 1 && v.righe.at(0).figli.at(0).descrizione ==
                                                      QStringLiteral("Ben cotta");
    }));
    EXPECT_EQ(ordine(id).righe.at(0).figli.at(0).prezzoCent, 0);

    // Partly paid: the change is refused in the snack bar.
    pagatoRiga(id, rigaId, 1, 1800);
    // The chooser still opens on a paid row; the refusal comes on saving, and the stored option
    // stays "Ben cotta".
    strumento(rigaId, "Varianti");
    ASSERT_TRUE(attendi([&] { return aperto("chiedi_opzioni"); }));
    premiPulsante("Al sangue");
    premiPulsante("Salva");
    ASSERT_TRUE(attendi([&] { return !avviso().isEmpty(); }));
    EXPECT_EQ(avviso(),
              "Questa voce è già stata pagata con un conto separato: non si può cambiare.");
    EXPECT_EQ(nav().avvisi()->tipo(), BarraAvvisi::Tipo::errore);
    EXPECT_EQ(ordine(id).righe.at(0).figli.at(0).descrizione, "Ben cotta");

    // The choice switched off in the price list: nothing left to choose.
    spegniCottura(scelta);
    assestato();
    // The refusal from the step before must go first, or the wait for a message below would be met
    // by the old one.
    nav().avvisi()->nascondi();
    ASSERT_TRUE(attendi([&] { return ferma(tile(rigaId)) && avviso().isEmpty(); }));
    strumento(rigaId, "Varianti");
    ASSERT_TRUE(attendi([&] { return !avviso().isEmpty(); }));
    EXPECT_EQ(avviso(), "Questo prodotto non ha più varianti obbligatorie.");
    EXPECT_TRUE(niente());
}

TEST_F(AzioniRigheTest, RowPriceChipsComeFromTheListPriceAndBadAmountsKeepTheDialog) {
    const qint64 id = await(repo->apriComanda(2, 5));
    const qint64 rigaId = await(repo->aggiungiVoceLibera(id, QStringLiteral("Vino sfuso"), 1250, 1));
    // The second argument is a change and not a total: one piece plus one makes the two pieces
    // that the dialog mentions.
    await(repo->cambiaQuantita(rigaId, 1));
    apri(id);

    // Without the permission nothing opens.
    concedi = false;
    // The permission is asked before the dialog is built, so a refusal leaves the page as it was,
    // with a single question on record.
    strumento(rigaId, "Prezzo");
    assestato();
    EXPECT_EQ(permessiChiesti, QList<Permesso>{Permesso::sconti});
    EXPECT_TRUE(niente());

    concedi = true;
    strumento(rigaId, "Prezzo");
    ASSERT_TRUE(attendi([&] { return aperto("dialogo_prezzo_riga"); }));
    EXPECT_EQ(titoloDialogo("dialogo_prezzo_riga"), "Prezzo · Vino sfuso");
    EXPECT_EQ(campo("prezzo_riga")->text(), "12,50");
    EXPECT_TRUE(campo("prezzo_riga")->hasFocus());
    EXPECT_NE(trovaTesto(cima(), "Vale per tutti i 2 pezzi della riga"), nullptr);
    // The row has never been repriced, so there is no separate list price to go back to and no
    // button for it.
    EXPECT_EQ(pulsante("Listino 12,50"), nullptr);
    EXPECT_FALSE(trova(cima(), "errore_prezzo_riga")->isVisible());
    // The button's label uses the minus sign U+2212, so a plain hyphen here would not find it.
    // 12,50 less 20% is 10,00.
    premiPulsante("\u221220%");
    EXPECT_EQ(campo("prezzo_riga")->text(), "10,00");
    salvaSchermata(schermo, "righe_tablet_prezzo");

    // Unreadable, negative or above the printers' limit: the dialog stays
    // with the error, the text kept.
    const std::pair<const char*, const char*> rifiutati[] = {
        {"abc", "Importo non valido"},
        {"-1", "Importo non valido"},
        {"", "Importo non valido"},
        {"10000000", "Importo troppo alto: al massimo 9.999.999,99 \u20AC."}};
    // The dialog stays open after a refusal, so the whole table runs through the same one. A
    // negative amount gets the same message as unreadable text here, unlike in the free item
    // dialog.
    for (const auto& [testo, errore] : rifiutati) {
        compila("prezzo_riga", QString::fromUtf8(testo));
        premiPulsante("Salva");
        QCoreApplication::processEvents();
        ASSERT_TRUE(aperto("dialogo_prezzo_riga")) << testo;
        EXPECT_TRUE(trova(cima(), "errore_prezzo_riga")->isVisible()) << testo;
        EXPECT_EQ(trova<QLabel>(cima(), "errore_prezzo_riga")->text(), QString::fromUtf8(errore));
        EXPECT_EQ(campo("prezzo_riga")->text(), QString::fromUtf8(testo));
    }
    compila("prezzo_riga", "10,00");
    premiPulsante("Salva");
    ASSERT_TRUE(attendiOrdine(
        id, [&](const ComandaVista& v) { return riga(v, rigaId)->riga.prezzoCent == 1000; }));
    // The first change stores the old price beside the new one, which the tile then shows as "era
    // 12,50".
    EXPECT_EQ(riga(ordine(id), rigaId)->riga.prezzoOriginaleCent, 1250);
    ASSERT_TRUE(attendi([&] {
        return tile(rigaId)->testoDettagli() == QStringLiteral("prezzo cambiato, era 12,50");
    }));

    // Now the list price is kept: the chips still start from it.
    strumento(rigaId, "Prezzo");
    ASSERT_TRUE(attendi([&] { return aperto("dialogo_prezzo_riga"); }));
    EXPECT_EQ(campo("prezzo_riga")->text(), "10,00");
    // The field shows 10,00, yet half comes out as 6,25 and not 5,00, so the discount is taken
    // from the kept list price. Successive taps therefore do not add up.
    premiPulsante("\u221250%");
    EXPECT_EQ(campo("prezzo_riga")->text(), "6,25");
    premiPulsante("Listino 12,50");
    EXPECT_EQ(campo("prezzo_riga")->text(), "12,50");
    // Enter saves too; back at the list price the kept one goes.
    campo("prezzo_riga")->setFocus();
    premi(finestra.get(), Qt::Key_Return);
    ASSERT_TRUE(attendiOrdine(
        id, [&](const ComandaVista& v) { return riga(v, rigaId)->riga.prezzoCent == 1250; }));
    // Back at 12,50 the row no longer counts as repriced, so the kept price is cleared and not
    // left equal to the current one.
    EXPECT_EQ(riga(ordine(id), rigaId)->riga.prezzoOriginaleCent, std::nullopt);

    // Partly paid: refused in the snack bar, the price unchanged.
    pagatoRiga(id, rigaId, 1, 1250);
    strumento(rigaId, "Prezzo");
    ASSERT_TRUE(attendi([&] { return aperto("dialogo_prezzo_riga"); }));
    compila("prezzo_riga", "9");
    premiPulsante("Salva");
    ASSERT_TRUE(attendi([&] { return !avviso().isEmpty(); }));
    EXPECT_EQ(avviso(), "Questa voce è già stata pagata in parte con un conto separato: non si "
                        "può cambiare il prezzo.");
    EXPECT_EQ(riga(ordine(id), rigaId)->riga.prezzoCent, 1250);
}

TEST_F(AzioniRigheTest, GiftsOfPartOrAllOfARowAndTakingOneBackAsksNothing) {
    const qint64 id = await(repo->apriComanda(2, 5));
    const qint64 tre = aggiungi(id, 19, 4);
    // One piece plus two makes three, the number the dialog asks about.
    await(repo->cambiaQuantita(tre, 2));
    apri(id);

    strumento(tre, "Omaggio");
    ASSERT_TRUE(attendi([&] { return aperto("dialogo_omaggio"); }));
    EXPECT_EQ(titoloDialogo("dialogo_omaggio"), "Omaggio · Tiramisù");
    EXPECT_NE(trovaTesto(cima(), "Quanti ne offri su 3?"), nullptr);
    auto* valore = trova<QLabel>(cima(), "quanti_omaggio");
    EXPECT_EQ(valore->text(), "1");
    // The counter stays between 1 and the pieces in the row: from 1 a step down changes nothing,
    // and three steps up stop at 3.
    premiPulsante("Uno in meno");
    EXPECT_EQ(valore->text(), "1");
    for (int i = 0; i < 3; ++i) premiPulsante("Uno in più");
    EXPECT_EQ(valore->text(), "3");
    premiPulsante("Uno in meno");
    EXPECT_EQ(valore->text(), "2");
    EXPECT_TRUE(bersagliPiccoli(cima()).isEmpty());
    salvaSchermata(schermo, "righe_tablet_omaggio");
    premiPulsante("Offri");
    // Offering two of three splits the row: the original keeps its id and one paying piece, and a
    // new row holds the two gifts. The new row becomes the chosen one.
    ASSERT_TRUE(attendiOrdine(id, [](const ComandaVista& v) { return v.righe.size() == 2; }));
    const ComandaVista diviso = ordine(id);
    EXPECT_EQ(riga(diviso, tre)->riga.quantita, 1);
    EXPECT_EQ(riga(diviso, tre)->riga.omaggio, 0);
    const qint64 regalata = diviso.righe.at(1).riga.id;
    EXPECT_EQ(diviso.righe.at(1).riga.quantita, 2);
    EXPECT_EQ(diviso.righe.at(1).riga.omaggio, 1);
    ASSERT_TRUE(attendi([&] { return schermo->rigaScelta() == regalata; }));
    EXPECT_EQ(permessiChiesti, QList<Permesso>{Permesso::sconti});

    // A gift is taken back without a question, even with no permission.
    concedi = false;
    // The new tile may still be moving into place after the split.
    ASSERT_TRUE(attendi([&] { return ferma(tile(regalata)); }));
    EXPECT_FALSE(haStrumento(regalata, "Prezzo"));
    strumento(regalata, "Togli omaggio");
    ASSERT_TRUE(attendiOrdine(
        id, [&](const ComandaVista& v) { return riga(v, regalata)->riga.omaggio == 0; }));
    // Still the single question from the first gift: with the permission denied, taking the gift
    // back went through without asking.
    EXPECT_EQ(permessiChiesti, QList<Permesso>{Permesso::sconti});
    ASSERT_TRUE(attendi([&] { return !tile(regalata)->omaggio(); }));

    // "Tutti" gifts the whole row; one piece needs no quantity.
    concedi = true;
    strumento(regalata, "Omaggio");
    ASSERT_TRUE(attendi([&] { return aperto("dialogo_omaggio"); }));
    // Covers the whole row, so nothing is split and the quantity stays 2.
    premiPulsante("Tutti");
    ASSERT_TRUE(attendiOrdine(
        id, [&](const ComandaVista& v) { return riga(v, regalata)->riga.omaggio == 1; }));
    EXPECT_EQ(riga(ordine(id), regalata)->riga.quantita, 2);
    ASSERT_TRUE(attendi([&] { return ferma(tile(tre)); }));
    // This row was left with one piece by the split, so there is no number to ask and the gift
    // goes through at once.
    strumento(tre, "Omaggio");
    ASSERT_TRUE(attendiOrdine(
        id, [&](const ComandaVista& v) { return riga(v, tre)->riga.omaggio == 1; }));
    EXPECT_TRUE(niente());
}

TEST_F(AzioniRigheTest, AGiftBeyondWhatIsLeftToPayIsRefused) {
    // With no covers there is no cover charge in the order, so the receipt below concerns the row
    // alone.
    const qint64 id = await(repo->apriComanda(0, 5));
    const qint64 rigaId = aggiungi(id, 19, 4);
    await(repo->cambiaQuantita(rigaId, 1));
    pagatoRiga(id, rigaId, 1, 700);
    apri(id);
    strumento(rigaId, "Omaggio");
    ASSERT_TRUE(attendi([&] { return aperto("dialogo_omaggio"); }));
    // Both pieces are asked for but one is already paid. The request is refused as a whole, not
    // cut down to the one that is left: the row is neither split nor marked.
    premiPulsante("Tutti");
    ASSERT_TRUE(attendi([&] { return !avviso().isEmpty(); }));
    EXPECT_EQ(avviso().toStdString(),
              "Di questa voce ne restano da pagare 1: si possono regalare solo quelli.");
    const ComandaVista v = ordine(id);
    EXPECT_EQ(v.righe.size(), 1);
    EXPECT_EQ(v.righe.at(0).riga.omaggio, 0);
    EXPECT_EQ(schermo->rigaScelta(), rigaId);
}

TEST_F(AzioniRigheTest, AGiftAlreadyInAPrintedDocumentIsNotTakenBack) {
    const qint64 id = await(repo->apriComanda(0, 5));
    const qint64 pagata = aggiungi(id, 19, 4);
    await(repo->cambiaQuantita(pagata, 1));
    // Gifting one of the two pieces returns the id of the row split off, which is the gift.
    const qint64 rigaId = await(repo->omaggio(pagata, 1));
    // A receipt of both: the gift on it at nought.
    pagato(id, 700, Selezione{{pagata, 1}, {rigaId, 1}});
    apri(id);
    // Denied on purpose: the refusal must come from the printed document, and the empty list of
    // questions shows that the permission played no part.
    concedi = false;
    strumento(rigaId, "Togli omaggio");
    ASSERT_TRUE(attendi([&] { return !avviso().isEmpty(); }));
    EXPECT_EQ(avviso().toStdString(),
              "Questo omaggio è già in un documento emesso: non si può togliere.");
    EXPECT_TRUE(permessiChiesti.isEmpty());
    EXPECT_EQ(riga(ordine(id), rigaId)->riga.omaggio, 1);
    EXPECT_TRUE(tile(rigaId)->omaggio());
}

TEST_F(AzioniRigheTest, NotesGoAsTypedOnSentRowsToo) {
    const qint64 id = await(repo->apriComanda(2, 5));
    const qint64 rigaId = aggiungi(id, 5, 2);
    // The row has already gone to the kitchen, and a note can still be written on it without a
    // permission.
    inviata(rigaId, "20:05");
    apri(id);
    concedi = false;

    strumento(rigaId, "Nota");
    ASSERT_TRUE(attendi([&] { return aperto("dialogo_nota"); }));
    EXPECT_EQ(titoloDialogo("dialogo_nota"), "Nota per Bigoli al ragù d'anatra");
    EXPECT_EQ(campo("nota_riga")->placeholderText(), "es. allergia noci");
    EXPECT_TRUE(campo("nota_riga")->hasFocus());
    salvaSchermata(schermo, "righe_tablet_nota");
    // Typed at the window and not set on the field, so it arrives there thanks to the focus
    // checked above. The outer spaces are dropped on saving.
    scrivi(finestra.get(), QStringLiteral("  senza cipolla "));
    premiPulsante("Salva");
    ASSERT_TRUE(attendiOrdine(id, [&](const ComandaVista& v) {
        return riga(v, rigaId)->riga.nota == QStringLiteral("senza cipolla");
    }));

    // The note shown again; emptied, it goes.
    strumento(rigaId, "Nota");
    ASSERT_TRUE(attendi([&] { return aperto("dialogo_nota"); }));
    EXPECT_EQ(campo("nota_riga")->text(), "senza cipolla");
    // Spaces alone are trimmed to nothing, and the note is then stored as absent, not as an empty
    // text.
    compila("nota_riga", "   ");
    premiPulsante("Salva");
    ASSERT_TRUE(attendiOrdine(
        id, [&](const ComandaVista& v) { return !riga(v, rigaId)->riga.nota.has_value(); }));

    // Cancelled: nothing written.
    strumento(rigaId, "Nota");
    ASSERT_TRUE(attendi([&] { return aperto("dialogo_nota"); }));
    compila("nota_riga", "no");
    premiPulsante("Annulla");
    // Gives a mistaken write the time to arrive before the note is checked.
    assestato();
    EXPECT_FALSE(riga(ordine(id), rigaId)->riga.nota.has_value());
    EXPECT_TRUE(permessiChiesti.isEmpty());
}

TEST_F(AzioniRigheTest, CoversAndTheCoverPrice) {
    const qint64 id = await(repo->apriComanda(2, 5));
    apri(id);

    clicca(trova(pannello(), "coperti"));
    ASSERT_TRUE(attendi([&] { return aperto("chiedi_coperti"); }));
    EXPECT_NE(trovaTesto(cima(), "Tavolo 5"), nullptr);
    premiPulsante("4");
    ASSERT_TRUE(attendiOrdine(id, [](const ComandaVista& v) { return v.comanda.coperti == 4; }));
    EXPECT_TRUE(permessiChiesti.isEmpty());
    // Taken from the order itself, so the test does not depend on the cover price in the settings.
    const qint64 costo = ordine(id).comanda.costoCopertoCent;

    const auto apriCoperto = [&] {
        ASSERT_TRUE(attendi([&] { return trova(pannello(), "riga_coperto")->isVisible(); }));
        clicca(trova(pannello(), "riga_coperto"));
        ASSERT_TRUE(attendi([&] { return aperto("dialogo_coperto"); }));
    };
    concedi = false;
    // Tapped directly, because apriCoperto requires the dialog to open and here it must not.
    clicca(trova(pannello(), "riga_coperto"));
    assestato();
    EXPECT_TRUE(niente());
    concedi = true;

    apriCoperto();
    EXPECT_EQ(titoloDialogo("dialogo_coperto"), "Coperto · Tavolo 5");
    EXPECT_NE(trovaTesto(cima(), "4 coperti"), nullptr);
    EXPECT_EQ(campo("prezzo_coperto")->text(), euro(costo));
    EXPECT_TRUE(campo("prezzo_coperto")->hasFocus());
    salvaSchermata(schermo, "righe_tablet_coperto");
    compila("prezzo_coperto", " 3,5 ");
    premiPulsante("Salva");
    ASSERT_TRUE(
        attendiOrdine(id, [](const ComandaVista& v) { return v.comanda.costoCopertoCent == 350; }));
    // One question for the refused attempt and one for the granted one: an earlier answer is not
    // remembered.
    EXPECT_EQ(permessiChiesti, (QList<Permesso>{Permesso::sconti, Permesso::sconti}));

    // Above what the printer carries: the dialog stays with its line, the text kept.
    apriCoperto();
    // Dots before groups of three digits separate thousands, so this is ten million and above the
    // limit. Further down, "2.50" has two digits after the dot and reads as 250 cents.
    compila("prezzo_coperto", "10.000.000");
    premiPulsante("Salva");
    assestato();
    ASSERT_TRUE(aperto("dialogo_coperto"));
    EXPECT_EQ(trova<QLabel>(cima(), "errore_coperto")->text(),
              "Importo troppo alto: al massimo 9.999.999,99 \u20AC.");
    EXPECT_EQ(campo("prezzo_coperto")->text(), "10.000.000");
    salvaSchermata(schermo, "righe_tablet_coperto_troppo_alto");
    EXPECT_EQ(ordine(id).comanda.costoCopertoCent, 350);
    compila("prezzo_coperto", "2.50");
    premiPulsante("Salva");
    ASSERT_TRUE(
        attendiOrdine(id, [](const ComandaVista& v) { return v.comanda.costoCopertoCent == 250; }));
    // Puts the price back to 350, the value that the unreadable texts below must leave alone.
    apriCoperto();
    compila("prezzo_coperto", "3,5");
    premiPulsante("Salva");
    ASSERT_TRUE(
        attendiOrdine(id, [](const ComandaVista& v) { return v.comanda.costoCopertoCent == 350; }));

    // Texts that do not read close the dialog and change nothing.
    for (const char* testo : {"-2", "1e3", "inf", "nan", "0x10", "tre", "1,2,3"}) {
        // Opened anew for each text because this dialog closes even on an unreadable one, with no
        // message. The row price and free item dialogs stay open in the same case.
        apriCoperto();
        compila("prezzo_coperto", QString::fromUtf8(testo));
        premi(finestra.get(), Qt::Key_Return);
        ASSERT_TRUE(attendi([&] { return niente(); })) << testo;
        assestato();
        EXPECT_EQ(ordine(id).comanda.costoCopertoCent, 350) << testo;
        EXPECT_TRUE(avviso().isEmpty()) << testo;
    }

    apriCoperto();
    // Sets the price to zero but leaves the number of covers, which is a separate figure.
    premiPulsante("Senza coperto");
    ASSERT_TRUE(
        attendiOrdine(id, [](const ComandaVista& v) { return v.comanda.costoCopertoCent == 0; }));
    EXPECT_EQ(ordine(id).comanda.coperti, 4);
}

// A row added to an earlier course comes into view where it lands; one added
// to the last course takes the list to its end. On a phone the list is in
// the sheet: "Conto" opens it with the row just added in view.
TEST_F(AzioniRigheTest, AnAddedRowComesIntoView) {
    const qint64 id = await(repo->apriComanda(2, 5));
    // One row in the first course and ten in the third make the list longer than the panel, with
    // an early course for product 1 to land in.
    aggiungi(id, 2, 1);
    for (qint64 p = 3; p <= 12; ++p) aggiungi(id, p, 3);
    finestra->resize(1280, 800);
    apri(id);
    QScrollBar* barra = pannello()->elenco()->verticalScrollBar();
    // Gives 0 until the product has a row in the database, so a wait can use it as its condition.
    const auto nuovaRiga = [&](qint64 prodottoId) -> qint64 {
        for (const RigaVista& r : ordine(id).righe) {
            if (r.riga.prodottoId == prodottoId && r.riga.quantita > 0) return r.riga.id;
        }
        return 0;
    };
    for (const auto& [prodotto, ultima] : {std::pair{1, false}, std::pair{13, true}}) {
        SCOPED_TRACE(prodotto);
        assestaGeometria(pannello());
        // If the whole list fitted, any row would be in view and the test would prove nothing.
        ASSERT_GT(barra->maximum(), 0);
        // Starts at the end opposite to where the row will land, so it cannot be in view by
        // chance: at the bottom for the early course, at the top for the last one.
        barra->setValue(ultima ? 0 : barra->maximum());
        toccaProdotto(prodotto);
        qint64 rigaId = 0;
        ASSERT_TRUE(attendi([&] { return (rigaId = nuovaRiga(prodotto)) != 0; }));
        EXPECT_TRUE(attendi([&] {
            // Layout is brought up to date at each attempt, since a new row changes the height of
            // the list and with it the end of the scroll range.
            assestaGeometria(pannello());
            return inVista(rigaId) && (!ultima || barra->value() == barra->maximum());
        }));
        salvaSchermata(finestra.get(),
                       QStringLiteral("comanda_riga_aggiunta_%1_1280x800").arg(prodotto));
    }

    finestra->resize(400, 800);
    ASSERT_TRUE(
        attendi([&] { return schermo->barra() != nullptr && schermo->barra()->isVisible(); }));
    // Tiramisù: a dessert, in a course of its own at the list's end.
    ProdottoRiga* tiramisu = nullptr;
    // The phone lists products as rows, not tiles, and they appear after the resize, so the search
    // is repeated until a visible one is found.
    ASSERT_TRUE(attendi([&] {
        for (ProdottoRiga* r : schermo->listino()->elenco()->righe()) {
            if (r->prodotto().prodotto.id == 19 && r->isVisible()) tiramisu = r;
        }
        return tiramisu != nullptr;
    }));
    mostraInArea(schermo->listino()->elenco(), tiramisu, 0, 0);
    clicca(tiramisu->piu());
    qint64 rigaId = 0;
    ASSERT_TRUE(attendi([&] { return (rigaId = nuovaRiga(19)) != 0; }));
    // The page must know about the new row before the sheet opens, because the sheet opens on the
    // chosen row.
    ASSERT_TRUE(attendi([&] { return schermo->rigaScelta() == rigaId; }));
    clicca(trovaTesto(schermo->barra(), "Conto"));
    ASSERT_TRUE(attendi([&] { return schermo->foglio() != nullptr && tile(rigaId) != nullptr; }));
    QScrollBar* foglio = schermo->foglio()->pannello()->elenco()->verticalScrollBar();
    EXPECT_TRUE(attendi([&] {
        assestaGeometria(schermo->foglio());
        return inVista(rigaId) && foglio->value() == foglio->maximum();
    }));
    // Confirms that the sheet's list does scroll; with a range of 0 the comparison with its
    // maximum above would hold by itself.
    EXPECT_GT(foglio->maximum(), 0);
    salvaSchermata(finestra.get(), QStringLiteral("comanda_riga_aggiunta_400x800"));
}

// A row chosen where only its own line shows brings its tools into view with
// it, at both sizes (on a phone, in the sheet), none of them left under the
// panel's foot.
TEST_F(AzioniRigheTest, AChosenRowShowsItsToolsWhole) {
    const qint64 id = await(repo->apriComanda(2, 5));
    QList<qint64> righe;
    // The remainder spreads the twelve rows evenly over three courses: product 1 goes to course 2,
    // product 2 to course 3, product 3 to course 1, and so on.
    for (qint64 p = 1; p <= 12; ++p) righe << aggiungi(id, p, 1 + (p % 3));
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        apri(id);
        if (misura.width() < 600) {
            clicca(trovaTesto(schermo->barra(), "Conto"));
            ASSERT_TRUE(attendi([&] { return schermo->foglio() != nullptr; }));
        }
        PannelloConto* p = schermo->foglio() ? schermo->foglio()->pannello() : pannello();
        ASSERT_TRUE(attendi([&] { return tile(righe.last()) != nullptr; }));
        assestaGeometria(p);
        // Starts from the top, so that the search below finds a row at the bottom edge of the
        // visible part.
        p->elenco()->verticalScrollBar()->setValue(0);
        // The first row below the list's bottom edge, tapped once scrolled
        // just into sight at that edge.
        qint64 scelta = 0;
        for (RigaTile* t : p->tiles()) {
            QWidget* vista = p->elenco()->viewport();
            // Maps the tile's lower edge into the viewport; a value beyond the viewport's height
            // means that at least part of the row is cut off.
            if (t->mapTo(vista, QPoint(0, t->height())).y() > vista->height()) {
                scelta = t->rigaId();
                break;
            }
        }
        // No such row would mean that the list fits, leaving nothing to bring into view.
        ASSERT_NE(scelta, 0);
        tocca(scelta);
        ASSERT_TRUE(attendi([&] { return tile(scelta)->scelta(); }));
        // Choosing the row makes its tools part of the tile, so the list has to scroll until the
        // taller tile fits whole.
        EXPECT_TRUE(attendi([&] {
            assestaGeometria(p);
            return inVista(scelta);
        }));
        for (const char* nome : {"Omaggio", "Prezzo", "Allergeni"}) {
            QWidget* w = trovaTesto(tile(scelta)->strumenti(), nome);
            ASSERT_NE(w, nullptr) << nome;
            QWidget* vista = p->elenco()->viewport();
            EXPECT_TRUE(vista->rect().contains(QRect(w->mapTo(vista, QPoint()), w->size())))
                << nome;
        }
        salvaSchermata(
            finestra.get(),
            QStringLiteral("comanda_riga_scelta_%1x%2").arg(misura.width()).arg(misura.height()));
        // The sheet lies above the page and is closed first. The deferred deletions then run
        // before the next size opens a page of its own on the same order.
        if (schermo->foglio() != nullptr) schermo->foglio()->chiudi();
        nav().chiudi(schermo);
        eliminaRimandati();
    }
}

TEST_F(AzioniRigheTest, PiecesUpAndDownAndTheCourseButtons) {
    const qint64 id = await(repo->apriComanda(2, 5));
    const qint64 nuova = aggiungi(id, 1, 1);
    const qint64 inviataId = aggiungi(id, 5, 2);
    inviata(inviataId, "20:00");
    // Gives the row a call time, so that the course buttons at the end have something to clear.
    chiamata(inviataId, "20:15");
    apri(id);

    strumento(nuova, "Aggiungi uno");
    ASSERT_TRUE(attendiOrdine(
        id, [&](const ComandaVista& v) { return riga(v, nuova)->riga.quantita == 2; }));
    strumento(nuova, "Togli uno");
    ASSERT_TRUE(attendiOrdine(
        id, [&](const ComandaVista& v) { return riga(v, nuova)->riga.quantita == 1; }));
    // The last piece of an unsent row: the row goes, without a question.
    strumento(nuova, "Togli uno");
    // Taking the last piece deletes the row and does not leave it at quantity zero.
    ASSERT_TRUE(attendiOrdine(id, [&](const ComandaVista& v) { return riga(v, nuova) == nullptr; }));
    EXPECT_TRUE(permessiChiesti.isEmpty());

    // A sent row asks for voids; refused, nothing changes.
    strumento(inviataId, "Aggiungi uno");
    // The plus on a sent row raises that row, whereas a tap in the catalogue would make a new one.
    // It needs no permission, as the list checked below holds the question for the minus alone.
    ASSERT_TRUE(attendiOrdine(
        id, [&](const ComandaVista& v) { return riga(v, inviataId)->riga.quantita == 2; }));
    concedi = false;
    strumento(inviataId, "Togli uno");
    assestato();
    EXPECT_EQ(permessiChiesti, QList<Permesso>{Permesso::annulli});
    EXPECT_EQ(riga(ordine(id), inviataId)->riga.quantita, 2);
    concedi = true;
    strumento(inviataId, "Togli uno");
    ASSERT_TRUE(attendiOrdine(
        id, [&](const ComandaVista& v) { return riga(v, inviataId)->riga.quantita == 1; }));

    // Below what was paid: refused in the snack bar.
    pagatoRiga(id, inviataId, 1, 1400);
    strumento(inviataId, "Togli uno");
    ASSERT_TRUE(attendi([&] { return !avviso().isEmpty(); }));
    EXPECT_EQ(avviso(), "Questa voce è già stata pagata con un conto separato: non si può togliere.");
    EXPECT_EQ(riga(ordine(id), inviataId)->riga.quantita, 1);

    // A course button moves the row and clears its call, its own course too.
    strumento(inviataId, "Uscita 2");
    ASSERT_TRUE(attendiOrdine(
        id, [&](const ComandaVista& v) { return !riga(v, inviataId)->riga.marciaIl.has_value(); }));
    strumento(inviataId, "Uscita 3");
    ASSERT_TRUE(attendiOrdine(
        id, [&](const ComandaVista& v) { return riga(v, inviataId)->riga.giro == 3; }));
}

TEST_F(AzioniRigheTest, ARowThatLeftTheOrderMeanwhileIsNotTouchedAfterThePermission) {
    const qint64 id = await(repo->apriComanda(2, 5));
    const qint64 altroTavolo = await(repo->apriComanda(2, 6));
    const qint64 rigaId = aggiungi(id, 5, 2);
    const qint64 altra = aggiungi(id, 1, 1);
    inviata(rigaId, "20:00");
    // The permission is answered only after the row went to another order.
    auto attesa = std::make_shared<QPromise<bool>>();
    // The future completes when the test calls finish, which keeps the question open for as long
    // as the test needs.
    attesa->start();
    // The page takes its services when it is built, so it is created here by hand and not through
    // apri, with the permission answer replaced.
    ui::ServiziComanda servizi = this->servizi();
    servizi.permesso = [attesa](Permesso) { return attesa->future(); };
    schermo = new ComandaScreen(servizi, rotte, id);
    nav().push(schermo);
    ASSERT_TRUE(mostra(finestra.get()));
    ASSERT_TRUE(attendi([&] { return caricata() && tile(rigaId) != nullptr; }));
    strumento(rigaId, "Togli uno");
    // Written straight to the table, as if another till had moved the row while the question was
    // open.
    eseguiSql(s().db(),
              QStringLiteral("UPDATE comanda_righe SET comanda_id = ? WHERE id = ?"),
              {altroTavolo, rigaId});
    // A write through the repository makes the order emit again.
    await(repo->cambiaQuantita(altra, 1));
    // The page must have seen that the row is gone before the answer arrives; otherwise the test
    // would not cover this order of events.
    ASSERT_TRUE(attendi([&] { return tile(rigaId) == nullptr; }));
    attesa->addResult(true);
    attesa->finish();
    assestato();
    // The granted answer finds no such row in this order and so takes nothing, even though the row
    // still exists under the other table.
    EXPECT_EQ(riga(ordine(altroTavolo), rigaId)->riga.quantita, 1);
}

TEST_F(AzioniRigheTest, TheFreeItemAndItsRefusedNegativePrice) {
    const qint64 id = await(repo->apriComanda(2, 5));
    apri(id);
    ASSERT_TRUE(attendi([&] { return tileProdotto(1) != nullptr; }));
    // The free item's tile can lie outside the visible part of the grid, so it is scrolled into
    // view before the tap.
    const auto apriVoce = [&] {
        GrigliaProdotti* griglia = schermo->listino()->griglia();
        mostraInArea(griglia, griglia->voceLibera(), 0, 0);
        QCoreApplication::processEvents();
        clicca(griglia->voceLibera());
        ASSERT_TRUE(attendi([&] { return aperto("dialogo_voce_libera"); }));
    };

    apriVoce();
    EXPECT_EQ(titoloDialogo("dialogo_voce_libera"), "Voce libera");
    EXPECT_TRUE(campo("descrizione_voce")->hasFocus());
    // The hint picks the on-screen keyboard and does not filter what a QLineEdit accepts, so the
    // dialog still has to check the text itself.
    EXPECT_TRUE(campo("prezzo_voce")->inputMethodHints() & Qt::ImhFormattedNumbersOnly);
    compila("descrizione_voce", "  Sconto amico ");
    compila("prezzo_voce", "-5");
    premiPulsante("Aggiungi");
    ASSERT_TRUE(attendi([&] { return trova(cima(), "errore_voce")->isVisible(); }));
    EXPECT_EQ(trova<QLabel>(cima(), "errore_voce")->text(), "Il prezzo non può essere negativo.");
    EXPECT_EQ(campo("descrizione_voce")->text(), "  Sconto amico ");
    EXPECT_EQ(campo("prezzo_voce")->text(), "-5");
    salvaSchermata(schermo, "righe_tablet_voce_libera");
    EXPECT_TRUE(ordine(id).righe.isEmpty());
    EXPECT_TRUE(avviso().isEmpty());

    compila("prezzo_voce", "5,50");
    premiPulsante("Aggiungi");
    ASSERT_TRUE(attendi([&] { return niente(); }));
    // Read as soon as the dialog has closed, so by then the write must be done or already ahead of
    // this read.
    const ComandaVista v = ordine(id);
    ASSERT_EQ(v.righe.size(), 1);
    EXPECT_EQ(v.righe.at(0).riga.descrizione, "Sconto amico");
    EXPECT_EQ(v.righe.at(0).riga.prezzoCent, 550);
    // A free item has no category to take a default course from, so with none chosen it goes to
    // the first.
    EXPECT_EQ(v.righe.at(0).riga.giro, 1);
    ASSERT_TRUE(attendi([&] { return schermo->rigaScelta() == v.righe.at(0).riga.id; }));

    // Zero is allowed, in the chosen course.
    clicca(trova(schermo->listino(), "Uscita 3"));
    apriVoce();
    compila("descrizione_voce", "Pane");
    compila("prezzo_voce", "0");
    premiPulsante("Aggiungi");
    ASSERT_TRUE(attendiOrdine(id, [](const ComandaVista& v) { return v.righe.size() == 2; }));
    EXPECT_EQ(ordine(id).righe.at(1).riga.prezzoCent, 0);
    EXPECT_EQ(ordine(id).righe.at(1).riga.giro, 3);

    // A blank description: nothing, silently.
    apriVoce();
    // The price is valid here, so the blank description alone is what stops the item, and the
    // dialog closes without a message.
    compila("descrizione_voce", "   ");
    compila("prezzo_voce", "5");
    premiPulsante("Aggiungi");
    ASSERT_TRUE(attendi([&] { return niente(); }));
    assestato();
    EXPECT_EQ(ordine(id).righe.size(), 2);

    // A price that does not read, or one the printer cannot carry: the dialog
    // stays with its line under the price, nothing typed lost.
    const struct {
        const char* prezzo;
        const char* errore;
    } casi[] = {{"cinque", "Importo non valido"},
                {"12,5a", "Importo non valido"},
                {"", "Importo non valido"},
                {"1e3", "Importo non valido"},
                {"inf", "Importo non valido"},
                {"nan", "Importo non valido"},
                {"10.000.000,00", "Importo troppo alto: al massimo 9.999.999,99 \u20AC."},
                {"99999999999,00", "Importo troppo alto: al massimo 9.999.999,99 \u20AC."}};
    apriVoce();
    compila("descrizione_voce", "Caffè corretto");
    // All cases run in one open dialog, with the description typed once before the loop, which is
    // how the test sees that a refusal does not clear it.
    for (const auto& c : casi) {
        compila("prezzo_voce", QString::fromUtf8(c.prezzo));
        premiPulsante("Aggiungi");
        assestato();
        ASSERT_TRUE(aperto("dialogo_voce_libera")) << c.prezzo;
        EXPECT_TRUE(trova(cima(), "errore_voce")->isVisible()) << c.prezzo;
        EXPECT_EQ(trova<QLabel>(cima(), "errore_voce")->text(), QString::fromUtf8(c.errore))
            << c.prezzo;
        EXPECT_EQ(campo("descrizione_voce")->text(), "Caffè corretto") << c.prezzo;
        EXPECT_EQ(campo("prezzo_voce")->text(), QString::fromUtf8(c.prezzo));
        EXPECT_EQ(ordine(id).righe.size(), 2) << c.prezzo;
        EXPECT_TRUE(avviso().isEmpty());
    }
    salvaSchermata(schermo, "righe_tablet_voce_libera_troppo_alto");
    // The limit itself is taken, the dot before two digits read as the decimal mark.
    compila("prezzo_voce", "9999999.99");
    premiPulsante("Aggiungi");
    ASSERT_TRUE(attendi([&] { return niente(); }));
    ASSERT_TRUE(attendiOrdine(id, [](const ComandaVista& v) { return v.righe.size() == 3; }));
    // That is 9.999.999,99 in cents: the limit is inclusive, and one cent more would be refused.
    EXPECT_EQ(ordine(id).righe.at(2).riga.prezzoCent, 999999999);
    EXPECT_EQ(ordine(id).righe.at(2).riga.descrizione, "Caffè corretto");
    apriVoce();
    // Both fields are valid, so "Annulla" is the sole reason for the order staying at three rows.
    compila("descrizione_voce", "Caffè");
    compila("prezzo_voce", "1");
    premiPulsante("Annulla");
    ASSERT_TRUE(attendi([&] { return niente(); }));
    assestato();
    EXPECT_EQ(ordine(id).righe.size(), 3);
}

TEST_F(AzioniRigheTest, ThePinPromptAsksForTheMissingPermissionOnly) {
    // Anna manages; Bruno holds no permission, Carla may give discounts.
    casuale->script({4821});
    // The number scripted just before becomes the new operator's PIN, so each script call has to
    // stay directly ahead of its salva.
    await(s().operatori().salva(QStringLiteral("Anna"), true, {}));
    casuale->script({5930});
    const qint64 bruno =
        await(s().operatori().salva(QStringLiteral("Bruno"), false, {})).id;
    casuale->script({3719});
    const qint64 carla = await(s().operatori().salva(QStringLiteral("Carla"), false,
                                                     {.permessi = {Permesso::sconti}}))
                             .id;
    // The session is loaded after the three operators are saved, so that it knows them.
    ASSERT_TRUE(attendiFuturo(s().sessione().carica()));
    // Waits for the future before reading it, because QFuture::result blocks until there is a
    // value and would hold up the event loop.
    const auto entra = [&](qint64 operatore, const QString& pin) {
        auto f = s().sessione().entraCome(operatore, pin);
        ASSERT_TRUE(attendiFuturo(f));
        ASSERT_TRUE(f.result());
    };
    PromptPermesso prompt(s().sessione(), s().operatori(), nav(), orologio);
    ui::ServiziComanda servizi = this->servizi();
    // Replaces the fixture's scripted answer with the real prompt, so the logged-in operator's
    // permissions decide whether the keypad appears.
    servizi.permesso = [&prompt](Permesso p) { return prompt.permesso(p); };

    const qint64 id = await(repo->apriComanda(2, 5));
    const qint64 rigaId = aggiungi(id, 19, 4);
    entra(bruno, QStringLiteral("5930"));
    schermo = new ComandaScreen(servizi, rotte, id);
    nav().push(schermo);
    ASSERT_TRUE(mostra(finestra.get()));
    ASSERT_TRUE(attendi([&] { return caricata(); }));

    strumento(rigaId, "Prezzo");
    ASSERT_TRUE(attendi([&] { return trova(cima(), "tastierino_pin") != nullptr; }));
    // The prompt names the permission that is missing, so the waiter knows whom to call.
    EXPECT_NE(trovaTesto(cima(), tavolex::etichetta(Permesso::sconti)), nullptr);
    premiPulsante("Annulla");
    ASSERT_TRUE(attendi([&] { return niente(); }));
    assestato();
    EXPECT_TRUE(niente());

    // Carla's PIN lets the action through, once.
    strumento(rigaId, "Omaggio");
    // Bruno is still the one logged in, so the keypad comes up again. The row has one piece, so
    // after the PIN the gift goes through with no further dialog.
    ASSERT_TRUE(attendi([&] { return trova(cima(), "tastierino_pin") != nullptr; }));
    scrivi(finestra.get(), QStringLiteral("3719"));
    ASSERT_TRUE(attendiOrdine(
        id, [&](const ComandaVista& v) { return riga(v, rigaId)->riga.omaggio == 1; }));
    ASSERT_TRUE(attendi([&] { return tile(rigaId)->omaggio(); }));
    // Taking it back asks nothing.
    strumento(rigaId, "Togli omaggio");
    ASSERT_TRUE(attendiOrdine(
        id, [&](const ComandaVista& v) { return riga(v, rigaId)->riga.omaggio == 0; }));
    EXPECT_TRUE(niente());

    // Logged in, Carla holds the permission: straight to the dialog.
    entra(carla, QStringLiteral("3719"));
    // The same tool that stopped Bruno at the keypad now opens its dialog at once, with no PIN
    // asked.
    strumento(rigaId, "Prezzo");
    ASSERT_TRUE(attendi([&] { return aperto("dialogo_prezzo_riga"); }));
    EXPECT_EQ(trova(cima(), "tastierino_pin"), nullptr);
}

TEST_F(AzioniRigheTest, DialogsFitAPhone) {
    const qint64 id = await(repo->apriComanda(2, 5));
    // A long name tests the width of the titles, and one piece plus two makes three, so the gift
    // tool opens its dialog instead of acting at once.
    const qint64 rigaId = await(repo->aggiungiVoceLibera(
        id, QStringLiteral("Grigliata mista di pesce dell'Adriatico"), 2850, 3));
    await(repo->cambiaQuantita(rigaId, 2));
    await(repo->setCoperti(id, 4));
    telefono();
    apri(id);
    clicca(trovaTesto(schermo->barra(), "Conto"));
    ASSERT_TRUE(attendi([&] { return schermo->foglio() != nullptr && tile(rigaId) != nullptr; }));

    // Checks that the dialog's card ends within the window and that no button is too small to tap,
    // then cancels. It waits until the sheet is on top again, since the next tool is tapped there.
    const auto guarda = [&](const QString& nome, const QString& schermata) {
        ASSERT_TRUE(attendi([&] { return aperto(nome); })) << nome.toStdString();
        QWidget* carta = Sovrapposizione::di(trova(cima(), nome))->carta();
        EXPECT_LE(carta->geometry().right(), finestra->width()) << nome.toStdString();
        EXPECT_TRUE(bersagliPiccoli(cima()).isEmpty()) << nome.toStdString();
        salvaSchermata(schermo, schermata);
        premiPulsante("Annulla");
        ASSERT_TRUE(attendi([&] { return nav().inCima() == schermo->foglio(); }));
    };
    ASSERT_TRUE(attendi([&] { return ferma(tile(rigaId)); }));
    tocca(rigaId);
    ASSERT_TRUE(attendi([&] { return tile(rigaId)->scelta(); }));
    // Counterpart of strumento for the sheet's list. It does not choose the row, so the tap above
    // has to come first; cancelling a dialog leaves the row chosen for the next call.
    const auto usa = [&](const QString& nome) {
        QWidget* w = trovaTesto(tile(rigaId)->strumenti(), nome);
        ASSERT_NE(w, nullptr);
        mostraInArea(schermo->foglio()->pannello()->elenco(), w, 0, 0);
        QCoreApplication::processEvents();
        clicca(w);
    };
    usa("Prezzo");
    guarda("dialogo_prezzo_riga", "righe_telefono_prezzo");
    usa("Omaggio");
    guarda("dialogo_omaggio", "righe_telefono_omaggio");
    usa("Nota");
    guarda("dialogo_nota", "righe_telefono_nota");
    clicca(trova(schermo->foglio()->pannello(), "riga_coperto"));
    guarda("dialogo_coperto", "righe_telefono_coperto");

    // The sheet's back, then the catalogue's dialogs over the page.
    clicca(trovaTesto(schermo->foglio()->pannello(), "Indietro"));
    // With the sheet closed, just the two base entries remain, and the catalogue can be tapped
    // again.
    ASSERT_TRUE(attendi([&] { return niente(); }));
    ProdottoRiga* vino = nullptr;
    Chip* vini = schermo->listino()->chips().at(7);
    // The last chip can lie beyond the edge of the narrow strip, so it is scrolled into view
    // before the tap.
    mostraInArea(trova<QScrollArea>(schermo->listino(), "striscia_chips"), vini, 0, 0);
    QCoreApplication::processEvents();
    clicca(vini);
    ASSERT_TRUE(attendi([&] {
        for (ProdottoRiga* r : schermo->listino()->elenco()->righe()) {
            if (r->isVisible() && r->prodotto().prodotto.id == 1005) vino = r;
        }
        return vino != nullptr;
    }));
    mostraInArea(schermo->listino()->elenco(), vino, 0, 0);
    QCoreApplication::processEvents();
    // On the phone the plus button of the product's row adds it, and for a wine with a glass price
    // it leads to the same question as the tile on the tablet.
    clicca(vino->piu());
    ASSERT_TRUE(attendi([&] { return aperto("scelta_vino"); }));
    EXPECT_TRUE(bersagliPiccoli(cima()).isEmpty());
    salvaSchermata(schermo, "righe_telefono_vino");
    premi(finestra.get(), Qt::Key_Escape);
    ASSERT_TRUE(attendi([&] { return niente(); }));
}
