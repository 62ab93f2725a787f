/*
 * Makes labels with their font size and colour already set, and supplies the red used for errors.
 */
#include "screens/sala/pezzi_sala.h"

#include "ui/colori_kit.h"
#include "ui/theme.h"

namespace tavolex::ui {

QLabel* testoSala(const QString& testo, int px, QRgb colore, QFont::Weight peso, QWidget* parent) {
    auto* l = new QLabel(testo, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setWeight(peso);
    l->setFont(f);
    // name() gives the colour as #rrggbb, so any transparency in `colore` is dropped.
    l->setStyleSheet(QStringLiteral("color: %1").arg(QColor::fromRgba(colore).name()));
    return l;
}

QLabel* intestazione(const QString& testo, int px, QWidget* parent) {
    auto* l = new QLabel(testo, parent);
    const StileTitolo s = titolo(px);
    l->setFont(s.font);
    l->setStyleSheet(QStringLiteral("color: %1").arg(s.colore.name()));
    return l;
}

QRgb rossoErrore() {
    return colori::errore().rgba();
}

}  // namespace tavolex::ui
