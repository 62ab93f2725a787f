/*
 * Runs the cloud-backup card: it loads the stored address and state, then drives sending and
 * restoring as chains of asynchronous steps. Callbacks put their results in _stato, _letta and
 * _messaggio, and _ridisegna derives the card's look from those, the busy hold and the session.
 * Both actions take a hold from _occupato, store the address through _salva and only then ask the
 * service for something. The hold travels along the chain as a Presa. A restore gives it up while
 * the user chooses and confirms a copy, and takes a new one to prepare it.
 */
#include "screens/impostazioni/backup_impostazioni.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "esiti/ripristino_cloud.h"
#include "screens/impostazioni/backup_formati.h"
#include "screens/impostazioni/riquadro.h"
#include "screens/impostazioni/scelta_backup.h"
#include "ui/asincrono.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/flusso.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/widgets.h"

namespace tavolex::ui {

namespace {

const QString kNessunBackup =
    QStringLiteral("Sul server non ci sono ancora backup di questo locale.");
const QString kTestoConferma = QStringLiteral(
    "Il database di adesso viene sostituito da quello del backup: tutto quello che è stato fatto "
    "dopo (comande, scontrini, chiusure) si perde. Una copia del database di adesso resta sul "
    "dispositivo.");

// Returns the label it was given, so a line can be set up inside the initializer list. It starts
// hidden, and _ridisegna decides when a state-dependent line appears.
QLabel* riga(const QString& nome, QLabel* linea) {
    linea->setObjectName(nome);
    linea->setWordWrap(true);
    linea->setTextInteractionFlags(Qt::NoTextInteraction);
    linea->hide();
    return linea;
}

}  // namespace

// The controls are created without a parent and get one when their layout is installed. The first
// _ridisegna comes before any answer, with _letta still false, so the card starts with a read-only
// address and both buttons disabled.
BackupImpostazioni::BackupImpostazioni(ServiziBackup servizi, QWidget* parent)
    : QWidget(parent),
      _servizi(servizi),
      _occupato(new Occupato(this)),
      _indirizzo(new QLineEdit),
      _ultimo(riga(QStringLiteral("ultimo_backup"), etichetta({}, Testo::secondario))),
      _erroreUltimo(
          riga(QStringLiteral("errore_backup"), etichetta({}, Testo::secondario, colori::kErrore))),
      _testoMessaggio(
          riga(QStringLiteral("messaggio_backup"), etichetta({}, Testo::corpo, QFont::Bold))),
      _backupAdesso(new BottonePieno(
          QStringLiteral("Fai il backup adesso"), Icona::cloudUpload, [this] { _inviaAdesso(); },
          48)),
      _ripristina(new BottoneBordo(
          QStringLiteral("Ripristina…"), Icona::restore, [this] { _ripristinaDaServer(); }, 48)),
      _soloResponsabile(riga(QStringLiteral("solo_responsabile"),
                             etichetta(QStringLiteral("Il ripristino lo fa un responsabile."),
                                       Testo::didascalia, colori::kTestoSecondario))) {
    setObjectName(QStringLiteral("backup_impostazioni"));
    _indirizzo->setObjectName(QStringLiteral("indirizzo_server"));
    _indirizzo->setPlaceholderText(QStringLiteral("https://…"));
    // Capitals and word suggestions are discouraged because a keyboard applying them would alter
    // the address.
    _indirizzo->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase |
                                    Qt::ImhNoPredictiveText);
    _backupAdesso->setObjectName(QStringLiteral("backup_adesso"));
    _ripristina->setObjectName(QStringLiteral("ripristina_backup"));

    auto* modulo = new QWidget;
    auto* colonna = new QVBoxLayout(modulo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::normale);
    colonna->addWidget(_campo(QStringLiteral("Indirizzo del server"), _indirizzo));
    colonna->addWidget(_ultimo);
    colonna->addWidget(_erroreUltimo);
    colonna->addWidget(_testoMessaggio);
    // 12 above the buttons, 6 between them and the grey line; a hidden line
    // takes no room.
    auto* pie = new QVBoxLayout;
    // The column's own spacing already lies above this group, so the margin adds only what is
    // missing to reach spazio::medio.
    pie->setContentsMargins(0, spazio::medio - colonna->spacing(), 0, 0);
    pie->setSpacing(spazio::ridotto);
    auto* bottoni = new LayoutFlusso(nullptr, spazio::comodo, spazio::comodo);
    bottoni->addWidget(_backupAdesso);
    bottoni->addWidget(_ripristina);
    pie->addLayout(bottoni);
    pie->addWidget(_soloResponsabile);
    colonna->addLayout(pie);

    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    esterno->addWidget(new _Riquadro(modulo));

