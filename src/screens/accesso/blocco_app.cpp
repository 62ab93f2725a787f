#include "screens/accesso/blocco_app.h"

#include <QApplication>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "data/operatori_repo.h"
#include "ui/theme.h"

namespace tavolex::ui {

BloccoApp::BloccoApp(Sessione& sessione, QWidget* figlio, QWidget* parent)
    : QWidget(parent), _sessione(sessione), _figlio(figlio), _copertura(new QWidget(this)) {
    setObjectName(QStringLiteral("bloccoApp"));
    auto* pila = new QStackedLayout(this);
    pila->setStackingMode(QStackedLayout::StackAll);
    pila->setContentsMargins(0, 0, 0, 0);
    pila->addWidget(figlio);

    _copertura->setObjectName(QStringLiteral("coperturaAccesso"));
    _copertura->setAutoFillBackground(true);
    auto* colonna = new QVBoxLayout(_copertura);
    auto* nome = new QLabel(QStringLiteral("Accesso"), _copertura);
    nome->setAlignment(Qt::AlignCenter);
    nome->setFont(titolo(28).font);
    colonna->addWidget(nome);
    pila->addWidget(_copertura);

    connect(&_sessione, &Sessione::cambiato, this, &BloccoApp::_cambio);
    _cambio();
}

void BloccoApp::_cambio() {
    const bool coperto = _sessione.daFermare();
    if (coperto) {
        // Keys must not reach a field hidden under the cover.
        if (QWidget* fuoco = QApplication::focusWidget();
            fuoco && _figlio && _figlio->isAncestorOf(fuoco))
            fuoco->clearFocus();
    }
    if (_figlio) _figlio->setEnabled(!coperto);
    _copertura->setVisible(coperto);
    if (coperto) _copertura->raise();
}

}  // namespace tavolex::ui
