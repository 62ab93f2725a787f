#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include "data/conto_repo.h"
#include "screens/impostazioni/scheda_stampante.h"
#include "ui/osservazione.h"

class QVBoxLayout;

namespace tavolex {
class StampaCucina;
class StampaFiscale;
}  // namespace tavolex

namespace tavolex::ui {

class _Attesa;

// The fiscal printer's card, from the company row read once when the page is
// built: its address, port and make, stored and then tested through the
// fiscal printing service against what was just stored.
// Thread-safety: UI thread only.
class _StampanteFiscale : public QWidget {
    Q_OBJECT

public:
    _StampanteFiscale(ContoRepo& conto, StampaFiscale& stampaFiscale, QWidget* parent = nullptr);

    // Null until the company row has been read.
    _SchedaStampante* scheda() const { return _scheda; }

private:
    void _crea(const std::optional<Azienda>& azienda);

    ContoRepo& _conto;
    StampaFiscale& _stampaFiscale;
    _Attesa* _attesa;
    QPointer<_SchedaStampante> _scheda;
};

// One card per ticket printer of the live list, active or not, in the list's
// order. Each card belongs to its printer's id, so what was typed and a test's
// answer survive every new emission of the list.
// Thread-safety: UI thread only.
class _StampantiComande : public QWidget {
    Q_OBJECT

public:
    _StampantiComande(ContoRepo& conto, StampaCucina& stampaCucina, QWidget* parent = nullptr);

    _SchedaStampante* scheda(qint64 id) const { return _schede.value(id); }
    QList<qint64> ordine() const { return _ordine; }

private:
    void _aggiorna();
    QString _descrizione(qint64 id) const;

    ContoRepo& _conto;
    StampaCucina& _stampaCucina;
    Osservazione<QList<Stampante>>* _stampanti;
    QVBoxLayout* _colonna;
    QMap<qint64, _SchedaStampante*> _schede;
    QList<qint64> _ordine;
};

}  // namespace tavolex::ui
