/*
 * Checks the product card twice over: first the functions that judge and read its typed amounts,
 * years and stock, then the card itself in a window over a test database. The screen tests share
 * one path: open a card, directly or from the list screen, edit fields found by their label, press
 * "Salva" or "Elimina", wait until the card is gone, then read the stored rows back with SQL.
 * Waiting comes before reading because a save finishes some time after the tap. The fixture looks
 * the card up anew at each use and keeps only the future of the card it last opened itself.
 */
#include "screens/listino/scheda_prodotto.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include "listino/prova_listino.h"
#include "screens/listino/regole_listino.h"
#include "ui/barra_avvisi.h"
#include "ui/campo_modulo.h"
#include "ui/campo_ricerca.h"
#include "ui/chip.h"
#include "ui/interruttore.h"
#include "ui/misure.h"
#include "ui/widgets.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

// ---- The card's rules

TEST(RegoleProdotto, AmountVintageAndStockChecks) {
    // One row of the table below: the text typed, whether the field must be filled, and the
    // message expected. An empty message means the text is accepted.
    struct Importo {
        const char* testo;
        bool obbligatorio;
        const char* messaggio;
    };
    // Blank text is refused only where the amount is required. Zero passes, even as "-0", while
    // "-0,01" does not. The sign is judged before the size: "-10000000" is invalid, not too high.
    // The limit itself is still accepted, so 9.999.999,99 passes and 10.000.000,00 is the first
    // round amount refused.
    const Importo importi[] = {
        {"", false, ""},
        {"  ", true, "Obbligatorio"},
        {"8,50", true, ""},
        {"0", true, ""},
        {"-0", true, ""},
        {"-3", false, "Importo non valido"},
        {"-0,01", true, "Importo non valido"},
        {"abc", false, "Importo non valido"},
        {"nan", true, "Importo non valido"},
        // The printers' limit, either way a price may be typed.
        {"9.999.999,99", true, ""},
        {"9999999.99", true, ""},
        {"10.000.000,00", true, "Importo troppo alto: al massimo 9.999.999,99 \u20AC."},
        {"10000000", false, "Importo troppo alto: al massimo 9.999.999,99 \u20AC."},
        {"-10000000", false, "Importo non valido"},
    };
    for (const Importo& c : importi) {
        EXPECT_EQ(listino::controllaImporto(c.testo, c.obbligatorio), c.messaggio)
            << c.testo << " " << c.obbligatorio;
    }

    // Outer spaces are ignored and blank is allowed, as a wine may have no year. Otherwise only
    // whole digits from 1900 to 2100 pass, both ends included: 1899 and 2101 fall just outside. A
    // decimal part is refused even when it is zero, as in "2020.0", and the last row has more
    // digits than a 64-bit integer can hold.
    const std::pair<const char*, const char*> annate[] = {
        {"", ""},
        {"  ", ""},
        {"1900", ""},
        {" 2100 ", ""},
        {"2024", ""},
        {"1899", "Anno non valido"},
        {"2101", "Anno non valido"},
        {"2020,5", "Anno non valido"},
        {"2020.0", "Anno non valido"},
        {"20 20", "Anno non valido"},
        {"-2000", "Anno non valido"},
        {"MMXX", "Anno non valido"},
        {"99999999999999999999", "Anno non valido"},
    };
    for (const auto& [testo, messaggio] : annate) {
        EXPECT_EQ(listino::controllaAnnata(testo), messaggio) << testo;
    }
    // A blank year is no value at all rather than 0, which lets it be stored as NULL.
    EXPECT_EQ(listino::annata(""), std::nullopt);
    EXPECT_EQ(listino::annata(" 2021 "), 2021);

    // The minimum stock has no error message: text that is not a plain decimal counts as 0. Comma
    // and dot both serve as the decimal mark, so "1,5" gives 1.5 and "2.25" gives 2.25. The "inf",
    // "nan" and "1e3" rows matter because common number parsers take them, and here they must give
    // 0.
    const std::pair<const char*, double> scorte[] = {
        {"6", 6.0},   {" 1,5 ", 1.5}, {"2.25", 2.25}, {",5", 0.5},  {"", 0.0},
        {"abc", 0.0}, {"inf", 0.0},   {"nan", 0.0},   {"1e3", 0.0}, {"1,2,3", 0.0},
    };
    for (const auto& [testo, scorta] : scorte) {
        EXPECT_DOUBLE_EQ(listino::scortaMinima(testo), scorta) << testo;
    }
}

// ---- The card on screen

