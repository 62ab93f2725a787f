#pragma once

#include <QFuture>
#include <QWidget>
#include <functional>
#include <memory>

#include "data/aggiornamenti.h"
#include "data/permesso.h"
#include "data/zelto_repo.h"
#include "util/clock.h"

namespace tavolex::ui {

class Navigatore;

// Asks a permission with its prompt opening in the given navigator, so a
// page above the application (the update gate's, the lock layer's) keeps its
// prompt above it too.
using PermessoSu = std::function<QFuture<bool>(Permesso, Navigatore&)>;
// Builds the day-close page for the given navigator.
using PaginaChiusura = std::function<QWidget*(Navigatore&)>;

// What the update screens work with: the one update service and what its
// pages need around it.
struct ServiziAggiornamento {
    Aggiornamenti& aggiornamenti;
    // The open bills counted before an update.
    ZeltoRepo& repo;
    PermessoSu permesso;
    // None: "Chiusura giornaliera" opens nothing.
    PaginaChiusura chiusura{};
    // Today, for the last check's "oggi".
    std::shared_ptr<Clock> clock = systemClock();
};

// Pushes the optional update page on `navigatore`, where its prompts and
// pages open too; completes when that page is closed.
QFuture<void> apriAggiornamento(Navigatore& navigatore, const ServiziAggiornamento& servizi);

}  // namespace tavolex::ui
