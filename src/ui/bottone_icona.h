#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>

#include "ui/icone.h"

namespace tavolex::ui {

// A round icon button at a finger's size, its tooltip also its accessible
// name; the icon's colour is read at each paint.
class BottoneIcona : public QAbstractButton {
    Q_OBJECT

public:
    BottoneIcona(Icona icona, const QString& suggerimento, std::function<QColor()> colore,
                 QWidget* parent = nullptr);

    // Another icon and tooltip (a star that fills when chosen).
    void setIcona(Icona icona, const QString& suggerimento);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icona _icona;
    std::function<QColor()> _colore;
};

}  // namespace tavolex::ui
