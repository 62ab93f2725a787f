#pragma once

#include <QLayout>
#include <QList>

#include "ui/misure.h"

namespace tavolex::ui {

// A row of widgets that wraps onto the next line when the width runs out
// (buttons, chips), each at its preferred size, lines top-aligned.
// Thread-safety: UI thread only.
class RigaACapo : public QLayout {
public:
    explicit RigaACapo(QWidget* parent = nullptr, int spazioOrizzontale = spazio::normale,
                       int spazioVerticale = spazio::normale);
    ~RigaACapo() override;

    void addItem(QLayoutItem* voce) override;
    int count() const override;
    QLayoutItem* itemAt(int indice) const override;
    QLayoutItem* takeAt(int indice) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int larghezza) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rettangolo) override;

private:
    // Lays the items out in the rectangle (only measures unless `applica`);
    // answers the height used.
    int disponi(const QRect& rettangolo, bool applica) const;

    QList<QLayoutItem*> _voci;
    int _orizzontale;
    int _verticale;
};

}  // namespace tavolex::ui