namespace {

// Adds to the price-list fixture what is needed to open, fill in and close the card. Its helpers
// go through scheda(), so they work on whichever card is shown at that moment and need one on
// screen.
class SchedaProdottoTest : public ProvaListino {
protected:
    // The card on screen, if any.
    SchedaProdotto* scheda() const {
        // A closed card may still be a child of the navigator until its deletion runs, so being
        // found is not enough: it must be visible and still count as shown. Null therefore means
        // that no card is open, which attendiChiusa() relies on.
        for (auto* s : nav().findChildren<SchedaProdotto*>()) {
            if (s->isVisible() && ancoraMostrata(s)) return s;
        }
        return nullptr;
    }
    // Opens the card in the shown window and waits until its data are shown.
    SchedaProdotto* apriScheda(const std::optional<ProdottoScheda>& p, qint64 categoriaId,
                               bool vino = false) {
        // A page under the card, as the screen that opens it would be.
        if (nav().voci() == 0) pagina(new QWidget);
        EXPECT_TRUE(mostra(finestra.get()));
        // Replaces the future of the card opened before, so that card must be closed first;
        // attendiChiusa() then waits for this one.
        chiusa = SchedaProdotto::apri(nav(), *listino, p, categoriaId, vino);
        EXPECT_TRUE(attendi([&] { return scheda() != nullptr && scheda()->pronta(); }));
        return scheda();
    }
    // Builds what the card is given for an existing product. The wine part is filled only when the
    // product has a row in vini; without one it stays empty.
    ProdottoScheda prodotto(qint64 id) {
        ProdottoScheda p{await(listino->info(id)).prodotto, std::nullopt};
        const SqlRow v = rigaSql(QStringLiteral("SELECT * FROM vini WHERE prodotto_id = ?"), {id});
        if (!v.isEmpty()) p.vino = Vini::read(v);
        return p;
    }
    // The label is matched with its asterisk, and the price's label depends on the wine switch:
    // "Prezzo € *" or "Prezzo bottiglia € *". Null for one of the two is how the tests see which
    // price is asked for.
    QLineEdit* campo(const QString& etichetta) const {
        return trova<QLineEdit>(scheda(), etichetta);
    }
    // The assertion leaves only this helper, so a test goes on after a missing field, with the
    // failure recorded. setText() emits textChanged but not textEdited, which Qt keeps for real
    // typing.
    void scrivi(const QString& etichetta, const QString& testo) {
        QLineEdit* c = campo(etichetta);
        ASSERT_NE(c, nullptr) << etichetta.toStdString();
        c->setText(testo);
    }
    // The message belongs to the form field that is the line edit's parent. When either is not
    // found the answer is "?", so a missing field cannot pass for one without an error.
    QString errore(const QString& etichetta) const {
        auto* c = trova(scheda(), etichetta);
        auto* campoModulo = c != nullptr ? qobject_cast<CampoModulo*>(c->parentWidget()) : nullptr;
        return campoModulo != nullptr ? campoModulo->errore() : QStringLiteral("?");
    }
    // Hides the base fixture's riga(), which finds a product in the list. A test that wants the
    // list's row must write ProvaListino::riga().
    RigaInterruttore* riga(const QString& titolo) const {
        return trova<RigaInterruttore>(scheda(), titolo);
    }
    Chip* chip(const QString& testo) const {
        return qobject_cast<Chip*>(trovaTesto(scheda(), testo));
    }
    // Qt emits activated only when a user picks an entry, not for setCurrentIndex(). It is emitted
    // by hand here so that code listening for a user's choice runs too.
    void scegli(const QString& combo, const QString& voce) {
        auto* c = trova<QComboBox>(scheda(), combo);
        ASSERT_NE(c, nullptr);
        const int i = c->findText(voce);
        ASSERT_GE(i, 0) << voce.toStdString();
        c->setCurrentIndex(i);
        Q_EMIT c->activated(i);
    }
    // Only taps, without waiting for the write. Follow it with attendiChiusa() when the save
    // should succeed; messages under refused fields can be read straight away.
    void salva() { clicca(trovaTesto(scheda(), "Salva")); }
    // A tap on something of the card's form, scrolled into sight first.
    void tocca(QWidget* w) {
        ASSERT_NE(w, nullptr);
        mostraInArea(trova<QScrollArea>(scheda(), "area_modulo"), w);
        clicca(w);
    }
    // The list on screen, "Primi" chosen, and the card of a new product
    // opened from its button.
    void nuovoInPrimi() {
        // The new card starts in the category the list shows, so the tap on "Nuovo prodotto" must
        // wait until category 2, Primi, is the one shown. The assertions here end only this
        // helper, hence the callers' ASSERT_NO_FATAL_FAILURE.
        apri();
        clicca(trovaTesto(schermo, "Primi"));
        ASSERT_TRUE(attendi([&] { return schermo->categoriaMostrata() == 2; }));
        clicca(trovaTesto(schermo, "Nuovo prodotto"));
        ASSERT_TRUE(attendi([&] { return scheda() != nullptr && scheda()->pronta(); }));
    }
    // Opened from the screen, the card's own future is not at hand.
    bool attendiChiusa() {
        // With a valid future both must happen: the future finishes and no card is shown any more.
        // If the test never called apriScheda(), chiusa is not valid and only the card's
        // disappearance is awaited.
        return (!chiusa.isValid() || attendiFuturo(chiusa)) &&
               attendi([&] { return scheda() == nullptr; });
    }
    // Reads one integer column from all the rows, and takes it by the name n, so the queries must
    // alias their column "AS n".
    QList<qint64> interi(const QString& sql, const QVariantList& valori) {
        QList<qint64> out;
        for (const SqlRow& r :
             await(s().db().run([sql, valori](Conn& c) { return c.select(sql, valori); })))
            out << r.value(QStringLiteral("n")).toLongLong();
        return out;
    }
    // Sorted by id, so the result can be compared with a fixed list whatever order the rows were
    // written in.
    QList<qint64> allergeniDi(qint64 id) {
        return interi(QStringLiteral("SELECT allergene_id AS n FROM prodotti_allergeni WHERE "
                                     "prodotto_id = ? ORDER BY 1"),
                      {id});
    }
    QList<qint64> scelteDi(qint64 id) {
        return interi(QStringLiteral("SELECT scelta_id AS n FROM prodotti_scelte WHERE "
                                     "prodotto_id = ? ORDER BY 1"),
                      {id});
    }
    // Gives 0 when no product has exactly this description, and the first row found when several
    // do.
    qint64 idDi(const QString& descrizione) {
        return rigaSql(QStringLiteral("SELECT id FROM prodotti WHERE descrizione = ?"),
                       {descrizione})
            .value(QStringLiteral("id"))
            .toLongLong();
    }

    // Finishes when the card last opened by apriScheda() has closed. Not valid until a test opens
    // a card that way.
    QFuture<void> chiusa;
};

}  // namespace

