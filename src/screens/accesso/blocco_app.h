#pragma once

#include <QWidget>

namespace tavolex {
class Sessione;
}

namespace tavolex::ui {

// The lock layer of the window: shown over the application's navigator (so
// over every page and dialog) while the session must stop the application,
// hidden otherwise. Its cover is a plain access page for now.
class BloccoApp : public QWidget {
    Q_OBJECT

public:
    explicit BloccoApp(Sessione& sessione, QWidget* parent = nullptr);

private:
    void _cambio();

    Sessione& _sessione;
};

}  // namespace tavolex::ui
