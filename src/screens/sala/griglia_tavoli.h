#pragma once

#include <QList>
#include <QScrollArea>
#include <functional>

#include "data/zelto_repo.h"

namespace tavolex::ui {

class TavoloTile;
class SalaVuota;
class NuovoTavolo;

// The phone grid: 3 columns of compact tiles, 1.05 times as wide as high;
// in edit mode a last tile adds a table.
class GrigliaTavoli : public QScrollArea {
public:
    GrigliaTavoli(std::function<void(const TavoloStato&)> tocca, std::function<void()> nuovo,
                  QWidget* parent = nullptr);

    void imposta(const QList<TavoloStato>& stati, bool modifica);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void disponi();

    std::function<void(const TavoloStato&)> _tocca;
    std::function<void()> _nuovo;
    QWidget* _tela;
    QList<TavoloStato> _stati;
    QList<TavoloTile*> _tessere;
    NuovoTavolo* _nuovoTavolo = nullptr;
    SalaVuota* _vuota = nullptr;
    bool _modifica = false;
};

}  // namespace tavolex::ui