// Follows one new product from its starting values through two refused saves to a single stored
// row.
TEST_F(SchedaProdottoTest, NewFoodProductChecksItsFieldsOnlyAtSaveThenSavesEverything) {
    ASSERT_NO_FATAL_FAILURE(nuovoInPrimi());
    EXPECT_NE(trovaTesto(scheda(), "Nuovo prodotto"), nullptr);
    EXPECT_EQ(trova<QComboBox>(scheda(), "categoria")->currentText(), "Food · Primi");
    // The categories of every kind, in the read order.
    auto* categorie = trova<QComboBox>(scheda(), "categoria");
    EXPECT_EQ(categorie->itemText(0), "Beverage · Bevande");
    // The five Food categories and the two Beverage ones of the first data.
    EXPECT_EQ(categorie->count(), 7);
    EXPECT_EQ(trova<QComboBox>(scheda(), "iva")->currentText(), "IVA 10%");
    EXPECT_FALSE(riga("Preferito")->acceso());
    EXPECT_TRUE(riga("Attivo")->acceso());
    // Nothing is stored yet, so there is nothing to delete. The wine section stays hidden because
    // Primi is a Food category.
    EXPECT_EQ(trovaTesto(scheda(), "Elimina"), nullptr);
    EXPECT_FALSE(trova(scheda(), "sezione_vino")->isVisible());
    EXPECT_EQ(chip("1 Glutine")->toolTip(), "Cereali contenenti glutine");
    EXPECT_EQ(chip("14 Molluschi")->toolTip(), "Molluschi e prodotti a base di molluschi");
    EXPECT_NE(trovaTesto(scheda(),
                         "Nessuna variante: si creano con \"Varianti obbligatorie\" in "
                         "alto nel Listino."),
              nullptr);
    // The price starts empty rather than at zero: "0" is an accepted amount, so a prefilled zero
    // would let a forgotten price be saved.
    EXPECT_EQ(campo("Prezzo € *")->text(), "");
    salvaSchermata(finestra.get(), "scheda_prodotto_nuovo_1280x720");

    // Blank fields: the messages under them, nothing written.
    const qint64 prima = conta(QStringLiteral("SELECT COUNT(*) AS n FROM prodotti"));
    // Only spaces, which must count as blank.
    scrivi("Descrizione *", "   ");
    salva();
    EXPECT_EQ(errore("Descrizione *"), "Obbligatoria");
    EXPECT_EQ(errore("Prezzo € *"), "Obbligatorio");
    scrivi("Prezzo € *", "-3");
    salva();
    EXPECT_EQ(errore("Prezzo € *"), "Importo non valido");
    // Gives a write that was wrongly started the time to reach the table; counting at once could
    // miss it.
    attendiDatabase();
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) AS n FROM prodotti")), prima);

    // The outer spaces must be gone once saved: the query further down looks for the exact text
    // without them.
    scrivi("Descrizione *", "  Spaghetti allo scoglio ");
    scrivi("Nome sul tasto", "Scoglio");
    scrivi("Prezzo € *", "8,50");
    tocca(chip("1 Glutine"));
    tocca(chip("4 Pesce"));
    tocca(chip("14 Molluschi"));
    // The second tap on the same chip takes the allergen off again, leaving 1 and 14 of the three
    // that were touched.
    tocca(chip("4 Pesce"));
    EXPECT_TRUE(chip("1 Glutine")->isChecked());
    EXPECT_FALSE(chip("4 Pesce")->isChecked());
    trova<QPlainTextEdit>(scheda(), "Ingredienti")->setPlainText("Spaghetti, cozze, vongole");
    tocca(riga("Preferito"));
    // Taps while the save is held add nothing more: one product.
    auto via = fermaDatabase();
    // The database is held, so this save cannot finish and the card must still be there for the
    // second tap. The write goes through only once set_value() lets the database run again.
    salva();
    ASSERT_NE(scheda(), nullptr);
    salva();
    via->set_value();
    ASSERT_TRUE(attendiChiusa());
    attendiDatabase();
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) AS n FROM prodotti")), prima + 1);
    const SqlRow p =
        rigaSql(QStringLiteral("SELECT * FROM prodotti WHERE descrizione = "
                               "'Spaghetti allo scoglio'"));
    ASSERT_FALSE(p.isEmpty());
    EXPECT_EQ(p.value("descrizione_breve").toString(), "Scoglio");
    // Prices are stored as whole cents: "8,50" becomes 850.
    EXPECT_EQ(p.value("prezzo_cent").toLongLong(), 850);
    EXPECT_EQ(p.value("iva_id").toLongLong(), 1);
    EXPECT_EQ(p.value("categoria_id").toLongLong(), 2);
    EXPECT_EQ(p.value("preferito").toLongLong(), 1);
    EXPECT_EQ(p.value("attivo").toLongLong(), 1);
    EXPECT_EQ(p.value("ingredienti").toString(), "Spaghetti, cozze, vongole");
    const qint64 id = p.value("id").toLongLong();
    // The card replaces the ids as a set; 4 was switched off before the save and must not appear.
    EXPECT_EQ(allergeniDi(id), (QList<qint64>{1, 14}));
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) AS n FROM vini WHERE prodotto_id = ?"), {id}),
              0);
    // The list follows the database.
    ASSERT_TRUE(attendi([&] { return nomi().contains("Spaghetti allo scoglio"); }));
}

// A waiter's double tap on "Salva": the card closes on the first tap, and the
// second reaches nothing of the list that lay under the button.
TEST_F(SchedaProdottoTest, ADoubleTapOnSaveOpensNothingUnderTheClosingCard) {
    ASSERT_NO_FATAL_FAILURE(nuovoInPrimi());
    scrivi("Descrizione *", "Spaghetti allo scoglio");
    scrivi("Prezzo € *", "8,50");
    QWidget* pulsante = trovaTesto(scheda(), "Salva");
    // The layout must have settled before the button's centre is taken. The point is kept in
    // window coordinates because the button no longer exists at the second tap.
    assestaGeometria(pulsante);
    const QPoint punto = pulsante->mapTo(finestra.get(), pulsante->rect().center());
    // Counted with the card still open, so one entry fewer is expected at the end.
    const int voci = nav().voci();
    const qint64 prima = conta(QStringLiteral("SELECT COUNT(*) AS n FROM prodotti"));

    QPointer<RigaProdotto> sotto;
    // The function runs between the two taps. It waits for the card to close and runs the pending
    // deletions, so that the lookup at the same point meets the list and not what is left of the
    // card.
    doppioTocco(finestra.get(), punto, [&] {
        ASSERT_TRUE(attendiChiusa());
        eliminaRimandati();
        assestaGeometria(finestra.get());
        // childAt() gives the innermost widget, perhaps a label inside the row, so the search
        // climbs through the parents until it meets a product's row.
        for (QWidget* w = finestra->childAt(punto); w != nullptr && sotto == nullptr;
             w = w->parentWidget()) {
            sotto = qobject_cast<RigaProdotto*>(w);
        }
    });
    // The tap would have reached a product of the list.
    ASSERT_NE(sotto, nullptr);
    attendiDatabase();
    QCoreApplication::processEvents();
    EXPECT_EQ(scheda(), nullptr);
    EXPECT_EQ(nav().voci(), voci - 1);
    // Exactly one product: the first tap saved and the second did not save again.
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) AS n FROM prodotti")), prima + 1);

    // A tap after the double tap's interval is the list's again.
    clicca(sotto);
    // Shows that the row does answer a tap, so the silence after the double tap came from the
    // double tap and not from a row that was dead anyway.
    EXPECT_TRUE(attendi([&] { return scheda() != nullptr; }));
}

