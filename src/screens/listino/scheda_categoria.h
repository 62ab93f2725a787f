#pragma once

#include <QFuture>
#include <QString>
#include <optional>

#include "data/listino_repo.h"

namespace tavolex::ui {

class Navigatore;

// The category card: name, kind, printing on order tickets and the printer,
// the proposed course and the active flag; "Elimina" for an existing one.
// Answers the saved category's id after "Salva", -1 after a deletion, and
// none when it was closed any other way. `tipo` is the kind to start from.
QFuture<std::optional<qint64>> apriSchedaCategoria(Navigatore& navigatore, ListinoRepo& listino,
                                                   const std::optional<Categoria>& categoria,
                                                   const QString& tipo);

}  // namespace tavolex::ui
