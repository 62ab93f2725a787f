/*
 * Turns a customer's data into numbered text lines for an Epson invoice and reads the invoice
 * number from a reply. Absent or blank fields are left out, the rest are arranged in a fixed
 * order, and each is reduced to printable ASCII and padded to the line's width.
 */
#include "fiscale/fattura_epson.h"

#include "fiscale/epson_receipt_builder.h"
#include "giornale/risposte_rt.h"

namespace tavolex {

namespace {

bool presente(const std::optional<QString>& t) {
    return t && !t->trimmed().isEmpty();
}

}  // namespace

QString FatturaEpson::_testo(const QString& testo) {
    // The two strings pair up by position, so a letter added to one needs its plain form at the
    // same place in the other.
    static const QString accentate = QStringLiteral("ÀÁÈÉÌÍÒÓÙÚàáèéìíòóùú");
    static const QString semplici = QStringLiteral("AAEEIIOOUUaaeeiioouu");
    QString risultato;
    for (QChar c : testo.trimmed()) {
        const qsizetype i = accentate.indexOf(c);
        if (i >= 0) c = semplici.at(i);
        // Characters with no plain form here are dropped, not replaced. The cut to 46 comes
        // afterwards and counts only what is kept.
        if (c.unicode() >= 0x20 && c.unicode() <= 0x7E) risultato.append(c);
    }
    return risultato.left(46);
}

QStringList FatturaEpson::righeCliente(const ClienteFattura& c) {
    QStringList citta;
    if (presente(c.cap)) citta << c.cap->trimmed();
    if (presente(c.citta)) citta << c.citta->trimmed();
    if (presente(c.provincia)) citta << QStringLiteral("(") + c.provincia->trimmed() + QChar(')');

    // The order sets the priority, because only the first five lines are sent.
    QStringList candidate{c.ragioneSociale};
    if (presente(c.indirizzo)) candidate << *c.indirizzo;
    if (!citta.isEmpty()) candidate << citta.join(QChar(' '));
    if (presente(c.partitaIva)) candidate << QStringLiteral("P.IVA ") + c.partitaIva->trimmed();
    if (presente(c.codiceFiscale))
        candidate << QStringLiteral("C.F. ") + c.codiceFiscale->trimmed();
    if (presente(c.codiceSdi) && c.codiceSdi->trimmed() != QStringLiteral("0000000"))
        candidate << QStringLiteral("COD. DEST. ") + c.codiceSdi->trimmed();

    QStringList comandi;
    for (const QString& riga : candidate) {
        if (riga.trimmed().isEmpty()) continue;
        // When all six candidates are present, the last one, COD. DEST., is left out.
        if (comandi.size() == 5) break;
        // Numbering follows the lines already produced, so a missing address leaves no gap: the
        // first command begins with 10780160101, the second with 10780160201.
        comandi << QStringLiteral("1078016") + epson::cifre(comandi.size() + 1, 2) +
                       QStringLiteral("01") + _testo(riga).leftJustified(46, QChar(' '));
    }
    return comandi;
}

std::optional<int> FatturaEpson::numeroDaParametri(const QString& risposta) {
    return risposte::numeroFatturaEpson(risposta);
}

}  // namespace tavolex
