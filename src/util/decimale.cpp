/*
 * Reads a typed decimal in two steps: a scan that admits a sign, digits and one mark, then
 * std::from_chars, which ignores the locale.
 */
#include "util/decimale.h"

#include <QByteArray>
#include <charconv>
#include <cmath>
#include <system_error>

namespace tavolex {

std::optional<double> decimaleDa(const QString& testo) {
    QString t = testo.trimmed();
    // From here both marks are the same, so "1.234,5" holds two points and is refused.
    t.replace(u',', u'.');
    // from_chars takes no leading "+", so the sign is skipped here and applied at the end.
    const qsizetype inizio = t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0;
    bool cifre = false;
    bool punto = false;
    for (qsizetype i = inizio; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            cifre = true;
        } else if (c == u'.' && !punto) {
            punto = true;
        } else {
            return std::nullopt;
        }
    }
    if (!cifre) return std::nullopt;
    // Only digits and a point are left for the reader.
    QByteArray numero = t.mid(inizio).toLatin1();
    if (numero.startsWith('.')) numero.prepend('0');
    if (numero.endsWith('.')) numero.append('0');
    double v = 0;
    const char* fine = numero.constData() + numero.size();
    const auto [letto, esito] = std::from_chars(numero.constData(), fine, v);
    if (esito != std::errc() || letto != fine || !std::isfinite(v)) return std::nullopt;
    return t.startsWith(u'-') ? -v : v;
}

}  // namespace tavolex