// Three states of the VAT table, one after the other: all codes active, the 10 % one switched off,
// none active. The rate is kept in hundredths of a percent, so 1000 is 10 %.
TEST_F(SchedaProdottoTest, DefaultVatIsTenPercentElseTheLowestAndWithoutAnyTheCardWaits) {
    apriScheda(std::nullopt, 1);
    EXPECT_EQ(trova<QComboBox>(scheda(), "iva")->currentText(), "IVA 10%");
    // Takes the card away without saving, leaving the page beneath for the next one.
    nav().popToFirst();

    eseguiSql(s().db(),
              QStringLiteral("UPDATE codici_iva SET attivo = 0 WHERE aliquota_bp = 1000"));
    apriScheda(std::nullopt, 1);
    EXPECT_EQ(trova<QComboBox>(scheda(), "iva")->currentText(), "IVA 4%");
    // 4 % and 22 % are left, and the lower one is chosen.
    EXPECT_EQ(trova<QComboBox>(scheda(), "iva")->count(), 2);
    nav().popToFirst();

    eseguiSql(s().db(), QStringLiteral("UPDATE codici_iva SET attivo = 0"));
    eliminaRimandati();
    // Opened without apriScheda(), which waits for pronta() and would fail here, since this card
    // never becomes ready.
    chiusa = SchedaProdotto::apri(nav(), *listino, std::nullopt, 1, false);
    ASSERT_TRUE(attendi([&] { return scheda() != nullptr; }));
    // Proving that something does not happen takes time: the database is waited for twice, so that
    // late data would have arrived before pronta() is judged.
    attendiDatabase();
    attendiDatabase();
    EXPECT_FALSE(scheda()->pronta());
    EXPECT_NE(trova(scheda(), "progresso"), nullptr);
    EXPECT_EQ(trovaTesto(scheda(), "Salva"), nullptr);
}

// Two products saved from the Beverage side: category 6 without the wine part, which must leave no
// row in vini, then category 7 with it.
TEST_F(SchedaProdottoTest, BeverageProductsWithAndWithoutTheWineCard) {
    apriScheda(std::nullopt, 6);
    // A Beverage category: the switch shows, off for a product of the price list.
    ASSERT_TRUE(trova(scheda(), "sezione_vino")->isVisible());
    EXPECT_FALSE(riga("È un vino")->acceso());
    EXPECT_NE(campo("Prezzo € *"), nullptr);
    scrivi("Descrizione *", "Chinotto");
    scrivi("Prezzo € *", "3");
    salva();
    ASSERT_TRUE(attendiChiusa());
    const qint64 chinotto = idDi("Chinotto");
    EXPECT_EQ(rigaSql(QStringLiteral("SELECT prezzo_cent FROM prodotti WHERE id = ?"), {chinotto})
                  .value("prezzo_cent"),
              300);
    EXPECT_EQ(
        conta(QStringLiteral("SELECT COUNT(*) AS n FROM vini WHERE prodotto_id = ?"), {chinotto}),
        0);

    // As a wine: the bottle price, the wine's rows checked only now.
    apriScheda(std::nullopt, 7);
    tocca(riga("È un vino"));
    ASSERT_TRUE(riga("È un vino")->acceso());
    // The price now goes by the bottle's label, so the plain one is no longer found.
    EXPECT_EQ(campo("Prezzo € *"), nullptr);
    ASSERT_NE(campo("Prezzo bottiglia € *"), nullptr);
    EXPECT_EQ(campo("Scorta minima")->text(), "6");
    scrivi("Descrizione *", "Recioto della Valpolicella");
    // A dot before three digits separates thousands: this is 1200 euros, stored as 120000 cents,
    // not 1 euro and 20.
    scrivi("Prezzo bottiglia € *", "1.200");
    scrivi("Produttore", " Corte Alta ");
    scrivi("Annata", "1899");
    scrivi("Tipologia", "Dolce");
    scrivi("Costo acquisto €", "abc");
    salva();
    // One save marks all the refused fields together, not just the first. The glass price is
    // blank, which is allowed, so it has no message.
    EXPECT_EQ(errore("Annata"), "Anno non valido");
    EXPECT_EQ(errore("Costo acquisto €"), "Importo non valido");
    EXPECT_EQ(errore("Prezzo calice €"), "");
    salvaSchermata(finestra.get(), "scheda_prodotto_vino_1280x720");
    scrivi("Annata", "2019");
    scrivi("Costo acquisto €", "18,5");
    scrivi("Scorta minima", "2,5");
    salva();
    ASSERT_TRUE(attendiChiusa());
    const qint64 recioto = idDi("Recioto della Valpolicella");
    EXPECT_EQ(rigaSql(QStringLiteral("SELECT prezzo_cent FROM prodotti WHERE id = ?"), {recioto})
                  .value("prezzo_cent"),
              120000);
    const SqlRow v = rigaSql(QStringLiteral("SELECT * FROM vini WHERE prodotto_id = ?"), {recioto});
    ASSERT_FALSE(v.isEmpty());
    EXPECT_EQ(v.value("produttore").toString(), "Corte Alta");
    EXPECT_EQ(v.value("annata").toLongLong(), 2019);
    EXPECT_EQ(v.value("tipologia").toString(), "Dolce");
    // An empty glass price: not sold by the glass.
    EXPECT_TRUE(isSqlNull(v.value("prezzo_calice_cent")));
    // "18,5" has a single decimal, which counts as tenths: 18 euros and 50 cents, 1850.
    EXPECT_EQ(v.value("costo_acquisto_cent").toLongLong(), 1850);
    EXPECT_DOUBLE_EQ(v.value("scorta_minima").toDouble(), 2.5);
}

