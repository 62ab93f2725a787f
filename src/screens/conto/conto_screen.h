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
class QVBoxLayout;

namespace tavolex::ui {

class BottoneBordo;
class BottonePieno;
class Emissione;
class Navigatore;
class Occupato;
class SegueTablet;
class Sovrapposizione;
class VeloOccupato;

namespace conto {
class Banner;
class CartaImporto;
class CasellaRicevuto;
class GrigliaPagamenti;
class ListaVoci;
class PannelloTastierino;
class PulsantiDivisione;
class TipoDocumento;
class Rapidi;
class Riassunto;
class Tastierino;
class Testata;
}  // namespace conto

// What the bill screen works with.
struct ServiziConto {
    ContoRepo& conto;
    // The invoice customer's VAT-number lookup.
    Vies& vies;
    // The application's issue of documents: it outlives the page.
    Emissione& emissione;
    Navigatore& navigatore;
    ChiediPermesso permesso;
    // Holds the steps that must finish once the user has answered.
    Pendenti& pendenti;
};

// The bill page of one order: what is still to pay, how it is divided, the
// payments entered and the document to issue. It answers true once the order
// has been settled; its back action answers nothing. The remainder and the
// payment methods are watched, so a change made anywhere redraws it; the
// part to pay is asked of ContoRepo::calcolaParte at every redraw.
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

    const std::optional<ModalitaPagamento>& modalitaScelta() const { return _modalitaScelta; }
    const QString& digitato() const { return _digitato; }
    const QList<PagamentoConto>& pagamenti() const { return _pagamenti; }
    qint64 sconto() const { return _scontoCent; }
    bool split() const { return _split; }
    const Selezione& selezione() const { return _selezione; }
    qint64 copertiScelti() const { return _copertiScelti; }
    const std::optional<conto::PosizioneQuota>& posizioneQuota() const { return _posizioneQuota; }
    const std::optional<Cliente>& cliente() const { return _cliente; }
    std::optional<qint64> importoLibero() const { return _importoLibero; }
    bool fattura() const { return _fattura; }
    Occupato* occupato() const { return _occupato; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // ---- Live data and redraw
    bool _pronto() const;
    const Residuo& _res() const;
    Parte _parte(const Residuo& residuo) const;
    bool _contanti() const;
    // Recomputes the derived values and updates what is shown, in place.
    void _ridisegna();
    // The layout for the window's size; the state stays.
    void _costruisci();
    QWidget* _layoutTablet();
    QWidget* _layoutTelefono();
    void _creaPagamento(int altezzaTile);
    void _creaDivisione();

    // ---- Payment entry
    void _scegliModalita(const ModalitaPagamento& modalita);
    void _tasto(const QString& tasto);
    void _importo(qint64 cent);
    void _esatto();
    void _togliPagamento(int indice);
    void _aggiungiParziale(qint64 daPagare);
    void _apriTastierino();

    // ---- Dividing the bill and the discount
    void _alternaSplit();
    void _quota(const Residuo& residuo);
    void _scegli(const RigaComanda& riga, double quantita);
    void _scegliCoperti(qint64 coperti);
    void _sconto(qint64 totale);

    // ---- Frame
    void _azzeraPagamenti();
    void _avviso(const QString& testo);
    void _indietro();
    void _suOccupato(bool attivo);
    QString _testoOccupato() const;

    // ---- Main button and document
    void _suAzione();
    QWidget* _tipoDocumento();
    void _scegliTipo(bool fattura);
    void _scegliCliente();
    void _emetti(const Residuo& residuo, qint64 daPagare);
    // After a document came out; `presa` keeps the page busy until the end.
    void _fatto(qint64 restoCent, std::optional<qint64> numero, std::shared_ptr<void> presa);
    void _chiudiSaldato();

    qint64 _comandaId;
    ServiziConto _servizi;

    // State of the page; see the data model of the bill.
    std::optional<ModalitaPagamento> _modalitaScelta;
    QString _digitato;
    QList<PagamentoConto> _pagamenti;
    qint64 _scontoCent = 0;
    bool _fattura = false;
    std::optional<Cliente> _cliente;
    bool _split = false;
    Selezione _selezione;
    qint64 _copertiScelti = 0;
    std::optional<conto::PosizioneQuota> _posizioneQuota;
    std::optional<qint64> _importoLibero;

    Osservazione<Residuo>* _residuo;
    Osservazione<QList<ModalitaPagamento>>* _modalita;
    Occupato* _occupato;
    SegueTablet* _tablet;
    VeloOccupato* _velo;
    // The remainder the page showed when it turned busy: under an issue's
    // dialogs the dimmed page keeps what it showed, not the state to come.
    std::optional<Residuo> _residuoFermo;
    std::optional<Calcolo> _calcolo;

    // What is on screen, made again when the layout flips.
    QVBoxLayout* _colonna;
    QPointer<QWidget> _attesa;
    QPointer<QWidget> _corpo;
    bool _corpoTablet = false;
    QPointer<conto::Testata> _testata;
    QPointer<QLabel> _titoloTelefono;
    QPointer<conto::CartaImporto> _carta;
    QPointer<conto::Banner> _banner;
    QPointer<QWidget> _slotLista;
    QPointer<conto::ListaVoci> _lista;
    QPointer<conto::PulsantiDivisione> _divisione;
    QPointer<QWidget> _slotDivisione;
    QPointer<QWidget> _slotTipoDocumento;
    QPointer<conto::TipoDocumento> _documento;
    QPointer<QLabel> _etichettaModo;
    QPointer<QLabel> _importoDaPagare;
    QPointer<conto::GrigliaPagamenti> _griglia;
    QPointer<conto::Riassunto> _riassunto;
    QPointer<BottonePieno> _azione;
    QPointer<conto::CasellaRicevuto> _ricevuto;
    QPointer<conto::Rapidi> _pulsantiRapidi;
    QPointer<conto::Tastierino> _tastierino;
    QPointer<BottoneBordo> _bottoneTastierino;
    QPointer<Sovrapposizione> _foglioTastierino;
    QPointer<conto::PannelloTastierino> _pannelloTastierino;
};

}  // namespace tavolex::ui
