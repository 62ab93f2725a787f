/*
 * Plays the printer's end of a local connection for the tests, keeping counters, totals and a
 * journal of closed documents as it goes. One thread runs `servi`, which accepts clients and reads
 * their bytes; `elabora` cuts these into frames, `modello` carries out each command that is not
 * refused, and `risposta` frames the answer, which an injected fault may spoil, hold back or drop.
 * The test's thread sets faults and counters and reads results through methods that take `_mutex`.
 * `elabora`, `modello` and `emessa` take no lock themselves: they count on the caller holding it.
 * Faults and scripts must be in place before the command they concern arrives.
 */
#include "doubles/epson_double.h"

#include "doubles/loopback.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace tavolex::test {

namespace {

constexpr char stx = 0x02;
constexpr char etx = 0x03;

// Pads with zeros but does not cut: 7 in 4 places is "0007", while 12345 in 4 places keeps five
// digits and shifts the fields after it.
QByteArray cifre(qint64 n, int larghezza) {
    return QByteArray::number(n).rightJustified(larghezza, '0');
}

// Byte sum modulo 100, the frame's checksum: "01E" is 48 + 49 + 69 = 166, so 66. The cast keeps
// bytes above 127 from counting as negative where char is signed.
int somma(const QByteArray& b) {
    int s = 0;
    for (const char c : b) s += static_cast<unsigned char>(c);
    return s % 100;
}

// Built from plain numbers, so "0012" and "0001" in a command, once parsed, meet the key "12/1".
// The slash keeps 1/23 apart from 12/3.
QString chiaveAnnullo(int z, int doc) {
    return QStringLiteral("%1/%2").arg(z).arg(doc);
}

}  // namespace

// The socket must be listening before the thread starts, since `servi` polls it from its first
// round.
EpsonDouble::EpsonDouble() {
    _ascolto = ascoltoLocale(_porta);
    _thread = std::thread([this] { servi(); });
}

// The thread is joined before the descriptors are closed: until then it may still poll them or
// change `_clienti`. After the join no lock is needed.
EpsonDouble::~EpsonDouble() {
    _fermo = true;
    _thread.join();
    for (const Cliente& c : _clienti) ::close(c.fd);
    ::close(_ascolto);
}

