#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "data/analisi_repo.h"
#include "data/cantina_repo.h"
#include "data/conto_repo.h"
#include "servizi/globali.h"
#include "data/listino_repo.h"
#include "data/operatori_repo.h"
#include "data/sale_tavoli_repo.h"
#include "data/vies.h"
#include "data/zelto_repo.h"
#include "db/database.h"
#include "fiscale/stampa_fiscale.h"
#include "stampa/stampa_cucina.h"
#include "util/clock.h"
#include "util/random_source.h"

namespace tavolex {

// What the services are built over. Production takes the defaults; tests point
// the location at a temporary folder and the addresses at the doubles.
struct ServiziConfig {
    DbLocation posizione = DbLocation::platform();
    std::shared_ptr<Clock> clock = systemClock();
    // Secure source of secrets (PIN salts and PINs); never null.
    std::shared_ptr<RandomSource> casuale = systemRandom();
    QString servizioVies = Vies::servizioVies;
    ViesTempi tempiVies{};
    // Time limit of one ticket-printer sheet.
    std::chrono::milliseconds attesaStampante = kAttesaStampante;
    // Time limits of the fiscal printer's exchanges.
    TempiStampaFiscale tempiStampaFiscale{};
    // Gives each service to its process-wide name (servizi/globali.h) as soon as
    // it exists; only the start-up does, once per process.
    bool pubblica = false;
    // Hears each step of creation and destruction ("crea repo", "distrugge repo", ...).
    std::function<void(const QString&)> sonda;
};

// The one owner of the database object and the process-wide services. Creates
// them in start-up order and destroys them in reverse; the database worker is
// drained before any repository goes, since every queued job holds its
// repository by address. Screens receive it by reference.
// Thread-safety: created and destroyed on the UI thread (by main, or a test);
// the accessors from any thread while it lives, since the services never
// change (sessione itself is UI-thread only).
class Servizi {
public:
    explicit Servizi(ServiziConfig config = {});
    ~Servizi();
    Servizi(const Servizi&) = delete;
    Servizi& operator=(const Servizi&) = delete;

    TavolexDb& db() const { return *_db; }
    ZeltoRepo& repo() const { return *_repo; }
    StampaCucina& stampaCucina() const { return *_stampaCucina; }
    ContoRepo& conto() const { return *_conto; }
    StampaFiscale& stampaFiscale() const { return *_stampaFiscale; }
    ListinoRepo& listino() const { return *_listino; }
    CantinaRepo& cantina() const { return *_cantina; }
    AnalisiRepo& analisi() const { return *_analisi; }
    SaleTavoliRepo& saleTavoli() const { return *_saleTavoli; }
    OperatoriRepo& operatori() const { return *_operatori; }
    Sessione& sessione() const { return *_sessione; }
    // Made at the first call; the same client afterwards.
    Vies& vies() const;
    const std::shared_ptr<Clock>& clock() const { return _config.clock; }
    // Where the database and its Documents folder are.
    const DbLocation& posizione() const { return _config.posizione; }

private:
    void _sonda(const QString& passo) const;
    template <class T>
    void _pubblica(Globale<T>& nome, T& servizio);

    ServiziConfig _config;

    // Declared in creation order; the destructor releases them explicitly.
    std::unique_ptr<TavolexDb> _db;
    std::unique_ptr<ZeltoRepo> _repo;
    std::unique_ptr<StampaCucina> _stampaCucina;
    std::unique_ptr<ContoRepo> _conto;
    std::unique_ptr<StampaFiscale> _stampaFiscale;
    std::unique_ptr<ListinoRepo> _listino;
    std::unique_ptr<CantinaRepo> _cantina;
    std::unique_ptr<AnalisiRepo> _analisi;
    std::unique_ptr<SaleTavoliRepo> _saleTavoli;
    std::unique_ptr<OperatoriRepo> _operatori;
    std::unique_ptr<Sessione> _sessione;
    // Services started after the first query (backupCloud, aggiornamenti)
    // follow; the VIES client is made at its first use.
    mutable std::once_flag _viesFatto;
    mutable std::unique_ptr<Vies> _vies;
};

// The instance whose services were given to the process-wide names; throws
// std::logic_error when there is none.
Servizi& servizi();

}  // namespace tavolex
