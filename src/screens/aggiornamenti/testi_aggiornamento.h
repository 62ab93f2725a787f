#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "data/aggiornamenti.h"

// The rules and texts of the update screens, free of widgets.
namespace tavolex::ui::aggiornamento {

// The feed published a build above the installed one.
bool nuova(qint64 build, const std::optional<VersioneOnline>& online);
// A newer build is published and the service decided at start that it must be installed.
bool obbligatoria(qint64 build, const std::optional<VersioneOnline>& online, bool obbligatorio);
// The service's own view of both.
bool nuova(const Aggiornamenti& servizio);
bool obbligatoria(const Aggiornamenti& servizio);

// Whole megabytes (1,048,576 bytes), half away from zero, with " MB"; empty
// for 0 bytes or fewer.
QString mb(qint64 byte);
// An ISO 8601 date or date-time as dd/MM/yyyy; empty when it cannot be read.
QString dataIt(const QString& testo);
// The last check: "mai", "oggi HH:mm" or "dd/MM/yyyy HH:mm".
QString quando(const std::optional<QDateTime>& quando, const QDateTime& adesso);

// The offer's grey line in the optional mode: the installed version, the size
// and the publication date, whichever are known, joined by " · ".
QString fatti(const QString& installata, const VersioneOnline& online);
// The download's amount line: received, and " di " the size when known.
QString ricevuti(qint64 ricevuti, qint64 totale);
// The warning about the open bills; empty for none.
QString contiAperti(int quanti);

}  // namespace tavolex::ui::aggiornamento
