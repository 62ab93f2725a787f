#include "servizi/servizi.h"

#include <atomic>
#include <stdexcept>

namespace tavolex {

namespace {

std::atomic<Servizi*> pubblicati{nullptr};
// The names are given once per process, even after their owner is gone.
std::atomic<bool> maiPubblicati{true};

}  // namespace

Servizi::Servizi(ServiziConfig config) : _config(std::move(config)) {
    if (!_config.clock) _config.clock = systemClock();
    if (!_config.casuale) _config.casuale = systemRandom();
    if (_config.pubblica) {
        // A second start-up fails on the first name, before anything exists.
        bool prima = true;
        if (!maiPubblicati.compare_exchange_strong(prima, false))
            throw std::logic_error(tavolex::repo.nome());
        pubblicati.store(this);
    }

    // A staged restore is applied before this point: the file opens at the first query.
    _db = std::make_unique<TavolexDb>(DbConnection{_config.posizione});
    _sonda(QStringLiteral("crea db"));
    _repo = std::make_unique<ZeltoRepo>(*_db, _config.clock);
    _pubblica(tavolex::repo, *_repo);
    _stampaCucina = std::make_unique<StampaCucina>(*_repo, _config.clock, _config.attesaStampante);
    _pubblica(tavolex::stampaCucina, *_stampaCucina);
    _conto = std::make_unique<ContoRepo>(*_db, *_repo, _config.clock);
    _pubblica(tavolex::conto, *_conto);
    _stampaFiscale = std::make_unique<StampaFiscale>(*_conto, _config.tempiStampaFiscale);
    _pubblica(tavolex::stampaFiscale, *_stampaFiscale);
    _listino = std::make_unique<ListinoRepo>(*_db, _config.clock);
    _pubblica(tavolex::listino, *_listino);
    _cantina = std::make_unique<CantinaRepo>(*_db);
    _pubblica(tavolex::cantina, *_cantina);
    _analisi = std::make_unique<AnalisiRepo>(*_db, _config.clock);
    _pubblica(tavolex::analisi, *_analisi);
    _saleTavoli = std::make_unique<SaleTavoliRepo>(*_db);
    _pubblica(tavolex::saleTavoli, *_saleTavoli);
    _operatori = std::make_unique<OperatoriRepo>(*_db, _config.casuale);
    _pubblica(tavolex::operatori, *_operatori);
    _sessione = std::make_unique<Sessione>(*_operatori, _config.clock);
    _pubblica(tavolex::sessione, *_sessione);
    // A printer operation holds the inactivity lock while it runs.
    _stampaFiscale->setSessione(_sessione.get());

    // The first listener of the session, so repo knows the operator before any
    // screen reacts; new orders and documents capture the name when queued.
    ZeltoRepo* ordini = _repo.get();
    Sessione* s = _sessione.get();
    QObject::connect(
        s, &Sessione::cambiato, s,
        [ordini, s] {
            const std::optional<Operatore>& chi = s->operatore();
            ordini->setOperatore(chi ? std::optional<QString>(chi->nome) : std::nullopt);
        },
        Qt::DirectConnection);
    _sonda(QStringLiteral("ascolta sessione"));
}

Servizi::~Servizi() {
    Servizi* questo = this;
    if (pubblicati.compare_exchange_strong(questo, nullptr)) {
        // Any later read through a global name is a programming error, not a dangling pointer.
        tavolex::sessione.ritira();
        tavolex::operatori.ritira();
        tavolex::saleTavoli.ritira();
        tavolex::analisi.ritira();
        tavolex::cantina.ritira();
        tavolex::listino.ritira();
        tavolex::stampaFiscale.ritira();
        tavolex::conto.ritira();
        tavolex::stampaCucina.ritira();
        tavolex::repo.ritira();
    }

    // Services with threads of their own go first: their work may still post jobs.
    _vies.reset();
    _sonda(QStringLiteral("distrugge vies"));
    _stampaFiscale.reset();
    _sonda(QStringLiteral("distrugge stampaFiscale"));
    _stampaCucina.reset();
    _sonda(QStringLiteral("distrugge stampaCucina"));

    // Every job posted so far runs before the close, and no later one reaches a repository.
    _db->close().waitForFinished();
    _sonda(QStringLiteral("coda vuota"));

    _sessione.reset();
    _sonda(QStringLiteral("distrugge sessione"));
    _operatori.reset();
    _sonda(QStringLiteral("distrugge operatori"));
    _saleTavoli.reset();
    _sonda(QStringLiteral("distrugge saleTavoli"));
    _analisi.reset();
    _sonda(QStringLiteral("distrugge analisi"));
    _cantina.reset();
    _sonda(QStringLiteral("distrugge cantina"));
    _listino.reset();
    _sonda(QStringLiteral("distrugge listino"));
    _conto.reset();
    _sonda(QStringLiteral("distrugge conto"));
    _repo.reset();
    _sonda(QStringLiteral("distrugge repo"));
    _db.reset();
    _sonda(QStringLiteral("distrugge db"));
}

Vies& Servizi::vies() const {
    std::call_once(_viesFatto, [this] {
        _vies = std::make_unique<Vies>(_config.servizioVies, _config.tempiVies);
        _sonda(QStringLiteral("crea vies"));
    });
    return *_vies;
}

template <class T>
void Servizi::_pubblica(Globale<T>& nome, T& servizio) {
    _sonda(QStringLiteral("crea %1").arg(QLatin1String(nome.nome())));
    if (_config.pubblica) nome.imposta(servizio);
}

void Servizi::_sonda(const QString& passo) const {
    if (_config.sonda) _config.sonda(passo);
}

Servizi& servizi() {
    Servizi* s = pubblicati.load();
    if (!s) throw std::logic_error("servizi");
    return *s;
}

Vies& vies() {
    return servizi().vies();
}

}  // namespace tavolex
