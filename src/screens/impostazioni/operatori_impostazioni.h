#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

#include "data/operatori_repo.h"
#include "ui/osservazione.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tavolex::ui {

class BottoneBordo;
class Navigatore;
class RigaInterruttore;
class SceltaTendina;
class _CorpoScheda;
class _RigaSpunta;

// An operator's rights in one line: "Responsabile: può tutto" for a manager,
// else the permissions held in their order ("Comande e conti" without any),
// then "spento" for one switched off.
QString riassunto(const Operatore& operatore);
// The first user-perceived character of the name, in upper case.
QString inizialeOperatore(const QString& nome);

// The idle times the lock can wait, in seconds, with their names.
struct SceltaBlocco {
    qint64 secondi;
    const char* nome;
};
inline constexpr SceltaBlocco kSceltaBlocco[] = {{0, "Mai"},        {30, "30 secondi"},
                                                 {60, "1 minuto"},  {120, "2 minuti"},
                                                 {300, "5 minuti"}, {600, "10 minuti"}};

// The operators of the live list with their rights, the card of each (for
// whoever may manage them), and the idle time before the lock.
// Thread-safety: UI thread only.
class OperatoriImpostazioni : public QWidget {
    Q_OBJECT

public:
    OperatoriImpostazioni(OperatoriRepo& operatori, Sessione& sessione, Navigatore& navigatore,
                          QWidget* parent = nullptr);

    bool caricato() const { return _operatori->pronta(); }
    // Anybody while no operator is active, else only a logged-in manager.
    bool puoGestire() const;
    SceltaTendina* tendinaBlocco() const { return _tendina; }

private:
    void _ridisegna();
    void _apri(const std::optional<Operatore>& operatore, bool primo);

    OperatoriRepo& _repo;
    Sessione& _sessione;
    Navigatore& _navigatore;
    Osservazione<QList<Operatore>>* _operatori;
    QLabel* _vuoto;
    QVBoxLayout* _righe;
    BottoneBordo* _nuovo;
    QLabel* _soloResponsabile;
    QWidget* _blocco;
    SceltaTendina* _tendina;
};

// The card of one operator (none: a new one), in a dialog of `navigatore`:
// name, manager, permissions, active, a new PIN, deletion. PINs are only ever
// shown, once.
// Thread-safety: UI thread only.
class SchedaOperatore : public QWidget {
    Q_OBJECT

public:
    SchedaOperatore(OperatoriRepo& operatori, Sessione& sessione, Navigatore& navigatore,
                    std::optional<Operatore> operatore, bool primo, QWidget* parent = nullptr);

    QLineEdit* nome() const { return _nome; }
    bool primo() const { return _primo; }
    QString errore() const;

private:
    void _aggiorna();
    void _salva();
    void _elimina();
    void _nuovoPin();
    void _rifiuto(const Errore& errore);

    OperatoriRepo& _repo;
    Sessione& _sessione;
    Navigatore& _navigatore;
    std::optional<Operatore> _operatore;
    bool _primo;
    bool _responsabile;
    QSet<Permesso> _permessi;
    bool _attivo;
    _CorpoScheda* _corpo;
    QLineEdit* _nome;
    RigaInterruttore* _rigaResponsabile;
    QList<_RigaSpunta*> _spunte;
    RigaInterruttore* _rigaAttivo = nullptr;
};

}  // namespace tavolex::ui
