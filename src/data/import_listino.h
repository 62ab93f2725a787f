#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "data/listino_repo.h"
#include "db/database.h"
#include "db/errors.h"
#include "util/clock.h"

namespace tavolex {

// One checked row of a price-list sheet.
struct RigaImport {
    QString tipo{};
    QString categoria{};
    QString descrizione{};
    std::optional<QString> breve{};
    qint64 prezzoCent = 0;
    qint64 ivaBp = 0;
    bool preferito = false;
    std::optional<DatiVino> vino{};
    std::optional<double> giacenza{};
    // None leaves the stored allergens; an empty set clears them.
    std::optional<QSet<qint64>> allergeni{};
    // None leaves the stored text; "" clears it.
    std::optional<QString> ingredienti{};
    bool operator==(const RigaImport&) const = default;
};

// What an import will do: the rows to apply, one message per refused or
// repeated row, and the counts measured against the stored price list.
struct AnteprimaImport {
    QList<RigaImport> righe{};
    QStringList avvisi{};
    int nuovi = 0;
    int aggiornati = 0;
    QStringList nuoveCategorie{};
};

struct EsitoImport {
    int creati = 0;
    int aggiornati = 0;
    int categorie = 0;
    int giacenze = 0;
    bool operator==(const EsitoImport&) const = default;
};

// A file above the reader's limit; the message names the limit.
class FileTroppoGrande : public Rifiuto {
public:
    FileTroppoGrande();
};

// Loads a price list from a CSV file or the first sheet of an XLSX workbook:
// `leggi` turns bytes into cell texts, `anteprima` checks them against the
// stored price list, `importa` applies a preview in one transaction (all or
// nothing). Thread-safety: `leggi` and the rules are pure, from any thread;
// the QFuture operations from the UI thread; the Conn& overloads only inside
// a job on the database worker.
class ImportListino {
public:
    // The largest file `leggi` accepts (20 MB).
    static constexpr qint64 kMassimoFile = 20LL * 1024 * 1024;

    ImportListino(TavolexDb& db, ListinoRepo& listino,
                  std::shared_ptr<Clock> clock = systemClock());

    // Rows of trimmed cell texts. A file name ending in ".csv" is read as
    // CSV (never refused but when too large), as UTF-8 when its bytes are
    // that and otherwise as Windows-1252, what an Italian spreadsheet saves;
    // anything else as an XLSX workbook, refused with a Rifiuto when it is
    // not a readable one. Too large: FileTroppoGrande.
    static QList<QStringList> leggi(const QByteArray& bytes, const QString& nomeFile);

    QFuture<AnteprimaImport> anteprima(const QList<QStringList>& righe);
    QFuture<EsitoImport> importa(const AnteprimaImport& anteprima);

    // ---- Inside a running job ----

    AnteprimaImport anteprima(Conn& c, const QList<QStringList>& righe);
    // A savepoint inside the caller's transaction when there is one.
    EsitoImport importa(Conn& c, const AnteprimaImport& anteprima);

    // ---- The sheet's rules, pure ----

    // Lower case, the listed Italian accents mapped, everything outside
    // [a-z0-9] dropped.
    static QString _chiave(const QString& testo);
    static QList<QStringList> _leggiCsv(const QByteArray& bytes);
    static QStringList _campiCsv(const QString& riga, QChar separatore);
    static QList<QStringList> _leggiXlsx(const QByteArray& bytes);
    // The cell text of a sheet cell from its type attribute, its value and
    // its formula (none when the cell has no formula element).
    static QString _testoCella(const QString& tipo, const QString& valore,
                               const std::optional<QString>& formula);
    // Cents of an amount text; none when empty, negative or not a number.
    static std::optional<qint64> _cent(const QString& testo);
    // A strict decimal number ("12", "-3.5", ".5"); none for anything else,
    // NaN, infinities, hexadecimal and blanks included.
    static std::optional<double> _numero(const QString& testo);
    // The allergen numbers of a cell and the pieces it could not read.
    static std::pair<QSet<qint64>, QStringList> _allergeniDa(const QString& testo);
    static qint64 _giro(const QString& categoria);
    static std::optional<qint64> stampante(const QList<Stampante>& attive, const QString& tipo);

private:
    TavolexDb& _db;
    ListinoRepo& _listino;
    std::shared_ptr<Clock> _clock;
};

}  // namespace tavolex
