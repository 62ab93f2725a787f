#include "screens/conto/divisione.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <utility>

#include "conto/conto_fixture.h"
#include "screens/conto/conto_screen.h"
#include "ui/barra_avvisi.h"
#include "ui/sovrapposizioni.h"
#include "ui/widgets.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;
namespace c = tavolex::ui::conto;

namespace {

// A table's order of 2 covers at 2,50: pizza 2,5 × 8,00; a beer of 5,00
// with a priced (1,00) and a free option; a gifted water of 2,50; half a
// carafe of wine (0,5 × 10,00). Remainder 20 + 6 + 0 + 5 + 5 = 36,00.
class DivisioneTest : public ContoFixture {
protected:
    void SetUp() override {
        ContoFixture::SetUp();
        id = ordine(2, {{"Pizza", 800}, {"Birra", 500}, {"Acqua", 250}, {"Vino sfuso", 1000}}, 4);
        await(s().repo().setCostoCoperto(id, 250));
        await(s().repo().cambiaQuantita(ids[0], 1.5));
        await(s().repo().alternaVariazione(ids[1], {.descrizione = "Doppio malto", .prezzoCent = 100}));
        await(s().repo().alternaVariazione(ids[1], {.descrizione = "Senza ghiaccio", .prezzoCent = 0}));
        await(s().repo().omaggio(ids[2], 1));
        await(s().repo().cambiaQuantita(ids[3], -0.5));
    }

    c::ListaVoci* lista() { return trova<c::ListaVoci>(schermo, "lista_voci"); }
    // The line of the list whose description is that.
    c::RigaLista* riga(const QString& descrizione) {
        for (c::RigaLista* r : lista()->righe()) {
            if (r->voce().descrizione == descrizione) return r;
        }
        return nullptr;
    }
    QString testoIn(QWidget* dentro, const QString& nome) {
        auto* l = trova<QLabel>(dentro, nome);
        return l != nullptr ? l->text() : QStringLiteral("<nessuno>");
    }
    // An order of 60 lines, "Voce 1" to "Voce 60" at 1,01 to 1,60, and 2 covers.
    qint64 ordineLungo() {
        QList<std::pair<QString, qint64>> righe;
        for (int i = 1; i <= 60; ++i) righe << std::pair{QStringLiteral("Voce %1").arg(i), 100 + i};
        return ordine(2, righe);
    }
    // Waits, running the event loop, until the list has made `n` lines.
    bool tutteLeRighe(qsizetype n) {
        return attendi([&] {
            QCoreApplication::sendPostedEvents();
            return lista()->findChildren<c::RigaLista*>().size() == n;
        });
    }
    Sovrapposizione* dialogo() { return qobject_cast<Sovrapposizione*>(nav().inCima()); }
    QString avviso() { return nav().avvisi()->testo(); }
    QString importo() { return testoDi("importo_da_pagare"); }
    // A tap on the line outside its steppers (on its description).
    void toccaRiga(const QString& descrizione) {
        c::RigaLista* r = riga(descrizione);
        ASSERT_NE(r, nullptr) << descrizione.toStdString();
        clicca(trova(r, "descrizione"));
    }

    // The share dialog answered with a free amount typed in its field.
    void quotaLibera(const QString& testo) {
        tocca("Quota conto");
        ASSERT_NE(dialogo(), nullptr);
        trova<QLineEdit>(dialogo(), "importo_quota")->setText(testo);
        clicca(trovaTesto(dialogo(), "Paga quota"));
        QCoreApplication::processEvents();
    }
    // The discount dialog answered in the unit given.
    void sconto(const QString& testo, bool euro) {
        QWidget* pulsante = trova(schermo, "sconto");
        // On the phone it lies at the end of the scrolling column.
        if (auto* area = trova<QScrollArea>(schermo, "scorrimento_conto")) {
            mostraInArea(area, pulsante);
        }
        clicca(pulsante);
        ASSERT_NE(dialogo(), nullptr);
        if (euro) clicca(trovaTesto(dialogo(), "€"));
        trova<QLineEdit>(dialogo(), "campo_sconto")->setText(testo);
        clicca(trovaTesto(dialogo(), "Applica"));
        QCoreApplication::processEvents();
    }

