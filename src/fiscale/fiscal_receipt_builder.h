#pragma once

#include <QString>
#include <QStringList>

#include "fiscale/fiscal_records.h"

namespace tavolex {

// A text as both printers take it: the accented letters of the accent table
// in plain form, the case kept, then only printable ASCII (0x20 to 0x7E).
QString asciiStampante(const QString& testo);

// The command texts of a Custom receipt. Pure: no state, no contact with the printer.
class FiscalReceiptBuilder {
public:
    // Throws Rifiuto on a negative total.
    static QStringList buildScontrino(const ScontrinoFiscale& s);
    // Throws Rifiuto when the receipt's total is below zero.
    static void verificaTotale(const ScontrinoFiscale& s);
    static QString cmdCoperti(qint64 copertoCent, int coperti, int reparto);
    static QString cmdSconto(qint64 scontoCent, int reparto);
    static QString cmdPagamento(qint64 importo, const QString& descrizione, int codice);

    static QString _buildRigaReparto(qint64 importo, int larghezza, const QString& testo,
                                     const QString& tipo, int reparto, double quantita);
    static QString _padFixedAscii(const QString& testo, int larghezza);
    static QString _normalizeAscii(const QString& testo);
};

}  // namespace tavolex
