#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "data/cantina_repo.h"
#include "screens/cantina/servizi_cantina.h"
#include "ui/osservazione.h"

class QLabel;
class QStackedLayout;

namespace tavolex::ui {

class EtichettaCifre;
class ModelloMovimenti;

// One wine of the cellar: name, subtitle, its stock against its minimum,
// the buttons that record movements by hand, its product card and its
// latest movements, which follow the database. Its head shows the wine it
// was last given: the tablet hands it each new state of the wine, the
// phone's sheet keeps the wine as it was when tapped.
class DettaglioVino : public QWidget {
    Q_OBJECT

public:
    DettaglioVino(ServiziCantina servizi, const VinoCantina& vino, QWidget* parent = nullptr);

    // Shows another state of the same wine (its movement list stays).
    void imposta(const VinoCantina& vino);
    const VinoCantina& vino() const { return _vino; }

    ModelloMovimenti* movimenti() const { return _modello; }
    // The movement list has arrived.
    bool movimentiPronti() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _quantita(const QString& tipo, const QString& titolo,
                   const QString& causale = QStringLiteral("MANUALE"), bool conNota = true);
    void _inventario();
    void _scheda();
    void _mostraMovimenti();
    void _tinte();
    // What a failed write shows: in the snack bar while the panel is shown.
    SuErrore _suErrore() const;

    ServiziCantina _servizi;
    VinoCantina _vino;
    Osservazione<QList<MovimentoVista>>* _osservazione;

    QLabel* _nome = nullptr;
    QLabel* _sotto = nullptr;
    EtichettaCifre* _giacenza = nullptr;
    QLabel* _scorta = nullptr;
    QLabel* _inCantina = nullptr;
    QStackedLayout* _pagineMovimenti = nullptr;
    ModelloMovimenti* _modello = nullptr;
};

}  // namespace tavolex::ui
