#include <QFutureWatcher>
#include <QPromise>
#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include "data/operatori_repo.h"

namespace tavolex {

namespace {

// What `poi` answers when given the job's result (nothing for a void job).
template <class T, class F>
struct Seguito {
    using Tipo = std::invoke_result_t<F, T>;
};
template <class F>
struct Seguito<void, F> {
    using Tipo = std::invoke_result_t<F>;
};

// Runs `poi` with the worker's result on the thread of `contesto` (the
// session's, the UI thread) and answers its result. The watcher is a child of
// `contesto`: if that goes first, the answer ends cancelled instead of running
// on a dead object. An exception of the job or of `poi` reaches the answer.
template <class T, class F>
auto continua(QObject* contesto, QFuture<T> lavoro, F poi) {
    using R = typename Seguito<T, F>::Tipo;
    auto promessa = std::make_shared<QPromise<R>>();
    promessa->start();
    QFuture<R> risposta = promessa->future();
    auto* osservatore = new QFutureWatcher<T>(contesto);
    QObject::connect(osservatore, &QFutureWatcherBase::finished, osservatore,
                     [osservatore, promessa, poi = std::move(poi)]() mutable {
                         osservatore->deleteLater();
                         try {
                             QFuture<T> f = osservatore->future();
                             if constexpr (std::is_void_v<T>) {
                                 f.waitForFinished();  // rethrows the job's exception
                                 if constexpr (std::is_void_v<R>) {
                                     poi();
                                 } else {
                                     promessa->addResult(poi());
                                 }
                             } else if constexpr (std::is_void_v<R>) {
                                 poi(f.result());
                             } else {
                                 promessa->addResult(poi(f.result()));
                             }
                         } catch (...) {
                             promessa->setException(std::current_exception());
                         }
                         promessa->finish();
                     });
    osservatore->setFuture(lavoro);
    return risposta;
}

struct StatoLetto {
    bool ciSono = false;
    qint64 secondiBlocco = 0;
};

struct StatoAggiornato {
    bool ciSono = false;
    std::optional<Operatore> operatore;
};

}  // namespace

Sessione::Sessione(OperatoriRepo& operatori, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), _operatori(operatori), _fermo(std::move(clock)) {}

QFuture<void> Sessione::carica() {
    OperatoriRepo& op = _operatori;
    auto lettura = op.db().run([&op](Conn& c) {
        StatoLetto s;
        s.ciSono = op.ciSono(c);
        s.secondiBlocco = op.secondiBlocco(c);
        return s;
    });
    return continua(this, lettura, [this](const StatoLetto& s) {
        _ciSono = s.ciSono;
        _secondiBlocco = s.secondiBlocco;
        _caricato = true;
        Q_EMIT cambiato();
    });
}

bool Sessione::puo(Permesso permesso) const {
    if (!_ciSono) return true;
    if (!_operatore) return false;
    return concede(*_operatore, permesso);
}

QFuture<bool> Sessione::entraCome(qint64 id, const QString& pin) {
    // During a lock-out the PIN is not even looked up.
    if (_fermo.secondiFermo() > 0) return QtFuture::makeReadyFuture(false);
    return continua(this, _operatori.daPin(pin), [this, id](const std::optional<Operatore>& op) {
        if (!op || op->id != id) {
            _fermo.sbagliato();
            return false;
        }
        _fermo.riuscito();
        _bloccato.reset();
        _operatore = op;
        Q_EMIT cambiato();
        return true;
    });
}

QFuture<void> Sessione::aggiorna(std::optional<qint64> entraCome) {
    // Chosen now, on the UI thread; the worker never reads the session.
    const std::optional<qint64> id = _operatore ? std::optional<qint64>(_operatore->id) : entraCome;
    OperatoriRepo& op = _operatori;
    auto lettura = op.db().run([&op, id](Conn& c) {
        StatoAggiornato s;
        s.ciSono = op.ciSono(c);
        if (id) s.operatore = op.daId(c, *id);
        return s;
    });
    return continua(this, lettura, [this](const StatoAggiornato& s) {
        _ciSono = s.ciSono;
        _operatore = s.operatore && s.operatore->attivo == 1 ? s.operatore : std::nullopt;
        Q_EMIT cambiato();
    });
}

void Sessione::blocca() {
    _bloccato = _operatore;
    _operatore.reset();
    Q_EMIT cambiato();
}

void Sessione::esci() {
    _bloccato.reset();
    _operatore.reset();
    Q_EMIT cambiato();
}

QFuture<void> Sessione::impostaBlocco(qint64 secondi) {
    // Applied only once stored: a failed write leaves the old limit in force.
    return continua(this, _operatori.salvaSecondiBlocco(secondi), [this, secondi]() {
        _secondiBlocco = std::max<qint64>(secondi, 0);
        Q_EMIT cambiato();
    });
}

bool Sessione::daFermare() const {
    return (_ciSono && !_operatore) || (_caricato && !_ciSono);
}

void Inattivita::tic() {
    if (!_sessione.ciSono() || !_sessione.operatore() || _sessione.secondiBlocco() <= 0 ||
        _sessione.trattenuta()) {
        _secondi = 0;
        return;
    }
    if (++_secondi < _sessione.secondiBlocco()) return;
    _secondi = 0;
    _sessione.blocca();
}

}  // namespace tavolex