    qint64 id = 0;
};

}  // namespace

TEST_F(DivisioneTest, TheReadOnlyListShowsWhatIsLeft) {
    apri(id);
    QStringList righe;
    for (c::RigaLista* r : lista()->righe()) {
        righe << testoIn(r, "quantita") + " | " + testoIn(r, "descrizione") + " | " +
                     testoIn(r, "figli") + " | " + testoIn(r, "importo_riga");
        EXPECT_FALSE(r->meno()->isVisible());
    }
    EXPECT_EQ(righe, QStringList({"2,5× | Pizza |  | 20,00",
                                  "1× | Birra | Doppio malto 1,00 | 6,00",
                                  "1× | Acqua |  | omaggio",
                                  "0,5× | Vino sfuso |  | 5,00",
                                  " | Coperto 2 × 2,50 |  | 5,00"}));
    EXPECT_FALSE(trova(riga("Birra"), "figli")->isHidden());
    EXPECT_TRUE(trova(riga("Pizza"), "figli")->isHidden());
    EXPECT_EQ(importo(), "36,00 €");
    // The gift in green, the covers in grey.
    EXPECT_EQ(trova(riga("Acqua"), "importo_riga")->palette().color(QPalette::WindowText),
              colori::successo());
    EXPECT_EQ(trova(riga("Coperto 2 × 2,50"), "importo_riga")->palette().color(QPalette::WindowText),
              colori::testoSecondario());
}

TEST_F(DivisioneTest, StepperSequencesAndTheAllOrNothingTap) {
    apri(id);
    tocca("Split conto");
    EXPECT_EQ(testoDi("etichetta_modo"), "Selezione");
    EXPECT_EQ(trova(schermo, "banner")->accessibleName(),
              "Split conto: scegli cosa paga questa persona");
    EXPECT_NE(trovaTesto(schermo, "Annulla split"), nullptr);
    EXPECT_EQ(importo(), "0,00 €");
    EXPECT_EQ(azione()->text(), "Scegli le voci da pagare");
    EXPECT_FALSE(azione()->isEnabled());

    c::RigaLista* pizza = riga("Pizza");
    EXPECT_EQ(testoIn(pizza, "quantita"), "0/2,5");
    EXPECT_FALSE(pizza->meno()->isEnabled());
    EXPECT_TRUE(pizza->piu()->isEnabled());
    EXPECT_EQ(pizza->meno()->accessibleName(), "Togli uno");
    EXPECT_EQ(pizza->piu()->accessibleName(), "Aggiungi uno");
    EXPECT_EQ(testoIn(pizza, "importo_riga"), "");

    // Up 1, 2, 2,5; down 1,5, 0,5, out.
    const struct {
        bool piu;
        QString quantita;
        QString importo;
    } passi[] = {
        {true, "1/2,5", "8,00"},  {true, "2/2,5", "16,00"}, {true, "2,5/2,5", "20,00"},
        {false, "1,5/2,5", "12,00"}, {false, "0,5/2,5", "4,00"}, {false, "0/2,5", ""},
    };
    for (const auto& passo : passi) {
        clicca(passo.piu ? pizza->piu() : pizza->meno());
        EXPECT_EQ(testoIn(pizza, "quantita"), passo.quantita);
        EXPECT_EQ(testoIn(pizza, "importo_riga"), passo.importo) << passo.quantita.toStdString();
        EXPECT_EQ(importo(), (passo.importo.isEmpty() ? "0,00" : passo.importo) + " €");
        EXPECT_EQ(pizza->piu()->isEnabled(), passo.quantita != "2,5/2,5");
    }
    EXPECT_FALSE(schermo->divisione().selezione().contains(ids[0]));

    // Half a carafe goes straight from nothing to all of it.
    clicca(riga("Vino sfuso")->piu());
    EXPECT_EQ(testoIn(riga("Vino sfuso"), "quantita"), "0,5/0,5");

    // A tap on a line takes all that is left of it, a second one nothing.
    toccaRiga("Pizza");
    EXPECT_EQ(schermo->divisione().selezione().value(ids[0]), 2.5);
    EXPECT_EQ(importo(), "25,00 €");
    toccaRiga("Pizza");
    EXPECT_FALSE(schermo->divisione().selezione().contains(ids[0]));
    // Partly chosen: the tap takes the rest.
    clicca(pizza->piu());
    salvaSchermata(finestra.get(), "conto_split_parziale_1280x720");
    toccaRiga("Pizza");
    EXPECT_EQ(schermo->divisione().selezione().value(ids[0]), 2.5);

    // The beer with its priced option. The gift is marked "omaggio" whether
    // chosen or not, in grey while left out, in green once chosen: unmarked
    // it would read like one more thing to pay.
    toccaRiga("Birra");
    EXPECT_EQ(testoIn(riga("Birra"), "importo_riga"), "6,00");
    const auto colore = [&](const QString& descrizione) {
        return trova(riga(descrizione), "importo_riga")->palette().color(QPalette::WindowText);
    };
    EXPECT_EQ(testoIn(riga("Acqua"), "importo_riga"), "omaggio");
    EXPECT_EQ(colore("Acqua"), colori::testoSecondario());
    EXPECT_EQ(testoIn(riga("Acqua"), "quantita"), "0/1");
    toccaRiga("Acqua");
    EXPECT_EQ(testoIn(riga("Acqua"), "importo_riga"), "omaggio");
    EXPECT_EQ(colore("Acqua"), colori::successo());
    EXPECT_EQ(colore("Birra"), colori::testo());
    EXPECT_EQ(importo(), "31,00 €");
    EXPECT_EQ(azione()->text(), "Emetti scontrino · 31,00 €");

    tocca("Annulla split");
    EXPECT_TRUE(schermo->divisione().selezione().isEmpty());
    EXPECT_EQ(testoDi("etichetta_modo"), "Totale");
    EXPECT_EQ(importo(), "36,00 €");
}

