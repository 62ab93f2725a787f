/*
 * Fits one line of text to the width a label is given. Each resize or new text runs adatta(),
 * which stores the chosen font in _corrente; painting and intera() read that font, while the size
 * hints keep measuring with _pieno.
 */
#include "ui/etichetta_adattata.h"

#include <QPainter>

namespace tavolex::ui {

QFont fontCheEntra(const QFont& pieno, const QString& testo, int larghezza, int minimo) {
    QFont f = pieno;
    // With 20 px and a minimum of 14, sizes 20 down to 15 are measured here; if 15 is still too
    // wide, 14 is set below without a check.
    for (int px = pieno.pixelSize(); px > minimo; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(testo) <= larghezza) return f;
    }
    // A font already at or under the smallest keeps its size when it fits.
    if (QFontMetrics(f).horizontalAdvance(testo) > larghezza) f.setPixelSize(minimo);
    return f;
}

EtichettaAdattata::EtichettaAdattata(const QString& testo, const QFont& font, int minimo,
                                     QWidget* parent)
    : QLabel(testo, parent), _pieno(font), _corrente(font), _minimo(minimo) {
    setFont(font);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    adatta();
}

void EtichettaAdattata::setTesto(const QString& testo) {
    if (testo == text()) return;
    setText(testo);
    adatta();
    update();
}

QSize EtichettaAdattata::sizeHint() const {
    // Measured in the full font, so the width asked for does not depend on how far the text has
    // shrunk.
    const QFontMetrics m(_pieno);
    return {m.horizontalAdvance(text()) + 1, m.height()};
}

QSize EtichettaAdattata::minimumSizeHint() const {
    return {0, QFontMetrics(_pieno).height()};
}

void EtichettaAdattata::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    adatta();
}

void EtichettaAdattata::adatta() {
    _corrente = fontCheEntra(_pieno, text(), contentsRect().width(), _minimo);
}

bool EtichettaAdattata::intera() const {
    return QFontMetrics(_corrente).horizontalAdvance(text()) <= contentsRect().width();
}

void EtichettaAdattata::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(_corrente);
    const QRect area = contentsRect();
    p.drawText(area, Qt::AlignVCenter | (alignment() & Qt::AlignHorizontal_Mask),
               QFontMetrics(_corrente).elidedText(text(), Qt::ElideRight, area.width()));
}

}  // namespace tavolex::ui
