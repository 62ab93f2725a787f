#pragma once

#include <QFile>
#include <QFuture>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "db/database.h"

namespace tavolex::test {

// A database in its own temporary Documents folder, never the real one.
struct TempDb {
    QTemporaryDir dir;
    std::unique_ptr<TavolexDb> db;
    OpeningRules rules;

    TempDb();
    explicit TempDb(OpeningRules rules);
    // Closes the database and opens the same file again with the same rules.
    void reopen();
    QString documents() const;
    QString path() const;
};

// Waits for a job and hands back its result (or rethrows its exception).
template <class T>
T await(QFuture<T> future) {
    future.waitForFinished();
    if constexpr (!std::is_void_v<T>) return future.result();
}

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

// What a programming error says (std::logic_error's what()), or "" when none came.
inline QString erroreLogico(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::logic_error& e) {
        return QString::fromLatin1(e.what());
    }
    return {};
}

// A file's bytes, empty when it cannot be read.
inline QByteArray contenutoFile(const QString& percorso) {
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// SQL text run as one job, to set up a case the repositories would not write.
inline void eseguiSql(TavolexDb& db, const QString& testo, const QVariantList& params = {}) {
    await(db.run([testo, params](Conn& c) { c.execute(testo, params); }));
}

// One setting as stored, read with SQL text; none when absent or NULL.
inline std::optional<QString> impostazioneSql(TavolexDb& db, const QString& chiave) {
    const QList<SqlRow> righe = await(db.run([chiave](Conn& c) {
        return c.select(QStringLiteral("SELECT valore FROM impostazioni WHERE chiave = ?"),
                        {chiave});
    }));
    if (righe.isEmpty() || isSqlNull(righe.first().value(QStringLiteral("valore"))))
        return std::nullopt;
    return righe.first().value(QStringLiteral("valore")).toString();
}

// Writes one setting with SQL text, replacing any value; none stores NULL.
inline void impostaSql(TavolexDb& db, const QString& chiave, const std::optional<QString>& valore) {
    eseguiSql(db,
              QStringLiteral("INSERT INTO impostazioni (chiave, valore) VALUES (?, ?) "
                             "ON CONFLICT(chiave) DO UPDATE SET valore = excluded.valore"),
              {chiave, valore ? QVariant(*valore) : QVariant()});
}

}  // namespace tavolex::test
