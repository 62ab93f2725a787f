#pragma once

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "data/sale_tavoli_repo.h"
#include "data/zelto_repo.h"
#include "screens/banco/banco.h"
#include "ui/chiedi_permesso.h"
#include "ui/osservazione.h"
#include "ui/pendenti.h"
#include "ui/rotte.h"

class QLabel;
class QVBoxLayout;

namespace tavolex {
class Sessione;
}

namespace tavolex::ui {

class ContiAperti;
class ModificaSala;
class Navigatore;
class PermessoConcesso;
class PiantinaSala;
class GrigliaTavoli;
class SegueTablet;
class Segmenti;

// What the room screen works with.
struct ServiziSala {
    ZeltoRepo& repo;
    SaleTavoliRepo& saleTavoli;
    Navigatore& navigatore;
    ChiediPermesso permesso;
    // Holds the steps of a bill's deletion once the user has confirmed it.
    Pendenti& pendenti;
    // Who may still act in the edit mode, after a change of operator.
    Sessione& sessione;
};

// The room section: the rooms as tabs, the chosen room's tables with their
// state, the open bills (tablet) and the edit mode for tables and rooms.
// Everything shown follows the repositories' watched lists. The edit mode
// belongs to whoever entered it: another operator who may not manage, once
// logged in, finds it ended, and none of its acts runs for them.
class SalaScreen : public QWidget {
    Q_OBJECT

public:
    SalaScreen(ServiziSala servizi, Rotte& rotte, QWidget* parent = nullptr);
    ~SalaScreen() override;

    std::optional<qint64> salaScelta() const;
    bool modifica() const { return _modifica; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _suSale();
    void _suTavoli();
    void _osservaTavoli(qint64 salaId);
    void _ricostruisci();
    QWidget* _testata(bool tablet);
    QWidget* _legenda();
    void _aggiornaTavoli();

    void _tocca(const TavoloStato& stato);
    void _apri(const TavoloStato& stato);
    void _entraModifica();
    void _esciModifica();
    // Whoever is logged in may still act in the edit mode; else it ends.
    bool _puoModificare();
    void _scegli(int indice);
    const Sala* _sala() const;

    ServiziSala _servizi;
    ZeltoRepo& _repo;
    SaleTavoliRepo& _saleTavoli;
    Navigatore& _navigatore;
    Rotte& _rotte;

    std::optional<qint64> _salaScelta;
    bool _modifica = false;
    // The permission the edit mode was entered with, while it lasts.
    QPointer<PermessoConcesso> _permessoModifica;

    Osservazione<QList<Sala>>* _sale;
    Osservazione<QList<TavoloStato>>* _tavoli = nullptr;
    qint64 _tavoliDi = 0;

    SegueTablet* _tablet;
    QVBoxLayout* _colonna;
    QPointer<QWidget> _corpo;
    QPointer<Segmenti> _schede;
    QPointer<QLabel> _conteggi;
    QPointer<QLabel> _somma;
    QPointer<PiantinaSala> _piantina;
    QPointer<GrigliaTavoli> _griglia;
    // The open-bills column and the edit mode, each with its own state.
    ContiAperti* _conti;
    ModificaSala* _edita;
};

}  // namespace tavolex::ui
