#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "ui/icone.h"
#include "ui/tocco.h"

namespace tavolex::ui {

// A chip: a rounded label a finger can hit (44 high), selected only when its
// owner says so (setChecked), like every selection button of the kit. Its
// colours come from the owner's function at every paint, so one class serves
// category chips, option chips and variation chips, and a palette change
// shows at the next frame. `setOpacita` draws it faded (a disabled group).
// Thread-safety: UI thread only.
class Chip : public BottoneSelezione {
    Q_OBJECT

public:
    struct Colori {
        QColor fondo;
        QColor bordo;
        QColor testo;
    };
    using Tinte = std::function<Colori(const Chip&)>;

    static constexpr int kAltezza = 44;

    Chip(const QString& testo, Tinte tinte, QWidget* parent = nullptr);

    // Filled C.notte with white text when selected, else white with a
    // C.linea border and dark text.
    static Colori scuro(const Chip& chip);

    void setTesto(const QString& testo);
    void setOpacita(double opacita);
    // An icon before the label (an action chip such as "add").
    void setIcona(std::optional<Icona> icona);
    double opacita() const { return _opacita; }
    // The colours it paints now.
    Colori colori() const { return _tinte(*this); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tinte _tinte;
    double _opacita = 1.0;
    std::optional<Icona> _icona;
};

}  // namespace tavolex::ui
