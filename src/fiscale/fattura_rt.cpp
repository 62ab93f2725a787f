/*
 * Builds the customer commands of a Custom invoice and reads the invoice number from the end of a
 * reply. datiCliente walks the customer's values and has _campo encode each one; numeroDaRisposta
 * works alone, on the reply text.
 */
#include "fiscale/fattura_rt.h"

#include <limits>

#include "fiscale/epson_receipt_builder.h"
#include "fiscale/fiscal_receipt_builder.h"
#include "giornale/comandi_custom.h"
#include "util/numero_cifre.h"

namespace tavolex {

QString FatturaRt::_campo(const QString& codice, const QString& testo, int massimo) {
    // Normalising can drop characters, so the cut and the length come after it: the count sent is
    // that of the text sent.
    const QString t = FiscalReceiptBuilder::_normalizeAscii(testo).left(massimo);
    return comandi_custom::kCampoCliente + codice + epson::cifre(t.size(), 2) + t;
}

QStringList FatturaRt::datiCliente(const ClienteFattura& c) {
    // The position is the field code and also picks the limit in massimi: cap, at index 5, is cut
    // to 5 characters. Both arrays must keep the same order.
    const std::optional<QString> campi[] = {
        c.ragioneSociale, c.indirizzo,  c.citta,     c.nazione, c.provincia, c.cap,
        c.codiceFiscale,  c.partitaIva, c.codiceSdi, c.pec,
    };
    static const int massimi[] = {30, 30, 30, 2, 2, 5, 16, 11, 7, 30};
    QStringList comandi;
    for (int i = 0; i < 10; ++i) {
        const std::optional<QString>& v = campi[i];
        if (!v || v->trimmed().isEmpty()) continue;
        comandi << _campo(epson::cifre(i, 2), *v, massimi[i]);
    }
    return comandi;
}

std::optional<int> FatturaRt::numeroDaRisposta(const QString& risposta) {
    qsizetype fine = risposta.size();
    while (fine > 0 && risposta.at(fine - 1).isSpace()) --fine;
    qsizetype inizio = fine;
    while (inizio > 0 && risposta.at(inizio - 1) >= QChar('0') &&
           risposta.at(inizio - 1) <= QChar('9'))
        --inizio;
    if (inizio == fine) return std::nullopt;
    // Leading zeros go but one digit stays: "N 0042 " gives 42 and "000" gives 0.
    QString cifre = risposta.mid(inizio, fine - inizio);
    while (cifre.size() > 1 && cifre.startsWith(QChar('0'))) cifre.remove(0, 1);
    const std::optional<qint64> n = numeroDaCifre(cifre);
    if (!n || *n > std::numeric_limits<int>::max()) return std::nullopt;
    return int(*n);
}

}  // namespace tavolex
