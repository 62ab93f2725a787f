#include "screens/comanda/pezzi_comanda.h"

#include <QPainter>
#include <utility>

#include "ui/colori_kit.h"
#include "ui/theme.h"

namespace tavolex::ui {

IconaQuadra::IconaQuadra(Icona icona, const QString& parlato, std::function<void()> azione,
                         QWidget* parent)
    : QAbstractButton(parent), _icona(icona) {
    setAccessibleName(parlato);
    setToolTip(parlato);
    setFixedSize(48, 48);
    setCursor(Qt::PointingHandCursor);
    setEnabled(static_cast<bool>(azione));
    if (azione) connect(this, &QAbstractButton::clicked, this, std::move(azione));
}

void IconaQuadra::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(C.fondoScuro));
    p.drawRoundedRect(rect(), 12, 12);
    if (isDown()) {
        p.setBrush(colori::premuto(24));
        p.drawRoundedRect(rect(), 12, 12);
    }
    QColor colore = colori::testo();
    if (!isEnabled()) colore.setAlphaF(0.38F);
    disegnaIcona(p, QRectF(12, 12, 24, 24), _icona, colore);
}

Tondo::Tondo(const QString& etichetta, const QString& parlato, std::function<void()> azione,
             QWidget* parent)
    : BottoneSelezione(etichetta, parent) {
    setAccessibleName(parlato);
    setFixedSize(kBersaglioMinimo, kBersaglioMinimo);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    setFont(f);
    if (azione) connect(this, &QAbstractButton::clicked, this, std::move(azione));
}

void Tondo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(C.notte));
    } else {
        p.setPen(QPen(QColor::fromRgba(C.linea), 1));
        p.setBrush(colori::bianco());
    }
    p.drawRoundedRect(r, 12, 12);
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(colori::premuto(24));
        p.drawRoundedRect(r, 12, 12);
    }
    p.setPen(isChecked() ? colori::bianco() : colori::testo());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

namespace {

BottoneContorno::Misure misureAzione() {
    BottoneContorno::Misure m;
    m.altezza = kBersaglioMinimo;
    m.altezzaRiquadro = 40;
    m.testo = 14;
    m.icona = 18;
    m.bordo = 1.5;
    m.raggio = 12;
    m.margine = 12;
    return m;
}

}  // namespace

Azione::Azione(Icona icona, const QString& etichetta, std::function<void()> azione,
               std::function<QColor()> colore, QWidget* parent)
    : BottoneContorno(
          etichetta, icona, std::move(colore), [] { return QColor::fromRgba(C.linea); },
          std::move(azione), misureAzione(), parent) {}

}  // namespace tavolex::ui
