#pragma once

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStyle>

#include "ui/theme.h"

namespace tavolex::test {

// The program's look (its style sheet, palette and font) for as long as it
// lives, for the screenshots; the tests' plain look comes back after.
class ConTema {
public:
    ConTema()
        : _font(QApplication::font()),
          _palette(QApplication::palette()),
          _foglio(qApp->styleSheet()),
          _stile(QApplication::style()->name()) {
        ui::installaTema();
    }
    ~ConTema() {
        qApp->setStyleSheet(_foglio);
        QApplication::setPalette(_palette);
        QApplication::setFont(_font);
        if (QApplication::style()->name() != _stile) QApplication::setStyle(_stile);
    }
    ConTema(const ConTema&) = delete;
    ConTema& operator=(const ConTema&) = delete;

private:
    QFont _font;
    QPalette _palette;
    QString _foglio;
    QString _stile;
};

}  // namespace tavolex::test
