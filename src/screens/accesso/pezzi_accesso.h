#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <functional>
#include <optional>

class QPainter;

// Small pieces shared by the access screen and its dialogs.
namespace tavolex::ui {

// A label in the heading style at that size.
QLabel* etichettaTitolo(const QString& testo, int dimensione, QWidget* parent = nullptr);
// A label of body text at that pixel size and weight.
QLabel* etichetta(const QString& testo, int dimensione, QFont::Weight peso = QFont::Normal,
                  QWidget* parent = nullptr);
// Gives the label its text colour now and again at every palette change.
void colora(QLabel* etichetta, std::function<QColor()> colore);

// A label kept on one line, cut with an ellipsis when it does not fit.
class EtichettaUnaRiga : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The initials avatar: a circle of radius 22 in the accent colour with the
// initials in white bold.
void disegnaIniziali(QPainter& p, QPointF centro, const QString& iniziali);
// The application's logo on a white rounded square of side `lato`.
void disegnaLogo(QPainter& p, QRectF riquadro);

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

// A widget that only paints the logo at its size.
class LogoZelto : public QWidget {
public:
    explicit LogoZelto(int lato, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A widget that only paints the initials avatar.
class AvatarIniziali : public QWidget {
public:
    AvatarIniziali(const QString& iniziali, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _iniziali;
};

}  // namespace tavolex::ui
