/*
 * Builds the dialog for a new PIN from top to bottom (title, spaced digits, explanation, button),
 * then opens it on the navigator it is given, so the caller decides over which pages it appears.
 * The future it returns carries no value and only marks the end of the dialog.
 */
#include "screens/accesso/mostra_pin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "screens/accesso/pezzi_accesso.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"
#include "ui/theme.h"

namespace tavolex::ui {

namespace {
// The PIN shown once, in digits to be copied from a step away.
constexpr Testo kCifrePin{48};
}  // namespace

// Works on text, so leading zeros stay: "0042" becomes "0 0 4 2". An empty PIN gives an empty
// text.
QString pinSpaziato(const QString& pin) {
    QStringList cifre;
    for (const QChar c : pin) cifre.append(QString(c));
    return cifre.join(QLatin1Char(' '));
}

QFuture<void> mostraPin(Navigatore& navigatore, const QString& nome, const QString& pin,
                        bool proprio) {
    auto* contenuto = new QWidget;
    contenuto->setMinimumWidth(300);
    contenuto->setMaximumWidth(420);
    auto* colonna = new QVBoxLayout(contenuto);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    auto* titolo =
        etichettaTitolo(proprio ? QStringLiteral("Il tuo PIN") : QStringLiteral("PIN di ") + nome,
                        Testo::titoloScheda, contenuto);
    titolo->setWordWrap(true);
    colonna->addWidget(titolo);
    colonna->addSpacing(spazio::largo);

    auto* cifre = etichettaTitolo(pinSpaziato(pin), kCifrePin, contenuto);
    cifre->setObjectName(QStringLiteral("pin_mostrato"));
    cifre->setAlignment(Qt::AlignCenter);
    colora(cifre, [] { return QColor(C.petrolio); });
    colonna->addWidget(cifre);
    colonna->addSpacing(spazio::largo);

    // The two texts differ in the way back after a forgotten PIN: the viewer needs another
    // manager, while anyone else gets a new one from their own page.
    const QString spiegazione =
        proprio ? QStringLiteral(
                      "Ti serve per entrare nell'app: segnalo. Non si potrà più rivedere; se lo "
                      "dimentichi, un altro responsabile te ne dà uno nuovo.")
                : QStringLiteral("Comunicalo a ") + nome +
                      QStringLiteral(
                          ": non si potrà più rivedere. Se lo dimentica, dalla sua scheda gli dai "
                          "un PIN nuovo.");
    auto* testo = etichetta(spiegazione, Testo::corpo, QFont::Normal, contenuto);
    testo->setWordWrap(true);
    testo->setAlignment(Qt::AlignCenter);
    colonna->addWidget(testo);
    colonna->addSpacing(spazio::ampio);

    auto* riga = new QHBoxLayout;
    riga->addStretch(1);
    auto* fatto =
        new PulsanteAccento(QStringLiteral("Fatto"), PulsanteAccento::Tipo::pieno, contenuto);
    riga->addWidget(fatto);
    colonna->addLayout(riga);

    auto* dialogo = new Dialogo(contenuto);
    dialogo->setObjectName(QStringLiteral("mostra_pin"));
    // The PIN cannot be shown again, so a stray tap must not make it vanish before it is copied.
    dialogo->setChiudibile(false);
    QObject::connect(fatto, &QAbstractButton::clicked, dialogo, [dialogo] { dialogo->chiudi(); });
    // The dialog's answer is dropped: however it closes, the caller only learns that it has gone.
    return navigatore.apri(dialogo).then([](const QVariant&) {});
}

}  // namespace tavolex::ui
