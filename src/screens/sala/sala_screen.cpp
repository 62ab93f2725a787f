/*
 * Shows one room at a time and lets its tables be opened or, in edit mode, changed. Two watches
 * feed it: the list of rooms and the tables of the room in view. A change of rooms, tab, tablet
 * layout or edit mode goes through _ricostruisci, which puts up a new body; an emission of tables
 * goes to _aggiornaTavoli, which refills the views in place. Taps come back through _tocca, and
 * the current mode decides whether they open an order or the table's card. The right to edit is
 * held in _permessoModifica, whose lapse ends the mode.
 */
#include "screens/sala/sala_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "screens/accesso/permesso_concesso.h"
#include "screens/banco/banco.h"
#include "screens/sala/conti_aperti.h"
#include "screens/sala/griglia_tavoli.h"
#include "screens/sala/menu_sala.h"
#include "screens/sala/modifica_sala.h"
#include "screens/sala/piantina_sala.h"
#include "screens/sala/schede.h"
#include "screens/sala/tavolo_tile.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/bottone_icona.h"
#include "ui/colori_kit.h"
#include "ui/etichette.h"
#include "ui/icone.h"
#include "ui/misure.h"
#include "ui/navigatore.h"
#include "ui/sovrapposizioni.h"
#include "ui/superfici.h"
#include "ui/tablet.h"
#include "ui/theme.h"
#include "ui/tocco.h"
#include "ui/widgets.h"
#include "util/conteggio.h"
#include "util/euro.h"

namespace tavolex::ui {

// The members are set in the order the header declares them, so _servizi is filled first and the
// references are read from it, not from the parameter, which has been moved from. The lambdas for
// the bills and the edit mode read the page's state when they are called, not here.
SalaScreen::SalaScreen(ServiziSala servizi, Rotte& rotte, QWidget* parent)
    : QWidget(parent),
      _servizi(std::move(servizi)),
      _repo(_servizi.repo),
      _saleTavoli(_servizi.saleTavoli),
      _navigatore(_servizi.navigatore),
      _rotte(rotte),
      _sale(new Osservazione<QList<Sala>>(this)),
      _tablet(new SegueTablet(this)),
      _colonna(new QVBoxLayout(this)),
      _conti(new ContiAperti(
          _repo, {_repo, _servizi.navigatore, _servizi.permesso, _servizi.pendenti}, rotte,
          [this](const TavoloStato& s) { _apri(s); }, this)),
      _edita(new ModificaSala(
          _saleTavoli, _navigatore,
          {[this] { return _sala(); }, [this] { return _sale->valore().value_or(QList<Sala>{}); },
           [this] {
               // Zero until the first emission of the room's tables.
               return _tavoli != nullptr && _tavoli->valore() ? _tavoli->valore()->size()
                                                              : qsizetype{0};
           },
           [this] { return _puoModificare(); }},
          [this](qint64 id) {
              // The choice is kept even if the list does not hold this id yet: _sala() then falls
              // back to the first room, and the emission that brings the id makes _suSale switch
              // to it.
              _salaScelta = id;
              _suSale();
          },
          this)) {
    setObjectName(QStringLiteral("sala_screen"));
    _colonna->setContentsMargins(0, 0, 0, 0);
    _colonna->setSpacing(0);
    // Connected before the watch starts, so the first emission cannot be missed. The rebuild at
    // the end shows the progress wheel while there are no rooms.
    connect(_sale, &OsservazioneBase::arrivata, this, &SalaScreen::_suSale);
    connect(_tablet, &SegueTablet::cambiato, this, &SalaScreen::_ricostruisci);
    _repo.sale(_sale, _sale->suValore(), _sale->suErrore());
    _ricostruisci();
}

SalaScreen::~SalaScreen() = default;

void SalaScreen::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor::fromRgba(C.fondo));
}

// Gives the room in view, not the raw choice: with nothing chosen and rooms 3 and 5 it returns 3.
// Empty while there are no rooms.
std::optional<qint64> SalaScreen::salaScelta() const {
    const Sala* s = _sala();
    return s != nullptr ? std::optional<qint64>(s->id) : std::nullopt;
}