// A dot before one or two final digits is the decimal mark, as a tablet's
// keypad often offers only the dot; nothing above the printers' limit.
TEST_F(SchedaProdottoTest, PricesTypedWithADotAndAboveTheLimit) {
    apriScheda(std::nullopt, 7);
    tocca(riga("È un vino"));
    scrivi("Descrizione *", "Amarone");
    scrivi("Prezzo bottiglia € *", "10.000.000,00");
    scrivi("Prezzo calice €", "10000000");
    salva();
    const QString troppo = QStringLiteral("Importo troppo alto: al massimo 9.999.999,99 \u20AC.");
    EXPECT_EQ(errore("Prezzo bottiglia € *"), troppo);
    EXPECT_EQ(errore("Prezzo calice €"), troppo);
    // The refused text stays as it was typed, ready to be corrected.
    EXPECT_EQ(campo("Prezzo bottiglia € *")->text(), "10.000.000,00");
    attendiDatabase();
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) AS n FROM prodotti WHERE descrizione = "
                                   "'Amarone'")),
              0);
    // Dot and two digits: 45 euros and 50 cents, 4550. With one digit, "8.5" is 8 euros and 50
    // cents, 850. Compare "1.200" in the test above, where three digits make it thousands.
    scrivi("Prezzo bottiglia € *", "45.50");
    scrivi("Prezzo calice €", "8.5");
    salva();
    ASSERT_TRUE(attendiChiusa());
    const qint64 amarone = idDi("Amarone");
    EXPECT_EQ(rigaSql(QStringLiteral("SELECT prezzo_cent FROM prodotti WHERE id = ?"), {amarone})
                  .value("prezzo_cent"),
              4550);
    EXPECT_EQ(rigaSql(QStringLiteral("SELECT prezzo_calice_cent FROM vini WHERE prodotto_id = ?"),
                      {amarone})
                  .value("prezzo_calice_cent"),
              850);

    apriScheda(std::nullopt, 1);
    scrivi("Descrizione *", "Tagliata");
    // The highest amount accepted, here carried all the way to the table as 999999999 cents.
    scrivi("Prezzo € *", "9.999.999,99");
    salva();
    ASSERT_TRUE(attendiChiusa());
    EXPECT_EQ(
        rigaSql(QStringLiteral("SELECT prezzo_cent FROM prodotti WHERE id = ?"), {idDi("Tagliata")})
            .value("prezzo_cent"),
        999999999);
}

// Only the glass price is refused: its message, under the last row of the
// form, is scrolled whole into sight, the amount and its euro sign on one line.
TEST_F(SchedaProdottoTest, ARefusedGlassPriceShowsItsWholeMessageInSight) {
    // Run on a wide window and on a phone's, since the message wraps differently in each. The
    // trace adds the width to a failure's text.
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        apriScheda(std::nullopt, 7);
        tocca(riga("È un vino"));
        scrivi("Descrizione *", "Amarone");
        scrivi("Prezzo bottiglia € *", "45");
        scrivi("Prezzo calice €", "10.000.000,00");
        auto* area = trova<QScrollArea>(scheda(), "area_modulo");
        // Starts from the top of the form, so that the message can come into sight only because
        // the refused save scrolled to it.
        area->verticalScrollBar()->setValue(0);
        salva();
        ASSERT_EQ(errore("Prezzo calice €"),
                  "Importo troppo alto: al massimo 9.999.999,99 \u20AC.");
        auto* calice = qobject_cast<CampoModulo*>(campo("Prezzo calice €")->parentWidget());
        ASSERT_NE(calice, nullptr);
        const QLabel* messaggio = nullptr;
        for (const QLabel* l : calice->findChildren<QLabel*>()) {
            if (l->isVisible() && l->text().startsWith("Importo troppo alto")) messaggio = l;
        }
        ASSERT_NE(messaggio, nullptr);
        // Judged once the form has grown with the message.
        attendiDatabase();
        EXPECT_TRUE(attendi([&] {
            // The label's rectangle in the viewport's coordinates. It must lie wholly inside, and
            // the check is repeated because the form may still be scrolling.
            const QRect dove(messaggio->mapTo(area->viewport(), QPoint()), messaggio->size());
            return area->viewport()->rect().contains(dove);
        }));
        // Its whole height, not squeezed over the field by a form that kept its size.
        EXPECT_GE(messaggio->height(), messaggio->heightForWidth(messaggio->width()));
        const QStringList righe = righeDi(messaggio);
        // With a single line the check that follows could not fail. A line starting with the euro
        // sign would mean that the text had been broken between the amount and its sign.
        EXPECT_GT(righe.size(), 1);
        for (const QString& r : righe) EXPECT_FALSE(r.startsWith("\u20AC")) << r.toStdString();
        // No line, the amount and its sign the widest, runs past the label's edge.
        const QFontMetrics metriche(messaggio->font());
        for (const QString& r : righe) {
            // The space at which a line breaks is not visible text, so it is left out of the
            // width.
            EXPECT_LE(metriche.horizontalAdvance(r.trimmed()), messaggio->contentsRect().width())
                << r.toStdString();
        }
        salvaSchermata(finestra.get(),
                       QStringLiteral("scheda_prodotto_calice_%1").arg(misura.width()));
        // Closes the card without saving, so that the next size starts with none open.
        Sovrapposizione::chiudiDi(scheda());
        ASSERT_TRUE(attendiChiusa());
    }
}

