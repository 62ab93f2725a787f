/*
 * Lays out text character by character, giving 0 to 9 one shared cell width and other characters
 * their own advance. The measuring and the drawing functions follow the same rule, so alignment
 * and the label's size hint match what is painted.
 */
#include "ui/cifre.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavolex::ui {

namespace {

bool cifra(QChar c) {
    return c >= u'0' && c <= u'9';
}

qreal cella(const QFontMetricsF& m) {
    qreal massima = 0;
    for (char16_t c = u'0'; c <= u'9'; ++c) massima = std::max(massima, m.horizontalAdvance(QChar(c)));
    return massima;
}

}  // namespace

qreal larghezzaCifre(const QFont& font, const QString& testo) {
    const QFontMetricsF m(font);
    const qreal lato = cella(m);
    qreal larghezza = 0;
    for (const QChar c : testo) larghezza += cifra(c) ? lato : m.horizontalAdvance(c);
    return larghezza;
}

void disegnaCifre(QPainter& p, const QRectF& area, Qt::Alignment allineamento, const QFont& font,
                  const QString& testo) {
    const QFontMetricsF m(font);
    const qreal lato = cella(m);
    const qreal larghezza = larghezzaCifre(font, testo);
    qreal x = area.left();
    if (allineamento & Qt::AlignRight) {
        x = area.right() - larghezza;
    } else if (allineamento & Qt::AlignHCenter) {
        x = area.center().x() - larghezza / 2;
    }
    // Centres the line on the area: with a centre at 20, ascent 16 and descent 4, the baseline is
    // 26 and the text spans 10 to 30.
    const qreal base = area.center().y() + (m.ascent() - m.descent()) / 2;
    // Keeps the font set here from staying on the caller's painter.
    p.save();
    p.setFont(font);
    for (const QChar c : testo) {
        const qreal passo = cifra(c) ? lato : m.horizontalAdvance(c);
        // In a cell 10 wide, a digit 6 wide moves 2 right; the step stays 10.
        const qreal scarto = cifra(c) ? (lato - m.horizontalAdvance(c)) / 2 : 0;
        p.drawText(QPointF(x + scarto, base), QString(c));
        x += passo;
    }
    p.restore();
}

QSize EtichettaCifre::sizeHint() const {
    const QMargins m = contentsMargins();
    // The margins are added because painting stays inside contentsRect().
    return {static_cast<int>(std::ceil(larghezzaCifre(font(), text()))) + m.left() + m.right(),
            static_cast<int>(std::ceil(QFontMetricsF(font()).height())) + m.top() + m.bottom()};
}

void EtichettaCifre::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(palette().color(QPalette::WindowText));
    disegnaCifre(p, contentsRect(), alignment(), font(), text());
}

}  // namespace tavolex::ui
