#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "data/conto_fixture.h"
#include "db/select.h"
#include "fiscale/stampa_fiscale.h"

namespace tavolex::test {

using namespace std::chrono_literals;

// Short limits: a silent printer costs a second or two. Not shorter: on a
// busy machine the double's own reply can take a few hundred milliseconds.
inline TempiStampaFiscale tempiBrevi() {
    TempiStampaFiscale t;
    t.epson = {1500ms, 2000ms, 1500ms};
    t.custom = {1500ms, 2000ms, 2000ms, 1500ms, 5ms};
    t.provaEpson = 1500ms;
    return t;
}

inline const QString kLoopback = QStringLiteral("127.0.0.1");

// Texts both makes answer with, written out here so a changed word shows.
inline const QString kTestoInterrotta = QStringLiteral(
    "La comunicazione con la stampante fiscale si è interrotta durante la stampa. Guarda la "
    "stampante: se lo scontrino è uscito rispondi «Sì, è uscito», altrimenti riprova.");
inline const QString kTestoInterrottaFattura = QStringLiteral(
    "La comunicazione con la stampante fiscale si è interrotta durante la stampa. Guarda la "
    "stampante: se la fattura è uscita rispondi «Sì, è uscita», altrimenti riprova.");
inline const QString kTestoConteggio = QStringLiteral(
    "La stampante fiscale non ha dato il conteggio che dice se il documento si è chiuso. Guarda "
    "la stampante: se lo scontrino è uscito rispondi «Sì, è uscito», altrimenti riprova.");
// A day close at the printer's keys since restarted the count.
inline const QString kTestoConteggioRiavviato = QStringLiteral(
    "Dopo il documento è stata fatta una chiusura giornaliera dai tasti della stampante fiscale, "
    "che ha fatto ripartire il conteggio: non dice più se il documento si è chiuso. Guarda la "
    "stampante: se lo scontrino è uscito rispondi «Sì, è uscito», altrimenti riprova.");
inline const QString kTestoConteggioFattura = QStringLiteral(
    "La stampante fiscale non ha dato il conteggio che dice se il documento si è chiuso. Guarda "
    "la stampante: se la fattura è uscita rispondi «Sì, è uscita», altrimenti riprova.");
inline const QString kTestoChiusuraInterrotta = QStringLiteral(
    "La comunicazione con la stampante fiscale si è interrotta durante la chiusura. Guarda la "
    "stampante: se il rapporto di chiusura è uscito registralo come eseguito.");
inline const QString kTestoNonTrova = QStringLiteral(
    "La stampante fiscale non trova uno scontrino con questi numeri e questa data. Controlla "
    "sullo scontrino di carta la riga \"DOCUMENTO N.\" (numero della chiusura e dello "
    "scontrino) e la data: per uno scontrino di oggi la chiusura è quella ancora da fare.");

// The bill repositories over a temporary database, the fiscal service with
// short limits, and helpers that write orders and their documents.
struct StampaFiscaleFixture : ContoFixture {
    StampaFiscale stampa{conto, tempiBrevi()};

    StampaFiscaleFixture() { zelto.setOperatore(QStringLiteral("Anna")); }

    // Every test points the fiscal printer at loopback first.
    void puntaA(quint16 porta, const QString& modello = QStringLiteral("EPSON")) {
        await(conto.salvaRt(kLoopback, modello, porta));
    }

    qint64 riga(qint64 comanda, const QString& descrizione, qint64 prezzo, double quantita = 1,
                qint64 reparto = 1, qint64 aliquota = 1000, bool omaggio = false) {
        return sql([&](Conn& c) {
            return db.comandaRighe().insert(
                c, ComandaRigheCompanion::insert(comanda, descrizione, prezzo, aliquota, reparto,
                                                 {.quantita = quantita, .omaggio = omaggio}));
        });
    }

    qint64 documento(NuovoDocumento nuovo) { return await(conto.creaDocumento(nuovo)); }

