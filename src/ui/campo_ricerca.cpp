#include "ui/campo_ricerca.h"

#include <QPainter>

#include "ui/colori_kit.h"
#include "ui/icone.h"

namespace tavolex::ui {

namespace {

constexpr int kIcona = 22;
constexpr int kMargine = 12;

}  // namespace

CampoRicerca::CampoRicerca(const QString& suggerimento, QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(suggerimento);
    setAccessibleName(suggerimento);
    setTextMargins(kIcona + 12, 0, 0, 0);
}

void CampoRicerca::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    disegnaIcona(p, QRectF(kMargine, (height() - kIcona) / 2.0, kIcona, kIcona), Icona::search,
                 colori::testoSecondario());
}

}  // namespace tavolex::ui
