#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "screens/aggiornamenti/servizi_aggiornamento.h"

class QLabel;
class QVBoxLayout;

namespace tavolex::ui {

class BarraProgresso;
class Navigatore;

namespace aggiornamento {
class Info;
}

// The update page. Optional (opened by apriAggiornamento): a top bar
// "Aggiornamento" with the way back. Mandatory (inside the update gate): no
// way out. A white box in the middle shows one view chosen by the service's
// phase: none online, the offer, the download, the ready state or the
// failure. A download chunk moves the bar and the amount line only; the
// view is rebuilt when what it shows changes (phase or version). Its prompts
// and pages open in the navigator it is shown in, given when it is built.
// Thread-safety: UI thread only.
class AggiornamentoScreen : public QWidget {
    Q_OBJECT

public:
    enum class Vista { ultima, offerta, scarica, pronta, errore };

    AggiornamentoScreen(ServiziAggiornamento servizi, Navigatore& navigatore, bool obbligatorio,
                        QWidget* parent = nullptr);

    bool obbligatorio() const { return _obbligatorio; }
    Vista vista() const { return _vista; }
    // The open bills, once counted.
    std::optional<int> contiAperti() const { return _contiAperti; }
    // How many times the box's view was built.
    int costruzioni() const { return _costruzioni; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What a view is built from: when it changes, the view is rebuilt.
    struct Chiave {
        Vista vista;
        FaseAggiornamento fase;
        std::optional<VersioneOnline> online;
        std::optional<QString> errore;
        bool operator==(const Chiave&) const = default;
    };

    void _segui();
    void _costruisci(const Chiave& chiave);
    void _mostraProgresso();
    void _contaConti();
    void _mostraConti();

    QWidget* _offerta(const VersioneOnline& online);
    QWidget* _scarica(const VersioneOnline& online, FaseAggiornamento fase);
    QWidget* _pronta();
    QWidget* _errore(const std::optional<QString>& errore);
    QWidget* _tastoDopo();
    QWidget* _titolo(const QString& testo);

    void _aggiorna();
    void _chiusura();

    ServiziAggiornamento _servizi;
    Navigatore& _navigatore;
    const bool _obbligatorio;
    Vista _vista = Vista::ultima;
    std::optional<Chiave> _chiave;
    int _costruzioni = 0;
    std::optional<int> _contiAperti;
    bool _contiChiesti = false;

    QVBoxLayout* _scatola;
    QPointer<QWidget> _contenuto;
    // Pieces of the shown view updated in place.
    QPointer<BarraProgresso> _barra;
    QPointer<QLabel> _ricevuti;
    QPointer<aggiornamento::Info> _avvisoConti;
};

}  // namespace tavolex::ui
