#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>
#include <optional>

#include "ui/icone.h"

namespace tavolex::ui {

// A flat text button, a finger's target high: an optional icon and a bold
// label in one colour, read at each paint (the accent for "Modifica
// categoria", the error colour for a card's "Elimina").
class BottoneTesto : public QAbstractButton {
    Q_OBJECT

public:
    BottoneTesto(const QString& testo, std::optional<Icona> icona, std::function<QColor()> colore,
                 QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Icona> _icona;
    std::function<QColor()> _colore;
};

}  // namespace tavolex::ui
