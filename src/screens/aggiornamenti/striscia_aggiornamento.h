#pragma once

#include <QWidget>

namespace tavolex::ui {

// The update banner above the access screen's content. It takes no room
// while there is no newer version to offer; until the update screens follow
// the update service, there never is one.
class StrisciaAggiornamento : public QWidget {
    Q_OBJECT

public:
    explicit StrisciaAggiornamento(QWidget* parent = nullptr);
};

}  // namespace tavolex::ui
