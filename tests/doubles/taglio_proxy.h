#pragma once

#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tavolex::test {

// A relay on 127.0.0.1 (ephemeral port) in front of a printer double that can
// cut the link after a given number of bytes, counted over both directions of
// every connection since it was armed: the fault sweep moves the cut over
// every byte of an exchange. The bytes before a cut reach their peer together
// with the closing. Served from its own thread; loopback only.
class TaglioProxy {
public:
    // What happens to connections opened after the cut.
    enum class Dopo { libero, rifiuta };

    explicit TaglioProxy(quint16 destinazione);
    ~TaglioProxy();
    TaglioProxy(const TaglioProxy&) = delete;
    TaglioProxy& operator=(const TaglioProxy&) = delete;

    quint16 porta() const { return _porta; }

    // Cuts once `byte` bytes have passed (none: never); resets the count.
    void arma(std::optional<qint64> byte, Dopo dopo = Dopo::rifiuta);
    qint64 passati() const;
    bool tagliato() const;
    // False when the relay was held up between the last bytes of a cut and
    // the closing long enough for the peer to have seen them alone.
    bool tagliatoDiNetto() const;
    // Waits until every connection opened so far has been relayed to its end
    // (none open, none waiting to be accepted); false when the limit passed.
    bool attendiFine(std::chrono::milliseconds limite = std::chrono::seconds(20));

private:
    struct Coppia {
        int cliente;
        int stampante;
    };
    void servi();
    void chiudi(Coppia& c);
    // Relays what one side sent; false when the pair was closed.
    bool inoltra(Coppia& c, bool daCliente);

    quint16 _destinazione;
    int _ascolto = -1;
    quint16 _porta = 0;
    std::atomic<bool> _fermo{false};
    std::thread _thread;

    mutable std::mutex _mutex;
    // Signalled after every turn of the serving thread.
    std::condition_variable _giro;
    std::vector<Coppia> _coppie;
    std::optional<qint64> _limite;
    Dopo _dopo = Dopo::rifiuta;
    qint64 _passati = 0;
    bool _tagliato = false;
    bool _diNetto = true;
};

}  // namespace tavolex::test
