/*
 * Plays a fiscal printer over loopback TCP: one thread polls the listener and the clients, while
 * test threads call the public methods and share its state under `_mutex`. Bytes gather in each
 * client's buffer until elabora finds a whole frame, checks it and records the command. modello
 * then carries the command out on the receipt, invoice and closure state and gives the plain
 * reply. Scripted texts and injected faults change what is sent, and have to be set before their
 * command arrives. Writes meant for later wait in `_ritardati` until servi finds them due.
 */
#include "doubles/custom_double.h"

#include "doubles/loopback.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <algorithm>

namespace tavolex::test {

namespace {

using namespace std::chrono_literals;
using Orologio = std::chrono::steady_clock;

constexpr char stx = 0x02;
constexpr char etx = 0x03;
constexpr char ack = 0x06;
constexpr char nak = 0x15;

// Pads with zeros but does not cut: cifre(7, 4) gives "0007", while a number wider than its field
// comes out longer.
QByteArray cifre(qint64 n, int larghezza) {
    return QByteArray::number(n).rightJustified(larghezza, '0');
}

// An error the printer itself answers; the client's own texts ("ERR_IO"…)
// stand for a reply lost after the command acted.
bool erroreDellaStampante(const QByteArray& testo) {
    // Case and outer spaces do not count, and "ERR" may stand anywhere in the text, so "err21" is
    // a refusal while "ERR_IO" is not.
    const QByteArray t = testo.trimmed().toUpper();
    return t.contains("ERR") && !t.startsWith("ERR_");
}

}  // namespace

CustomDouble::CustomDouble() {
    // The listener is set up before the thread starts, so servi finds `_ascolto` ready on its
    // first turn.
    _ascolto = ascoltoLocale(_porta, 8, &_riserva);
    _thread = std::thread([this] { servi(); });
}

CustomDouble::~CustomDouble() {
    // The poll's 2 ms timeout lets an idle thread see the flag soon. Joining comes before the
    // closes, so servi no longer uses the descriptors when they go.
    _fermo = true;
    _thread.join();
    for (const Cliente& c : _clienti) ::close(c.fd);
    if (_ascolto >= 0) ::close(_ascolto);
    ::close(_riserva);
}

void CustomDouble::fermaAscolto() {
    std::lock_guard lock(_mutex);
    // Shut down first: a poll still holding the socket would keep it listening.
    if (_ascolto >= 0) {
        ::shutdown(_ascolto, SHUT_RDWR);
        ::close(_ascolto);
    }
    // poll skips negative descriptors, so servi can go on listing this entry and serving the
    // clients already connected.
    _ascolto = -1;
}

void CustomDouble::servi() {
    while (!_fermo) {
        std::vector<pollfd> attesa;
        {
            // The descriptors are copied under the lock and polled without it, so test threads can
            // get in while the loop waits.
            std::lock_guard lock(_mutex);
            attesa.push_back({_ascolto, POLLIN, 0});
            for (const Cliente& c : _clienti) attesa.push_back({c.fd, POLLIN, 0});
            const auto ora = Orologio::now();
            for (auto it = _ritardati.begin(); it != _ritardati.end();) {
                if (it->quando > ora) {
                    ++it;
                    continue;
                }
                scriviTutto(it->fd, it->dati);
                // Second halves of `spezzata` and released replies pass here too, but only
                // `tardiva` sets the flag and is counted.
                if (it->tardivo) ++_tardivi;
                it = _ritardati.erase(it);
            }
        }
        // Short polls: delayed writes are due within a few milliseconds.
        if (::poll(attesa.data(), nfds_t(attesa.size()), 2) <= 0) continue;
        std::lock_guard lock(_mutex);
        // fermaAscolto can run while poll waits, so the descriptor that was polled must still be
        // the current listener.
        if (_ascolto >= 0 && attesa[0].fd == _ascolto && (attesa[0].revents & POLLIN)) {
            const int fd = accettaLocale(_ascolto);
            if (fd >= 0) {
                // The new client has no entry in `attesa` yet, so it is first read on the next
                // turn.
                _clienti.push_back({fd, {}, 0, 0, false});
                ++_connessioni;
            }
        }
        for (std::size_t i = 1; i < attesa.size(); ++i) {
            // A hang-up or an error is treated as readable: recv returns any bytes left, and
            // otherwise 0 or an error, which closes the client below.
            if (!(attesa[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            // Looked up by descriptor, since a client erased earlier in this loop shifts the
            // positions of those after it.
            auto it = std::find_if(_clienti.begin(), _clienti.end(),
                                   [&](const Cliente& c) { return c.fd == attesa[i].fd; });
            if (it == _clienti.end()) continue;
            char buffer[4096];
            const auto n = ::recv(it->fd, buffer, sizeof(buffer), 0);
            bool aperto = n > 0;
            if (aperto) {
                it->buffer.append(buffer, n);
                aperto = elabora(*it);
            }
            if (!aperto) {
                const int fd = it->fd;
                // Pending writes are dropped before the close: the system may give the same
                // descriptor number to a later connection, which would then receive them.
                std::erase_if(_ritardati, [fd](const Ritardato& r) { return r.fd == fd; });
                ::close(fd);
                _clienti.erase(it);
            }
        }
        _giro.notify_all();
    }
}

bool CustomDouble::attendiFine(std::chrono::milliseconds limite) {
    std::unique_lock lock(_mutex);
    // A connection may be complete but not yet accepted, and then has no entry in `_clienti`.
    // Without the second test the wait could end before its commands are recorded.
    return _giro.wait_for(lock, limite,
                          [this] { return _clienti.empty() && !daAccettare(_ascolto); });
}

// Runs with the lock held by servi. True means no complete frame is left, and a partial one stays
// in the buffer for the next read; on false, bytes still buffered are lost with the client.
bool CustomDouble::elabora(Cliente& c) {
    for (;;) {
        // The client's ACKs of our replies come between frames.
        while (!c.buffer.isEmpty() && c.buffer.at(0) != stx) {
            // An ACK counts only while one is due; a second one is recorded as a stray byte.
            if (c.buffer.at(0) == ack && c.ackAttesi > 0) {
                --c.ackAttesi;
                ++_ack;
                if (c.chiudiDopoAck) return false;
            } else {
                _violazioni << QStringLiteral("byte fuori frame: ") +
                                   QString::fromLatin1(c.buffer.left(1).toHex());
            }
            c.buffer.remove(0, 1);
        }
        const qsizetype fine = c.buffer.indexOf(etx);
        if (c.buffer.isEmpty() || fine < 0) return true;
        const QByteArray contenuto = c.buffer.mid(1, fine - 1);
        c.buffer.remove(0, fine + 1);

        // The missing ACK is noted once, then the debt is cleared so that later frames are judged
        // afresh.
        if (c.ackAttesi > 0) _violazioni << QStringLiteral("nessun ACK dopo la risposta");
        c.ackAttesi = 0;
        const QByteArray attesa = cifre(c.sequenza, 2);
        // The expected number follows the count of frames, whatever number they carry, and moves
        // on even for a malformed one. After 99 comes 01: 00 is only for the first frame of a
        // connection.
        c.sequenza = c.sequenza == 99 ? 1 : c.sequenza + 1;
        // Two sequence digits, the kind digit and two checksum digits make five bytes with an
        // empty command. A frame failing this gets no answer and no command number, whereas a
        // wrong sequence or checksum is noted and the command still runs.
        if (contenuto.size() < 5 || contenuto.at(2) != '0') {
            _violazioni << QStringLiteral("frame malformato: ") + QString::fromLatin1(contenuto);
            continue;
        }
        const QByteArray seq = contenuto.left(2);
        if (seq != attesa)
            _violazioni << QStringLiteral("sequenza %1 invece di %2")
                               .arg(QString::fromLatin1(seq), QString::fromLatin1(attesa));
        const QByteArray corpo = contenuto.left(contenuto.size() - 2);
        // The checksum is the sum of the bytes modulo 100. For "0001003" that is 7 × 48 + 1 + 3 =
        // 340, so the frame must end in "40".
        int somma = 0;
        for (const char b : corpo) somma += static_cast<unsigned char>(b);
        if (contenuto.right(2) != cifre(somma % 100, 2))
            _violazioni << QStringLiteral("checksum errato: ") + QString::fromLatin1(contenuto);
        const QString comando = QString::fromLatin1(corpo.mid(3));
        _comandi << comando;
        _sequenze << QString::fromLatin1(seq);
        const int numero = int(_comandi.size());
        // Matching entries count down in order until one reaches zero and takes this command;
        // those after it are not counted down this time. With `volta` 2 the first match leaves 1
        // and the second fires.
        for (auto it = _guastiSu.begin(); it != _guastiSu.end(); ++it) {
            if (!comando.startsWith(it->prefisso) || --it->volta > 0) continue;
            // This replaces a fault already set for the same command number.
            _guasti.insert_or_assign(numero, it->iniezione);
            _guastiSu.erase(it);
            break;
        }

        const auto g = _guasti.find(numero);
        // The loop does not stop at a match, so the last matching script wins, even over one with
        // a longer prefix.
        std::optional<QByteArray> copione;
        for (const auto& [prefisso, scritta] : _script)
            if (comando.startsWith(prefisso)) copione = scritta;
        // A refused command (NAK or an error reply, injected or scripted)
        // changes nothing on the printer.
        const bool rifiutato =
            (g != _guasti.end() &&
             (g->second.guasto == Guasto::nak || g->second.guasto == Guasto::err ||
              g->second.guasto == Guasto::chiudiInerte ||
              g->second.guasto == Guasto::silenzioInerte)) ||
            (copione && erroreDellaStampante(*copione));
        // The command acts before its fault is applied, so `chiudi`, `silenzio` and `reset` lose
        // the reply of a command that did change the state. A scripted text that is no refusal
        // replaces only the reply, not the effect.
        QByteArray testo = rifiutato ? QByteArray() : modello(comando);
        if (copione) testo = *copione;

        if (g == _guasti.end()) {
            scriviTutto(c.fd, ack + testo);
            c.ackAttesi = 1;
            continue;
        }
        const Iniezione& in = g->second;
        const auto poi = Orologio::now() + in.pausa;
        switch (in.guasto) {
            case Guasto::nak:
                // No ACK is due after a NAK, so one sent here would be recorded as a violation.
                scriviTutto(c.fd, QByteArray(1, nak));
                break;
            case Guasto::nakDopoAck:
                // The parentheses are needed: `ack + nak` would add the two characters as
                // integers.
                scriviTutto(c.fd, ack + (nak + testo));
                c.ackAttesi = 1;
                break;
            case Guasto::err:
                scriviTutto(c.fd, ack + in.extra);
                c.ackAttesi = 1;
                break;
            case Guasto::silenzio:
            case Guasto::silenzioInerte:
                break;
            case Guasto::chiudi:
            case Guasto::chiudiInerte:
                return false;
            case Guasto::chiudiDopo:
                scriviTutto(c.fd, ack + testo);
                c.ackAttesi = 1;
                c.chiudiDopoAck = true;
                break;
            case Guasto::senzaAck:
                scriviTutto(c.fd, testo);
                break;
            case Guasto::spezzata: {
                // "3013" goes out as "30" and "13". With an odd length the later part is the
                // longer, so a one-character reply sends only the ACK now.
                const qsizetype meta = testo.size() / 2;
                scriviTutto(c.fd, ack + testo.left(meta));
                c.ackAttesi = 1;
                _ritardati.push_back({c.fd, poi, testo.mid(meta)});
                break;
            }
            case Guasto::tardiva:
                scriviTutto(c.fd, ack + testo);
                c.ackAttesi = 1;
                _ritardati.push_back({c.fd, poi, in.extra, true});
                break;
            case Guasto::trattenuta:
                c.ackAttesi = 1;
                // This time never comes due, so the ACK and the reply wait together until rilascia
                // sets a real one.
                _ritardati.push_back({c.fd, Orologio::time_point::max(), ack + testo, false, true});
                break;
            case Guasto::reset: {
                // Linger switched on with zero seconds makes the close in servi send a reset
                // instead of an orderly end.
                const linger subito{1, 0};
                setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &subito, sizeof(subito));
                return false;
            }
        }
    }
}

// Called with the lock held. Commands with their own reply return early; the ones that build up a
// document change the state and fall through to the echo at the end.
QByteArray CustomDouble::modello(const QString& comando) {
    // The last 9 digits of a line or a payment.
    const auto importo = [&] { return comando.right(9).toLongLong(); };
    // With closure 12 and document 5 the reply is "001200050000".
    if (comando == QStringLiteral("1104")) return cifre(_z, 4) + cifre(_documento, 4) + "0000";
    if (comando == QStringLiteral("2002")) {
        // A document left open is aborted: it is in no closure.
        if (_fatturaInCorso || _stato != 0) {
            _fatturaInCorso = _corpoFinito = false;
            _stato = 0;
            _totale = _pagato = 0;
            _pagamenti.clear();
        }
        ++_z;
        // Receipts are numbered again from 1 in each closure.
        _documento = 0;
        // The day's documents were filed under `_z + 1`, the number just reached, so they and this
        // total share it. It must be stored before the sums are cleared.
        _totaliZ[_z] = _totaleScontrini + _totaleFatture;
        // `_fattura` is left alone: invoice numbers run on across closures.
        _scontriniGiorno = _fattureGiorno = 0;
        _totaleScontrini = _totaleFatture = 0;
        return "2002" + cifre(_z, 4);
    }
    // The day's totals: the receipts' count and amount, then the invoices'.
    if (comando == QStringLiteral("1004"))
        return cifre(_scontriniGiorno, 4) + cifre(_totaleScontrini, 9) + cifre(_fattureGiorno, 4) +
               cifre(_totaleFatture, 9);
    if (comando == QStringLiteral("1012")) return QByteArray::number(_stato);
    if (comando == QStringLiteral("1021"))
        return _fatturaInCorso && _stato == 0 ? "04" : "00";
    if (comando == QStringLiteral("7102300000")) {
        _fatturaInCorso = true;
        _corpoFinito = false;
        _totale = _pagato = 0;
        _pagamenti.clear();
        // Without this, an invoice that sends no customer fields would be filed under the previous
        // customer.
        _nomeCliente.clear();
        _partitaIva.clear();
    }
    // With a body under way the invoice stays open, although the echoed reply is the same.
    if (comando == QStringLiteral("71020") && _stato == 0) {
        _fatturaInCorso = _corpoFinito = false;
        _totale = _pagato = 0;
        _pagamenti.clear();
    }
    // A customer field: code, length, text; the name is field 00, the VAT number 07.
    if (comando.startsWith(QStringLiteral("7100")) && comando.size() >= 8 && _fatturaInCorso) {
        // "71000003BAR" sets the name to "BAR": code "00", length "03", text from position 8. The
        // length is not compared with the text.
        const QString codice = comando.mid(4, 2);
        if (codice == QStringLiteral("00")) _nomeCliente = comando.mid(8);
        if (codice == QStringLiteral("07")) _partitaIva = comando.mid(8);
    }
    if (comando == QStringLiteral("4004") && _stato == 8) _stato = 0;
    // `_stato` is 1 after a line, 2 after a discount or "3003", 3 when partly paid, 4 when paid, 5
    // after "3011" and 6 after "3012". Code, type digit and nine amount digits make 14 characters,
    // the shortest line taken.
    if (comando.startsWith(QStringLiteral("3101")) && comando.size() > 13) {
        // The first line of a receipt clears what came before; an invoice was already cleared when
        // it was opened.
        if (_stato == 0 && !_fatturaInCorso) {
            _totale = _pagato = 0;
            _pagamenti.clear();
        }
        const bool sconto = comando.at(4) == QChar('3');
        _totale += sconto ? -importo() : importo();
        _stato = sconto ? 2 : 1;
    }
    if (comando == QStringLiteral("3003") && _stato >= 1 && _stato <= 4) _stato = 2;
    if (comando.startsWith(QStringLiteral("3007")) && _stato >= 1 && _stato <= 4) {
        _pagato += importo();
        _pagamenti.push_back({comando.mid(4, 2).toInt(), importo()});
        // On a total of 1000, a payment of 600 gives state 3 and a further 400 gives 4. Paying
        // more also gives 4.
        _stato = _pagato >= _totale ? 4 : 3;
    }
    if (comando == QStringLiteral("3011") && _stato >= 1 && _stato <= 4) _stato = 5;
    if (comando.startsWith(QStringLiteral("3012")) && _stato == 5) _stato = 6;
    if (comando == QStringLiteral("3013")) {
        // Inside an invoice it only ends the body: "71043R" closes and numbers it.
        if (_fatturaInCorso) {
            _corpoFinito = true;
            // The total and the payments are kept here, because "71043R" files them with the
            // invoice.
            _stato = 0;
            return "3013";
        }
        ++_documento;
        ++_scontriniGiorno;
        _totaleScontrini += _totale;
        // A document belongs to the closure still to come: after closure 12 it is filed under 13.
        // Its date stays null unless usaOrologio was called.
        _chiusi.push_back({_z + 1,
                           _documento,
                           _totale,
                           std::nullopt,
                           false,
                           _pagamenti,
                           {},
                           _orologio ? QDate::currentDate() : QDate()});
        _stato = 0;
        _totale = _pagato = 0;
        _pagamenti.clear();
        return "3013";
    }
    // The printer's clock, day to minute after the code.
    if (comando == QStringLiteral("1001"))
        return "1001" +
               QDateTime::currentDateTime().addSecs(_scartoOra).toString("ddMMyyhhmm").toLatin1();
    // Setting it: refused with a document in progress or documents after the
    // last closure; otherwise confirmed by "0" after the code.
    if (comando.startsWith(QStringLiteral("2001")) && comando.size() == 14) {
        if (_stato != 0 || _fatturaInCorso) return "ERR21";
        if (_documento > 0 || _fattureGiorno > 0) return "ERR54";
        // Day, month and year are read at positions 4, 6 and 8, hour and minute at 10 and 12, with
        // 2000 added to the year. Day 31 of month 02 is invalid and leaves the clock as it was.
        const QDateTime nuova(QDate(2000 + comando.mid(8, 2).toInt(), comando.mid(6, 2).toInt(),
                                    comando.mid(4, 2).toInt()),
                              QTime(comando.mid(10, 2).toInt(), comando.mid(12, 2).toInt()));
        if (!nuova.isValid()) return "ERR22";
        // Only the distance from the machine's clock is kept, so the printer's time goes on
        // running: an hour ahead is about 3600.
        _scartoOra = QDateTime::currentDateTime().secsTo(nuova);
        return "20010";
    }
    // The number of the last document closed sits at positions 56 to 59.
    if (comando == QStringLiteral("1003")) return QByteArray(56, '0') + cifre(_documento, 4);
    if (comando == QStringLiteral("71043R")) {
        // A line sent after "3013" raises `_stato` again, so the invoice cannot close until its
        // body is ended once more.
        if (!_fatturaInCorso || !_corpoFinito || _stato != 0) return "ERR04";
        // Invoices are numbered apart: the receipt counter does not move.
        ++_fattura;
        ++_fattureGiorno;
        _totaleFatture += _totale;
        // The invoice number is also stored as the optional field, by which annulla tells invoice
        // 5 from receipt 5 of the same closure.
        _chiusi.push_back({_z + 1, _fattura, _totale, _fattura, false, _pagamenti,
                           _nomeCliente + QChar('|') + _partitaIva,
                           _orologio ? QDate::currentDate() : QDate()});
        _fatturaInCorso = _corpoFinito = false;
        _totale = _pagato = 0;
        _pagamenti.clear();
        return "71043R " + cifre(_fattura, 4) + " ";
    }
    // A void step: 7101A, closure and document (4 digits each), date
    // (day, month, year's last two digits), flag. Every step names the
    // receipt: one the printer did not issue on that closure and date is
    // not found.
    if (comando.startsWith(QStringLiteral("7101A")) && comando.size() >= 20) {
        // Closure 13 and document 5 give "00130005", the same form annulla stores.
        const QString chiave = comando.mid(5, 8);
        const QChar flag = comando.at(19);
        // Tested before the search, so a receipt already voided answers "2" and is not voided
        // twice.
        if (_annullati.contains(chiave)) return "2";
        const int zVoid = chiave.left(4).toInt();
        const int numeroVoid = chiave.mid(4).toInt();
        const QDate data(2000 + comando.mid(17, 2).toInt(), comando.mid(15, 2).toInt(),
                         comando.mid(13, 2).toInt());
        // A receipt of the closure still to do exists once the counter reached it.
        if (zVoid == _z + 1 && (numeroVoid < 1 || numeroVoid > _documento)) return "0";
        if (!_ricevute.emessa(_chiusi, zVoid, numeroVoid, data)) return "0";
        // With another flag the same checks run and "1" is answered, but nothing changes.
        if (flag == QChar('1')) {
            annulla(zVoid, numeroVoid);
            // This is the closure the void falls in, which may be later than the receipt's own.
            _chiusureDegliAnnulli.push_back(_z + 1);
        }
        return "1";
    }
    // Whatever was not answered above is confirmed by its code, known or not: "7102300000" gives
    // "7102".
    return comando.left(4).toLatin1();
}

// It takes no lock itself because modello already runs under it, and a std::mutex cannot be locked
// twice by one thread. The key is stored even when no closed document matches.
void CustomDouble::annulla(int numeroZ, int numeroDoc) {
    _annullati.insert(QString::fromLatin1(cifre(numeroZ, 4) + cifre(numeroDoc, 4)));
    // The void is a document of its own, numbered in the day's sequence.
    ++_documento;
    // Only a receipt: invoices are numbered apart. The day's total, as the
    // Z holds it, leaves out a receipt voided in its own closure.
    for (Chiuso& c : _chiusi)
        if (c.numeroZ == numeroZ && c.numero == numeroDoc && !c.fattura) {
            c.annullato = true;
            if (numeroZ == _z + 1) _totaleScontrini -= c.totaleCent;
        }
}

void CustomDouble::annullaAMano(int numeroZ, int numeroDoc) {
    std::lock_guard lock(_mutex);
    annulla(numeroZ, numeroDoc);
}

bool CustomDouble::chiusuraAMano() {
    std::lock_guard lock(_mutex);
    if (_stato != 0 || _fatturaInCorso) return false;
    // No entry goes into `_totaliZ`, so totaleZ finds nothing for a closure made this way.
    ++_z;
    _documento = 0;
    _scontriniGiorno = _fattureGiorno = 0;
    _totaleScontrini = _totaleFatture = 0;
    return true;
}

void CustomDouble::rigaAMano(qint64 importo) {
    std::lock_guard lock(_mutex);
    if (_stato == 0 && !_fatturaInCorso) {
        _totale = _pagato = 0;
        _pagamenti.clear();
    }
    // Nothing is added to `_comandi`, so faults set by command number keep their place.
    _totale += importo;
    _stato = 1;
}

bool CustomDouble::annullato(int numeroZ, int numeroDoc) const {
    std::lock_guard lock(_mutex);
    return _annullati.contains(QString::fromLatin1(cifre(numeroZ, 4) + cifre(numeroDoc, 4)));
}

void CustomDouble::inietta(int numeroComando, Iniezione iniezione) {
    std::lock_guard lock(_mutex);
    // The entry is not removed once used, but command numbers do not repeat, so it acts once. A
    // number already passed has no effect.
    _guasti.insert_or_assign(numeroComando, std::move(iniezione));
}

void CustomDouble::iniettaSu(const QString& prefisso, Iniezione iniezione, int volta) {
    std::lock_guard lock(_mutex);
    _guastiSu.push_back({prefisso, volta, std::move(iniezione)});
}

void CustomDouble::togliGuasti() {
    std::lock_guard lock(_mutex);
    // Replies already waiting in `_ritardati` are not touched; a held one still needs rilascia.
    _guasti.clear();
    _guastiSu.clear();
}

void CustomDouble::rispondi(const QString& prefisso, const QByteArray& testo) {
    std::lock_guard lock(_mutex);
    // Scripts last for the double's whole life: togliGuasti does not remove them.
    _script.emplace_back(prefisso, testo);
}

void CustomDouble::rilascia() {
    std::lock_guard lock(_mutex);
    for (Ritardato& r : _ritardati) {
        if (!r.trattenuto) continue;
        r.trattenuto = false;
        // This only makes the reply due; servi writes it on a later turn, so trattenute can be 0
        // before the bytes have left.
        r.quando = Orologio::now();
    }
}

int CustomDouble::trattenute() const {
    std::lock_guard lock(_mutex);
    return int(std::count_if(_ritardati.begin(), _ritardati.end(),
                             [](const Ritardato& r) { return r.trattenuto; }));
}

void CustomDouble::impostaZ(int z) {
    std::lock_guard lock(_mutex);
    _z = z;
    _ricevute.impostaZ(z);
    // The document count is filed under the closure still to do, so it is given again now that
    // `_z` has moved: for z 12 that is 13.
    _ricevute.impostaDocumento(_z + 1, _documento);
}

void CustomDouble::impostaDocumento(int numero) {
    std::lock_guard lock(_mutex);
    _documento = numero;
    _ricevute.impostaDocumento(_z + 1, numero);
}

void CustomDouble::usaOrologio() {
    std::lock_guard lock(_mutex);
    _orologio = true;
}

void CustomDouble::impostaFattura(int numero) {
    std::lock_guard lock(_mutex);
    _fattura = numero;
}

std::vector<CustomDouble::Chiuso> CustomDouble::chiusi() const {
    // The caller gets a copy taken under the lock, so a test can go through it while servi adds
    // more.
    std::lock_guard lock(_mutex);
    return _chiusi;
}

std::vector<int> CustomDouble::chiusureDegliAnnulli() const {
    std::lock_guard lock(_mutex);
    return _chiusureDegliAnnulli;
}

QStringList CustomDouble::comandi() const {
    std::lock_guard lock(_mutex);
    return _comandi;
}

QStringList CustomDouble::sequenze() const {
    std::lock_guard lock(_mutex);
    return _sequenze;
}

QStringList CustomDouble::violazioni() const {
    std::lock_guard lock(_mutex);
    return _violazioni;
}

int CustomDouble::connessioni() const {
    std::lock_guard lock(_mutex);
    return _connessioni;
}

int CustomDouble::ackRicevuti() const {
    std::lock_guard lock(_mutex);
    // Only ACKs that were due are counted; surplus ones are among the violations.
    return _ack;
}

int CustomDouble::tardiviScritti() const {
    std::lock_guard lock(_mutex);
    return _tardivi;
}

std::optional<qint64> CustomDouble::totaleZ(int numeroZ) const {
    std::lock_guard lock(_mutex);
    const auto it = _totaliZ.find(numeroZ);
    // None differs from 0: a "2002" on a day without documents stores 0.
    if (it == _totaliZ.end()) return std::nullopt;
    return it->second;
}

int CustomDouble::z() const {
    std::lock_guard lock(_mutex);
    return _z;
}

int CustomDouble::documento() const {
    std::lock_guard lock(_mutex);
    // Voids take numbers here too, so this can exceed the count of receipts; a closure sets it
    // back to 0.
    return _documento;
}

int CustomDouble::fattura() const {
    std::lock_guard lock(_mutex);
    return _fattura;
}

}  // namespace tavolex::test
