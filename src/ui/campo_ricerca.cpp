#include "ui/campo_ricerca.h"
#include "ui/misure.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include "ui/colori_kit.h"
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
    QFont f = font();
    f.setPixelSize(Testo::evidenza.px);
    setFont(f);
    // Room for the magnifier before the text.
    setTextMargins(kIcona + kMargineIcona - 4, 0, 0, 0);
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
