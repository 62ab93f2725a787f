#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "ui/etichette.h"
#include "ui/superfici.h"

class QPainter;

// Small pieces shared by the access screen and its dialogs.
namespace tavolex::ui {

// The initials avatar: a circle of radius 22 in the accent colour with the
// initials in white bold.
void disegnaIniziali(QPainter& p, QPointF centro, const QString& iniziali);
// The application's logo on a white rounded square of side `lato`.
void disegnaLogo(QPainter& p, QRectF riquadro);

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
