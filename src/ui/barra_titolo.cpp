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
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), pagina);
        esc->setContext(Qt::WidgetWithChildrenShortcut);
        connect(esc, &QShortcut::activated, this, [this] {
            if (_indietro) _indietro();
        });
        auto* back = new QShortcut(QKeySequence(Qt::Key_Back), pagina);
        back->setContext(Qt::WidgetWithChildrenShortcut);
        connect(back, &QShortcut::activated, this, [this] {
            if (_indietro) _indietro();
        });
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
        static_cast<QMouseEvent*>(event)->button() == Qt::BackButton) {
        if (_indietro) _indietro();
        return true;
    }
    return QWidget::eventFilter(oggetto, event);
}

void chiudiPagina(QWidget* dentro) {
    QWidget* pagina = dentro;
    Navigatore* n = Navigatore::di(dentro);
    if (n == nullptr) return;
    // The navigator's direct child that holds the widget is its page.
    while (pagina != nullptr && pagina->parentWidget() != n) pagina = pagina->parentWidget();
    if (pagina != nullptr) n->chiudi(pagina);
}

}  // namespace tavolex::ui
