#include "ui/area_modulo.h"

#include <QEvent>

#include "ui/tocco.h"

namespace tavolex::ui {

AreaModulo::AreaModulo(QWidget* modulo, int larghezza, QWidget* parent)
    : QScrollArea(parent), _larghezza(larghezza) {
    setObjectName(QStringLiteral("area_modulo"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setWidget(modulo);
    // On the card's own colour (setWidget turned the filling on).
    viewport()->setAutoFillBackground(false);
    modulo->setAutoFillBackground(false);
    modulo->installEventFilter(this);
    scorrimentoTouch(this);
}

QSize AreaModulo::sizeHint() const {
    return {_larghezza, heightForWidth(_larghezza)};
}

QSize AreaModulo::minimumSizeHint() const {
    return {widget()->minimumSizeHint().width(), 96};
}

int AreaModulo::heightForWidth(int larghezza) const {
    QWidget* modulo = widget();
    return modulo->hasHeightForWidth() ? modulo->heightForWidth(larghezza)
                                       : modulo->sizeHint().height();
}

bool AreaModulo::eventFilter(QObject* oggetto, QEvent* event) {
    // A line shown or hidden in the form: the card measures itself again.
    if (oggetto == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(oggetto, event);
}

}  // namespace tavolex::ui
