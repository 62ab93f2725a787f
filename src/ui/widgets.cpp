/*
 * Paints and lays out shared controls: filled and outlined buttons, a segmented selector, a
 * drop-down and the covers dialog. Both buttons go through the same helpers for setup, size hint
 * and drawing, so the label reported for a width is the one painted there. The selector only
 * reports taps; setSelezionato() moves the checks, and each segment's animated level then drives
 * its own fill and the shadow its parent paints. The dialog builds a grid and two buttons around
 * one content widget, and its future turns the closing value into a number or no answer.
 */
#include "ui/widgets.h"
#include "ui/misure.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/etichetta_adattata.h"
#include "ui/etichette.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/tocco.h"
#include "ui/transizione.h"

namespace tavolex::ui {

namespace {

constexpr int kRaggioBottone = 14;
constexpr Testo kTestoBottone = Testo::evidenza;
constexpr QRgb kTestoSecondario = coloreTestoSecondario;

// Replaces the alpha of the colour rather than multiplying it, so an alpha already in `colore` is
// lost.
QColor conAlfa(QRgb colore, double alfa) {
    QColor c = QColor::fromRgba(colore);
    c.setAlphaF(static_cast<float>(alfa));
    return c;
}

// The label, cut with an ellipsis to the room left.
QString tagliato(const QFont& font, const QString& testo, int larghezza) {
    // On a very narrow button the room comes out negative once margins and icon are taken off; it
    // is held at 0.
    return QFontMetrics(font).elidedText(testo, Qt::ElideRight, std::max(0, larghezza));
}

// A slight dark wash while the finger is down, over any fill.
void velaPremuto(QPainter& p, const QRectF& r, double raggio) {
    // Leaves its own pen and brush on the painter, so whoever draws next has to set them again.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 24));
    p.drawRoundedRect(r, raggio, raggio);
}

// What both buttons share: the label, the height, and no action = disabled.
void prepara(QAbstractButton* b, const QString& testo, int altezza,
             const std::function<void()>& azione) {
    b->setText(testo);
    b->setAccessibleName(testo);
    b->setFont(fontDa(b->font(), kTestoBottone, QFont::Bold));
    // An empty std::function turns into a disabled button. This is decided once, at construction,
    // together with the connection below.
    b->setEnabled(static_cast<bool>(azione));
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    b->setFixedHeight(altezza);
    if (azione) QObject::connect(b, &QAbstractButton::clicked, b, azione);
}

constexpr int kLatoIcona = 20;
// The icon's side plus a gap of 8 before the label: 28 in all.
constexpr int kSpazioIcona = kLatoIcona + 8;

int spazioIcona(const std::optional<Icona>& icona) {
    return icona ? kSpazioIcona : 0;
}

// The width a button asks for: its label, the icon if any, and 24 each side.
QSize misuraBottone(const QAbstractButton* b, const std::optional<Icona>& icona, int altezza) {
    // A label 100 wide with an icon asks for 100 + 28 + 48 = 176. Drawing keeps only 16 clear on
    // each side, so at this width the label has 16 pixels to spare before it must shrink.
    return {b->fontMetrics().horizontalAdvance(b->text()) + spazioIcona(icona) + 2 * 24, altezza};
}

// The optional icon and the label, centred together and cut to the room left.
// A turning ring (`giro` its angle in degrees, -1 for none) takes the icon's place.
// The label as drawn beside `spazio` of icon: in a font a little smaller
// first, so a long amount shows whole where it can, then cut.
// `larghezza` is the button's, its own by default.
std::pair<QFont, QString> etichettaDisegnata(const QAbstractButton* b, int spazio,
                                             int larghezzaBottone = -1) {
    // The room for the label alone: a button 200 wide with an icon leaves 200 - 32 - 28 = 140.
    const int larghezza =
        (larghezzaBottone >= 0 ? larghezzaBottone : b->width()) - 2 * 16 - spazio;
    const QFont f = fontCheEntra(b->font(), b->text(), larghezza, Testo::secondario.px);
    // Cut with the font that will be drawn, not the button's own, or the ellipsis would come at
    // the wrong place.
    return {f, tagliato(f, b->text(), larghezza)};
}

void disegnaContenuto(QPainter& p, const QAbstractButton* b, const std::optional<Icona>& icona,
                      const QColor& colore, int giro = -1) {
    // The ring takes the icon's room even on a button that has no icon, so the label moves aside
    // for it.
    const int spazio = giro >= 0 ? kSpazioIcona : spazioIcona(icona);
    const auto [font, etichetta] = etichettaDisegnata(b, spazio);
    const int larghezzaTesto = QFontMetrics(font).horizontalAdvance(etichetta);
    // Icon and label are centred as one block. With a button of 200, a label of 100 and an icon, x
    // is (200 - 100 - 28) / 2 = 36 and the label starts at 64.
    const int x = (b->width() - larghezzaTesto - spazio) / 2;
    if (giro >= 0) {
        // 16 across with a 2-pixel stroke, centred where the icon would be.
        const QRectF anello(x + (kLatoIcona - 16) / 2.0 + 1, (b->height() - 16) / 2.0 + 1, 14, 14);
        p.save();
        p.setPen(QPen(colore, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counterclockwise. The minus sign makes a
        // growing angle turn the ring clockwise; 270 degrees leave a quarter of it open.
        p.drawArc(anello, -giro * 16, 270 * 16);
        p.restore();
    } else if (icona) {
        disegnaIcona(p, QRectF(x, (b->height() - kLatoIcona) / 2.0, kLatoIcona, kLatoIcona), *icona,
                     colore);
    }
    p.setPen(colore);
    p.setFont(font);
    // One pixel more than measured, so rounding in the text width does not clip the last letter.
    p.drawText(QRect(x + spazio, 0, larghezzaTesto + 1, b->height()),
               Qt::AlignVCenter | Qt::AlignLeft, etichetta);
}

}  // namespace

// ---- BottonePieno

BottonePieno::BottonePieno(const QString& testo, std::optional<Icona> icona,
                           std::function<void()> azione, int altezza, QWidget* parent)
    : QAbstractButton(parent), _icona(icona), _altezza(altezza) {
    prepara(this, testo, altezza, azione);
}

void BottonePieno::setTesto(const QString& testo) {
    if (testo == text()) return;
    setText(testo);
    // prepara() gave the button an explicit accessible name, which setText() does not change;
    // without this line a screen reader would keep the old label.
    setAccessibleName(testo);
    updateGeometry();
}

void BottonePieno::setIcona(std::optional<Icona> icona) {
    if (icona == _icona) return;
    _icona = icona;
    // Gaining or losing an icon changes the width asked for; swapping one icon for another changes
    // only the picture, hence the repaint too.
    updateGeometry();
    update();
}

// The timer pointer is itself the waiting state that inAttesa() tests, so it must go back to null
// when the timer is deleted. The early return keeps a second call from making a second timer.
// Waiting changes only the drawing: the enabled state stays as it was.
void BottonePieno::setAttesa(bool attesa) {
    if (attesa == inAttesa()) return;
    if (!attesa) {
        delete _giro;
        _giro = nullptr;
        update();
        return;
    }
    // The timer lives only while the ring shows, and turns it only while the
    // button is on screen.
    _giro = new QTimer(this);
    _giro->setInterval(16);
    connect(_giro, &QTimer::timeout, this, [this] {
        if (!isVisible()) return;
        // 8 degrees every 16 ms is 45 steps, so a full turn takes about 720 ms. The angle is kept
        // between waits, and the next ring starts where the last one stopped.
        _angolo = (_angolo + 8) % 360;
        update();
    });
    _giro->start();
    update();
}

// Counts the icon but not the ring, so starting or ending a wait does not change the width asked
// for.
QSize BottonePieno::sizeHint() const {
    return misuraBottone(this, _icona, _altezza);
}

QString BottonePieno::etichettaMostrata() const {
    // Must reserve the same room as disegnaContenuto() does, ring included, or the text returned
    // would differ from the one painted.
    return etichettaDisegnata(this, inAttesa() ? kSpazioIcona : spazioIcona(_icona)).second;
}

// Lets a layout squeeze the button below its label's width; the label then shrinks and is cut when
// drawn.
QSize BottonePieno::minimumSizeHint() const {
    return {kBersaglioMinimo, _altezza};
}

void BottonePieno::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    // Disabled: the toolkit's usual look, a faint wash of the text colour.
    const QColor pieno = _riempimento ? _riempimento() : QColor::fromRgba(C.petrolio);
    const QColor fondo = isEnabled() ? pieno : conAlfa(coloreTesto, 0.12);
    const QColor primo = isEnabled() ? QColor(Qt::white) : conAlfa(coloreTesto, 0.38);
    p.setPen(Qt::NoPen);
    p.setBrush(fondo);
    p.drawRoundedRect(r, kRaggioBottone, kRaggioBottone);
    // Washed before the content is drawn, so the label and icon keep their full colour while
    // pressed.
    if (isDown()) velaPremuto(p, r, kRaggioBottone);
    disegnaContenuto(p, this, _icona, primo, inAttesa() ? _angolo : -1);
}

// ---- BottoneBordo

BottoneBordo::BottoneBordo(const QString& testo, std::function<void()> azione, int altezza,
                           QRgb coloreTesto, QRgb coloreBordo, QWidget* parent)
    : BottoneBordo(testo, std::nullopt, std::move(azione), altezza, coloreTesto, coloreBordo,
                   parent) {}

BottoneBordo::BottoneBordo(const QString& testo, std::optional<Icona> icona,
                           std::function<void()> azione, int altezza, QRgb coloreTesto,
                           QRgb coloreBordo, QWidget* parent)
    : QAbstractButton(parent),
      _icona(icona),
      _altezza(altezza),
      _testo(coloreTesto),
      _bordo(coloreBordo) {
    prepara(this, testo, altezza, azione);
}

void BottoneBordo::setTesto(const QString& testo) {
    if (testo == text()) return;
    setText(testo);
    setAccessibleName(testo);
    updateGeometry();
}

void BottoneBordo::setColori(QRgb coloreTesto, QRgb coloreBordo) {
    if (coloreTesto == _testo && coloreBordo == _bordo) return;
    _testo = coloreTesto;
    _bordo = coloreBordo;
    // Colours do not affect the size, so a repaint is enough and the layout is left alone.
    update();
}

QSize BottoneBordo::sizeHint() const {
    return misuraBottone(this, _icona, _altezza);
}

bool BottoneBordo::entraIn(int larghezza) const {
    // Works by comparison: a label that had to be cut comes back with an ellipsis and no longer
    // equals the full text. The width is the caller's, so a layout can be tried before the button
    // gets it.
    return etichettaDisegnata(this, spazioIcona(_icona), larghezza).second == text();
}

QSize BottoneBordo::minimumSizeHint() const {
    return {kBersaglioMinimo, _altezza};
}

void BottoneBordo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2-wide border lies wholly inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor bordo = QColor::fromRgba(isEnabled() ? _bordo : C.linea);
    const QColor testo = isEnabled() ? QColor::fromRgba(_testo) : conAlfa(_testo, 0.38);
    p.setPen(QPen(bordo, 2));
    p.setBrush(Qt::white);
    // The radius is that of the stroke's centre line: 13 plus half the stroke gives the same outer
    // corner of 14 as the filled button.
    p.drawRoundedRect(r, kRaggioBottone - 1, kRaggioBottone - 1);
    if (isDown()) velaPremuto(p, r, kRaggioBottone - 1);
    disegnaContenuto(p, this, _icona, testo);
}

// ---- Segmenti

namespace {

constexpr int kSpazioInterno = spazio::stretto;
constexpr int kAltezzaSegmento = 48;
// The outer radius less the padding, so that the corners of a segment run parallel to those of the
// selector around it.
constexpr int kRaggioSegmento = kRaggioBottone - kSpazioInterno;

// One segment: selected only when the selector says so.
class Segmento : public BottoneSelezione {
public:
    // The level starts at 0 and follows toggled(), which fires only on a real change of the check.
    // While the segment is not visible the change is instant, so the selection made during
    // construction shows at once, without a fade.
    Segmento(const QString& testo, const Segmenti* selettore, bool larghezzaUguale)
        : BottoneSelezione(testo),
          _selettore(selettore),
          _uguale(larghezzaUguale),
          _livello(this, false, [this] {
              update();
              // The raised shadow is the selector's.
              if (parentWidget() != nullptr) parentWidget()->update();
          }) {
        connect(this, &QAbstractButton::toggled, this,
                [this](bool scelto) { _livello.verso(scelto); });
        setAccessibleName(testo);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(kAltezzaSegmento);
        // Equal segments ignore their size hint, so the layout's stretch alone divides the row;
        // the others are fixed to their label.
        setSizePolicy(larghezzaUguale ? QSizePolicy::Ignored : QSizePolicy::Fixed,
                      QSizePolicy::Fixed);
        // Width from the bolder weight, so selecting does not move the row.
        const QFontMetricsF m(fontDa(font(), kTestoBottone, QFont::Bold));
        // Rounded up with one pixel spare: a measured 71.3 becomes 73, and a segment of its own
        // width is then 73 + 40 = 113 wide.
        _larghezzaTesto = static_cast<int>(std::ceil(m.horizontalAdvance(testo))) + 1;
        if (!larghezzaUguale) setFixedWidth(_larghezzaTesto + 2 * 20);
    }

