#pragma once

#include <QFuture>
#include <QString>
#include <QVariantList>

#include "db/database.h"
#include "support/test_db.h"

namespace tavolex::test {

// The Italian message of a refused job, or "" when it did not refuse.
template <class T>
QString messaggioRifiuto(QFuture<T> future) {
    try {
        await(std::move(future));
    } catch (const Rifiuto& r) {
        return r.messaggio();
    }
    return {};
}

// SQL text run as one job, to set up a case the repositories would not write.
inline void eseguiSql(TavolexDb& db, const QString& testo, const QVariantList& params = {}) {
    await(db.run([testo, params](Conn& c) { c.execute(testo, params); }));
}

}  // namespace tavolex::test
