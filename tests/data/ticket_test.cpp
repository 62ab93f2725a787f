/*
 * Checks how an order's rows become kitchen tickets, grouped by printer, and how rows are stamped
 * as sent or as called by course. Tests add rows to the order that SetUp opens, read tickets, pass
 * a ticket's rows to segnaInviate and read again: a row without stampataIl is still to be sent, a
 * stamped one is found by ticketGiaInviati. The stamp times come from the fixture's clock.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data/zelto_repo.h"
#include "righe_fixture.h"

namespace tavolex {
namespace {

using test::await;
using test::pumpUntil;
using test::settle;

// First data: categories 1 to 5 print on printer 1 "Cucina", 6 "Bevande" and
// 7 "Vini" on printer 2 "Bar", both printers at 192.168.1.179:9100.
constexpr qint64 kAntipasto = 1;   // category 1
constexpr qint64 kPatate = 17;     // category 4
constexpr qint64 kAcqua = 22;      // category 6
constexpr qint64 kRipasso = 1001;  // category 7

struct Ticket : test::RigheFixture {
    qint64 ordine = 0;

    void SetUp() override { ordine = await(repo.apriComanda(2, 5)); }

    qint64 aggiungi(qint64 prodottoId, qint64 giro = 1, const QList<OpzioneScelta>& scelte = {}) {
        return await(repo.aggiungiProdotto({.comandaId = ordine,
                                            .prodotto = prodotto(prodottoId),
                                            .giro = giro,
                                            .opzioni = scelte}));
    }

    // Printer id (0 for none) and the top-level row ids of each ticket.
    static QList<std::pair<qint64, QList<qint64>>> forma(const QList<TicketCucina>& tickets) {
        // Keeps just printer ids and row ids, in the order given, so one comparison checks the
        // grouping, the order of tickets and the order of rows. Children are left out.
        QList<std::pair<qint64, QList<qint64>>> out;
        for (const TicketCucina& t : tickets) {
            QList<qint64> ids;
            for (const RigaVista& r : t.righe) ids.append(r.riga.id);
            out.append({t.stampante ? t.stampante->id : 0, ids});
        }
        return out;
    }
};

using Forma = QList<std::pair<qint64, QList<qint64>>>;

TEST_F(Ticket, GroupsInOrderOfFirstAppearanceWithANullGroup) {
    // Two different ways to end up without a printer: a category that doesn't print, and one with
    // no printer set.
    sql("UPDATE categorie SET stampa_comanda = 0 WHERE id = 7");
    sql("UPDATE categorie SET stampante_id = NULL WHERE id = 4");
    const qint64 acqua = aggiungi(kAcqua);
    const qint64 vino = aggiungi(kRipasso);
    const qint64 libera = await(repo.aggiungiVoceLibera(ordine, "Fuori menu", 900, 1));
    const qint64 antipasto = aggiungi(kAntipasto);
    const qint64 patate = aggiungi(kPatate);
    const qint64 acqua2 = aggiungi(kAcqua, 2);
    // A row whose product no longer exists (written without the key check).
    const qint64 orfana = await(t.db->run([this](Conn& c) {
        c.execute("PRAGMA foreign_keys = OFF");
        c.execute(
            "INSERT INTO comanda_righe (comanda_id, prodotto_id, descrizione, prezzo_cent, "
            "aliquota_bp, reparto_rt) VALUES (?, 999, 'Sparito', 100, 1000, 1)",
            {ordine});
        c.execute("PRAGMA foreign_keys = ON");
        return c.lastInsertRowId();
    }));

    const QList<TicketCucina> tickets = await(repo.ticketDaInviare(ordine));
    // Water comes first, so printer 2 leads; wine opens the group without a printer, which also
    // takes the free entry, the potatoes and the orphan; the starter comes last. acqua2 joins the
    // first ticket although it is on course 2.
    EXPECT_EQ(forma(tickets),
              (Forma{{2, {acqua, acqua2}}, {0, {vino, libera, patate, orfana}}, {1, {antipasto}}}));
    ASSERT_TRUE(tickets.at(0).stampante);
    EXPECT_EQ(tickets.at(0).stampante->descrizione, "Bar");
    EXPECT_FALSE(tickets.at(1).stampante);
}

TEST_F(Ticket, InactivePrinterStillGetsItsTicketAndProductsResolveWhenInactive) {
    sql("UPDATE stampanti SET attivo = 0 WHERE id = 2");
    sql("UPDATE prodotti SET attivo = 0 WHERE id = ?", {kAcqua});
    const qint64 acqua = aggiungi(kAcqua);
    const QList<TicketCucina> tickets = await(repo.ticketDaInviare(ordine));
    ASSERT_EQ(forma(tickets), (Forma{{2, {acqua}}}));
    // The ticket is still made out to the inactive printer, and attivo tells the caller so.
    EXPECT_EQ(tickets.at(0).stampante->attivo, 0);
}

TEST_F(Ticket, FiltersBySentStateAndCourseAndCarriesChildren) {
    const QList<OpzioneScelta> salsa = opzioni("Salsa", {0});
    const qint64 primo = aggiungi(kAntipasto, 1, salsa);
    const qint64 secondo = aggiungi(kPatate, 2);
    await(repo.segnaInviate(await(repo.caricaComanda(ordine)).righe));
    EXPECT_TRUE(await(repo.ticketDaInviare(ordine)).isEmpty());

    // A variation added after the send: its row is sent, so nothing goes out
    // now, but a reprint carries it with its row.
    await(repo.alternaVariazione(primo, Variazione{.descrizione = "ben cotto"}));
    EXPECT_TRUE(await(repo.ticketDaInviare(ordine)).isEmpty());
    const QList<TicketCucina> gia = await(repo.ticketGiaInviati(ordine));
    ASSERT_EQ(forma(gia), (Forma{{1, {primo, secondo}}}));
    // The option and the later variation, in the order they were added.
    ASSERT_EQ(gia.at(0).righe.at(0).figli.size(), 2);
    EXPECT_EQ(gia.at(0).righe.at(0).figli.at(1).descrizione, "ben cotto");

    const qint64 terzo = aggiungi(kAcqua, 2);
    EXPECT_EQ(forma(await(repo.ticketDaInviare(ordine))), (Forma{{2, {terzo}}}));
    // ticketUscita takes the whole course whether sent or not: secondo is already stamped, terzo
    // isn't. primo is left out because it is on course 1.
    EXPECT_EQ(forma(await(repo.ticketUscita(ordine, 2))), (Forma{{1, {secondo}}, {2, {terzo}}}));
    EXPECT_TRUE(await(repo.ticketUscita(ordine, 3)).isEmpty());
}

TEST_F(Ticket, SegnaInviateStampsExactlyTheHeldRowsAtOneTime) {
    const QList<OpzioneScelta> scelte = opzioni("Cottura", {0, 0});
    const qint64 id = aggiungi(kAntipasto, 1, scelte);
    const qint64 altro = aggiungi(kAcqua);
    // This list is the snapshot that gets stamped: segnaInviate goes by the rows it is handed and
    // does not pick up rows added since.
    const QList<TicketCucina> tickets = await(repo.ticketDaInviare(ordine));
    ASSERT_EQ(tickets.size(), 2);
    // A child added after the ticket was read is not in it.
    await(repo.alternaVariazione(id, Variazione{.descrizione = "ben cotto"}));

    clock->set(QDateTime(QDate(2025, 5, 14), QTime(20, 7, 30)));
    await(repo.segnaInviate(tickets.at(0).righe));
    await(repo.segnaInviate({}));
    const QList<RigaComanda> righe = righeDi(ordine);
    int stampate = 0;
    for (const RigaComanda& r : righe) {
        if (r.id == altro || r.descrizione == "ben cotto") {
            EXPECT_FALSE(r.stampataIl) << r.descrizione.toStdString();
        } else {
            EXPECT_EQ(r.stampataIl, "2025-05-14T20:07:30");
            ++stampate;
        }
    }
    // The starter and its two options. Without this count the loop would also pass if rows were
    // missing.
    EXPECT_EQ(stampate, 3);

    // Stamping again gives the new time.
    clock->set(QDateTime(QDate(2025, 5, 14), QTime(20, 9, 0)));
    await(repo.segnaInviate(tickets.at(0).righe));
    EXPECT_EQ(riga(id).stampataIl, "2025-05-14T20:09:00");
}

TEST_F(Ticket, SegnaMarciaStampsTheWholeCourseSentOrNot) {
    const QList<OpzioneScelta> scelte = opzioni("Cottura", {0});
    const qint64 inviato = aggiungi(kAntipasto, 2, scelte);
    await(repo.segnaInviate(await(repo.caricaComanda(ordine)).righe));
    const qint64 nuovo = aggiungi(kPatate, 2);
    const qint64 altroGiro = aggiungi(kAcqua, 1);
    const qint64 altroOrdine = await(repo.apriComanda(0));
    await(repo.aggiungiProdotto(
        {.comandaId = altroOrdine, .prodotto = prodotto(kPatate), .giro = 2}));

    await(repo.segnaMarcia(ordine, 2));
    EXPECT_EQ(riga(inviato).marciaIl, "2025-05-14T20:00:00");
    EXPECT_EQ(figli(inviato).at(0).marciaIl, "2025-05-14T20:00:00");
    EXPECT_EQ(riga(nuovo).marciaIl, "2025-05-14T20:00:00");
    // Calling a course does not count as sending it: nuovo is stamped with marciaIl but remains
    // unsent.
    EXPECT_FALSE(riga(nuovo).stampataIl);
    EXPECT_FALSE(riga(altroGiro).marciaIl);
    EXPECT_FALSE(righeDi(altroOrdine).at(0).marciaIl);
}

TEST_F(Ticket, PrintersUsedAreActiveReachedBySentRowsAndOnePerAddress) {
    aggiungi(kAntipasto);
    aggiungi(kAcqua);
    await(repo.aggiungiVoceLibera(ordine, "Fuori menu", 100, 1));
    EXPECT_TRUE(await(repo.stampantiUsate(ordine)).isEmpty());  // nothing sent yet

    await(repo.segnaInviate(await(repo.caricaComanda(ordine)).righe));
    // Both first-data printers share one address: the lower id stands for both.
    QList<Stampante> usate = await(repo.stampantiUsate(ordine));
    ASSERT_EQ(usate.size(), 1);
    EXPECT_EQ(usate.at(0).id, 1);

    // The port is part of the address: with 9101 the two printers are distinct and both are
    // listed, by id.
    sql("UPDATE stampanti SET porta = 9101 WHERE id = 2");
    usate = await(repo.stampantiUsate(ordine));
    ASSERT_EQ(usate.size(), 2);
    EXPECT_EQ(usate.at(0).id, 1);
    EXPECT_EQ(usate.at(1).id, 2);

    // One reason for each printer: 1 is inactive, and 2 is no longer reached because the water's
    // category stops printing. ticketDaInviare, by contrast, keeps inactive printers.
    sql("UPDATE stampanti SET attivo = 0 WHERE id = 1");
    sql("UPDATE categorie SET stampa_comanda = 0 WHERE id = 6");
    EXPECT_TRUE(await(repo.stampantiUsate(ordine)).isEmpty());
}

TEST_F(Ticket, WatchedOrderFollowsTheStamps) {
    QObject owner;
    std::optional<ComandaVista> vista;
    repo.comanda(&owner, ordine, [&](const ComandaVista& v) { vista = v; });
    aggiungi(kAntipasto);
    aggiungi(kAcqua);
    // vista is empty until the first callback, so it is tested first; once this wait has passed,
    // the later ones can read it directly.
    ASSERT_TRUE(pumpUntil([&] { return vista && vista->daInviare() == 2; }));
    await(repo.segnaInviate(await(repo.ticketDaInviare(ordine)).at(0).righe));
    EXPECT_TRUE(pumpUntil([&] { return vista->daInviare() == 1; }));
    await(repo.segnaMarcia(ordine, 1));
    // The second row is the water, still unsent, so the course stamp has to reach unsent rows too.
    EXPECT_TRUE(pumpUntil([&] { return vista->righe.at(1).riga.marciaIl.has_value(); }));
    settle(*t.db);
}

}  // namespace
}  // namespace tavolex