// The last argument opens the card with the wine switch already on, without a tap.
TEST_F(SchedaProdottoTest, TheCellarsNewWineStartsAsAWineWithSixBottlesOfMinimumStock) {
    apriScheda(std::nullopt, 7, true);
    EXPECT_TRUE(riga("È un vino")->acceso());
    EXPECT_EQ(campo("Scorta minima")->text(), "6");
    EXPECT_EQ(campo("Annata")->text(), "");
    finestra->resize(400, 800);
    attendiDatabase();
    EXPECT_TRUE(bersagliPiccoli(scheda()).isEmpty());
    salvaSchermata(finestra.get(), "scheda_prodotto_vino_400x800");
    scrivi("Descrizione *", "Garganega");
    scrivi("Prezzo bottiglia € *", "18");
    scrivi("Annata", "");
    // Not a number, yet not refused as a wrong year would be: it is stored as 0. The blank year is
    // stored as NULL.
    scrivi("Scorta minima", "tante");
    salva();
    ASSERT_TRUE(attendiChiusa());
    const SqlRow v =
        rigaSql(QStringLiteral("SELECT * FROM vini WHERE prodotto_id = ?"), {idDi("Garganega")});
    ASSERT_FALSE(v.isEmpty());
    EXPECT_TRUE(isSqlNull(v.value("annata")));
    EXPECT_DOUBLE_EQ(v.value("scorta_minima").toDouble(), 0.0);
}

// 123450 cents are shown as "1.234,50", and saving that text untouched must give 123450 again;
// this holds only if the field reads the same separators it writes. The second half moves a wine
// to a Food category, which must delete its row in vini.
TEST_F(SchedaProdottoTest, AnExistingProductsPriceRoundTripsAndAWineMovedToFoodLosesItsCard) {
    eseguiSql(s().db(), QStringLiteral("UPDATE prodotti SET prezzo_cent = 123450 WHERE id = 1"));
    apri();
    // A tap on the row of the screen's list opens the card.
    clicca(ProvaListino::riga("Antipasto della casa"));
    ASSERT_TRUE(attendi([&] { return scheda() != nullptr && scheda()->pronta(); }));
    chiusa = {};
    EXPECT_NE(trovaTesto(scheda(), "Modifica prodotto"), nullptr);
    EXPECT_NE(trovaTesto(scheda(), "Elimina"), nullptr);
    EXPECT_EQ(campo("Prezzo € *")->text(), "1.234,50");
    EXPECT_TRUE(riga("Preferito")->acceso());
    salva();
    ASSERT_TRUE(attendi([&] { return scheda() == nullptr; }));
    EXPECT_EQ(rigaSql(QStringLiteral("SELECT prezzo_cent FROM prodotti WHERE id = 1"))
                  .value("prezzo_cent"),
              123450);

    // Amarone: a wine of the cellar, moved to Secondi.
    apriScheda(prodotto(1000), 7);
    EXPECT_TRUE(riga("È un vino")->acceso());
    EXPECT_EQ(campo("Prezzo bottiglia € *")->text(), "65,00");
    EXPECT_EQ(campo("Produttore")->text(), "Corte Alta");
    EXPECT_EQ(campo("Annata")->text(), "2018");
    EXPECT_EQ(campo("Costo acquisto €")->text(), "30,00");
    EXPECT_EQ(campo("Scorta minima")->text(), "4");
    // Category 3 is Food, where a product cannot be a wine. Nothing is written until the save;
    // only the form changes here.
    scegli("categoria", "Food · Secondi");
    // The wine section goes at once; the price is a plain price again.
    EXPECT_FALSE(trova(scheda(), "sezione_vino")->isVisible());
    EXPECT_NE(campo("Prezzo € *"), nullptr);
    salva();
    ASSERT_TRUE(attendiChiusa());
    EXPECT_EQ(rigaSql(QStringLiteral("SELECT categoria_id FROM prodotti WHERE id = 1000"))
                  .value("categoria_id"),
              3);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) AS n FROM vini WHERE prodotto_id = 1000")), 0);
}

// Product 15 starts with allergens 7 and 9 and the choice "Cottura". Swapping chips must leave
// exactly 1 and 9 and only "Salse", which proves that old links are removed as well as new ones
// added.
TEST_F(SchedaProdottoTest, AllergensAndChoicesAreReplacedAndInactiveChoicesSaySo) {
    const qint64 cottura =
        await(listino->salvaScelta(true, QStringLiteral("Cottura"), std::nullopt,
                                   {{QStringLiteral("Al sangue"), std::nullopt, 0},
                                    {QStringLiteral("Media"), std::nullopt, 0}},
                                   {15}));
    // The first argument is false: this choice is not active, and it is not linked to a product
    // yet.
    const qint64 salse =
        await(listino->salvaScelta(false, QStringLiteral("Salse"), std::nullopt,
                                   {{QStringLiteral("Maionese"), std::nullopt, 50}}, {}));
    // This save names no choices, and "Cottura" still shows as chosen on the card below: leaving
    // them out keeps the links already there.
    await(listino->salvaProdotto({.allergeni = QSet<qint64>{7, 9},
                                  .categoriaId = 3,
                                  .descrizione = QStringLiteral("Tagliata di manzo"),
                                  .id = 15,
                                  .ivaId = 1,
                                  .prezzoCent = 2200}));
    apriScheda(prodotto(15), 3);
    EXPECT_TRUE(chip("7 Latte")->isChecked());
    EXPECT_TRUE(chip("9 Sedano")->isChecked());
    EXPECT_FALSE(chip("1 Glutine")->isChecked());
    EXPECT_TRUE(chip("Cottura")->isChecked());
    EXPECT_EQ(chip("Cottura")->toolTip(), "Al sangue · Media");
    ASSERT_NE(chip("Salse (spenta)"), nullptr);
    EXPECT_FALSE(chip("Salse (spenta)")->isChecked());
    EXPECT_EQ(chip("Salse (spenta)")->toolTip(), "Maionese");
    tocca(chip("7 Latte"));
    tocca(chip("1 Glutine"));
    tocca(chip("Cottura"));
    tocca(chip("Salse (spenta)"));
    salva();
    ASSERT_TRUE(attendiChiusa());
    EXPECT_EQ(allergeniDi(15), (QList<qint64>{1, 9}));
    // A choice that is switched off can still be linked to a product; its label only says that it
    // is off.
    EXPECT_EQ(scelteDi(15), QList<qint64>{salse});
    EXPECT_EQ(interi(QStringLiteral("SELECT prodotto_id AS n FROM prodotti_scelte WHERE "
                                    "scelta_id = ?"),
                     {cottura}),
              QList<qint64>{});
}

