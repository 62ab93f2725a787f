/*
 * Builds one printer's card and runs its single button. A press hands the typed address, the
 * parsed port and the chosen make to the save callback, and the test callback follows once that
 * save has completed. Both steps are asynchronous and share one busy token, so the button stays
 * disabled until the test answers or a step fails. Storage and printing are reached through the
 * functions in DatiSchedaStampante, which lets the same card serve different kinds of printer.
 */
#include "screens/impostazioni/scheda_stampante.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <memory>

#include "screens/impostazioni/riquadro.h"
#include "ui/asincrono.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

constexpr qint64 kPortaPredefinita = 9100;

// A missing make compares unequal to EPSON, so it gets the CUSTOM text, as does a make of another
// name.
QString spiegazioneModello(const std::optional<QString>& modello) {
    if (modello == QStringLiteral("EPSON")) {
        return QStringLiteral(
            "Epson FP-81 II RT / FP-90 III RT, protocollo nativo. Per le fatture: SET 24 "
            "\"Abilita documenti = SI\".");
    }
    return QStringLiteral("CUSTOM RT di nuova generazione (3ª/5ª), protocollo CUSTOM.");
}

}  // namespace

qint64 portaDaTesto(const QString& testo) {
    // Five digits at most, so the conversion below cannot overflow; a sign, a decimal point or an
    // inner space already fails here.
    static const QRegularExpression cifre(QStringLiteral("^[0-9]{1,5}$"));
    const QString t = testo.trimmed();
    if (!cifre.match(t).hasMatch()) return kPortaPredefinita;
    const qint64 porta = t.toLongLong();
    // Five digits can still exceed a port: 70000 passes the pattern and falls back to 9100, while
    // 00080 becomes 80.
    return porta >= 1 && porta <= 65535 ? porta : kPortaPredefinita;
}

// Members are initialised in declaration order, _dati first, so the later ones must read _dati and
// not the parameter it was moved from.
_SchedaStampante::_SchedaStampante(DatiSchedaStampante dati, QWidget* parent)
    : QWidget(parent),
      _dati(std::move(dati)),
      _modello(_dati.modello),
      _ip(new QLineEdit(_dati.ip)),
      _porta(new QLineEdit(QString::number(_dati.porta))),
      _risultato(new _RigaStato(QStringLiteral("risultato_prova"))),
      _occupato(new Occupato(this)) {
    setObjectName(QStringLiteral("scheda_stampante"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(margini::scheda);
    colonna->setSpacing(spazio::medio);
    _titolo = etichetta(_dati.titolo, Testo::evidenza, QFont::Bold);
    _titolo->setObjectName(QStringLiteral("titolo_stampante"));
    colonna->addWidget(_titolo);

    // Without a list of makes the switch and its explanation stay null; the first check in
    // _scegliModello keeps them from being used then.
    if (_dati.modelli) {
        const QStringList& modelli = *_dati.modelli;
        // indexOf gives -1 for a make outside the list, and the clamp turns that into 0, the first
        // segment.
        const int scelto = _modello ? std::max<int>(0, modelli.indexOf(*_modello)) : 0;
        _segmenti = new Segmenti(
            modelli, scelto, [this](int i) { _scegliModello(i); }, true);
        _segmenti->setObjectName(QStringLiteral("modelli"));
        colonna->addWidget(_segmenti);
        _spiegazione =
            etichetta(spiegazioneModello(_modello), Testo::didascalia, colori::kTestoSecondario);
        _spiegazione->setObjectName(QStringLiteral("spiegazione_modello"));
        _spiegazione->setWordWrap(true);
        colonna->addWidget(_spiegazione);
    }

    auto* indirizzo = new QHBoxLayout;
    indirizzo->setSpacing(spazio::comodo);
    _ip->setObjectName(QStringLiteral("ip"));
    _ip->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    _porta->setObjectName(QStringLiteral("porta"));
    _porta->setInputMethodHints(Qt::ImhDigitsOnly);
    indirizzo->addWidget(_campo(QStringLiteral("Indirizzo IP"), _ip), 3);
    indirizzo->addWidget(_campo(QStringLiteral("Porta"), _porta), 1);
    colonna->addLayout(indirizzo);

    _bottone = new BottonePieno(
        QStringLiteral("Salva e ") + _dati.etichettaProva.toLower(), std::nullopt,
        [this] { _salvaEProva(); }, 48);
    _bottone->setObjectName(QStringLiteral("salva_e_prova"));
    colonna->addWidget(new _RigaAzione(_risultato, _bottone));

    // The button follows the busy flag through this signal, so no step of the job has to enable or
    // disable it.
    connect(_occupato, &Occupato::cambiato, this, &_SchedaStampante::_aggiornaBottone);
}

bool _SchedaStampante::occupata() const {
    return _occupato->attivo();
}

void _SchedaStampante::setTitolo(const QString& titolo) {
    _titolo->setText(titolo);
}

void _SchedaStampante::paintEvent(QPaintEvent*) {
    QPainter p(this);
    disegnaRiquadro(p, rect(), 12, colori::bianco(), QColor::fromRgba(C.linea));
}

// Changes the make held by the card; it is stored at the next press of the button. The last result
// is cleared because it was obtained with the earlier make.
void _SchedaStampante::_scegliModello(int indice) {
    if (!_dati.modelli || indice < 0 || indice >= _dati.modelli->size()) return;
    _modello = _dati.modelli->at(indice);
    _segmenti->setSelezionato(indice);
    _spiegazione->setText(spiegazioneModello(_modello));
    _risultato->svuota();
}

void _SchedaStampante::_aggiornaBottone() {
    const bool occupata = _occupato->attivo();
    // With the test named "Prova collegamento" the idle button reads "Salva e prova collegamento".
    _scrivi(_bottone, occupata ? QStringLiteral("Attendi…")
                               : QStringLiteral("Salva e ") + _dati.etichettaProva.toLower());
    _bottone->setEnabled(!occupata);
}

void _SchedaStampante::_salvaEProva() {
    const qint64 porta = portaDaTesto(_porta->text());
    // Shared by every step, so whichever ends the job lowers the flag.
    auto presa = std::make_shared<std::shared_ptr<void>>(_occupato->prendi());
    // An empty token ends the press here, before the last result is cleared or anything is saved.
    if (!*presa) return;
    _risultato->svuota();
    const QString ip = _ip->text();
    // The common end of a failed save, a failed test and a caught exception: it lowers the busy
    // flag, then shows the error.
    const auto fallita = [this, presa](const Errore& e) {
        presa->reset();
        _risultato->mostraErrore(e);
    };
    try {
        dopo(
            this, _dati.salva(ip, porta, _modello),
            [this, presa, ip, porta, fallita] {
                // The test starts from the save's completion, because a test may read the stored
                // address instead of the one passed here. It gets the values captured at the
                // press, so typing in the meantime does not alter it.
                dopo(
                    this, _dati.prova(ip.trimmed(), porta),
                    [this, presa](const EsitoProva& esito) {
                        presa->reset();
                        _risultato->mostra(esito.testo, !esito.riuscita);
                    },
                    fallita);
            },
            fallita);
    } catch (...) {
        // Reached when a call throws before its future exists; without it the token would be
        // dropped with no error shown.
        fallita(Errore(std::current_exception()));
    }
}

}  // namespace tavolex::ui