    QSize sizeHint() const override {
        return {_larghezzaTesto + 2 * (_uguale ? 8 : 20), kAltezzaSegmento};
    }
    QSize minimumSizeHint() const override {
        // Only equal segments may get narrower than their label, which is then cut in
        // paintEvent(); the others refuse to shrink.
        return {_uguale ? kBersaglioMinimo : sizeHint().width(), kAltezzaSegmento};
    }
    // How selected it looks, 0 to 1, while the selection moves.
    double livello() const { return _livello.valore(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The check flips at once, and the font weight with it, while the fill and the text colour
        // follow the moving level.
        const bool scelto = isChecked();
        const bool chiaro = _selettore->chiaro();
        const double livello = _livello.valore();
        if (livello > 0) {
            QColor fondo = chiaro ? QColor::fromRgba(C.notte) : QColor(Qt::white);
            fondo.setAlphaF(static_cast<float>(livello));
            p.setPen(Qt::NoPen);
            p.setBrush(fondo);
            p.drawRoundedRect(rect(), kRaggioSegmento, kRaggioSegmento);
        }
        if (isDown()) velaPremuto(p, rect(), kRaggioSegmento);
        const QColor colore =
            mescola(QColor::fromRgba(kTestoSecondario),
                    chiaro ? QColor(Qt::white) : QColor::fromRgba(coloreTesto), livello);
        const QFont f = fontDa(font(), kTestoBottone, scelto ? QFont::Bold : QFont::DemiBold);
        p.setPen(colore);
        p.setFont(f);
        const int margine = _uguale ? 8 : 20;
        // Cut only when the segment is really narrower than its label.
        const bool entra = width() >= _larghezzaTesto + 2 * margine;
        p.drawText(rect().adjusted(margine / 2, 0, -margine / 2, 0), Qt::AlignCenter,
                   entra ? text() : tagliato(f, text(), width() - 2 * margine));
    }

private:
    const Segmenti* _selettore;
    bool _uguale;
    int _larghezzaTesto = 0;
    // This member's QObject has the segment as its parent. Members are destroyed before the base
    // classes, so it leaves the parent's list before QObject deletes the children, and is not
    // deleted twice.
    Livello _livello;
};

}  // namespace

Segmenti::Segmenti(const QStringList& etichette, int selezionato, std::function<void(int)> suCambio,
                   bool larghezzaUguale, bool chiaro, QWidget* parent)
    : QWidget(parent),
      _suCambio(std::move(suCambio)),
      _selezionato(selezionato),
      _chiaro(chiaro),
      _larghezzaUguale(larghezzaUguale) {
    auto* riga = new QHBoxLayout(this);
    riga->setContentsMargins(kSpazioInterno, kSpazioInterno, kSpazioInterno, kSpazioInterno);
    riga->setSpacing(larghezzaUguale ? 0 : kSpazioInterno);
    for (int i = 0; i < etichette.size(); ++i) {
        auto* s = new Segmento(etichette[i], this, larghezzaUguale);
        s->setParent(this);
        riga->addWidget(s, larghezzaUguale ? 1 : 0);
        // setChecked() does not emit clicked, so a caller may answer with setSelezionato() without
        // setting off another report. The index captured here is the segment's position, fixed for
        // its life.
        connect(s, &QAbstractButton::clicked, this, [this, i] {
            if (_suCambio) _suCambio(i);
        });
        _segmenti.append(s);
    }
    setSizePolicy(larghezzaUguale ? QSizePolicy::Preferred : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
    // Has to come after the loop, since it checks the segments already in the list.
    setSelezionato(selezionato);
}

QStringList Segmenti::etichette() const {
    QStringList testi;
    for (const QAbstractButton* s : _segmenti) testi << s->text();
    return testi;
}

void Segmenti::setSelezionato(int indice) {
    _selezionato = indice;
    // A segment already in the right state emits nothing, so setting the same index again starts
    // no animation.
    for (int i = 0; i < _segmenti.size(); ++i) _segmenti[i]->setChecked(i == indice);
    update();
}

void Segmenti::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_chiaro) {
        p.setPen(QPen(QColor::fromRgba(C.linea), 1));
        p.setBrush(Qt::white);
        // The half-pixel inset puts the 1-wide outline on whole pixels and inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRaggioBottone,
                          kRaggioBottone);
        return;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(C.fondoScuro));
    p.drawRoundedRect(rect(), kRaggioBottone, kRaggioBottone);
    // The selected segment sits slightly raised: a soft shadow under it,
    // fading in and out with its selection.
    for (QAbstractButton* b : _segmenti) {
        // The cast holds because only the constructor fills this list, and it adds nothing but
        // Segmento objects.
        const double livello = static_cast<Segmento*>(b)->livello();
        if (livello <= 0) continue;
        // The opacity multiplies the alpha of the colours below: at level 0.5 the 14 is drawn as
        // 7. During a change the old and the new segment can both have a shadow.
        p.setOpacity(livello);
        const QRectF r = b->geometry();
        p.setBrush(QColor(0, 0, 0, 14));
        p.drawRoundedRect(r.adjusted(-0.5, 0.5, 0.5, 2), kRaggioSegmento + 1, kRaggioSegmento + 1);
        p.setBrush(QColor(0, 0, 0, 18));
        p.drawRoundedRect(r.adjusted(0, 0, 0, 1), kRaggioSegmento, kRaggioSegmento);
    }
    p.setOpacity(1);
}

