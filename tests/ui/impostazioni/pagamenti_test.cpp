/*
 * Drives the payment methods section of the settings page through its real widgets and checks the
 * outcome in the list, in the card and in the database. A test first loads the list, then opens a
 * card from a row or from the new button, changes it with clicks and text, and saves or deletes.
 * The table is read back through the repository, apart from what the screen shows. Writes and
 * repaints arrive later than the click, so the tests poll for a closed card, a new row text or an
 * error before comparing.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "impostazioni/impostazioni_fixture.h"
#include "screens/impostazioni/pagamenti.h"
#include "screens/impostazioni/pezzi_schede.h"
#include "ui/colori_kit.h"
#include "ui/icone.h"
#include "ui/interruttore.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Methods are addressed by their database id: 1 to 4 are the rows the fixture starts with, in list
// order Contanti, Carta, Buoni pasto, Non riscosso.
class PagamentiTest : public ImpostazioniFixture {
protected:
    _Pagamenti* elenco() {
        apri();
        auto* p = schermo->findChild<_Pagamenti*>();
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(attendi([&] { return p->caricato(); }));
        return p;
    }
    _RigaElenco* riga(qint64 id) {
        return trova<_RigaElenco>(schermo, QStringLiteral("pagamento_%1").arg(id));
    }
    // The rows of the list as shown, top to bottom: "name | line".
    QStringList righe() {
        // Rows waiting for deferred deletion go first, or a reloaded list could be counted
        // together with the old one.
        eliminaRimandati();
        QList<_RigaElenco*> tutte;
        for (auto* r : schermo->findChildren<_RigaElenco*>()) {
            if (r->objectName().startsWith("pagamento_") && r->isVisible()) tutte << r;
        }
        // findChildren follows the object tree, not the layout, so the order on screen is taken
        // from each row's y within the page.
        std::sort(tutte.begin(), tutte.end(), [this](QWidget* a, QWidget* b) {
            return a->mapTo(schermo, QPoint()).y() < b->mapTo(schermo, QPoint()).y();
        });
        QStringList testi;
        for (auto* r : tutte) testi << r->text() + " | " + r->riga();
        return testi;
    }
    // Waits for the card to show. When the wait runs out it returns what the last lookup found,
    // null if there was no card, so callers assert on it.
    _SchedaPagamento* scheda() {
        _SchedaPagamento* sc = nullptr;
        attendi([&] {
            sc = nav().findChild<_SchedaPagamento*>();
            return sc != nullptr && sc->isVisible();
        });
        return sc;
    }
    // An id opens that method's row for editing; nullopt opens an empty card from the new button.
    _SchedaPagamento* apriScheda(std::optional<qint64> id) {
        tocca(id ? static_cast<QWidget*>(riga(*id)) : trova(schermo, "nuovo_pagamento"));
        return scheda();
    }
    void tappa(_SchedaPagamento* sc, const char* nome) { clicca(trova(sc, nome)); }
    // Returns once the database work is done. The card may still be open then, so callers go on to
    // poll chiusa() or errore().
    void salva(_SchedaPagamento* sc) {
        clicca(trova(sc, "salva"));
        attendiDatabase();
    }
    // True only when no card object is left under the navigator; one that is merely hidden still
    // counts as open.
    bool chiusa() {
        eliminaRimandati();
        return nav().findChild<_SchedaPagamento*>() == nullptr;
    }
    // Includes the methods that are switched off, unlike the repository's modalita(), which gives
    // those offered in the bill.
    QList<ModalitaPagamento> tabella() {
        return await(s().db().run([this](Conn& c) { return s().conto().tutteLeModalita(c); }));
    }
    static QString testo(QWidget* radice, const char* nome) {
        return trova<QLabel>(radice, nome)->text();
    }
    static QColor coloreTesto(QLabel* l) { return l->palette().color(QPalette::WindowText); }
    // How many pixels of the row's icon (or of its name) are painted in `colore`.
    static int pixelIn(_RigaElenco* r, bool icona, const QColor& colore) {
        int n = 0;
        for (QLabel* l : r->findChildren<QLabel*>()) {
            // Icons are glyphs of a font, so the font family tells an icon label from a text
            // label. The size 26 plays no part in the comparison.
            const bool eIcona = l->font().family() == fontIcone(26).family();
            if (!l->isVisible() || l->objectName() == "chevron" ||
                l->objectName() == "riga_elenco" || eIcona != icona) {
                continue;
            }
            const QImage img = l->grab().toImage();
            for (int y = 0; y < img.height(); ++y) {
                // Only exact matches count. Antialiased edges blend with the background and are
                // missed, so callers compare with zero and not with an expected number.
                for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == colore ? 1 : 0;
            }
        }
        return n;
    }
    // An id that is not in the table gives a default-constructed value instead of a failure.
    ModalitaPagamento modalita(qint64 id) {
        for (const ModalitaPagamento& m : tabella())
            if (m.id == id) return m;
        return {};
    }
};

}  // namespace

TEST(TipiPagamento, EveryTypeHasItsLabelExplanationAndIconAndAnUnknownOneReadsAsNotCollected) {
    EXPECT_EQ(_tipiPagamento(), QStringList({"CONTANTI", "ELETTRONICO", "TICKET", "NON_RISCOSSO"}));
    EXPECT_EQ(_nomeTipo("ELETTRONICO"), "Carte e app");
    EXPECT_EQ(_iconaTipo("CONTANTI"), Icona::payments);
    EXPECT_EQ(_iconaTipo("TICKET"), Icona::receiptLong);
    EXPECT_EQ(_spiegazioneTipo("TICKET"),
              "Buoni pasto: per la stampante fiscale è un pagamento non in contanti.");
    // The lower-case "contanti" is here because codes are matched with their case: only "CONTANTI"
    // is the cash type.
    for (const char* ignoto : {"BONIFICO", "", "contanti"}) {
        EXPECT_EQ(_nomeTipo(ignoto), "Non riscosso") << ignoto;
        EXPECT_EQ(_iconaTipo(ignoto), Icona::schedule) << ignoto;
        EXPECT_EQ(_spiegazioneTipo(ignoto), _spiegazioneTipo("NON_RISCOSSO")) << ignoto;
    }
    // The row text is built in a fixed order: TICKET gives "Buoni pasto", predefinita 1 adds
    // "proposto per primo", attivo 0 adds "spento".
    ModalitaPagamento m{.descrizione = "X", .tipoRt = "TICKET", .predefinita = 1, .attivo = 0};
    EXPECT_EQ(_rigaPagamento(m), "Buoni pasto · proposto per primo · spento");
}

TEST_F(PagamentiTest, TheListShowsEveryMethodAndANewOneIsStoredAtTheEndWithItsDefaults) {
    elenco();
    EXPECT_EQ(righe(),
              QStringList({"Contanti | Contanti · proposto per primo", "Carta | Carte e app",
                           "Buoni pasto | Buoni pasto", "Non riscosso | Non riscosso"}));
    EXPECT_NE(trova(riga(1), "chevron"), nullptr);

    _SchedaPagamento* sc = apriScheda(std::nullopt);
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(testo(sc, "titolo_scheda"), "Nuovo pagamento");
    EXPECT_EQ(trova(sc, "elimina"), nullptr);
    // The typing below goes to the window and lands in whichever field has the focus, so the name
    // field must have it first.
    EXPECT_TRUE(attendi([&] { return sc->nome()->hasFocus(); }));
    EXPECT_EQ(sc->tipo(), "ELETTRONICO");
    EXPECT_TRUE(trova<QAbstractButton>(sc, "tipo_ELETTRONICO")->isChecked());
    EXPECT_TRUE(trova<RigaInterruttore>(sc, "attivo")->acceso());
    EXPECT_FALSE(trova<RigaInterruttore>(sc, "predefinita")->acceso());
    // The spaces around the name are typed on purpose: "  Satispay " must be stored as "Satispay".
    scrivi(finestra.get(), "  Satispay ");
    salva(sc);
    ASSERT_TRUE(attendi([&] { return chiusa(); }));
    const QList<ModalitaPagamento> dopo = tabella();
    ASSERT_EQ(dopo.size(), 5);
    EXPECT_EQ(dopo.last().descrizione, "Satispay");
    EXPECT_EQ(dopo.last().tipoRt, "ELETTRONICO");
    // Four methods are there already, so the new one takes position 5.
    EXPECT_EQ(dopo.last().ordine, 5);
    EXPECT_EQ(dopo.last().attivo, 1);
    EXPECT_EQ(dopo.last().predefinita, 0);
    // "A" sorts first by name, yet a new method goes to the end.
    sc = apriScheda(std::nullopt);
    scrivi(finestra.get(), "Assegno");
    tappa(sc, "tipo_NON_RISCOSSO");
    salva(sc);
    // Waits on the list and not on the card, since the rows are what is compared next.
    ASSERT_TRUE(attendi([&] { return righe().size() == 6; }));
    EXPECT_EQ(righe().mid(4), QStringList({"Satispay | Carte e app", "Assegno | Non riscosso"}));
}

TEST_F(PagamentiTest, EditingMovesTheDefaultSwitchesOffAndDeletes) {
    elenco();
    // Its own name in capitals, another type, and made the default.
    _SchedaPagamento* sc = apriScheda(2);
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(testo(sc, "titolo_scheda"), "Modifica pagamento");
    // Only a new card puts the focus in the name; an existing one opens without it.
    EXPECT_FALSE(sc->nome()->hasFocus());
    // Names are compared without case, as the refusal test shows, so this save passes only if a
    // method is not compared with itself.
    sc->nome()->setText("CARTA");
    tappa(sc, "tipo_TICKET");
    tappa(sc, "predefinita");
    salva(sc);
    ASSERT_TRUE(attendi([&] { return chiusa(); }));
    EXPECT_EQ(modalita(2).descrizione, "CARTA");
    EXPECT_EQ(modalita(2).tipoRt, "TICKET");
    EXPECT_EQ(modalita(2).predefinita, 1);
    // There is one default at a time: giving it to method 2 takes it from method 1 in the same
    // save.
    EXPECT_EQ(modalita(1).predefinita, 0);
    ASSERT_TRUE(attendi([&] { return righe().value(0) == "Contanti | Contanti"; }));
    EXPECT_EQ(righe().value(1), "CARTA | Buoni pasto · proposto per primo");

    // Marked the default but switched off: stored as not the default.
    sc = apriScheda(3);
    tappa(sc, "predefinita");
    tappa(sc, "attivo");
    EXPECT_FALSE(trova<RigaInterruttore>(sc, "attivo")->acceso());
    salva(sc);
    ASSERT_TRUE(attendi([&] { return chiusa(); }));
    EXPECT_EQ(modalita(3).attivo, 0);
    EXPECT_EQ(modalita(3).predefinita, 0);
    // The refused mark on method 3 must not have cleared the default that method 2 holds.
    EXPECT_EQ(modalita(2).predefinita, 1);
    ASSERT_TRUE(attendi([&] { return righe().value(2) == "Buoni pasto | Buoni pasto · spento"; }));
    // Switched off: icon and name grey; an active method's icon in the accent.
    const QColor accento = QColor::fromRgba(C.petrolio);
    EXPECT_GT(pixelIn(riga(3), true, colori::testoSecondario()), 0);
    EXPECT_EQ(pixelIn(riga(3), true, accento), 0);
    EXPECT_GT(pixelIn(riga(3), false, colori::testoSecondario()), 0);
    EXPECT_GT(pixelIn(riga(1), true, accento), 0);
    EXPECT_EQ(pixelIn(riga(1), false, colori::testoSecondario()), 0);
    // Off: no longer offered in the bill.
    const QList<ModalitaPagamento> offerte =
        await(s().db().run([this](Conn& c) { return s().conto().modalita(c); }));
    for (const ModalitaPagamento& m : offerte) EXPECT_NE(m.id, 3);

    // Deleted without a question; the list follows.
    sc = apriScheda(4);
    tappa(sc, "elimina");
    attendiDatabase();
    ASSERT_TRUE(attendi([&] { return chiusa(); }));
    // Four less the deleted one. Method 3 still counts although it is switched off.
    EXPECT_EQ(tabella().size(), 3);
    ASSERT_TRUE(attendi([&] { return righe().size() == 3; }));

    // "Annulla" and a tap outside store nothing.
    sc = apriScheda(1);
    sc->nome()->setText("Cash");
    clicca(trovaTesto(sc, "Annulla"));
    ASSERT_TRUE(attendi([&] { return chiusa(); }));
    sc = apriScheda(1);
    sc->nome()->setText("Cash");
    // A point in the window's corner lies outside the card, on the veil around it.
    cliccaFinestra(finestra.get(), QPoint(5, 5));
    ASSERT_TRUE(attendi([&] { return chiusa(); }));
    EXPECT_EQ(modalita(1).descrizione, "Contanti");
}

// Every refusal of the repository shows in the card as its text; the card
// keeps what was typed, and nothing is stored.
TEST_F(PagamentiTest, EveryRefusalShowsInTheCardWhichKeepsWhatWasTypedAndNothingIsStored) {
    // One refusal per entry. A null field means that step is skipped, and elimina picks the delete
    // button in place of save.
    const struct {
        const char* caso;
        const char* sql;  // run before the card opens
        std::optional<qint64> id;
        const char* nome;    // typed over the name, when given
        const char* tocchi;  // a switch to tap, when given
        bool elimina;
        const char* messaggio;
    } casi[] = {
        {"empty name", nullptr, std::nullopt, "   ", nullptr, false,
         "Scrivi il nome del pagamento."},
        {"another'sc name in other case", nullptr, std::nullopt, " contanti ", nullptr, false,
         "C'è già un pagamento \"contanti\"."},
        {"the last active switched off", "UPDATE modalita_pagamento SET attivo = 0 WHERE id <> 1",
         1, nullptr, "attivo", false, "Serve almeno un pagamento attivo."},
        {"used by a document",
         "INSERT INTO documento_pagamenti (documento_id, modalita_id, "
         "importo_cent, resto_cent) VALUES (999, 2, 100, 0)",
         2, nullptr, nullptr, true,
         "Questo pagamento è già nei documenti: spegnilo invece di eliminarlo."},
        {"none active left", "UPDATE modalita_pagamento SET attivo = 0", 4, nullptr, nullptr, true,
         "Serve almeno un pagamento attivo."},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        // Runs before the list opens, so the page loads the state the case needs.
        if (c.sql) {
            // The document row stands alone: its document is not the point.
            eseguiSql(s().db(), "PRAGMA foreign_keys = OFF");
            eseguiSql(s().db(), QString::fromUtf8(c.sql));
            eseguiSql(s().db(), "PRAGMA foreign_keys = ON");
        }
        elenco();
        // Taken after the case's SQL, so the comparison at the end sees only what the card itself
        // might have written.
        const QList<ModalitaPagamento> prima = tabella();
        _SchedaPagamento* sc = apriScheda(c.id);
        ASSERT_NE(sc, nullptr);
        if (c.nome) {
            sc->nome()->setText(QString::fromUtf8(c.nome));
        }
        if (c.tocchi) tappa(sc, c.tocchi);
        if (c.elimina) {
            tappa(sc, "elimina");
            attendiDatabase();
        } else {
            salva(sc);
        }
        ASSERT_TRUE(attendi([&] { return !sc->errore().isEmpty(); }));
        EXPECT_EQ(sc->errore(), QString::fromUtf8(c.messaggio));
        EXPECT_EQ(testo(sc, "errore_scheda"), QString::fromUtf8(c.messaggio));
        EXPECT_EQ(coloreTesto(trova<QLabel>(sc, "errore_scheda")), colori::errore());
        EXPECT_FALSE(chiusa());
        // The field keeps the raw text: " contanti " stays with its spaces although the message
        // quotes it trimmed.
        if (c.nome) {
            EXPECT_EQ(sc->nome()->text(), QString::fromUtf8(c.nome));
        }
        if (c.tocchi) {
            EXPECT_FALSE(trova<RigaInterruttore>(sc, c.tocchi)->acceso());
        }
        // Compares whole rows in order, so a changed name, switch or position would show as well
        // as an added or missing row.
        EXPECT_EQ(tabella(), prima);
        // Leaves both card and page, so the next case opens them afresh. The two statements below
        // undo the SQL of the cases, which share one database.
        nav().popToFirst();
        eliminaRimandati();
        eseguiSql(s().db(), "DELETE FROM documento_pagamenti");
        eseguiSql(s().db(), "UPDATE modalita_pagamento SET attivo = 1");
    }
}

TEST_F(PagamentiTest, ScreenshotsOfTheListAndTheCard) {
    elenco();
    const auto riprendi = [&](const QString& nome) {
        vedi(trova(schermo, "nuovo_pagamento"));
        salvaSchermata(finestra.get(), "pagamenti_" + nome);
        _SchedaPagamento* sc = apriScheda(2);
        // Inside the lambda a fatal assertion leaves only the lambda; the test itself goes on to
        // the next size.
        ASSERT_NE(sc, nullptr);
        sc->nome()->setText("Carta");
        tappa(sc, "attivo");
        // With the others switched off behind the open card, method 2 would be the last active
        // one. Saving it switched off is refused, which puts the error text in the picture.
        eseguiSql(s().db(), "UPDATE modalita_pagamento SET attivo = 0 WHERE id <> 2");
        salva(sc);
        ASSERT_TRUE(attendi([&] { return !sc->errore().isEmpty(); }));
        EXPECT_TRUE(bersagliPiccoli(finestra.get()).isEmpty());
        salvaSchermata(finestra.get(), "pagamenti_scheda_" + nome);
        // Closes the card alone: the page stays open for the second size.
        nav().chiudi(Sovrapposizione::di(sc));
        eliminaRimandati();
        eseguiSql(s().db(), "UPDATE modalita_pagamento SET attivo = 1");
    };
    riprendi("1280x720");
    finestra->resize(400, 800);
    // Lets the layout follow the new size before the next picture is taken.
    QCoreApplication::processEvents();
    riprendi("400x800");
}
