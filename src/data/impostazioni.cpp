/*
 * Reads and writes single rows of the settings table by key, on the caller's own connection, so
 * both functions take part in whatever job or transaction is already running there.
 */
#include "data/impostazioni.h"

namespace tavolex {

std::optional<QString> leggiImpostazione(const TavolexDb& db, Conn& c, const QString& chiave) {
    const Impostazioni& imp = db.impostazioni();
    const std::optional<Impostazione> riga =
        imp.select().where(imp.chiave.equals(chiave)).getOptional(c);
    if (!riga) return std::nullopt;
    return riga->valore;
}

void scriviImpostazione(const TavolexDb& db, Conn& c, const QString& chiave,
                        const std::optional<QString>& valore) {
    db.impostazioni().insertOnConflictUpdate(
        c, ImpostazioniCompanion{.chiave = chiave, .valore = valore});
}

}  // namespace tavolex
