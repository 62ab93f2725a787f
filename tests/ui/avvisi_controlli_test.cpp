// The snack bar over the pages where a message once lay over a control that
// is not a push button, or was taller than one line: one table of those
// pages, each brought to its message at a tablet's and at a phone's size.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QTemporaryDir>

#include "comanda/prova_cucina.h"
#include "conto/conto_fixture.h"
#include "documenti/prova_documenti.h"
#include "listino/prova_listino.h"
#include "screens/comanda/scegli_tavolo.h"
#include "screens/conto/cliente_picker.h"
#include "screens/listino/importa_foglio.h"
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

// The bill after a share paid with an invoice: the page goes back to a
// receipt for the next share, its "Scontrino | Fattura" selector near the
// foot of the phone's column.
class FatturaAQuote : public ContoFixture {
protected:
    static constexpr const char* kNome = "avviso_fattura_quota";
    QStringList ammessi() const { return {}; }
    static constexpr const char* kMessaggio = "Fattura n. ";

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

// The price list after an import that updated a product of the category
// shown: the last row's star, price and switch near the foot.
class ImportaListino : public ProvaListino {
protected:
    static constexpr const char* kNome = "avviso_import_listino";
    QStringList ammessi() const { return {}; }
    static constexpr const char* kMessaggio = "Importati ";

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
        if (schermo == nullptr) apri();
        nav().avvisi()->nascondi();
        QFile f(_cartella.filePath("listino.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("Categoria;Descrizione;Prezzo\nAntipasti;Carpaccio di manzo;%1\n")
                    .arg(14 + _giro++)
                    .toUtf8());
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
        ASSERT_TRUE(attendi([&] { return riga("Carpaccio di manzo") != nullptr; }));
    }

private:
    QTemporaryDir _cartella;
    QString _file;
    QFuture<void> _flusso;
    int _giro = 0;
};

// The archive after a table's receipt was voided and its bill reopened: the
// chosen document shows its new "Annullato" badge.
class AnnullaDocumento : public ProvaDocumenti {
protected:
    static constexpr const char* kNome = "avviso_annullo";
    QStringList ammessi() const { return {}; }
    static constexpr const char* kMessaggio = "Scontrino annullato";

    void porta(bool telefono) {
        const qint64 id = stampato({{"Pizza", 1200}}, _tavolo, _tavolo + 3, 12);
        ++_tavolo;
        if (schermo == nullptr) {
            apri();
        } else {
            nav().popToFirst();
            eliminaRimandati();
            apri();
        }
        ASSERT_TRUE(attendi([&] { return schermo->elencoDocumenti()->riga(id) != nullptr; }));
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
};

template <class Caso>
class AvvisoSuiControlli : public Caso {
protected:
    // The controls under the message but those the case allows.
    QStringList coperti() {
        QStringList sotto = controlliSottoAvviso(this->finestra.get());
        for (const QString& a : this->ammessi()) sotto.removeAll(a);
        return sotto;
    }
};

using Casi = testing::Types<FatturaAQuote, SpostaConto, ImportaListino, AnnullaDocumento>;
TYPED_TEST_SUITE(AvvisoSuiControlli, Casi);

}  // namespace

TYPED_TEST(AvvisoSuiControlli, TheMessageLiesOverNoControlATapReaches) {
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        const bool telefono = misura.width() < 600;
        this->finestra->resize(misura);
        assestaGeometria(this->finestra.get());
        ASSERT_NO_FATAL_FAILURE(this->porta(telefono));
        this->attendiDatabase();
        BarraAvvisi* barra = this->nav().avvisi();
        ASSERT_TRUE(barra->isVisible());
        ASSERT_TRUE(barra->testo().startsWith(QString::fromUtf8(TypeParam::kMessaggio)))
            << barra->testo().toStdString();
        assestaGeometria(this->finestra.get());
        // Its rectangle is all of the message: the text wrapped whole inside it.
        auto* testo = trova<QLabel>(barra, "snackbar_testo");
        EXPECT_GE(testo->height(), testo->heightForWidth(testo->width()));
        EXPECT_TRUE(barra->rect().contains(testo->geometry()));
        EXPECT_EQ(this->coperti().join(" | ").toStdString(), "") << barra->testo().toStdString();
        salvaSchermata(this->finestra.get(), QStringLiteral("%1_%2")
                                                 .arg(QString::fromUtf8(TypeParam::kNome))
                                                 .arg(telefono ? "telefono" : "tablet"));
        barra->nascondi();
    }
}
