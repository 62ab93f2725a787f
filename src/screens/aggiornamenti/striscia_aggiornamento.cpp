#include "screens/aggiornamenti/striscia_aggiornamento.h"

namespace tavolex::ui {

StrisciaAggiornamento::StrisciaAggiornamento(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("striscia_aggiornamento"));
    setMaximumWidth(520);
    hide();
}

}  // namespace tavolex::ui
