/*
 * Draws an on/off switch and a card row that holds one. A tap doesn't change the state by itself:
 * the switch leaves its checked flag alone, the row passes the tap on as clicked(), and the owner
 * answers with setAcceso, which repaints the switch if the state is new. That flag is the one
 * place the state is kept; the row asks the switch for it.
 */
#include "ui/interruttore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/tocco.h"

namespace tavolex::ui {

namespace {

constexpr int kLarghezzaPista = 52;
constexpr int kAltezzaPista = 32;

// The icon of a row, drawn in the body text colour.
class IconaRiga : public QWidget {
public:
    IconaRiga(Icona icona, QWidget* parent) : QWidget(parent), _icona(icona) {
        setFixedSize(24, 24);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        disegnaIcona(p, rect(), _icona, colori::testo());
    }

private:
    Icona _icona;
};

}  // namespace

// ---- Interruttore

Interruttore::Interruttore(QWidget* parent) : QAbstractButton(parent) {
    // setChecked has no effect on a button that isn't checkable, so this is needed even though
    // taps don't toggle it.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Interruttore::sizeHint() const {
    return {kLarghezza, kBersaglioMinimo};
}

void Interruttore::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pista((width() - kLarghezzaPista) / 2.0, (height() - kAltezzaPista) / 2.0,
                       kLarghezzaPista, kAltezzaPista);
    const bool acceso = isChecked();
    const qreal raggio = kAltezzaPista / 2.0;
    if (acceso) {
        disegnaRiquadro(p, pista, raggio, QColor::fromRgba(C.notte));
    } else {
        // Drawn 1 pixel in on each side, 50 by 30, so the radius drops from 16 to 15 to keep the
        // ends round.
        disegnaRiquadro(p, pista.adjusted(1, 1, -1, -1), raggio - 1, QColor::fromRgba(C.fondoScuro),
                        colori::testoSecondario());
    }
    // The thumb: larger and white when on, small and grey when off.
    const qreal lato = acceso ? 24 : 16;
    // At the hinted width of 60 the track runs from 4 to 56: the thumb spans 28 to 52 when on and
    // 12 to 28 when off, so its centre is 16 from the nearer end either way.
    const qreal x = acceso ? pista.right() - 4 - lato : pista.left() + 8;
    const QRectF pomello(x, pista.center().y() - lato / 2, lato, lato);
    p.setPen(Qt::NoPen);
    p.setBrush(acceso ? colori::bianco() : colori::testoSecondario());
    p.drawEllipse(pomello);
    if (isDown()) {
        p.setBrush(colori::premuto(30));
        // The halo reaches 8 beyond the thumb all round: 40 across when on, 32 when off.
        p.drawEllipse(pomello.adjusted(-8, -8, 8, 8));
    }
    if (!isEnabled()) {
        // A half-clear white veil over the finished drawing fades either state, with no second set
        // of colours.
        p.setBrush(QColor(255, 255, 255, 140));
        p.drawRoundedRect(pista, raggio, raggio);
    }
}

// ---- RigaInterruttore

RigaInterruttore::RigaInterruttore(const QString& titolo, const QString& riga,
                                   std::optional<Icona> icona, QWidget* parent)
    : QAbstractButton(parent), _interruttore(new Interruttore(this)) {
    setText(titolo);
    setAccessibleName(titolo);
    setCursor(Qt::PointingHandCursor);
    _interruttore->setAccessibleName(titolo);
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(margini::verticali(spazio::stretto));
    fila->setSpacing(spazio::medio);
    if (icona) fila->addWidget(new IconaRiga(*icona, this), 0, Qt::AlignVCenter);
    auto* testi = new QVBoxLayout;
    testi->setSpacing(spazio::fine);
    auto* testa = etichetta(titolo, Testo::corpo, QFont::DemiBold, this);
    testa->setAttribute(Qt::WA_TransparentForMouseEvents);
    testi->addWidget(testa);
    _riga = etichetta(riga, Testo::didascalia, coloreTestoSecondario, QFont::Normal, this);
    aCapo(_riga);
    _riga->setAttribute(Qt::WA_TransparentForMouseEvents);
    _riga->setVisible(!riga.isEmpty());
    testi->addWidget(_riga);
    fila->addLayout(testi, 1);
    // The switch takes its own presses, unlike the labels and the icon, so its click has to be
    // passed on.
    fila->addWidget(_interruttore, 0, Qt::AlignVCenter);
    // A tap on the switch is a tap on the row.
    connect(_interruttore, &QAbstractButton::clicked, this, [this] { click(); });
    setMinimumHeight(kBersaglioMinimo);
}

void RigaInterruttore::setAcceso(bool acceso) {
    // setChecked can emit toggled() but not clicked(), so showing a new state isn't taken for a
    // tap.
    _interruttore->setChecked(acceso);
}

// Still the old state while a tap is being handled: a handler that reads false and wants to flip
// it calls setAcceso(true).
bool RigaInterruttore::acceso() const {
    return _interruttore->isChecked();
}

void RigaInterruttore::setRiga(const QString& riga) {
    _riga->setText(riga);
    _riga->setVisible(!riga.isEmpty());
}

QString RigaInterruttore::riga() const {
    return _riga->text();
}

void RigaInterruttore::paintEvent(QPaintEvent*) {
    if (!isDown()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colori::premuto(10));
    p.drawRoundedRect(rect(), 10, 10);
}

}  // namespace tavolex::ui
