/*
 * Builds the quantity form inside this widget and turns its text into a typed answer. The number
 * field is the only state: the step buttons rewrite its text, typing changes it directly, and
 * either way the text is read again to decide whether the answer can be confirmed. Confirming
 * reads the field once more and closes the surrounding overlay with the result, which reaches the
 * caller through the future. The parsing, the stepping and the acceptance rule live in the cantina
 * rules.
 */
#include "screens/cantina/dialogo_quantita.h"
#include "ui/misure.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "screens/cantina/regole_cantina.h"
#include "ui/bottone_icona.h"
#include "ui/colori_kit.h"
#include "ui/moduli.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"
#include "util/euro.h"

namespace tavolex::ui {

DialogoQuantita::DialogoQuantita(Navigatore& navigatore, const DomandaQuantita& domanda)
    : _zero(domanda.zero) {
    const Modulo m = modulo(navigatore, kLarghezza, QStringLiteral("dialogo_quantita"),
                            domanda.titolo);
    m.contenuto->setParent(this);
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    esterno->addWidget(m.contenuto);
    // The form's own minimum carries over to this widget, while the maximum stops it from growing
    // past kLarghezza when there is more room.
    setMinimumWidth(m.contenuto->minimumWidth());
    setMaximumWidth(kLarghezza);

    m.colonna->addWidget(nomeCampo(domanda.etichetta));
    auto* riga = new QHBoxLayout;
    riga->setSpacing(spazio::normale);
    const auto tinta = [] { return colori::accento(); };
    auto* meno = new BottoneIcona(Icona::remove, QStringLiteral("Uno in meno"), tinta);
    meno->setObjectName(QStringLiteral("uno_in_meno"));
    connect(meno, &QAbstractButton::clicked, this, [this] { _passo(-1); });
    _numero = campoModulo(QStringLiteral("numero_quantita"), qta(domanda.iniziale), true);
    _numero->setAccessibleName(domanda.etichetta);
    _numero->setAlignment(Qt::AlignCenter);
    QFont grande = _numero->font();
    grande.setPixelSize(Testo::titoloTelefono.px);
    grande.setBold(true);
    _numero->setFont(grande);
    _numero->setMinimumHeight(56);
    auto* piu = new BottoneIcona(Icona::add, QStringLiteral("Uno in più"), tinta);
    piu->setObjectName(QStringLiteral("uno_in_piu"));
    connect(piu, &QAbstractButton::clicked, this, [this] { _passo(1); });
    riga->addWidget(meno);
    riga->addWidget(_numero, 1);
    riga->addWidget(piu);
    m.colonna->addLayout(riga);

    // Without this branch _nota stays null, and _confermato relies on that to tell "no note field"
    // from "a note left empty".
    if (domanda.conNota) {
        m.colonna->addSpacing(spazio::stretto);
        m.colonna->addWidget(nomeCampo(QStringLiteral("Nota (facoltativa)")));
        _nota = campoModulo(QStringLiteral("nota_quantita"));
        _nota->setAccessibleName(QStringLiteral("Nota (facoltativa)"));
        _nota->setPlaceholderText(QStringLiteral("es. fornitore, fattura n."));
        m.colonna->addWidget(_nota);
    }

    QBoxLayout* pulsanti = rigaPulsanti(m.colonna);
    pulsanti->addWidget(pulsanteAnnulla(this));
    _conferma = new PulsanteAccento(QStringLiteral("Conferma"), PulsanteAccento::Tipo::pieno);
    _conferma->setObjectName(QStringLiteral("conferma_quantita"));
    connect(_conferma, &QAbstractButton::clicked, this, &DialogoQuantita::_confermato);
    pulsanti->addWidget(_conferma);

    // "Conferma" follows every keystroke.
    connect(_numero, &QLineEdit::textChanged, this, &DialogoQuantita::_aggiorna);
    // Return reaches _confermato without passing through the button, so its disabled state does
    // not stop it; the check there does.
    connect(_numero, &QLineEdit::returnPressed, this, &DialogoQuantita::_confermato);
    // The field was filled before textChanged was connected, so the button's first state has to be
    // set by hand.
    _aggiorna();
}

QFuture<std::optional<RispostaQuantita>> DialogoQuantita::apri(Navigatore& navigatore,
                                                               const DomandaQuantita& domanda) {
    return apriDialogo<RispostaQuantita>(navigatore,
                                         new Dialogo(new DialogoQuantita(navigatore, domanda)));
}

// setText emits textChanged when the text changes, so a step also refreshes "Conferma" through
// _aggiorna.
void DialogoQuantita::_passo(int quanto) {
    // Only the buttons are kept within 0 ... 99999; typing is not.
    _numero->setText(cantina::passo(_numero->text(), quanto));
}

void DialogoQuantita::_aggiorna() {
    _conferma->setEnabled(cantina::accettabile(cantina::valore(_numero->text()), _zero));
}

void DialogoQuantita::_confermato() {
    const std::optional<double> numero = cantina::valore(_numero->text());
    if (!cantina::accettabile(numero, _zero)) return;
    RispostaQuantita risposta{*numero, std::nullopt};
    // A shown but empty field answers with an empty string, not with none.
    if (_nota != nullptr) risposta.nota = _nota->text();
    // The value travels as a QVariant, which is why RispostaQuantita is declared as a metatype in
    // the header.
    Sovrapposizione::chiudiDi(this, QVariant::fromValue(risposta));
}

}  // namespace tavolex::ui