// The pointer leads into the observation's current list, so use it at once and do not keep it
// across an emission. A chosen room that is no longer in the list falls back to the first one.
const Sala* SalaScreen::_sala() const {
    if (!_sale->valore() || _sale->valore()->isEmpty()) return nullptr;
    const QList<Sala>& sale = *_sale->valore();
    for (const Sala& s : sale) {
        if (_salaScelta && s.id == *_salaScelta) return &s;
    }
    return &sale.first();
}

// The tables' watch is replaced only when the room in view is another one. After a rename the same
// watch goes on and just the body is rebuilt; after the chosen room is deleted the watch moves to
// the first room.
void SalaScreen::_suSale() {
    const Sala* sala = _sala();
    if (sala != nullptr && (_tavoli == nullptr || _tavoliDi != sala->id)) {
        _osservaTavoli(sala->id);
    }
    _ricostruisci();
}

void SalaScreen::_osservaTavoli(qint64 salaId) {
    // Deleting the old observation ends its watch.
    delete _tavoli;
    // Remembers which room the watch belongs to, so that _suSale and _scegli can leave it alone
    // when the room stays the same. Until the new watch has a value, _aggiornaTavoli works with an
    // empty list, so the previous room's tables do not show under the new tab.
    _tavoliDi = salaId;
    _tavoli = new Osservazione<QList<TavoloStato>>(this);
    connect(_tavoli, &OsservazioneBase::arrivata, this, &SalaScreen::_suTavoli);
    _repo.tavoli(_tavoli, salaId, _tavoli->suValore(), _tavoli->suErrore());
}

// Refills the views without a rebuild, so the plan stays the same widget and a drag in progress
// can go on through an emission.
void SalaScreen::_suTavoli() {
    _aggiornaTavoli();
}

void SalaScreen::_ricostruisci() {
    // Later: the tap that asked for the rebuild may come from inside it.
    if (_corpo) {
        // The old body leaves the layout and hides now, because deleteLater runs only once control
        // is back in the event loop; until then both bodies would share the page.
        _colonna->removeWidget(_corpo);
        _corpo->hide();
        _corpo->deleteLater();
    }
    // _schede stays: the new header takes the same tabs when they match.
    _conteggi = nullptr;
    // The old widgets live on until the deferred deletion, so these pointers would not be null
    // yet. Left as they were, _aggiornaTavoli could fill a hidden grid after a change to the
    // tablet layout.
    _somma = nullptr;
    _piantina = nullptr;
    _griglia = nullptr;
    auto* corpo = new QWidget(this);
    // Set before the header and the legend are built, since both take _corpo as their parent.
    _corpo = corpo;
    _colonna->addWidget(corpo);
    auto* colonna = new QVBoxLayout(corpo);
    colonna->setContentsMargins(0, 0, 0, 0);
    colonna->setSpacing(0);

    const Sala* sala = _sala();
    // Both a list not yet arrived and an empty one end here, before the header, which needs a room
    // to exist.
    if (sala == nullptr) {
        colonna->addStretch(1);
        colonna->addWidget(new Progresso(corpo), 0, Qt::AlignCenter);
        colonna->addStretch(1);
        return;
    }
    const bool tablet = _tablet->tablet();
    colonna->addWidget(_testata(tablet));
    if (tablet) {
        auto* riga = new QHBoxLayout;
        riga->setContentsMargins(0, 0, 0, 0);
        riga->setSpacing(0);
        auto* piano = new QWidget(corpo);
        auto* pianoLayout = new QVBoxLayout(piano);
        pianoLayout->setContentsMargins(margini::scheda);
        SaleTavoliRepo* st = &_saleTavoli;
        // A drop the mode no longer allows moves nothing; the plan is built
        // again without it.
        auto sposta = [this, st](const Tavolo& t, QPointF posizione) {
            // The check may end the edit mode and rebuild the page while the plan is still
            // handling the drop. The plan outlives this call because its body is only scheduled
            // for deletion. The typed zero gives both returns the same future type.
            if (!_puoModificare()) return QtFuture::makeReadyFuture(qint64{0});
            return st->spostaTavolo(t.id, posizione);
        };
        _piantina = new PiantinaSala([this](const TavoloStato& s) { _tocca(s); }, sposta,
                                     _navigatore, piano);
        pianoLayout->addWidget(_piantina);
        riga->addWidget(piano, 1);
        // The right column holds the edit panel or the open bills. The bills get a function rather
        // than a bool, so whether there are several rooms is answered from the list of the moment.
        riga->addWidget(_modifica ? _edita->pannello(corpo) : _conti->pannello(corpo, [this] {
            return _sale->valore() && _sale->valore()->size() > 1;
        }));
        colonna->addLayout(riga, 1);
        colonna->addWidget(_legenda());
    } else {
        _griglia = new GrigliaTavoli([this](const TavoloStato& s) { _tocca(s); },
                                     [this] { _edita->nuovoTavolo(); }, corpo);
        colonna->addWidget(_griglia, 1);
    }
    // The new views start empty; the last known tables go in now instead of waiting for the next
    // emission.
    _aggiornaTavoli();
    _conti->aggiorna();
}

