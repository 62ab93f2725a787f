#pragma once

#include <QScrollArea>

namespace tavolex::ui {

// A card's form in a finger-scrolled area that asks for the form's whole
// height, so the card grows to fit it where there is room and scrolls only
// where the window is too short. The title and the buttons stay outside it.
class AreaModulo : public QScrollArea {
public:
    AreaModulo(QWidget* modulo, int larghezza, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int larghezza) const override;

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override;

private:
    int _larghezza;
};

}  // namespace tavolex::ui