    // Changes of the hold redraw the card by themselves, which is why the successful end of a
    // restore's preparation only has to release it.
    connect(_occupato, &Occupato::cambiato, this, &BackupImpostazioni::_ridisegna);
    connect(&_servizi.sessione, &Sessione::cambiato, this, &BackupImpostazioni::_ridisegna);
    _ridisegna();

    // The address goes into the field once, with the state, when both have come.
    dopo(
        this, _servizi.backupCloud.configurazioneScritta(),
        [this](const ConfigurazioneBackup& configurazione) {
            // The address waits in the capture until the state arrives, so field, _stato and
            // _letta change together. If either request fails _letta stays false, and neither
            // action can store the empty field over the saved address.
            dopo(
                this, _servizi.backupCloud.stato(),
                [this, url = configurazione.url](const StatoBackupCloud& stato) {
                    _indirizzo->setText(url);
                    _stato = stato;
                    _letta = true;
                    _ridisegna();
                },
                [this](const Errore& e) { _fallito(e); });
        },
        [this](const Errore& e) { _fallito(e); });
}

BackupImpostazioni::~BackupImpostazioni() {
    // A hold released while the children go must not redraw a card being destroyed.
    disconnect(_occupato, nullptr, this, nullptr);
}

bool BackupImpostazioni::occupata() const {
    return _occupato->attivo();
}

// Once operators exist, having nobody logged in counts as having no right, and only a responsabile
// value of 1 grants it.
bool BackupImpostazioni::puoRipristinare() const {
    if (!_servizi.sessione.ciSono()) return true;
    const std::optional<Operatore>& operatore = _servizi.sessione.operatore();
    return operatore && operatore->responsabile == 1;
}

// Keeps nothing of its own and can be called at any moment, so callers change the fields first and
// then call it.
void BackupImpostazioni::_ridisegna() {
    const bool diritto = puoRipristinare();
    const bool occupata = _occupato->attivo();
    // Until the stored address is in the field, a store would clear it; and
    // only who may restore chooses where every later copy goes.
    _indirizzo->setReadOnly(!_letta || !diritto);
    if (_stato) {
        _ultimo->setText(_stato->ultimo ? QStringLiteral("Ultimo backup in cloud: ") +
                                              dataOraBackup(*_stato->ultimo)
                                        : QStringLiteral("Nessun backup in cloud ancora."));
    }
    // Until a state has been read the line stays hidden, rather than claiming that no backup
    // exists.
    _ultimo->setVisible(_stato.has_value());
    const bool erroreUltimo = _stato && _stato->errore;
    if (erroreUltimo) {
        _erroreUltimo->setText(QStringLiteral("Ultimo tentativo non riuscito: ") + *_stato->errore);
    }
    _erroreUltimo->setVisible(erroreUltimo);
    if (_messaggio) _testoMessaggio->setText(*_messaggio);
    _testoMessaggio->setVisible(_messaggio.has_value());
    // One hold serves both actions, so this button shows the wait during a restore too.
    _backupAdesso->setAttesa(occupata);
    // Sending needs no special right: someone without it stores the address unchanged, since the
    // field is read-only for them.
    _backupAdesso->setEnabled(_letta && !occupata);
    _ripristina->setEnabled(_letta && !occupata && diritto);
    _soloResponsabile->setVisible(!diritto);
}

// Rethrowing recovers the failure's real type, so a catch can pick out the service's own
// exception. Both paths redraw the card.
bool BackupImpostazioni::_fallito(const Errore& errore) {
    try {
        errore.rilancia();
    } catch (const BackupCloudException& e) {
        _messaggio = e.messaggio();
        _ridisegna();
        return true;
    } catch (...) {
    }
    mostraErrore(this, errore);
    _ridisegna();
    return false;
}

// On success poi runs with the hold still taken and becomes responsible for it; on failure the
// hold is released here and poi never runs.
void BackupImpostazioni::_salva(const Presa& presa, std::function<void()> poi) {
    // The field as typed: the service trims it and drops the trailing slashes.
    dopo(this, _servizi.backupCloud.salvaConfigurazione(_indirizzo->text()), std::move(poi),
         [this, presa](const Errore& e) {
             presa->reset();
             _fallito(e);
         });
}

