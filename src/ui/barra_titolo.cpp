#include "ui/barra_titolo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <utility>

#include "ui/bottone_icona.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/theme.h"

namespace tavolex::ui {

BarraTitolo::BarraTitolo(const QString& titolo, int dimensione, std::function<void()> indietro,
                         QWidget* parent)
    : QWidget(parent), _titolo(etichettaTitolo(titolo, dimensione)) {
    setObjectName(QStringLiteral("barra_titolo"));
    auto* fila = new QHBoxLayout(this);
    fila->setContentsMargins(8, 6, 16, 7);
    fila->setSpacing(4);
    auto* indietroBottone =
        new BottoneIcona(Icona::chevronLeft, QStringLiteral("Indietro"), [] { return colori::testo(); });
    indietroBottone->setObjectName(QStringLiteral("indietro"));
    connect(indietroBottone, &QAbstractButton::clicked, this, [indietro = std::move(indietro)] {
        if (indietro) indietro();
    });
    fila->addWidget(indietroBottone);
    fila->addWidget(_titolo, 1);
}

void BarraTitolo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colori::bianco());
    p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(C.linea));
}

}  // namespace tavolex::ui
