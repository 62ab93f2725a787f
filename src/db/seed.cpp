/*
 * Fills a new file with a sample restaurant: VAT codes, payment methods, rooms, tables, dishes,
 * and wines with their opening stock. statements() turns the arrays and some fixed rows into a
 * list of INSERT statements, and caricaDatiEsempio runs them in order inside one transaction. The
 * order matters, since rows refer to ids set by earlier statements. Values are written straight
 * into the SQL, so texts from the arrays pass through text(), and the tables must already exist.
 */
#include "db/seed.h"

#include <QStringList>
#include <optional>

namespace tavolex {

namespace {

// Every uuid of the first data is SQLite's own 32-digit lower-case form.
const QString kUuid = QStringLiteral("lower(hex(randomblob(16)))");

// Doubles each quote before adding the outer pair, so d'anatra becomes 'd''anatra'; with the steps
// swapped the outer quotes would be doubled too.
QString text(const QString& value) {
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString number(qint64 value) {
    return QString::number(value);
}

QString numberOrNull(std::optional<qint64> value) {
    return value ? number(*value) : QStringLiteral("NULL");
}

// Joins fields that are already SQL into one bracketed row: 1 and 'x' give (1, 'x'). Nothing is
// quoted here, which lets an expression such as kUuid pass as a field.
QString values(const QStringList& fields) {
    return QLatin1Char('(') + fields.join(QLatin1String(", ")) + QLatin1Char(')');
}

// Prices are in cents, so 1200 is 12.00. categoriaId and ivaId are ids fixed in statements():
// category 2 is Primi, VAT 1 the 10% code and 2 the 22% one.
struct Prodotto {
    qint64 categoriaId;
    const char* descrizione;
    qint64 prezzoCent;
    qint64 ivaId;
    qint64 preferito;
};

// In list order: SQLite gives them the ids 1 to 26.
const Prodotto kProdotti[] = {
    {1, "Antipasto della casa", 1200, 1, 1},
    {1, "Sopressa e polenta", 900, 1, 0},
    {1, "Baccalà mantecato", 1100, 1, 0},
    {1, "Carpaccio di manzo", 1300, 1, 0},
    {2, "Bigoli al ragù d'anatra", 1400, 1, 1},
    {2, "Risotto all'Amarone", 1600, 1, 1},
    {2, "Gnocchi di malga", 1300, 1, 0},
    {2, "Pasta e fasioi", 1100, 1, 0},
    {2, "Tagliatelle ai funghi", 1500, 1, 0},
    {2, "Lasagnetta al radicchio", 1400, 1, 0},
    {2, "Tortelli di zucca", 1400, 1, 0},
    {2, "Risi e bisi", 1300, 1, 0},
    {3, "Baccalà alla vicentina", 1800, 1, 1},
    {3, "Guancetta al Recioto", 1900, 1, 0},
    {3, "Tagliata di manzo", 2200, 1, 0},
    {3, "Faraona al forno", 1700, 1, 0},
    {4, "Patate al forno", 500, 1, 0},
    {4, "Verdure grigliate", 600, 1, 0},
    {5, "Tiramisù", 700, 1, 1},
    {5, "Sbrisolona", 600, 1, 0},
    {5, "Panna cotta", 600, 1, 0},
    {6, "Acqua naturale 0,75", 300, 1, 1},
    {6, "Acqua frizzante 0,75", 300, 1, 1},
    {6, "Caffè", 150, 1, 1},
    {6, "Birra media", 550, 2, 0},
    {6, "Spritz", 500, 2, 0},
};

// An empty annata or prezzoCaliceCent is stored as NULL. giacenzaIniziale does not go into vini:
// it becomes the quantity of a stock movement.
struct Vino {
    const char* descrizione;
    const char* produttore;
    std::optional<qint64> annata;
    const char* tipologia;
    qint64 prezzoCent;
    std::optional<qint64> prezzoCaliceCent;
    qint64 costoAcquistoCent;
    qint64 scortaMinima;
    qint64 giacenzaIniziale;
};

// In list order: the ids are 1000 plus the position.
const Vino kVini[] = {
    {"Amarone della Valpolicella Classico", "Corte Alta", 2018, "Rosso", 6500, std::nullopt, 3000,
     4, 11},
    {"Valpolicella Ripasso Superiore", "Corte Alta", 2021, "Rosso", 3200, 600, 1300, 6, 3},
    {"Soave Classico", "Monte Bello", 2023, "Bianco", 2400, 500, 800, 6, 18},
    {"Lugana", "Riva Blu", 2023, "Bianco", 2800, 550, 1000, 6, 9},
    {"Custoza", "Colli Morenici", 2023, "Bianco", 2000, 450, 650, 6, 2},
    {"Valdobbiadene Prosecco Sup. Extra Dry", "Col di Vigna", std::nullopt, "Bollicine", 2600, 500,
     900, 12, 24},
    {"Bardolino Chiaretto", "Riva Blu", 2024, "Rosato", 2200, 450, 700, 6, 12},
};

// Positions start again in each room: tables 1 and 11 both stand at 32, 36, in rooms 1 and 2.
struct Tavolo {
    qint64 salaId;
    qint64 coperti;
    qint64 posX;
    qint64 posY;
    qint64 forma;
};

// In list order: the ids and the names are 1 to 13.
const Tavolo kTavoli[] = {
    {1, 2, 32, 36, 0},   {1, 2, 180, 36, 0},  {1, 4, 328, 36, 1},  {1, 4, 552, 36, 1},
    {1, 6, 32, 212, 1},  {1, 4, 352, 206, 3}, {1, 4, 552, 206, 3}, {1, 2, 32, 404, 0},
    {1, 2, 180, 404, 0}, {1, 4, 328, 404, 1}, {2, 4, 32, 36, 1},   {2, 4, 256, 36, 1},
    {2, 2, 480, 36, 0},
};

QStringList statements() {
    QStringList sql;

    // The rate is in hundredths of a percent, 1000 being 10%. The ids are written out because
    // azienda, the dishes and the wines refer to them.
    sql << QStringLiteral(
        "INSERT INTO codici_iva (id, aliquota_bp, descrizione, reparto_rt) VALUES "
        "(1, 1000, 'IVA 10%', 1), (2, 2200, 'IVA 22%', 2), (3, 400, 'IVA 4%', 3)");

    sql << QStringLiteral(
        "INSERT INTO azienda (id, ragione_sociale, coperto_cent, coperto_iva_id, rt_modello, "
        "rt_ip, rt_porta) VALUES (1, 'Il mio locale', 250, 1, 'CUSTOM', '192.168.1.200', 9100)");

    sql << QStringLiteral(
        "INSERT INTO modalita_pagamento (id, descrizione, tipo_rt, predefinita, ordine) VALUES "
        "(1, 'Contanti', 'CONTANTI', 1, 1), (2, 'Carta', 'ELETTRONICO', 0, 2), "
        "(3, 'Buoni pasto', 'TICKET', 0, 3), (4, 'Non riscosso', 'NON_RISCOSSO', 0, 4)");

    sql << QStringLiteral(
        "INSERT INTO stampanti (id, descrizione, ip) VALUES "
        "(1, 'Cucina', '192.168.1.179'), (2, 'Bar', '192.168.1.179')");

    sql << QStringLiteral(
        "INSERT INTO sale (id, descrizione, ordine) VALUES "
        "(1, 'Sala interna', 1), (2, 'Dehors', 2)");

    QStringList tavoli;
    // The id doubles as the table's name: the fifth row gets id 5 and the descrizione '5'.
    qint64 id = 1;
    for (const Tavolo& t : kTavoli) {
        tavoli << values({number(id), number(t.salaId), text(number(id)), number(t.coperti),
                          number(t.posX), number(t.posY), number(t.forma)});
        ++id;
    }
    sql << QStringLiteral(
               "INSERT INTO tavoli (id, sala_id, descrizione, coperti, pos_x, pos_y, forma) "
               "VALUES ") +
               tavoli.join(QLatin1String(", "));

    QStringList giorni;
    for (int giorno = 1; giorno <= 7; ++giorno) giorni << values({number(giorno), "200", "250"});
    sql << QStringLiteral(
               "INSERT INTO coperto_settimana (giorno, pranzo_cent, cena_cent) VALUES ") +
               giorni.join(QLatin1String(", "));

    // The dinner span ends past midnight, so its end is smaller than its start.
    sql << QStringLiteral(
        "INSERT INTO impostazioni (chiave, valore) VALUES "
        "('coperto_pranzo', '11:00-16:00'), ('coperto_cena', '18:00-02:00')");

    // Food goes to printer 1 and drinks to printer 2, the ids given above. The wine loop below
    // counts on id 7 for Vini.
    sql << QStringLiteral(
        "INSERT INTO categorie (id, descrizione, tipo, stampante_id, giro_default, ordine) VALUES "
        "(1, 'Antipasti', 'FOOD', 1, 1, 1), (2, 'Primi', 'FOOD', 1, 2, 2), "
        "(3, 'Secondi', 'FOOD', 1, 3, 3), (4, 'Contorni', 'FOOD', 1, 3, 4), "
        "(5, 'Dolci', 'FOOD', 1, 4, 5), (6, 'Bevande', 'BEVERAGE', 2, 1, 6), "
        "(7, 'Vini', 'BEVERAGE', 2, 1, 7)");

    // No id is given, so SQLite counts from 1 on an empty table. The dishes must therefore come
    // before the wines: after id 1006 the next one would be 1007. ordine runs from 0 to 25 across
    // the categories.
    qint64 ordine = 0;
    for (const Prodotto& p : kProdotti) {
        // kUuid goes in unquoted and SQLite evaluates it for each row, so the uuids differ.
        sql << QStringLiteral(
                   "INSERT INTO prodotti (uuid, categoria_id, descrizione, prezzo_cent, iva_id, "
                   "preferito, ordine) VALUES ") +
                   values({kUuid, number(p.categoriaId), text(QString::fromUtf8(p.descrizione)),
                           number(p.prezzoCent), number(p.ivaId), number(p.preferito),
                           number(ordine)});
        ++ordine;
    }

    ordine = 0;
    for (const Vino& v : kVini) {
        // An explicit id lets the three statements of a wine name the same product: the first wine
        // gets 1000, the last of the seven 1006. It also keeps them clear of the dish ids.
        const QString vinoId = number(1000 + ordine);
        sql << QStringLiteral(
                   "INSERT INTO prodotti (id, uuid, categoria_id, descrizione, prezzo_cent, "
                   "iva_id, ordine) VALUES ") +
                   values({vinoId, kUuid, "7", text(QString::fromUtf8(v.descrizione)),
                           number(v.prezzoCent), "2", number(ordine)});
        sql << QStringLiteral(
                   "INSERT INTO vini (prodotto_id, produttore, annata, tipologia, "
                   "prezzo_calice_cent, costo_acquisto_cent, scorta_minima) VALUES ") +
                   values({vinoId, text(QString::fromUtf8(v.produttore)), numberOrNull(v.annata),
                           text(QString::fromUtf8(v.tipologia)), numberOrNull(v.prezzoCaliceCent),
                           number(v.costoAcquistoCent), number(v.scortaMinima)});
        // Opening stock enters as an inventory movement, with quantity 11 for the Amarone.
        sql << QStringLiteral(
                   "INSERT INTO movimenti_magazzino (uuid, prodotto_id, tipo, quantita, causale, "
                   "nota) VALUES ") +
                   values({kUuid, vinoId, text("C"), number(v.giacenzaIniziale), text("INVENTARIO"),
                           text("Giacenza iniziale")});
        ++ordine;
    }

    sql << QStringLiteral(
        "INSERT INTO variazioni (descrizione, prezzo_cent, ordine) VALUES "
        "('senza formaggio', 0, 1), ('porzione piccola', 0, 2), ('+ tartufo', 300, 3), "
        "('senza glutine', 0, 4), ('ben cotto', 0, 5)");

    return sql;
}

}  // namespace

void caricaDatiEsempio(Conn& conn) {
    // The list is built before the transaction opens, which then holds the writes alone.
    const QStringList sql = statements();
    conn.transaction([&] {
        // Run once per file: kept out of the connection's statement cache.
        for (const QString& statement : sql) conn.executeScript(statement);
    });
}

}  // namespace tavolex
