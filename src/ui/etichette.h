#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <functional>

#include "ui/misure.h"

// The one way screens make their labels: a heading, or body text at a pixel
// size, weight and colour. The colour is given again at every palette change.
namespace tavolex::ui {

// A label in the heading style (`titolo`) at that size, in the body text colour.
QLabel* etichettaTitolo(const QString& testo, Testo dimensione, QWidget* parent = nullptr);
// A label of body text at that size and weight, in the body text colour.
QLabel* etichetta(const QString& testo, Testo dimensione, QFont::Weight peso = QFont::Normal,
                  QWidget* parent = nullptr);
// The same in a fixed colour (a role of colori_kit.h).
QLabel* etichetta(const QString& testo, Testo dimensione, QRgb colore,
                  QFont::Weight peso = QFont::Normal, QWidget* parent = nullptr);

// A warning that blocks nothing, in a rounded box of the warning colours,
// wrapped.
QLabel* notaAvviso(const QString& testo, Testo dimensione, QFont::Weight peso = QFont::Normal,
                   QWidget* parent = nullptr);

// Wraps the label's text over several lines, and lets the label be as
// narrow as its row makes it: a long text never widens the row (as a plain
// wrapped label's own minimum width can).
void aCapo(QLabel* etichetta);
// `base` at that pixel size and weight (for text a widget paints itself).
QFont fontDa(const QFont& base, Testo dimensione, QFont::Weight peso = QFont::Normal);
// The same at a pixel size worked out at run time (a text that scales).
QFont fontDa(const QFont& base, int pixel, QFont::Weight peso = QFont::Normal);
// The text with every euro sign held to the amount before it, so a wrapped
// line never leaves the sign alone on the next one.
QString euroUnito(QString testo);
// Sets the label's text with its euro signs held to their amounts; the
// label is still announced, and found, by the text as given.
void testoConImporti(QLabel* etichetta, const QString& testo);
// The parts joined by `separatore`, a line broken only between two parts,
// where the next one would not fit `larghezza` in `font`: a line never
// starts with the separator nor splits a part (one wider than a whole line
// still wraps within itself). The separator goes at a break.
QString righeTraParti(const QStringList& parti, const QString& separatore, const QFont& font,
                      int larghezza);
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

}  // namespace tavolex::ui
