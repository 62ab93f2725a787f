#include "ui/chip.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "ui/colori_kit.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"

namespace tavolex::ui {

namespace {

constexpr int kAltezzaChip = kBersaglioMinimo;
constexpr int kRaggio = 10;
constexpr int kMargine = 14;
constexpr int kIcona = 18;

}  // namespace

// ---- Chip

Chip::Chip(const QString& testo, std::optional<Icona> icona, bool grassetto, QWidget* parent)
    : QAbstractButton(parent), _icona(icona) {
    setText(testo);
    setAccessibleName(testo);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(grassetto ? QFont::Bold : QFont::DemiBold);
    setFont(f);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Chip::sizeHint() const {
    const int icona = _icona ? kIcona + 6 : 0;
    return {
        std::max(kBersaglioMinimo, fontMetrics().horizontalAdvance(text()) + icona + 2 * kMargine),
        kAltezzaChip};
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool scelto = isChecked();
    const QRectF r = QRectF(rect()).adjusted(0, 2, 0, -2);
    if (scelto) {
        disegnaRiquadro(p, r, kRaggio, QColor::fromRgba(C.notte));
    } else {
        disegnaRiquadro(p, r, kRaggio, colori::bianco(), QColor::fromRgba(C.linea));
    }
    if (isDown()) disegnaRiquadro(p, r, kRaggio, colori::premuto(24));
    const QColor colore = scelto ? colori::bianco() : colori::testo();
    int x = kMargine;
    if (_icona) {
        disegnaIcona(p, QRectF(x, (height() - kIcona) / 2.0, kIcona, kIcona), *_icona, colore);
        x += kIcona + 6;
    }
    p.setPen(colore);
    p.setFont(font());
    const QRect area(x, 0, width() - x - kMargine + 2, height());
    p.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

// ---- LayoutFlusso

LayoutFlusso::LayoutFlusso(QWidget* parent, int spazioX, int spazioY)
    : QLayout(parent), _spazioX(spazioX), _spazioY(spazioY) {
    setContentsMargins(0, 0, 0, 0);
}

LayoutFlusso::~LayoutFlusso() {
    while (QLayoutItem* voce = takeAt(0)) delete voce;
}

void LayoutFlusso::addItem(QLayoutItem* item) {
    _voci.append(item);
}

int LayoutFlusso::count() const {
    return static_cast<int>(_voci.size());
}

QLayoutItem* LayoutFlusso::itemAt(int indice) const {
    return _voci.value(indice);
}

QLayoutItem* LayoutFlusso::takeAt(int indice) {
    if (indice < 0 || indice >= _voci.size()) return nullptr;
    return _voci.takeAt(indice);
}

int LayoutFlusso::heightForWidth(int larghezza) const {
    return disponi(QRect(0, 0, larghezza, 0), true);
}

QSize LayoutFlusso::minimumSize() const {
    QSize misura;
    for (const QLayoutItem* voce : _voci) misura = misura.expandedTo(voce->minimumSize());
    const QMargins m = contentsMargins();
    return misura + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize LayoutFlusso::sizeHint() const {
    return minimumSize();
}

void LayoutFlusso::setGeometry(const QRect& rettangolo) {
    QLayout::setGeometry(rettangolo);
    disponi(rettangolo, false);
}

int LayoutFlusso::disponi(const QRect& rettangolo, bool prova) const {
    const QRect area = rettangolo.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int altezzaRiga = 0;
    for (QLayoutItem* voce : _voci) {
        if (voce->isEmpty()) continue;
        const QSize misura = voce->sizeHint();
        if (x > area.x() && x + misura.width() > area.right() + 1) {
            x = area.x();
            y += altezzaRiga + _spazioY;
            altezzaRiga = 0;
        }
        if (!prova) {
            voce->setGeometry(QRect(
                QPoint(x, y), QSize(std::min(misura.width(), area.width()), misura.height())));
        }
        x += misura.width() + _spazioX;
        altezzaRiga = std::max(altezzaRiga, misura.height());
    }
    return y + altezzaRiga - rettangolo.y() + contentsMargins().bottom();
}

}  // namespace tavolex::ui
