/*
 * Tests customer search and customer saving on a temporary database. SetUp writes the same seven
 * customers straight into the table before each test, with names and numbers picked so that a
 * search case can tell its rules apart. Searches go through conto.clienti, once as a plain read
 * and once as a watch, while saves go through conto.salvaCliente, which inserts without an id and
 * updates with one. Saved rows are then read back from the table itself, so the checks see what
 * was stored.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <QUuid>

#include "data/conto_fixture.h"

using namespace tavolex;
using namespace tavolex::test;

namespace {

struct ContoClienti : ContoFixture {
    void SetUp() override {
        // The rows go in by order of their uuids, and the last test relies on it: it addresses
        // "Bianchi Spa" as id 2.
        sql([this](Conn& c) {
            const Clienti& t = db.clienti();
            const auto metti = [&](const char* uuid, const char* nome, const ClientiCompanion& r) {
                t.insert(c, ClientiCompanion::insert(uuid, nome, r));
            };
            // "123" is hidden in a different column from row to row: in the VAT number of Rossi
            // and Bianchi, in the name of alfa, in the tax code of Verdi. Chiuso has it too but is
            // inactive, and Zeta has "1X3", which only a wildcard finds.
            metti("u1", "Rossi Srl", {.partitaIva = "01234567890"});
            metti("u2", "Bianchi Spa", {.partitaIva = "99912399999"});
            metti("u3", "alfa 123 snc", {.codiceFiscale = "ALFXXX"});
            metti("u4", "Verdi Mario", {.codiceFiscale = "VRDMRA80A01H123Z"});
            metti("u5", "Chiuso Srl", {.partitaIva = "12300000000", .attivo = 0});
            metti("u6", "Zeta 1X3", {.partitaIva = "55555555555"});
            metti("u7", "Sconto 50% Srl", {.partitaIva = "66666666666"});
        });
    }

    // Keeps the order the query gave, so comparing the result also checks the sorting.
    QStringList nomi(const QString& cerca) {
        QStringList out;
        for (const Cliente& c : sql([&](Conn& conn) { return conto.clienti(conn, cerca); }))
            out << c.ragioneSociale;
        return out;
    }

    // Reads by id from the table without the search's active filter, so inactive customers can be
    // checked as well.
    Cliente cliente(qint64 id) {
        return sql([&](Conn& c) {
            const Clienti& t = db.clienti();
            return t.select().where(t.id.equals(id)).getSingle(c);
        });
    }
};

}  // namespace

TEST_F(ContoClienti, SearchListsActiveCustomersByNameMatchingNameVatNumberOrTaxCode) {
    struct Caso {
        QString cerca;
        QStringList nomi;
    };
    // "1_3" finds what "123" finds plus "Zeta 1X3", as "_" also stands for the X. In "50%srl" the
    // "%" covers the "% " of "Sconto 50% Srl".
    const QList<Caso> casi{
        // Blank: every active customer, by name (binary order: capitals first).
        {" ",
         {"Bianchi Spa", "Rossi Srl", "Sconto 50% Srl", "Verdi Mario", "Zeta 1X3", "alfa 123 snc"}},
        {"",
         {"Bianchi Spa", "Rossi Srl", "Sconto 50% Srl", "Verdi Mario", "Zeta 1X3", "alfa 123 snc"}},
        // Name, VAT number or tax code; inactive customers never.
        {"123", {"Bianchi Spa", "Rossi Srl", "Verdi Mario", "alfa 123 snc"}},
        // Case-insensitive for A to Z, trimmed.
        {"  ROSSI ", {"Rossi Srl"}},
        {"alf", {"alfa 123 snc"}},
        // What the user types is a LIKE pattern: "_" is any one character...
        {"1_3", {"Bianchi Spa", "Rossi Srl", "Verdi Mario", "Zeta 1X3", "alfa 123 snc"}},
        // ...and "%" any run of characters.
        {"%",
         {"Bianchi Spa", "Rossi Srl", "Sconto 50% Srl", "Verdi Mario", "Zeta 1X3", "alfa 123 snc"}},
        {"50%srl", {"Sconto 50% Srl"}},
        // Quotes are only text.
        {"' OR 1=1 --", {}},
    };
    for (const Caso& c : casi) {
        // Names the search text in a failure, since the loop goes on after a mismatch.
        SCOPED_TRACE(c.cerca.toStdString());
        EXPECT_EQ(nomi(c.cerca), c.nomi);
    }
}

TEST_F(ContoClienti, TheSearchIsWatched) {
    QList<qsizetype> visti;
    conto.clienti(owner.get(), "srl", [&](const QList<Cliente>& l) { visti << l.size(); });
    // The first list must arrive before the save, or it could already count the new customer.
    ASSERT_TRUE(pumpUntil([&] { return visti.size() == 1; }));
    // Rossi and Sconto; "Chiuso Srl" also matches but is inactive.
    EXPECT_EQ(visti[0], 2);
    // The card leaves attivo out, so the column default of 1 makes the new customer count: 2 + 1 =
    // 3.
    await(conto.salvaCliente(ClientiCompanion{.ragioneSociale = "Nuova Srl", .partitaIva = "1"},
                             std::nullopt));
    ASSERT_TRUE(pumpUntil([&] { return visti.size() == 2; }));
    EXPECT_EQ(visti[1], 3);
}

TEST_F(ContoClienti, SalvaClienteInsertsWithANewVersion4Uuid) {
    const ClientiCompanion scheda{.ragioneSociale = "Gamma Srl",
                                  .partitaIva = "11111111111",
                                  .indirizzo = "Via Roma 1",
                                  .cap = "00100",
                                  .citta = "Roma",
                                  .provincia = "RM",
                                  .codiceSdi = "ABC1234",
                                  .pec = std::nullopt};
    const qint64 a = await(conto.salvaCliente(scheda, std::nullopt));
    // The copy keeps the VAT number of the first card, so two customers may share one.
    const qint64 b = await(conto.salvaCliente(
        scheda.copyWith({.ragioneSociale = QString("Delta Srl")}), std::nullopt));
    const Cliente ca = cliente(a);
    const Cliente cb = cliente(b);
    EXPECT_EQ(ca.ragioneSociale, "Gamma Srl");
    EXPECT_EQ(ca.citta, "Roma");
    EXPECT_EQ(ca.pec, std::nullopt);
    EXPECT_EQ(ca.nazione, "IT");  // column defaults apply
    EXPECT_EQ(ca.attivo, 1);
    for (const Cliente& c : {ca, cb}) {
        // 32 hex digits and 4 hyphens, without the braces that QUuid::toString adds by default,
        // which would make 38.
        EXPECT_EQ(c.uuid.size(), 36);
        EXPECT_EQ(QUuid::fromString(c.uuid).version(), QUuid::Random);
    }
    EXPECT_NE(ca.uuid, cb.uuid);
}

TEST_F(ContoClienti, SalvaClienteUpdatesOnlyTheColumnsTheCardHolds) {
    // SM and 0 differ from the column defaults IT and 1, so an update that wrote defaults into the
    // omitted columns would show.
    const qint64 id = sql([this](Conn& c) {
        return db.clienti().insert(c, ClientiCompanion::insert("uuid-fisso", "Gamma Srl",
                                                               {.partitaIva = "11111111111",
                                                                .nazione = "SM",
                                                                .email = "info@gamma.example",
                                                                .attivo = 0}));
    });
    // The card leaves uuid, nazione, email and attivo out.
    EXPECT_EQ(await(conto.salvaCliente(ClientiCompanion{.ragioneSociale = "Gamma Due Srl",
                                                        .partitaIva = std::nullopt,
                                                        .codiceFiscale = "GMMXXX",
                                                        .citta = "Bologna"},
                                       id)),
              id);
    const Cliente c = cliente(id);
    EXPECT_EQ(c.ragioneSociale, "Gamma Due Srl");
    // A field set to nullopt is written as NULL, unlike a field left out. The table accepts it
    // because the same card brings a tax code.
    EXPECT_EQ(c.partitaIva, std::nullopt);
    EXPECT_EQ(c.codiceFiscale, "GMMXXX");
    EXPECT_EQ(c.citta, "Bologna");
    EXPECT_EQ(c.uuid, "uuid-fisso");
    EXPECT_EQ(c.nazione, "SM");
    EXPECT_EQ(c.email, "info@gamma.example");
    EXPECT_EQ(c.attivo, 0);
}

TEST_F(ContoClienti, ACustomerWithoutVatNumberAndTaxCodeOrNameFailsWithTheDatabaseError) {
    const auto conta = [this] {
        return sql([](Conn& c) { return c.select("SELECT COUNT(*) AS n FROM clienti"); })
            .first()
            .value("n")
            .toLongLong();
    };
    const qint64 prima = conta();
    // Three ways to fail: both numbers left out, both given as NULL, and the name left out.
    EXPECT_THROW(
        await(conto.salvaCliente(ClientiCompanion{.ragioneSociale = "Senza Dati"}, std::nullopt)),
        DbError);
    EXPECT_THROW(await(conto.salvaCliente(ClientiCompanion{.ragioneSociale = "Senza Dati",
                                                           .partitaIva = std::nullopt,
                                                           .codiceFiscale = std::nullopt},
                                          std::nullopt)),
                 DbError);
    EXPECT_THROW(await(conto.salvaCliente(ClientiCompanion{.partitaIva = "1"}, std::nullopt)),
                 DbError);
    // None of the failed inserts left a row behind.
    EXPECT_EQ(conta(), prima);

    // An update that would leave neither is refused by the table as well.
    EXPECT_THROW(await(conto.salvaCliente(ClientiCompanion{.partitaIva = std::nullopt}, 2)),
                 DbError);
    // Bianchi has no tax code, so clearing the VAT number would have left neither; the stored
    // number survives the failed update.
    EXPECT_EQ(cliente(2).partitaIva, "99912399999");
}
