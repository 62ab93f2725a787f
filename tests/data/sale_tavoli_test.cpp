/*
 * Checks the editing of rooms and tables: naming, deleting, placing on the floor plan and moving.
 * Deleting only switches a room or table off, so many tests read the stored row again and look at
 * its active flag. User mistakes come back as refusals with a message, while calls on a room or
 * table that is not active or does not exist throw. The last test watches one room through the
 * other repository on the same database, to show that these writes reach its screen.
 */
#include "data/sale_tavoli_repo.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "data/zelto_repo.h"
#include "support/pump.h"
#include "support/test_db.h"
#include "util/ids.h"

namespace tavolex {
namespace {

using test::await;
using test::messaggioRifiuto;
using test::pumpUntil;
using test::settle;
using test::TempDb;
using ::testing::ElementsAre;

// The first data: room 1 "Sala interna" with tables 1 to 10, room 2
// "Dehors" with 11 (rectangle at 32,36), 12 (rectangle at 256,36) and 13
// (square at 480,36); each table is named after its id.
constexpr qint64 kInterna = 1;
constexpr qint64 kDehors = 2;

// The database is declared before the repository because the repository is built on it. The
// helpers read the tables directly, so inactive rooms and tables can be inspected as well.
struct SaleTavoliTest : ::testing::Test {
    TempDb t;
    SaleTavoliRepo sale{*t.db};

    void TearDown() override { settle(*t.db); }

    Tavolo tavolo(qint64 id) {
        return await(t.db->run([this, id](Conn& c) {
            const Tavoli& x = t.db->tavoli();
            return x.select().where(x.id.equals(id)).getSingle(c);
        }));
    }

    Sala sala(qint64 id) {
        return await(t.db->run([this, id](Conn& c) {
            const Sale& x = t.db->sale();
            return x.select().where(x.id.equals(id)).getSingle(c);
        }));
    }

    QList<qint64> attiviDi(qint64 salaId) {
        return await(t.db->run([this, salaId](Conn& c) {
            const Tavoli& x = t.db->tavoli();
            QList<qint64> ids;
            for (const Tavolo& r : x.select()
                                       .where(x.salaId.equals(salaId) && x.attivo.equals(1))
                                       .orderBy({x.id.asc()})
                                       .get(c))
                ids << r.id;
            return ids;
        }));
    }

    // Writes an order straight into the table in the state asked for, so a test can have a closed
    // or cancelled order without going through the steps that lead there.
    qint64 apri(qint64 tavoloId, const QString& stato = QStringLiteral("APERTA")) {
        return await(t.db->run([=, this](Conn& c) {
            return t.db->comande().insert(
                c, ComandeCompanion::insert(
                       nuovoUuid(),
                       {.tavoloId = tavoloId, .stato = stato, .apertaIl = "2025-05-14T20:00:00"}));
        }));
    }

