#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "percorsi_prova.h"

namespace {

const QString kSource = QStringLiteral(TAVOLEX_SOURCE_DIR);

struct PyRun {
    int exitCode = -1;
    QString output;
};

// Bounded well inside the test runner's own limit: a loaded machine can take
// a minute to start and run the generator.
PyRun python(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("python3"), args);
    PyRun r;
    if (!p.waitForStarted(10000) || !p.waitForFinished(240000)) {
        r.output = p.errorString();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAll());
    return r;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

}  // namespace

// The committed generated part is exactly what the generator makes of the
// committed schema description.
TEST(GeneratedSchema, CommittedFilesMatchTheGenerator) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const PyRun r = python({kSource + "/tools/schema/generate.py", "--out-dir", out.path()});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    for (const char* name : {"database_g.h", "database_g.cpp"}) {
        const QByteArray fresh = readAll(QDir(out.path()).filePath(QLatin1String(name)));
        const QByteArray committed = readAll(kSource + "/src/db/" + QLatin1String(name));
        ASSERT_FALSE(fresh.isEmpty()) << name;
        EXPECT_TRUE(fresh == committed) << name << " is out of date: run tools/schema/generate.py";
    }
    EXPECT_EQ(python({kSource + "/tools/schema/generate.py", "--check"}).exitCode, 0);
}

TEST(GeneratedSchema, SchemaDescriptionPassesItsCheck) {
    const PyRun r = python({kSource + "/tools/schema/check_schema.py"});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
}
