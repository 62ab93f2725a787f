#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>

#include "data/zelto_repo.h"
#include "screens/sala/tavolo_tile.h"

namespace tavolex::ui {

class Navigatore;

// The room's plan on tablets: every table at its place, the plan scaled to
// fit and anchored top-left. In edit mode a dot grid shows and a table can be
// dragged to a free place on the grid; a drop shows at once and is saved
// through the move action, and a failed save shows in the snack bar of the
// navigator the plan is shown in. Positions, sizes and movements are in plan
// units.
class PiantinaSala : public QWidget {
    Q_OBJECT

public:
    using Tocca = std::function<void(const TavoloStato&)>;
    // Saves a table's new position; its failure puts the table back.
    using Sposta = std::function<QFuture<qint64>(const Tavolo&, QPointF)>;

    PiantinaSala(Tocca tocca, Sposta sposta, Navigatore& navigatore, QWidget* parent = nullptr);
    ~PiantinaSala() override;

    // A new emission or a change of mode; a drag in progress ends without a
    // save when edit mode goes off or its table goes away.
    void imposta(const QList<TavoloStato>& stati, bool modifica);

    // The tiles in the order of the states given.
    const QList<TavoloTile*>& tessere() const { return _tessere; }
    TavoloTile* tessera(qint64 id) const { return _perId.value(id); }
    // Plan pixels per plan unit.
    double scala() const;
    QSizeF tela() const { return _tela; }
    std::optional<qint64> trascinato() const { return _trascinato; }
    bool sovrapposto() const { return _sovrapposto; }
    // Where a table shows now: while dragged, after a drop until the stored
    // place catches up, else its stored place.
    QPointF posizione(qint64 id) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Where the pointer stands in the gesture on a tile.
    enum class Gesto { nessuno, premuto, trascina, concluso };

    const TavoloStato* statoDi(qint64 id) const;
    QPointF _pos(const Tavolo& t) const;
    QRectF _rettangolo(const Tavolo& t) const;
    TavoloTile::Vista vistaDi(const TavoloStato& stato) const;
    void _tavolo(TavoloTile* tessera, const TavoloStato& stato);
    void _inizia(const Tavolo& t);
    void _muovi(const Tavolo& t, QPointF movimento);
    void _lascia(const Tavolo& t);
    void _annulla();

    bool suTessera(TavoloTile* tessera, QEvent* evento);
    void fineTrascinamento();
    void ricalcolaTela();
    void disponi();
    void colloca(TavoloTile* tessera, const Tavolo& t, double s);
    void ordina();
    void salvato(qint64 id, QPointF posizione, QFuture<qint64> esito);
    const QPixmap& punti();

    Tocca _tocca;
    Sposta _sposta;
    Navigatore& _navigatore;
    QList<TavoloStato> _stati;
    QList<TavoloTile*> _tessere;
    QHash<qint64, TavoloTile*> _perId;
    bool _modifica = false;

    QHash<qint64, QPointF> _posizioni;
    std::optional<qint64> _trascinato;
    QPointF _inizio;
    QPointF _spostamento;
    QPointF _attuale;
    bool _sovrapposto = false;
    QSizeF _tela{780, 620};

    // The gesture of the pressed tile, in global pixels.
    Gesto _gesto = Gesto::nessuno;
    QPointer<TavoloTile> _premuta;
    QPointF _pressione;
    QPointF _ultimo;

    QPixmap _punti;
    QString _chiavePunti;
    SalaVuota* _vuota = nullptr;
};

}  // namespace tavolex::ui
