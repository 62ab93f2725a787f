/*
 * Shows the operators with their rights and the idle time before the lock, and edits one operator
 * in a dialog. The live list and the session both lead to a redraw that rebuilds the rows from the
 * last list received and asks again who may manage. A click on a row, or on the button for a new
 * operator, opens a card that edits its own copy of the operator. The card hands its state to the
 * repository, then has the session refresh itself, and only then shows a PIN or closes. Both
 * widgets keep references to the repository, session and navigator, which must outlive them.
 */
#include "screens/impostazioni/operatori_impostazioni.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include "screens/accesso/mostra_pin.h"
#include "screens/impostazioni/pezzi_schede.h"
#include "screens/impostazioni/riquadro.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/interruttore.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/pulsante_accento.h"
#include "ui/sovrapposizioni.h"
#include "ui/superfici.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

constexpr int kLarghezzaScheda = 520;
constexpr int kBadge = 40;

// The permission's own flag on the row, whatever the manager flag says.
bool flag(Operatore operatore, Permesso permesso) {
    // The parameter is a copy, so clearing the manager flag here leaves the caller's operator as
    // it was.
    operatore.responsabile = 0;
    return concede(operatore, permesso);
}

QLabel* grigia(const QString& testo) {
    // No parent is given to the label; the layout it is added to provides one, so a caller has to
    // place it.
    auto* l = etichetta(testo, Testo::secondario, colori::kTestoSecondario);
    _aCapo(l);
    return l;
}

// The round badge with the name's initial.
class Badge : public QWidget {
public:
    Badge(const QString& iniziale, bool attivo) : _iniziale(iniziale), _attivo(attivo) {
        setFixedSize(kBadge, kBadge);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The colour is looked up at each paint instead of being stored, so a change in C shows at
        // the next repaint.
        p.setBrush(QColor::fromRgba(_attivo ? C.petrolio : C.linea));
        p.drawEllipse(rect());
        p.setFont(fontDa(font(), Testo::sottotitolo, QFont::Bold));
        p.setPen(colori::bianco());
        p.drawText(rect(), Qt::AlignCenter, _iniziale);
    }

private:
    QString _iniziale;
    bool _attivo;
};

}  // namespace

QString riassunto(const Operatore& operatore) {
    QStringList parti;
    // A manager's single flags are not listed, as the manager flag covers them. A switched-off
    // operator without flags reads "Comande e conti · spento", a switched-off manager
    // "Responsabile: può tutto · spento".
    if (operatore.responsabile == 1) {
        parti << QStringLiteral("Responsabile: può tutto");
    } else {
        for (Permesso p : tuttiIPermessi) {
            // The qualified name picks the function that gives the permission's text, not the one
            // in this namespace that builds labels.
            if (flag(operatore, p)) parti << tavolex::etichetta(p);
        }
        if (parti.isEmpty()) parti << QStringLiteral("Comande e conti");
    }
    if (operatore.attivo != 1) parti << QStringLiteral("spento");
    return parti.join(QStringLiteral(" · "));
}

QString inizialeOperatore(const QString& nome) {
    QTextBoundaryFinder confini(QTextBoundaryFinder::Grapheme, nome);
    // One visible character can take several QChars: an "e" followed by a combining accent gives 2
    // here, and cutting after 1 would lose the accent. An empty name has no further boundary, so
    // the result is -1 and the initial is an empty string.
    const qsizetype fine = confini.toNextBoundary();
    return fine > 0 ? nome.left(fine).toUpper() : QString();
}

// ---- OperatoriImpostazioni

