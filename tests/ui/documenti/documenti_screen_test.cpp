/*
 * Drives the documents screen on a test database and window: documents are created or altered, the
 * screen is opened, and rows, detail, labels and messages are read after waiting for the
 * asynchronous loads. A wide window shows the detail in a panel beside the list, a narrow one on a
 * page pushed over it, and several tests repeat the same steps at both sizes. Such a loop first
 * returns to the first page and clears the deferred widgets, then resizes, then opens the screen.
 * Where rows change by SQL under an open screen and the test waits for it to follow, the write is
 * also reported by table name.
 */
#include <QScrollArea>

#include "esiti/testi_chiusura.h"
#include "prova_documenti.h"
#include "ui/scegli_data.h"

namespace tavolex::test {
namespace {

using ui::_Dettaglio;

// Adds the pair of a kept invoice and the one made in its place, and lookups that work in both
// layouts. A window narrower than 600 is treated as a phone throughout these tests.
class Documenti : public ProvaDocumenti {
protected:
    // Rossi's invoice whose closing may have gone out, kept when the
    // customer was changed, and Bianchi's invoice of the same bill made in
    // its place, which failed: the order owes it nothing while the kept one
    // stands.
    std::pair<qint64, qint64> fatturaTenutaERifatta(std::optional<qint64> tavolo) {
        const qint64 tenuta = documento({{"Menù pranzo", 2250}}, tavolo, kFattura);
        // Copied in SQL so that both invoices share one order, amount and dates. The uuid suffix
        // and numero + 100 keep the copy distinct from its source. cliente_id is still that of
        // Rossi, so the name Bianchi can only come from the cliente_json snapshot.
        eseguiSql(
            s().db(),
            QStringLiteral(
                "INSERT INTO documenti (uuid, numero, anno, emesso_il, data_contabile, "
                "totale_cent, tipo, comanda_id, stato_fiscale, rt_errore, cliente_id, "
                "cliente_json) "
                "SELECT uuid || '-b', numero + 100, anno, emesso_il, data_contabile, "
                "totale_cent, tipo, comanda_id, 'ERRORE', 'Stampa non avvenuta.', cliente_id, "
                "'{\"ragione_sociale\":\"Bianchi Spa\",\"partita_iva\":\"09876543210\"}' "
                "FROM documenti WHERE id = ?"),
            {tenuta});
        // Keeping comanda_riga_id ties both invoices to the same order lines. MAX(id) means the
        // invoice inserted just above, so no other document may be added between the two
        // statements.
        eseguiSql(s().db(),
                  QStringLiteral(
                      "INSERT INTO documento_righe (documento_id, comanda_riga_id, descrizione, "
                      "quantita, prezzo_cent, importo_cent, aliquota_bp, reparto_rt) SELECT "
                      "(SELECT MAX(id) FROM documenti), comanda_riga_id, descrizione, quantita, "
                      "prezzo_cent, importo_cent, aliquota_bp, reparto_rt FROM documento_righe "
                      "WHERE documento_id = ?"),
                  {tenuta});
        // Both invoices end up in state ERRORE; the kFatturaSostituita text in rt_errore is what
        // sets the kept one apart from a plain failure.
        eseguiSql(s().db(),
                  QStringLiteral("UPDATE documenti SET stato_fiscale = 'ERRORE', rt_errore = ?, "
                                 "rt_data_ora = emesso_il WHERE id = ?"),
                  {kFatturaSostituita, tenuta});
        // Takes the last entry as the copy, which relies on documenti() listing in order of
        // insertion.
        return {tenuta, documenti().last().id};
    }
    // dettaglio is null when the detail could not be opened, so callers assert on it first. It is
    // a plain pointer into the screen: once another document may have taken its place, use
    // dettaglioMostrato() instead.
    struct Aperta {
        qint64 tenuta, rifatta;
        _Dettaglio* dettaglio;
    };
    // A fresh screen at that size over a new pair, the made-again invoice's
    // detail open: its re-issue settles the kept one on the printer first,
    // so it is offered.
    Aperta rifattaAperta(const QSize& misura, std::optional<qint64> tavolo) {
        // The previous screen has to be gone before the resize, or its widgets could still answer
        // lookups meant for the new one.
        nav().popToFirst();
        eliminaRimandati();
        finestra->resize(misura);
        const auto [tenuta, rifatta] = fatturaTenutaERifatta(tavolo);
        apri();
        _Dettaglio* d = apriDettaglio(rifatta, misura.width() < 600);
        if (d != nullptr) {
            EXPECT_NE(d->bottoneRiemetti(), nullptr);
            // A kept invoice that is not recorded as printed must not count as payment of the
            // order, so the notice that everything is paid has to be absent while "Riemetti" is
            // there.
            EXPECT_EQ(testoCon(d, QStringLiteral("già tutto pagato")), QString());
        }
        return {tenuta, rifatta, d};
    }
    // The visible text of the detail that holds `parte`, empty for none.
    static QString testoCon(const QWidget* radice, const QString& parte) {
        // Visibility is judged relative to radice, so a label hidden inside the detail does not
        // count even if it still holds the words. The first match is returned whole, which lets
        // callers compare the full sentence.
        for (const QLabel* l : radice->findChildren<QLabel*>())
            if (l->isVisibleTo(radice) && l->text().contains(parte)) return l->text();
        return {};
    }
    // The detail shown now: the tablet's panel, or the phone's top page.
    _Dettaglio* dettaglioMostrato(bool telefono) {
        // Looked up anew at each call, because the screen may swap the detail for that of another
        // document. The result can be null while nothing is shown, so waiting callers test it
        // before use.
        if (!telefono) return schermo->dettaglio();
        return nav().paginaInCima()->findChild<_Dettaglio*>();
    }
};

TEST_F(Documenti, theListFollowsTheDayAndItsArrows) {
    const qint64 ieri = stampato({{"Pizza", 1200}}, std::nullopt, 3);
    sposta(ieri, QDateTime(QDate(2026, 3, 13), QTime(21, 0)));
    const qint64 primo = stampato({{"Acqua", 250}}, 1, 4);
    sposta(primo, QDateTime(QDate(2026, 3, 14), QTime(19, 10)));
    const qint64 secondo = inErrore({{"Vino", 1800}});
    apri();

    EXPECT_EQ(giornoMostrato(), QStringLiteral("Oggi, sabato 14/03/2026"));
    // Newest first: the failed document keeps the test clock's 20:30, while the other was moved to
    // 19:10.
    EXPECT_EQ(ids(), (QList<qint64>{secondo, primo}));
    // Neither yesterday's 12,00 nor the failed 18,00 enters the total; only the printed 2,50 does.
    EXPECT_EQ(riepilogo(), QStringLiteral("1 documento emesso · 2,50 € · 1 non emesso"));
    ui::_RigaDocumento* r = schermo->elencoDocumenti()->riga(primo);
    EXPECT_EQ(r->ora(), QStringLiteral("19:10"));
    EXPECT_EQ(r->nome(), QStringLiteral("Scontrino n. 4"));
    EXPECT_EQ(r->sottotitolo(), QStringLiteral("Tavolo 1 · ") + contanti().descrizione);
    // A printed document carries no state word in its row; the failed one below does.
    EXPECT_EQ(r->stato(), QString());
    EXPECT_EQ(schermo->elencoDocumenti()->riga(secondo)->stato(), QStringLiteral("Non emesso"));
    EXPECT_EQ(schermo->elencoDocumenti()->riga(secondo)->sottotitolo().left(5),
              QStringLiteral("Banco"));

    auto* dopo = trova<QAbstractButton>(schermo, "giorno_dopo");
    auto* prima = trova<QAbstractButton>(schermo, "giorno_prima");
    // Today is the last day that can be shown, so the forward arrow stays off until the day moves
    // back.
    EXPECT_FALSE(dopo->isEnabled());
    clicca(prima);
    // The day's documents load asynchronously, so the rows are read only once elenco() holds a
    // value.
    ASSERT_TRUE(attendi([&] { return schermo->elenco().has_value(); }));
    EXPECT_EQ(giornoMostrato(), QStringLiteral("venerdì 13/03/2026"));
    EXPECT_EQ(ids(), QList<qint64>{ieri});
    EXPECT_TRUE(dopo->isEnabled());
    // Back without a lower limit.
    for (int i = 0; i < 3; ++i) clicca(prima);
    EXPECT_EQ(schermo->giorno(), QDate(2026, 3, 10));
    ASSERT_TRUE(attendi([&] { return schermo->elencoDocumenti()->vuoto(); }));
    EXPECT_NE(trovaTesto(schermo, "Nessun documento in questo giorno."), nullptr);
    for (int i = 0; i < 4; ++i) clicca(dopo);
    EXPECT_EQ(schermo->giorno(), QDate(2026, 3, 14));
    EXPECT_FALSE(dopo->isEnabled());
    // A click on the disabled arrow must leave the day where it is.
    clicca(dopo);
    EXPECT_EQ(schermo->giorno(), QDate(2026, 3, 14));
    salvaSchermata(finestra.get(), "documenti_tablet");
}

TEST_F(Documenti, theListFollowsTheDatabaseAndKeepsItsRows) {
    const qint64 a = stampato({{"Pizza", 1200}});
    apri();
    // Kept to compare addresses after the refresh: an equal pointer proves that the new document
    // was added without rebuilding the existing rows. If rows were rebuilt this pointer would
    // dangle, so it is compared and not dereferenced.
    ui::_RigaDocumento* riga = schermo->elencoDocumenti()->riga(a);
    const qint64 b = stampato({{"Birra", 500}});
    ASSERT_TRUE(attendi([&] {
        return riepilogo() == QStringLiteral("2 documenti emessi · 17,00 €");
    })) << riepilogo().toStdString();
    EXPECT_EQ(schermo->elencoDocumenti()->riga(a), riga);
    // The new document goes to the top although the older row's widget is kept, so the list
    // inserts above existing rows.
    EXPECT_EQ(ids().first(), b);
}

TEST_F(Documenti, openedBeforeFiveTheDayIsThePreviousOne) {
    // Set before the screen opens. At 03:00 on the 15th the working day is still the 14th, so
    // "Oggi" names the 14th and the forward arrow is off even though the calendar date has
    // changed.
    orologio->set(QDateTime(QDate(2026, 3, 15), QTime(3, 0)));
    apri();
    EXPECT_EQ(schermo->oggi(), QDate(2026, 3, 14));
    EXPECT_EQ(giornoMostrato(), QStringLiteral("Oggi, sabato 14/03/2026"));
    EXPECT_FALSE(trova<QAbstractButton>(schermo, "giorno_dopo")->isEnabled());
}

TEST_F(Documenti, theChooserGoesToTheDayPicked) {
    apri();
    clicca(trova(schermo, "scegli_giorno"));
    // Waits for the date picker itself, since the dialog fills asynchronously and the pointer
    // below would otherwise be null.
    ASSERT_TRUE(attendi([&] { return dialogo()->findChild<ui::SceltaData*>() != nullptr; }));
    auto* picker = dialogo()->findChild<ui::SceltaData*>();
    EXPECT_NE(trovaTesto(dialogo(), "Documenti del giorno"), nullptr);
    EXPECT_EQ(picker->scelta(), QDate(2026, 3, 14));
    // No day after today can be taken.
    picker->mostraMese(QDate(2026, 4, 1));
    // Asked for April, the picker stays on March: today is 14/03/2026, so no day in April could be
    // chosen.
    EXPECT_EQ(picker->mese(), QDate(2026, 3, 1));
    salvaSchermata(finestra.get(), "documenti_scelta_giorno");
    // The signal is emitted directly, so this covers what the screen does with a confirmed day,
    // not the tapping of a calendar cell. The day chosen lies in an earlier year to show that the
    // past is open.
    Q_EMIT picker->confermata(QDate(2025, 12, 24));
    ASSERT_TRUE(attendi([&] { return schermo->giorno() == QDate(2025, 12, 24); }));
    EXPECT_EQ(giornoMostrato(), QStringLiteral("mercoledì 24/12/2025"));
}

TEST_F(Documenti, theTabletSelectionShowsTheDetailAndADayChangeClearsIt) {
    // After the rows come the table, the printed number and the closure number, which the labels
    // below repeat.
    const qint64 id = stampato({{"Pizza", 1200}, {"Acqua", 250}}, 2, 7, 41);
    apri();
    EXPECT_NE(trovaTesto(schermo, "Tocca un documento per vederlo."), nullptr);
    _Dettaglio* d = scegli(id);
    EXPECT_TRUE(schermo->elencoDocumenti()->riga(id)->selezionata());
    EXPECT_EQ(trova<QLabel>(d, "nome_documento")->text(), QStringLiteral("Scontrino n. 7"));
    EXPECT_EQ(trova<QLabel>(d, "quando")->text(),
              QStringLiteral("14/03/2026 20:30 · chiusura n. 41"));
    EXPECT_EQ(trova<QLabel>(d, "dove")->text(), QStringLiteral("Tavolo 2 · emesso da Mario"));
    EXPECT_NE(trovaTesto(d, "1 × Pizza"), nullptr);
    EXPECT_NE(trovaTesto(d, "14,50 €"), nullptr);
    EXPECT_NE(trovaTesto(d, "Emesso"), nullptr);
    EXPECT_NE(trovaTesto(d, "Ristampa copia"), nullptr);
    EXPECT_NE(trovaTesto(d, "Annulla sulla stampante fiscale"), nullptr);
    // A printed receipt offers a copy and a void; re-issue belongs to documents that did not come
    // out.
    EXPECT_EQ(trovaTesto(d, "Riemetti"), nullptr);
    salvaSchermata(finestra.get(), "documenti_dettaglio_scontrino");

    clicca(trova(schermo, "giorno_prima"));
    // Selection and panel have to be cleared together, or a document of the 14th would stay open
    // beside the list of the 13th.
    EXPECT_FALSE(schermo->selezione().has_value());
    EXPECT_EQ(schermo->dettaglio(), nullptr);
    EXPECT_NE(trovaTesto(schermo, "Tocca un documento per vederlo."), nullptr);
}

TEST_F(Documenti, aVoidShowsItsReceiptAndTheReceiptItsVoid) {
    const qint64 id = stampato({{"Pizza", 1200}}, 3, 9);
    // The void is recorded as a document of its own with its own id, so it gets a separate row in
    // the list.
    const qint64 annullo = await(s().conto().registraAnnullo(id, false)).first;
    apri();
    ui::_RigaDocumento* riga = schermo->elencoDocumenti()->riga(annullo);
    EXPECT_EQ(riga->importo(), QStringLiteral("-12,00 €"));
    EXPECT_EQ(riga->sottotitolo(), QStringLiteral("Tavolo 3"));
    EXPECT_EQ(schermo->elencoDocumenti()->riga(id)->stato(), QStringLiteral("Annullato"));
    // Zero, not -12,00. The receipt already left the takings when it became "Annullato";
    // subtracting the void's amount as well would take the sale away twice. The minus appears only
    // in the void's own row.
    EXPECT_EQ(riepilogo(), QStringLiteral("0 documenti emessi · 0,00 €"));

    _Dettaglio* d = scegli(annullo);
    EXPECT_NE(trovaTesto(d, "Annulla lo scontrino n. 9 del 14/03/2026 20:30"), nullptr);
    // A void can be neither copied nor voided in its turn.
    EXPECT_EQ(d->bottoneCopia(), nullptr);
    EXPECT_EQ(d->bottoneAnnulla(), nullptr);
    d = scegli(id);
    EXPECT_NE(trovaTesto(d, "Annullato sulla RT il 14/03/2026 alle 20:30"), nullptr);
    EXPECT_NE(trovaTesto(d, "Annullato"), nullptr);
    // Once voided, a receipt must not offer a second void.
    EXPECT_EQ(d->bottoneAnnulla(), nullptr);
    salvaSchermata(finestra.get(), "documenti_dettaglio_annullato");
}

TEST_F(Documenti, aShareShowsOneLineAndTheWholeOrdersDishes) {
    const qint64 o = await(s().repo().apriComanda(0, 4));
    await(s().repo().aggiungiVoceLibera(o, QStringLiteral("Tagliata"), 2400, 1));
    const qint64 dolce =
        await(s().repo().aggiungiVoceLibera(o, QStringLiteral("Tiramisù"), 600, 1));
    await(s().repo().omaggio(dolce, 1));
    // importoQuota makes this document a share: it collects 10,00 of the 24,00 the order is worth.
    // Its own content is therefore the single line "Quota conto", and the dishes belong to the
    // order as a whole.
    const qint64 id = await(s().conto().creaDocumento({.comandaId = o,
                                                       .pagamenti = {{contanti(), 1000, 0}},
                                                       .importoQuota = 1000,
                                                       .tipo = kCommerciale}));
    await(s().conto().segnaStampato(id));
    apri();
    _Dettaglio* d = scegli(id);
    EXPECT_NE(trovaTesto(d, "Quota conto"), nullptr);
    // The dishes stay folded until asked for.
    QWidget* tagliata = trovaTesto(d, "1 × Tagliata");
    // While folded, the dishes may either not exist yet or exist hidden; the test accepts both.
    EXPECT_TRUE(tagliata == nullptr || !tagliata->isVisible());
    auto* piatti = d->findChild<ui::_PiattiConto*>();
    ASSERT_NE(piatti, nullptr);
    // The gifted dessert counts as one of the 2 entries but not in the amount: 24,00, not 30,00.
    EXPECT_EQ(piatti->sottotitolo(), QStringLiteral("2 voci · conto intero 24,00 €"));
    EXPECT_FALSE(piatti->aperto());
    clicca(trova(piatti, "piatti_testa"));
    EXPECT_TRUE(piatti->aperto());
    EXPECT_NE(trovaTesto(piatti, "1 × Tiramisù"), nullptr);
    EXPECT_NE(trovaTesto(piatti, "omaggio"), nullptr);
    salvaSchermata(finestra.get(), "documenti_dettaglio_quota");
}

TEST_F(Documenti, anInvoiceShowsItsCustomerAndNoVoid) {
    const qint64 id = documento({{"Menù pranzo", 1500}}, std::nullopt, kFattura);
    await(s().conto().segnaStampato(id, 2));
    apri();
    _Dettaglio* d = scegli(id);
    EXPECT_NE(trovaTesto(d, "Rossi Srl"), nullptr);
    EXPECT_NE(trovaTesto(d, "P.IVA 01234567890"), nullptr);
    EXPECT_NE(d->bottoneCopia(), nullptr);
    // In place of the void button the detail explains why an invoice has none; a copy is still
    // offered.
    EXPECT_EQ(d->bottoneAnnulla(), nullptr);
    EXPECT_NE(trovaTesto(d,
                         "Una fattura non si annulla dalla stampante fiscale: serve una nota "
                         "di credito."),
              nullptr);
    salvaSchermata(finestra.get(), "documenti_dettaglio_fattura");
    // An unreadable snapshot shows no customer lines, followed without a tap.
    await(s().db().run([id](Conn& c) {
        c.execute(QStringLiteral("UPDATE documenti SET cliente_json = '{rotto' WHERE id = ?"),
                  {id});
        c.reportWrite(QStringLiteral("documenti"), WriteKind::Update);
    }));
    ASSERT_TRUE(attendi([&] { return trovaTesto(d, "Rossi Srl") == nullptr; }));
    // Only the customer lines disappear. The document still loads, and the same detail widget
    // stays in place instead of being replaced.
    EXPECT_TRUE(d->vista().has_value());
    EXPECT_EQ(schermo->dettaglio(), d);
}

TEST_F(Documenti, theListNamesEachReceiptByItsClosureAndAnInvoiceByItsCustomer) {
    // Three receipts n. 1 of one day, in two closures and one whose closure
    // no reading gave; an invoice issued.
    const qint64 a = stampato({{"Acqua", 250}}, std::nullopt, 1, 42);
    const qint64 b = stampato({{"Caffè", 150}}, std::nullopt, 1, 43);
    const qint64 c = stampato({{"Vino", 1800}}, std::nullopt, 1);
    const qint64 f = documento({{"Menù pranzo", 1500}}, std::nullopt, kFattura);
    await(s().conto().segnaStampato(f, 8, 43));
    apri();
    // All four documents must be listed before any row is looked up.
    ASSERT_TRUE(attendi([&] { return ids().size() == 4; }));
    struct Caso {
        qint64 id;
        const char* nome;
        const char* sottotitolo;
    };
    const QString pagato = QStringLiteral(" · ") + contanti().descrizione;
    // With a known closure the name joins closure and number, each padded to four digits: 42 and 1
    // give 0042-0001. That is what tells the receipts a and b apart, both numbered 1. Without a
    // closure the name falls back to the bare number, and the invoice reads "n. 8" even though its
    // closure is known.
    for (const Caso& k :
         {Caso{a, "Scontrino n. 0042-0001", "Banco"}, Caso{b, "Scontrino n. 0043-0001", "Banco"},
          Caso{c, "Scontrino n. 1", "Banco"}, Caso{f, "Fattura n. 8", "Banco · Rossi Srl"}}) {
        SCOPED_TRACE(k.nome);
        const ui::_RigaDocumento* r = schermo->elencoDocumenti()->riga(k.id);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->nome(), QString::fromUtf8(k.nome));
        EXPECT_EQ(r->sottotitolo(), QString::fromUtf8(k.sottotitolo) + pagato);
    }
    salvaSchermata(finestra.get(), "documenti_chiusure_e_cliente");
}

TEST_F(Documenti, aGiftedRowReadsOmaggio) {
    const qint64 o = await(s().repo().apriComanda(0, std::nullopt));
    await(s().repo().aggiungiVoceLibera(o, QStringLiteral("Caffè"), 150, 1));
    const qint64 gratis = await(s().repo().aggiungiVoceLibera(o, QStringLiteral("Amaro"), 300, 1));
    // Priced at zero but not gifted: it has to read 0,00, while only the gifted Amaro reads
    // "omaggio". The payment of 150 covers the coffee alone.
    await(s().repo().aggiungiVoceLibera(o, QStringLiteral("Pane"), 0, 1));
    await(s().repo().omaggio(gratis, 1));
    const qint64 id = await(s().conto().creaDocumento(
        {.comandaId = o, .pagamenti = {{contanti(), 150, 0}}, .tipo = kCommerciale}));
    apri();
    _Dettaglio* d = scegli(id);
    EXPECT_NE(trovaTesto(d, "omaggio"), nullptr);
    EXPECT_NE(trovaTesto(d, "0,00"), nullptr);
    // The document was created but not marked as printed, so it can be re-issued and there is
    // nothing to copy.
    EXPECT_NE(d->bottoneRiemetti(), nullptr);
    EXPECT_EQ(d->bottoneCopia(), nullptr);
}

// A document that never reached the printer names who made it, a printed
// one who issued it; on a tablet's panel and on a phone's page alike.
TEST_F(Documenti, aDocumentNeverIssuedNamesWhoMadeIt) {
    // The failed document has to stay first: the phone part below recognises it by casi[0] to save
    // its picture. The second is merely created, the third printed, so both kinds of unprinted
    // document are covered.
    const std::pair<qint64, QString> casi[] = {
        {inErrore({{"Pizza", 1200}}), QStringLiteral("Banco · creato da Mario")},
        {documento({{"Acqua", 250}}, 2), QStringLiteral("Tavolo 2 · creato da Mario")},
        {stampato({{"Vino", 1800}}, 3, 9, 41), QStringLiteral("Tavolo 3 · emesso da Mario")},
    };
    apri();
    for (const auto& [id, riga] : casi) {
        scegli(id);
        // The panel's detail of this document, not of the one before.
        ASSERT_TRUE(attendi([&] {
            _Dettaglio* d = schermo->dettaglio();
            return d != nullptr && d->vista() && d->vista()->documento.id == id;
        }));
        EXPECT_EQ(trova<QLabel>(schermo->dettaglio(), "dove")->text(), riga);
    }
    salvaSchermata(finestra.get(), "documenti_dettaglio_non_emesso");

    // Second half, on a phone: the same documents are reused, only the screen is opened again at
    // the new width.
    nav().popToFirst();
    eliminaRimandati();
    finestra->resize(400, 800);
    apri();
    for (const auto& [id, riga] : casi) {
        clicca(schermo->elencoDocumenti()->riga(id));
        ASSERT_TRUE(attendi([&] { return nav().paginaInCima() != schermo; }));
        auto* d = nav().paginaInCima()->findChild<_Dettaglio*>();
        // The page is on top before its document has loaded; until then vista() is empty and the
        // labels cannot be relied on.
        ASSERT_TRUE(attendi([&] { return d->vista().has_value(); }));
        EXPECT_EQ(trova<QLabel>(d, "dove")->text(), riga);
        if (id == casi[0].first) {
            salvaSchermata(finestra.get(), "documenti_telefono_dettaglio_non_emesso");
        }
        // Each document opens on its own page over the list, so the next row can be tapped only
        // once the list is back on top.
        clicca(trova(nav().paginaInCima(), "indietro"));
        ASSERT_TRUE(attendi([&] { return nav().paginaInCima() == schermo; }));
    }
}

TEST_F(Documenti, aKeptDocumentShowsAsBeingCheckedAndIsNeverReissued) {
    // Rossi's invoice whose closing may have gone out, kept when the bill was
    // made again; the one made again failed too. Two rows of the same table
    // and amount, each naming its customer: the kept one says so and offers
    // no "Riemetti"; the other does.
    const qint64 tenuta = documento({{"Menù pranzo", 2000}}, 1, kFattura);
    // Written before any screen is opened, so the first load already finds it and the write needs
    // no report.
    eseguiSql(s().db(),
              QStringLiteral("UPDATE documenti SET stato_fiscale = 'ERRORE', rt_errore = ?, "
                             "rt_data_ora = emesso_il WHERE id = ?"),
              {kFatturaSostituita, tenuta});
    const qint64 rifatta = inErrore({{"Menù pranzo", 2000}}, kFattura);
    for (const QSize misura : {QSize(1280, 800), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        nav().popToFirst();
        eliminaRimandati();
        finestra->resize(misura);
        apri();
        ASSERT_TRUE(attendi([&] { return schermo->elencoDocumenti()->riga(tenuta) != nullptr; }));
        const ui::_RigaDocumento* riga = schermo->elencoDocumenti()->riga(tenuta);
        EXPECT_EQ(riga->stato(), QStringLiteral("In verifica"));
        // Where other rows end with the means of payment, the kept invoice's row ends with what is
        // being done about it.
        EXPECT_EQ(riga->accessibleDescription(),
                  QStringLiteral("Tavolo 1 · Rossi Srl · la verifico sulla stampante fiscale"));
        EXPECT_EQ(schermo->elencoDocumenti()->riga(rifatta)->stato(), QStringLiteral("Non emesso"));
        EXPECT_EQ(schermo->elencoDocumenti()->riga(rifatta)->accessibleDescription(),
                  QStringLiteral("Banco · Rossi Srl · ") + contanti().descrizione);
        const bool telefono = misura.width() < 600;
        salvaSchermata(finestra.get(),
                       telefono ? "documenti_telefono_tenuta" : "documenti_tablet_tenuta");
        _Dettaglio* d = apriDettaglio(tenuta, telefono);
        EXPECT_EQ(d->bottoneRiemetti(), nullptr);
        EXPECT_EQ(trova<QLabel>(d, "dove")->text(), QStringLiteral("Tavolo 1 · creato da Mario"));
        // The notice is the stored error text followed by how the invoice will be settled, so a
        // change to kFatturaSostituita also changes what this detail shows.
        EXPECT_NE(trovaTesto(d, kFatturaSostituita +
                                    QStringLiteral(
                                        " Non si riemette: il prossimo documento stampato, di "
                                        "questo o di un altro conto, o la chiusura giornaliera, la "
                                        "registra come stampata se è uscita o la scarta se non è "
                                        "uscita; se la stampante non lo può più dire, chiede a "
                                        "te.")),
                  nullptr);
        salvaSchermata(finestra.get(), telefono
                                           ? QStringLiteral("documenti_telefono_tenuta_dettaglio")
                                           : QStringLiteral("documenti_tenuta"));
        if (telefono) {
            clicca(trova(nav().paginaInCima(), "indietro"));
            ASSERT_TRUE(attendi([&] { return nav().paginaInCima() == schermo; }));
        }
        // The plain failure does offer the button at the same size. This shows that the button
        // missing above is due to the kept mark and not to the state ERRORE, which both share.
        EXPECT_NE(apriDettaglio(rifatta, telefono)->bottoneRiemetti(), nullptr);
    }
}

TEST_F(Documenti, aPhoneOpensTheDocumentOnAPageOfItsOwn) {
    const qint64 id = stampato({{"Pizza", 1200}}, std::nullopt, 5);
    finestra->resize(400, 800);
    apri();
    // At this width the panel is not built at all. The tap pushes a page instead, which is why the
    // selection checked below stays empty.
    EXPECT_EQ(trova(schermo, "pannello_dettaglio"), nullptr);
    salvaSchermata(finestra.get(), "documenti_telefono");
    clicca(schermo->elencoDocumenti()->riga(id));
    ASSERT_TRUE(attendi([&] { return nav().paginaInCima() != schermo; }));
    QWidget* pagina = nav().paginaInCima();
    auto* d = pagina->findChild<_Dettaglio*>();
    ASSERT_TRUE(attendi([&] { return d->vista().has_value(); }));
    EXPECT_NE(trovaTesto(pagina, "Scontrino"), nullptr);
    EXPECT_FALSE(schermo->selezione().has_value());
    EXPECT_TRUE(bersagliPiccoli(pagina).isEmpty());
    salvaSchermata(finestra.get(), "documenti_telefono_dettaglio");
}

TEST_F(Documenti, aDocumentTheOrderNoLongerOwesOffersNoReissue) {
    // The bill's receipt failed; the order was then paid by another one on
    // paper. The archive says why and offers no "Riemetti" it would refuse.
    const qint64 rifiutato = inErrore({{"Menù pranzo", 2000}});
    // The paying receipt is a copy on the same comanda_id, already STAMPATO with number 7 and for
    // the same total. Sharing the order is what makes the failed receipt no longer owed; a receipt
    // of another order would not do.
    eseguiSql(s().db(),
              QStringLiteral(
                  "INSERT INTO documenti (uuid, numero, anno, emesso_il, data_contabile, "
                  "totale_cent, tipo, comanda_id, stato_fiscale, rt_numero_doc) SELECT uuid || "
                  "'-b', numero + 100, anno, emesso_il, data_contabile, totale_cent, tipo, "
                  "comanda_id, 'STAMPATO', 7 FROM documenti WHERE id = ?"),
              {rifiutato});
    // The lines are copied with their comanda_riga_id, so the printed receipt covers the very
    // order lines that the failed one was made for.
    eseguiSql(s().db(),
              QStringLiteral(
                  "INSERT INTO documento_righe (documento_id, comanda_riga_id, descrizione, "
                  "quantita, prezzo_cent, importo_cent, aliquota_bp, reparto_rt) SELECT (SELECT "
                  "MAX(id) FROM documenti), comanda_riga_id, descrizione, quantita, prezzo_cent, "
                  "importo_cent, aliquota_bp, reparto_rt FROM documento_righe WHERE "
                  "documento_id = ?"),
              {rifiutato});
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        nav().popToFirst();
        eliminaRimandati();
        finestra->resize(misura);
        apri();
        const bool telefono = misura.width() < 600;
        _Dettaglio* d = apriDettaglio(rifiutato, telefono);
        EXPECT_EQ(d->bottoneRiemetti(), nullptr);
        // Kind, number and amount in this sentence are those of the receipt that paid, not of the
        // failed one on show. With no table the bill is called "al banco".
        EXPECT_NE(trovaTesto(d, QStringLiteral("Questo documento non è stato emesso: il conto al "
                                               "banco è già tutto pagato dallo scontrino n. 7 da "
                                               "20,00 €.")),
                  nullptr);
        salvaSchermata(finestra.get(), telefono ? QStringLiteral("documenti_telefono_non_dovuto")
                                                : QStringLiteral("documenti_non_dovuto"));
        if (telefono) {
            clicca(trova(nav().paginaInCima(), "indietro"));
            ASSERT_TRUE(attendi([&] { return nav().paginaInCima() == schermo; }));
        }
    }
}

// The kept invoice is found printed by another sale's attempt, which drops
// the invoice made in its place while its detail is open: the detail shows
// the kept one, recorded, and says so; its row leaves the list.
TEST_F(Documenti, theDetailOfADocumentGoneShowsWhatStandsForTheSale) {
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        const bool telefono = misura.width() < 600;
        // Table 1 serves both sizes: recording the kept invoice settles its bill, unlike in the
        // next test, where each size needs a table of its own.
        const auto [tenuta, rifatta, d] = rifattaAperta(misura, 1);
        ASSERT_NE(d, nullptr);
        // Records the kept invoice as printed with number 20 and drops rifatta, the very document
        // on show. From here on d may no longer be the current detail, so it is looked up again
        // below.
        await(s().conto().registraSostituita(tenuta, 20, 5, rifatta));
        ASSERT_TRUE(attendi([&] {
            _Dettaglio* ora = dettaglioMostrato(telefono);
            // The id alone is not enough: the detail can already be that of the kept invoice while
            // its content is still loading.
            return ora != nullptr && ora->documentoId() == tenuta && ora->vista().has_value();
        }));
        _Dettaglio* ora = dettaglioMostrato(telefono);
        EXPECT_EQ(ora->vista()->documento.statoFiscale, kStampato);
        EXPECT_EQ(trova<QLabel>(ora, "nome_documento")->text(), QStringLiteral("Fattura n. 20"));
        // The invoice now on show is itself the one that paid, so it must not claim that the bill
        // was already paid by something else.
        EXPECT_EQ(testoCon(ora, QStringLiteral("già tutto pagato")), QString());
        EXPECT_EQ(ora->bottoneRiemetti(), nullptr);
        ASSERT_TRUE(attendi([&] {
            return avviso() == QStringLiteral("La fattura n. 20 è stata registrata come stampata.");
        })) << avviso().toStdString();
        // Waited for separately, since the list refreshes on its own and may lag behind the detail
        // and the message.
        ASSERT_TRUE(attendi([&] { return schermo->elencoDocumenti()->riga(rifatta) == nullptr; }));
        if (telefono) {
            EXPECT_EQ(trova<QLabel>(nav().paginaInCima(), "titolo_pagina")->text(),
                      QStringLiteral("Fattura"));
        } else {
            // On a tablet the selection has to move along with the detail; otherwise it would
            // point to a row that has left the list. A phone keeps no selection, so its page title
            // is checked instead.
            EXPECT_EQ(schermo->selezione(), tenuta);
            EXPECT_TRUE(schermo->elencoDocumenti()->riga(tenuta)->selezionata());
        }
        salvaSchermata(finestra.get(), telefono ? QStringLiteral("documenti_telefono_registrata")
                                                : QStringLiteral("documenti_registrata"));
    }
}

