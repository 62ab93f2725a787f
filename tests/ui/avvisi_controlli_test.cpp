// The snack bar over the pages where a message once lay over a control: one
// table of those pages, each brought to its message at a tablet's and at a
// phone's size.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>

#include "comanda/prova_cucina.h"
#include "conto/conto_fixture.h"
#include "documenti/prova_documenti.h"
#include "listino/prova_listino.h"
#include "screens/comanda/scegli_tavolo.h"
#include "screens/conto/cliente_picker.h"
#include "screens/listino/importa_foglio.h"
#include "screens/listino/tile_categoria.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"
#include "ui/velo_occupato.h"

using namespace tavolex;
using namespace tavolex::ui;
using namespace tavolex::test;

namespace {

// Taps a shown widget of the page, scrolled into view first when the page
// scrolls (a phone's column).
void toccaInPagina(QWidget* pagina, QWidget* w) {
    ASSERT_NE(w, nullptr);
    for (QWidget* p = w->parentWidget(); p != nullptr && p != pagina; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            mostraInArea(area, w, 0, 0);
            break;
        }
    }
    clicca(w);
}

// The nearest area around the widget that scrolls it up and down.
QAbstractScrollArea* scorreIn(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(p);
        if (area != nullptr && area->verticalScrollBar()->maximum() > 0) return area;
    }
    return nullptr;
}

QRect inFinestra(const QWidget* w) {
    return {w->mapTo(w->window(), QPoint(0, 0)), w->size()};
}

// The bill after a share paid with an invoice: the page goes back to a
// receipt for the next share, its "Scontrino | Fattura" selector near the
// foot of the phone's column.
class FatturaAQuote : public ContoFixture {
protected:
    static constexpr const char* kNome = "avviso_fattura_quota";
    static constexpr const char* kMessaggio = "Fattura n. ";
    static constexpr bool kSopraLista = false;
    QStringList ammessi() const { return {}; }
    QStringList tabelle() const { return {"documenti", "comanda_righe"}; }
    void sotto(bool, const QStringList&) {}

    void porta(bool) {
        if (schermo != nullptr) {
            nav().chiudi(schermo);
            eliminaRimandati();
        } else {
            ClientiCompanion c;
            c.ragioneSociale = "Bianchi Srl";
            c.partitaIva = "01234567897";
            await(s().conto().salvaCliente(c, std::nullopt));
        }
        apri(ordine(2, {{"Conto", 10000}}));
        toccaInPagina(schermo, trova(schermo, "quota"));
        ASSERT_NE(nav().inCima(), schermo);
        clicca(trovaTesto(nav().inCima(), "3"));
        ASSERT_TRUE(attendi([&] { return nav().inCima() == schermo; }));
        toccaInPagina(schermo, trovaTesto(schermo, "Fattura"));
        _SceltaCliente* picker = nullptr;
        ASSERT_TRUE(attendi([&] {
            picker = nav().inCima()->findChild<_SceltaCliente*>();
            return picker != nullptr && !picker->elenco()->righe().isEmpty();
        }));
        clicca(picker->elenco()->righe().first(), QPoint(40, 20));
        ASSERT_TRUE(attendi([&] { return schermo->documento().cliente().has_value(); }));
        ASSERT_TRUE(attendi([&] { return azione()->isEnabled(); }));
        clicca(azione());
        ASSERT_TRUE(attendi([&] {
            return nav().avvisi()->testo().contains(QStringLiteral(" · da pagare ancora ")) &&
                   !schermo->occupato()->attivo();
        }));
    }
};

// The order after a move whose kitchen notice was printed: a two-line
// message, with a row chosen and its actions open (in the phone's sheet).
class SpostaConto : public ProvaCucina {
protected:
    static constexpr const char* kNome = "avviso_spostamento";
    static constexpr const char* kMessaggio = "Conto spostato dal tavolo ";
    static constexpr bool kSopraLista = false;
    QStringList tabelle() const { return {"comande", "comanda_righe"}; }
    void sotto(bool, const QStringList&) {}

