/*
 * Turns a price list, given as the bytes of a CSV or XLSX file, into products of the database in
 * three steps. leggi makes rows of text cells. anteprima takes the first row as headings, checks
 * the others and collects the good ones with warnings for the rest, writing nothing. importa then
 * saves those rows in one transaction, creating the categories that are missing. The steps share
 * the folded key of _chiave, by which headings, categories and products are matched, so a change
 * to it shifts all three. Trouble with the file itself is thrown as a Rifiuto, while trouble with
 * a row becomes a warning.
 */
#include "data/import_listino.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <array>
#include <charconv>
#include <cmath>

#include "data/allergeni.h"
#include "data/cantina_repo.h"
#include "db/errors.h"
#include "util/euro.h"

namespace tavolex {

namespace {

constexpr qint64 kMassimoFile = ImportListino::kMassimoFile;
// The limit for one unpacked entry, not for the archive as a whole: each call of voce counts from
// zero.
constexpr qint64 kMassimoVoce = 50LL * 1024 * 1024;
// Compared with a whole-number quotient: an entry of 20,000 compressed bytes passes at 2,019,999
// unpacked (quotient 100) and is refused at 2,020,000 (quotient 101).
constexpr qint64 kRapportoMassimo = 100;
// Small entries may compress far better than 100:1 (a sheet of empty rows)
// without being a threat: the ratio only counts beyond this size.
constexpr qint64 kVoceSenzaRapporto = 1024 * 1024;
// Sparse rows and cells are expanded: a few references far apart must not
// make millions of empty cells.
constexpr qint64 kMassimoCelle = 5'000'000;
// The size of an XLSX worksheet: its last cell is XFD1048576. A reference beyond it marks the file
// as unreadable.
constexpr int kMassimaRiga = 1'048'576;
constexpr int kMassimaColonna = 16'384;
// Beyond this a double no longer holds whole cents exactly.
constexpr double kMassimoCentesimi = 9'007'199'254'740'992.0;

const QString kNonLeggibile = QStringLiteral("Il file non è un foglio di calcolo leggibile.");
// The end of a row's message for an amount the fiscal printers cannot carry.
const QString kAlMassimo =
    QStringLiteral(": al massimo ") + euro(kImportoMassimoCent) + QStringLiteral(" \u20AC.");

// Being noreturn, it lets callers go straight on after a failed check, for example to dereference
// an optional just tested, with no return of their own.
[[noreturn]] void rifiuta(const QString& messaggio) {
    throw Rifiuto(messaggio);
}

// Windows-1252 is Latin-1 but for 0x80–0x9F; the five codes it leaves
// undefined keep their value, as Windows decodes them.
QString daWindows1252(const QByteArray& bytes) {
    static constexpr std::array<char16_t, 32> k80 = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString testo(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // char may be signed, so without the cast a byte such as 0xE0 would be negative and miss
        // the range test. As 224 it falls outside the table and keeps its own value, "à".
        const auto b = static_cast<unsigned char>(bytes.at(i));
        testo[i] = QChar(b >= 0x80 && b < 0xA0 ? k80[b - 0x80] : char16_t(b));
    }
    return testo;
}

// The shortest text that reads back to the same number, "." as decimal mark
// and at least one decimal ("12.5", "7.0").
QString decimale(double valore) {
    // Fixed notation writes out all the digits, without an exponent: the largest double has 309 of
    // them before the point, so a buffer sized for everyday prices would not do.
    std::array<char, 400> buffer{};
    const auto [fine, errore] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), valore,
                                              std::chars_format::fixed);
    if (errore != std::errc{}) return QString::number(valore);
    QString testo = QString::fromLatin1(buffer.data(), fine - buffer.data());
    if (!testo.contains(QLatin1Char('.'))) testo += QStringLiteral(".0");
    return testo;
}

// Rounds to a whole number: 1234.5 gives 1235. None for NaN, infinity and anything from the limit
// up; the test has to come before the cast, since converting a double that does not fit a qint64
// is undefined.
std::optional<qint64> arrotonda(double valore) {
    const double arrotondato = std::round(valore);  // half away from zero
    if (!std::isfinite(arrotondato) || std::fabs(arrotondato) >= kMassimoCentesimi)
        return std::nullopt;
    return static_cast<qint64>(arrotondato);
}

// ---- XLSX ----

QXmlStreamReader::TokenType prossimo(QXmlStreamReader& xml) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    // Workbooks never carry a DTD: refusing one rules out entity expansion.
    if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
        rifiuta(kNonLeggibile);
    return token;
}

// To be called after a reading loop: atEnd() is true on a syntax error as well as at the end of
// the document, so a loop over a broken file just stops early and looks complete.
void controllaFine(const QXmlStreamReader& xml) {
    if (xml.hasError()) rifiuta(kNonLeggibile);
}

// Compares the local name, without its prefix: asking for "id" finds r:id on a <sheet> element and
// does not match sheetId. An absent attribute reads as an empty string. The value is copied out
// because the reader's views last only until its next token.
QString attributo(const QXmlStreamReader& xml, QStringView nome) {
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == nome) return a.value().toString();
    return {};
}

// One entry of the archive, unpacked within the size and ratio limits;
// none when the archive has no such entry.
std::optional<QByteArray> voce(QuaZip& zip, const QString& nome) {
    if (!zip.setCurrentFile(nome)) return std::nullopt;
    QuaZipFile file(&zip);
    QuaZipFileInfo64 info;
    if (!file.getFileInfo(&info) || !file.open(QIODevice::ReadOnly)) rifiuta(kNonLeggibile);
    // Tells whether this many unpacked bytes break the size or the ratio limit. The compressed
    // size is raised to at least 1 so that an entry declaring 0 does not divide by zero.
    const auto troppo = [&](qint64 letti) {
        if (letti > kMassimoVoce) return true;
        const qint64 compressi = std::max<qint64>(static_cast<qint64>(info.compressedSize), 1);
        return letti > kVoceSenzaRapporto && letti / compressi > kRapportoMassimo;
    };
    const QString bomba =
        QStringLiteral("Il file contiene dati compressi troppo grandi: non lo apro.");
    // The declared size is an unsigned 64-bit number, and a huge one would turn negative in the
    // cast and pass. Capped at one byte over the limit it still fails the test, before anything is
    // unpacked.
    if (troppo(static_cast<qint64>(std::min<quint64>(info.uncompressedSize, kMassimoVoce + 1))))
        rifiuta(bomba);
    // The declared sizes may lie: count what really comes out.
    QByteArray dati;
    // Unpacked in blocks of 64 KiB with the limits tested after each, so no more than one block
    // beyond them is ever held.
    std::array<char, 64 * 1024> blocco{};
    for (;;) {
        const qint64 n = file.read(blocco.data(), blocco.size());
        if (n < 0) rifiuta(kNonLeggibile);
        if (n == 0) break;
        dati.append(blocco.data(), n);
        if (troppo(dati.size())) rifiuta(bomba);
    }
    file.close();
    // The checksum of a zip entry is verified when the entry is closed, so the error has to be
    // asked for after close(); read() alone does not report that damage.
    if (file.getZipError() != UNZ_OK) rifiuta(kNonLeggibile);
    return dati;
}

