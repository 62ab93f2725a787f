/*
 * Paints the plain surfaces of the screens directly with QPainter, without the style sheet.
 * Colours are looked up inside the paint code, from the palette C, a fixed colour or a stored
 * function, so a repaint is enough to show a new palette. The spinner adds a timer that advances
 * its angle and requests the next frame, and it runs between the show and hide events.
 */
#include "ui/superfici.h"

#include <QPainter>

#include "ui/colori_kit.h"
#include "ui/misure.h"
#include "ui/theme.h"

namespace tavolex::ui {

void disegnaRiquadro(QPainter& p, const QRectF& r, qreal raggio, const QColor& fondo,
                     std::optional<QColor> bordo) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (bordo) {
        p.setPen(*bordo);
    } else {
        p.setPen(Qt::NoPen);
    }
    p.setBrush(fondo);
    // The 1 px pen is centred on its path, so the half-pixel inset keeps the stroke inside r: a
    // side from 0 to 10 is traced from 0.5 to 9.5.
    p.drawRoundedRect(bordo ? r.adjusted(0.5, 0.5, -0.5, -0.5) : r, raggio, raggio);
    p.restore();
}

Sfondo::Sfondo(Pittura pittura, QWidget* parent) : QWidget(parent), _pittura(std::move(pittura)) {}

void Sfondo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    _pittura(p, rect());
}

Sfondo* tinta(std::function<QColor()> colore, QWidget* parent) {
    return new Sfondo(
        [colore = std::move(colore)](QPainter& p, const QRect& r) { p.fillRect(r, colore()); },
        parent);
}

void Pannello::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colori::bianco());
    p.fillRect(QRect(0, 0, kLinea, height()), QColor::fromRgba(C.linea));
}

void Barra::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colori::bianco());
    p.fillRect(_sotto ? QRect(0, height() - kLinea, width(), kLinea) : QRect(0, 0, width(), kLinea),
               QColor::fromRgba(C.linea));
}

Progresso::Progresso(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("progresso"));
    setFixedSize(40, 40);
    _timer.setInterval(16);
    connect(&_timer, &QTimer::timeout, this, [this] {
        // Eight degrees every 16 ms closes a turn in 45 ticks, about 0.72 s.
        _angolo = (_angolo + 8) % 360;
        update();
    });
}

// It turns only while shown, so a hidden one costs nothing.
void Progresso::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _timer.start();
}

void Progresso::hideEvent(QHideEvent* event) {
    _timer.stop();
    QWidget::hideEvent(event);
}

void Progresso::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(_colore ? _colore() : QColor::fromRgba(C.petrolio), 4, Qt::SolidLine,
                  Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, anticlockwise when positive, so the negated
    // angle turns this three-quarter arc clockwise.
    p.drawArc(QRectF(rect()).adjusted(4, 4, -4, -4), -_angolo * 16, 270 * 16);
}

}  // namespace tavolex::ui
