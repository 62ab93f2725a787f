#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>

class QPainter;

// Figures of even width ("tabular"), for amounts that line up in a column
// or change in place: every digit takes the width of the widest one. The
// fonts' own tabular feature is out of reach of this toolkit version, so the
// text is laid out here, character by character.
namespace tavolex::ui {

// The text's width with tabular figures.
qreal larghezzaTabulare(const QFont& font, const QString& testo);

// Draws the text on one line with tabular figures, aligned in the rectangle
// (left, right or centre; vertically centred) in the painter's pen.
void disegnaTabulare(QPainter& p, const QRectF& area, const QString& testo, Qt::Alignment allinea);

// One line of text with tabular figures, in the widget's font and a colour
// read at every paint; its accessible name is its text.
class TestoTabulare : public QWidget {
    Q_OBJECT

public:
    explicit TestoTabulare(std::function<QColor()> colore, Qt::Alignment allinea = Qt::AlignLeft,
                           QWidget* parent = nullptr);
    void setTesto(const QString& testo);
    QString testo() const { return _testo; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QColor()> _colore;
    Qt::Alignment _allinea;
    QString _testo;
};

}  // namespace tavolex::ui