void EpsonDouble::servi() {
    while (!_fermo) {
        std::vector<pollfd> attesa;
        attesa.push_back({_ascolto, POLLIN, 0});
        {
            // Held just to copy the descriptors, not during the poll, so the test's calls are not
            // blocked while the printer waits for bytes.
            std::lock_guard lock(_mutex);
            for (const Cliente& c : _clienti) attesa.push_back({c.fd, POLLIN, 0});
        }
        // The 10 ms timeout bounds how long a stop request can go unseen when no bytes arrive.
        if (::poll(attesa.data(), nfds_t(attesa.size()), 10) <= 0) continue;
        if (attesa[0].revents & POLLIN) {
            // Accepted under the lock: a connection is always either waiting
            // or among the clients for `attendiFine`.
            std::lock_guard lock(_mutex);
            const int fd = accettaLocale(_ascolto);
            if (fd >= 0) {
                _clienti.push_back({fd, {}, 1, false});
                ++_connessioni;
            }
        }
        // Entry 0 is the listening socket. A client accepted in this round is not in `attesa` yet
        // and is read from the next one.
        for (std::size_t i = 1; i < attesa.size(); ++i) {
            // Hang-ups and errors are let through too: `recv` then returns 0 or less, and that is
            // what removes the client.
            if (!(attesa[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const auto n = ::recv(attesa[i].fd, buffer, sizeof(buffer), 0);
            std::lock_guard lock(_mutex);
            // Looked up by descriptor, because an erase earlier in this loop shifts positions in
            // `_clienti` against those in `attesa`.
            auto it = std::find_if(_clienti.begin(), _clienti.end(),
                                   [&](const Cliente& c) { return c.fd == attesa[i].fd; });
            if (it == _clienti.end()) continue;
            bool aperto = n > 0;
            if (aperto) {
                it->buffer.append(buffer, n);
                aperto = elabora(*it);
            }
            if (!aperto) {
                ::close(it->fd);
                _clienti.erase(it);
            }
        }
        _giro.notify_all();
    }
}

// True once no client is left and no connection waits to be accepted, false if the limit runs out
// first. The wait gives up the mutex, so `servi` can go on serving meanwhile.
bool EpsonDouble::attendiFine(std::chrono::milliseconds limite) {
    std::unique_lock lock(_mutex);
    return _giro.wait_for(lock, limite,
                          [this] { return _clienti.empty() && !daAccettare(_ascolto); });
}

// Handles each complete frame in the buffer, then returns true to keep the connection. False asks
// `servi` to close it, and any bytes still buffered are lost with it.
bool EpsonDouble::elabora(Cliente& c) {
    for (;;) {
        const qsizetype inizio = c.buffer.indexOf(stx);
        if (inizio < 0) {
            if (!c.buffer.isEmpty())
                _violazioni << QStringLiteral("byte fuori frame: ") +
                                   QString::fromLatin1(c.buffer.toHex());
            c.buffer.clear();
            return true;
        }
        // Dropping the stray bytes puts STX at index 0, which the cut of the contents below relies
        // on.
        if (inizio > 0) {
            _violazioni << QStringLiteral("byte prima di STX: ") +
                               QString::fromLatin1(c.buffer.left(inizio).toHex());
            c.buffer.remove(0, inizio);
        }
        const qsizetype fine = c.buffer.indexOf(etx);
        // Half a frame stays in the buffer until a later read completes it.
        if (fine < 0) return true;
        const QByteArray contenuto = c.buffer.mid(1, fine - 1);
        c.buffer.remove(0, fine + 1);

        const QByteArray seq = contenuto.left(2);
        const QByteArray attesa = cifre(c.sequenza, 2);
        // The expected number moves on by its own count, even after a malformed frame or a
        // mismatch, and goes from 99 back to 1, not 0.
        c.sequenza = c.sequenza == 99 ? 1 : c.sequenza + 1;
        // Five bytes are the least: two of sequence, the 'E', two of checksum. A malformed frame
        // gets no answer and is not counted among the commands.
        if (contenuto.size() < 5 || contenuto.at(2) != 'E') {
            _violazioni << QStringLiteral("frame malformato: ") + QString::fromLatin1(contenuto);
            continue;
        }
        if (seq != attesa)
            _violazioni << QStringLiteral("sequenza %1 invece di %2")
                               .arg(QString::fromLatin1(seq), QString::fromLatin1(attesa));
        // A wrong sequence or checksum is noted as a violation, but the command is still processed
        // and answered with the sequence it came with.
        const QByteArray corpo = contenuto.left(contenuto.size() - 2);
        if (contenuto.right(2) != cifre(somma(corpo), 2))
            _violazioni << QStringLiteral("checksum errato: ") + QString::fromLatin1(contenuto);
        const QString comando = QString::fromLatin1(corpo.mid(3));
        _comandi << comando;
        // Counts from 1 over all connections together; this is the number `inietta` refers to.
        const int numero = int(_comandi.size());
        for (auto it = _guastiSu.begin(); it != _guastiSu.end(); ++it) {
            // The countdown moves only for commands that match the prefix: with `volta` 2, the
            // first match passes and the second gets the fault. The fault is then filed under this
            // command's number, where the lookup below finds it.
            if (!comando.startsWith(it->prefisso) || --it->volta > 0) continue;
            _guasti.insert_or_assign(numero, it->iniezione);
            _guastiSu.erase(it);
            break;
        }

        const auto g = _guasti.find(numero);
        // A refused or ignored command changes nothing on the printer.
        const bool rifiutato = g != _guasti.end() && (g->second.guasto == Guasto::err ||
                                                      g->second.guasto == Guasto::vuotaInerte ||
                                                      g->second.guasto == Guasto::chiudiInerte);
        // The model runs before the reply is spoiled, so with the remaining faults, such as
        // `silenzio` or `chiudi`, the command has taken effect though the client may never learn
        // it.
        QByteArray testo = rifiutato ? QByteArray() : modello(comando);
        // A script changes the text of the reply, not what the command did. If several prefixes
        // match, the last one added wins.
        for (const auto& [prefisso, scritta] : _script)
            if (comando.startsWith(prefisso)) testo = scritta;
        // After a `doppia` this command's answer has already gone out, so it is carried out
        // without another. This comes before the fault switch, so a fault set on the same command
        // has no effect on the reply.
        if (c.saltaProssimo) {
            c.saltaProssimo = false;
            continue;
        }
        if (g == _guasti.end()) {
            scriviTutto(c.fd, risposta(seq, testo));
            continue;
        }
        const Iniezione& in = g->second;
        switch (in.guasto) {
            case Guasto::err:
                scriviTutto(c.fd, risposta(seq, "ERR"));
                break;
            case Guasto::vuota:
            case Guasto::vuotaInerte:
                // An empty reply has sequence and 'E' but no checksum.
                scriviTutto(c.fd, QByteArray(1, stx) + seq + 'E' + etx);
                break;
            case Guasto::sostituita:
                scriviTutto(c.fd, risposta(seq, in.extra));
                break;
            case Guasto::silenzio:
                break;
            case Guasto::trattenuta:
                _trattenute.emplace_back(c.fd, risposta(seq, testo));
                break;
            case Guasto::chiudi:
            case Guasto::chiudiInerte:
                return false;
            case Guasto::chiudiDopoByte:
                scriviTutto(c.fd, risposta(seq, testo).left(in.byte));
                return false;
            case Guasto::rumore:
                // The noise holds an ETX of its own, so a client that looks for ETX without first
                // finding STX cuts the reply too early.
                scriviTutto(c.fd, QByteArray("\x06rumore\x03") + risposta(seq, testo));
                break;
            case Guasto::spezzata:
                // The lock stays held for the whole trickle, at least a millisecond per byte, and
                // the test's own calls wait for it.
                for (const char b : risposta(seq, testo)) {
                    scriviTutto(c.fd, QByteArray(1, b));
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                break;
            case Guasto::grezza:
                scriviTutto(c.fd, in.extra);
                break;
            case Guasto::doppia:
                // Both replies leave in one write with the same sequence, so the second is already
                // waiting when the client sends its next command.
                scriviTutto(c.fd, risposta(seq, testo) + risposta(seq, in.extra));
                c.saltaProssimo = true;
                break;
        }
    }
}

// The checksum covers sequence, 'E' and text, not STX and ETX. For "01" and "ERR" the sum is 399,
// so the frame's contents are "01EERR99".
QByteArray EpsonDouble::risposta(const QByteArray& seq, const QByteArray& testo) {
    const QByteArray corpo = seq + 'E' + testo;
    return QByteArray(1, stx) + corpo + cifre(somma(corpo), 2) + etx;
}

// Carries the command out and returns the reply's text. Several branches fall through on purpose
// to later ones and to the generic reply at the end, so their order matters.
QByteArray EpsonDouble::modello(const QString& comando) {
    if (comando == QStringLiteral("20502700")) return "20502700" + cifre(0, 11) + cifre(_z, 9);
    if (comando == QStringLiteral("300101")) {
        // A document left open is aborted: it is in no closure.
        if (!_chiuso) {
            _fatturaAperta = false;
            _chiuso = true;
            _totale = 0;
            _pagamenti.clear();
        }
        // `_z` is the last closure done; documents belong to `_z + 1`.
        ++_z;
        // Receipts are numbered again from 1 in each closure.
        _documento = 0;
        return "300101";
    }
    // The abort drops the document in progress.
    if (comando == QStringLiteral("108801")) {
        _fatturaAperta = false;
        _chiuso = true;
        _totale = 0;
        _pagamenti.clear();
        _nomeCliente.clear();
        _partitaIva.clear();
    }
    // An invoice's customer line: number, "01", text; the first is the name.
    if (comando.startsWith(QStringLiteral("1078016")) && comando.size() >= 11) {
        // The text starts at 11, after the seven-digit code, two digits of line number and "01".
        // The VAT number may be on any line, as its prefix marks it.
        const QString testo = comando.mid(11).trimmed();
        if (comando.mid(7, 2) == QStringLiteral("01")) _nomeCliente = testo;
        if (testo.startsWith(QStringLiteral("P.IVA "))) _partitaIva = testo.mid(6);
    }
    if (comando == QStringLiteral("10890100000")) {
        _fatturaAperta = true;
        // Fixed when the invoice opens, so the customer lines have to come before this command.
        _cliente = _nomeCliente + QChar('|') + _partitaIva;
    }
    // An invoice opens here in the same pass that set `_fatturaAperta`. "108501" with a document
    // already open leaves its total and payments alone.
    if ((comando == QStringLiteral("108501") || _fatturaAperta) && _chiuso) {
        _chiuso = false;
        _totale = 0;
        _pagamenti.clear();
    }
    // A payment, read from its end: amount (0: what is left), kind, flag.
    if (comando.startsWith(QStringLiteral("108401")) && comando.size() >= 20 && !_chiuso) {
        // "108401CONTANTI0000000000001" has 27 characters: amount at 14, kind "000" at 23. The
        // amount is 0, so on a total of 1200 with 500 already paid it becomes 700.
        const qsizetype n = comando.size();
        qint64 importo = comando.mid(n - 13, 9).toLongLong();
        if (importo == 0) {
            importo = _totale;
            for (const Chiuso::Pagamento& p : _pagamenti) importo -= p.importo;
        }
        const QString indice = comando.mid(n - 4, 3);
        const int tipo = indice == QStringLiteral("000")   ? 1
                         : indice == QStringLiteral("503") ? 51
                                                           : 3;
        _pagamenti.push_back({tipo, importo});
    }
    // A sale, read from its end: quantity in thousandths, unit price,
    // department and a flag; then a discount.
    if (comando.startsWith(QStringLiteral("108001")) && comando.size() >= 25) {
        // In "108001PIZZA0001000000001200011" the quantity is 0001000 and the price 000001200:
        // 1000 * 1200 / 1000 = 1200. Reading from the end lets the description have any length.
        // Fractions of a cent are cut off: 1500 * 333 / 1000 gives 499.
        const qsizetype n = comando.size();
        _totale += comando.mid(n - 19, 7).toLongLong() * comando.mid(n - 12, 9).toLongLong() / 1000;
    }
    if (comando.startsWith(QStringLiteral("108301")) && comando.size() >= 21)
        _totale -= comando.mid(12, 9).toLongLong();
    // Only an open document is closed and counted.
    // Invoices are numbered apart: the receipt counter does not move.
    if (comando == QStringLiteral("108701") && !_chiuso) {
        // `_fattura` is the next number to give, so it is used and then raised; `_documento` is
        // the last one given, so it is raised and then used.
        std::optional<int> fattura;
        if (_fatturaAperta)
            fattura = _fattura++;
        else
            ++_documento;
        _chiusi.push_back({int(_z + 1), fattura.value_or(_documento), _totale, fattura, false,
                           _pagamenti, fattura ? _cliente : QString(),
                           _orologio ? QDate::currentDate() : QDate()});
        _pagamenti.clear();
        _fatturaAperta = false;
        _chiuso = true;
    }
    // Position 10 tells whether the last document opened was closed.
    if (comando == QStringLiteral("107001"))
        return "107001" + cifre(_documento + 1, 4) + (_chiuso ? "1" : "0") + "0000";
    if (comando == QStringLiteral("4225")) return "4225" + cifre(_fattura, 4) + cifre(0, 19);
    if (comando == QStringLiteral("113801")) return "113801" + seriale.mid(2, 1).toLatin1();
    // The serial number's pieces come in another order: characters 5 to 10, then 3 and 4, then 0
    // and 1. Character 2 is given by "113801".
    if (comando == QStringLiteral("321701"))
        return "321701" + seriale.mid(5, 6).toLatin1() + seriale.mid(3, 2).toLatin1() +
               seriale.left(2).toLatin1();
    // The void check and the void line name the receipt by closure, number
    // and date: only one the printer issued is found and voided.
    if (comando.startsWith(QStringLiteral("92052")) && comando.size() >= 32) {
        // Number first, then closure: "00010012" is receipt 1 of closure 12. The void line below
        // has them the other way round.
        const int doc = comando.mid(24, 4).toInt();
        const int z = comando.mid(28, 4).toInt();
        if (_annullati.contains(chiaveAnnullo(z, doc))) return "92054";
        return emessa(z, doc, comando.mid(16, 8)) ? "92050" : "92052";
    }
    if (comando.startsWith(QStringLiteral("10780110101VOID "))) {
        const int z = comando.mid(16, 4).toInt();
        const int doc = comando.mid(21, 4).toInt();
        // Not done: the two digits after the code stay below 51.
        if (_annullati.contains(chiaveAnnullo(z, doc)) || !emessa(z, doc, comando.mid(26, 8)))
            return "107800";
        _annullati.insert(chiaveAnnullo(z, doc));
        // The closure the void itself falls in, which may be later than the receipt's.
        _chiusureDegliAnnulli.push_back(int(_z + 1));
        // Invoices are passed over because, numbered apart, one may share closure and number with
        // a receipt.
        for (Chiuso& c : _chiusi)
            if (c.numeroZ == z && c.numero == doc && !c.fattura) c.annullato = true;
        // The void is a document of its own, numbered in the day's sequence.
        ++_documento;
        return "107851";
    }
    // The generic confirmation: "108701" gives "108700".
    return comando.left(4).toLatin1() + "00";
}

void EpsonDouble::inietta(int numeroComando, Iniezione iniezione) {
    std::lock_guard lock(_mutex);
    _guasti.insert_or_assign(numeroComando, std::move(iniezione));
}

// `volta` counts matching commands from this call on; 1 or less means the next one.
void EpsonDouble::iniettaSu(const QString& prefisso, Iniezione iniezione, int volta) {
    std::lock_guard lock(_mutex);
    _guastiSu.push_back({prefisso, volta, std::move(iniezione)});
}

// Scripted replies and replies held back stay as they are.
void EpsonDouble::togliGuasti() {
    std::lock_guard lock(_mutex);
    _guasti.clear();
    _guastiSu.clear();
}

void EpsonDouble::rispondi(const QString& prefisso, const QByteArray& testo) {
    std::lock_guard lock(_mutex);
    _script.emplace_back(prefisso, testo);
}

// Each reply goes to the descriptor its command came by, so that connection must still be open.
void EpsonDouble::rilascia() {
    std::lock_guard lock(_mutex);
    for (const auto& [fd, dati] : _trattenute) scriviTutto(fd, dati);
    _trattenute.clear();
}

int EpsonDouble::trattenute() const {
    std::lock_guard lock(_mutex);
    return int(_trattenute.size());
}

// `z` is the last closure done, so after 11 documents belong to 12. The receipt records are capped
// at 9999, the most a void's four-digit field can name; `_z` itself is not.
void EpsonDouble::impostaZ(qint64 z) {
    std::lock_guard lock(_mutex);
    _z = z;
    _ricevute.impostaZ(int(std::min<qint64>(z, 9999)));
    _ricevute.impostaDocumento(int(std::min<qint64>(_z + 1, 9999)), _documento);
}

// The last number given: after 41 the next receipt is 42.
void EpsonDouble::impostaDocumento(int numero) {
    std::lock_guard lock(_mutex);
    _documento = numero;
    _ricevute.impostaDocumento(int(std::min<qint64>(_z + 1, 9999)), numero);
}

void EpsonDouble::usaOrologio() {
    std::lock_guard lock(_mutex);
    _orologio = true;
}

// The date comes as day, month, year in eight digits. The counter settles the open closure first;
// what passes is left to `_ricevute`, which also sees the journal.
bool EpsonDouble::emessa(int z, int numero, const QString& giornoMeseAnno) const {
    const QDate data(giornoMeseAnno.mid(4, 4).toInt(), giornoMeseAnno.mid(2, 2).toInt(),
                     giornoMeseAnno.left(2).toInt());
    // A receipt of the closure still to do exists once the counter reached it.
    if (z == _z + 1 && (numero < 1 || numero > _documento)) return false;
    return _ricevute.emessa(_chiusi, z, numero, data);
}

// Unlike `impostaDocumento`, this is the number the next invoice will take.
void EpsonDouble::impostaFattura(int numero) {
    std::lock_guard lock(_mutex);
    _fattura = numero;
}

std::vector<EpsonDouble::Chiuso> EpsonDouble::chiusi() const {
    std::lock_guard lock(_mutex);
    return _chiusi;
}

std::vector<int> EpsonDouble::chiusureDegliAnnulli() const {
    std::lock_guard lock(_mutex);
    return _chiusureDegliAnnulli;
}

// Marks the key alone: journal, receipt counter and list of voids do not move, but a later check
// or void finds the receipt already voided.
void EpsonDouble::segnaAnnullato(int numeroZ, int numeroDoc) {
    std::lock_guard lock(_mutex);
    _annullati.insert(chiaveAnnullo(numeroZ, numeroDoc));
}

// Does what "300101" does, but with a document open it changes nothing and returns false instead
// of aborting it.
bool EpsonDouble::chiusuraAMano() {
    std::lock_guard lock(_mutex);
    if (!_chiuso) return false;
    ++_z;
    _documento = 0;
    return true;
}

// Refused and ignored commands are in the list too.
QStringList EpsonDouble::comandi() const {
    std::lock_guard lock(_mutex);
    return _comandi;
}

QStringList EpsonDouble::violazioni() const {
    std::lock_guard lock(_mutex);
    return _violazioni;
}

int EpsonDouble::connessioni() const {
    std::lock_guard lock(_mutex);
    return _connessioni;
}

qint64 EpsonDouble::z() const {
    std::lock_guard lock(_mutex);
    return _z;
}

int EpsonDouble::documento() const {
    std::lock_guard lock(_mutex);
    return _documento;
}

int EpsonDouble::fattura() const {
    std::lock_guard lock(_mutex);
    return _fattura;
}

bool EpsonDouble::annullato(int numeroZ, int numeroDoc) const {
    std::lock_guard lock(_mutex);
    return _annullati.contains(chiaveAnnullo(numeroZ, numeroDoc));
}

}  // namespace tavolex::test
