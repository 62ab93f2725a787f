#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

#include "data/backup_cloud.h"
#include "db/database.h"
#include "util/fine_programma.h"

namespace tavolex::ui {
class Navigatore;
class Sovrapposizione;
}  // namespace tavolex::ui

namespace tavolex::esiti {

// The end of a confirmed restore, held by the application rather than by the
// card that asked for it. Once the service has staged a copy, that copy
// replaces the database at the next start, so whatever is done meanwhile is
// lost: "Ripristino pronto" must reach the user even when the card has gone,
// and the program must end. The notice cannot be dismissed; closed from
// outside (the lock layer handing the window to another operator), it opens
// again. Its one button closes the database and ends the program with 0.
// Thread-safety: UI thread only.
class RipristinoCloud : public QObject {
    Q_OBJECT

public:
    // `navigatore` is the application's; `fine` its one way out.
    RipristinoCloud(BackupCloud& cloud, TavolexDb& db, ui::Navigatore& navigatore,
                    FineProgramma fine, QObject* parent = nullptr);

    // Stages the copy and answers the service's outcome, for the asker to
    // show a refusal. Once staged, the notice opens on the navigator.
    QFuture<void> prepara(const QString& nome);

    // The notice while it is open, else null.
    ui::Sovrapposizione* avviso() const;
    // Whether "Chiudi TAVOLEX Zelto" was pressed.
    bool inChiusura() const { return _chiusura; }

private:
    void _mostra();
    void _chiudiProgramma();

    BackupCloud& _cloud;
    TavolexDb& _db;
    ui::Navigatore& _navigatore;
    FineProgramma _fine;
    QPointer<ui::Sovrapposizione> _avviso;
    bool _chiusura = false;
};

}  // namespace tavolex::esiti
