#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>
#include <optional>

#include "ui/icone.h"
#include "ui/misure.h"

namespace tavolex::ui {

// An outlined button on white whose label, icon and border take colours
// read at every paint (the accent, the success green, a neutral line), so a
// palette change shows at the next frame. Disabled, its border is C.linea and
// its label fades. The outline may be lower than the widget ("a 40-high
// button") while the widget keeps a finger's target. Without an action it is
// disabled.
// Thread-safety: UI thread only.
class BottoneContorno : public QAbstractButton {
    Q_OBJECT

public:
    struct Misure {
        int altezza = 48;
        // Height of the drawn outline, centred; 0 = the widget's height.
        int altezzaRiquadro = 0;
        int testo = Testo::evidenza.px;
        int icona = 20;
        qreal bordo = 2;
        int raggio = 14;
        // Space between the outline and the content, each side.
        int margine = 16;
    };

    BottoneContorno(const QString& testo, std::optional<Icona> icona,
                    std::function<QColor()> colore, std::function<QColor()> bordo,
                    std::function<void()> azione, Misure misure, QWidget* parent = nullptr);

    // Changes the label (and the name it is announced by).
    void setTesto(const QString& testo);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<Icona> _icona;
    std::function<QColor()> _colore;
    std::function<QColor()> _bordo;
    Misure _misure;
};

}  // namespace tavolex::ui