// ---- chiediCoperti

namespace {

constexpr int kColonne = 4;
constexpr int kSpazioGriglia = spazio::normale;

// One number of the grid.
class TesseraCoperti : public QAbstractButton {
public:
    TesseraCoperti(int numero, bool proposto, QWidget* parent)
        : QAbstractButton(parent), _proposto(proposto) {
        setText(QString::number(numero));
        setAccessibleName(QString::number(numero));
        setCursor(Qt::PointingHandCursor);
        setFont(fontDa(font(), Testo::titoloScheda, QFont::Bold));
    }
    bool proposto() const { return _proposto; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(_proposto ? C.petrolio : C.fondoScuro));
        p.drawRoundedRect(rect(), 12, 12);
        if (isDown()) velaPremuto(p, rect(), 12);
        p.setPen(_proposto ? QColor(Qt::white) : QColor::fromRgba(coloreTesto));
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool _proposto;
};

// The 4 × 3 grid, each cell 1.3 times as wide as high.
class GrigliaCoperti : public QWidget {
public:
    GrigliaCoperti(int proposti, std::function<void(int)> scelto) {
        for (int n = 1; n <= 12; ++n) {
            auto* t = new TesseraCoperti(n, n == proposti, this);
            // `scelto` is copied into each lambda, since the constructor's parameter is gone by
            // the time a tile is tapped.
            connect(t, &QAbstractButton::clicked, this, [scelto, n] { scelto(n); });
            _tessere.append(t);
        }
        QSizePolicy politica(QSizePolicy::Preferred, QSizePolicy::Preferred);
        politica.setHeightForWidth(true);
        setSizePolicy(politica);
    }

