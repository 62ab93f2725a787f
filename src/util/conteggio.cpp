/*
 * Puts Italian singular or plural words beside numbers. Each count or quantity is first turned
 * into text, and parole picks the word from that text, so the printed figure and its word cannot
 * disagree.
 */
#include "util/conteggio.h"

#include "util/euro.h"

namespace tavolex {

namespace {

// Decided on the written number, so a quantity that rounds to "1" reads as one.
const QString& parole(const QString& numero, const QString& uno, const QString& piu) {
    return numero == u"1" ? uno : piu;
}

}  // namespace

QString perQuanti(qint64 quanti, const QString& uno, const QString& piu) {
    return parole(QString::number(quanti), uno, piu);
}

// 1.004 is written "1" and takes uno; -1 takes piu, and so does NaN, which qta writes as an empty
// text.
QString perQuantita(double quantita, const QString& uno, const QString& piu) {
    return parole(qta(quantita), uno, piu);
}

QString conteggio(qint64 quanti, const QString& uno, const QString& piu) {
    const QString numero = QString::number(quanti);
    return numero + QLatin1Char(' ') + parole(numero, uno, piu);
}

QString conteggioQta(double quantita, const QString& uno, const QString& piu) {
    const QString numero = qta(quantita);
    return numero + QLatin1Char(' ') + parole(numero, uno, piu);
}

QString testoCoperti(qint64 coperti) {
    return conteggio(coperti, QStringLiteral("coperto"), QStringLiteral("coperti"));
}

}  // namespace tavolex
