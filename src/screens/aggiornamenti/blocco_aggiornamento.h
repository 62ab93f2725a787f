#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "data/operatori_repo.h"
#include "screens/aggiornamenti/servizi_aggiornamento.h"

namespace tavolex::ui {

class Navigatore;

// The update gate, the window's top layer (Strati::Livello::aggiornamento).
// While an update is compulsory it lays a navigator of its own over
// everything, the access screen included, whose only first page is the
// mandatory update page: the prompts and pages opened from there stay above
// the application. Otherwise it is hidden and the layers below work as usual.
//
// It also follows the update service and the session: on the move into the
// ready phase it shows "… è pronta da installare." with "Installa" for 10
// seconds in the application's snack bar, and after an update it shows the
// what's-new dialog on the application's navigator once, waiting while the
// lock layer covers the application. Without the update service it does
// nothing at all.
// Thread-safety: UI thread only.
class BloccoAggiornamento : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDurataPronta = 10000;

    // `app`: the application's navigator (the snack bar's and the dialog's).
    BloccoAggiornamento(std::optional<ServiziAggiornamento> servizi, Sessione& sessione,
                        Navigatore& app, QWidget* parent = nullptr);

    // Lays the mandatory page over the application when the update is
    // compulsory. Run when the application starts (after the service's
    // loading) and whenever the root redraws; the notices do not run it.
    void valuta();

    // The gate's own navigator while it covers, else null.
    Navigatore* copertura() const { return _copertura; }
    bool novitaAperta() const { return _novitaAperta; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _cambio();
    void _apriNovita();

    std::optional<ServiziAggiornamento> _servizi;
    Sessione& _sessione;
    QPointer<Navigatore> _app;
    std::optional<FaseAggiornamento> _fase;
    bool _novitaAperta = false;
    QPointer<Navigatore> _copertura;
};

}  // namespace tavolex::ui
