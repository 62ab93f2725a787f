/*
 * Reads the fiscal printer's clock, compares it with the device's, and sends a chosen date and
 * time after a confirmation. The handlers change the member state and then call _aggiorna, which
 * derives texts, visibility and enabled buttons from it. Two flags, _leggendo and _impostando,
 * keep one operation going at a time and must be cleared on both success and failure. A successful
 * setting starts a new read, so the shown time comes from the printer itself.
 */
#include "screens/impostazioni/data_ora_rt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "fiscale/stampa_fiscale.h"
#include "screens/impostazioni/manutenzione_rt.h"
#include "screens/impostazioni/riquadro.h"
#include "ui/asincrono.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/riga_a_capo.h"
#include "ui/scegli_data.h"
#include "ui/sovrapposizioni.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

// These limits bind the date picker only; setNuova takes a date as given.
const QDate kPrimaData(2020, 1, 1);
const QDate kUltimaData(2099, 1, 1);

// Pads with a zero, so 9:05 is written "09:05" on the time button.
QString dueCifre(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QChar('0'));
}

}  // namespace

_DataOraRt::_DataOraRt(StampaFiscale& stampaFiscale, std::shared_ptr<Clock> clock,
                       Navigatore& navigatore, QWidget* parent)
    : QWidget(parent),
      _stampaFiscale(stampaFiscale),
      _clock(std::move(clock)),
      _navigatore(navigatore) {
    setObjectName(QStringLiteral("data_ora_rt"));
    // A null clock is replaced by the system one. This must come before the first _ora() call,
    // which dereferences it.
    if (!_clock) _clock = systemClock();
    // The proposed date and time start from the device's present minute, taken once; they do not
    // advance while the card is open.
    const QDateTime adesso = alMinuto(_ora());
    _nuovaData = adesso.date();
    _nuovaOra = adesso.time();

    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::comodo);
    colonna->addWidget(etichetta(QStringLiteral("Data e ora della stampante fiscale"),
                                 Testo::evidenza, QFont::Bold));
    auto* spiegazione = etichetta(
        QStringLiteral("Solo CUSTOM. Legge l'orologio della RT e lo imposta (es. il cambio "
                       "dell'ora legale): la RT lo accetta solo con la giornata fiscale chiusa, "
                       "quindi prima fai la chiusura giornaliera."),
        Testo::didascalia, colori::kTestoSecondario);
    spiegazione->setWordWrap(true);
    colonna->addWidget(spiegazione);

    auto* lettura = new QHBoxLayout;
    lettura->setSpacing(spazio::medio);
    _lettura = etichetta({}, Testo::corpo, QFont::Bold);
    _lettura->setObjectName(QStringLiteral("lettura_rt"));
    _lettura->setWordWrap(true);
    lettura->addWidget(_lettura, 1);
    _leggiBottone = new BottoneBordo(
        QStringLiteral("Leggi"), Icona::refresh, [this] { _leggi(); }, 44);
    _leggiBottone->setObjectName(QStringLiteral("leggi_rt"));
    lettura->addWidget(_leggiBottone, 0, Qt::AlignVCenter);
    colonna->addLayout(lettura);

    _scarto = etichetta({}, Testo::secondario, colori::kErrore);
    _scarto->setObjectName(QStringLiteral("scarto_rt"));
    _scarto->setWordWrap(true);
    colonna->addWidget(_scarto);

    auto* scelte = new QWidget;
    auto* riga = new RigaACapo(scelte);
    _data = new BottoneBordo(
        {}, Icona::calendarToday, [this] { _scegliData(); }, 44);
    _data->setObjectName(QStringLiteral("data_nuova"));
    _orario = new BottoneBordo(
        {}, Icona::schedule, [this] { _scegliOra(); }, 44);
    _orario->setObjectName(QStringLiteral("ora_nuova"));
    _adessoBottone = new PulsanteAccento(QStringLiteral("Adesso"), PulsanteAccento::Tipo::testo);
    _adessoBottone->setObjectName(QStringLiteral("adesso"));
    connect(_adessoBottone, &QAbstractButton::clicked, this, [this] { _adesso(); });
    riga->addWidget(_data);
    riga->addWidget(_orario);
    riga->addWidget(_adessoBottone);
    colonna->addWidget(scelte);

    _stato = new _RigaStato(QStringLiteral("stato_data_ora"));
    _impostaBottone = new BottonePieno(
        QStringLiteral("Imposta data e ora"), std::nullopt, [this] { _imposta(); }, 48);
    _impostaBottone->setObjectName(QStringLiteral("imposta_rt"));
    colonna->addWidget(new _RigaAzione(_stato, _impostaBottone));
    // Runs last because it writes to every widget created above.
    _aggiorna();
}

QDateTime _DataOraRt::_ora() const {
    return _clock->now();
}

void _DataOraRt::setNuova(const QDate& data, const QTime& ora) {
    _nuovaData = data;
    // Rebuilt from hour and minute, so 10:15:42 is kept as 10:15:00, the same precision as the
    // pickers.
    _nuovaOra = QTime(ora.hour(), ora.minute());
    _aggiorna();
}

