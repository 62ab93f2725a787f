/*
 * Builds and paints a selectable category tile that is itself one button, with a second button for
 * editing nested at its right. The constructor lays out the texts and wires the two callbacks;
 * setSelezionata later changes the selected flag and schedules the repaint in which paintEvent
 * draws the ground. The texts come from the category given at construction and are not refreshed,
 * so changed data needs a new tile.
 */
#include "screens/listino/tile_categoria.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <utility>

#include "screens/listino/regole_listino.h"
#include "ui/bottone_icona.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"

namespace tavolex::ui {

TileCategoria::TileCategoria(const CategoriaListino& categoria, bool selezionata,
                             std::function<void()> tocca, std::function<void()> modifica,
                             QWidget* parent)
    : QAbstractButton(parent),
      _categoria(categoria),
      _selezionata(selezionata),
      _modifica(new BottoneIcona(
          Icona::edit, QStringLiteral("Modifica"), [] { return colori::testoSecondario(); },
          this)) {
    setObjectName(QStringLiteral("tile_categoria"));
    setAccessibleName(categoria.categoria.descrizione);
    setCursor(Qt::PointingHandCursor);
    const bool attiva = categoria.categoria.attivo == 1;

    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(spazio::medio, spazio::comodo, spazio::ridotto, spazio::comodo);
    fila->setSpacing(spazio::stretto);
    auto* testi = new QVBoxLayout;
    testi->setSpacing(spazio::fine);
    auto* nome = new EtichettaUnaRiga(categoria.categoria.descrizione, this);
    QFont f = nome->font();
    f.setPixelSize(Testo::evidenza.px);
    f.setWeight(QFont::Bold);
    nome->setFont(f);
    colora(nome, [attiva] { return attiva ? colori::testo() : colori::testoSecondario(); });
    auto* dettagli = etichetta(listino::dettagliCategoria(categoria), Testo::didascalia,
                               coloreTestoSecondario, QFont::Normal, this);
    aCapo(dettagli);
    // The labels let the mouse through, so a press on the text lands on the tile; the pencil keeps
    // its own clicks.
    for (QWidget* w : {static_cast<QWidget*>(nome), static_cast<QWidget*>(dettagli)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    testi->addWidget(nome);
    testi->addWidget(dettagli);
    fila->addLayout(testi, 1);
    fila->addWidget(_modifica, 0, Qt::AlignVCenter);

    // An empty callback is left unconnected: calling an empty std::function on a click would
    // throw.
    if (tocca) connect(this, &QAbstractButton::clicked, this, std::move(tocca));
    if (modifica) connect(_modifica, &QAbstractButton::clicked, this, std::move(modifica));
}

void TileCategoria::setSelezionata(bool selezionata) {
    if (_selezionata == selezionata) return;
    _selezionata = selezionata;
    update();
}

void TileCategoria::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    if (_selezionata) {
        p.setPen(QPen(QColor::fromRgba(C.petrolio), 2));
        p.setBrush(QColor::fromRgba(C.petrolioVelo));
        // The 2 px pen is centred on the outline, so an inset of 1 px keeps the whole stroke
        // inside the widget.
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 12, 12);
    }
    // Drawn last so the pressed shade also covers the selected ground.
    if (isDown()) disegnaRiquadro(p, r, 12, colori::premuto());
}

}  // namespace tavolex::ui