OperatoriImpostazioni::OperatoriImpostazioni(OperatoriRepo& operatori, Sessione& sessione,
                                             Navigatore& navigatore, QWidget* parent)
    : QWidget(parent),
      _repo(operatori),
      _sessione(sessione),
      _navigatore(navigatore),
      _operatori(new Osservazione<QList<Operatore>>(this)) {
    setObjectName(QStringLiteral("operatori_impostazioni"));
    auto* colonna = new QVBoxLayout(this);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);
    _vuoto = grigia(QStringLiteral(
        "Nessun operatore: l'app non chiede il PIN e tutti possono fare tutto. Crea il primo "
        "operatore (sarà il responsabile) e da allora all'avvio si entra con il PIN."));
    _vuoto->setObjectName(QStringLiteral("nessun_operatore"));
    colonna->addWidget(_vuoto);
    _righe = new QVBoxLayout;
    _righe->setContentsMargins(0, 0, 0, 0);
    _righe->setSpacing(spazio::fine);
    colonna->addLayout(_righe);
    colonna->addSpacing(spazio::normale);
    _nuovo = new BottoneBordo(
        QStringLiteral("Nuovo operatore"), Icona::personAdd,
        [this] {
            // Worked out at click time from the latest list. Switched-off operators do not count:
            // with two operators both off, the next one is still opened as the first and so
            // becomes a manager.
            bool unoAttivo = false;
            for (const Operatore& o : _operatori->valore().value_or(QList<Operatore>()))
                unoAttivo = unoAttivo || o.attivo == 1;
            _apri(std::nullopt, !unoAttivo);
        },
        44);
    _nuovo->setObjectName(QStringLiteral("nuovo_operatore"));
    colonna->addWidget(_nuovo, 0, Qt::AlignLeft);
    _soloResponsabile = grigia(QStringLiteral("Solo un responsabile può gestire gli operatori."));
    colonna->addWidget(_soloResponsabile);

    _blocco = new QWidget;
    auto* blocco = new QVBoxLayout(_blocco);
    blocco->setContentsMargins(0, spazio::medio, 0, 0);
    blocco->setSpacing(spazio::medio);
    auto* linea = tinta([] { return QColor::fromRgba(C.linea); });
    linea->setFixedHeight(1);
    blocco->addWidget(linea);
    auto* riga = new QHBoxLayout;
    riga->setSpacing(spazio::medio);
    auto* testo =
        etichetta(QStringLiteral("Torna a \"Chi sei?\" se nessuno tocca l'app per"), Testo::corpo);
    _aCapo(testo);
    riga->addWidget(testo, 1);
    _tendina = new SceltaTendina;
    _tendina->setObjectName(QStringLiteral("blocco"));
    _tendina->setAccessibleName(QStringLiteral("Blocco dopo"));
    // The seconds travel as item data, which is what gets stored on a choice and what _ridisegna
    // looks for; the position in the box has no meaning of its own.
    for (const SceltaBlocco& s : kSceltaBlocco)
        _tendina->addItem(QString::fromUtf8(s.nome), s.secondi);
    // Only a choice of the user stores; a refill never does.
    connect(_tendina, &QComboBox::activated, this, [this](int i) {
        // The right is asked again because the enabled state of the box is only as recent as the
        // last redraw.
        if (i < 0 || !puoGestire()) return;
        dopo(this, _sessione.impostaBlocco(_tendina->itemData(i).toLongLong()), [] {});
    });
    riga->addWidget(_tendina);
    blocco->addLayout(riga);
    colonna->addWidget(_blocco);

    // All four stay hidden until the first list arrives, otherwise the text about having no
    // operators could show before that is known. _ridisegna then decides on each.
    _vuoto->hide();
    _nuovo->hide();
    _soloResponsabile->hide();
    _blocco->hide();
    // The signals are connected before the query starts, so that the first value cannot arrive
    // unheard. The session counts too, since the right to manage and the chosen idle time come
    // from it.
    connect(_operatori, &OsservazioneBase::arrivata, this, &OperatoriImpostazioni::_ridisegna);
    connect(&_sessione, &Sessione::cambiato, this, &OperatoriImpostazioni::_ridisegna);
    _repo.tutti(_operatori, _operatori->suValore(), _operatori->suErrore());
}

bool OperatoriImpostazioni::puoGestire() const {
    if (!_sessione.ciSono()) return true;
    // With active operators but nobody logged in there is no operator to look at, and the answer
    // is false.
    return _sessione.operatore() && _sessione.operatore()->responsabile == 1;
}

