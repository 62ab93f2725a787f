#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "data/conto_repo.h"
#include "data/vies.h"
#include "screens/conto/calcoli_conto.h"
#include "ui/chiedi_permesso.h"
#include "ui/osservazione.h"
#include "ui/pendenti.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tavolex::esiti {
class Emissione;
}  // namespace tavolex::esiti

namespace tavolex::ui {

class BottonePieno;
class Navigatore;
class Occupato;
class SegueTablet;
class VeloOccupato;

namespace conto {
class Banner;
class CartaImporto;
class DivisioneConto;
class DocumentoConto;
class IncassoConto;
class Testata;
}  // namespace conto

// What the bill screen works with.
struct ServiziConto {
    ContoRepo& conto;
    // The invoice customer's VAT-number lookup.
    Vies& vies;
    // The application's issue of documents: it outlives the page.
    esiti::Emissione& emissione;
    Navigatore& navigatore;
    ChiediPermesso permesso;
    // Holds the steps that must finish once the user has answered.
    Pendenti& pendenti;
};

// The bill page of one order: what is still to pay, how it is divided, the
// payments entered and the document to issue. It answers true once the order
// has been settled; its back action answers nothing. The remainder and the
// payment methods are watched, so a change made anywhere redraws it; the
// part to pay is asked of ContoRepo::calcolaParte at every redraw. The page
// keeps the layout, the live data, the busy state and the main button; the
// division, the payment entry and the document are parts that own their
// state and pieces, and report their changes to it.
// Thread-safety: UI thread only.
class ContoScreen : public QWidget {
    Q_OBJECT

public:
    ContoScreen(qint64 comandaId, ServiziConto servizi, QWidget* parent = nullptr);
    ~ContoScreen() override;

    qint64 comandaId() const { return _comandaId; }

    // What the last redraw computed from the state and the remainder.
    struct Calcolo {
        Parte parte;
        // The part minus the discount; what is still to collect of it.
        qint64 daPagare = 0;
        qint64 rimanente = 0;
        conto::Corrente corrente;
        conto::Modo modo;
        conto::StatoAzione azione;
    };
    // None while the page waits for its data.
    const std::optional<Calcolo>& calcolo() const { return _calcolo; }

    // The page's parts and the state each owns.
    const conto::DivisioneConto& divisione() const { return *_divisione; }
    const conto::IncassoConto& incasso() const { return *_incasso; }
    const conto::DocumentoConto& documento() const { return *_documento; }
    Occupato* occupato() const { return _occupato; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool _pronto() const;
    const Residuo& _res() const;
    // Recomputes the derived values and updates what is shown, in place.
    void _ridisegna();
    // The layout for the window's size; the state stays.
    void _costruisci();
    QWidget* _layoutTablet();
    QWidget* _layoutTelefono();
    void _creaAzione();
    // A document left something to pay: the parts start again.
    void _ricomincia();
    void _daCapo();

    void _suAzione();
    void _emetti(const Residuo& residuo, qint64 daPagare);
    void _indietro();
    void _suOccupato(bool attivo);
    QString _testoOccupato() const;

    qint64 _comandaId;
    ServiziConto _servizi;

    Osservazione<Residuo>* _residuo;
    Osservazione<QList<ModalitaPagamento>>* _modalita;
    // The order's kept documents: told as being checked on the printer.
    Osservazione<QList<Documento>>* _tenuti;
    Occupato* _occupato;
    SegueTablet* _tablet;
    VeloOccupato* _velo;
    // The remainder the page showed when it turned busy: under an issue's
    // dialogs the dimmed page keeps what it showed, not the state to come.
    std::optional<Residuo> _residuoFermo;
    std::optional<Calcolo> _calcolo;

    conto::DivisioneConto* _divisione;
    conto::IncassoConto* _incasso;
    conto::DocumentoConto* _documento;

    // What is on screen, made again when the layout flips.
    QVBoxLayout* _colonna;
    QPointer<QWidget> _attesa;
    QPointer<QWidget> _corpo;
    bool _corpoTablet = false;
    QPointer<conto::Testata> _testata;
    QPointer<QLabel> _titoloTelefono;
    QPointer<conto::CartaImporto> _carta;
    // The phone's scrolling column, the amount's card at its top.
    QPointer<QScrollArea> _scorrimento;
    QPointer<conto::Banner> _banner;
    QPointer<QWidget> _slotLista;
    QPointer<QWidget> _slotDivisione;
    QPointer<QWidget> _slotTipoDocumento;
    QPointer<QLabel> _etichettaModo;
    QPointer<QLabel> _importoDaPagare;
    QPointer<BottonePieno> _azione;
};

}  // namespace tavolex::ui
