#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

#include "data/zelto_repo.h"
#include "screens/banco/banco.h"
#include "ui/osservazione.h"
#include "ui/rotte.h"

class QLabel;
class QWidget;

namespace tavolex::ui {

// The tablet's open-bills column of the room screen: every open table and
// counter bill with the sum, and the counter-sale button. Its two lists are
// watched from the first time the column shows for the life of the screen,
// so a rebuilt column shows them at once.
class ContiAperti : public QObject {
public:
    // `schermata` is the room screen: the context of every reply, and the
    // parent of this object. `apri` opens a table's order.
    ContiAperti(ZeltoRepo& repo, ServiziBanco banco, Rotte& rotte,
                std::function<void(const TavoloStato&)> apri, QWidget* schermata);

    // A new column, filled with what is known; `piuSale` tells whether the
    // rows name their room.
    QWidget* pannello(QWidget* parent, std::function<bool()> piuSale);

    // Refills the column when what it lists changed.
    void aggiorna();

private:
    ZeltoRepo& _repo;
    ServiziBanco _banco;
    Rotte& _rotte;
    std::function<void(const TavoloStato&)> _apri;
    QWidget* _schermata;
    std::function<bool()> _piuSale;

    Osservazione<QList<TavoloStato>>* _aperti = nullptr;
    Osservazione<QList<ContoBanco>>* _contiBanco = nullptr;
    QPointer<QWidget> _elenco;
    QPointer<QLabel> _totale;
    // What the list shows now, so an emission that changes nothing keeps
    // its rows.
    QPointer<QWidget> _elencoDi;
    QList<TavoloStato> _tavoliMostrati;
    QList<ContoBanco> _bancoMostrato;
    bool _conSale = false;
};

}  // namespace tavolex::ui