    bool hasHeightForWidth() const override { return true; }
    // Three rows and the two gaps between them, for the twelve tiles made above. With a gap of 12,
    // for example, a width of 360 gives cells 81 wide and 62 high, so 3 * 62 + 24 = 210.
    int heightForWidth(int larghezza) const override {
        return 3 * altezzaCella(larghezza) + 2 * kSpazioGriglia;
    }
    QSize sizeHint() const override { return {360, heightForWidth(360)}; }
    QSize minimumSizeHint() const override { return {240, heightForWidth(240)}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        // Kept fractional, with each tile's two edges rounded on their own, so errors do not add
        // up and the last column ends at the widget's edge. With a gap of 12 and a width of 361,
        // cells are 81.25: the columns start at 0, 93, 187 and 280 and the last ends at 361.
        const double cella = (width() - (kColonne - 1) * kSpazioGriglia) / double(kColonne);
        const int alta = altezzaCella(width());
        for (int i = 0; i < _tessere.size(); ++i) {
            const int colonna = i % kColonne;
            const int riga = i / kColonne;
            const int x = static_cast<int>(std::lround(colonna * (cella + kSpazioGriglia)));
            const int fine =
                static_cast<int>(std::lround(colonna * (cella + kSpazioGriglia) + cella));
            _tessere[i]->setGeometry(x, riga * (alta + kSpazioGriglia), fine - x, alta);
        }
    }

private:
    // Shared by heightForWidth() and resizeEvent(), so that the height asked for is the one the
    // rows fill.
    static int altezzaCella(int larghezza) {
        const double cella = (larghezza - (kColonne - 1) * kSpazioGriglia) / double(kColonne);
        return static_cast<int>(std::lround(cella / 1.3));
    }

