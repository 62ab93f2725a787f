#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "data/zelto_repo.h"
#include "stampa/stampa_cucina.h"
#include "ui/pendenti.h"

class QWidget;

namespace tavolex::ui {

class Navigatore;

// The order page's actions on its table: moving the order to a free table,
// merging it into an occupied table's order, and the kitchen's notice of it.
class AzioniTavolo : public QObject {
public:
    // `schermata` is the order page: the context of every reply, and the
    // parent of this object. `tieni(true)` asks the page to keep showing the
    // order as it is from the merge's write on (the live order is emptied
    // while the kitchen's question is open); `tieni(false)` lets it follow
    // the order again when the merge failed. `unite` hands over to the target
    // order's page after a merge, with the message to show.
    AzioniTavolo(ZeltoRepo& repo, StampaCucina& stampaCucina, Pendenti& pendenti,
                 Navigatore& navigatore, std::function<void(bool)> tieni,
                 std::function<void(qint64 comandaId, const QString& messaggio)> unite,
                 QWidget* schermata);

    // Asks for a table: a free one moves the order, an occupied one merges it.
    void sposta(const ComandaVista& comanda);

private:
    void _unisci(const ComandaVista& comanda, const TavoloStato& scelto);
    // Offers the kitchen a notice of the change when some rows already went
    // to `stampanti`; answers the message to show, with the notice's outcome.
    QFuture<QString> _avvisoCucina(const QString& messaggio, const QList<Stampante>& stampanti,
                                   const QString& tipo,
                                   std::function<QFuture<QStringList>()> stampa);
    void _avviso(const QString& testo);

    ZeltoRepo& _repo;
    StampaCucina& _stampaCucina;
    Pendenti& _pendenti;
    Navigatore& _navigatore;
    std::function<void(bool)> _tieni;
    std::function<void(qint64, const QString&)> _unite;
    QWidget* _schermata;
};

}  // namespace tavolex::ui
