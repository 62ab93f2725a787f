#pragma once

#include <functional>

class QWidget;

namespace tavolex {
class CantinaRepo;
class ListinoRepo;
}  // namespace tavolex

namespace tavolex::ui {

class Navigatore;
class Pendenti;

// What the cellar screen, its wine detail and its dialogs work with.
struct ServiziCantina {
    CantinaRepo& cantina;
    ListinoRepo& listino;
    Navigatore& navigatore;
    // Holds the movements the user confirmed, so they are written even if
    // the panel goes.
    Pendenti& pendenti;
    // Runs the import from a sheet for the page given (none: does nothing).
    std::function<void(QWidget* pagina)> importa = {};
};

}  // namespace tavolex::ui
