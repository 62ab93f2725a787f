#pragma once

#include <QLineEdit>
#include <QString>

namespace tavolex::ui {

// A search field: a magnifier drawn at its start, the hint in the field, a
// finger's height. The icon is painted, not a button, so it takes no tap.
// Where the whole hint does not fit, the field's font shrinks, down to the
// caption's size, before the hint is cut.
class CampoRicerca : public QLineEdit {
    Q_OBJECT

public:
    explicit CampoRicerca(const QString& suggerimento, QWidget* parent = nullptr);

    // As wide as with the full font: the font follows the width, never the
    // other way round.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The font that shows the whole hint in the room the field has now.
    void adatta();

    QFont _pieno;
};

// The width a one-line field leaves its text: inside its border, padding and
// text margins.
int larghezzaTesto(const QLineEdit& campo);

}  // namespace tavolex::ui
