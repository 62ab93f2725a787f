/*
 * Paints an icon inside a fixed square touch target and, while pressed, a translucent disc of the
 * icon's own colour behind it.
 */
#include "ui/bottone_icona.h"

#include <QPainter>
#include <utility>

#include "ui/tocco.h"

namespace tavolex::ui {

BottoneIcona::BottoneIcona(Icona icona, const QString& suggerimento, std::function<QColor()> colore,
                           QWidget* parent)
    : QAbstractButton(parent), _icona(icona), _colore(std::move(colore)) {
    setToolTip(suggerimento);
    setAccessibleName(suggerimento);
    setFixedSize(kBersaglioMinimo, kBersaglioMinimo);
    setCursor(Qt::PointingHandCursor);
}

void BottoneIcona::setIcona(Icona icona, const QString& suggerimento) {
    // Both are compared, since the same icon may come with a new tooltip; an unchanged pair causes
    // no repaint.
    if (_icona == icona && toolTip() == suggerimento) return;
    _icona = icona;
    setToolTip(suggerimento);
    setAccessibleName(suggerimento);
    update();
}

void BottoneIcona::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colore = _colore();
    if (isDown()) {
        QColor velo = colore;
        // 30 of 255, about 12% opaque; the copy leaves `colore` solid for the icon.
        velo.setAlpha(30);
        p.setPen(Qt::NoPen);
        p.setBrush(velo);
        p.drawEllipse(rect());
    }
    disegnaIcona(p, QRectF(rect()).adjusted(10, 10, -10, -10), _icona, colore);
}

}  // namespace tavolex::ui
