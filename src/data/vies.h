#pragma once

#include <QFuture>
#include <QJsonObject>
#include <QJsonValue>
#include <QSslConfiguration>
#include <QString>
#include <QThreadPool>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include "db/errors.h"

namespace tavolex {

// Italian VAT number check-digit test (it does not ask VIES).
bool pivaValida(const QString& testo);

// The answer of one VIES lookup.
struct DatiVies {
    bool valida = false;
    std::optional<QString> nome;
    std::optional<QString> indirizzo;
    std::optional<QString> cap;
    std::optional<QString> citta;
    std::optional<QString> provincia;

    bool operator==(const DatiVies&) const = default;
};

// An Italian address split into street, postcode, city and province.
struct IndirizzoItaliano {
    std::optional<QString> indirizzo;
    std::optional<QString> cap;
    std::optional<QString> citta;
    std::optional<QString> provincia;

    bool operator==(const IndirizzoItaliano&) const = default;
};

// A failed lookup; the message is the Italian text to show unchanged.
// Thread-safety: an immutable value, read from any thread.
class ViesException : public MessaggioUtente {
public:
    using MessaggioUtente::MessaggioUtente;
};

// Time limits of one lookup. Tests inject short ones.
struct ViesTempi {
    // Establishing the connection (TCP, and TLS for https).
    std::chrono::milliseconds connessione{10000};
    // Opening the request, measured from the start.
    std::chrono::milliseconds apertura{15000};
    // Sending the request and receiving the reply's headers.
    std::chrono::milliseconds risposta{25000};
    // Reading the body once the headers arrived.
    std::chrono::milliseconds corpo{25000};
};

// Client of the EU VIES VAT-number service.
// Thread-safety: cerca and indirizzoItaliano from any thread (each lookup
// runs on the client's own pool); construction and destruction on the owner's
// thread, the destructor waiting for the lookups in flight.
class Vies {
public:
    static inline const QString servizioVies =
        QStringLiteral("https://ec.europa.eu/taxation_customs/vies/rest-api/check-vat-number");

    // The address must be https, or plain http on a loopback host (test doubles);
    // anything else throws std::invalid_argument.
    explicit Vies(const QString& servizio, ViesTempi tempi = {});
    // Waits for the lookups in flight (each ends within its time limits), so no
    // network code runs once the owner is gone.
    ~Vies();
    Vies(const Vies&) = delete;
    Vies& operator=(const Vies&) = delete;

    const QString& servizio() const { return _servizio; }

    // Runs on the client's own small thread pool; the future carries ViesException on failure.
    QFuture<DatiVies> cerca(const QString& testo) const;

    static IndirizzoItaliano indirizzoItaliano(const std::optional<QString>& indirizzo);

private:
    friend struct ViesInterno;

    static DatiVies _cercaOra(const QString& servizio, const ViesTempi& tempi,
                              const QString& testo);
    static QString _errore(const QJsonObject& risposta);
    static std::optional<QString> _dato(const QJsonValue& valore);
    static QSslConfiguration _contesto();

    QString _servizio;
    ViesTempi _tempi;
    // Lookups block on their own event loop; keep them off the global pool.
    std::unique_ptr<QThreadPool> _pool;
};

// The process-wide client: the one of the installed services (servizi/servizi.h).
Vies& vies();

}  // namespace tavolex
