/*
 * Builds the parts of a dialog's form, which the caller puts together. modulo makes the content
 * and its column, the fields and lines are added to that column, and rigaPulsanti comes last,
 * since it appends the buttons' row at the foot. The widgets are given no parent here; the layout
 * that takes one in hands it to the content widget.
 */
#include "ui/moduli.h"
#include "ui/misure.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"

namespace tavolex::ui {

namespace {
// The card's padding on both sides and a margin to the window's edge.
constexpr int kMargineCarta = 72;
}  // namespace

Modulo modulo(Navigatore& navigatore, int larghezza, const QString& nome, const QString& titolo) {
    auto* contenuto = new QWidget;
    contenuto->setObjectName(nome);
    // A width of 400 in a navigator 420 wide gives a minimum of 348 and a maximum of 400. The
    // navigator is measured once, as the form is built.
    contenuto->setMinimumWidth(std::min(larghezza, navigatore.width() - kMargineCarta));
    contenuto->setMaximumWidth(larghezza);
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::normale);
    auto* intestazione = etichettaTitolo(titolo, Testo::titoloScheda);
    intestazione->setObjectName(nome + QStringLiteral("_titolo"));
    intestazione->setWordWrap(true);
    colonna->addWidget(intestazione);
    colonna->addSpacing(spazio::normale);
    return {contenuto, colonna};
}

QLineEdit* campoModulo(const QString& nome, const QString& testo, bool decimale) {
    auto* campo = new QLineEdit(testo);
    campo->setObjectName(nome);
    campo->setMinimumHeight(48);
    // Read at arm's length, the text clear of the border.
    QFont f = campo->font();
    f.setPixelSize(Testo::evidenza.px);
    campo->setFont(f);
    campo->setTextMargins(margini::orizzontali(spazio::ridotto));
    // Only a hint to the keyboard: no validator is set, so the caller still has to parse the text.
    if (decimale) campo->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return campo;
}

QLabel* nomeCampo(const QString& testo) {
    return etichetta(testo, Testo::didascalia, colori::kTestoSecondario, QFont::DemiBold);
}

QLabel* rigaErroreCampo(const QString& nome) {
    auto* riga = etichetta(QString(), Testo::didascalia, colori::kErrore);
    riga->setObjectName(nome);
    riga->setWordWrap(true);
    riga->hide();
    return riga;
}

// Shows the line even for an empty text; hiding it again is up to the caller.
void mostraErroreCampo(QLabel* riga, const QString& testo) {
    riga->setText(testo);
    riga->show();
}

QBoxLayout* rigaPulsanti(QVBoxLayout* colonna) {
    auto* riga = new QHBoxLayout;
    riga->setSpacing(spazio::normale);
    // The stretch comes first and takes the spare width, which pushes buttons added later to the
    // right.
    riga->addStretch(1);
    colonna->addSpacing(spazio::normale);
    colonna->addLayout(riga);
    return riga;
}

PulsanteAccento* pulsanteAnnulla(QWidget* contenuto) {
    auto* annulla = new PulsanteAccento(QStringLiteral("Annulla"), PulsanteAccento::Tipo::testo);
    // With the content as context, the connection ends when it is destroyed, so the lambda can't
    // run on a dead pointer.
    QObject::connect(annulla, &QAbstractButton::clicked, contenuto,
                     [contenuto] { Sovrapposizione::chiudiDi(contenuto); });
    return annulla;
}

}  // namespace tavolex::ui
