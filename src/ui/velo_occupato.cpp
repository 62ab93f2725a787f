/*
 * Covers a page with a veil that shows a text and swallows input until it is hidden. mostra()
 * sizes it to the page, raises it and takes the focus; from then on event() ends taps and keys,
 * while an event filter on the page keeps the veil's size in step. nascondi() hands the focus back
 * to the page.
 */
#include "ui/velo_occupato.h"
#include "ui/misure.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/superfici.h"

namespace tavolex::ui {

VeloOccupato::VeloOccupato(QWidget* pagina)
    : QWidget(pagina),
      _carta(new Sfondo(
          [](QPainter& p, const QRect& r) { disegnaRiquadro(p, r, 20, colori::carta()); })),
      _testo(etichetta({}, Testo::evidenza, colori::kTesto, QFont::DemiBold)) {
    setObjectName(QStringLiteral("velo_occupato"));
    setFocusPolicy(Qt::StrongFocus);
    _carta->setParent(this);
    auto* colonna = new QVBoxLayout(_carta);
    colonna->setContentsMargins(margini::pannello);
    colonna->setSpacing(spazio::largo);
    colonna->addWidget(new Progresso(_carta), 0, Qt::AlignHCenter);
    _testo->setObjectName(QStringLiteral("testo_occupato"));
    _testo->setAlignment(Qt::AlignCenter);
    colonna->addWidget(_testo);
    auto* esterno = new QVBoxLayout(this);
    esterno->addStretch(1);
    esterno->addWidget(_carta, 0, Qt::AlignHCenter);
    esterno->addStretch(1);
    // The veil places itself with setGeometry(), so it has to watch the page's resizes itself.
    pagina->installEventFilter(this);
    // Hidden explicitly, so that showing the page does not show the veil along with it.
    hide();
}

void VeloOccupato::mostra(const QString& testo) {
    _testo->setText(testo);
    _testo->setAccessibleName(testo);
    if (QWidget* pagina = parentWidget()) setGeometry(pagina->rect());
    raise();
    show();
    setFocus();
}

void VeloOccupato::nascondi() {
    hide();
    if (QWidget* pagina = parentWidget(); pagina != nullptr && pagina->isVisible()) {
        pagina->setFocus();
    }
}

QString VeloOccupato::testo() const {
    return _testo->text();
}

void VeloOccupato::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), colori::velo());
}

bool VeloOccupato::eventFilter(QObject* oggetto, QEvent* event) {
    if (oggetto == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    // The resize is only watched, not consumed: the page still handles it.
    return QWidget::eventFilter(oggetto, event);
}

// Input is caught here rather than in the key handlers because QWidget::event() turns Tab into a
// focus move before keyPressEvent() sees it. Accepting the event and returning true also keeps it
// from going up to the parent page.
bool VeloOccupato::event(QEvent* event) {
    switch (event->type()) {
        // Nothing passes to the page below: taps, drags, wheel and keys
        // (the back key and Tab included) end here.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            event->accept();
            return true;
        default:
            return QWidget::event(event);
    }
}

}  // namespace tavolex::ui
