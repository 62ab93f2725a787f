/*
 * Writes the command texts that check, prepare or carry out a receipt void, and reads what an
 * Epson printer answers. Nothing here holds state or touches the network: the caller sends each
 * text and hands the reply back. Numbers and dates pass through the fixed-width helpers of the
 * Epson builder, so each numeric field keeps its width in the command.
 */
#include "fiscale/annullo_rt.h"

#include "fiscale/epson_receipt_builder.h"
#include "giornale/comandi_custom.h"
#include "giornale/risposte_rt.h"

namespace tavolex {

QString AnnulloRt::verificaEpson(int numeroZ, const QDateTime& data, int numeroDoc,
                                 const QString& seriale) {
    // The receipt number comes before the closure number, the reverse of custom(). Closure 12,
    // receipt 34 of 5 March 2024 ends in 05032024, 0034, 0012.
    return QStringLiteral("92052") + seriale + epson::giornoMeseAnno(data) + _q(numeroDoc) +
           _q(numeroZ);
}

std::optional<QString> AnnulloRt::motivoEpson(const QString& risposta) {
    const QString r = risposta.trimmed();
    // The length test guards at(4). A short reply or one of another kind also gives none, so none
    // alone does not show that the printer answered the check.
    if (!r.startsWith(QStringLiteral("9205")) || r.size() < 5) return std::nullopt;
    const QChar c = r.at(4);
    switch (c.unicode()) {
        case '0':
        case '1':
            return std::nullopt;
        case '2':
            return QStringLiteral(
                "la stampante fiscale non trova un documento con questo numero, chiusura e data");
        case '3':
            return QStringLiteral("il documento ha già un reso");
        case '4':
            return QStringLiteral("il documento è già annullato");
        case '5':
            return QStringLiteral("il documento indicato è un reso");
        case '6':
            return QStringLiteral("il documento indicato è già un annullo");
        default:
            return QStringLiteral("la stampante fiscale dice che non si può annullare (stato ") +
                   c + QChar(')');
    }
}

bool AnnulloRt::eseguitoEpson(const QString& risposta) {
    return risposte::annulloEseguitoEpson(risposta);
}

std::optional<QString> AnnulloRt::serialeEpson(const QString& risposta113,
                                               const QString& risposta321) {
    const QString a = risposta113.trimmed();
    const QString b = risposta321.trimmed();
    // The limits cover the furthest characters read below: index 6 of the first reply, indexes 14
    // and 15 of the second.
    if (a.size() < 7 || b.size() < 16) return std::nullopt;
    if (a.startsWith(QStringLiteral("ERR")) || b.startsWith(QStringLiteral("ERR")))
        return std::nullopt;
    // The pieces are reordered: with X at index 6 of the first reply and 321000ABCDEF1234 as the
    // second, the result is 34X12ABCDEF.
    return b.mid(14, 2) + a.at(6) + b.mid(12, 2) + b.mid(6, 6);
}

QString AnnulloRt::custom(int numeroZ, const QDateTime& data, int numeroDoc, int flag) {
    const QDate d = data.date();
    return comandi_custom::kPassoAnnullo + _q(numeroZ) + _q(numeroDoc) + _d(d.day()) +
           _d(d.month()) + _d(d.year() % 100) + QString::number(flag);
}

QString AnnulloRt::_q(int n) {
    // cifre pads but does not cut, so a number above 9999 would push the later fields out of
    // place; the clamp sends 12000 as 9999.
    return epson::cifre(epson::limita(n, 0, int(kNumeroMassimo)), 4);
}

QString AnnulloRt::_d(int n) {
    return epson::cifre(n, 2);
}

}  // namespace tavolex
