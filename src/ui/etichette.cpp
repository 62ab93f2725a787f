/*
 * Makes labels with font and colour already set, and prepares text that wraps or is cut.
 * etichettaTitolo() and etichetta() pass through colora(), which writes the colour into the
 * label's palette and does so again at each versioneChanged of Aspetto; notaAvviso() builds on
 * etichetta() and covers that colour with a style sheet.
 */
#include "ui/etichette.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include "ui/colori_kit.h"
#include "ui/theme.h"

namespace tavolex::ui {

QLabel* etichettaTitolo(const QString& testo, Testo dimensione, QWidget* parent) {
    auto* l = new QLabel(testo, parent);
    const StileTitolo stile = titolo(dimensione);
    l->setFont(stile.font);
    colora(l, [] { return colori::testo(); });
    return l;
}

QLabel* etichetta(const QString& testo, Testo dimensione, QFont::Weight peso, QWidget* parent) {
    return etichetta(testo, dimensione, colori::kTesto, peso, parent);
}

QLabel* etichetta(const QString& testo, Testo dimensione, QRgb colore, QFont::Weight peso,
                  QWidget* parent) {
    auto* l = new QLabel(testo, parent);
    l->setFont(fontDa(l->font(), dimensione, peso));
    colora(l, [colore] { return QColor::fromRgba(colore); });
    return l;
}

QLabel* notaAvviso(const QString& testo, Testo dimensione, QFont::Weight peso, QWidget* parent) {
    auto* l = etichetta(testo, dimensione, peso, parent);
    l->setWordWrap(true);
    // The first arg() fills %1 to %3 together; each later one takes the lowest number left, so
    // `comodo` becomes %4 and `medio` %5.
    l->setStyleSheet(
        QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 10px; "
                       "padding: %4px %5px; color: %3;")
            .arg(QColor::fromRgba(colori::kAvvisoFondo).name(),
                 QColor::fromRgba(colori::kAvvisoBordo).name(),
                 QColor::fromRgba(colori::kAvvisoTesto).name())
            .arg(spazio::comodo)
            .arg(spazio::medio));
    return l;
}

void aCapo(QLabel* etichetta) {
    etichetta->setWordWrap(true);
    // An explicit minimum replaces the label's own minimum size hint; 0 would count as unset and
    // bring the hint back.
    etichetta->setMinimumWidth(1);
}

QString euroUnito(QString testo) {
    return testo.replace(QStringLiteral(" \u20AC"), QStringLiteral("\u00A0\u20AC"));
}

void testoConImporti(QLabel* etichetta, const QString& testo) {
    etichetta->setText(euroUnito(testo));
    etichetta->setAccessibleName(testo);
}

QString righeTraParti(const QStringList& parti, const QString& separatore, const QFont& font,
                      int larghezza) {
    const QFontMetrics fm(font);
    QStringList righe;
    QString riga;
    for (const QString& parte : parti) {
        const QString piu = riga.isEmpty() ? parte : riga + separatore + parte;
        // With parts of 40, a separator of 10 and a width of 100, two parts make 90 and stay; a
        // third would make 140, so it starts a new line. The empty check lets a part that is too
        // wide stand alone, with no blank line before it.
        if (!riga.isEmpty() && fm.horizontalAdvance(piu) > larghezza) {
            righe << riga;
            riga = parte;
        } else {
            riga = piu;
        }
    }
    if (!riga.isEmpty()) righe << riga;
    return righe.join(u'\n');
}

QFont fontDa(const QFont& base, Testo dimensione, QFont::Weight peso) {
    return fontDa(base, dimensione.px, peso);
}

QFont fontDa(const QFont& base, int pixel, QFont::Weight peso) {
    QFont f = base;
    f.setPixelSize(pixel);
    f.setWeight(peso);
    return f;
}

void colora(QLabel* etichetta, std::function<QColor()> colore) {
    // A label inside a button would otherwise paint in the button's text role
    // and ignore its colour.
    etichetta->setForegroundRole(QPalette::WindowText);
    // Holds the function, not a colour, so each run asks for the value of that moment.
    auto applica = [etichetta, colore = std::move(colore)] {
        QPalette p = etichetta->palette();
        p.setColor(QPalette::WindowText, colore());
        etichetta->setPalette(p);
    };
    applica();
    // The label is the connection's context, so the slot goes away with it.
    QObject::connect(&Aspetto::istanza(), &Aspetto::versioneChanged, etichetta, applica);
}

void EtichettaUnaRiga::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    const QRect area = contentsRect();
    // Only the horizontal alignment is taken from the label; vertically the line is always
    // centred.
    p.drawText(area, Qt::AlignVCenter | (alignment() & Qt::AlignHorizontal_Mask),
               fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
}

}  // namespace tavolex::ui
