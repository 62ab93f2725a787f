#pragma once

#include <QAbstractButton>
#include <QString>

namespace tavolex::ui {

// The button of dialogs and of the access screens: filled in the accent
// colour (in the error colour when destructive), or a bare text button in
// the accent colour. Colours are read when painting, so a palette change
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
