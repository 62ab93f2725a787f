/*
 * A line-wrapping layout in which measuring and placing share one routine, disponi. heightForWidth
 * runs it without touching the items and setGeometry runs it to move them, so the height announced
 * for a width is the height then used. The layout owns its items: takeAt passes an item to the
 * caller, and the destructor deletes those still held.
 */
#include "ui/riga_a_capo.h"

#include <QList>
#include <QWidget>
#include <algorithm>
#include <utility>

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

// The null answer past the end is what stops the destructor's loop.
QLayoutItem* RigaACapo::takeAt(int indice) {
    if (indice < 0 || indice >= _voci.size()) return nullptr;
    return _voci.takeAt(indice);
}

int RigaACapo::heightForWidth(int larghezza) const {
    return disponi(QRect(0, 0, larghezza, 0), false);
}

// The widest single item sets the minimum width, not the sum, because a line can break before any
// item.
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
    // With Qt::AlignRight (setAlignment) each line ends at the right edge.
    const bool aDestra = alignment().testFlag(Qt::AlignRight);
    QList<std::pair<QLayoutItem*, QSize>> riga;
    int x = area.x();
    int y = area.y();
    int altaRiga = 0;
    auto chiudiRiga = [&] {
        if (applica) {
            // x stands one gap past the last item, so that gap is taken off first. With an area
            // 200 wide from 0, a gap of 8 and items ending at 150, x is 158 and the line moves
            // right by 50.
            const int spostamento =
                aDestra ? std::max(0, area.right() + 1 - (x - _orizzontale)) : 0;
            int cx = area.x() + spostamento;
            for (const auto& [voce, misura] : riga) {
                voce->setGeometry(QRect(QPoint(cx, y), misura));
                cx += misura.width() + _orizzontale;
            }
        }
        riga.clear();
    };
    for (QLayoutItem* voce : _voci) {
        if (voce->isEmpty()) continue;
        QSize misura = voce->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        // The minimum size wins over the area's width, so an item that cannot shrink enough sticks
        // out.
        misura = misura.expandedTo(voce->minimumSize());
        // The first item of a line never wraps, otherwise one wider than the area would leave an
        // empty line above it. QRect::right() is the last pixel inside, hence the + 1.
        if (x > area.x() && x + misura.width() > area.right() + 1) {
            chiudiRiga();
            x = area.x();
            y += altaRiga + _verticale;
            altaRiga = 0;
        }
        riga.append({voce, misura});
        x += misura.width() + _orizzontale;
        altaRiga = std::max(altaRiga, misura.height());
    }
    // The loop closes a line only when another follows, so the last one is placed here.
    chiudiRiga();
    const QMargins m = contentsMargins();
    // y started below the top margin, so only the bottom one is still to add.
    return y + altaRiga - rettangolo.y() + m.bottom();
}

}  // namespace tavolex::ui
