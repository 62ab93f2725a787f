/*
 * Turns a receipt into the ordered command texts an Epson printer takes, and reads numbers and
 * errors out of its replies. A receipt is checked first, then written as opening commands, sales,
 * discounts, footer lines, payments and the closing command. Amounts are whole cents and
 * quantities whole thousandths, so the arithmetic after the first rounding is exact. The
 * fixed-width number helpers are shared with the void and invoice commands.
 */
#include "fiscale/epson_receipt_builder.h"

#include <cmath>

#include "fiscale/fiscal_receipt_builder.h"
#include "giornale/risposte_rt.h"
#include "util/numero_cifre.h"

namespace tavolex {

namespace epson {

// Pads on the left with zeros, so 7 in 3 digits is 007. A longer number is not cut: 12345 in 4
// digits stays five characters, so callers must keep values in range.
QString cifre(qint64 n, int larghezza) {
    return QStringLiteral("%1").arg(n, larghezza, 10, QChar('0'));
}

int limita(int n, int minimo, int massimo) {
    return n < minimo ? minimo : n > massimo ? massimo : n;
}

QString giornoMeseAnno(const QDateTime& data) {
    const QDate d = data.date();
    return cifre(d.day(), 2) + cifre(d.month(), 2) + cifre(d.year(), 4);
}

}  // namespace epson

namespace {

using epson::cifre;
using epson::limita;

// The quantity field is 7 digits: a larger thousandths count is sent as one unit.
constexpr qint64 quantitaMassima = 9'999'999;
// The price field is 9 digits wide.
constexpr qint64 prezzoMassimo = 999'999'999;

// m thousandths in the shortest decimal form (3, 1.5, 0.333).
QString quantitaTesto(qint64 m) {
    QString testo = QString::number(m / 1000);
    qint64 resto = m % 1000;
    if (resto == 0) return testo;
    // The padding keeps zeros inside the fraction: 1050 leaves 50, becomes 050, then 05, and the
    // text is 1.05.
    QString decimali = cifre(resto, 3);
    while (decimali.endsWith(QChar('0'))) decimali.chop(1);
    return testo + QChar('.') + decimali;
}

qint64 millesimi(double quantita) {
    const double x = quantita * 1000.0;
    // A quantity that is not finite, is negative or rounds below one thousandth counts as one
    // piece.
    if (!std::isfinite(x) || x < 0.5) return 1000;
    // Stops before llround could overflow. The value returned is just over the field's limit, so
    // cmdVendita sends the line as one unit.
    if (x > 1e15) return quantitaMassima + 1;
    return std::llround(x);
}

// Payment type and index by payment code.
QString tipoIndice(int tipo) {
    switch (tipo) {
        case 1:
            return QStringLiteral("000");
        case 51:
            return QStringLiteral("503");
        default:
            return QStringLiteral("201");
    }
}

}  // namespace

QString EpsonReceiptBuilder::_descr(const QString& testo, int massimo) {
    QString risultato = FiscalReceiptBuilder::_normalizeAscii(testo);
    if (risultato.isEmpty()) risultato = QStringLiteral("-");
    return risultato.left(massimo);
}

// importo is the amount of the whole line, not the price of one piece.
QString EpsonReceiptBuilder::cmdVendita(qint64 importo, const QString& descrizione, int reparto,
                                        double quantita) {
    const qint64 m = millesimi(quantita);
    QString testo = descrizione;
    qint64 campoQuantita = 1000;
    qint64 prezzo = importo;
    if (m != 1000) {
        const qint64 millesimiImporto = importo * 1000;
        // Quantity and unit price are sent only when they give back the amount exactly. 900 cents
        // for 1.5 gives 900000 / 1500 = 600, sent as 0001500 and 000000600. 1000 cents for 3 does
        // not divide, so it goes out as one unit at 1000.
        if (m <= quantitaMassima && millesimiImporto % m == 0 &&
            millesimiImporto / m <= prezzoMassimo) {
            prezzo = millesimiImporto / m;
            campoQuantita = m;
        } else {
            // The quantity goes in front so that the cut to 38 characters shortens the name and
            // not the quantity.
            testo = QStringLiteral("x") + quantitaTesto(m) + QChar(' ') + descrizione;
        }
    }
    return QStringLiteral("108001") + _descr(testo, 38) + cifre(campoQuantita, 7) +
           cifre(prezzo, 9) + cifre(limita(reparto, 1, 99), 2) + QStringLiteral("1");
}

QString EpsonReceiptBuilder::cmdSconto(qint64 importo, int reparto) {
    return QStringLiteral("108301SCONTO") + cifre(importo, 9) + QStringLiteral("1") +
           cifre(limita(reparto, 1, 99), 2) + QStringLiteral("1");
}

QStringList EpsonReceiptBuilder::buildScontrino(const ScontrinoEpson& s) {
    // Runs before any command is built, so a refused receipt yields no partial list.
    FiscalReceiptBuilder::verificaTotale(s);
    const bool conCoperti = s.coperti >= 1 && s.copertoCent >= 1;

    QStringList comandi{QStringLiteral("108801"), QStringLiteral("108501")};
    if (conCoperti)
        comandi << cmdVendita(s.copertoCent, QStringLiteral("COPERTI"),
                              s.copertoReparto < 1 ? 1 : s.copertoReparto, s.coperti);
    for (const FiscalRiga& r : s.righe)
        comandi << cmdVendita(r.importo, r.descrizione, r.reparto < 1 ? 1 : r.reparto, r.quantita);
    for (const ImportoReparto& sconto : s.sconti)
        if (sconto.cent > 0)
            comandi << cmdSconto(sconto.cent, sconto.reparto < 1 ? 1 : int(sconto.reparto));
    for (const QString& piede : s.piede) {
        // Empty footer lines are skipped, while a line of spaces is kept as a single space and so
        // still takes up a line.
        if (piede.isEmpty()) continue;
        comandi << QStringLiteral("107801") + QStringLiteral("40001") +
                       (piede.trimmed().isEmpty() ? QStringLiteral(" ") : _descr(piede, 38));
    }
    for (std::size_t i = 0; i < s.pagamenti.size(); ++i) {
        const FiscalPagamento& p = s.pagamenti[i];
        // The last payment carries 0 in place of its amount: payments of 1000 and 500 go out as
        // 000001000 and 000000000. A single payment therefore goes out as zero.
        const qint64 importo = i + 1 == s.pagamenti.size() ? 0 : p.importo;
        comandi << QStringLiteral("108401") + _descr(p.descrizione, 20) + cifre(importo, 9) +
                       tipoIndice(p.tipo) + QStringLiteral("1");
    }
    // EpsonRtClient::run recognises this command by its 1087 prefix and does not stop when it is
    // refused.
    comandi << QStringLiteral("108701");
    return comandi;
}

QStringList EpsonReceiptBuilder::buildChiusura() {
    return {QStringLiteral("20502700"), QStringLiteral("300101")};
}

QString EpsonReceiptBuilder::cmdApriAnnullo(int numeroZ, const QDateTime& data, int numeroDoc,
                                            const QString& seriale) {
    // The fixed part takes 24 characters, which leaves 22 for the serial. Cutting and then padding
    // gives a field of exactly 46.
    const QString testo =
        (QStringLiteral("VOID ") + cifre(numeroZ, 4) + QChar(' ') + cifre(numeroDoc, 4) +
         QChar(' ') + epson::giornoMeseAnno(data) + QChar(' ') + seriale.trimmed())
            .left(46);
    return QStringLiteral("10780110101") + testo.leftJustified(46, QChar(' '));
}

std::optional<qint64> EpsonReceiptBuilder::parseZCount(const QString& risposta) {
    return risposte::zEpson(risposta);
}

std::optional<int> EpsonReceiptBuilder::parseDocNumber(const QString& risposta) {
    const QString r = risposta.trimmed();
    // Eleven characters are needed because index 10 is read below.
    if (!r.startsWith(QStringLiteral("1070")) || r.size() < 11) return std::nullopt;
    const std::optional<qint64> n = numeroDaCifre(r.mid(6, 4));
    if (!n) return std::nullopt;
    // With 1 at index 10 the number sent back is one less than the one read, and not below 0: 0035
    // followed by 1 gives 34, followed by another character 35.
    if (r.at(10) == QChar('1')) return *n < 1 ? 0 : int(*n - 1);
    return int(*n);
}

bool EpsonReceiptBuilder::isError(const QString& risposta) {
    return risposte::erroreEpson(risposta);
}

}  // namespace tavolex
