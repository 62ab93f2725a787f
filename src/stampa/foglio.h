#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

#include "db/database.h"

namespace tavolex {

// The only ESC/POS commands the ticket printers are ever sent.
namespace escpos {
QByteArray inizializza();         // ESC @
QByteArray allinea(bool centro);  // ESC a n
QByteArray carattereB(bool b);    // ESC M n
QByteArray misura(int n);         // GS ! n
QByteArray grassetto(bool on);    // ESC E n
QByteArray avanza();              // ESC J 40
QByteArray fine();                // ESC d 4, GS V 66 0
}  // namespace escpos

// The text with every character the printer cannot show replaced, read by
// code point (a surrogate pair is one character).
QString normalizza(const QString& testo);

// The normalised text as code page 437 bytes; anything else becomes "?".
QByteArray codifica(const QString& testo);

// One ticket sheet of a given line width, built front to back and handed
// over once by fine().
class Foglio {
public:
    explicit Foglio(int larghezza);

    void testo(const QString& testo);
    void centro(bool on);
    void grassetto(bool on);
    void misura(int n);
    void titolo(const QString& testo);
    void linea();
    // Left text at the left edge, right text ending at the last column.
    void riga(const QString& sinistra, const QString& destra,
              std::optional<int> larghezza = std::nullopt);
    void totale(const QString& sinistra, const QString& destra);
    void intestazione(const std::optional<Azienda>& azienda);
    QByteArray fine();

    // "07/03/2025 21:05".
    static QString data(const QDateTime& quando);

private:
    int _larghezza;
    QByteArray _byte;
};

}  // namespace tavolex
