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

// A stand-in for the Custom fiscal printer on 127.0.0.1 (ephemeral port),
// served from its own thread. It checks every inbound frame (framing, the
// sequence restarting at 00 on each connection, the kind digit, checksum) and
// the one ACK the client writes back after each acknowledged command, answers
// ACK plus the plain reply in one write, and injects faults by command number
// (counted from 1 over the double's whole life).
class CustomDouble {
public:
    enum class Guasto {
        // A refused command (nak, err) is not carried out: a body it was part
        // of stays open with every line and payment acknowledged before it.
        nak,             // NAK instead of ACK
        nakDopoAck,      // ACK, then a NAK and the reply: the NAK belongs to the reply
        err,             // ACK and `extra` (an "ERR…" text) as the reply
        silenzio,        // never answers
        silenzioInerte,  // never answers, and does not carry the command out
        chiudi,          // closes at once, without a byte
        chiudiInerte,    // closes at once, without a byte, and does not carry the command out
        chiudiDopo,      // answers, then closes once the client's ACK came back
        senzaAck,        // the reply without any ACK
        spezzata,        // ACK and half the reply, the other half `pausa` later
        tardiva,         // answers, then `extra` `pausa` later
        reset,           // resets the connection (RST) without a byte
        trattenuta,      // ACK and the reply only once the test calls rilascia()
    };
    struct Iniezione {
        Iniezione(Guasto g, QByteArray e = {},
                  std::chrono::milliseconds p = std::chrono::milliseconds(0))
            : guasto(g), extra(std::move(e)), pausa(p) {}
        Guasto guasto;
        QByteArray extra;
        std::chrono::milliseconds pausa;
    };

    CustomDouble();
    ~CustomDouble();
    CustomDouble(const CustomDouble&) = delete;
    CustomDouble& operator=(const CustomDouble&) = delete;

    quint16 porta() const { return _porta; }
    // Stops accepting: later connections are refused, and the port stays
    // held so that nothing else starts listening there.
    void fermaAscolto();

    void inietta(int numeroComando, Iniezione iniezione);
    // The `volta`-th command from now on that begins with the prefix gets the
    // fault, counting only the commands that no injection made before this one
    // took: two alike with `volta` 1 fall on two such commands in a row.
    void iniettaSu(const QString& prefisso, Iniezione iniezione, int volta = 1);
    // Drops the faults not injected yet.
    void togliGuasti();
    // Commands beginning with the prefix are answered with this text. An
    // error of the printer's (not a client's text like "ERR_IO") refuses the
    // command: it is not carried out.
    void rispondi(const QString& prefisso, const QByteArray& testo);
    // Sends the replies held by `trattenuta` now.
    void rilascia();
    // Replies held now.
    int trattenute() const;
    void impostaZ(int z);
    void impostaDocumento(int numero);
    void impostaFattura(int numero);
    // From now on each document closed takes the date of the machine's
    // clock, as a printer's own clock would give it: a void naming another
    // date than its receipt's finds nothing. Without it no date is compared.
    void usaOrologio();
    // "1012" and "1021" answer the document in progress, as the printer
    // always does: "1012" a state 0 (none) … 6, "1021" "04" for an open
    // invoice with no line in progress, else "00". Nothing to switch on any
    // more: kept so that tests written when they echoed the command still read.
    void simulaStato() {}

    // A fiscal document the printer closed: a receipt by "3013", an invoice by
    // "71043R". Invoices are numbered apart from receipts (an invoice's
    // `numero` is its invoice number) and move no receipt counter ("1003");
    // a void, by command or by hand, is numbered there as the next document.
    using Chiuso = DocumentoChiuso;
    // Every document closed in the double's life, oldest first.
    std::vector<Chiuso> chiusi() const;
    // The closure each void carried out by command lay in, in order.
    std::vector<int> chiusureDegliAnnulli() const;

