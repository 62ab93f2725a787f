#include "screens/sala/piantina_sala.h"

#include <QPainter>
#include <algorithm>
#include <utility>

#include "data/piantina.h"
#include "screens/sala/tavolo_tile.h"
#include "ui/theme.h"

namespace tavolex::ui {

namespace {

QRectF rettangolo(const Tavolo& t) {
    return {QPointF(t.posX, t.posY), misuraTavolo(t.forma, t.coperti)};
}

}  // namespace

PiantinaSala::PiantinaSala(std::function<void(const TavoloStato&)> tocca,
                           std::function<void(qint64, QPointF)> sposta, QWidget* parent)
    : QWidget(parent), _tocca(std::move(tocca)), _sposta(std::move(sposta)) {
    setObjectName(QStringLiteral("piantina"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PiantinaSala::imposta(const QList<TavoloStato>& stati, bool modifica) {
    _stati = stati;
    _modifica = modifica;
    aggiornaTessere(
        _tessere, _stati,
        [modifica](const TavoloStato& s) {
            return TavoloTile::Vista{s.tavolo.forma == 3, false, modifica, false, {}};
        },
        [this](int i) {
            if (i < _stati.size() && _tocca) _tocca(_stati[i]);
        },
        this);
    disponi();
}

double PiantinaSala::scala() const {
    QList<QRectF> rettangoli;
    for (const TavoloStato& s : _stati) rettangoli << rettangolo(s.tavolo);
    const QSizeF tela = misuraPiantina(rettangoli);
    return std::min(width() / tela.width(), height() / tela.height());
}

void PiantinaSala::disponi() {
    const double s = scala();
    for (int i = 0; i < _tessere.size(); ++i) {
        const QRectF r = rettangolo(_stati[i].tavolo);
        const int m = _tessere[i]->margine();
        const QRect g = QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s)
                            .toAlignedRect()
                            .adjusted(-m, -m, m, m);
        if (_tessere[i]->geometry() != g) _tessere[i]->setGeometry(g);
    }
}

void PiantinaSala::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor::fromRgba(C.fondo));
}

void PiantinaSala::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    disponi();
}

}  // namespace tavolex::ui
