#pragma once

#include <QSize>

class QWidget;

namespace tavolex::ui {

// A window whose shortest side is at least 600 logical pixels gets the
// tablet layouts; anything smaller the phone ones.
bool isTablet(QSize finestra);
bool isTablet(const QWidget* widget);

}  // namespace tavolex::ui
