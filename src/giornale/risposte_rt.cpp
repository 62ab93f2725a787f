/*
 * Decodes replies by fixed positions and lengths, one function for each kind of answer. Error and
 * length checks come before any digits are cut out, and a number that cannot be read gives
 * nullopt, or false for the void.
 */
#include "giornale/risposte_rt.h"

#include "util/numero_cifre.h"

namespace tavolex::risposte {

std::optional<GuastoLink> guastoCustom(const QString& risposta) {
    // Read as the callers always read them: by the part that names the failure.
    if (risposta.contains(QLatin1String("TIMEOUT"))) return GuastoLink::tempo;
    // The first match wins, so a text holding both BRIDGE and _IO counts as a connection never
    // opened.
    if (risposta.contains(QLatin1String("BRIDGE"))) return GuastoLink::connessione;
    if (risposta.contains(QLatin1String("_IO"))) return GuastoLink::io;
    if (risposta.contains(QLatin1String("NACK"))) return GuastoLink::frameRifiutato;
    return std::nullopt;
}

std::optional<qint64> zEpson(const QString& risposta) {
    const QString r = risposta.trimmed();
    if (!r.startsWith(QStringLiteral("2050")) || r.size() < 28) return std::nullopt;
    // The count is the last nine characters: 000000042 gives 42, and nine zeros strip down to an
    // empty text, which means 0 rather than unreadable.
    QString coda = r.right(9);
    while (coda.startsWith(QChar('0'))) coda.remove(0, 1);
    if (coda.isEmpty()) return 0;
    return numeroDaCifre(coda);
}

bool erroreEpson(const QString& risposta) {
    qsizetype i = 0;
    while (i < risposta.size() && risposta.at(i).isSpace()) ++i;
    return risposta.mid(i).toUpper().startsWith(QStringLiteral("ERR"));
}

bool annulloEseguitoEpson(const QString& risposta) {
    const QString r = risposta.trimmed();
    if (r.startsWith(QStringLiteral("ERR")) || r.size() < 6) return false;
    // Characters 4 and 5 carry the outcome: 51 and above is a void done, 50 or unreadable digits
    // are not.
    const std::optional<qint64> n = numeroDaCifre(r.mid(4, 2));
    return n && *n > 50;
}

std::optional<int> numeroFatturaEpson(const QString& risposta) {
    QString r = risposta.trimmed();
    const auto lunghezzaNota = [](qsizetype n) { return n == 23 || n == 24 || n == 34 || n == 35; };
    // The echoed command goes only when the length is not already a known one, since an invoice
    // number may itself begin with 4225. A prefixed reply of 28 characters becomes 24, hence five
    // digits.
    if (r.startsWith(QStringLiteral("4225")) && !lunghezzaNota(r.size())) r.remove(0, 4);
    int cifre = 0;
    if (r.size() == 23 || r.size() == 34) cifre = 4;
    if (r.size() == 24 || r.size() == 35) cifre = 5;
    if (cifre == 0) return std::nullopt;
    const std::optional<qint64> n = numeroDaCifre(r.left(cifre));
    if (!n) return std::nullopt;
    return int(*n);
}

}  // namespace tavolex::risposte
