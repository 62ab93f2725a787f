/*
 * Turns the update service's values into decisions and Italian texts, and keeps no state. The
 * overloads that take the service forward to those that take plain values, so the build comparison
 * is written once. fatti and ricevuti are put together from mb and dataIt, whose empty result
 * means that the piece is left out.
 */
#include "screens/aggiornamenti/testi_aggiornamento.h"

#include <QDate>
#include <QStringList>

#include "util/conteggio.h"

namespace tavolex::ui::aggiornamento {

bool nuova(qint64 build, const std::optional<VersioneOnline>& online) {
    // Strictly lower: build 41 against 41 online is not newer, and neither is anything when no
    // version is online.
    return online && build < online->build;
}

bool obbligatoria(qint64 build, const std::optional<VersioneOnline>& online, bool obbligatorio) {
    return obbligatorio && nuova(build, online);
}

bool nuova(const Aggiornamenti& servizio) {
    return nuova(servizio.build(), servizio.online());
}

bool obbligatoria(const Aggiornamenti& servizio) {
    return obbligatoria(servizio.build(), servizio.online(), servizio.obbligatorio());
}

QString mb(qint64 byte) {
    // Zero is told apart from a small size: 1 byte gives "0 MB". 1,572,864 bytes are one megabyte
    // and exactly half, giving "2 MB"; one byte less gives "1 MB".
    if (byte <= 0) return {};
    constexpr qint64 kMega = 1048576;
    // Integer rounding: no double ever sees a size of several gigabytes.
    const qint64 interi = byte / kMega + (byte % kMega >= kMega / 2 ? 1 : 0);
    return QString::number(interi) + QStringLiteral(" MB");
}

QString dataIt(const QString& testo) {
    QDate data = QDate::fromString(testo, Qt::ISODate);
    // Tried when the plain date fails. An invalid date-time has an invalid date, so unreadable
    // text ends in the empty result below.
    if (!data.isValid()) data = QDateTime::fromString(testo, Qt::ISODate).date();
    if (!data.isValid()) return {};
    return QStringLiteral("%1/%2/%3")
        .arg(data.day(), 2, 10, QLatin1Char('0'))
        .arg(data.month(), 2, 10, QLatin1Char('0'))
        .arg(data.year());
}

QString quando(const std::optional<QDateTime>& quando, const QDateTime& adesso) {
    if (!quando) return QStringLiteral("mai");
    const QDate giorno = quando->date();
    const QString ora = quando->time().toString(QStringLiteral("HH:mm"));
    // The two dates are compared as they stand, with no time zone conversion, so both moments must
    // be in the same zone.
    if (giorno == adesso.date()) return QStringLiteral("oggi ") + ora;
    return giorno.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') + ora;
}

QString fatti(const QString& installata, const VersioneOnline& online) {
    QStringList parti{QStringLiteral("Dalla ") + installata};
    const QString dimensione = mb(online.byte);
    if (!dimensione.isEmpty()) parti << dimensione;
    const QString data = dataIt(online.data);
    if (!data.isEmpty()) parti << QStringLiteral("pubblicata il ") + data;
    return parti.join(QStringLiteral(" · "));
}

QString ricevuti(qint64 ricevuti, qint64 totale) {
    QString testo = mb(ricevuti);
    // A download that has just begun still shows an amount: 0 of 52,428,800 bytes reads "0 MB di
    // 50 MB".
    if (testo.isEmpty()) testo = QStringLiteral("0 MB");
    const QString di = mb(totale);
    if (!di.isEmpty()) testo += QStringLiteral(" di ") + di;
    return testo;
}

QString contiAperti(int quanti) {
    if (quanti <= 0) return {};
    return conteggio(quanti, QStringLiteral("conto aperto: resta salvato e lo ritrovi"),
                     QStringLiteral("conti aperti: restano salvati e li ritrovi")) +
           QStringLiteral(" dopo l'aggiornamento.");
}

}  // namespace tavolex::ui::aggiornamento
