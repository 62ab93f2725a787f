#pragma once

#include <QString>
#include <optional>

#include "db/database_g.h"

namespace tavolex::test {

// A row of the fiscal printer's journal as an attempt writes it; no reply
// is a row written before its command went out and never answered.
inline RtLog rigaGiornale(qint64 id, const QString& comando, std::optional<QString> risposta,
                          std::optional<qint64> documento) {
    RtLog r;
    r.id = id;
    r.comando = comando;
    r.risposta = std::move(risposta);
    r.documentoId = documento;
    r.eseguitoIl = QStringLiteral("2026-06-01T14:03:00.000");
    return r;
}

// `n` in `larghezza` digits, zero-padded, as the printers write counters.
inline QString cifreGiornale(qint64 n, int larghezza) {
    return QString::number(n).rightJustified(larghezza, QLatin1Char('0'));
}

}  // namespace tavolex::test
