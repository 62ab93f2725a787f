/*
 * Drives the dialog that asks for a dish's options, together with the helpers that label and
 * preselect them, and the dish information call when it has nothing to show. The choices are built
 * in memory, so the chooser tests need no product from the database. The chooser answers through a
 * future: the tests find chips and buttons by their text on the topmost page, tap them, then read
 * the chosen options or none. Each dialog must leave the navigator with the first page alone
 * before the next one opens.
 */
#include "screens/comanda/scheda_piatto.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include "comanda/prova_comanda.h"
#include "harness/schermo.h"
#include "ui/barra_avvisi.h"
#include "ui/chip.h"
#include "ui/sovrapposizioni.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

class SchedaPiattoTest : public ProvaComanda {
protected:
    // Prices are in cents, and the default 0 is the case where the label shows no surcharge. The
    // order is the id, so options listed by rising id are also in their set order.
    static OpzioneScelta opzione(qint64 id, qint64 scelta, const char* nome, qint64 cent = 0) {
        OpzioneScelta o;
        o.id = id;
        o.sceltaId = scelta;
        o.descrizione = QString::fromUtf8(nome);
        o.prezzoCent = cent;
        o.ordine = id;
        return o;
    }
    static SceltaCompleta scelta(qint64 id, const char* nome, QList<OpzioneScelta> opzioni) {
        SceltaCompleta s;
        s.scelta.id = id;
        s.scelta.descrizione = QString::fromUtf8(nome);
        s.scelta.attivo = 1;
        s.opzioni = std::move(opzioni);
        return s;
    }
    // Two choices with separate option ids, so an id alone tells which choice it belongs to. Each
    // has a priced option, to check that chips show the surcharge while the answer carries the
    // plain description.
    const SceltaCompleta cottura = scelta(
        1, "Cottura",
        {opzione(11, 1, "Al sangue"), opzione(12, 1, "Media", 150), opzione(13, 1, "Ben cotta")});
    const SceltaCompleta contorno =
        scelta(2, "Contorno", {opzione(21, 2, "Patate"), opzione(22, 2, "Verdure", 50)});

    // Searches the topmost page only, so text on the page below cannot match. The result is null
    // both when the text is not found and when it belongs to another kind of widget.
    Chip* chipOpzione(const QString& testo) {
        return qobject_cast<Chip*>(trovaTesto(nav().inCima(), testo));
    }
    QAbstractButton* pulsante(const QString& testo) {
        return qobject_cast<QAbstractButton*>(trovaTesto(nav().inCima(), testo));
    }
    // No answer and an empty answer both give an empty list here, so the caller checks has_value()
    // separately.
    QStringList nomi(const std::optional<QList<OpzioneScelta>>& r) {
        QStringList n;
        for (const OpzioneScelta& o : r.value_or(QList<OpzioneScelta>{})) n << o.descrizione;
        return n;
    }
};

}  // namespace

TEST_F(SchedaPiattoTest, LabelsAndInitialOptions) {
    EXPECT_EQ(etichettaOpzione(cottura.opzioni[0]), "Al sangue");
    EXPECT_EQ(etichettaOpzione(cottura.opzioni[1]), "Media +1,50");
    // The last listed option among the initial ones wins; an unknown id is none.
    const auto iniziali = opzioniIniziali({cottura, contorno}, {13, 11, 99});
    // In the ids 11 comes after 13, but in the choice's own options 13 comes after 11: the order
    // of the options decides, not that of the ids.
    EXPECT_EQ(iniziali.value(1).id, 13);
    EXPECT_FALSE(iniziali.contains(2));
}

