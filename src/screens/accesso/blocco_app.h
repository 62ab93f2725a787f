#pragma once

#include <QPointer>
#include <QWidget>

namespace tavolex {
class Sessione;
}

namespace tavolex::ui {

// The lock layer: lays a cover over its child (the root navigator, and so
// over every page and dialog) while the session must stop the application.
// The cover is a plain access page for now.
class BloccoApp : public QWidget {
    Q_OBJECT

public:
    BloccoApp(Sessione& sessione, QWidget* figlio, QWidget* parent = nullptr);

    QWidget* figlio() const { return _figlio; }
    QWidget* copertura() const { return _copertura; }

private:
    void _cambio();

    Sessione& _sessione;
    QPointer<QWidget> _figlio;
    QWidget* _copertura;
};

}  // namespace tavolex::ui
