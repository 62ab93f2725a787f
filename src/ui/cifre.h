#pragma once

#include <QFont>
#include <QLabel>
#include <QRectF>
#include <QString>

class QPainter;

// Amounts in figures of equal width. The bundled fonts have proportional
// digits and this Qt has no switch for tabular ones, so each digit is drawn
// centred in a cell as wide as the font's widest digit: an amount that
// changes keeps its place and its length.
namespace tavolex::ui {

// The width the text takes with its digits in equal cells.
qreal larghezzaCifre(const QFont& font, const QString& testo);

// Draws the text in the rectangle with equal digit cells, aligned as asked
// (left, right or centre; vertically centred), in the painter's pen.
void disegnaCifre(QPainter& p, const QRectF& area, Qt::Alignment allineamento, const QFont& font,
                  const QString& testo);

// A one-line label drawn with disegnaCifre, in its palette's text colour and
// its alignment.
class EtichettaCifre : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavolex::ui
