/*
 * Shared base for the cellar tests: it opens the screen over the first data, adds wines, taps rows
 * and chips, and reads back lists, notices and database rows. A test may first add wines, resize
 * the window or set importa, and then calls apri(), which creates schermo; the helpers that look
 * into the screen need it. Database helpers wait for their result, while taps and searches return
 * at once and must be followed by a wait on their effect.
 */
#pragma once

#include <QLineEdit>
#include <algorithm>
#include <QListView>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

#include "data/cantina_repo.h"
#include "data/listino_repo.h"
#include "harness/prova_servizi.h"
#include "screens/cantina/cantina_screen.h"
#include "screens/cantina/dettaglio_vino.h"
#include "screens/cantina/dialogo_quantita.h"
#include "screens/cantina/movimenti_vino.h"
#include "screens/cantina/tabella_vini.h"
#include "support/test_db.h"
#include "ui/barra_avvisi.h"
#include "ui/chip.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"
#include "ui/transizione.h"

namespace tavolex::test {

// The cellar screen over the first data: seven wines of the category "Vini"
// (key 7), ids 1000 to 1006; by description Amarone (1000, 11 bottles, min
// 4), Bardolino Chiaretto (1006, 12, min 6), Custoza (1004, 2, min 6: below
// stock), Lugana (1003, 9), Soave Classico (1002, 18), Valdobbiadene (1005,
// 24, min 12), Valpolicella Ripasso (1001, 3, min 6: below stock).
class ProvaCantina : public ProvaServizi {
protected:
    void SetUp() override {
        // The base goes first because the services reached through s() are used right below.
        ProvaServizi::SetUp();
        // Nothing here prints, but no address outside the loopback is left.
        eseguiSql(s().db(), QStringLiteral("UPDATE stampanti SET ip = '127.0.0.1'"));
        // With transitions at zero length, overlays need no animation time and the waits depend
        // only on data and layout.
        ui::Transizione::setDurata(0);
    }
    void TearDown() override {
        ProvaServizi::TearDown();
        // The duration is a static setting that outlives the test, so it is put back for whatever
        // runs next in the same process.
        ui::Transizione::setDurata(ui::Transizione::kDurata);
    }

    ui::CantinaScreen* apri() {
        schermo = new ui::CantinaScreen(
            {s().cantina(), s().listino(), nav(), *pendenti, importa});
        pagina(schermo);
        EXPECT_TRUE(mostra(finestra.get()));
        // Returns once the first wines have arrived, so the database must hold at least one. The
        // chips, panel or movements may still be on their way.
        EXPECT_TRUE(attendi([&] { return !schermo->vini().isEmpty(); }));
        return schermo;
    }

    // A wine of the category "Vini" with its stock loaded.
    qint64 aggiungiVino(const QString& nome, double giacenza, double minimo = 0,
                        std::optional<QString> tipologia = std::nullopt,
                        std::optional<QString> produttore = std::nullopt) {
        ProdottoDaSalvare p;
        p.categoriaId = 7;
        p.descrizione = nome;
        p.ivaId = 2;
        p.prezzoCent = 2500;
        p.vino = DatiVino{std::move(produttore), std::nullopt, std::move(tipologia), std::nullopt,
                          std::nullopt, minimo};
        const qint64 id = await(s().listino().salvaProdotto(p));
        // Stock is not a field of the product but the result of movements. The quantity stays
        // positive and the type gives the direction: 10.4 is a "C" of 10.4, -3 an "S" of 3. With 0
        // no movement is written, so tests that count rows start from 0 instead of 1.
        if (giacenza > 0) {
            await(s().cantina().movimento(id, std::nullopt, giacenza, QStringLiteral("C")));
        } else if (giacenza < 0) {
            await(s().cantina().movimento(id, std::nullopt, -giacenza, QStringLiteral("S")));
        }
        return id;
    }

    // The rows of movimenti_magazzino of a product, oldest first.
    QList<SqlRow> movimentiSql(qint64 prodottoId) {
        return await(s().db().run([prodottoId](Conn& c) {
            return c.select(QStringLiteral("SELECT tipo, quantita, causale, nota FROM "
                                           "movimenti_magazzino WHERE prodotto_id = ? ORDER BY id"),
                            {prodottoId});
        }));
    }

    // The time stamp of the product's newest movement.
    QString ultimaData(qint64 prodottoId) {
        const QList<SqlRow> righe = await(s().db().run([prodottoId](Conn& c) {
            // The id decides between movements that share a time stamp, so the newest one is well
            // defined.
            return c.select(QStringLiteral("SELECT data FROM movimenti_magazzino WHERE "
                                           "prodotto_id = ? ORDER BY data DESC, id DESC LIMIT 1"),
                            {prodottoId});
        }));
        return righe.isEmpty() ? QString() : righe.first().value(QStringLiteral("data")).toString();
    }