// Draws the whole card from the members and changes none of them, so handlers can call it after
// any change.
void _DataOraRt::_aggiorna() {
    // A read in progress hides the previous reading; if it fails, _rt is still there and comes
    // back into view.
    if (_leggendo) {
        _lettura->setText(QStringLiteral("Lettura in corso…"));
    } else if (!_rt) {
        _lettura->setText(QStringLiteral("Ora della RT: —"));
    } else {
        _lettura->setText(QStringLiteral("Ora della RT: ") + testoDataOra(*_rt));
    }
    _scrivi(_leggiBottone, _rt ? QStringLiteral("Rileggi") : QStringLiteral("Leggi"));
    _leggiBottone->setEnabled(!_leggendo && !_impostando);

    // Worked out at the read; it does not follow the device's clock after.
    const QString scarto = _rt ? testoScarto(scartoMinuti(*_rt, _dispositivo)) : QString();
    _scarto->setText(scarto);
    // Hidden when there is no reading or no text for the difference, so an empty label takes no
    // room in the column.
    _scarto->setVisible(!scarto.isEmpty());

    _scrivi(_data, _nuovaData.toString(QStringLiteral("dd/MM/yyyy")));
    _scrivi(_orario,
            dueCifre(_nuovaOra.hour()) + QStringLiteral(":") + dueCifre(_nuovaOra.minute()));
    // The new date and time are locked only while a setting is under way; they can still be chosen
    // during a read.
    for (QWidget* w : {static_cast<QWidget*>(_data), static_cast<QWidget*>(_orario),
                       static_cast<QWidget*>(_adessoBottone)}) {
        w->setEnabled(!_impostando);
    }

    // An error takes precedence over a success message still kept. With neither, the empty text
    // clears the status line.
    if (_errore) {
        _stato->mostra(*_errore, true);
    } else {
        _stato->mostra(_successo.value_or(QString()), false);
    }
    _scrivi(_impostaBottone,
            _impostando ? QStringLiteral("Attendi…") : QStringLiteral("Imposta data e ora"));
    _impostaBottone->setEnabled(!_impostando && !_leggendo);
}

void _DataOraRt::_leggi() {
    // The flags are checked here as well as through the buttons, because _imposta calls this
    // directly.
    if (_leggendo || _impostando) return;
    _leggendo = true;
    // Only the error is cleared. _successo must stay, since the read that follows a setting would
    // otherwise wipe its confirmation at once.
    _errore.reset();
    // The update disables the button just pressed, and Qt moves the focus away from a focused
    // widget that gets disabled; the call is wrapped for that reason.
    senzaSaltoDelFuoco([this] { _aggiorna(); });
    dopo(
        this, _stampaFiscale.leggiDataOra(),
        [this](const DataOraRt& risposta) {
            _leggendo = false;
            // The answer can carry an error of its own, separate from the failure handler below.
            // Without a time in it, the last good reading stays.
            _errore = risposta.errore;
            if (risposta.ora) {
                _rt = risposta.ora;
                // The device time is taken when the answer arrives and cut to the minute. It is
                // stored with _rt so the difference compares two times of the same moment.
                _dispositivo = alMinuto(_ora());
            }
            _aggiorna();
        },
        [this](const Errore& e) {
            // Cleared on failure too; otherwise both the read and the set button would stay
            // disabled.
            _leggendo = false;
            _errore = testoPerUtente(QStringLiteral("lettura dell'ora della RT"), e);
            _aggiorna();
        });
}

void _DataOraRt::_imposta() {
    if (_leggendo || _impostando) return;
    // Copies taken before the question, so the text confirmed, the value sent and the success
    // message name the same time even if the choice changes meanwhile.
    const QDate data = _nuovaData;
    const QTime ora = _nuovaOra;
    dopo(this,
         chiediConferma(_navigatore,
                        {QStringLiteral("Impostare data e ora della stampante fiscale?"),
                         testoConfermaDataOra(data, ora), QStringLiteral("Imposta")}),
         [this, data, ora](bool si) {
             // Checked again because a read may have started while the confirmation was open.
             if (!si || _leggendo || _impostando) return;
             _impostando = true;
             // The old outcome goes away before the new attempt, so an earlier success cannot
             // stand beside a setting that has yet to finish.
             _successo.reset();
             _errore.reset();
             senzaSaltoDelFuoco([this] { _aggiorna(); });
             // The wall-clock fields go to the printer as they are: as a local
             // time, one in the hour skipped by summer time would move.
             const QDateTime inviata(data, ora, Qt::UTC);
             dopo(
                 this, _stampaFiscale.impostaDataOra(inviata),
                 [this, data, ora](const std::optional<QString>& errore) {
                     // Must be false before the _leggi call below, which returns at once while a
                     // setting is marked as running.
                     _impostando = false;
                     _errore = errore;
                     // An answer without text means success; one with text is the error to show.
                     if (!errore) _successo = testoDataOraImpostata(data, ora);
                     _aggiorna();
                     if (!errore) _leggi();
                 },
                 [this](const Errore& e) {
                     _impostando = false;
                     _errore = testoPerUtente(QStringLiteral("impostazione dell'ora della RT"), e);
                     _aggiorna();
                 });
         });
}

void _DataOraRt::_scegliData() {
    dopo(this,
         scegliData(_navigatore, QStringLiteral("Seleziona data"), kPrimaData, kUltimaData,
                    _nuovaData),
         [this](const std::optional<QDate>& data) {
             // A cancelled picker changes nothing, nor does a date chosen after a setting has
             // begun.
             if (!data || _impostando) return;
             _nuovaData = *data;
             _aggiorna();
         });
}

void _DataOraRt::_scegliOra() {
    dopo(this, scegliOra(_navigatore, QStringLiteral("Seleziona ora"), _nuovaOra),
         [this](const std::optional<QTime>& ora) {
             if (!ora || _impostando) return;
             // Drops any seconds, as in setNuova.
             _nuovaOra = QTime(ora->hour(), ora->minute());
             _aggiorna();
         });
}

void _DataOraRt::_adesso() {
    // Only refills the choice with the present minute of the device. Nothing reaches the printer
    // until the setting is confirmed.
    const QDateTime adesso = alMinuto(_ora());
    _nuovaData = adesso.date();
    _nuovaOra = adesso.time();
    _aggiorna();
}

}  // namespace tavolex::ui
