#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QList>
#include <QPromise>
#include <QString>
#include <memory>

#include "esiti/emissione.h"
#include "harness/prova_servizi.h"
#include "harness/schermo.h"
#include "screens/conto/conto_screen.h"
#include "screens/conto/divisione_conto.h"
#include "screens/conto/documento_conto.h"
#include "screens/conto/incasso_conto.h"
#include "screens/conto/pagamento.h"
#include "support/test_db.h"
#include "ui/navigatore.h"

namespace tavolex::test {

// The bill page over orders written through the repositories, pushed on the
// window's navigator above a blank first page.
class ContoFixture : public ProvaServizi {
protected:
    void configura(ServiziConfig& config) override {
        // Nothing here looks a VAT number up; were it to, only on loopback.
        config.servizioVies = QStringLiteral("http://127.0.0.1:9/vies");
    }
    void SetUp() override {
        ProvaServizi::SetUp();
        pagina(new QWidget);
        s().repo().setOperatore(QStringLiteral("Mario"));
        emissione = std::make_unique<esiti::Emissione>(
            esiti::ServiziEmissione{s().conto(), [this](qint64 id) { return stampa(id); },
                                    s().sessione(), nav(), *pendenti});
    }
    void TearDown() override {
        // Before the window: it asks its questions there.
        emissione.reset();
        for (auto& attesa : inAttesa) attesa.promessa->finish();
        inAttesa.clear();
        ProvaServizi::TearDown();
    }

    ui::ServiziConto servizi() {
        return {s().conto(), s().vies(), *emissione, nav(), permesso(), *pendenti};
    }

    // The fiscal printer as the page reaches it: each call answers the next
    // scripted outcome (ok with the next number when none is left) and records
    // it as the real service does: printed with its numbers, else in error.
    // While `trattieni` is set the answers wait for `libera`.
    QFuture<RisultatoRt> stampa(qint64 documentoId) {
        stampati << documentoId;
        RisultatoRt r = esiti.isEmpty() ? RisultatoRt{EsitoRt::ok, {}, {}, 7} : esiti.takeFirst();
        if (r.esito == EsitoRt::ok && !r.numeroDoc) r.numeroDoc = ++numero;
        if (trattieni) {
            auto p = std::make_shared<QPromise<RisultatoRt>>();
            p->start();
            inAttesa.append({p, documentoId, r});
            return p->future();
        }
        registra(documentoId, r);
        return QtFuture::makeReadyFuture(r);
    }
    void registra(qint64 documentoId, const RisultatoRt& r) {
        if (r.esito == EsitoRt::ok) {
            await(s().conto().segnaStampato(documentoId, r.numeroDoc, r.numeroZ));
        } else {
            await(s().conto().segnaErrore(documentoId, r.messaggio));
        }
    }
    // Answers the prints held back.
    void libera() {
        const auto tutte = std::exchange(inAttesa, {});
        for (const auto& attesa : tutte) {
            registra(attesa.documentoId, attesa.esito);
            attesa.promessa->addResult(attesa.esito);
            attesa.promessa->finish();
        }
    }

    // A counter order (no cover price) with the given free rows.
    qint64 ordine(qint64 coperti, const QList<std::pair<QString, qint64>>& righe,
                  std::optional<qint64> tavolo = std::nullopt) {
        const qint64 id = await(s().repo().apriComanda(coperti, tavolo));
        for (const auto& [descrizione, cent] : righe) {
            ids << await(s().repo().aggiungiVoceLibera(id, descrizione, cent, 1));
        }
        return id;
    }

    // A table's order whose covers cost nothing: its amounts are its rows'.
    qint64 ordineAlTavolo(qint64 coperti, const QList<std::pair<QString, qint64>>& righe,
                          qint64 tavolo) {
        const qint64 id = ordine(coperti, righe, tavolo);
        eseguiSql(s().db(), QStringLiteral("UPDATE comande SET costo_coperto_cent = 0 WHERE id = ?"),
                  {id});
        return id;
    }

    // Opens the page of the order and waits for its data.
    ui::ContoScreen* apri(qint64 comandaId) {
        schermo = new ui::ContoScreen(comandaId, servizi());
        chiusa = nav().push(schermo);
        EXPECT_TRUE(mostra(finestra.get()));
        EXPECT_TRUE(pronta());
        return schermo;
    }
    bool pronta() {
        return attendi([&] { return schermo->calcolo().has_value(); });
    }

    // A printed document for the order, as a cashier elsewhere would leave it.
    void stampato(NuovoDocumento nuovo) {
        nuovo.tipo = QStringLiteral("COMMERCIALE");
        const qint64 id = await(s().conto().creaDocumento(nuovo));
        await(s().conto().segnaStampato(id));
    }

    QString testoDi(const QString& nome) {
        auto* l = trova<QLabel>(schermo, nome);
        return l != nullptr ? l->text() : QStringLiteral("<nessuno: %1>").arg(nome);
    }
    // The shown widget with that text, clicked.
    void tocca(const QString& testo) {
        QWidget* w = trovaTesto(schermo, testo);
        ASSERT_NE(w, nullptr) << testo.toStdString();
        clicca(w);
    }
    // Keys of the keypad on the page, or of the phone's sheet when open.
    void tasti(const QStringList& tasti) {
        QWidget* tastierino =
            nav().inCima() != schermo ? nav().inCima() : trova(schermo, "tastierino");
        ASSERT_NE(tastierino, nullptr);
        for (const QString& t : tasti) {
            QWidget* tasto =
                trovaTesto(tastierino, t == ui::conto::kCancella ? QStringLiteral("Cancella") : t);
            ASSERT_NE(tasto, nullptr) << t.toStdString();
            clicca(tasto);
        }
    }
    ui::conto::BottonePagamento* tessera(const QString& descrizione) {
        for (auto* t : schermo->findChildren<ui::conto::BottonePagamento*>()) {
            if (t->isVisible() && t->modalita().descrizione == descrizione) return t;
        }
        return nullptr;
    }
    QAbstractButton* azione() { return trova<QAbstractButton>(schermo, "azione"); }
    const ui::ContoScreen::Calcolo& calcolo() { return *schermo->calcolo(); }

    QList<qint64> ids;
    ui::ContoScreen* schermo = nullptr;

    std::unique_ptr<esiti::Emissione> emissione;
    QList<RisultatoRt> esiti;
    QList<qint64> stampati;
    qint64 numero = 122;
    bool trattieni = false;
    struct Attesa {
        std::shared_ptr<QPromise<RisultatoRt>> promessa;
        qint64 documentoId = 0;
        RisultatoRt esito;
    };
    QList<Attesa> inAttesa;
    QFuture<QVariant> chiusa;
};

}  // namespace tavolex::test
