#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tavolex::test {

// What a child program did: its exit code (-1 when it crashed or did not
// end), its output lines and its error output.
struct EsitoProcesso {
    int codice = -1;
    QStringList righe;
    QString errori;

    // The rest of the first line that starts with the key and a space.
    QString valore(const QString& chiave) const {
        const QStringList tutti = valori(chiave);
        return tutti.isEmpty() ? QString() : tutti.first();
    }
    QStringList valori(const QString& chiave) const {
        QStringList trovati;
        for (const QString& r : righe)
            if (r.startsWith(chiave + ' ')) trovati << r.mid(chiave.size() + 1);
        return trovati;
    }
    std::string testo() const { return (righe.join('\n') + '\n' + errori).toStdString(); }
};

// Runs the program to its end, killed after a minute at most.
inline EsitoProcesso eseguiProcesso(const QString& programma, const QStringList& argomenti,
                                    const QProcessEnvironment& ambiente) {
    QProcess p;
    p.setProcessEnvironment(ambiente);
    p.start(programma, argomenti);
    EsitoProcesso e;
    if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        e.errori = QStringLiteral("did not end");
        return e;
    }
    e.codice = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Windows programs end their lines with "\r\n".
    e.righe = QString::fromUtf8(p.readAllStandardOutput())
                  .remove(QLatin1Char('\r'))
                  .split('\n', Qt::SkipEmptyParts);
    e.errori = QString::fromUtf8(p.readAllStandardError());
    return e;
}

}  // namespace tavolex::test
