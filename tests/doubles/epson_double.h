#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "doubles/documento_chiuso.h"
#include "doubles/ricevute_rt.h"

namespace tavolex::test {

// A stand-in for the Epson fiscal printer on 127.0.0.1 (ephemeral port), served
// from its own thread. It checks every inbound frame (framing, sequence per
// connection, checksum) and records what is wrong, answers from a small model
// of the printer's counters or from scripted texts, and injects faults by
// command number (counted from 1 over the double's whole life).
class EpsonDouble {
public:
    enum class Guasto {
        err,             // refuses: answers "ERR" and changes nothing
        vuota,           // answers an empty frame
        silenzio,        // never answers
        chiudi,          // closes the connection instead of answering
        chiudiDopoByte,  // sends `byte` bytes of the reply, then closes
        rumore,          // noise bytes before the STX, in the same write
        spezzata,        // the reply in one-byte writes
        doppia,        // the reply and a frame of `extra` in one write; the next command gets none
        grezza,        // sends `extra` as it is instead of the reply
        vuotaInerte,   // answers an empty frame and, like `err`, changes nothing
        sostituita,    // answers `extra` (framed) instead of the reply; the command acts
        chiudiInerte,  // closes the connection instead of answering; changes nothing
        trattenuta,    // the command acts; the reply goes out only once the test calls rilascia()
    };
    struct Iniezione {
        Iniezione(Guasto g, int b = 0, QByteArray e = {})
            : guasto(g), byte(b), extra(std::move(e)) {}
        Guasto guasto;
        int byte;
        QByteArray extra;
    };

    EpsonDouble();
    ~EpsonDouble();
    EpsonDouble(const EpsonDouble&) = delete;
    EpsonDouble& operator=(const EpsonDouble&) = delete;

    quint16 porta() const { return _porta; }

    void inietta(int numeroComando, Iniezione iniezione);
    // Drops the faults not injected yet.
    void togliGuasti();
    // The `volta`-th command from now on that begins with the prefix gets the
    // fault, counting only the commands that no injection made before this one
    // took: two alike with `volta` 1 fall on two such commands in a row.
    void iniettaSu(const QString& prefisso, Iniezione iniezione, int volta = 1);
    // Commands beginning with the prefix are answered with this text.
    void rispondi(const QString& prefisso, const QByteArray& testo);
    // Sends the replies held by `trattenuta` now.
    void rilascia();
    // Replies held now.
    int trattenute() const;
    void impostaZ(qint64 z);
    void impostaDocumento(int numero);
    void impostaFattura(int numero);
    // From now on each document closed takes the date of the machine's
    // clock, as a printer's own clock would give it: a void naming another
    // date than its receipt's finds nothing. Without it no date is compared.
    void usaOrologio();
    void segnaAnnullato(int numeroZ, int numeroDoc);
    // A daily closure made at the printer's keyboard: the closure number
    // moves and the document counter starts again from 0. Refused (false)
    // while a document is open.
    bool chiusuraAMano();

    // Waits until every connection has been served to its end (none open,
    // none waiting to be accepted): what a closed client sent is then in
    // `comandi()`. False when the limit passed.
    bool attendiFine(std::chrono::milliseconds limite = std::chrono::seconds(20));

    QStringList comandi() const;
    QStringList violazioni() const;
    int connessioni() const;
    qint64 z() const;
    int documento() const;
    int fattura() const;
    bool annullato(int numeroZ, int numeroDoc) const;

    // A fiscal document the printer closed ("108701").
    using Chiuso = DocumentoChiuso;
    // Every document closed in the double's life, oldest first; the voids
    // marked as the void command found them.
    std::vector<Chiuso> chiusi() const;
    // The closure each void carried out by command lay in, in order.
    std::vector<int> chiusureDegliAnnulli() const;

    // The serial number that the "113801" and "321701" replies carry.
    static inline const QString seriale = QStringLiteral("89967012345");

private:
    struct Cliente {
        int fd;
        QByteArray buffer;
        int sequenza = 1;
        bool saltaProssimo = false;
    };

    void servi();
    // Answers every complete frame of the client; false when it was closed.
    bool elabora(Cliente& c);
    QByteArray modello(const QString& comando);
    // Whether a void names a receipt it issued (date as "DDMMYYYY"); the lock is held.
    bool emessa(int z, int numero, const QString& giornoMeseAnno) const;
    static QByteArray risposta(const QByteArray& seq, const QByteArray& testo);

    int _ascolto = -1;
    quint16 _porta = 0;
    std::atomic<bool> _fermo{false};
    std::thread _thread;

    mutable std::mutex _mutex;
    // Signalled after every turn of the serving thread.
    std::condition_variable _giro;
    std::vector<Cliente> _clienti;
    std::map<int, Iniezione> _guasti;
    struct GuastoSu {
        QString prefisso;
        int volta;
        Iniezione iniezione;
    };
    std::vector<GuastoSu> _guastiSu;
    std::vector<std::pair<QString, QByteArray>> _script;
    // Replies held by `trattenuta`: the connection and the frame.
    std::vector<std::pair<int, QByteArray>> _trattenute;
    QStringList _comandi;
    QStringList _violazioni;
    int _connessioni = 0;
    qint64 _z = 0;
    int _documento = 0;
    int _fattura = 0;
    bool _fatturaAperta = false;
    bool _chiuso = true;
    // The total and the payments of the document in progress.
    qint64 _totale = 0;
    std::vector<Chiuso::Pagamento> _pagamenti;
    // The customer lines sent since the last abort, and the open invoice's.
    QString _nomeCliente;
    QString _partitaIva;
    QString _cliente;
    bool _orologio = false;
    std::vector<Chiuso> _chiusi;
    std::vector<int> _chiusureDegliAnnulli;
    RicevuteRt _ricevute;
    QSet<QString> _annullati;
};

}  // namespace tavolex::test
