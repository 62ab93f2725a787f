/*
 * Talks to a Custom printer over TCP, sending one command at a time and turning each outcome, link
 * failures included, into a reply text. A run keeps one connection across its commands and
 * replaces it when it is found closed. For each command the session frames the text, waits for the
 * printer's ACK, answers with its own, and gathers bytes until the line goes quiet or closes.
 * Inside the session a failed write travels as an exception, which the run turns back into text.
 */
#include "fiscale/custom_rt_client.h"

#include <stdexcept>
#include <utility>

#include "fiscale/rt_socket.h"

namespace tavolex {

namespace {

constexpr char ack = 0x06;
constexpr char nak = 0x15;

// Leftover bytes are gathered without waiting; bounded so a printer that
// never stops talking cannot hold the session.
constexpr int pezziMassimi = 64;

// A write that did not go through: the caller answers "ERR_IO".
struct ErroreInvio : std::runtime_error {
    ErroreInvio() : std::runtime_error("invio non riuscito") {}
};

}  // namespace

QByteArray CustomProto::build(int sequenza, const QString& comando) {
    return frameRt(sequenza, '0', comando);
}

// One TCP connection: the bytes received and not yet taken, and whether the
// printer has ended it.
class CustomRtSessione::_Session {
public:
    static std::unique_ptr<_Session> connect(const QString& ip, quint16 porta,
                                             const TempiCustom& tempi) {
        RtSocket::Apertura a = RtSocket::connetti(ip, porta, tempi.connessione);
        if (!a.socket) return nullptr;
        return std::unique_ptr<_Session>(new _Session(std::move(a.socket), tempi));
    }

    bool chiusa() const { return _chiusa; }
    // Whether the last reply ended because the connection closed.
    bool finitaChiusa() const { return _finitaChiusa; }

    // Takes what has already arrived, without waiting.
    void raccogli() {
        // A zero wait ends the loop as soon as nothing is pending; a closed connection ends it
        // too.
        for (int i = 0; i < pezziMassimi && !_chiusa; ++i)
            if (!_leggi(std::chrono::milliseconds(0))) return;
    }

    // Throws ErroreInvio when a write fails.
    QString send(const QString& comando) {
        _finitaChiusa = false;
        // Bytes still pending belong to an earlier exchange. Left in the buffer, they would be
        // read as the start of this command's reply.
        raccogli();
        if (!_buffer.isEmpty()) {
            QByteArray resto = _buffer;
            _buffer.clear();
            // A late ACK carries no text, and removing it lets an error text behind it be
            // recognised. Leftovers that are not an error are dropped.
            resto.replace(QByteArray(1, ack), QByteArray());
            const QString testo = QString::fromLatin1(resto).trimmed();
            // A late error of the printer answers this command, which is not sent.
            if (rispostaDiErrore(testo)) return testo;
        }

        _scrivi(CustomProto::build(_sequenza, comando));
        // Each connection starts at 0, counts to 99 and then goes back to 1, so 0 marks only its
        // first frame.
        _sequenza = _sequenza == 99 ? 1 : _sequenza + 1;

        QByteArray risposta;
        bool riconosciuto = false;
        for (;;) {
            if (_buffer.isEmpty()) {
                // Two limits apply: the long one until an ACK or a first byte arrives, then the
                // short quiet time. The reply's end is recognised by silence, not by a closing
                // byte.
                const bool breve = riconosciuto || !risposta.isEmpty();
                if (!_wait(breve ? _tempi.quiete : _tempi.attesa)) {
                    if (breve) break;
                    // Reached only when nothing at all came within the long limit.
                    return erroreTempo;
                }
            }
            // _wait also returns true on a close, so an empty buffer here means that no more bytes
            // can come.
            if (_buffer.isEmpty() && _chiusa) break;
            while (!_buffer.isEmpty()) {
                const char b = _buffer.at(0);
                _buffer.remove(0, 1);
                // After the ACK each byte is part of the reply, even one equal to ACK or NAK.
                if (riconosciuto) {
                    risposta += b;
                } else if (b == nak) {
                    return erroreNak;
                } else if (b == ack) {
                    // The printer's ACK is answered with ours before the reply is read on. If this
                    // write fails, the exception discards what was gathered and the command
                    // answers ERR_IO.
                    _scrivi(QByteArray(1, ack));
                    riconosciuto = true;
                } else {
                    // Text that arrives before the ACK is kept as part of the reply, and it also
                    // switches the wait to the short limit.
                    risposta += b;
                }
            }
            if (_chiusa) break;
        }
        // A read error counts as ERR_IO only when nothing was received. After an ACK or some text,
        // what came is returned and finitaChiusa() tells that it may be cut. An orderly close with
        // no data gives the empty text.
        if (_erroreLettura && !riconosciuto && risposta.isEmpty()) return erroreIo;
        _finitaChiusa = _chiusa;
        return QString::fromLatin1(risposta);
    }