void BackupImpostazioni::_inviaAdesso() {
    // Busy from the press, so a second tap during the store sends nothing.
    auto presa = std::make_shared<std::shared_ptr<void>>(_occupato->prendi());
    // The outer pointer is shared by the callbacks, so one reset frees the hold for all of them,
    // whatever copies remain. Returning here because _letta is false drops the hold just taken
    // along with the local pointer.
    if (!*presa || !_letta) return;
    _salva(presa, [this, presa] {
        // The previous message goes only once the address is stored.
        _messaggio.reset();
        _ridisegna();
        dopo(
            this, _servizi.backupCloud.invia(QStringLiteral("manuale")),
            [this, presa](const BackupRemoto& copia) {
                _messaggio = QStringLiteral("Backup inviato (") +
                             QString::number(kbBackup(copia.dimensione)) + QStringLiteral(" KB).");
                // The hold passes on to the reread, so the buttons stay disabled until the card
                // has the new state.
                _rileggiStato(presa);
            },
            [this, presa](const Errore& e) {
                // After a failure of the service the state is read again, to bring the line about
                // the last attempt up to date.
                if (_fallito(e)) _rileggiStato(presa);
            });
    });
}

// Takes over the caller's hold and releases it whichever way the read ends. The new state is
// assigned before the release, because the release itself can trigger a redraw.
void BackupImpostazioni::_rileggiStato(const Presa& presa) {
    dopo(
        this, _servizi.backupCloud.stato(),
        [this, presa](const StatoBackupCloud& stato) {
            _stato = stato;
            presa->reset();
            _ridisegna();
        },
        [this, presa](const Errore& e) {
            presa->reset();
            _fallito(e);
        });
}

void BackupImpostazioni::_ripristinaDaServer() {
    // Checked before taking the hold, so a refusal leaves the card untouched.
    if (!puoRipristinare()) return;
    auto presa = std::make_shared<std::shared_ptr<void>>(_occupato->prendi());
    if (!*presa || !_letta) return;
    // Storing first makes the list come from the address now in the field.
    _salva(presa, [this, presa] {
        _messaggio.reset();
        _ridisegna();
        dopo(
            this, _servizi.backupCloud.elenco(),
            [this, presa](const QList<BackupRemoto>& copie) {
                // Released before the chooser opens, so the card is not busy while the user
                // decides; _scegli takes another hold after the confirmation.
                presa->reset();
                if (copie.isEmpty()) {
                    _messaggio = kNessunBackup;
                    _ridisegna();
                    return;
                }
                _scegli(copie);
            },
            [this, presa](const Errore& e) {
                presa->reset();
                _fallito(e);
            });
    });
}

// Chains the chooser and the confirmation, and stops without a message if either is declined.
void BackupImpostazioni::_scegli(const QList<BackupRemoto>& copie) {
    Navigatore* navigatore = &_servizi.navigatore;
    dopo(this, _SceltaBackup(*navigatore, copie),
         [this, navigatore](const std::optional<BackupRemoto>& scelta) {
             if (!scelta) return;
             const TestiConferma testi{.titolo = QStringLiteral("Ripristinare il backup del ") +
                                                 dataOraBackup(scelta->creato) +
                                                 QStringLiteral("?"),
                                       .testo = kTestoConferma,
                                       .conferma = QStringLiteral("Ripristina"),
                                       .distruttiva = true};
             // The name is copied into the capture because scelta is only a reference handed to
             // the outer callback, while this answer comes later.
             dopo(this, chiediConferma(*navigatore, testi), [this, nome = scelta->nome](bool si) {
                 // The right is weighed again: the session may have changed meanwhile.
                 if (!si || !puoRipristinare()) return;
                 // Another action may have taken the hold while the dialogs were open; the restore
                 // is then dropped.
                 auto presa = std::make_shared<std::shared_ptr<void>>(_occupato->prendi());
                 if (!*presa) return;
                 // The staged copy's outcome is the application's: "Ripristino
                 // pronto" opens there even if this card has gone by then.
                 dopo(
                     this, _servizi.ripristino.prepara(nome), [presa] { presa->reset(); },
                     [this, presa](const Errore& e) {
                         presa->reset();
                         _fallito(e);
                     });
             });
         });
}

}  // namespace tavolex::ui
