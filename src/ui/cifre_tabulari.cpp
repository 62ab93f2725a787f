/*
 * Measures and draws one line of text character by character, each digit in a cell as wide as the
 * widest of 0 to 9. The drawing function measures the whole line first to find its start, then
 * advances by the same steps. It takes the font from the painter, so the font must be set before
 * the call, as the widget's paintEvent() does.
 */
#include "ui/cifre_tabulari.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tavolex::ui {

namespace {

qreal cella(const QFontMetricsF& m) {
    qreal massima = 0;
    for (char c = '0'; c <= '9'; ++c) massima = std::max(massima, m.horizontalAdvance(QChar(c)));
    return massima;
}

}  // namespace

qreal larghezzaTabulare(const QFont& font, const QString& testo) {
    const QFontMetricsF m(font);
    const qreal cifra = cella(m);
    qreal larghezza = 0;
    for (const QChar c : testo) larghezza += c.isDigit() ? cifra : m.horizontalAdvance(c);
    return larghezza;
}

void disegnaTabulare(QPainter& p, const QRectF& area, const QString& testo, Qt::Alignment allinea) {
    const QFontMetricsF m(p.font());
    const qreal cifra = cella(m);
    const qreal larghezza = larghezzaTabulare(p.font(), testo);
    qreal x = area.left();
    // In an area 100 wide from 0, a line of 64 starts at 36 when right-aligned and at 18 when
    // centred; with neither flag it starts at the left edge.
    if (allinea & Qt::AlignRight) x = area.right() - larghezza;
    else if (allinea & Qt::AlignHCenter) x = area.center().x() - larghezza / 2;
    const qreal linea = area.center().y() + (m.ascent() - m.descent()) / 2;
    for (const QChar c : testo) {
        if (c.isDigit()) {
            // Each digit centred in its cell.
            p.drawText(QPointF(x + (cifra - m.horizontalAdvance(c)) / 2, linea), QString(c));
            x += cifra;
        } else {
            p.drawText(QPointF(x, linea), QString(c));
            x += m.horizontalAdvance(c);
        }
    }
}

TestoTabulare::TestoTabulare(std::function<QColor()> colore, Qt::Alignment allinea,
                             QWidget* parent)
    : QWidget(parent), _colore(std::move(colore)), _allinea(allinea) {}

void TestoTabulare::setTesto(const QString& testo) {
    if (testo == _testo) return;
    _testo = testo;
    setAccessibleName(testo);
    // New text may need another width, so the layout is told as well as the painting.
    updateGeometry();
    update();
}

QSize TestoTabulare::sizeHint() const {
    // Rounded up with one pixel to spare: a line of 63.2 asks for 65.
    return {static_cast<int>(std::ceil(larghezzaTabulare(font(), _testo))) + 1,
            fontMetrics().height()};
}

QSize TestoTabulare::minimumSizeHint() const {
    return sizeHint();
}

void TestoTabulare::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(_colore());
    disegnaTabulare(p, QRectF(rect()), _testo, _allinea);
}

}  // namespace tavolex::ui
