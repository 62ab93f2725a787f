#include "screens/aggiornamenti/blocco_aggiornamento.h"

namespace tavolex::ui {

BloccoAggiornamento::BloccoAggiornamento(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bloccoAggiornamento"));
    hide();
}

}  // namespace tavolex::ui
