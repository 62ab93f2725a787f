#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

#include "percorsi_prova.h"

namespace {

// The project's own includes of every source under `cartella` (a folder of
// src), as "file: folder/header".
QStringList inclusioni(const QString& cartella) {
    static const QRegularExpression riga(QStringLiteral(R"(^\s*#\s*include\s+"([^"]+)\")"));
    const QString radice = QStringLiteral(TAVOLEX_SOURCE_DIR "/src/");
    QStringList trovate;
    QDirIterator it(radice + cartella, {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            ADD_FAILURE() << "unreadable: " << f.fileName().toStdString();
            continue;
        }
        while (!f.atEnd()) {
            const QRegularExpressionMatch m = riga.match(QString::fromUtf8(f.readLine()));
            if (m.hasMatch())
                trovate << f.fileName().mid(radice.size()) + QStringLiteral(": ") + m.captured(1);
        }
    }
    return trovate;
}

}  // namespace

// The data layer and the journal's pure reading below it never reach up into
// the printers' sessions; the journal's reading rests only on the database
// and the utilities.
TEST(SourceLayers, NoFolderIncludesALayerAbove) {
    struct Caso {
        const char* cartella;
        QStringList vietate;
        QStringList ammesse;  // empty: any but the forbidden
    };
    const QList<Caso> casi{
        {"data", {QStringLiteral("fiscale/")}, {}},
        {"giornale",
         {},
         {QStringLiteral("giornale/"), QStringLiteral("db/"), QStringLiteral("util/")}},
    };
    for (const Caso& caso : casi) {
        const QStringList trovate = inclusioni(QString::fromLatin1(caso.cartella));
        EXPECT_FALSE(trovate.isEmpty()) << caso.cartella << ": no sources found";
        for (const QString& t : trovate) {
            const QString header = t.section(QStringLiteral(": "), 1);
            const auto inizia = [&header](const QString& p) { return header.startsWith(p); };
            const bool vietata = std::any_of(caso.vietate.cbegin(), caso.vietate.cend(), inizia);
            const bool fuori = !caso.ammesse.isEmpty() &&
                               std::none_of(caso.ammesse.cbegin(), caso.ammesse.cend(), inizia);
            EXPECT_FALSE(vietata || fuori) << t.toStdString();
        }
    }
}
