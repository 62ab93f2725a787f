/*
 * Sizes and paints a chip whose fill, border and label colours come from the `_tinte` function,
 * called with the chip itself so it can look at its state. Label and icon changes go through
 * setters that renew the minimum width and tell the layout, because the constructor takes that
 * width from sizeHint() only once. Opacity changes nothing but the painting.
 */
#include "ui/chip.h"

#include <QPainter>
#include <algorithm>
#include <utility>

#include "ui/colori_kit.h"
#include "ui/misure.h"
#include "ui/theme.h"

namespace tavolex::ui {

namespace {

constexpr int kMargine = spazio::largo;
constexpr int kRaggio = 12;
constexpr int kIcona = 18;
constexpr int kDopoIcona = 6;

}  // namespace

Chip::Chip(const QString& testo, Tinte tinte, QWidget* parent)
    : BottoneSelezione(testo, parent), _tinte(std::move(tinte)) {
    setAccessibleName(testo);
    // Set before sizeHint() is called below, which measures the label with this font.
    QFont f = font();
    f.setPixelSize(Testo::corpo.px);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kAltezza);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Never squeezed below its label (a row of chips scrolls instead).
    setMinimumWidth(sizeHint().width());
}

Chip::Colori Chip::scuro(const Chip& chip) {
    if (chip.isChecked()) {
        return {QColor::fromRgba(C.notte), QColor::fromRgba(C.notte), colori::bianco()};
    }
    return {colori::bianco(), QColor::fromRgba(C.linea), colori::testo()};
}

void Chip::setTesto(const QString& testo) {
    if (testo == text()) return;
    setText(testo);
    setAccessibleName(testo);
    setMinimumWidth(sizeHint().width());
    updateGeometry();
}

void Chip::setOpacita(double opacita) {
    if (opacita == _opacita) return;
    _opacita = opacita;
    update();
}

void Chip::setIcona(std::optional<Icona> icona) {
    if (icona == _icona) return;
    _icona = icona;
    setMinimumWidth(sizeHint().width());
    updateGeometry();
    update();
}

QSize Chip::sizeHint() const {
    const int icona = _icona ? kIcona + kDopoIcona : 0;
    return {std::max(kBersaglioMinimo,
                     fontMetrics().horizontalAdvance(text()) + icona + 2 * kMargine + 1),
            kAltezza};
}

// May be lower than sizeHint(), but a layout puts the explicit minimum width set by the
// constructor and setters first.
QSize Chip::minimumSizeHint() const {
    return {kBersaglioMinimo, kAltezza};
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Opacity on the painter: far cheaper than an effect on every chip.
    p.setOpacity(_opacita);
    const Colori c = _tinte(*this);
    // Half a pixel in, so the 1 wide border lies on whole pixels and is not cut at the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(c.bordo, 1));
    p.setBrush(c.fondo);
    p.drawRoundedRect(r, kRaggio, kRaggio);
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(colori::premuto(24));
        p.drawRoundedRect(r, kRaggio, kRaggio);
    }
    QRect area = rect().adjusted(kMargine / 2, 0, -kMargine / 2, 0);
    if (_icona) {
        const int x = kMargine;
        disegnaIcona(p, QRectF(x, (height() - kIcona) / 2.0, kIcona, kIcona), *_icona, c.testo);
        // The label starts 18 + 6 = 24 after the margin. At the width of sizeHint() the area is at
        // least 2 wider than the label, since QRect counts its right edge as inside, so nothing is
        // elided.
        area.setLeft(x + kIcona + kDopoIcona);
        area.setRight(width() - kMargine);
    }
    p.setPen(c.testo);
    p.setFont(font());
    p.drawText(area, Qt::AlignCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

}  // namespace tavolex::ui
