#include "ui/tablet.h"

#include <QWidget>
#include <algorithm>

namespace tavolex::ui {

bool isTablet(QSize finestra) {
    return std::min(finestra.width(), finestra.height()) >= 600;
}

bool isTablet(const QWidget* widget) {
    if (widget == nullptr) return false;
    const QWidget* finestra = widget->window();
    return isTablet(finestra != nullptr ? finestra->size() : widget->size());
}

}  // namespace tavolex::ui