// Needs a room in view and _corpo already set. The tablet gets a single row, the phone the tabs
// with a second row under them.
QWidget* SalaScreen::_testata(bool tablet) {
    auto* barra = new Barra(true, _corpo);
    barra->setObjectName(QStringLiteral("testata"));
    const QList<Sala>& sale = *_sale->valore();
    QStringList nomi;
    int scelta = -1;
    const Sala* sala = _sala();
    // The tabs work with indexes, the choice with ids: for rooms 4, 7 and 9 with 7 in view, scelta
    // becomes 1.
    for (int i = 0; i < sale.size(); ++i) {
        nomi << sale[i].descrizione;
        if (sale[i].id == sala->id) scelta = i;
    }
    // Reused only if the names match in the same order and the width mode fits, equal widths being
    // the phone's. A renamed room or a turn between phone and tablet gets new tabs. The old
    // callback stays good, because _scegli looks the index up in the current list.
    if (_schede && _schede->etichette() == nomi && _schede->larghezzaUguale() == !tablet) {
        // The same tabs move into the new header, so the chosen one fades
        // across once the header shows.
        if (auto* area = qobject_cast<QScrollArea*>(
                _schede->parentWidget() ? _schede->parentWidget()->parentWidget() : nullptr)) {
            // On the tablet the tabs sit in the scroll area's viewport, hence the two steps up.
            // The area owns its widget, and takeWidget releases it before the area goes away with
            // the old body. On the phone the cast gives null and there is nothing to release.
            area->takeWidget();
        }
        // setParent hides a widget, so it has to be shown again.
        _schede->setParent(barra);
        _schede->show();
        // Runs once the current event is done. With the tabs as context, the timer is dropped if
        // they are deleted first, so the raw pointer is not used after them.
        QTimer::singleShot(0, _schede.data(),
                           [schede = _schede.data(), scelta] { schede->setSelezionato(scelta); });
    } else {
        _schede = new Segmenti(
            nomi, scelta, [this](int i) { _scegli(i); }, !tablet);
        _schede->setObjectName(QStringLiteral("schede_sale"));
    }
    _conteggi = etichetta({}, Testo::secondario, coloreTestoSecondario, QFont::DemiBold);
    _conteggi->setObjectName(QStringLiteral("conteggi"));

    if (tablet) {
        auto* riga = new QHBoxLayout(barra);
        riga->setContentsMargins(spazio::largo, spazio::comodo, spazio::largo, spazio::comodo);
        riga->setSpacing(spazio::largo);
        // The tabs scroll sideways when they do not fit.
        auto* area = new QScrollArea(barra);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidget(_schede);
        // Both scroll bars are off, so the height is fixed to what the tabs ask for and nothing is
        // left to scroll vertically.
        area->setFixedHeight(_schede->sizeHint().height());
        area->viewport()->setAutoFillBackground(false);
        scorrimentoTouch(area);
        riga->addWidget(area, 1);
        if (_modifica) {
            riga->addWidget(new BottonePieno(
                QStringLiteral("Fine"), Icona::check, [this] { _esciModifica(); }, 48));
        } else {
            riga->addWidget(_conteggi);
            riga->addWidget(new BottoneBordo(
                QStringLiteral("Modifica sala"), Icona::edit, [this] { _entraModifica(); }, 48,
                coloreTesto, C.linea));
        }
        return barra;
    }

    auto* colonna = new QVBoxLayout(barra);
    colonna->setContentsMargins(margini::barraCompatta);
    colonna->setSpacing(spazio::ridotto);
    colonna->addWidget(_schede);
    auto* riga = new QHBoxLayout;
    riga->setSpacing(spazio::normale);
    if (_modifica) {
        riga->addWidget(etichettaTitolo(QStringLiteral("Modifica sala"), Testo::sottotitolo), 1);
        auto* menuSala =
            new MenuSala(sala->descrizione,
                         {[this] { _edita->nuovaSala(); }, [this] { _edita->rinominaSala(); },
                          [this] { _edita->eliminaSala(); }},
                         barra);
        riga->addWidget(menuSala);
        riga->addWidget(new BottonePieno(
            QStringLiteral("Fine"), Icona::check, [this] { _esciModifica(); }, 44));
    } else {
        riga->addWidget(_conteggi, 1);
        // The sum exists only on the phone outside edit mode; elsewhere _somma stays null and
        // _aggiornaTavoli skips it.
        _somma = etichetta({}, Testo::corpo, coloreTesto, QFont::DemiBold);
        _somma->setObjectName(QStringLiteral("somma"));
        riga->addWidget(_somma);
        auto* matita = new BottoneIcona(
            Icona::edit, QStringLiteral("Modifica sala"),
            [] { return QColor::fromRgba(coloreTesto); }, barra);
        connect(matita, &QAbstractButton::clicked, this, [this] { _entraModifica(); });
        riga->addWidget(matita);
    }
    colonna->addLayout(riga);
    return barra;
}

