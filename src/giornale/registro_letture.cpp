/*
 * Turns the text of printer replies into closure and document numbers, and gives nullopt when a
 * reply is an error, too short or without readable digits, so that no reading stays distinct from
 * zero. Closure readings count the closures made and add one, the closure still open;
 * chiusuraAperta chooses the reading by the command that was sent. statoDopo works on journal rows
 * instead and looks forward from one of them.
 */
#include "giornale/registro_letture.h"

#include "giornale/comandi_custom.h"
#include "giornale/risposte_rt.h"
#include "util/numero_cifre.h"

namespace tavolex::registro {

using namespace comandi_custom;

std::optional<qint64> zDa1104(const QString& risposta) {
    if (risposta.size() < 4 || rispostaDiErrore(risposta)) return std::nullopt;
    const std::optional<qint64> z = numeroDaCifre(risposta.left(4));
    if (!z) return std::nullopt;
    return *z + 1;
}

std::optional<qint64> chiusuraAperta(const QString& comando, const QString& risposta) {
    if (comando == kContatori) return zDa1104(risposta);
    if (comando != epson::kZ) return std::nullopt;
    const std::optional<qint64> fatte = risposte::zEpson(risposta);
    return fatte ? std::optional<qint64>(*fatte + 1) : std::nullopt;
}

// The number fills characters 56 to 59, so a reply under 60 characters would yield a truncated
// one.
std::optional<qint64> numeroDa1003(const QString& r) {
    if (r.size() < 60 || rispostaDiErrore(r)) return std::nullopt;
    return numeroDaCifre(r.mid(56, 4));
}

std::optional<qint64> statoDopo(const QList<RtLog>& righe, qsizetype da) {
    for (qsizetype j = da + 1; j < righe.size(); ++j) {
        const QString& c = righe.at(j).comando;
        if (c == kStato) {
            // An unreadable state says nothing; the first one read decides.
            if (const auto stato = numeroDaCifre(righe.at(j).risposta.value_or(QString()).trimmed()))
                return stato;
            continue;
        }
        // Notes have an empty command or one that starts without a digit. A numeric command
        // outside the four readings may have changed the document, so a state read after it proves
        // nothing about row `da`.
        const bool nota = c.isEmpty() || !c.at(0).isDigit();
        if (!nota && c != kStatoFattura && c != kContatori && c != kNumeroScontrino &&
            c != kTotali)
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tavolex::registro

namespace tavolex::registro::epson {

std::optional<qint64> contatore(bool fattura, const QString& risposta) {
    if (risposte::erroreEpson(risposta)) return std::nullopt;
    if (fattura) {
        const std::optional<int> n = risposte::numeroFatturaEpson(risposta);
        return n ? std::optional<qint64>(*n) : std::nullopt;
    }
    // The number the next receipt takes, or the open one's: the last taken
    // is the one before.
    const QString r = risposta.trimmed();
    // The reply opens with "1070" and its digits start at position 6: 0008 there gives 7 and 0001
    // gives 0, while 0000 is refused because it would give -1.
    if (!r.startsWith(kVerifica.left(4)) || r.size() < 11) return std::nullopt;
    const std::optional<qint64> n = numeroDaCifre(r.mid(6, 4));
    if (!n || *n < 1) return std::nullopt;
    return *n - 1;
}

std::optional<qint64> z(const QString& risposta) {
    const std::optional<qint64> letto = risposte::zEpson(risposta);
    if (!letto) return std::nullopt;
    return *letto + 1;
}

}  // namespace tavolex::registro::epson
