#include "screens/comanda/comanda_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/widgets.h"
#include "ui/navigatore.h"

namespace tavolex::ui {

ComandaScreen::ComandaScreen(qint64 comandaId, QWidget* parent)
    : QWidget(parent), _comandaId(comandaId) {
    setObjectName(QStringLiteral("comanda_screen"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(24, 24, 24, 24);
    auto* titoloPagina = new QLabel(QStringLiteral("Comanda %1").arg(comandaId), this);
    titoloPagina->setFont(titolo(24).font);
    colonna->addWidget(titoloPagina);
    colonna->addStretch(1);
    colonna->addWidget(new BottoneBordo(
        QStringLiteral("Indietro"),
        [this] {
            if (Navigatore* n = Navigatore::di(this)) n->chiudi(this);
        },
        52));
}

}  // namespace tavolex::ui