// The order line written first is what makes the delete fail. The unsaved edits to the name and to
// "Preferito" are there to show that "Disattiva" writes neither of them.
TEST_F(SchedaProdottoTest, ARefusedDeleteOffersToSwitchOffAndSavesOnlyTheActiveFlag) {
    // Sopressa e polenta (2) is on an order.
    const qint64 comanda = await(s().repo().apriComanda(2, 1));
    NuovoProdotto nuovo;
    nuovo.comandaId = comanda;
    nuovo.prodotto = await(listino->info(2)).prodotto;
    nuovo.giro = 1;
    await(s().repo().aggiungiProdotto(nuovo));

    apriScheda(prodotto(2), 1);
    scrivi("Descrizione *", "Sopressa, polenta e funghi");
    tocca(riga("Preferito"));
    clicca(trovaTesto(scheda(), "Elimina"));
    const QString testo = QStringLiteral(
        "Il prodotto è già stato usato in comande o scontrini: disattivalo invece di eliminarlo.");
    ASSERT_TRUE(attendi([&] { return trovaTesto(inCima(), testo) != nullptr; }));
    EXPECT_NE(trovaTesto(inCima(), "Non si può eliminare"), nullptr);
    salvaSchermata(finestra.get(), "non_si_puo_eliminare_1280x720");

    // "Annulla" and a dismissal leave the card open as it was.
    clicca(trovaTesto(inCima(), "Annulla"));
    // The card's own overlay is on top again, so the message has gone and the card has not.
    ASSERT_TRUE(attendi([&] { return inCima() == Sovrapposizione::di(scheda()); }));
    EXPECT_EQ(campo("Descrizione *")->text(), "Sopressa, polenta e funghi");
    clicca(trovaTesto(scheda(), "Elimina"));
    ASSERT_TRUE(attendi([&] { return trovaTesto(inCima(), testo) != nullptr; }));
    premi(finestra.get(), Qt::Key_Escape);
    ASSERT_TRUE(attendi([&] { return inCima() == Sovrapposizione::di(scheda()); }));
    SqlRow p = rigaSql(QStringLiteral("SELECT * FROM prodotti WHERE id = 2"));
    EXPECT_EQ(p.value("attivo").toLongLong(), 1);

    finestra->resize(400, 800);
    clicca(trovaTesto(scheda(), "Elimina"));
    ASSERT_TRUE(attendi([&] { return trovaTesto(inCima(), testo) != nullptr; }));
    salvaSchermata(finestra.get(), "non_si_puo_eliminare_400x800");
    // Closes both the message and the card, and the edits still on the form are dropped.
    clicca(trovaTesto(inCima(), "Disattiva"));
    ASSERT_TRUE(attendiChiusa());
    p = rigaSql(QStringLiteral("SELECT * FROM prodotti WHERE id = 2"));
    EXPECT_EQ(p.value("attivo").toLongLong(), 0);
    EXPECT_EQ(p.value("descrizione").toString(), "Sopressa e polenta");
    EXPECT_EQ(p.value("preferito").toLongLong(), 0);
    EXPECT_EQ(p.value("aggiornato_il").toString(), "2026-03-14T20:30:00");
}

TEST_F(SchedaProdottoTest, AnUnusedProductIsDeletedAndATapOutsideSavesNothing) {
    apriScheda(prodotto(4), 1);
    scrivi("Descrizione *", "Carpaccio");
    // A corner of the window, outside the card: the tap closes it and the new name is lost.
    cliccaFinestra(finestra.get(), QPoint(5, 5));
    ASSERT_TRUE(attendiChiusa());
    EXPECT_EQ(rigaSql(QStringLiteral("SELECT descrizione FROM prodotti WHERE id = 4"))
                  .value("descrizione"),
              "Carpaccio di manzo");

    apriScheda(prodotto(4), 1);
    // For an unused product the tap deletes at once; no question has to be answered before the
    // card closes.
    clicca(trovaTesto(scheda(), "Elimina"));
    ASSERT_TRUE(attendiChiusa());
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) AS n FROM prodotti WHERE id = 4")), 0);
}

TEST_F(SchedaProdottoTest, StoredValuesMissingFromTheDropDownsAreSavedBack) {
    // Birra media (25) has the VAT code 22 %, no longer active.
    eseguiSql(s().db(), QStringLiteral("UPDATE codici_iva SET attivo = 0 WHERE id = 2"));
    apriScheda(prodotto(25), 6);
    // The list holds only active codes, so the stored one has no entry and nothing is selected.
    // The save must still write back 2, not an empty value or the first entry.
    EXPECT_EQ(trova<QComboBox>(scheda(), "iva")->currentIndex(), -1);
    salva();
    ASSERT_TRUE(attendiChiusa());
    EXPECT_EQ(rigaSql(QStringLiteral("SELECT iva_id FROM prodotti WHERE id = 25")).value("iva_id"),
              2);
    // Another entry picked: that one is saved.
    apriScheda(prodotto(25), 6);
    scegli("iva", "IVA 4%");
    salva();
    ASSERT_TRUE(attendiChiusa());
    EXPECT_EQ(rigaSql(QStringLiteral("SELECT iva_id FROM prodotti WHERE id = 25")).value("iva_id"),
              3);

    // A category that is not among the entries shows none; a failed save
    // is the kit's to show, never the database's own text, and the card stays.
    apriScheda(std::nullopt, 999);
    EXPECT_EQ(trova<QComboBox>(scheda(), "categoria")->currentIndex(), -1);
    EXPECT_FALSE(trova(scheda(), "sezione_vino")->isVisible());
    scrivi("Descrizione *", "Fantasma");
    scrivi("Prezzo € *", "1");
    salva();
    ASSERT_TRUE(attendi([&] { return !avviso().isEmpty(); }));
    EXPECT_EQ(avviso(), kErroreGenerico);
    EXPECT_NE(scheda(), nullptr);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) AS n FROM prodotti WHERE descrizione = "
                                   "'Fantasma'")),
              0);
}

