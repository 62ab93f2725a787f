#pragma once

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "data/conto_repo.h"
#include "data/operatori_repo.h"
#include "data/sblocco.h"
#include "data/zelto_repo.h"
#include "screens/aggiornamenti/servizi_aggiornamento.h"
#include "ui/osservazione.h"
#include "util/clock.h"
#include "util/random_source.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tavolex::ui {

class Navigatore;
class PannelloAccesso;
class PulsanteAccento;
class StrisciaAggiornamento;
class TastierinoPin;

// What the access screen works with. The key and the random source are for
// the forgotten-PIN codes (tests pass a key of their own).
struct ServiziAccesso {
    ZeltoRepo& repo;
    // The business's name for the side panel and the header.
    ContoRepo& conto;
    OperatoriRepo& operatori;
    Sessione& sessione;
    // Where the screen is shown (the lock layer's cover): its dialogs and the
    // update page open here.
    Navigatore& navigatore;
    std::shared_ptr<Clock> clock;
    ChiaveSblocco chiave = ChiaveSblocco::diCostruzione();
    std::shared_ptr<RandomSource> casuale = systemRandom();
    // The update banner's; none without the update service.
    std::optional<ServiziAggiornamento> aggiornamento{};
};

// The page the lock layer lays over the application while the session must
// stop it: it creates the first manager and shows their PIN once, or lets an
// operator pick their name and type their PIN; on a wide window a side panel
// shows the business, a clock and the day's state. It leaves only through
// the session (a log-in, or the first manager entering).
// Thread-safety: UI thread only.
class AccessoScreen : public QWidget {
    Q_OBJECT

public:
    enum class _Passo { primo, pinNuovo, nomi, pin };

    // Below this available width the layout is compact.
    static constexpr int kLarghezzaAmpia = 760;

    explicit AccessoScreen(ServiziAccesso servizi, QWidget* parent = nullptr);
    ~AccessoScreen() override;

    _Passo passo() const { return _passo; }
    bool compatto() const { return _compatto; }
    const std::optional<Operatore>& scelto() const { return _scelto; }
    bool ripresa() const { return _ripresa; }
    // The name grid's columns (0 outside the name step).
    int colonneGriglia() const;
    // Open tables plus open counter bills, each 0 until delivered.
    int contiAperti() const;

    // The clock's one-second tick: the time, the date, the last close and the
    // PIN pad's lock-out countdown.
    void tic();

    // The last day close as the side panel says it (PannelloAccesso's).
    static QString _quandoChiusura(const std::optional<QString>& chiusura, const QDateTime& adesso);
    // The first character of each of the first two words, upper-cased.
    static QString _iniziali(const QString& nome);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _scegliPasso();
    void _concludiScelta();
    void _vaiA(_Passo passo);
    // The name field or the PIN pad takes the keyboard.
    void _daiFuoco();
    void _costruisciPasso();
    QWidget* _passoPrimo();
    QWidget* _passoPinNuovo();
    QWidget* _passoNomi();
    QWidget* _passoPin();
    QWidget* _linkPinDimenticato(QWidget* parent);
    void _riempiGriglia();
    void _creaResponsabile();
    void _aggiornaPrimo();
    TastierinoPin* _creaTastierino(QWidget* parent);
    void _nonSeiTu();
    void _apriPinDimenticato();
    void _aggiornaLayout();
    QString _errore() const;
    QList<Operatore> _attivi() const;

    ServiziAccesso _servizi;
    _Passo _passo;
    std::optional<Operatore> _scelto;
    bool _ripresa = false;
    bool _unico = false;
    QString _erroreNome;
    bool _inCorso = false;
    std::optional<OperatoreSalvato> _nuovo;
    QString _nomeNuovo;
    QTimer _orologio;
    // The business's name, clock, open bills and last close.
    PannelloAccesso* _locale;
    bool _compatto = false;
    bool _layoutFatto = false;
    int _colonne = 0;

    Osservazione<QList<Operatore>>* _operatori;
    // _scegliPasso's two readings: the remembered operator read again, and
    // whether the first list of operators arrived.
    std::optional<std::optional<Operatore>> _bloccatoLetto;
    bool _sceltaInAttesa = false;

    QScrollArea* _scorrimento;
    QWidget* _carta;
    QVBoxLayout* _layoutCarta;
    StrisciaAggiornamento* _striscia;
    QPointer<QWidget> _corpo;
    QPointer<QGridLayout> _griglia;
    QPointer<QLineEdit> _campoNome;
    QPointer<QLabel> _etichettaErrore;
    QPointer<PulsanteAccento> _continua;
    QPointer<TastierinoPin> _tastierino;
};

}  // namespace tavolex::ui
