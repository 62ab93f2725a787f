/*
 * Shows the form that voids a receipt and turns what is typed into a SceltaAnnullo. The
 * constructor fills the fields from the recorded receipt and works out _aperta, the highest
 * closure it will accept without complaint. The confirm button runs _confermaNumeri, which reads
 * scelta() once, puts refusals under the fields, asks about a closure that is not the receipt's
 * own, and then closes the overlay with that answer. The date lives in _data, not in the button
 * that displays it, so each change to it is followed by _mostraData.
 */
#include "screens/documenti/modulo_annullo.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "fiscale/annullo_rt.h"
#include "screens/documenti/calcoli_documenti.h"
#include "ui/asincrono.h"
#include "ui/campo_modulo.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/scegli_data.h"
#include "ui/sovrapposizioni.h"
#include "ui/tocco.h"
#include "ui/widgets.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

// A number field under its caption, with the phone's numeric keyboard; the
// number filled in is typed over, and a refusal under it goes once edited.
CampoModulo* nuovoCampo(const QString& didascalia, const std::optional<qint64>& valore,
                        const QString& nome, QWidget* parent, QHBoxLayout* riga) {
    // A number the receipt was not recorded with leaves the field empty instead of showing 0.
    auto* campo =
        new CampoModulo(didascalia, valore ? QString::number(*valore) : QString(), {}, parent);
    QLineEdit* testo = campo->riga();
    testo->setObjectName(nome);
    // This only suggests a keyboard and filters nothing, so other text can still be entered and
    // the content is parsed in scelta().
    testo->setInputMethodHints(Qt::ImhDigitsOnly);
    scriviSopra(testo);
    // textEdited fires for the user's typing but not for setText, and using campo as context ends
    // the connection with the field.
    QObject::connect(testo, &QLineEdit::textEdited, campo, [campo] { campo->setErrore({}); });
    // Top alignment keeps the two fields level when only one of them has an error underneath.
    riga->addWidget(campo, 1, Qt::AlignTop);
    return campo;
}

}  // namespace

// With number 42 this gives "Annullare lo scontrino n. 42?", without a number "Annullare lo
// scontrino?".
QString _ModuloAnnullo::titoloDi(const Documento& documento) {
    QString titolo = QStringLiteral("Annullare lo scontrino");
    if (documento.rtNumeroDoc)
        titolo += QStringLiteral(" n. ") + QString::number(*documento.rtNumeroDoc);
    return titolo + QLatin1Char('?');
}

QString _ModuloAnnullo::testoDi(const Documento& documento) {
    return QStringLiteral("La stampante fiscale stampa il documento di annullo da ") +
           euro(documento.totaleCent) +
           QStringLiteral(
               " €. I numeri sono quelli della riga \"DOCUMENTO N.\" dello scontrino di "
               "carta (chiusura e numero).");
}

// The digit count comes from the limit itself: a limit of 9999 would say 4. The check compares
// values, so text and check agree only while the limit is all nines.
QString _ModuloAnnullo::troppoLungo() {
    return QStringLiteral(
               "Al massimo %1 cifre: la stampante fiscale non accetta un numero più "
               "lungo.")
        .arg(QString::number(AnnulloRt::kNumeroMassimo).size());
}

QString _ModuloAnnullo::chiusuraNonFatta(qint64 numeroZ, qint64 aperta) {
    return QStringLiteral("La chiusura n. %1 non c'è ancora: la stampante fiscale è alla n. %2.")
        .arg(numeroZ)
        .arg(aperta);
}

