#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <functional>

#include "ui/bottone_contorno.h"
#include "ui/icone.h"
#include "ui/tocco.h"

class QFont;
class QHBoxLayout;
class QLabel;
class QPainter;
class QRectF;

// The small buttons of the order page.
namespace tavolex::ui {

class EtichettaAdattata;

// A 48 × 48 square button on C.fondoScuro with a 24-pixel dark icon (or in
// the colours given, read at each paint); its label is spoken (the
// accessible name), not shown. Without an action it is disabled.
class IconaQuadra : public QAbstractButton {
    Q_OBJECT

public:
    IconaQuadra(Icona icona, const QString& parlato, std::function<void()> azione,
                QWidget* parent = nullptr, std::function<QColor()> fondo = {},
                std::function<QColor()> colore = {});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icona _icona;
    std::function<QColor()> _fondo;
    std::function<QColor()> _colore;
};

// A heading's left part, in the given bar: the square back button
// ("Indietro"), a title that shrinks to fit and a grey line under it.
struct Intestazione {
    QHBoxLayout* riga;
    EtichettaAdattata* titolo;
    QLabel* sottotitolo;
};
Intestazione intestazione(QWidget* barra, Testo dimensioneTitolo, std::function<void()> indietro);

// A 44 × 44 round-cornered button with its label in bold: selected, filled
// C.notte with white text; else white with a C.linea border and dark text.
// Announced by its spoken label with its selected state; selected only when
// its owner says so.
class Tondo : public BottoneSelezione {
    Q_OBJECT

public:
    Tondo(const QString& etichetta, const QString& parlato, std::function<void()> azione,
          QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A white outlined tool button of a row, 40 high inside a finger's target:
// border C.linea 1.5 pixels, an 18-pixel icon and a bold label, both in the
// given colour.
class Azione : public BottoneContorno {
    Q_OBJECT

public:
    Azione(Icona icona, const QString& etichetta, std::function<void()> azione,
           std::function<QColor()> colore, QWidget* parent = nullptr);
};

// How many lines the text takes in the width, counting at most `righe`.
int righeTesto(const QString& testo, const QFont& font, qreal larghezza, int righe);
// Up to `righe` lines of the text in the area's width, the last cut with an
// ellipsis when more is left.
void disegnaRighe(QPainter& p, const QString& testo, const QFont& font, const QRectF& area,
                  int righe);

}  // namespace tavolex::ui
