/*
 * Shows and edits the cover charge from two sources: the service windows and the price outside
 * them, read on request, and the weekly prices, which arrive through an observation and refresh
 * the table by themselves. The card is built once with empty cells, then _ridisegna and
 * _aggiornaSettimana write the values in. A tap on a cell opens a time picker or the price dialog,
 * and the answer goes to the repository rather than straight into the cell. What was read on
 * request is read again after a save, while table edits wait for the observation. The price dialog
 * holds its own closed flag and hands back a RispostaPrezzo when it closes.
 */
#include "screens/impostazioni/coperto.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <limits>

#include "screens/impostazioni/pezzi_schede.h"
#include "screens/impostazioni/riquadro.h"
#include "ui/asincrono.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/interruttore.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/scegli_data.h"
#include "ui/sovrapposizioni.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "util/euro.h"

namespace tavolex::ui {

namespace {

// The day width is used both for the names beside the windows and for the first table column, so
// the two blocks line up.
constexpr int kColonnaGiorno = 96;
constexpr int kColonnaChiuso = 64;
constexpr int kLarghezzaPrezzo = 380;

// Goes to rifiutoImporto together with the typed text when the dialog turns an amount down.
const QString kErrorePrezzo = QStringLiteral("Scrivi un prezzo, es. 2,50");

QWidget* divisore() {
    auto* linea = tinta([] { return QColor::fromRgba(C.linea); });
    linea->setFixedHeight(1);
    return linea;
}

QString prezzo(qint64 cent) {
    return euro(cent) + QStringLiteral(" €");
}

// Pads with a zero to two digits, so 7 becomes "07" and 15 stays "15". ora() cuts the text at
// fixed positions and relies on this padding.
QString dueCifre(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QChar('0'));
}

// A window "HH:MM-HH:MM" as its two ends, as typed.
QStringList estremi(const QString& finestra) {
    // value() gives an empty string for a missing part, so the result has two entries even for an
    // empty window and callers can index 0 and 1 without checking.
    const QStringList parti = finestra.split(QLatin1Char('-'));
    return {parti.value(0), parti.value(1)};
}

// "11:30": the hour is the first two characters, the minute from the fourth on.
QTime ora(const QString& estremo) {
    // Text that is no number counts as 0, so an empty end opens the picker at 00:00. An impossible
    // time such as "25:00" makes an invalid QTime and also falls back to 00:00.
    const QTime t(estremo.left(2).toInt(), estremo.mid(3).toInt());
    return t.isValid() ? t : QTime(0, 0);
}

}  // namespace

QString _nomeGiornoCoperto(qint64 giorno) {
    QString nome = nomeGiorno(static_cast<int>(giorno));
    // Only the first letter changes. The check matters because an empty name has no character 0 to
    // write to.
    if (!nome.isEmpty()) nome[0] = nome[0].toUpper();
    return nome;
}

// ---- _Coperto