// The invoice made again is shown while another document of its sale comes
// to stand printed: "Riemetti" goes and the reason comes without a tap; once
// that one is gone again, "Riemetti" is back. Shown instead, the kept one
// gives way to it, and the detail says why.
TEST_F(Documenti, theDetailFollowsTheStateOfItsSale) {
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        const bool telefono = misura.width() < 600;
        // A table each: these bills stay open.
        const auto [tenuta, rifatta, d] = rifattaAperta(misura, telefono ? 2 : 1);
        ASSERT_NE(d, nullptr);
        // Changes only the kept invoice, never the one on show. Whatever then changes in the
        // detail proves that it follows the other documents of its sale and not just its own row.
        const auto stato = [&](const char* valore) {
            await(s().db().run([tenuta, valore](Conn& c) {
                c.execute(QStringLiteral("UPDATE documenti SET stato_fiscale = ? WHERE id = ?"),
                          {QString::fromLatin1(valore), tenuta});
                c.reportWrite(QStringLiteral("documenti"), WriteKind::Update);
            }));
        };
        stato("STAMPATO");
        ASSERT_TRUE(attendi([&] { return d->bottoneRiemetti() == nullptr; }));
        // Losing the button is not enough: the detail also has to say which kind of document paid.
        EXPECT_NE(testoCon(d, QStringLiteral("già tutto pagato dalla fattura")), QString());
        salvaSchermata(finestra.get(), telefono ? QStringLiteral("documenti_telefono_pagato")
                                                : QStringLiteral("documenti_pagato"));
        stato("ERRORE");
        ASSERT_TRUE(attendi([&] { return d->bottoneRiemetti() != nullptr; }));
        // The document on show never went away, so both changes must be taken in by the same
        // widget.
        EXPECT_EQ(dettaglioMostrato(telefono), d);
        EXPECT_EQ(testoCon(d, QStringLiteral("già tutto pagato")), QString());
        salvaSchermata(finestra.get(), telefono ? QStringLiteral("documenti_telefono_riemetti")
                                                : QStringLiteral("documenti_riemetti"));
        await(s().conto().lasciaSostituita(tenuta, rifatta));

        // The other way round: the kept one shown while it gives way.
        if (telefono) {
            clicca(trova(nav().paginaInCima(), "indietro"));
            ASSERT_TRUE(attendi([&] { return nav().paginaInCima() == schermo; }));
        }
        // Tables 3 and 4 keep this pair clear of the bills opened above on 1 and 2.
        const auto [tenuta2, rifatta2] = fatturaTenutaERifatta(telefono ? 4 : 3);
        _Dettaglio* k = apriDettaglio(tenuta2, telefono);
        ASSERT_NE(k, nullptr);
        await(s().conto().lasciaSostituita(tenuta2, rifatta2));
        ASSERT_TRUE(attendi([&] {
            _Dettaglio* ora = dettaglioMostrato(telefono);
            // Waiting for the button as well makes sure that the state of the sale has been read,
            // not only that the id has switched.
            return ora != nullptr && ora->documentoId() == rifatta2 &&
                   ora->bottoneRiemetti() != nullptr;
        }));
        // Said with its table, customer and amount and what the table still
        // owes: as the message, and in the detail that follows its sale.
        const QString atteso =
            QStringLiteral("La fattura di Rossi Srl del tavolo %1 (22,50 €) non è uscita: il "
                           "conto del tavolo %1 va ancora emesso (22,50 €).")
                .arg(telefono ? 4 : 3);
        // A single arg() fills both places of %1, so the table appears in both halves of the
        // sentence. The text is compared whole, and the detail must carry exactly the same
        // sentence as the message.
        ASSERT_TRUE(attendi([&] { return avviso() == atteso; })) << avviso().toStdString();
        EXPECT_EQ(testoCon(dettaglioMostrato(telefono), atteso), atteso);
    }
}

}  // namespace
// The unnamed namespace is closed by now, but its fixture class is still visible in the rest of
// this file.
TEST_F(Documenti, aPrintedDocumentInNoRecordSaysSoInItsDetail) {
    // Table 2's receipt n. 7, printed with no closure a reading proves. Its
    // detail follows its own journal: the mark that no counter places it
    // shows the line; once a closure takes it, the line goes.
    const qint64 id = stampato({{"Menù degustazione", 2600}}, 2, 7);
    // Exists only to carry a mark of its own, which must not show up in the detail of the first
    // receipt.
    const qint64 altro = stampato({{"Caffè", 120}}, 3, 8);
    const QString atteso = QStringLiteral(
        "Non è in nessuna chiusura registrata: nessun contatore della stampante prova in quale "
        "chiusura è uscito, tra la chiusura n. 42 e la 43.");
    for (const QSize misura : {QSize(1280, 720), QSize(400, 800)}) {
        SCOPED_TRACE(misura.width());
        const bool telefono = misura.width() < 600;
        nav().popToFirst();
        eliminaRimandati();
        finestra->resize(misura);
        // Undoes what the previous size left behind: that run ends with the receipt placed in
        // closure 42 and with marks in rt_log. Both have to be cleared before the screen opens, or
        // the check that no line is shown yet would start from the wrong state.
        eseguiSql(s().db(), "UPDATE documenti SET rt_numero_z = NULL WHERE id = ?", {id});
        eseguiSql(s().db(), "DELETE FROM rt_log WHERE documento_id = ?", {id});
        apri();
        _Dettaglio* d = apriDettaglio(id, telefono);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(trova(d, "senza_chiusura"), nullptr);
        // Another document's mark is not this one's.
        await(s().conto().logRt(kChiusuraNonAccertata, QStringLiteral("OK"),
                                QStringLiteral("41 42"), altro));
        // The two numbers are the closures on either side of the doubt and both return in the
        // sentence. The other document's mark says 41 and 42, so showing it by mistake would fail
        // the comparison with the expected 42 and 43.
        await(s().conto().logRt(kChiusuraNonAccertata, QStringLiteral("OK"),
                                QStringLiteral("42 43"), id));
        // No write is reported by hand here: logging the mark has to be enough for the open detail
        // to follow.
        ASSERT_TRUE(
            attendi([&] { return !testoCon(d, QStringLiteral("Non è in nessuna")).isEmpty(); }));
        EXPECT_EQ(testoCon(d, QStringLiteral("Non è in nessuna")), atteso);
        salvaSchermata(finestra.get(), telefono
                                           ? QStringLiteral("documenti_telefono_senza_chiusura")
                                           : QStringLiteral("documenti_senza_chiusura"));
        // Voided since: still in no record, still said.
        eseguiSql(s().db(), "UPDATE documenti SET stato_fiscale = 'ANNULLATO' WHERE id = ?", {id});
        // Changes no row; it only reports documenti as written. It has to come after the update
        // above, or the detail could reload the old state and then wait for a notice that does not
        // come.
        await(s().db().run(
            [](Conn& c) { c.reportWrite(QStringLiteral("documenti"), WriteKind::Update); }));
        ASSERT_TRUE(attendi([&] { return d->vista()->documento.statoFiscale == kAnnullato; }));
        // Read only after the new state has arrived, so the sentence found is the one shown for
        // the voided receipt and not a leftover from before.
        EXPECT_EQ(testoCon(d, QStringLiteral("Non è in nessuna")), atteso);
        // Placed in closure 42 after all: the detail names it, and nothing else.
        eseguiSql(s().db(),
                  "UPDATE documenti SET stato_fiscale = 'STAMPATO', rt_numero_z = 42 WHERE id = ?",
                  {id});
        await(s().db().run(
            [](Conn& c) { c.reportWrite(QStringLiteral("documenti"), WriteKind::Update); }));
        // The line has to go even though the mark is still in rt_log: a closure number on the
        // document outweighs it.
        ASSERT_TRUE(attendi([&] { return trova(d, "senza_chiusura") == nullptr; }));
        // 16 is the exact length of the expected ending, so a closure number with more digits
        // would need another value here.
        EXPECT_EQ(trova<QLabel>(d, "quando")->text().right(16), QStringLiteral("· chiusura n. 42"));
    }
    // An invoice's words agree with it.
    EXPECT_EQ(esiti::dettaglioSenzaChiusura(true, 42, 43),
              QStringLiteral("Non è in nessuna chiusura registrata: nessun contatore della "
                             "stampante prova in quale chiusura è uscita, tra la chiusura n. 42 "
                             "e la 43."));
}

}  // namespace tavolex::test
