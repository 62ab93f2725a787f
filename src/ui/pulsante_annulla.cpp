/*
 * Creates the button as a child of `contenuto`, with the answer copied into its click handler; it
 * is not put in a layout here.
 */
#include "ui/pulsante_annulla.h"

#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"

namespace tavolex::ui {

PulsanteAccento* pulsanteAnnulla(QWidget* contenuto, QVariant risposta) {
    auto* annulla =
        new PulsanteAccento(QStringLiteral("Annulla"), PulsanteAccento::Tipo::testo, contenuto);
    QObject::connect(annulla, &QAbstractButton::clicked, contenuto,
                     [contenuto, risposta] { Sovrapposizione::chiudiDi(contenuto, risposta); });
    return annulla;
}

}  // namespace tavolex::ui