_Coperto::_Coperto(ZeltoRepo& zelto, ContoRepo& conto, Navigatore& navigatore, QWidget* parent)
    : QWidget(parent),
      _zelto(zelto),
      _conto(conto),
      _navigatore(navigatore),
      _settimana(new Osservazione<QList<CopertoGiorno>>(this)),
      _attesa(new _Attesa) {
    setObjectName(QStringLiteral("coperto"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    colonna->addWidget(_attesa);
    // The widgets must exist before the observation starts, since _aggiornaSettimana adds rows to
    // _tabella.
    _costruisci();
    // Connected before the observation is handed to the repository, so that a first value
    // delivered at once is not missed.
    connect(_settimana, &OsservazioneBase::arrivata, this, &_Coperto::_aggiornaSettimana);
    _zelto.copertoSettimana(_settimana, _settimana->suValore(), _settimana->suErrore());
    // The windows and the outside price are not part of the observed week and need this separate
    // read.
    _carica();
}

void _Coperto::_costruisci() {
    _corpo = new QWidget;
    // The body stays hidden behind _attesa until _ridisegna has windows to show. Week rows that
    // arrive earlier are still filled in, unseen.
    _corpo->hide();
    layout()->addWidget(_corpo);
    auto* colonna = new QVBoxLayout(_corpo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::comodo);

    colonna->addWidget(
        etichetta(QStringLiteral("Orari dei servizi"), Testo::evidenza, QFont::Bold));
    // Lunch takes index 0 and dinner 1, start 0 and end 1. The cell named "orario_cena_alle" is
    // therefore _orariCelle[1][1], the order cellaOrario and _ridisegna count on.
    for (const bool pranzo : {true, false}) {
        auto* riga = new QHBoxLayout;
        riga->setSpacing(spazio::normale);
        auto* nome = etichetta(pranzo ? QStringLiteral("Pranzo") : QStringLiteral("Cena"),
                               Testo::corpo, QFont::Bold);
        nome->setFixedWidth(kColonnaGiorno);
        riga->addWidget(nome);
        for (const bool inizio : {true, false}) {
            // The loop variables are captured by value, so each cell keeps its own service and end
            // after the loop has moved on.
            auto* cella = new _Cella(
                {}, [this, pranzo, inizio] { _orario(pranzo, inizio); }, false);
            cella->setObjectName(
                QStringLiteral("orario_%1_%2")
                    .arg(pranzo ? QStringLiteral("pranzo") : QStringLiteral("cena"),
                         inizio ? QStringLiteral("dalle") : QStringLiteral("alle")));
            cella->setFixedWidth(88);
            _orariCelle[pranzo ? 0 : 1][inizio ? 0 : 1] = cella;
            riga->addWidget(cella);
            if (inizio) riga->addWidget(etichetta(QStringLiteral("–"), Testo::corpo, QFont::Bold));
        }
        riga->addStretch(1);
        colonna->addLayout(riga);
    }

    colonna->addWidget(divisore());
    auto* spiegazione = etichetta(
        QStringLiteral("Giorno di chiusura: accendi «Chiuso» sulla sua riga. Per chiudere solo il "
                       "pranzo o solo la cena tocca la casella del servizio e scegli «Chiuso»."),
        Testo::didascalia, colori::kTestoSecondario);
    _aCapo(spiegazione);
    colonna->addWidget(spiegazione);

    // Only the heading row is made here. _riga appends the day rows below it as the days arrive.
    _tabella = new QGridLayout;
    _tabella->setHorizontalSpacing(spazio::normale);
    _tabella->setVerticalSpacing(spazio::normale);
    _tabella->setColumnMinimumWidth(0, kColonnaGiorno);
    _tabella->setColumnMinimumWidth(3, kColonnaChiuso);
    _tabella->setColumnStretch(1, 1);
    _tabella->setColumnStretch(2, 1);
    const auto intestazione = [](const QString& testo) {
        auto* l = etichetta(testo, Testo::didascalia, colori::kTestoSecondario, QFont::Bold);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    _tabella->addWidget(intestazione(QStringLiteral("Pranzo")), 0, 1);
    _tabella->addWidget(intestazione(QStringLiteral("Cena")), 0, 2);
    auto* chiuso = intestazione(QStringLiteral("Chiuso"));
    // Same width as the minimum of column 3, so the heading sits centred over the switches.
    chiuso->setFixedWidth(kColonnaChiuso);
    _tabella->addWidget(chiuso, 0, 3);
    colonna->addLayout(_tabella);

    colonna->addWidget(divisore());
    auto* fuori = new QHBoxLayout;
    fuori->setSpacing(spazio::normale);
    auto* nomeFuori =
        etichetta(QStringLiteral("Fuori orario e servizi chiusi"), Testo::corpo, QFont::Bold);
    _aCapo(nomeFuori);
    fuori->addWidget(nomeFuori, 1);
    // Zero is a placeholder text until _ridisegna writes the price that was read.
    _fuoriOrario = new _Cella(
        prezzo(0), [this] { _prezzoFuoriOrario(); }, false);
    _fuoriOrario->setObjectName(QStringLiteral("fuori_orario"));
    _fuoriOrario->setFixedWidth(104);
    fuori->addWidget(_fuoriOrario);
    colonna->addLayout(fuori);
}

_Cella* _Coperto::cellaOrario(bool pranzo, bool inizio) const {
    return _orariCelle[pranzo ? 0 : 1][inizio ? 0 : 1];
}

// Null until the day has come in with a week at least once, because rows are created on arrival.
_Cella* _Coperto::cellaPrezzo(qint64 giorno, bool pranzo) const {
    // Without this check the const lookup would hand back a default row, whose cells do not exist.
    if (!_giorni.contains(giorno)) return nullptr;
    const RigaGiorno& r = _giorni[giorno];
    return pranzo ? r.pranzo : r.cena;
}

Interruttore* _Coperto::chiuso(qint64 giorno) const {
    return _giorni.contains(giorno) ? _giorni[giorno].chiuso : nullptr;
}

void _Coperto::_carica() {
    // The company is asked for only after the windows have arrived, and both values are stored
    // together, so _ridisegna does not mix a new window with an old price. It also runs after
    // saves, to show what the repository now holds.
    dopo(this, _zelto.orariCoperto(), [this](const OrariCoperto& orari) {
        dopo(this, _conto.azienda(), [this, orari](const std::optional<Azienda>& azienda) {
            _orari = orari;
            // With no company record the outside price counts as 0 cents.
            _fuoriOrarioCent = azienda ? azienda->copertoCent : 0;
            _ridisegna();
        });
    });
}

void _Coperto::_ridisegna() {
    // Keeps the dereferences below valid; without windows the waiting widget stays in view.
    if (!_orari) return;
    _attesa->hide();
    _corpo->show();
    const QString finestre[2] = {_orari->pranzo, _orari->cena};
    // s follows the order of finestre, lunch then dinner, and i the order of estremi, start then
    // end. These are the same indexes _costruisci used to place the cells.
    for (int s = 0; s < 2; ++s) {
        const QStringList e = estremi(finestre[s]);
        for (int i = 0; i < 2; ++i) _orariCelle[s][i]->setTesto(e[i]);
    }
    _fuoriOrario->setTesto(prezzo(_fuoriOrarioCent));
}

// Finds the row of a day or builds it on first request, so repeated weeks reuse the same widgets
// instead of stacking new ones. The reference points into _giorni, and writes through it reach the
// stored row.
_Coperto::RigaGiorno& _Coperto::_riga(qint64 giorno) {
    auto it = _giorni.find(giorno);
    if (it != _giorni.end()) return *it;
    RigaGiorno r;
    r.nome = etichetta(_nomeGiornoCoperto(giorno), Testo::corpo, QFont::Bold);
    // The cell captures the day number and not the row, so _prezzo looks up the current price at
    // the moment of the tap.
    r.pranzo = new _Cella(
        {}, [this, giorno] { _prezzo(giorno, true); }, false);
    r.pranzo->setObjectName(QStringLiteral("pranzo_%1").arg(giorno));
    r.cena = new _Cella(
        {}, [this, giorno] { _prezzo(giorno, false); }, false);
    r.cena->setObjectName(QStringLiteral("cena_%1").arg(giorno));
    r.chiuso = new Interruttore;
    r.chiuso->setObjectName(QStringLiteral("chiuso_%1").arg(giorno));
    r.chiuso->setAccessibleName(_nomeGiornoCoperto(giorno) + QStringLiteral(" chiuso"));
    // The switch shows the table; a tap asks for the other position at once
    // (not awaited: the table follows by itself).
    connect(r.chiuso, &QAbstractButton::clicked, this, [this, giorno] {
        const Interruttore* interruttore = chiuso(giorno);
        // The checked state is read as the position the table last gave, and the opposite is
        // requested: a switch that is off, meaning an open day, sends true to close it.
        const bool chiudi = interruttore != nullptr && !interruttore->isChecked();
        dopo(this, _zelto.chiudiGiorno(giorno, chiudi), [] {});
    });
    // Read before any widget is added, because adding one makes the grid grow. With only the
    // headings in row 0 the count is 1, so the first day lands in row 1 and the next in row 2.
    const int fila = _tabella->rowCount();
    _tabella->addWidget(r.nome, fila, 0);
    _tabella->addWidget(r.pranzo, fila, 1);
    _tabella->addWidget(r.cena, fila, 2);
    _tabella->addWidget(r.chiuso, fila, 3, Qt::AlignCenter);
    return *_giorni.insert(giorno, r);
}

void _Coperto::_aggiornaSettimana() {
    // Without a value the list is empty and nothing changes. Days absent from a later week keep
    // their row and its last content, since only the days received are visited.
    const QList<CopertoGiorno> settimana = _settimana->valore().value_or(QList<CopertoGiorno>());
    for (const CopertoGiorno& g : settimana) {
        RigaGiorno& r = _riga(g.giorno);
        // A price that is absent means the service is closed, which differs from a price of 0:
        // that one is shown as an amount.
        r.pranzo->setTesto(g.pranzoCent ? prezzo(*g.pranzoCent) : QStringLiteral("Chiuso"));
        r.pranzo->setChiusa(!g.pranzoCent);
        r.cena->setTesto(g.cenaCent ? prezzo(*g.cenaCent) : QStringLiteral("Chiuso"));
        r.cena->setChiusa(!g.cenaCent);
        // The day counts as closed only when both services are; with lunch closed and dinner
        // priced the switch stays off. setChecked does not emit clicked, so this update sends no
        // request back to the repository.
        r.chiuso->setChecked(!g.pranzoCent && !g.cenaCent);
    }
}

// Changes one end of one window and keeps the other. The picker opens on the present time of that
// end.
void _Coperto::_orario(bool pranzo, bool inizio) {
    if (!_orari) return;
    const QStringList e = estremi(pranzo ? _orari->pranzo : _orari->cena);
    const QString didascalia = (pranzo ? QStringLiteral("Pranzo") : QStringLiteral("Cena")) +
                               QStringLiteral(" · ") +
                               (inizio ? QStringLiteral("dalle") : QStringLiteral("alle"));
    dopo(this, scegliOra(_navigatore, didascalia, ora(e[inizio ? 0 : 1])),
         [this, pranzo, inizio](const std::optional<QTime>& scelta) {
             // No choice means the picker was dismissed. _orari is looked at again because this
             // runs later than the check above.
             if (!scelta || !_orari) return;
             const QString nuovo =
                 dueCifre(scelta->hour()) + QStringLiteral(":") + dueCifre(scelta->minute());
             // Works on a copy of the windows as they are now, not as they were when the picker
             // opened. The member itself changes only through the reload, so the cells do not show
             // an unsaved time.
             OrariCoperto orari = *_orari;
             QString& finestra = pranzo ? orari.pranzo : orari.cena;
             const QStringList vecchi = estremi(finestra);
             // The untouched end is copied as text: with "12:00-15:00" and a new start of 11:30
             // the window becomes "11:30-15:00".
             finestra = inizio ? nuovo + QStringLiteral("-") + vecchi[1]
                               : vecchi[0] + QStringLiteral("-") + nuovo;
             // The callbacks hold a QPointer, which turns null when the card is destroyed, so a
             // late answer does not touch a deleted widget.
             QPointer<_Coperto> guardia(this);
             const auto ricarica = [guardia] {
                 if (guardia) guardia->_carica();
             };
             // Dinner comes first in this call and lunch second. Both are strings, so swapping
             // them would still compile and would exchange the two windows.
             dopo(this, _zelto.salvaOrariCoperto(orari.cena, orari.pranzo), ricarica,
                  [guardia, ricarica](const Errore& e) {
                      // After a failure the reload still runs, bringing the cells back in line
                      // with the stored windows.
                      if (guardia) mostraErrore(guardia, e);
                      ricarica();
                  });
         });
}

void _Coperto::_prezzo(qint64 giorno, bool pranzo) {
    // Stays empty both for a closed service and for a day not in the week. In either case the
    // dialog opens with "Chiuso" on.
    std::optional<qint64> attuale;
    for (const CopertoGiorno& g : _settimana->valore().value_or(QList<CopertoGiorno>())) {
        if (g.giorno == giorno) attuale = pranzo ? g.pranzoCent : g.cenaCent;
    }
    const QString titolo = _nomeGiornoCoperto(giorno) + QStringLiteral(" · ") +
                           (pranzo ? QStringLiteral("pranzo") : QStringLiteral("cena"));
    auto* dialogo = new Dialogo(new _PrezzoCoperto(titolo, attuale, true));
    dialogo->setObjectName(QStringLiteral("dialogo_prezzo"));
    dopo(this, apriDialogo<RispostaPrezzo>(_navigatore, dialogo),
         [this, giorno, pranzo](const std::optional<RispostaPrezzo>& risposta) {
             // A missing answer means the dialog was cancelled. An answer without cents is a real
             // one and closes the service.
             if (!risposta) return;
             // "Tutti i giorni" spreads the price, or the closure, over days 1 to 7, but only for
             // the service that was tapped: lunch prices leave dinner alone.
             const QList<qint64> giorni =
                 risposta->tutti ? QList<qint64>{1, 2, 3, 4, 5, 6, 7} : QList<qint64>{giorno};
             // The table follows by itself; only a failure is this card's.
             dopo(this, _zelto.salvaCopertoServizio(giorni, risposta->cent, pranzo), [] {});
         });
}

void _Coperto::_prezzoFuoriOrario() {
    // Closing is not offered here, so the dialog has neither the switch nor "Tutti i giorni" and
    // uses the plain price field.
    auto* dialogo = new Dialogo(new _PrezzoCoperto(QStringLiteral("Fuori orario e servizi chiusi"),
                                                   _fuoriOrarioCent, false));
    dialogo->setObjectName(QStringLiteral("dialogo_prezzo"));
    dopo(this, apriDialogo<RispostaPrezzo>(_navigatore, dialogo),
         [this](const std::optional<RispostaPrezzo>& risposta) {
             // The cents are checked too, since the answer type allows none and the value is
             // dereferenced below.
             if (!risposta || !risposta->cent) return;
             QPointer<_Coperto> guardia(this);
             const auto ricarica = [guardia] {
                 if (guardia) guardia->_carica();
             };
             // This price does not come with the observed week, so the card has to read it again,
             // after success and failure alike.
             dopo(this, _zelto.salvaCopertoFuoriOrario(*risposta->cent), ricarica,
                  [guardia, ricarica](const Errore& e) {
                      if (guardia) mostraErrore(guardia, e);
                      ricarica();
                  });
         });
}

// ---- _PrezzoCoperto

_PrezzoCoperto::_PrezzoCoperto(const QString& titolo, std::optional<qint64> cent,
                               bool chiusuraOfferta, QWidget* parent)
    : QWidget(parent), _chiusuraOfferta(chiusuraOfferta), _chiuso(!cent && chiusuraOfferta) {
    // _chiuso starts on only when there is no price and closing is offered; without the offer a
    // missing price just becomes 0 in the field.
    setObjectName(QStringLiteral("prezzo_coperto"));
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    _corpo = new _CorpoScheda(titolo, kLarghezzaPrezzo);
    esterno->addWidget(_corpo);

    _campoPrezzo = new QLineEdit(euro(cent.value_or(0)));
    _campoPrezzo->setObjectName(QStringLiteral("prezzo"));
    _campoPrezzo->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Enter acts like "Salva" and answers for the single day.
    connect(_campoPrezzo, &QLineEdit::returnPressed, this, [this] { _fine(false); });
    _corpo->modulo()->addWidget(_campo(QStringLiteral("Prezzo per coperto €"), _campoPrezzo));
    // The error line sits right under the field.
    _corpo->chiudiModulo();
    if (_chiusuraOfferta) {
        _rigaChiuso = new RigaInterruttore(QStringLiteral("Chiuso"),
                                           QStringLiteral("Quel servizio non si fa"));
        _rigaChiuso->setObjectName(QStringLiteral("chiuso"));
        connect(_rigaChiuso, &QAbstractButton::clicked, this, [this] {
            // _chiuso is the state that counts; the switch is set from it in _aggiorna. The price
            // text survives a turn on and off again.
            _chiuso = !_chiuso;
            _aggiorna();
        });
        _corpo->modulo()->addWidget(_rigaChiuso);
    }

    QHBoxLayout* pulsanti = _corpo->pulsanti();
    pulsanti->addStretch(1);
    auto* annulla = new PulsanteAccento(QStringLiteral("Annulla"), PulsanteAccento::Tipo::testo);
    // Closes without a value, which the opener receives as no answer and ignores.
    connect(annulla, &QAbstractButton::clicked, this, [this] { Sovrapposizione::chiudiDi(this); });
    pulsanti->addWidget(annulla);
    if (_chiusuraOfferta) {
        auto* tutti =
            new PulsanteAccento(QStringLiteral("Tutti i giorni"), PulsanteAccento::Tipo::testo);
        tutti->setObjectName(QStringLiteral("tutti_i_giorni"));
        connect(tutti, &QAbstractButton::clicked, this, [this] { _fine(true); });
        pulsanti->addWidget(tutti);
    }
    auto* salva = new PulsanteAccento(QStringLiteral("Salva"), PulsanteAccento::Tipo::pieno);
    salva->setObjectName(QStringLiteral("salva"));
    connect(salva, &QAbstractButton::clicked, this, [this] { _fine(false); });
    pulsanti->addWidget(salva);
    // Needed for a dialog that opens on a closed service, so the field starts disabled and the
    // switch on.
    _aggiorna();
}

QString _PrezzoCoperto::errore() const {
    return _corpo->errore();
}

void _PrezzoCoperto::_aggiorna() {
    _campoPrezzo->setEnabled(!_chiuso);
    // The row exists only when closing is offered, hence the null check.
    if (_rigaChiuso) _rigaChiuso->setAcceso(_chiuso);
}

void _PrezzoCoperto::_fine(bool tutti) {
    // A closed service skips the amount check, so leftover text in the disabled field cannot block
    // the answer.
    if (_chiuso) {
        Sovrapposizione::chiudiDi(this, QVariant::fromValue(RispostaPrezzo{std::nullopt, tutti}));
        return;
    }
    const QString testo = _campoPrezzo->text();
    const std::optional<qint64> cent = centDa(testo);
    // Text that gives no amount, or a negative one, leaves the dialog open with the error under
    // the field. Zero passes: it is a free cover, not a closure.
    if (!cent || *cent < 0) return _corpo->mostraErrore(rifiutoImporto(testo, kErrorePrezzo));
    Sovrapposizione::chiudiDi(this, QVariant::fromValue(RispostaPrezzo{cent, tutti}));
}

}  // namespace tavolex::ui
