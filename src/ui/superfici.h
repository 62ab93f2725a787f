#pragma once

#include <QColor>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

// Plain painted surfaces the screens share. Each reads its colours at every
// paint, so a palette change shows at the next frame.
namespace tavolex::ui {

// A rounded rectangle filled with `fondo`, with a 1 px `bordo` when given.
void disegnaRiquadro(QPainter& p, const QRectF& r, qreal raggio, const QColor& fondo,
                     std::optional<QColor> bordo = std::nullopt);

// A widget that only paints its background, with a function run at every
// frame (so it reads the palette then).
class Sfondo : public QWidget {
public:
    using Pittura = std::function<void(QPainter&, const QRect&)>;
    explicit Sfondo(Pittura pittura, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Pittura _pittura;
};

// A surface filled with one colour, read at every paint (C.notte for the
// dark rail, C.fondo for a page).
Sfondo* tinta(std::function<QColor()> colore, QWidget* parent = nullptr);

// A white panel with a 1 px border in C.linea on its left edge.
class Pannello : public QWidget {
public:
    explicit Pannello(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A plain white bar (a header, a legend) with a 1 px C.linea line under it
// (`lineaSotto`) or over it.
class Barra : public QWidget {
public:
    explicit Barra(bool lineaSotto, QWidget* parent = nullptr)
        : QWidget(parent), _sotto(lineaSotto) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _sotto;
};

// The centred progress indicator of a screen waiting for its first data: a
// small turning arc in the accent colour. Its object name is "progresso".
class Progresso : public QWidget {
public:
    explicit Progresso(QWidget* parent = nullptr);
    // Another colour, read at every paint (a ring on a dark surface).
    void setColore(std::function<QColor()> colore) { _colore = std::move(colore); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer _timer;
    int _angolo = 0;
    std::function<QColor()> _colore;
};

}  // namespace tavolex::ui
