/*
 * Measures and paints a flat button whose optional icon and label form one centred group. The
 * constructor sets the font on the widget itself, and both the size hint and the painting measure
 * with it. Painting lays the pressed veil first, then elides the label, places the group and draws
 * icon and text in one colour.
 */
#include "ui/bottone_testo.h"
#include "ui/misure.h"

#include <QPainter>
#include <algorithm>
#include <utility>

#include "ui/tocco.h"

namespace tavolex::ui {

namespace {

constexpr int kIcona = 20;
constexpr int kMargine = spazio::medio;

}  // namespace

BottoneTesto::BottoneTesto(const QString& testo, std::optional<Icona> icona,
                           std::function<QColor()> colore, QWidget* parent)
    : QAbstractButton(parent), _icona(icona), _colore(std::move(colore)) {
    setText(testo);
    setAccessibleName(testo);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont f = font();
    f.setPixelSize(Testo::corpo.px);
    f.setWeight(QFont::Bold);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BottoneTesto::sizeHint() const {
    // An icon adds 20 plus a gap of 6, so 26; paintEvent() must reserve the same.
    const int icona = _icona ? kIcona + 6 : 0;
    // A few pixels to spare, so the label is never cut by rounding.
    return {std::max(kBersaglioMinimo,
                     fontMetrics().horizontalAdvance(text()) + icona + 2 * kMargine + 4),
            kBersaglioMinimo};
}

void BottoneTesto::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor colore = _colore();
    if (isDown()) {
        QColor velo = colore;
        velo.setAlpha(30);
        p.setPen(Qt::NoPen);
        p.setBrush(velo);
        p.drawRoundedRect(rect(), 12, 12);
    }
    if (!isEnabled()) colore.setAlphaF(0.38f);
    const int icona = _icona ? kIcona + 6 : 0;
    const QString etichetta =
        fontMetrics().elidedText(text(), Qt::ElideRight, width() - 2 * kMargine - icona);
    const int larghezza = fontMetrics().horizontalAdvance(etichetta) + icona;
    // Centres the group but never starts it left of the margin: at width 200, an 80 wide label
    // with its icon takes 106 and starts at 47, or at kMargine if that is larger.
    const int x = std::max(kMargine, (width() - larghezza) / 2);
    if (_icona) {
        disegnaIcona(p, QRectF(x, (height() - kIcona) / 2.0, kIcona, kIcona), *_icona, colore);
    }
    p.setPen(colore);
    p.setFont(font());
    p.drawText(QRect(x + icona, 0, width() - x - icona, height()), Qt::AlignVCenter | Qt::AlignLeft,
               etichetta);
}

}  // namespace tavolex::ui
