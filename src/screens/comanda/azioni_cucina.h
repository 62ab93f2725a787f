#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "data/conto_repo.h"
#include "data/operatori_repo.h"
#include "data/zelto_repo.h"
#include "stampa/stampa_cucina.h"
#include "ui/asincrono.h"
#include "ui/pendenti.h"

class QWidget;

namespace tavolex::ui {

class Navigatore;

// The order page's actions on the kitchen and the pre-bill: sending the
// tickets (or sending them again), calling a course, printing the pre-bill.
// It owns the busy flag of the ticket jobs, one at a time; the page redraws
// when it changes.
class AzioniCucina : public QObject {
public:
    // `schermata` is the order page: the context of every reply, and the
    // parent of this object.
    AzioniCucina(ZeltoRepo& repo, ContoRepo& conto, StampaCucina& stampaCucina, Sessione& sessione,
                 Pendenti& pendenti, Navigatore& navigatore, QWidget* schermata);

    // Raised while a ticket job runs.
    Occupato* occupato() const { return _occupato; }

    // Sends what is not sent yet; with nothing new, offers a reprint.
    void invia(const ComandaVista& comanda);
    void marcia(const ComandaVista& comanda, qint64 giro);
    void preconto(const ComandaVista& comanda);

private:
    void _ristampa(const ComandaVista& comanda);
    // The name on kitchen tickets: the logged-in operator's, else the order's.
    std::optional<QString> _operatoreTicket(const ComandaVista& comanda) const;
    void _avviso(const QString& testo);

    ZeltoRepo& _repo;
    ContoRepo& _conto;
    StampaCucina& _stampaCucina;
    Sessione& _sessione;
    Pendenti& _pendenti;
    Navigatore& _navigatore;
    QWidget* _schermata;
    Occupato* _occupato;
};

}  // namespace tavolex::ui
