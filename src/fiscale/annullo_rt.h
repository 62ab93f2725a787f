#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace tavolex {

// The commands and reply readings of a receipt void (the Epson half).
class AnnulloRt {
public:
    static QString verificaEpson(int numeroZ, const QDateTime& data, int numeroDoc,
                                 const QString& seriale);
    // The reason the printer gives against the void; none when it may go on.
    static std::optional<QString> motivoEpson(const QString& risposta);
    static bool eseguitoEpson(const QString& risposta);
    static std::optional<QString> serialeEpson(const QString& a, const QString& b);
};

}  // namespace tavolex