// One link from the workbook to another part of the archive. The destination is kept as written
// and must go through percorso before it can name an entry.
struct Relazione {
    QString tipo;
    QString destinazione;
};

// Indexes the links by their Id, the value a <sheet> element refers to. When an Id is repeated the
// last one stays, as insert replaces.
QHash<QString, Relazione> relazioni(const QByteArray& dati) {
    QHash<QString, Relazione> out;
    QXmlStreamReader xml(dati);
    while (!xml.atEnd()) {
        if (prossimo(xml) == QXmlStreamReader::StartElement && xml.name() == u"Relationship")
            out.insert(attributo(xml, u"Id"), {attributo(xml, u"Type"), attributo(xml, u"Target")});
    }
    controllaFine(xml);
    return out;
}

// The path inside the archive of a workbook relation's target.
QString percorso(const QString& destinazione) {
    // Entry names in the archive have no leading slash. "/xl/worksheets/sheet1.xml" loses its own,
    // while "worksheets/sheet1.xml" is relative to the workbook's folder and gains "xl/": both
    // give the same entry. cleanPath also resolves any "..".
    if (destinazione.startsWith(QLatin1Char('/'))) return QDir::cleanPath(destinazione.mid(1));
    return QDir::cleanPath(QStringLiteral("xl/") + destinazione);
}

// The text of the <t> elements inside the current element (rich-text runs
// joined, phonetic runs left out).
QString testoRicco(QXmlStreamReader& xml) {
    // The name is saved because the next token replaces it; the function serves both <si> and
    // <is>. The reader must stand on the start tag, and it is left on the matching end tag, from
    // which the caller's loop goes on.
    const QString fine = xml.name().toString();
    QString testo;
    int fonetica = 0;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = prossimo(xml);
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"rPh")
                ++fonetica;
            else if (xml.name() == u"t" && fonetica == 0)
                testo += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == u"rPh")
                --fonetica;
            else if (xml.name() == fine)
                break;
        }
    }
    return testo;
}

// Cells refer to these strings by position, so an <si> without text must still add its empty
// string: leaving it out would shift all the strings after it by one.
QStringList stringheCondivise(const QByteArray& dati) {
    QStringList out;
    QXmlStreamReader xml(dati);
    while (!xml.atEnd()) {
        if (prossimo(xml) == QXmlStreamReader::StartElement && xml.name() == u"si")
            out.append(testoRicco(xml));
    }
    controllaFine(xml);
    return out;
}

// "BC12" → column 54 (1-based); 0 when the reference has no letters.
int colonnaDi(const QString& riferimento) {
    // Letters are the digits of a base-26 number that has no zero: "AA7" gives 1, then 1 * 26 + 1
    // = 27, and stops at the 7. The limit is tested inside the loop so that a long run of letters
    // is refused before the int can overflow.
    int colonna = 0;
    for (const QChar ch : riferimento) {
        if (ch < QLatin1Char('A') || ch > QLatin1Char('Z')) break;
        colonna = colonna * 26 + (ch.unicode() - 'A' + 1);
        if (colonna > kMassimaColonna) rifiuta(kNonLeggibile);
    }
    return colonna;
}

// Builds the grid so that a position is an address: row n of the sheet is at index n - 1, and the
// cell of column k at k - 1, with gaps filled by empty rows and cells. anteprima relies on this to
// find a field by column index and to name a row in its warnings. Rows end at their last cell, so
// their lengths differ.
QList<QStringList> foglio(const QByteArray& dati, const QStringList& condivise) {
    QList<QStringList> righe;
    qint64 celle = 0;
    // Rows and cells draw on the same budget. It is charged before the lists grow, so a far
    // reference is refused without allocating its gap.
    const auto spazio = [&](qint64 quante) {
        celle += quante;
        if (celle > kMassimoCelle) rifiuta(QStringLiteral("Il foglio è troppo grande."));
    };
    QXmlStreamReader xml(dati);
    QStringList* riga = nullptr;
    while (!xml.atEnd()) {
        if (prossimo(xml) != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"row") {
            bool ok = false;
            int numero = attributo(xml, u"r").toInt(&ok);
            // A row number that is missing, unreadable or not beyond the rows so far is replaced
            // by the next free one, so no row is overwritten. With 5 rows read, r="3" becomes row
            // 6, while r="9" adds four rows, three of them empty.
            if (!ok || numero <= righe.size()) numero = static_cast<int>(righe.size()) + 1;
            if (numero > kMassimaRiga) rifiuta(kNonLeggibile);
            spazio(numero - righe.size());
            while (righe.size() < numero) righe.append(QStringList{});
            // Points into the list, whose growth may move its elements. It stays valid because the
            // list grows only just above, and the pointer is taken again right after.
            riga = &righe.last();
        } else if (xml.name() == u"c" && riga) {
            const QString tipo = attributo(xml, u"t");
            int colonna = colonnaDi(attributo(xml, u"r"));
            // The same rule as for rows: a cell with no usable reference, or one that would go
            // backwards, takes the next free column.
            if (colonna <= riga->size()) colonna = static_cast<int>(riga->size()) + 1;
            QString valore;
            std::optional<QString> formula;
            // Consumes the cell up to its end tag, so the outer loop does not meet its children.
            // Value and formula are only collected here, since which of them counts depends on the
            // type and on both being known.
            while (!xml.atEnd()) {
                const QXmlStreamReader::TokenType token = prossimo(xml);
                if (token == QXmlStreamReader::EndElement && xml.name() == u"c") break;
                if (token != QXmlStreamReader::StartElement) continue;
                if (xml.name() == u"v")
                    valore = xml.readElementText();
                else if (xml.name() == u"f")
                    formula = xml.readElementText();
                else if (xml.name() == u"is")
                    valore = testoRicco(xml);
            }
            QString testo;
            // For this type the value is an index into the shared strings, and one out of range
            // leaves the cell empty. The text then passes as "str", not as a number, so a shared
            // string "007" is not shortened to "7". A cell with a formula takes the other branch,
            // where the formula's text is used.
            if (tipo == u"s" && !(formula && !formula->isEmpty())) {
                bool ok = false;
                const int indice = valore.toInt(&ok);
                if (ok && indice >= 0 && indice < condivise.size()) testo = condivise.at(indice);
                testo = ImportListino::_testoCella(QStringLiteral("str"), testo, std::nullopt);
            } else {
                testo = ImportListino::_testoCella(tipo, valore, formula);
            }
            // With one cell in the row and the next in column D, this charges 3: two empty cells
            // for B and C, then D itself.
            spazio(colonna - riga->size());
            while (riga->size() < colonna - 1) riga->append(QString());
            riga->append(testo);
        }
    }
    controllaFine(xml);
    return righe;
}

