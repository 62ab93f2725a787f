#include "ui/campo_ricerca.h"
#include "ui/misure.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include "ui/colori_kit.h"
#include "ui/etichetta_adattata.h"
#include "ui/icone.h"
#include "ui/tocco.h"

namespace tavolex::ui {

namespace {

constexpr int kIcona = 20;
constexpr int kMargineIcona = spazio::medio;
// The line edit's own room on either side of its text.
constexpr int kMargineRiga = 2;

}  // namespace

CampoRicerca::CampoRicerca(const QString& suggerimento, QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(suggerimento);
    setAccessibleName(suggerimento);
    setClearButtonEnabled(false);
    setMinimumHeight(48);
    _pieno = font();
    _pieno.setPixelSize(Testo::evidenza.px);
    setFont(_pieno);
    // Room for the magnifier before the text.
    setTextMargins(kIcona + kMargineIcona - 4, 0, 0, 0);
}

QSize CampoRicerca::sizeHint() const {
    QSize misura = QLineEdit::sizeHint();
    // A line edit asks for the room of 17 x's in its font.
    const QChar x(u'x');
    misura.rwidth() +=
        17 * (QFontMetrics(_pieno).horizontalAdvance(x) - fontMetrics().horizontalAdvance(x));
    return misura;
}

void CampoRicerca::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    adatta();
}

// The focused border is wider and leaves the text less room.
void CampoRicerca::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    adatta();
}

void CampoRicerca::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    adatta();
}

void CampoRicerca::adatta() {
    const QFont f =
        fontCheEntra(_pieno, placeholderText(), larghezzaTesto(*this), Testo::didascalia.px);
    if (f.pixelSize() != font().pixelSize()) setFont(f);
}

void CampoRicerca::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    disegnaIcona(p, QRectF(kMargineIcona, (height() - kIcona) / 2.0, kIcona, kIcona), Icona::search,
                 colori::testoSecondario());
}

int larghezzaTesto(const QLineEdit& campo) {
    QStyleOptionFrame opzione;
    opzione.initFrom(&campo);
    opzione.rect = campo.rect();
    const QRect dentro =
        campo.style()->subElementRect(QStyle::SE_LineEditContents, &opzione, &campo);
    const QMargins m = campo.textMargins();
    return dentro.width() - m.left() - m.right() - 2 * kMargineRiga;
}

}  // namespace tavolex::ui
