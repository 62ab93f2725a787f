#pragma once

#include <QCheckBox>
#include <QObject>
#include <QPoint>
#include <QPushButton>
#include <QTimer>

class QAbstractScrollArea;
class QScrollArea;

namespace tavolex::ui {

// The smallest side of anything a finger must hit.
inline constexpr int kBersaglioMinimo = 44;

// How far a finger's second tap may land from its first and still be the
// same spot tapped twice. A finger lifted and put down again lands a few
// millimetres off, well past a mouse's double-click distance (about 5 px),
// while a touch platform's double-tap slop (100 dp on Android) would also
// take a tap meant for the neighbouring control. Half the smallest target
// keeps both taps on what the first one hit.
inline constexpr int kScartoDoppioTocco = kBersaglioMinimo / 2;

// Raises the widget's minimum size to a finger's target.
void bersaglioMinimo(QWidget* widget);

// Finger (and pressed-mouse) dragging with momentum for a scrolling list.
// Never on a surface that takes drags itself, like the floor plan.
void scorrimentoTouch(QAbstractScrollArea* area);

// A vertical list laid out by hand on `tela`: no frame, no sideways bar, the
// canvas sized by its owner and left unfilled so the card's colour shows
// through, dragged by a finger.
void listaAMano(QScrollArea* area, QWidget* tela);

// From now on, for as long as `proprietario` lives, a turn of the mouse wheel
// over a closed drop-down (any combo box of the application) scrolls the page
// that holds it and leaves its value alone: a drop-down changes only when it
// is opened and a row is chosen. Over the open list the wheel scrolls the list.
void rotellaScorreLaPagina(QObject* proprietario);

// From now on, for as long as `proprietario` lives, only a tap or the left
// button chooses from an open list (a drop-down's, a menu): any other button
// over it, and the Back key, close it and choose nothing. A press outside the
// list closes it as before.
void soloSinistroSceglie(QObject* proprietario);

// From now on, for as long as `proprietario` lives, a one-line field that
// shows up holding a text the program put there shows that text from its
// start, as it is read, where a line edit would show its end. A field being
// typed in keeps its place.
void campiDallInizio(QObject* proprietario);

// A selection button that never toggles itself: a tap only emits clicked(),
// and the caller decides the checked state with setChecked. Announced as a
// checkable button with its state. At least a finger's target.
class BottoneSelezione : public QPushButton {
    Q_OBJECT

public:
    explicit BottoneSelezione(const QString& testo = {}, QWidget* parent = nullptr);

protected:
    void nextCheckState() override {}
};

// A check box a finger can hit: the whole box, at least a finger's height
// and as wide as its row gives it, takes the tap, and the square is drawn
// large enough to see. A line set under it lines up with its text at
// `kRientro`.
class CasellaSpunta : public QCheckBox {
    Q_OBJECT

public:
    static constexpr int kQuadrato = 22;
    static constexpr int kRientro = kQuadrato + 12;

    explicit CasellaSpunta(const QString& testo, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool hitButton(const QPoint& punto) const override { return rect().contains(punto); }
    void paintEvent(QPaintEvent* event) override;
};

// Reports a press held still on the widget for `durata` ms (500 by
// default). When it fires, the release that follows is not a click.
// A child of the widget: it ends with it.
class PressioneLunga : public QObject {
    Q_OBJECT

public:
    static constexpr int kDurata = 500;

    explicit PressioneLunga(QWidget* bersaglio, int durata = kDurata);
    void setDurata(int ms) { _timer.setInterval(ms); }
    // A press is being held and may still become long.
    bool inAttesa() const { return _timer.isActive(); }

Q_SIGNALS:
    void lunga();

protected:
    bool eventFilter(QObject* oggetto, QEvent* event) override;

private:
    void scatta();

    QWidget* _bersaglio;
    QTimer _timer;
    QPoint _inizio;
    bool _scattata = false;
};

}  // namespace tavolex::ui