TEST_F(SchedaPiattoTest, ChooserCases) {
    ASSERT_TRUE(mostra(finestra.get()));
    struct Caso {
        const char* nome;
        QList<SceltaCompleta> scelte;
        QList<qint64> iniziali;
        const char* conferma;  // none: the first tap answers
        QStringList tocchi;
        bool abilitataPrima;
        bool annulla;
        QStringList risposta;
    };
    // In "due scelte" the tap on "Ben cotta" replaces "Al sangue", so each choice answers with one
    // option. In "opzione sparita" 12 preselects "Media" but 99 matches nothing, so "Salva" stays
    // disabled until "Patate" is tapped. The button says "Aggiungi" without initial options and
    // "Salva" with them.
    const Caso casi[] = {
        {"una scelta", {cottura}, {}, nullptr, {"Media +1,50"}, false, false, {"Media"}},
        {"due scelte",
         {cottura, contorno},
         {},
         "Aggiungi",
         {"Al sangue", "Ben cotta", "Verdure +0,50"},
         false,
         false,
         {"Ben cotta", "Verdure"}},
        {"modifica", {cottura}, {12}, "Salva", {"Al sangue"}, true, false, {"Al sangue"}},
        {"opzione sparita",
         {cottura, contorno},
         {12, 99},
         "Salva",
         {"Patate"},
         false,
         false,
         {"Media", "Patate"}},
        {"annullata", {cottura, contorno}, {}, "Aggiungi", {"Media +1,50"}, false, true, {}},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const auto futuro = chiediOpzioni(nav(), QStringLiteral("Tagliata"), c.scelte, c.iniziali);
        ASSERT_NE(qobject_cast<Dialogo*>(nav().inCima()), nullptr);
        EXPECT_NE(trovaTesto(nav().inCima(), "COTTURA"), nullptr);
        EXPECT_LE(nav().inCima()->findChild<QWidget*>("chiedi_opzioni")->width(), 520);
        // Fetched once and used again after the taps, so the dialog must keep the same button
        // while chips change.
        QAbstractButton* conferma = c.conferma ? pulsante(QString::fromUtf8(c.conferma)) : nullptr;
        if (c.conferma) {
            ASSERT_NE(conferma, nullptr);
            EXPECT_EQ(conferma->isEnabled(), c.abilitataPrima);
        } else {
            EXPECT_EQ(pulsante("Aggiungi"), nullptr);
            EXPECT_EQ(pulsante("Salva"), nullptr);
        }
        if (c.iniziali.contains(12)) {
            EXPECT_TRUE(chipOpzione("Media +1,50")->isChecked());
        }
        if (std::string(c.nome) == "due scelte") {
            salvaSchermata(nav().inCima(), "chiedi_opzioni");
        }
        for (const QString& t : c.tocchi) {
            Chip* chip = chipOpzione(t);
            ASSERT_NE(chip, nullptr) << t.toStdString();
            clicca(chip);
            // With a single choice and no confirm button the first tap already answers, and the
            // chip may be going away with its dialog, so it is touched again only while the answer
            // is pending.
            if (!futuro.isFinished()) {
                // A tap on the chosen one keeps it chosen.
                EXPECT_TRUE(chip->isChecked());
                clicca(chip);
                EXPECT_TRUE(chip->isChecked());
            }
        }
        if (c.annulla) {
            premi(finestra.get(), Qt::Key_Escape);
        } else if (conferma != nullptr) {
            // By now each choice has an option, preselected or tapped, so the button must be
            // enabled even where it started disabled.
            EXPECT_TRUE(conferma->isEnabled());
            clicca(conferma);
        }
        ASSERT_TRUE(attendiFuturo(futuro));
        eliminaRimandati();
        const std::optional<QList<OpzioneScelta>> risposta = futuro.result();
        EXPECT_EQ(risposta.has_value(), !c.annulla);
        EXPECT_EQ(nomi(risposta), c.risposta);
        // Only the fixture's first page is left, so the dialog was taken off and the next case
        // starts from the same state.
        EXPECT_EQ(nav().voci(), 1);
    }

    // "Annulla" answers none too.
    const auto futuro = chiediOpzioni(nav(), QStringLiteral("Tagliata"), {cottura});
    clicca(pulsante("Annulla"));
    ASSERT_TRUE(attendiFuturo(futuro));
    EXPECT_FALSE(futuro.result().has_value());
}

TEST_F(SchedaPiattoTest, AMissingProductOpensNothing) {
    const qint64 id = await(repo->apriComanda(2, 2));
    apri(id);
    // No product of the first data has this id. The call must end without a page on top of the
    // order and without a notice.
    const QFuture<void> fatto = mostraInfoPiatto(schermo, nav(), s().listino(), 99999);
    ASSERT_TRUE(attendiFuturo(fatto));
    EXPECT_EQ(nav().inCima(), schermo);
    EXPECT_TRUE(nav().avvisi()->testo().isEmpty());

    // The screen gone before the data: nothing shown, the operation ends.
    const QFuture<void> tardi = mostraInfoPiatto(schermo, nav(), s().listino(), 1);
    // The page is closed right after the call, before events are processed, so the data finds no
    // page to show on. The future must still finish, or whoever waits for it would hang.
    nav().chiudi(schermo);
    ASSERT_TRUE(attendiFuturo(tardi));
    EXPECT_EQ(nav().voci(), 1);
}
