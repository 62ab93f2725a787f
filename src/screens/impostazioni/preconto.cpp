/*
 * Shows one drop-down for the pre-bill printer and stores what the user picks. The constructor
 * starts two reads, the observed printer list and the stored choice, which may finish in either
 * order, so each refills the box and then tries to reveal the card. A pick goes the other way: it
 * changes _scelta at once, goes to the repository, and on failure the box is rebuilt from
 * _salvata.
 */
#include "screens/impostazioni/preconto.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "screens/impostazioni/riquadro.h"
#include "ui/asincrono.h"
#include "ui/misure.h"
#include "ui/widgets.h"

namespace tavolex::ui {

_Preconto::_Preconto(ContoRepo& conto, QWidget* parent)
    : QWidget(parent),
      _conto(conto),
      _stampanti(new Osservazione<QList<Stampante>>(this)),
      _attesa(new _Attesa),
      _scatola(new SceltaTendina),
      _errore(new _RigaStato(QStringLiteral("errore_preconto"))) {
    setObjectName(QStringLiteral("preconto"));
    auto* esterno = new QVBoxLayout(this);
    esterno->setContentsMargins(0, 0, 0, 0);
    esterno->addWidget(_attesa);

    auto* modulo = new QWidget;
    auto* colonna = new QVBoxLayout(modulo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(spazio::normale);
    _scatola->setObjectName(QStringLiteral("stampante_preconto"));
    colonna->addWidget(_campo(QStringLiteral("Stampa il preconto su"), _scatola));
    // The user's choice only: a refill of the list must not store anything.
    connect(_scatola, &QComboBox::activated, this, &_Preconto::_scegli);
    _errore->setComprimibile(true);
    colonna->addWidget(_errore);
    _riquadro = new _Riquadro(modulo);
    _riquadro->hide();
    esterno->addWidget(_riquadro);

    connect(_stampanti, &OsservazioneBase::arrivata, this, [this] {
        _riempi();
        _forse();
    });
    connect(_stampanti, &OsservazioneBase::fallita, this, [this] {
        if (!_caricato && _stampanti->errore()) _attesa->fallita(*_stampanti->errore());
    });
    _conto.stampanti(_stampanti, _stampanti->suValore(), _stampanti->suErrore());
    // If the list came first, the box was filled while _scelta was still empty and stands on its
    // first entry; the refill in this answer is what selects the stored printer.
    dopo(
        this, _conto.stampantePreconto(),
        [this](const std::optional<Stampante>& s) {
            _scelta = s ? std::optional<qint64>(s->id) : std::nullopt;
            _salvata = _scelta;
            _caricato = true;
            _riempi();
            _forse();
        },
        [this](const Errore& e) { _attesa->fallita(e); });
}

// The card shows once both the list and the stored choice have arrived.
void _Preconto::_forse() {
    if (!_caricato || !_stampanti->pronta()) return;
    _attesa->hide();
    _riquadro->show();
}

void _Preconto::_riempi() {
    const QSignalBlocker blocco(_scatola);
    _scatola->clear();
    // This entry carries no data, which is how _scegli tells "no printer" from a printer's id.
    _scatola->addItem(QStringLiteral("Nessuna stampante"));
    int mostrata = 0;
    for (const Stampante& s : _stampanti->valore().value_or(QList<Stampante>())) {
        _scatola->addItem(s.descrizione + QStringLiteral(" (") + s.ip + QStringLiteral(")"), s.id);
        // With ids 4 and 7 and _scelta 7, the match comes when the box holds three entries, so
        // index 2 is shown. An empty _scelta equals no id and leaves index 0.
        if (_scelta == s.id) mostrata = _scatola->count() - 1;
    }
    _scatola->setCurrentIndex(mostrata);
}

void _Preconto::_scegli(int indice) {
    const QVariant dato = _scatola->itemData(indice);
    const std::optional<qint64> id =
        dato.isValid() ? std::optional<qint64>(dato.toLongLong()) : std::nullopt;
    _scelta = id;
    _errore->svuota();
    // If save 1 fails after save 2 has started, numero is 1 and _ultimoSalvataggio 2: the error
    // appears, but the box keeps the second choice.
    const int numero = ++_ultimoSalvataggio;
    dopo(
        this, _conto.salvaStampantePreconto(id), [this, id] { _salvata = id; },
        [this, numero](const Errore& e) {
            _errore->mostraErrore(e);
            // A later choice decides what the box shows.
            if (numero != _ultimoSalvataggio) return;
            _scelta = _salvata;
            _riempi();
        });
}

}  // namespace tavolex::ui
