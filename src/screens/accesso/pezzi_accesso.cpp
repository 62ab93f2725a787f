#include "screens/accesso/pezzi_accesso.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "ui/colori_kit.h"
#include "ui/theme.h"
#include "ui/tocco.h"

namespace tavolex::ui {

PulsanteAccesso::PulsanteAccesso(const QString& testo, Tipo tipo, QWidget* parent)
    : QAbstractButton(parent), _tipo(tipo) {
    setText(testo);
    setAccessibleName(testo);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont f = font();
    f.setPixelSize(tipo == Tipo::pieno ? 16 : 15);
    f.setWeight(tipo == Tipo::pieno ? QFont::Bold : QFont::DemiBold);
    setFont(f);
}

QSize PulsanteAccesso::sizeHint() const {
    const int larghezza = fontMetrics().horizontalAdvance(text()) + 2 * 20;
    return {std::max(larghezza, kBersaglioMinimo), _tipo == Tipo::pieno ? 52 : kBersaglioMinimo};
}

void PulsanteAccesso::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accento = colori::accento();
    if (_tipo == Tipo::pieno) {
        QColor fondo = isEnabled() ? accento : QColor(coloreTesto);
        if (!isEnabled()) fondo.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? fondo.darker(115) : fondo);
        p.drawRoundedRect(rect(), 14, 14);
        QColor scritta = isEnabled() ? QColor(Qt::white) : QColor(coloreTesto);
        if (!isEnabled()) scritta.setAlphaF(0.38);
        p.setPen(scritta);
    } else {
        if (isDown()) {
            QColor ombra = accento;
            ombra.setAlpha(30);
            p.setPen(Qt::NoPen);
            p.setBrush(ombra);
            p.drawRoundedRect(rect(), 12, 12);
        }
        QColor scritta = accento;
        if (!isEnabled()) scritta.setAlphaF(0.38);
        p.setPen(scritta);
    }
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, width() - 16));
}

QLabel* etichettaTitolo(const QString& testo, int dimensione, QWidget* parent) {
    auto* l = new QLabel(testo, parent);
    const StileTitolo stile = titolo(dimensione);
    l->setFont(stile.font);
    colora(l, [] { return QColor(coloreTesto); });
    return l;
}

QLabel* etichetta(const QString& testo, int dimensione, QFont::Weight peso, QWidget* parent) {
    auto* l = new QLabel(testo, parent);
    QFont f = l->font();
    f.setPixelSize(dimensione);
    f.setWeight(peso);
    l->setFont(f);
    colora(l, [] { return QColor(coloreTesto); });
    return l;
}

void colora(QLabel* etichetta, std::function<QColor()> colore) {
    auto applica = [etichetta, colore = std::move(colore)] {
        QPalette p = etichetta->palette();
        p.setColor(QPalette::WindowText, colore());
        etichetta->setPalette(p);
    };
    applica();
    QObject::connect(&Aspetto::istanza(), &Aspetto::versioneChanged, etichetta, applica);
}

void EtichettaUnaRiga::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    const QRect area = contentsRect();
    p.drawText(area, Qt::AlignVCenter | (alignment() & Qt::AlignHorizontal_Mask),
               fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

void disegnaIniziali(QPainter& p, QPointF centro, const QString& iniziali) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(C.petrolio));
    p.drawEllipse(centro, 22, 22);
    QFont f = p.font();
    f.setPixelSize(16);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(centro.x() - 22, centro.y() - 22, 44, 44), Qt::AlignCenter, iniziali);
    p.restore();
}

void disegnaLogo(QPainter& p, QRectF riquadro) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double lato = std::min(riquadro.width(), riquadro.height());
    const QRectF quadro(riquadro.center().x() - lato / 2, riquadro.center().y() - lato / 2, lato,
                        lato);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(quadro, 0.27 * lato, 0.27 * lato);
    // The mark: a bold "Z" of three strokes in the accent colour, a warm dot
    // at its top right, inside the square's margin of 4.
    const QRectF dentro = quadro.adjusted(4, 4, -4, -4);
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
    p.setBrush(QColor(0xFFF4B08A));
    const double r = z.width() * 0.13;
    p.drawEllipse(QPointF(dentro.right() - r, dentro.top() + r), r, r);
    p.restore();
}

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
    p.drawRoundedRect(bordo ? r.adjusted(0.5, 0.5, -0.5, -0.5) : r, raggio, raggio);
    p.restore();
}

Sfondo::Sfondo(Pittura pittura, QWidget* parent) : QWidget(parent), _pittura(std::move(pittura)) {}

void Sfondo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    _pittura(p, rect());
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
    setFixedSize(44, 44);
}

void AvatarIniziali::paintEvent(QPaintEvent*) {
    QPainter p(this);
    disegnaIniziali(p, QPointF(22, 22), _iniziali);
}

}  // namespace tavolex::ui