// The navigator is kept by reference and must outlive the form. The receipt's own closure and
// number are copied, because the fields can be edited while _confermaNumeri still needs the
// recorded values.
_ModuloAnnullo::_ModuloAnnullo(Navigatore& navigatore, const DocumentoVista& vista, bool riapribile,
                               const QDate& oggi, std::optional<qint64> chiusuraAperta,
                               QWidget* parent)
    : QWidget(parent),
      _navigatore(navigatore),
      _data(documenti::dataScontrino(vista.documento)),
      _oggi(oggi),
      _propriaZ(vista.documento.rtNumeroZ),
      _proprioNumero(vista.documento.rtNumeroDoc) {
    setObjectName(QStringLiteral("modulo_annullo"));
    // 480 wide with the card's padding; the kit narrows it on a phone.
    setMinimumWidth(440);
    setMaximumWidth(440);
    const Documento& d = vista.documento;
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::medio);

    auto* titolo = etichetta(titoloDi(d), Testo::titoloScheda, QFont::Bold, this);
    titolo->setWordWrap(true);
    colonna->addWidget(titolo);
    auto* testo = etichetta(testoDi(d), Testo::corpo, QFont::Normal, this);
    testo->setWordWrap(true);
    colonna->addWidget(testo);

    auto* numeri = new QHBoxLayout;
    numeri->setSpacing(spazio::medio);
    _campoZ = nuovoCampo(QStringLiteral("N. chiusura"), d.rtNumeroZ, QStringLiteral("numero_z"),
                         this, numeri);
    _campoNumero = nuovoCampo(QStringLiteral("N. scontrino"), d.rtNumeroDoc,
                              QStringLiteral("numero_documento"), this, numeri);
    _z = _campoZ->riga();
    _numero = _campoNumero->riga();
    colonna->addLayout(numeri);
    // The receipt's own closure is open or behind: known either way.
    if (chiusuraAperta || _propriaZ)
        _aperta = std::max(chiusuraAperta.value_or(0), _propriaZ.value_or(0));

    // Created without text because _mostraData writes it; the button must therefore exist before
    // that call.
    _bottoneData = new BottoneBordo(
        QString(), Icona::calendarToday, [this] { _scegliData(); }, 48);
    _bottoneData->setObjectName(QStringLiteral("data_scontrino"));
    _bottoneData->setParent(this);
    colonna->addWidget(_bottoneData, 0, Qt::AlignLeft);
    _mostraData();

    // Without a table there is no box and _riapri stays null, which scelta() reads as "do not
    // reopen".
    if (vista.tavoloNome) {
        _riapri = new CasellaSpunta(
            QStringLiteral("Riapri il conto del tavolo ") + *vista.tavoloNome, this);
        _riapri->setObjectName(QStringLiteral("riapri"));
        // When the table already has another open bill the box is both cleared and locked, so the
        // answer cannot ask for a reopening.
        _riapri->setChecked(riapribile);
        _riapri->setEnabled(riapribile);
        colonna->addWidget(_riapri);
        auto* nota =
            etichetta(riapribile ? QStringLiteral("Per rifarlo giusto (es. pagamento sbagliato)")
                                 : QStringLiteral("Il tavolo ha già un altro conto aperto"),
                      Testo::didascalia, colori::kTestoSecondario, QFont::Normal, this);
        nota->setObjectName(QStringLiteral("nota_riapri"));
        nota->setWordWrap(true);
        nota->setContentsMargins(CasellaSpunta::kRientro, 0, 0, 0);
        colonna->addWidget(nota);
    }

    auto* pulsanti = new QHBoxLayout;
    pulsanti->setSpacing(spazio::normale);
    pulsanti->addStretch(1);
    auto* no =
        new PulsanteAccento(QStringLiteral("Lascia com'è"), PulsanteAccento::Tipo::testo, this);
    auto* si = new PulsanteAccento(QStringLiteral("Annulla scontrino"),
                                   PulsanteAccento::Tipo::distruttivo, this);
    _conferma = si;
    pulsanti->addWidget(no);
    pulsanti->addWidget(si);
    colonna->addSpacing(spazio::normale);
    colonna->addLayout(pulsanti);
    // Closing with a plain false lets the caller tell a refusal from a SceltaAnnullo.
    connect(no, &QAbstractButton::clicked, this,
            [this] { Sovrapposizione::chiudiDi(this, false); });
    connect(si, &QAbstractButton::clicked, this, [this] { _confermaNumeri(); });
}

