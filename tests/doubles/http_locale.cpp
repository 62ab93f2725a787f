/*
 * Parses request heads and builds reply heads for the HTTP doubles, purely on byte arrays; socket
 * reading and writing stay with the caller.
 */
#include "doubles/http_locale.h"

#include <QList>

namespace tavolex::test {

namespace {

QByteArray frase(int stato) {
    switch (stato) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 307:
            return "Temporary Redirect";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

std::optional<TestaHttp> testaHttp(const QByteArray& dati) {
    const qsizetype fine = dati.indexOf("\r\n\r\n");
    // Without the blank line nothing is parsed, so a caller can retry with more bytes.
    if (fine < 0) return std::nullopt;
    const QList<QByteArray> righe = dati.left(fine).split('\n');
    // Trimming drops the carriage return left by the split; missing words come out empty.
    const QList<QByteArray> prima = righe.value(0).trimmed().split(' ');
    TestaHttp t;
    t.metodo = prima.value(0);
    t.percorso = prima.value(1);
    for (qsizetype i = 1; i < righe.size(); ++i) {
        const qsizetype due = righe[i].indexOf(':');
        if (due < 0) continue;
        t.intestazioni.insert(righe[i].left(due).trimmed().toLower(),
                              righe[i].mid(due + 1).trimmed());
    }
    t.inizioCorpo = fine + 4;
    return t;
}

QByteArray testaRisposta(int stato, const QByteArray& tipo, std::optional<qint64> lunghezza,
                         const QByteArray& location) {
    QByteArray testa = "HTTP/1.1 " + QByteArray::number(stato) + ' ' + frase(stato) + "\r\n";
    testa += "Content-Type: " + tipo + "\r\n";
    if (!location.isEmpty()) testa += "Location: " + location + "\r\n";
    // Tests whether a length was given, not its value: 0 still writes the header.
    if (lunghezza) testa += "Content-Length: " + QByteArray::number(*lunghezza) + "\r\n";
    testa += "Connection: close\r\n\r\n";
    return testa;
}

}  // namespace tavolex::test
