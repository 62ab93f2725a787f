/*
 * Tests the settings kept through ContoRepo: the company row with its fiscal printer, the ticket
 * printers, the choice of pre-bill printer, the payment methods and the printer journal. A test
 * usually bends the first data with plain SQL, calls the repository and waits, then reads the
 * result back through the repository or straight from the tables. Refusals made by the repository
 * are compared by their message, while values the database does not accept are expected as
 * DbError. Watches deliver their lists later, so those tests pump until the expected number of
 * lists has arrived.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <limits>

#include "data/conto_fixture.h"
#include "db/select.h"

using namespace tavolex;
using namespace tavolex::test;

namespace {

struct ContoImpostazioni : ContoFixture {
    // Needs the company row: value() throws on an empty optional, so the test that deletes the row
    // calls conto.azienda() itself.
    Azienda aziendaLetta() { return await(conto.azienda()).value(); }

    // Includes inactive methods, by order and then id. Whole lists taken before and after a
    // refused call are compared to show that nothing changed.
    QList<ModalitaPagamento> tutte() {
        return sql([this](Conn& c) { return conto.tutteLeModalita(c); });
    }

    // Searches the full list, so inactive methods are found too. A missing id is recorded as a
    // failure and answered with an empty method, because gtest's fatal assertions cannot be used
    // in a function that returns a value.
    ModalitaPagamento modalitaDi(qint64 id) {
        for (const ModalitaPagamento& m : tutte())
            if (m.id == id) return m;
        ADD_FAILURE() << "no payment method " << id;
        return {};
    }

    // The flag is 0 or 1, so the sum is the number of defaults. Inactive methods count as well,
    // which would reveal a flag left on one of them.
    qint64 predefinite() {
        qint64 n = 0;
        for (const ModalitaPagamento& m : tutte()) n += m.predefinita;
        return n;
    }
};

}  // namespace

// ---- Company row and fiscal printer ----

TEST_F(ContoImpostazioni, SalvaAziendaTrimsStoresBlanksAsNullAndUpperCasesTheProvince) {
    // Two old values with opposite fates: the tax code is not part of the save and must survive,
    // while the address must be cleared by the blank one.
    sql([this](Conn& c) {
        c.execute(
            "UPDATE azienda SET codice_fiscale = 'RSSMRA80A01H501U', indirizzo = 'Via Vecchia'");
    });
    // Moves the clock away from the fixture's start, so the time checked below can only come from
    // this save.
    clock->set(QDateTime(QDate(2026, 6, 2), QTime(9, 30, 0), Qt::LocalTime));
    await(conto.salvaAzienda({.cap = " 20100 ",
                              .citta = "  Milano ",
                              .indirizzo = "   ",
                              .intestazioneExtra = " Aperti dal 1990 ",
                              .partitaIva = " 01234567890 ",
                              .provincia = " mi ",
                              .ragioneSociale = "  Trattoria da Ugo  "}));
    const Azienda a = aziendaLetta();
    EXPECT_EQ(a.ragioneSociale, "Trattoria da Ugo");
    EXPECT_EQ(a.cap, "20100");
    EXPECT_EQ(a.citta, "Milano");
    EXPECT_EQ(a.indirizzo, std::nullopt);
    EXPECT_EQ(a.intestazioneExtra, "Aperti dal 1990");
    EXPECT_EQ(a.partitaIva, "01234567890");
    EXPECT_EQ(a.provincia, "MI");
    EXPECT_EQ(a.aggiornatoIl, "2026-06-02T09:30:00");
    // Not written here.
    EXPECT_EQ(a.codiceFiscale, "RSSMRA80A01H501U");
    EXPECT_EQ(a.rtIp, "192.168.1.200");

    // The name is the one text that may not be blank. The rest become NULL, whether empty or only
    // spaces as the province is.
    await(conto.salvaAzienda({.cap = "",
                              .citta = "",
                              .indirizzo = "",
                              .intestazioneExtra = "",
                              .partitaIva = "",
                              .provincia = "  ",
                              .ragioneSociale = "Ugo"}));
    const Azienda b = aziendaLetta();
    EXPECT_EQ(b.provincia, std::nullopt);
    EXPECT_EQ(b.cap, std::nullopt);
    EXPECT_EQ(b.partitaIva, std::nullopt);
}

TEST_F(ContoImpostazioni, SalvaAziendaRefusesABlankNameAndIsSilentWithoutARow) {
    const Azienda prima = aziendaLetta();
    EXPECT_EQ(messaggioRifiuto(conto.salvaAzienda({.cap = "1",
                                                   .citta = "2",
                                                   .indirizzo = "3",
                                                   .intestazioneExtra = "4",
                                                   .partitaIva = "5",
                                                   .provincia = "MI",
                                                   .ragioneSociale = "   "})),
              "Scrivi il nome del locale.");
    // The other fields were acceptable, so an equal row shows that the refusal stopped the whole
    // save and not just the name.
    EXPECT_EQ(aziendaLetta(), prima);

    // Without a row the save has nothing to update. It neither fails nor creates one, as the empty
    // read afterwards shows.
    sql([](Conn& c) { c.execute("DELETE FROM azienda"); });
    EXPECT_NO_THROW(await(conto.salvaAzienda({.cap = "",
                                              .citta = "",
                                              .indirizzo = "",
                                              .intestazioneExtra = "",
                                              .partitaIva = "",
                                              .provincia = "",
                                              .ragioneSociale = "Ugo"})));
    EXPECT_EQ(await(conto.azienda()), std::nullopt);
}

TEST_F(ContoImpostazioni, SalvaRtKeepsTheMakeWhenNoneIsGiven) {
    // No make is passed, so the CUSTOM already in the row stays, while address and port are
    // replaced and the address is trimmed.
    await(conto.salvaRt(" 127.0.0.1 ", std::nullopt, 9101));
    Azienda a = aziendaLetta();
    EXPECT_EQ(a.rtModello, "CUSTOM");
    EXPECT_EQ(a.rtIp, "127.0.0.1");
    EXPECT_EQ(a.rtPorta, 9101);
    EXPECT_EQ(a.aggiornatoIl, "2026-06-01T14:03:07");

    await(conto.salvaRt("  ", QStringLiteral("EPSON"), 9100));
    a = aziendaLetta();
    EXPECT_EQ(a.rtModello, "EPSON");
    EXPECT_EQ(a.rtIp, "");  // an empty address stays an empty text

    // A make the database does not accept ends in a DbError, and the row keeps the EPSON saved
    // before.
    EXPECT_THROW(await(conto.salvaRt("127.0.0.1", QStringLiteral("OLIVETTI"), 9100)), DbError);
    EXPECT_EQ(aziendaLetta().rtModello, "EPSON");
}

TEST_F(ContoImpostazioni, PortsOutsideOneTo65535AreStoredAndReadAs9100) {
    struct Caso {
        qint64 porta;
        qint64 letta;
    };
    // The limits 1 and 65535 are valid and their neighbours 0 and 65536 are not. The larger values
    // guard against narrowing before the check: 70000 cut to 16 bits would be 4464 and pass for a
    // real port.
    const QList<Caso> casi{
        {1, 1},     {65535, 65535}, {9101, 9101},  {0, 9100},
        {-1, 9100}, {65536, 9100},  {70000, 9100}, {std::numeric_limits<qint64>::min(), 9100}};
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.porta);
        await(conto.salvaRt("127.0.0.1", std::nullopt, caso.porta));
        await(conto.salvaStampante(1, "Cucina", "127.0.0.1", caso.porta));
        EXPECT_EQ(aziendaLetta().rtPorta, caso.letta);
        // Reads the bare columns, because the repository also corrects ports when reading. Through
        // it alone, a bad port left in the table would look the same as a corrected one.
        const auto porte = sql([](Conn& c) {
            return c
                .select(
                    "SELECT (SELECT rt_porta FROM azienda) AS rt, "
                    "(SELECT porta FROM stampanti WHERE id = 1) AS ticket")
                .first();
        });
        EXPECT_EQ(porte.value("rt").toLongLong(), caso.letta);
        EXPECT_EQ(porte.value("ticket").toLongLong(), caso.letta);
    }

    // Out-of-range values already stored read as 9100 too; a missing port stays missing.
    sql([](Conn& c) {
        // Plain SQL gets past the correction made on saving, so the three reads below test the one
        // made on reading.
        c.execute("UPDATE azienda SET rt_porta = 0");
        c.execute("UPDATE stampanti SET porta = 100000 WHERE id = 2");
        // Chooses printer 2, the one just given port 100000, as the pre-bill printer, so that
        // stampantePreconto reads it as well.
        c.execute("INSERT INTO impostazioni (chiave, valore) VALUES ('preconto_stampante', '2')");
    });
    EXPECT_EQ(aziendaLetta().rtPorta, 9100);
    EXPECT_EQ(await(conto.stampantePreconto())->porta, 9100);
    const QList<Stampante> stampanti = sql([this](Conn& c) { return conto.stampanti(c); });
    // Stops the test here if a printer is missing, since the next line indexes the list.
    ASSERT_EQ(stampanti.size(), 2);
    EXPECT_EQ(stampanti[1].porta, 9100);
    // NULL means no port was set, so it must not turn into 9100 as 0 does.
    sql([](Conn& c) { c.execute("UPDATE azienda SET rt_porta = NULL"); });
    EXPECT_EQ(aziendaLetta().rtPorta, std::nullopt);
}

// ---- Ticket printers and the pre-bill printer ----

TEST_F(ContoImpostazioni, SalvaStampanteChangesNameAddressAndPortOnlyAndIsWatched) {
    QList<QList<Stampante>> visti;
    conto.stampanti(owner.get(), [&](const QList<Stampante>& l) { visti << l; });
    // The starting list has to be in before the changes, so that the second one can be told from
    // it.
    ASSERT_TRUE(pumpUntil([&] { return visti.size() == 1; }));
    ASSERT_EQ(visti[0].size(), 2);
    // Values that salvaStampante does not take as arguments. A save that rewrote the whole row
    // would lose them.
    sql([](Conn& c) { c.execute("UPDATE stampanti SET attivo = 0, caratteri = 32 WHERE id = 2"); });

    await(conto.salvaStampante(2, " Bar ", " 127.0.0.1 ", 9105));
    ASSERT_TRUE(pumpUntil([&] { return visti.size() == 2; }));
    // Printer 2 is second in the list even though it is now inactive: the watch does not filter on
    // attivo.
    const Stampante bar = visti.last()[1];
    EXPECT_EQ(bar.descrizione, "Bar");
    EXPECT_EQ(bar.ip, "127.0.0.1");
    EXPECT_EQ(bar.porta, 9105);
    EXPECT_EQ(bar.caratteri, 32);
    EXPECT_EQ(bar.attivo, 0);
    EXPECT_EQ(visti.last()[0].ip, "192.168.1.179");  // the other printer is untouched
}

TEST_F(ContoImpostazioni, StampantePrecontoReadsTheChosenPrinterActiveOrNot) {
    // An inactive printer with an id of its own, so that finding it shows the lookup ignores
    // attivo.
    sql([this](Conn& c) {
        db.stampanti().insert(
            c, StampantiCompanion::insert("Cassa", "127.0.0.1", {.id = 7, .attivo = 0}));
    });
    EXPECT_EQ(await(conto.stampantePreconto()), std::nullopt);  // no setting

    struct Caso {
        const char* valore;  // nullptr: a NULL value
        std::optional<qint64> id;
    };
    // The setting is text. Spaces around the number are dropped, but the whole text must be a
    // number, so "7x" is not read as 7. "99" is a number without a printer and gives nothing, like
    // a NULL value.
    const QList<Caso> casi{{"7", 7},
                           {" 7 ", 7},
                           {"1", 1},
                           {"sette", std::nullopt},
                           {"", std::nullopt},
                           {"7x", std::nullopt},
                           {"99", std::nullopt},
                           {nullptr, std::nullopt}};
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.valore ? caso.valore : "NULL");
        sql([&](Conn& c) {
            // The first turn inserts the setting, as the check above found none, and the later
            // turns overwrite that same row. An invalid QVariant is bound as NULL, which keeps the
            // last case apart from the empty text.
            c.execute(
                "INSERT INTO impostazioni (chiave, valore) VALUES ('preconto_stampante', ?) "
                "ON CONFLICT (chiave) DO UPDATE SET valore = excluded.valore",
                {caso.valore ? QVariant(QString(caso.valore)) : QVariant()});
        });
        const std::optional<Stampante> s = await(conto.stampantePreconto());
        // Reduces the printer to its id, so that "no printer" and "the wrong printer" are both
        // caught by one comparison.
        EXPECT_EQ(s ? std::optional<qint64>(s->id) : std::nullopt, caso.id);
    }
}

TEST_F(ContoImpostazioni, SalvaStampantePrecontoStoresTheIdOrClearsIt) {
    // Answers the rows rather than the value, so that a row holding NULL can be told from a
    // missing row.
    const auto valore = [this] {
        return sql([](Conn& c) {
            return c.select("SELECT valore FROM impostazioni WHERE chiave = 'preconto_stampante'");
        });
    };
    await(conto.salvaStampantePreconto(2));
    EXPECT_EQ(valore().value(0).value("valore").toString(), "2");
    EXPECT_EQ(await(conto.stampantePreconto())->descrizione, "Bar");

    // Clearing keeps the row and sets its value to NULL; stampantePreconto then answers nothing,
    // as it does without a row.
    await(conto.salvaStampantePreconto(std::nullopt));
    const auto righe = valore();
    ASSERT_EQ(righe.size(), 1);  // updated in place, never a second row
    EXPECT_TRUE(isSqlNull(righe[0].value("valore")));
    EXPECT_EQ(await(conto.stampantePreconto()), std::nullopt);
}

// ---- Payment methods ----

TEST_F(ContoImpostazioni, ModalitaListsTheActiveByOrderAndTutteLeModalitaAllByOrderThenId) {
    // Method 1 goes last with order 9, method 3 is switched off, and method 4 gets order 2, the
    // same as method 2. The expected 2, 4 in both lists is therefore a tie settled by id.
    sql([](Conn& c) {
        c.execute("UPDATE modalita_pagamento SET ordine = 9 WHERE id = 1");
        c.execute("UPDATE modalita_pagamento SET attivo = 0 WHERE id = 3");
        c.execute("UPDATE modalita_pagamento SET ordine = 2 WHERE id = 4");
    });
    QList<QList<qint64>> attive;
    QList<QList<qint64>> tutteVisti;
    const auto ids = [](const QList<ModalitaPagamento>& l) {
        QList<qint64> out;
        for (const ModalitaPagamento& m : l) out << m.id;
        return out;
    };
    conto.modalita(owner.get(), [&](const QList<ModalitaPagamento>& l) { attive << ids(l); });
    conto.tutteLeModalita(owner.get(),
                          [&](const QList<ModalitaPagamento>& l) { tutteVisti << ids(l); });
    // Both watches must have delivered before the save, so that their second lists are the ones it
    // caused.
    ASSERT_TRUE(pumpUntil([&] { return attive.size() == 1 && tutteVisti.size() == 1; }));
    EXPECT_EQ(attive[0], (QList<qint64>{2, 4, 1}));
    EXPECT_EQ(tutteVisti[0], (QList<qint64>{2, 4, 3, 1}));

    // The highest order is 9, so the new method gets 10 and comes last. It is active, so it closes
    // both lists.
    await(conto.salvaModalita(true, "Satispay", std::nullopt, false, "ELETTRONICO"));
    ASSERT_TRUE(pumpUntil([&] { return attive.size() == 2 && tutteVisti.size() == 2; }));
    EXPECT_EQ(attive[1].last(), tutteVisti[1].last());
}

TEST_F(ContoImpostazioni, SalvaModalitaRefusesBlankAndDuplicateNames) {
    sql([](Conn& c) {
        // The stored name has spaces and a small first letter, so the match with "Contanti" works
        // only if both sides are trimmed and compared without regard to case.
        c.execute("UPDATE modalita_pagamento SET descrizione = ' contanti ' WHERE id = 1");
    });
    const QList<ModalitaPagamento> prima = tutte();
    EXPECT_EQ(messaggioRifiuto(conto.salvaModalita(true, "   ", std::nullopt, false, "CONTANTI")),
              "Scrivi il nome del pagamento.");
    // The message quotes the name as typed, after trimming, and not as stored.
    EXPECT_EQ(
        messaggioRifiuto(conto.salvaModalita(true, " Contanti ", std::nullopt, true, "CONTANTI")),
        "C'è già un pagamento \"Contanti\".");
    // Renaming another method onto it is refused too; the method itself may keep its name.
    EXPECT_EQ(messaggioRifiuto(conto.salvaModalita(true, "CONTANTI", 2, false, "ELETTRONICO")),
              "C'è già un pagamento \"CONTANTI\".");
    // The second refused call also asked to be the default; an equal list shows that no flag moved
    // before the refusal.
    EXPECT_EQ(tutte(), prima);
    // A method is not a duplicate of itself, so method 1 may take the tidy form of its own name.
    // The save answers the id it was given.
    EXPECT_EQ(await(conto.salvaModalita(true, "Contanti", 1, true, "CONTANTI")), 1);
    EXPECT_EQ(modalitaDi(1).descrizione, "Contanti");
}

TEST_F(ContoImpostazioni, SalvaModalitaKeepsOneActiveMethodAndOneActiveDefault) {
    // Leaves method 2 as the only active one, which the steps below depend on.
    sql([](Conn& c) { c.execute("UPDATE modalita_pagamento SET attivo = 0 WHERE id <> 2"); });
    // The only active method cannot be switched off; nothing changes.
    const QList<ModalitaPagamento> prima = tutte();
    EXPECT_EQ(messaggioRifiuto(conto.salvaModalita(false, "Carta", 2, false, "ELETTRONICO")),
              "Serve almeno un pagamento attivo.");
    EXPECT_EQ(tutte(), prima);

    // Saved again active as the default: the flag moves to it alone.
    EXPECT_EQ(await(conto.salvaModalita(true, "Carta", 2, true, "ELETTRONICO")), 2);
    EXPECT_EQ(modalitaDi(2).predefinita, 1);
    // Method 1 is inactive at this point and must not hold the flag either.
    EXPECT_EQ(modalitaDi(1).predefinita, 0);
    EXPECT_EQ(modalitaDi(2).ordine, 2);  // an update keeps its place

    // A default asked for an inactive method is not given, and the current one stays.
    await(conto.salvaModalita(false, "Contanti", 1, true, "CONTANTI"));
    // The save itself goes through, because method 2 is still active; only the request to be the
    // default is dropped.
    EXPECT_EQ(modalitaDi(1).predefinita, 0);
    EXPECT_EQ(modalitaDi(2).predefinita, 1);
    EXPECT_EQ(predefinite(), 1);

    // A new inactive method needs another active one, which there is.
    const qint64 nuova =
        await(conto.salvaModalita(false, "Assegno", std::nullopt, false, "CONTANTI"));
    EXPECT_EQ(modalitaDi(nuova).attivo, 0);
    // A new active default takes the flag from the others.
    const qint64 buoni = await(conto.salvaModalita(true, "Buoni", std::nullopt, true, "TICKET"));
    EXPECT_EQ(modalitaDi(buoni).predefinita, 1);
    // Still one in total, so method 2 lost the flag when the new method took it.
    EXPECT_EQ(predefinite(), 1);
}

TEST_F(ContoImpostazioni, ANewMethodTakesTheHighestOrderPlusOne) {
    struct Caso {
        const char* ordini;
        qint64 atteso;
    };
    // The orders 1, 2, 5, 2 give 5 + 1 = 6. Negative orders count as 0, so with -3 everywhere the
    // new method gets 1 and not -2.
    const QList<Caso> casi{{"UPDATE modalita_pagamento SET ordine = CASE id WHEN 1 THEN 1 WHEN 2 "
                            "THEN 2 WHEN 3 THEN 5 ELSE 2 END",
                            6},
                           {"UPDATE modalita_pagamento SET ordine = -3", 1},
                           {"UPDATE modalita_pagamento SET ordine = 0", 1}};
    int n = 0;
    for (const Caso& caso : casi) {
        SCOPED_TRACE(caso.ordini);
        sql([&](Conn& c) { c.execute(caso.ordini); });
        const qint64 id = await(conto.salvaModalita(true, QStringLiteral("Nuova %1").arg(++n),
                                                    std::nullopt, false, "ELETTRONICO"));
        EXPECT_EQ(modalitaDi(id).ordine, caso.atteso);
        // Removes the new method, so that the next case starts from the same methods.
        sql([id](Conn& c) { c.execute("DELETE FROM modalita_pagamento WHERE id = ?", {id}); });
    }
    // The new method is counted among all methods, inactive ones included.
    sql([](Conn& c) {
        // The last case left the other orders at 0, so the 41 below can only come from this
        // inactive method.
        c.execute("UPDATE modalita_pagamento SET ordine = 40, attivo = 0 WHERE id = 4");
    });
    const qint64 id = await(conto.salvaModalita(true, "Ultima", std::nullopt, false, "CONTANTI"));
    EXPECT_EQ(modalitaDi(id).ordine, 41);
    // The name is free and the method active; the unknown kind alone makes this fail, with the
    // database's error and not with a message for the user.
    EXPECT_THROW(await(conto.salvaModalita(true, "Bitcoin", std::nullopt, false, "CRIPTO")),
                 DbError);
}

TEST_F(ContoImpostazioni, EliminaModalitaRefusesAMethodInDocumentsAndTheLastActiveOne) {
    // A method used by a payment of any document, even inactive, stays.
    sql([this](Conn& c) {
        // Method 3 is inactive and its document is in state ERRORE. Neither fact lifts the
        // refusal: one payment row that refers to the method is enough.
        c.execute("UPDATE modalita_pagamento SET attivo = 0 WHERE id = 3");
        const qint64 doc = db.documenti().insert(
            c, DocumentiCompanion::insert("d-1", 1, 2026, "2026-06-01T14:00:00", "2026-06-01", 500,
                                          {.statoFiscale = "ERRORE"}));
        db.documentoPagamenti().insert(c, DocumentoPagamentiCompanion::insert(doc, 3, 500));
    });
    EXPECT_EQ(messaggioRifiuto(conto.eliminaModalita(3)),
              "Questo pagamento è già nei documenti: spegnilo invece di eliminarlo.");

    // Deleting another is fine while an active method remains.
    await(conto.eliminaModalita(4));
    // Four methods less the deleted one; method 3 is still among them.
    EXPECT_EQ(tutte().size(), 3);

    // Methods 2 and 3 are now off and 4 is gone, so method 1 is the last active one.
    sql([](Conn& c) { c.execute("UPDATE modalita_pagamento SET attivo = 0 WHERE id = 2"); });
    EXPECT_EQ(messaggioRifiuto(conto.eliminaModalita(1)), "Serve almeno un pagamento attivo.");
    // An inactive method while none is active is refused as well.
    sql([](Conn& c) { c.execute("UPDATE modalita_pagamento SET attivo = 0"); });
    // Method 2 is itself inactive, so deleting it would take no active method away. What counts is
    // whether an active one remains afterwards, and here there is none.
    EXPECT_EQ(messaggioRifiuto(conto.eliminaModalita(2)), "Serve almeno un pagamento attivo.");
    EXPECT_EQ(tutte().size(), 3);
}

// ---- Printer journal ----

TEST_F(ContoImpostazioni, LogRtWritesOneRowStampedByTheDatabaseWithMilliseconds) {
    // A stored document for the first journal row to refer to; the second row is written without
    // one.
    const qint64 doc = sql([this](Conn& c) {
        return db.documenti().insert(
            c,
            DocumentiCompanion::insert("d-1", 1, 2026, "2026-06-01T14:00:00", "2026-06-01", 500));
    });
    const qint64 id = await(conto.logRt("1013", "OK", QStringLiteral("00"), doc));
    const qint64 senza = await(conto.logRt("3001", "TIMEOUT", std::nullopt));
    // Sorted by id, so the rows come in the order they were written.
    const QList<RtLog> righe = sql([this](Conn& c) {
        const RtLogTable& l = db.rtLog();
        return l.select().orderBy({l.id.asc()}).get(c);
    });
    ASSERT_EQ(righe.size(), 2);
    EXPECT_EQ(righe[0].id, id);
    EXPECT_EQ(righe[0].documentoId, doc);
    EXPECT_EQ(righe[0].comando, "1013");
    EXPECT_EQ(righe[0].risposta, "00");
    EXPECT_EQ(righe[0].esito, "OK");
    EXPECT_EQ(righe[0].chiusuraId, std::nullopt);
    // Only the form can be checked, as the time comes from the database and not from the fixture's
    // fixed clock. The three decimals also set it apart from the repository's own times, such as
    // 2026-06-01T14:03:07.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)")
                    .match(righe[0].eseguitoIl)
                    .hasMatch())
        << righe[0].eseguitoIl.toStdString();
    EXPECT_EQ(righe[1].id, senza);
    EXPECT_EQ(righe[1].documentoId, std::nullopt);
    EXPECT_EQ(righe[1].risposta, std::nullopt);

    // An outcome the database does not know is an error and is not stored under another name.
    EXPECT_THROW(await(conto.logRt("1013", "FORSE", std::nullopt)), DbError);
}

TEST_F(ContoImpostazioni, LogRtInsideACallersTransactionGoesWithIt) {
    // This logRt takes the caller's connection and so writes inside the open transaction. The
    // exception undoes the row and still reaches the test with its own type, through the
    // transaction and the wait.
    EXPECT_THROW(sql([this](Conn& c) {
                     c.transaction([&] {
                         conto.logRt(c, "1013", "OK", std::nullopt);
                         throw Rifiuto("stop");
                     });
                 }),
                 Rifiuto);
    sql([this](Conn& c) {
        c.transaction([&] {
            conto.logRt(c, "1013", "OK", std::nullopt);
            conto.logRt(c, "1014", "ERRORE", QStringLiteral("ERR 12"));
        });
    });
    // Two rows, both from the committed transaction. A row surviving from the first one would make
    // it three.
    const auto n = sql([](Conn& c) { return c.select("SELECT COUNT(*) AS n FROM rt_log"); });
    EXPECT_EQ(n.first().value("n").toLongLong(), 2);
}
