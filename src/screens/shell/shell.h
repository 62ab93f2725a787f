#pragma once

#include <QWidget>

namespace tavolex::ui {

// The main frame, home page of the root navigator; it starts on the room
// section. For now a page that names the section.
class Shell : public QWidget {
    Q_OBJECT

public:
    explicit Shell(QWidget* parent = nullptr);
};

}  // namespace tavolex::ui
