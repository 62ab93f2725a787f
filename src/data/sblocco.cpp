#include "data/sblocco.h"

#include <QMessageAuthenticationCode>

// Made by the build from its settings, in the build folder only.
#include "sblocco_chiave.h"

namespace tavolex {

namespace {

// Only '0' to '9': other scripts' digits are not what the support reads out.
QString soloCifre(const QString& testo) {
    QString cifre;
    for (const QChar ch : testo)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) cifre.append(ch);
    return cifre;
}

}  // namespace

ChiaveSblocco ChiaveSblocco::diCostruzione() {
    return ChiaveSblocco{QByteArray(sblocco_build::chiave), QByteArray(sblocco_build::prefisso)};
}

QString Sblocco::nuovaRichiesta(RandomSource& random) {
    return QStringLiteral("%1").arg(random.bounded(1000000), 6, 10, QLatin1Char('0'));
}

QString Sblocco::leggibile(const QString& codice) {
    if (codice.size() != 6) return codice;
    return codice.left(3) + QLatin1Char(' ') + codice.right(3);
}

QString Sblocco::codice(const QString& richiesta, const ChiaveSblocco& chiave) {
    const QByteArray messaggio = chiave.prefisso + soloCifre(richiesta).toLatin1();
    const QByteArray d =
        QMessageAuthenticationCode::hash(messaggio, chiave.chiave, QCryptographicHash::Sha256);
    const auto b = [&d](int i) { return quint32(quint8(d.at(i))); };
    // The first four bytes, top bit dropped: a 31-bit number.
    const quint32 numero = ((b(0) & 0x7F) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
    return QStringLiteral("%1").arg(numero % 1000000, 6, 10, QLatin1Char('0'));
}

bool Sblocco::verifica(const QString& richiesta, const QString& risposta,
                       const ChiaveSblocco& chiave) {
    return soloCifre(risposta) == codice(richiesta, chiave);
}

}  // namespace tavolex
