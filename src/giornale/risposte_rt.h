#pragma once

#include <QString>
#include <optional>

// Readings of the printers' replies that the journal's reading needs: pure,
// shared by the printers' clients and builders, which answer through them.
namespace tavolex {

// Whether a reply reports a failure, the printer's own or the link's: the one
// test of the client and of the service, whatever the case of its letters.
inline bool rispostaDiErrore(const QString& risposta) {
    return risposta.contains(QLatin1String("ERR"), Qt::CaseInsensitive);
}

// A failure of the link, which the client reports in place of the reply.
enum class GuastoLink {
    tempo,           // no byte in time
    frameRifiutato,  // NAK before any ACK
    connessione,     // no connection opened
    io,              // sending or receiving failed
};

namespace risposte {

// The link failure a Custom reply reports, read back from the client's own
// texts; none for anything the printer answered.
std::optional<GuastoLink> guastoCustom(const QString& risposta);

// The closures made an Epson "2050" reply tells.
std::optional<qint64> zEpson(const QString& risposta);
// Whether an Epson reply is an error.
bool erroreEpson(const QString& risposta);
// Whether an Epson reply tells a void carried out.
bool annulloEseguitoEpson(const QString& risposta);
// The invoice number an Epson "4225" reply tells.
std::optional<int> numeroFatturaEpson(const QString& risposta);

}  // namespace risposte

}  // namespace tavolex