    QList<TesseraCoperti*> _tessere;
};

}  // namespace

namespace {

// The list's rows: as tall as the field, the text where the field shows it.
class RigaTendina : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& opzione, const QModelIndex& indice) const override {
        QSize misura = QStyledItemDelegate::sizeHint(opzione, indice);
        misura.setHeight(std::max(misura.height(), SceltaTendina::kAltezzaRiga));
        // The same 12 on each side that paint() takes off, so the longest text is not cut by the
        // padding.
        misura.setWidth(misura.width() + 2 * 12);
        return misura;
    }

    void paint(QPainter* p, const QStyleOptionViewItem& opzione,
               const QModelIndex& indice) const override {
        // The option passed in is const and generic; initStyleOption() fills a copy with this
        // row's text and font.
        QStyleOptionViewItem o = opzione;
        initStyleOption(&o, indice);
        const bool scelta = o.state & (QStyle::State_Selected | QStyle::State_MouseOver);
        // The row is drawn here in full without the style, so an icon or a check mark set on an
        // item would not show. A row under the pointer looks the same as the selected one.
        p->fillRect(o.rect, scelta ? QColor::fromRgba(C.petrolioVelo) : colori::bianco());
        p->setFont(o.font);
        p->setPen(colori::testo());
        const QRect testo = o.rect.adjusted(12, 0, -12, 0);
        p->drawText(testo, Qt::AlignVCenter | Qt::AlignLeft,
                    o.fontMetrics.elidedText(o.text, Qt::ElideRight, testo.width()));
    }
};

}  // namespace

