#pragma once

#include <QByteArray>
#include <QMap>
#include <optional>

namespace tavolex::test {

// The head of a request as the HTTP doubles read it.
struct TestaHttp {
    QByteArray metodo;
    QByteArray percorso;
    // Names in lower case, values trimmed.
    QMap<QByteArray, QByteArray> intestazioni;
    // Where the body starts: the head's size with its blank line.
    qsizetype inizioCorpo = 0;
};

// The head at the start of `dati` once it has arrived whole; none before.
std::optional<TestaHttp> testaHttp(const QByteArray& dati);

// The status line and headers of a reply after which the double closes the
// connection; without a length the body ends with the connection.
QByteArray testaRisposta(int stato, const QByteArray& tipo, std::optional<qint64> lunghezza,
                         const QByteArray& location = {});

}  // namespace tavolex::test
