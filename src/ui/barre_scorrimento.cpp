#include "ui/barre_scorrimento.h"

#include <QAbstractScrollArea>
#include <QWidget>

namespace tavolex::ui {

void decidiBarre(QWidget* radice) {
    for (QAbstractScrollArea* area : radice->findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisible()) continue;
        // Setting a policy lays the bars out at once, for the range they have.
        area->setVerticalScrollBarPolicy(area->verticalScrollBarPolicy());
        area->setHorizontalScrollBarPolicy(area->horizontalScrollBarPolicy());
    }
}

}  // namespace tavolex::ui
