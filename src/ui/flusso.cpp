/*
 * Wraps items onto lines with a single pass, disponi(), for both measuring and placing:
 * heightForWidth() runs it dry and setGeometry() runs it for real, so both break lines at the same
 * points for one width. sizeHint() describes one unbroken line, minimumSize() the largest single
 * item. Items that report themselves empty take neither room nor gap.
 */
#include "ui/flusso.h"

#include <QWidget>
#include <algorithm>

namespace tavolex::ui {

LayoutFlusso::LayoutFlusso(QWidget* parent, int spazioOrizzontale, int spazioVerticale)
    : QLayout(parent), _spazioX(spazioOrizzontale), _spazioY(spazioVerticale) {
    setContentsMargins(0, 0, 0, 0);
}

LayoutFlusso::~LayoutFlusso() {
    while (QLayoutItem* voce = takeAt(0)) delete voce;
}

void LayoutFlusso::addItem(QLayoutItem* item) {
    _voci.append(item);
}

// The item leaves the list and belongs to the caller; the null past the end is what stops the
// destructor's loop.
QLayoutItem* LayoutFlusso::takeAt(int indice) {
    if (indice < 0 || indice >= _voci.size()) return nullptr;
    return _voci.takeAt(indice);
}

int LayoutFlusso::heightForWidth(int larghezza) const {
    // The height can be 0: disponi() reads only the rectangle's position and width.
    return disponi(QRect(0, 0, larghezza, 0), true);
}

QSize LayoutFlusso::sizeHint() const {
    // One line when there is room; the width it would take.
    int larghezza = 0;
    int altezza = 0;
    for (QLayoutItem* voce : _voci) {
        if (voce->isEmpty()) continue;
        const QSize s = voce->sizeHint();
        larghezza += (larghezza > 0 ? _spazioX : 0) + s.width();
        altezza = std::max(altezza, s.height());
    }
    const QMargins m = contentsMargins();
    return {larghezza + m.left() + m.right(), altezza + m.top() + m.bottom()};
}

QSize LayoutFlusso::minimumSize() const {
    QSize minimo;
    for (QLayoutItem* voce : _voci) {
        if (!voce->isEmpty()) minimo = minimo.expandedTo(voce->minimumSize());
    }
    const QMargins m = contentsMargins();
    return minimo + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void LayoutFlusso::setGeometry(const QRect& rettangolo) {
    QLayout::setGeometry(rettangolo);
    disponi(rettangolo, false);
}

int LayoutFlusso::disponi(const QRect& rettangolo, bool prova) const {
    const QMargins m = contentsMargins();
    const QRect area = rettangolo.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int altezzaRiga = 0;
    bool vuoto = true;
    for (QLayoutItem* voce : _voci) {
        if (voce->isEmpty()) continue;
        QSize s = voce->sizeHint().boundedTo(voce->maximumSize()).expandedTo(voce->minimumSize());
        // An item wider than the whole line takes the line, cut to it.
        s.setWidth(std::min(s.width(), std::max(1, area.width())));
        // right() is the last pixel inside, hence the + 1. In a width of 100 with gaps of 8, items
        // of 40 start at 0 and 48; the third would span 96 to 136, so it wraps. The first item of
        // a line never wraps.
        if (x > area.x() && x + s.width() > area.right() + 1) {
            x = area.x();
            y += altezzaRiga + _spazioY;
            altezzaRiga = 0;
        }
        if (!prova) voce->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + _spazioX;
        altezzaRiga = std::max(altezzaRiga, s.height());
        vuoto = false;
    }
    const int usata = vuoto ? 0 : y + altezzaRiga - area.y();
    return usata + m.top() + m.bottom();
}

}  // namespace tavolex::ui
