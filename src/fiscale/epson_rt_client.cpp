/*
 * Exchanges framed commands and replies with an Epson printer over one TCP connection per run or
 * session. Each command gets the next sequence number, is written, and then waits for a complete
 * frame before the next can go out. Socket failures become ErroreRt: a run catches those that
 * happen after connecting and returns them beside the replies already received, while a session
 * lets them pass to its caller.
 */
#include "fiscale/epson_rt_client.h"

#include <utility>

#include "fiscale/epson_receipt_builder.h"
#include "fiscale/rt_socket.h"

namespace tavolex {

namespace {

constexpr char stx = 0x02;
constexpr char etx = 0x03;
using Orologio = std::chrono::steady_clock;

// Turns a failed socket wait into the link error the callers show.
void riuscito(RtSocket::Esito esito, const QString& errore, const QString& testoTempo) {
    // A timeout takes the text given by the caller and an I/O error the socket's own; a close has
    // one fixed text.
    switch (esito) {
        case RtSocket::Esito::ok:
            return;
        case RtSocket::Esito::scaduto:
            throw ErroreRt(ErroreRt::Tipo::tempo, testoTempo);
        case RtSocket::Esito::chiuso:
            throw ErroreRt(ErroreRt::Tipo::chiusura, EpsonRtClient::connessioneChiusa);
        case RtSocket::Esito::errore:
            throw ErroreRt(ErroreRt::Tipo::io, errore);
    }
}

}  // namespace

class EpsonRtClient::_Sessione {
public:
    static std::unique_ptr<_Sessione> connect(const QString& ip, quint16 porta,
                                              std::chrono::milliseconds limite,
                                              PrimaDelPrimoByte primaDelPrimoByte) {
        RtSocket::Apertura a = RtSocket::connetti(ip, porta, limite);
        // Thrown before a session exists, outside the try block of run, so callers receive it as
        // an exception and not in Esito.
        if (!a.socket) throw ErroreRt(ErroreRt::Tipo::connessione, a.errore);
        return std::unique_ptr<_Sessione>(
            new _Sessione(std::move(a.socket), std::move(primaDelPrimoByte)));
    }

    QString send(const QString& comando, std::chrono::milliseconds attesa) {
        // Runs after the connection opened and before the first byte; emptying it first keeps it
        // from running again on later commands.
        if (_primaDelPrimoByte) std::exchange(_primaDelPrimoByte, nullptr)();
        const int sequenza = _sequenza;
        // Numbers go from 1 to 99 and back to 1. The step is taken before the write, so a failed
        // write uses up its number too.
        _sequenza = _sequenza == 99 ? 1 : _sequenza + 1;
        QString errore;
        // The limit covers the write and then, counted afresh, the reply, so one send can last up
        // to about twice that time.
        riuscito(_socket->scrivi(frame(sequenza, comando), attesa, errore), errore,
                 QStringLiteral("Invio alla stampante Epson non riuscito in tempo"));
        return _leggiFrame(attesa);
    }

    QString _leggiFrame(std::chrono::milliseconds attesa) {
        // One deadline for the whole frame: bytes that trickle in do not extend it.
        const auto scadenza = Orologio::now() + attesa;
        QByteArray contenuto;
        bool dentro = false;
        for (;;) {
            qsizetype i = 0;
            for (; i < _inSospeso.size(); ++i) {
                const char b = _inSospeso.at(i);
                // A new STX discards a frame left unfinished and starts again from here.
                if (b == stx) {
                    contenuto.clear();
                    dentro = true;
                } else if (!dentro) {
                    // Bytes outside a frame are ignored.
                    continue;
                } else if (b == etx) {
                    // Whatever follows the ETX stays pending for the next read.
                    _inSospeso.remove(0, i + 1);
                    // Three characters in front and two behind surround the text: 01E108042 gives
                    // 1080. A content shorter than these five yields the empty text.
                    if (contenuto.size() < 5) return QString();
                    return QString::fromLatin1(contenuto.mid(3, contenuto.size() - 5));
                } else {
                    contenuto.append(b);
                }
            }
            // These bytes have all been examined; an unfinished frame lives on in contenuto and
            // dentro across reads.
            _inSospeso.clear();

            const auto resto = scadenza - Orologio::now();
            if (resto <= Orologio::duration::zero())
                throw ErroreRt(ErroreRt::Tipo::tempo, nessunaRisposta);
            QByteArray pezzo;
            QString errore;
            // Rounding up keeps a remainder under one millisecond from becoming a wait of zero.
            riuscito(
                _socket->leggi(pezzo, std::chrono::ceil<std::chrono::milliseconds>(resto), errore),
                errore, QStringLiteral("Tempo scaduto in attesa della stampante Epson"));
            _inSospeso.append(pezzo);
        }
    }

private:
    _Sessione(std::unique_ptr<RtSocket> socket, PrimaDelPrimoByte primaDelPrimoByte)
        : _socket(std::move(socket)), _primaDelPrimoByte(std::move(primaDelPrimoByte)) {}

    std::unique_ptr<RtSocket> _socket;
    PrimaDelPrimoByte _primaDelPrimoByte;
    // Bytes received but not yet examined; they outlive a single reply.
    QByteArray _inSospeso;
    int _sequenza = 1;
};

QByteArray EpsonRtClient::frame(int sequenza, const QString& comando) {
    return frameRt(sequenza, 'E', comando);
}

bool EpsonRtClient::ping(const QString& ip, quint16 porta) const {
    return RtSocket::connetti(ip, porta, _tempi.ping).socket != nullptr;
}

EpsonRtClient::Esito EpsonRtClient::run(
    const QString& ip, quint16 porta, const QStringList& comandi,
    std::optional<std::chrono::milliseconds> attesa, const PrimaDelPrimoByte& primaDelPrimoByte,
    const std::function<bool(qsizetype, const QString&)>& ferma,
    const std::function<void(qsizetype, const QStringList&)>& primaDelComando) const {
    const std::unique_ptr<_Sessione> s =
        _Sessione::connect(ip, porta, _tempi.connessione, primaDelPrimoByte);
    Esito esito;
    try {
        for (const QString& comando : comandi) {
            if (primaDelComando) primaDelComando(esito.risposte.size(), esito.risposte);
            const QString risposta = s->send(comando, attesa.value_or(_tempi.attesa));
            esito.risposte << risposta;
            // Asked for each reply, error replies included, and before the error test. The reply
            // is already in the list when the run stops.
            if (ferma && ferma(esito.risposte.size() - 1, risposta)) break;
            // A refused 1087 is not a failure of the document.
            if (EpsonReceiptBuilder::isError(risposta) &&
                !comando.startsWith(QStringLiteral("1087")))
                break;
        }
    } catch (const ErroreRt& e) {
        // The replies received before the failure stay in the result, so their count tells which
        // command failed.
        esito.errore = e;
    }
    return esito;
}

void EpsonRtClient::sessione(const QString& ip, quint16 porta,
                             const std::function<void(const Invia&)>& corpo,
                             const PrimaDelPrimoByte& primaDelPrimoByte) const {
    const std::unique_ptr<_Sessione> s =
        _Sessione::connect(ip, porta, _tempi.connessione, primaDelPrimoByte);
    const auto attesa = _tempi.attesa;
    // The function passed to the body refers to the local session, so it must not be kept or
    // called after the body returns.
    corpo([&s, attesa](const QString& comando) { return s->send(comando, attesa); });
}

}  // namespace tavolex
