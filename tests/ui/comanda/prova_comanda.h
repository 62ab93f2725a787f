#pragma once

#include <QColor>
#include <QString>
#include <QVariantList>
#include <optional>

#include <QScrollArea>
#include "harness/prova_servizi.h"
#include "screens/comanda/comanda_screen.h"
#include "screens/comanda/pannello_conto.h"
#include "screens/comanda/riga_tile.h"

#include "screens/comanda/telefono.h"
#include "support/test_db.h"
#include "ui/navigatore.h"

namespace tavolex::test {

// The order page over the first data (tables 1–13, products 1–26 and the
// wines 1000–1006), pushed above a first page, in a 1280 × 720 window unless
// a test resizes it.
class ProvaComanda : public ProvaServizi {
protected:
    void SetUp() override {
        ProvaServizi::SetUp();
        repo = &s().repo();
        repo->setOperatore(QStringLiteral("Mario"));
        pagina(new QWidget);
        // After a merge the target's page comes through the routes.
        rotte.navigatore = &nav();
        rotte.paginaComanda = [this](qint64 id) { return crea(id); };
    }

    ui::ServiziComanda servizi() {
        return {s().repo(),     s().listino(), s().conto(), s().stampaCucina(),
                s().sessione(), nav(),         permesso(),  *pendenti};
    }
    ui::ComandaScreen* crea(qint64 id) { return new ui::ComandaScreen(servizi(), rotte, id); }
    // Pushes the page and waits for its first order data.
    ui::ComandaScreen* apri(qint64 id) {
        schermo = crea(id);
        nav().push(schermo);
        EXPECT_TRUE(mostra(finestra.get()));
        EXPECT_TRUE(attendi([&] { return caricata(); }));
        return schermo;
    }
    bool caricata() const {
        return (schermo->pannello() != nullptr && schermo->pannello()->isVisible()) ||
               (schermo->barra() != nullptr && schermo->barra()->isVisible());
    }
    void telefono() {
        finestra->resize(400, 800);
        QCoreApplication::processEvents();
    }

    // ---- Data through the repositories (SQL only for the kitchen's stamps)

    Prodotto prodotto(qint64 id) { return await(s().listino().info(id)).prodotto; }
    qint64 aggiungi(qint64 comandaId, qint64 prodottoId, qint64 giro,
                    QList<OpzioneScelta> opzioni = {}) {
        NuovoProdotto nuovo;
        nuovo.comandaId = comandaId;
        nuovo.prodotto = prodotto(prodottoId);
        nuovo.giro = giro;
        nuovo.opzioni = std::move(opzioni);
        return await(repo->aggiungiProdotto(nuovo));
    }
    // A row (and its children) sent to the kitchen at HH:MM of the test's day.
    void inviata(qint64 rigaId, const QString& ora) {
        eseguiSql(s().db(),
                  QStringLiteral("UPDATE comanda_righe SET stampata_il = ? WHERE id = ? OR "
                                 "riga_padre_id = ?"),
                  {QStringLiteral("2026-03-14T") + ora + QStringLiteral(":00"), rigaId, rigaId});
    }
    void chiamata(qint64 rigaId, const QString& ora) {
        eseguiSql(s().db(),
                  QStringLiteral("UPDATE comanda_righe SET marcia_il = ? WHERE id = ? OR "
                                 "riga_padre_id = ?"),
                  {QStringLiteral("2026-03-14T") + ora + QStringLiteral(":00"), rigaId, rigaId});
    }
    Variazione variazione(const QString& descrizione, qint64 cent) {
        Variazione v;
        v.descrizione = descrizione;
        v.prezzoCent = cent;
        v.attivo = 1;
        return v;
    }
    // A printed receipt paying `cent` of the order (of the chosen pieces of its rows).
    void pagato(qint64 comandaId, qint64 cent, std::optional<Selezione> selezione = {}) {
        NuovoDocumento d;
        d.comandaId = comandaId;
        d.pagamenti = {
            {ModalitaPagamento{1, QStringLiteral("Contanti"), QStringLiteral("CONTANTI"), 1, 1, 1},
             cent, 0}};
        d.importoQuota = cent;
        d.selezione = std::move(selezione);
        d.tipo = QStringLiteral("COMMERCIALE");
        const qint64 doc = await(s().conto().creaDocumento(d));
        await(s().conto().segnaStampato(doc, 1, 1));
    }
    QString stato(qint64 id) { return await(repo->caricaComanda(id)).comanda.stato; }

    ui::PannelloConto* pannello() const { return schermo->pannello(); }
    ui::RigaTile* tile(qint64 rigaId) const {
        ui::PannelloConto* p = schermo->foglio() ? schermo->foglio()->pannello() : pannello();
        return p != nullptr ? p->tile(rigaId) : nullptr;
    }
    bool ferma(ui::RigaTile* t) const { return t != nullptr && !t->inTransizione(); }
    // A tap on the row's own line, scrolled into view first.
    void tocca(qint64 rigaId) {
        ui::RigaTile* t = tile(rigaId);
        ASSERT_NE(t, nullptr);
        ui::PannelloConto* p = schermo->foglio() ? schermo->foglio()->pannello() : pannello();
        mostraInArea(p->elenco(), t, 0, 0);
        QCoreApplication::processEvents();
        clicca(t, QPoint(60, 20));
    }
    // A pixel of a row as the panel paints it (the row's ground over the panel's).
    QColor pixel(ui::RigaTile* t, QPoint punto) {
        ui::PannelloConto* p = schermo->foglio() ? schermo->foglio()->pannello() : pannello();
        return coloreIn(p, t->mapTo(p, punto));
    }

    ZeltoRepo* repo = nullptr;
    ui::ComandaScreen* schermo = nullptr;
};

}  // namespace tavolex::test
