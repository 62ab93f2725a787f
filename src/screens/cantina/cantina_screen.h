#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "data/cantina_repo.h"
#include "screens/cantina/servizi_cantina.h"
#include "ui/osservazione.h"
#include "ui/pagina_sezione.h"

class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace tavolex::ui {

class BottoneBordo;
class BottoneIcona;
class BottonePieno;
class DettaglioVino;
class ModelloVini;
class SegueTablet;
class TabellaVini;

// The section "Cantina": the wines with their stock, searched and filtered
// by type or below stock, one wine's detail with its movements, new wines,
// an import from a sheet and a load of several wines at once. It keeps no
// copy of the data: it shows the live list of the current search.
class CantinaScreen : public PaginaDueForme {
    Q_OBJECT

public:
    explicit CantinaScreen(ServiziCantina servizi, QWidget* parent = nullptr);
    ~CantinaScreen() override;

    // The list of the current search, empty until it has arrived.
    QList<VinoCantina> vini() const;
    const std::optional<QString>& filtro() const { return _filtro; }
    std::optional<qint64> selezionato() const { return _selezionato; }
    // The tablet's detail panel, null when none is shown.
    DettaglioVino* dettaglio() const;
    ModelloVini* modello() const { return _modello; }

private:
    using Vini = Osservazione<QList<VinoCantina>>;

    void _ricerca(const QString& testo);
    void _filtra(const std::optional<QString>& chiave);
    void _seleziona(qint64 prodottoId);
    void _apriScheda(const VinoCantina& vino);
    void _nuovoVino();
    void _caricaBottiglie(const QList<VinoCantina>& vini);
    void _importa();
    void _avviso(const QString& testo);

    // The form for the window's size, built once per form; _aggiorna then
    // shows the state in it.
    QWidget* _tablet() override;
    QWidget* _telefono() override;
    QWidget* _campoRicerca(int larghezza);
    QScrollArea* _strisciaFiltri();
    QWidget* _principaleCon(QWidget* contenuto);
    void _aggiorna() override;
    void _filtri(const QStringList& tipi, int sotto);
    void _pannello(const std::optional<VinoCantina>& vino, bool nessunVino);

    ServiziCantina _servizi;
    QString _cerca;
    Vini* _vini = nullptr;
    std::optional<QString> _filtro;
    std::optional<qint64> _selezionato;
    ModelloVini* _modello;

    QPointer<QScrollArea> _chips;
    QPointer<QStackedLayout> _principale;
    QPointer<QWidget> _carica;
    QPointer<QStackedLayout> _lato;
    QPointer<QLabel> _vuoto;
    QPointer<DettaglioVino> _dettaglio;
    // What the chips show now: a redraw with the same types and count only
    // moves the selection.
    std::optional<QPair<QStringList, int>> _chipsDi;
};

}  // namespace tavolex::ui
