#pragma once

#include <QRandomGenerator>
#include <QString>
#include <functional>
#include <memory>

#include "data/conto_repo.h"
#include "data/vies.h"
#include "data/zelto_repo.h"
#include "db/database.h"
#include "util/clock.h"

namespace tavolex {

// What the services are built over. Production takes the defaults; tests point
// the location at a temporary folder and the addresses at the doubles.
struct ServiziConfig {
    DbLocation posizione = DbLocation::platform();
    std::shared_ptr<Clock> clock = systemClock();
    // Thread-safe source of secrets (PIN salts); never null.
    QRandomGenerator* casuale = QRandomGenerator::system();
    QString servizioVies = Vies::servizioVies;
    ViesTempi tempiVies{};
    // Hears each step of creation and destruction ("crea repo", "distrugge repo", ...).
    std::function<void(const QString&)> sonda;
};

// The one owner of the database object and the process-wide services. Creates
// them in start-up order and destroys them in reverse; the database worker is
// drained before any repository goes, since every queued job holds its
// repository by address. Screens receive it by reference.
// Thread-safety: created and destroyed on the UI thread (by main, or a test);
// the accessors from any thread while it lives, since the services never change.
class Servizi {
public:
    explicit Servizi(ServiziConfig config = {});
    ~Servizi();
    Servizi(const Servizi&) = delete;
    Servizi& operator=(const Servizi&) = delete;

    TavolexDb& db() const { return *_db; }
    ZeltoRepo& repo() const { return *_repo; }
    ContoRepo& conto() const { return *_conto; }
    Vies& vies() const { return *_vies; }
    const std::shared_ptr<Clock>& clock() const { return _config.clock; }
    QRandomGenerator& casuale() const { return *_config.casuale; }

private:
    void _sonda(const QString& passo) const;

    ServiziConfig _config;

    // Declared in creation order; the destructor releases them explicitly.
    std::unique_ptr<TavolexDb> _db;
    std::unique_ptr<ZeltoRepo> _repo;
    // stampaCucina (StampaCucina, holding repo) goes here.
    std::unique_ptr<ContoRepo> _conto;
    // Then, in this order: stampaFiscale (holding conto), listino, cantina,
    // analisi, saleTavoli, operatori (with casuale), sessione (holding
    // operatori, its listener feeding repo the operator's name).
    // Services started after the first query (backupCloud, aggiornamenti)
    // follow; the VIES client closes the list.
    std::unique_ptr<Vies> _vies;
};

// Makes `servizi` the process-wide instance that the global names (repo,
// conto, vies()) point into; called once by main. The instance uninstalls
// itself when destroyed.
void installaServizi(Servizi& servizi);

// The installed instance; throws std::logic_error when there is none.
Servizi& servizi();

}  // namespace tavolex
