/*
 * Opens a test's database in a temporary folder; both constructors end in reopen, which also
 * serves the first opening.
 */
#include "support/test_db.h"

#include <QDir>

namespace tavolex::test {

TempDb::TempDb() : TempDb(TavolexDb::defaultRules()) {}

TempDb::TempDb(OpeningRules rules) : rules(std::move(rules)) {
    reopen();
}

void TempDb::reopen() {
    // The old database finishes closing before the new one opens the same folder.
    if (db) db->close().waitForFinished();
    db.reset();
    db = std::make_unique<TavolexDb>(
        DbConnection{DbLocation::inFolder(documents(), QDir::tempPath())}, rules);
}

QString TempDb::documents() const {
    return dir.filePath(QStringLiteral("Documenti"));
}

QString TempDb::path() const {
    return QDir(documents()).filePath(TavolexDb::fileName);
}

}  // namespace tavolex::test
