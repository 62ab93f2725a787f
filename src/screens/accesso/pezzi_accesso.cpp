/*
 * Painting helpers for the logo and the initials avatar, plus two fixed-size widgets that call
 * them from their paint events. The free functions take any painter and bracket their work in save
 * and restore, so the caller's pen, brush, font and hints come back unchanged.
 */
#include "screens/accesso/pezzi_accesso.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/colori_kit.h"
#include "ui/theme.h"

namespace tavolex::ui {

void disegnaIniziali(QPainter& p, QPointF centro, const QString& iniziali) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(C.petrolio));
    p.drawEllipse(centro, 22, 22);
    QFont f = p.font();
    f.setPixelSize(Testo::evidenza.px);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colori::bianco());
    // The text box is 44 by 44, the square around the circle of radius 22, so centred text lands
    // on the circle's centre.
    p.drawText(QRectF(centro.x() - 22, centro.y() - 22, 44, 44), Qt::AlignCenter, iniziali);
    p.restore();
}

void disegnaLogo(QPainter& p, QRectF riquadro) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The shorter side wins and the square is centred: a 60 by 40 rectangle gives a 40 square
    // starting 10 from its left edge.
    const double lato = std::min(riquadro.width(), riquadro.height());
    const QRectF quadro(riquadro.center().x() - lato / 2, riquadro.center().y() - lato / 2, lato,
                        lato);
    p.setPen(Qt::NoPen);
    p.setBrush(colori::bianco());
    p.drawRoundedRect(quadro, 0.27 * lato, 0.27 * lato);
    // The mark: a bold "Z" of three strokes in the accent colour, a warm dot
    // at its top right, inside the square's margin of 4.
    const QRectF dentro = quadro.adjusted(4, 4, -4, -4);
    // From here sizes follow the inner square: side 40 leaves 32 inside, an inset of 6.4, a "Z"
    // 19.2 wide and a stroke of 3.84.
    const double m = dentro.width() * 0.2;
    const QRectF z = dentro.adjusted(m, m, -m, -m);
    QPen tratto(QColor(C.petrolio), std::max(2.0, z.width() * 0.2), Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin);
    p.setPen(tratto);
    p.setBrush(Qt::NoBrush);
    QPainterPath percorso;
    percorso.moveTo(z.topLeft());
    percorso.lineTo(z.topRight());
    percorso.lineTo(z.bottomLeft());
    percorso.lineTo(z.bottomRight());
    p.drawPath(percorso);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(colori::kSelezioneNotte));
    const double r = z.width() * 0.13;
    p.drawEllipse(QPointF(dentro.right() - r, dentro.top() + r), r, r);
    p.restore();
}

LogoZelto::LogoZelto(int lato, QWidget* parent) : QWidget(parent) {
    setFixedSize(lato, lato);
    setAccessibleName(QStringLiteral("TAVOLEX Zelto"));
}

void LogoZelto::paintEvent(QPaintEvent*) {
    QPainter p(this);
    disegnaLogo(p, rect());
}

AvatarIniziali::AvatarIniziali(const QString& iniziali, QWidget* parent)
    : QWidget(parent), _iniziali(iniziali) {
    // Exactly the avatar's diameter; paintEvent relies on it when it centres the circle at 22, 22.
    setFixedSize(44, 44);
}

void AvatarIniziali::paintEvent(QPaintEvent*) {
    QPainter p(this);
    disegnaIniziali(p, QPointF(22, 22), _iniziali);
}

}  // namespace tavolex::ui