// Lines are made off screen when the bill opens and their steppers only once
// split mode asks for them; a line that arrives while the list is on screen
// shows laid out, with its steppers, and a tap through the window reaches it.
TEST_F(DivisioneTest, ALineAddedElsewhereWhileSplittingShowsWithItsSteppers) {
    // The steppers either side of the quantity, before the description.
    const auto inOrdine = [this](c::RigaLista* r) {
        const int quantita = trova(r, "quantita")->x();
        return r->meno()->x() < quantita && quantita < r->piu()->x() &&
               r->piu()->x() < trova(r, "descrizione")->x();
    };
    apri(id);
    tocca("Split conto");
    ASSERT_TRUE(riga("Pizza")->piu()->isVisible());
    EXPECT_TRUE(inOrdine(riga("Pizza")));
    await(s().repo().aggiungiVoceLibera(id, "Pane", 150, 1));
    ASSERT_TRUE(attendi([&] { return riga("Pane") != nullptr; }));
    c::RigaLista* pane = riga("Pane");
    auto* area = trova<QScrollArea>(schermo, "scorrimento_voci");
    ASSERT_NE(area, nullptr);
    mostraInArea(area, pane);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane->isVisible());
    EXPECT_TRUE(pane->piu()->isVisible());
    EXPECT_FALSE(pane->meno()->isEnabled());
    EXPECT_EQ(pane->piu()->accessibleName(), "Aggiungi uno");
    EXPECT_TRUE(inOrdine(pane));
    clicca(pane->piu());
    EXPECT_EQ(testoIn(pane, "quantita"), "1/1");
    EXPECT_EQ(importo(), "1,50 €");
    EXPECT_EQ(lista()->righe().last()->voce().descrizione, "Coperti a 2,50");
}

