#pragma once

#include <QList>
#include <QPointF>
#include <QWidget>
#include <functional>

#include "data/zelto_repo.h"

namespace tavolex::ui {

class TavoloTile;

// The room's plan: every table at its stored place, scaled to fit. The tiles
// are kept across emissions and only given their new state, so a change
// repaints without rebuilding a widget per table.
class PiantinaSala : public QWidget {
    Q_OBJECT

public:
    PiantinaSala(std::function<void(const TavoloStato&)> tocca,
                 std::function<void(qint64, QPointF)> sposta, QWidget* parent = nullptr);

    void imposta(const QList<TavoloStato>& stati, bool modifica);
    const QList<TavoloTile*>& tessere() const { return _tessere; }
    double scala() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void disponi();

    std::function<void(const TavoloStato&)> _tocca;
    // Kept for the drag of the plan editor.
    std::function<void(qint64, QPointF)> _sposta;
    QList<TavoloStato> _stati;
    QList<TavoloTile*> _tessere;
    bool _modifica = false;
};

}  // namespace tavolex::ui
