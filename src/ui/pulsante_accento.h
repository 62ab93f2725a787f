#pragma once

#include <QAbstractButton>
#include <QString>

namespace tavolex::ui {

// The answer buttons of dialogs and of the access screens: filled in the
// accent colour (in the error colour when destructive), or a bare text button
// in the accent colour, at the dialogs' one size; connect `clicked`. A
// screen's own actions, with a height and an icon of their own, use
// BottonePieno (ui/widgets.h). Colours are read when painting, so a palette change
// shows at the next frame.
class PulsanteAccento : public QAbstractButton {
    Q_OBJECT

public:
    enum class Tipo { pieno, distruttivo, testo };

    PulsanteAccento(const QString& testo, Tipo tipo, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tipo _tipo;
};

}  // namespace tavolex::ui
