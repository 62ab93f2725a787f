/*
 * Builds a question as a column of title, optional text and a row of buttons, then wraps it in a
 * Dialogo and opens it through the navigator. Each button closes the dialog with a bool, and the
 * future from apriDialogo<bool> brings that answer to the caller.
 */
#include "ui/domanda.h"
#include "ui/misure.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"

namespace tavolex::ui {

QFuture<std::optional<bool>> chiediDomanda(Navigatore& navigatore, const TestiDomanda& testi) {
    auto* contenuto = new QWidget;
    contenuto->setObjectName(QStringLiteral("conferma"));
    contenuto->setMinimumWidth(320);
    contenuto->setMaximumWidth(420);
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::medio);
    auto* titolo = new QLabel(testi.titolo, contenuto);
    titolo->setObjectName(QStringLiteral("conferma_titolo"));
    titolo->setWordWrap(true);
    QFont f = titolo->font();
    f.setPixelSize(Testo::titoloScheda.px);
    f.setBold(true);
    titolo->setFont(f);
    colonna->addWidget(titolo);
    if (!testi.testo.isEmpty()) {
        auto* testo = new QLabel(testi.testo, contenuto);
        testo->setObjectName(QStringLiteral("conferma_testo"));
        testo->setWordWrap(true);
        colonna->addWidget(testo);
    }
    auto* pulsanti = new QHBoxLayout;
    pulsanti->setSpacing(spazio::normale);
    // The leading stretch pushes the buttons to the right edge.
    pulsanti->addStretch(1);
    // Needed before the buttons are made: their click handlers capture it, and as the connections'
    // context it ends them when it is destroyed.
    auto* dialogo = new Dialogo(contenuto);
    dialogo->setChiudibile(testi.chiudibile);
    if (!testi.no.isEmpty()) {
        auto* no = new PulsanteAccento(testi.no, PulsanteAccento::Tipo::testo, contenuto);
        pulsanti->addWidget(no);
        QObject::connect(no, &QAbstractButton::clicked, dialogo,
                         [dialogo] { dialogo->chiudi(false); });
    }
    // Added after `no`, so it stays rightmost, and made even when `no` is empty: the question has
    // at least one answer.
    auto* si = new PulsanteAccento(
        testi.si, testi.distruttiva ? PulsanteAccento::Tipo::distruttivo : PulsanteAccento::Tipo::pieno,
        contenuto);
    pulsanti->addWidget(si);
    QObject::connect(si, &QAbstractButton::clicked, dialogo, [dialogo] { dialogo->chiudi(true); });
    colonna->addSpacing(spazio::normale);
    colonna->addLayout(pulsanti);
    return apriDialogo<bool>(navigatore, dialogo);
}

}  // namespace tavolex::ui
