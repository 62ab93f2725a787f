#pragma once

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "data/fermo_pin.h"
#include "data/permesso.h"
#include "db/database.h"
#include "util/clock.h"
#include "util/random_source.h"

namespace tavolex {

// Whether the operator's row grants the permission: a manager holds them
// all; a flag grants only when it is exactly 1.
bool concede(const Operatore& operatore, Permesso permesso);

// The named arguments of OperatoriRepo::salva.
struct OpzioniOperatore {
    bool attivo = true;
    // None for a new operator.
    std::optional<qint64> id{};
    QSet<Permesso> permessi{};
};

// What salva answers: the operator's id, and the PIN of a new operator
// (to be shown once, never stored).
struct OperatoreSalvato {
    qint64 id = 0;
    std::optional<QString> pin{};
};

// The operators with their permissions and PINs, and the idle time before
// the application locks itself. A PIN is 4 digits chosen here, unique among
// all operators and never trivial; only its salted SHA-256 is stored.
// Thread-safety: the QFuture and watch operations from the UI thread (watches
// on their owner's thread); the Conn& overloads only inside a job on the
// database worker.
class OperatoriRepo {
public:
    // `random` must be a secure source in production (salts and PINs).
    explicit OperatoriRepo(TavolexDb& db, std::shared_ptr<RandomSource> random = systemRandom());

    TavolexDb& db() const { return _db; }

    template <class T>
    using OnResult = std::function<void(const T&)>;
    using OnError = SuErrore;

    QFuture<bool> ciSono();
    // The active operator whose PIN this is.
    QFuture<std::optional<Operatore>> daPin(const QString& pin);
    // Active or not.
    QFuture<std::optional<Operatore>> daId(qint64 id);
    // Every operator, by name without regard to case; again after every change.
    WatchHandle* tutti(QObject* owner, OnResult<QList<Operatore>> onResult, OnError onError = {});
    // The active managers, in the order of tutti.
    QFuture<QList<Operatore>> responsabili();
    // Creates (no id) or updates an operator; an update keeps the PIN.
    QFuture<OperatoreSalvato> salva(const QString& nome, bool responsabile,
                                    OpzioniOperatore opzioni = {});
    // A new PIN and salt for an existing operator; the old PIN stops working.
    QFuture<QString> nuovoPin(qint64 id);
    QFuture<void> elimina(qint64 id);
    // Idle seconds before the automatic lock, 0 = never (also when unreadable).
    QFuture<qint64> secondiBlocco();
    // A negative number is stored as 0.
    QFuture<void> salvaSecondiBlocco(qint64 secondi);

    // One repeated digit or a run of consecutive ascending or descending
    // digits (no wrap-around); fewer than two characters counts as trivial.
    static bool banale(const QString& pin);

    // ---- The same operations inside a job already running on the worker ----

    bool ciSono(Conn& c);
    std::optional<Operatore> daPin(Conn& c, const QString& pin);
    std::optional<Operatore> daId(Conn& c, qint64 id);
    QList<Operatore> tutti(Conn& c);
    QList<Operatore> responsabili(Conn& c);
    OperatoreSalvato salva(Conn& c, const QString& nome, bool responsabile,
                           const OpzioniOperatore& opzioni);
    QString nuovoPin(Conn& c, qint64 id);
    void elimina(Conn& c, qint64 id);
    qint64 secondiBlocco(Conn& c);
    void salvaSecondiBlocco(Conn& c, qint64 secondi);

private:
    // At least one active manager while any active operator exists.
    void _controllaResponsabile(Conn& c);
    static QString _hash(const QString& sale, const QString& pin);
    static bool _haPin(const Operatore& operatore, const QString& pin);
    QString _nuovoSale();
    // A non-trivial PIN that is none of these operators' PINs.
    QString _pinLibero(const QList<Operatore>& elenco);

    TavolexDb& _db;
    std::shared_ptr<RandomSource> _random;
};

// The log-in state of the whole application: who is logged in, what they
// may do, the wrong-PIN lock-out and the idle limit. Lives on the UI thread;
// cambiato() is emitted synchronously during the call that changed the state,
// and listeners re-read the state.
// Thread-safety: UI thread only.
class Sessione : public QObject {
    Q_OBJECT

public:
    explicit Sessione(OperatoriRepo& operatori, std::shared_ptr<Clock> clock = systemClock(),
                      QObject* parent = nullptr);

    // The logged-in operator, as read at log-in or at the last aggiorna.
    const std::optional<Operatore>& operatore() const { return _operatore; }
    // At least one active operator exists.
    bool ciSono() const { return _ciSono; }
    bool caricato() const { return _caricato; }
    qint64 secondiBlocco() const { return _secondiBlocco; }
    // Who was logged in when the application locked itself.
    const std::optional<Operatore>& bloccato() const { return _bloccato; }
    int tentativi() const { return _fermo.tentativi(); }
    const std::optional<QDateTime>& fermoFino() const { return _fermo.fermoFino(); }
    // The access screen's "not me": forgets bloccato without a notice.
    void dimenticaBloccato() { _bloccato.reset(); }

    // Reads whether operators exist and the idle limit.
    QFuture<void> carica();
    bool puo(Permesso permesso) const;
    // False, without a notice, for a wrong PIN (another operator's included)
    // and at once during a lock-out.
    QFuture<bool> entraCome(qint64 id, const QString& pin);
    // Re-reads after the operators changed; logs out a deactivated or deleted
    // operator, and logs `entraCome` in when nobody is logged in.
    QFuture<void> aggiorna(std::optional<qint64> entraCome = std::nullopt);
    // Locks the application, remembering the operator.
    void blocca();
    // Logs out, remembering nobody.
    void esci();
    // Stores the idle limit, then applies it (negative = 0).
    QFuture<void> impostaBlocco(qint64 secondi);
    // Whether the access screen must cover the application.
    bool daFermare() const;
    // Seconds of PIN lock-out left, as the countdown shows them.
    int secondiFermo() const { return _fermo.secondiFermo(); }

    // A counted hold on the inactivity lock while an operation that must not
    // be interrupted runs (a fiscal-printer job); every trattieni needs its
    // rilascia. No notice.
    void trattieni() { ++_prese; }
    void rilascia() {
        if (_prese > 0) --_prese;
    }
    bool trattenuta() const { return _prese > 0; }

Q_SIGNALS:
    void cambiato();

private:
    OperatoriRepo& _operatori;
    FermoPin _fermo;
    std::optional<Operatore> _operatore;
    bool _ciSono = false;
    bool _caricato = false;
    qint64 _secondiBlocco = 0;
    std::optional<Operatore> _bloccato;
    int _prese = 0;
};

// Idle seconds for the lock layer, which calls tic once a second and
// attivita on pointer activity and on every session notice.
// Thread-safety: UI thread only.
class Inattivita {
public:
    explicit Inattivita(Sessione& sessione) : _sessione(sessione) {}

    qint64 secondi() const { return _secondi; }
    // Locks the session at the limit's N-th tick after the last activity.
    void tic();
    void attivita() { _secondi = 0; }

private:
    Sessione& _sessione;
    qint64 _secondi = 0;
};

}  // namespace tavolex
