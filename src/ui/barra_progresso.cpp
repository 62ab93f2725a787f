#include "ui/barra_progresso.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/theme.h"

namespace tavolex::ui {

namespace {

// Frames of one run across, at 16 ms each.
constexpr int kPassi = 90;

}  // namespace

BarraProgresso::BarraProgresso(int altezza, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("barra_progresso"));
    setFixedHeight(altezza);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _timer.setInterval(16);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _passo = (_passo + 1) % kPassi;
        update();
    });
}

void BarraProgresso::setValore(std::optional<double> valore) {
    if (valore) valore = std::clamp(*valore, 0.0, 1.0);
    if (valore == _valore) return;
    _valore = valore;
    _aggiornaTimer();
    update();
}

void BarraProgresso::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _aggiornaTimer();
}

void BarraProgresso::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    _aggiornaTimer();
}

void BarraProgresso::_aggiornaTimer() {
    // Only a running bar that can be seen ticks.
    if (!_valore && isVisible()) {
        if (!_timer.isActive()) _timer.start();
    } else {
        _timer.stop();
    }
}

void BarraProgresso::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF r = rect();
    const qreal raggio = r.height() / 2;
    p.setBrush(QColor::fromRgba(C.petrolioVelo));
    p.drawRoundedRect(r, raggio, raggio);
    QRectF pieno = r;
    if (_valore) {
        pieno.setWidth(r.width() * *_valore);
    } else {
        // A third of the width running from left to right and off the end.
        const qreal lungo = r.width() / 3;
        const qreal x = -lungo + (r.width() + lungo) * _passo / kPassi;
        pieno = QRectF(x, r.top(), lungo, r.height()).intersected(r);
    }
    if (pieno.width() <= 0) return;
    // The fill keeps the track's rounded ends.
    QPainterPath pista;
    pista.addRoundedRect(r, raggio, raggio);
    p.setClipPath(pista);
    p.setBrush(QColor::fromRgba(C.petrolio));
    p.drawRoundedRect(pieno, raggio, raggio);
}

}  // namespace tavolex::ui
