#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <stdexcept>

namespace tavolex {

// A failure that carries a message meant for the user, in Italian: what a
// screen shows as it is (a repository's refusal, a web service's answer).
// Thread-safety: a value; copy it freely across threads.
class MessaggioUtente : public std::runtime_error {
public:
    explicit MessaggioUtente(const QString& messaggio)
        : std::runtime_error(messaggio.toStdString()), _messaggio(messaggio) {}
    const QString& messaggio() const { return _messaggio; }

private:
    QString _messaggio;
};

// A failure of the database layer, carrying SQLite's own message and, when
// SQLite gave them, its primary and extended result codes (0 when the layer
// itself failed), so a caller can tell a constraint, a busy file and a full
// disk apart. Thread-safety: a value.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, int codice = 0, int codiceEsteso = 0)
        : std::runtime_error(message.toStdString()),
          _message(message),
          _codice(codice),
          _codiceEsteso(codiceEsteso) {}
    const QString& message() const { return _message; }
    // SQLite's primary result code (SQLITE_CONSTRAINT, SQLITE_BUSY, SQLITE_FULL …).
    int codice() const { return _codice; }
    // The extended code (SQLITE_CONSTRAINT_UNIQUE, SQLITE_CONSTRAINT_FOREIGNKEY …).
    int codiceEsteso() const { return _codiceEsteso; }

    bool vincoloUnico() const;
    bool vincoloChiaveEsterna() const;
    bool occupato() const;
    bool discoPieno() const;

private:
    QString _message;
    int _codice;
    int _codiceEsteso;
};

// A repository refusing an operation; the message is the Italian text to show.
class Rifiuto : public MessaggioUtente {
public:
    using MessaggioUtente::MessaggioUtente;
};

// What a job or a watched query failed with, as its owner receives it: the
// exception itself, and what a screen needs to decide how to show it.
// Thread-safety: a value.
class Errore {
public:
    explicit Errore(std::exception_ptr eccezione);

    std::exception_ptr eccezione() const { return _eccezione; }
    // A message for the user (a refusal and the like): show it as it is.
    bool perUtente() const { return _perUtente; }
    // A failure of the database layer.
    bool database() const { return _database; }
    // The message: the Italian text of a message for the user, else the
    // failure's own text (SQLite's for the database).
    const QString& testo() const { return _testo; }
    [[noreturn]] void rilancia() const { std::rethrow_exception(_eccezione); }

private:
    std::exception_ptr _eccezione;
    bool _perUtente = false;
    bool _database = false;
    QString _testo;
};

// How a watched stream hands its owner a failure.
using SuErrore = std::function<void(const Errore&)>;

}  // namespace tavolex
