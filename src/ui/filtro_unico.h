#pragma once

#include <QApplication>
#include <QPointer>

namespace tavolex::ui {

// The one instance of an event filter over the whole application: made on
// first use, owned by the application, and seeing every event from then on.
// `Filtro` is built from its parent and may keep that constructor private
// if it befriends this function.
template <class Filtro>
Filtro& filtroUnico() {
    static QPointer<Filtro> unico;
    if (unico == nullptr) {
        unico = new Filtro(qApp);
        qApp->installEventFilter(unico);
    }
    return *unico;
}

}  // namespace tavolex::ui