// A long bill makes a screenful of lines first and the rest once the window
// has painted them: then every line is there, in order, one under the other,
// and the list scrolls down to the last.
TEST_F(DivisioneTest, ALongBillShowsEveryLineInOrderOnceItsFirstFramePainted) {
    apri(ordineLungo());
    ASSERT_TRUE(tutteLeRighe(61));
    const QList<c::RigaLista*> fatte = lista()->righe();
    ASSERT_EQ(fatte.size(), 61);
    salvaSchermata(finestra.get(), "conto_lungo_1280x720");
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(fatte[i]->voce().descrizione, QStringLiteral("Voce %1").arg(i + 1));
        EXPECT_TRUE(fatte[i]->isVisible()) << i;
        if (i > 0) {
            EXPECT_GT(fatte[i]->y(), fatte[i - 1]->y()) << i;
        }
    }

    // Split mode on the whole list: the last line's stepper, scrolled to, chooses it.
    tocca("Split conto");
    auto* area = trova<QScrollArea>(schermo, "scorrimento_voci");
    ASSERT_NE(area, nullptr);
    mostraInArea(area, fatte[59]);
    QCoreApplication::processEvents();
    clicca(fatte[59]->piu());
    EXPECT_EQ(importo(), "1,60 €");
}

namespace {

// What a scroll area looked like at the first paint of anything in it: the
// width its viewport had and whether its vertical bar showed.
class PrimaPittura : public QObject {
public:
    PrimaPittura(const QWidget* radice, QString area) : _radice(radice), _area(std::move(area)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PrimaPittura() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool dipinta() const { return _dipinta; }
    int larghezza() const { return _larghezza; }
    bool barra() const { return _barra; }

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override {
        if (_dipinta || event->type() != QEvent::Paint || !oggetto->isWidgetType()) return false;
        for (QObject* o = oggetto->parent(); o != nullptr; o = o->parent()) {
            auto* area = qobject_cast<QScrollArea*>(o);
            if (area == nullptr || area->objectName() != _area) continue;
            if (!_radice->isAncestorOf(area)) break;
            _dipinta = true;
            _larghezza = area->viewport()->width();
            _barra = area->verticalScrollBar()->isVisible();
            break;
        }
        return false;
    }

private:
    const QWidget* _radice;
    QString _area;
    bool _dipinta = false;
    int _larghezza = 0;
    bool _barra = false;
};

}  // namespace

// A bill of 100 lines paints once: the room for the list's scroll bar is
// known before its lines paint, so the amounts' column never moves after,
// also on a tall tablet where the lines made before the first frame fit.
// On the phone the same holds for the page's scrolling column.
TEST_F(DivisioneTest, ALongBillsFirstPaintIsItsFinalOne) {
    QList<std::pair<QString, qint64>> righe;
    for (int i = 1; i <= 100; ++i) righe << std::pair{QStringLiteral("Voce %1").arg(i), 250 + i};
    const qint64 lungo = ordine(4, righe);
    for (const QSize misura : {QSize(1280, 800), QSize(1280, 1700), QSize(400, 800)}) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(misura.width()).arg(misura.height()).toStdString());
        const bool telefono = misura.width() < 600;
        const QString nome = telefono ? "scorrimento_conto" : "scorrimento_voci";
        finestra->resize(misura);
        ASSERT_TRUE(mostra(finestra.get()));
        PrimaPittura prima(finestra.get(), nome);
        apri(lungo);
        ASSERT_TRUE(attendi([&] { return prima.dipinta(); }));
        if (!telefono) {
            ASSERT_TRUE(tutteLeRighe(101));
        }
        assestaGeometria(finestra.get());
        auto* area = trova<QScrollArea>(schermo, nome);
        ASSERT_NE(area, nullptr);
        EXPECT_TRUE(area->verticalScrollBar()->isVisible());
        EXPECT_EQ(prima.barra(), area->verticalScrollBar()->isVisible());
        EXPECT_EQ(prima.larghezza(), area->viewport()->width());
        nav().chiudi(schermo);
        eliminaRimandati();
    }
}