    void porta(bool telefono) {
        const qint64 da = _tavolo++;
        const qint64 a = _tavolo++;
        if (schermo != nullptr) {
            if (schermo->foglio() != nullptr) schermo->foglio()->chiudi();
            nav().chiudi(schermo);
            eliminaRimandati();
        }
        const qint64 id = await(repo->apriComanda(2, da));
        qint64 ultima = 0;
        _righe.clear();
        for (const qint64 p : {1, 2, 5, 22}) {
            ultima = aggiungi(id, p, 1);
            inviata(ultima, "20:05");
            _righe << ultima;
        }
        apri(id);
        QWidget* sposta = nullptr;
        if (telefono) {
            clicca(trovaTesto(schermo->barra(), "Conto"));
            ASSERT_TRUE(attendi(
                [&] { return schermo->foglio() != nullptr && schermo->foglio()->pronto(); }));
            sposta = trova(schermo->foglio(), "Sposta o unisci il tavolo");
        } else {
            sposta = trovaTesto(pannello(), "Sposta");
        }
        ASSERT_TRUE(attendi([&] { return ferma(tile(ultima)); }));
        tocca(ultima);
        ASSERT_TRUE(attendi([&] { return tile(ultima)->scelta() && ferma(tile(ultima)); }));
        ASSERT_NE(sposta, nullptr);
        clicca(sposta);
        GrigliaScelta* griglia = nullptr;
        ASSERT_TRUE(attendi([&] {
            auto* s = trova<SceltaTavolo>(finestra.get(), "scelta_tavolo");
            griglia = s != nullptr && s->isVisible() ? s->griglia() : nullptr;
            return griglia != nullptr && griglia->tessera(a) != nullptr &&
                   griglia->tessera(a)->isVisible();
        }));
        clicca(griglia->tessera(a));
        eliminaRimandati();
        ASSERT_TRUE(attendiDialogo("Avvisare la cucina?"));
        scegli("Stampa avviso");
        ASSERT_TRUE(attendi([&] { return avviso().endsWith(" Avviso stampato."); }));
        ASSERT_TRUE(attendi([&] { return ferma(tile(ultima)); }));
        ASSERT_TRUE(tile(ultima)->scelta());
        _ammesse.clear();
        for (const qint64 r : _righe) {
            if (r == ultima) continue;
            const RigaTile* t = tile(r);
            _ammesse << QStringLiteral("tavolex::ui::RigaTile \"%1\"")
                            .arg(t->text().isEmpty() ? t->accessibleName() : t->text());
        }
    }
    // The sheet's list fills the phone: the message may lie over the rows
    // not chosen, whose tap only chooses them, never over the chosen one.
    QStringList ammessi() const { return _ammesse; }

private:
    qint64 _tavolo = 1;
    QList<qint64> _righe;
    QStringList _ammesse;
};

// The price list after an import that added a product to the long category
// shown: its last rows' stars, prices and switches reach the foot.
class ImportaListino : public ProvaListino {
protected:
    static constexpr const char* kNome = "avviso_import_listino";
    static constexpr const char* kMessaggio = "Importati 1 prodotto nuovo";
    static constexpr bool kSopraLista = true;
    QStringList ammessi() const { return {}; }
    QStringList tabelle() const { return {"prodotti"}; }
    void sotto(bool, const QStringList&) {}

    void SetUp() override {
        ProvaListino::SetUp();
        ASSERT_TRUE(_cartella.isValid());
        importa = [this](QWidget* pagina) {
            _flusso = importaDaFoglio(
                pagina,
                {std::make_shared<ImportListino>(s().db(), *listino, orologio), nav(), *pendenti,
                 [this] { return QtFuture::makeReadyFuture(std::optional<QString>(_file)); }});
        };
    }

    void porta(bool) {
        if (schermo == nullptr) {
            apri();
            // The chosen category stays chosen at the other size.
            for (TileCategoria* t : schermo->findChildren<TileCategoria*>()) {
                if (t->isVisible() && t->categoria().categoria.descrizione == "Primi") clicca(t);
            }
            ASSERT_TRUE(attendi([&] { return righe().size() == 8; }));
        }
        nav().avvisi()->nascondi();
        const QString nome = QStringLiteral("Gnocchi %1").arg(++_giro);
        QFile f(_cartella.filePath("listino.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Categoria;Descrizione;Prezzo\nPrimi;%1;12\n").arg(nome).toUtf8());
        f.close();
        _file = f.fileName();
        // On a phone, an icon of the heading once the layout has turned.
        QWidget* comando = nullptr;
        ASSERT_TRUE(attendi([&] {
            comando = trovaTesto(schermo, "Importa da Excel");
            return comando != nullptr && comando->isVisible();
        }));
        clicca(comando);
        PulsanteAccento* importa = nullptr;
        ASSERT_TRUE(attendi([&] {
            QWidget* anteprima = trova(nav().inCima(), "anteprima_import");
            if (anteprima == nullptr) return false;
            for (auto* b : anteprima->findChildren<PulsanteAccento*>()) {
                if (b->text().startsWith("Importa")) importa = b;
            }
            return importa != nullptr;
        }));
        clicca(importa);
        ASSERT_TRUE(attendiFuturo(_flusso));
        ASSERT_TRUE(attendi([&] { return riga(nome) != nullptr; }));
    }

private:
    QTemporaryDir _cartella;
    QString _file;
    QFuture<void> _flusso;
    int _giro = 0;
};

