/*
 * Paints a checkable chip: background and border by checked state, then a pressed veil, then the
 * check and the label. The checked state is only read here, and the width asked for is the same in
 * both states, so a row keeps its layout when the choice changes.
 */
#include "ui/chip_scelta.h"

#include <QPainter>

#include "ui/colori_kit.h"
#include "ui/icone.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"

namespace tavolex::ui {

namespace {

constexpr int kLatoSpunta = 18;

}  // namespace

ChipScelta::ChipScelta(const QString& testo, QWidget* parent) : QAbstractButton(parent) {
    setText(testo);
    setAccessibleName(testo);
    // Without this, setChecked() from the caller would be ignored.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(Testo::secondario.px);
    f.setWeight(QFont::DemiBold);
    setFont(f);
}

QSize ChipScelta::sizeHint() const {
    // Room for the check whether shown or not, so selecting moves nothing.
    return {fontMetrics().horizontalAdvance(text()) + kLatoSpunta + 6 + 2 * 14, kBersaglioMinimo};
}

void ChipScelta::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline is 8 less high than the widget, which keeps the full target for the finger.
    const QRectF r = QRectF(rect()).adjusted(0, 4, 0, -4);
    const bool scelta = isChecked();
    const QColor fondo = scelta ? QColor::fromRgba(C.petrolioVelo) : colori::bianco();
    const QColor bordo = QColor::fromRgba(scelta ? C.petrolio : colori::kBordoNeutro);
    disegnaRiquadro(p, r, 8, fondo, bordo);
    if (isDown()) disegnaRiquadro(p, r, 8, colori::premuto());
    QColor scritta = colori::testo();
    if (!isEnabled()) scritta.setAlphaF(0.38f);
    int x = 14;
    if (scelta) {
        disegnaIcona(p, QRectF(x, (height() - kLatoSpunta) / 2.0, kLatoSpunta, kLatoSpunta),
                     Icona::check, scritta);
        x += kLatoSpunta + 6;
    } else {
        // Half the check's room goes before the label: it starts at 26 rather than 38, which
        // leaves 26 on each side at the width of sizeHint().
        x += (kLatoSpunta + 6) / 2;
    }
    p.setPen(scritta);
    p.setFont(font());
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

}  // namespace tavolex::ui
