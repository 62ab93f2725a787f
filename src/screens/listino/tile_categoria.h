#pragma once

#include <QAbstractButton>
#include <functional>

#include "data/listino_repo.h"

namespace tavolex::ui {

class BottoneIcona;

// One category in the tablet's side panel: its name in bold (grey when
// inactive), its details line, and a pencil that edits it. The selected
// tile has the light accent ground and a 2 px accent border.
class TileCategoria : public QAbstractButton {
    Q_OBJECT

public:
    TileCategoria(const CategoriaListino& categoria, bool selezionata, std::function<void()> tocca,
                  std::function<void()> modifica, QWidget* parent = nullptr);

    const CategoriaListino& categoria() const { return _categoria; }
    bool selezionata() const { return _selezionata; }
    void setSelezionata(bool selezionata);
    BottoneIcona* modifica() const { return _modifica; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CategoriaListino _categoria;
    bool _selezionata;
    BottoneIcona* _modifica;
};

}  // namespace tavolex::ui
