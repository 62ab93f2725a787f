#include "screens/documenti/modulo_annullo.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "screens/documenti/calcoli_documenti.h"
#include "ui/asincrono.h"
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

// A number field under its caption, with the phone's numeric keyboard.
QLineEdit* nuovoCampo(const QString& didascalia, const std::optional<qint64>& valore,
                      const QString& nome, QWidget* parent, QHBoxLayout* riga) {
    auto* colonna = new QVBoxLayout;
    colonna->setSpacing(spazio::stretto);
    colonna->addWidget(etichetta(didascalia, Testo::didascalia, colori::kTestoSecondario,
                                 QFont::DemiBold, parent));
    auto* campo = new QLineEdit(valore ? QString::number(*valore) : QString(), parent);
    campo->setObjectName(nome);
    campo->setAccessibleName(didascalia);
    campo->setInputMethodHints(Qt::ImhDigitsOnly);
    campo->setMinimumHeight(48);
    colonna->addWidget(campo);
    riga->addLayout(colonna, 1);
    return campo;
}

}  // namespace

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

_ModuloAnnullo::_ModuloAnnullo(Navigatore& navigatore, const DocumentoVista& vista, bool riapribile,
                               const QDate& oggi, QWidget* parent)
    : QWidget(parent),
      _navigatore(navigatore),
      _data(documenti::dataScontrino(vista.documento)),
      _oggi(oggi) {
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
    _z = nuovoCampo(QStringLiteral("N. chiusura"), d.rtNumeroZ, QStringLiteral("numero_z"), this,
                    numeri);
    _numero = nuovoCampo(QStringLiteral("N. scontrino"), d.rtNumeroDoc,
                         QStringLiteral("numero_documento"), this, numeri);
    colonna->addLayout(numeri);

    _bottoneData = new BottoneBordo(
        QString(), Icona::calendarToday, [this] { _scegliData(); }, 48);
    _bottoneData->setObjectName(QStringLiteral("data_scontrino"));
    _bottoneData->setParent(this);
    colonna->addWidget(_bottoneData, 0, Qt::AlignLeft);
    _mostraData();

    if (vista.tavoloNome) {
        _riapri = new CasellaSpunta(
            QStringLiteral("Riapri il conto del tavolo ") + *vista.tavoloNome, this);
        _riapri->setObjectName(QStringLiteral("riapri"));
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
    connect(no, &QAbstractButton::clicked, this,
            [this] { Sovrapposizione::chiudiDi(this, false); });
    connect(si, &QAbstractButton::clicked, this,
            [this] { Sovrapposizione::chiudiDi(this, QVariant::fromValue(scelta())); });
}

SceltaAnnullo _ModuloAnnullo::scelta() const {
    return {documenti::numeroDa(_z->text()), documenti::numeroDa(_numero->text()), _data,
            _riapri != nullptr && _riapri->isChecked()};
}

void _ModuloAnnullo::_mostraData() {
    const QString testo = QStringLiteral("Emesso il ") + formatoData(QDateTime(_data, QTime(0, 0)));
    _bottoneData->setTesto(testo);
    _bottoneData->setAccessibleName(testo);
}

void _ModuloAnnullo::_scegliData() {
    const QDate primo(2020, 1, 1);
    dopo(this, scegliData(_navigatore, QStringLiteral("Emesso il"), primo, _oggi, _data),
         [this](const std::optional<QDate>& scelto) {
             if (!scelto) return;
             _data = *scelto;
             _mostraData();
         });
}

}  // namespace tavolex::ui
