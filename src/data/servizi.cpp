#include "data/servizi.h"

#include <atomic>
#include <stdexcept>

namespace tavolex {

namespace {

std::atomic<Servizi*> installati{nullptr};

}  // namespace

Servizi::Servizi(ServiziConfig config) : _config(std::move(config)) {
    if (!_config.clock) _config.clock = systemClock();
    if (!_config.casuale) _config.casuale = QRandomGenerator::system();

    // A staged restore is applied before this point: the file opens at the first query.
    _db = std::make_unique<TavolexDb>(DbConnection{_config.posizione});
    _sonda(QStringLiteral("crea db"));
    _repo = std::make_unique<ZeltoRepo>(*_db, _config.clock);
    _sonda(QStringLiteral("crea repo"));
    _conto = std::make_unique<ContoRepo>(*_db, *_repo, _config.clock);
    _sonda(QStringLiteral("crea conto"));
    _vies = std::make_unique<Vies>(_config.servizioVies, _config.tempiVies);
    _sonda(QStringLiteral("crea vies"));
}

Servizi::~Servizi() {
    Servizi* questo = this;
    if (installati.compare_exchange_strong(questo, nullptr)) {
        tavolex::repo = nullptr;
        tavolex::conto = nullptr;
    }

    // Services with threads of their own go first: their work may still post jobs.
    _vies.reset();
    _sonda(QStringLiteral("distrugge vies"));

    // Every job posted so far runs before the close, and no later one reaches a repository.
    _db->close().waitForFinished();
    _sonda(QStringLiteral("coda vuota"));

    _conto.reset();
    _sonda(QStringLiteral("distrugge conto"));
    _repo.reset();
    _sonda(QStringLiteral("distrugge repo"));
    _db.reset();
    _sonda(QStringLiteral("distrugge db"));
}

void Servizi::_sonda(const QString& passo) const {
    if (_config.sonda) _config.sonda(passo);
}

void installaServizi(Servizi& servizi) {
    installati.store(&servizi);
    repo = &servizi.repo();
    conto = &servizi.conto();
}

Servizi& servizi() {
    Servizi* s = installati.load();
    if (!s) throw std::logic_error("no process-wide services installed");
    return *s;
}

Vies& vies() {
    return servizi().vies();
}

}  // namespace tavolex