    // True when bytes are waiting or the connection is closed; false when the
    // time ran out first.
    bool _wait(std::chrono::milliseconds limite) {
        if (!_buffer.isEmpty() || _chiusa) return true;
        _leggi(limite);
        return !_buffer.isEmpty() || _chiusa;
    }

private:
    _Session(std::unique_ptr<RtSocket> socket, const TempiCustom& tempi)
        : _socket(std::move(socket)), _tempi(tempi) {}

    // One chunk within the limit; false when none came.
    bool _leggi(std::chrono::milliseconds limite) {
        QByteArray pezzo;
        QString errore;
        switch (_socket->leggi(pezzo, limite, errore)) {
            case RtSocket::Esito::ok:
                _buffer += pezzo;
                return true;
            case RtSocket::Esito::scaduto:
                return false;
            case RtSocket::Esito::errore:
                // A read error closes the session as well; the separate flag lets send tell it
                // from an orderly close.
                _erroreLettura = true;
                [[fallthrough]];
            case RtSocket::Esito::chiuso:
                _chiusa = true;
                return true;
        }
        return false;
    }

    void _scrivi(const QByteArray& dati) {
        QString errore;
        if (_socket->scrivi(dati, _tempi.invio, errore) != RtSocket::Esito::ok) {
            // Marking the session closed makes the next command of a run open a new connection.
            _chiusa = true;
            throw ErroreInvio();
        }
    }

    std::unique_ptr<RtSocket> _socket;
    TempiCustom _tempi;
    QByteArray _buffer;
    bool _chiusa = false;
    bool _erroreLettura = false;
    bool _finitaChiusa = false;
    int _sequenza = 0;
};

CustomRtSessione::CustomRtSessione(QString ip, quint16 porta, TempiCustom tempi,
                                   PrimaDelPrimoByte primaDelPrimoByte)
    : _ip(std::move(ip)),
      _porta(porta),
      _tempi(tempi),
      _primaDelPrimoByte(std::move(primaDelPrimoByte)) {}

// Defined here because the unique_ptr member needs the complete _Session type to destroy it.
CustomRtSessione::~CustomRtSessione() = default;

void CustomRtSessione::_chiudi() {
    _connessione.reset();
}

QStringList CustomRtSessione::run(const QStringList& comandi, bool stopOnError) {
    QStringList risposte;
    bool fermo = false;
    for (const QString& comando : comandi) {
        // Cleared for each command, so one that is skipped or finds no connection does not inherit
        // the flag of the reply before it.
        _ultimaChiusa = false;
        if (fermo) {
            // An empty reply keeps the list aligned: reply i belongs to command i even after a
            // stop.
            risposte << QString();
            continue;
        }
        // A close by the printer since the last command shows only when the socket is read.
        // Without this step the command would be written to a dead connection.
        if (_connessione) _connessione->raccogli();
        if (!_connessione || _connessione->chiusa()) {
            _connessione = _Session::connect(_ip, _porta, _tempi);
            if (!_connessione) {
                risposte << erroreConnessione;
                // Without stopOnError the next command tries to connect again, and each attempt
                // may take the whole connection limit.
                fermo = stopOnError;
                continue;
            }
        }
        // The callback runs once the connection is open and before the first send. It is emptied
        // before being called, so it runs at most once per session, reconnections included.
        if (_primaDelPrimoByte) std::exchange(_primaDelPrimoByte, nullptr)();
        QString risposta;
        try {
            risposta = _connessione->send(comando);
        } catch (const ErroreInvio&) {
            risposta = erroreIo;
        }
        _ultimaChiusa = _connessione->finitaChiusa();
        risposte << risposta;
        // This catches both the client's own texts and printer replies that begin with ERR, in
        // either case of letters.
        if (stopOnError && risposta.trimmed().toUpper().startsWith(QStringLiteral("ERR")))
            fermo = true;
    }
    return risposte;
}

std::optional<GuastoLink> CustomRtSessione::guasto(const QString& risposta) {
    return risposte::guastoCustom(risposta);
}

bool CustomRtClient::ping(const QString& ip, quint16 porta) const {
    return RtSocket::connetti(ip, porta, _tempi.ping).socket != nullptr;
}

QStringList CustomRtClient::run(const QString& ip, quint16 porta, const QStringList& comandi,
                                bool stopOnError,
                                const PrimaDelPrimoByte& primaDelPrimoByte) const {
    return sessione(
        ip, porta, [&](CustomRtSessione& s) { return s.run(comandi, stopOnError); },
        primaDelPrimoByte);
}

}  // namespace tavolex
