/*
 * Paints the navigation's items and the mark above the rail, both drawn by hand in paintEvent. An
 * item's checked state drives a level, and that level sets both the strength of its background and
 * the colour of its icon and label, so they change together. The owner moves the selection with
 * setChecked, while a click just runs the action given at construction.
 */
#include "screens/shell/voce_menu.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "ui/colori_kit.h"
#include "ui/misure.h"
#include "ui/theme.h"

namespace tavolex::ui {

namespace {

QFont fontEtichetta(bool selezionata) {
    QFont f(QStringLiteral("Figtree"));
    f.setPixelSize(Testo::piccolo.px);
    f.setWeight(selezionata ? QFont::Bold : QFont::DemiBold);
    return f;
}

}  // namespace

VoceMenu::VoceMenu(Icona icona, const QString& etichetta, bool selezionata,
                   std::function<void()> azione, bool compatta, QWidget* parent)
    : BottoneSelezione(etichetta, parent),
      _icona(icona),
      _compatta(compatta),
      _livello(this, selezionata) {
    // Done before connecting toggled: _livello already starts at this state, so a new item appears
    // settled instead of animating.
    setChecked(selezionata);
    connect(this, &QAbstractButton::toggled, this, [this](bool scelta) { _livello.verso(scelta); });
    // The full label, even when the painted one is shortened to fit.
    setAccessibleName(etichetta);
    setCursor(Qt::PointingHandCursor);
    // A tap on the navigation leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    if (_compatta) {
        // In the bar the width follows the share the layout gives; only the height is fixed.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(56);
        setMinimumWidth(kBersaglioMinimo);
    } else {
        setFixedSize(76, 68);
    }
    // An empty action is not connected, as calling it on a click would throw.
    if (azione)
        connect(this, &QPushButton::clicked, this, [azione = std::move(azione)] { azione(); });
}

QSize VoceMenu::sizeHint() const {
    // The same sizes as in the constructor; change them together.
    return _compatta ? QSize(kBersaglioMinimo, 56) : QSize(76, 68);
}

QSize VoceMenu::minimumSizeHint() const {
    return sizeHint();
}

void VoceMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selezionata = isChecked();
    const double livello = _livello.valore();
    if (livello > 0) {
        QPainterPath forma;
        forma.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 14, 14);
        QColor fondo = QColor::fromRgba(kColoreSelezione);
        // At level 1 the pill has its full colour; in between it is partly transparent. At 0 the
        // drawing is skipped.
        fondo.setAlphaF(static_cast<float>(livello));
        p.fillPath(forma, fondo);
    }
    const QColor colore =
        mescola(QColor::fromRgba(C.grigioMenu), QColor::fromRgba(C.notte), livello);
    const int lato = _compatta ? 22 : 24;
    const QFont font = fontEtichetta(selezionata);
    const QFontMetrics fm(font);
    const int spazio = 4;
    const int alto = lato + spazio + fm.height();
    const int y = (height() - alto) / 2;
    disegnaIcona(p, QRectF((width() - lato) / 2.0, y, lato, lato), _icona, colore);
    p.setFont(font);
    p.setPen(colore);
    const QRect riga(2, y + lato + spazio, width() - 4, fm.height());
    // A label wider than the item less 2 px on each side ends in an ellipsis.
    p.drawText(riga, Qt::AlignHCenter | Qt::AlignVCenter,
               fm.elidedText(text(), Qt::ElideRight, riga.width()));
}

Logo::Logo(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("logo"));
    setAccessibleName(QStringLiteral("TAVOLEX ZELTO"));
    setFixedSize(sizeHint());
}

QSize Logo::sizeHint() const {
    // The width equals the rail's fixed width in Shell::_rail.
    return {96, 52};
}

void Logo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    StileTitolo marchio = titolo(Testo::titoloScheda, colori::kBianco);
    marchio.font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    const QString nome = QStringLiteral("TAVOLEX");
    // Smaller only where the font is too wide for the rail, never cut.
    for (int px = Testo::titoloScheda.px;
         px > Testo::piccolo.px && QFontMetrics(marchio.font).horizontalAdvance(nome) > width() - 8;
         --px) {
        // Sets the size the next round measures. The loop ends at Testo::piccolo.px at the latest,
        // whatever the width is then.
        marchio.font.setPixelSize(px - 1);
    }
    const QFontMetrics fm(marchio.font);
    p.setFont(marchio.font);
    p.setPen(marchio.colore);
    p.drawText(QRect(0, 0, width(), fm.height()), Qt::AlignCenter, nome);

    QFont piccolo(QStringLiteral("Figtree"));
    piccolo.setPixelSize(Testo::piccolo.px);
    piccolo.setWeight(QFont::Bold);
    piccolo.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    const QFontMetrics fp(piccolo);
    const QString zelto = QStringLiteral("ZELTO");
    // Leaves 8 px on each side of the word and, below, 2 px above and under it.
    const int larghezza = fp.horizontalAdvance(zelto) + 16;
    const int altezza = fp.height() + 4;
    const QRectF pillola((width() - larghezza) / 2.0, fm.height() + 4, larghezza, altezza);
    QPainterPath forma;
    // A radius of half the height makes the ends full half circles.
    forma.addRoundedRect(pillola, altezza / 2.0, altezza / 2.0);
    p.fillPath(forma, QColor::fromRgba(kColoreSelezione));
    p.setFont(piccolo);
    p.setPen(QColor::fromRgba(C.notte));
    p.drawText(pillola, Qt::AlignCenter, zelto);
}

}  // namespace tavolex::ui
