#include "screens/aggiornamenti/blocco_aggiornamento.h"

#include <QStackedLayout>

namespace tavolex::ui {

BloccoAggiornamento::BloccoAggiornamento(QWidget* figlio, QWidget* parent)
    : QWidget(parent), _figlio(figlio) {
    setObjectName(QStringLiteral("bloccoAggiornamento"));
    auto* pila = new QStackedLayout(this);
    pila->setStackingMode(QStackedLayout::StackAll);
    pila->setContentsMargins(0, 0, 0, 0);
    pila->addWidget(figlio);
}

}  // namespace tavolex::ui