// On the phone the list lies in the page's scrolling column: split mode on a
// long bill makes the rest of its lines after the frame there too.
TEST_F(DivisioneTest, OnThePhoneALongSplitListIsCompletedInThePagesColumn) {
    finestra->resize(400, 800);
    apri(ordineLungo());
    tocca("Split conto");
    ASSERT_TRUE(tutteLeRighe(61));
    c::RigaLista* ultima = riga("Voce 60");
    ASSERT_NE(ultima, nullptr);
    auto* area = trova<QScrollArea>(schermo, "scorrimento_conto");
    ASSERT_NE(area, nullptr);
    mostraInArea(area, ultima);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ultima->piu()->isVisible());
    clicca(ultima->piu());
    EXPECT_EQ(importo(), "1,60 €");
    salvaSchermata(finestra.get(), "conto_lungo_400x800");
}

TEST_F(DivisioneTest, CoversSteppersAndACoverChargeLeftWithoutCovers) {
    apri(id);
    tocca("Split conto");
    c::RigaLista* coperti = riga("Coperti a 2,50");
    ASSERT_NE(coperti, nullptr);
    EXPECT_EQ(testoIn(coperti, "quantita"), "0/2");
    EXPECT_EQ(coperti->meno()->accessibleName(), "Un coperto in meno");
    EXPECT_EQ(coperti->piu()->accessibleName(), "Un coperto in più");
    EXPECT_FALSE(coperti->meno()->isEnabled());
    clicca(coperti->piu());
    EXPECT_EQ(testoIn(coperti, "quantita"), "1/2");
    EXPECT_EQ(testoIn(coperti, "importo_riga"), "2,50");
    EXPECT_EQ(importo(), "2,50 €");
    clicca(coperti->piu());
    EXPECT_FALSE(coperti->piu()->isEnabled());
    EXPECT_EQ(importo(), "5,00 €");
    clicca(coperti->meno());
    clicca(coperti->meno());
    EXPECT_EQ(schermo->divisione().copertiScelti(), 0);
    EXPECT_EQ(testoIn(coperti, "importo_riga"), "");
    tocca("Annulla split");

    // A free amount printed elsewhere takes every cover but only a share of
    // their charge: 3,60 of 36,00 leaves 4,50 of cover charge without covers.
    stampato({.comandaId = id,
              .pagamenti = {{{.id = 1, .descrizione = "Contanti", .tipoRt = "CONTANTI"}, 360, 0}},
              .importoQuota = 360});
    ASSERT_TRUE(attendi([&] { return riga("Coperto (resto)") != nullptr; }));
    EXPECT_EQ(testoIn(riga("Coperto (resto)"), "importo_riga"), "4,50");
    // With steppers there is no covers line, and every split part carries the rest.
    tocca("Split conto");
    EXPECT_EQ(riga("Coperto (resto)"), nullptr);
    EXPECT_EQ(riga("Coperti a 2,50"), nullptr);
    EXPECT_EQ(importo(), "4,50 €");
}

