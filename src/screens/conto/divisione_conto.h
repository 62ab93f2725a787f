#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "data/conto_repo.h"
#include "screens/conto/calcoli_conto.h"
#include "ui/chiedi_permesso.h"

class QWidget;

namespace tavolex::ui {

class Navigatore;

namespace conto {

class ListaVoci;
class PulsantiDivisione;

// The bill page's division of the bill and its discount: items and covers
// chosen while splitting, a share, a discount. Each control changes this
// state in one step, clears what belonged to the previous part (the discount
// too) and reports the change, on which the page empties the payments and
// redraws. The part itself is always ContoRepo::calcolaParte's.
class DivisioneConto : public QObject {
public:
    // What it reads of the page, at the moment a button is pressed.
    struct Vista {
        // The total of the remainder shown; none while the page waits.
        std::function<std::optional<qint64>()> totaleResiduo;
        // The part's total of the last redraw, before the discount.
        std::function<std::optional<qint64>()> totaleParte;
    };

    // `schermata` is the bill page: the context of every reply, and the
    // parent of this object.
    DivisioneConto(Navigatore& navigatore, ChiediPermesso permesso, Vista vista,
                   std::function<void()> cambiata, QWidget* schermata);

    // The item list and the division buttons of a new layout, for the page
    // to place.
    void crea();
    ListaVoci* lista() const;
    PulsantiDivisione* pulsanti() const;

    // The part of that remainder this state asks for.
    Parte parte(const Residuo& residuo) const;
    Modo modo(const Residuo& residuo) const;
    // Shows the state; the list only when `conLista`.
    void imposta(const Residuo& residuo, const Parte& parte, bool conLista);
    // The division and the discount of a document.
    void completa(NuovoDocumento& nuovo, const Residuo& residuo) const;
    // After a document that left something to pay: the whole bill again, an
    // equal share moving to the next one.
    void dopoDocumento();
    // Every part dropped, the split of equal shares too: what is left changed.
    void azzera();

    bool split() const { return _split; }
    const Selezione& selezione() const { return _selezione; }
    qint64 copertiScelti() const { return _copertiScelti; }
    const std::optional<PosizioneQuota>& posizioneQuota() const { return _posizioneQuota; }
    std::optional<qint64> importoLibero() const { return _importoLibero; }
    qint64 sconto() const { return _scontoCent; }

private:
    void _alternaSplit();
    void _quota(qint64 totaleResiduo);
    void _scegli(const RigaComanda& riga, double quantita);
    void _scegliCoperti(qint64 coperti);
    void _sconto(qint64 totale);
    void _avviso(const QString& testo);

    Navigatore& _navigatore;
    ChiediPermesso _permesso;
    Vista _vista;
    std::function<void()> _cambiata;
    QWidget* _schermata;

    bool _split = false;
    Selezione _selezione;
    qint64 _copertiScelti = 0;
    std::optional<PosizioneQuota> _posizioneQuota;
    std::optional<qint64> _importoLibero;
    qint64 _scontoCent = 0;

    QPointer<ListaVoci> _lista;
    QPointer<PulsantiDivisione> _pulsanti;
};

}  // namespace conto
}  // namespace tavolex::ui
