#pragma once

#include <QPointer>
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

    // Scrolls a part of the form whole into sight, the form first laid out
    // and fitted to its height (a message just shown under a field grows it).
    void mostraIntero(QWidget* parte);

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override;

private:
    // Fits the form to its height for the area's width; true when it grew.
    bool adatta();

    int _larghezza;
    QPointer<QWidget> _daMostrare;
};

}  // namespace tavolex::ui