TEST_F(DivisioneTest, EqualSharesAndAFreeAmount) {
    apri(id);
    tocca("Quota conto");
    ASSERT_NE(dialogo(), nullptr);
    EXPECT_NE(trovaTesto(dialogo(), "Da pagare: 36,00 € · ogni quota ha il suo scontrino."),
              nullptr);
    for (int n = 2; n <= 12; ++n) {
        auto* b = trovaTesto(dialogo(), QString::number(n));
        ASSERT_NE(b, nullptr) << n;
        EXPECT_EQ(b->size(), QSize(64, 52));
    }
    EXPECT_EQ(trovaTesto(dialogo(), "1"), nullptr);
    EXPECT_EQ(trovaTesto(dialogo(), "13"), nullptr);
    salvaSchermata(finestra.get(), "conto_dialogo_quota");
    clicca(trovaTesto(dialogo(), "7"));
    ASSERT_EQ(nav().inCima(), schermo);
    EXPECT_EQ(testoDi("etichetta_modo"), "Quota 1 di 7");
    EXPECT_EQ(trova(schermo, "banner")->accessibleName(),
              "Quota conto: uno scontrino per ogni quota");
    EXPECT_EQ(importo(), "5,14 €");  // 3600 / 7 = 514,29
    EXPECT_EQ(calcolo().parte.quota, "1/7");
    EXPECT_EQ(azione()->text(), "Emetti quota 1/7 · 5,14 €");

    tocca("Annulla quote");
    EXPECT_FALSE(schermo->divisione().posizioneQuota().has_value());
    EXPECT_EQ(testoDi("etichetta_modo"), "Totale");

    // Unreadable, zero or negative: the dialog stays, its text kept.
    for (const QString& testo : {QStringLiteral("abc"), QStringLiteral("0"), QStringLiteral("-3"),
                                 QStringLiteral("1e3")}) {
        quotaLibera(testo);
        ASSERT_NE(dialogo(), nullptr) << testo.toStdString();
        EXPECT_TRUE(trova(dialogo(), "errore_quota")->isVisible());
        EXPECT_EQ(trova<QLabel>(dialogo(), "errore_quota")->text(), "Importo non valido");
        EXPECT_EQ(trova<QLineEdit>(dialogo(), "importo_quota")->text(), testo);
        clicca(trovaTesto(dialogo(), "Annulla"));
    }
    EXPECT_EQ(nav().inCima(), schermo);
    EXPECT_EQ(testoDi("etichetta_modo"), "Totale");

    // The whole remainder is refused; a cent less is a free part.
    quotaLibera("36");
    EXPECT_EQ(avviso(), "L'importo copre tutto il conto: si paga il conto intero.");
    // Over the bill's panel it is about, not across the document's side.
    EXPECT_TRUE(avvisoSopra(trova(schermo, "pannello_conto")));
    salvaSchermata(finestra.get(), "conto_avviso_divisione");
    EXPECT_FALSE(schermo->divisione().importoLibero().has_value());
    quotaLibera("35,99");
    EXPECT_EQ(schermo->divisione().importoLibero(), 3599);
    EXPECT_EQ(testoDi("etichetta_modo"), "Quota");
    EXPECT_EQ(trova(schermo, "banner")->accessibleName(), "Quota conto: importo libero");
    EXPECT_EQ(importo(), "35,99 €");
    EXPECT_EQ(calcolo().parte.quota, "LIBERA");
    EXPECT_EQ(azione()->text(), "Emetti scontrino · 35,99 €");

    // Shares leave split mode; split mode clears the shares.
    tocca("Annulla quote");
    tocca("Split conto");
    quotaLibera("10");
    EXPECT_FALSE(schermo->divisione().split());
    EXPECT_EQ(schermo->divisione().importoLibero(), 1000);
    tocca("Split conto");
    EXPECT_FALSE(schermo->divisione().importoLibero().has_value());
}

TEST_F(DivisioneTest, TheDiscountAsksThePermissionFirst) {
    apri(id);
    concedi = false;
    tocca("Sconto");
    EXPECT_EQ(permessiChiesti, QList<Permesso>{Permesso::sconti});
    EXPECT_EQ(nav().inCima(), schermo);

    concedi = true;
    tocca("Sconto");
    ASSERT_NE(dialogo(), nullptr);
    EXPECT_EQ(permessiChiesti.size(), 2);
    auto* campo = trova<QLineEdit>(dialogo(), "campo_sconto");
    EXPECT_TRUE(campo->hasFocus());
    EXPECT_EQ(testoIn(dialogo(), "nome_campo_sconto"), "Percentuale");
    clicca(trovaTesto(dialogo(), "€"));
    EXPECT_EQ(testoIn(dialogo(), "nome_campo_sconto"), "Importo in euro");
    clicca(trovaTesto(dialogo(), "%"));
    EXPECT_EQ(testoIn(dialogo(), "nome_campo_sconto"), "Percentuale");
    salvaSchermata(finestra.get(), "conto_dialogo_sconto");
    campo->setText("-1");
    clicca(trovaTesto(dialogo(), "Applica"));
    ASSERT_NE(dialogo(), nullptr);
    EXPECT_TRUE(trova(dialogo(), "errore_sconto")->isVisible());
    EXPECT_EQ(trova<QLabel>(dialogo(), "errore_sconto")->text(), "Importo non valido");
    premi(finestra.get(), Qt::Key_Escape);
    EXPECT_EQ(nav().inCima(), schermo);
    EXPECT_EQ(schermo->divisione().sconto(), 0);
}