TEST_F(SchedaProdottoTest, NewProductOnAPhone) {
    finestra->resize(400, 800);
    apri();
    clicca(trova(schermo, "nuovo_prodotto"));
    ASSERT_TRUE(attendi([&] { return scheda() != nullptr && scheda()->pronta(); }));
    EXPECT_TRUE(bersagliPiccoli(scheda()).isEmpty());
    // The card's right edge in the window's coordinates: it must not run past the phone's 400
    // pixels.
    EXPECT_LE(scheda()->mapTo(scheda()->window(), QPoint(scheda()->width(), 0)).x(), 400);
    salvaSchermata(finestra.get(), "scheda_prodotto_nuovo_400x800");
}

// On the card's "IVA" list only a tap or a left click chooses: the mouse's
// back button over "IVA 22%" closes the list, the card stays and the next
// "Salva" keeps the rate it had.
TEST_F(SchedaProdottoTest, TheBackButtonOverTheVatListChoosesNothing) {
    // The first round must leave the rate as it was, since the second opens the same product and
    // expects IVA 10% again.
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        apriScheda(prodotto(1), 1);
        auto* iva = trova<QComboBox>(scheda(), "iva");
        ASSERT_NE(iva, nullptr);
        ASSERT_EQ(iva->currentText(), "IVA 10%");
        mostraInArea(trova<QScrollArea>(scheda(), "area_modulo"), iva);
        iva->showPopup();
        // The button is pressed over an entry other than the current one, so a wrong choice would
        // show in the text and in the stored id.
        premiSuVoce(iva, iva->findText("IVA 22%"), Qt::BackButton);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(iva->currentText(), "IVA 10%");
        ASSERT_NE(scheda(), nullptr);
        salva();
        ASSERT_TRUE(attendiChiusa());
        EXPECT_EQ(
            rigaSql(QStringLiteral("SELECT iva_id FROM prodotti WHERE id = 1")).value("iva_id"), 1);
    }
}

// On a phone the card of a long name opens with its description showing the
// start of the name, the end out of sight, not the other way round.
TEST_F(SchedaProdottoTest, APhoneCardShowsALongNameFromItsStart) {
    finestra->resize(400, 800);
    apriScheda(prodotto(1000), 7);
    QLineEdit* nome = campo("Descrizione *");
    ASSERT_NE(nome, nullptr);
    attendiDatabase();
    ASSERT_EQ(nome->text(), "Amarone della Valpolicella Classico");
    // The name has to be wider than the field; if it fitted, both of its ends would be in sight
    // and the checks below would prove nothing.
    ASSERT_GT(nome->fontMetrics().horizontalAdvance(nome->text()), larghezzaTesto(*nome));
    // QLineEdit keeps its cursor in sight and setText() leaves it at the end, which would show the
    // end of a long name. The cursor must therefore be at 0, and drawn in the field's first
    // quarter.
    EXPECT_EQ(nome->cursorPosition(), 0);
    EXPECT_LT(nome->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), nome->width() / 4);
    salvaSchermata(finestra.get(), "scheda_vino_telefono");
}

// The wine card's caption under "Tipologia" shows whole in its quarter of
// the row: every word on a line of its own width at most, none clipped.
TEST_F(SchedaProdottoTest, TheWineTypeCaptionShowsWhole) {
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        apriScheda(prodotto(1000), 7);
        QLineEdit* tipologia = campo("Tipologia");
        ASSERT_NE(tipologia, nullptr);
        mostraInArea(trova<QScrollArea>(scheda(), "area_modulo"), tipologia);
        attendiDatabase();
        const QLabel* aiuto = nullptr;
        for (const QLabel* l : tipologia->parentWidget()->findChildren<QLabel*>()) {
            if (l->text() == QStringLiteral("Rosso, Bianco, Bollicine\u2026")) aiuto = l;
        }
        ASSERT_NE(aiuto, nullptr);
        EXPECT_TRUE(aiuto->isVisible());
        EXPECT_GE(aiuto->height(), aiuto->heightForWidth(aiuto->width()));
        const QStringList righe = righeDi(aiuto);
        // The lines drawn, joined again by spaces, must give the whole caption, so no word is
        // missing or split across two lines.
        EXPECT_EQ(righe.join(QLatin1Char(' ')), aiuto->text());
        for (const QString& r : righe) {
            EXPECT_LE(aiuto->fontMetrics().horizontalAdvance(r), aiuto->contentsRect().width())
                << r.toStdString();
        }
        salvaSchermata(finestra.get(),
                       QStringLiteral("scheda_vino_tipologia_%1").arg(misura.width()));
        Sovrapposizione::chiudiDi(scheda());
        ASSERT_TRUE(attendiChiusa());
    }
}

// The form scrolls beside its bar: every field, drop-down, switch and chip
// keeps clear of it, at both sizes, so no edge of one runs under it.
TEST_F(SchedaProdottoTest, TheFormKeepsClearOfItsScrollBar) {
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        finestra->resize(misura);
        // A wine: its card is taller than the window at both sizes.
        apriScheda(prodotto(1000), 7);
        auto* area = trova<QScrollArea>(scheda(), "area_modulo");
        assestaGeometria(finestra.get());
        const QScrollBar* barra = area->verticalScrollBar();
        ASSERT_TRUE(barra->isVisible());
        // The bar's left edge in the scroll area's coordinates, the same ones used for the
        // controls, so the two can be compared.
        const int xBarra = barra->mapTo(area, QPoint(0, 0)).x();
        int controlli = 0;
        for (const QWidget* w : area->widget()->findChildren<QWidget*>()) {
            if (!w->isVisible() || !controlloToccabile(w)) continue;
            ++controlli;
            // The right edge plus the normal gap must not pass the bar: a control that merely
            // touches the bar fails too.
            EXPECT_LE(w->mapTo(area, QPoint(w->width(), 0)).x() + spazio::normale, xBarra)
                << nomeControllo(w).toStdString();
        }
        // Guards the loop: if the search found few controls or none, the checks inside it would
        // pass without proving anything.
        EXPECT_GT(controlli, 20);
        salvaSchermata(
            finestra.get(),
            QStringLiteral("scheda_prodotto_barra_%1x%2").arg(misura.width()).arg(misura.height()));
        Sovrapposizione::chiudiDi(scheda());
        ASSERT_TRUE(attendiChiusa());
    }
}
