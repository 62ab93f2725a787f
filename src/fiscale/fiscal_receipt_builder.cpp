/*
 * Turns a receipt into the ordered list of command texts for a Custom printer. buildScontrino
 * checks the total first, then emits covers, sale lines, discounts, payments, footer and closing.
 * Covers, sales and discounts share one fixed-width line format, built by _buildRigaReparto, and
 * the texts of lines, payments and footer pass through the same normalising and padding. Nothing
 * is kept between calls.
 */
#include "fiscale/fiscal_receipt_builder.h"

#include <cmath>

#include "db/errors.h"
#include "fiscale/epson_receipt_builder.h"
#include "giornale/comandi_custom.h"

namespace tavolex {

namespace {

using epson::cifre;
using epson::limita;

// The quantity field holds three characters: a larger count would shift every
// later field and a zero would print a line with an amount but no quantity.
int quantitaCampo(double quantita) {
    if (std::isnan(quantita) || quantita < 1) return 1;
    // Tested before rounding, so a huge or infinite quantity never reaches the conversion to int.
    // Below it llround takes halves away from zero: 2.5 prints as 3.
    if (quantita >= 999) return 999;
    return limita(int(std::llround(quantita)), 1, 999);
}

}  // namespace

QString asciiStampante(const QString& testo) {
    // The two strings pair by position, so a letter added to one needs its plain form at the same
    // index in the other.
    static const QString accentate = QStringLiteral("ÀÁÂÄÈÉÊËÌÍÎÏÒÓÔÖÙÚÛÜÑÇàáâäèéêëìíîïòóôöùúûüñç");
    static const QString semplici = QStringLiteral("AAAAEEEEIIIIOOOOUUUUNCaaaaeeeeiiiioooouuuunc");
    QString risultato;
    for (QChar c : testo) {
        const qsizetype i = accentate.indexOf(c);
        if (i >= 0) c = semplici.at(i);
        // What is still outside printable ASCII is dropped, not replaced, so "€ 5" becomes " 5"
        // and the result can be shorter than the input.
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E) risultato.append(c);
    }
    return risultato;
}

QString FiscalReceiptBuilder::_normalizeAscii(const QString& testo) {
    return asciiStampante(testo.trimmed().toUpper());
}

QString FiscalReceiptBuilder::_padFixedAscii(const QString& testo, int larghezza) {
    // The final true also cuts longer text: the amount that follows must start at the same offset
    // whatever the description.
    return _normalizeAscii(testo).leftJustified(larghezza, QChar(' '), true);
}

QString FiscalReceiptBuilder::_buildRigaReparto(qint64 importo, int larghezza, const QString& testo,
                                                const QString& tipo, int reparto, double quantita) {
    // The declared length covers three quantity characters, one space and the text, hence
    // larghezza + 4: 22 for covers, 36 for sales and discounts.
    return comandi_custom::kRiga + tipo + cifre(limita(reparto, 1, 9), 2) +
           cifre(larghezza + 4, 2) +
           QString::number(quantitaCampo(quantita)).rightJustified(3, QChar(' ')) + QChar(' ') +
           _padFixedAscii(testo, larghezza) + cifre(importo, 9);
}

// The amount is that of all the covers together: verificaTotale adds it once, without multiplying
// by the count.
QString FiscalReceiptBuilder::cmdCoperti(qint64 copertoCent, int coperti, int reparto) {
    return _buildRigaReparto(copertoCent, 18, QStringLiteral("COPERTI"), QStringLiteral("1"),
                             reparto, coperti);
}

QString FiscalReceiptBuilder::cmdSconto(qint64 scontoCent, int reparto) {
    return _buildRigaReparto(scontoCent, 32, QStringLiteral("SCONTO"), QStringLiteral("3"), reparto,
                             1);
}

QString FiscalReceiptBuilder::cmdPagamento(qint64 importo, const QString& descrizione, int codice) {
    return comandi_custom::kPagamento + cifre(limita(codice, 1, 99), 2) + QStringLiteral("0022") +
           _padFixedAscii(descrizione, 22) + cifre(importo, 9);
}

void FiscalReceiptBuilder::verificaTotale(const ScontrinoFiscale& s) {
    qint64 totale = s.coperti >= 1 && s.copertoCent >= 1 ? s.copertoCent : 0;
    for (const FiscalRiga& r : s.righe) totale += r.importo;
    for (const ImportoReparto& sconto : s.sconti)
        if (sconto.cent >= 1) totale -= sconto.cent;
    if (totale < 0)
        throw Rifiuto(QStringLiteral("Totale scontrino negativo (€ -") +
                      QString::number(-totale / 100) + QChar('.') + cifre(-totale % 100, 2) +
                      QStringLiteral("): impossibile emettere la ricevuta fiscale."));
}

QStringList FiscalReceiptBuilder::buildScontrino(const ScontrinoFiscale& s) {
    verificaTotale(s);
    const bool conCoperti = s.coperti >= 1 && s.copertoCent >= 1;

    QStringList comandi;
    if (conCoperti)
        comandi << cmdCoperti(s.copertoCent, s.coperti,
                              s.copertoReparto < 1 ? 1 : s.copertoReparto);
    for (const FiscalRiga& r : s.righe)
        comandi << _buildRigaReparto(r.importo, 32, r.descrizione, QStringLiteral("1"), r.reparto,
                                     r.quantita);
    // Amounts of zero or less are skipped here as in verificaTotale; the two must agree, or the
    // total checked would not be the one sent.
    for (const ImportoReparto& sconto : s.sconti)
        if (sconto.cent > 0)
            comandi << comandi_custom::kPrimaDelloSconto
                    << cmdSconto(sconto.cent, sconto.reparto < 1 ? 1 : int(sconto.reparto));
    for (const FiscalPagamento& p : s.pagamenti)
        comandi << cmdPagamento(p.importo, p.descrizione, p.tipo);
    comandi << comandi_custom::kFinePagamenti;
    for (const QString& piede : s.piede) {
        const QString testo = piede.trimmed();
        if (testo.isEmpty()) continue;
        comandi << comandi_custom::kPiede + _padFixedAscii(testo, 32);
    }
    comandi << comandi_custom::kChiudi;
    return comandi;
}

}  // namespace tavolex
