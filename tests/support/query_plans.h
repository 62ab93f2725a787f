#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <mutex>

namespace tavolex::test {

// Tables that keep growing for as long as the restaurant works.
const QSet<QString>& tabelleStoriche();

// Table name by alias (and by its own name) in one statement's text.
QHash<QString, QString> tabelleDi(const QString& sql);

// Why one plan step reads the history whole, or nothing when it does not.
QString letturaStorica(const QString& sql, const QString& passo);

// A statement allowed to read a growing table whole, with its reason.
struct Permesso {
    const char* frammento;
    const char* perche;
};

// Records, while it lives, the plan of every statement a connection prepares
// anew (process-wide: one recorder at a time).
class PianiRegistrati {
public:
    PianiRegistrati();
    ~PianiRegistrati();
    PianiRegistrati(const PianiRegistrati&) = delete;
    PianiRegistrati& operator=(const PianiRegistrati&) = delete;

    // Stops recording; what was recorded stays.
    void ferma();
    // Every step that reads the history whole, with its statement, except in
    // statements containing an allowed fragment. `usati` gets the fragments
    // that were needed.
    QStringList letture(const QList<Permesso>& permessi = {}, QSet<QString>* usati = nullptr);
    // How many recorded statements contain the fragment.
    int quanti(const QString& frammento);

private:
    struct Piano {
        QString sql;
        QStringList passi;
    };
    std::mutex _mutex;
    QList<Piano> _piani;
    bool _attivo = true;
};

}  // namespace tavolex::test