// ---- The sheet's columns ----

enum class Campo {
    tipologia,
    categoria,
    descrizione,
    prezzo,
    iva,
    breve,
    preferito,
    vino,
    produttore,
    annata,
    tipologiavino,
    calice,
    costo,
    scorta,
    giacenza,
    allergeni,
    ingredienti,
};

// The keys must be written as _chiave folds a heading, in lower-case letters and digits alone:
// "Prezzo Bottiglia" is looked up as "prezzobottiglia", and a key with a space or an accent would
// never be found. A word listed under two fields would go to the later one.
const QHash<QString, Campo>& sinonimi() {
    static const QHash<QString, Campo> tabella = [] {
        const std::initializer_list<std::pair<Campo, QStringList>> campi = {
            {Campo::tipologia, {"tipologia", "tipo", "tipologiacategoria", "tipocategoria"}},
            {Campo::categoria, {"categoria"}},
            {Campo::descrizione, {"descrizione", "prodotto", "nome", "articolo"}},
            {Campo::prezzo, {"prezzo", "prezzovendita", "prezzobottiglia", "euro"}},
            {Campo::iva, {"iva", "aliquota", "aliquotaiva"}},
            {Campo::breve, {"nometasto", "tasto", "descrizionebreve", "breve"}},
            {Campo::preferito, {"preferito", "preferiti", "veloce"}},
            {Campo::vino, {"vino"}},
            {Campo::produttore, {"produttore", "cantina"}},
            {Campo::annata, {"annata", "anno"}},
            {Campo::tipologiavino, {"tipologiavino", "tipovino", "colore"}},
            {Campo::calice, {"prezzocalice", "calice"}},
            {Campo::costo, {"costo", "costoacquisto", "prezzoacquisto"}},
            {Campo::scorta, {"scorta", "scortaminima"}},
            {Campo::giacenza, {"giacenza", "bottiglie", "quantita"}},
            {Campo::allergeni, {"allergeni", "allergene", "allergie"}},
            {Campo::ingredienti, {"ingredienti", "ingrediente", "composizione"}},
        };
        QHash<QString, Campo> out;
        for (const auto& [campo, chiavi] : campi)
            for (const QString& chiave : chiavi) out.insert(chiave, campo);
        return out;
    }();
    return tabella;
}

using Colonne = QHash<Campo, int>;

// The trimmed text of the row's cell in the field's column; "" without one.
QString cella(const QStringList& riga, const Colonne& colonne, Campo campo) {
    // A row may well be shorter than the heading row, as the readers do not pad its end, so a
    // column that exists can still have no cell here.
    const int indice = colonne.value(campo, -1);
    if (indice < 0 || indice >= riga.size()) return {};
    return riga.at(indice).trimmed();
}

// Whatever is not in the set counts as no, an unknown word included. The set holds folded words,
// so "Sì" matches as "si", and so does the "SI" that _testoCella writes for a true boolean.
bool parolaSi(const QString& testo) {
    static const QSet<QString> si = {"si", "s", "x", "1", "true", "vero", "yes", "y"};
    return si.contains(ImportListino::_chiave(testo));
}

// None for an unknown word, which lets the caller refuse the row rather than fall back on a
// default type.
std::optional<QString> tipoDa(const QString& testo) {
    static const QSet<QString> food = {"food", "cucina", "f", "cibo"};
    static const QSet<QString> beverage = {"beverage", "bevande", "bar", "vini", "vino", "b"};
    const QString chiave = ImportListino::_chiave(testo);
    if (food.contains(chiave)) return QStringLiteral("FOOD");
    if (beverage.contains(chiave)) return QStringLiteral("BEVERAGE");
    return std::nullopt;
}

// A quantity cell: "," as decimal mark, none when it does not read.
std::optional<double> quantita(const QString& testo) {
    // Unlike _cent it knows no thousands mark: "1,5" reads 1.5, but "1.234,5" becomes "1.234.5"
    // and reads as none.
    return ImportListino::_numero(testo.trimmed().replace(QLatin1Char(','), QLatin1Char('.')));
}

QString chiaveRiga(const QString& categoria, const QString& descrizione) {
    // The bar cannot occur in a folded key, so it keeps the two parts apart: without it "ab" with
    // "c" and "a" with "bc" would give the same key.
    return ImportListino::_chiave(categoria) + QLatin1Char('|') +
           ImportListino::_chiave(descrizione);
}

// Returns the first match, so the order of the list decides between two categories whose names
// fold alike.
std::optional<Categoria> categoriaDi(const QList<Categoria>& categorie, const QString& nome) {
    const QString chiave = ImportListino::_chiave(nome);
    for (const Categoria& c : categorie)
        if (ImportListino::_chiave(c.descrizione) == chiave) return c;
    return std::nullopt;
}

