#include "support/test_db.h"

#include <QDir>

namespace tavolex::test {

TempDb::TempDb() : TempDb(TavolexDb::defaultRules()) {}

TempDb::TempDb(OpeningRules rules) {
    db = std::make_unique<TavolexDb>(
        DbConnection{DbLocation::inFolder(documents(), QDir::tempPath())}, std::move(rules));
}

QString TempDb::documents() const { return dir.filePath(QStringLiteral("Documenti")); }

QString TempDb::path() const { return QDir(documents()).filePath(TavolexDb::fileName); }

}  // namespace tavolex::test
