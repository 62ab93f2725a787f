#pragma once

#include <QLabel>

#include "ui/misure.h"

namespace tavolex::ui {

// The font shrunk one pixel at a time, down to `minimo` pixels, until the
// text fits `larghezza`; at `minimo` when it never fits.
QFont fontCheEntra(const QFont& pieno, const QString& testo, int larghezza, int minimo);

// A one-line label (a heading, an amount) that shrinks its font, down to
// `minimo` pixels, until its text fits the width it is given; below that it
// is cut with an ellipsis. The size is chosen again only on a resize or a new
// text. It keeps the label's horizontal alignment (left unless set).
// Thread-safety: UI thread only.
class EtichettaAdattata : public QLabel {
    Q_OBJECT

public:
    EtichettaAdattata(const QString& testo, const QFont& font, int minimo = Testo::secondario.px,
                      QWidget* parent = nullptr);

    void setTesto(const QString& testo);
    int dimensione() const { return _corrente.pixelSize(); }
    // The whole text shows, at the size chosen.
    bool intera() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void adatta();

    QFont _pieno;
    QFont _corrente;
    int _minimo;
};

}  // namespace tavolex::ui
