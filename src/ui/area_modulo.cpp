#include "ui/area_modulo.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLayout>
#include <QScrollBar>

#include "ui/misure.h"
#include "ui/tocco.h"

namespace tavolex::ui {

namespace {

// Between the form and the scroll bar beside it.
constexpr int kDallaBarra = spazio::normale;

}  // namespace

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
    // Flush against the bar, the fields' edges and the switches would run
    // under it: while it shows, the form keeps clear of it (narrower, the
    // form grows no shorter, so the bar stays).
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int massimo) {
        const int destra = massimo > 0 ? kDallaBarra : 0;
        if (viewportMargins().right() != destra) setViewportMargins(0, 0, destra, 0);
    });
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

bool AreaModulo::adatta() {
    QWidget* modulo = widget();
    if (!modulo->hasHeightForWidth() || modulo->height() >= modulo->heightForWidth(modulo->width()))
        return false;
    // Setting the flag again sizes the form to its height at once.
    setWidgetResizable(true);
    return true;
}

void AreaModulo::mostraIntero(QWidget* parte) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    adatta();
    ensureWidgetVisible(parte);
    // A message shown under a nested field grows the form one layout request
    // per level: the part is scrolled to again once the form has grown.
    _daMostrare = parte;
}

bool AreaModulo::eventFilter(QObject* oggetto, QEvent* event) {
    if (oggetto == widget() && event->type() == QEvent::LayoutRequest) {
        // A line shown or hidden in the form: the card measures itself
        // again; where it cannot grow, the form still takes its height.
        updateGeometry();
        if (QLayout* l = widget()->layout()) l->activate();
        if (adatta() && _daMostrare) {
            ensureWidgetVisible(_daMostrare);
            _daMostrare = nullptr;
        }
    }
    return QScrollArea::eventFilter(oggetto, event);
}

}  // namespace tavolex::ui
