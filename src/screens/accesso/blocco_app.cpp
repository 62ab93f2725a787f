#include "screens/accesso/blocco_app.h"

#include <QLabel>
#include <QVBoxLayout>

#include "data/operatori_repo.h"
#include "ui/theme.h"

namespace tavolex::ui {

BloccoApp::BloccoApp(Sessione& sessione, QWidget* parent) : QWidget(parent), _sessione(sessione) {
    setObjectName(QStringLiteral("bloccoApp"));
    setAutoFillBackground(true);
    auto* colonna = new QVBoxLayout(this);
    auto* nome = new QLabel(QStringLiteral("Accesso"), this);
    nome->setAlignment(Qt::AlignCenter);
    nome->setFont(titolo(28).font);
    colonna->addWidget(nome);

    connect(&_sessione, &Sessione::cambiato, this, &BloccoApp::_cambio);
    // Hidden on purpose when nothing must be covered; the window's layers
    // show it otherwise.
    if (!_sessione.daFermare()) hide();
}

void BloccoApp::_cambio() {
    setVisible(_sessione.daFermare());
}

}  // namespace tavolex::ui
