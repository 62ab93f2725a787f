/*
 * Builds a page's 64 px header, gives its arrow and the page-wide back gesture the same callback,
 * paints the ground and bottom line by hand, and offers a helper that has the navigator close a
 * page.
 */
#include "ui/barra_titolo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "ui/bottone_icona.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/gesto_indietro.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/theme.h"

namespace tavolex::ui {

BarraTitolo::BarraTitolo(const QString& titolo, std::function<void()> indietro, QWidget* pagina,
                         Testo dimensione)
    : QWidget(pagina), _indietro(std::move(indietro)) {
    setObjectName(QStringLiteral("barra_titolo"));
    setFixedHeight(64);
    auto* riga = new QHBoxLayout(this);
    // The bottom margin leaves free the strip paintEvent fills with the line, so the arrow and
    // title are laid out in the 64 - kLinea px above it.
    riga->setContentsMargins(spazio::normale, 0, spazio::largo, kLinea);
    riga->setSpacing(spazio::normale);
    auto* freccia = new BottoneIcona(Icona::arrowBack, QStringLiteral("Indietro"),
                                     [] { return colori::testo(); });
    freccia->setObjectName(QStringLiteral("indietro"));
    // An empty callback is allowed: the arrow can still be clicked and does nothing.
    connect(freccia, &QAbstractButton::clicked, this, [this] {
        if (_indietro) _indietro();
    });
    riga->addWidget(freccia);
    _titolo = etichettaTitolo(titolo, dimensione);
    _titolo->setObjectName(QStringLiteral("titolo_pagina"));
    riga->addWidget(_titolo, 1);

    // Escape, the Back key and the mouse's back button reach the page's
    // gesture wherever the focus is, before any tap in the page too.
    if (pagina != nullptr) new GestoIndietro(pagina, _indietro);
}

void BarraTitolo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colori::bianco());
    p.fillRect(QRect(0, height() - kLinea, width(), kLinea), QColor::fromRgba(C.linea));
}

void chiudiPagina(Navigatore& navigatore, QWidget* pagina) {
    navigatore.chiudi(pagina);
}

}  // namespace tavolex::ui
