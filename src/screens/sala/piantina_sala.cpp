/*
 * Shows a room's tables on a plan scaled to the widget and, in edit mode, lets them be dragged.
 * imposta takes each new list, reuses the tiles by table id and lays them out; places stay in plan
 * units, and scala turns them into pixels. An event filter on the tiles drives _gesto from press
 * to drag, calling _inizia, _muovi and then _lascia or _annulla. A dropped place overrides the
 * stored one through _posizioni until a new list agrees with it or its save fails.
 */
#include "screens/sala/piantina_sala.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

#include "data/piantina.h"
#include "screens/sala/tavolo_tile.h"
#include "ui/colori_kit.h"
#include "ui/asincrono.h"
#include "ui/barra_avvisi.h"
#include "ui/theme.h"

namespace tavolex::ui {

namespace {

constexpr QRgb kPunto = colori::kBordoNeutro;
// Radius and step are in plan units; punti multiplies both by the scale.
constexpr double kRaggioPunto = 1.5;
constexpr double kPassoPunti = 24;

}  // namespace

PiantinaSala::PiantinaSala(Tocca tocca, Sposta sposta, Navigatore& navigatore, QWidget* parent)
    : QWidget(parent),
      _tocca(std::move(tocca)),
      _sposta(std::move(sposta)),
      _navigatore(navigatore) {
    setObjectName(QStringLiteral("piantina"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Takes the focus while dragging, for Escape.
    setFocusPolicy(Qt::ClickFocus);
}

PiantinaSala::~PiantinaSala() = default;

// The pointer leads into _stati and is valid only until the next imposta. Null means the table is
// not in the current list.
const TavoloStato* PiantinaSala::statoDi(qint64 id) const {
    for (const TavoloStato& s : _stati) {
        if (s.tavolo.id == id) return &s;
    }
    return nullptr;
}

// The order gives the priority: the place under the pointer during a drag, then a drop not yet
// seen in a list, then the stored place.
QPointF PiantinaSala::_pos(const Tavolo& t) const {
    if (_trascinato == t.id) return _attuale;
    const auto dopoSpostamento = _posizioni.constFind(t.id);
    if (dopoSpostamento != _posizioni.cend()) return *dopoSpostamento;
    return {t.posX, t.posY};
}

QRectF PiantinaSala::_rettangolo(const Tavolo& t) const {
    return {_pos(t), misuraTavolo(t.forma, t.coperti)};
}

QPointF PiantinaSala::posizione(qint64 id) const {
    const TavoloStato* s = statoDi(id);
    return s != nullptr ? _pos(s->tavolo) : QPointF();
}

void PiantinaSala::imposta(const QList<TavoloStato>& stati, bool modifica) {
    const bool cambiaModo = modifica != _modifica;
    _stati = stati;
    _modifica = modifica;

    // A dropped place is forgotten once the stored one has caught up with it.
    for (auto it = _posizioni.begin(); it != _posizioni.end();) {
        // Entries of tables that left the list go too. After a drop at (48, 96), a list still
        // saying (24, 24) keeps the entry, while one saying (48, 96) removes it.
        const TavoloStato* s = statoDi(it.key());
        if (s == nullptr || QPointF(s->tavolo.posX, s->tavolo.posY) == it.value()) {
            it = _posizioni.erase(it);
        } else {
            ++it;
        }
    }

    // Tiles keep their identity by table, so a drag survives a new emission.
    QHash<qint64, TavoloTile*> vecchie;
    vecchie.swap(_perId);
    _tessere.clear();
    bool nuove = false;
    for (const TavoloStato& s : _stati) {
        // take() removes each reused tile from `vecchie`, so what is left there after the loop
        // belongs to tables that are gone and is deleted.
        TavoloTile* tessera = vecchie.take(s.tavolo.id);
        if (tessera == nullptr) {
            // The callback keeps the id, not the state, so a tap looks up the newest state. It
            // passes a copy, because the handler may lead to a new imposta that replaces _stati.
            const qint64 id = s.tavolo.id;
            tessera = new TavoloTile(
                s,
                [this, id] {
                    if (const TavoloStato* attuale = statoDi(id); attuale && _tocca) {
                        const TavoloStato copia = *attuale;
                        _tocca(copia);
                    }
                },
                vistaDi(s), this);
            // The filter lets suTessera see the tile's mouse events before the tile does.
            tessera->installEventFilter(this);
            tessera->show();
            nuove = true;
        } else {
            _tavolo(tessera, s);
        }
        _tessere.append(tessera);
        _perId.insert(s.tavolo.id, tessera);
    }
    qDeleteAll(vecchie);
    // A new child widget lands on top, so raising the tiles in list order restores the stacking
    // order of _tessere; the dragged one comes last to stay above the rest.
    if (nuove) {
        // A table from another room can have a lower id than those shown.
        for (TavoloTile* t : std::as_const(_tessere)) t->raise();
        if (TavoloTile* t = _trascinato ? _perId.value(*_trascinato) : nullptr) t->raise();
    }

    // A press waiting to become a drag is dropped when edit mode ends; its release then counts as
    // a tap.
    if (!modifica && _gesto == Gesto::premuto) _gesto = Gesto::nessuno;
    if (_trascinato && (!modifica || statoDi(*_trascinato) == nullptr)) _annulla();
    // The plan keeps its size during a drag; otherwise the scale could change and the table would
    // slip from under the pointer.
    if (!_trascinato) ricalcolaTela();
    disponi();

    const bool vuota = _stati.isEmpty();
    if (vuota && _vuota == nullptr) {
        _vuota = new SalaVuota({}, this);
        _vuota->show();
    } else if (!vuota && _vuota != nullptr) {
        delete _vuota;
        _vuota = nullptr;
    }
    if (_vuota != nullptr) {
        _vuota->setText(modifica
                            ? QStringLiteral("Tocca «Nuovo tavolo» per aggiungere il primo tavolo.")
                            : QStringLiteral("Nessun tavolo in questa sala.\nTocca «Modifica "
                                             "sala» per aggiungerne."));
    }
    // The dot grid is painted only in edit mode, so a change of mode needs a repaint.
    if (cambiaModo) update();
}

// The dragged tile gets a coloured border: the error colour while it overlaps another table,
// C.petrolio while the place is free.
TavoloTile::Vista PiantinaSala::vistaDi(const TavoloStato& stato) const {
    TavoloTile::Vista vista{stato.tavolo.forma == 3, false, _modifica, false, {}};
    if (_trascinato == stato.tavolo.id) {
        vista.trascinato = true;
        vista.bordo = _sovrapposto ? colori::kErrore : C.petrolio;
    }
    return vista;
}

void PiantinaSala::_tavolo(TavoloTile* tessera, const TavoloStato& stato) {
    tessera->imposta(stato, vistaDi(stato));
}

// The smaller ratio makes the whole plan fit: a 1000 x 500 plan in a 500 x 400 widget gives
// min(0.5, 0.8) = 0.5. An empty plan gives 1, which avoids a division by zero.
double PiantinaSala::scala() const {
    if (_tela.isEmpty()) return 1;
    return std::min(width() / _tela.width(), height() / _tela.height());
}

// Measures through _rettangolo, so drops not yet stored count as well.
void PiantinaSala::ricalcolaTela() {
    QList<QRectF> rettangoli;
    rettangoli.reserve(_stati.size());
    for (const TavoloStato& s : _stati) rettangoli << _rettangolo(s.tavolo);
    _tela = misuraPiantina(rettangoli);
}

// The margin is added after scaling and stays in pixels. With x 30, width 75, scale 0.5 and margin
// 4, the span 15 to 52.5 rounds outwards to 15 to 53, and the tile gets x 11 and width 46.
void PiantinaSala::colloca(TavoloTile* tessera, const Tavolo& t, double s) {
    const QRectF r = _rettangolo(t);
    const int m = tessera->margine();
    const QRect g = QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s)
                        .toAlignedRect()
                        .adjusted(-m, -m, m, m);
    if (tessera->geometry() != g) tessera->setGeometry(g);
}

// Relies on _tessere and _stati having the same order and length, as imposta builds them.
void PiantinaSala::disponi() {
    const double s = scala();
    for (int i = 0; i < _tessere.size(); ++i) colloca(_tessere[i], _stati[i].tavolo, s);
    if (_vuota != nullptr) {
        _vuota->setGeometry(QRectF(0, 0, _tela.width() * s, _tela.height() * s).toRect());
    }
}

void PiantinaSala::_inizia(const Tavolo& t) {
    // Read before _trascinato is set, since from then on _pos answers with _attuale for this
    // table.
    _inizio = _pos(t);
    _attuale = _inizio;
    _spostamento = {};
    _sovrapposto = false;
    _trascinato = t.id;
    setFocus(Qt::MouseFocusReason);
    if (TavoloTile* tessera = _perId.value(t.id)) {
        _tavolo(tessera, *statoDi(t.id));
        tessera->raise();
    }
}

void PiantinaSala::_muovi(const Tavolo& t, QPointF movimento) {
    if (_trascinato != t.id) return;
    // The raw movement is summed and snapped afresh from the starting place each time. Snapping
    // single steps instead would lose slow drags: five moves of 3 units count as 15 here.
    _spostamento += movimento;
    const QSizeF misura = misuraTavolo(t.forma, t.coperti);
    const QPointF nuova = posizioneTrascinata(_inizio + _spostamento, misura, _tela);
    // Movements that snap to the same grid point change nothing.
    if (nuova == _attuale) return;
    _attuale = nuova;
    const QRectF qui(nuova, misura);
    bool sovrapposto = false;
    for (const TavoloStato& s : _stati) {
        if (s.tavolo.id != t.id && siSovrappongono(qui, _rettangolo(s.tavolo))) {
            sovrapposto = true;
            break;
        }
    }
    TavoloTile* tessera = _perId.value(t.id);
    if (tessera == nullptr) return;
    // The tile is restyled only when the overlap begins or ends, not at each move.
    if (sovrapposto != _sovrapposto) {
        _sovrapposto = sovrapposto;
        _tavolo(tessera, *statoDi(t.id));
    }
    colloca(tessera, t, scala());
}

// Saves only a real move to a free place; a drop on another table sends the tile back to where the
// drag began.
void PiantinaSala::_lascia(const Tavolo& t) {
    if (_trascinato != t.id) return;
    const bool salva = !_sovrapposto && _attuale != _inizio;
    const QPointF dove = _attuale;
    // Must come before fineTrascinamento, which lays out again from _pos; without the entry the
    // tile would jump back to its old place until the new one is stored.
    if (salva) _posizioni.insert(t.id, dove);
    fineTrascinamento();
    if (!salva) return;
    QFuture<qint64> esito;
    // An exception thrown by _sposta itself becomes a failed future, so salvato handles both kinds
    // of failure in one way.
    try {
        esito = _sposta(t, dove);
    } catch (...) {
        esito = QtFuture::makeExceptionalFuture<qint64>(std::current_exception());
    }
    salvato(t.id, dove, esito);
}

// Does nothing without a drag, so callers need not check. `concluso` makes suTessera swallow the
// remaining moves and the release, so a cancelled drag does not end as a tap.
void PiantinaSala::_annulla() {
    if (!_trascinato) return;
    fineTrascinamento();
    if (_gesto == Gesto::trascina) _gesto = Gesto::concluso;
}

// Call only while a drag is on. _trascinato is cleared before the layout, so _pos gives the
// resting place and the plan is measured with it.
void PiantinaSala::fineTrascinamento() {
    const qint64 id = *_trascinato;
    _trascinato.reset();
    _sovrapposto = false;
    ricalcolaTela();
    disponi();
    if (TavoloTile* tessera = _perId.value(id)) {
        _tavolo(tessera, *statoDi(id));
        // Back to its place in the drawing order.
        const qsizetype i = _tessere.indexOf(tessera);
        // The last tile in the list needs no move: _inizia raised it, and the top is its place.
        if (i + 1 < _tessere.size()) tessera->stackUnder(_tessere[i + 1]);
    }
}

void PiantinaSala::salvato(qint64 id, QPointF posizione, QFuture<qint64> esito) {
    QPointer<PiantinaSala> guardia(this);
    // Success needs no work here, as the next imposta drops the entry. Failures not meant for the
    // user are logged even when the widget is gone.
    dopoSempre(
        this, std::move(esito), [](qint64) {},
        [guardia, id, posizione](const Errore& e) {
            if (!e.perUtente()) registraErrore(QStringLiteral("spostamento del tavolo"), e);
            if (!guardia) return;
            // The table goes back to its stored place, unless a later drop
            // moved it again meanwhile.
            const auto it = guardia->_posizioni.find(id);
            // If a table was dropped at one place and then at another, a failed save of the first
            // finds a different value and leaves the second alone.
            if (it != guardia->_posizioni.end() && *it == posizione) {
                guardia->_posizioni.erase(it);
                if (!guardia->_trascinato) guardia->ricalcolaTela();
                guardia->disponi();
            }
            guardia->_navigatore.avvisi()->errore(
                e.perUtente() ? e.testo() : QStringLiteral("Il tavolo non è stato spostato."));
        });
}

bool PiantinaSala::eventFilter(QObject* oggetto, QEvent* evento) {
    auto* tessera = qobject_cast<TavoloTile*>(oggetto);
    if (tessera == nullptr || tessera->parentWidget() != this) return false;
    return suTessera(tessera, evento);
}

// Escape, the focus going elsewhere or the window losing the input end a drag.
void PiantinaSala::keyPressEvent(QKeyEvent* event) {
    if (_trascinato && event->key() == Qt::Key_Escape) {
        _annulla();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PiantinaSala::focusOutEvent(QFocusEvent* event) {
    _annulla();
    QWidget::focusOutEvent(event);
}

bool PiantinaSala::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate) _annulla();
    return QWidget::event(event);
}

// Returning true keeps the event from the tile; false lets the tile handle it as a normal button.
// Presses always pass through, so a tap still clicks.
bool PiantinaSala::suTessera(TavoloTile* tessera, QEvent* evento) {
    switch (evento->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(evento);
            if (e->button() != Qt::LeftButton) return false;
            _premuta = tessera;
            // Outside edit mode no gesture starts, and moves are left to the tile.
            _gesto = _modifica ? Gesto::premuto : Gesto::nessuno;
            _pressione = e->globalPosition();
            _ultimo = _pressione;
            return false;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(evento);
            if (_premuta != tessera || _gesto == Gesto::nessuno) return false;
            if (!(e->buttons() & Qt::LeftButton)) return false;
            if (_gesto == Gesto::concluso) return true;
            const QPointF qui = e->globalPosition();
            const double s = scala();
            if (_gesto == Gesto::premuto) {
                // A drag starts past the platform's distance; its movement
                // counts from where the press happened.
                if ((qui - _pressione).manhattanLength() < QApplication::startDragDistance())
                    return false;
                _gesto = Gesto::trascina;
                // The tile saw the press but will not see the release, so its pressed look is
                // cleared here.
                tessera->setDown(false);
                // Copied, because _inizia hands the tile a new state.
                const Tavolo t = tessera->stato().tavolo;
                _inizia(t);
                // Dividing by the scale turns pixels into plan units: 30 px at scale 0.5 move the
                // table by 60.
                _muovi(t, (qui - _pressione) / s);
            } else {
                _muovi(tessera->stato().tavolo, (qui - _ultimo) / s);
            }
            _ultimo = qui;
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(evento);
            if (e->button() != Qt::LeftButton || _premuta != tessera) return false;
            // The gesture is cleared before _lascia, so whatever the drop sets off finds no press
            // under way.
            const Gesto gesto = _gesto;
            _gesto = Gesto::nessuno;
            _premuta = nullptr;
            if (gesto == Gesto::trascina) {
                _lascia(tessera->stato().tavolo);
                return true;
            }
            // A release without a drag is a tap, in both modes.
            return gesto == Gesto::concluso;
        }
        // When the tile is hidden, disabled or loses the mouse, the release may not arrive, so the
        // gesture ends here. Being enabled again does not count.
        case QEvent::EnabledChange:
        case QEvent::Hide:
        case QEvent::UngrabMouse:
            if (_premuta == tessera &&
                (evento->type() != QEvent::EnabledChange || !tessera->isEnabled())) {
                if (_trascinato == tessera->stato().tavolo.id) _annulla();
                _gesto = Gesto::nessuno;
                _premuta = nullptr;
            }
            return false;
        default:
            return false;
    }
}

// The key holds all that the drawing depends on: plan size, scale and pixel ratio. A new input to
// the drawing must be added to it, or an old picture would be reused.
const QPixmap& PiantinaSala::punti() {
    const double s = scala();
    const qreal dpr = devicePixelRatioF();
    const QString chiave =
        QStringLiteral("%1x%2@%3/%4").arg(_tela.width()).arg(_tela.height()).arg(s).arg(dpr);
    if (chiave == _chiavePunti) return _punti;
    // Drawn once per plan size and scale; a drag only blits it.
    const QSize lato =
        (QSizeF(std::ceil(_tela.width() * s), std::ceil(_tela.height() * s)) * dpr).toSize();
    // A pixmap of size zero cannot be painted on, hence at least 1 x 1. The size is in device
    // pixels: a 1000 x 600 plan at scale 0.5 and ratio 2 gives 1000 x 600.
    _punti = QPixmap(lato.expandedTo(QSize(1, 1)));
    _punti.setDevicePixelRatio(dpr);
    _punti.fill(Qt::transparent);
    QPainter p(&_punti);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kPunto));
    const double r = kRaggioPunto * s;
    // Starts one step in and stops before the far edge: a height of 100 gives rows at 24, 48, 72
    // and 96.
    for (double y = kPassoPunti; y < _tela.height(); y += kPassoPunti) {
        for (double x = kPassoPunti; x < _tela.width(); x += kPassoPunti) {
            p.drawEllipse(QPointF(x * s, y * s), r, r);
        }
    }
    p.end();
    _chiavePunti = chiave;
    return _punti;
}

void PiantinaSala::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(event->rect(), QColor::fromRgba(C.fondo));
    if (_modifica) p.drawPixmap(0, 0, punti());
}

// Only the scale depends on the widget's size, so the tiles are placed again but the plan is not
// measured anew.
void PiantinaSala::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    disponi();
}

}  // namespace tavolex::ui
