/*
 * Draws a button entirely by hand in one of three styles, taking enabled and pressed state from
 * QAbstractButton. The constructor fixes the font by style; sizeHint() and paintEvent() both
 * measure with it, so the layout and the drawn text agree.
 */
#include "ui/pulsante_accento.h"

#include <QPainter>
#include <algorithm>

#include "ui/colori_kit.h"
#include "ui/theme.h"
#include "ui/tocco.h"

namespace tavolex::ui {

PulsanteAccento::PulsanteAccento(const QString& testo, Tipo tipo, QWidget* parent)
    : QAbstractButton(parent), _tipo(tipo) {
    setText(testo);
    setAccessibleName(testo);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont f = font();
    f.setPixelSize((tipo == Tipo::testo ? Testo::corpo : Testo::evidenza).px);
    f.setWeight(tipo == Tipo::testo ? QFont::DemiBold : QFont::Bold);
    setFont(f);
}

// Adds 20 px of padding on each side, so a 90 px text asks for 130 px, or for the minimum touch
// target if that is wider.
QSize PulsanteAccento::sizeHint() const {
    const int larghezza = fontMetrics().horizontalAdvance(text()) + 2 * 20;
    return {std::max(larghezza, kBersaglioMinimo), _tipo == Tipo::testo ? kBersaglioMinimo : 52};
}

void PulsanteAccento::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accento = _tipo == Tipo::distruttivo ? colori::errore() : colori::accento();
    if (_tipo == Tipo::testo) {
        // A text button has no background at rest, so this faint wash is its only sign of being
        // pressed.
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
    } else {
        // Disabled: the toolkit's usual look, a faint wash of the text colour.
        QColor fondo = isEnabled() ? accento : QColor(coloreTesto);
        if (!isEnabled()) fondo.setAlphaF(0.12);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? fondo.darker(115) : fondo);
        p.drawRoundedRect(rect(), 14, 14);
        QColor scritta = isEnabled() ? QColor(Qt::white) : QColor(coloreTesto);
        if (!isEnabled()) scritta.setAlphaF(0.38);
        p.setPen(scritta);
    }
    p.setFont(font());
    // The hinted width leaves at least 24 px more than the text needs here, so the text is elided
    // only when the button is made narrower than its hint.
    p.drawText(rect(), Qt::AlignCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, width() - 16));
}

}  // namespace tavolex::ui