    // A bill of two covers at 2.50, a pizza, two waters and a 1.00 discount,
    // paid 10.00 by card and 10.00 cash with 3.00 change; at table 1 unless
    // told (a table has one open order at a time).
    qint64 scontrinoTipo(std::optional<qint64> tavolo = 1) {
        const qint64 o = ordine(tavolo, 2, 250);
        riga(o, QStringLiteral("Margherita"), 800);
        riga(o, QStringLiteral("Acqua"), 250, 2);
        return documento({.comandaId = o,
                          .pagamenti = {{modalita(2), 1000, 0}, {modalita(1), 700, 300}},
                          .scontoCent = 100,
                          .tipo = kCommerciale});
    }

    qint64 fatturaTipo(const QString& json = QStringLiteral(
                           "{\"ragione_sociale\":\"Rossi Srl\",\"partita_iva\":\"01234567890\","
                           "\"codice_fiscale\":null,\"indirizzo\":\"Via Roma 1\",\"cap\":"
                           "\"20100\",\"citta\":\"Milano\",\"provincia\":\"MI\",\"nazione\":"
                           "\"IT\",\"codice_sdi\":\"ABC1234\",\"pec\":null}")) {
        const qint64 o = ordine(std::nullopt);
        riga(o, QStringLiteral("Menù pranzo"), 1500);
        const qint64 cliente = sql([&](Conn& c) {
            return db.clienti().insert(
                c, ClientiCompanion::insert(QStringLiteral("cli-%1").arg(o),
                                            QStringLiteral("Rossi Srl"),
                                            {.partitaIva = QStringLiteral("01234567890")}));
        });
        return documento({.comandaId = o,
                          .clienteId = cliente,
                          .clienteJson = json,
                          .pagamenti = {{modalita(1), 1500, 0}},
                          .tipo = kFattura});
    }

    Documento doc(qint64 id) {
        return sql([&](Conn& c) {
            const Documenti& d = db.documenti();
            return d.select().where(d.id.equals(id)).getSingle(c);
        });
    }

    // The journal, oldest first: of one document, or every row.
    QList<RtLog> giornale(std::optional<qint64> documentoId = std::nullopt) {
        return sql([&](Conn& c) {
            const RtLogTable& l = db.rtLog();
            QList<RtLog> righe = documentoId
                                     ? l.select().where(l.documentoId.equals(*documentoId)).get(c)
                                     : l.select().get(c);
            std::sort(righe.begin(), righe.end(),
                      [](const RtLog& a, const RtLog& b) { return a.id < b.id; });
            return righe;
        });
    }

    // The journal put back as it was: what a program stopped at that moment
    // left.
    void rimetti(const QList<RtLog>& righe) {
        sql([&](Conn& c) {
            c.execute(QStringLiteral("DELETE FROM rt_log"));
            for (const RtLog& r : righe)
                db.rtLog().insert(c, RtLogCompanion{.id = r.id,
                                                    .documentoId = r.documentoId,
                                                    .eseguitoIl = r.eseguitoIl,
                                                    .comando = r.comando,
                                                    .risposta = r.risposta,
                                                    .esito = r.esito});
            return 0;
        });
    }

    RisultatoRt emetti(qint64 id) { return await(stampa.emetti(id)); }

    // From now on storing a printing error fails, as on a full disk: every
    // outcome, and with `ancheInterrotta` the mark a session stores before
    // its first byte too.
    void bloccaErrori(bool ancheInterrotta = false) {
        eseguiSql(db, QStringLiteral("CREATE TRIGGER blocca BEFORE UPDATE OF rt_errore ON "
                                     "documenti ") +
                          (ancheInterrotta ? QString()
                                           : QStringLiteral("WHEN NEW.rt_errore IS NOT '") +
                                                 kStampaInterrotta + QStringLiteral("' ")) +
                          QStringLiteral("BEGIN SELECT RAISE(ABORT, 'disco pieno'); END"));
    }

    // The answer for a document that may be on paper whose outcome the
    // database (blocked by bloccaErrori) did not store.
    static void nonRegistrato(const RisultatoRt& r) {
        EXPECT_EQ(r.esito, EsitoRt::incerto);
        EXPECT_TRUE(
            r.messaggio.startsWith("Il risultato della stampa non è stato registrato "
                                   "(disco pieno). Guarda la stampante"))
            << r.messaggio.toStdString();
    }
};

}  // namespace tavolex::test