SceltaTendina::SceltaTendina(QWidget* parent) : QComboBox(parent) {
    // A minimum, not a fixed height: the field may grow, while its rows take the same constant as
    // their own lower limit.
    setMinimumHeight(kAltezzaRiga);
    setItemDelegate(new RigaTendina(this));
    setCursor(Qt::PointingHandCursor);
}

// Every way out goes through closing the layer that holds `contenuto`: a tile closes it with its
// number, the first button with 0 and the second with no value. The caller gets a future, and the
// continuation at the end translates that value.
QFuture<std::optional<int>> chiediCoperti(Navigatore& navigatore, int proposti,
                                          const QString& testoTitolo) {
    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("chiedi_coperti"));
    contenuto->setMaximumWidth(360);
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    // Its colour is fixed, so the style can be built once.
    static const StileTitolo stileTitolo = titolo(Testo::titoloScheda);
    auto* intestazione = new QLabel(testoTitolo, contenuto);
    intestazione->setFont(stileTitolo.font);
    intestazione->setStyleSheet(QStringLiteral("color: %1").arg(stileTitolo.colore.name()));
    intestazione->setWordWrap(true);
    colonna->addWidget(intestazione);
    colonna->addSpacing(spazio::stretto);

    auto* domanda = new QLabel(QStringLiteral("Quanti coperti?"), contenuto);
    QFont f = domanda->font();
    f.setPixelSize(Testo::corpo.px);
    domanda->setFont(f);
    domanda->setStyleSheet(
        QStringLiteral("color: %1").arg(QColor::fromRgba(coloreTestoSecondario).name()));
    colonna->addWidget(domanda);
    colonna->addSpacing(spazio::largo);

    auto* griglia = new GrigliaCoperti(
        proposti, [contenuto](int n) { Sovrapposizione::chiudiDi(contenuto, n); });
    colonna->addWidget(griglia);
    colonna->addSpacing(spazio::largo);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->setSpacing(spazio::normale);
    pulsanti->addWidget(new BottoneBordo(
        QStringLiteral("Senza coperti"), [contenuto] { Sovrapposizione::chiudiDi(contenuto, 0); },
        52));
    pulsanti->addWidget(new BottoneBordo(
        QStringLiteral("Annulla"), [contenuto] { Sovrapposizione::chiudiDi(contenuto); }, 52));
    // Joining the column gives both buttons their parent: they were made without one, and Qt hands
    // the widgets of an added layout to the widget that owns the outer layout.
    colonna->addLayout(pulsanti);

    return navigatore.apri(new Dialogo(contenuto, 20))
        .then([](const QVariant& v) -> std::optional<int> {
            // An invalid value means no answer. It must be tested before toInt(), which would turn
            // it into 0, the answer of the button without covers.
            if (!v.isValid()) return std::nullopt;
            return v.toInt();
        });
}

}  // namespace tavolex::ui