    QStringList nomiElenco() const {
        QStringList out;
        // Read from the model, so this is the list after search and filter, including rows that
        // are scrolled out of view.
        for (const VinoCantina& v : schermo->modello()->vini()) out << v.prodotto.descrizione;
        return out;
    }
    bool attendiNomi(const QStringList& attesi) {
        return attendi([&] { return nomiElenco() == attesi; });
    }

    QListView* vista() const {
        auto* v = trova<QListView>(schermo, QStringLiteral("righe_vini"));
        // The tablet list is tried first, then the phone cards, so the tap helpers work in either
        // form. Null means that neither list exists yet.
        return v != nullptr ? v : trova<QListView>(schermo, QStringLiteral("schede_vini"));
    }
    // Taps the row of the list that shows the product.
    void toccaVino(qint64 prodottoId) {
        QListView* v = vista();
        ASSERT_NE(v, nullptr);
        const int riga = schermo->modello()->riga(prodottoId);
        ASSERT_GE(riga, 0);
        const QModelIndex indice = schermo->modello()->index(riga);
        assestaGeometria(v);
        // Scrolling comes before visualRect(), whose result is in viewport coordinates and moves
        // with the scroll position. The layout is settled earlier still, so that both work on
        // final row sizes.
        v->scrollTo(indice);
        clicca(v->viewport(), v->visualRect(indice).center());
    }

    QList<ui::Chip*> chips() const {
        QList<ui::Chip*> out;
        auto* striscia = trova(schermo, QStringLiteral("chip_filtri"));
        if (striscia == nullptr) return out;
        // Chips that were replaced but still await their deferred deletion would otherwise be
        // found as children and counted twice.
        eliminaRimandati();
        for (auto* c : striscia->findChildren<ui::Chip*>()) {
            if (c->isVisible()) out << c;
        }
        // findChildren() does not follow the position on screen, so sorting by x gives the order a
        // reader sees, from left to right.
        std::sort(out.begin(), out.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
        return out;
    }
    QStringList testiChips() const {
        QStringList out;
        for (const ui::Chip* c : chips()) out << c->text();
        return out;
    }
    void toccaChip(const QString& testo) {
        for (ui::Chip* c : chips()) {
            if (c->text() == testo) {
                // The strip scrolls sideways, and a chip outside its visible part could not be hit
                // by the tap.
                mostraInArea(trova<QScrollArea>(schermo, QStringLiteral("striscia_filtri")), c);
                clicca(c);
                // Leaves straight after the tap, which may rebuild the chips and make the
                // remaining pointers of the list stale.
                return;
            }
        }
        ADD_FAILURE() << "nessun chip " << testo.toStdString();
    }
    void cerca(const QString& testo) {
        auto* campo = trova<QLineEdit>(schermo, QStringLiteral("cerca"));
        ASSERT_NE(campo, nullptr);
        // setText() emits textChanged but not textEdited, so the search has to react to the former
        // to be driven from here.
        campo->setText(testo);
    }

    ui::Sovrapposizione* inCima() const {
        // The cast gives null both when there is nothing on top and when the top item is of
        // another type, so callers need a single check.
        return qobject_cast<ui::Sovrapposizione*>(nav().inCima());
    }
    ui::DialogoQuantita* dialogoQuantita() const {
        ui::Sovrapposizione* s = inCima();
        return s != nullptr ? s->findChild<ui::DialogoQuantita*>() : nullptr;
    }
    bool attendiDialogo() {
        return attendi([&] { return dialogoQuantita() != nullptr; });
    }
    QString avviso() const { return nav().avvisi()->testo(); }

    // The movement lines of a panel as "day|description|quantity".
    static QStringList righeMovimenti(const ui::DettaglioVino* d) {
        QStringList out;
        const ui::ModelloMovimenti* m = d->movimenti();
        for (int i = 0; i < m->rowCount(); ++i) {
            const QModelIndex x = m->index(i);
            // Each line follows the model's row order, and the description comes from the default
            // display role. The two separators let callers split the line with section().
            out << x.data(ui::ModelloMovimenti::giorno).toString() + u'|' + x.data().toString() +
                       u'|' + x.data(ui::ModelloMovimenti::quantita).toString();
        }
        return out;
    }

    // Null until apri() has run; the taps and readers of this class use it without checking.
    ui::CantinaScreen* schermo = nullptr;
    // Empty unless a test assigns it, which must happen before apri() passes it to the screen.
    std::function<void(QWidget*)> importa;
};

}  // namespace tavolex::test
