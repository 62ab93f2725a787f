#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/zelto_repo.h"
#include "screens/comanda/pannello_conto.h"
#include "ui/osservazione.h"
#include "ui/sovrapposizioni.h"

class QLabel;
class QStackedLayout;

// The order page's phone pieces: the bar at its foot and the sheet with the
// order panel.
namespace tavolex::ui {

class BottoneBordo;
class BottoneContorno;
class BottonePieno;
class EtichettaAdattata;

// The bar's summary, as plain text: "n voci" (the same word for one row),
// " + coperto" with covers, " · k nuovo/nuovi" with unsent rows.
QString riepilogoTelefono(const ComandaVista& comanda);

// The phone page's bottom bar: the summary and the amount to pay, "Conto"
// (opens the sheet) and the send control.
class BarraTelefono : public QWidget {
    Q_OBJECT

public:
    BarraTelefono(std::function<void()> apriFoglio, std::function<void()> invia,
                  QWidget* parent = nullptr);

    void imposta(const ComandaVista& comanda, bool occupato);

    QString riepilogo() const;
    QString importo() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* _riepilogo;
    EtichettaAdattata* _importo;
    BottonePieno* _invia;
    BottoneContorno* _reinvia;
};

// The phone's sheet of the order: 92 % of the window's height, its own live
// order (a progress indicator until the first data), the order panel in
// sheet mode. Its redraws are its own: a row tap redraws only the sheet.
class FoglioConto : public FoglioInferiore {
    Q_OBJECT

public:
    struct Stato {
        // The page's selected row and busy flag, read at each redraw.
        std::function<std::optional<qint64>()> scelta;
        std::function<bool()> occupato;
        // The order the page keeps showing instead of the live one, or null.
        std::function<const ComandaVista*()> tenuta;
        // Told after each redraw that shows the order.
        std::function<void()> mostrata;
    };

    // `azioni` are the page's; "Indietro" is this sheet's own.
    FoglioConto(ZeltoRepo& repo, qint64 comandaId, AzioniPannello azioni, Stato stato);

    void ridisegna();
    PannelloConto* pannello() const { return _pannello; }
    bool pronto() const { return _vista->pronta(); }
    // The panel shows an order (not the progress indicator).
    bool mostraComanda() const;

protected:
    QRect geometriaCarta(QSize area) const override;

private:
    Osservazione<ComandaVista>* _vista;
    Stato _stato;
    QStackedLayout* _pila;
    QWidget* _attesa;
    PannelloConto* _pannello;
};

}  // namespace tavolex::ui