// The archive after a table's receipt was voided and its bill reopened: the
// receipt lay at the list's foot, and the void's own row pushed it further
// down; its new "Annullato" badge must show.
class AnnullaDocumento : public ProvaDocumenti {
protected:
    static constexpr const char* kNome = "avviso_annullo";
    static constexpr const char* kMessaggio = "Scontrino annullato";
    static constexpr bool kSopraLista = true;
    QStringList ammessi() const { return {}; }
    QStringList tabelle() const { return {"documenti"}; }
    void sotto(bool, const QStringList& coperti) {
        for (const QString& c : coperti) EXPECT_FALSE(c.endsWith(_scelto)) << c.toStdString();
    }

    void porta(bool telefono) {
        const qint64 id = stampato({{"Pizza", 1200}}, _tavolo++, _numero++, 12);
        for (int i = 0; i < 7; ++i) stampato({{"Caffè", 150}}, std::nullopt, _numero++, 12);
        if (schermo == nullptr) {
            apri();
        } else {
            nav().popToFirst();
            eliminaRimandati();
            apri();
        }
        ASSERT_TRUE(attendi([&] { return schermo->elencoDocumenti()->riga(id) != nullptr; }));
        _scelto = QStringLiteral(" \"%1\"").arg(schermo->elencoDocumenti()->riga(id)->nome());
        _Dettaglio* d = apriDettaglio(id, telefono);
        ASSERT_NE(d, nullptr);
        clicca(d->bottoneAnnulla());
        _ModuloAnnullo* modulo = nullptr;
        ASSERT_TRUE(attendi([&] {
            modulo = dialogo() != nullptr ? dialogo()->findChild<_ModuloAnnullo*>() : nullptr;
            return modulo != nullptr;
        }));
        ASSERT_NE(modulo->riapri(), nullptr);
        ASSERT_TRUE(modulo->riapri()->isChecked());
        clicca(modulo->conferma());
        ASSERT_TRUE(ricaricato(d, kAnnullato));
        ASSERT_TRUE(attendi([&] { return avviso().contains("di nuovo aperto"); }));
        ASSERT_TRUE(attendi([&] { return !d->occupato(); }));
    }

private:
    qint64 _tavolo = 1;
    qint64 _numero = 4;
    QString _scelto;
};

// The order after "Invia in cucina": on a phone the catalogue's favourites
// fill the page down to its foot, a "+" on every row.
class InviaComanda : public ProvaCucina {
protected:
    static constexpr const char* kNome = "avviso_comanda_inviata";
    static constexpr const char* kMessaggio = "Comanda inviata.";
    static constexpr bool kSopraLista = true;
    QStringList ammessi() const { return {}; }
    QStringList tabelle() const { return {"comanda_righe"}; }
    // On a phone it lies where a waiter met it: over the Caffè row's "+".
    void sotto(bool telefono, const QStringList& coperti) {
        if (!telefono) return;
        EXPECT_TRUE(coperti.contains("tavolex::ui::IconaQuadra \"Aggiungi Caffè\""))
            << coperti.join(" | ").toStdString();
    }

    void porta(bool telefono) {
        if (schermo != nullptr) {
            nav().chiudi(schermo);
            eliminaRimandati();
        }
        const qint64 id = await(repo->apriComanda(2, _tavolo++));
        aggiungi(id, 1, 1);
        apri(id);
        clicca(telefono ? trovaTesto(schermo->barra(), "Invia in cucina")
                        : trova<QAbstractButton>(pannello(), "invia"));
        ASSERT_TRUE(attendi([&] { return avviso() == "Comanda inviata."; }));
    }

private:
    qint64 _tavolo = 1;
};

// The move dialog opened while "Comanda inviata." still shows: the page's
// bands and its zone for messages lie under the veil.
class SpostaDopoInvio : public InviaComanda {
protected:
    static constexpr const char* kNome = "avviso_dialogo_sposta";
    QStringList tabelle() const { return {"comande", "comanda_righe"}; }
    // Where the window leaves room beside the card, it shows there.
    void sotto(bool telefono, const QStringList&) {
        if (telefono) return;
        auto* dialogo = qobject_cast<Dialogo*>(nav().inCima());
        ASSERT_NE(dialogo, nullptr);
        EXPECT_FALSE(inFinestra(dialogo->carta()).intersects(inFinestra(nav().avvisi())));
    }

    void porta(bool telefono) {
        if (schermo != nullptr) {
            nav().chiudi(nav().inCima());
            if (schermo->foglio() != nullptr) schermo->foglio()->chiudi();
        }
        ASSERT_NO_FATAL_FAILURE(InviaComanda::porta(telefono));
        if (telefono) {
            clicca(trovaTesto(schermo->barra(), "Conto"));
            ASSERT_TRUE(attendi(
                [&] { return schermo->foglio() != nullptr && schermo->foglio()->pronto(); }));
            clicca(trova(schermo->foglio(), "Sposta o unisci il tavolo"));
        } else {
            clicca(trovaTesto(pannello(), "Sposta"));
        }
        ASSERT_TRUE(attendi([&] {
            auto* s = trova<SceltaTavolo>(finestra.get(), "scelta_tavolo");
            return s != nullptr && s->isVisible() && s->griglia()->isVisible();
        }));
        ASSERT_EQ(avviso(), "Comanda inviata.");
    }
};

