#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "fiscale/fiscal_records.h"

namespace tavolex {

using ScontrinoEpson = ScontrinoFiscale;

// The command texts of an Epson receipt and the readings of its replies.
// Pure: no state, no contact with the printer.
class EpsonReceiptBuilder {
public:
    // Throws Rifiuto on a negative total.
    static QStringList buildScontrino(const ScontrinoEpson& s);
    static QString cmdVendita(qint64 importo, const QString& descrizione, int reparto,
                              double quantita);
    static QString cmdSconto(qint64 importo, int reparto);
    static QStringList buildChiusura();
    static QString cmdApriAnnullo(int numeroZ, const QDateTime& data, int numeroDoc,
                                  const QString& seriale);

    static std::optional<qint64> parseZCount(const QString& risposta);
    static std::optional<int> parseDocNumber(const QString& risposta);
    static bool isError(const QString& risposta);

    static QString _descr(const QString& testo, int massimo);
};

// Numbers in fixed-width decimal fields; shared by the Epson command texts.
namespace epson {
QString cifre(qint64 n, int larghezza);
int limita(int n, int minimo, int massimo);
// Day, month (2 digits each) and the four-digit year.
QString giornoMeseAnno(const QDateTime& data);
}  // namespace epson

}  // namespace tavolex
