/*
 * Paints the order page's small buttons, builds the left part of its headings, and wraps text by
 * hand for widgets that paint themselves. IconaQuadra and Tondo paint their ground first, then a
 * pressed layer, then the icon or label, so a press darkens the ground but not what stands on it.
 * Both connect their action to the click only when one was given. righeTesto and disegnaRighe
 * share one wrapping rule, so lines counted by the first match those painted by the second at the
 * same font and width.
 */
#include "screens/comanda/pezzi_comanda.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QVBoxLayout>
#include <utility>

#include "ui/colori_kit.h"
#include "ui/etichetta_adattata.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/theme.h"

namespace tavolex::ui {

IconaQuadra::IconaQuadra(Icona icona, const QString& parlato, std::function<void()> azione,
                         QWidget* parent, std::function<QColor()> fondo,
                         std::function<QColor()> colore)
    : QAbstractButton(parent), _icona(icona), _fondo(std::move(fondo)), _colore(std::move(colore)) {
    setAccessibleName(parlato);
    setToolTip(parlato);
    setFixedSize(48, 48);
    setCursor(Qt::PointingHandCursor);
    // Tested before the next line moves the function away, since a moved-from std::function no
    // longer tells whether there was an action.
    setEnabled(static_cast<bool>(azione));
    if (azione) connect(this, &QAbstractButton::clicked, this, std::move(azione));
}

void IconaQuadra::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(_fondo ? _fondo() : QColor::fromRgba(C.fondoScuro));
    p.drawRoundedRect(rect(), 12, 12);
    if (isDown()) {
        p.setBrush(colori::premuto(24));
        p.drawRoundedRect(rect(), 12, 12);
    }
    QColor colore = _colore ? _colore() : colori::testo();
    // The fade touches the icon alone, also in a colour given by the caller; the ground keeps its
    // full strength.
    if (!isEnabled()) colore.setAlphaF(0.38F);
    disegnaIcona(p, QRectF(12, 12, 24, 24), _icona, colore);
}

// The bar must not have a layout yet, because the row installs itself as one. The title and the
// line under it start empty, and the caller fills them through the pointers returned.
Intestazione intestazione(QWidget* barra, Testo dimensioneTitolo, std::function<void()> indietro) {
    auto* riga = new QHBoxLayout(barra);
    riga->setSpacing(spazio::comodo);
    riga->addWidget(new IconaQuadra(Icona::chevronLeft, QStringLiteral("Indietro"),
                                    std::move(indietro), barra));
    auto* testi = new QVBoxLayout;
    testi->setSpacing(spazio::fine);
    // The function needs its full name here: the variable being declared already hides it inside
    // its own initialiser.
    auto* titolo = new EtichettaAdattata({}, tavolex::ui::titolo(dimensioneTitolo).font,
                                         Testo::secondario.px, barra);
    colora(titolo, [] { return colori::testo(); });
    testi->addWidget(titolo);
    // Wraps rather than cut a long operator's name.
    QLabel* sottotitolo =
        etichetta({}, Testo::didascalia, colori::kTestoSecondario, QFont::Normal, barra);
    sottotitolo->setWordWrap(true);
    // A name holding characters such as < or & is shown as written, not read as markup.
    sottotitolo->setTextFormat(Qt::PlainText);
    testi->addWidget(sottotitolo);
    // The stretch hands the texts the spare width, so what the caller adds to the row later ends
    // up at its right end.
    riga->addLayout(testi, 1);
    return {riga, titolo, sottotitolo};
}

Tondo::Tondo(const QString& etichetta, const QString& parlato, std::function<void()> azione,
             QWidget* parent)
    : BottoneSelezione(etichetta, parent) {
    setAccessibleName(parlato);
    setFixedSize(kBersaglioMinimo, kBersaglioMinimo);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(Testo::evidenza.px);
    f.setBold(true);
    setFont(f);
    if (azione) connect(this, &QAbstractButton::clicked, this, std::move(azione));
}

void Tondo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen straddles its path, so half a pixel of inset keeps the border whole: at 44
    // wide the path runs from 0.5 to 43.5 and the stroke covers 0 to 44.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(C.notte));
    } else {
        p.setPen(QPen(QColor::fromRgba(C.linea), 1));
        p.setBrush(colori::bianco());
    }
    p.drawRoundedRect(r, 12, 12);
    if (isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(colori::premuto(24));
        p.drawRoundedRect(r, 12, 12);
    }
    p.setPen(isChecked() ? colori::bianco() : colori::testo());
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

Azione::Azione(Icona icona, const QString& etichetta, std::function<void()> azione,
               std::function<QColor()> colore, QWidget* parent)
    : BottoneContorno(
          etichetta, icona, std::move(colore), [] { return QColor::fromRgba(C.linea); },
          std::move(azione),
          {.altezza = kBersaglioMinimo,
           .altezzaRiquadro = 40,
           .testo = Testo::secondario.px,
           .icona = 18,
           .bordo = 1.5,
           .raggio = 12,
           .margine = spazio::medio},
          parent) {}

namespace {

// Words wrap; a word longer than the line breaks inside it rather than
// running out of its box.
void prepara(QTextLayout& layout) {
    QTextOption opzione;
    opzione.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opzione);
}

}  // namespace

// Stops at `righe` even when text is left, so an answer equal to `righe` does not tell whether
// everything fitted: a text of five lines asked with 3 answers 3.
int righeTesto(const QString& testo, const QFont& font, qreal larghezza, int righe) {
    QTextLayout layout(testo, font);
    prepara(layout);
    layout.beginLayout();
    int n = 0;
    while (n < righe) {
        QTextLine linea = layout.createLine();
        if (!linea.isValid()) break;
        // Each line must get its width before the next is created, as the next one starts where
        // this one broke.
        linea.setLineWidth(larghezza);
        ++n;
    }
    layout.endLayout();
    return n;
}

// Only the area's left, top and width count; its height cuts nothing. The colour is the painter's
// current pen, and a cut last line leaves the painter's font changed.
void disegnaRighe(QPainter& p, const QString& testo, const QFont& font, const QRectF& area,
                  int righe) {
    QTextLayout layout(testo, font);
    prepara(layout);
    const QFontMetricsF m(font);
    layout.beginLayout();
    qreal y = area.top();
    for (int i = 0; i < righe; ++i) {
        QTextLine linea = layout.createLine();
        if (!linea.isValid()) break;
        linea.setLineWidth(area.width());
        // The last line allowed, with text still beyond it. For 30 characters and `righe` 2, a
        // second line starting at 12 with length 10 ends at 22, so everything from 12 on is elided
        // to the width instead.
        if (i == righe - 1 && linea.textStart() + linea.textLength() < testo.size()) {
            const QString resto = testo.mid(linea.textStart());
            p.setFont(font);
            // drawText takes the baseline, hence the ascent; the lines drawn below are placed by
            // their top.
            p.drawText(QPointF(area.left(), y + m.ascent()),
                       m.elidedText(resto, Qt::ElideRight, area.width()));
            break;
        }
        linea.setPosition(QPointF(area.left(), y));
        linea.draw(&p, QPointF());
        y += m.lineSpacing();
    }
    layout.endLayout();
}

}  // namespace tavolex::ui