template <class Caso>
class AvvisoSuiControlli : public Caso {
protected:
    // The controls under the message but those the case allows: where it
    // may lie over a list, what the list scrolls.
    QStringList coperti() {
        QStringList sotto;
        for (QWidget* w : toccabiliSottoAvviso(this->finestra.get())) {
            if (!Caso::kSopraLista || scorreIn(w) == nullptr) sotto << nomeControllo(w);
        }
        for (const QString& a : this->ammessi()) sotto.removeAll(a);
        return sotto;
    }
    // What a tap could change: the pages and dialogs open, the case's data.
    QString impronta() {
        QStringList parti{QString::number(this->nav().voci()),
                          QString::number(reinterpret_cast<quintptr>(this->nav().inCima()))};
        for (const QString& tabella : this->tabelle()) {
            const QString sql = QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(tabella);
            for (const SqlRow& riga :
                 await(this->s().db().run([sql](Conn& c) { return c.select(sql); }))) {
                QStringList campi;
                for (auto it = riga.begin(); it != riga.end(); ++it) {
                    campi << it.key() + "=" + it.value().toString();
                }
                parti << campi.join(",");
            }
        }
        return parti.join("\n");
    }
    // A point of the message, over the innermost control under it if any.
    QPoint puntoDelMessaggio() {
        QWidget* finestra = this->finestra.get();
        const QRect barra = inFinestra(this->nav().avvisi());
        const QList<QWidget*> sotto = toccabiliSottoAvviso(finestra);
        for (QWidget* w : sotto) {
            if (std::none_of(sotto.begin(), sotto.end(),
                             [&](QWidget* c) { return c != w && w->isAncestorOf(c); })) {
                return (barra & inFinestra(w)).center();
            }
        }
        return barra.center();
    }
};

using Casi = testing::Types<FatturaAQuote, SpostaConto, ImportaListino, AnnullaDocumento,
                            InviaComanda, SpostaDopoInvio>;
TYPED_TEST_SUITE(AvvisoSuiControlli, Casi);

}  // namespace

// Over a control only where no place is clear, then over a list that gains
// room to scroll its rows clear; a tap on the message is the message's.
TYPED_TEST(AvvisoSuiControlli, ItCoversOnlyRowsThatScrollClearAndATapOnItChangesNothing) {
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        const bool telefono = misura.width() < 600;
        const QString nome = QStringLiteral("%1_%2")
                                 .arg(QString::fromUtf8(TypeParam::kNome))
                                 .arg(telefono ? "telefono" : "tablet");
        QWidget* finestra = this->finestra.get();
        finestra->resize(misura);
        assestaGeometria(finestra);
        ASSERT_NO_FATAL_FAILURE(this->porta(telefono));
        this->attendiDatabase();
        BarraAvvisi* barra = this->nav().avvisi();
        ASSERT_TRUE(barra->isVisible());
        const QString testo = barra->testo();
        ASSERT_TRUE(testo.startsWith(QString::fromUtf8(TypeParam::kMessaggio)))
            << testo.toStdString();
        assestaGeometria(finestra);
        // Its rectangle is all of the message: the text wrapped whole inside it.
        auto* etichetta = trova<QLabel>(barra, "snackbar_testo");
        EXPECT_GE(etichetta->height(), etichetta->heightForWidth(etichetta->width()));
        EXPECT_TRUE(barra->rect().contains(etichetta->geometry()));
        EXPECT_EQ(this->coperti().join(" | ").toStdString(), "") << testo.toStdString();
        this->sotto(telefono, controlliSottoAvviso(finestra));
        salvaSchermata(finestra, nome);

        // A tap on it, over what lies under it: the message goes, and the
        // tap reaches nothing else.
        const QString prima = this->impronta();
        cliccaFinestra(finestra, this->puntoDelMessaggio());
        this->attendiDatabase();
        EXPECT_FALSE(barra->isVisible());
        EXPECT_EQ(this->impronta().toStdString(), prima.toStdString());

        // Again, each list under it scrolled to its end: nothing is left under it.
        barra->mostra(testo);
        assestaGeometria(finestra);
        for (QWidget* w : toccabiliSottoAvviso(finestra)) {
            if (QAbstractScrollArea* area = scorreIn(w)) {
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            }
        }
        EXPECT_EQ(controlliSottoAvviso(finestra).join(" | ").toStdString(), "");
        salvaSchermata(finestra, nome + "_in_fondo");
        barra->nascondi();
    }
}
