/*
 * Makes a red message line and sets its text and visibility in one call, so the two stay in step.
 */
#include "ui/modulo.h"

#include "ui/colori_kit.h"
#include "ui/etichette.h"

namespace tavolex::ui {

QLabel* rigaErrore(const QString& nome, QWidget* parent) {
    auto* l = etichetta({}, Testo::didascalia, colori::kErrore, QFont::Normal, parent);
    l->setObjectName(nome);
    l->setWordWrap(true);
    l->hide();
    return l;
}

void mostraRiga(QLabel* riga, const QString& messaggio) {
    riga->setText(messaggio);
    riga->setVisible(!messaggio.isEmpty());
}

}  // namespace tavolex::ui
