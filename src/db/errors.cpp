/*
 * Sorts database failures by SQLite result code, and turns a caught exception into the text and
 * flags its receiver reads.
 */
#include "db/errors.h"

#include <sqlite3.h>

namespace tavolex {

bool DbError::vincoloUnico() const {
    // Unique and foreign key failures share the primary code SQLITE_CONSTRAINT; only the extended
    // code separates them.
    return _codiceEsteso == SQLITE_CONSTRAINT_UNIQUE ||
           _codiceEsteso == SQLITE_CONSTRAINT_PRIMARYKEY;
}

bool DbError::vincoloChiaveEsterna() const {
    return _codiceEsteso == SQLITE_CONSTRAINT_FOREIGNKEY;
}

bool DbError::occupato() const {
    return _codice == SQLITE_BUSY || _codice == SQLITE_LOCKED;
}

bool DbError::discoPieno() const {
    return _codice == SQLITE_FULL;
}

Errore::Errore(std::exception_ptr eccezione) : _eccezione(std::move(eccezione)) {
    // Rethrowing reveals the type, so eccezione must not be null. Derived classes precede
    // std::exception, which would catch them too.
    try {
        std::rethrow_exception(_eccezione);
    } catch (const MessaggioUtente& e) {
        _perUtente = true;
        _testo = e.messaggio();
    } catch (const DbError& e) {
        _database = true;
        _testo = e.message();
    } catch (const std::exception& e) {
        _testo = QString::fromUtf8(e.what());
    } catch (...) {
        _testo = QStringLiteral("unknown failure");
    }
}

}  // namespace tavolex
