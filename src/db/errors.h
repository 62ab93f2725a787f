#pragma once

#include <QString>
#include <stdexcept>

namespace tavolex {

// A failure of the database layer, carrying SQLite's own message.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message)
        : std::runtime_error(message.toStdString()), _message(message) {}
    const QString& message() const { return _message; }

private:
    QString _message;
};

// A repository refusing an operation; the message is the Italian text to show.
class Rifiuto : public std::runtime_error {
public:
    explicit Rifiuto(const QString& messaggio)
        : std::runtime_error(messaggio.toStdString()), _messaggio(messaggio) {}
    const QString& messaggio() const { return _messaggio; }

private:
    QString _messaggio;
};

}  // namespace tavolex