// Ordered by id so that preview and import settle on the same category, the one with the lowest
// id, when several fold to the same name.
QList<Categoria> categoriePerId(TavolexDb& db, Conn& c) {
    const Categorie& cat = db.categorie();
    return cat.select().orderBy({cat.id.asc()}).get(c);
}

}  // namespace

ImportListino::ImportListino(TavolexDb& db, ListinoRepo& listino, std::shared_ptr<Clock> clock)
    : _db(db), _listino(listino), _clock(std::move(clock)) {}

// The rows are captured by value, so the caller's list may go away while the work is pending; this
// object itself has to outlive the future.
QFuture<AnteprimaImport> ImportListino::anteprima(const QList<QStringList>& righe) {
    return _db.run([this, righe](Conn& c) { return anteprima(c, righe); });
}

QFuture<EsitoImport> ImportListino::importa(const AnteprimaImport& dati) {
    return _db.run([this, dati](Conn& c) { return importa(c, dati); });
}

// ---- Reading ----

FileTroppoGrande::FileTroppoGrande()
    : Rifiuto(QStringLiteral("Il file è troppo grande: al massimo %1 MB.")
                  .arg(ImportListino::kMassimoFile / (1024 * 1024))) {}

// The size is tested before any decoding. The name decides the format, in either letter case:
// whatever does not end in ".csv" is opened as XLSX, and refused as unreadable if it is not one.
QList<QStringList> ImportListino::leggi(const QByteArray& bytes, const QString& nomeFile) {
    if (bytes.size() > kMassimoFile) throw FileTroppoGrande();
    if (nomeFile.toLower().endsWith(QStringLiteral(".csv"))) return _leggiCsv(bytes);
    return _leggiXlsx(bytes);
}

QList<QStringList> ImportListino::_leggiCsv(const QByteArray& bytes) {
    // Tried as UTF-8 first because the test is telling: a Windows-1252 "à" followed by a plain
    // letter is not valid UTF-8. A single error decodes the whole file again the other way.
    // Stateless makes a sequence cut off at the end count as an error too, instead of waiting for
    // more bytes.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString testo = utf8.decode(bytes);
    if (utf8.hasError()) testo = daWindows1252(bytes);
    if (testo.startsWith(QChar(0xFEFF))) testo.remove(0, 1);
    QStringList linee;
    for (QString linea : testo.split(QLatin1Char('\n'))) {
        if (linea.endsWith(QLatin1Char('\r'))) linea.chop(1);
        if (!linea.trimmed().isEmpty()) linee.append(linea);
    }
    if (linee.isEmpty()) return {};
    const QString& prima = linee.first();
    // The first line settles the separator for the whole file, and a tie goes to the semicolon.
    // "Categoria;Descrizione;Prezzo" has 0 commas against 2 semicolons, so in the lines below
    // "12,50" stays one field.
    const QChar separatore = prima.count(QLatin1Char(',')) > prima.count(QLatin1Char(';'))
                                 ? QLatin1Char(',')
                                 : QLatin1Char(';');
    QList<QStringList> out;
    out.reserve(linee.size());
    for (const QString& linea : linee) out.append(_campiCsv(linea, separatore));
    return out;
}

// Walks the line once, with quotes switching the separator off and on. In "Pane ""nero""";2,50 the
// first quote opens, each doubled one inside adds a single quote mark, the last closes, and the
// fields are Pane "nero" and 2,50. A quote left open takes the rest of the line into its field.
QStringList ImportListino::_campiCsv(const QString& riga, QChar separatore) {
    QStringList campi;
    QString campo;
    bool virgolette = false;
    for (qsizetype i = 0; i < riga.size(); ++i) {
        const QChar ch = riga.at(i);
        if (ch == QLatin1Char('"')) {
            if (virgolette && i + 1 < riga.size() && riga.at(i + 1) == QLatin1Char('"')) {
                campo += ch;
                ++i;
            } else {
                virgolette = !virgolette;
            }
        } else if (ch == separatore && !virgolette) {
            campi.append(campo.trimmed());
            campo.clear();
        } else {
            campo += ch;
        }
    }
    // The last field has no separator after it and is added here, also when empty: "a;" gives two
    // fields.
    campi.append(campo.trimmed());
    return campi;
}

QList<QStringList> ImportListino::_leggiXlsx(const QByteArray& bytes) {
    // QBuffer wants a byte array it may write to, hence the copy. The order of these three
    // matters: they are destroyed in reverse, so the archive goes before the buffer it reads from,
    // and the buffer before its bytes.
    QByteArray copia = bytes;
    QBuffer buffer(&copia);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) rifiuta(kNonLeggibile);
    const std::optional<QByteArray> cartella = voce(zip, QStringLiteral("xl/workbook.xml"));
    const std::optional<QByteArray> legami =
        voce(zip, QStringLiteral("xl/_rels/workbook.xml.rels"));
    if (!cartella || !legami) rifiuta(kNonLeggibile);

    // Takes the first <sheet> in workbook order, whatever its name; the others are ignored. The
    // element holds just a link id, which the relations turn into the path of the sheet's entry.
    QString primoFoglio;
    bool trovato = false;
    QXmlStreamReader xml(*cartella);
    while (!xml.atEnd() && !trovato) {
        if (prossimo(xml) == QXmlStreamReader::StartElement && xml.name() == u"sheet") {
            primoFoglio = attributo(xml, u"id");
            trovato = true;
        }
    }
    // The loop stopped at the first sheet, so this covers the workbook up to there; what follows
    // is not parsed.
    controllaFine(xml);
    // A workbook without sheets is no error: it gives no rows, and anteprima reports an empty
    // sheet.
    if (!trovato) return {};

    const QHash<QString, Relazione> rel = relazioni(*legami);
    const auto it = rel.constFind(primoFoglio);
    if (it == rel.constEnd()) rifiuta(kNonLeggibile);
    // The usual place, kept when no relation names the shared strings. The entry may also be
    // absent, for instance when a sheet has no text: the list then stays empty. The sheet's own
    // entry, below, is required.
    QString percorsoCondivise = QStringLiteral("xl/sharedStrings.xml");
    for (const Relazione& r : rel)
        if (r.tipo.endsWith(QStringLiteral("/sharedStrings")))
            percorsoCondivise = percorso(r.destinazione);

    QStringList condivise;
    if (const std::optional<QByteArray> dati = voce(zip, percorsoCondivise))
        condivise = stringheCondivise(*dati);
    const std::optional<QByteArray> dati = voce(zip, percorso(it->destinazione));
    if (!dati) rifiuta(kNonLeggibile);
    return foglio(*dati, condivise);
}

