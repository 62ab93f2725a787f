#pragma once

#include <QFuture>
#include <QString>
#include <optional>

namespace tavolex::ui {

class Navigatore;

// Qt's own file dialog (never the platform's, which would be a window of
// its own above the lock layer) shown as a card inside the navigator, for
// one existing file of any type. Answers its path; none when cancelled or
// dismissed.
QFuture<std::optional<QString>> scegliFile(Navigatore& navigatore);

}  // namespace tavolex::ui