// A tap on the unit leaves the keyboard in the amount field: what is typed
// next lands there, at either size.
TEST_F(DivisioneTest, TheDiscountFieldKeepsTheKeyboardAcrossTheUnitSwitch) {
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        finestra->resize(misura);
        apri(id);
        QWidget* pulsante = trova(schermo, "sconto");
        if (auto* area = trova<QScrollArea>(schermo, "scorrimento_conto")) {
            mostraInArea(area, pulsante);
        }
        clicca(pulsante);
        ASSERT_NE(dialogo(), nullptr);
        auto* campo = trova<QLineEdit>(dialogo(), "campo_sconto");
        clicca(trovaTesto(dialogo(), "€"));
        EXPECT_TRUE(campo->hasFocus()) << misura.width();
        scrivi(finestra.get(), "4");
        clicca(trovaTesto(dialogo(), "%"));
        EXPECT_TRUE(campo->hasFocus()) << misura.width();
        clicca(trovaTesto(dialogo(), "€"));
        scrivi(finestra.get(), ",5");
        EXPECT_EQ(campo->text(), "4,5") << misura.width();
        premi(finestra.get(), Qt::Key_Return);
        ASSERT_EQ(nav().inCima(), schermo) << misura.width();
        EXPECT_EQ(schermo->divisione().sconto(), 450) << misura.width();
    }
}

// Above what the printer carries, in euro: its own line, the text kept.
TEST_F(DivisioneTest, ADiscountOrAShareAboveTheLimitIsRefusedInTheDialog) {
    apri(id);
    sconto("10.000.000,00", true);
    ASSERT_NE(dialogo(), nullptr);
    EXPECT_EQ(trova<QLabel>(dialogo(), "errore_sconto")->text(),
              "Importo troppo alto: al massimo 9.999.999,99 \u20AC.");
    EXPECT_EQ(trova<QLineEdit>(dialogo(), "campo_sconto")->text(), "10.000.000,00");
    // In percent it is simply not a valid figure.
    clicca(trovaTesto(dialogo(), "%"));
    clicca(trovaTesto(dialogo(), "Applica"));
    EXPECT_EQ(trova<QLabel>(dialogo(), "errore_sconto")->text(), "Importo non valido");
    premi(finestra.get(), Qt::Key_Escape);
    EXPECT_EQ(schermo->divisione().sconto(), 0);

    quotaLibera("10000000");
    ASSERT_NE(dialogo(), nullptr);
    EXPECT_EQ(trova<QLabel>(dialogo(), "errore_quota")->text(),
              "Importo troppo alto: al massimo 9.999.999,99 \u20AC.");
    EXPECT_EQ(trova<QLineEdit>(dialogo(), "importo_quota")->text(), "10000000");
    // A dot before two digits is the decimal mark.
    trova<QLineEdit>(dialogo(), "importo_quota")->setText("12.50");
    clicca(trovaTesto(dialogo(), "Paga quota"));
    QCoreApplication::processEvents();
    EXPECT_EQ(schermo->divisione().importoLibero(), 1250);
}

