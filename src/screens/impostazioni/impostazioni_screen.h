#pragma once

#include <QMap>
#include <QWidget>
#include <memory>
#include <optional>

#include "data/conto_repo.h"
#include "data/operatori_repo.h"
#include "data/zelto_repo.h"
#include "fiscale/stampa_fiscale.h"
#include "screens/aggiornamenti/servizi_aggiornamento.h"
#include "screens/impostazioni/backup_impostazioni.h"
#include "stampa/stampa_cucina.h"
#include "util/clock.h"

class QVBoxLayout;

namespace tavolex::ui {

class Navigatore;

// What the settings page's cards work with; the root fills it from the
// program's services.
struct ServiziImpostazioni {
    ContoRepo& conto;
    StampaFiscale& stampaFiscale;
    StampaCucina& stampaCucina;
    // The device's time (the fiscal printer's clock card).
    std::shared_ptr<Clock> clock;
    // The cover charge's windows and weekly prices.
    ZeltoRepo& zelto;
    // The operators card.
    OperatoriRepo& operatori;
    Sessione& sessione;
    // Where the page is shown: the cards' dialogs, pages and notices open here.
    Navigatore& navigatore;
    // The cloud-backup card's; without them the section shows its title only.
    std::optional<ServiziBackup> backup{};
    // The update card's; without them the section shows its title only.
    std::optional<ServiziAggiornamento> aggiornamento{};
};

// The page's sections, in their order.
enum class SezioneImpostazioni {
    aggiornamenti,
    datiLocale,
    operatori,
    backup,
    stampanteFiscale,
    stampantiComande,
    preconto,
    pagamenti,
    coperto,
};

// The settings page: one scrolling column of titled sections, each holding
// cards that keep their own state and read and write through the services
// they are given. The page itself keeps nothing; it is built anew at every
// opening, so every card reads afresh.
// Thread-safety: UI thread only.
class ImpostazioniScreen : public QWidget {
    Q_OBJECT

public:
    explicit ImpostazioniScreen(ServiziImpostazioni servizi, QWidget* parent = nullptr);

    // Places a card at the end of its section, below the title block (and 12
    // pixels below the section's previous card).
    void aggiungi(SezioneImpostazioni sezione, QWidget* scheda);
    // The section's block (its title, explanation and cards).
    QWidget* sezione(SezioneImpostazioni sezione) const;

private:
    QWidget* _creaSezione(SezioneImpostazioni sezione, const QString& titolo,
                          const QString& spiegazione);

    ServiziImpostazioni _servizi;
    QVBoxLayout* _colonna;
    QMap<SezioneImpostazioni, QWidget*> _sezioni;
    QMap<SezioneImpostazioni, QVBoxLayout*> _schede;
};

}  // namespace tavolex::ui