// The order of the tests is the rule: a formula wins over the stored value, then booleans, then
// the other non-numeric types, and what remains is a number. A formula yields its own text and not
// its result, so a price cell with 10*2 reads "10*2", which _cent does not accept.
QString ImportListino::_testoCella(const QString& tipo, const QString& valore,
                                   const std::optional<QString>& formula) {
    if (formula && !formula->trimmed().isEmpty()) {
        QString testo = formula->trimmed();
        if (testo.startsWith(QLatin1Char('='))) testo.remove(0, 1);
        return testo.trimmed();
    }
    if (tipo == u"b") return valore.trimmed() == u"1" ? QStringLiteral("SI") : QStringLiteral("NO");
    if (!tipo.isEmpty() && tipo != u"n") return valore.trimmed();
    const QString numero = valore.trimmed();
    static const QRegularExpression intero(QStringLiteral("^[+-]?[0-9]+$"));
    // Whole numbers are normalised without passing through a double, which would lose digits
    // beyond 2^53: "0012" gives "12". One too long for a qint64 stays as it was written.
    if (intero.match(numero).hasMatch()) {
        bool ok = false;
        const qint64 n = numero.toLongLong(&ok);
        return ok ? QString::number(n) : numero;
    }
    bool ok = false;
    // Gives one spelling to what a file may store in several: "1.5E1" becomes "15.0" and "2.50"
    // becomes "2.5". This is why the readers of years and allergen numbers accept a trailing ".0".
    const double d = numero.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return numero;
    return decimale(d);
}

// ---- The rules ----

QString ImportListino::_chiave(const QString& testo) {
    // Folds a name to lower-case letters and digits, so that spelling does not split an item:
    // "Caffè & Tè" and "caffe te" both give "caffete". Lower-casing comes first, so the switch
    // needs no capital accents. Spaces, signs and letters not listed are dropped, which means
    // names differing in those alone count as the same.
    QString out;
    out.reserve(testo.size());
    for (const QChar ch : testo.toLower()) {
        const char16_t u = ch.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            out += ch;
            continue;
        }
        switch (u) {
            case u'à':
            case u'á':
            case u'â':
                out += QLatin1Char('a');
                break;
            case u'è':
            case u'é':
            case u'ê':
                out += QLatin1Char('e');
                break;
            case u'ì':
            case u'í':
                out += QLatin1Char('i');
                break;
            case u'ò':
            case u'ó':
                out += QLatin1Char('o');
                break;
            case u'ù':
            case u'ú':
                out += QLatin1Char('u');
                break;
            default:
                break;
        }
    }
    return out;
}