TEST_F(DivisioneTest, DiscountsInBothUnitsUpToThePartsTotal) {
    apri(id);
    // 10 % of 36,00.
    sconto("10", false);
    EXPECT_EQ(schermo->divisione().sconto(), 360);
    EXPECT_NE(trovaTesto(schermo, "Sconto −3,60"), nullptr);
    EXPECT_EQ(importo(), "32,40 €");
    // The field is empty again each time.
    tocca("Sconto −3,60");
    EXPECT_EQ(trova<QLineEdit>(dialogo(), "campo_sconto")->text(), "");
    clicca(trovaTesto(dialogo(), "Togli sconto"));
    EXPECT_EQ(schermo->divisione().sconto(), 0);
    EXPECT_NE(trovaTesto(schermo, "Sconto"), nullptr);

    // Above the part: refused, nothing changes.
    sconto("36,01", true);
    EXPECT_EQ(avviso(), "Lo sconto non può superare il totale.");
    EXPECT_EQ(schermo->divisione().sconto(), 0);
    // The whole part: accepted, nothing left to issue.
    sconto("36", true);
    EXPECT_EQ(schermo->divisione().sconto(), 3600);
    EXPECT_EQ(importo(), "0,00 €");
    EXPECT_EQ(azione()->text(), "Emetti scontrino · 0,00 €");
    EXPECT_FALSE(azione()->isEnabled());
    // 150 %: above the total.
    sconto("150", false);
    EXPECT_EQ(avviso(), "Lo sconto non può superare il totale.");
    EXPECT_EQ(schermo->divisione().sconto(), 3600);

    // On a split part the total is the part's.
    tocca("Split conto");
    toccaRiga("Birra");
    sconto("50", false);
    EXPECT_EQ(schermo->divisione().sconto(), 300);
    EXPECT_EQ(importo(), "3,00 €");
}

TEST_F(DivisioneTest, EveryChangeOfThePartClearsPaymentsTypedAmountAndDiscount) {
    apri(id);
    const auto prepara = [&] {
        sconto("1", true);
        clicca(tessera("Carta"));
        tasti({"5"});
        clicca(azione());  // a partial payment of 5,00
        tasti({"2"});
        ASSERT_EQ(schermo->incasso().pagamenti().size(), 1);
        ASSERT_EQ(schermo->incasso().digitato(), "2");
        ASSERT_EQ(schermo->divisione().sconto(), 100);
    };
    const auto azzerato = [&](const char* cosa) {
        EXPECT_TRUE(schermo->incasso().pagamenti().isEmpty()) << cosa;
        EXPECT_EQ(schermo->incasso().digitato(), "") << cosa;
        EXPECT_EQ(schermo->divisione().sconto(), 0) << cosa;
    };

    prepara();
    tocca("Split conto");
    azzerato("split acceso");
    toccaRiga("Pizza");
    prepara();
    clicca(riga("Pizza")->meno());
    azzerato("una quantità");
    prepara();
    clicca(riga("Coperti a 2,50")->piu());
    azzerato("i coperti");
    prepara();
    toccaRiga("Birra");
    azzerato("una riga intera");
    prepara();
    tocca("Annulla split");
    azzerato("split spento");
    prepara();
    tocca("Quota conto");
    clicca(trovaTesto(dialogo(), "2"));
    azzerato("le quote");
    prepara();
    tocca("Annulla quote");
    azzerato("quote tolte");

    // A new discount empties payments and typed amount, and replaces the discount.
    prepara();
    sconto("2", true);
    EXPECT_TRUE(schermo->incasso().pagamenti().isEmpty());
    EXPECT_EQ(schermo->incasso().digitato(), "");
    EXPECT_EQ(schermo->divisione().sconto(), 200);
}

TEST_F(DivisioneTest, PhoneShowsTheListOnlyInSplitMode) {
    finestra->resize(400, 800);
    apri(id);
    EXPECT_FALSE(trova(schermo, "slot_lista")->isVisible());
    tocca("Split conto");
    EXPECT_TRUE(trova(schermo, "slot_lista")->isVisible());
    toccaRiga("Pizza");
    EXPECT_EQ(importo(), "20,00 €");
    EXPECT_TRUE(bersagliPiccoli(schermo).isEmpty());
    salvaSchermata(finestra.get(), "conto_split_400x800");
    sconto("1", true);
    EXPECT_EQ(testoDi("riga_sconto"), "sconto −1,00");
    EXPECT_TRUE(trova(schermo, "riga_sconto")->isVisible());
}
