#pragma once

#include <QList>

#include "db/conn.h"
#include "db/database_g.h"
#include "giornale/luogo_documento.h"

namespace tavolex::luogo {

// The journal rows that tell where a document lies, oldest first: its own,
// however old (by its key); around its last closing, the nearest closure
// readings of any sale before and after it, with the documents count read
// beside them, and the program's Zs between. Every read goes by key or by a
// short range of ids, never through the whole journal.
QList<RtLog> righeDi(Conn& c, const TavolexDb& db, qint64 documentoId);

// The Z rows among `righe` that a record proves made, with that record's
// closure.
QHash<qint64, qint64> zFatte(Conn& c, const TavolexDb& db, const QList<RtLog>& righe);

// Where the document lies, from those rows; `lettaSubito`: the closure its
// own attempt read right after its closing, in the same job.
Luogo diDocumento(Conn& c, const TavolexDb& db, qint64 documentoId,
                  std::optional<qint64> lettaSubito = std::nullopt);

}  // namespace tavolex::luogo
