#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavolex {

// The commands and reply readings of a receipt void on either printer.
class AnnulloRt {
public:
    // The largest closure or receipt number a void can name: both makes'
    // commands carry each in 4 digits.
    static constexpr qint64 kNumeroMassimo = 9999;

    static QString verificaEpson(int numeroZ, const QDateTime& data, int numeroDoc,
                                 const QString& seriale);
    // The reason the printer gives against the void; none when it may go on.
    static std::optional<QString> motivoEpson(const QString& risposta);
    static bool eseguitoEpson(const QString& risposta);
    static std::optional<QString> serialeEpson(const QString& a, const QString& b);

    // One step of a Custom void: flag 9 checks, 0 prepares, 1 voids.
    static QString custom(int numeroZ, const QDateTime& data, int numeroDoc, int flag);
    static QString _q(int n);
    static QString _d(int n);
};

}  // namespace tavolex
