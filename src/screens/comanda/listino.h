#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "data/zelto_repo.h"
#include "screens/comanda/prodotti_listino.h"
#include "ui/osservazione.h"

class QLabel;
class QLineEdit;
class QHBoxLayout;

namespace tavolex::ui {

class Chip;
class EtichettaAdattata;
class LayoutFlusso;
class PannelloVariazioni;
class Tondo;

// Whether "Preferiti" is highlighted: no category and a search exactly empty
// (a search of spaces lists as empty but highlights nothing).
bool preferitiEvidenziati(std::optional<qint64> categoria, const QString& cerca);

// What the catalogue's controls run (the order screen's actions).
struct AzioniListino {
    std::function<void(std::optional<qint64> categoriaId)> categoria;
    std::function<void(const QString&)> cerca;
    std::function<void(qint64 giro)> uscita;
    std::function<void(const ProdottoListino&)> aggiungi;
    std::function<void(const ProdottoListino&)> info;
    std::function<void()> voceLibera;
    std::function<void(const RigaComanda&)> nota;
    // The phone header's back.
    std::function<void()> indietro;
};

// What the order screen hands to its catalogue at each redraw.
struct DatiListino {
    const ComandaVista* comanda = nullptr;
    QList<Categoria> categorie;
    std::optional<qint64> categoria;
    QString cerca;
    std::optional<qint64> uscita;
    std::optional<RigaVista> riga;
};

// The order page's catalogue: search (tablet), courses, category chips, the
// products and, on a tablet, the free variations of the selected row. It
// holds none of the screen's state: each `imposta` brings it up to what the
// screen holds. It keeps only the watch of the products for the current
// category and search, made again when either changes and never for a mere
// redraw, so a value of an old pair never reaches the screen.
class Listino : public QWidget {
    Q_OBJECT

public:
    Listino(ZeltoRepo& repo, AzioniListino azioni, bool tablet, QWidget* parent = nullptr);

    void imposta(const DatiListino& dati);

    bool tablet() const { return _tablet; }
    // How many product watches it has made (a test hook).
    int osservazioniProdotti() const { return _osservazioni; }
    QLineEdit* campoCerca() const { return _campo; }
    GrigliaProdotti* griglia() const { return _griglia; }
    ElencoProdotti* elenco() const { return _elenco; }
    PannelloVariazioni* variazioni() const { return _variazioni; }
    // "Preferiti" first, then one per category.
    QList<Chip*> chips() const { return _chips; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* creaUscite(bool etichetta);
    QWidget* creaTestataTelefono();
    void osservaProdotti(std::optional<qint64> categoria, const QString& cerca);
    void mostraProdotti();
    void aggiornaChips(const DatiListino& dati);

    ZeltoRepo& _repo;
    AzioniListino _azioni;
    const bool _tablet;
    AzioniProdotto _azioniProdotto;

    // The products of (category, trimmed search).
    Osservazione<QList<ProdottoListino>>* _prodotti = nullptr;
    std::optional<std::pair<std::optional<qint64>, QString>> _chiave;
    int _osservazioni = 0;
    QHash<qint64, double> _quantita;

    QLineEdit* _campo = nullptr;
    QList<Tondo*> _uscite;
    QWidget* _contenitoreChips = nullptr;
    QHBoxLayout* _rigaChips = nullptr;
    LayoutFlusso* _flussoChips = nullptr;
    QList<Chip*> _chips;
    QList<std::pair<std::optional<qint64>, QString>> _vociChips;
    GrigliaProdotti* _griglia = nullptr;
    ElencoProdotti* _elenco = nullptr;
    PannelloVariazioni* _variazioni = nullptr;
    EtichettaAdattata* _titolo = nullptr;
    QLabel* _coperti = nullptr;
};

}  // namespace tavolex::ui