    // Waits until every connection has been served to its end (none open,
    // none waiting to be accepted): what a closed client sent is then in
    // `comandi()`. False when the limit passed.
    bool attendiFine(std::chrono::milliseconds limite = std::chrono::seconds(20));

    QStringList comandi() const;
    // The sequence field of each command, as received.
    QStringList sequenze() const;
    QStringList violazioni() const;
    int connessioni() const;
    int ackRicevuti() const;
    // Late writes (`tardiva`) already gone out.
    int tardiviScritti() const;
    int z() const;
    // The day's total ("1004") a closure made by "2002" held, none when no
    // such closure was made.
    std::optional<qint64> totaleZ(int numeroZ) const;
    int documento() const;
    int fattura() const;
    // A void made at the printer's keyboard.
    void annullaAMano(int numeroZ, int numeroDoc);
    // A daily closure made at the printer's keyboard: the closure number
    // moves and the receipt counter starts again from 0, as after "2002",
    // which also aborts a document left open. Refused (false) while
    // a document is open.
    bool chiusuraAMano();
    // A sale line typed at the printer's keyboard: a receipt body left open.
    void rigaAMano(qint64 importo);
    // Whether the receipt of that closure and number was voided.
    bool annullato(int numeroZ, int numeroDoc) const;

private:
    struct Cliente {
        int fd;
        QByteArray buffer;
        int sequenza = 0;
        int ackAttesi = 0;
        bool chiudiDopoAck = false;
    };
    struct Ritardato {
        int fd;
        std::chrono::steady_clock::time_point quando;
        QByteArray dati;
        bool tardivo = false;
        bool trattenuto = false;
    };

    void servi();
    // Answers every complete frame of the client; false when it is to be closed.
    bool elabora(Cliente& c);
    QByteArray modello(const QString& comando);
    // Marks the receipt voided; the lock is held.
    void annulla(int numeroZ, int numeroDoc);

    int _ascolto = -1;
    int _riserva = -1;
    quint16 _porta = 0;
    std::atomic<bool> _fermo{false};
    std::thread _thread;

    mutable std::mutex _mutex;
    // Signalled after every turn of the serving thread.
    std::condition_variable _giro;
    std::vector<Cliente> _clienti;
    std::vector<Ritardato> _ritardati;
    std::map<int, Iniezione> _guasti;
    struct GuastoSu {
        QString prefisso;
        int volta;
        Iniezione iniezione;
    };
    std::vector<GuastoSu> _guastiSu;
    std::vector<std::pair<QString, QByteArray>> _script;
    QStringList _comandi;
    QStringList _sequenze;
    QStringList _violazioni;
    int _connessioni = 0;
    int _ack = 0;
    int _tardivi = 0;
    int _z = 0;
    int _documento = 0;
    int _fattura = 0;
    // The day's documents and amounts, as "1004" tells them.
    int _scontriniGiorno = 0;
    int _fattureGiorno = 0;
    std::map<int, qint64> _totaliZ;
    qint64 _totaleScontrini = 0;
    qint64 _totaleFatture = 0;
    // An invoice opened and not yet closed ("71043R") nor aborted ("71020").
    bool _fatturaInCorso = false;
    // Its body ended by "3013": "71043R" may close it.
    bool _corpoFinito = false;
    // The document in progress: its state as "1012" tells it, total and paid.
    int _stato = 0;
    qint64 _totale = 0;
    qint64 _pagato = 0;
    std::vector<Chiuso::Pagamento> _pagamenti;
    // The invoice's customer fields in progress: name and VAT number.
    QString _nomeCliente;
    QString _partitaIva;
    bool _orologio = false;
    // The printer's clock ("1001", "2001") ahead of the machine's, in seconds.
    qint64 _scartoOra = 0;
    std::vector<Chiuso> _chiusi;
    std::vector<int> _chiusureDegliAnnulli;
    RicevuteRt _ricevute;
    QSet<QString> _annullati;
};

}  // namespace tavolex::test
