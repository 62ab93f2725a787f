#include "ui/riga_a_capo.h"

#include <QWidget>
#include <algorithm>

namespace tavolex::ui {

RigaACapo::RigaACapo(QWidget* parent, int spazioOrizzontale, int spazioVerticale)
    : QLayout(parent), _orizzontale(spazioOrizzontale), _verticale(spazioVerticale) {
    setContentsMargins(0, 0, 0, 0);
}

RigaACapo::~RigaACapo() {
    while (QLayoutItem* voce = takeAt(0)) delete voce;
}

void RigaACapo::addItem(QLayoutItem* voce) {
    _voci.append(voce);
}

int RigaACapo::count() const {
    return int(_voci.size());
}

QLayoutItem* RigaACapo::itemAt(int indice) const {
    return _voci.value(indice);
}

QLayoutItem* RigaACapo::takeAt(int indice) {
    if (indice < 0 || indice >= _voci.size()) return nullptr;
    return _voci.takeAt(indice);
}

int RigaACapo::heightForWidth(int larghezza) const {
    return disponi(QRect(0, 0, larghezza, 0), false);
}

QSize RigaACapo::minimumSize() const {
    QSize misura;
    for (const QLayoutItem* voce : _voci) misura = misura.expandedTo(voce->minimumSize());
    const QMargins m = contentsMargins();
    return misura + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize RigaACapo::sizeHint() const {
    // One line with everything, as wide as it asks.
    int larghezza = 0;
    int altezza = 0;
    for (const QLayoutItem* voce : _voci) {
        if (voce->isEmpty()) continue;
        if (larghezza > 0) larghezza += _orizzontale;
        larghezza += voce->sizeHint().width();
        altezza = std::max(altezza, voce->sizeHint().height());
    }
    const QMargins m = contentsMargins();
    return {larghezza + m.left() + m.right(), altezza + m.top() + m.bottom()};
}

void RigaACapo::setGeometry(const QRect& rettangolo) {
    QLayout::setGeometry(rettangolo);
    disponi(rettangolo, true);
}

int RigaACapo::disponi(const QRect& rettangolo, bool applica) const {
    const QRect area = rettangolo.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int altaRiga = 0;
    for (QLayoutItem* voce : _voci) {
        if (voce->isEmpty()) continue;
        QSize misura = voce->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        misura = misura.expandedTo(voce->minimumSize());
        if (x > area.x() && x + misura.width() > area.right() + 1) {
            x = area.x();
            y += altaRiga + _verticale;
            altaRiga = 0;
        }
        if (applica) voce->setGeometry(QRect(QPoint(x, y), misura));
        x += misura.width() + _orizzontale;
        altaRiga = std::max(altaRiga, misura.height());
    }
    const QMargins m = contentsMargins();
    return y + altaRiga - rettangolo.y() + m.bottom();
}

}  // namespace tavolex::ui