    void sql(const QString& text, const QVariantList& params = {}) {
        test::eseguiSql(*t.db, text, params);
    }
};

// ---- Names ----

TEST_F(SaleTavoliTest, TableNamesAreUniqueAcrossRoomsNamingTheOtherRoom) {
    // Gives the other room a name with a letter, so the cases can also check that upper and lower
    // case count as the same.
    sql("UPDATE tavoli SET descrizione = 'A1' WHERE id = 12");
    struct Caso {
        // Empty for a new table, set for an edit of an existing one.
        std::optional<qint64> id;
        qint64 salaId;
        QString nome;
        QString messaggio;
    };
    // Names are trimmed before the check, and the message quotes the text as typed, without the
    // outer spaces. The last case shows that a clash inside the same room names that room too.
    const QList<Caso> casi = {
        {std::nullopt, kInterna, "   ", "Scrivi il nome del tavolo."},
        {std::nullopt, kDehors, " 7 ", "C'è già un tavolo \"7\" in Sala interna."},
        {std::nullopt, kInterna, "a1", "C'è già un tavolo \"a1\" in Dehors."},
        {3, kInterna, " A1", "C'è già un tavolo \"A1\" in Dehors."},
        {11, kDehors, "13", "C'è già un tavolo \"13\" in Dehors."},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(messaggioRifiuto(sale.salvaTavolo(c.id, c.salaId, c.nome, 2, 0)), c.messaggio)
            << c.nome.toStdString();
    // Still the 10 tables of the first data: no refused call added one.
    EXPECT_EQ(attiviDi(kInterna).size(), 10);
    EXPECT_EQ(tavolo(3).descrizione, "3");

    // Its own name, or its own name in another case, is no clash.
    EXPECT_EQ(await(sale.salvaTavolo(12, kDehors, "a1", 4, 1)), 12);
    EXPECT_EQ(tavolo(12).descrizione, "a1");
    // Trimmed, this is the name table 5 already has, so the table must be left out of its own
    // check.
    EXPECT_EQ(await(sale.salvaTavolo(5, kInterna, " 5 ", 6, 1)), 5);

    const qint64 nuovo = await(sale.salvaTavolo(std::nullopt, kDehors, " 14 ", 2, 0));
    EXPECT_EQ(tavolo(nuovo).descrizione, "14");
    EXPECT_EQ(tavolo(nuovo).attivo, 1);
}

TEST_F(SaleTavoliTest, DeletedNamesCanBeGivenAgain) {
    // A deleted table keeps its row and its name but no longer blocks that name, not even in
    // another room.
    await(sale.eliminaTavolo(13));
    const qint64 tavoloId = await(sale.salvaTavolo(std::nullopt, kInterna, "13", 2, 0));
    EXPECT_EQ(tavolo(tavoloId).salaId, kInterna);

    await(sale.eliminaSala(kDehors));
    const qint64 salaId = await(sale.salvaSala(" dehors "));
    // A new row is created; the deleted room is not brought back under its old id.
    EXPECT_NE(salaId, kDehors);
    EXPECT_EQ(sala(salaId).descrizione, "dehors");
    // After the last active room went, its order number comes back.
    EXPECT_EQ(sala(salaId).ordine, 2);
}

TEST_F(SaleTavoliTest, RoomNames) {
    EXPECT_EQ(messaggioRifiuto(sale.salvaSala("  ")), "Scrivi il nome della sala.");
    EXPECT_EQ(messaggioRifiuto(sale.salvaSala(" sala INTERNA ")),
              "C'è già una sala \"sala INTERNA\".");
    // A rename follows the same rule as a new room: room 1 may not take the name of room 2.
    EXPECT_EQ(messaggioRifiuto(sale.salvaSala("Dehors", kInterna)), "C'è già una sala \"Dehors\".");

    EXPECT_EQ(await(sale.salvaSala(" DEHORS ", kDehors)), kDehors);
    EXPECT_EQ(sala(kDehors).descrizione, "DEHORS");
    // A rename leaves the position in the list of rooms alone.
    EXPECT_EQ(sala(kDehors).ordine, 2);

    const qint64 nuova = await(sale.salvaSala("Veranda"));
    EXPECT_EQ(sala(nuova).ordine, 3);
    EXPECT_EQ(sala(nuova).attivo, 1);
    EXPECT_FALSE(sala(nuova).coloreArgb);
}

// The suggestion looks at the active tables of both rooms: the first data goes up to 13, so it is
// 14.
TEST_F(SaleTavoliTest, NextNameIsOneMoreThanTheLargestNumber) {
    EXPECT_EQ(await(sale.prossimoNome()), "14");
    struct Caso {
        QStringList nomi;  // the active tables' names; the rest are deactivated
        QString atteso;
    };
    // Names are compared as numbers, so "10" beats "2". Text, negative numbers, "7b" and "1.5" are
    // passed over, while " 7 " counts as 7. The largest 64-bit number has no successor, so it is
    // skipped and 4 leads to 5.
    const QList<Caso> casi = {
        {{"1", "2", "10", "Bar"}, "11"},
        {{}, "1"},
        {{"Bar"}, "1"},
        {{"-3"}, "1"},
        {{" 7 ", "7b", "1.5"}, "8"},
        {{"9223372036854775807", "4"}, "5"},
    };
    for (const Caso& c : casi) {
        // Each case starts with no active table and with names such as "x3", which hold no plain
        // number.
        sql("UPDATE tavoli SET attivo = 0, descrizione = 'x' || id");
        qint64 id = 1;
        for (const QString& nome : c.nomi)
            sql("UPDATE tavoli SET attivo = 1, descrizione = ? WHERE id = ?", {nome, id++});
        EXPECT_EQ(await(sale.prossimoNome()), c.atteso) << c.nomi.join('|').toStdString();
    }
    // A deactivated table's number does not count.
    sql("UPDATE tavoli SET descrizione = '99' WHERE id = 13");
    // The names of the last case are still in place, so 4 again gives 5 although 99 is stored.
    EXPECT_EQ(await(sale.prossimoNome()), "5");
}

// ---- Deleting rooms and tables ----

TEST_F(SaleTavoliTest, TheOnlyActiveRoomIsNeverDeletedEvenEmpty) {
    await(sale.eliminaSala(kDehors));
    EXPECT_EQ(messaggioRifiuto(sale.eliminaSala(kInterna)),
              "\"Sala interna\" è l'unica sala: non si può eliminare.");

    // An empty second room is enough to let the first one go. After that the empty room is the
    // only one and is protected in turn.
    const qint64 vuota = await(sale.salvaSala("Nuova"));
    await(sale.eliminaSala(kInterna));
    EXPECT_EQ(messaggioRifiuto(sale.eliminaSala(vuota)),
              "\"Nuova\" è l'unica sala: non si può eliminare.");
    EXPECT_EQ(sala(vuota).attivo, 1);
}

TEST_F(SaleTavoliTest, RoomWithOpenTablesIsRefusedListingThemInIdOrder) {
    // Opened as 5, then 3, then 7, so the sorted message cannot come from the order of opening. A
    // table in PRECONTO counts as open; CHIUSA and ANNULLATA do not.
    apri(5);
    apri(3, "PRECONTO");
    apri(4, "CHIUSA");
    apri(6, "ANNULLATA");
    sql("UPDATE tavoli SET attivo = 0 WHERE id = 7");
    apri(7);  // an open order still counts on a deactivated table
    EXPECT_EQ(messaggioRifiuto(sale.eliminaSala(kInterna)),
              "In \"Sala interna\" ci sono tavoli aperti (3, 5, 7): chiudi prima i conti.");
    EXPECT_EQ(sala(kInterna).attivo, 1);
    // 9 and not 10, because table 7 was switched off above; the refusal switched off no other.
    EXPECT_EQ(attiviDi(kInterna).size(), 9);
}

TEST_F(SaleTavoliTest, DeletingARoomDeactivatesItAndAllItsTables) {
    // Deleted first, so the room also holds a table that is already off when its own turn comes.
    await(sale.eliminaTavolo(13));
    await(sale.eliminaSala(kDehors));
    EXPECT_EQ(sala(kDehors).attivo, 0);
    for (qint64 id : {11, 12, 13}) EXPECT_EQ(tavolo(id).attivo, 0) << id;
    EXPECT_EQ(attiviDi(kInterna).size(), 10);
    EXPECT_EQ(sala(kInterna).attivo, 1);

    // A room that is not active is a caller error, and writes nothing.
    EXPECT_THROW(await(sale.eliminaSala(kDehors)), std::invalid_argument);
    EXPECT_THROW(await(sale.eliminaSala(99)), std::invalid_argument);
}

TEST_F(SaleTavoliTest, TableWithAnOpenOrderIsNotDeleted) {
    const qint64 comanda = apri(4);
    EXPECT_EQ(messaggioRifiuto(sale.eliminaTavolo(4)),
              "Il tavolo 4 ha il conto aperto: chiudilo prima.");
    EXPECT_EQ(tavolo(4).attivo, 1);
    // The order alone was in the way: with its state changed, the same call goes through.
    sql("UPDATE comande SET stato = 'CHIUSA' WHERE id = ?", {comanda});
    await(sale.eliminaTavolo(4));
    EXPECT_EQ(tavolo(4).attivo, 0);
    // An unknown table gives the database error, unlike an unknown room, which is an invalid
    // argument.
    EXPECT_THROW(await(sale.eliminaTavolo(999)), DbError);
}

// ---- Places ----

TEST_F(SaleTavoliTest, TableMovedToAnotherRoomTakesTheFirstFreePlace) {
    // Table 10, a rectangle at (328, 404): that place is free on the terrace
    // too, but a change of room always takes the first free place, here below
    // the terrace's top row.
    EXPECT_EQ(await(sale.salvaTavolo(10, kDehors, "10", 4, 1)), 10);
    const Tavolo t10 = tavolo(10);
    EXPECT_EQ(t10.salaId, kDehors);
    EXPECT_EQ(QPointF(t10.posX, t10.posY), QPointF(24, 168));

    // A new square fits at the right end of the top row.
    const Tavolo nuovo = tavolo(await(sale.salvaTavolo(std::nullopt, kDehors, "T", 2, 0)));
    // Table 13 stands at 480, and 480 + 136 = 616. The same step of 136 separates A and B in the
    // next test.
    EXPECT_EQ(QPointF(nuovo.posX, nuovo.posY), QPointF(616, 24));
    EXPECT_EQ(nuovo.coperti, 2);
    EXPECT_EQ(nuovo.forma, 0);
}

TEST_F(SaleTavoliTest, AnEditInTheSameRoomKeepsItsPlaceUnlessItOverlaps) {
    // An empty room makes the first places easy to follow. Inside this test the name hides the
    // helper that reads a room.
    const qint64 sala = await(sale.salvaSala("Prova"));
    const qint64 a = await(sale.salvaTavolo(std::nullopt, sala, "A", 2, 0));
    const qint64 b = await(sale.salvaTavolo(std::nullopt, sala, "B", 2, 0));
    EXPECT_EQ(QPointF(tavolo(a).posX, tavolo(a).posY), QPointF(24, 24));
    EXPECT_EQ(QPointF(tavolo(b).posX, tavolo(b).posY), QPointF(160, 24));

    // Round, 128 wide: 8 from B, closer than the margin but not overlapping.
    await(sale.salvaTavolo(a, sala, "A", 3, 3));
    Tavolo ta = tavolo(a);
    EXPECT_EQ(QPointF(ta.posX, ta.posY), QPointF(24, 24));
    EXPECT_EQ(ta.forma, 3);
    EXPECT_EQ(ta.coperti, 3);

    // A rectangle would overlap B: the nearest free place, below it.
    await(sale.salvaTavolo(a, sala, "A", 4, 1));
    ta = tavolo(a);
    // Same column, one step of 136 further down: 24 + 136 = 160.
    EXPECT_EQ(QPointF(ta.posX, ta.posY), QPointF(24, 160));
    // Only the edited table gives way; its neighbour stays where it is.
    EXPECT_EQ(tavolo(b).posX, 160);

    // Editing a table that is not active is a caller error.
    await(sale.eliminaTavolo(b));
    EXPECT_THROW(await(sale.salvaTavolo(b, sala, "B", 2, 0)), std::invalid_argument);
}

// The result tells how many tables were moved, so an unknown id gives 0 and does not throw.
TEST_F(SaleTavoliTest, MoveWritesThePositionAsGiven) {
    EXPECT_EQ(await(sale.spostaTavolo(1, QPointF(640, 472))), 1);
    EXPECT_EQ(QPointF(tavolo(1).posX, tavolo(1).posY), QPointF(640, 472));
    EXPECT_EQ(await(sale.spostaTavolo(999, QPointF(8, 8))), 0);
}

// ---- The room screen follows ----

TEST_F(SaleTavoliTest, TheWatchedRoomFollowsEveryWrite) {
    // A second repository on the same database: the writes below go through the other one, so the
    // change has to travel through the database.
    ZeltoRepo repo{*t.db};
    QObject owner;
    // Keeps each delivered list, so the newest can be compared and an empty list differs from no
    // delivery yet.
    QList<QList<TavoloStato>> viste;
    repo.tavoli(&owner, kDehors, [&](const QList<TavoloStato>& l) { viste << l; });
    const auto ultima = [&] {
        QStringList righe;
        for (const TavoloStato& s : viste.last())
            righe << QStringLiteral("%1@%2,%3 %4")
                         .arg(s.tavolo.descrizione)
                         .arg(s.tavolo.posX)
                         .arg(s.tavolo.posY)
                         .arg(s.salaNome);
        return righe.join(QStringLiteral("; "));
    };
    // Checks for a first delivery before it reads the last one. It waits for the expected text, so
    // lists delivered in between do no harm.
    const auto attendi = [&](const QString& atteso) {
        return pumpUntil([&] { return !viste.isEmpty() && ultima() == atteso; });
    };
    ASSERT_TRUE(attendi("11@32,36 Dehors; 12@256,36 Dehors; 13@480,36 Dehors"));

    const qint64 nuovo = await(sale.salvaTavolo(std::nullopt, kDehors, "D1", 2, 0));
    ASSERT_TRUE(attendi("11@32,36 Dehors; 12@256,36 Dehors; 13@480,36 Dehors; D1@616,24 Dehors"));
    await(sale.spostaTavolo(nuovo, QPointF(616, 200)));
    ASSERT_TRUE(attendi("11@32,36 Dehors; 12@256,36 Dehors; 13@480,36 Dehors; D1@616,200 Dehors"));
    await(sale.eliminaTavolo(12));
    ASSERT_TRUE(attendi("11@32,36 Dehors; 13@480,36 Dehors; D1@616,200 Dehors"));
    // Moving a table to another room takes it out of the watched list, as deleting does.
    await(sale.salvaTavolo(13, kInterna, "13", 2, 0));
    ASSERT_TRUE(attendi("11@32,36 Dehors; D1@616,200 Dehors"));
    // The list carries the name of the room, so a rename must reach it although no table changed.
    await(sale.salvaSala("Terrazza", kDehors));
    ASSERT_TRUE(attendi("11@32,36 Terrazza; D1@616,200 Terrazza"));
    await(sale.eliminaSala(kDehors));
    // Deleting the room empties the list; the watcher still gets that empty list as a delivery.
    ASSERT_TRUE(pumpUntil([&] { return viste.last().isEmpty(); }));
}

}  // namespace
}  // namespace tavolex