std::optional<double> ImportListino::_numero(const QString& testo) {
    static const QRegularExpression forma(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    if (!forma.match(testo).hasMatch()) return std::nullopt;
    bool ok = false;
    const double valore = testo.toDouble(&ok);
    if (!ok || !std::isfinite(valore)) return std::nullopt;
    return valore;
}

std::optional<qint64> ImportListino::_cent(const QString& testo) {
    QString t = testo;
    t.remove(QChar(0x20AC)).remove(QLatin1Char(' '));
    t = t.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // With both marks present the dot can only group thousands: "€ 1.234,50" becomes "1234,50",
    // then "1234.50", and gives 123450. A dot on its own is the decimal mark, as in the "12.5"
    // that _testoCella writes, and gives 1250.
    if (t.contains(QLatin1Char(',')) && t.contains(QLatin1Char('.'))) t.remove(QLatin1Char('.'));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> valore = _numero(t);
    if (!valore || *valore < 0) return std::nullopt;
    // Rounded rather than cut because the product is rarely exact: 1.15 * 100 comes to
    // 114.99999999999999 as a double, and must give 115.
    return arrotonda(*valore * 100);
}

// Returns the allergen numbers found and the pieces not understood. "1; 7-8, uovo" splits into
// three pieces and gives 1, 7, 8 and 3. A hyphen separates two numbers and is no range: "1-3"
// means 1 and 3. An empty text gives two empty results, which is not an error.
std::pair<QSet<qint64>, QStringList> ImportListino::_allergeniDa(const QString& testo) {
    static const QRegularExpression divisori(QStringLiteral("[,;/|+\\n]"));
    static const QRegularExpression numerico(
        QStringLiteral("^[0-9]+(\\.0*)?([ \\t-]+[0-9]+(\\.0*)?)*$"));
    static const QRegularExpression traNumeri(QStringLiteral("[ \\t-]+"));
    static const QHash<QString, qint64> alternativi = {
        {"cereali", 1},     {"frumento", 1},  {"grano", 1},
        {"crostaceo", 2},   {"uovo", 3},      {"arachide", 5},
        {"lattosio", 7},    {"latticini", 7}, {"fruttaguscio", 8},
        {"fruttasecca", 8}, {"noci", 8},      {"nocciole", 8},
        {"mandorle", 8},    {"pistacchi", 8}, {"anidridesolforosa", 12},
        {"lupino", 13},     {"mollusco", 14},
    };
    QSet<qint64> numeri;
    QStringList ignoti;
    for (const QString& grezzo : testo.split(divisori)) {
        const QString pezzo = grezzo.trimmed();
        if (pezzo.isEmpty()) continue;
        if (numerico.match(pezzo).hasMatch()) {
            for (const QString& n : pezzo.split(traNumeri, Qt::SkipEmptyParts)) {
                QString cifre = n.section(QLatin1Char('.'), 0, 0);
                bool ok = false;
                const qint64 valore = cifre.toLongLong(&ok);
                if (ok && valore >= 1 && valore <= 14) {
                    numeri.insert(valore);
                } else {
                    // Either way the number is reported without leading zeros: "0015" as "15". One
                    // too long for a qint64 is trimmed as text, and the look-ahead in the pattern
                    // leaves at least one digit.
                    if (ok)
                        cifre = QString::number(valore);
                    else
                        cifre.remove(QRegularExpression(QStringLiteral("^0+(?=.)")));
                    ignoti.append(cifre);
                }
            }
            continue;
        }
        const QString chiave = _chiave(pezzo);
        std::optional<qint64> trovato;
        // The alternative words come first, then the official names, both compared folded: "Frutta
        // secca" is looked up as "fruttasecca". Once something is found, later names do not
        // replace it.
        if (alternativi.contains(chiave)) trovato = alternativi.value(chiave);
        for (const Allergene& a : Allergene::tutti())
            if (!trovato && _chiave(a.nome) == chiave) trovato = a.id;
        if (trovato)
            numeri.insert(*trovato);
        else
            ignoti.append(pezzo);
    }
    return {numeri, ignoti};
}

// Guesses the course of a new category from parts of its folded name. The order of the tests
// matters where two fit: "Primi di pesce" contains both "primi" and "pesce" and gets 2. With no
// match it is 1.
qint64 ImportListino::_giro(const QString& categoria) {
    const QString chiave = _chiave(categoria);
    const auto contiene = [&](std::initializer_list<const char*> parti) {
        for (const char* parte : parti)
            if (chiave.contains(QLatin1String(parte))) return true;
        return false;
    };
    if (contiene({"primi", "pasta", "risott", "pizz"})) return 2;
    if (contiene({"secondi", "carne", "pesce", "contorn"})) return 3;
    if (contiene({"dolc", "dessert", "frutta", "caff"})) return 4;
    return 1;
}

// Picks the printer whose folded description contains the word for the type, else the first of the
// list, else none. The order of the list therefore decides both the fallback and a tie.
std::optional<qint64> ImportListino::stampante(const QList<Stampante>& attive,
                                               const QString& tipo) {
    const QString cerca = tipo == u"FOOD" ? QStringLiteral("cucina") : QStringLiteral("bar");
    for (const Stampante& s : attive)
        if (_chiave(s.descrizione).contains(cerca)) return s.id;
    if (!attive.isEmpty()) return attive.first().id;
    return std::nullopt;
}

// ---- Preview ----

AnteprimaImport ImportListino::anteprima(Conn& c, const QList<QStringList>& righe) {
    // Nothing is written here. An empty sheet or a missing required column ends the preview with a
    // warning and no rows; a fault in a row leaves out that row alone and the loop goes on.
    AnteprimaImport out;
    if (righe.isEmpty()) {
        out.avvisi.append(QStringLiteral("Il foglio è vuoto."));
        return out;
    }
    Colonne colonne;
    const QStringList& intestazione = righe.first();
    for (int i = 0; i < intestazione.size(); ++i) {
        const auto it = sinonimi().constFind(_chiave(intestazione.at(i)));
        // The leftmost heading of a field wins: with both "Prezzo" and "Euro" in the sheet the
        // second is ignored. Unknown headings are skipped without a warning.
        if (it != sinonimi().constEnd() && !colonne.contains(*it)) colonne.insert(*it, i);
    }
    QStringList mancanti;
    if (!colonne.contains(Campo::categoria)) mancanti << QStringLiteral("categoria");
    if (!colonne.contains(Campo::descrizione)) mancanti << QStringLiteral("descrizione");
    if (!colonne.contains(Campo::prezzo)) mancanti << QStringLiteral("prezzo");
    if (!mancanti.isEmpty()) {
        out.avvisi.append(QStringLiteral("Mancano le colonne: ") +
                          mancanti.join(QStringLiteral(", ")) +
                          QStringLiteral(". La prima riga deve avere i nomi delle colonne "
                                         "(Tipologia, Categoria, Descrizione, Prezzo, IVA…)."));
        return out;
    }

    QSet<qint64> aliquote;
    for (const CodiceIva& iva : _listino.codiciIva(c)) aliquote.insert(iva.aliquotaBp);
    const QList<Categoria> categorie = categoriePerId(_db, c);

    QHash<QString, int> posizioni;
    for (int i = 1; i < righe.size(); ++i) {
        const QStringList& riga = righe.at(i);
        // Counts from 1 with the heading as row 1, so the first data row is reported as row 2.
        const int n = i + 1;
        const auto val = [&](Campo campo) { return cella(riga, colonne, campo); };
        bool vuota = true;
        for (const QString& testo : riga) vuota = vuota && testo.trimmed().isEmpty();
        if (vuota) continue;

        const QString descrizione = val(Campo::descrizione);
        if (descrizione.isEmpty()) {
            out.avvisi.append(QStringLiteral("Riga %1: manca la descrizione.").arg(n));
            continue;
        }
        const QString prefisso = QStringLiteral("Riga %1 (%2): ").arg(n).arg(descrizione);
        const QString testoCategoria = val(Campo::categoria);
        if (testoCategoria.isEmpty()) {
            out.avvisi.append(prefisso + QStringLiteral("manca la categoria."));
            continue;
        }
        // Zero is a valid price; missing, unreadable and negative ones all come back as none and
        // share one warning.
        const std::optional<qint64> prezzo = _cent(val(Campo::prezzo));
        if (!prezzo) {
            out.avvisi.append(prefisso + QStringLiteral("prezzo mancante o non valido."));
            continue;
        }
        if (*prezzo > kImportoMassimoCent) {
            out.avvisi.append(prefisso + QStringLiteral("prezzo troppo alto") + kAlMassimo);
            continue;
        }
        const std::optional<Categoria> stessa = categoriaDi(categorie, testoCategoria);
        // Signs that the row describes a wine. They serve twice: to choose the type of a new
        // category when the sheet gives none, and to tell a wine when its own column is empty.
        const bool colonneVino = !val(Campo::vino).isEmpty() || !val(Campo::produttore).isEmpty() ||
                                 !val(Campo::annata).isEmpty() || !val(Campo::calice).isEmpty() ||
                                 !val(Campo::giacenza).isEmpty();

        // The type comes from the sheet, else from the existing category, else from the wine
        // columns. A type that is written but unknown drops the row instead of trying the next
        // source. The import uses it only for a category it creates; one that exists keeps its
        // own.
        QString tipo;
        if (const QString testoTipo = val(Campo::tipologia); !testoTipo.isEmpty()) {
            const std::optional<QString> letto = tipoDa(testoTipo);
            if (!letto) {
                out.avvisi.append(prefisso + QStringLiteral("tipologia \"") + testoTipo +
                                  QStringLiteral("\" non riconosciuta (Food o Beverage)."));
                continue;
            }
            tipo = *letto;
        } else if (stessa) {
            tipo = stessa->tipo;
        } else {
            tipo = colonneVino ? QStringLiteral("BEVERAGE") : QStringLiteral("FOOD");
        }

        // Rates are in hundredths of a percent: 1000 is 10%, taken when the cell is empty or the
        // column missing.
        qint64 ivaBp = 1000;
        const QString testoIva = val(Campo::iva).remove(QLatin1Char('%'));
        if (!testoIva.isEmpty()) {
            const std::optional<double> letto =
                _numero(testoIva.trimmed().replace(QLatin1Char(','), QLatin1Char('.')));
            // A percentage cell is stored as a fraction, so values up to and including 1 are
            // scaled first: 0.22 becomes 22 and then 2200, the same as a plain "22". Rounding
            // removes what the double multiplication adds.
            const std::optional<qint64> aliquota =
                letto ? arrotonda((*letto <= 1 ? *letto * 100 : *letto) * 100) : std::nullopt;
            if (!aliquota) {
                out.avvisi.append(prefisso + QStringLiteral("IVA \"") + testoIva +
                                  QStringLiteral("\" non valida."));
                continue;
            }
            ivaBp = *aliquota;
        }
        // Applies to the default rate as well. The import needs an id for the rate and refuses
        // everything when it finds none, so a row without one must stop here.
        if (!aliquote.contains(ivaBp)) {
            out.avvisi.append(prefisso + QStringLiteral("IVA ") + decimale(ivaBp / 100.0) +
                              QStringLiteral("% non presente tra i codici IVA."));
            continue;
        }

        // Two kinds of nothing are kept apart down to salvaProdotto: none when the sheet has no
        // such column, an empty set when the column is there and the cell is blank. The
        // ingredients below follow the same rule.
        std::optional<QSet<qint64>> allergeni;
        if (colonne.contains(Campo::allergeni)) {
            auto [numeri, ignoti] = _allergeniDa(val(Campo::allergeni));
            if (!ignoti.isEmpty()) {
                out.avvisi.append(
                    prefisso + QStringLiteral("allergeni non riconosciuti: ") +
                    ignoti.join(QStringLiteral(", ")) +
                    QStringLiteral(" (scrivi i numeri da 1 a 14 o i nomi, es. \"1, 7\" "
                                   "o \"glutine, latte\")."));
                continue;
            }
            allergeni = numeri;
        }

        // What the wine column says beats the other signs: "no" next to a producer is not a wine.
        // For food the wine columns are not read at all.
        bool vino = false;
        if (tipo == u"BEVERAGE")
            vino = val(Campo::vino).isEmpty() ? colonneVino : parolaSi(val(Campo::vino));

        RigaImport r;
        r.tipo = tipo;
        r.categoria = stessa ? stessa->descrizione : testoCategoria;
        r.descrizione = descrizione;
        if (const QString breve = val(Campo::breve); !breve.isEmpty()) r.breve = breve;
        r.prezzoCent = *prezzo;
        r.ivaBp = ivaBp;
        r.preferito = parolaSi(val(Campo::preferito));
        if (vino) {
            DatiVino dati;
            if (const QString p = val(Campo::produttore); !p.isEmpty()) dati.produttore = p;
            bool ok = false;
            // Cuts the decimals a numeric cell may carry: "2019.0" gives 2019. A year that does
            // not read, or is below 1, is left out without a warning.
            const qint64 annata =
                val(Campo::annata).section(QLatin1Char('.'), 0, 0).toLongLong(&ok);
            if (ok && annata >= 1) dati.annata = annata;
            if (const QString t = val(Campo::tipologiavino); !t.isEmpty()) dati.tipologia = t;
            dati.prezzoCaliceCent = _cent(val(Campo::calice));
            // The price may be none, and an empty optional compares as less than any number, so a
            // missing glass price passes this test. The purchase cost below works the same way.
            if (dati.prezzoCaliceCent > kImportoMassimoCent) {
                out.avvisi.append(prefisso + QStringLiteral("prezzo calice troppo alto") +
                                  kAlMassimo);
                continue;
            }
            dati.costoAcquistoCent = _cent(val(Campo::costo));
            if (dati.costoAcquistoCent > kImportoMassimoCent) {
                out.avvisi.append(prefisso + QStringLiteral("costo d'acquisto troppo alto") +
                                  kAlMassimo);
                continue;
            }
            dati.scortaMinima = quantita(val(Campo::scorta)).value_or(0.0);
            r.vino = dati;
            // None means no count was given, and the import then leaves the stock alone; 0 is a
            // real count and is applied.
            r.giacenza = quantita(val(Campo::giacenza));
            // Caught here rather than by the import, which would refuse the whole sheet.
            if (r.giacenza && *r.giacenza < 0) {
                out.avvisi.append(
                    prefisso + QStringLiteral("le bottiglie contate non possono essere negative."));
                continue;
            }
        }
        r.allergeni = allergeni;
        if (colonne.contains(Campo::ingredienti)) r.ingredienti = val(Campo::ingredienti);

        const QString chiave = chiaveRiga(r.categoria, r.descrizione);
        // A repeated product replaces the earlier row in its old place, so the list keeps its
        // order and the import sees one row per key. A later row that was dropped above never gets
        // here, and the earlier one stands.
        if (const auto it = posizioni.constFind(chiave); it != posizioni.constEnd()) {
            out.avvisi.append(prefisso + QStringLiteral("ripetuta nel foglio, vale l'ultima."));
            out.righe[*it] = r;
        } else {
            posizioni.insert(chiave, static_cast<int>(out.righe.size()));
            out.righe.append(r);
        }
    }

    QHash<qint64, QSet<QString>> prodottiPerCategoria;
    // The import makes one category per folded name ("Pizze" and "PIZZE"
    // are one), so the preview lists one too, under its first spelling.
    QSet<QString> categorieNuove;
    // Counted in a second pass, once repeated rows have been merged: counting while reading would
    // count such a product twice. The names of an existing category are fetched the first time it
    // comes up and reused.
    for (const RigaImport& r : out.righe) {
        const std::optional<Categoria> stessa = categoriaDi(categorie, r.categoria);
        if (!stessa) {
            ++out.nuovi;
            const QString nome =
                (r.tipo == u"FOOD" ? QStringLiteral("Food") : QStringLiteral("Beverage")) +
                QStringLiteral(" · ") + r.categoria;
            if (!categorieNuove.contains(_chiave(r.categoria))) out.nuoveCategorie.append(nome);
            categorieNuove.insert(_chiave(r.categoria));
            continue;
        }
        if (!prodottiPerCategoria.contains(stessa->id)) {
            QSet<QString> chiavi;
            for (const ProdottoScheda& p : _listino.prodotti(c, stessa->id, QString()))
                chiavi.insert(_chiave(p.prodotto.descrizione));
            prodottiPerCategoria.insert(stessa->id, chiavi);
        }
        if (prodottiPerCategoria.value(stessa->id).contains(_chiave(r.descrizione)))
            ++out.aggiornati;
        else
            ++out.nuovi;
    }
    return out;
}

// ---- Import ----

EsitoImport ImportListino::importa(Conn& c, const AnteprimaImport& dati) {
    // Goes with every stock change of this import, so they all carry the same text and date.
    const QString nota = QStringLiteral("import da foglio (") +
                         _clock->now().date().toString(QStringLiteral("yyyy-MM-dd")) +
                         QLatin1Char(')');
    return c.transaction([&] {
        EsitoImport esito;
        // From rate to id. If two codes share a rate, the one listed last is used.
        QHash<qint64, qint64> codici;
        for (const CodiceIva& iva : _listino.codiciIva(c)) codici.insert(iva.aliquotaBp, iva.id);
        const QList<Stampante> stampanti = _listino.stampanti(c);
        CantinaRepo cantina(_db);
        // The products of each category touched, kept in step with what this
        // import writes: re-reading a large category for every row would make
        // an import quadratic.
        QHash<qint64, QList<ProdottoScheda>> prodotti;

        for (const RigaImport& r : dati.righe) {
            qint64 categoriaId = 0;
            // Read again for every row on purpose: a category created by an earlier row is then
            // found here, and a second "Pizze" does not create it twice.
            if (const std::optional<Categoria> stessa =
                    categoriaDi(categoriePerId(_db, c), r.categoria)) {
                categoriaId = stessa->id;
            } else {
                categoriaId = _listino.salvaCategoria(
                    c, CategoriaDaSalvare{.descrizione = r.categoria,
                                          .giroDefault = _giro(r.categoria),
                                          .stampanteId = stampante(stampanti, r.tipo),
                                          .tipo = r.tipo});
                ++esito.categorie;
            }
            if (!prodotti.contains(categoriaId))
                prodotti.insert(categoriaId, _listino.prodotti(c, categoriaId, QString()));
            // A reference into the hash, which an insert may move: it is taken anew for each row,
            // after the insert above.
            QList<ProdottoScheda>& elenco = prodotti[categoriaId];
            const QString chiave = _chiave(r.descrizione);
            // Points into the list above and is dereferenced only before the list is updated at
            // the end of the row. Code that needs the old product has to stay ahead of that
            // update.
            const ProdottoScheda* esistente = nullptr;
            for (const ProdottoScheda& p : elenco)
                if (!esistente && _chiave(p.prodotto.descrizione) == chiave) esistente = &p;

            // A row without wine data that matches an existing wine is saved with the data the
            // wine already has.
            std::optional<DatiVino> vino = r.vino;
            if (!vino && esistente && esistente->vino) {
                const Vino& v = *esistente->vino;
                vino = DatiVino{v.produttore,        v.annata,      v.tipologia, v.prezzoCaliceCent,
                                v.costoAcquistoCent, v.scortaMinima};
            }
            const auto codice = codici.constFind(r.ivaBp);
            // The preview checked the rate, but the codes may have changed since then. The
            // exception leaves the transaction, so this stops the whole import and not just the
            // row.
            if (codice == codici.constEnd())
                rifiuta(QStringLiteral("IVA ") + decimale(r.ivaBp / 100.0) +
                        QStringLiteral("% non presente tra i codici IVA (") + r.descrizione +
                        QStringLiteral(")."));
            // What the sheet leaves open comes from the existing product: the short name is kept
            // when the row has none, and a favourite stays one, since the sheet can set that mark
            // but not clear it. The product is saved as active in every case. An id makes this an
            // update, its absence a new product.
            ProdottoDaSalvare salva{
                .allergeni = r.allergeni,
                .attivo = true,
                .categoriaId = categoriaId,
                .descrizione = r.descrizione,
                .descrizioneBreve = r.breve     ? r.breve
                                    : esistente ? esistente->prodotto.descrizioneBreve
                                                : std::nullopt,
                .id = esistente ? std::optional<qint64>(esistente->prodotto.id) : std::nullopt,
                .ingredienti = r.ingredienti,
                .ivaId = *codice,
                .preferito = r.preferito || (esistente && esistente->prodotto.preferito != 0),
                .prezzoCent = r.prezzoCent,
                .vino = vino,
            };
            const qint64 id = _listino.salvaProdotto(c, salva);
            // Comes after the save because a new product has no id before it. The counter grows
            // only when portaGiacenza answers true.
            if (r.giacenza && cantina.portaGiacenza(c, id, *r.giacenza, nota)) ++esito.giacenze;
            if (esistente)
                ++esito.aggiornati;
            else
                ++esito.creati;

            // Read back from the database, so that the cached list holds the product as stored and
            // not as the sheet put it.
            const Prodotti& p = _db.prodotti();
            const Vini& v = _db.vini();
            ProdottoScheda scheda{p.select().where(p.id.equals(id)).getSingle(c), std::nullopt};
            if (const QList<Vino> carta = v.select().where(v.prodottoId.equals(id)).get(c);
                !carta.isEmpty())
                scheda.vino = carta.first();
            // An updated product takes the place of its old entry and a new one is appended, so
            // later rows of this category are compared with an up-to-date list.
            bool sostituito = false;
            for (ProdottoScheda& s : elenco)
                if (s.prodotto.id == id) {
                    s = scheda;
                    sostituito = true;
                }
            if (!sostituito) elenco.append(scheda);
        }
        return esito;
    });
}

}  // namespace tavolex
