/*
 * Shows a message with a single OK button and reports when it is closed. contenuto() builds the
 * title, the text and an empty button row; avvisoConOk() adds the button, wraps the whole in a
 * Dialogo and hands that to the navigator.
 */
#include "ui/domande_stampa.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"

namespace tavolex::ui {

namespace {

// Title and text over a row of buttons, as every confirmation looks.
QWidget* contenuto(const QString& titolo, const QString& testo, QHBoxLayout*& pulsanti) {
    auto* c = new QWidget;
    c->setMinimumWidth(320);
    c->setMaximumWidth(460);
    auto* colonna = new QVBoxLayout(c);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::medio);
    auto* t = etichetta(titolo, Testo::titoloScheda, QFont::Bold, c);
    t->setObjectName(QStringLiteral("domanda_titolo"));
    t->setWordWrap(true);
    colonna->addWidget(t);
    if (!testo.isEmpty()) {
        auto* m = etichetta(testo, Testo::corpo, QFont::Normal, c);
        m->setObjectName(QStringLiteral("domanda_testo"));
        m->setWordWrap(true);
        colonna->addWidget(m);
    }
    // Handed back through the reference so the caller can fill the row; the layout has no parent
    // until addLayout() below gives it to the column.
    pulsanti = new QHBoxLayout;
    pulsanti->setSpacing(spazio::normale);
    pulsanti->addStretch(1);
    colonna->addSpacing(spazio::normale);
    colonna->addLayout(pulsanti);
    return c;
}

}  // namespace

QFuture<void> avvisoConOk(Navigatore& navigatore, const QString& titolo, const QString& testo) {
    QHBoxLayout* pulsanti = nullptr;
    QWidget* c = contenuto(titolo, testo, pulsanti);
    auto* ok = new PulsanteAccento(QStringLiteral("OK"), PulsanteAccento::Tipo::pieno, c);
    pulsanti->addWidget(ok);
    auto* dialogo = new Dialogo(c);
    QObject::connect(ok, &QAbstractButton::clicked, dialogo, [dialogo] { dialogo->chiudi(true); });
    // The value given to chiudi() is dropped here: the caller learns only that the dialog is over,
    // not how.
    return apriVoce(navigatore, dialogo).then([](const QVariant&) {});
}

}  // namespace tavolex::ui
