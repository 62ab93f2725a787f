#pragma once

#include <QWidget>

namespace tavolex::ui {

// The update gate, the window's top layer: it will lay the page of a
// mandatory update over everything. For now it passes through: always hidden.
class BloccoAggiornamento : public QWidget {
    Q_OBJECT

public:
    explicit BloccoAggiornamento(QWidget* parent = nullptr);
};

}  // namespace tavolex::ui
