#include "ui/barra_titolo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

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
    riga->setContentsMargins(spazio::normale, 0, spazio::largo, kLinea);
    riga->setSpacing(spazio::normale);
    auto* freccia = new BottoneIcona(Icona::arrowBack, QStringLiteral("Indietro"),
                                     [] { return colori::testo(); });
    freccia->setObjectName(QStringLiteral("indietro"));
    connect(freccia, &QAbstractButton::clicked, this, [this] {
        if (_indietro) _indietro();
    });
    riga->addWidget(freccia);
    _titolo = etichettaTitolo(titolo, dimensione);
    _titolo->setObjectName(QStringLiteral("titolo_pagina"));
    riga->addWidget(_titolo, 1);

    if (pagina != nullptr) {
        // A key that closed a drop-down's list or a menu of the page does
        // only that.
        seguiPopup();
        for (const Qt::Key tasto : {Qt::Key_Escape, Qt::Key_Back}) {
            auto* scorciatoia = new QShortcut(QKeySequence(tasto), pagina);
            scorciatoia->setContext(Qt::WidgetWithChildrenShortcut);
            connect(scorciatoia, &QShortcut::activated, this, [this] {
                if (_indietro && !tastoAlPopup()) _indietro();
            });
        }
        // The mouse's Back button: whatever widget of the page is under it
        // passes the press up to the page, which never takes it otherwise.
        pagina->installEventFilter(this);
    }
}

void BarraTitolo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colori::bianco());
    p.fillRect(QRect(0, height() - kLinea, width(), kLinea), QColor::fromRgba(C.linea));
}

bool BarraTitolo::eventFilter(QObject* oggetto, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::BackButton &&
        !vaAlPopup(*static_cast<QMouseEvent*>(event))) {
        if (_indietro) _indietro();
        return true;
    }
    return QWidget::eventFilter(oggetto, event);
}

void chiudiPagina(Navigatore& navigatore, QWidget* pagina) {
    navigatore.chiudi(pagina);
}

}  // namespace tavolex::ui