QWidget* SalaScreen::_legenda() {
    auto* barra = new Barra(false, _corpo);
    barra->setObjectName(QStringLiteral("legenda"));
    barra->setFixedHeight(56);
    auto* riga = new QHBoxLayout(barra);
    riga->setContentsMargins(margini::orizzontali(spazio::largo));
    riga->setSpacing(spazio::ampio);
    // One swatch with its label.
    class Campione : public QWidget {
    public:
        // The colour is a function asked at each paint, not a value fixed when the legend was
        // built.
        Campione(std::function<QColor()> colore, bool bordo, QWidget* parent)
            : QWidget(parent), _colore(std::move(colore)), _bordo(bordo) {
            setFixedSize(18, 18);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(_colore());
            if (_bordo) {
                p.setPen(QPen(QColor::fromRgba(colori::kBordoLibero), 2));
                // A pen is centred on its line, so the 2 pixel border needs an inset of 1: the 16
                // pixel shape with its stroke fills the 18 pixel square.
                p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
            } else {
                p.setPen(Qt::NoPen);
                p.drawRoundedRect(rect(), 5, 5);
            }
        }

    private:
        std::function<QColor()> _colore;
        bool _bordo;
    };
    const auto voce = [&](std::function<QColor()> colore, const QString& testo, bool bordo) {
        auto* coppia = new QHBoxLayout;
        coppia->setSpacing(spazio::normale);
        coppia->addWidget(new Campione(std::move(colore), bordo, barra));
        coppia->addWidget(etichetta(testo, Testo::didascalia, coloreTesto, QFont::DemiBold));
        riga->addLayout(coppia);
    };
    // The three swatches match the three states counted in _aggiornaTavoli. White gets a border so
    // that it stands out from the bar.
    voce([] { return colori::bianco(); }, QStringLiteral("Libero"), true);
    voce([] { return QColor::fromRgba(C.petrolio); }, QStringLiteral("Occupato"), false);
    voce([] { return QColor::fromRgba(colori::kAmbra); }, QStringLiteral("Preconto stampato"),
         false);
    riga->addStretch(1);
    riga->addWidget(etichetta(
        _modifica ? QStringLiteral("Trascina un tavolo per spostarlo · toccalo per modificarlo")
                  : QStringLiteral("Tocca un tavolo per aprire la comanda"),
        Testo::didascalia, coloreTestoSecondario));
    return barra;
}