void OperatoriImpostazioni::_ridisegna() {
    // A change of the session can come before the first list; everything then stays hidden as the
    // constructor left it.
    if (!_operatori->valore()) return;
    const QList<Operatore> elenco = *_operatori->valore();
    const bool gestisce = puoGestire();
    while (QLayoutItem* voce = _righe->takeAt(0)) {
        if (QWidget* w = voce->widget()) {
            // deleteLater waits for the event loop, so a row survives if the redraw was started
            // from its own signal. Hiding it takes it off the screen in the meantime.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over the layout item, and deleting that does not delete the widget it held.
        delete voce;
    }
    bool unoAttivo = false;
    for (const Operatore& o : elenco) {
        const bool attivo = o.attivo == 1;
        unoAttivo = unoAttivo || attivo;
        auto* riga = new _RigaElenco(new Badge(inizialeOperatore(o.nome), attivo), o.nome,
                                     attivo ? colori::kTesto : colori::kTestoSecondario,
                                     riassunto(o), gestisce);
        riga->setObjectName(QStringLiteral("operatore_") + QString::number(o.id));
        // The operator is captured by value because the local list ends with this method; the card
        // opens with the data of this redraw.
        if (gestisce)
            connect(riga, &QAbstractButton::clicked, this, [this, o] { _apri(o, false); });
        _righe->addWidget(riga);
    }
    // The empty text depends on there being no operators at all, the idle time on at least one
    // being active. With only switched-off operators in the list neither of them shows.
    _vuoto->setVisible(elenco.isEmpty());
    _nuovo->setVisible(gestisce);
    _soloResponsabile->setVisible(!gestisce);
    _blocco->setVisible(unoAttivo);
    // A stored time that is not among the choices, say 45 seconds, matches no entry and leaves the
    // first one, "Mai", selected. Selecting it from code does not emit activated, so the stored
    // time is untouched.
    int indice = 0;
    for (int i = 0; i < _tendina->count(); ++i) {
        if (_tendina->itemData(i).toLongLong() == _sessione.secondiBlocco()) indice = i;
    }
    _tendina->setCurrentIndex(indice);
    _tendina->setEnabled(gestisce);
}

void OperatoriImpostazioni::_apri(const std::optional<Operatore>& operatore, bool primo) {
    // Covers the button and the rows alike, in case the right was lost after they were drawn.
    if (!puoGestire()) return;
    auto* dialogo =
        new Dialogo(new SchedaOperatore(_repo, _sessione, _navigatore, operatore, primo));
    dialogo->setObjectName(QStringLiteral("dialogo_operatore"));
    // Only a new operator takes the keyboard at once.
    dialogo->setFuocoAlCampo(!operatore);
    _navigatore.apri(dialogo);
}

// ---- SchedaOperatore

SchedaOperatore::SchedaOperatore(OperatoriRepo& operatori, Sessione& sessione,
                                 Navigatore& navigatore, std::optional<Operatore> operatore,
                                 bool primo, QWidget* parent)
    : QWidget(parent),
      _repo(operatori),
      _sessione(sessione),
      _navigatore(navigatore),
      _operatore(std::move(operatore)),
      _primo(primo),
      _responsabile(primo || (_operatore && _operatore->responsabile == 1)),
      _attivo(!_operatore || _operatore->attivo == 1) {
    setObjectName(QStringLiteral("scheda_operatore"));
    // For a manager the set stays empty, whatever single flags are stored, so turning the manager
    // switch off in the card starts from no permissions.
    if (_operatore && _operatore->responsabile != 1) {
        for (Permesso p : tuttiIPermessi) {
            if (flag(*_operatore, p)) _permessi.insert(p);
        }
    }
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    // The last argument asks for the error text in bold.
    _corpo = new _CorpoScheda(
        _operatore ? QStringLiteral("Modifica operatore") : QStringLiteral("Nuovo operatore"),
        kLarghezzaScheda, true);
    esterno->addWidget(_corpo);
    QVBoxLayout* modulo = _corpo->modulo();

    _nome = new QLineEdit(_operatore ? _operatore->nome : QString());
    _nome->setObjectName(QStringLiteral("nome_operatore"));
    connect(_nome, &QLineEdit::returnPressed, this, [this] { _salva(); });
    modulo->addWidget(_campo(QStringLiteral("Nome"), _nome));
    modulo->addSpacing(spazio::stretto);
    // A new operator gets its PIN from the save; the button for another PIN needs the id of a
    // stored one.
    if (!_operatore) {
        modulo->addWidget(grigia(QStringLiteral(
            "Il PIN lo sceglie l'app quando salvi: lo vedi una volta sola, da comunicare "
            "all'operatore.")));
    } else {
        auto* pin = new QHBoxLayout;
        pin->setSpacing(spazio::medio);
        pin->addWidget(grigia(QStringLiteral("PIN dimenticato o da cambiare?")), 1);
        auto* nuovo = new BottoneBordo(
            QStringLiteral("Nuovo PIN"), Icona::key, [this] { _nuovoPin(); }, 44);
        nuovo->setObjectName(QStringLiteral("nuovo_pin"));
        pin->addWidget(nuovo);
        modulo->addLayout(pin);
    }

    _rigaResponsabile = new RigaInterruttore(
        QStringLiteral("Responsabile"),
        _primo
            ? QStringLiteral("Il primo operatore è il responsabile: può tutto, anche gestire gli "
                             "operatori")
            : QStringLiteral("Può tutto, anche gestire gli operatori"));
    _rigaResponsabile->setObjectName(QStringLiteral("responsabile"));
    // The first operator has to be a manager: once an operator is active, puoGestire lets only a
    // logged-in manager through, and nobody else would be there to manage.
    _rigaResponsabile->setEnabled(!_primo);
    connect(_rigaResponsabile, &QAbstractButton::clicked, this, [this] {
        if (_primo) return;
        _responsabile = !_responsabile;
        _aggiorna();
    });
    modulo->addWidget(_rigaResponsabile);

    auto* linea = tinta([] { return QColor::fromRgba(C.linea); });
    linea->setFixedHeight(1);
    modulo->addWidget(linea);
    modulo->addWidget(grigia(
        QStringLiteral("Tutti prendono comande, stampano preconti e fanno conti. In più può:")));
    for (Permesso p : tuttiIPermessi) {
        auto* spunta = new _RigaSpunta(_RigaSpunta::Forma::quadrato, tavolex::etichetta(p),
                                       tavolex::descrizione(p));
        spunta->setObjectName(QStringLiteral("permesso_%1").arg(static_cast<int>(p)));
        // The row is checkable and flips itself on a click, but _permessi is what counts: the
        // handler changes the set and _aggiorna then sets the mark from it.
        connect(spunta, &QAbstractButton::clicked, this, [this, p] {
            if (_responsabile) return;
            if (_permessi.contains(p)) {
                _permessi.remove(p);
            } else {
                _permessi.insert(p);
            }
            _aggiorna();
        });
        modulo->addWidget(spunta);
        // Rows are appended in the order of tuttiIPermessi, and _aggiorna relies on that to pair
        // row and permission by index.
        _spunte << spunta;
    }
    // A new operator has no such row: _rigaAttivo stays null and _attivo keeps its initial true.
    if (_operatore) {
        _rigaAttivo = _corpo->rigaAttivo(
            QStringLiteral("Spento non può entrare, ma resta nell'elenco"), [this] {
                _attivo = !_attivo;
                _aggiorna();
            });
    }
    // Has to follow the last field, because it appends the error text at the end of the form.
    _corpo->chiudiModulo();

    // An empty function leaves the delete button out, as there is nothing stored to delete yet.
    _corpo->pulsantiSalva([this] { _salva(); },
                          _operatore ? std::function<void()>([this] { _elimina(); }) : nullptr);
    _aggiorna();
}

QString SchedaOperatore::errore() const {
    return _corpo->errore();
}

void SchedaOperatore::_aggiorna() {
    _rigaResponsabile->setAcceso(_responsabile);
    for (int i = 0; i < _spunte.size(); ++i) {
        // For a manager every mark is on and locked, while _permessi keeps what was picked. Tick
        // two permissions, turn manager on and off again, and the same two are ticked.
        _spunte[i]->setChecked(_responsabile || _permessi.contains(tuttiIPermessi[i]));
        _spunte[i]->setEnabled(!_responsabile);
    }
    if (_rigaAttivo) _rigaAttivo->setAcceso(_attivo);
}

void SchedaOperatore::_rifiuto(const Errore& errore) {
    // An error meant for the user is written inside the card, next to what was typed; the others
    // go to the general error display.
    if (errore.perUtente()) return _corpo->mostraErrore(errore.testo());
    mostraErrore(this, errore);
}

void SchedaOperatore::_salva() {
    // Read before the save, since the stored operator can change the answer. It tells whether this
    // save is what turns the PIN on.
    const bool primoAvvio = !_sessione.ciSono();
    // The trimmed name is for the messages after the save; the repository receives the text as
    // typed.
    const QString nome = _nome->text().trimmed();
    OpzioniOperatore opzioni;
    opzioni.attivo = _attivo;
    opzioni.id = _operatore ? std::optional<qint64>(_operatore->id) : std::nullopt;
    opzioni.permessi = _permessi;
    // The callbacks hold this guard and the session's pointer instead of the card itself, because
    // they can run after the card has been destroyed.
    QPointer<QWidget> guardia(this);
    Sessione* sessione = &_sessione;
    // The log-in state follows the saved row even when the card has gone
    // meanwhile; what is shown after it needs the card.
    dopoSempre(
        sessione, _repo.salva(_nome->text(), _responsabile, opzioni),
        [guardia, sessione, primoAvvio, nome](const OperatoreSalvato& salvato) {
            // On the first start the new operator's id goes to the session, so that whoever
            // created it carries on as that operator. In the other cases no id is passed.
            const auto entra = primoAvvio ? std::optional<qint64>(salvato.id) : std::nullopt;
            const std::optional<QString> pin = salvato.pin;
            dopoSempre(sessione, sessione->aggiorna(entra), [guardia, pin, primoAvvio, nome] {
                if (!mostrata(guardia)) return;
                auto* scheda = static_cast<SchedaOperatore*>(guardia.data());
                QPointer<Navigatore> navigatore(&scheda->_navigatore);
                // Shared by both endings: at once when the save gave no PIN, or after the PIN has
                // been shown. The navigator has its own guard, as the notice is shown after the
                // card is told to close and must not reach through it.
                const auto chiudi = [guardia, navigatore, primoAvvio, nome] {
                    if (!mostrata(guardia) || !navigatore) return;
                    Sovrapposizione::chiudiDi(guardia);
                    if (primoAvvio) {
                        navigatore->avvisi()->mostra(
                            QStringLiteral("Da ora all'avvio l'app chiede il PIN. Stai usando "
                                           "l'app come ") +
                            nome + QStringLiteral("."));
                    }
                };
                if (!pin) return chiudi();
                // The card closes only after the PIN display has ended. The last argument says the
                // PIN belongs to the person at the screen, which holds on the first start.
                dopo(scheda, mostraPin(*navigatore, nome, *pin, primoAvvio), chiudi);
            });
        },
        [guardia](const Errore& e) {
            if (mostrata(guardia)) static_cast<SchedaOperatore*>(guardia.data())->_rifiuto(e);
        });
}

void SchedaOperatore::_elimina() {
    if (!_operatore) return;
    // The id is copied out so the deletion does not depend on _operatore once the question is
    // answered.
    const qint64 id = _operatore->id;
    dopo(this,
         chiediConferma(
             _navigatore,
             {QStringLiteral("Eliminare ") + _operatore->nome + QStringLiteral("?"),
              QStringLiteral("Le comande e i documenti che ha fatto restano con il suo nome."),
              QStringLiteral("Elimina"), true}),
         [this, id](bool si) {
             if (!si) return;
             // From here on the callbacks use the guard, as in _salva: the session has to be
             // refreshed even when the card is gone, and only closing it or showing an error needs
             // the card.
             QPointer<QWidget> guardia(this);
             Sessione* sessione = &_sessione;
             dopoSempre(
                 sessione, _repo.elimina(id),
                 [guardia, sessione] {
                     // A deleted logged-in operator is logged out.
                     dopoSempre(sessione, sessione->aggiorna(), [guardia] {
                         if (mostrata(guardia)) Sovrapposizione::chiudiDi(guardia);
                     });
                 },
                 [guardia](const Errore& e) {
                     if (mostrata(guardia))
                         static_cast<SchedaOperatore*>(guardia.data())->_rifiuto(e);
                 });
         });
}

void SchedaOperatore::_nuovoPin() {
    if (!_operatore) return;
    // A copy, because the name and id are needed in callbacks that run after this method has
    // returned.
    const Operatore operatore = *_operatore;
    dopo(this,
         chiediConferma(_navigatore,
                        {QStringLiteral("Nuovo PIN per ") + operatore.nome + QStringLiteral("?"),
                         QStringLiteral("Il PIN di adesso non funzionerà più: l'app ne sceglie "
                                        "uno nuovo, da comunicargli."),
                         QStringLiteral("Nuovo PIN")}),
         [this, operatore](bool si) {
             if (!si) return;
             dopo(
                 this, _repo.nuovoPin(operatore.id),
                 [this, operatore](const QString& pin) {
                     // Compared when the PIN arrives: true when the logged-in operator is the one
                     // whose PIN was changed. The card stays open afterwards, since only the PIN
                     // changed and unsaved edits remain in it.
                     const bool proprio =
                         _sessione.operatore() && _sessione.operatore()->id == operatore.id;
                     mostraPin(_navigatore, operatore.nome, pin, proprio);
                 },
                 [this](const Errore& e) { _rifiuto(e); });
         });
}

}  // namespace tavolex::ui
