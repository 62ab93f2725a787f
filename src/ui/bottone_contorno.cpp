/*
 * Draws a button as an outlined rounded box with an optional icon and a bold label. The
 * constructor fixes font and height from the measures given; each paint asks the colour function
 * again, so a new colour shows at the next repaint. sizeHint and paintEvent reckon icon, gap and
 * margins alike: change them together, or the label is cut at its preferred width.
 */
#include "ui/bottone_contorno.h"

#include <QPainter>
#include <algorithm>
#include <utility>

#include "ui/colori_kit.h"
#include "ui/theme.h"
#include "ui/tocco.h"

namespace tavolex::ui {

BottoneContorno::BottoneContorno(const QString& testo, std::optional<Icona> icona,
                                 std::function<QColor()> colore, std::function<QColor()> bordo,
                                 std::function<void()> azione, Misure misure, QWidget* parent)
    : QAbstractButton(parent),
      _icona(icona),
      _colore(std::move(colore)),
      _bordo(std::move(bordo)),
      _misure(misure) {
    QFont f = font();
    f.setPixelSize(_misure.testo);
    f.setBold(true);
    setFont(f);
    setTesto(testo);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(std::max(_misure.altezza, kBersaglioMinimo));
    // Without an action the button starts disabled. This test must come before the function is
    // moved from below.
    setEnabled(static_cast<bool>(azione));
    if (azione) connect(this, &QAbstractButton::clicked, this, std::move(azione));
}

void BottoneContorno::setTesto(const QString& testo) {
    if (testo == text()) return;
    setText(testo);
    setAccessibleName(testo);
    updateGeometry();
    update();
}

QSize BottoneContorno::sizeHint() const {
    // The gap counts only when icon and label are both there.
    const int icona = _icona ? _misure.icona + (text().isEmpty() ? 0 : spazio::ridotto) : 0;
    // Rounded up: the label is measured again when painted and must not be cut.
    const int larghezza = fontMetrics().horizontalAdvance(text()) + 2 + icona + 2 * _misure.margine;
    return {std::max(larghezza, kBersaglioMinimo), height()};
}

QSize BottoneContorno::minimumSizeHint() const {
    // A layout may squeeze the button this far; paintEvent then elides the label.
    return {kBersaglioMinimo, height()};
}

void BottoneContorno::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box can be lower than the tap area and is centred in it: 36 px in a height of 48 leaves
    // 6 above and below. Zero fills the height.
    const int alto =
        _misure.altezzaRiquadro > 0 ? std::min(_misure.altezzaRiquadro, height()) : height();
    // A pen straddles its path, so a 2 px border needs 1 px of inset to stay inside the widget.
    const qreal mezzo = _misure.bordo / 2;
    const QRectF r =
        QRectF(0, (height() - alto) / 2.0, width(), alto).adjusted(mezzo, mezzo, -mezzo, -mezzo);
    QColor colore = _colore();
    if (!isEnabled()) colore.setAlphaF(0.38F);
    p.setPen(QPen(isEnabled() ? _bordo() : QColor::fromRgba(C.linea), _misure.bordo));
    p.setBrush(colori::bianco());
    p.drawRoundedRect(r, _misure.raggio, _misure.raggio);
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(colori::premuto(24));
        p.drawRoundedRect(r, _misure.raggio, _misure.raggio);
    }
    // The icon and the label centred together, the label cut to the room left.
    const int spazioIcona = _icona ? _misure.icona + (text().isEmpty() ? 0 : spazio::ridotto) : 0;
    const QString etichetta = fontMetrics().elidedText(
        text(), Qt::ElideRight, std::max(0, width() - 2 * _misure.margine - spazioIcona));
    const int larghezzaTesto = fontMetrics().horizontalAdvance(etichetta);
    // At width 200, a label of 80 and 28 for icon and gap give x = 46, with the label at 74.
    const int x = (width() - larghezzaTesto - spazioIcona) / 2;
    if (_icona) {
        disegnaIcona(p, QRectF(x, (height() - _misure.icona) / 2.0, _misure.icona, _misure.icona),
                     *_icona, colore);
    }
    p.setPen(colore);
    p.setFont(font());
    p.drawText(QRect(x + spazioIcona, 0, larghezzaTesto + 1, height()),
               Qt::AlignVCenter | Qt::AlignLeft, etichetta);
}

}  // namespace tavolex::ui