// Brings whatever the current body shows in line with the latest tables. It runs after a rebuild
// and after an emission, so it must cope with missing labels and views.
void SalaScreen::_aggiornaTavoli() {
    const QList<TavoloStato> stati =
        _tavoli != nullptr && _tavoli->valore() ? *_tavoli->valore() : QList<TavoloStato>{};
    int liberi = 0;
    int occupati = 0;
    int alConto = 0;
    qint64 somma = 0;
    qint64 coperti = 0;
    for (const TavoloStato& s : stati) {
        // A table falls into exactly one group, so the three counts add up to the number of
        // tables: of 5 tables, 2 without an order and 1 with its bill printed give 2, 1 and, for
        // the occupied, 2.
        if (!s.comandaId) {
            ++liberi;
        } else if (s.preconto()) {
            ++alConto;
        } else {
            ++occupati;
        }
        // Whole cents, so adding brings no rounding: 1250 and 830 make 2080. A table without a
        // seat count adds 0 to the seats.
        somma += s.totaleCent;
        coperti += s.tavolo.coperti.value_or(0);
    }
    if (_conteggi) {
        _conteggi->setText(
            conteggio(liberi, QStringLiteral("libero"), QStringLiteral("liberi")) +
            QStringLiteral(" · ") +
            conteggio(occupati, QStringLiteral("occupato"), QStringLiteral("occupati")) +
            QStringLiteral(" · %1 al conto").arg(alConto));
    }
    if (_somma) _somma->setText(euro(somma) + QStringLiteral(" €"));
    _edita->riepilogo(stati.size(), coperti);
    if (_piantina) _piantina->imposta(stati, _modifica);
    if (_griglia) _griglia->imposta(stati, _modifica);
}

// The plan and the grid share this callback; the mode is read at the moment of the tap.
void SalaScreen::_tocca(const TavoloStato& stato) {
    if (_modifica) {
        _edita->schedaTavolo(stato);
    } else {
        _apri(stato);
    }
}

void SalaScreen::_apri(const TavoloStato& stato) {
    // The routes cancel the order, once its page has closed, if it was left empty.
    const auto apriPagina = [this](qint64 id) { dopo(this, _rotte.apriComanda(id), [] {}); };
    // An open order is shown directly. Otherwise the seats are asked first, and the order is
    // created only after the answer.
    if (stato.comandaId) {
        apriPagina(*stato.comandaId);
        return;
    }
    // The id is copied because the answer comes later, when the state passed by reference may be
    // gone.
    const qint64 tavoloId = stato.tavolo.id;
    dopo(this,
         chiediCoperti(_navigatore, static_cast<int>(stato.tavolo.coperti.value_or(2)),
                       QStringLiteral("Tavolo ") + stato.tavolo.descrizione),
         [this, tavoloId, apriPagina](const std::optional<int>& coperti) {
             // No number means the question was closed, and no order is created.
             if (!coperti) return;
             dopo(this, _repo.apriComanda(*coperti, tavoloId), apriPagina);
         });
}

void SalaScreen::_entraModifica() {
    dopo(this, _servizi.permesso(Permesso::gestione), [this](bool concesso) {
        // The answer comes later, and two quick taps may each bring one. Without the second test
        // the later answer would put a new permission over the one in use.
        if (!concesso || _modifica) return;
        _modifica = true;
        _permessoModifica = new PermessoConcesso(_servizi.sessione, Permesso::gestione, this);
        connect(_permessoModifica, &PermessoConcesso::decaduto, this, &SalaScreen::_esciModifica);
        _ricostruisci();
    });
}

// Reached from the button, from the lapse of the permission and from _puoModificare. The
// permission may be emitting its signal right now, hence deleteLater; the pointer is cleared by
// hand because it would stay set until then.
void SalaScreen::_esciModifica() {
    if (_permessoModifica) _permessoModifica->deleteLater();
    _permessoModifica = nullptr;
    _modifica = false;
    _ricostruisci();
}

// More than a question: if the mode is on but the permission no longer holds, it ends the mode and
// rebuilds the page before answering false. Callers must not count on the current plan or header
// staying in use after it.
bool SalaScreen::_puoModificare() {
    if (_modifica && _permessoModifica && _permessoModifica->vale()) return true;
    if (_modifica) _esciModifica();
    return false;
}

// The index is checked against the current list, which may have changed since the tabs were built.
// Choosing the room already in view keeps its watch.
void SalaScreen::_scegli(int indice) {
    if (!_sale->valore() || indice < 0 || indice >= _sale->valore()->size()) return;
    const qint64 id = _sale->valore()->at(indice).id;
    _salaScelta = id;
    if (_tavoliDi != id) _osservaTavoli(id);
    _ricostruisci();
}

}  // namespace tavolex::ui
