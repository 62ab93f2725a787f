#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

#include "data/sale_tavoli_repo.h"
#include "data/zelto_repo.h"

class QLabel;
class QWidget;

namespace tavolex::ui {

class Navigatore;

// The room screen's edit mode: new, renamed and deleted rooms, new and
// changed tables, and the tablet's edit column with the room's summary.
class ModificaSala : public QObject {
public:
    // What it reads of the room screen, at the moment it acts.
    struct Vista {
        std::function<const Sala*()> sala;
        std::function<QList<Sala>()> sale;
        std::function<qsizetype()> tavoli;
        // Whoever is logged in may still act here (false ends the mode):
        // asked before each act and again before it writes.
        std::function<bool()> puoAgire;
    };

    // `schermata` is the room screen: the context of every reply, and the
    // parent of this object. `salaScelta` shows a room just made or renamed.
    ModificaSala(SaleTavoliRepo& saleTavoli, Navigatore& navigatore, Vista vista,
                 std::function<void(qint64)> salaScelta, QWidget* schermata);

    // The tablet's column; its summary line follows `riepilogo`.
    QWidget* pannello(QWidget* parent);
    void riepilogo(qsizetype tavoli, qint64 coperti);

    void nuovaSala();
    void rinominaSala();
    void eliminaSala();
    void nuovoTavolo();
    void schedaTavolo(const TavoloStato& stato);

private:
    // The check handed to the cards.
    std::function<bool()> _consentito();
    void _messaggio(const QString& testo);

    SaleTavoliRepo& _saleTavoli;
    Navigatore& _navigatore;
    Vista _vista;
    std::function<void(qint64)> _salaScelta;
    QWidget* _schermata;
    QPointer<QLabel> _riepilogo;
};

}  // namespace tavolex::ui
