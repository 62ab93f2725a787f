#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "data/conto_repo.h"
#include "ui/osservazione.h"

class QComboBox;

namespace tavolex::ui {

class _Attesa;
class _Riquadro;
class _RigaStato;

// The pre-bill printer card: "Nessuna stampante" and every printer, active
// or not, in a drop-down showing the stored choice. A choice of the user is
// stored at once; a failed store shows its error on the card and puts the
// drop-down back to what is stored.
// Thread-safety: UI thread only.
class _Preconto : public QWidget {
    Q_OBJECT

public:
    explicit _Preconto(ContoRepo& conto, QWidget* parent = nullptr);

    // The printer shown as chosen (none: "Nessuna stampante").
    std::optional<qint64> scelta() const { return _scelta; }
    bool caricato() const { return _caricato; }

private:
    void _forse();
    void _riempi();
    void _scegli(int indice);

    ContoRepo& _conto;
    Osservazione<QList<Stampante>>* _stampanti;
    std::optional<qint64> _scelta;
    // What the setting holds as far as this card knows: the stored choice
    // read at first, then each store that succeeded.
    std::optional<qint64> _salvata;
    // Each store is numbered; only the latest one may put the box back.
    int _ultimoSalvataggio = 0;
    bool _caricato = false;
    _Attesa* _attesa;
    _Riquadro* _riquadro;
    QComboBox* _scatola;
    _RigaStato* _errore;
};

}  // namespace tavolex::ui