void _ModuloAnnullo::_confermaNumeri() {
    const SceltaAnnullo s = scelta();
    // The printer layer turns a missing number away with its own message.
    const bool zLungo = s.numeroZ > AnnulloRt::kNumeroMassimo;
    const bool numeroLungo = s.numeroDoc > AnnulloRt::kNumeroMassimo;
    // A number over the limit gets only the length message. With _aperta at 57, closure 58 is
    // refused and 57 passes; with _aperta unknown nothing is refused here.
    const bool nonFatta = !zLungo && _aperta && s.numeroZ > *_aperta;
    // Both fields are set at every press, so two refusals can show together and an empty text
    // clears an old one.
    _campoZ->setErrore(zLungo     ? troppoLungo()
                       : nonFatta ? chiusuraNonFatta(s.numeroZ, *_aperta)
                                  : QString());
    _campoNumero->setErrore(numeroLungo ? troppoLungo() : QString());
    if (zLungo || numeroLungo || nonFatta) return;
    // The choice is captured by value, so the form answers with the very numbers that were checked
    // and named in the question.
    const auto chiudi = [this, s] { Sovrapposizione::chiudiDi(this, QVariant::fromValue(s)); };
    // No question is asked when the receipt's own closure is unknown, when the typed one is
    // missing, or when they match. With 57 recorded, typing 56 goes on to the question.
    if (!_propriaZ || s.numeroZ < 1 || s.numeroZ == *_propriaZ) return chiudi();
    const QString numero =
        s.numeroDoc >= 1 ? QStringLiteral(" n. ") + QString::number(s.numeroDoc) : QString();
    const QString proprio =
        _proprioNumero ? QStringLiteral(" n. ") + QString::number(*_proprioNumero) : QString();
    dopo(this,
         chiediConferma(
             _navigatore,
             {QStringLiteral("Annullare in un'altra chiusura?"),
              QStringLiteral("Lo scontrino") + proprio +
                  QStringLiteral(" risulta della chiusura n. ") + QString::number(*_propriaZ) +
                  QStringLiteral(". La stampante fiscale annulla lo scontrino") + numero +
                  QStringLiteral(" della chiusura n. ") + QString::number(s.numeroZ) +
                  QStringLiteral(": controlla la riga \"DOCUMENTO N.\" dello scontrino di carta."),
              QStringLiteral("Annulla nella n. ") + QString::number(s.numeroZ), true,
              QStringLiteral("Correggi")}),
         [chiudi](bool si) {
             // "Correggi" leaves the form open with the numbers as typed.
             if (si) chiudi();
         });
}

// Reads the fields afresh at each call and does not validate them; the limits are applied in
// _confermaNumeri.
SceltaAnnullo _ModuloAnnullo::scelta() const {
    return {documenti::numeroDa(_z->text()), documenti::numeroDa(_numero->text()), _data,
            _riapri != nullptr && _riapri->isChecked()};
}

void _ModuloAnnullo::_mostraData() {
    // formatoData is given a date with a time, so midnight completes the bare date.
    const QString testo = QStringLiteral("Emesso il ") + formatoData(QDateTime(_data, QTime(0, 0)));
    _bottoneData->setTesto(testo);
    _bottoneData->setAccessibleName(testo);
}

void _ModuloAnnullo::_scegliData() {
    const QDate primo(2020, 1, 1);
    dopo(this, scegliData(_navigatore, QStringLiteral("Emesso il"), primo, _oggi, _data),
         [this](const std::optional<QDate>& scelto) {
             // Leaving the picker without a choice keeps the earlier date.
             if (!scelto) return;
             _data = *scelto;
             _mostraData();
         });
}

}  // namespace tavolex::ui
